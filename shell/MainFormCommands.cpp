// The main window's navigation, change notices, output, map and help commands.
#include "controls/LanguageTexts.h"
#include "controls/QuorRibbonGallery.h"
#include "platform/ZoltEvents.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "shell/MainForm.h"

#include "controls/SetupConfirm.h"
#include "shell/Updater.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace
{
// Graph types by number, as outputs and bookmarks store them.
enum : int {
    // Stored outputs and bookmarks carry these numbers, so existing values must not change.
    // SelectOutputParameters also tests them as ranges, which makes their order matter.
    gtPreview = 1,
    gtCousins = 7,
    gtRegister = 14,
    gtTopOfLineList = 17,
    gtMothersLineList = 19,
    gtEvents = 20,
    gtIndiPages = 21,
    gtFamilyGrouplist = 24,
    gtRelativesList = 25,
    gtAddressList = 26,
    gtBookOfAncestors = 35,
    gtBookOfDescendants = 36,
    gtBookOfPersons = 37,
};
} // namespace

// ------------------------------------------------------------------ windows

IShellWindow *TMainForm::OpenWindow(TShellWindowKind kind)
{
    // At most one window per kind is kept in FWindows. Null comes back without a factory or when
    // the factory makes none; a failure is not stored, so the next call tries again.
    if (IShellWindow *w = FWindows.value(kind)) return w;
    if (!WindowFactory) return nullptr;
    IShellWindow *w = WindowFactory(kind);
    if (w) FWindows.insert(kind, w);
    return w;
}

void TMainForm::CloseWindow(TShellWindowKind kind)
{
    // The entry is taken out before Close, so the map no longer names the window while it closes,
    // and a following OpenWindow makes a new one.
    if (IShellWindow *w = FWindows.take(kind)) w->Close();
}

void TMainForm::WindowClosed(IShellWindow *window)
{
    // The window is only compared by address and never called, so it may already be on its way
    // out. erase returns the next entry, hence the step forward only in the other branch.
    for (auto it = FWindows.begin(); it != FWindows.end();)
        if (it.value() == window) it = FWindows.erase(it);
        else ++it;
    MediumViewers.removeAll(window);
    RepositoryEditors.removeAll(window);
}

void TMainForm::BringToFront(IShellWindow *w)
{
    if (QWidget *widget = w ? w->Widget() : nullptr) PostMessageBringToFront(widget);
}

// ------------------------------------------------------------------ showing records

void TMainForm::ShowObject(TRecord *obj)
{
    // The casts decide which editor opens; a record of a type not tested here is ignored. The
    // editors come through OpenWindow and are reused, except for places and repositories.
    if (!obj) return;
    if (auto *fam = dynamic_cast<TFamily *>(obj)) {
        if (IShellWindow *w = OpenWindow(TShellWindowKind::PersonEditor)) {
            // The spouse shown with this partnership selected.
            TIndividual *spouse = fam->Husband ? fam->Husband : fam->wife;
            // The husband is preferred, the wife is the fallback. A family with neither still
            // opens the editor, with no person in it and no partnership selected.
            w->SetIndividual(spouse);
            if (spouse) w->ShowRecord(spouse, fam);
            BringToFront(w);
        }
    } else if (auto *indi = dynamic_cast<TIndividual *>(obj)) {
        if (IShellWindow *w = OpenWindow(TShellWindowKind::PersonEditor)) {
            w->SetIndividual(indi);
            BringToFront(w);
        }
    } else if (auto *loc = dynamic_cast<TLocation *>(obj)) {
        // A place always gets a fresh editor.
        CloseWindow(TShellWindowKind::PlaceEditor);
        // Because the old editor was closed just before, OpenWindow cannot hand it back and has to
        // ask the factory.
        if (IShellWindow *w = OpenWindow(TShellWindowKind::PlaceEditor)) {
            w->ShowRecord(loc);
            if (QWidget *widget = w->Widget()) {
                widget->show();
                widget->raise();
                widget->activateWindow();
            }
        }
    } else if (auto *repo = dynamic_cast<TRepository *>(obj)) {
        // Several repository editors may be open, one for each repository. They live in
        // RepositoryEditors instead of FWindows, so the factory is called directly and an editor
        // already showing this record is looked for first.
        for (IShellWindow *w : RepositoryEditors)
            if (w->EditedRecord() == repo) {
                BringToFront(w);
                return;
            }
        if (!WindowFactory) return;
        if (IShellWindow *w = WindowFactory(TShellWindowKind::RepositoryEditor)) {
            RepositoryEditors.append(w);
            w->ShowRecord(repo);
            BringToFront(w);
        }
    } else if (auto *cit = dynamic_cast<TSourceCit *>(obj)) {
        if (IShellWindow *w = OpenWindow(TShellWindowKind::SourceEditor)) {
            // A citation opens its source, with the citation passed along as the second record.
            w->ShowRecord(cit->source(), cit);
            BringToFront(w);
        }
    } else if (auto *src = dynamic_cast<TSource *>(obj)) {
        if (IShellWindow *w = OpenWindow(TShellWindowKind::SourceEditor)) {
            w->ShowRecord(src);
            BringToFront(w);
        }
    } else if (auto *task = dynamic_cast<TTask *>(obj)) {
        if (IShellWindow *w = OpenWindow(TShellWindowKind::TaskEditor)) {
            w->ShowRecord(task);
            BringToFront(w);
        }
    }
}

