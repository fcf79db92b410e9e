#pragma once

// The duplicate finder: persons sharing a UID (certain, merged all at once) or,
// when there are none, pairs of similar persons to merge one by one in the merge
// window or to mark as distinct. Non-modal, always on top, one at a time; it
// searches whenever it is shown.

#include "controls/ShellWindows.h"
#include "people/MergeAutoSearch.h"

#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

class TRecordFollower;

class TMergeAutoForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TMergeAutoForm(QWidget *parent = nullptr);
    ~TMergeAutoForm() override;

    // Empties the list, searches and fills it again.
    void StartSearch();

    // The shell's view of the window.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned) override { FillList(); }
    void Close() override { close(); }
    QWidget *Widget() override { return this; }
    void PersonDeleted(TIndividual *indi) override;

    // Handlers, public for the tests.
    void EditMergeClick();
    void HideClick();
    void MergeAllClick();
    // The couple of the current row, or none.
    const TMergeCouple *CurrentCouple() const;

    // The "done" message after merging all; tests replace it.
    std::function<void()> ShowDone;

    TMergeCouples mergelist;
    bool foundUIDs = false;

    QLabel *TitleLabel = nullptr;
    QListWidget *List = nullptr;
    QPushButton *EditMergeButton = nullptr;
    QPushButton *MergeAllButton = nullptr;
    QPushButton *HideButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QProgressBar *Progress = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Translate();
    void FillList();
    void UpdateButtons();
    // Drops couples whose persons left the tree; false when the couple at row did.
    bool StillThere(int row);
    // A couple with a person that goes loses both and its row is hidden; the list is
    // built again without it after the freeing.
    bool LetGo(const void *record);
    void DropLostCouples();
    TRecordFollower *follower = nullptr;
};

// The one duplicate finder, nil when none is open.
extern TMergeAutoForm *MergeAutoForm;
// The window, made when missing.
TMergeAutoForm *OpenMergeAutoForm();

// The icon index of a couple's row: 81 for a UID couple, 83 for siblings, 82 otherwise.
int MergeCoupleImageIndex(const TMergeCouple &couple);
