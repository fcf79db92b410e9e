/*
 * Edits one research task in a window with pages for description, details and notes. SetTask fills
 * the controls and records them as the baseline, SaveData writes back only what differs from it,
 * and Build redraws the state line and the visibility of the controls from the stored task.
 * Commands therefore mostly save, change the task, mark the tree and build again. The setup flag
 * keeps text inserted by the program from counting as typing. Closing saves too, so there is no
 * cancel; DropTask clears the task first, so that nothing is written to one that is going away.
 */
#include "people/EditTask.h"

#include "controls/AttachmentLists.h"
#include "controls/DialogFonts.h"
#include "controls/HelpPanel.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/RecordFollower.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/QtTranslations.h"
#include "people/EditNote.h"
#include "people/Indi.h"
#include "people/NotesForm.h"
#include "people/TaskClasses.h"
#include "people/TaskForm.h"
#include "platform/ZoltEvents.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

// The one open task editor. The constructor sets it, and closeEvent or the destructor clears it,
// but only while it still points to that window.
TEditTaskForm *EditTaskForm = nullptr;
// When set, this chooser and the next take the place of the main window's own dialogs. Both start
// empty.
std::function<TRepository *()> TaskEditorChooseRepository;
std::function<TSource *()> TaskEditorChooseSource;
std::function<void(int id)> TaskEditorShowRules = [](int id) {
    if (MainWindow()) MainWindow()->ShowTaskCheckSettings(id);
};
std::function<bool()> TaskEditorConfirmNoteDelete = [] { return ConfirmDeleteNote(); };

namespace
{
// Task dates are stored as days counted from this day: 2 is 1 January 1900 and 45000 is 15 March
// 2023. A fraction is the part of a day, and 0 means no date.
const QDate kDayZero(1899, 12, 30);

QIcon mainImage(int index)
{
    return MainWindow() ? MainWindow()->RibbonImage(index) : QIcon();
}

QString dateFormat()
{
    // Each run of y becomes four, so that the century shows: d.M.yy turns into d.M.yyyy, and a
    // year already in four digits stays as it is.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    static const QRegularExpression years(QStringLiteral("y+"));
    return format.replace(years, QStringLiteral("yyyy"));
}

QString link(const QString &href, const QString &text)
{
    return QStringLiteral("<a href=\"") + href + QStringLiteral("\">") + text + QStringLiteral("</a>");
}

QString currencySymbol()
{
    const QString s = QLocale().currencySymbol();
    return s.isEmpty() ? QStringLiteral("$") : s;
}

// A number typed in the user's way or with a point; anything else is 0.
double parseExpenses(const QString &text)
{
    bool ok = false;
    // The user's locale goes first and wins when both readings are possible: in a German locale
    // 1.234 reads as 1234, because the point groups thousands there. The plain reading is tried
    // only if the first one fails.
    double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok) v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

QString expensesText(double v)
{
    return QLocale().toString(v, 'f', 2);
}
} // namespace

// ------------------------------------------------------------------ description

QString TaskDescriptionMarkup(const QStringList &lines)
{
    return lines.join(QStringLiteral("<br>"));
}

