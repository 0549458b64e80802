#pragma once

#include "platform/com/error_info.h"
#include "platform/com/visibility.h"

#include <QByteArray>

#include <exception>
#include <type_traits>

namespace pubs::com {

// The exception of component code: a status code and the description its caller will read
// through the error-information object. Inside the suite a failed call throws one; at the
// component boundary callAtBoundary turns it back into the status code and error information.
class PUBS_COM_VISIBLE ComError : public std::exception {
public:
    ComError(Status status, QString description, QString source = {});

    // The failure of a call that just returned `status` on this thread, with the description
    // and source of the thread's error information (which this takes and clears); without one,
    // the standard text of the code.
    static ComError fromErrorInfo(Status status);

    Status status() const { return status_; }
    const QString& description() const { return description_; }
    const QString& source() const { return source_; }
    const char* what() const noexcept override;

private:
    Status status_;
    QString description_;
    QString source_;
    QByteArray what_;
};

// Throws ComError::fromErrorInfo(status) when status is a failure.
void throwIfFailed(Status status);

// The slot of an out-argument the caller must supply; a null pointer is refused with
// ComError(kPointer).
template <class T>
T& outArgument(T* argument) {
    if (!argument)
        throw ComError(kPointer, statusText(kPointer));
    return *argument;
}

// Sets the thread's error information: the interface whose call failed, source, description.
void setErrorInfo(const Guid& iid, const QString& source, const QString& description) noexcept;

namespace detail {
Status reportError(const Guid& iid, const ComError& error) noexcept;
// Classifies the exception being handled; called only from inside a catch block.
Status reportCurrentException(const Guid& iid) noexcept;
Status reportWrongThread(const Guid& iid) noexcept;
}  // namespace detail

// Runs `work` for a call that arrived through interface `iid` and returns its status (kOk when
// it returns nothing). A ComError becomes its status code and the thread's error information;
// any other exception becomes kOutOfMemory or kFail with its text, so nothing propagates into
// the caller. The thread's error information is cleared first: a failure never carries the
// text of an earlier call.
template <class Work>
Status callAtBoundary(const Guid& iid, Work&& work) noexcept {
    setErrorInfo(nullptr);
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            std::forward<Work>(work)();
            return kOk;
        } else {
            return std::forward<Work>(work)();
        }
    } catch (const ComError& error) {
        return detail::reportError(iid, error);
    } catch (...) {
        return detail::reportCurrentException(iid);
    }
}

}  // namespace pubs::com
