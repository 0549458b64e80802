#include "author_list/frm_authors.h"
#include "contracts/settings.h"
#include "launcher/launcher_window.h"
#include "platform/forms/login_dialog.h"
#include "platform/forms/program.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cstdio>

using namespace pubs;

namespace {

// The placeholders of a text, %1 to %99 and %n, in the order of their numbers.
QStringList placeholders(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%(\\d{1,2}|n)"));
    QStringList found;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
        found.append(match.captured());
    found.sort();
    found.removeDuplicates();
    return found;
}

// How many access keys a caption marks: "&Open" one, "R&&D" none.
int accessKeys(const QString& text) {
    int keys = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            ++keys;
        ++i;
    }
    return keys;
}

struct Message {
    QString context, source;
    bool numerus = false;
    QString type;  // "unfinished", "vanished", "obsolete" or empty for a finished one
    QStringList translations;  // one, or a numerus form each
};

QList<Message> readMessages(const QString& file) {
    QFile ts(file);
    if (!ts.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&ts);
    QList<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            messages.append({context, {}, xml.attributes().value(QLatin1String("numerus")) == u"yes"});
        } else if (xml.name() == u"source") {
            messages.last().source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            Message& message = messages.last();
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            if (!message.numerus)
                message.translations.append(xml.readElementText());
        } else if (xml.name() == u"numerusform") {
            messages.last().translations.append(xml.readElementText());
        }
    }
    return messages;
}

// What a program started in the test's environment shows, a line each (--print-texts).
int printTexts(int argc, char* argv[]) {
    QApplication app(argc, argv);
    forms::initProgram(app, QStringLiteral("Penroll"), forms::CommandLine::Ignored);
    const author_list::frmAuthors penroll;
    const forms::LoginDialog login(settings::LoginRequest{QStringLiteral("localhost"), QStringLiteral("sa")});
    const launcher::LauncherWindow launcher(QCoreApplication::applicationDirPath());
    const QStringList texts = {
        penroll.windowTitle(),
        login.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(),
        launcher.lstPrograms->item(0)->text(),
        QCoreApplication::translate("pubs::batch_update::frmMain",
                                    "The changes to %n author(s) have not been sent to the database.", nullptr, 1),
    };
    for (const QString& text : texts)
        std::printf("%s\n", text.toUtf8().constData());
    return 0;
}

// The standard output of `program` started with `arguments`, in the test's environment with
// the locale variables replaced by `locale` (NAME=VALUE each).
QString outputUnder(const QStringList& locale, const QString& program, const QStringList& arguments) {
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        variables.remove(QLatin1String(name));
    for (const QString& variable : locale)
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    QProcess process;
    process.setProcessEnvironment(variables);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

// The suite in the user's language: every text of the sources has its translation, and a
// program speaks the language its desktop names, Qt's own buttons too; under the default
// locale it shows the source texts exactly.
class TestTranslations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyTextIsTranslated_data();
    void everyTextIsTranslated();
    void programSpeaksTheDesktopsLanguage_data();
    void programSpeaksTheDesktopsLanguage();
    void helpSpeaksTheDesktopsLanguage_data();
    void helpSpeaksTheDesktopsLanguage();
};

void TestTranslations::everyTextIsTranslated_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pluralOnly");
    QTest::newRow("German") << "pubs-suite_de.ts" << false;
    // English keeps only the forms of the texts that count something.
    QTest::newRow("English, the forms of a count") << "pubs-suite_en.ts" << true;
}

// A copy of the file is brought up to date with the sources, as update_translations does: a
// text new in the sources, or changed, is then unfinished in it.
void TestTranslations::everyTextIsTranslated() {
    QFETCH(QString, file);
    QFETCH(bool, pluralOnly);
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(file);
    QVERIFY(QFile::copy(QStringLiteral(PUBS_SOURCE_DIR "/translations/") + file, copy));
    QStringList arguments = {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                             QStringLiteral("-no-obsolete"), QStringLiteral("-I"), QStringLiteral(PUBS_SOURCE_DIR),
                             QStringLiteral("@" PUBS_TRANSLATION_SOURCES), QStringLiteral("-ts"), copy};
    if (pluralOnly)
        arguments.prepend(QStringLiteral("-pluralonly"));
    QProcess lupdate;
    lupdate.start(QStringLiteral(PUBS_LUPDATE), arguments);
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

    const QList<Message> messages = readMessages(copy);
    QVERIFY(!messages.isEmpty());
    QStringList problems;
    for (const Message& m : messages) {
        const QString where = m.context + QStringLiteral(": \"") + m.source + u'"';
        if (!m.type.isEmpty()) {
            problems.append(where + QStringLiteral(" is ") + m.type);
            continue;
        }
        for (const QString& translation : m.translations) {
            if (translation.isEmpty())
                problems.append(where + QStringLiteral(" has an empty translation"));
            else if (placeholders(translation) != placeholders(m.source))
                problems.append(where + QStringLiteral(" and \"") + translation + QStringLiteral("\" differ in their placeholders"));
            else if (accessKeys(translation) != accessKeys(m.source))
                problems.append(where + QStringLiteral(" and \"") + translation + QStringLiteral("\" differ in their access keys"));
        }
    }
    QVERIFY2(problems.isEmpty(),
             qPrintable(problems.join(u'\n') + QStringLiteral("\n(update_translations reads the sources into the .ts files)")));
}

