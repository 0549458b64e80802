/*
 * Rewrites a query text in one pass from left to right. Each turn of the loop finds the end of the
 * piece at hand (a quoted part, a comment, a double colon, a parameter or a single character) and
 * copies it, or puts a question mark for a parameter. The names go into two lists, by marker and
 * by distinct name, which parameterIndex links when values are bound.
 */
#include "contracts/dao/detail/parameter_markers.h"

namespace pubs::dao::detail {

namespace {

bool startsName(QChar c) { return c.isLetter() || c == u'_'; }
bool continuesName(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The position after the quoted part that starts at `at` with `open` and ends with `close`; a
// doubled closing character inside stands for itself. An unclosed part runs to the end, and
// the engine reports it.
qsizetype skipQuoted(const QString& text, qsizetype at, QChar close) {
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text[i] != close)
            continue;
        // Brackets have no doubled form: [a]] ends at the first closing bracket, while 'it''s'
        // runs on past the doubled quote.
        if (i + 1 < text.size() && text[i + 1] == close && close != u']') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return text.size();
}

}  // namespace

int ParameterMarkers::parameterIndex(const QString& name) const {
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ParameterMarkers parameterMarkers(const QString& query) {
    ParameterMarkers result;
    result.statement.reserve(query.size());
    qsizetype i = 0;
    while (i < query.size()) {
        const QChar c = query[i];
        qsizetype end = i + 1;
        if (c == u'\'' || c == u'"') {
            end = skipQuoted(query, i, c);
        } else if (c == u'[') {
            end = skipQuoted(query, i, u']');
        } else if (c == u'-' && query.mid(i, 2) == u"--") {
            end = query.indexOf(u'\n', i);
            end = end < 0 ? query.size() : end;
        } else if (c == u'/' && query.mid(i, 2) == u"/*") {
            end = query.indexOf(u"*/", i + 2);
            end = end < 0 ? query.size() : end + 2;
        } else if (c == u':' && i + 1 < query.size() && query[i + 1] == u':') {
            // Both colons are taken in one step; otherwise the second colon of a::text would start
            // a parameter named text.
            end = i + 2;
        } else if (c == u':' && i + 1 < query.size() && startsName(query[i + 1])) {
            end = i + 2;
            while (end < query.size() && continuesName(query[end]))
                ++end;
            const QString name = query.mid(i + 1, end - i - 1);
            // Appended for each standing: :p and :P give two markers but one parameter, p.
            result.markers.append(name);
            if (result.parameterIndex(name) < 0)
                result.parameters.append(name);
            result.statement += u'?';
            i = end;
            continue;
        }
        result.statement += QStringView(query).mid(i, end - i);
        i = end;
    }
    return result;
}

}  // namespace pubs::dao::detail
