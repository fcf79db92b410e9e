/*
 * Shows repositories and sources in a tree with each source's citation count, and below it the
 * records that cite the selected ones. Both parts draw on uses, the flat list of citations, and on
 * usesBySource, which maps a source to its positions in that list; counted tells how far this
 * index reaches. BuildSources gathers everything in one go, while for a large tree CollectTimer
 * drives CollectSlice, which does the work in short turns and then hands its rows to BuildSources.
 * Commands change the records with setup raised where rebuilds must wait, then build the view
 * anew.
 */
#include "records/SourcesForm.h"

#include "model/ShellServices.h"
#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/ProgressForm.h"
#include "controls/RecordDrag.h"
#include "controls/RecordItems.h"
#include "controls/SizeGrip.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/StringTools.h"
#include "platform/ZoltEvents.h"
#include "records/EditRepository.h"
#include "records/EditSource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

// The open window or null. The constructor sets it; closing or destroying the form clears it.
TSourcesForm *SourcesForm = nullptr;

namespace
{
constexpr int RecordRole = Qt::UserRole + 1;

// Repositories before sources; each kind by its upper-cased name, taken once when
// the node is made rather than in every comparison.
class TSourceNode : public QTreeWidgetItem
{
public:
    TSourceNode(TRepository *r, const QString &text)
        : QTreeWidgetItem(QStringList{text}), repository(true)
    {
        // The pointer becomes a TRecord * before it becomes a void *, because Record() casts back
        // to TRecord *. With multiple inheritance a void * made straight from the derived type
        // could hold another address.
        setData(0, RecordRole, QVariant::fromValue<void *>(static_cast<TRecord *>(r)));
        key = UpperCaseLatin1(r->name);
    }
    TSourceNode(TSource *s, const QString &text) : QTreeWidgetItem(QStringList{text})
    {
        setData(0, RecordRole, QVariant::fromValue<void *>(static_cast<TRecord *>(s)));
        key = UpperCaseLatin1(s->Name().trimmed());
    }
    // When the kinds differ, the answer is whether this row is the repository: repository < source
    // is true, source < repository false. The key comes from the record's name and not from the
    // shown text, so an unnamed repository has an empty key and sorts before the named ones.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        auto *o = dynamic_cast<const TSourceNode *>(&other);
        if (!o) return false;
        if (repository != o->repository) return repository;
        return key < o->key;
    }

private:
    bool repository = false;
    QString key;
};

QString repositoryText(const TRepository *r)
{
    return r->name.isEmpty() ? GetText(5133) : r->name;
}

QString sourceText(const TSource *s)
{
    const QString name = s->Name();
    return name.isEmpty() ? GetText(8110) : name;
}

} // namespace

// The rows of the sources and repositories, made apart from the view: each change to
// an item the view shows would lay out its rows again.
struct TSourcesForm::TRows {
    // Owned here until TakeTop() swaps in an empty list, after which the destructor finds nothing
    // to delete and the view is the owner.
    QList<QTreeWidgetItem *> top;
    // Finds the parent row for a source. The pointers do not own; the nodes belong to top.
    QHash<const TRepository *, QTreeWidgetItem *> repoNodes;
    // The row whose count is the widest, which sizes the count column.
    QTreeWidgetItem *widestNode = nullptr;
    // Starts below zero so that the first source becomes the widest even with 0 citations.
    qsizetype widest = -1;
    // The next record of each kind to make. They persist between calls, so Make() goes on where it
    // stopped.
    qsizetype nextRepository = 0;
    qsizetype nextSource = 0;

    TRows() = default;
    TRows(const TRows &) = delete;
    TRows &operator=(const TRows &) = delete;
    // Rows never handed to a view go with it (a repository's rows with their parent).
    ~TRows() { qDeleteAll(top); }

    // Makes the rows of tree that are still missing, returning early once clock (when
    // given) reaches budgetMs, every 256 rows; true when all are made.
    template <class Count>
    bool Make(TFamTree *tree, const Count &citations, const QElapsedTimer *clock, qint64 budgetMs)
    {
        int made = 0;
        const auto timeUp = [&] {
            // The clock is read at the 256th, 512th and so on check. made starts at 0 in each call
            // and the check comes before the row is made, so a call makes at least 255 rows, or
            // finishes, even if the budget is already spent. Without a clock it does not stop
            // early.
            return clock && (++made & 255) == 0 && clock->elapsed() >= budgetMs;
        };
        // Repositories come first because the sources below look up their parent rows in
        // repoNodes.
        for (; nextRepository < tree->REPOsitories.size(); ++nextRepository) {
            if (timeUp()) return false;
            TRepository *r = tree->REPOsitories[nextRepository];
            auto *node = new TSourceNode(r, repositoryText(r));
            // Repositories take drops; sources can be dragged but take none.
            node->setFlags(node->flags() | Qt::ItemIsDropEnabled);
            repoNodes.insert(r, node);
            top.append(node);
        }
        for (; nextSource < tree->SOURces.size(); ++nextSource) {
            if (timeUp()) return false;
            TSource *s = tree->SOURces[nextSource];
            auto *node = new TSourceNode(s, sourceText(s));
            node->setFlags((node->flags() | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
            const qsizetype count = citations(s);
            // The largest number stands for the widest text. Among equal counts the first one
            // stays.
            if (count > widest) {
                widest = count;
                widestNode = node;
            }
            node->setText(1, QString::number(count));
            node->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            // A source without a repository, or with one that has no row, goes to the top level
            // and so stays visible.
            if (QTreeWidgetItem *parent = s->Repository ? repoNodes.value(s->Repository) : nullptr)
                parent->addChild(node);
            else
                top.append(node);
        }
        return true;
    }

    // The view takes the rows.
    QList<QTreeWidgetItem *> TakeTop() { return std::exchange(top, {}); }
};

namespace
{

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, int hintTag)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(PlainToolTip(GetText(hintTag)));
    return b;
}

// Rounds halves to the even neighbour.
int roundEven(double v)
{
    // In the default rounding mode 12.5 gives 12 and 13.5 gives 14.
    return int(std::nearbyint(v));
}
} // namespace

