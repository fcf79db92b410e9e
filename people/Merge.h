#pragma once

// The merge window: a keep person, a merge person and the plan of merging the
// second into the first as a check list. Non-modal, always on top, one at a time.

#include "controls/ShellWindows.h"
#include "model/RecordWatch.h"
#include "people/MergeTasks.h"

#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

class TRecordFollower;

class TMergeForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TMergeForm(QWidget *parent = nullptr);
    ~TMergeForm() override;

    // Shows both persons and plans again.
    void Prepare();

    // The shell's view of the window.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned) override { Prepare(); }
    void Close() override { close(); }
    QWidget *Widget() override { return this; }
    void PersonDeleted(TIndividual *indi) override;
    // Takes keep as the person to keep and merge as the one to merge (either may
    // be nil and leaves its side as it is), shows both and plans again.
    void ShowRecord(TRecord *keep, TRecord *merge = nullptr) override;

    // Handlers, public for the tests.
    void MergeButtonClick();
    void ChooseKeepClick();
    void ChooseMergeClick();

    // The person chooser (preselected person in, chosen person or none out);
    // tests replace it.
    std::function<TIndividual *(TIndividual *preselect)> ChoosePerson;

    // Guarded: a person who goes leaves its side empty.
    TRecordRef<TIndividual> keepindi;
    TRecordRef<TIndividual> mergeindi;
    TMergeTasks tasks;

    QLabel *KeepLabel = nullptr;
    QLabel *MergeLabel = nullptr;
    QToolButton *ChooseKeepButton = nullptr;
    QToolButton *ChooseMergeButton = nullptr;
    QListWidget *TaskList = nullptr;
    // Why no plan is offered for the two persons; hidden while there is a plan.
    QLabel *ReasonLabel = nullptr;
    QPushButton *MergeButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Translate();
    void ShowPerson(QLabel *label, TIndividual *indi);
    void TaskListItemChanged(QListWidgetItem *item);
    TIndividual *Choose();
    // The plan goes at once when a record it names goes; it is made again after.
    bool LetGo(const void *record);
    TRecordFollower *follower = nullptr;

    bool setup = false;
    // Set while the merge question is open, so that activation does not plan anew.
    bool busy = false;
};

// The one merge window, nil when none is open.
extern TMergeForm *MergeForm;
// The window, made when missing.
TMergeForm *OpenMergeForm();
