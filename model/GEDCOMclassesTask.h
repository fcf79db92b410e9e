#pragma once

// Research tasks.

#include "model/GEDCOMclassesRecord.h"

#include <QStringList>

ZOLT_COUNTED_NAME(TTask)

// Its creator puts it into the tree's task list.
class TTask : public TRecordWithNotes, private zolt::TInstanceCounter<zolt::counted_name::TTask>
{
public:
    TTask() = default;
    // Leaves the tree's task list when its creator has not taken it out.
    ~TTask() override;

    bool Done() const { return progress == 100; }

    QString title;
    QStringList Description;
    bool automatic = false;
    bool autotext = false;
    bool autodelete = false;
    int priority = 1;
    int progress = 0;
    double date = 0; // due date; 0 = none
    double expenses = 0;
    int autochecknum = 0;
    TRecord *autocheckrec = nullptr; // the person or family an automatic check ran on
    TRepository *Repository = nullptr;
};
