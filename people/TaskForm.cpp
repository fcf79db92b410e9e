/*
 * Shows the tasks of the current tree in a window where they can be searched, sorted, edited,
 * deleted and ignored. BuildList is the centre: it runs the automatic checks again, filters and
 * sorts the tree's tasks into FRefs, and makes one list row for each entry, so row i and FRefs[i]
 * belong together. The delegate paints a row from its task and repeats the same layout to find the
 * link under the mouse. Commands change the tasks first and then call BuildList to bring the rows
 * up to date. The window only borrows its task pointers, so they have to be dropped through LetGo
 * or a rebuild once a task is freed.
 */
#include "people/TaskForm.h"

#include "model/ShellServices.h"
#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/RecordFollower.h"
#include "controls/SearchFieldKeys.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "model/StringTools.h"
#include "output/Canvas.h"
#include "people/EditTask.h"
#include "people/TaskClasses.h"
#include "platform/ZoltEvents.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// The open window, or nil. The constructor sets it, and closing or destroying that same window
// clears it.
TTaskForm *TaskForm = nullptr;

namespace
{
// Left margin of the text: the icon is 32 wide and starts at 2, so 36 leaves a gap of 2 behind it.
constexpr int kIconColumn = 36;
// Task dates count days from here: 1 is 31 December 1899 and 2 is 1 January 1900.
const QDate kDayZero(1899, 12, 30);

int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Open tasks come before done ones. Among open tasks the higher priority wins: 2 against 0 gives
// sign(0 - 2) = -1, so a goes first. Among done tasks those whose check still fails lead.
int compareStatus(const TTaskRef &a, const TTaskRef &b)
{
    const bool adone = a.task->Done(), bdone = b.task->Done();
    if (adone != bdone) return adone ? 1 : -1;
    if (!adone) return sign(b.task->priority - a.task->priority);
    if (a.ignored != b.ignored) return a.ignored ? -1 : 1;
    return 0;
}

// Dated tasks come first, the earliest on top; two tasks without a date tie.
int compareDate(const TTaskRef &a, const TTaskRef &b)
{
    const bool ahas = a.task->date > 0, bhas = b.task->date > 0;
    if (ahas != bhas) return ahas ? -1 : 1;
    if (!ahas) return 0;
    return a.task->date < b.task->date ? -1 : a.task->date > b.task->date ? 1 : 0;
}

// Tasks without a repository go last. The pointer test also settles the case where both are nil,
// so the names are read only when both exist.
int compareRepository(const TTaskRef &a, const TTaskRef &b)
{
    const TRepository *ra = a.task->Repository, *rb = b.task->Repository;
    if (ra == rb) return 0;
    if (!ra || !rb) return ra ? -1 : 1;
    return sign(QString::compare(ra->name, rb->name, Qt::CaseSensitive));
}

// Compares what the reader sees, without markup or hidden spans, and ignores case.
int compareText(const TTaskRef &a, const TTaskRef &b)
{
    const QString ta = a.task->title + TaskPlainText(a.task->Description);
    const QString tb = b.task->title + TaskPlainText(b.task->Description);
    return sign(QString::compare(ta, tb, Qt::CaseInsensitive));
}

zolt::TCanvasFont canvasFont(const QFont &font, double dpi)
{
    zolt::TCanvasFont f;
    f.name = font.family();
    // A font set in pixels has no point size and reports -1, so the size is worked out from the
    // pixels: 16 pixels at 96 dpi give 12 points.
    f.size = font.pointSize() > 0 ? font.pointSize() : std::max(1, int(std::lround(font.pixelSize() * 72.0 / dpi)));
    return f;
}

QIcon mainImage(int index)
{
    // Without a main window the icon is null, which the painting code tests for.
    return MainWindow() ? MainWindow()->RibbonImage(index) : QIcon();
}
} // namespace

// ------------------------------------------------------------------ list logic

bool TaskCheckFails(TTask *task)
{
    // Tasks the user wrote have no rule behind them and so cannot fail one.
    if (!task || !task->automatic) return false;
    TTaskCheckList *checks = TaskChecks();
    if (!checks || !checks->FindByID(task->autochecknum)) return false;
    // This really runs the check, which can refresh the task's texts, so it is more than a query.
    // RunById returns true when the check passes, hence the negation.
    return !checks->RunById(task->autochecknum, task->autocheckrec);
}

