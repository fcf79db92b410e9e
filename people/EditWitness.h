#pragma once

// The attendee dialog: which person attended an event and in which role (a free
// role text, godparent, marriage witness).

#include "model/EventCodes.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/RecordWatch.h"

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class TFamTree;
class TIndividual;
class TRecordFollower;
class TQuorSmartEdit;

class TEditWitnessForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditWitnessForm(QWidget *parent = nullptr);

    // Edits w, an attendee of an event of code evcode, with cap as caption.
    // Result 1 (OK: code, person and role text written back) or 2 (Cancel).
    // col is not used: the dialog keeps the usual dialog colour.
    int EditWitness(TWitnessRecord *w, TEventCode evcode, const QColor &col, const QString &cap);

    // Rebuilds the role rows for evcode and the person's sex.
    void Translate();
    void RoleChanged();
    void GoToPersonClick();

    // Guarded: the dialog is cancelled when its attendee goes, and never names a
    // person who went.
    TRecordRef<TWitnessRecord> witness;
    TRecordRef<TIndividual> witnessindi;
    TWitnessCode witnesscode = wiNone;
    TEventCode evcode = evNONE;

    QLabel *NameLabel = nullptr;
    QPushButton *GoToButton = nullptr;
    QComboBox *EditFunc = nullptr;
    TQuorSmartEdit *EditType = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    TRecordFollower *follower = nullptr;
};

// Replaces the modal run in tests: receives the opened dialog and returns the
// modal result.
extern std::function<int(TEditWitnessForm &form)> EditWitnessRunHook;

// Free role texts of other attendees that begin with text in any case (at least
// 3 characters); sorted without regard to case, each once. 20 or more matches
// give nothing.
QStringList CollectWitnessRoles(const TFamTree *tree, const QString &text);
