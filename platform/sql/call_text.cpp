/*
 * Reads an ODBC call escape into a CallText and writes one back. parseCallText runs a CallScanner
 * once over the text; scan() goes through the grammar from left to right, and its helpers share
 * and advance one position. A text that is no call gives nullopt, but after "{call" or "{? =" has
 * been read, any break of the form throws through fail().
 */
#include "platform/sql/call_text.h"

#include "platform/sql/error.h"

#include <QStringList>

namespace pubs::sql {

namespace {

constexpr int kMaxNameParts = 3;

// Reads a call escape from left to right; `at` is the position of the next character.
class CallScanner {
public:
    // The scanner keeps a view and a reference, not copies, so both arguments must outlive it.
    CallScanner(QStringView text, const QString& source) : text_(text), source_(source) {}

    std::optional<CallText> scan() {
        CallText call;
        skipSpace();
        if (!take(u'{'))
            return std::nullopt;
        skipSpace();
        if (take(u'?')) {
            skipSpace();
            if (!take(u'='))
                return std::nullopt;
            skipSpace();
            call.hasReturnValue = true;
        }
        if (!takeKeyword(u"call")) {
            if (call.hasReturnValue)
                fail(QStringLiteral("'call' must follow '? ='"));
            return std::nullopt;
        }
        // takeKeyword does not look past the keyword; without this check {callFoo} would be read
        // as a call of Foo.
        if (!atSpace())
            fail(QStringLiteral("a procedure name must follow 'call'"));
        skipSpace();
        call.name.append(namePart());
        while (take(u'.')) {
            // The count is tested before the next part is read: a.b.c passes, and the second dot
            // after b in a.b.c.d is still fine, but the third throws. No space is skipped around
            // dots.
            if (call.name.size() == kMaxNameParts)
                fail(QStringLiteral("a procedure name has at most three parts"));
            call.name.append(namePart());
        }
        skipSpace();
        if (take(u'('))
            call.arguments = markers();
        skipSpace();
        if (!take(u'}'))
            fail(QStringLiteral("the call must end with '}' after the procedure's name and "
                                "arguments"));
        skipSpace();
        if (at_ < text_.size())
            fail(QStringLiteral("nothing may follow the call's closing '}'"));
        return call;
    }

private:
    bool atEnd() const { return at_ >= text_.size(); }
    // At the end this gives a null character, which matches no character the scanner looks for, so
    // take() needs no end check of its own.
    QChar peek() const { return atEnd() ? QChar() : text_[at_]; }
    bool atSpace() const { return !atEnd() && peek().isSpace(); }

    void skipSpace() {
        while (atSpace())
            ++at_;
    }

    bool take(char16_t c) {
        if (peek() != QChar(c))
            return false;
        ++at_;
        return true;
    }

    bool takeKeyword(QStringView keyword) {
        // mid() stops at the end of the text, so a rest that is too short compares unequal and the
        // position stays put.
        if (text_.mid(at_, keyword.size()).compare(keyword, Qt::CaseInsensitive) != 0)
            return false;
        at_ += keyword.size();
        return true;
    }

    static bool startsIdentifier(QChar c) { return c.isLetter() || c == u'_'; }
    static bool continuesIdentifier(QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
    }

    NamePart namePart() {
        const QChar open = peek();
        if (open == u'"' || open == u'[')
            return quotedPart(open == u'"' ? u'"' : u']');
        if (!startsIdentifier(open))
            fail(QStringLiteral("a procedure name must start with a letter or '_', or be quoted"));
        const qsizetype start = at_;
        while (!atEnd() && continuesIdentifier(peek()))
            ++at_;
        return {text_.mid(start, at_ - start).toString(), false};
    }

    // "name" or [name]; the closing quote doubled stands for itself.
    NamePart quotedPart(char16_t close) {
        ++at_;
        QString name;
        for (;;) {
            if (atEnd())
                fail(QStringLiteral("a quoted procedure name is not closed"));
            const QChar c = text_[at_++];
            // With ']' as the closing quote, [a]]b] gives a]b: the first ']' is followed by
            // another, which take() consumes while one is kept, and the last stands alone and ends
            // the name.
            if (c != QChar(close)) {
                name.append(c);
            } else if (take(close)) {
                name.append(c);
            } else {
                break;
            }
        }
        if (name.isEmpty())
            fail(QStringLiteral("a quoted procedure name is empty"));
        return {name, true};
    }

    // The markers after '(' up to the closing ')'.
    int markers() {
        skipSpace();
        if (take(u')'))
            return 0;
        int count = 0;
        for (;;) {
            skipSpace();
            // A comma must be followed by another marker, so (?, ) throws here, while () has
            // already returned 0.
            if (!take(u'?'))
                fail(QStringLiteral("a procedure's arguments must be parameter markers (?)"));
            ++count;
            skipSpace();
            if (take(u')'))
                return count;
            if (!take(u','))
                fail(QStringLiteral("the arguments must be separated by ',' and closed by ')'"));
        }
    }

    // Callers go on after their check as if it had passed, so this must never return. Both values
    // go into one arg() call, which leaves a "%2" inside the quoted text alone.
    [[noreturn]] void fail(const QString& why) const {
        throw Error::layer(status::kErrorsInCommand,
                           QStringLiteral("The procedure call '%1' is not valid: %2.")
                               .arg(text_.toString().trimmed(), why),
                           source_);
    }

    QStringView text_;
    const QString& source_;
    qsizetype at_ = 0;
};

}  // namespace

std::optional<CallText> parseCallText(QStringView text, const QString& source) {
    return CallScanner(text, source).scan();
}

QString callEscape(const CallText& call) {
    QStringList parts;
    for (const NamePart& part : call.name) {
        QString text = part.text;
        // Names read from brackets are also written in double quotes: [a"b] becomes "a""b".
        if (part.quoted)
            text = u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
        parts.append(text);
    }
    // Without arguments the list is empty and the parentheses remain, so {call spStates} is
    // written as {call spStates()}, which parses to the same fields.
    const QStringList markers(call.arguments, QStringLiteral("?"));
    return QStringLiteral("{%1call %2(%3)}")
        .arg(call.hasReturnValue ? QStringLiteral("? = ") : QString(), parts.join(u'.'),
             markers.join(QStringLiteral(", ")));
}

}  // namespace pubs::sql
