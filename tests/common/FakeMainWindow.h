/*
 * Stands in for the application's main window, so that code asking for MainWindow() reaches an
 * object the test controls. A test sets the public function members first, runs the code, then
 * reads what was recorded. Requests for a window by kind are answered from a table that the test's
 * own function fills on demand. Many other calls append their name to one shared list, and some of
 * these then pass control to a function the test set. Without such a function the caller gets
 * null, false or an empty list.
 */
#pragma once

#include "controls/MainWindow.h"

#include <QHash>
#include <QStringList>

// A main window for window tests without the shell: it opens windows through
// Factory, keeps them by kind (or finds open ones through Find) and records the
// broadcasts it is given. Installed while it lives.
class TFakeMainWindow : public IMainWindow
{
public:
    TFakeMainWindow() { SetMainWindow(this); }
    ~TFakeMainWindow() override
    {
        // Another main window may have been installed since; clearing without this check would
        // uninstall that one.
        if (MainWindow() == this) SetMainWindow(nullptr);
    }

    // Asked only when Windows holds nothing for the kind. A null result is not stored, so the next
    // OpenWindow asks again.
    std::function<IShellWindow *(TShellWindowKind)> Factory;
    IShellFileDialogs *Dialogs = nullptr; // not owned
    // Consulted by Window but not by OpenWindow: for a kind known only here, OpenWindow still
    // calls Factory.
    std::function<IShellWindow *(TShellWindowKind)> Find;
    // The windows are not owned. An entry stays until WindowClosed is called for its window, so
    // that call has to come before the pointer goes stale.
    QHash<TShellWindowKind, IShellWindow *> Windows;
    QList<IShellWindow *> Repositories, Viewers;
    IShellWindow *LastMedium = nullptr;
    // "ShowObject", "SourceChanged", "EnableMenus" ... in the order they came.
    QStringList Calls;
    // One entry for each "ShowObject" in Calls, in the same order, so the second such entry
    // belongs to Shown[1].
    QList<TRecord *> Shown;
    TSelectIndividualFunc Chooser;
    std::function<void(TEvent *, bool, const QString &, TRecord *, bool)> EventEditor;

    QWidget *Widget() override { return nullptr; }
    IShellWindow *Window(TShellWindowKind kind) const override
    {
        // A missing kind gives null here, which leads on to Find.
        if (IShellWindow *w = Windows.value(kind)) return w;
        return Find ? Find(kind) : nullptr;
    }
    IShellWindow *OpenWindow(TShellWindowKind kind) override
    {
        if (IShellWindow *w = Windows.value(kind)) return w;
        IShellWindow *w = Factory ? Factory(kind) : nullptr;
        // Stored only after Factory has returned: a Window call made inside Factory for the same
        // kind does not find the new window in the table yet.
        if (w) Windows.insert(kind, w);
        return w;
    }
    void WindowClosed(IShellWindow *window) override
    {
        // The table is keyed by kind, so the window is searched by value and removed under every
        // kind it is stored for. erase returns the next valid iterator, which is why only the
        // other branch advances.
        for (auto it = Windows.begin(); it != Windows.end();)
            if (it.value() == window) it = Windows.erase(it);
            else ++it;
        Repositories.removeAll(window);
        Viewers.removeAll(window);
        // Keeps LastActiveMedium from handing out a window that has closed.
        if (LastMedium == window) LastMedium = nullptr;
    }
    QList<IShellWindow *> RepositoryEditors() const override { return Repositories; }
    void AddRepositoryEditor(IShellWindow *editor) override { Repositories.append(editor); }
    void AddMediumViewer(IShellWindow *viewer) override { Viewers.append(viewer); }
    IShellWindow *LastActiveMedium() const override { return LastMedium; }
    void SetLastActiveMedium(IShellWindow *viewer) override { LastMedium = viewer; }
    QMdiArea *WorkArea() const override { return nullptr; }

    void ShowObject(TRecord *obj) override
    {
        Calls.append(QStringLiteral("ShowObject"));
        Shown.append(obj);
    }
    void ShowObjectByUID(const QByteArray &) override { Calls.append(QStringLiteral("ShowObjectByUID")); }
    void PostShowObject(TRecord *) override { Calls.append(QStringLiteral("PostShowObject")); }
    void ShowEventEditor(TEvent *event, bool allowCodeChange, const QString &caption, TRecord *owner,
                         bool isNew) override
    {
        // Recorded before the function runs, so calls made from inside it come later: an
        // EventEditor that calls ShowObject leaves "ShowEventEditor", "ShowObject".
        Calls.append(QStringLiteral("ShowEventEditor"));
        if (EventEditor) EventEditor(event, allowCodeChange, caption, owner, isNew);
    }
    void ShowTaskCheckSettings(int) override { Calls.append(QStringLiteral("ShowTaskCheckSettings")); }

