#pragma once

// What the windows (people/, records/, designer/) take from the main window.
// They reach it only through this interface, never through the shell's
// classes: they open each other by kind and record, tell it of changes and
// closed windows, and borrow its ribbon, questions and dialogs. The shell
// installs its implementation while the main window exists; tests install a
// fake. Without one, MainWindow() is nil and windows work on their own.

#include "controls/ShellWindows.h"
#include "model/EventCodes.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>
#include <optional>

class IShellFileDialogs;
class QAction;
class QByteArray;
class QMdiArea;
class QUrl;
class QWidget;
class TEvent;
class TGraphOutput;
class TIndividual;
class TMultimedia;
class TNote;
class TOutputWindowView;
class TRecord;
class TRecordWithMMandNotes;
class TRepository;
class TSource;
class TSourceCit;
class TWitnessRecord;

// The person chooser as windows ask it.
enum class TChooserMode { New, Select };
struct TChooserRequest {
    TChooserMode mode = TChooserMode::Select;
    bool several = false;
    QString caption;
    QList<TIndividual *> preselect;
    QString query = {}; // the chooser's condition for a single choice; none for all persons
};
// The chosen persons; none for Cancel.
using TSelectIndividualFunc = std::function<std::optional<QList<TIndividual *>>(const TChooserRequest &)>;
// The generation limits dialog of the event list: the event codes and persons
// chosen, none for Cancel.
struct TGenerationLimitsResult {
    TEventCodeSet eventCodes;
    QList<TIndividual *> persons;
};
using TGenerationLimitsFunc =
    std::function<std::optional<TGenerationLimitsResult>(int graphType, const TEventCodeSet &preset)>;

// The ribbon pages a window brings to the front.
enum class TRibbonPageKind { Start, Map, Medium, Layout, Format };

class IMainWindow
{
public:
    virtual ~IMainWindow() = default;

    // The main window itself: the parent of dialogs and editors.
    virtual QWidget *Widget() = 0;

    // Windows by kind. Window: the open one, or nil; OpenWindow: made when
    // missing (nil when this version has no such window).
    virtual IShellWindow *Window(TShellWindowKind kind) const = 0;
    virtual IShellWindow *OpenWindow(TShellWindowKind kind) = 0;
    // A window tells that it closed; the main window forgets it.
    virtual void WindowClosed(IShellWindow *window) = 0;
    // The windows of which there can be several.
    virtual QList<IShellWindow *> RepositoryEditors() const = 0;
    virtual void AddRepositoryEditor(IShellWindow *editor) = 0;
    virtual void AddMediumViewer(IShellWindow *viewer) = 0;
    // The medium viewer activated last; a viewer sets itself and clears itself when it goes.
    virtual IShellWindow *LastActiveMedium() const = 0;
    virtual void SetLastActiveMedium(IShellWindow *viewer) = 0;
    // The work area below the ribbon that holds output windows and medium viewers.
    virtual QMdiArea *WorkArea() const = 0;

    // Opens the editor of a record.
    virtual void ShowObject(TRecord *obj) = 0;
    virtual void ShowObjectByUID(const QByteArray &uid) = 0;
    // ShowObject on the next turn of the event loop; nothing when the record is gone by then.
    virtual void PostShowObject(TRecord *obj) = 0;
    // Closes an open event editor (saving it) and opens one on event. isNew: the
    // caller made the event and has not added it to owner; the editor adds it when
    // it is saved with content, and frees it otherwise.
    virtual void ShowEventEditor(TEvent *event, bool allowCodeChange, const QString &caption, TRecord *owner,
                                 bool isNew) = 0;
    // The settings dialog on its task checks, with check id selected.
    virtual void ShowTaskCheckSettings(int id) = 0;

    // Changes that other windows and outputs follow.
    virtual void NoteChanged(TRecord *note) = 0;
    virtual void MediaChanged(TMultimedia *medium) = 0;
    virtual void SourceChanged(TRecord *source) = 0;
    virtual void RepositoryChanged(TRecord *repository) = 0;
    virtual void CurrentIndiChanged() = 0;
    virtual void DataChangedForLayout() = 0;
    virtual void BeforeIndiDelete(TIndividual *indi) = 0;
    virtual void AfterIndiDelete() = 0;

