/*
 * Turns keyword and value pairs into connection text and back, and maps parsed keywords onto
 * sql::ConnectInfo. Writing and reading mirror each other: quoted() wraps a value and doubles its
 * double quotes, and parse() undoes both, so a built value reads back unchanged. toConnectInfo()
 * adds the check of the keywords on top of parse(). Failures leave through fail(), which throws
 * with one status and one source.
 */
#include "contracts/connection_text.h"

#include "platform/sql/error.h"

namespace pubs::connection_text {

namespace {

const QString kSource = QStringLiteral("ADODB.Connection");

[[noreturn]] void fail(const QString& message) {
    throw sql::Error::layer(sql::status::kBadConnectionText, message, kSource);
}

bool needsQuotes(const QString& value) {
    if (value.isEmpty())
        return false;
    // Outer blanks need the quotes because parse() trims an unquoted value. front() and back()
    // need a text that is not empty, which the test above ensures.
    if (value.front().isSpace() || value.back().isSpace())
        return true;
    for (const QChar c : value)
        if (c == u';' || c == u'=' || c == u'"' || c == u'\'')
            return true;
    return false;
}

QString quoted(const QString& value) {
    if (!needsQuotes(value))
        return value;
    QString text = value;
    // The value p"q is written as "p""q"; without the doubling parse() would take the inner quote
    // for the closing one.
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

}  // namespace

QString build(const Pairs& pairs) {
    QStringList parts;
    for (const auto& [key, value] : pairs)
        parts.append(key + u'=' + quoted(value));
    return parts.join(u';');
}

QString build(const sql::ConnectInfo& info) {
    return build({{QStringLiteral("Provider"), info.provider},
                  {QStringLiteral("User ID"), info.user},
                  {QStringLiteral("Password"), info.password},
                  {QStringLiteral("Location"), info.location},
                  {QStringLiteral("Database"), info.database}});
}

Pairs parse(const QString& text) {
    Pairs pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype equals = text.indexOf(u'=', i);
        const qsizetype semicolon = text.indexOf(u';', i);
        // No '=' before the next ';' means a piece without a value: in a;b=c the '=' is at 3 and
        // the ';' at 1, so a is refused. Empty pieces, as from ;; or trailing blanks, are skipped.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            const QString stray = text.mid(i, semicolon < 0 ? n - i : semicolon - i).trimmed();
            if (!stray.isEmpty())
                fail(QStringLiteral("The connection text is malformed: '%1' has no value.").arg(stray));
            i = semicolon < 0 ? n : semicolon + 1;
            continue;
        }
        const QString key = text.mid(i, equals - i).trimmed();
        if (key.isEmpty())
            fail(QStringLiteral("The connection text is malformed: a value has no keyword."));
        i = equals + 1;
        // Blanks are skipped first so that a quote after them still opens a quoted value.
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                fail(QStringLiteral("The connection text is malformed: the value of '%1' has no "
                                    "closing quote.").arg(key));
            while (i < n && text[i].isSpace())
                ++i;
            if (i < n && text[i] != u';')
                fail(QStringLiteral("The connection text is malformed after the value of '%1'.").arg(key));
        } else {
            // An unquoted value runs to the next ';' and may hold '=' itself: a=b=c gives the key
            // a and the value b=c.
            const qsizetype end = text.indexOf(u';', i);
            value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end;
        }
        if (i < n && text[i] == u';')
            ++i;
        pairs.append({key, value});
    }
    return pairs;
}

sql::ConnectInfo toConnectInfo(const QString& text) {
    sql::ConnectInfo info;
    // A later pair overwrites an earlier one for the same field: UID=a;User ID=b leaves b as the
    // user.
    for (const auto& [key, value] : parse(text)) {
        const QString k = key.toLower();
        if (k == u"provider")
            info.provider = value;
        else if (k == u"user id" || k == u"uid" || k == u"user")
            info.user = value;
        else if (k == u"password" || k == u"pwd")
            info.password = value;
        else if (k == u"location" || k == u"data source" || k == u"server")
            info.location = value;
        else if (k == u"database" || k == u"initial catalog")
            info.database = value;
        else
            fail(QStringLiteral("The connection text has an unknown keyword: '%1'.").arg(key));
    }
    if (info.provider.isEmpty())
        fail(QStringLiteral("The connection text names no provider."));
    return info;
}

}  // namespace pubs::connection_text
