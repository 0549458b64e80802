/*
 * Carries error details across calls that return only a status code. A failing component turns its
 * exception into a status and a filled ErrorInfo, which setErrorInfo keeps in a thread-local slot.
 * The caller's throwIfFailed takes the object out of that slot and throws it as a ComError. The
 * two sides share nothing but the slot, so the details must be read on the same thread, before
 * another report replaces them.
 */
#include "platform/com/com_error.h"
#include "platform/com/object.h"

namespace pubs::com {

namespace {

// The runtime's error-information object. It keeps its own copies of the texts: a component
// may be unloaded while its error is still waiting to be read.
class ErrorInfo final : public Object<IErrorInfo, ICreateErrorInfo> {
public:
    Status GetGUID(Guid* iid) override {
        if (!iid)
            return kPointer;
        *iid = iid_;
        return kOk;
    }
    Status GetSource(ComString* source) override { return copyOut(source_, source); }
    Status GetDescription(ComString* description) override {
        return copyOut(description_, description);
    }
    Status GetHelpFile(ComString* helpFile) override { return copyOut(helpFile_, helpFile); }
    Status GetHelpContext(std::uint32_t* helpContext) override {
        if (!helpContext)
            return kPointer;
        *helpContext = helpContext_;
        return kOk;
    }

    Status SetGUID(const Guid& iid) override {
        iid_ = iid;
        return kOk;
    }
    Status SetSource(const char16_t* source) override { return copyIn(source, source_); }
    Status SetDescription(const char16_t* description) override {
        return copyIn(description, description_);
    }
    Status SetHelpFile(const char16_t* helpFile) override { return copyIn(helpFile, helpFile_); }
    Status SetHelpContext(std::uint32_t helpContext) override {
        helpContext_ = helpContext;
        return kOk;
    }

private:
    ~ErrorInfo() override = default;

    // The setters take plain zero-terminated texts, as on the original platform.
    static Status copyIn(const char16_t* text, UniqueComString& into) noexcept {
        // A null text counts as length 0, as length() must not be given a null pointer.
        const auto length = text ? std::char_traits<char16_t>::length(text) : 0;
        ComString copy = allocComString(text, static_cast<std::uint32_t>(length));
        if (!copy)
            return kOutOfMemory;
        // Replaced only once the copy exists, so running out of memory leaves the former text in
        // place.
        into = UniqueComString::adopt(copy);
        return kOk;
    }
    static Status copyOut(const UniqueComString& text, ComString* out) noexcept {
        if (!out)
            return kPointer;
        *out = allocComString(text.get(), text.length());
        return *out ? kOk : kOutOfMemory;
    }

    Guid iid_;
    UniqueComString source_;
    UniqueComString description_;
    UniqueComString helpFile_;
    std::uint32_t helpContext_ = 0;
};

// Released when the thread ends; the object lives in this library, which stays loaded.
thread_local ComPtr<IErrorInfo> lastErrorInfo;

}  // namespace

Status createErrorInfo(ICreateErrorInfo** object) noexcept {
    if (!object)
        return kPointer;
    *object = nullptr;
    // The function is noexcept, so an allocation failure escaping from makeObject would end the
    // program; it becomes a status here.
    try {
        *object = makeObject<ErrorInfo>().detach();
        return kOk;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

Status setErrorInfo(IErrorInfo* info) noexcept {
    lastErrorInfo = ComPtr<IErrorInfo>(info);
    return kOk;
}

// Detaching passes the slot's own reference to the caller and empties the slot, so a second call
// in a row returns kFalse.
Status getErrorInfo(IErrorInfo** info) noexcept {
    if (!info)
        return kPointer;
    *info = lastErrorInfo.detach();
    return *info ? kOk : kFalse;
}

void setErrorInfo(const Guid& iid, const QString& source, const QString& description) noexcept {
    ComPtr<ICreateErrorInfo> info;
    if (failed(createErrorInfo(info.put())))
        return;  // out of memory: the caller still gets the status code
    info->SetGUID(iid);
    // A source given as {} is a null QString and arrives in copyIn as a null pointer, which is
    // stored as a text of length 0.
    info->SetSource(QStringView(source).utf16());
    info->SetDescription(QStringView(description).utf16());
    setErrorInfo(info.as<IErrorInfo>().get());
}

// what_ is built from the member description_, because the parameter has already been moved from.
// This relies on description_ being declared before what_ in the class.
ComError::ComError(Status status, QString description, QString source)
    : status_(status), description_(std::move(description)), source_(std::move(source)),
      what_(description_.toUtf8()) {}

const char* ComError::what() const noexcept { return what_.constData(); }

ComError ComError::fromErrorInfo(Status status) {
    ComPtr<IErrorInfo> info;
    // Compared with kOk rather than tested with failed(): kFalse is no failure code, yet it leaves
    // info null.
    if (getErrorInfo(info.put()) != kOk)
        return ComError(status, statusText(status));
    UniqueComString description;
    UniqueComString source;
    info->GetDescription(description.put());
    info->GetSource(source.put());
    QString text = description.toQString();
    return ComError(status, text.isEmpty() ? statusText(status) : text, source.toQString());
}

void throwIfFailed(Status status) {
    if (failed(status))
        throw ComError::fromErrorInfo(status);
}

namespace detail {

Status reportError(const Guid& iid, const ComError& error) noexcept {
    setErrorInfo(iid, error.source(), error.description());
    return error.status();
}

// Call only from inside a catch block: the bare throw rethrows the exception being handled, and
// with none it ends the program. bad_alloc is caught first because it is itself a std::exception
// and would otherwise be reported as kFail.
Status reportCurrentException(const Guid& iid) noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        setErrorInfo(iid, {}, statusText(kOutOfMemory));
        return kOutOfMemory;
    } catch (const std::exception& error) {
        try {
            setErrorInfo(iid, {}, QString::fromUtf8(error.what()));
        } catch (...) {
            // Out of memory while copying the text: the status code alone must do.
        }
        return kFail;
    } catch (...) {
        setErrorInfo(iid, {}, QStringLiteral("An unknown exception reached the component boundary."));
        return kUnexpected;
    }
}

// Runs on the calling thread, so the text lands in the slot which that caller will read.
Status reportWrongThread(const Guid& iid) noexcept {
    setErrorInfo(iid, {}, statusText(kWrongThread));
    return kWrongThread;
}

}  // namespace detail

}  // namespace pubs::com
