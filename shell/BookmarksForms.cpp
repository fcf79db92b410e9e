/*
 * Runs two dialogs over one bookmark collection: one lists the bookmarks in three tabs to rename
 * or delete them, the other names a new bookmark made from a graph output. The list dialog fills
 * its rows from the collection each time it is shown, and each row carries a pointer back to its
 * bookmark. Renames and deletions start from a row and are carried to the collection through that
 * pointer. After a change the tree is marked modified and the caller's changed callback runs, if
 * there is one. Asking the user is also left to callbacks, and without one the step goes ahead
 * unasked.
 */
#include "shell/BookmarksForms.h"

#include "model/ShellServices.h"
#include "output/Bookmarks.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/LanguageTexts.h"
#include "controls/PlainText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// The item data role that holds a row's bookmark as a plain pointer. The row does not own it:
// deleting a row leaves the bookmark in the collection, and the other way round.
constexpr int BookmarkPtrRole = Qt::UserRole + 1;

// Texts of the two dialogs.
constexpr int txBookmarks = 30500;
constexpr int txCharts = 30501;
constexpr int txLists = 30502;
constexpr int txBooks = 30503;
constexpr int txClose = 30504;
constexpr int txBookmark = 30505;
constexpr int txBookmarkName = 30506;
constexpr int txOK = 30507;
constexpr int txRename = 3171;
constexpr int txDelete = 3632;
constexpr int txBook = 9302;

QPushButton *tagged(QPushButton *b, const char *name, int tag)
{
    b->setObjectName(QLatin1String(name));
    b->setProperty("Tag", tag);
    b->setText(GetText(tag));
    return b;
}

QAction *action(QObject *owner, const char *name, int tag)
{
    auto *a = new QAction(GetText(tag), owner);
    a->setObjectName(QLatin1String(name));
    a->setProperty("Tag", tag);
    return a;
}

} // namespace