QString TaskPlainText(const QStringList &description)
{
    QString s = description.join(QStringLiteral("\r\n"));
    static const QRegularExpression breaks(QStringLiteral("<(BR|HR)>"), QRegularExpression::CaseInsensitiveOption);
    // Breaks become line ends before the other tags are removed; otherwise the words on both sides
    // would run together.
    s.replace(breaks, QStringLiteral("\r\n"));
    // Hidden spans, in either case of the tag.
    for (const auto &[open, close] : {std::pair{QStringLiteral("<z>"), QStringLiteral("</z>")},
                                      std::pair{QStringLiteral("<Z>"), QStringLiteral("</Z>")}}) {
        // The search goes on at from, because the text behind a removed span has moved up to that
        // place.
        for (qsizetype from = s.indexOf(open); from >= 0; from = s.indexOf(open, from)) {
            const qsizetype to = s.indexOf(close, from + open.size());
            // A span that is never closed hides everything to the end of the text.
            if (to < 0) {
                s.truncate(from);
                break;
            }
            s.remove(from, to + close.size() - from);
        }
    }
    // This has to follow the removal of the hidden spans: with their tags gone, the hidden text
    // could no longer be told from the rest.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    s.remove(tags);
    return s;
}

QString TaskSearchPattern(const QString &search)
{
    // Typing smith gives *SMITH*, a match anywhere in the text. Blank input stays empty, which
    // TaskListed takes as no filter.
    QString p = UpperCaseLatin1(search.trimmed());
    if (p.isEmpty()) return p;
    if (!p.startsWith(u'*')) p.prepend(u'*');
    if (!p.endsWith(u'*')) p.append(u'*');
    return p;
}

bool TaskListed(const TTask *task, const QString &pattern, bool showDone)
{
    if (!task) return false;
    // Done tasks are left out before the search is looked at, so a search does not bring them
    // back.
    if (task->Done() && !showDone) return false;
    if (pattern.isEmpty() || pattern == QStringLiteral("*")) return true;
    // The description is matched as stored, markup included; a hit in either the description or
    // the title is enough.
    return WildcardMatch(task->Description.join(QStringLiteral("\r\n")), pattern) || WildcardMatch(task->title, pattern);
}

int CompareTaskRefs(const TTaskRef &a, const TTaskRef &b, int sortby)
{
    // Each condition below stores a result in r and stops at the first one that is not 0, so later
    // criteria only break ties. A negative result puts a first.
    int r = 0;
    switch (sortby) {
    case tsoDueDate:
        if ((r = compareDate(a, b)) || (r = compareStatus(a, b))) return r;
        return compareRepository(a, b);
    case tsoRepository:
        if ((r = compareRepository(a, b)) || (r = compareStatus(a, b))) return r;
        return compareDate(a, b);
    case tsoAlphabetical:
        if ((r = compareText(a, b)) || (r = compareStatus(a, b)) || (r = compareDate(a, b))) return r;
        return compareRepository(a, b);
    // Sorting by status also serves any unknown order value.
    default:
        if ((r = compareStatus(a, b)) || (r = compareDate(a, b))) return r;
        return compareRepository(a, b);
    }
}

QString TaskDateText(double date)
{
    if (date <= 0) return {};
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Always four digits of the year.
    static const QRegularExpression years(QStringLiteral("y+"));
    // A short format such as dd.MM.yy becomes dd.MM.yyyy, so years of different centuries stay
    // distinct.
    format.replace(years, QStringLiteral("yyyy"));
    // The fraction is the time of day and is dropped: 2.75 shows as 1 January 1900.
    return QLocale().toString(kDayZero.addDays(qint64(std::floor(date))), format);
}