// ------------------------------------------------------------------ merging

void MergeSources(QList<TSource *> list)
{
    // The first source of the list survives and the others are merged into it, so the caller's
    // order decides which record remains.
    if (list.size() < 2) return;
    TSource *kept = list.takeFirst();
    const QSet<TSource *> others(list.begin(), list.end());
    // One walk moves the citations before any source is deleted; the other way round they would
    // still refer to sources that are gone. For A, B, C the citations of B and C turn to A, then B
    // and C are deleted. A record that cited both A and B ends up with two citations of A, as
    // nothing here joins them.
    ForEachSourceCit(kept->Tree(),
                     [&](TSourceCit *c, TRecordWithMMandNotesAndSources *, TCitHolder, TEventCode) {
                         if (others.contains(c->source())) c->SetSource(kept);
                     });
    // The test for kept matters if the list names the surviving source a second time.
    for (TSource *s : std::as_const(list))
        if (s != kept) DeleteSource(s);
}

// ------------------------------------------------------------------ the tree control

void TSourcesTree::SetWidestCount(QTreeWidgetItem *node)
{
    // Call this after the node has entered the view, since an item outside it has no index. The
    // persistent index follows the row when the tree is sorted afterwards.
    WidestCount = node ? QPersistentModelIndex(indexFromItem(node, 1)) : QPersistentModelIndex();
}

// The count column resizes to its contents, and this answers from the one widest row instead of
// measuring many. Other columns, or a tree without a widest row, go to the base class.
int TSourcesTree::sizeHintForColumn(int column) const
{
    if (column != 1 || !WidestCount.isValid()) return QTreeWidget::sizeHintForColumn(column);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return itemDelegateForIndex(WidestCount)->sizeHint(option, WidestCount).width();
}

TRecord *TSourcesTree::Record(const QTreeWidgetItem *item)
{
    return item ? static_cast<TRecord *>(item->data(0, RecordRole).value<void *>()) : nullptr;
}

void TSourcesTree::startDrag(Qt::DropActions actions)
{
    // Drop targets in other windows tell a source (4) from a repository (5).
    setProperty("Tag", dynamic_cast<TSource *>(Record(currentItem())) ? 4 : 5);
    QTreeWidget::startDrag(actions);
}

QStringList TSourcesTree::mimeTypes() const
{
    // The view lets a drag enter if its data has one of these types. A dragged source carries the
    // record type from mimeData(), so it must be listed.
    return QTreeWidget::mimeTypes() << QLatin1String(kRecordDragMimeType);
}

QMimeData *TSourcesTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    // The first item decides for the whole drag: a source travels as record data, anything else as
    // the tree's own data.
    auto *source = items.isEmpty() ? nullptr : dynamic_cast<TSource *>(Record(items.first()));
    QMimeData *data = source ? NewRecordDragData(dkSource, source) : QTreeWidget::mimeData(items);
    return data;
}

TRepository *TSourcesTree::DropTarget(const QPoint &pos, TSource *&dragged) const
{
    // dragged is set from the current row even when the result is null, so callers must test the
    // returned repository. A drop on the repository the source already has counts as no target,
    // since it would change nothing.
    dragged = dynamic_cast<TSource *>(Record(currentItem()));
    auto *repo = dynamic_cast<TRepository *>(Record(itemAt(pos)));
    if (!dragged || !repo || dragged->Repository == repo) return nullptr;
    return repo;
}

