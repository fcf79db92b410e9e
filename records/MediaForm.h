#pragma once

// The media window: every medium of the tree with a filter, shown as titles or
// as thumbnails, the records that use the selected medium, adding, opening,
// deleting, linking and unlinking media.

#include "controls/QuorListBox.h"
#include "controls/ShellWindows.h"
#include "model/RecordWatch.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;
class TFamTree;
class TIndividual;

// One record that uses a medium: the text shown and the record (a person,
// source or place).
struct TMediumUser {
    QString text;
    TRecord *rec = nullptr;
};
// The records that use the medium, each once, sorted by text.
QList<TMediumUser> MediumUsers(TFamTree *tree, TMultimedia *medium);
// Takes the medium off a record that uses it; a person also loses it from its
// events and their citations, its partnerships and their events and citations.
void UnlinkMedium(TFamTree *tree, TMultimedia *medium, TRecord *rec);
// The media the window lists for a filter text, in list order.
QList<TMultimedia *> FilteredMedia(TFamTree *tree, const QString &filter);

class TMediaForm : public QWidget, public IShellWindow, private TRecordWatcher
{
    Q_OBJECT
public:
    explicit TMediaForm(QWidget *parent = nullptr);
    ~TMediaForm() override;

    void Rebuild();
    // A search typed but not yet applied (it waits for the typing to pause) is
    // applied at once.
    void ApplyTypedSearch();
    void MediaListChange();

    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned) override { Rebuild(); }
    void Close() override { close(); }
    QWidget *Widget() override { return this; }

    TMultimedia *SelectedMedium() const;
    void SelectMedium(TMultimedia *medium);
    QList<TMultimedia *> ListedMedia() const;
    QList<TMediumUser> Users() const { return FUsers; }
    // Thumbnails still to be made in the icon view.
    int PendingThumbnails() const { return FPending; }
    // Makes up to count waiting thumbnails, those in view first.
    void MakeThumbnails(int count);

    // Commands, public for the tests.
    void AddClick();
    void OpenClick();
    void DeleteClick();
    void GoToClick();
    void LinkClick();
    void UnlinkClick();
    void ShowMetadataClick();
    void SetIconView(bool icons);

    // Asked before a medium leaves the tree; true deletes. Tests answer it.
    static std::function<bool(QWidget *, TMultimedia *)> AskDeleteMedium;
    // Chooses the persons to link the medium to; empty for none.
    static std::function<QList<TIndividual *>(QWidget *)> ChoosePersons;

    bool setup = false;
    QLabel *TitleLabel = nullptr;
    QToolButton *CheckButton = nullptr;
    QLineEdit *SearchEdit = nullptr;
    QListWidget *MediaList = nullptr;
    QToolButton *AddButton = nullptr;
    QToolButton *OpenButton = nullptr;
    QToolButton *DeleteButton = nullptr;
    QToolButton *InfoButton = nullptr;
    QLabel *UsersLabel = nullptr;
    TQuorListBox *People = nullptr;
    QToolButton *GoToButton = nullptr;
    QToolButton *LinkButton = nullptr;
    QToolButton *UnlinkButton = nullptr;
    QSplitter *Splitter = nullptr;
    QTimer *FillTimer = nullptr;
    QTimer *ThumbTimer = nullptr;
    QMenu *PopupMenu = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateButtons();
    void PostLanguageChange();
    void StartThumbnails();
    void MakeThumbnail(QListWidgetItem *item);
    // Rows of a medium or user that is being freed are hidden at once and the lists
    // built again after the freeing.
    void RecordEnding(const void *record) override;
    void TreeEnding() override;
    QList<TMediumUser> FUsers;
    bool FRebuildPosted = false;
    int FPending = 0;   // items whose thumbnail is still to be made
    int FNextRow = 0;   // where the search for them goes on off screen
    bool FClosed = false;
};

// The one media window, nil when none is open.
extern TMediaForm *MediaForm;
TMediaForm *OpenMediaForm();