// Inverse of TaskDescriptionMarkup, except that empty lines at the end are dropped: a<br>b<br><br>
// gives the two lines a and b. Empty lines in between stay, and empty markup gives an empty list.
QStringList TaskDescriptionLines(const QString &markup)
{
    // The panel writes no element across a paragraph break, so "<br>" parts are lines.
    QStringList lines = markup.split(QStringLiteral("<br>"));
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// ------------------------------------------------------------------ window

TEditTaskForm::TEditTaskForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EditTaskForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    follower = new TRecordFollower(this);
    follower->Orphaned = [this] { return Task.Lost(); };
    // It shows the task's repository, persons, sources and notes.
    follower->LetGo = [](const void *) { return true; };
    // Refresh goes through Rebuild, which saves pending edits before it redraws and closes the
    // window if the task has left the tree.
    follower->Refresh = [this] { Rebuild(rbAll); };
    setAcceptDrops(true);
    setWindowTitle(PlainWindowTitle(GetText(5351)));
    setProperty("Tag", 5351);
    resize(480, 400);

    auto *top = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    top->addWidget(Pages, 1);

    // Description page.
    auto *pageText = new QWidget;
    auto *tv = new QVBoxLayout(pageText);
    HelpPanel = new THelpPanel(pageText);
    HelpPanel->setObjectName(QStringLiteral("HelpPanel"));
    HelpPanel->SetBrowserMode(bmEditBoth);
    HelpPanel->SetPanelFont(DialogFont());
    HelpPanel->setMinimumHeight(120);
    // TitleEdit and TextEdit are the panel's own fields, kept here for direct access.
    TitleEdit = HelpPanel->TopicEdit();
    TextEdit = HelpPanel->RichEdit();
    // Topic 1 stands for the task, and any other topic comes back empty. LoadDescription relies on
    // this to clear the panel and then fill it.
    HelpPanel->OnTopicRequest = [this](THelpPanel *, int id, QString &caption, QString &text) {
        caption.clear();
        text.clear();
        if (id == 1 && TaskAlive()) {
            caption = Task->title;
            text = TaskDescriptionMarkup(Task->Description);
        }
    };
    // Both handlers end in TextTyped, which returns at once while setup is set.
    HelpPanel->OnTitleChange = [this](QObject *) { TextTyped(); };
    HelpPanel->OnTextChange = [this](QObject *) { TextTyped(); };
    HelpPanel->OnHyperlink = [](QObject *, const QString &href) { OpenTaskLink(href); };
    tv->addWidget(HelpPanel, 1);
    auto *linkRow = new QHBoxLayout;
    PersonLinkButton = new QToolButton(pageText);
    PersonLinkButton->setText(GetText(3361));
    PersonLinkButton->setProperty("Tag", 3361);
    PersonLinkButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SourceLinkButton = new QToolButton(pageText);
    SourceLinkButton->setText(GetText(3362));
    SourceLinkButton->setProperty("Tag", 3362);
    SourceLinkButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    linkRow->addWidget(PersonLinkButton);
    linkRow->addWidget(SourceLinkButton);
    linkRow->addStretch(1);
    tv->addLayout(linkRow);
    auto *stateRow = new QHBoxLayout;
    StateLabel = new QLabel(pageText);
    StateLabel->setObjectName(QStringLiteral("StateLabel"));
    StateLabel->setTextFormat(Qt::RichText);
    StateLabel->setWordWrap(true);
    // The filter notes where the mouse was pressed, so that StateLinkClick can open its menus
    // there.
    StateLabel->installEventFilter(this);
    TaskMenuButton = new QToolButton(pageText);
    TaskMenuButton->setPopupMode(QToolButton::InstantPopup);
    TaskMenuButton->setText(QStringLiteral("..."));
    TaskMenu = new QMenu(TaskMenuButton);
    IgnoreAction = TaskMenu->addAction(GetText(3353));
    IgnoreAction->setProperty("Tag", 3353);
    UnignoreAction = TaskMenu->addAction(GetText(33200));
    UnignoreAction->setProperty("Tag", 33200);
    TaskMenu->addSeparator();
    RulesAction = TaskMenu->addAction(GetText(1161));
    RulesAction->setProperty("Tag", 1161);
    TaskMenuButton->setMenu(TaskMenu);
    StateMenu = new QMenu(this);
    QAction *deleted = StateMenu->addAction(GetText(5374));
    QAction *archived = StateMenu->addAction(GetText(5375));
    deleted->setProperty("Tag", 5374);
    archived->setProperty("Tag", 5375);
    stateRow->addWidget(StateLabel, 1);
    stateRow->addWidget(TaskMenuButton, 0, Qt::AlignTop);
    tv->addLayout(stateRow);
    Pages->addTab(pageText, GetText(5355));

    // Details page.
    auto *pageDetails = new QWidget;
    auto *grid = new QGridLayout(pageDetails);
    PriorityLabel = NewPlainLabel(GetText(5361), pageDetails);
    PriorityLabel->setProperty("Tag", 5361);
    PriorityBox = new QComboBox(pageDetails);
    PriorityBox->setObjectName(QStringLiteral("PriorityBox"));
    // Entry i stands for the stored priority 2 - i. SetTask and SaveData convert in the same way,
    // so the order of the entries must not change alone.
    for (int i = 0; i < 3; ++i) PriorityBox->addItem(mainImage(128 - i), GetText(5364 + i));
    DateCheck = new QCheckBox(GetText(5362), pageDetails);
    DateCheck->setObjectName(QStringLiteral("DateCheck"));
    DateCheck->setProperty("Tag", 5362);
    DatePicker = new QDateEdit(pageDetails);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setCalendarPopup(true);
    // The popup's month and weekday names speak the interface's language; the
    // date itself keeps the user's regional format.
    DatePicker->calendarWidget()->setLocale(LanguageLocale());
    DatePicker->setDisplayFormat(dateFormat());
    DateLabel = NewPlainLabel(pageDetails);
    ProgressCaption = NewPlainLabel(GetText(5363), pageDetails);
    ProgressCaption->setProperty("Tag", 5363);
    ProgressBar = new QSlider(Qt::Horizontal, pageDetails);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // Each step stands for ten percent, so a stored 35 shows as step 3. SaveData takes care not to
    // round such values down.
    ProgressBar->setRange(0, 10);
    ProgressBar->setTickPosition(QSlider::TicksBelow);
    ProgressLabel = NewPlainLabel(pageDetails);
    RepositoryCaption = NewPlainLabel(GetText(5131), pageDetails);
    RepositoryCaption->setProperty("Tag", 5131);
    RepositoryLabel = new QLabel(pageDetails);
    RepositoryLabel->setObjectName(QStringLiteral("RepositoryLabel"));
    RepositoryLabel->setTextFormat(Qt::RichText);
    RepositoryAdd = new QToolButton(pageDetails);
    RepositoryAdd->setIcon(mainImage(16));
    RepositoryRemove = new QToolButton(pageDetails);
    RepositoryRemove->setIcon(mainImage(17));
    ExpensesCaption = NewPlainLabel(GetText(5367), pageDetails);
    ExpensesCaption->setProperty("Tag", 5367);
    ExpensesEdit = new QLineEdit(pageDetails);
    ExpensesEdit->setObjectName(QStringLiteral("ExpensesEdit"));
    CurrencyLabel = NewPlainLabel(currencySymbol(), pageDetails);
    ExpensesLabel = NewPlainLabel(pageDetails);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(DatePicker);
    dateRow->addWidget(DateLabel);
    dateRow->addStretch(1);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressBar, 1);
    progressRow->addWidget(ProgressLabel);
    auto *repoRow = new QHBoxLayout;
    repoRow->addWidget(RepositoryAdd);
    repoRow->addWidget(RepositoryLabel);
    repoRow->addWidget(RepositoryRemove);
    repoRow->addStretch(1);
    auto *expRow = new QHBoxLayout;
    expRow->addWidget(ExpensesEdit);
    expRow->addWidget(CurrencyLabel);
    expRow->addWidget(ExpensesLabel);
    expRow->addStretch(1);
    grid->addWidget(PriorityLabel, 0, 0);
    grid->addWidget(PriorityBox, 0, 1);
    grid->addWidget(DateCheck, 1, 0);
    grid->addLayout(dateRow, 1, 1);
    grid->addWidget(ProgressCaption, 2, 0);
    grid->addLayout(progressRow, 2, 1);
    grid->addWidget(RepositoryCaption, 3, 0);
    grid->addLayout(repoRow, 3, 1);
    grid->addWidget(ExpensesCaption, 4, 0);
    grid->addLayout(expRow, 4, 1);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    Pages->addTab(pageDetails, GetText(5356));

    // Notes page.
    Notes = new TNoteList;
    // The holder is looked up on every use, so the list follows the editor from task to task and
    // gets null once the task is gone.
    Notes->holder = [this]() -> TRecordWithNotes * { return TaskAlive() ? Task : nullptr; };
    Notes->confirmDelete = [] { return TaskEditorConfirmNoteDelete && TaskEditorConfirmNoteDelete(); };
    Notes->host.caption = [this] { return TaskAlive() ? Task->title : QString(); };
    Notes->host.writeBack = [this](bool) {
        if (!TaskAlive()) return;
        SaveData();
        // A task with notes of its own is kept.
        Task->autodelete = false;
    };
    Notes->host.changed = [this] { Build(); };
    Pages->addTab(Notes, GetText(5200));

    connect(PersonLinkButton, &QToolButton::clicked, this, &TEditTaskForm::AddPersonLinkClick);
    connect(SourceLinkButton, &QToolButton::clicked, this, &TEditTaskForm::AddSourceLinkClick);
    connect(StateLabel, &QLabel::linkActivated, this, &TEditTaskForm::StateLinkClick);
    connect(IgnoreAction, &QAction::triggered, this, &TEditTaskForm::IgnoreClick);
    connect(UnignoreAction, &QAction::triggered, this, &TEditTaskForm::UnignoreClick);
    connect(RulesAction, &QAction::triggered, this, &TEditTaskForm::ChangeRulesClick);
    connect(deleted, &QAction::triggered, this, [this] { SetAutoDelete(true); });
    connect(archived, &QAction::triggered, this, [this] { SetAutoDelete(false); });
    // At step 10 the task counts as finished and its priority is locked; moving the slider back
    // unlocks it.
    connect(ProgressBar, &QSlider::valueChanged, this, [this] {
        UpdateProgressLabel();
        PriorityBox->setEnabled(ProgressBar->value() < 10);
    });
    connect(DateCheck, &QCheckBox::toggled, DatePicker, &QWidget::setEnabled);
    // On leaving the field the amount is shown as it was understood, with two decimals. Text that
    // is no number turns into zero, here and in SaveData.
    connect(ExpensesEdit, &QLineEdit::editingFinished, this,
            [this] { ExpensesEdit->setText(expensesText(parseExpenses(ExpensesEdit->text()))); });
    connect(RepositoryAdd, &QToolButton::clicked, this, &TEditTaskForm::RepositoryAddClick);
    connect(RepositoryRemove, &QToolButton::clicked, this, &TEditTaskForm::RepositoryRemoveClick);
    connect(RepositoryLabel, &QLabel::linkActivated, this, [this] {
        if (Task && Task->Repository && MainWindow()) MainWindow()->ShowObject(Task->Repository);
    });
    EditTaskForm = this;
    RestoreFormDimensions(QStringLiteral("EditTask"), this);
}