    // The ribbon and the title in line with the program's state.
    virtual void EnableMenus(bool needfullrebuild = false) = 0;
    virtual void SetTitle() = 0;
    // The ribbon's picture by the indices windows use; null when there is none.
    virtual QIcon RibbonImage(int index) const = 0;
    // The gallery picture of an output kind at a size; null for a kind no gallery shows.
    virtual QPixmap OutputKindPicture(int graphType, int size) = 0;
    // The main window's command of a name, or nil.
    virtual QAction *Action(const QString &name) const = 0;
    // Brings a ribbon page to the front when it is shown.
    virtual void ShowRibbonPage(TRibbonPageKind page) = 0;
    // The ribbon's groups are fitted to its width again at the next refresh.
    virtual void InvalidateRibbonWidth() = 0;
    // The layout gallery is filled again at the next refresh.
    virtual void LayoutGalleryChanged() = 0;

    // The output windows, and an output window leaving the list: when it is
    // freed (OutputWindowFreed) or closed (RemoveGraphForm, which also refreshes
    // the ribbon and makes the last remaining one current).
    virtual QList<TOutputWindowView *> OutputWindows() const = 0;
    virtual void OutputWindowFreed(TOutputWindowView *view) = 0;
    virtual void RemoveGraphForm(TOutputWindowView *view) = 0;
    // Names a new bookmark of an output and adds it; false when the user cancelled.
    virtual bool AddBookmark(TGraphOutput *output) = 0;

    // Questions: the person chooser (empty when there is none), the persons and
    // events of an output (false for Cancel), a message box.
    virtual TSelectIndividualFunc IndividualChooser() const = 0;
    virtual bool SelectOutputParameters(int graphType, QList<TIndividual *> &persons, TEventCodeSet &eventCodes) = 0;
    virtual void Message(const QString &text, const QString &caption) = 0;
    // The file dialogs and the opener of links; nil and false when there are none.
    virtual IShellFileDialogs *FileDialogs() const = 0;
    virtual bool OpenUrl(const QUrl &url) = 0;

    // The windows the attachment lists of every editor open, which live in
    // folders the editors of another folder may not use: the note editor (a new
    // note is linked to linkto on OK), the source and repository choosers (nil
    // for Cancel), the source editor on a citation, the add-medium wizard (its
    // media attached to record), a medium opened, and the attendee dialog (true on OK).
    // The note editors answer their window, nil when none opened.
    virtual QWidget *AddNewNote(TRecord *linkto, const QString &caption) = 0;
    virtual QWidget *EditExistingNote(TNote *note, const QString &caption) = 0;
    virtual TSource *ChooseSource(QWidget *parent) = 0;
    virtual TRepository *ChooseRepository(QWidget *parent) = 0;
    virtual void ShowSource(TSource *source, TSourceCit *cit) = 0;
    // The wizard's new or linked media, in the order they were added.
    virtual QList<TMultimedia *> AddMediumWithWizard(TRecordWithMMandNotes *record, QWidget *parent) = 0;
    virtual void OpenMedium(TMultimedia *medium, QWidget *parent) = 0;
    virtual bool EditWitness(TWitnessRecord *witness, TEventCode code, const QString &caption) = 0;

    // The chooser's answer; none for Cancel or without a chooser.
    std::optional<QList<TIndividual *>> SelectIndividual(const TChooserRequest &request) const
    {
        const TSelectIndividualFunc choose = IndividualChooser();
        return choose ? choose(request) : std::nullopt;
    }
};

// The installed main window, or nil.
IMainWindow *MainWindow();
// Not owned; nil uninstalls.
void SetMainWindow(IMainWindow *window);
// The main window's widget, nil without one: the parent of a window's dialogs.
QWidget *MainWindowWidget();
// The open window of a kind; nil when it is not open or there is no main window.
IShellWindow *ShellWindow(TShellWindowKind kind);