void TestTranslations::programSpeaksTheDesktopsLanguage_data() {
    QTest::addColumn<QStringList>("environment");  // NAME=VALUE; the locale variables are unset first
    QTest::addColumn<QStringList>("texts");  // the window's caption, a Qt button, the launcher's first program, a count
    const QStringList english = {
        QStringLiteral("Authors"), QStringLiteral("Cancel"), QStringLiteral("Penroll — list every author"),
        QStringLiteral("The changes to 1 author have not been sent to the database.")};
    const QStringList german = {
        QStringLiteral("Autoren"), QStringLiteral("Abbrechen"), QStringLiteral("Penroll — alle Autoren auflisten"),
        QStringLiteral("Die Änderungen an 1 Autor wurden nicht an die Datenbank gesendet.")};
    QTest::newRow("default locale") << QStringList{QStringLiteral("LANG=C.UTF-8")} << english;
    QTest::newRow("LANGUAGE=de") << QStringList{QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LANGUAGE=de")} << german;
    // No German locale need be generated: Qt reads the variables itself.
    QTest::newRow("LANG=de_DE.UTF-8") << QStringList{QStringLiteral("LANG=de_DE.UTF-8")} << german;
    QTest::newRow("LC_MESSAGES=de_AT.UTF-8 over LANG=en_US.UTF-8")
        << QStringList{QStringLiteral("LANG=en_US.UTF-8"), QStringLiteral("LC_MESSAGES=de_AT.UTF-8")} << german;
    QTest::newRow("LANGUAGE=fr:de, the first language translated")
        << QStringList{QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LANGUAGE=fr:de")} << german;
    // Qt has French buttons, the suite no French texts: the window stays English throughout.
    QTest::newRow("LANGUAGE=fr") << QStringList{QStringLiteral("LANG=fr_FR.UTF-8"), QStringLiteral("LANGUAGE=fr")}
                                 << english;
}

void TestTranslations::programSpeaksTheDesktopsLanguage() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, texts);
    const QString output =
        outputUnder(environment, QCoreApplication::applicationFilePath(), {QStringLiteral("--print-texts")});
    QCOMPARE(output.split(u'\n', Qt::SkipEmptyParts), texts);
}

// Penroll itself, started as a user starts it: its --help, whose options Qt's catalogue speaks.
void TestTranslations::helpSpeaksTheDesktopsLanguage_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("lines");  // the first two
    QTest::newRow("default locale") << QStringList{QStringLiteral("LANG=C.UTF-8")}
                                    << QStringList{QStringLiteral("Usage: %1 [options]"),
                                                   QStringLiteral("Penroll is a program of Pubs Suite. It takes no arguments: its settings are")};
    QTest::newRow("LANGUAGE=de") << QStringList{QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LANGUAGE=de")}
                                 << QStringList{QStringLiteral("Aufruf: %1 [Optionen]"),
                                                QStringLiteral("Penroll ist ein Programm von Pubs Suite. Es nimmt keine Argumente an: Seine Einstellungen sind")};
}

void TestTranslations::helpSpeaksTheDesktopsLanguage() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, lines);
    const QString penroll = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("penroll"));
    const QStringList output = outputUnder(environment, penroll, {QStringLiteral("--help")}).split(u'\n');
    QCOMPARE(output.mid(0, 2), QStringList({lines[0].arg(penroll), lines[1]}));
}

int main(int argc, char* argv[]) {
    if (argc == 2 && qstrcmp(argv[1], "--print-texts") == 0)
        return printTexts(argc, argv);
    QApplication app(argc, argv);
    TestTranslations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"
