#pragma once

#include <stdexcept>

namespace pubs::forms {

// Thrown when an item would get a key that another item of the same list already has; the
// list is left as it was. Number and text are the ones the programs were written against.
class KeyNotUniqueError : public std::runtime_error {
public:
    static constexpr int kNumber = 35602;

    KeyNotUniqueError() : std::runtime_error("Key is not unique in collection") {}
    int number() const { return kNumber; }
};

}  // namespace pubs::forms