void TMainForm::PostShowObject(TRecord *obj)
{
    if (!obj) return;
    // The message carries a number and the reference waits in FShowRequests under it, so no bare
    // record address travels through the event queue, where the record could be deleted before its
    // turn.
    const qintptr key = ++FNextShowRequest;
    FShowRequests.insert(key, TRecordRef<TRecord>(obj));
    zolt::postMessage(this, zolt::ZoltEvent::ShowObject, 0, key);
}

void TMainForm::ShowObjectByUID(const QByteArray &uid)
{
    TFamTree *tree = CurrentTree();
    // Text shorter than 32 characters is ignored before the conversion. Persons are searched
    // before sources and the first match ends the search; no match shows nothing.
    if (!tree || uid.size() < 32) return;
    const TGedUID id = HexToUID(uid);
    for (TIndividual *p : tree->INDIviduals)
        if (p->HasUID(id)) return ShowObject(p);
    for (TSource *s : tree->SOURces)
        if (s->HasUID(id)) return ShowObject(s);
}

// ------------------------------------------------------------------ change notices

namespace
{
void tell(IShellWindow *w, unsigned parts, bool mustBeVisible = true)
{
    // Null is accepted, so callers can pass Window(kind) without testing it. Hidden windows are
    // skipped unless mustBeVisible is false, which is for windows that must be up to date even
    // while hidden.
    if (w && (!mustBeVisible || w->IsVisible())) w->Rebuild(parts);
}
} // namespace

void TMainForm::NoteChanged(TRecord *note)
{
    if (!note) return;
    using K = TShellWindowKind;
    tell(Window(K::NotesList), rbAll);
    tell(Window(K::PersonEditor), rbNotes);
    tell(Window(K::EventEditor), rbNotes);
    tell(Window(K::PlaceEditor), rbNotes);
    tell(Window(K::TaskEditor), rbAll);
    tell(Window(K::NameEditor), rbNotes);
    tell(Window(K::SourceEditor), rbNotes | rbCitationNotes);
    // The loop runs over a copy, because a window closing during its rebuild would be removed from
    // RepositoryEditors by WindowClosed.
    for (IShellWindow *w : QList<IShellWindow *>(RepositoryEditors)) tell(w, rbNotes, false);
}

void TMainForm::MediaChanged(TMultimedia *medium)
{
    using K = TShellWindowKind;
    // Viewers of this medium are closed, not rebuilt, and the copy is needed since WindowClosed
    // takes them out of MediumViewers. A null medium closes no viewer but still refreshes the
    // windows below, unlike the other change notices, which return at once.
    if (medium)
        for (IShellWindow *w : QList<IShellWindow *>(MediumViewers))
            if (w->Medium() == medium) w->Close();
    tell(Window(K::MediaList), rbAll);
    tell(Window(K::PersonEditor), rbMedia);
    tell(Window(K::EventEditor), rbMedia);
    tell(Window(K::PlaceEditor), rbMedia);
    tell(Window(K::SourceEditor), rbMedia | rbCitationMedia);
    if (IShellWindow *map = Window(K::Map); map && medium && map->IsVisible() && map->Medium() == medium)
        map->StopMediumLocation();
}