QStringList TaskEntryLines(const TTask *task)
{
    QStringList lines;
    if (!task) return lines;
    static const QRegularExpression br(QStringLiteral("<br>"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : task->Description) lines += line.split(br);
    // The title goes in front of the description, so any task yields at least one line. A due date
    // is put before the title, separated by a colon.
    lines.prepend(task->date > 0 ? TaskDateText(task->date) + QStringLiteral(": ") + task->title : task->title);
    return lines;
}

// ------------------------------------------------------------------ drawing

class TTaskForm::TDelegate : public QStyledItemDelegate
{
public:
    explicit TDelegate(TTaskForm *form) : QStyledItemDelegate(form), m_form(form) {}

    double dpi() const { return m_form->TaskList->viewport()->logicalDpiY(); }
    // A canvas that needs no painter, set to the same font and resolution as in paint, so that
    // text measured here has the size it has on screen.
    std::unique_ptr<zolt::TCanvas> measurer() const
    {
        auto canvas = std::make_unique<zolt::TRecordingCanvas>(dpi(), dpi());
        canvas->setFont(canvasFont(m_form->TaskList->font(), dpi()));
        return canvas;
    }
    int lineHeight() const { return measurer()->textExtent(QStringLiteral("Xg")).height(); }
    // Both paint and linkAt use this rectangle; if they differed, clicks would miss the links.
    QRect textRect(const QRect &item) const { return item.adjusted(kIconColumn, 1, -2, -1); }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Every row gets the same height, as setUniformItemSizes requires: room for four lines,
        // but at least 42, because the progress bar ends 41 below the top of the row.
        return {m_form->TaskList->viewport()->width(), std::max(42, lineHeight() * 4)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A row whose task was let go has no entry and is left unpainted.
        const TTaskRef *ref = m_form->RefAt(index.row());
        if (!ref) return;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        const TTask *task = ref->task;
        // Images 122 to 124 mark done tasks whose check still fails, 125 other done tasks, and 126
        // to 128 open ones. The clamp keeps an odd priority from reaching a neighbouring image.
        const int image = task->Done() ? (ref->ignored ? 122 + std::clamp(task->priority, 0, 2) : 125)
                                       : 126 + std::clamp(task->priority, 0, 2);
        const QIcon icon = mainImage(image);
        if (!icon.isNull()) icon.paint(painter, QRect(option.rect.left() + 2, option.rect.top() + 2, 32, 32));
        if (!task->Done() && task->progress > 0) {
            const QRect bar(option.rect.left(), option.rect.top() + 35, 35, 6);
            painter->fillRect(bar, QColor(192, 192, 192));
            painter->setPen(Qt::white);
            painter->drawRect(bar.adjusted(0, 0, -1, -1));
            // Full progress fills 32 pixels of the bar, so 50 percent gives 16.
            painter->fillRect(QRect(bar.left() + 1, bar.top() + 1, int(std::lround(task->progress * 0.32)), 4),
                              QColor(0, 128, 0));
        }
        zolt::TPainterCanvas canvas(painter, dpi(), dpi());
        canvas.setFont(canvasFont(m_form->TaskList->font(), dpi()));
        // Drawing stores the row's links in its entry, while RefAt hands out a const pointer. The
        // entry itself lives in the form's own list and is not const.
        auto *mref = const_cast<TTaskRef *>(ref);
        zolt::DrawHTMLText(canvas, mref->links, selected ? zolt::TOwnerDrawState(zolt::odSelected) : 0u,
                           TaskEntryLines(task), 0, textRect(option.rect));
        painter->setPen(option.palette.mid().color());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

    QString linkAt(int row, const QRect &item, const QPoint &pos) const
    {
        const TTaskRef *ref = m_form->RefAt(row);
        if (!ref) return {};
        // Lays the text out again on a measuring canvas to learn where the links fall. The
        // position is then taken relative to the text rectangle: in a row at 0,0 a click at 50,10
        // is looked up at 14,9.
        const auto canvas = measurer();
        zolt::TLinks links;
        const QRect r = textRect(item);
        zolt::DrawHTMLText(*canvas, links, 0, TaskEntryLines(ref->task), 0, r);
        return zolt::LinkHrefAtPos(*canvas, links, pos.x() - r.left(), pos.y() - r.top());
    }

    TTaskForm *m_form;
};

// ------------------------------------------------------------------ window

TTaskForm::TTaskForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TaskForm"));
    // Closing the window also deletes it, so whoever opened it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    follower = new TRecordFollower(this);
    // The callbacks let the follower make this window drop its task pointers and fill the list
    // anew.
    follower->Follow(CurrentTree());
    follower->CloseWithTree = false;
    follower->LetGo = [this](const void *record) { return LetGo(record); };
    follower->Refresh = [this] { BuildList(); };
    setWindowTitle(PlainWindowTitle(GetText(5350)));
    // Tag holds the number of the text shown, here and on the controls below.
    setProperty("Tag", 5350);
    resize(460, 560);
    // Held in a member so that the question can be replaced. DeleteTaskClick takes an empty
    // function as a refusal.
    ConfirmDelete = &ConfirmDeleteTask;

    auto *top = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    TitleLabel = NewPlainLabel(GetText(5350), this);
    TitleLabel->setProperty("Tag", 5350);
    TitleLabel->setFont(DialogHeadingFont());
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(GetText(5599));
    SearchEdit->setClearButtonEnabled(true);
    head->addWidget(TitleLabel);
    head->addStretch(1);
    head->addWidget(SearchEdit, 1);
    top->addLayout(head);

    auto *body = new QHBoxLayout;
    TaskList = new QListWidget(this);
    TaskList->setObjectName(QStringLiteral("TaskList"));
    TaskList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TaskList->setUniformItemSizes(true);
    // Without tracking, mouse moves arrive only while a button is held, and the cursor would not
    // change over links.
    TaskList->setMouseTracking(true);
    TaskList->setContextMenuPolicy(Qt::CustomContextMenu);
    TaskList->setItemDelegate(new TDelegate(this));
    // Mouse events of a list go to its viewport, so the filter has to sit there and not on the
    // list.
    TaskList->viewport()->installEventFilter(this);
    body->addWidget(TaskList, 1);

    auto *buttons = new QVBoxLayout;
    auto makeButton = [this](const char *name, int image, int hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(mainImage(image));
        b->setIconSize(QSize(16, 16));
        b->setToolTip(PlainToolTip(GetText(hint)));
        b->setAutoRaise(true);
        return b;
    };
    AddButton = makeButton("AddButton", 16, 4350);
    EditButton = makeButton("EditButton", 20, 4351);
    DeleteButton = makeButton("DeleteButton", 17, 4352);
    EditButton->setEnabled(false);
    DeleteButton->setEnabled(false);
    buttons->addWidget(AddButton);
    buttons->addWidget(EditButton);
    buttons->addWidget(DeleteButton);
    buttons->addStretch(1);
    body->addLayout(buttons);
    top->addLayout(body, 1);

    auto *bottom = new QHBoxLayout;
    OrderButton = new QToolButton(this);
    OrderButton->setObjectName(QStringLiteral("OrderButton"));
    OrderButton->setPopupMode(QToolButton::InstantPopup);
    OrderButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    OrderMenu = new QMenu(OrderButton);
    // The position in this table is the sort order passed to SetSortOrder. BuildList has the same
    // table and the two must stay alike.
    static const int orderTexts[] = {5361, 5362, 5131, 5371};
    auto addOrders = [this](QMenu *menu) {
        for (int i = 0; i < 4; ++i) {
            QAction *a = menu->addAction(GetText(orderTexts[i]));
            a->setProperty("Tag", orderTexts[i]);
            a->setCheckable(true);
            // Uses triggered because BuildList sets the check marks with setChecked, which does
            // not emit it; toggled would lead back into SetSortOrder.
            connect(a, &QAction::triggered, this, [this, i] { SetSortOrder(i); });
        }
    };
    addOrders(OrderMenu);
    OrderButton->setMenu(OrderMenu);
    ShowDoneBox = new QCheckBox(GetText(5368), this);
    ShowDoneBox->setObjectName(QStringLiteral("ShowDoneBox"));
    ShowDoneBox->setProperty("Tag", 5368);
    bottom->addWidget(OrderButton);
    bottom->addStretch(1);
    bottom->addWidget(ShowDoneBox);
    top->addLayout(bottom);

    ListMenu = new QMenu(this);
    QAction *add = ListMenu->addAction(GetText(4350));
    EditAction = ListMenu->addAction(GetText(4351));
    DeleteAction = ListMenu->addAction(GetText(4352));
    IgnoreAction = ListMenu->addAction(GetText(3353));
    IgnoreAction->setCheckable(true);
    QMenu *orders = ListMenu->addMenu(GetText(5360));
    addOrders(orders);
    ShowDoneAction = ListMenu->addAction(GetText(5368));
    ShowDoneAction->setCheckable(true);
    add->setProperty("Tag", 4350);
    EditAction->setProperty("Tag", 4351);
    DeleteAction->setProperty("Tag", 4352);
    IgnoreAction->setProperty("Tag", 3353);
    ShowDoneAction->setProperty("Tag", 5368);

    Timer = new QTimer(this);
    Timer->setInterval(3000);

    connect(AddButton, &QToolButton::clicked, this, &TTaskForm::AddTaskClick);
    connect(add, &QAction::triggered, this, &TTaskForm::AddTaskClick);
    connect(EditButton, &QToolButton::clicked, this, &TTaskForm::EditTaskClick);
    connect(EditAction, &QAction::triggered, this, &TTaskForm::EditTaskClick);
    connect(DeleteButton, &QToolButton::clicked, this, &TTaskForm::DeleteTaskClick);
    connect(DeleteAction, &QAction::triggered, this, &TTaskForm::DeleteTaskClick);
    connect(IgnoreAction, &QAction::triggered, this, &TTaskForm::IgnoreTaskClick);
    // Clicked and triggered come only from the user, so SetShowDone can set both controls without
    // calling itself again.
    connect(ShowDoneBox, &QCheckBox::clicked, this, &TTaskForm::SetShowDone);
    connect(ShowDoneAction, &QAction::triggered, this, &TTaskForm::SetShowDone);
    connect(TaskList, &QListWidget::itemSelectionChanged, this, &TTaskForm::UpdateButtons);
    connect(TaskList, &QListWidget::itemDoubleClicked, this, [this] { EditTaskClick(); });
    connect(TaskList, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // The check shows the selection's state when the menu opens.
        IgnoreAction->setChecked(IgnoreTaskChecked());
        ListMenu->popup(TaskList->viewport()->mapToGlobal(p));
    });
    // Each keystroke starts the 300 ms anew, so the list is built once after a pause in typing.
    // The call also changes the timer's interval, which is how a pending search is recognised.
    connect(SearchEdit, &QLineEdit::textEdited, this, [this] { Timer->start(300); });
    connect(Timer, &QTimer::timeout, this, &TTaskForm::TimerTick);
    new TSearchFieldKeys(SearchEdit, TaskList, [this] { ApplyTypedSearch(); }, [this] { EditTaskClick(); });

    // The stored order indexes the table of sort texts, so it is brought into 0 to 3 first.
    sortby = std::clamp(TasksSortOrder, 0, 3);
    ShowDoneBox->setChecked(TasksShowDone);
    ShowDoneAction->setChecked(TasksShowDone);
    TaskForm = this;
    BuildList();
    RestoreFormDimensions(QStringLiteral("Tasks"), this);
}