void TSourcesTree::dragMoveEvent(QDragMoveEvent *e)
{
    // The base class is not called, so scrolling at the edges is done by hand. In a viewport 300
    // high, y from 0 to 9 scrolls up and y from 291 on scrolls down.
    const QPoint pos = e->position().toPoint();
    // Near the upper or lower edge the tree scrolls by one line.
    if (pos.y() < 10)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (pos.y() > viewport()->height() - 10)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    TSource *dragged = nullptr;
    if (e->source() == this && DropTarget(pos, dragged))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TSourcesTree::dropEvent(QDropEvent *e)
{
    TSource *dragged = nullptr;
    TRepository *repo =
        e->source() == this ? DropTarget(e->position().toPoint(), dragged) : nullptr;
    // The tree itself never moves nodes; the rebuild shows the new place.
    e->setDropAction(Qt::IgnoreAction);
    // After a drag that ends as MoveAction, the default action set for this tree, the view removes
    // the dragged rows. Ending it as IgnoreAction prevents that and leaves the rows to the
    // rebuild.
    e->accept();
    if (repo && OnDropSource) OnDropSource(dragged, repo);
}

void TSourcesTree::keyPressEvent(QKeyEvent *e)
{
    // The window's hot keys come first.
    if (e->key() == Qt::Key_Insert || e->key() == Qt::Key_Delete || e->key() == Qt::Key_Plus ||
        e->key() == Qt::Key_Minus || e->key() == Qt::Key_Equal ||
        ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
         (e->modifiers() & Qt::ControlModifier))) {
        // An ignored key travels up to the form's keyPressEvent. The tree would otherwise use plus
        // and minus to open and close rows.
        e->ignore();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

// ------------------------------------------------------------------ creation

TSourcesForm *OpenSourcesForm()
{
    // The result of new is not kept because the constructor stores itself in SourcesForm, and
    // WA_DeleteOnClose frees the form later.
    if (!SourcesForm) new TSourcesForm;
    return SourcesForm;
}

TSourcesForm::TSourcesForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("SourcesForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", 5150);
    setWindowTitle(PlainWindowTitle(GetText(5150)));
    resize(460, 620);
    tree = CurrentTree();
    WatchTree(tree);

    auto *top = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    AddButton = toolButton(this, "AddButton", QStringLiteral("+"), 33313);
    EditButton = toolButton(this, "EditButton", GetText(33314), 33314);
    DeleteButton = toolButton(this, "DeleteButton", QStringLiteral("-"), 33315);
    for (QToolButton *b : {AddButton, EditButton, DeleteButton})
        buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    Tree = new TSourcesTree;
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setColumnCount(2);
    Tree->setHeaderLabels({GetText(5150), GetText(33319)});
    Tree->header()->setStretchLastSection(false);
    Tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    Tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // One line per row: the rows need not each be measured when all are expanded.
    Tree->setUniformRowHeights(true);
    Tree->header()->setSortIndicatorShown(false);
    Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree->setDragEnabled(true);
    Tree->setAcceptDrops(true);
    Tree->setDragDropMode(QAbstractItemView::DragDrop);
    Tree->setDefaultDropAction(Qt::MoveAction);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    Tree->OnDropSource = [this](TSource *s, TRepository *r) {
        return DropSourceOnRepository(s, r);
    };
    splitter->addWidget(Tree);
    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    Progress->hide();
    top->addWidget(Progress);

    PersonsPanel = new QWidget;
    auto *lower = new QVBoxLayout(PersonsPanel);
    lower->setContentsMargins(0, 0, 0, 0);
    auto *heading = NewPlainLabel(GetText(5900));
    heading->setProperty("Tag", 5900);
    lower->addWidget(heading);
    Persons = new TQuorListBox;
    Persons->setObjectName(QStringLiteral("Persons"));
    // One line of text each: the rows of a source cited thousands of times are not
    // measured one by one.
    Persons->setUniformItemSizes(true);
    Persons->OnHotkeyAdd = [this](TQuorListBox *) { AddPersonsClick(); };
    Persons->OnHotkeyDelete = [this](TQuorListBox *) { RemoveClick(); };
    Persons->OnHotkeyEdit = [this](TQuorListBox *) { GoToClick(); };
    lower->addWidget(Persons, 1);
    auto *personButtons = new QHBoxLayout;
    GoToButton = toolButton(PersonsPanel, "GoToButton", GetText(33318), 33318);
    AddPersonsButton = toolButton(PersonsPanel, "AddPersonsButton", QStringLiteral("+"), 33316);
    RemoveButton = toolButton(PersonsPanel, "RemoveButton", QStringLiteral("-"), 33317);
    for (QToolButton *b : {GoToButton, AddPersonsButton, RemoveButton})
        personButtons->addWidget(b);
    personButtons->addStretch();
    lower->addLayout(personButtons);
    splitter->addWidget(PersonsPanel);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    top->addWidget(splitter, 1);

    TreeMenu = new QMenu(this);
    QAction *merge = TreeMenu->addAction(GetText(33310));
    merge->setObjectName(QStringLiteral("Merge"));
    QAction *mergeAll = TreeMenu->addAction(GetText(33311));
    mergeAll->setObjectName(QStringLiteral("MergeAll"));
    TreeMenu->addSeparator();
    QAction *unused = TreeMenu->addAction(GetText(33312));
    unused->setObjectName(QStringLiteral("DeleteUnusedRepositories"));
    connect(merge, &QAction::triggered, this, &TSourcesForm::MergeClick);
    connect(mergeAll, &QAction::triggered, this, &TSourcesForm::MergeAllClick);
    connect(unused, &QAction::triggered, this, &TSourcesForm::DeleteUnusedRepositoriesClick);
    connect(Tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { TreeMenu->popup(Tree->viewport()->mapToGlobal(p)); });

    connect(Tree, &QTreeWidget::itemSelectionChanged, this, &TSourcesForm::TreeSelectionChanged);
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, &TSourcesForm::EditClick);
    connect(AddButton, &QToolButton::clicked, this, &TSourcesForm::AddClick);
    connect(EditButton, &QToolButton::clicked, this, &TSourcesForm::EditClick);
    connect(DeleteButton, &QToolButton::clicked, this, &TSourcesForm::DeleteClick);
    connect(GoToButton, &QToolButton::clicked, this, &TSourcesForm::GoToClick);
    connect(Persons, &QListWidget::itemDoubleClicked, this, &TSourcesForm::GoToClick);
    connect(Persons, &QListWidget::currentRowChanged, this, &TSourcesForm::UpdatePersonButtons);
    connect(AddPersonsButton, &QToolButton::clicked, this, &TSourcesForm::AddPersonsClick);
    connect(RemoveButton, &QToolButton::clicked, this, &TSourcesForm::RemoveClick);
    // Made last, so that it lies above the lists in its corner.
    SizeGrip = new TSizeGrip(this);

    CollectTimer = new QTimer(this);
    // With an interval of 0 the timer fires once per pass of the event loop, so input and painting
    // get their turn between two slices.
    CollectTimer->setInterval(0);
    connect(CollectTimer, &QTimer::timeout, this, &TSourcesForm::CollectSlice);

    SourcesForm = this;
    // The size of the tree chooses the way to build: above the limit the window opens with empty
    // lists and a progress bar, and the rows follow later.
    const qsizetype records = tree ? tree->INDIviduals.size() + tree->FAMilies.size() + tree->Locations.size() : 0;
    if (records > CollectAtOnceLimit)
        BuildSourcesInParts();
    else
        BuildSources();
    RestoreFormDimensions(QStringLiteral("Sources"), this);
}

