/*
 * Checks the bytes of a shared library and lists the functions it exports, without loading it.
 * ReadElfSymbols goes from the ELF header to the program headers, then through the section headers
 * to the dynamic symbol table and its strings. Each offset taken from the file is range-checked
 * before readAt or a string pointer uses it, so the order of the checks matters. The first failed
 * check ends the run through fail, which gives the reason.
 */
#include "platform/ElfSymbols.h"

#include <elf.h>
#include <link.h>

#include <cstring>

namespace zolt
{
namespace
{
#if defined(__x86_64__)
// The machine is chosen when the program is compiled; a library must match it exactly, and an
// architecture not listed here stops the build.
constexpr int kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kHostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kHostMachine = EM_386;
#elif defined(__arm__)
constexpr int kHostMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kHostMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int kHostMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr int kHostMachine = EM_S390;
#elif defined(__loongarch64)
constexpr int kHostMachine = EM_LOONGARCH;
#else
#error "ElfSymbols: unknown machine"
#endif

#if __SIZEOF_POINTER__ == 8
constexpr unsigned char kHostClass = ELFCLASS64;
#else
constexpr unsigned char kHostClass = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kHostData = ELFDATA2LSB;
#else
constexpr unsigned char kHostData = ELFDATA2MSB;
#endif

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);
using Sym = ElfW(Sym);

// Returns false so that a check can report and leave in one statement; reason may be null.
bool fail(QString *reason, const char *text)
{
    if (reason) *reason = QString::fromLatin1(text);
    return false;
}

// [offset, offset + count * size) lies within total, without overflow.
bool inRange(quint64 offset, quint64 count, quint64 size, quint64 total)
{
    if (offset > total) return false;
    // Dividing the room left avoids the product count * size, which could wrap. With offset 64,
    // count 10, size 56 and total 600, 536 / 56 gives 9, so 10 entries are refused.
    if (size != 0 && count > (total - offset) / size) return false;
    return true;
}

// Does no check of its own: the caller must have shown that sizeof(T) bytes from offset on lie
// within bytes.
template <typename T> T readAt(const QByteArray &bytes, quint64 offset)
{
    T v;
    std::memcpy(&v, bytes.constData() + offset, sizeof v); // no alignment assumed
    return v;
}
} // namespace

bool TElfSymbols::Exports(const char *name) const
{
    for (const QByteArray &f : functions)
        if (f == name) return true;
    return false;
}

