/*
 * Judges whether a file can be handed to the loader by reading its ELF header and program header
 * table as plain data, without mapping it. The checks go from file kind and machine to layout, and
 * the first that fails is returned as text. This library's own mapped header is the model for
 * class, byte order and machine.
 */
#include "platform/com/library_file.h"

#include <QFile>

#include <cstring>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace pubs::com {

namespace {

using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);

// The ELF header of this runtime's own library, as it is mapped at the library's base.
const Header& ownHeader() {
    static const Header* const header = [] {
        // dladdr finds the library that contains the given address, here a function of this one;
        // dli_fbase is where it is mapped.
        Dl_info info{};
        dladdr(reinterpret_cast<const void*>(&libraryFileProblem), &info);
        return static_cast<const Header*>(info.dli_fbase);
    }();
    return *header;
}

}  // namespace

std::optional<QString> libraryFileProblem(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    const quint64 size = quint64(file.size());
    Header header{};
    if (file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return QStringLiteral("it is not a shared library");
    const Header& own = ownHeader();
    if (header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != own.e_ident[EI_DATA] || header.e_machine != own.e_machine)
        return QStringLiteral("it is built for another kind of machine");
    if (header.e_type != ET_DYN)
        return QStringLiteral("it is not a shared library");
    // The table is read straight into ProgramHeader values, so the entry size must match exactly.
    // PN_XNUM marks a count kept outside this header.
    if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return QStringLiteral("its program headers are damaged");

    const QString truncated = QStringLiteral("it is truncated: the file is shorter than its contents");
    const quint64 tableBytes = quint64(header.e_phnum) * sizeof(ProgramHeader);
    // Subtracting only after the offset is known to fit avoids wraparound: with 1000 bytes and an
    // offset of 900, a 112-byte table exceeds the 100 left.
    if (header.e_phoff > size || tableBytes > size - header.e_phoff)
        return truncated;
    std::vector<ProgramHeader> segments(header.e_phnum);
    if (!file.seek(qint64(header.e_phoff)) ||
        file.read(reinterpret_cast<char*>(segments.data()), qint64(tableBytes)) != qint64(tableBytes))
        return truncated;
    // p_filesz counts, not p_memsz, since the zero-filled tail of a segment takes no room in the
    // file.
    for (const ProgramHeader& segment : segments)
        if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)
            return truncated;
    return std::nullopt;
}

}  // namespace pubs::com
