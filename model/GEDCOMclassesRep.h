#pragma once

// A box of an output that stands for a record, as far as the record model sees it.
// Output generation derives the kinds (persons, families, events, places ...) and adds
// the layout fields; the record model only reads these four fields and asks the box
// through the three info operations.

#include "model/GEDCOMclassesInfo.h"

#include <memory>

class TRenderContents;
class TGraphOutput;

class TRep
{
public:
    TRep(TRenderContents *contents, TGraphOutput *parentoutput, TRepList *parentlist,
         TGraphOutput *indexedoutput)
        : contents(contents), parentlist(parentlist), parentoutput(parentoutput),
          indexedoutput(indexedoutput)
    {
    }
    virtual ~TRep() = default;
    TRep(const TRep &) = delete;
    TRep &operator=(const TRep &) = delete;

    // Answer for the box's record; a kind first answers the names that need its output.
    virtual QString GetInfo(const QString &Info, TRepList *parentlist) = 0;
    virtual int GetInfoCount(const QString &Info) = 0;
    virtual void PerformMethod(TParserTree *p) = 0;

    // The layout block that formats the box.
    TRenderContents *contents;
    // The list of the output that holds the box; handed to records as their list argument.
    TRepList *parentlist;
    TGraphOutput *parentoutput;
    // Another output whose boxes this one refers to by page (index lists of books).
    TGraphOutput *indexedoutput;
};

// The boxes that show one record, created on the first and freed with the last.
void RepListAdd(std::unique_ptr<QList<TRep *>> &reps, TRep *rep);
void RepListRemove(std::unique_ptr<QList<TRep *>> &reps, TRep *rep);
