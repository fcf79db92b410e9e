#pragma once

// The book composer: the kinds of sections on the left, the book's sections with their
// pages on the right. Sections are added, removed and reordered here; each section's
// options, sort order and layout are opened on the output window behind the dialog.

#include "model/EventCodes.h"
#include "templates/Layout.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class TGraphBookBase;
class TGraphForm;
class TGraphOutput;
class TIndividual;

// One line of the available list: a kind of section, or a heading (gtype gtNone, icon -1).
struct TGraphTypeEntry {
    int icon = -1;
    TGraphType gtype = gtNone;
    QString longtext;
    QString text; // the shown caption (a kind's UI text, a heading's text)
};

// The kinds of sections, under their headings, in the order the list shows them.
QList<TGraphTypeEntry> BookSectionKinds();
// Kinds whose sort order (lists) and whose output options can be edited.
bool BookSectionHasSort(TGraphType t);
bool BookSectionHasOptions(TGraphType t);
// The grey page range of each section as the composer shows it: "Page 3",
// "Pages 3 - 14", or "..." from the first section whose page count is not known.
QStringList BookSectionPageRanges(const QList<int> &pagecounts);

class TBookForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBookForm(QWidget *parent = nullptr);
    ~TBookForm() override;

    TGraphBookBase *book = nullptr; // not owned
    TGraphForm *graphform = nullptr;
    bool pendingchanges = false;

    // A new, empty book; the caller owns it, book points to it.
    std::unique_ptr<TGraphBookBase> newbook();
    void updatebook();

    // Answers and services; tests replace them.
    // The persons and event codes of a new section; false for Cancel.
    std::function<bool(int graphType, QList<TIndividual *> &persons, TEventCodeSet &codes)> SelectOutputParameters;
    // Gives a section (or, with none, nothing) another layout and rebuilds the window.
    // Until the list wizard offers its layout page the section gets "Standard".
    std::function<void(TGraphForm *graphform, TGraphOutput *section)> SelectLayoutOnly;
    // The sort editor of a section's list; none: sorting is not offered.
    std::function<void(TGraphForm *graphform)> EditSortAndGroup;
    std::function<void(const QString &text)> Message;
    // How LayoutBookChaptersExecute shows the composer (modally); tests replace it.
    static std::function<void(TBookForm &form)> ShowModal;

    // The selected kind of the available list; gtNone for none.
    TGraphType SelectedKind() const;
    void SelectKind(int line);
    // The selected section's index, -1 for none.
    int SelectedSection() const;
    void SelectSection(int index);

    void AddSectionExecute();
    void RemoveSectionExecute();
    void MoveUpExecute();
    void MoveDownExecute();
    void SectionOptionsExecute();
    void SectionSortExecute();
    void LoadLayoutClick();
    // The selected section is listed in the table of contents or not.
    void IncludeInTOCExecute(bool on);
    // The selected section becomes an index of that section (-1: of none).
    void IndexToExecute(int target);
    void UpdateStates();
    // What activation and closing do.
    void FormActivate();
    void FormClose();

    QListWidget *AvailableOutput = nullptr;
    QListWidget *HTMListBox1 = nullptr;
    QPushButton *AddButton = nullptr, *RemoveButton = nullptr, *MoveUpButton = nullptr,
                *MoveDownButton = nullptr, *Button4 = nullptr;
    QAction *AddSection = nullptr, *RemoveSection = nullptr, *MoveUp = nullptr, *MoveDown = nullptr,
            *SectionOptions = nullptr, *SectionSort = nullptr, *LoadLayout = nullptr,
            *IncludeInTOC = nullptr;
    QMenu *PopupMenu = nullptr, *IndexToMenu = nullptr;

    // The section list's HTML of a line (tests read it).
    QString SectionHtml(int index) const;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void FormShow();
    void AvailableClick();
    void AnchorClick(const QString &anchor);
    void rebuildIfPending();
    void jumpToSelected();
    void fillIndexMenu();
    bool canMoveUp(int i) const;
    bool canMoveDown(int i) const;
    void message(const QString &text);
    bool FShown = false;
    bool FClosing = false;
    // Removed sections live until the window is rebuilt: the contents and indexes
    // built before still point at them.
    std::vector<std::unique_ptr<TGraphOutput>> FRemoved;
};

// The composer while it is open (one for the whole program), else none.
extern TBookForm *BookForm;