TEditTaskForm::~TEditTaskForm()
{
    // The comparison matters because a closed window is deleted later, and by then a new editor
    // may have taken the global pointer.
    if (EditTaskForm == this) EditTaskForm = nullptr;
    // FClosed means that closeEvent has already reported the closing, so the main window hears of
    // it once.
    if (MainWindow() && !FClosed) MainWindow()->WindowClosed(this);
}

TRecord *TEditTaskForm::EditedRecord() const
{
    return Task;
}

// Checks both the reference and membership in the current tree. Commands call it first, and again
// after a dialog or a check run, since the task may have gone in the meantime.
bool TEditTaskForm::TaskAlive() const
{
    TFamTree *tree = CurrentTree();
    return Task && tree && tree->TASKs.contains(Task.get());
}

// An ignored task is one made by a check, marked done while that check still fails. Once the check
// no longer fails, the same task is simply finished.
bool TEditTaskForm::TaskIgnored() const
{
    return Task && Task->automatic && Task->Done() && TaskCheckFails(Task);
}

void TEditTaskForm::ShowRecord(TRecord *rec, TRecord *)
{
    auto *task = dynamic_cast<TTask *>(rec);
    if (!task) return;
    // Pending edits belong to the task still shown and must be saved before SetTask loads the
    // controls with another one.
    if (Task && Task != task) SaveData();
    SetTask(task);
}

