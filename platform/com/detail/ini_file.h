#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace pubs::com::detail {

// An INI text kept line by line, so that replacing or removing one section leaves every other
// byte of the file as it was (comments, order, blank lines, line ends).
//
// A section is its "[name]" line, its "key = value" lines and the blank lines after them; a
// comment after a blank line belongs to whatever follows. Names and keys match without regard
// to case.
class IniFile {
public:
    using Entries = QList<std::pair<QString, QString>>;

    // Throws ComError(kRegistryReadError) naming `path` and the first line that is not
    // UTF-8 text, a [section], a key=value entry, a comment or blank.
    static IniFile parse(const QByteArray& bytes, const QString& path);

    QList<QString> sectionNames() const;
    std::optional<QString> value(QStringView section, QStringView key) const;

    // Replaces the section in place, or appends it. Throws ComError(kInvalidArgument) for a
    // name, key or value that would not read back (line breaks, brackets in the name).
    void setSection(const QString& name, const Entries& entries);
    void removeSection(QStringView name);

    QByteArray toBytes() const;

private:
    enum class Kind { Blank, Comment, Header, Entry };
    struct Line {
        QByteArray raw;  // as in the file, with its line end
        Kind kind;
        QString name;  // the section of a header, the key of an entry
        QString value;
    };

    // Lines [first, end) of the section called `name`; first == end when there is none.
    std::pair<qsizetype, qsizetype> sectionRange(QStringView name) const;

    QList<Line> lines_;
};

}  // namespace pubs::com::detail
