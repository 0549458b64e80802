#pragma once

#include <stdexcept>

namespace pubs::forms {

// Thrown when a node is added beside a relative that no node's key names; the tree is left as
// it was. Number and text are the ones the programs were written against.
class NodeNotFoundError : public std::runtime_error {
public:
    static constexpr int kNumber = 35601;

    NodeNotFoundError() : std::runtime_error("Element not found") {}
    int number() const { return kNumber; }
};

}  // namespace pubs::forms
