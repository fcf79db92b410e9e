// Writing the record bodies of a large tree: persons with a UID, a name and birth
// and death with date and place, in families of two partners and two children,
// places with coordinates. The ids are assigned as a write assigns them; the
// timing covers the bodies of every record into a UTF-8 file with a 64 KB cache.
#include "gedcom/GEDCOMfileWriteLines.h"
#include "gedcom/GEDCOMfileWriteRecords.h"
#include "model/CachedFiles.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

QByteArray id(char kind, int n)
{
    // QByteArray(1, kind) makes a one-character array, because adding the two chars directly would
    // be integer arithmetic. id('L', 1) gives "@L1@".
    return '@' + QByteArray(1, kind) + QByteArray::number(n) + '@';
}

// The caller owns the returned tree. Places, persons and families are read back from it by index
// though nothing here adds them, so it must be the current tree before the first is made.
TFamTree *buildTree(int persons)
{
    auto *tree = new TFamTree;
    SetCurrentTree(tree);
    tree->isloading = true;
    for (int i = 0; i < 2000; ++i) {
        auto *l = new TLocation;
        l->name = QStringLiteral("Ort") + QString::number(i);
        // Latitudes run from 47.00 to 55.99 and longitudes from 6.00 to 16.99; place 1000 gets
        // 48.0 and 16.0.
        l->latitude = 47.0f + float(i % 900) / 100.0f;
        l->longitude = 6.0f + float(i % 1100) / 100.0f;
        l->XREFprepare({});
        l->xrec->export_id = id('L', i + 1);
    }
    for (int i = 0; i < persons; ++i) {
        auto *p = new TIndividual;
        p->NameAdd(namUnspecified, QStringLiteral("Hans%1 /Meier%2/").arg(i % 700).arg(i % 5000));
        p->SetSexFast(i % 2 ? QStringLiteral("F") : QStringLiteral("M"));
        p->CreateUID();
        for (TEventCode code : {evBIRT, evDEAT}) {
            auto *ev = new TEvent;
            ev->code = code;
            // Births fall in 1700 to 1999 and deaths 60 years later. Days stop at 28, so each is
            // valid in February too.
            ev->FDate.year = quint16(1700 + i % 300 + (code == evDEAT ? 60 : 0));
            ev->FDate.month = quint16(1 + i % 12);
            ev->FDate.day = quint16(1 + i % 28);
            // The 2000 places must exist by now, since the event takes its place name from one of
            // them.
            ev->place.name = tree->Locations.at(i % 2000)->name;
            p->AddEvent(ev);
        }
        p->PrepareForExport();
        p->TempExport()->xref_id = id('I', i + 1);
    }
    // Persons are taken in fours, the even index as husband. With 10 persons, families start at 0
    // and 4, and persons 8 and 9 stay without one.
    for (int i = 0; i + 3 < persons; i += 4) {
        auto *f = new TFamily;
        f->Husband = tree->INDIviduals.at(i);
        f->wife = tree->INDIviduals.at(i + 1);
        // Each link is set from both ends: the family names its members, and they name the family.
        f->Husband->AddMarriage(f);
        f->wife->AddMarriage(f);
        for (int c = 2; c < 4; ++c) {
            f->Children->Add(tree->INDIviduals.at(i + c), csGenetic, csGenetic);
            tree->INDIviduals.at(i + c)->AddParents(f);
        }
        f->MarriageStatus = msMarried;
        f->XREFprepare({});
        f->xrec->export_id = id('F', i / 4 + 1);
    }
    tree->isloading = false;
    return tree;
}

void writeBodies(TFamTree *tree, const QString &path)
{
    // The stream is declared first so that it outlives the output and the record writer built on
    // it.
    TWriteCachedFileStream stream(path, 0x10000);
    TGEDCOMOutput out(stream, TCharacterSet::UTF8);
    TGEDCOMRecordWriter records(out, *tree, TGEDCOMWriteOptions{});
    for (TIndividual *p : tree->INDIviduals)
        records.WriteGEDCOMIndividual(p);
    for (TFamily *f : tree->FAMilies)
        records.WriteGEDCOMFamily(f);
    for (TLocation *l : tree->Locations)
        records.WriteGEDCOMPlaceRecord(l);
    out.End();
    stream.Close();
}

void BM_WriteRecordBodies(benchmark::State &state)
{
    TFamTree *tree = buildTree(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.ged"));
    // Building the tree stays outside the timing, but opening and closing the file are part of
    // each round.
    for (auto _ : state)
        writeBodies(tree, path);
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
    delete tree;
}

// The same lines handed to the line writer directly: what the bodies cost above it.
void BM_WriteSameLinesOnly(benchmark::State &state)
{
    TFamTree *tree = buildTree(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.ged"));
    writeBodies(tree, path);
    delete tree;
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QList<std::pair<int, QString>> lines;
    for (const QByteArray &l : file.readAll().split('\n')) {
        // The empty piece after the last line break has no blank and is skipped. In "1 SEX M" with
        // a carriage return at its end, the blank is at 1, giving level 1 and, once chopped(1)
        // drops the return, "SEX M".
        const qsizetype blank = l.indexOf(' ');
        if (blank > 0)
            lines.append({l.left(blank).toInt(), QString::fromUtf8(l.mid(blank + 1).chopped(1))});
    }
    file.close();
    for (auto _ : state) {
        // Cache size and character set match writeBodies, so the difference between the two times
        // is the cost of forming the records.
        TWriteCachedFileStream stream(path, 0x10000);
        TGEDCOMOutput out(stream, TCharacterSet::UTF8);
        for (const auto &[level, text] : lines)
            out.WriteGEDCOMLine(level, text);
        out.End();
        stream.Close();
    }
    state.counters["lines"] = double(lines.size());
}

} // namespace

BENCHMARK(BM_WriteRecordBodies)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteSameLinesOnly)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
