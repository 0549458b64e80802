#include <QtTest>

// The manual pages of pubs-admin and regsvr: man formats them without a warning (as lintian
// checks a package's pages), and each has an item for every command and option that the tool's
// own --help names, so a page cannot fall behind its tool.
class TestManualPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatsWithoutWarnings_data() { pages(); }
    void formatsWithoutWarnings();
    void documentsEveryCommandAndOption_data() { pages(); }
    void documentsEveryCommandAndOption();

private:
    static void pages();
};

namespace {

struct Output {
    int exitCode = -1;
    QString text;
    QString errors;
};

Output run(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    environment.insert(QStringLiteral("MANROFFSEQ"), QString());
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30'000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// The options a help text lists at the start of its lines ("  -h, --help  ...").
QStringList optionsIn(const QString& help) {
    static const QRegularExpression option(QStringLiteral(R"(^\s+(-{1,2}[a-z][a-z-]*)(?:, (--[a-z][a-z-]*))?)"),
                                           QRegularExpression::MultilineOption);
    QStringList names;
    for (const QRegularExpressionMatch& match : option.globalMatch(help))
        names << match.captured(1) << match.captured(2);
    names.removeAll(QString());
    return names;
}

// The commands it lists under "Commands:" ("  create-sqlite   Creates ...").
QStringList commandsIn(const QString& help) {
    QStringList names;
    const QString list = help.section(QStringLiteral("\nCommands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    for (const QString& line : list.split(u'\n', Qt::SkipEmptyParts))
        names << line.trimmed().section(u' ', 0, 0);
    return names;
}

}  // namespace

void TestManualPages::pages() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("tool");
    QTest::newRow("pubs-admin") << PUBS_ADMIN_PAGE << PUBS_ADMIN_PATH;
    QTest::newRow("regsvr") << PUBS_REGSVR_PAGE << PUBS_REGSVR_PATH;
}

void TestManualPages::formatsWithoutWarnings() {
    QFETCH(QString, page);
    const Output output = run(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"),
                                                      QStringLiteral("UTF-8"), QStringLiteral("-l"),
                                                      QStringLiteral("-Tutf8"), QStringLiteral("-Z"), page});
    QCOMPARE(output.exitCode, 0);
    QCOMPARE(output.errors, QString());
}

void TestManualPages::documentsEveryCommandAndOption() {
    QFETCH(QString, page);
    QFETCH(QString, tool);
    const Output shown = run(QStringLiteral("man"), {QStringLiteral("-l"), page});
    QCOMPARE(shown.exitCode, 0);
    const QString help = run(tool, {QStringLiteral("--help")}).text;
    QVERIFY2(optionsIn(help).contains(QStringLiteral("--version")), qPrintable(help));
    QStringList names = optionsIn(help) + commandsIn(help);
    for (const QString& command : commandsIn(help))
        names += optionsIn(run(tool, {command, QStringLiteral("--help")}).text);
    for (const QString& name : names) {
        // As the tag of an item of its own: "       -h, --help", "       create-sqlite PATH".
        const QRegularExpression item(QStringLiteral(R"(^ {7}(?:-[\w-]+, )?%1(?![\w-]))").arg(QRegularExpression::escape(name)),
                                      QRegularExpression::MultilineOption);
        QVERIFY2(shown.text.contains(item), qPrintable(name + QStringLiteral(" has no item in the page")));
    }
}

QTEST_GUILESS_MAIN(TestManualPages)
#include "tst_manual_pages.moc"
