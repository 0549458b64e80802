/*
 * Reads the text of a stored form into a StoredForm, refusing the first thing that does not fit
 * with a StoredFormError. Each line is cut into tokens, then taken as a section header, a setting
 * or a saved property; settings go to the section opened last, so the order of lines matters.
 * Values are parsed before the setting says which types it takes. Rules that span controls, such
 * as data sources and buddies, wait until the last line is read. The finished form finds its
 * controls by name and translates captions, and a control's saved properties can be turned into a
 * property bag.
 */
#include "platform/forms/stored_form.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace pubs::forms {

namespace {

using Kind = StoredControl::Kind;

// Far beyond any window, small enough that a damaged or hostile file costs little.
constexpr qsizetype kMaxFileBytes = 1 << 20;
constexpr qsizetype kMaxLineLength = 4096;
constexpr qsizetype kMaxControls = 1000;
constexpr qsizetype kMaxProperties = 200;
// Twips as the forms keep them: 16-bit values.
constexpr int kMinTwips = -32768;
// Also the highest tab index a control may have.
constexpr int kMaxTwips = 32767;

[[noreturn]] void fail(int line, const QString& message) {
    throw StoredFormError(line, message);
}

struct Token {
    enum Type { Word, Integer, Number, Text, Comma, Equals, Open, Close };
    Type type;
    QString text;  // a word, the digits of a number, or a text without its quotes
};

// Plain ASCII letters and the underscore only: an accented letter outside quotes is an unexpected
// character, while inside a text it passes.
bool isWordStart(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
// The dot keeps a ProgID such as Library.Class in one word; isName then refuses it where a plain
// name is due.
bool isWordPart(QChar c) {
    return isWordStart(c) || (c >= u'0' && c <= u'9') || c == u'.';
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// An empty list means that the line was blank or held only a comment. The line "clientsize = 4800,
// 3600" gives Word, Equals, Integer, Comma, Integer.
QList<Token> tokenize(QStringView line, int lineNumber) {
    QList<Token> tokens;
    qsizetype at = 0;
    while (at < line.size()) {
        const QChar c = line[at];
        if (c == u' ' || c == u'\t') {
            ++at;
        } else if (c == u'#') {
            break;  // a comment runs to the end of the line
        } else if (c == u',' || c == u'=' || c == u'(' || c == u')') {
            tokens.append(Token{c == u','   ? Token::Comma
                                : c == u'=' ? Token::Equals
                                : c == u'(' ? Token::Open
                                            : Token::Close,
                                {}});
            ++at;
        } else if (c == u'"') {
            // A text is consumed whole here, so #, commas and = inside quotes are plain
            // characters. It must close on its own line, since the tokenizer sees one line at a
            // time.
            QString text;
            ++at;
            for (;;) {
                if (at >= line.size())
                    fail(lineNumber, QStringLiteral("a text has no closing quote"));
                const QChar t = line[at++];
                if (t == u'"')
                    break;
                // A backslash takes the next character with it, so an escaped quote does not end
                // the text, and C:\\data in the file is kept as C:\data.
                if (t == u'\\') {
                    if (at >= line.size() || (line[at] != u'"' && line[at] != u'\\'))
                        fail(lineNumber,
                             QStringLiteral(
                                 "a text holds a backslash that is neither \\\" nor \\\\"));
                    text.append(line[at++]);
                } else {
                    text.append(t);
                }
            }
            tokens.append(Token{Token::Text, text});
        } else if (isDigit(c) || (c == u'-' && at + 1 < line.size() && isDigit(line[at + 1]))) {
            const qsizetype start = at++;
            while (at < line.size() && isDigit(line[at])) ++at;
            Token::Type type = Token::Integer;
            // A point counts only with a digit after it: 8.25 becomes a Number, while "8." stops
            // at the point and is refused just below, as are 1.2.3 and 12abc.
            if (at + 1 < line.size() && line[at] == u'.' && isDigit(line[at + 1])) {
                type = Token::Number;
                ++at;
                while (at < line.size() && isDigit(line[at])) ++at;
            }
            if (at < line.size() && isWordPart(line[at]))
                fail(lineNumber, QStringLiteral("a number runs into other characters"));
            tokens.append(Token{type, line.mid(start, at - start).toString()});
        } else if (isWordStart(c)) {
            const qsizetype start = at;
            while (at < line.size() && isWordPart(line[at])) ++at;
            tokens.append(Token{Token::Word, line.mid(start, at - start).toString()});
        } else {
            fail(lineNumber, QStringLiteral("unexpected character '%1'").arg(c));
        }
    }
    return tokens;
}

// One value of a setting, before the setting says what it must be.
struct Item {
    // The type tells which one of the fields below holds the value. Integer and Number stay apart:
    // 8.0 is a Number, so it fails where a whole number is due.
    enum Type { Integer, Number, Boolean, Text, Name, Font };
    Type type;
    std::int32_t integer = 0;
    double number = 0;
    bool boolean = false;
    QString text;  // a text or a name
    com::FontDescription font;
};

// Turns the tokens after an equals sign into items, with at_ on the next token to take. It holds
// only a reference to the tokens, so their list must outlive it.
class ValueParser {
public:
    ValueParser(const QList<Token>& tokens, qsizetype at, int line)
        : tokens_(tokens), at_(at), line_(line) {}

    // Items separated by commas, to the end of the line.
    QList<Item> items() {
        QList<Item> items;
        if (at_ >= tokens_.size())
            fail(line_, QStringLiteral("a setting has no value"));
        // Takes a value, then a comma, in turn, and ends only right after a value. A trailing
        // comma therefore sends item() past the end, where next() fails.
        for (;;) {
            items.append(item());
            if (at_ >= tokens_.size())
                return items;
            expect(Token::Comma, "a comma between values");
        }
    }

private:
    const Token& next(const char* what) {
        if (at_ >= tokens_.size())
            fail(line_,
                 QStringLiteral("the line ends where %1 was expected").arg(QLatin1String(what)));
        return tokens_[at_++];
    }
    void expect(Token::Type type, const char* what) {
        if (next(what).type != type)
            fail(line_, QStringLiteral("%1 was expected").arg(QLatin1String(what)));
    }

    Item item() {
        const Token& token = next("a value");
        Item item{};
        switch (token.type) {
            case Token::Integer: {
                bool ok = false;
                // toInt takes 32-bit values: 2147483647 passes, 2147483648 leaves ok false and
                // fails.
                item.integer = token.text.toInt(&ok);
                if (!ok)
                    fail(line_, QStringLiteral("the number %1 is too large").arg(token.text));
                item.type = Item::Integer;
                return item;
            }
            case Token::Number:
                item.number = number(token);
                item.type = Item::Number;
                return item;
            case Token::Text:
                item.type = Item::Text;
                item.text = token.text;
                return item;
            case Token::Word:
                // Only true and false in lower case are booleans, and font starts a font only with
                // a parenthesis after it; any other word is a name, as in "buddy = txtCity".
                if (token.text == u"true" || token.text == u"false") {
                    item.type = Item::Boolean;
                    item.boolean = token.text == u"true";
                } else if (token.text == u"font" && at_ < tokens_.size() &&
                           tokens_[at_].type == Token::Open) {
                    item.type = Item::Font;
                    item.font = font();
                } else {
                    item.type = Item::Name;
                    item.text = token.text;
                }
                return item;
            default:
                fail(line_, QStringLiteral("a value was expected"));
        }
    }

    double number(const Token& token) const {
        bool ok = false;
        const double value = token.text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            fail(line_, QStringLiteral("the number %1 is out of range").arg(token.text));
        return value;
    }

    // font("MS Sans Serif", 8.25, 400, 0[, italic][, underline][, strikethrough])
    com::FontDescription font() {
        // The word font is already taken, so this starts at its parenthesis. Name, size, weight
        // and character set are compulsory and come in this order.
        expect(Token::Open, "(");
        com::FontDescription font;
        const Token& name = next("the font's name");
        if (name.type != Token::Text || name.text.trimmed().isEmpty())
            fail(line_, QStringLiteral("a font's name must be a text that is not empty"));
        font.name = name.text;
        expect(Token::Comma, "a comma after the font's name");
        const Token& size = next("the font's size");
        if (size.type != Token::Integer && size.type != Token::Number)
            fail(line_, QStringLiteral("a font's size must be a number"));
        font.size = number(size);
        if (font.size <= 0 || font.size > 1000)
            fail(line_, QStringLiteral("a font's size must be above 0 and at most 1000 points"));
        expect(Token::Comma, "a comma after the font's size");
        font.weight = static_cast<std::int16_t>(smallInteger("the font's weight", 1, 1000));
        expect(Token::Comma, "a comma after the font's weight");
        font.charset = static_cast<std::int16_t>(smallInteger("the font's character set", 0, 255));
        // The styles may come in any order, each at most once, and one that is not named stays
        // false. The loop stops at the first token that is no comma, which must then be the
        // closing parenthesis.
        QSet<QString> flags;
        while (at_ < tokens_.size() && tokens_[at_].type == Token::Comma) {
            ++at_;
            const Token& flag = next("italic, underline or strikethrough");
            if (flag.type != Token::Word || (flag.text != u"italic" && flag.text != u"underline" &&
                                             flag.text != u"strikethrough"))
                fail(line_, QStringLiteral("a font's style is italic, underline or strikethrough"));
            if (flags.contains(flag.text))
                fail(line_, QStringLiteral("the font's style %1 is given twice").arg(flag.text));
            flags.insert(flag.text);
        }
        font.italic = flags.contains(QStringLiteral("italic"));
        font.underline = flags.contains(QStringLiteral("underline"));
        font.strikethrough = flags.contains(QStringLiteral("strikethrough"));
        expect(Token::Close, ")");
        return font;
    }

    // Any token but an Integer leaves ok false, so one test covers the wrong type, an overflow and
    // a value out of range. Callers pass bounds that fit 16 bits, which makes their casts
    // lossless.
    int smallInteger(const char* what, int low, int high) {
        const Token& token = next(what);
        bool ok = false;
        const int value = token.type == Token::Integer ? token.text.toInt(&ok) : 0;
        if (!ok || value < low || value > high)
            fail(line_, QStringLiteral("%1 must be a whole number from %2 to %3")
                            .arg(QLatin1String(what))
                            .arg(low)
                            .arg(high));
        return value;
    }

    const QList<Token>& tokens_;
    qsizetype at_;
    int line_;
};

bool isName(const QString& text) {
    if (text.isEmpty() || text.size() > 40 || !isWordStart(text[0]))
        return false;
    for (QChar c : text)
        if (!isWordPart(c) || c == u'.')
            return false;
    return true;
}

// "Library.Class", each part a name.
bool isProgId(const QString& text) {
    // Splitting keeps empty parts, so Library..Class or a closing dot yields an empty part that
    // isName refuses. More than two parts are accepted.
    const QStringList parts = text.split(u'.');
    if (parts.size() < 2 || text.size() > 39)
        return false;
    for (const QString& part : parts)
        if (!isName(part))
            return false;
    return true;
}

// What a message calls a kind of control.
QString kindName(Kind kind) {
    switch (kind) {
        case Kind::Label:
            return QStringLiteral("label");
        case Kind::TextBox:
            return QStringLiteral("text box");
        case Kind::Data:
            return QStringLiteral("data control");
        case Kind::Control:
            return QStringLiteral("placed control");
    }
    return {};
}

// The form itself, or one of its kinds of control, as a setting names the sections it belongs to.
enum Section : unsigned {
    // Single bits, so that a setting can name all its sections in one mask and allow() can test
    // them at once.
    kForm = 1,
    kLabel = 2,
    kTextBox = 4,
    kData = 8,
    kControl = 16,
};

unsigned sectionOf(Kind kind) {
    switch (kind) {
        case Kind::Label:
            return kLabel;
        case Kind::TextBox:
            return kTextBox;
        case Kind::Data:
            return kData;
        case Kind::Control:
            return kControl;
    }
    return 0;
}

// Holds the state of one reading: lines are fed in order, and section_ together with the last
// control of form_ says where a setting goes. read() moves the form out at its end, so a Reader
// serves one text only.
class Reader {
public:
    StoredForm read(QByteArrayView bytes) {
        if (bytes.size() > kMaxFileBytes)
            fail(0, QStringLiteral("the file is larger than %1 bytes").arg(kMaxFileBytes));
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Decoding happens while the QString is built, so hasError() is meaningful only after this
        // line. Stateless makes a sequence cut off at the end an error too.
        const QString text = decoder(bytes);
        if (decoder.hasError())
            fail(0, QStringLiteral("the file is not UTF-8 text"));

        // A closing newline gives one more, empty line, which readLine passes over. The views
        // taken in the loop point into this list, which must stay unchanged meanwhile.
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            line_ = int(i + 1);
            QStringView line = lines[i];
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line.size() > kMaxLineLength)
                fail(line_,
                     QStringLiteral("the line is longer than %1 characters").arg(kMaxLineLength));
            for (QChar c : line)
                if (c.unicode() < 0x20 && c != u'\t')
                    fail(line_, QStringLiteral("the line holds a control character"));
            readLine(line);
        }
        if (!started_)
            fail(0, QStringLiteral("the file holds no form"));
        finish();
        return std::move(form_);
    }

private:
    void readLine(QStringView line) {
        const QList<Token> tokens = tokenize(line, line_);
        if (tokens.isEmpty())
            return;
        if (tokens[0].type != Token::Word)
            fail(line_, QStringLiteral("a line starts with a kind of control or a setting"));
        // Tested before the headers, so any word followed by an equals sign is a setting, even
        // "label = 1", which setting() then refuses. The values start at token 2, after the key
        // and the sign.
        if (tokens.size() > 1 && tokens[1].type == Token::Equals)
            return setting(tokens[0].text, ValueParser(tokens, 2, line_).items());
        if (tokens[0].text == u"property")
            return property(tokens);
        header(tokens);
    }

    // Opens a new section. The shape of the line is checked ahead of the kind, so a setting that
    // lacks its equals sign, such as caption "Titles", gets the message on how lines are written.
    void header(const QList<Token>& tokens) {
        const QString& kind = tokens[0].text;
        const bool placed = kind == u"control";
        const qsizetype expected = placed ? 3 : 2;
        if (tokens.size() != expected || tokens[1].type != Token::Word ||
            (placed && tokens[2].type != Token::Word))
            fail(line_, placed ? QStringLiteral("a placed control is written: control NAME PROGID")
                               : QStringLiteral(
                                     "a section is written: KIND NAME, a setting: NAME = VALUE"));
        const QString& name = tokens[1].text;
        if (!isName(name))
            fail(line_, QStringLiteral(
                            "'%1' is not a name (a letter, then letters, digits or _, at most 40)")
                            .arg(name));
        // Duplicates are judged within a section: each label may have its own caption, but no
        // section has two.
        seen_.clear();

        if (kind == u"form") {
            if (started_)
                fail(line_, QStringLiteral("the file holds a second form"));
            started_ = true;
            form_.name = name;
            section_ = kForm;
            return;
        }
        if (!started_)
            fail(line_, QStringLiteral("the file starts with its form: form NAME"));
        StoredControl control;
        if (kind == u"label")
            control.kind = Kind::Label;
        else if (kind == u"textbox")
            control.kind = Kind::TextBox;
        else if (kind == u"data")
            control.kind = Kind::Data;
        else if (placed)
            control.kind = Kind::Control;
        else
            fail(line_,
                 QStringLiteral("'%1' is no kind of control (form, label, textbox, data, control)")
                     .arg(kind));
        if (placed) {
            if (!isProgId(tokens[2].text))
                fail(line_,
                     QStringLiteral("'%1' is not a ProgID (Library.Class)").arg(tokens[2].text));
            control.progId = tokens[2].text;
        }
        // Names are unique without regard to case, the form's own included, and find() compares
        // them the same way: txtCity and TXTCITY clash.
        if (name.compare(form_.name, Qt::CaseInsensitive) == 0 || names_.contains(name.toLower()))
            fail(line_, QStringLiteral("the name %1 is taken").arg(name));
        if (form_.controls.size() >= kMaxControls)
            fail(line_, QStringLiteral("the form holds more than %1 controls").arg(kMaxControls));
        names_.insert(name.toLower());
        control.name = name;
        control.line = line_;
        form_.controls.append(control);
        // Set only after the append, since control() takes the last element as the current
        // section's control.
        section_ = sectionOf(control.kind);
    }

    // What the current section is: the form, or its last control.
    StoredControl* control() { return section_ == kForm ? nullptr : &form_.controls.last(); }

    void setting(const QString& key, const QList<Item>& items) {
        // Must come before control(): with no section open yet, section_ is 0 and control() would
        // take the last element of an empty list.
        if (!started_)
            fail(line_, QStringLiteral("the file starts with its form: form NAME"));
        if (seen_.contains(key))
            fail(line_, QStringLiteral("%1 is set twice").arg(key));
        seen_.insert(key);
        // Null in the form's section. The branches that use c without a test first call allow()
        // without kForm, which throws there; a new branch must do the same.
        StoredControl* c = control();

        if (key == u"caption") {
            allow(key, kForm | kLabel | kData);
            (c ? c->caption : form_.caption) = text(items);
        } else if (key == u"clientsize") {
            allow(key, kForm);
            shape(key, items, {Item::Integer, Item::Integer});
            // The low bound of 1 keeps 0 free to mean, in finish(), that no clientsize was given.
            form_.clientWidth = twips(items[0], 1);
            form_.clientHeight = twips(items[1], 1);
        } else if (key == u"startupposition") {
            allow(key, kForm);
            form_.startUpPosition = integer(key, items, 0, 3);
        } else if (key == u"font") {
            allow(key, kForm);
            shape(key, items, {Item::Font});
            form_.font = items[0].font;
        } else if (key == u"place") {
            allow(key, kLabel | kTextBox | kData | kControl);
            // shape() guarantees four whole numbers, so the indexes below exist. The first two may
            // be negative; the last two may not.
            shape(key, items, {Item::Integer, Item::Integer, Item::Integer, Item::Integer});
            c->place = {twips(items[0], kMinTwips), twips(items[1], kMinTwips), twips(items[2], 0),
                        twips(items[3], 0)};
            placed_.insert(c->name);
        } else if (key == u"anchors") {
            allow(key, kLabel | kTextBox | kData | kControl);
            c->anchors = {share(key, items, 0), share(key, items, 1), share(key, items, 2),
                          share(key, items, 3)};
        } else if (key == u"tabindex") {
            allow(key, kLabel | kTextBox | kControl);
            c->tabIndex = integer(key, items, 0, kMaxTwips);
        } else if (key == u"enabled") {
            allow(key, kTextBox | kControl);
            c->enabled = boolean(key, items);
        } else if (key == u"autosize") {
            allow(key, kLabel);
            c->autoSize = boolean(key, items);
        } else if (key == u"buddy") {
            allow(key, kLabel);
            c->buddy = name(key, items);
        } else if (key == u"datasource") {
            allow(key, kTextBox | kControl);
            c->dataSource = name(key, items);
        } else if (key == u"datafield") {
            allow(key, kTextBox | kControl);
            c->dataField = text(items);
            // The field is a quoted text, not a name, so it may hold spaces; only a blank one is
            // refused, and the text is kept untrimmed.
            if (c->dataField.trimmed().isEmpty())
                fail(line_, QStringLiteral("datafield names no field"));
        } else if (key == u"dataproperty") {
            allow(key, kControl);
            c->dataProperty = name(key, items);
        } else if (key == u"connect") {
            allow(key, kData);
            c->connect = text(items);
        } else if (key == u"databasename") {
            allow(key, kData);
            c->databaseName = text(items);
        } else if (key == u"recordsource") {
            allow(key, kData);
            c->recordSource = text(items);
        } else if (key == u"exclusive") {
            allow(key, kData);
            c->exclusive = boolean(key, items);
        } else if (key == u"readonly") {
            allow(key, kData);
            c->readOnly = boolean(key, items);
        } else {
            fail(line_, QStringLiteral("%1 is no setting of a stored form").arg(key));
        }
    }

    // property NAME = VALUE, a placed control's saved property.
    void property(const QList<Token>& tokens) {
        StoredControl* c = section_ == kControl ? control() : nullptr;
        if (!c)
            fail(line_, QStringLiteral("only a placed control has saved properties"));
        if (tokens.size() < 3 || tokens[1].type != Token::Word || tokens[2].type != Token::Equals ||
            !isName(tokens[1].text))
            fail(line_, QStringLiteral("a saved property is written: property NAME = VALUE"));
        const QString& name = tokens[1].text;
        for (const auto& [existing, value] : c->properties)
            if (existing.compare(name, Qt::CaseInsensitive) == 0)
                fail(line_, QStringLiteral("the property %1 is saved twice").arg(name));
        if (c->properties.size() >= kMaxProperties)
            fail(line_, QStringLiteral("the control has more than %1 saved properties")
                            .arg(kMaxProperties));
        // In "property Value = 5" tokens 0 to 2 are the word, the name and the equals sign, so the
        // value starts at 3.
        const QList<Item> items = ValueParser(tokens, 3, line_).items();
        if (items.size() != 1)
            fail(line_, QStringLiteral("a saved property holds one value"));
        const Item& item = items[0];
        StoredValue value;
        // The C++ type assigned here picks the variant's alternative, which propertyBagOf later
        // visits. A bare word has no saved form and is refused.
        switch (item.type) {
            case Item::Integer:
                value = item.integer;
                break;
            case Item::Number:
                value = item.number;
                break;
            case Item::Boolean:
                value = item.boolean;
                break;
            case Item::Text:
                value = item.text;
                break;
            case Item::Font:
                value = item.font;
                break;
            case Item::Name:
                fail(line_,
                     QStringLiteral(
                         "a saved property is a number, true, false, a text in quotes or a font"));
        }
        c->properties.append({name, value});
    }

    // The sections are a mask: caption gives 1 + 2 + 8 = 11, and 11 & 4 is 0, so a text box may
    // not have one. The message can read the last control, since every section but the form's has
    // appended one.
    void allow(const QString& key, unsigned sections) const {
        if (!(sections & section_))
            fail(line_,
                 QStringLiteral("%1 is no setting of %2")
                     .arg(key, section_ == kForm
                                   ? QStringLiteral("the form")
                                   : QStringLiteral("a ") + kindName(form_.controls.last().kind)));
    }

    // Count and types must match exactly and in order, and an Integer does not pass for a Number.
    // Callers index the items only after this.
    void shape(const QString& key, const QList<Item>& items,
               std::initializer_list<Item::Type> types) const {
        bool fits = items.size() == qsizetype(types.size());
        for (qsizetype i = 0; fits && i < items.size(); ++i)
            fits = items[i].type == *(types.begin() + i);
        if (!fits)
            fail(line_, QStringLiteral("%1 does not hold the values it takes").arg(key));
    }

    QString text(const QList<Item>& items) const {
        if (items.size() != 1 || items[0].type != Item::Text)
            fail(line_, QStringLiteral("a text in double quotes was expected"));
        return items[0].text;
    }
    // A dotted word also arrives as a Name item, and isName refuses it here.
    QString name(const QString& key, const QList<Item>& items) const {
        if (items.size() != 1 || items[0].type != Item::Name || !isName(items[0].text))
            fail(line_, QStringLiteral("%1 takes a name").arg(key));
        return items[0].text;
    }
    bool boolean(const QString& key, const QList<Item>& items) const {
        shape(key, items, {Item::Boolean});
        return items[0].boolean;
    }
    int integer(const QString& key, const QList<Item>& items, int low, int high) const {
        shape(key, items, {Item::Integer});
        if (items[0].integer < low || items[0].integer > high)
            fail(line_, QStringLiteral("%1 must be from %2 to %3").arg(key).arg(low).arg(high));
        return items[0].integer;
    }
    // Value `index` of four, a share from 0 to 1.
    double share(const QString& key, const QList<Item>& items, qsizetype index) const {
        if (items.size() != 4)
            fail(line_, QStringLiteral("%1 takes four shares: left, top, right, bottom").arg(key));
        const Item& item = items[index];
        // 0 and 1 arrive as Integer, 0.5 as Number. Any other type becomes -1, which the range
        // test below refuses.
        const double value = item.type == Item::Integer ? item.integer
                             : item.type == Item::Number ? item.number
                                                         : -1;
        if (value < 0 || value > 1)
            fail(line_, QStringLiteral("%1 takes shares from 0 to 1").arg(key));
        return value;
    }
    // Reads the integer without looking at the item's type, so the caller must have run shape()
    // first.
    int twips(const Item& item, int low) const {
        if (item.integer < low || item.integer > kMaxTwips)
            fail(line_, QStringLiteral("%1 twips is outside %2 to %3")
                            .arg(item.integer)
                            .arg(low)
                            .arg(kMaxTwips));
        return item.integer;
    }

    // What can only be judged once every control is known.
    void finish() {
        if (form_.clientWidth == 0)
            fail(0, QStringLiteral("the form has no clientsize"));
        QSet<int> tabIndexes;
        for (const StoredControl& c : form_.controls) {
            // Points the messages at the control's header line; without it they would name the
            // last line of the file.
            line_ = c.line;
            if (!placed_.contains(c.name))
                fail(line_, QStringLiteral("%1 has no place").arg(c.name));
            // Tests whether an index was given, not its value, so two controls with index 0 clash
            // too, while controls without one never do.
            if (c.tabIndex) {
                if (tabIndexes.contains(*c.tabIndex))
                    fail(line_, QStringLiteral("the tab index %1 of %2 is taken")
                                    .arg(*c.tabIndex)
                                    .arg(c.name));
                tabIndexes.insert(*c.tabIndex);
            }
            if (c.dataSource.isEmpty() != c.dataField.isEmpty())
                fail(line_, QStringLiteral("%1 needs both datasource and datafield").arg(c.name));
            if (!c.dataSource.isEmpty()) {
                // Looked up only now, so a text box may name a data control that is declared after
                // it.
                const StoredControl* source = find(c.dataSource);
                if (!source || source->kind != Kind::Data)
                    fail(line_,
                         QStringLiteral("the datasource %1 of %2 is no data control of the form")
                             .arg(c.dataSource, c.name));
            }
            // Text boxes are left out: dataproperty is a setting of placed controls only, so a
            // text box is bound without one.
            if (c.kind == Kind::Control && !c.dataSource.isEmpty() && c.dataProperty.isEmpty())
                fail(line_, QStringLiteral("%1 is bound but names no dataproperty").arg(c.name));
            if (!c.dataProperty.isEmpty() && c.dataSource.isEmpty())
                fail(line_,
                     QStringLiteral("%1 names a dataproperty but no datasource").arg(c.name));
            if (!c.buddy.isEmpty()) {
                const StoredControl* box = find(c.buddy);
                if (!box || (box->kind != Kind::TextBox && box->kind != Kind::Control))
                    fail(line_,
                         QStringLiteral(
                             "the buddy %1 of %2 is no text box or placed control of the form")
                             .arg(c.buddy, c.name));
            }
        }
    }

    const StoredControl* find(const QString& name) const {
        for (const StoredControl& c : form_.controls)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }

    StoredForm form_;
    bool started_ = false;
    unsigned section_ = 0;
    int line_ = 0;
    QSet<QString> seen_;    // the settings of the current section
    QSet<QString> names_;   // the controls' names, in lower case
    QSet<QString> placed_;  // the controls whose place is given
};

}  // namespace

