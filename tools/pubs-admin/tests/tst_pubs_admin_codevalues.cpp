/*
 * Runs pubs-admin create-codevalues and reads the resulting file back through the DAO layer. The
 * rows helper turns a query into a list of strings, so a test can compare a whole result with a
 * literal list. The tests cover the content, the refusal or replacement of an existing file, the
 * error for a missing folder, and the copy that the build leaves beside the executable. All but
 * the last work in a temporary folder of their own, so they don't depend on each other.
 */
#include "contracts/dao/database.h"
#include "tools/pubs-admin/tests/pubs_admin_process.h"

using namespace pubs;
using testing::pubsAdmin;
using testing::Run;

namespace {

// The rows of a query on the file, each row's values joined by "|".
QStringList rows(const QString& path, const QString& query) {
    // Two columns EYECOLOR and 6 become "EYECOLOR|6". A query without rows gives an empty list,
    // which the search for uncoded suspects counts on. The file is opened anew at each call, so
    // changes made between two calls are seen.
    QStringList result;
    for (dao::Recordset rs = dao::OpenDatabase(path, true).OpenRecordset(query, dao::dbOpenSnapshot); !rs.Eof();
         rs.MoveNext()) {
        QStringList values;
        for (int c = 0; c < rs.FieldCount(); ++c)
            values.append(rs.Fields(c).Value().toString());
        result.append(values.join(u'|'));
    }
    return result;
}

}  // namespace

// The sample desktop database that pubs-admin writes for the code-value combo and its demo.
class TestPubsAdminCodeValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesTheSampleDesktopDatabase();
    void refusesOrReplacesAnExistingFile();
    void aMissingFolderIsNamedAsAsked();
    void theBuildWritesItBesideThePrograms();
};

void TestPubsAdminCodeValues::writesTheSampleDesktopDatabase() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("CodeValues.mdb"));
    const Run run = pubsAdmin({"create-codevalues", path});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // The 32 values are the sum of the four groups counted below: 6 + 9 + 6 + 11.
    QVERIFY2(run.output.contains(u"with 32 code values and 12 suspects"), qPrintable(run.output));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("CodeValues.mdb")});

    QCOMPARE(rows(path, QStringLiteral("SELECT CodeType10, count(*) FROM Code10 GROUP BY CodeType10 ORDER BY 1")),
             QStringList({"EYECOLOR|6", "HAIRCOLOR|9", "MAR STAT|6", "RELIGION|11"}));
    // In SQL the doubled quote is one apostrophe, so the pattern finds values that contain one.
    // The expected value also has accented letters, so quoting and encoding are checked together.
    QCOMPARE(rows(path, QStringLiteral("SELECT CodeValue10 FROM Code10 WHERE CodeValue10 LIKE '%''%'")),
             QStringList{QStringLiteral("Bahá'í")});
    // This letter is not in Latin-1, so it would be lost if the text passed through that encoding
    // on its way into the file.
    QVERIFY(rows(path, QStringLiteral("SELECT CodeValue10 FROM Code10")).join(QString()).contains(QStringLiteral("ō")));
    QCOMPARE(rows(path, QStringLiteral("SELECT count(*) FROM Subject")), QStringList{QStringLiteral("12")});
    // Every coded column of every suspect holds a code value of its type.
    const QString uncoded = QStringLiteral(
        "SELECT SuspectId FROM Subject s WHERE NOT EXISTS (SELECT 1 FROM Code10 WHERE CodeType10 = '%1' AND "
        "CodeValue10 = s.%2)");
    // The query lists the suspects whose column matches no code of the type, so an empty result is
    // the success. A null column would be listed as well, because it equals no code.
    for (const auto& [type, column] : {std::pair("EYECOLOR", "EyeColor"), std::pair("HAIRCOLOR", "HairClr"),
                                       std::pair("RELIGION", "Religion"), std::pair("MAR STAT", "MaritalStatus")})
        QCOMPARE(rows(path, uncoded.arg(QLatin1String(type), QLatin1String(column))), QStringList());
    QCOMPARE(rows(path, QStringLiteral("SELECT LastName, FirstName FROM Subject WHERE SuspectId = 11")),
             QStringList{QStringLiteral("Dubois|Étienne")});
}

void TestPubsAdminCodeValues::refusesOrReplacesAnExistingFile() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("CodeValues.mdb"));
    QCOMPARE(pubsAdmin({"create-codevalues", path}).exitCode, 0);
    // Marks the file: 1 suspect left means that it is still the old one, 12 that it was written
    // anew.
    dao::OpenDatabase(path).Execute(QStringLiteral("DELETE FROM Subject WHERE SuspectId > 1"));

    const Run again = pubsAdmin({"create-codevalues", path});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.output.contains(u"exists already"), qPrintable(again.output));
    // The refusal must leave the file as it was, mark included.
    QCOMPARE(rows(path, QStringLiteral("SELECT count(*) FROM Subject")), QStringList{QStringLiteral("1")});

    // The option stands before PATH here; the parser accepts it on either side.
    const Run replaced = pubsAdmin({"create-codevalues", "--replace", path});
    QVERIFY2(replaced.exitCode == 0, qPrintable(replaced.output));
    QCOMPARE(rows(path, QStringLiteral("SELECT count(*) FROM Subject")), QStringList{QStringLiteral("12")});
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("CodeValues.mdb")});

    const Run usage = pubsAdmin({"create-codevalues"});
    QCOMPARE(usage.exitCode, 2);
    QVERIFY2(usage.output.contains(u"create-codevalues needs one PATH."), qPrintable(usage.output));
}

void TestPubsAdminCodeValues::aMissingFolderIsNamedAsAsked() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("missing/CodeValues.mdb"));
    const Run run = pubsAdmin({"create-codevalues", path});
    QCOMPARE(run.exitCode, 1);
    // The message must hold the path as the user gave it, not the name of the file under
    // construction beside it.
    QVERIFY2(run.output.contains(QStringLiteral("'%1' cannot be written: its folder does not exist.").arg(path)),
             qPrintable(run.output));
    // Folders are listed too, so this also shows that the missing folder was not created.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestPubsAdminCodeValues::theBuildWritesItBesideThePrograms() {
    // Nothing is run here: the file must already lie in the executable's folder, put there by the
    // build.
    const QString sample = QFileInfo(QStringLiteral(PUBS_ADMIN_PATH)).dir().filePath(QStringLiteral("CodeValues.mdb"));
    QCOMPARE(rows(sample, QStringLiteral("SELECT count(*) FROM Subject")), QStringList{QStringLiteral("12")});
}

QTEST_GUILESS_MAIN(TestPubsAdminCodeValues)
#include "tst_pubs_admin_codevalues.moc"