void TMainForm::SourceChanged(TRecord *source)
{
    if (!source) return;
    using K = TShellWindowKind;
    tell(Window(K::PersonEditor), rbSources);
    tell(Window(K::SourceEditor), rbAll);
    tell(Window(K::EventEditor), rbCitations);
    tell(Window(K::PlaceEditor), rbCitations);
    // The sources list and the name editor are rebuilt even while hidden; the four editors above
    // only when visible.
    tell(Window(K::SourcesList), rbSources, false);
    tell(Window(K::NameEditor), rbSources, false);
}

void TMainForm::RepositoryChanged(TRecord *repository)
{
    if (!repository) return;
    tell(Window(TShellWindowKind::SourceEditor), rbAll);
    tell(Window(TShellWindowKind::TaskEditor), rbAll);
}

void TMainForm::CurrentIndiChanged()
{
    // Without a person editor the output windows are told null, so they do not keep the former
    // selection as the current person.
    IShellWindow *editor = Window(TShellWindowKind::PersonEditor);
    TIndividual *indi = editor ? editor->Individual() : nullptr;
    for (TOutputWindowView *g : QList<TOutputWindowView *>(GraphList)) g->SelectIndividual(indi);
    tell(Window(TShellWindowKind::Status), rbAll, false);
}

void TMainForm::DataChangedForLayout()
{
    // A copy again: applying changes can close an output window and so shorten GraphList.
    for (TOutputWindowView *g : QList<TOutputWindowView *>(GraphList)) g->ApplyChanges();
}

void TMainForm::BeforeIndiDelete(TIndividual *indi)
{
    // Has to run while the person still exists, since it reads the marriages and compares the
    // pointer with what the windows show. EditDeleteIndiExecute calls it directly before the
    // delete.
    if (!indi) return;
    using K = TShellWindowKind;
    if (IShellWindow *w = Window(K::PersonEditor)) {
        // Pending input is written back even if the editor shows somebody else, and before the
        // editor may be closed.
        w->WriteBack();
        if (w->Individual() == indi) CloseWindow(K::PersonEditor);
    }
    if (IShellWindow *w = Window(K::EventEditor); w && w->EditedRecord() == indi) CloseWindow(K::EventEditor);
    for (int i = 0; i < indi->MarriageCount(); ++i) {
        // Asked anew for each marriage, because the round before may have closed the event editor;
        // a pointer fetched once outside the loop could be stale. With no editor left the loop
        // ends.
        IShellWindow *w = Window(K::EventEditor);
        if (!w) break;
        if (TFamily *fam = indi->GetMarriage(i); fam && w->EditedRecord() == fam) CloseWindow(K::EventEditor);
    }
    // Output windows follow the person's end themselves: built again, or closed
    // when it was their start person.
    BeforeIndiDeleteBookmarks(indi);
    // The tree must not keep a pointer to a person about to be deleted.
    if (TFamTree *tree = CurrentTree(); tree && tree->HomeIndividual == indi) tree->SetHomeIndividual(nullptr);
    // The duplicate windows must never offer the person again.
    if (IShellWindow *w = Window(K::MergeAuto)) w->PersonDeleted(indi);
    if (IShellWindow *w = Window(K::MergeManual)) w->PersonDeleted(indi);
}

void TMainForm::AfterIndiDelete()
{
    using K = TShellWindowKind;
    // Counterpart of BeforeIndiDelete, run once the person is gone. These lists are rebuilt even
    // when hidden, so none of them shows the deleted person when it reappears.
    for (K kind : {K::PlacesList, K::NotesList, K::MediaList, K::TaskList}) tell(Window(kind), rbAll, false);
    // The value lists list persons; the deleted one must leave them.
    for (int mode = 1; mode <= 12; ++mode) tell(Window(ValueListKind(mode)), rbAll, false);
    // Setting the same person again makes the editor read the record anew, as relatives may have
    // changed.
    if (IShellWindow *w = Window(K::PersonEditor)) w->SetIndividual(w->Individual());
    // Counting down by index lets a window leave GraphList while it applies the change: if number
    // 3 goes, numbers 2 to 0 keep their places.
    for (int k = int(GraphList.size()) - 1; k >= 0; --k) GraphList[k]->ApplyChanges();
}