void TEditTaskForm::SetTask(TTask *task)
{
    // Loading runs under setup, and the baseline is taken after the detail controls are filled.
    // Without that order, values that the controls clamp or round would look like edits.
    setup = true;
    Task = task;
    follower->Follow(task ? task->Tree() : nullptr);
    const bool done = task && task->Done();
    PriorityBox->setEnabled(!done);
    // Stored priority 0 selects entry 2 and priority 2 selects entry 0. Values outside 0 to 2 are
    // clamped for display only, and without a task the middle entry is selected.
    PriorityBox->setCurrentIndex(task ? 2 - std::clamp(task->priority, 0, 2) : 1);
    ProgressBar->setValue(!task ? 0 : done ? 10 : std::clamp(task->progress / 10, 0, 10));
    UpdateProgressLabel();
    const bool hasDate = task && task->date > 0;
    DateCheck->setChecked(hasDate);
    DatePicker->setEnabled(hasDate);
    // The time of day is cut off for display. Without a date the picker offers today, but it stays
    // disabled and DateCheck stays off, so today is not stored.
    DatePicker->setDate(hasDate ? kDayZero.addDays(qint64(std::floor(task->date))) : QDate::currentDate());
    ExpensesEdit->setText(expensesText(task ? task->expenses : 0));
    fields.Clear();
    fields.Take({PriorityBox, ProgressBar, DateCheck, DatePicker, ExpensesEdit});
    LoadDescription();
    setup = false;
    Build();
}

void TEditTaskForm::LoadDescription()
{
    // Topic 0 and then topic 1: the panel asks for the task's title and text.
    setup = true;
    HelpPanel->SetTopicID(0);
    HelpPanel->SetTopicID(1);
    // The baseline is read back from the panel, not taken from the task, because the panel may
    // write the same text differently and that must not pass for an edit.
    loadedCaption = HelpPanel->GetCaption();
    loadedText = HelpPanel->GetText();
    setup = false;
}

// The mask is not used: whatever changed, pending edits are saved and the whole view is drawn
// again.
void TEditTaskForm::Rebuild(unsigned)
{
    if (!TaskAlive()) {
        DropTask();
        return;
    }
    SaveData();
    Build();
}

