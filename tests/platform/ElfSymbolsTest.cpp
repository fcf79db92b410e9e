/*
 * Feeds the bytes of the example plug-in to the ELF reader: whole, with one chosen kind of damage
 * at a time, and mutated at random from a fixed seed. The damage is done to copies in memory, so
 * the built library stays as it is. The plug-in has to be built before these tests run.
 */
#include "platform/ElfSymbols.h"

#include <QFile>
#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <cstring>
#include <functional>
#include <random>

using namespace zolt;

namespace
{
// An unreadable file gives an empty array, which the callers assert against before going on.
QByteArray examplePlugin()
{
    QFile f(QStringLiteral(ZOLT_TEST_PLUGIN_DIR "/example_action.so"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Callers name T themselves so that its width matches the header field; a plain int would
// overwrite the field after a two-byte one. Nothing checks the range, so offset plus the size of T
// must lie within the array.
template <typename T> void poke(QByteArray &bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

using Ehdr = ElfW(Ehdr);
} // namespace

TEST(ElfSymbolsTest, ListsTheExportedFunctionsOfAPlugin)
{
    const QByteArray bytes = examplePlugin();
    ASSERT_FALSE(bytes.isEmpty()) << "example plug-in not built";
    TElfSymbols symbols;
    QString reason;
    ASSERT_TRUE(ReadElfSymbols(bytes, symbols, &reason)) << reason.toStdString();
    for (const char *name : {"ZoltPluginInfo", "ZoltActionPluginV1", "ZoltActionPluginV1Count", "ZoltActionPluginV1Get"})
        EXPECT_TRUE(symbols.Exports(name)) << name;
    // Hidden helpers and what the library only imports are no exports.
    EXPECT_FALSE(symbols.Exports("copy_text"));
    EXPECT_FALSE(symbols.Exports("fopen"));
    // An exported name with more text after it, which a reader comparing only the beginnings of
    // names would accept.
    EXPECT_FALSE(symbols.Exports("ZoltActionPluginV1GetStatus"));
}

TEST(ElfSymbolsTest, RefusesWhatIsNoSharedLibraryOfThisMachine)
{
    const QByteArray good = examplePlugin();
    ASSERT_FALSE(good.isEmpty());
    struct Case {
        const char *what;
        std::function<void(QByteArray &)> damage;
    };
    // The two "far away" offsets lie just below the largest value, so adding a table's size to
    // them wraps round to a small number; a bounds check that adds first would let them pass.
    // "Header only" keeps a valid header whose tables are gone.
    const Case cases[] = {
        {"text file", [](QByteArray &b) { b = "not a library\n"; }},
        {"empty", [](QByteArray &b) { b.clear(); }},
        {"magic", [](QByteArray &b) { b[1] = 'X'; }},
        {"class", [](QByteArray &b) { b[EI_CLASS] = b[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64; }},
        {"byte order", [](QByteArray &b) { b[EI_DATA] = b[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB; }},
        {"another machine", [](QByteArray &b) { poke<quint16>(b, offsetof(Ehdr, e_machine), EM_SPARC); }},
        {"program, not library", [](QByteArray &b) { poke<quint16>(b, offsetof(Ehdr, e_type), ET_EXEC); }},
        {"header only", [](QByteArray &b) { b.truncate(sizeof(Ehdr)); }},
        {"cut in half", [](QByteArray &b) { b.truncate(b.size() / 2); }},
        {"one byte short", [](QByteArray &b) { b.chop(1); }},
        {"section table far away", [](QByteArray &b) { poke<ElfW(Off)>(b, offsetof(Ehdr, e_shoff), ~ElfW(Off)(0) - 8); }},
        {"program table far away", [](QByteArray &b) { poke<ElfW(Off)>(b, offsetof(Ehdr, e_phoff), ~ElfW(Off)(0) - 8); }},
        {"section entry size", [](QByteArray &b) { poke<quint16>(b, offsetof(Ehdr, e_shentsize), 12); }},
        {"program entry count", [](QByteArray &b) { poke<quint16>(b, offsetof(Ehdr, e_phnum), 0); }},
    };
    for (const Case &c : cases) {
        // Shares its data with the good copy until the damage writes to it, so the next case
        // starts from whole bytes again.
        QByteArray bytes = good;
        c.damage(bytes);
        TElfSymbols symbols;
        QString reason;
        EXPECT_FALSE(ReadElfSymbols(bytes, symbols, &reason)) << c.what;
        EXPECT_FALSE(reason.isEmpty()) << c.what;
        // A refusal must not hand over names gathered before the fault was found.
        EXPECT_TRUE(symbols.functions.isEmpty()) << c.what;
    }
}

// Damaged copies only ever reach the reader, never the loader: the reader must
// neither crash nor read outside them (the sanitizer build checks the latter),
// and whatever it reports must come from the bytes it was given.
TEST(ElfSymbolsTest, MutatedCopiesAreReadSafely)
{
    const QByteArray good = examplePlugin();
    ASSERT_FALSE(good.isEmpty());
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 rng(20261215);
    int accepted = 0, truncations = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray bytes = good;
        const int kind = int(rng() % 4);
        if (kind == 0) {
            // The remainder is at most size - 1, so at least one byte is missing and the refusal
            // expected below holds for every truncation.
            bytes.truncate(qsizetype(rng() % quint32(good.size())));
            ++truncations;
        } else {
            // Most of a library is code and padding; aim at the header and the
            // tables at the end as often as at the rest.
            const int changes = 1 + int(rng() % 8);
            for (int i = 0; i < changes; ++i) {
                qsizetype at;
                if (kind == 1) at = rng() % 64;
                else if (kind == 2) at = good.size() - 1 - qsizetype(rng() % quint32(qMin<qsizetype>(good.size(), 4096)));
                else at = rng() % quint32(good.size());
                // The random byte may equal the old one, so a round can leave the library
                // unchanged; for these kinds either result is accepted.
                bytes[at] = char(rng() % 256);
            }
        }
        TElfSymbols symbols;
        QString reason;
        const bool ok = ReadElfSymbols(bytes, symbols, &reason);
        if (kind == 0) {
            EXPECT_FALSE(ok) << "truncated to " << bytes.size();
        }
        if (!ok) {
            EXPECT_FALSE(reason.isEmpty());
            continue;
        }
        ++accepted;
        // Names in an ELF string table end with a NUL, so looking for it as well shows that the
        // name was not cut short.
        for (const QByteArray &name : symbols.functions)
            ASSERT_TRUE(bytes.contains(name + '\0')) << name.constData();
    }
    EXPECT_GT(truncations, 0);
    EXPECT_GT(accepted, 0); // mutations of code bytes leave the tables intact
}
