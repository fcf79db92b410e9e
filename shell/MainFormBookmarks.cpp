// The main window's bookmarks: loaded and saved with the tree, their menu entries
// and the commands that edit them.
#include "output/Bookmarks.h"

#include "controls/LanguageTexts.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "shell/BookmarksForms.h"
#include "shell/MainForm.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenu>

namespace
{
Q_LOGGING_CATEGORY(lcShellBookmarks, "zolt.shell.bookmarks")

// The output menu a bookmark is listed in (0 charts, 1 lists, 2 books), -1 for none.
int bookmarkMenu(const TBookmark *b)
{
    // The result is the slot in FOutputMenus as well: graphtype 7 gives 0, 14 gives 1, and an
    // output bookmark with 35 falls through to -1. A null pointer fails both casts and gives -1
    // too.
    if (dynamic_cast<const TGraphBookBookmark *>(b)) return 2;
    if (auto *o = dynamic_cast<const TGraphOutputBookmark *>(b)) {
        if (o->graphtype >= 1 && o->graphtype <= 9) return 0;
        if (o->graphtype >= 10 && o->graphtype <= 34) return 1;
    }
    return -1;
}

// Takes the person out of a bookmark's start persons; true when the list held the
// person and is now empty.
bool dropPerson(TGraphOutputBookmark *b, TIndividual *indi)
{
    // removeAll also takes out repeated entries, so a list holding the person twice becomes empty
    // in one call. A list that was empty before gives false, because nothing was removed; such a
    // bookmark stays.
    return b->graphindis && b->graphindis->removeAll(indi) > 0 && b->graphindis->isEmpty();
}
} // namespace

void TBookmarksDeleter::operator()(TBookmarks *bookmarks) const
{
    // Deleting needs the complete class, which output/Bookmarks.h supplies here.
    delete bookmarks;
}

TBookmarks *NewBookmarkList()
{
    return new TBookmarks();
}

void TMainForm::ClearBookmarks()
{
    // List and unreadable mark go together; a mark left over from the previous tree would steer a
    // later save of the same file.
    Bookmarks->Clear();
    FUnreadableBookmarks.clear();
}

void TMainForm::LoadBookmarks(const QString &gedFile)
{
    // A missing file is no failure: the list and the unreadable mark stay as they were. The list
    // is not emptied here, so a caller that wants a fresh start calls ClearBookmarks first.
    const QString file = BookmarkFileName(gedFile);
    if (!QFileInfo::exists(file)) return;
    QString why;
    if (!Bookmarks->LoadFromXMLfile(file, &why)) {
        // The file stays as it is: a save must not replace it by an empty list.
        FUnreadableBookmarks = file;
        qCWarning(lcShellBookmarks).noquote() << "Bookmarks not loaded:" << why;
    }
}

bool TMainForm::SaveBookmarks(const QString &gedFile)
{
    const QString file = BookmarkFileName(gedFile);
    // QFileInfo compares the files meant, not the spelling of the paths. Saving under another name
    // passes this block by and writes normally, leaving the unreadable file and its mark alone.
    if (!FUnreadableBookmarks.isEmpty() && QFileInfo(file) == QFileInfo(FUnreadableBookmarks)) {
        if (Bookmarks->Count() == 0) {
            qCInfo(lcShellBookmarks).noquote() << "Unreadable bookmarks file left as it was:" << file;
            return true;
        }
        // New bookmarks are worth writing; the old file is kept beside them.
        const QString aside = file + QStringLiteral(".unreadable");
        // QFile::rename does not overwrite, so an earlier set-aside file has to go first. Just the
        // latest unreadable file is therefore kept.
        QFile::remove(aside);
        if (!QFile::rename(file, aside)) {
            Prompts.message(GetText(36604) + file + QStringLiteral("\n") +
                                QStringLiteral("The unreadable bookmarks file could not be renamed."),
                            GetText(36602));
            return false;
        }
        qCWarning(lcShellBookmarks).noquote() << "Unreadable bookmarks file kept as" << aside;
        // Cleared once the rename has worked and before the write: if the write fails, the old
        // content is already aside and the next save must not try to move it again.
        FUnreadableBookmarks.clear();
    }
    QString why;
    if (!Bookmarks->SaveToXMLfile(file, &why)) {
        Prompts.message(GetText(36604) + file + QStringLiteral("\n") + why,
                        GetText(36602));
        return false;
    }
    return true;
}

void TMainForm::BookmarksChanged()
{
    EnableMenus(false);
}

void TMainForm::BookmarkExecute(int index)
{
    // The index was fixed when the menu was built, so it is checked against the present list.
    // AddGraphFromBookmark may be unset, in which case nothing is made.
    if (index < 0 || index >= Bookmarks->Count() || !AddGraphFromBookmark) return;
    AddGraphFromBookmark(*Bookmarks->Items(index));
}

