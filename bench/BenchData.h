#pragma once

#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"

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

// The tree of that file, read once (unknown data kept as notes, without asking) and
// shared by the benchmarks that work on a whole tree; made current at every call.
// Nil when the file is not set or cannot be read.
inline TFamTree *BenchGedcomTree()
{
    static TFamTree *tree = []() -> TFamTree * {
        const QString path = QFile::decodeName(qgetenv("ZOLT_BENCH_GEDCOM"));
        if (path.isEmpty() || !QFile::exists(path)) return nullptr;
        ExceptionsToNotes = 2;
        auto *t = new TFamTree;
        if (!ReadGEDCOMFile(*t, path, nullptr, nullptr, false, nullptr)) {
            delete t;
            return nullptr;
        }
        return t;
    }();
    if (tree) SetCurrentTree(tree);
    return tree;
}
