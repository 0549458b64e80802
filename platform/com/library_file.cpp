/*
 * Judges a candidate library from its ELF header and program header table alone, so nothing is
 * mapped or run to reach the answer. The checks go in order of dependence: the file opens, the
 * magic matches, the machine agrees with this runtime, then the type, the table's place and each
 * segment's place are tested. Each step relies on what the earlier ones proved, and the first
 * failure returns its text.
 */
#include "platform/com/library_file.h"

#include "platform/files/checked_file.h"

#include <cstring>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace pubs::com {

namespace {

using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);

// Far beyond any component, and what a process can still map.
constexpr qint64 kLibraryLimit = qint64(1) << 30;

// The ELF header of this runtime's own library, as it is mapped at the library's base.
const Header& ownHeader() {
    // dladdr finds the library that contains this function's address. The static keeps the result,
    // so the lookup runs once.
    static const Header* const header = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<const void*>(&libraryFileProblem), &info);
        return static_cast<const Header*>(info.dli_fbase);
    }();
    return *header;
}

}  // namespace

std::optional<QString> libraryFileProblem(const QString& path) {
    const files::CheckedFile file(path, kLibraryLimit);
    if (file.missing())
        return QStringLiteral("there is no such file");
    if (!file.isOpen())
        return file.problem();
    const quint64 size = quint64(file.size());
    Header header{};
    const QByteArray headerBytes = file.read(0, sizeof header);
    if (headerBytes.size() != qsizetype(sizeof header))
        return QStringLiteral("it is not a shared library");
    std::memcpy(&header, headerBytes.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return QStringLiteral("it is not a shared library");
    const Header& own = ownHeader();
    // Class and byte order come first because they decide how wide the later fields are and how
    // their bytes read; until they agree, the native Header struct gives no meaningful e_type or
    // e_phoff.
    if (header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != own.e_ident[EI_DATA] || header.e_machine != own.e_machine)
        return QStringLiteral("it is built for another kind of machine");
    if (header.e_type != ET_DYN)
        return QStringLiteral("it is not a shared library");
    if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return QStringLiteral("its program headers are damaged");

    const QString truncated = QStringLiteral("it is truncated: the file is shorter than its contents");
    const quint64 tableBytes = quint64(header.e_phnum) * sizeof(ProgramHeader);
    // Subtracting avoids a sum that could wrap, and the first test keeps the subtraction from
    // going below zero. With a size of 1000, an offset of 960 and two 56-byte headers, 112 exceeds
    // the 40 bytes left, so the file is truncated.
    if (header.e_phoff > size || tableBytes > size - header.e_phoff)
        return truncated;
    const QByteArray table = file.read(qint64(header.e_phoff), qint64(tableBytes));
    if (table.size() != qsizetype(tableBytes))
        return truncated;
    std::vector<ProgramHeader> segments(header.e_phnum);
    std::memcpy(segments.data(), table.constData(), tableBytes);
    // p_filesz is tested, not p_memsz: zero-filled data takes memory but no bytes in the file.
    for (const ProgramHeader& segment : segments)
        if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)
            return truncated;
    return std::nullopt;
}

}  // namespace pubs::com