void TSourcesForm::BuildSourcesInParts()
{
    ClearBuild();
    tree = CurrentTree();
    WatchTree(tree);
    TreeSelectionChanged();
    // ClearBuild() left no current row and a null lastentry, so TreeSelectionChanged() sees no
    // change and only updates buttons. This call is what hides the persons panel.
    BuildIndis();
    if (!tree) return;
    collector = std::make_unique<TCitationUseCollector>(tree);
    collectorDone = false;
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->show();
    CollectTimer->start();
}

// Each timer tick does one turn, and the fields tell which phase is due: gathering until
// collectorDone, then indexing until counted reaches uses.size(), then making rows until Make()
// returns true, then a tick that only sets rowsMade, and at last the handover to BuildSources().
// If the current tree has changed in the meantime, the work is dropped.
void TSourcesForm::CollectSlice()
{
    if (!collector || tree != CurrentTree()) {
        StopCollecting();
        return;
    }
    // The rows are built in a turn of their own after the last part.
    if (!collectorDone) {
        collectorDone = collector->Step(10);
        SetProgressLater(Progress, collector->Percent());
        // The uses are moved out but the collector stays, because StopCollecting() takes a null
        // collector to mean that nothing is under way.
        if (collectorDone) SetUses(std::move(collector->uses));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    if (counted < uses.size()) {
        while (counted < uses.size()) {
            usesBySource[uses[counted].source].push_back(quint32(counted));
            ++counted;
            // The clock is read after every 4096 uses; a part ends there once 10 ms have passed.
            // counted keeps the place for the next tick.
            if ((counted & 4095) == 0 && clock.elapsed() >= 10) return;
        }
        // The rows come in turns of their own, not after a part of counting.
        return;
    }
    if (!rows) rows = std::make_unique<TRows>();
    if (!rows->Make(
            tree, [this](const TSource *s) { return CitationCount(s); }, &clock, RowsPartMs))
        return;
    // Sorting and showing the rows takes a turn of its own as well.
    if (!rowsMade) {
        rowsMade = true;
        return;
    }
    // Tells the BuildSources() call below that uses and index are complete, so it does not gather
    // them a second time.
    usesFresh = true;
    // The rows must be moved out before StopCollecting(), which deletes those still held in the
    // member.
    std::unique_ptr<TRows> made = std::move(rows);
    StopCollecting();
    // The persons list of the first row comes in a turn of its own as well.
    indisLater = true;
    BuildSources(std::move(made));
    // The flag is up during that one build only; later selection changes fill the persons list at
    // once.
    indisLater = false;
}

// The index holds positions in uses, so both are replaced together and counted goes back to 0.
// Until counted reaches uses.size() again, the index is incomplete.
void TSourcesForm::SetUses(std::vector<TCitationUse> &&fresh)
{
    uses = std::move(fresh);
    usesBySource.clear();
    counted = 0;
}

qsizetype TSourcesForm::CitationCount(const TSource *s) const
{
    // Looked up without operator[], which would add an empty entry for each source that is not
    // cited.
    const auto it = usesBySource.constFind(s);
    return it == usesBySource.cend() ? 0 : qsizetype(it->size());
}

// Drops the collector and any rows not yet shown. uses and its index stay, because BuildSources()
// still needs them when the gathering came to its end.
void TSourcesForm::StopCollecting()
{
    if (!collector) return;
    collector.reset();
    rows.reset();
    rowsMade = false;
    CollectTimer->stop();
    Progress->hide();
}

TSourcesForm::~TSourcesForm()
{
    // Deletion on close is deferred, so a new form may already have taken the pointer; the
    // comparison keeps this one from clearing it.
    if (SourcesForm == this) SourcesForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

void TSourcesForm::Rebuild(unsigned parts)
{
    Q_UNUSED(parts);
    BuildSources();
}

// ------------------------------------------------------------------ building

QTreeWidgetItem *TSourcesForm::NodeOf(const TRecord *rec) const
{
    if (!rec) return nullptr;
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        if (TSourcesTree::Record(*it) == rec) return *it;
    return nullptr;
}

QList<TRecord *> TSourcesForm::SelectedRecords() const
{
    // The records come in the order of the rows from top to bottom, not in the order of the
    // clicks. MergeClick() relies on this list, so the uppermost selected source is the one it
    // keeps.
    QList<TRecord *> list;
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        if ((*it)->isSelected()) list.append(TSourcesTree::Record(*it));
    return list;
}

TSource *TSourcesForm::FocusedSource() const
{
    return dynamic_cast<TSource *>(TSourcesTree::Record(Tree->currentItem()));
}

void TSourcesForm::BuildSources()
{
    BuildSources(nullptr);
}

void TSourcesForm::BuildSources(std::unique_ptr<TRows> made)
{
    // setup also serves as a lock: while a command works through several records, builds asked for
    // in between are dropped, and the command builds once at its end.
    if (setup) return;
    StopCollecting();
    // The mark is used up by this build. Uses gathered for a tree that is no longer the current
    // one are not taken over either.
    const bool gathered = std::exchange(usesFresh, false) && tree == CurrentTree();
    // Rows made in parts belong to the gathering that ended just now.
    if (!gathered) made.reset();
    tree = CurrentTree();
    WatchTree(tree);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Taken before the rows are cleared. NodeOf() only compares it as an address, so the record
    // itself is not touched.
    TRecord *focused = TSourcesTree::Record(Tree->currentItem());
    setup = true;
    Tree->setUpdatesEnabled(false);
    Tree->setSortingEnabled(false);
    Tree->clear();
    // Citations per source, shown beside each source.
    if (!gathered) SetUses(CollectCitationUses(tree));
    usesValid = tree != nullptr;
    builtLanguage = int(CurrentLanguage);
    builtLanguageFile = LanguageFileName;
    // The index must be complete before any row is made, as the rows read their counts from it.
    // After a gathering in parts counted is already at the end and the loop does nothing.
    while (counted < uses.size()) {
        usesBySource[uses[counted].source].push_back(quint32(counted));
        ++counted;
    }
    QTreeWidgetItem *widestNode = nullptr;
    if (tree) {
        if (!made) {
            made = std::make_unique<TRows>();
            // Without a clock one call makes all the rows.
            made->Make(
                tree, [this](const TSource *s) { return CitationCount(s); }, nullptr, 0);
        }
        widestNode = made->widestNode;
        Tree->addTopLevelItems(made->TakeTop());
    }
    // The rows are in the view by now, which the index of the widest one requires.
    Tree->SetWidestCount(widestNode);
    Tree->sortItems(0, Qt::AscendingOrder);
    Tree->expandAll();
    // The record that was current becomes current again; if it is gone, the first row takes its
    // place, and an empty tree gets none.
    QTreeWidgetItem *node = NodeOf(focused);
    if (!node) node = Tree->topLevelItem(0);
    if (node) {
        Tree->setCurrentItem(node);
        Tree->scrollToItem(node, QAbstractItemView::PositionAtTop);
        node->setSelected(true);
    }
    Tree->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    // With lastentry null any current row counts as changed, so the persons list is built anew
    // even for the same record. setup has to fall first, or TreeSelectionChanged() would return at
    // once.
    lastentry = nullptr;
    setup = false;
    TreeSelectionChanged();
    if (!QApplication::focusWidget() && isVisible()) Tree->setFocus();
}

void TSourcesForm::TreeSelectionChanged()
{
    if (setup) return;
    const QList<TRecord *> selected = SelectedRecords();
    EditButton->setEnabled(selected.size() == 1);
    DeleteButton->setEnabled(!selected.isEmpty());
    // The size is tested first, so first() is not reached on an empty list.
    AddPersonsButton->setEnabled(selected.size() == 1 && dynamic_cast<TSource *>(selected.first()));
    TRecord *focused = TSourcesTree::Record(Tree->currentItem());
    // The persons list is rebuilt when the current record changes; otherwise only its buttons are
    // brought up to date.
    if (focused != lastentry) {
        lastentry = focused;
        if (indisLater) {
            // Whatever is selected by then is listed; a selection made before builds
            // the list itself and this turn only builds it again.
            QTimer::singleShot(0, this, [this] { BuildIndis(); });
            UpdatePersonButtons();
        } else {
            BuildIndis();
        }
    } else {
        UpdatePersonButtons();
    }
}

void TSourcesForm::BuildIndis()
{
    // A selected repository stands for all sources assigned to it. The set keeps a source single
    // when it is selected together with its repository.
    QSet<const TSource *> sources;
    for (TRecord *rec : SelectedRecords()) {
        if (auto *s = dynamic_cast<TSource *>(rec))
            sources.insert(s);
        else if (auto *r = dynamic_cast<TRepository *>(rec); r && tree)
            for (TSource *s : std::as_const(tree->SOURces))
                if (s->Repository == r) sources.insert(s);
    }
    // Remembered before the list is cleared, so that the same record can become current again
    // below.
    QListWidgetItem *current = Persons->currentItem();
    void *remembered = current ? current->data(RecordRole).value<void *>() : nullptr;
    Persons->clear();
    if (sources.isEmpty() || !tree) {
        PersonsPanel->setVisible(false);
        UpdatePersonButtons();
        return;
    }
    QList<TRecord *> listed;
    QSet<TRecord *> seen;
    auto add = [&](TRecord *rec) {
        if (rec && !seen.contains(rec)) {
            seen.insert(rec);
            listed.append(rec);
        }
    };
    // The uses were dropped because a record ended or the view was cleared, so they are gathered
    // again here in one go.
    if (!usesValid) {
        SetUses(CollectCitationUses(tree));
        usesValid = true;
    }
    // A large tree holds millions of citations: those of the selected sources are
    // found through the index of each source's uses, in the order of the list.
    std::vector<quint32> at;
    // The index is usable only when it covers all uses. After the SetUses() just above it covers
    // none, and the loop below goes through the whole list and filters by source instead.
    const bool indexed = counted == uses.size();
    if (indexed) {
        for (const TSource *s : std::as_const(sources))
            if (const auto it = usesBySource.constFind(s); it != usesBySource.cend())
                at.insert(at.end(), it->begin(), it->end());
        // The positions of one source are ascending already. Those of several are merely joined:
        // 0, 5 of one and 3 of another give 0, 5, 3, which sorting turns into 0, 3, 5, the order a
        // full pass would yield.
        if (sources.size() > 1) std::sort(at.begin(), at.end());
    }
    const size_t n = indexed ? at.size() : uses.size();
    for (size_t k = 0; k < n; ++k) {
        const TCitationUse &use = uses[indexed ? at[k] : k];
        if (!indexed && !sources.contains(use.source)) continue;
        // A citation on a family lists husband and wife in its place; add() skips a missing
        // partner and a person who is listed already.
        if (auto *f = dynamic_cast<TFamily *>(use.owner)) {
            add(f->Husband);
            add(f->wife);
        } else {
            add(use.owner);
        }
    }
    // Sorted here and added in one insertion: a list of thousands added row by row,
    // then sorted by the view, takes a long pause.
    std::vector<std::pair<QString, TRecord *>> rows;
    rows.reserve(size_t(listed.size()));
    for (TRecord *rec : std::as_const(listed)) {
        QString text;
        if (auto *p = dynamic_cast<TIndividual *>(rec))
            text = p->name();
        else if (auto *l = dynamic_cast<TLocation *>(rec))
            text = GetText(5101) + QStringLiteral(": ") + l->name;
        rows.emplace_back(std::move(text), rec);
    }
    // Records with equal text keep the order of their citations.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList texts;
    texts.reserve(qsizetype(rows.size()));
    for (const auto &row : rows)
        texts.append(row.first);
    int currentRow = rows.empty() ? -1 : 0;
    Persons->addItems(texts);
    // addItems() filled the cleared list in the order of rows, so item i belongs to rows[i]. Were
    // the list to sort itself, the pointers would land on the wrong rows.
    for (int i = 0; i < int(rows.size()); ++i) {
        Persons->item(i)->setData(RecordRole, QVariant::fromValue<void *>(rows[size_t(i)].second));
        if (rows[size_t(i)].second == remembered) currentRow = i;
    }
    if (Persons->count() > 0) {
        PersonsPanel->setVisible(true);
        Persons->setCurrentRow(currentRow);
    } else {
        PersonsPanel->setVisible(true);
    }
    UpdatePersonButtons();
}

void TSourcesForm::UpdatePersonButtons()
{
    const bool row = Persons->currentItem() && !Persons->currentItem()->isHidden();
    GoToButton->setEnabled(row);
    // Removing needs one definite source. With a repository as the current row the persons may
    // cite any of its sources, so the button is off.
    RemoveButton->setEnabled(row && FocusedSource());
}

// ------------------------------------------------------------------ tree commands

void TSourcesForm::AddClick()
{
    NewSource();
    Tree->setFocus();
}

void TSourcesForm::EditClick()
{
    if (SelectedRecords().size() != 1) return;
    if (TRecord *rec = TSourcesTree::Record(Tree->currentItem()); rec && MainWindow())
        MainWindow()->ShowObject(rec);
}

void TSourcesForm::DeleteClick()
{
    const QList<TRecord *> selected = SelectedRecords();
    if (selected.isEmpty()) return;
    // Each question names what it deletes.
    QStringList sourceNames, repositoryNames;
    for (TRecord *rec : selected) {
        if (auto *s = dynamic_cast<TSource *>(rec)) sourceNames.append(s->Name());
        if (auto *r = dynamic_cast<TRepository *>(rec)) repositoryNames.append(r->name);
    }
    const auto ask = [](int textId, const QStringList &names) {
        // The scope object has a name so that it lives until the question is answered; an unnamed
        // temporary would end before it is asked.
        const TConfirmSubjectScope about(names.join(u'\n'));
        return AskSourcesQuestion(textId);
    };
    // While the loop deletes, rows may still point at deleted records. With setup raised, neither
    // a build nor a change of selection reads them.
    setup = true;
    bool askedSource = false, askedRepo = false;
    for (TRecord *rec : selected) {
        if (auto *s = dynamic_cast<TSource *>(rec)) {
            // Each kind is asked about once, and a refusal ends the whole loop. With a repository
            // and a source below it selected, the repository comes first, so refusing it spares
            // the source too.
            if (!askedSource && !ask(8513, sourceNames)) break;
            askedSource = true;
            DeleteSourceWithCitations(s);
        } else if (auto *r = dynamic_cast<TRepository *>(rec)) {
            if (!askedRepo && !ask(8515, repositoryNames)) break;
            askedRepo = true;
            DeleteRepository(r);
        }
    }
    setup = false;
    BuildSources();
    Persons->clear();
}

void TSourcesForm::RecordEnding(const void *record)
{
    // The uses hold plain pointers to sources and owners, so after the end of any record they
    // count as outdated and are gathered again before their next use.
    usesValid = false;
    usesFresh = false;
    // A walk under way would meet the record's place taken by the next one.
    if (collector) {
        StopCollecting();
        rebuildLater();
    }
    // A new record could be given the same address and would then pass for the one already shown.
    if (lastentry && static_cast<const void *>(lastentry) == record) lastentry = nullptr;
    const int rows = ForgetRecordInItems(Persons, RecordRole, record) +
                     ForgetRecordInItems(Tree, 0, RecordRole, record);
    // A rebuild is asked for only if a row showed the record, and it runs later, when the caller
    // is done with the deletion.
    if (rows > 0) {
        UpdatePersonButtons();
        rebuildLater();
    }
}

void TSourcesForm::ClearBuild()
{
    StopCollecting();
    usesFresh = false;
    usesValid = false;
    SetUses({});
    lastentry = nullptr;
    // Clearing would otherwise emit selection signals and run the handlers in the middle of the
    // reset.
    const QSignalBlocker blockTree(Tree), blockPersons(Persons);
    Tree->clear();
    Persons->clear();
}

void TSourcesForm::TreeEnding()
{
    // Clears first, so that no row, use or running collector still refers to the tree, and then
    // forgets the tree itself. Nothing is built from here.
    ClearBuild();
    tree = nullptr;
}

void TSourcesForm::rebuildLater()
{
    // However many records end in one go, a single build is queued: for 500 deletions the first
    // call posts it and the other 499 return here.
    if (rebuildPosted) return;
    rebuildPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the build, so that a request arriving during it can post another one.
            rebuildPosted = false;
            BuildSources();
        },
        Qt::QueuedConnection);
}

