#pragma once

// The sources window: the repositories with their sources as a tree, and the
// persons and places that cite the selected sources.

#include "controls/QuorListBox.h"
#include "controls/ShellWindows.h"
#include "model/RecordWatch.h"
#include "records/EditSource.h"

#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class TSizeGrip;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;
class QTreeWidgetItem;
class TFamTree;
class TRepository;
class TSource;

// The tree of repositories and sources; dragging a source onto another
// repository gives it that repository.
class TSourcesTree : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    // The record of a node: a TRepository or a TSource.
    static TRecord *Record(const QTreeWidgetItem *item);
    std::function<bool(TSource *source, TRepository *target)> OnDropSource;
    // The count column is measured by the node of the largest count alone: the counts
    // are numbers of one line, and measuring every row's text would lay them all out.
    void SetWidestCount(QTreeWidgetItem *node);
    int sizeHintForColumn(int column) const override;

protected:
    void startDrag(Qt::DropActions actions) override;
    // A dragged source is a record drag of the source kind; a repository is
    // dragged only within the tree.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TRepository *DropTarget(const QPoint &pos, TSource *&dragged) const;
    QPersistentModelIndex WidestCount;
};

class TSourcesForm : public QWidget, public IShellWindow, private TRecordWatcher
{
    Q_OBJECT
public:
    explicit TSourcesForm(QWidget *parent = nullptr);
    ~TSourcesForm() override;

    // The shell's view of the window.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override;
    void Close() override { close(); }
    QWidget *Widget() override { return this; }

    void BuildSources();
    void BuildIndis();
    // Trees with more records than this gather their citations in parts on a timer
    // when the window opens, the progress bar showing, and are listed after.
    static inline int CollectAtOnceLimit = 20000;
    // How long each part of making the rows after the gathering may take.
    static inline int RowsPartMs = 8;
    // Whether the citations are still being gathered.
    bool Collecting() const { return collector != nullptr; }
    // Whether rows are being made in parts after the gathering.
    bool MakingRows() const { return rows != nullptr; }

    // Handlers, public for the tests.
    void TreeSelectionChanged();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void GoToClick();
    void AddPersonsClick();
    void RemoveClick();
    void MergeClick();
    void MergeAllClick();
    void DeleteUnusedRepositoriesClick();
    // A source dropped onto a repository; false when refused.
    bool DropSourceOnRepository(TSource *source, TRepository *repository);
    // The node of a record, none when it is not in the tree.
    QTreeWidgetItem *NodeOf(const TRecord *rec) const;
    // The selected nodes' records in tree order.
    QList<TRecord *> SelectedRecords() const;

    int oldheight = 0;
    TRecord *lastentry = nullptr;
    bool setup = false;

    TSourcesTree *Tree = nullptr;
    TQuorListBox *Persons = nullptr;
    QToolButton *AddButton = nullptr;
    QToolButton *EditButton = nullptr;
    QToolButton *DeleteButton = nullptr;
    QToolButton *GoToButton = nullptr;
    QToolButton *AddPersonsButton = nullptr;
    QToolButton *RemoveButton = nullptr;
    QProgressBar *Progress = nullptr;
    QMenu *TreeMenu = nullptr;
    QWidget *PersonsPanel = nullptr;
    TSizeGrip *SizeGrip = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void UpdatePersonButtons();
    TSource *FocusedSource() const;
    // Rows of a record that is being freed are hidden at once; the lists are built
    // again after the freeing.
    void RecordEnding(const void *record) override;
    void TreeEnding() override;
    void rebuildLater();
    // Starts gathering the citations in parts; the lists follow.
    void BuildSourcesInParts();
    struct TRows;
    // With the rows made while gathering, when they are at hand.
    void BuildSources(std::unique_ptr<TRows> made);
    void CollectSlice();
    void StopCollecting();
    // Stops gathering and empties the lists and what was gathered.
    void ClearBuild();
    std::unique_ptr<TCitationUseCollector> collector;
    // The rows of a large tree, made in parts after the citations are counted; the
    // last part hands them to the view. Dropped with the gathering.
    std::unique_ptr<TRows> rows;
    bool rowsMade = false;
    QTimer *CollectTimer = nullptr;
    bool collectorDone = false;
    // BuildSources takes the citations gathered just before.
    bool usesFresh = false;
    // Set while the rows built after gathering take the place of the persons list:
    // the list is built in the next turn.
    bool indisLater = false;
    TFamTree *tree = nullptr;
    bool rebuildPosted = false;
    // The citations of the tree, gathered in one walk when the lists are built; the
    // persons list of a selection reads them. Dropped when any record is freed.
    std::vector<TCitationUse> uses;
    // The places in uses of each source's citations, indexed in parts after the
    // collection (a large tree holds millions), and how many uses are indexed.
    QHash<const TSource *, std::vector<quint32>> usesBySource;
    size_t counted = 0;
    // The citations of s counted so far.
    qsizetype CitationCount(const TSource *s) const;
    // Takes fresh as the uses, the index begun anew.
    void SetUses(std::vector<TCitationUse> &&fresh);
    bool usesValid = false;
    // The language the rows were built in.
    int builtLanguage = -1;
    QString builtLanguageFile;
};

// The one sources window, nil when none is open.
extern TSourcesForm *SourcesForm;
// The window, made when missing.
TSourcesForm *OpenSourcesForm();

// Lets every citation of the second and later sources of list cite the first,
// then deletes those sources (their own data goes with them). Nothing happens
// for fewer than two sources.
void MergeSources(QList<TSource *> list);