// Redraws from the stored task and leaves the title, the text and the values of the edit controls
// alone. Callers that changed the description must also call LoadDescription.
void TEditTaskForm::Build()
{
    if (!Task) return;
    setup = true;
    TTaskCheckList *checks = TaskChecks();
    const bool ignored = TaskIgnored();
    QString state;
    if (Task->automatic) {
        TTaskCheck *check = checks ? checks->FindByID(Task->autochecknum) : nullptr;
        // The check no longer fails, so the state line is left empty unless the task is to be kept
        // despite that.
        if (!TaskCheckFails(Task)) {
            if (!Task->autodelete) state = HtmlEscaped(GetText(5377));
        } else {
            // The sentence is escaped before the placeholder is replaced; the other way round, the
            // tags of the inserted link would be escaped and shown as text.
            state = HtmlEscaped(GetText(5373))
                        .replace(QStringLiteral("%s"), link(QStringLiteral("AUTODELETE"),
                                                            HtmlEscaped(GetText(Task->autodelete ? 5374 : 5375))));
            if (ignored) state += QStringLiteral("<br>") + HtmlEscaped(GetText(5376));
        }
        // The check that made the task is no longer in the list, so its rules cannot be opened.
        if (!check) state += u' ' + HtmlEscaped(GetText(5378));
        RulesAction->setEnabled(check != nullptr);
        // The text was changed by hand. The link lets the user return to the automatic text
        // through StateLinkClick.
        if (!Task->autotext)
            state += QStringLiteral("<br>") + HtmlEscaped(GetText(5379)) + u' ' +
                     link(QStringLiteral("AUTOTEXT_ON"), HtmlEscaped(GetText(5380)));
    } else {
        state = HtmlEscaped(GetText(5372));
        RulesAction->setEnabled(false);
    }
    StateLabel->setText(state);
    TaskMenuButton->setVisible(Task->automatic);

    // Details: an ignored task shows only what it has.
    PriorityLabel->setVisible(!ignored);
    PriorityBox->setVisible(!ignored);
    DateCheck->setVisible(!ignored);
    DatePicker->setVisible(!ignored);
    DateLabel->setVisible(ignored && Task->date > 0);
    DateLabel->setText(Task->date > 0 ? kDayZero.addDays(qint64(std::floor(Task->date))).toString(dateFormat())
                                      : QString());
    ProgressCaption->setVisible(!ignored);
    ProgressBar->setVisible(!ignored);
    ProgressLabel->setVisible(!ignored);
    // An ignored task still shows a repository it has, but without the buttons to add or remove
    // one.
    const bool repoRow = Task->Repository || !ignored;
    RepositoryCaption->setVisible(repoRow);
    RepositoryLabel->setVisible(repoRow);
    if (Task->Repository)
        RepositoryLabel->setText(
            link(QStringLiteral("REPO"), (Task->Repository->name.isEmpty() ? GetText(8110) : Task->Repository->name)
                                             .toHtmlEscaped()));
    else
        RepositoryLabel->setText(GetText(5132).toHtmlEscaped());
    RepositoryRemove->setVisible(Task->Repository && !ignored);
    RepositoryAdd->setVisible(!Task->Repository && !ignored && (TaskEditorChooseRepository || MainWindow()));
    ExpensesEdit->setVisible(!ignored);
    CurrencyLabel->setVisible(!ignored);
    ExpensesLabel->setVisible(ignored && Task->expenses > 0);
    ExpensesLabel->setText(expensesText(Task->expenses) + u' ' + currencySymbol());
    SourceLinkButton->setVisible(TaskEditorChooseSource || MainWindow());

    IgnoreAction->setVisible(Task->automatic && !ignored);
    UnignoreAction->setVisible(ignored);

    // The note list is redrawn along with the rest, so the changed callback of the list needs only
    // this method.
    Notes->Build();
    setup = false;
}

