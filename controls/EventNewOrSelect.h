#pragma once

// The event chooser: ticks, for one person, any of the person's events, the
// person itself, its partnerships and their events, or creates a new event of
// the person or of a partnership. Windows that attach a source, a note or a
// place to records show it once per chosen person.

#include "controls/QuorListBox.h"
#include "model/EventCodes.h"

#include <QDialog>
#include <QList>
#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TEvent;
class TIndividual;
class TRecord;
class TRecordWithEvents;

// Answers whether a record may be offered.
using TEventChooserFilter = std::function<bool(TRecord *record)>;

class TEventNewOrSelectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEventNewOrSelectForm(QWidget *parent = nullptr);
    ~TEventNewOrSelectForm() override;

    // Fills the chooser for indi, the pos-th (from 0) of count persons.
    void SetIndividual(TIndividual *indi, bool allowjustperson, int count, int pos,
                       const TEventChooserFilter &allowfilter, bool allowfamilyevents);
    // Shows the dialog modally (or hands it to the run hook): 1 for select or
    // create, 2 for Cancel.
    int Run();

    // The ticked records, or the created event, after a result of 1.
    QList<TRecord *> SelectedObjects;

    // The record a row carries; nothing for a heading row.
    static TRecord *RowRecord(const QListWidgetItem *item);
    static bool IsHeading(const QListWidgetItem *item);

    void SelectClick();
    void CreateClick();

    QLabel *CounterLabel = nullptr;
    TQuorCheckListBox *CheckList = nullptr;
    QComboBox *OwnerList = nullptr;
    QComboBox *CodeList = nullptr;
    QPushButton *SelectButton = nullptr;
    QPushButton *CreateButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void done(int r) override;

private:
    void OwnerChanged();
    void UpdateButtons();
    void AddHeading(const QString &text);
    void AddRow(const QString &text, TRecord *rec);
    QList<QLabel *> headings;
};

// Replaces the modal run in tests: receives the filled chooser, may tick rows
// or press its buttons, and returns the modal result.
extern std::function<int(TEventNewOrSelectForm &form)> EventChooserRunHook;

// A new event of the code for the event editor, numbered after the owner's events
// and not added; making it (and freeing it unused) does not mark the tree modified.
TEvent *NewEventOf(TRecordWithEvents *owner, TEventCode code);

// Shows the chooser once for each of persons (owner: the main window) and
// returns every record ticked or created; a Cancel skips that person only.
QList<TRecord *> ChooseEventsOfPersons(const QList<TIndividual *> &persons, bool allowjustperson,
                                       const TEventChooserFilter &allowfilter, bool allowfamilyevents);