TTaskForm::~TTaskForm()
{
    // Deletion comes some time after closing, and by then a new window may have taken the pointer.
    if (TaskForm == this) TaskForm = nullptr;
    // FClosed tells that closeEvent has already reported the window, so it is not reported twice.
    if (MainWindow() && !FClosed) MainWindow()->WindowClosed(this);
}

TTaskForm *OpenTaskForm()
{
    // The constructor enters the new window in TaskForm, so the result of new is not needed.
    // Showing the window is left to the caller.
    if (!TaskForm) new TTaskForm;
    return TaskForm;
}

const TTaskRef *TTaskForm::RefAt(int row) const
{
    // Nil for a row out of range and for one whose task was let go. The pointer is good only until
    // FRefs is filled again.
    return row >= 0 && row < FRefs.size() && FRefs[row].task ? &FRefs[row] : nullptr;
}

bool TTaskForm::LetGo(const void *record)
{
    // Keeps selection signals from running UpdateButtons while the entries are being changed.
    const QSignalBlocker block(TaskList);
    bool held = false;
    // A nil record lets go of all tasks. Rows are hidden rather than removed, so the row numbers
    // still match FRefs.
    for (int i = 0; i < FRefs.size(); ++i)
        if (FRefs[i].task && (!record || RecordKey(FRefs[i].task) == record)) {
            FRefs[i].task = nullptr;
            if (QListWidgetItem *item = TaskList->item(i)) item->setHidden(true);
            held = true;
        }
    return held;
}