TBookmarksForm::TBookmarksForm(TBookmarks &bookmarks, std::function<bool()> confirmDelete,
                               std::function<void()> changed, QWidget *parent)
    : QDialog(parent), FBookmarks(bookmarks), FConfirmDelete(std::move(confirmDelete)), FChanged(std::move(changed))
{
    setObjectName(QStringLiteral("BookmarksForm"));
    setProperty("Tag", txBookmarks);
    setWindowTitle(PlainWindowTitle(GetText(txBookmarks)));

    Tab = new QTabWidget(this);
    Tab->setObjectName(QStringLiteral("Tab"));
    // The references bind to the form's own member pointers, so assigning p.page, p.list, p.rename
    // or p.del in the loop sets ChartsTab, ListCharts and the rest. The members hold nothing
    // usable until the loop has run, so the connections to the buttons must come after it.
    struct Page {
        QWidget *&page;
        const char *name;
        int tag;
        QListWidget *&list;
        const char *listName;
        QPushButton *&rename;
        const char *renameName;
        QPushButton *&del;
        const char *delName;
    } pages[] = {
        {ChartsTab, "ChartsTab", txCharts, ListCharts, "ListCharts", ButtonChartRename, "ButtonChartRename",
         ButtonChartDelete, "ButtonChartDelete"},
        {ListsTab, "ListsTab", txLists, ListReports, "ListReports", ButtonReportRename, "ButtonReportRename",
         ButtonReportDelete, "ButtonReportDelete"},
        {BooksTab, "BooksTab", txBooks, ListBooks, "ListBooks", ButtonBookRename, "ButtonBookRename",
         ButtonBookDelete, "ButtonBookDelete"},
    };
    for (Page &p : pages) {
        p.page = new QWidget(Tab);
        p.page->setObjectName(QLatin1String(p.name));
        p.page->setProperty("Tag", p.tag);
        p.list = new QListWidget(p.page);
        p.list->setObjectName(QLatin1String(p.listName));
        // Only the platform's edit key or a call to editItem opens the editor; a double click does
        // not.
        p.list->setEditTriggers(QAbstractItemView::EditKeyPressed);
        p.rename = tagged(new QPushButton(p.page), p.renameName, txRename);
        p.del = tagged(new QPushButton(p.page), p.delName, txDelete);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(p.rename);
        buttons->addWidget(p.del);
        buttons->addStretch();
        auto *row = new QHBoxLayout(p.page);
        row->addWidget(p.list, 1);
        row->addLayout(buttons);
        Tab->addTab(p.page, GetText(p.tag));
        connect(p.list, &QListWidget::itemSelectionChanged, this, &TBookmarksForm::EnableButtons);
        connect(p.list, &QListWidget::itemClicked, this, &TBookmarksForm::EnableButtons);
        connect(p.list, &QListWidget::itemChanged, this, &TBookmarksForm::itemEdited);
    }

    // The rename on the books tab has no action of its own, so its button is connected straight to
    // its handler further down. The other five buttons trigger actions.
    ChartRename = action(this, "ChartRename", txRename);
    ChartDelete = action(this, "ChartDelete", txDelete);
    ListRename = action(this, "ListRename", txRename);
    ListDelete = action(this, "ListDelete", txDelete);
    BookDelete = action(this, "BookDelete", txDelete);
    connect(ChartRename, &QAction::triggered, this, &TBookmarksForm::ChartRenameExecute);
    connect(ChartDelete, &QAction::triggered, this, &TBookmarksForm::ChartDeleteExecute);
    connect(ListRename, &QAction::triggered, this, &TBookmarksForm::ListRenameExecute);
    connect(ListDelete, &QAction::triggered, this, &TBookmarksForm::ListDeleteExecute);
    connect(BookDelete, &QAction::triggered, this, &TBookmarksForm::BookDeleteExecute);
    // The buttons run their actions.
    connect(ButtonChartRename, &QPushButton::clicked, ChartRename, &QAction::trigger);
    connect(ButtonChartDelete, &QPushButton::clicked, ChartDelete, &QAction::trigger);
    connect(ButtonReportRename, &QPushButton::clicked, ListRename, &QAction::trigger);
    connect(ButtonReportDelete, &QPushButton::clicked, ListDelete, &QAction::trigger);
    connect(ButtonBookRename, &QPushButton::clicked, this, &TBookmarksForm::ButtonBookRenameClick);
    connect(ButtonBookDelete, &QPushButton::clicked, BookDelete, &QAction::trigger);

    CloseButton = tagged(new QPushButton(this), "CloseButton", txClose);
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &TBookmarksForm::CloseButtonClick);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(CloseButton);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Tab, 1);
    main->addLayout(bottom);
    resize(440, 320);

    setup = true;
    TranslateForm(this);
    setup = false;
    // The lists are still empty here, so this disables all the rename and delete buttons and
    // actions until a row is selected.
    EnableButtons();
    RestoreFormDimensions(QStringLiteral("Bookmarks"), this);
}

// The pointer was stored as a void pointer made from a TBookmark pointer, and must be cast back to
// exactly that type. Gives null for a null item and for an item without the role.
TBookmark *TBookmarksForm::ItemBookmark(const QListWidgetItem *item)
{
    return item ? static_cast<TBookmark *>(item->data(BookmarkPtrRole).value<void *>()) : nullptr;
}

void TBookmarksForm::showEvent(QShowEvent *event)
{
    setFont(DialogFont());
    // The numbers follow the order of the pages table: 0 charts, 1 lists, 2 books. A category
    // other than the reports and books ones opens on the charts.
    Tab->setCurrentIndex(Category == bmReports ? 1 : Category == bmBooks ? 2 : 0);
    SetupBookmarks();
    QDialog::showEvent(event);
}

