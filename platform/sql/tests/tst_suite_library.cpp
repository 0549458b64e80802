#include "platform/sql/error.h"
#include "platform/sql/odbc_library.h"
#include "platform/sql/suite_library.h"

#include <QtTest>

using namespace pubs::sql;

// The suite's libraries that are loaded at their first use: found beside the suite's others,
// and a clear message, naming what the library is for, when one cannot be loaded.
class TestSuiteLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isFoundBesideTheSuitesLibraries();
    void oneThatCannotBeLoadedIsNamedWithWhatItIsFor_data();
    void oneThatCannotBeLoadedIsNamedWithWhatItIsFor();
};

void TestSuiteLibrary::isFoundBesideTheSuitesLibraries() {
    QCOMPARE(QFileInfo(suiteLibraryFolder()).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib")).canonicalFilePath());
    // The ODBC side answers from its own library, which this test does not link.
    QVERIFY(odbcLibrary().isPasswordKeyword(QStringLiteral("PWD")));
    QVERIFY(!odbcLibrary().isPasswordKeyword(QStringLiteral("UID")));
}

void TestSuiteLibrary::oneThatCannotBeLoadedIsNamedWithWhatItIsFor_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << "libpubs_no_such_part.so" << "pubs_no_such_part" << "No such file";
    QTest::newRow("without the entry") << "libpubs_files.so" << "pubs_no_such_part" << "undefined symbol";
}

void TestSuiteLibrary::oneThatCannotBeLoadedIsNamedWithWhatItIsFor() {
    QFETCH(QString, file);
    QFETCH(QString, entry);
    QFETCH(QString, why);
    try {
        suiteLibraryTable(file.toUtf8().constData(), entry.toUtf8().constData(), QStringLiteral("testing"));
        QFAIL("loaded");
    } catch (const Error& error) {
        const QString text = error.text();
        QVERIFY2(text.startsWith(QStringLiteral("The suite's library for testing cannot be loaded: ")), qPrintable(text));
        QVERIFY2(text.contains(file) && text.contains(why), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("Install Pubs Suite again.")), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestSuiteLibrary)
#include "tst_suite_library.moc"
