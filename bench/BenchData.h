#pragma once

#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"

#include "model/GEDCOMclasses.h"
#include "output/InstallOutput.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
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

// The root of the tree charts' benchmark: a made-up father over the tree named by
// ZOLT_BENCH_GEDCOM10K (python3 ../shared/tools/gen-gedcom.py 10000 syn10k.ged), whose
// founding husbands become his children. Read once; nil without the file.
inline TIndividual *BenchChartRoot()
{
    static TIndividual *root = []() -> TIndividual * {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "zolt_bench";
            static char *argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        const QString path = QFile::decodeName(qgetenv("ZOLT_BENCH_GEDCOM10K"));
        if (path.isEmpty() || !QFile::exists(path)) return nullptr;
        InstallOutput();
        ExceptionsToNotes = 2;
        auto *t = new TFamTree;
        SetCurrentTree(t);
        if (!ReadGEDCOMFile(path, nullptr, nullptr, false, nullptr)) return nullptr;
        auto *r = new TIndividual(t);
        r->SetName(QStringLiteral("Root /Father/"));
        r->Fsex = male;
        auto *fam = new TFamily(t);
        fam->Husband = r;
        r->AddMarriage(fam);
        const int n = t->INDIviduals.Count();
        for (int i = 0; i < n; ++i) {
            TIndividual *p = t->INDIviduals.GetItem(i);
            if (p == r || p->Fsex != male || p->ChildOfFamilies.Count() || !p->MarriageCount()) continue;
            fam->Children->Add(p, csGenetic, csGenetic);
            p->AddParents(fam);
        }
        return r;
    }();
    return root;
}