// ------------------------------------------------------------------ Start page

void TMainForm::EditNewIndiExecute()
{
    if (!SelectIndividual) return;
    // A cancelled chooser gives no value and an empty choice gives an empty list; both end the
    // command before menus or editor are touched.
    const std::optional<QList<TIndividual *>> chosen =
        SelectIndividual(TChooserRequest{TChooserMode::New, false, GetText(5010), {}});
    if (!chosen || chosen->isEmpty()) return;
    EnableMenus(false);
    if (IShellWindow *w = OpenWindow(TShellWindowKind::PersonEditor)) {
        w->SetIndividual(chosen->first());
        if (QWidget *widget = w->Widget()) widget->show();
    }
}

void TMainForm::EditEditIndiExecute()
{
    if (!SelectIndividual) return;
    TChooserRequest request{TChooserMode::Select, false, GetText(5010), {}};
    if (IShellWindow *w = Window(TShellWindowKind::PersonEditor)) {
        // Written back before the chooser opens, so that it works with the records as just edited.
        // The editor's person, if there is one, is preselected.
        w->WriteBack();
        if (w->Individual()) request.preselect.append(w->Individual());
    }
    const std::optional<QList<TIndividual *>> chosen = SelectIndividual(request);
    if (chosen && !chosen->isEmpty()) ShowObject(chosen->first());
}

void TMainForm::EditDeleteIndiExecute()
{
    if (!SelectIndividual) return;
    TChooserRequest request{TChooserMode::Select, true, GetText(5010), {}};
    if (IShellWindow *w = Window(TShellWindowKind::PersonEditor)) {
        w->WriteBack();
        if (w->Individual()) request.preselect.append(w->Individual());
    }
    const std::optional<QList<TIndividual *>> chosen = SelectIndividual(request);
    if (!chosen || chosen->isEmpty()) return;
    // The name is passed only for a single person; for several it stays empty and the question has
    // just the count.
    const QString name = chosen->size() == 1 ? chosen->first()->namefirstlast() : QString();
    // Without the question callback nothing is deleted.
    if (AskDeleteIndividuals && AskDeleteIndividuals(name, int(chosen->size()))) {
        for (TIndividual *p : *chosen) {
            // The order is fixed for each person: windows and bookmarks let go first, then the
            // record is deleted, then the lists are rebuilt without it. The pointer must not be
            // used after the delete.
            BeforeIndiDelete(p);
            delete p;
            AfterIndiDelete();
        }
    }
    EnableMenus(false);
}

void TMainForm::EditTaskCheckNowExecute()
{
    TFamTree *tree = CurrentTree();
    TTaskCheckRunner *checks = TaskCheckRunner();
    if (!tree || !checks) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The count before the run gives the number added: 12 tasks before and 15 after make 3, shown
    // with text 8432. If the tree reports no new tasks the number is 0, whatever the counts say.
    const int before = tree->TASKs.Count();
    checks->RunForTree(tree);
    const int added = tree->hasnewtasks ? tree->TASKs.Count() - before : 0;
    QString text = GetText(added == 0 ? 8430 : added == 1 ? 8431 : 8432);
    text.replace(text.indexOf(QStringLiteral("%N%")), text.contains(QStringLiteral("%N%")) ? 3 : 0,
                 QString::number(added));
    // Restored before the message, or the wait cursor would stay over the dialog.
    QApplication::restoreOverrideCursor();
    Prompts.message(text, QStringLiteral("Zolt!"));
}

// ------------------------------------------------------------------ outputs

int TMainForm::OutputActionTextId(const QString &action)
{
    // The leading colons pick the free function; without them the method would call itself without
    // end.
    return ::OutputActionTextId(action);
}