void TEditTaskForm::SaveData()
{
    // Makes the call harmless when there is no task or it has left the current tree, as happens
    // when closeEvent follows DropTask.
    if (!TaskAlive()) return;
    TTask *t = Task;
    // Only what the user changed is written: a priority, progress or date the
    // controls cannot show stays as it is.
    bool changed = false;
    // The first test asks whether the user changed the title, the second whether it differs from
    // what is stored, so typing something and taking it back leaves the tree unmarked.
    if (HelpPanel->GetCaption() != loadedCaption && HelpPanel->GetCaption() != t->title) {
        t->title = HelpPanel->GetCaption();
        changed = true;
    }
    // Trailing empty lines on either side are no change; the stored lines are
    // compared as the panel would give them back, so that a text it writes in
    // its own way (entities, tags it shows as text) is no change either.
    const QStringList typed = TaskDescriptionLines(HelpPanel->GetText());
    // The stored lines go through the same load and save steps as the panel's text, so that both
    // sides are written in the same form before they are compared.
    QTextDocument stored;
    helppanel::TLinkList storedLinks;
    LoadMiniHTML(&stored, TaskDescriptionMarkup(t->Description), HelpPanel->RichEdit()->font(), QColor(),
                 storedLinks);
    if (HelpPanel->GetText() != loadedText && typed != TaskDescriptionLines(SaveMiniHTML(&stored, storedLinks))) {
        t->Description = typed;
        changed = true;
    }
    // With nothing selected the index is -1 and this gives 3, which is why the index is tested
    // below before the value is stored.
    const int priority = 2 - PriorityBox->currentIndex();
    if (fields.Edited(PriorityBox) && PriorityBox->currentIndex() >= 0 && priority != t->priority) {
        t->priority = priority;
        changed = true;
    }
    // A stored 35 shows as step 3, which gives 30 here; since 35 / 10 is also 3, the stored 35
    // stays. Moving the bar to step 4 stores 40.
    const int progress = ProgressBar->value() * 10;
    // A progress between the steps stays as it was while the bar shows it.
    if (fields.Edited(ProgressBar) && progress != t->progress && !(t->progress / 10 == ProgressBar->value() && t->progress < 100)) {
        t->progress = progress;
        changed = true;
    }
    const double date = DateCheck->isChecked() ? double(kDayZero.daysTo(DatePicker->date())) : 0;
    // A stored 45000.75 shows as day 45000. If the same day is still picked, the stored value
    // stays and keeps its time of day; another day is stored as a whole number.
    if (fields.Edited({DateCheck, DatePicker}) && date != t->date && !(DateCheck->isChecked() && std::floor(t->date) == date)) {
        t->date = date;
        changed = true;
    }
    const double expenses = parseExpenses(ExpensesEdit->text());
    // The field shows two decimals, so a stored 12.503 reads back as 12.50. The difference of
    // 0.003 is within the margin and the stored value stays.
    if (fields.Edited(ExpensesEdit) && std::abs(expenses - t->expenses) > 0.004) {
        t->expenses = expenses;
        changed = true;
    }
    // What the controls show now becomes the new baseline, so the next call looks only at edits
    // made after this one.
    fields.Take({PriorityBox, ProgressBar, DateCheck, DatePicker, ExpensesEdit});
    loadedCaption = HelpPanel->GetCaption();
    loadedText = HelpPanel->GetText();
    if (changed) MarkTreeModified(t->Tree());
    // The task list is rebuilt even when nothing was written here, since callers may have changed
    // the task themselves.
    if (TaskForm && TaskForm->isVisible()) TaskForm->BuildList();
}

// The reference must be cleared before close(), because closeEvent calls SaveData, which would
// otherwise still have a task to write to.
void TEditTaskForm::DropTask()
{
    Task = nullptr;
    close();
}

void TEditTaskForm::UpdateProgressLabel()
{
    const int v = ProgressBar->value();
    ProgressLabel->setText(v == 10 ? GetText(5369) : QString::number(v * 10) + QStringLiteral(" %"));
}

void TEditTaskForm::TextTyped()
{
    // Only the first keystroke in an automatic text gets past this line: it clears autotext below,
    // and later typing waits for the next save.
    if (setup || !TaskAlive() || !Task->autotext) return;
    SaveData();
    Task->autotext = false;
    MarkTreeModified(Task->Tree());
    Build();
}

// ------------------------------------------------------------------ commands

void TEditTaskForm::StateLinkClick(const QString &href)
{
    if (!TaskAlive()) return;
    if (href.startsWith(QStringLiteral("UID"))) {
        // The 36 characters after the prefix are the identifier; whatever follows them is ignored.
        if (MainWindow()) MainWindow()->ShowObjectByUID(href.mid(3, 36).toLatin1());
    } else if (href.startsWith(QStringLiteral("TASKSETUP"))) {
        // The number follows the nine letters of the prefix: TASKSETUP12 gives 12. Text that is no
        // number gives 0 and does nothing.
        const int id = href.mid(9).toInt();
        if (id > 0 && TaskEditorShowRules) TaskEditorShowRules(id);
    } else if (href == QStringLiteral("AUTODELETE")) {
        // Before the first mouse press on the label there is no stored position, and the pointer's
        // place is used.
        StateMenu->popup(FMenuPos.isNull() ? QCursor::pos() : FMenuPos);
    } else if (href == QStringLiteral("IGNORE")) {
        TaskMenu->popup(FMenuPos.isNull() ? QCursor::pos() : FMenuPos);
    } else if (href == QStringLiteral("AUTOTEXT_ON")) {
        // Pending edits are stored first, then autotext is set before the check runs for this
        // task's record. The run may remove the task, hence the second TaskAlive test. The panel
        // is then loaded again, because Build does not touch the text.
        SaveData();
        Task->autotext = true;
        MarkTreeModified(Task->Tree());
        if (TTaskCheckList *checks = TaskChecks(); checks && checks->FindByID(Task->autochecknum))
            checks->RunById(Task->autochecknum, Task->autocheckrec);
        if (!TaskAlive()) return;
        LoadDescription();
        Build();
    }
}