bool ReadElfSymbols(const QByteArray &bytes, TElfSymbols &symbols, QString *reason)
{
    // Names are appended while the table is walked, so a late failure leaves some behind; the list
    // counts only when the result is true.
    symbols.functions.clear();
    const quint64 total = quint64(bytes.size());
    if (total < sizeof(Ehdr)) return fail(reason, "too short for an ELF header");
    const auto eh = readAt<Ehdr>(bytes, 0);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return fail(reason, "not an ELF file");
    // The identification bytes are tested first because the wider fields after them make sense
    // only in this machine's class and byte order.
    if (eh.e_ident[EI_CLASS] != kHostClass || eh.e_ident[EI_DATA] != kHostData ||
        eh.e_ident[EI_VERSION] != EV_CURRENT || eh.e_version != EV_CURRENT)
        return fail(reason, "ELF class, byte order or version of another machine");
    if (eh.e_machine != kHostMachine) return fail(reason, "ELF file for another machine");
    if (eh.e_type != ET_DYN) return fail(reason, "not a shared library");
    if (eh.e_ehsize < sizeof(Ehdr)) return fail(reason, "damaged ELF header");

    // Program headers: what the loader maps must lie within the file, or
    // touching it would fault after loading.
    if (eh.e_phentsize != sizeof(Phdr) || eh.e_phnum == 0 || eh.e_phnum == PN_XNUM ||
        !inRange(eh.e_phoff, eh.e_phnum, sizeof(Phdr), total))
        return fail(reason, "damaged program header table");
    int loads = 0;
    bool dynamic = false;
    for (quint64 i = 0; i < eh.e_phnum; ++i) {
        const auto ph = readAt<Phdr>(bytes, eh.e_phoff + i * sizeof(Phdr));
        if (ph.p_type != PT_LOAD && ph.p_type != PT_DYNAMIC) continue;
        // With a count of 1 the segment is tested as one block. p_filesz may be below p_memsz, the
        // rest being zero-filled memory, but not above it.
        if (!inRange(ph.p_offset, 1, ph.p_filesz, total) || ph.p_filesz > ph.p_memsz)
            return fail(reason, "segment outside the file");
        if (ph.p_type == PT_LOAD) {
            ++loads;
            // A power of two has a single bit set, so ANDing it with itself less one gives 0.
            // Address and offset must also agree modulo the alignment, as whole pages are mapped:
            // 0x2e10 and 0x1e10 differ by 0x1000 and pass for an alignment of 0x1000. The unsigned
            // difference may wrap without harm, since a power of two divides the wrap-around.
            if (ph.p_align > 1 && ((ph.p_align & (ph.p_align - 1)) != 0 || (ph.p_vaddr - ph.p_offset) % ph.p_align != 0))
                return fail(reason, "misaligned segment");
        } else {
            if (dynamic) return fail(reason, "two dynamic sections");
            dynamic = true;
        }
    }
    if (loads == 0 || !dynamic) return fail(reason, "no loadable segment or no dynamic section");

    // Section headers: the dynamic symbol table and its strings.
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shnum >= SHN_LORESERVE ||
        !inRange(eh.e_shoff, eh.e_shnum, sizeof(Shdr), total))
        return fail(reason, "damaged section header table");
    bool found = false;
    for (quint64 i = 0; i < eh.e_shnum; ++i) {
        const auto sh = readAt<Shdr>(bytes, eh.e_shoff + i * sizeof(Shdr));
        if (sh.sh_type != SHT_DYNSYM) continue;
        if (found) return fail(reason, "two dynamic symbol tables");
        found = true;
        if (sh.sh_entsize != sizeof(Sym) || sh.sh_size % sizeof(Sym) != 0 ||
            !inRange(sh.sh_offset, sh.sh_size / sizeof(Sym), sizeof(Sym), total))
            return fail(reason, "damaged dynamic symbol table");
        // sh_link is the index of the section holding the names; index 0 is the reserved null
        // section.
        if (sh.sh_link == 0 || sh.sh_link >= eh.e_shnum) return fail(reason, "dynamic symbols without strings");
        const auto str = readAt<Shdr>(bytes, eh.e_shoff + quint64(sh.sh_link) * sizeof(Shdr));
        if (str.sh_type != SHT_STRTAB || str.sh_size == 0 || !inRange(str.sh_offset, 1, str.sh_size, total))
            return fail(reason, "damaged dynamic string table");
        const char *strings = bytes.constData() + str.sh_offset;
        // With a zero as the last byte, a name that starts anywhere inside the table also ends
        // inside it, which the append below relies on.
        if (strings[str.sh_size - 1] != '\0') return fail(reason, "unterminated dynamic string table");
        const quint64 count = sh.sh_size / sizeof(Sym);
        for (quint64 s = 1; s < count; ++s) { // entry 0 is always the null symbol
            const auto sym = readAt<Sym>(bytes, sh.sh_offset + s * sizeof(Sym));
            // The ELF64 macros serve 32-bit files too, as both classes pack these bytes alike:
            // st_info 0x12 is binding 1 (global) and type 2 (function).
            const int type = ELF64_ST_TYPE(sym.st_info);
            const int bind = ELF64_ST_BIND(sym.st_info);
            const int vis = ELF64_ST_VISIBILITY(sym.st_other);
            // Undefined symbols are the library's imports. Local, hidden and internal ones cannot
            // be looked up from outside, so they are left out as well; an IFUNC is a function
            // whose address is chosen at load time.
            if (sym.st_shndx == SHN_UNDEF || (type != STT_FUNC && type != STT_GNU_IFUNC) ||
                (bind != STB_GLOBAL && bind != STB_WEAK) || (vis != STV_DEFAULT && vis != STV_PROTECTED))
                continue;
            if (sym.st_name >= str.sh_size) return fail(reason, "symbol name outside the string table");
            symbols.functions.append(QByteArray(strings + sym.st_name)); // terminated: checked above
        }
    }
    if (!found) return fail(reason, "no dynamic symbol table");
    return true;
}

} // namespace zolt