bool TSourcesForm::DropSourceOnRepository(TSource *source, TRepository *repository)
{
    if (!source || !repository || source->Repository == repository) return false;
    source->Repository = repository;
    BuildSources();
    MarkTreeModified(tree);
    // An open editor of this source still shows the former repository, so it is rebuilt as well.
    if (EditSourceForm && EditSourceForm->src == source) EditSourceForm->Build();
    return true;
}

// ------------------------------------------------------------------ persons commands

void TSourcesForm::GoToClick()
{
    QListWidgetItem *item = Persons->currentItem();
    if (item && !item->isHidden() && MainWindow())
        MainWindow()->ShowObject(static_cast<TRecord *>(item->data(RecordRole).value<void *>()));
}

void TSourcesForm::AddPersonsClick()
{
    TSource *s = FocusedSource();
    if (!s) return;
    const QList<TRecordWithMMandNotesAndSources *> targets =
        ChooseCitationTargetsHook ? ChooseCitationTargetsHook(this) : ChooseCitationTargets(this);
    if (targets.isEmpty()) return;
    for (TRecordWithMMandNotesAndSources *rec : targets) {
        // A record that cites the source already is not offered again.
        if (rec->HasSource(s)) continue;
        auto *c = new TSourceCit(tree);
        c->SetSource(s);
        rec->AddSourceCit(c);
    }
    MarkTreeModified(tree);
    // Gathers the citations again, so the new ones appear in both the count and the persons list.
    BuildSources();
    if (MainWindow()) MainWindow()->SourceChanged(s);
}

