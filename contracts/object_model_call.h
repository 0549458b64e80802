#pragma once

#include "platform/com/com_error.h"
#include "platform/sql/error.h"

namespace pubs {

// Runs one call of an object model for an automation object that wraps it: a failure reaches
// the automation caller with the object model's own number, source and description.
template <class Work>
decltype(auto) objectModelCall(Work&& work) {
    try {
        return work();
    } catch (const sql::Error& error) {
        throw com::ComError(error.first().number, error.text(), error.first().source);
    }
}

}  // namespace pubs
