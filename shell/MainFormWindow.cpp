// The main window as the windows see it (controls/MainWindow.h).

#include "controls/MainWindow.h"
#include "people/EditNote.h"
#include "people/EditWitness.h"
#include "records/EditEvent.h"
#include "records/EditMultimedia.h"
#include "records/EditSource.h"
#include "records/Media.h"
#include "records/MediaAddWizard.h"
#include "records/SourceNewOrSelect.h"
#include "shell/MainForm.h"
#include "shell/SetupForm.h"

#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace
{
// Adapter that lets other windows reach the main form through IMainWindow alone. Most calls pass
// straight to the form or its fields; the editors, choosers and the medium wizard go to free
// functions instead. It keeps no state besides the form pointer.
class TMainFormWindow final : public IMainWindow
{
public:
    explicit TMainFormWindow(TMainForm *form) : f(form) {}

    QWidget *Widget() override { return f; }

    IShellWindow *Window(TShellWindowKind kind) const override { return f->Window(kind); }
    IShellWindow *OpenWindow(TShellWindowKind kind) override { return f->OpenWindow(kind); }
    void WindowClosed(IShellWindow *window) override { f->WindowClosed(window); }
    // The list is returned by value, so changing the result doesn't touch the form's own list;
    // additions go through AddRepositoryEditor.
    QList<IShellWindow *> RepositoryEditors() const override { return f->RepositoryEditors; }
    void AddRepositoryEditor(IShellWindow *editor) override { f->RepositoryEditors.append(editor); }
    void AddMediumViewer(IShellWindow *viewer) override { f->MediumViewers.append(viewer); }
    IShellWindow *LastActiveMedium() const override { return f->LastActiveMediaForm; }
    void SetLastActiveMedium(IShellWindow *viewer) override
    {
        // A null viewer, or one that is not a TEditMultimediaForm, resets the last active medium
        // to null.
        f->LastActiveMediaForm = dynamic_cast<TEditMultimediaForm *>(viewer);
    }
    QMdiArea *WorkArea() const override { return f->MdiArea; }

    void ShowObject(TRecord *obj) override { f->ShowObject(obj); }
    void ShowObjectByUID(const QByteArray &uid) override { f->ShowObjectByUID(uid); }
    void PostShowObject(TRecord *obj) override { f->PostShowObject(obj); }
    // The leading :: picks the free function. Without it the name would find this method again and
    // call itself without end; the same holds for the other forwards below written with ::.
    void ShowEventEditor(TEvent *event, bool allowCodeChange, const QString &caption, TRecord *owner,
                         bool isNew) override
    {
        ::ShowEventEditor(event, allowCodeChange, caption, owner, isNew);
    }
    void ShowTaskCheckSettings(int id) override { ShowSetupTasks(id); }

    void NoteChanged(TRecord *note) override { f->NoteChanged(note); }
    void MediaChanged(TMultimedia *medium) override { f->MediaChanged(medium); }
    void SourceChanged(TRecord *source) override { f->SourceChanged(source); }
    void RepositoryChanged(TRecord *repository) override { f->RepositoryChanged(repository); }
    void CurrentIndiChanged() override { f->CurrentIndiChanged(); }
    void DataChangedForLayout() override { f->DataChangedForLayout(); }
    void BeforeIndiDelete(TIndividual *indi) override { f->BeforeIndiDelete(indi); }
    void AfterIndiDelete() override { f->AfterIndiDelete(); }

    void EnableMenus(bool needfullrebuild) override { f->EnableMenus(needfullrebuild); }
    void SetTitle() override { f->SetTitle(); }
    QIcon RibbonImage(int index) const override { return f->RibbonImages.value(index); }
    QPixmap OutputKindPicture(int graphType, int size) override { return f->OutputKindPicture(graphType, size); }
    QAction *Action(const QString &name) const override { return f->Action(name); }
    void ShowRibbonPage(TRibbonPageKind kind) override
    {
        // This check also covers showIfThere, which uses Ribbon1 without testing it.
        if (!f->Ribbon1) return;
        switch (kind) {
        case TRibbonPageKind::Start:
            // The start page needs only to exist, while the other pages must also have a tab on
            // the ribbon at the moment.
            if (f->PageStart) f->Ribbon1->SetActivePage(f->PageStart);
            return;
        case TRibbonPageKind::Map: return showIfThere(f->PageMap);
        case TRibbonPageKind::Medium: return showIfThere(f->PageMedium);
        case TRibbonPageKind::Layout: return showIfThere(f->PageLayout);
        case TRibbonPageKind::Format: return showIfThere(f->PageFormat);
        }
    }
    // No real window is -1 wide, so a comparison with the current width is bound to find a
    // difference.
    void InvalidateRibbonWidth() override { f->LastClientWidth = -1; }
    void LayoutGalleryChanged() override { f->LayoutGallerySection = QStringLiteral("*update*"); }

    QList<TOutputWindowView *> OutputWindows() const override { return f->GraphList; }
    // Drops both references the form holds here, so that neither the list nor the last active
    // pointer is left pointing to a freed view. The view is only compared, not used, and one that
    // isn't listed does no harm.
    void OutputWindowFreed(TOutputWindowView *view) override
    {
        f->GraphList.removeAll(view);
        if (f->LastActiveGraphForm == view) f->LastActiveGraphForm = nullptr;
    }
    void RemoveGraphForm(TOutputWindowView *view) override { f->RemoveGraphForm(view); }
    bool AddBookmark(TGraphOutput *output) override { return f->AddBookmark(output); }

    TSelectIndividualFunc IndividualChooser() const override { return f->SelectIndividual; }
    bool SelectOutputParameters(int graphType, QList<TIndividual *> &persons, TEventCodeSet &eventCodes) override
    {
        return f->SelectOutputParameters(graphType, persons, eventCodes);
    }
    void Message(const QString &text, const QString &caption) override
    {
        // Without a message handler on the form the text is silently dropped.
        if (f->Prompts.message) f->Prompts.message(text, caption);
    }
    QWidget *AddNewNote(TRecord *linkto, const QString &caption) override { return ::AddNewNote(linkto, caption); }
    QWidget *EditExistingNote(TNote *note, const QString &caption) override
    {
        return ::EditExistingNote(note, caption);
    }
    TSource *ChooseSource(QWidget *parent) override { return SelectSourceDialog(parent); }
    TRepository *ChooseRepository(QWidget *parent) override { return SelectRepositoryDialog(parent); }
    void ShowSource(TSource *source, TSourceCit *cit) override { ::ShowSource(source, cit); }
    QList<TMultimedia *> AddMediumWithWizard(TRecordWithMMandNotes *record, QWidget *parent) override
    {
        // With no tree open the wizard doesn't start and the caller gets an empty list.
        if (!CurrentTree()) return {};
        QList<TMultimedia *> added;
        ::AddMediumWithWizard(record, parent, &added);
        // A medium opened in the work area activates the main window: the
        // window the medium was added from gets the focus back.
        if (QWidget *back = parent ? parent->window() : nullptr; back && back != f)
            QTimer::singleShot(0, back, [guard = QPointer<QWidget>(back)] {
                // The window may be closed between queuing and running: the guard turns null if it
                // was deleted, and a merely hidden window is not brought back.
                if (!guard || !guard->isVisible()) return;
                guard->raise();
                guard->activateWindow();
            });
        return added;
    }
    void OpenMedium(TMultimedia *medium, QWidget *parent) override
    {
        // The function takes a reference, so a null medium has to be stopped here.
        if (medium) ::OpenMedium(*medium, parent);
    }
    bool EditWitness(TWitnessRecord *witness, TEventCode code, const QString &caption) override
    {
        TEditWitnessForm form(f);
        // Only a result of 1 counts as accepted; any other value is reported as false.
        return form.EditWitness(witness, code, QColor(), caption) == 1;
    }
    // Ownership stays with the form; callers must not delete the result.
    IShellFileDialogs *FileDialogs() const override { return f->FileDialogs.get(); }
    // A handler set on the form takes precedence over the desktop's way of opening links, and its
    // result is passed on unchanged.
    bool OpenUrl(const QUrl &url) override { return f->OpenUrl ? f->OpenUrl(url) : OpenLinkWithDesktop(url); }

private:
    // Leaves the active page alone if the page is null or has no tab now. The caller must have
    // checked that Ribbon1 exists.
    void showIfThere(TQuorRibbonPage *page)
    {
        if (page && f->Ribbon1->HasTab(page)) f->Ribbon1->SetActivePage(page);
    }

    // Not owned; the form has to outlive this adapter.
    TMainForm *f;
};
} // namespace

// The caller owns the adapter, but not the form behind it.
std::unique_ptr<IMainWindow> NewMainFormWindow(TMainForm *form)
{
    return std::make_unique<TMainFormWindow>(form);
}