QList<TTask *> TTaskForm::ListedTasks() const
{
    QList<TTask *> list;
    for (const TTaskRef &r : FRefs)
        if (r.task) list.append(r.task);
    return list;
}

QList<TTask *> TTaskForm::SelectedTasks() const
{
    QList<TTask *> list;
    // Both lengths are tested because the rows and FRefs are refilled one after the other and can
    // differ in between.
    for (int i = 0; i < TaskList->count() && i < FRefs.size(); ++i)
        if (TaskList->item(i)->isSelected() && FRefs[i].task) list.append(FRefs[i].task);
    return list;
}

void TTaskForm::SelectTasks(const QList<TTask *> &tasks)
{
    TaskList->clearSelection();
    for (int i = 0; i < TaskList->count() && i < FRefs.size(); ++i)
        if (FRefs[i].task && tasks.contains(FRefs[i].task)) {
            TaskList->item(i)->setSelected(true);
            // Moves only the current row; the default command would replace the selection built up
            // so far. With several tasks the last one listed ends as current.
            TaskList->setCurrentRow(i, QItemSelectionModel::Current);
        }
    UpdateButtons();
}

void TTaskForm::Rebuild(unsigned)
{
    BuildList();
}

void TTaskForm::BuildList()
{
    static const int orderTexts[] = {5361, 5362, 5131, 5371};
    OrderButton->setText(GetText(orderTexts[std::clamp(sortby, 0, 3)]) + QStringLiteral(" "));
    // The sort submenu is the only menu inside ListMenu, so findChild finds it without a member of
    // its own.
    for (QMenu *menu : {OrderMenu, ListMenu->findChild<QMenu *>()})
        if (menu) {
            const QList<QAction *> acts = menu->actions();
            for (int i = 0; i < acts.size(); ++i) acts[i]->setChecked(i == sortby);
        }
    const QString pattern = SearchEdit->isHidden() ? QStringLiteral("*") : TaskSearchPattern(SearchEdit->text());
    TFamTree *tree = CurrentTree();
    follower->Follow(tree);
    // A check run from here may ask for a rebuild: this one covers it.
    if (!tree || FBuilding) return;
    FBuilding = true;
    // Has to be paired with the restore at the end; a return in between would leave the wait
    // cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Fixed problems leave the list (or turn completed) before it is filled.
    if (TTaskCheckList *checks = TaskChecks())
        for (qsizetype i = tree->TASKs.size() - 1; i >= 0; --i) {
            // RunAgain may take tasks out of the tree. Going backwards keeps the remaining indexes
            // valid, and this test covers a run that removed more than one.
            if (i >= tree->TASKs.size()) continue;
            TTask *t = tree->TASKs.at(i);
            if (t && t->automatic) checks->RunAgain(t, false);
        }
    // An editor on a task that is gone (its person was deleted) closes unsaved.
    DropTaskEditorIfGone();

    const bool showDone = ShowDoneBox->isChecked();
    // These pointers are only compared with the new rows, never followed, so a task that has gone
    // meanwhile simply is not selected again.
    const QList<TTask *> selected = SelectedTasks();
    QList<TTaskRef> refs;
    // The check runs here once for each listed done task and its result is kept as ignored, so
    // sorting does not have to run checks at every comparison.
    for (TTask *t : std::as_const(tree->TASKs))
        if (TaskListed(t, pattern, showDone)) refs.append(TTaskRef{t, t->Done() && TaskCheckFails(t), {}});
    const int order = sortby;
    // Tasks that tie on every criterion keep their order in the tree.
    std::stable_sort(refs.begin(), refs.end(),
                     [order](const TTaskRef &a, const TTaskRef &b) { return CompareTaskRefs(a, b, order) < 0; });

    TaskList->hide();
    TaskList->clear();
    // From here on FRefs[i] describes row i, so the rows below must be added in exactly this
    // order.
    FRefs = refs;
    for (const TTaskRef &r : std::as_const(FRefs)) {
        // The delegate draws from the task, so this text is not what appears in the row.
        auto *item = new QListWidgetItem(r.task->Description.join(QStringLiteral("\r\n")));
        TaskList->addItem(item);
    }
    TaskList->show();
    SelectTasks(selected);
    UpdateButtons();
    // The list now reflects the search text, so the pending search is cancelled and the interval
    // goes back to the long one.
    Timer->stop();
    Timer->setInterval(3000);
    QApplication::restoreOverrideCursor();
    FBuilding = false;
}

