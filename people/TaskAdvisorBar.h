#pragma once

// The task advisor of the person editor: a bar at the bottom of the window that
// shows the first open research task the automatic checks find for the person
// and its close relatives, with commands to edit, hide or ignore it, or to
// change the check rules.

#include "model/RecordWatch.h"

#include <QFrame>

class QLabel;
class QMenu;
class QAction;
class QToolButton;
class TFamTree;
class TIndividual;
class TTask;

class TTaskAdvisorBar : public QFrame
{
    Q_OBJECT
public:
    explicit TTaskAdvisorBar(QWidget *parent = nullptr);

    // Refreshes the bar for person (nil: none). closing: the window is closing,
    // nothing is shown or hidden then.
    void CheckTasks(TIndividual *person, bool closing);
    // The first task the checks give for person, its parent families, its own
    // families and its children, in that order; nil when there is none or it is done.
    static TTask *FirstTask(TIndividual *person);
    // The caption of a task: its title in bold and its description, both shown as
    // they stand (the description's person links stay links).
    static QString CaptionHtml(const TTask &task);

    // The commands.
    void EditTaskClick();
    void InfoBarClose();
    void IgnoreTaskClick();
    void SetupTaskAdvisorClick();
    void InfoBarAnchorClick(const QString &anchor);

    // The texts of the menu, after a language change.
    void Retranslate();
    // The record with this key is about to be freed: a task shown is forgotten.
    void RecordEnding(const void *record);
    void Forget();

    TTask *RecentlyShownTask() const { return FShown.get(); }
    // Whether the bar is meant to be shown (also in a window not on screen).
    bool Shown() const { return !isHidden(); }

    QLabel *InfobarIcon = nullptr;
    QLabel *Caption = nullptr;
    QToolButton *TaskCommand = nullptr;
    QMenu *TaskMenu = nullptr;
    QToolButton *CloseButton = nullptr;
    QAction *EditTaskAction = nullptr;
    QAction *HideAction = nullptr;
    QAction *IgnoreAction = nullptr;
    QAction *RulesAction = nullptr;

private:
    void setShown(TTask *task);
    TRecordRef<TTask> FShown;
    // The key of the task shown: its guard is cleared before the watchers are told.
    const void *FShownKey = nullptr;
};

// How long a hint of the parents' names and of the partner and children lists
// stays: four times as long as the hint of that text would otherwise.
int LongHintDuration(const QString &text);
