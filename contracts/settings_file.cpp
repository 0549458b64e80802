#include "contracts/settings_file.h"

#include "platform/files/checked_file.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringList>

namespace pubs::settings {

namespace {

const QString kServer = QStringLiteral("server");
// password is known so that its own message can refuse it; remember_password is the suite's.
const QStringList kServerKeys = {QStringLiteral("provider"), QStringLiteral("location"),
                                 QStringLiteral("user"),     QStringLiteral("database"),
                                 QStringLiteral("password"), QStringLiteral("remember_password")};

bool isText(char16_t c) {
    return c >= u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// An odd number of backslashes at the very end: the last one is not itself escaped.
bool endsInLineJoin(const QString& line) {
    qsizetype backslashes = 0;
    while (backslashes < line.size() && line[line.size() - 1 - backslashes] == u'\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

}  // namespace

std::optional<QString> settingsFileProblem(const QString& path) {
    const files::CheckedFile file(path, files::CheckedFile::kTextFileLimit);
    if (file.missing())
        return std::nullopt;
    if (!file.isOpen())
        return QCoreApplication::translate(
                   "pubs::settings",
                   "The settings file %1 cannot be read: %2. Correct or remove it.")
            .arg(path, file.problem());
    QByteArray bytes = file.contents();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Lines end as QSettings ends them: at CR LF, LF or a lone CR.
    bytes.replace("\r\n", "\n").replace('\r', '\n');

    const auto atLine = [&path](int line, const QString& what) {
        return QCoreApplication::translate("pubs::settings", "The settings file %1, line %2: %3")
            .arg(path)
            .arg(line)
            .arg(what);
    };
    bool serverSeen = false;
    QString section;
    int number = 0;
    for (const QByteArray& raw : bytes.split('\n')) {
        ++number;
        // A decoder left to itself drops a byte order mark at the start of each line, which
        // QSettings keeps as part of the key or section: the checker must see it.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString line = utf8.decode(raw);
        if (utf8.hasError() || !std::all_of(line.begin(), line.end(), [](QChar c) { return isText(c.unicode()); }))
            return atLine(
                number, QCoreApplication::translate(
                            "pubs::settings", "it is not UTF-8 text. Correct or remove the file."));
        const QString text = line.trimmed();
        // QSettings joins a line that ends in a backslash to the next one (a ';' comment aside),
        // so the key on the next line would be read as part of this line.
        if (!text.startsWith(u';') && endsInLineJoin(line))
            return atLine(number, QCoreApplication::translate(
                                      "pubs::settings",
                                      "it ends with a backslash, which joins the next line to it. "
                                      "Remove the backslash or double it."));
        if (text.startsWith(QChar(0xFEFF)))
            return atLine(number,
                          QCoreApplication::translate(
                              "pubs::settings",
                              "it begins with an invisible byte order mark (U+FEFF). Remove it."));
        if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#'))
            continue;
        if (text.startsWith(u'[')) {
            if (!text.endsWith(u']'))
                return atLine(number,
                              QCoreApplication::translate(
                                  "pubs::settings", "'%1' is not a section header like [server].")
                                  .arg(text));
            section = text.mid(1, text.size() - 2).trimmed();
            if (section != kServer)
                return atLine(number, QCoreApplication::translate(
                                          "pubs::settings",
                                          "unknown section [%1]; the suite's settings go in "
                                          "section [server].")
                                          .arg(section));
            serverSeen = true;
            continue;
        }
        const qsizetype equals = text.indexOf(u'=');
        if (equals < 0)
            return atLine(number,
                          QCoreApplication::translate(
                              "pubs::settings", "'%1' is neither a section header nor key=value.")
                              .arg(text));
        const QString key = text.left(equals).trimmed();
        if (section.isEmpty())
            return atLine(number, QCoreApplication::translate(
                                      "pubs::settings",
                                      "'%1' stands before any section; the suite's settings "
                                      "go in section [server].")
                                      .arg(key));
        if (!kServerKeys.contains(key))
            return atLine(number, QCoreApplication::translate(
                                      "pubs::settings",
                                      "unknown key '%1' in [server]; the keys are provider, "
                                      "location, user and database.")
                                      .arg(key));
    }
    if (!serverSeen)
        return QCoreApplication::translate(
                   "pubs::settings",
                   "The settings file %1 has no section [server]. Add one, or remove the "
                   "file to use the embedded database.")
            .arg(path);
    return std::nullopt;
}

}  // namespace pubs::settings
