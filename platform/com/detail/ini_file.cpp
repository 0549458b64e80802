/*
 * Parses INI text into a list of lines, each holding its raw bytes beside the decoded name and
 * value. Lookups compare the decoded parts, while toBytes() joins the raw ones, so lines nobody
 * edits are written out as they were read. Reading, replacing and removing a section all rely on
 * sectionRange() to find its lines. Where a section name occurs twice, only the first one is seen
 * by these methods.
 */
#include "platform/com/detail/ini_file.h"

#include "platform/com/com_error.h"

#include <QStringDecoder>

namespace pubs::com::detail {

IniFile IniFile::parse(const QByteArray& bytes, const QString& path) {
    const auto refuse = [&](qsizetype line, const QString& why) {
        throw ComError(kRegistryReadError,
                       QStringLiteral("The component registry %1 is damaged at line %2: %3.")
                           .arg(path)
                           .arg(line)
                           .arg(why));
    };
    IniFile file;
    bool inSection = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // A line keeps its line feed, and the last one may have none: "[a]\nb=1" splits into bytes
        // 0 to 3 and 4 to 6. No byte is dropped, which toBytes() depends on.
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        Line line{bytes.mid(start, end - start), Kind::Blank, {}, {}};
        start = end;
        // Every line read so far was appended, blank ones included, so the count plus one is the
        // line number an editor shows.
        const qsizetype number = file.lines_.size() + 1;

        // Stateless, so a sequence cut short by the end of the file is an error too, not
        // bytes held back for a next call that never comes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Trimming also removes the carriage return of a CRLF line end from the text; line.raw
        // still has it.
        const QString text = QString(decoder(line.raw)).trimmed();
        if (decoder.hasError() || line.raw.contains('\0'))
            refuse(number, QStringLiteral("it is not text"));
        if (text.isEmpty()) {
            line.kind = Kind::Blank;
        } else if (text.startsWith(u';') || text.startsWith(u'#')) {
            line.kind = Kind::Comment;
        } else if (text.startsWith(u'[') && text.endsWith(u']')) {
            // Tested before the equals sign, so "[a=b]" is a section and not an entry.
            line.kind = Kind::Header;
            line.name = text.mid(1, text.size() - 2).trimmed();
            if (line.name.isEmpty())
                refuse(number, QStringLiteral("a section without a name"));
            inSection = true;
        } else if (const qsizetype equals = text.indexOf(u'='); equals > 0) {
            if (!inSection)
                refuse(number, QStringLiteral("an entry before the first [section]"));
            line.kind = Kind::Entry;
            // Split at the first equals sign: "a=b=c" gives the key "a" and the value "b=c". The
            // text is already trimmed, so an equals sign past position 0 means the key is not
            // empty.
            line.name = text.left(equals).trimmed();
            line.value = text.mid(equals + 1).trimmed();
        } else {
            refuse(number, QStringLiteral("neither a [section], a key=value entry nor a comment"));
        }
        file.lines_.append(std::move(line));
    }
    return file;
}

QList<QString> IniFile::sectionNames() const {
    QList<QString> names;
    for (const Line& line : lines_)
        if (line.kind == Kind::Header)
            names.append(line.name);
    return names;
}

std::pair<qsizetype, qsizetype> IniFile::sectionRange(QStringView name) const {
    qsizetype first = 0;
    while (first < lines_.size() && !(lines_[first].kind == Kind::Header &&
                                      name.compare(lines_[first].name, Qt::CaseInsensitive) == 0))
        ++first;
    // A missing section gives an empty range at the end of the list, so value() loops zero times
    // and removeSection() removes nothing.
    if (first == lines_.size())
        return {first, first};
    qsizetype end = first + 1;
    // Starts at the header, so a section without entries still covers its own line.
    qsizetype lastEntry = first;
    for (; end < lines_.size() && lines_[end].kind != Kind::Header; ++end)
        if (lines_[end].kind != Kind::Blank)
            lastEntry = end;
    // Keep what comes after the section's own blank lines (a comment on the next section).
    end = lastEntry + 1;
    while (end < lines_.size() && lines_[end].kind == Kind::Blank)
        ++end;
    return {first, end};
}

std::optional<QString> IniFile::value(QStringView section, QStringView key) const {
    const auto [first, end] = sectionRange(section);
    // Starts after the header. The first of several equal keys wins, and "key=" yields an empty
    // string, which differs from the nullopt of an absent key.
    for (qsizetype i = first + 1; i < end; ++i)
        if (lines_[i].kind == Kind::Entry && key.compare(lines_[i].name, Qt::CaseInsensitive) == 0)
            return lines_[i].value;
    return std::nullopt;
}

void IniFile::setSection(const QString& name, const Entries& entries) {
    const auto refuseIf = [](bool bad, const QString& text) {
        if (bad)
            throw ComError(kInvalidArgument,
                           QStringLiteral("\"%1\" cannot be written into the component registry.").arg(text));
    };
    const auto hasLineBreak = [](const QString& text) {
        return text.contains(u'\n') || text.contains(u'\r');
    };
    // All checks come before lines_ is touched, so a refused call leaves the file as it was.
    refuseIf(name.trimmed().isEmpty() || hasLineBreak(name) || name.contains(u']'), name);
    QList<Line> section{{"[" + name.toUtf8() + "]\n", Kind::Header, name, {}}};
    for (const auto& [key, value] : entries) {
        // An equals sign in a key would move the split: key "a=b" with value "c" would read back
        // as "a" and "b=c".
        refuseIf(key.trimmed().isEmpty() || hasLineBreak(key) || key.contains(u'='), key);
        refuseIf(hasLineBreak(value), value);
        section.append({key.toUtf8() + '=' + value.toUtf8() + '\n', Kind::Entry, key, value});
    }
    // sectionRange() counts trailing blank lines as part of the section, so replacing it again
    // swaps this line instead of piling up more.
    section.append({"\n", Kind::Blank, {}, {}});

    const auto [first, end] = sectionRange(name);
    if (first == end) {
        // Without the line feed, a last line "x=1" and the new header would run together as
        // "x=1[name]".
        if (!lines_.isEmpty() && !lines_.back().raw.endsWith('\n'))
            lines_.back().raw.append('\n');
        lines_.append(section);
    } else {
        lines_.remove(first, end - first);
        for (qsizetype i = 0; i < section.size(); ++i)
            lines_.insert(first + i, section[i]);
    }
}

void IniFile::removeSection(QStringView name) {
    const auto [first, end] = sectionRange(name);
    lines_.remove(first, end - first);
}

QByteArray IniFile::toBytes() const {
    QByteArray bytes;
    for (const Line& line : lines_)
        bytes += line.raw;
    return bytes;
}

}  // namespace pubs::com::detail
