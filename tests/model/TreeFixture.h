/*
 * Gives tests of the record model a fresh current tree and small helpers that build events,
 * witnesses, families and children with their links in place. SetUp counts the live records before
 * it makes the tree, and TearDown counts again after deleting it, so whatever the tree does not
 * free makes the test fail. A derived fixture therefore runs its own set-up after this one and its
 * own clean-up before it.
 */
#pragma once

// A current tree for each test, and a check that the test freed every record
// it made: the live-instance counts of the record model end where they began.

#include "model/GEDCOMclasses.h"
#include "platform/Clock.h"

#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

namespace zolt::test
{

// Counting by class keeps a leak in one class from being hidden by a surplus release in another. A
// class is watched only if its name is in this list.
inline QMap<QString, int> recordCounts()
{
    static const QStringList classes = {"TRecord",
                                        "TRecordWithNotes",
                                        "TRecordWithMMandNotesAndSources",
                                        "TRecordWithEvents",
                                        "TIndividual",
                                        "TFamily",
                                        "TEvent",
                                        "TSource",
                                        "TSourceCit",
                                        "TRepository",
                                        "TNote",
                                        "TSubmitter",
                                        "TLocation",
                                        "TMultimedia",
                                        "TTask",
                                        "TName",
                                        "TChildren",
                                        "TAddress"};
    QMap<QString, int> counts;
    for (const QString &c : classes)
        counts.insert(c, zolt::InstanceCounts::count(c));
    return counts;
}

class TreeTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        countsBefore = recordCounts();
        tree = new TFamTree;
        SetCurrentTree(tree);
    }
    void TearDown() override
    {
        delete tree;
        tree = nullptr;
        // Deleting the current tree is expected to leave none current, not a pointer to freed
        // memory.
        EXPECT_EQ(CurrentTree(), nullptr);
        EXPECT_EQ(recordCounts(), countsBefore);
        // Drops a time source set by a test, so that the next test does not run on it.
        zolt::Clock::setSource({});
    }

    // The event is made in the record's own tree, not in the current one. Date parts go straight
    // into the fields: addEvent(rec, evBIRT, 1900) sets year 1900 with month and day 0.
    static TEvent *addEvent(TRecordWithEvents *rec, TEventCode code, int year = 0, int month = 0,
                            int day = 0)
    {
        auto *ev = new TEvent(rec->Tree());
        ev->code = code;
        ev->FDate.year = quint16(year);
        ev->FDate.month = quint16(month);
        ev->FDate.day = quint16(day);
        rec->AddEvent(ev);
        return ev;
    }

    // An attendee of an event with its witness event, linked both ways.
    static TEvent *addWitness(TEvent *attended, TRecord *owner, TIndividual *attendee)
    {
        auto *w = new TWitnessRecord;
        w->indi = attendee;
        w->witnessedrec = owner;
        w->code = wiOther;
        auto *we = new TEvent(attendee->Tree());
        we->code = evWITN;
        we->SetWitnessed(attended);
        attendee->AddEvent(we);
        w->witnessevent = we;
        // The list has to be there before attendants() is dereferenced to append to it.
        attended->AttendantsAlloc();
        attended->attendants()->append(w);
        return we;
    }

    // Either partner may be null. The tree is taken from the husband, else from the wife, else the
    // current one, so partners have to come from the same tree.
    static TFamily *addFamily(TIndividual *husband, TIndividual *wife)
    {
        auto *fam = new TFamily(husband ? husband->Tree() : wife ? wife->Tree() : CurrentTree());
        fam->Husband = husband;
        fam->wife = wife;
        if (husband) husband->AddMarriage(fam);
        if (wife) wife->AddMarriage(fam);
        return fam;
    }

    // The two sides are stored separately, so both the family's child list and the child's parents
    // are set.
    static void addChild(TFamily *fam, TIndividual *child)
    {
        fam->Children->Add(child, csGenetic, csGenetic);
        child->AddParents(fam);
    }

    TFamTree *tree = nullptr;
    QMap<QString, int> countsBefore;
};

} // namespace zolt::test
