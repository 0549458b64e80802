#pragma once

#include <QByteArray>

#include <optional>

namespace pubs::testing {

// Sets the environment variable `name` to `value` (unsets it for none) for the life of the
// object, then puts back what the process had, unset included. ctest gives every test an
// ODBCINI and a home of its own, which must outlive what a test changes: with ODBCINI unset,
// unixODBC would read and even create the running user's own ~/.odbc.ini.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const std::optional<QByteArray>& value)
        : name_(name),
          previous_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        set(value);
    }
    ~ScopedEnvironmentVariable() { set(previous_); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    void set(const std::optional<QByteArray>& value) const {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }

    const char* name_;
    std::optional<QByteArray> previous_;
};

}  // namespace pubs::testing
