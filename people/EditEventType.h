#pragma once

// The dialog that picks the code (and for evEVEN the type) all events of one
// code are turned into.

#include "model/EventCodes.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TEditEventTypeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditEventTypeForm(TEventCode code, QWidget *parent = nullptr);

    // Picks a code by the list; types shown only for evEVEN.
    void SelectCode(TEventCode code);
    void SetType(const QString &type);

    TEventCode evcode = evNONE;
    QString evtype;

    QComboBox *EventList = nullptr;
    QLineEdit *TypeEdit = nullptr;
    QLabel *LabelOld = nullptr;
    QLabel *LabelNew = nullptr;
    QPushButton *ButtonOK = nullptr;

protected:
    void reject() override;

private:
    void UpdateNewTag();
};

// Runs the dialog on code; tests replace the run with a hook returning the dialog's result.
extern std::function<int(TEditEventTypeForm *)> EditEventTypeRunHook;
