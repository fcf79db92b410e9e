// Lines per second through the block reader, the line splitter and a tag trie.
// Set ZOLT_BENCH_GEDCOM to a file (../shared/tools/gen-gedcom.py) to read that instead of
// the built-in synthetic text.
#include "model/StringHashTable.h"
#include "model/StringTools.h"

#include <QBuffer>
#include <QFile>
#include <benchmark/benchmark.h>

namespace
{

// A path that cannot be opened falls through to the synthetic text without an error, so the
// reported rate alone does not tell which text was read.
QByteArray benchText()
{
    const QByteArray path = qgetenv("ZOLT_BENCH_GEDCOM");
    if (!path.isEmpty()) {
        QFile f(QFile::decodeName(path));
        if (f.open(QIODevice::ReadOnly)) return f.readAll();
    }
    const QByteArray record = "0 @I123@ INDI\r\n"
                              "1 NAME Johann Georg /M\xC3\xBCller/\r\n"
                              "2 GIVN Johann Georg\r\n"
                              "2 SURN M\xC3\xBCller\r\n"
                              "1 SEX M\r\n"
                              "1 BIRT\r\n"
                              "2 DATE ABT 12 MAR 1843\r\n"
                              "2 PLAC Hamburg, Hamburg, Deutschland\r\n"
                              "1 OCCU Schmied\r\n"
                              "1 NOTE Kirchenbuch Taufe Trauung Beerdigung lorem ipsum dolor\r\n"
                              "2 CONT sit amet consectetur adipiscing elit sed do eiusmod\r\n"
                              "1 FAMS @F45@\r\n"
                              "1 CHAN\r\n"
                              "2 DATE 3 FEB 2021\r\n";
    QByteArray text;
    // Whole records are appended until 64 MiB is reached, so the text ends at a record's end and
    // overshoots by less than one record.
    while (text.size() < 64 * 1024 * 1024)
        text += record;
    return text;
}

void BM_ReadSplitLookup(benchmark::State &state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the text is built only once.
    static const QByteArray text = benchText();
    TStringHashTable tags;
    const char *tagList[] = {"HEAD", "INDI", "FAM",  "NAME", "GIVN", "SURN", "SEX",  "BIRT",
                             "DEAT", "DATE", "PLAC", "OCCU", "NOTE", "CONT", "CONC", "FAMS",
                             "FAMC", "CHAN", "SOUR", "PAGE", "REPO", "TRLR", "_UID", "HUSB"};
    int code = 0;
    // Codes follow the list order from 1: HEAD is 1, INDI 2, NAME 4.
    for (const char *t : tagList)
        tags.Add(t, ++code);

    QByteArray line;
    line.reserve(1024);
    TLineReader reader;
    for (auto _ : state) {
        // Assigning a QByteArray shares its bytes, so no round pays for a full copy here; QBuffer
        // takes a pointer to a non-const array, which must outlive it.
        QByteArray data = text;
        QBuffer dev(&data);
        dev.open(QIODevice::ReadOnly);
        // The one reader serves all rounds, so each points it at the new buffer and loads a first
        // block before the loop tests eof.
        reader.Reset(&dev);
        ReadNextBlock(reader);
        qint64 sum = 0;
        while (!reader.eof && ReadLine(reader, line)) {
            int level;
            char *tag, *rest;
            SplitGEDCOMLine(line.data(), level, tag, rest);
            // Summing level and code uses both results, so the compiler cannot drop the work: "1
            // NAME" adds 1 + 4.
            sum += level + tags.Get(static_cast<const char *>(tag));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ReadSplitLookup)->Unit(benchmark::kMillisecond);

} // namespace