    // The broadcasts keep only their names; their arguments are dropped, so Calls tells how often
    // and in which order they came, not for which record.
    void NoteChanged(TRecord *) override { Calls.append(QStringLiteral("NoteChanged")); }
    void MediaChanged(TMultimedia *) override { Calls.append(QStringLiteral("MediaChanged")); }
    void SourceChanged(TRecord *) override { Calls.append(QStringLiteral("SourceChanged")); }
    void RepositoryChanged(TRecord *) override { Calls.append(QStringLiteral("RepositoryChanged")); }
    void CurrentIndiChanged() override { Calls.append(QStringLiteral("CurrentIndiChanged")); }
    void DataChangedForLayout() override { Calls.append(QStringLiteral("DataChangedForLayout")); }
    void BeforeIndiDelete(TIndividual *) override { Calls.append(QStringLiteral("BeforeIndiDelete")); }
    void AfterIndiDelete() override { Calls.append(QStringLiteral("AfterIndiDelete")); }

    void EnableMenus(bool) override { Calls.append(QStringLiteral("EnableMenus")); }
    void SetTitle() override { Calls.append(QStringLiteral("SetTitle")); }
    QIcon RibbonImage(int) const override { return {}; }
    QPixmap OutputKindPicture(int, int) override { return {}; }
    QAction *Action(const QString &) const override { return nullptr; }
    // This and the next call leave no trace in Calls, so a test cannot conclude from the list that
    // they were not made.
    void ShowRibbonPage(TRibbonPageKind) override {}
    void InvalidateRibbonWidth() override {}
    void LayoutGalleryChanged() override { Calls.append(QStringLiteral("LayoutGalleryChanged")); }

    QList<TOutputWindowView *> OutputWindows() const override { return {}; }
    void OutputWindowFreed(TOutputWindowView *) override {}
    void RemoveGraphForm(TOutputWindowView *) override {}
    bool AddBookmark(TGraphOutput *) override { return false; }

    TSelectIndividualFunc IndividualChooser() const override { return Chooser; }
    // Returns false with the individuals and event codes left as the caller passed them.
    bool SelectOutputParameters(int, QList<TIndividual *> &, TEventCodeSet &) override { return false; }
    void Message(const QString &, const QString &) override { Calls.append(QStringLiteral("Message")); }
    // The attachment windows: each call is recorded and handed to the function
    // when a test set one.
    std::function<QWidget *(TRecord *, const QString &)> NewNote;
    std::function<QWidget *(TNote *, const QString &)> EditNote;
    std::function<TSource *(QWidget *)> SourceChooser;
    std::function<TRepository *(QWidget *)> RepositoryChooser;
    std::function<void(TSource *, TSourceCit *)> SourceEditor;
    std::function<QList<TMultimedia *>(TRecordWithMMandNotes *, QWidget *)> MediumWizard;
    std::function<void(TMultimedia *)> MediumOpener;
    std::function<bool(TWitnessRecord *, TEventCode, const QString &)> WitnessDialog;
    QWidget *AddNewNote(TRecord *linkto, const QString &caption) override
    {
        Calls.append(QStringLiteral("AddNewNote"));
        return NewNote ? NewNote(linkto, caption) : nullptr;
    }
    QWidget *EditExistingNote(TNote *note, const QString &caption) override
    {
        Calls.append(QStringLiteral("EditExistingNote"));
        return EditNote ? EditNote(note, caption) : nullptr;
    }
    TSource *ChooseSource(QWidget *parent) override
    {
        Calls.append(QStringLiteral("ChooseSource"));
        return SourceChooser ? SourceChooser(parent) : nullptr;
    }
    TRepository *ChooseRepository(QWidget *parent) override
    {
        Calls.append(QStringLiteral("ChooseRepository"));
        return RepositoryChooser ? RepositoryChooser(parent) : nullptr;
    }
    void ShowSource(TSource *source, TSourceCit *cit) override
    {
        Calls.append(QStringLiteral("ShowSource"));
        if (SourceEditor) SourceEditor(source, cit);
    }
    QList<TMultimedia *> AddMediumWithWizard(TRecordWithMMandNotes *record, QWidget *parent) override
    {
        Calls.append(QStringLiteral("AddMediumWithWizard"));
        return MediumWizard ? MediumWizard(record, parent) : QList<TMultimedia *>();
    }
    void OpenMedium(TMultimedia *medium, QWidget *) override
    {
        Calls.append(QStringLiteral("OpenMedium"));
        // The parent widget is not handed on; MediumOpener gets the medium alone.
        if (MediumOpener) MediumOpener(medium);
    }
    bool EditWitness(TWitnessRecord *witness, TEventCode code, const QString &caption) override
    {
        Calls.append(QStringLiteral("EditWitness"));
        // Without a WitnessDialog the answer is false and the witness is left unchanged.
        return WitnessDialog ? WitnessDialog(witness, code, caption) : false;
    }
    IShellFileDialogs *FileDialogs() const override { return Dialogs; }
    // Starts nothing and records nothing; the caller is told that the address was not opened.
    bool OpenUrl(const QUrl &) override { return false; }
};