bool TMainForm::SelectOutputParameters(int graphType, QList<TIndividual *> &persons, TEventCodeSet &eventCodes)
{
    // Both results are emptied first, and each return of false leaves them empty, so a caller
    // never sees half a selection.
    eventCodes.reset();
    persons.clear();
    TFamTree *tree = CurrentTree();
    TIndividual *start = nullptr;
    // An open person editor decides even if it holds no person; the home person is used only when
    // there is no editor.
    if (IShellWindow *w = Window(TShellWindowKind::PersonEditor)) start = w->Individual();
    else if (tree) start = tree->HomeIndividual;
    const int gt = graphType;
    auto choose = [&](bool several, const QString &caption, TIndividual *preselect) {
        TChooserRequest request{TChooserMode::Select, several, caption, {}};
        if (preselect) request.preselect.append(preselect);
        return SelectIndividual ? SelectIndividual(request) : std::nullopt;
    };
    // One person is asked for at types 1 to 14, 17 to 19, 25, 35 and 36, several at 21 to 24 and
    // 37. A type in neither group, such as 15 or 30, returns true with empty results and no
    // dialog.
    const bool onePerson = (gt >= gtPreview && gt <= gtRegister) || (gt >= gtTopOfLineList && gt <= gtMothersLineList) ||
                           gt == gtRelativesList || gt == gtBookOfAncestors || gt == gtBookOfDescendants;
    const bool severalPersons = (gt >= gtIndiPages && gt <= gtFamilyGrouplist) || gt == gtBookOfPersons;
    if (onePerson) {
        const auto first = choose(false, GetText(5010), start);
        if (!first || first->isEmpty()) return false;
        persons.append(first->first());
        if (gt == gtCousins) {
            // Cousins need two persons, and their order in the list is the order of asking.
            // Cancelling the second question also discards the first answer.
            const auto second = choose(false, QStringLiteral("Person #2"), persons.first());
            if (!second || second->isEmpty()) {
                persons.clear();
                return false;
            }
            persons.append(second->first());
        }
    } else if (severalPersons || gt == gtAddressList) {
        // The address list uses the same chooser but keeps its full list: only the other types
        // have a choice of everybody turned into an empty list below.
        const auto chosen = choose(true, GetText(5010), start);
        if (!chosen || chosen->isEmpty()) return false;
        persons = *chosen;
        // All persons of the tree: an empty list means all to the output.
        if (severalPersons && tree && persons.size() == tree->INDIviduals.size()) persons.clear();
    }
    if (gt == gtEvents) {
        // For events the limits dialog supplies both the codes and the persons, starting with
        // evOCCU set. No chooser ran before it, so no earlier choice is overwritten.
        if (!GenerationLimits) return false;
        TEventCodeSet preset;
        preset.set(evOCCU);
        const std::optional<TGenerationLimitsResult> r = GenerationLimits(graphType, preset);
        if (!r) return false;
        eventCodes = r->eventCodes;
        persons = r->persons;
    }
    return true;
}

TOutputWindowView *TMainForm::CurrentGraph() const
{
    QWidget *active = nullptr;
    // The active subwindow counts only if its widget belongs to an output window. With another
    // kind of window in front, the last active output is used instead.
    if (QMdiSubWindow *sub = MdiArea ? MdiArea->activeSubWindow() : nullptr) active = sub->widget();
    if (active)
        for (TOutputWindowView *g : GraphList)
            if (g->Widget() == active) return g;
    // The pointer may be older than the list, so it is looked up by address in GraphList before it
    // is returned.
    if (LastActiveGraphForm && GraphList.contains(LastActiveGraphForm)) return LastActiveGraphForm;
    return nullptr;
}

// ------------------------------------------------------------------ map and help

void TMainForm::SetDefaultMapType(int mapType)
{
    DefaultMapType = mapType;
    // The position in this array is the map type: 0, 1 or 2. A value outside that range checks
    // none of the three, though DefaultMapType still takes it.
    const char *names[] = {"MapStandard", "MapStandardPlusGrid", "MapOSM"};
    for (int i = 0; i < 3; ++i)
        if (QAction *a = Action(QLatin1String(names[i]))) {
            // An action can show a check mark only once it is checkable, so this comes first.
            a->setCheckable(true);
            a->setChecked(i == mapType);
        }
}

