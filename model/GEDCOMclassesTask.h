#pragma once

// Research tasks: to-do items of the user or of an automatic plausibility check.
// A description may link persons as <A HREF="UID...">name</A>; the task window
// shows those as clickable names.

#include "model/EventCodes.h"
#include "model/GEDCOMclassesInfo.h"
#include "model/GEDCOMclassesRecord.h"

#include <QByteArray>
#include <QStringList>

class TParserObjects;
class THashList;
struct TStringHashTableEntry;

// Import links of a task (model/GEDCOMclassesImport.h); exists only while a file
// is read. Owns its lists, not the records they name.
struct TTaskXREF {
    TTaskXREF() = default;
    ~TTaskXREF();
    TTaskXREF(const TTaskXREF &) = delete;
    TTaskXREF &operator=(const TTaskXREF &) = delete;

    std::unique_ptr<THashList> HASHnotes;
    TStringHashTableEntry *HASHrepository = nullptr;
    std::unique_ptr<THashList> HASHreferencedIndividuals; // each gets a link line
    QByteArray IDAutocheckRec; // the person or family an automatic task was raised for
};

ZOLT_COUNTED_NAME(TTask)

// Its creator puts it into the tree's task list.
class TTask : public TRecordWithNotes,
              public TInfoObject,
              private zolt::TInstanceCounter<zolt::counted_name::TTask>
{
public:
    explicit TTask(TFamTree *tree = CurrentTree()) : TRecordWithNotes(tree) {}
    // Leaves the tree's task list when its creator has not taken it out.
    ~TTask() override;

    bool Done() const { return progress == 100; }

    // Import links. Nothing refers to tasks, so a task is not registered under id.
    void XREFprepare(const QByteArray &id);
    // After the whole file is read: repository, the record of an automatic task,
    // the queued notes and a link line per referenced person.
    void XRef();
    void XREFdone();

    // Info interface: TITLE, TEXT, PRIORITY, PROGRESS, DATE, EXPENSES, REPOSITORY,
    // NOTES[n]. The caller owns the schema.
    static TParserObjects *getProperties();
    // Quoted heads answer their text; tasks evaluate no expressions.
    QString GetInfo(const QString &Info, TRepList *parentlist = nullptr) override;
    // TEXT and "<NEWLINE>" 1, NOTES the notes; other paths 0.
    int GetInfoCount(const QString &Info) override;

    QString title;
    QStringList Description; // lines, may hold person links
    bool automatic = false;  // raised by an automatic check
    bool autotext = false;   // the description was written by the check
    bool autodelete = false; // deleted when its check passes again
    int priority = 1;
    int progress = 0; // percent; 100 = done
    double date = 0;  // due date; 0 = none
    double expenses = 0;
    int autochecknum = 0;
    TRecord *autocheckrec = nullptr; // the person or family an automatic check ran on
    TRepository *Repository = nullptr;
    std::unique_ptr<TTaskXREF> xrec; // only while a file is read

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
};

// Number of live tasks.
inline int LiveTaskCount()
{
    return zolt::TInstanceCounter<zolt::counted_name::TTask>::live();
}

// The link of a person in a task description: <A HREF="UID...">name</A>, the name
// in first-last order and escaped for HTML. Gives the person a UID when it has none.
QString TaskPersonLink(TIndividual *indi);

// The task creators of the editors and the automatic checks. The new task is
// already in the task list of the person's or family's tree (without a tree it
// is the caller's); nil for a missing person or family.
TTask *CreateIndiTask(TIndividual *indi, TEventCode evcode);
TTask *CreateFamilyTask(TFamily *fam, TEventCode evcode);
// The first automatic task of the list with this check number raised for rec.
TTask *FindAutoTask(const TTasks &tasks, int AutoCheckNumber, const TRecord *rec);
