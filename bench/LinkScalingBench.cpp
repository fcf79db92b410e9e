// Records that hold many links: each case generates a GEDCOM file of one shape
// with N links, then times reading it into a new tree, writing that tree back
// and freeing it. Run at N and 10N (links to nothing at sizes a factor 2 apart); the
// ratio shows whether a shape grows near-linearly.
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <ctime>

namespace
{

enum Shape {
    FamilyChildren,   // one family with N children
    Citations,        // one person citing one source N times, distinct pages
    Notes,            // one person linked to N note records
    Associations,     // one person with N ASSO lines of a relation kept as a note
    PersonInFamilies, // one person husband in N families
    ChildOfFamilies,  // one person child of N families
    ChildOrder, // N children with rising dates, the last two ranges that end before they start
    SharedNoteCitings, // a note with N citations, linked from 100 persons
    // One person (or place) with N links that name nothing, or a record of another kind.
    NotesToNothing,      // NOTE @Nx@, no notes
    NotesToPersons,      // NOTE @Ix@ to persons
    ObjectsToNothing,    // OBJE @Ox@, no media
    AssociatesNothing,   // ASSO @Ix@ with a RELA, no persons
    EventNotesNothing,   // one event with N NOTE @Nx@, no notes
    AliasesToNothing,    // ALIA @Ix@, no persons
    UnknownPointers,     // _LINK @Ix@, a tag of no meaning here
    PlaceObjectsNothing, // a place record with N OBJE @Ox@, no media
    SubmittersNothing,   // SUBM @Ux@, no submitters
};

QByteArray header()
{
    return "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";
}

QByteArray person(int i, const QByteArray &links = {})
{
    return "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME Hans" + QByteArray::number(i) +
           " /Meier/\n" + links;
}

// Strictly rising dates, one per day of a 28-day month.
QByteArray risingDate(int i)
{
    static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return QByteArray::number(i % 28 + 1) + ' ' + months[(i / 28) % 12] + ' ' +
           QByteArray::number(1000 + i / 336);
}

// below: each link with an unknown line below it.
QByteArray generate(Shape shape, int n, bool below = false)
{
    QByteArray g = header();
    const auto num = [](int i) { return QByteArray::number(i); };
    switch (shape) {
    case FamilyChildren:
    case ChildOrder:
        g += "0 @F1@ FAM\n";
        for (int i = 1; i <= n; ++i)
            g += "1 CHIL @I" + num(i) + "@\n";
        for (int i = 1; i <= n; ++i) {
            QByteArray links = "1 FAMC @F1@\n";
            if (shape == ChildOrder)
                links += "1 BIRT\n2 DATE " +
                         (i > n - 2 ? QByteArray("BET 1950 AND 1900") : risingDate(i)) + '\n';
            g += person(i, links);
        }
        break;
    case Citations: {
        QByteArray links;
        for (int i = 1; i <= n; ++i)
            links += "1 SOUR @S1@\n2 PAGE p. " + num(i) + '\n';
        g += person(1, links) + "0 @S1@ SOUR\n1 TITL Register\n";
        break;
    }
    case Notes: {
        QByteArray links;
        for (int i = 1; i <= n; ++i)
            links += "1 NOTE @N" + num(i) + "@\n";
        g += person(1, links);
        for (int i = 1; i <= n; ++i)
            g += "0 @N" + num(i) + "@ NOTE Note " + num(i) + '\n';
        break;
    }
    case Associations: {
        QByteArray links;
        for (int i = 2; i <= n + 1; ++i)
            links += "1 ASSO @I" + num(i) + "@\n2 RELA Friend\n";
        g += person(1, links);
        for (int i = 2; i <= n + 1; ++i)
            g += person(i);
        break;
    }
    case PersonInFamilies:
    case ChildOfFamilies: {
        const QByteArray up = shape == PersonInFamilies ? "FAMS" : "FAMC";
        const QByteArray down = shape == PersonInFamilies ? "HUSB" : "CHIL";
        QByteArray links = "1 SEX M\n";
        for (int i = 1; i <= n; ++i)
            links += "1 " + up + " @F" + num(i) + "@\n";
        g += person(1, links);
        for (int i = 1; i <= n; ++i)
            g += "0 @F" + num(i) + "@ FAM\n1 " + down + " @I1@\n";
        break;
    }
    case NotesToNothing:
    case NotesToPersons:
    case ObjectsToNothing:
    case AssociatesNothing:
    case EventNotesNothing:
    case AliasesToNothing:
    case UnknownPointers:
    case SubmittersNothing: {
        QByteArray links = shape == EventNotesNothing ? "1 EVEN\n2 TYPE Stay\n" : "";
        for (int i = 2; i <= n + 1; ++i) {
            const QByteArray id = num(i) + "@\n";
            switch (shape) {
            case NotesToNothing:
                links += "1 NOTE @N" + id;
                break;
            case NotesToPersons:
                links += "1 NOTE @I" + id;
                break;
            case ObjectsToNothing:
                links += "1 OBJE @O" + id;
                break;
            case AssociatesNothing:
                links += "1 ASSO @I" + id + "2 RELA Friend\n";
                break;
            case EventNotesNothing:
                links += "2 NOTE @N" + id;
                break;
            case AliasesToNothing:
                links += "1 ALIA @I" + id;
                break;
            case SubmittersNothing:
                links += "1 SUBM @U" + id;
                break;
            default:
                links += "1 _LINK @I" + id;
                break;
            }
            if (below) links += shape == EventNotesNothing ? "3 _X y\n" : "2 _X y\n";
        }
        g += person(1, links);
        if (shape == NotesToPersons)
            for (int i = 2; i <= n + 1; ++i)
                g += person(i);
        break;
    }
    case PlaceObjectsNothing:
        g += "0 @P1@ _PLAC Basel\n";
        for (int i = 1; i <= n; ++i) {
            g += "1 OBJE @O" + num(i) + "@\n";
            if (below) g += "2 _X y\n";
        }
        break;
    case SharedNoteCitings:
        g += "0 @N1@ NOTE Shared\n";
        for (int i = 1; i <= n; ++i)
            g += "1 SOUR @S1@\n2 PAGE p. " + num(i) + '\n';
        g += "0 @S1@ SOUR\n1 TITL Register\n";
        for (int i = 1; i <= 100; ++i)
            g += person(i, "1 NOTE @N1@\n");
        break;
    }
    return g + "0 TRLR\n";
}

// How the read answers the unknown-data question.
enum Answer { Never, AskNo, AskYes, Always };

void setAnswer(Answer answer)
{
    ExceptionsToNotes = answer == Never ? 2 : answer == Always ? 1 : 0;
    const bool yes = answer == AskYes;
    SetConfirmYesNoHandler(answer == AskNo || answer == AskYes
                               ? TConfirmYesNoHandler([yes](int) { return yes; })
                               : TConfirmYesNoHandler());
}

void readWriteFree(benchmark::State &state, Shape shape, int n, bool below, Answer answer)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.ged"));
    const QString out = dir.filePath(QStringLiteral("out.ged"));
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly) || f.write(generate(shape, n, below)) < 0) {
            state.SkipWithError("cannot write the generated file");
            return;
        }
    }
    setAnswer(answer);
    using clock = std::chrono::steady_clock;
    const auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    double readS = 0, writeS = 0, freeS = 0, readCpu = 0;
    for (auto _ : state) {
        const double c0 = cpuNow();
        const auto t0 = clock::now();
        auto *tree = new TFamTree;
        SetCurrentTree(tree);
        if (!ReadGEDCOMFile(*tree, in, nullptr, nullptr, false, nullptr)) {
            delete tree;
            state.SkipWithError("the file could not be read");
            break;
        }
        const auto t1 = clock::now();
        readCpu += cpuNow() - c0;
        WriteGEDCOMFile(*tree, out, nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        const auto t2 = clock::now();
        delete tree;
        const auto t3 = clock::now();
        readS += std::chrono::duration<double>(t1 - t0).count();
        writeS += std::chrono::duration<double>(t2 - t1).count();
        freeS += std::chrono::duration<double>(t3 - t2).count();
    }
    setAnswer(Never);
    const double it = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["read_s"] = readS / it;
    state.counters["write_s"] = writeS / it;
    state.counters["free_s"] = freeS / it;
    state.counters["read_cpu_s"] = readCpu / it;
}