StoredFormError::StoredFormError(int line, QString message)
    : line_(line),
      message_(line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(message)
                        : std::move(message)),
      what_(message_.toUtf8()) {}

// The form's name is the translation context and the caption the source text; without a matching
// translation the caption comes back unchanged.
QString StoredForm::translated(const QString& caption) const {
    return QCoreApplication::translate(name.toUtf8().constData(), caption.toUtf8().constData());
}

// Name and kind must both match, so a caller asking for a text box never gets a label of that
// name. Finding none throws instead of returning. The reference points into the form's list and
// lasts only while that list is unchanged.
const StoredControl& StoredForm::control(QStringView name, StoredControl::Kind kind) const {
    for (const StoredControl& c : controls)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0 && c.kind == kind)
            return c;
    throw StoredFormError(0, QStringLiteral("the form %1 has no %2 %3")
                                 .arg(this->name, kindName(kind), name.toString()));
}

StoredForm readStoredForm(QByteArrayView text) {
    return Reader().read(text);
}

com::ComPtr<com::PropertyBag> propertyBagOf(const StoredControl& control) {
    auto bag = com::makeObject<com::PropertyBag>();
    // The lambda captures the name through an explicit alias, because C++17 does not let it
    // capture a structured binding directly.
    for (const auto& [name, value] : control.properties)
        std::visit(
            [&, &name = name](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // A font goes into the bag as the object makeFont builds, other values as they
                // are. The choice is made at compile time, so VariantValue is never asked to take
                // a FontDescription.
                if constexpr (std::is_same_v<T, com::FontDescription>)
                    bag->setValue(name, com::VariantValue(com::makeFont(v)));
                else
                    bag->setValue(name, com::VariantValue(v));
            },
            value);
    return bag;
}

}  // namespace pubs::forms
