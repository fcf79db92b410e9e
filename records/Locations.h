#pragma once

// The places window: every place name used by an event or held by a place
// record, with the persons connected to each, and the completion list of
// place fields.

#include "controls/ShellWindows.h"
#include "model/PointerIndex.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QSplitter;
class QTimer;
class TQuorListBox;
class TQuorListView;
class QToolButton;
class TEvent;
class TFamTree;
class TIndividual;

// The persons of a place: a place of a large tree holds hundreds of thousands, and a
// set of many small blocks takes long to make and leaves the heap slow to allocate
// from once freed.
using TPersonSet = TPointerSet<TIndividual>;

// One place name with the persons whose events name it, in the order met.
struct TLocationEntry {
    QString name;
    QList<TIndividual *> persons;
    TPersonSet members;
};

// The condition of the persons with an event at the place of this name, as a
// drag of the place offers it to the person chooser.
QString PlaceUseQuery(const QString &name);

// The place names of a tree, sorted without regard to case; names that differ
// only in case are one entry, spelled as met first. (The outputs' place list is
// TLocationList: two classes of one name would be one to the linker.)
class TPlaceNameList
{
public:
    TPlaceNameList();
    ~TPlaceNameList();

    // The search pattern of a typed search text: trimmed, upper case, leading
    // "*" dropped, and "*" on both ends so that it matches anywhere; empty for
    // no search.
    static QString SearchPattern(const QString &text);

    // Fills the list from every event of every person and family and every
    // place record of tree. A name that does not match pattern is left out; an
    // empty pattern takes every name, the empty one too.
    void Build(const TFamTree *tree, const QString &pattern);
    // Build in parts: BeginBuild, then BuildStep until it gives true (each step takes
    // at least a few records). Clear or a new build drops one under way; the tree
    // must not lose records meanwhile.
    void BeginBuild(const TFamTree *tree, const QString &pattern);
    bool BuildStep(int budgetMs);
    bool Building() const { return FBuild != nullptr; }
    // Adds a name, and indi (when given) to its persons.
    void AddPlace(TIndividual *indi, const QString &s, const QString &pattern);
    void Clear();
    // Drops the persons of every entry, keeping the names.
    void ForgetPersons();

    int Count() const { return int(FEntries.size()); }
    const TLocationEntry &At(int i) const { return FEntries.at(i); }
    QStringList Names() const;
    // The index of the entry of name (any case), or -1.
    int IndexOf(const QString &name) const;

private:
    // The entry of a name (any case), made when missing.
    int EntryOf(const QString &s);
    // Adds indi (unless nil) to the persons of the entry, once.
    void AddPerson(int entry, TIndividual *indi);
    void Sort();
    struct TBuild;
    std::unique_ptr<TBuild> FBuild;
    QList<TLocationEntry> FEntries;
    QHash<QString, int> FIndex; // case-folded name -> entry
};

// What the event chooser is asked when persons are attached to a place.
struct TPlaceEventChoice {
    TIndividual *person = nullptr;
    int position = 0; // of the person among the chosen, from 1
    int count = 0;
    QString place;
    QList<TEvent *> offered; // the person's and its families' events not at place
};
// Chooses among offered events; nothing for Cancel. Replaced by tests.
extern std::function<std::optional<QList<TEvent *>>(const TPlaceEventChoice &choice)> LocationsChooseEvents;

class TRecordFollower;

class TLocationsForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TLocationsForm(QWidget *parent = nullptr);
    ~TLocationsForm() override;

    // Rebuilds the list from the tree (only the pattern while hidden: the
    // list follows when the window is activated).
    void Rebuild();

    // The shell's view of the window.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override
    {
        Q_UNUSED(parts);
        Rebuild();
    }
    void Close() override { close(); }
    QWidget *Widget() override { return this; }

    // The selected place name, or none.
    bool HasSelection() const;
    QString SelectedName() const;
    TIndividual *SelectedPerson() const;
    // Selects the entry of name (any case); false when it is not listed.
    bool SelectName(const QString &name);

    // Handlers, public for the tests.
    void ListboxClick();
    void EditLocationClick();
    void PeopleClick();
    void GotoPersonClick();
    void AddPeopleClick();
    void DeletePeopleClick();
    void SearchChanged();
    // A search typed but not yet applied (it waits for the typing to pause), or a
    // list still being made, is done at once.
    void ApplyTypedSearch();
    void SetEmptyText();

    TPlaceNameList LocationList;
    QString searchpattern;
    bool dorebuild = true;

    // The place names, a row for each entry of LocationList, shown without
    // their empty parts.
    TQuorListBox *Listbox = nullptr;
    // The text the place list shows while empty.
    QString EmptyText() const;
    TQuorListView *People = nullptr; // a place may have most of the tree's persons
    QList<TIndividual *> PeopleRows; // the person of each row of People
    QLineEdit *Edit1 = nullptr;
    QToolButton *SearchButton = nullptr;
    QToolButton *ButtonEditLocation = nullptr;
    QToolButton *ButtonGotoPerson = nullptr;
    QToolButton *ButtonAddPeople = nullptr;
    QToolButton *ButtonDeletePeople = nullptr;
    QSplitter *Splitter1 = nullptr;
    QTimer *FillTimer = nullptr;

    // Trees with more persons and families are listed in parts on a timer, and the
    // persons of a place with more persons than PeopleAtOnceLimit likewise (sorted
    // on a worker), so that the window answers meanwhile.
    static inline int BuildAtOnceLimit = 20000;
    static inline int PeopleAtOnceLimit = 3000;
    // Whether the place list or the person list is still being made.
    bool Filling() const;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TPeopleFill;
    void BuildSlice();
    void RebuildDone();
    void PeopleSlice();
    void StopPeopleFill();
    QTimer *BuildTimer = nullptr;
    QTimer *PeopleTimer = nullptr;
    bool pendingHadSelection = false;
    QString pendingRemembered;
    std::shared_ptr<TPeopleFill> peopleFill;
    void Notify();
    bool PersonAlive(TIndividual *indi) const;
    TFamTree *tree = nullptr;
    TRecordFollower *follower = nullptr;
    bool filling = false; // while Rebuild selects: it runs the click handling itself
};

// The one places window, nil when none is open.
extern TLocationsForm *LocationsForm;
// The window, made when missing.
TLocationsForm *OpenLocationsForm();