void TEditTaskForm::SetAutoDelete(bool on)
{
    if (!TaskAlive()) return;
    Task->autodelete = on;
    // A task that may be deleted automatically also goes back to automatic text. Switching the
    // option off leaves autotext as it is.
    if (on) Task->autotext = true;
    MarkTreeModified(Task->Tree());
    Build();
}

void TEditTaskForm::IgnoreClick()
{
    if (!TaskAlive()) return;
    // Saving comes first, so that the slider's old position cannot later replace the 100 percent
    // set here. Afterwards the slider is moved to step 10, which stands for the same 100, and the
    // next save finds no difference.
    SaveData();
    Task->progress = 100;
    MarkTreeModified(Task->Tree());
    setup = true;
    ProgressBar->setValue(10);
    setup = false;
    Build();
    if (TaskForm && TaskForm->isVisible()) TaskForm->BuildList();
}

void TEditTaskForm::UnignoreClick()
{
    if (!TaskAlive()) return;
    SaveData();
    // The progress starts again at zero; the value from before the task was ignored is not kept
    // anywhere.
    Task->progress = 0;
    MarkTreeModified(Task->Tree());
    setup = true;
    ProgressBar->setValue(0);
    setup = false;
    Build();
    if (TaskForm && TaskForm->isVisible()) TaskForm->BuildList();
}

void TEditTaskForm::ChangeRulesClick()
{
    if (!TaskAlive()) return;
    if (TaskEditorShowRules) TaskEditorShowRules(Task->autochecknum);
    // The settings may have changed the rules or removed the task, so the state is worked out
    // again only if the task is still there.
    if (TaskAlive()) Build();
}

void TEditTaskForm::AddPersonLinkClick()
{
    if (!TaskAlive()) return;
    TIndividual *pre = IndiForm ? IndiForm->currentindi : nullptr;
    if (IndiForm) IndiForm->GetIndividual();
    TIndividual *p = SelectIndividual(modeBoth, windowTitle(), genderDontCare, {}, {}, pre);
    // The task is tested again because it may have gone while the selection was open.
    if (!p || !TaskAlive()) return;
    // Under setup the inserted text does not reach TextTyped, so SaveData and the clearing of
    // autotext are done once below, after both the link and the blank are in place.
    setup = true;
    HelpPanel->InsertLink((p->GetFirstName() + u' ' + p->GetLastName()).trimmed(),
                          QStringLiteral("UID") + QString::fromLatin1(p->NeedUIDHex()));
    HelpPanel->InsertText(QStringLiteral(" "));
    setup = false;
    SaveData();
    Task->autotext = false;
    Build();
}

void TEditTaskForm::AddSourceLinkClick()
{
    if (!TaskAlive()) return;
    TSource *s = TaskEditorChooseSource ? TaskEditorChooseSource()
                 : MainWindow()        ? MainWindow()->ChooseSource(this)
                                       : nullptr;
    if (!s || !TaskAlive()) return;
    setup = true;
    // A source without an abbreviation gets a stock text, so that the link has something to click
    // on. The address has the same form as for persons, and OpenTaskLink resolves both.
    HelpPanel->InsertLink(s->Abbr.isEmpty() ? GetText(8110) : s->Abbr,
                          QStringLiteral("UID") + QString::fromLatin1(s->NeedUIDHex()));
    HelpPanel->InsertText(QStringLiteral(" "));
    setup = false;
    SaveData();
    Task->autotext = false;
    Build();
}

void TEditTaskForm::RepositoryAddClick()
{
    if (!TaskAlive()) return;
    TRepository *r = TaskEditorChooseRepository ? TaskEditorChooseRepository()
                     : MainWindow()            ? MainWindow()->ChooseRepository(this)
                                               : nullptr;
    if (!r || !TaskAlive()) return;
    SaveData();
    Task->Repository = r;
    // A repository picked by the user makes the task worth keeping, so it is no longer deleted
    // automatically. Removing the repository later does not switch this back.
    Task->autodelete = false;
    MarkTreeModified(Task->Tree());
    Build();
}

void TEditTaskForm::RepositoryRemoveClick()
{
    if (!TaskAlive() || !Task->Repository) return;
    SaveData();
    Task->Repository = nullptr;
    MarkTreeModified(Task->Tree());
    Build();
}

// ------------------------------------------------------------------ events

bool TEditTaskForm::eventFilter(QObject *watched, QEvent *e)
{
    // The press is only recorded and then passed on, so the label still activates its links.
    if (watched == StateLabel && e->type() == QEvent::MouseButtonPress)
        FMenuPos = static_cast<QMouseEvent *>(e)->globalPosition().toPoint();
    return QWidget::eventFilter(watched, e);
}

void TEditTaskForm::dragEnterEvent(QDragEnterEvent *e)
{
    if (AttachmentListsAccept(e->mimeData(), {Notes})) e->acceptProposedAction();
}