void TTaskForm::ApplyTypedSearch()
{
    // Typing sets the timer short; the long interval only re-checks the tasks.
    if (Timer->isActive() && Timer->interval() < 1000) BuildList();
}

void TTaskForm::UpdateButtons()
{
    const int n = int(SelectedTasks().size());
    EditButton->setEnabled(n == 1);
    EditAction->setEnabled(n == 1);
    DeleteButton->setEnabled(n > 0);
    DeleteAction->setEnabled(n > 0);
    IgnoreAction->setEnabled(n > 0);
}

// ------------------------------------------------------------------ commands

void TTaskForm::AddTaskClick()
{
    TFamTree *tree = CurrentTree();
    if (!tree) return;
    // The task joins the tree, and the tree counts as modified, before anything has been entered
    // in the editor.
    auto *task = new TTask(tree);
    tree->TASKs.append(task);
    MarkTreeModified(tree);
    OpenTaskEditor(task);
}

void TTaskForm::EditTaskClick()
{
    const QList<TTask *> sel = SelectedTasks();
    // Double clicks and the keyboard get here without passing the disabled button, so the count is
    // tested again.
    if (sel.size() != 1) return;
    OpenTaskEditor(sel.first());
}

void TTaskForm::DeleteTaskClick()
{
    const QList<TTask *> sel = SelectedTasks();
    TFamTree *tree = CurrentTree();
    if (sel.isEmpty() || !tree) return;
    // Their texts as they are now, whatever the answer.
    for (TTask *t : sel) TaskCheckFails(t);
    QStringList titles;
    for (const TTask *t : sel) titles.append(t->title);
    // The titles are the subject of the question as long as this object lives, so it needs a name
    // to last through the call below.
    const TConfirmSubjectScope about(titles.join(u'\n'));
    if (!ConfirmDelete || !ConfirmDelete()) {
        // The checks above may have changed the texts, so the rows are redrawn even when nothing
        // is deleted.
        TaskList->viewport()->update();
        return;
    }
    for (qsizetype i = sel.size() - 1; i >= 0; --i) {
        TTask *t = sel.at(i);
        // A task may have left the tree while the question was open. Only the pointer is compared,
        // so the test holds even if the task has been freed.
        if (!tree->TASKs.contains(t)) continue;
        tree->TASKs.removeAll(t);
        // The editor has to let go of the task before it is freed.
        DropTaskEditorOn(t);
        delete t;
    }
    // The entries still point at freed tasks and have to go before anything paints or reads them.
    FRefs.clear();
    TaskList->clear();
    MarkTreeModified(tree);
    BuildList();
}

