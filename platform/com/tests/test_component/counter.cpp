/*
 * Builds a component library for the tests, with one working class and one whose constructor
 * throws. Counter keeps a single number, and its methods exercise different kinds of member: a
 * property, text passed by pointer, a result, an optional argument, an argument changed in place
 * and a failure. Its dispatchTable() ties names and ids to the same virtual methods that direct
 * callers use. testServer() lists both classes for the exported entry points.
 */
#include "platform/com/tests/test_component/counter.h"

#include "platform/com/dual_object.h"
#include "platform/com/server.h"

namespace pubs::com::testing {

namespace {

class Counter final : public DualObject<Counter, _Counter> {
public:
    explicit Counter(std::int32_t value = 0) : value_(value) {}

    // The table is static because the span only points at it. Value has two entries under one id,
    // one for reading and one for writing.
    static std::span<const DispatchEntry> dispatchTable() {
        static constexpr DispatchEntry kTable[] = {
            DispatchEntry::method<&_Counter::Add>(u"Add", dispid::kAdd),
            DispatchEntry::propertyGet<&_Counter::get_Value>(u"Value", dispid::kValue),
            DispatchEntry::propertyPut<&_Counter::put_Value>(u"Value", dispid::kValue),
            DispatchEntry::method<&_Counter::Label>(u"Label", dispid::kLabel, {.returnsResult = true}),
            DispatchEntry::method<&_Counter::Fail>(u"Fail", dispid::kFail),
            DispatchEntry::method<&_Counter::Clone>(u"Clone", dispid::kClone,
                                                    {.returnsResult = true, .optionalArguments = 1}),
            DispatchEntry::method<&_Counter::Shout>(u"Shout", dispid::kShout),
            DispatchEntry::method<&_Counter::Reset>(u"Reset", dispid::kReset),
        };
        return kTable;
    }

    Status Add(std::int32_t amount) override {
        return guard([&] { value_ += amount; });
    }
    Status get_Value(std::int32_t* value) override {
        return guard([&] { outArgument(value) = value_; });
    }
    Status put_Value(std::int32_t value) override {
        return guard([&] { value_ = value; });
    }
    Status Label(ComString* psText, VariantBool* pbUpper, ComString* result) override {
        return guard([&] {
            const QString text = argumentText(psText);
            // With the text "ab", a true flag and a value of 3 the label is "AB=3". release()
            // below gives the string up to the caller, who then has to free it.
            const QString label = (argumentFlag(pbUpper) ? text.toUpper() : text) + u'=' + QString::number(value_);
            outArgument(result) = UniqueComString(label).release();
        });
    }
    Status Fail(ComString* psReason) override {
        return guard([&] {
            throw ComError(kCounterError,
                           QStringLiteral("The counter failed.\r\n%1\r\n").arg(argumentText(psReason)));
        });
    }
    Status Clone(ComString* psAdd, IDispatch** result) override {
        return guard([&] {
            const QString amount = psAdd ? toQString(*psAdd) : QString();
            // Null and empty text both add nothing; `ok` starts true because toInt() runs only for
            // other texts. With a value of 3, "5" makes a new Counter at 8 and "abc" throws. This
            // counter keeps its own value either way.
            bool ok = true;
            const std::int32_t extra = amount.isEmpty() ? 0 : amount.toInt(&ok);
            if (!ok)
                throw ComError(kCounterError, QStringLiteral("\"%1\" is not a number.").arg(amount));
            outArgument(result) = makeObject<Counter>(value_ + extra).detach();
        });
    }
    Status Shout(ComString* psText) override {
        return guard([&] {
            // The new string is made before the old one is freed, so a failure while making it
            // leaves the caller's argument intact. "hi" becomes "HI!".
            UniqueComString shouted(argumentText(psText).toUpper() + u'!');
            freeComString(*psText);
            *psText = shouted.release();
        });
    }
    Status Reset() override {
        return guard([&] { value_ = 0; });
    }

private:
    ~Counter() override = default;
    std::int32_t value_;
};

class Broken final : public DualObject<Broken, _Counter> {
public:
    // Throws before a Broken exists, so the methods below are there only to make the class
    // concrete and do not run.
    Broken() { throw ComError(kCreationError, QStringLiteral("A Broken cannot be created.\r\n")); }

    static std::span<const DispatchEntry> dispatchTable() { return {}; }
    Status Add(std::int32_t) override { return kUnexpected; }
    Status get_Value(std::int32_t*) override { return kUnexpected; }
    Status put_Value(std::int32_t) override { return kUnexpected; }
    Status Label(ComString*, VariantBool*, ComString*) override { return kUnexpected; }
    Status Fail(ComString*) override { return kUnexpected; }
    Status Clone(ComString*, IDispatch**) override { return kUnexpected; }
    Status Shout(ComString*) override { return kUnexpected; }
    Status Reset() override { return kUnexpected; }

private:
    ~Broken() override = default;
};

const ServerDefinition& testServer() {
    // Built on the first call and kept until the program ends, so the entry points can share it by
    // reference.
    static const ServerDefinition server{
        TypeLibraryInfo{kTypeLibraryId, QStringLiteral("PubsComTest"), 1, 0},
        {serverClass<Counter>(kCounterClassId, QString::fromUtf16(kCounterProgId)),
         serverClass<Broken>(kBrokenClassId, QString::fromUtf16(kBrokenProgId))}};
    return server;
}

}  // namespace

}  // namespace pubs::com::testing

PUBS_COM_SERVER(pubs::com::testing::testServer)
