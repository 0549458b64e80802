#include "platform/sql/odbc/postgres_statements.h"

#include <optional>

namespace pubs::sql {

namespace {

// The character classes of PostgreSQL's lexer: anything past ASCII is part of a name.
bool space(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}
bool digit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool nameStart(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() >= 0x80;
}
bool namePart(QChar c) {
    return nameStart(c) || digit(c) || c == u'$';
}
bool dollarTagPart(QChar c) {
    return nameStart(c) || digit(c);
}

struct PostgresToken {
    enum Kind { Name, QuotedName, Marker, Literal, Punctuation, Unended } kind;
    QStringView text;
    bool is(char16_t c) const { return kind == Punctuation && text.size() == 1 && text.front() == c; }
};

// One pass of the lexer; `backslashEscapes` is standard_conforming_strings off, when a
// backslash in a '...' literal escapes the next character as it always does in E'...'.
class Scanner {
public:
    Scanner(QStringView sql, bool backslashEscapes) : s_(sql), backslashEscapes_(backslashEscapes) {}

    // One token from i_ (spaces and comments skipped): nullopt at the end.
    std::optional<PostgresToken> next() {
        while (i_ < s_.size()) {
            if (space(s_[i_])) {
                ++i_;
            } else if (startsWith(u"--")) {
                while (i_ < s_.size() && s_[i_] != u'\n' && s_[i_] != u'\r')
                    ++i_;
            } else if (startsWith(u"/*")) {
                const qsizetype start = i_;
                if (!skipBlockComment())
                    return PostgresToken{PostgresToken::Unended, s_.sliced(start)};
            } else {
                const qsizetype start = i_;
                const bool ended = skipToken();
                const QStringView text = s_.sliced(start, i_ - start);
                return PostgresToken{ended ? kindOf(text) : PostgresToken::Unended, text};
            }
        }
        return std::nullopt;
    }

private:
    bool startsWith(QStringView text) const { return s_.sliced(i_).startsWith(text); }

    static PostgresToken::Kind kindOf(QStringView token) {
        const QChar c = token.front();
        if (c == u'"')
            return PostgresToken::QuotedName;
        if (c == u'?' && token.size() == 1)
            return PostgresToken::Marker;
        if (nameStart(c) && !token.contains(u'\'') && !token.contains(u'"'))
            return PostgresToken::Name;
        if (nameStart(c) || digit(c) || c == u'\'' || c == u'$')
            return PostgresToken::Literal;  // a number, a quoted literal, a $n
        return PostgresToken::Punctuation;
    }

    // Comments nest.
    bool skipBlockComment() {
        int depth = 0;
        while (i_ < s_.size()) {
            if (startsWith(u"/*")) {
                ++depth;
                i_ += 2;
            } else if (startsWith(u"*/")) {
                i_ += 2;
                if (--depth == 0)
                    return true;
            } else {
                ++i_;
            }
        }
        return false;
    }

    // From the opening quote at i_; false when it does not end.
    bool skipQuoted(QChar quote, bool escapes) {
        for (++i_; i_ < s_.size(); ++i_) {
            if (escapes && s_[i_] == u'\\') {
                ++i_;
            } else if (s_[i_] == quote) {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == quote)
                    ++i_;  // a doubled quote stands for itself
                else
                    return ++i_, true;
            }
        }
        return false;
    }

    // $tag$ ... $tag$ from i_, or a lone '$' (a parameter like $1, or an operator character).
    bool skipDollar() {
        qsizetype end = i_ + 1;
        if (end < s_.size() && nameStart(s_[end]))
            while (end < s_.size() && dollarTagPart(s_[end]))
                ++end;
        if (end >= s_.size() || s_[end] != u'$') {
            ++i_;
            return true;
        }
        const QStringView tag = s_.sliced(i_, end - i_ + 1);
        const qsizetype close = s_.sliced(end + 1).indexOf(tag);
        if (close < 0)
            return false;
        i_ = end + 1 + close + tag.size();
        return true;
    }

    // One token that is no comment and no ';'; false for a quote that does not end.
    bool skipToken() {
        const QChar c = s_[i_];
        if (c == u'\'')
            return skipQuoted(c, backslashEscapes_);
        if (c == u'"')
            return skipQuoted(c, false);
        if (c == u'$')
            return skipDollar();
        if (digit(c)) {
            // A number never takes a '$', which may start a quote right after it.
            while (i_ < s_.size() && (dollarTagPart(s_[i_]) || s_[i_] == u'.'))
                ++i_;
            return true;
        }
        if (nameStart(c)) {
            const qsizetype start = i_;
            while (i_ < s_.size() && namePart(s_[i_]))
                ++i_;
            const QStringView name = s_.sliced(start, i_ - start);
            if (i_ < s_.size() && s_[i_] == u'\'' && name.compare(u"e", Qt::CaseInsensitive) == 0)
                return skipQuoted(u'\'', true);  // E'...' takes backslash escapes
            if (name.compare(u"u", Qt::CaseInsensitive) == 0 && startsWith(u"&"))
                ++i_;  // U&'...' and U&"..." quote as '...' and "..." do
            return true;
        }
        ++i_;
        return true;
    }

