#include "platform/sql/odbc/postgres_statements.h"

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

// One pass of the lexer; `backslashEscapes` is standard_conforming_strings off, when a
// backslash in a '...' literal escapes the next character as it always does in E'...'.
class Scanner {
public:
    Scanner(QStringView sql, bool backslashEscapes) : s_(sql), backslashEscapes_(backslashEscapes) {}

    bool several() {
        bool ended = false;  // a ';' ended the first statement
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (space(c)) {
                ++i_;
            } else if (startsWith(u"--")) {
                while (i_ < s_.size() && s_[i_] != u'\n' && s_[i_] != u'\r')
                    ++i_;
            } else if (startsWith(u"/*")) {
                if (!skipBlockComment())
                    return true;
            } else if (ended) {
                return true;
            } else if (c == u';') {
                ended = true;
                ++i_;
            } else if (!skipToken()) {
                return true;
            }
        }
        return false;
    }

private:
    bool startsWith(QStringView text) const { return s_.sliced(i_).startsWith(text); }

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

}  // namespace

bool holdsSeveralPostgresStatements(QStringView sql) {
    return Scanner(sql, false).several() || Scanner(sql, true).several();
}

}  // namespace pubs::sql