void TBookmarksForm::SetupBookmarks()
{
    // An item made with its list as parent is already in the list, so setFlags and setData below
    // emit itemChanged. The flag makes itemEdited ignore these signals, which are not the user's
    // edits.
    FFilling = true;
    ListCharts->clear();
    ListReports->clear();
    ListBooks->clear();
    for (int i = 0; i < FBookmarks.Count(); ++i) {
        TBookmark *b = FBookmarks.Items(i);
        QListWidget *list = nullptr;
        // Tested first, so a bookmark of a book goes to the books list without its graphtype being
        // looked at.
        if (dynamic_cast<TGraphBookBookmark *>(b)) {
            list = ListBooks;
        } else if (auto *o = dynamic_cast<TGraphOutputBookmark *>(b)) {
            // Both ranges include their ends and rely on the order of the graph type values. A
            // type outside both gets no list: the bookmark stays in the collection but has no row
            // here.
            if (o->graphtype >= gtPreview && o->graphtype <= gtAncestorsFan)
                list = ListCharts;
            else if (o->graphtype >= gtAncestorsList && o->graphtype <= gtUserDefinedPage)
                list = ListReports;
        }
        if (!list) continue;
        auto *item = new QListWidgetItem(b->caption, list);
        // List items are not editable by default, and editItem would open no editor without this
        // flag.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setData(BookmarkPtrRole, QVariant::fromValue(static_cast<void *>(b)));
    }
    FFilling = false;
    EnableButtons();
}

// A list can keep a current row after that row was deselected, so both are required. Buttons and
// actions are switched together because a disabled action ignores the trigger from its button.
void TBookmarksForm::EnableButtons()
{
    const bool charts = ListCharts->currentItem() && ListCharts->currentItem()->isSelected();
    const bool lists = ListReports->currentItem() && ListReports->currentItem()->isSelected();
    const bool books = ListBooks->currentItem() && ListBooks->currentItem()->isSelected();
    ButtonChartRename->setEnabled(charts);
    ButtonChartDelete->setEnabled(charts);
    ChartRename->setEnabled(charts);
    ChartDelete->setEnabled(charts);
    ButtonReportRename->setEnabled(lists);
    ButtonReportDelete->setEnabled(lists);
    ListRename->setEnabled(lists);
    ListDelete->setEnabled(lists);
    ButtonBookRename->setEnabled(books);
    ButtonBookDelete->setEnabled(books);
    BookDelete->setEnabled(books);
}

// Only opens the editor and returns at once. The new name arrives later through itemChanged, and
// itemEdited stores it.
void TBookmarksForm::renameSelected(QListWidget *list)
{
    EnableButtons();
    QListWidgetItem *item = list->currentItem();
    if (!item || !item->isSelected()) return;
    list->setFocus();
    list->editItem(item);
}

void TBookmarksForm::ChartRenameExecute() { renameSelected(ListCharts); }
void TBookmarksForm::ListRenameExecute() { renameSelected(ListReports); }
void TBookmarksForm::ButtonBookRenameClick() { renameSelected(ListBooks); }

void TBookmarksForm::itemEdited(QListWidgetItem *item)
{
    if (FFilling) return;
    TBookmark *b = ItemBookmark(item);
    // The order matters: the pointer is looked up in the collection before the caption is read
    // through it, so a row whose bookmark has gone is ignored without touching the bookmark. An
    // unchanged text ends here too and does not mark the tree modified.
    if (!b || FBookmarks.IndexOf(b) < 0 || b->caption == item->text()) return;
    b->caption = item->text();
    MarkTreeModified();
    if (FChanged) FChanged();
}

void TBookmarksForm::deleteSelected(QListWidget *list)
{
    EnableButtons();
    QListWidgetItem *item = list->currentItem();
    if (!item || !item->isSelected()) return;
    // Lives to the end of the function, so it is in place while the confirmation below runs.
    const TConfirmSubjectScope about(item->text());
    if (FConfirmDelete && !FConfirmDelete()) return;
    // Read before the row is deleted, since the pointer is stored in the row.
    TBookmark *b = ItemBookmark(item);
    FFilling = true;
    // Deleting the item also takes it out of its list widget.
    delete item;
    FFilling = false;
    // The tree is marked and the caller told only when the collection reports that it removed the
    // bookmark.
    if (b && FBookmarks.Delete(b)) {
        MarkTreeModified();
        if (FChanged) FChanged();
    }
    EnableButtons();
}