void TSourcesForm::RemoveClick()
{
    TSource *s = FocusedSource();
    QListWidgetItem *item = Persons->currentItem();
    if (!s || !item) return;
    auto *rec = static_cast<TRecord *>(item->data(RecordRole).value<void *>());
    if (!rec) return;
    // A person may be listed because of a citation on one of their families, see BuildIndis(), so
    // the source is dropped from each marriage as well. A partner who was listed through that
    // family alone then leaves the list too.
    if (auto *p = dynamic_cast<TIndividual *>(rec)) {
        DropSourceFrom(p, s);
        for (int i = 0; i < p->MarriageCount(); ++i)
            DropSourceFrom(p->GetMarriage(i), s);
    } else if (auto *l = dynamic_cast<TLocation *>(rec)) {
        DropSourceFrom(l, s);
    }
    MarkTreeModified(tree);
    if (MainWindow()) MainWindow()->SourceChanged(s);
    lastentry = nullptr;
    BuildSources();
}

// ------------------------------------------------------------------ context menu

void TSourcesForm::MergeClick()
{
    Tree->hide();
    Progress->show();
    // Keeps the view from being rebuilt while citations are moved and sources deleted; the tree
    // stays hidden until the final build.
    setup = true;
    QList<TSource *> sources;
    for (TRecord *rec : SelectedRecords())
        if (auto *s = dynamic_cast<TSource *>(rec)) sources.append(s);
    if (sources.size() >= 2) MergeSources(sources);
    setup = false;
    Progress->hide();
    BuildSources();
    Tree->show();
}

