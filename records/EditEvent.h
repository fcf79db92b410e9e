#pragma once

// The event editor: one event or attribute of a person or family, edited in place.
// There is no Cancel; the fields are written into the event when the window closes,
// and only the values that changed.

#include "controls/LoadedFields.h"
#include "controls/ShellWindows.h"
#include "model/EventCodes.h"
#include "model/GEDCOMclassesAge.h"
#include "model/RecordWatch.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QUrl;
class TDate;
class TEvent;
class TFamTree;
class TFamily;
class TIndividual;
class TQuorSmartEdit;
class TRecord;
class TRecordFollower;
class TRecordWithEvents;
class TCitationList;
class TEmptyTextList;
class TMediaList;
class TNoteList;
class TWitnessRecord;

// One age row: relation button, three fields with their unit labels, conversions.
struct TAgeRow {
    QToolButton *Label = nullptr;
    QLineEdit *Y = nullptr;
    QLineEdit *M = nullptr;
    QLineEdit *D = nullptr;
    std::array<QLabel *, 3> Units{};
    QToolButton *DateToAge = nullptr;
    QToolButton *AgeToDate = nullptr;
    QWidget *Row = nullptr; // holds all but the button
};

class TEditEventForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TEditEventForm(QWidget *parent = nullptr);
    ~TEditEventForm() override;

    // IShellWindow: notes, media and sources changed elsewhere rebuild the pages;
    // the edited record is the event's owner.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override;
    void Close() override { close(); }
    QWidget *Widget() override { return this; }
    // A new event still empty stays unadded, as it would on closing.
    void WriteBack() override
    {
        if (!saved) SaveData(false);
    }
    TRecord *EditedRecord() const override;
    TEvent *EditedEvent() const override { return currentEvent.get(); }

    // Fills the window from event; owner is the person or family it belongs to.
    void Load(TEvent *event, bool allowCodeChange, const QString &caption, TRecord *owner, bool isNew);
    // Writes the fields into the event; a new event is added to its owner unless it
    // stayed empty and createifempty is false.
    void SaveData(bool createifempty);

    // The attachment pages, each rebuilt from the event.
    void BuildWitnesses();
    void BuildNotes();
    void BuildMedia();
    void BuildSourceCits();

    // Attendees: the person chooser, then the attendee dialog; the owner itself
    // is refused. Editing and removing act on the selected row; removing also
    // takes the witness event off the attending person.
    void AddWitnessClick();
    void EditWitnessClick();
    void DeleteWitnessClick();
    // The row's menu: go to the person, select the person for merging.
    QMenu *BuildWitnessMenu();
    // The attendee of the selected row, nil for none or when it went.
    TWitnessRecord *CurrentWitness() const;
    // The role text and name of a row, and whether its dates conflict with the event.
    static QString WitnessRowText(const TWitnessRecord *w);
    // The row as drawn: the role and the person's name and dates as mini-HTML,
    // built from escaped texts only.
    static QString WitnessRowHtml(const TWitnessRecord *w);
    bool WitnessDatesConflict(const TWitnessRecord *w) const;

    // Handlers, public for the tests.
    void EventCodeActivated();
    void ApplyLayout();
    void Changed();
    void CalcAgeHints();
    void DateButtonClick();
    void DateExit();
    void ShowDateCheck();
    void LocationExit();
    void DateToAgeClick(int which);
    void AgeToDateClick(int which);
    void SetAgeRelation(int which, TAgeRelation relation);
    // The relation menu of an age button (1 or 2), built for the owner and code.
    QMenu *BuildAgeMenu(int which);
    void EMailClick();
    void WebClick();
    void GoToPersonClick();

    // Guarded: the editor closes without writing when its event or owner goes.
    TRecordRef<TEvent> currentEvent;
    TEventCode evcode = evNONE;
    QString evtype;
    TRecordRef<TRecord> addto;
    bool add = false;
    QString cap;
    bool haschanged = false;
    TAgeRelation age1relation = rel_exact;
    TAgeRelation age2relation = rel_exact;

    QComboBox *EventCode = nullptr;
    QToolButton *GoToPerson = nullptr;
    TQuorSmartEdit *EventType = nullptr;
    QLabel *EventTypeLabel = nullptr;
    QTabWidget *Pages = nullptr;
    QWidget *DataPage = nullptr;
    QWidget *FonWebPage = nullptr;
    QLineEdit *Date = nullptr;
    QToolButton *DateButton = nullptr;
    TAgeRow Age1;
    TAgeRow Age2;
    QComboBox *LDSTemple = nullptr;
    QLabel *LDSTempleLabel = nullptr;
    TQuorSmartEdit *Location = nullptr;
    // The place field's right button: opens the place editor.
    QAction *LocationButton = nullptr;
    QLabel *LocationLabel = nullptr;
    QLineEdit *Agency = nullptr;
    QLabel *AgencyLabel = nullptr;
    TQuorSmartEdit *Cause = nullptr;
    QLabel *CauseLabel = nullptr;
    QPlainTextEdit *Address = nullptr;
    QLabel *AddressLabel = nullptr;
    QCheckBox *Confidential = nullptr;
    std::array<QLineEdit *, 3> Phones{};
    QLineEdit *eMail = nullptr;
    QToolButton *EMailButton = nullptr;
    QLineEdit *WebURL = nullptr;
    QToolButton *WebButton = nullptr;
    QPushButton *OKButton = nullptr;
    QWidget *WitnessPage = nullptr;
    TEmptyTextList *Witnesses = nullptr;
    QToolButton *AddWitness = nullptr;
    QToolButton *EditWitness = nullptr;
    QToolButton *DeleteWitness = nullptr;
    TCitationList *SourceCits = nullptr;
    TNoteList *Notes = nullptr;
    TMediaList *Media = nullptr;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Place names dragged from the places window.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The place the field stands for, where stored is the event's place now.
    QString TypedPlace(const QString &stored) const;
    void BuildKindList();
    void ShowDate();
    void UpdateButtons();
    bool OwnerAlive() const;
    bool EventAlive() const;
    // The birth date an age is counted from: the person's, or the husband's (1) or
    // wife's (2) of a family; nil when there is none.
    TDate *ReferenceDate(int which) const;
    TAgeRow &AgeRow(int which) { return which == 2 ? Age2 : Age1; }
    bool IsPersonOwner() const;
    bool FonWebShown() const;
    bool TempleShown() const;
    bool CauseShown() const;
    void BuildAttachmentPages();
    void UpdateWitnessButtons();
    // The person editor writes back before an attendee changes and shows its
    // person again after.
    IShellWindow *PersonEditorBefore();
    void PersonEditorAfter(IShellWindow *editor);

    TFamTree *tree = nullptr;
    TRecordRef<TIndividual> ownerIndi;
    TRecordRef<TFamily> ownerFam;
    TRecordRef<TRecordWithEvents> ownerRec;
    TRecordFollower *follower = nullptr;
    QString loadedDate; // the date text as shown after loading
    // The fields as loaded: only those the user changed are written back.
    TLoadedFields fields;
    TAgeRelation loadedAge1relation = rel_exact, loadedAge2relation = rel_exact;
    void TakeFields();
    bool saved = false;
};

// The one event editor, nil when none is open.
extern TEditEventForm *EditEventForm;

// Closes an open event editor (saving it) and opens a new one on event. isNew: the
// caller made the event and has not added it to owner; the editor adds it when it
// is saved with content, and frees it otherwise.
// The editor's caption: the event's kind (its type text for an other event
// that has one), "of" and the owner's name.
QString EventEditorCaption(TEventCode code, const QString &type, const QString &owner);
void ShowEventEditor(TEvent *event, bool allowCodeChange, const QString &caption, TRecord *owner,
                     bool isNew);

// Opens e-mail and web links; tests replace it. Defaults to the main window's opener.
extern std::function<bool(const QUrl &url)> EditEventOpenUrl;
// Shows a message of the editor; tests replace it.
extern std::function<void(const QString &text)> EditEventMessage;
// The web button's address: "http://" in front of a text without a scheme.
QUrl EventWebUrl(const QString &text);
