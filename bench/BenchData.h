#pragma once

#include <QByteArray>
#include <QFile>

// The bytes of the GEDCOM file named by the environment variable ZOLT_BENCH_GEDCOM
// (python3 ../shared/tools/gen-gedcom.py 100000 /tmp/syn100k.ged), read once; empty
// when it is not set or cannot be read, and the benchmarks that need it skip.
inline const QByteArray &BenchGedcomText()
{
    static const QByteArray text = [] {
        const QByteArray path = qgetenv("ZOLT_BENCH_GEDCOM");
        QFile f(QFile::decodeName(path));
        return !path.isEmpty() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return text;
}