void TSourcesForm::MergeAllClick()
{
    Tree->hide();
    setup = true;
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->show();
    // The loop walks a copy, because merging deletes sources and with them entries of the tree's
    // own list.
    QList<TSource *> order = tree ? QList<TSource *>(tree->SOURces) : QList<TSource *>();
    int merged = 0;
    for (int p = 0; p < order.size(); ++p) {
        TSource *s = order.at(p);
        if (!s) continue;
        QList<TSource *> group{s};
        const QString name = s->Name();
        // Sources with exactly the same name form a group led by the earliest. Absorbed ones are
        // blanked in the copy so that the outer loop does not touch them after deletion: for names
        // A, B, A the first pass groups slots 0 and 2 and blanks slot 2, and B stays alone.
        for (int q = p + 1; q < order.size(); ++q)
            if (order.at(q) && order.at(q)->Name() == name) {
                group.append(order.at(q));
                order[q] = nullptr;
            }
        if (group.size() > 1) {
            merged += int(group.size()) - 1;
            MergeSources(group);
        }
        const int left = tree ? tree->SOURces.Count() : 0;
        if (merged + left > 0)
            Progress->setValue(roundEven(double(p + 1 + merged) / (merged + left) * 100));
    }
    Progress->hide();
    setup = false;
    BuildSources();
    Tree->show();
}

