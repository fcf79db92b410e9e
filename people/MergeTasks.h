#pragma once

// Merging two records of the same person: everything the merge person has and
// the keep person lacks is planned as a list of tasks, one line per piece of
// information; the checked tasks are carried out in order and the merge
// person is freed. No widgets here: the merge window and the duplicate finder
// both use these routines.

#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesName.h"

#include <QList>
#include <QString>
#include <functional>
#include <variant>

class TEvent;
class TIndividual;
class TMultimedia;
class TNote;
class TRecordWithMMandNotesAndSources;
class TSourceCit;

enum TTaskType : quint8 {
    ttAddIdentity,
    ttAddDistinctFrom,
    ttAddName,
    ttAddParents,
    ttSetMarriageStatus,
    ttAddMarriage,
    ttAddChild,
    ttAddEvent,
    ttSetEventDate,
    ttSetEventPlace,
    ttSetEventAgency,
    ttSetEventCause,
    ttSetEventType,
    ttAddMarriageEvent,
    ttAddNewMarriageEvent,
    ttAddNote,
    ttAddNewMarriageNote,
    ttAddMedium,
    ttAddNewMarriageMedium,
    ttAddSourceCit,
    ttAddNewMarriageSourceCit,
};

// The "NewMarriage" kinds belong to the partnership of the ttAddMarriage before them.
bool IsNewMarriageTask(TTaskType typ);

// One merge task.
struct TTaskInfo {
    using TObject = std::variant<std::monostate, TIndividual *, TFamily *, TEvent *, TNote *,
                                 TMultimedia *, TSourceCit *>;
    template <class T> T *as() const
    {
        T *const *p = std::get_if<T *>(&obj);
        return p ? *p : nullptr;
    }

    bool execute = true;
    // The person (distinct from, partner), family (parents), event, note, medium or
    // citation the task is about.
    TObject obj;
    TIndividual *child = nullptr;                    // of ttAddChild
    TRecordWithMMandNotesAndSources *addto = nullptr; // receives a note, medium, citation or family event
    TTaskType typ = ttAddIdentity;
    // The name parts of ttAddName, the UID of ttAddIdentity, the value of a set-event task.
    QString firstname;
    QString lastname;
    TNameCode namecode = namCalled;
    TChildRelation frel = csUnknown;
    TChildRelation mrel = csUnknown;
    TMarriageStatus mstat = msUnknown;
};

// One line of the plan: its display text and its task.
struct TMergeTaskLine {
    QString text;
    TTaskInfo info;
};
using TMergeTasks = QList<TMergeTaskLine>;

// Why two persons cannot be merged: either is missing, they are the same person,
// they are partners of each other, or one descends from the other (the merge would
// make a person its own ancestor).
enum class TMergeRefusal { None, Missing, Same, Partners, Descendant, Ancestor };
// Descendant: merge descends from keep; Ancestor: keep descends from merge.
TMergeRefusal MergeRefusal(const TIndividual *keep, const TIndividual *merge);

// Appends the plan for merging merge into keep. False, with nothing planned, when
// MergeRefusal refuses them.
bool BuildMergeTasks(TMergeTasks &tasks, TIndividual *keep, TIndividual *merge);

// Who hears of the deletion; by default the main window's BeforeIndiDelete and
// AfterIndiDelete.
struct TMergeNotify {
    std::function<void(TIndividual *)> before;
    std::function<void()> after;
};
TMergeNotify DefaultMergeNotify();

// Carries out the tasks whose execute is set, in order, and frees merge with its
// partnerships and the notes and media nothing uses any more.
void ExecuteMergeTasks(TMergeTasks &tasks, TIndividual *keep, TIndividual *merge,
                       const TMergeNotify &notify = DefaultMergeNotify());

// Unchecks a ttAddMarriage line's following "NewMarriage" lines when it is unchecked.
void SetMergeTaskChecked(TMergeTasks &tasks, int index, bool checked);
