#pragma once

// The value-list windows: every distinct value of one kind used in the tree
// (surnames, first names, occupations, ...) with the persons that carry the
// selected one, and the groups of persons that are connected to each other.
// Values are added, removed and renamed in the records themselves.

#include "controls/QuorListBox.h"
#include "controls/ShellWindows.h"
#include "model/GEDCOMclassesEvent.h"

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QListWidget;
class QListWidgetItem;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class TFamTree;
class TIndividual;

enum TEditMode : quint8 {
    emUnknown,
    emLastnames,
    emFirstnames,
    emOccupations,
    emReligions,
    emNationalities,
    emEducation,
    emTitle,
    emIslands,
    emDeathCauses,
    emEventTypes,
    emWitnessRoles,
    emMarriageTypes,
};
constexpr int EditModeCount = 13;

enum TConvertMode : quint8 { cmToUpper, cmToLower, cmToMixed };

// One group of connected persons.
struct TIsland {
    TIndividual *startingindi = nullptr;
    int count = 0;
};

// One value of a list: the text as stored (event types and roles carry their
// suffix) and its number: the event code, the role code, else 0.
struct TValueListEntry {
    QString text;
    int object = 0;
};

// The values of a kind in the tree, ordinal order, each once, empty ones left out.
QList<TValueListEntry> CollectValueList(TFamTree *tree, TEditMode mode);
// The persons carrying a value, each once, in tree order.
QList<TIndividual *> PersonsWithValue(TFamTree *tree, TEditMode mode, const TValueListEntry &value);
// The groups of connected persons: larger groups by descending size, then
// single persons by name.
QList<TIsland> CollectIslands(TFamTree *tree);
// The members of the group of start, in the order the walk meets them.
QList<TIndividual *> IslandMembers(TIndividual *start);
// Every person event of code from becomes one of code to; its type becomes
// newtype for evEVEN and empty otherwise. The number of events changed.
int RetagEvents(TFamTree *tree, TEventCode from, TEventCode to, const QString &newtype);
// Converts every first or last name of every person.
void ConvertNames(TFamTree *tree, bool lastNames, TConvertMode how);
// The event code of a kind's attribute (evOCCU for occupations ...), evNONE for others.
TEventCode EditModeEventCode(TEditMode mode);
// Title text id of a kind.
int EditModeTitleId(TEditMode mode);

class TRecordFollower;

class TNamesForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TNamesForm(QWidget *parent = nullptr);
    ~TNamesForm() override;

    void SetMode(TEditMode AEditMode);
    void Rebuild();
    void AddInfoToPerson(TIndividual *indi, const QString &info);
    void ReplaceInfoForPerson(TIndividual *indi, const QString &oldinfo, const QString &newinfo);
    void RemoveInfoFromPerson(TIndividual *indi, const QString &info);

    // The shell's view of the window.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned) override { Rebuild(); }
    void Close() override { close(); }
    QWidget *Widget() override { return this; }

    // Commands, public for the tests.
    void AddValueClick();
    void AddPersonClick();
    void RemovePersonClick();
    void DeleteValueClick();
    void EditClick();
    void ConvertClick(TConvertMode how);
    void GotoClick();
    void ValueSelected();

    // The selected value; none without a selection.
    std::optional<TValueListEntry> SelectedValue() const;
    TIndividual *SelectedPerson() const;
    QList<TIndividual *> ListedPersons() const;

    TEditMode mode = emUnknown;
    int oldheight = 0;
    TWitnessCode oldwicode = wiNone;
    TWitnessCode newwicode = wiNone;
    unsigned oldwisex = 0; // bit 0 female, bit 1 male, bit 2 unknown

    QSplitter *Splitter = nullptr;
    TQuorListBox *ValueList = nullptr;
    QListWidget *PersonList = nullptr;
    QPushButton *ButtonAdd = nullptr;
    QPushButton *ButtonDelete = nullptr;
    QPushButton *ButtonEdit = nullptr;
    QPushButton *ButtonConvert = nullptr;
    QPushButton *ButtonAddPerson = nullptr;
    QPushButton *ButtonRemovePerson = nullptr;
    QPushButton *ButtonGoto = nullptr;
    QMenu *ConvertMenu = nullptr;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SetTexts();
    void RebuildPersons();
    void UpdateButtons();
    void Notify();
    QString PlacementName() const;
    bool HasValueCommands() const { return mode >= emLastnames && mode <= emTitle; }
    QList<TIsland> islands;
    // A person who goes leaves the person list and the groups at once; the window
    // is built again after the freeing.
    bool LetGo(const void *record);
    TRecordFollower *follower = nullptr;
};

// One window per kind (index: the mode); nil while none is open.
extern std::array<TNamesForm *, EditModeCount> NamesForms;
// The window of a kind, made and set to its mode when missing.
TNamesForm *OpenNamesForm(TEditMode mode);

// The simple text input (prompt text id, preset); tests replace it. None for Cancel.
extern std::function<std::optional<QString>(int promptId, const QString &value)> NamesQueryTextHook;
