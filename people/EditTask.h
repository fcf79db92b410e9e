#pragma once

// The task editor: one research task at a time, written back into the task on
// close and before every rebuild (there is no Cancel). For an automatic task a
// state line tells what happens on completion and offers to ignore the task or
// to protect a hand-edited text from the generator.

#include "controls/LoadedFields.h"
#include "controls/ShellWindows.h"
#include "model/RecordWatch.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSlider;
class QTabWidget;
class QTextEdit;
class THelpPanel;
class QToolButton;
class QUrl;
class TRepository;
class TSource;
class TNote;
class TNoteList;
class TRecordFollower;
class TTask;

// The description lines as the help panel's markup: lines joined by "<br>".
QString TaskDescriptionMarkup(const QStringList &lines);
// The help panel's markup as description lines: one line per paragraph,
// trailing empty lines left out.
QStringList TaskDescriptionLines(const QString &markup);

// The choosers the editor offers, empty while this version has none; tests
// answer them. The person link uses the person chooser.
extern std::function<TRepository *()> TaskEditorChooseRepository;
extern std::function<TSource *()> TaskEditorChooseSource;
// Opens the settings on a task check (id).
extern std::function<void(int id)> TaskEditorShowRules;
// The question before a note no other record uses is deleted.
extern std::function<bool()> TaskEditorConfirmNoteDelete;

class TEditTaskForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TEditTaskForm(QWidget *parent = nullptr);
    ~TEditTaskForm() override;

    // Fills the editor from a task (the editor's part of OpenTaskEditor).
    void SetTask(TTask *task);
    void Build();
    void SaveData();
    // Forgets the task without writing to it and closes: the task is being freed.
    void DropTask();

    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override;
    void Close() override { close(); }
    QWidget *Widget() override { return this; }
    void WriteBack() override { SaveData(); }
    void ShowRecord(TRecord *rec, TRecord *selected = nullptr) override;
    TRecord *EditedRecord() const override;

    // Automatic, done and its check still fails.
    bool TaskIgnored() const;
    // Commands, public for the tests.
    void StateLinkClick(const QString &href);
    void SetAutoDelete(bool on);
    void IgnoreClick();
    void UnignoreClick();
    void ChangeRulesClick();
    void AddPersonLinkClick();
    void AddSourceLinkClick();
    void RepositoryAddClick();
    void RepositoryRemoveClick();

    // Guarded: the editor closes without writing when its task goes.
    TRecordRef<TTask> Task;
    bool setup = false;
    // The fields as loaded: only those the user changed are written.
    TLoadedFields fields;
    QString loadedCaption, loadedText;

    QTabWidget *Pages = nullptr;
    // Title and description; TitleEdit and TextEdit are the panel's own fields.
    THelpPanel *HelpPanel = nullptr;
    QLineEdit *TitleEdit = nullptr;
    QTextEdit *TextEdit = nullptr;
    QToolButton *PersonLinkButton = nullptr;
    QToolButton *SourceLinkButton = nullptr;
    QLabel *StateLabel = nullptr;
    QToolButton *TaskMenuButton = nullptr;
    QMenu *TaskMenu = nullptr;
    QAction *IgnoreAction = nullptr;
    QAction *UnignoreAction = nullptr;
    QAction *RulesAction = nullptr;
    QMenu *StateMenu = nullptr;
    QComboBox *PriorityBox = nullptr;
    QLabel *PriorityLabel = nullptr;
    QCheckBox *DateCheck = nullptr;
    QDateEdit *DatePicker = nullptr;
    QLabel *DateLabel = nullptr;
    QLabel *ProgressCaption = nullptr;
    QSlider *ProgressBar = nullptr;
    QLabel *ProgressLabel = nullptr;
    QLabel *RepositoryCaption = nullptr;
    QLabel *RepositoryLabel = nullptr;
    QToolButton *RepositoryAdd = nullptr;
    QToolButton *RepositoryRemove = nullptr;
    QLabel *ExpensesCaption = nullptr;
    QLineEdit *ExpensesEdit = nullptr;
    QLabel *CurrencyLabel = nullptr;
    QLabel *ExpensesLabel = nullptr;
    TNoteList *Notes = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void LoadDescription();
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void TextTyped();
    void UpdateProgressLabel();
    void PostLanguageChange();
    bool TaskAlive() const;
    QPoint FMenuPos;
    TRecordFollower *follower = nullptr;
    bool FClosed = false;
};

// The one task editor, nil when none is open.
extern TEditTaskForm *EditTaskForm;
// Opens the editor on a task, closing (and saving) an open one.
void OpenTaskEditor(TTask *task);
// Frees an editor on the task without saving: the task is about to be freed.
void DropTaskEditorOn(TTask *task);
// Frees an editor whose task is no longer in the current tree.
void DropTaskEditorIfGone();

// Opens a link of a task's text: "UID" and a record's UID shows the record; a
// web or mail address (http, https, mailto only) goes to the desktop's program
// for it; anything else (files, programs) is ignored. True when it was opened.
bool OpenTaskLink(const QString &href);
// The desktop's opener of web and mail addresses; tests replace it.
extern std::function<bool(const QUrl &)> OpenWebAddress;