void TMainForm::MapSetStandardExecute()
{
    // -1 stands for no gallery or no chosen entry and leaves the map type alone.
    const int index = MapGallery ? MapGallery->PopupMenuItemIndex() : -1;
    if (index >= 0) SetDefaultMapType(index);
}

bool TMainForm::AppHelp(int command, qintptr data, bool &callHelp)
{
    Q_UNUSED(data);
    // Each path returns true with callHelp false, so the request counts as dealt with here,
    // including commands other than 3.
    callHelp = false;
    if (command != 3) return true;
    // "2.2.0" and "2.2.0 beta" both give "2-2".
    QString version = ProgramVersion;
    // For "2.2.0" the dots are at 1 and 3: cutting at 3 leaves "2.2", and position 1 becomes the
    // hyphen. "3.1" has no second dot and gives "3-1"; "4" stays as it is.
    const qsizetype first = version.indexOf(QLatin1Char('.'));
    const qsizetype second = first >= 0 ? version.indexOf(QLatin1Char('.'), first + 1) : -1;
    if (second >= 0) version.truncate(second);
    if (first >= 0) version[first] = QLatin1Char('-');
    // The language name may come from a language file: it only picks a file
    // inside the manual folders.
    const bool ownAllowed = !LanguageName.contains(u'/') && !LanguageName.contains(u'\\') &&
                            !LanguageName.contains(QStringLiteral(".."));
    // With language "English" and version "2-2" this is zolt-English-2-2.pdf. Both values go in
    // with one arg call, so a percent sign in the language name is not taken for a placeholder.
    const QString own = QStringLiteral("zolt-%1-%2.pdf").arg(LanguageName, version);

    QString manual;
    QStringList found;
    for (const QString &folder : std::as_const(ManualFolders)) {
        const QDir dir(folder);
        if (folder.isEmpty() || !dir.exists()) continue;
        // The first folder with a matching file wins. Its canonical path must lie directly in that
        // folder, so a link leading elsewhere is not taken as the own manual. Later folders are
        // still read, to complete the list of other manuals.
        const QFileInfo ownFile(dir.filePath(own));
        if (manual.isEmpty() && ownAllowed && ownFile.isFile() &&
            QFileInfo(ownFile.canonicalFilePath()).absolutePath() == dir.canonicalPath())
            manual = dir.filePath(own);
        for (const QString &f : dir.entryList({QStringLiteral("zolt-*.pdf")}, QDir::Files, QDir::Name))
            found.append(dir.filePath(f));
    }
    if (manual.isEmpty()) {
        // Without the own manual, a single other one is opened unasked and several are offered for
        // choice. With none, the user gets the searched folders or, if an update server is set up,
        // the offer to download.
        if (found.size() == 1) manual = found.first();
        else if (found.size() > 1 && ChooseManual) manual = ChooseManual(found);
        else if (found.isEmpty() && !UpdaterConfigured())
            // Without an update server there is nothing to offer.
            Prompts.message(GetText(36681) + u'\n' + ManualFolders.join(QLatin1Char('\n')),
                            QStringLiteral("Zolt!"));
        else if (found.isEmpty() && ConfirmManualDownload())
            HelpDownloadExecute();
    }
    // Also reached after a download was started or a choice was cancelled; a downloaded manual is
    // not opened by this call.
    if (manual.isEmpty()) return true;
    // The desktop may tell only later that it has no program for PDF files.
    const auto noViewer = [form = QPointer<TMainForm>(this), manual] {
        // The callback may run after this method has returned and even after the window is gone.
        // QPointer turns null in that case, and the path is held as a copy.
        if (form)
            form->Prompts.message(GetText(36601) + QDir::toNativeSeparators(manual) + u'\n' + GetText(36682),
                                  GetText(36602));
    };
    // With no desktop service the callback is called at once, so the user still learns where the
    // manual lies.
    if (Desktop) Desktop->Open(manual, noViewer);
    else noViewer();
    return true;
}