void BM_LinkScaling(benchmark::State &state)
{
    readWriteFree(state, Shape(state.range(0)), int(state.range(1)), false, Never);
}

// The same with an unknown line below each link, read in each answer to the
// unknown-data question.
void BM_LinksToNothingBelow(benchmark::State &state)
{
    readWriteFree(state, Shape(state.range(0)), int(state.range(1)), true, Answer(state.range(2)));
}

void shapes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"shape", "n"});
    for (auto [shape, n] : std::initializer_list<std::pair<Shape, int>>{
             {FamilyChildren, 10000},
             {FamilyChildren, 100000},
             {Citations, 30000},
             {Citations, 300000},
             {Notes, 30000},
             {Notes, 300000},
             {Associations, 30000},
             {Associations, 300000},
             {PersonInFamilies, 10000},
             {PersonInFamilies, 100000},
             {ChildOfFamilies, 10000},
             {ChildOfFamilies, 100000},
             {ChildOrder, 1000},
             {ChildOrder, 10000},
             {SharedNoteCitings, 200},
             {SharedNoteCitings, 2000},
         })
        b->Args({shape, n});
}

// Links that name nothing (or a record of another kind), four sizes a factor 2
// apart per kind: each step should cost about twice the one before.
void linksToNothing(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"shape", "n"});
    for (const Shape shape :
         {NotesToNothing, NotesToPersons, ObjectsToNothing, AssociatesNothing, EventNotesNothing,
          AliasesToNothing, UnknownPointers, PlaceObjectsNothing})
        for (const int n : {5000, 10000, 20000, 40000})
            b->Args({shape, n});
}

// Every kind of link to nothing, each with a line below it, at three sizes a factor 2
// apart, in every answer: a step should cost about twice the one before, never four
// times.
void linksToNothingBelow(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"shape", "n", "answer"});
    for (const Shape shape :
         {NotesToNothing, ObjectsToNothing, AssociatesNothing, EventNotesNothing, AliasesToNothing,
          UnknownPointers, PlaceObjectsNothing, SubmittersNothing})
        for (const Answer answer : {Never, AskNo, AskYes, Always})
            for (const int n : {20000, 40000, 80000})
                b->Args({shape, n, answer});
}

} // namespace

// Whole read, write and free; the phases in the counters (seconds, read_cpu_s the
// process's CPU time while reading).
BENCHMARK(BM_LinkScaling)->Apply(shapes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LinkScaling)
    ->Name("BM_LinksToNothing")
    ->Apply(linksToNothing)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_LinksToNothingBelow)
    ->Apply(linksToNothingBelow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();
