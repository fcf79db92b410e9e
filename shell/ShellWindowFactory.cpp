/*
 * Supplies the main window with the callables it uses to choose persons, ask for generation
 * limits, make its child windows and confirm a deletion, and sets the global decorator of media
 * lists. It then connects named actions of the form to the form's own slots. The callables are
 * stored here and run later, so the installation has to come before the first command that needs
 * one of them.
 */
#include "shell/ShellWindowFactory.h"

#include "controls/AttachmentLists.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/SetupConfirm.h"
#include "designer/GraphGenerationLimits.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "people/EditName.h"
#include "people/EditTask.h"
#include "people/Indi.h"
#include "people/Merge.h"
#include "people/MergeAuto.h"
#include "people/NamesForm.h"
#include "people/NotesForm.h"
#include "people/TaskForm.h"
#include "records/EditEvent.h"
#include "records/EditLocation.h"
#include "records/EditRepository.h"
#include "records/EditSource.h"
#include "records/Locations.h"
#include "records/Media.h"
#include "records/MediaForm.h"
#include "records/Map.h"
#include "records/SourcesForm.h"
#include "shell/MainForm.h"

#include <QAction>
#include <memory>

namespace
{
// Answers a request in one of three ways: by a new person, by one chosen person, or by several. A
// chooser that returns null becomes nullopt, so a caller can tell "nothing chosen" from a list.
// The mode New is tested first and wins over several.
std::optional<QList<TIndividual *>> chooseIndividuals(const TChooserRequest &request)
{
    if (request.mode == TChooserMode::New) {
        TIndividual *p = SelectIndividual(modeNew, request.caption, genderDontCare, {}, {}, nullptr);
        if (!p) return std::nullopt;
        return QList<TIndividual *>{p};
    }
    // A single choice can start with one person only, so just the first of preselect is passed on.
    // The query is used here but not in the choice of several.
    if (!request.several) {
        TIndividual *p = SelectIndividual(modeSelect, request.caption, genderDontCare, request.query, {},
                                          request.preselect.isEmpty() ? nullptr : request.preselect.first());
        if (!p) return std::nullopt;
        return QList<TIndividual *>{p};
    }
    TIndividuals pre;
    for (TIndividual *p : request.preselect) pre.append(p);
    // The returned list belongs to this function and is freed at its end, so the person pointers
    // are copied into a QList first.
    std::unique_ptr<TIndividuals> chosen(
        SelectIndividuals(modeSelectMulti, request.caption, genderDontCare, {}, &pre));
    if (!chosen) return std::nullopt;
    QList<TIndividual *> list;
    for (int i = 0; i < chosen->Count(); ++i) list.append(chosen->GetItem(i));
    return list;
}
} // namespace

// Meant to run once for a form: Qt keeps duplicate connections, so a second run would make each
// command connected here execute twice per trigger.
void InstallShellWindows(TMainForm *form)
{
    form->SelectIndividual = chooseIndividuals;
    MediaListDecorator = DecorateMediaList;
    form->GenerationLimits = [](int graphType, const TEventCodeSet &preset) {
        return GenerationLimitsBeforeCreation(graphType, preset);
    };
    // Returns the window for a kind, or nullptr for a kind that neither the switch nor the value
    // lists below know. Kinds with a global form pointer reuse that form while the pointer is set,
    // whereas the repository editor is made anew at each call.
    form->WindowFactory = [](TShellWindowKind kind) -> IShellWindow * {
        switch (kind) {
        case TShellWindowKind::PersonEditor: return OpenIndiForm();
        case TShellWindowKind::EventEditor:
            return EditEventForm ? EditEventForm : new TEditEventForm(MainWindowWidget());
        case TShellWindowKind::NameEditor:
            return EditNameForm ? EditNameForm : new TEditNameForm(MainWindowWidget());
        case TShellWindowKind::SourceEditor: return EditSourceForm ? EditSourceForm : new TEditSourceForm;
        case TShellWindowKind::SourcesList: return OpenSourcesForm();
        case TShellWindowKind::RepositoryEditor: return new TEditRepositoryForm;
        case TShellWindowKind::PlacesList: return OpenLocationsForm();
        case TShellWindowKind::PlaceEditor: return OpenEditLocationForm();
        case TShellWindowKind::TaskList: return OpenTaskForm();
        case TShellWindowKind::TaskEditor: return EditTaskForm ? EditTaskForm : new TEditTaskForm;
        case TShellWindowKind::NotesList: return OpenNotesForm();
        case TShellWindowKind::MediaList: return OpenMediaForm();
        case TShellWindowKind::MergeManual: return OpenMergeForm();
        case TShellWindowKind::MergeAuto: return OpenMergeAutoForm();
        case TShellWindowKind::Map: return OpenMapForm();
        default: break;
        }
        // The value lists share one form, and their mode is the distance from LastNamesList plus
        // 1: LastNamesList itself gives 1, the kind three places after it gives 4. This needs
        // twelve kinds in a row in TShellWindowKind, in the order of the TEditMode values 1 to 12.
        const int valueList = int(kind) - int(TShellWindowKind::LastNamesList) + 1;
        if (valueList >= 1 && valueList <= 12) return OpenNamesForm(TEditMode(valueList));
        return nullptr;
    };
    // The name is used for exactly one person; for any other count the question gives the number
    // instead.
    form->AskDeleteIndividuals = [](const QString &name, int count) {
        return count == 1 ? ConfirmDeleteIndividual(name) : ConfirmDeleteIndiMulti(count);
    };
    // Actions are looked up by name, and one the form does not have is skipped without a message,
    // so a misspelt name here just leaves its command unconnected.
    if (QAction *a = form->Action(QStringLiteral("EditNewIndi")))
        QObject::connect(a, &QAction::triggered, form, &TMainForm::EditNewIndiExecute);
    if (QAction *a = form->Action(QStringLiteral("EditEditIndi")))
        QObject::connect(a, &QAction::triggered, form, &TMainForm::EditEditIndiExecute);
    if (QAction *a = form->Action(QStringLiteral("EditDeleteIndi")))
        QObject::connect(a, &QAction::triggered, form, &TMainForm::EditDeleteIndiExecute);
    form->ConnectValueListActions();
    if (QAction *a = form->Action(QStringLiteral("EditSources")))
        QObject::connect(a, &QAction::triggered, form, &TMainForm::EditSourcesExecute);
    if (QAction *a = form->Action(QStringLiteral("EditLocations")))
        QObject::connect(a, &QAction::triggered, form, &TMainForm::EditLocationsExecute);
    if (QAction *a = form->Action(QStringLiteral("EditTasks")))
        QObject::connect(a, &QAction::triggered, form, &TMainForm::EditTasksExecute);
    if (QAction *a = form->Action(QStringLiteral("EditNotes")))
        QObject::connect(a, &QAction::triggered, form, &TMainForm::EditNotesExecute);
    if (QAction *a = form->Action(QStringLiteral("EditMedia")))
        QObject::connect(a, &QAction::triggered, form, &TMainForm::EditMediaExecute);
    InstallTaskWindowHooks();
}