bool TTaskForm::IgnoreTaskChecked() const
{
    const QList<TTask *> sel = SelectedTasks();
    // With nothing selected the entry is unchecked; otherwise the loop would find no objection and
    // the result would be true.
    if (sel.isEmpty()) return false;
    for (int i = 0; i < FRefs.size() && i < TaskList->count(); ++i)
        if (TaskList->item(i)->isSelected()) {
            const TTaskRef &r = FRefs[i];
            // One selected task that is written by hand, open or no longer failing is enough to
            // uncheck the entry. Rows already let go do not count.
            if (r.task && (!r.task->automatic || !r.task->Done() || !r.ignored)) return false;
        }
    return true;
}

void TTaskForm::IgnoreTaskClick()
{
    // The menu entry toggled itself from the state shown.
    const bool ignore = !IgnoreTaskChecked();
    TFamTree *tree = CurrentTree();
    for (TTask *t : SelectedTasks()) {
        if (!t->automatic) continue;
        // Ignoring means 100 percent progress while the check still fails. A task whose check
        // passes is left as it is here, and the rebuild below runs its check again.
        if (ignore && TaskCheckFails(t)) {
            if (t->progress != 100) {
                t->progress = 100;
                MarkTreeModified(tree);
            }
        } else if (!ignore && t->progress != 0) {
            // Taking back the ignore starts again at 0; progress made before it was ignored is not
            // restored.
            t->progress = 0;
            MarkTreeModified(tree);
        }
    }
    BuildList();
}

void TTaskForm::SetSortOrder(int order)
{
    sortby = std::clamp(order, 0, 3);
    BuildList();
}

void TTaskForm::SetShowDone(bool on)
{
    ShowDoneBox->setChecked(on);
    ShowDoneAction->setChecked(on);
    BuildList();
}

void TTaskForm::LinkClick(const QString &href)
{
    OpenTaskLink(href);
}

QString TTaskForm::LinkAt(const QPoint &pos) const
{
    QListWidgetItem *item = TaskList->itemAt(pos);
    if (!item) return {};
    const int row = TaskList->row(item);
    // The cast holds because the constructor gives the list a TDelegate.
    auto *delegate = static_cast<TDelegate *>(TaskList->itemDelegate());
    return delegate->linkAt(row, TaskList->visualItemRect(item), pos);
}