void TSourcesForm::DeleteUnusedRepositoriesClick()
{
    if (!tree) return;
    Tree->hide();
    setup = true;
    Progress->setRange(0, 100);
    Progress->show();
    // Editors that may show a repository are closed before any repository is deleted.
    if (MainWindow()) {
        for (IShellWindow *w : MainWindow()->RepositoryEditors())
            w->Close();
        for (TShellWindowKind k : {TShellWindowKind::TaskEditor, TShellWindowKind::SourceEditor})
            if (IShellWindow *w = MainWindow()->Window(k)) w->Close();
    }
    if (EditSourceForm) EditSourceForm->close();
    // A repository is in use if a source or a task refers to it; looking at the sources alone
    // would delete those that only tasks name.
    QSet<const TRepository *> used;
    for (TSource *s : std::as_const(tree->SOURces))
        if (s->Repository) used.insert(s->Repository);
    for (TTask *t : std::as_const(tree->TASKs))
        if (t->Repository) used.insert(t->Repository);
    const int count = tree->REPOsitories.Count();
    bool asked = false;
    // Runs backwards, so that removing entry i does not shift the entries still to be visited.
    for (int i = count - 1; i >= 0; --i) {
        TRepository *r = tree->REPOsitories.GetItem(i);
        if (r && !used.contains(r)) {
            // One answer covers all unused repositories, and a refusal leaves every one of them in
            // place.
            if (!asked && !AskSourcesQuestion(8515)) break;
            asked = true;
            // The repository leaves the list first, then the main window is told while the object
            // still exists, and only then is it deleted.
            tree->REPOsitories.removeAt(i);
            if (MainWindow()) MainWindow()->RepositoryChanged(r);
            delete r;
            MarkTreeModified(tree);
        }
        // The bar moves at every thousandth position: with 4000 repositories i = 3000 shows 25 and
        // i = 0 shows 100.
        if (i % 1000 == 0 && count > 0)
            Progress->setValue(roundEven(100 - double(i) * 100 / count));
    }
    Progress->hide();
    setup = false;
    BuildSources();
    Tree->show();
}

// ------------------------------------------------------------------ window

bool TSourcesForm::event(QEvent *e)
{
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        // The texts set in code follow the language, as the tagged ones do.
        setWindowTitle(PlainWindowTitle(GetText(5150)));
        Tree->setHeaderLabels({GetText(5150), GetText(33319)});
        EditButton->setText(GetText(33314));
        GoToButton->setText(GetText(33318));
        const std::pair<QToolButton *, int> hints[] = {{AddButton, 33313},        {EditButton, 33314},
                                                       {DeleteButton, 33315},     {AddPersonsButton, 33316},
                                                       {RemoveButton, 33317},     {GoToButton, 33318}};
        for (const auto &[button, id] : hints) button->setToolTip(PlainToolTip(GetText(id)));
        const std::pair<const char *, int> menu[] = {
            {"Merge", 33310}, {"MergeAll", 33311}, {"DeleteUnusedRepositories", 33312}};
        for (QAction *a : TreeMenu->actions())
            for (const auto &[name, id] : menu)
                if (a->objectName() == QLatin1String(name)) a->setText(GetText(id));
        // Showing the window translates it: the rows built just before need no
        // second build unless the language, the tree or its records changed.
        const bool current = usesValid && tree && tree == CurrentTree() && builtLanguage == int(CurrentLanguage) &&
                             builtLanguageFile == LanguageFileName;
        // A gathering under way builds the rows in the language of its end.
        if (!current && !Collecting()) BuildSources();
        return true;
    }
    return QWidget::event(e);
}

void TSourcesForm::showEvent(QShowEvent *e)
{
    // An unset property reads as false, so font and translation are applied at the first showing
    // only.
    if (!property("restored").toBool()) {
        setProperty("restored", true);
        setFont(DialogFont());
        TranslateForm(this);
    }
    QWidget::showEvent(e);
}

void TSourcesForm::keyPressEvent(QKeyEvent *e)
{
    // Shift and the keypad flag are allowed, as plus often needs Shift and keypad keys carry their
    // own modifier. Ctrl+Delete, for one, is not plain and goes to the base class.
    const bool plain = !(e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
    switch (e->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Insert:
    case Qt::Key_Plus:
    // On many keyboards this is the plus key pressed without Shift.
    case Qt::Key_Equal:
        if (plain) return AddClick();
        break;
    case Qt::Key_Delete:
    case Qt::Key_Minus:
        if (plain) return DeleteClick();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (e->modifiers() & Qt::ControlModifier) return EditClick();
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}

void TSourcesForm::closeEvent(QCloseEvent *e)
{
    // The timer must not go on gathering for a window that is closed but not yet deleted.
    StopCollecting();
    SaveFormDimensions(QStringLiteral("Sources"), this);
    // Cleared already here, because the object lives on until its deferred deletion and
    // OpenSourcesForm() would otherwise return the closed window.
    if (SourcesForm == this) SourcesForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}
