/*
 * Drives a component library the way a client does: regsvr registers it in a registry of the
 * test's own, the runtime creates counters from it, and the tests call them both through the
 * function table and by name. The registration made in initTestCase serves the later tests, which
 * create their own objects and drop them before returning. That matters because the unloading test
 * begins by expecting the library to be gone. The helpers at the top look only at a library
 * already in the process, so they can observe loading and unloading without causing a load
 * themselves.
 */
#include "platform/com/class_factory.h"
#include "platform/com/creation.h"
#include "platform/com/tests/com_test_support.h"
#include "platform/com/tests/test_component/counter.h"

#include <QtTest>

#include <cstddef>
#include <memory>
#include <thread>

#include <dlfcn.h>

using namespace pubs::com;
using namespace pubs::com::testing;

namespace {

// Symbolic links are resolved, so dlopen is asked about the real file whatever path
// testComponent() gives.
QString componentFile() { return QFileInfo(testComponent()).canonicalFilePath(); }

// Whether the component library is in the process now; asks without loading it.
bool componentLoaded() {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, and null
    // otherwise. Such a handle still counts as a reference, so without the dlclose the question
    // itself would keep the library loaded and the later checks for unloading would fail.
    void* handle = dlopen(QFile::encodeName(componentFile()).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle;
}

// Calls one of the loaded library's entry points directly, as the runtime does.
template <class Function, class... Args>
Status callEntryPoint(const char* name, Args... args) {
    // Gives kUnexpected when the library is not loaded, rather than loading it. The arguments are
    // taken by value, so callers wrap a Guid in std::cref to hand the entry point the original
    // instead of a copy.
    void* handle = dlopen(QFile::encodeName(componentFile()).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return kUnexpected;
    // The cast checks nothing, so Function has to match the real signature of the entry point. The
    // handle is closed only after the call has returned, which keeps the code in the process while
    // it runs.
    const Status status = reinterpret_cast<Function>(dlsym(handle, name))(args...);
    dlclose(handle);
    return status;
}

// kFalse means that an object or a server lock still needs the library; kOk means that nothing
// does.
Status canUnloadNow() { return callEntryPoint<Status (*)()>("DllCanUnloadNow"); }

// A failed getter gives -1. No test here expects a counter to hold -1, so the failure shows up as
// a mismatch in the caller's comparison.
std::int32_t valueOf(_Counter* counter) {
    std::int32_t value = -1;
    if (failed(counter->get_Value(&value)))
        return -1;
    return value;
}

// Error information belongs to a thread, so this has to run on the thread whose call failed; the
// threading test calls it inside its lambda for that reason.
QString description(Status status) { return ComError::fromErrorInfo(status).description(); }

}  // namespace

// A component library loaded through the runtime: creation, calls through the table and by
// name, by-reference arguments, errors, reference counting, unloading and threads.
class TestComComponent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase first and then the other slots in the order declared here.
    // objectsKeepTheirLibraryLoaded depends on the tests before it having released their objects.
    void initTestCase();
    void createsByClassIdAndByProgId();
    void callsThroughTheTableAndByNameAgree();
    void byReferenceArgumentsAreTheCallersStorage();
    void optionalArgumentMayBeLeftOut();
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
    // row.
    void invokeRefusesBadCalls_data();
    void invokeRefusesBadCalls();
    void failureCarriesNumberAndDescription();
    void failedCreationReachesTheCreator();
    void objectsKeepTheirLibraryLoaded();
    void callFromAnotherThreadIsRefused();
    void interfacesHaveTheComLayout();

private:
    // A member and not a local of initTestCase, so that the registration lasts for as long as the
    // tests create objects from it.
    std::unique_ptr<ScopedRegistry> registry_;
};

// The registry has to exist before regsvr starts, because this call names no registry on the
// command line. A non-zero exit code stops the run here with regsvr's own output as the message.
void TestComComponent::initTestCase() {
    registry_ = std::make_unique<ScopedRegistry>();
    const RegsvrRun run = runRegsvr({testComponent()});  // the registry from PUBS_COM_REGISTRY
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

// The ProgID is written in lower case although it is registered as PubsComTest.Counter, which
// shows that the lookup ignores case. Each creation makes a new object, hence the check that two
// results differ.
void TestComComponent::createsByClassIdAndByProgId() {
    const auto byClassId = createInstance<_Counter>(kCounterClassId);
    const auto byProgId = createInstance<_Counter>(u"pubscomtest.counter");
    const auto byClassIdText = createInstance<IDispatch>(kCounterClassId.toString());
    QVERIFY(byClassId && byProgId && byClassIdText);
    QVERIFY(byClassId != byProgId);

    // One identity whichever interface is asked.
    const auto dispatch = byClassId.as<IDispatch>();
    QCOMPARE(static_cast<IDispatch*>(byClassId.get()), dispatch.get());
    QCOMPARE(dispatch.as<IUnknown>(), byClassId.as<IUnknown>());
    QVERIFY(!byClassId.as<IClassFactory>());

    // Asking for an interface the class does not have fails the creation as a whole and leaves the
    // caller's pointer null.
    ComPtr<IUnknown> none;
    QCOMPARE(createInstance(kCounterClassId, iidOf<IClassFactory>(), none.putVoid()), kNoInterface);
    QVERIFY(!none);
}

// Works on one counter throughout, so each expected value builds on the calls before it: Add(4),
// then "add" with the text "3" converted to a number, gives 7. The property put then replaces that
// by 10.
void TestComComponent::callsThroughTheTableAndByNameAgree() {
    const auto counter = createInstance<_Counter>(kCounterClassId);
    QCOMPARE(counter->Add(4), kOk);
    invoke(counter.get(), u"add", InvokeKind::Method, {VariantValue(QStringLiteral("3"))});
    QCOMPARE(valueOf(counter.get()), 7);
    QCOMPARE(invoke(counter.get(), u"Value", InvokeKind::PropertyGet).toInt32(), 7);
    invoke(counter.get(), u"Value", InvokeKind::PropertyPut, {VariantValue(std::int32_t(10))});
    QCOMPARE(valueOf(counter.get()), 10);

    UniqueComString text(u"count");
    VariantBool upper = VariantBool::True;
    UniqueComString viaTable;
    QCOMPARE(counter->Label(text.address(), &upper, viaTable.put()), kOk);
    // invoke takes the arguments in the order the member declares them; only the raw Invoke wants
    // them reversed. The references point at the same two variables that the table call used.
    const VariantValue viaName = invoke(counter.get(), u"LABEL", InvokeKind::Method,
                                        {VariantValue::reference(text.address()), VariantValue::reference(&upper)});
    QCOMPARE(viaTable.toQString(), QStringLiteral("COUNT=10"));
    QCOMPARE(viaName.type(), VariantType::String);
    QCOMPARE(viaName.toString(), viaTable.toQString());
    // Neither call wrote its by-reference arguments.
    QCOMPARE(text.toQString(), QStringLiteral("count"));
    QCOMPARE(upper, VariantBool::True);

    // Values where the member takes references, and a caller that asks "method or property".
    QCOMPARE(invoke(counter.get(), u"Label", InvokeKind::Method,
                    {VariantValue(QStringLiteral("count")), VariantValue(false)}).toString(),
             QStringLiteral("count=10"));
    // Late-bound callers often cannot tell a method from a property read, so both kinds may be set
    // at once and the getter still answers.
    QCOMPARE(invoke(counter.get(), dispid::kValue, InvokeKind(InvokeKind::Method | InvokeKind::PropertyGet))
                 .toInt32(),
             10);
    // Reset has no result, so the returned variant is Empty.
    QCOMPARE(invoke(counter.get(), u"Reset", InvokeKind::Method).type(), VariantType::Empty);
    QCOMPARE(valueOf(counter.get()), 0);
}

// Shout replaces the text it is given, so each call builds on the last: "hi" becomes "HI!" through
// the table, and then "HI!!" by name, as upper-casing leaves "HI!" alone and one more "!" is
// appended.
void TestComComponent::byReferenceArgumentsAreTheCallersStorage() {
    const auto counter = createInstance<_Counter>(kCounterClassId);
    UniqueComString text(u"hi");
    QCOMPARE(counter->Shout(text.address()), kOk);
    QCOMPARE(text.toQString(), QStringLiteral("HI!"));
    invoke(counter.get(), u"Shout", InvokeKind::Method, {VariantValue::reference(text.address())});
    QCOMPARE(text.toQString(), QStringLiteral("HI!!"));

    // A text passed by value is accepted where the member takes a reference, but the change does
    // not reach the caller's variant.
    const VariantValue byValue(QStringLiteral("quiet"));
    invoke(counter.get(), u"Shout", InvokeKind::Method, {byValue});
    QCOMPARE(byValue.toString(), QStringLiteral("quiet"));
}

// An argument left out by name and a null pointer through the table mean the same: nothing is
// added. From 10 the clones hold 10 without an argument and 15 with "5".
void TestComComponent::optionalArgumentMayBeLeftOut() {
    const auto counter = createInstance<_Counter>(kCounterClassId);
    counter->put_Value(10);
    const ComPtr<IDispatch> same = invoke(counter.get(), u"Clone", InvokeKind::Method).toDispatch();
    const ComPtr<IDispatch> more =
        invoke(counter.get(), u"Clone", InvokeKind::Method, {VariantValue(QStringLiteral("5"))}).toDispatch();
    QCOMPARE(invoke(same.get(), u"Value", InvokeKind::PropertyGet).toInt32(), 10);
    QCOMPARE(invoke(more.get(), u"Value", InvokeKind::PropertyGet).toInt32(), 15);

    ComPtr<IDispatch> viaTable;
    QCOMPARE(counter->Clone(nullptr, viaTable.put()), kOk);
    QCOMPARE(valueOf(viaTable.as<_Counter>().get()), 10);
    // viaTable still holds the previous clone here, so the null check below shows that a failed
    // call leaves no old object behind in the result.
    UniqueComString notANumber(u"x");
    QCOMPARE(counter->Clone(notANumber.address(), viaTable.put()), kCounterError);
    QVERIFY(!viaTable);
    QCOMPARE(description(kCounterError), QStringLiteral("\"x\" is not a number."));
}

// An argumentError of -1 stands for "the index is not written". Other values are positions in the
// reversed argument array: for Label("x", "maybe") the array is {"maybe", "x"}, so the bad second
// argument is reported as 0.
void TestComComponent::invokeRefusesBadCalls_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("argumentError");
    const int method = int(InvokeKind::Method);
    QTest::newRow("unknown id") << 0x7fff << method << QVariantList{} << false << kMemberNotFound << -1;
    QTest::newRow("method as property put") << dispid::kAdd << int(InvokeKind::PropertyPut) << QVariantList{1}
                                            << false << kMemberNotFound << -1;
    QTest::newRow("too few arguments") << dispid::kLabel << method << QVariantList{QStringLiteral("x")} << false
                                       << kBadParameterCount << -1;
    QTest::newRow("too many arguments") << dispid::kAdd << method << QVariantList{1, 2} << false
                                        << kBadParameterCount << -1;
    QTest::newRow("text that is no number") << dispid::kAdd << method << QVariantList{QStringLiteral("abc")}
                                            << false << kTypeMismatch << 0;
    QTest::newRow("second argument wrong")
        << dispid::kLabel << method << QVariantList{QStringLiteral("x"), QStringLiteral("maybe")} << false
        << kTypeMismatch << 0;
    QTest::newRow("first argument wrong")
        << dispid::kClone << method << QVariantList{QVariant()} << false << kTypeMismatch << 0;
    // 1e12 is a proper number but exceeds the 32-bit maximum of 2147483647, so the result is an
    // overflow and not a type mismatch.
    QTest::newRow("number too big") << dispid::kAdd << method << QVariantList{1e12} << false << kOverflow << 0;
    QTest::newRow("named argument") << dispid::kAdd << method << QVariantList{1} << true << kParameterNotFound
                                    << 0;
}

// Calls the raw Invoke and not the invoke helper, because the status, the argument index and the
// untouched result are what is being checked.
void TestComComponent::invokeRefusesBadCalls() {
    QFETCH(int, id);
    QFETCH(int, kind);
    QFETCH(QVariantList, arguments);
    QFETCH(bool, named);
    QFETCH(int, status);
    QFETCH(int, argumentError);
    const auto counter = createInstance<_Counter>(kCounterClassId);
    std::vector<VariantValue> values;
    for (auto it = arguments.crbegin(); it != arguments.crend(); ++it)  // reverse order, as Invoke takes them
        values.emplace_back(*it);
    // These structs are not cleared afterwards; the VariantValue objects in `values` keep
    // ownership and have to outlive the call.
    std::vector<Variant> raw;
    for (const VariantValue& value : values)
        raw.push_back(value.raw());
    DispId namedId = 5;
    DispatchParams params{raw.data(), named ? &namedId : nullptr, std::uint32_t(raw.size()), named ? 1u : 0u};
    VariantValue result;
    ExceptionInfo exception;
    // The starting value lets the test tell an index of 0 that was written from no write at all.
    std::uint32_t error = 0xffff;
    QCOMPARE(counter->Invoke(id, Guid{}, 0, std::uint16_t(kind), &params, result.get(), &exception, &error), status);
    QCOMPARE(error, argumentError < 0 ? 0xffffu : std::uint32_t(argumentError));
    QCOMPARE(result.type(), VariantType::Empty);
    // A refused call must not have run the member, so the counter still holds 0 in every row.
    QCOMPARE(valueOf(counter.get()), 0);

    const char16_t* unknown[] = {u"Nothing"};
    // Starts at 0 so that the check below proves the failed lookup wrote kDispIdUnknown.
    DispId unknownId = 0;
    QCOMPARE(counter->GetIDsOfNames(Guid{}, unknown, 1, 0, &unknownId), kUnknownName);
    QCOMPARE(unknownId, kDispIdUnknown);
}

// Checks the same failure along three paths: the table call, the invoke helper that throws, and a
// raw Invoke.
void TestComComponent::failureCarriesNumberAndDescription() {
    const auto counter = createInstance<_Counter>(kCounterClassId);
    const QString expected = QStringLiteral("The counter failed.\r\nbecause\r\n");
    // The base is 0x80040000, which is -2147221504 as a signed 32-bit number; adding 1 gives this
    // value.
    QCOMPARE(kCounterError, -2147221503);

    UniqueComString reason(u"because");
    QCOMPARE(counter->Fail(reason.address()), kCounterError);
    ComPtr<IErrorInfo> info;
    QCOMPARE(getErrorInfo(info.put()), kOk);
    UniqueComString text;
    Guid iid;
    info->GetDescription(text.put());
    info->GetGUID(&iid);
    QCOMPARE(text.toQString(), expected);
    QCOMPARE(iid, iidOf<_Counter>());
    ComPtr<IErrorInfo> again;
    QCOMPARE(getErrorInfo(again.put()), kFalse);  // reading took it
    QVERIFY(!again);

    try {
        invoke(counter.get(), u"Fail", InvokeKind::Method, {VariantValue(QStringLiteral("because"))});
        QFAIL("the call succeeded");
    } catch (const ComError& error) {
        QCOMPARE(error.status(), kCounterError);
        QCOMPARE(error.description(), expected);
    }

    // A late-bound caller that passes no ExceptionInfo gets the member's own status and the
    // error information.
    Variant argument = VariantValue(QStringLiteral("because")).release();
    DispatchParams params{&argument, nullptr, 1, 0};
    QCOMPARE(counter->Invoke(dispid::kFail, Guid{}, 0, std::uint16_t(InvokeKind::Method), &params, nullptr,
                             nullptr, nullptr),
             kCounterError);
    variantClear(&argument);
    QCOMPARE(description(kCounterError), expected);
}

// The status and description set while creating must survive the trip through the runtime, both as
// a returned status and as a thrown ComError.
void TestComComponent::failedCreationReachesTheCreator() {
    ComPtr<_Counter> broken;
    QCOMPARE(createInstance(kBrokenClassId, iidOf<_Counter>(), broken.putVoid()), kCreationError);
    QVERIFY(!broken);
    QCOMPARE(description(kCreationError), QStringLiteral("A Broken cannot be created.\r\n"));
    try {
        createInstance<_Counter>(kBrokenProgId);
        QFAIL("created");
    } catch (const ComError& error) {
        QCOMPARE(error.status(), kCreationError);
    }
}

// Letting go of the last object does not unload the library; freeUnusedLibraries does, once
// nothing needs it. The order of resets and calls is therefore the substance of this test.
void TestComComponent::objectsKeepTheirLibraryLoaded() {
    freeUnusedLibraries();
    QVERIFY(!componentLoaded());  // the earlier tests released all they made

    auto counter = createInstance<_Counter>(kCounterClassId);
    QVERIFY(componentLoaded());
    QCOMPARE(counter->AddRef(), 2u);
    QCOMPARE(counter->Release(), 1u);
    QCOMPARE(canUnloadNow(), kFalse);

    ComPtr<IDispatch> clone;
    QCOMPARE(counter->Clone(nullptr, clone.put()), kOk);
    counter.reset();
    freeUnusedLibraries();
    QVERIFY(componentLoaded());  // the clone still lives
    QCOMPARE(invoke(clone.get(), u"Value", InvokeKind::PropertyGet).toInt32(), 0);
    clone.reset();

    // A server lock keeps it too.
    ComPtr<IClassFactory> factory;
    // The clone is gone, but freeUnusedLibraries has not run since, so the library is still there
    // for callEntryPoint to find.
    QCOMPARE((callEntryPoint<Status (*)(const Guid&, const Guid&, void**)>(
                 "DllGetClassObject", std::cref(kCounterClassId), std::cref(iidOf<IClassFactory>()),
                 factory.putVoid())),
             kOk);
    QCOMPARE(factory->LockServer(1), kOk);
    // The lock is counted for the library and not held by the factory, so it stays in force after
    // this release.
    factory.reset();
    QCOMPARE(canUnloadNow(), kFalse);
    freeUnusedLibraries();
    QVERIFY(componentLoaded());
    QCOMPARE((callEntryPoint<Status (*)(const Guid&, const Guid&, void**)>(
                 "DllGetClassObject", std::cref(kCounterClassId), std::cref(iidOf<IClassFactory>()),
                 factory.putVoid())),
             kOk);
    // Undoes the LockServer(1) above through a factory fetched anew; without it the library could
    // not be unloaded.
    QCOMPARE(factory->LockServer(0), kOk);
    factory.reset();

    QCOMPARE(canUnloadNow(), kOk);
    freeUnusedLibraries();
    QVERIFY(!componentLoaded());
    QCOMPARE(valueOf(createInstance<_Counter>(kCounterClassId).get()), 0);  // and loads again
}

void TestComComponent::callFromAnotherThreadIsRefused() {
    const auto counter = createInstance<_Counter>(kCounterClassId);
    Status viaTable = kOk;
    Status viaInvoke = kOk;
    QString text;
    // Joined at once, so the locals captured by reference outlive the thread and can be read below
    // without locking.
    std::thread([&] {
        viaTable = counter->Add(1);
        text = description(viaTable);
        DispatchParams none;
        viaInvoke = counter->Invoke(dispid::kValue, Guid{}, 0, std::uint16_t(InvokeKind::PropertyGet), &none,
                                    nullptr, nullptr, nullptr);
    }).join();
    QCOMPARE(viaTable, kWrongThread);
    QCOMPARE(viaInvoke, kWrongThread);
    QVERIFY2(text.contains(u"thread"), qPrintable(text));
    // The creating thread still calls it, and sees none of the other thread's error information.
    ComPtr<IErrorInfo> info;
    QCOMPARE(getErrorInfo(info.put()), kFalse);
    QCOMPARE(counter->Add(2), kOk);
    // The refused Add(1) had no effect; otherwise this would be 3.
    QCOMPARE(valueOf(counter.get()), 2);
}

void TestComComponent::interfacesHaveTheComLayout() {
    // The numbers hold for 64-bit pointers. DispatchParams, for one, is two pointers at 0 and 8
    // followed by two 32-bit counts at 16 and 20, which makes 24 bytes.
    static_assert(sizeof(Variant) == 24 && offsetof(Variant, int32Value) == 8 && offsetof(Variant, widest) == 8);
    static_assert(sizeof(DispatchParams) == 24 && offsetof(DispatchParams, argumentCount) == 16);
    static_assert(offsetof(ExceptionInfo, source) == 8 && offsetof(ExceptionInfo, status) == 56);

    // Called as a C caller would: slot n of the table, the object as first argument.
    const auto counter = createInstance<_Counter>(kCounterClassId);
    // The first word of the object is the address of its table. Slots 0 to 2 belong to IUnknown
    // and 3 to 6 to IDispatch, so the counter's own members start at 7. Reordering or inserting
    // virtual functions in _Counter would break callers like this one.
    void** table = *reinterpret_cast<void***>(counter.get());
    const auto queryInterface = reinterpret_cast<Status (*)(void*, const Guid*, void**)>(table[0]);
    const auto addRef = reinterpret_cast<std::uint32_t (*)(void*)>(table[1]);
    const auto release = reinterpret_cast<std::uint32_t (*)(void*)>(table[2]);
    const auto getTypeInfoCount = reinterpret_cast<Status (*)(void*, std::uint32_t*)>(table[3]);
    const auto add = reinterpret_cast<Status (*)(void*, std::int32_t)>(table[7]);
    const auto getValue = reinterpret_cast<Status (*)(void*, std::int32_t*)>(table[8]);

    void* dispatch = nullptr;
    QCOMPARE(queryInterface(counter.get(), &iidOf<IDispatch>(), &dispatch), kOk);
    QCOMPARE(dispatch, static_cast<void*>(counter.get()));
    // The query added a reference, making two, so this release returns to one.
    QCOMPARE(release(dispatch), 1u);
    QCOMPARE(addRef(counter.get()), 2u);
    QCOMPARE(release(counter.get()), 1u);
    // Starts at 9 so that the 0 below, meaning no type information, must have been written by the
    // call.
    std::uint32_t count = 9;
    QCOMPARE(getTypeInfoCount(counter.get(), &count), kOk);
    QCOMPARE(count, 0u);
    QCOMPARE(add(counter.get(), 5), kOk);
    std::int32_t value = 0;
    QCOMPARE(getValue(counter.get(), &value), kOk);
    QCOMPARE(value, 5);
}

QTEST_GUILESS_MAIN(TestComComponent)
#include "tst_com_component.moc"
