#pragma once

#include <QList>
#include <QString>

class QWidget;
class TEvent;
class TIndividual;
class TMultimedia;
class TRecord;

// The editors and index windows as the main window tells them about changes.
// Each kind but the medium viewers and repository editors is a singleton.
enum class TShellWindowKind {
    PersonEditor,
    EventEditor,
    NameEditor,
    PlaceEditor,
    SourceEditor,
    TaskEditor,
    RepositoryEditor,
    MediumViewer,
    NotesList,
    MediaList,
    SourcesList,
    PlacesList,
    TaskList,
    MergeManual,
    MergeAuto,
    Map,
    Status,
    // The value lists, in the order of their edit modes.
    LastNamesList,
    FirstNamesList,
    OccupationsList,
    ReligionsList,
    NationalitiesList,
    EducationList,
    TitlesList,
    IslandsList,
    DeathCausesList,
    EventTypesList,
    WitnessRolesList,
    MarriageTypesList,
};

// The value list of an edit mode (1 surnames ... 12 marriage types).
inline TShellWindowKind ValueListKind(int mode)
{
    return TShellWindowKind(int(TShellWindowKind::LastNamesList) + mode - 1);
}

// What a window rebuilds when told.
enum TShellRebuild : unsigned {
    rbAll = 1,
    rbNotes = 2,
    rbMedia = 4,
    rbSources = 8,
    rbCitations = 16,
    rbCitationNotes = 32,
    rbCitationMedia = 64,
};

class IShellWindow
{
public:
    virtual ~IShellWindow() = default;
    virtual bool IsVisible() const = 0;
    virtual void Rebuild(unsigned parts) = 0;
    // Closes and frees the window; it leaves the main window's lists by
    // the main window's WindowClosed (controls/MainWindow.h).
    virtual void Close() = 0;
    // The widget to bring to the front; none for windows without one.
    virtual QWidget *Widget() { return nullptr; }
    // Opens the window on a record. Source editor:
    // selected is the citation; person editor: the partnership to select; manual
    // merge: rec is the person to keep and selected the one to merge, either nil.
    virtual void ShowRecord(TRecord *rec, TRecord *selected = nullptr)
    {
        Q_UNUSED(rec);
        Q_UNUSED(selected);
    }
    // The record the window edits: the person of the person editor, the owner of
    // the event editor's event, the repository of a repository editor.
    virtual TRecord *EditedRecord() const { return nullptr; }
    // Event editor: the event it shows.
    virtual TEvent *EditedEvent() const { return nullptr; }
    // Editors: writes what the fields hold into the records and stays open as it
    // is. Windows without pending fields do nothing.
    virtual void WriteBack() {}
    // Person editor. Reload shows the person again from the records without
    // writing the fields back first: for a caller that wrote them back and then
    // changed the records.
    virtual void Reload() {}
    virtual TIndividual *Individual() const { return nullptr; }
    virtual void SetIndividual(TIndividual *indi) { Q_UNUSED(indi); }
    // Medium viewer: its medium. Map: the medium whose location it shows, if any.
    virtual TMultimedia *Medium() const { return nullptr; }
    virtual void StopMediumLocation() {}
    // Automatic duplicates: drop every pair with the person.
    virtual void PersonDeleted(TIndividual *indi) { Q_UNUSED(indi); }
};

