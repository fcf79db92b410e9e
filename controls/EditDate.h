#pragma once

// The date dialog: a date's relation and one or two dates typed as text, with
// pages that show the date in the Gregorian, Julian, Hebrew and French
// republican calendars. Display text in, display text out.

#include "model/GEDCOMclassesDate.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TJulianCalendar;
class TXCalendar;

enum TEditDateMode { mmDate, mmTimeRange };

class TEditDateForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditDateForm(TEditDateMode mode, QWidget *parent = nullptr);

    // Fills the dialog from s, shows it modally and returns mymodal. calendar is
    // the calendar of the date the text came from; the result stays in it.
    int EditDate(const QString &s, TDateCalendar calendar = calGregorian);
    // The two halves of EditDate, for callers that show the dialog themselves.
    void Fill(const QString &s, TDateCalendar calendar = calGregorian);
    int Finish();

    TDate d;
    QString DateStr;
    int lastcursorfield = 1;
    int mymodal = 0; // 1 OK, 2 Cancel, 0 closed otherwise
    TEditDateMode mymode;

    QComboBox *Typ = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLabel *Edit2Label = nullptr;
    QLabel *Edit3Label = nullptr;
    // Shown while a date field holds a date read with day and month swapped.
    QLabel *SwapNote = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QTabWidget *Pages = nullptr;
    QSpinBox *GregYear = nullptr;
    QSpinBox *GregMonth = nullptr;
    TXCalendar *GregCalendar = nullptr;
    QSpinBox *JulYear = nullptr;
    QSpinBox *JulMonth = nullptr;
    TJulianCalendar *JulCalendar = nullptr;
    QSpinBox *HebYear = nullptr;
    QSpinBox *HebDay = nullptr;
    QComboBox *HebMonth = nullptr;
    QLabel *HebResult = nullptr;
    QSpinBox *FrDay = nullptr;
    QComboBox *FrMonth = nullptr;
    QComboBox *FrYear = nullptr;

    // Handlers, public for the tests.
    void TypChange(int row);
    void DateCheck();
    void Edit1Exit();
    void Edit2Exit();
    void CalendarClick();
    void HebrewChange();
    void FrenchChange();
    void OKClick();
    void CancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildRelationList();
    void ShowPagesFromDayNumber(qint32 n);
    // Converts n into the date's own calendar.
    void FromDayNumber(qint32 n, int &day, int &month, int &year) const;
    qint32 OwnDayNumber(int day, int month, int year) const;
    void SetGregorianPage(int day, int month, int year);
    void ParseField(QLineEdit *edit, bool second);
    TDateRelation RelationOfRow(int row) const;

    bool setup = false;
    bool swapped1 = false;
    bool swapped2 = false;
};

// Mode mmDate; the result text is in EditDateResult after OK (1).
int EditDateDialog(const QString &text, TDateCalendar calendar = calGregorian);
// Mode mmTimeRange: none, from, to, from ... to.
int EditTimeRangeDialog(const QString &text);
extern QString EditDateResult;

// Tests: when set, the dialog functions call it with the filled form in place of
// showing it modally; it returns the modal result.
extern std::function<int(TEditDateForm *)> EditDateRunHook;