void TBookmarksForm::ChartDeleteExecute() { deleteSelected(ListCharts); }
void TBookmarksForm::ListDeleteExecute() { deleteSelected(ListReports); }
void TBookmarksForm::BookDeleteExecute() { deleteSelected(ListBooks); }

void TBookmarksForm::CloseButtonClick() { close(); }

void TBookmarksForm::formClose()
{
    // One closing can come through here twice: the Close button leads to closeEvent, whose base
    // version calls reject, which calls done. The flag lets the dimensions be saved and the
    // callback run once.
    if (FClosed) return;
    FClosed = true;
    SaveFormDimensions(QStringLiteral("Bookmarks"), this);
    if (FChanged) FChanged();
}

void TBookmarksForm::closeEvent(QCloseEvent *event)
{
    formClose();
    QDialog::closeEvent(event);
}

// Escape ends a dialog through reject and done without a close event, so the closing work is
// hooked in here as well.
void TBookmarksForm::done(int r)
{
    formClose();
    QDialog::done(r);
}

// ---------------------------------------------------------------------------

TBookmarkAddForm::TBookmarkAddForm(TBookmarks &bookmarks, TGraphOutput *output, std::function<bool()> confirmOverwrite,
                                   std::function<void()> changed, QWidget *parent)
    : QDialog(parent), graphoutput(output), FBookmarks(bookmarks), FConfirmOverwrite(std::move(confirmOverwrite)),
      FChanged(std::move(changed))
{
    setObjectName(QStringLiteral("BookmarkAddForm"));
    setProperty("Tag", txBookmark);
    setWindowTitle(PlainWindowTitle(GetText(txBookmark)));
    Label1 = NewPlainLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont heading = Label1->font();
    heading.setBold(true);
    Label1->setFont(heading);
    Label4 = NewPlainLabel(GetText(txBookmarkName), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setProperty("Tag", txBookmarkName);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label4->setBuddy(Edit1);
    Button1 = tagged(new QPushButton(this), "Button1", txOK);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TBookmarkAddForm::Button1Click);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Button1);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Label1);
    main->addSpacing(6);
    main->addWidget(Label4);
    main->addWidget(Edit1);
    main->addStretch();
    main->addLayout(bottom);
    resize(360, 150);
}

void TBookmarkAddForm::showEvent(QShowEvent *event)
{
    setFont(DialogFont());
    // Label1 was given a font of its own in the constructor, so its bold font is derived again
    // from the dialog font just set.
    QFont heading = font();
    heading.setBold(true);
    Label1->setFont(heading);
    setup = true;
    TranslateForm(this);
    setup = false;
    // Without an output the heading and the name stay as they are, and Button1Click does nothing.
    if (graphoutput) {
        Edit1->setText(graphoutput->caption(1));
        if (dynamic_cast<TGraphBookBase *>(graphoutput))
            Label1->setText(GetText(txBook));
        else if (int(graphoutput->graphtype) < GraphTypeCount)
            Label1->setText(StripAmpersand(GetText(GraphTypeTable[graphoutput->graphtype].textid)));
    }
    // The suggested name is selected whole, so typing replaces it.
    Edit1->selectAll();
    Edit1->setFocus();
    QDialog::showEvent(event);
}

void TBookmarkAddForm::Button1Click()
{
    if (!graphoutput) return;
    const QString name = Edit1->text();
    TBookmark *old = FBookmarks.FindCaption(name);
    if (old && FConfirmOverwrite && !FConfirmOverwrite()) return; // the dialog stays open
    // Made before the old bookmark is deleted, so an output that gives none leaves the old one in
    // place.
    std::unique_ptr<TBookmark> bm = graphoutput->CreateBookmark();
    if (!bm) return; // this kind of output cannot be bookmarked; nothing is lost
    if (old) FBookmarks.Delete(old);
    // The caption must be set before the next line, which moves the bookmark into the collection
    // and leaves bm empty.
    bm->caption = name;
    FBookmarks.Add(std::move(bm));
    MarkTreeModified();
    if (FChanged) FChanged();
    accept();
}