    QStringView s_;
    bool backslashEscapes_;
    qsizetype i_ = 0;
};

// A statement ends at a ';' outside literals, quoted names and comments; anything after it,
// or a token that does not end, makes more.
bool several(Scanner scanner) {
    bool ended = false;
    while (const auto token = scanner.next()) {
        if (ended || token->kind == PostgresToken::Unended)
            return true;
        ended = token->is(u';');
    }
    return false;
}

bool isWord(const PostgresToken& token, QStringView word) {
    return token.kind == PostgresToken::Name && token.text.compare(word, Qt::CaseInsensitive) == 0;
}

bool isColumn(const PostgresToken& token) {
    return token.kind == PostgresToken::Name || token.kind == PostgresToken::QuotedName;
}

bool isMarker(const PostgresToken& token) {
    return token.kind == PostgresToken::Marker;
}

// The items of a parenthesised list "(a, b, c)" that starts at `at`, each one token that
// `fits`; `at` moves past the closing parenthesis.
std::optional<QList<PostgresToken>> listOf(const QList<PostgresToken>& all, qsizetype& at,
                                           bool (*fits)(const PostgresToken&)) {
    if (at >= all.size() || !all[at].is(u'('))
        return std::nullopt;
    QList<PostgresToken> items;
    for (++at; at + 1 < all.size() && fits(all[at]); at += 2) {
        items.append(all[at]);
        if (all[at + 1].is(u')')) {
            at += 2;
            return items;
        }
        if (!all[at + 1].is(u','))
            break;
    }
    return std::nullopt;
}

// A column as the statement names it: "a""b" is a"b.
QString columnName(const PostgresToken& token) {
    if (token.kind != PostgresToken::QuotedName)
        return token.text.toString();
    return token.text.sliced(1, token.text.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

}  // namespace

bool holdsSeveralPostgresStatements(QStringView sql) {
    return several(Scanner(sql, false)) || several(Scanner(sql, true));
}

QStringList writtenColumns(QStringView sql) {
    QList<PostgresToken> all;
    Scanner scanner(sql, false);
    while (const auto token = scanner.next()) {
        if (token->kind == PostgresToken::Unended)
            return {};
        all.append(*token);
    }
    if (all.isEmpty())
        return {};
    QStringList columns;
    qsizetype at = 0;
    if (isWord(all[0], u"insert")) {
        while (at < all.size() && !all[at].is(u'('))
            ++at;
        const auto names = listOf(all, at, isColumn);
        if (!names || at >= all.size() || !isWord(all[at], u"values"))
            return {};
        ++at;
        const auto markers = listOf(all, at, isMarker);
        if (!markers || markers->size() != names->size() || at != all.size())
            return {};
        for (const PostgresToken& name : *names)
            columns.append(columnName(name));
        return columns;
    }
    if (!isWord(all[0], u"update"))
        return {};
    while (at < all.size() && !isWord(all[at], u"set"))
        ++at;
    for (++at;; at += 4) {
        if (at + 2 >= all.size() || !isColumn(all[at]) || !all[at + 1].is(u'=') ||
            !isMarker(all[at + 2]))
            return {};
        columns.append(columnName(all[at]));
        if (at + 3 >= all.size() || !all[at + 3].is(u','))
            break;
    }
    at += 3;
    if (at < all.size() && !isWord(all[at], u"where"))
        return {};
    for (; at < all.size(); ++at)
        if (isMarker(all[at]))
            columns.append(QString());
    return columns;
}

std::optional<QString> numberedMarkers(QStringView sql) {
    if (sql.contains(u"--") || sql.contains(u"/*"))
        return std::nullopt;
    QString numbered;
    qsizetype copied = 0;
    int markers = 0;
    Scanner scanner(sql, false);
    while (const auto token = scanner.next()) {
        if (token->kind == PostgresToken::Literal || token->kind == PostgresToken::Unended)
            return std::nullopt;
        if (token->kind != PostgresToken::Marker)
            continue;
        const qsizetype at = token->text.data() - sql.data();
        numbered += sql.sliced(copied, at - copied);
        numbered += u'$' + QString::number(++markers);
        copied = at + 1;
    }
    numbered += sql.sliced(copied);
    return numbered;
}

}  // namespace pubs::sql