void TMainForm::ShowBookmarksForm(int category)
{
    // The dialog works on the list itself through the reference, not on a result handed back at
    // the end. Since exec blocks, the list and this window have to last until it returns.
    TBookmarksForm form(*Bookmarks, [] { return ConfirmDeleteBookmark(); }, [this] { BookmarksChanged(); }, this);
    form.Category = TBookmarkCategory(category);
    form.exec();
}

void TMainForm::OutputChartBookmarksExecute()
{
    ShowBookmarksForm(bmCharts);
}

void TMainForm::OutputListBookmarksExecute()
{
    ShowBookmarksForm(bmReports);
}

void TMainForm::OutputBookBookmarksExecute()
{
    ShowBookmarksForm(bmBooks);
}

bool TMainForm::AddBookmark(TGraphOutput *output)
{
    if (!output || !CurrentTree()) return false;
    TBookmarkAddForm form(*Bookmarks, output, [] { return ConfirmOverwriteBookmark(); },
                          [this] { BookmarksChanged(); }, this);
    return form.exec() == QDialog::Accepted;
}

void TMainForm::BuildBookmarkMenus(QMenu *charts, QMenu *lists, QMenu *books)
{
    // The three arrays run in parallel: slot 0 charts, 1 lists, 2 books, the same numbers
    // bookmarkMenu returns. Changing the order in one means changing it in all, and in
    // RebuildBookmarkMenus.
    const char *const edit[] = {"OutputChartBookmarks", "OutputListBookmarks", "OutputBookBookmarks"};
    void (TMainForm::*const handler[])() = {&TMainForm::OutputChartBookmarksExecute,
                                             &TMainForm::OutputListBookmarksExecute,
                                             &TMainForm::OutputBookBookmarksExecute};
    QMenu *menus[] = {charts, lists, books};
    for (int m = 0; m < 3; ++m) {
        FOutputMenus[m] = menus[m];
        // Header and edit entry are added hidden and before the bookmarks, which
        // RebuildBookmarkMenus later appends below them.
        FFavoritesHeaders[m] = menus[m]->addSection(GetText(1600));
        FFavoritesHeaders[m]->setVisible(false);
        QAction *a = Action(QLatin1String(edit[m]));
        a->setVisible(false);
        menus[m]->addAction(a);
        connect(a, &QAction::triggered, this, handler[m]);
    }
}

void TMainForm::RebuildBookmarkMenus()
{
    // The slots are filled together by BuildBookmarkMenus, so an empty first one means there are
    // no menus yet.
    if (!FOutputMenus[0]) return;
    const char *const edit[] = {"OutputChartBookmarks", "OutputListBookmarks", "OutputBookBookmarks"};
    for (QAction *a : std::as_const(BookmarkActions)) {
        // Which menu holds the action is not recorded, so it is taken out of all three; removing
        // it where it is absent does nothing.
        for (QMenu *m : FOutputMenus) m->removeAction(a);
        delete a;
    }
    BookmarkActions.clear();
    bool shown[3] = {false, false, false};
    for (int i = 0; i < Bookmarks->Count(); ++i) {
        const TBookmark *b = Bookmarks->Items(i);
        auto *a = new QAction(b->caption, this);
        // The tag and the handler below both hold the list position. After bookmarks are added,
        // removed or reordered the menus must be rebuilt, or an entry would start another
        // bookmark.
        a->setProperty("Tag", i);
        // Making the output is the output window's part.
        a->setEnabled(bool(AddGraphFromBookmark));
        connect(a, &QAction::triggered, this, [this, i] { BookmarkExecute(i); });
        BookmarkActions.append(a);
        const int m = bookmarkMenu(b);
        // The action was appended before this test, so BookmarkActions stays in step with the
        // list: entry 4 belongs to bookmark 4 even if bookmark 2 is in no menu.
        if (m < 0) continue;
        FOutputMenus[m]->addAction(a);
        shown[m] = true;
    }
    for (int m = 0; m < 3; ++m) {
        FFavoritesHeaders[m]->setVisible(shown[m]);
        Action(QLatin1String(edit[m]))->setVisible(shown[m]);
    }
}

void TMainForm::BeforeIndiDeleteBookmarks(TIndividual *indi)
{
    // Each bookmark once; one whose start persons were only this person goes, and
    // so does a book of which a section lost its last start person.
    std::vector<TBookmark *> gone;
    // Bookmarks to go are only collected here; deleting inside the loop would shift the later
    // positions and skip some.
    for (int i = 0; i < Bookmarks->Count(); ++i) {
        TBookmark *b = Bookmarks->Items(i);
        bool drop = false;
        // For a book, dropPerson stands before "|| drop" so that it runs for each section. The
        // other way round, the short circuit would leave the person in the sections after the
        // first emptied one.
        if (auto *o = dynamic_cast<TGraphOutputBookmark *>(b)) drop = dropPerson(o, indi);
        else if (auto *book = dynamic_cast<TGraphBookBookmark *>(b))
            for (const auto &section : book->items) drop = dropPerson(section.get(), indi) || drop;
        if (drop) gone.push_back(b);
    }
    for (TBookmark *b : gone) Bookmarks->Delete(b);
}