void TEditTaskForm::dropEvent(QDropEvent *e)
{
    // The data is tested again on the drop, and the action is accepted only when the note list can
    // take it.
    if (!AttachmentListsAccept(e->mimeData(), {Notes})) return;
    e->acceptProposedAction();
    DropOnAttachmentLists(e->mimeData(), {Notes});
}

void TEditTaskForm::PostLanguageChange()
{
    CurrencyLabel->setText(currencySymbol());
    Notes->List->SetNoItemsTag(5209);
    const int prio = PriorityBox->currentIndex();
    // The entries are renamed in place, so their icons and the stored meaning of each index stay
    // the same.
    for (int i = 0; i < 3 && i < PriorityBox->count(); ++i) PriorityBox->setItemText(i, GetText(5364 + i));
    PriorityBox->setCurrentIndex(prio);
    DatePicker->setDisplayFormat(dateFormat());
    UpdateProgressLabel();
    if (TaskAlive()) Build();
}

bool TEditTaskForm::event(QEvent *e)
{
    // Edits are saved before the translation changes any texts; the matching event afterwards
    // redoes the texts this window builds itself.
    if (e->type() == zolt::eventType(zolt::ZoltEvent::BeforeTranslate)) {
        SaveData();
        return true;
    }
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        PostLanguageChange();
        return true;
    }
    return QWidget::event(e);
}

void TEditTaskForm::showEvent(QShowEvent *e)
{
    // Font and translation are applied on the first showing only. The property remembers this when
    // the window is hidden and shown again.
    if (!property("restored").toBool()) {
        setProperty("restored", true);
        setFont(DialogFont());
        TranslateForm(this);
    }
    QWidget::showEvent(e);
}

void TEditTaskForm::closeEvent(QCloseEvent *e)
{
    SaveFormDimensions(QStringLiteral("EditTask"), this);
    // Saving needs the task, so the reference is cleared only afterwards. The global pointer is
    // cleared here as well, because the window lives on until its deferred deletion and must not
    // be found as the open editor.
    SaveData();
    Task = nullptr;
    if (EditTaskForm == this) EditTaskForm = nullptr;
    FClosed = true;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}

void TEditTaskForm::keyPressEvent(QKeyEvent *e)
{
    // Escape closes by way of closeEvent and so keeps the edits, unlike in the note editor, where
    // it cancels.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ------------------------------------------------------------------ entry points

void OpenTaskEditor(TTask *task)
{
    if (!task) return;
    // The old editor closes first, even when it shows the same task, and closing saves its edits.
    if (EditTaskForm) EditTaskForm->close();
    IShellWindow *w = nullptr;
    // The closed editor left the main window's list; the new one joins it.
    if (MainWindow()) w = MainWindow()->OpenWindow(TShellWindowKind::TaskEditor);
    auto *form = dynamic_cast<TEditTaskForm *>(w);
    // Without a main window, or if it returned some other kind of window, the editor opens on its
    // own.
    if (!form) form = new TEditTaskForm;
    form->SetTask(task);
    form->show();
    form->raise();
}

void DropTaskEditorOn(TTask *task)
{
    // Meant for a task about to be removed: its editor closes without writing, and an editor on
    // another task stays open.
    if (EditTaskForm && task && EditTaskForm->Task == task) EditTaskForm->DropTask();
}

void DropTaskEditorIfGone()
{
    if (!EditTaskForm) return;
    // A task freed since is gone as well; the editor would close on the next turn.
    if (EditTaskForm->Task.Lost()) return EditTaskForm->DropTask();
    // An editor that has no task to show is left open.
    if (!EditTaskForm->Task) return;
    TFamTree *tree = CurrentTree();
    if (!tree || !tree->TASKs.contains(EditTaskForm->Task.get())) EditTaskForm->DropTask();
}

// Opens an address in the system's default program. It can be replaced, and if it is empty
// OpenTaskLink returns false.
std::function<bool(const QUrl &)> OpenWebAddress = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

bool OpenTaskLink(const QString &href)
{
    if (href.startsWith(QStringLiteral("UID"))) {
        // A record link needs the main window to show its target. True means the request was
        // passed on, not that a record was found.
        if (!MainWindow()) return false;
        MainWindow()->ShowObjectByUID(href.mid(3, 36).toLatin1());
        return true;
    }
    // Only addresses a browser or mail program opens; never a local file or program.
    const QUrl url(href.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A web address needs a host and a mail address needs a recipient part, so a bare scheme is
    // refused. Text without a scheme is refused too, and so is the file scheme.
    const bool web = (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
    const bool mail = scheme == u"mailto" && !url.path().isEmpty();
    if (!url.isValid() || !(web || mail) || !OpenWebAddress) return false;
    return OpenWebAddress(url);
}