void TTaskForm::TimerTick()
{
    TFamTree *tree = CurrentTree();
    if (!tree) return;
    bool passed = false;
    if (TTaskCheckList *checks = TaskChecks())
        for (qsizetype i = tree->TASKs.size() - 1; i >= 0; --i) {
            if (i >= tree->TASKs.size()) continue;
            TTask *t = tree->TASKs.at(i);
            // Unlike BuildList this skips done tasks, so only open ones are checked on a tick.
            if (t && t->automatic && !t->Done() && checks->RunAgain(t, false)) passed = true;
        }
    // Rebuilds when a check has passed or a typed search is waiting; otherwise the rows and the
    // selection stay untouched.
    if (passed || Timer->interval() < 1000) BuildList();
}

// ------------------------------------------------------------------ events

bool TTaskForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == TaskList->viewport()) {
        if (e->type() == QEvent::MouseMove) {
            hyperlink = LinkAt(static_cast<QMouseEvent *>(e)->position().toPoint());
            TaskList->viewport()->setCursor(hyperlink.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        } else if (e->type() == QEvent::Leave) {
            hyperlink.clear();
            TaskList->viewport()->unsetCursor();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            const QString href = LinkAt(static_cast<QMouseEvent *>(e)->position().toPoint());
            // The link is opened after the list has finished with the mouse event, since following
            // it may change or close this window. With this as context, the call is dropped if the
            // window is deleted first.
            if (!href.isEmpty()) QTimer::singleShot(0, this, [this, href] { LinkClick(href); });
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TTaskForm::PostLanguageChange()
{
    SearchEdit->setPlaceholderText(GetText(5599));
    AddButton->setIcon(mainImage(16));
    DeleteButton->setIcon(mainImage(17));
    EditButton->setIcon(mainImage(20));
    AddButton->setToolTip(PlainToolTip(GetText(4350)));
    EditButton->setToolTip(PlainToolTip(GetText(4351)));
    DeleteButton->setToolTip(PlainToolTip(GetText(4352)));
    // The rebuild also renews the text of the sort button and the dates in the rows.
    BuildList();
}

bool TTaskForm::event(QEvent *e)
{
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        PostLanguageChange();
        return true;
    }
    return QWidget::event(e);
}

void TTaskForm::showEvent(QShowEvent *e)
{
    // Font and translation are applied on the first show only; the property remembers that it is
    // done.
    if (!property("restored").toBool()) {
        setProperty("restored", true);
        setFont(DialogFont());
        TranslateForm(this);
    }
    // Opening the window counts as having seen the tasks that the last check of the whole tree
    // reported.
    if (TFamTree *tree = CurrentTree()) tree->hasnewtasks = false;
    QWidget::showEvent(e);
}

void TTaskForm::closeEvent(QCloseEvent *e)
{
    SaveFormDimensions(QStringLiteral("Tasks"), this);
    TasksSortOrder = sortby;
    TasksShowDone = ShowDoneBox->isChecked();
    // The window lives on for a while after closing, so the task pointers are dropped now and not
    // in the destructor.
    FRefs.clear();
    TaskList->clear();
    Timer->stop();
    // Lets OpenTaskForm make a new window even before this one is deleted.
    if (TaskForm == this) TaskForm = nullptr;
    FClosed = true;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}

void TTaskForm::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Insert: AddTaskClick(); return;
    case Qt::Key_Delete: DeleteTaskClick(); return;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Pressed in the search field right after typing: the task as typed.
        ApplyTypedSearch();
        // If the search has just rebuilt the list, only tasks still listed stay selected, and the
        // editor opens when exactly one is left.
        EditTaskClick();
        return;
    default: break;
    }
    QWidget::keyPressEvent(e);
}

// ------------------------------------------------------------------ hooks

void InstallTaskWindowHooks()
{
    // The checks have to be installed first; without them there is nothing to hook into.
    TTaskCheckList *checks = TaskChecks();
    if (!checks) return;
    // Looks up TaskForm at each call and captures nothing, so the hook outlives any single window.
    // A call made during BuildList ends at its FBuilding test.
    checks->hooks.TaskWindowRebuild = [] {
        if (TaskForm && TaskForm->isVisible()) TaskForm->BuildList();
    };
    checks->hooks.TaskEditorClose = [](TTask *task) { DropTaskEditorOn(task); };
}
