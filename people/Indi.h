#pragma once

// The person editor: one person at a time, edited in place in the records.
// There is no copy and no Cancel; the fields are written back into the
// records when a field is left, the window is deactivated or closed, before a
// language change, before another person is shown and before commands.

#include "controls/ShellWindows.h"
#include "model/EventCodes.h"

#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QTabWidget;
class QToolButton;
class TFamTree;
class TFamily;
class TIndividual;
class TQuorSmartEdit;
class TRecordWithEvents;
class TRichEditLine;

// One quick event row: caption, date, place, type, detail button and the "in" label.
struct TEventEditorRow {
    QLabel *Caption = nullptr;
    QLineEdit *Date = nullptr;
    TQuorSmartEdit *Place = nullptr;
    TQuorSmartEdit *Type = nullptr;
    QToolButton *Detail = nullptr;
    QLabel *In = nullptr;
};

class TIndiForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TIndiForm(QWidget *parent = nullptr);
    ~TIndiForm() override;

    void SetIndividual(TIndividual *indi, TFamily *selectfamily);
    void GetIndividual();
    // Shows the person again from the records, without writing the fields back
    // first: for a caller that wrote them back and then changed the records.
    void ReloadIndividual();
    void SetupEventEditor(int indifam, int num);
    // The event editor on the person's (the selected partnership's) first event of
    // the code; a new one when there is none, added when it is saved with content.
    void EditFirstEvent(TEventCode code);
    void EditFirstMarriageEvent(TEventCode code);
    TFamily *currentMarr() const;

    // The shell's view of the editor.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override;
    void Close() override { close(); }
    QWidget *Widget() override { return this; }
    TRecord *EditedRecord() const override;
    // The person rec, with the partnership selected when selected is one of its families.
    void ShowRecord(TRecord *rec, TRecord *selected = nullptr) override;
    void WriteBack() override { GetIndividual(); }
    void Reload() override { ReloadIndividual(); }
    TIndividual *Individual() const override { return currentindi; }
    void SetIndividual(TIndividual *indi) override { SetIndividual(indi, nullptr); }

    TIndividual *currentindi = nullptr;
    std::array<TEventEditorRow, 8> IndiEventEditors;
    std::array<TEventEditorRow, 4> FamEventEditors;
    bool firstnamechanged = false;
    bool closing = false;
    int NumIndiEventEditors = 4;
    int NumFamEventEditors = 2;

    TQuorSmartEdit *Lastname = nullptr;
    TRichEditLine *FirstName = nullptr;
    QToolButton *PersonButton = nullptr;
    QMenu *PersonMenu = nullptr;
    QToolButton *EditMainNameButton = nullptr;
    QToolButton *ButtonUnderlineName = nullptr;
    QLabel *LabelChangeDate = nullptr;
    QLabel *FatherLabel = nullptr;
    QLabel *MotherLabel = nullptr;
    QTabWidget *IndiPageControl = nullptr;
    QListWidget *IndiEvents = nullptr;
    QTabWidget *MarriagePageControl = nullptr;
    QListWidget *Marriages = nullptr;
    QListWidget *Children = nullptr;
    QMenu *MenuDateEdit = nullptr;

    // Handlers, public for the tests.
    void DayExit(QLineEdit *sender);
    void LocationExit();
    void LastnameExit();
    void FirstNameExit();
    void MaleClick();
    void FemaleClick();
    void UnknownClick();
    void SetasHomePerson1Click();
    void ButtonUnderlineNameClick();
    void PreLanguageChange();
    void PostLanguageChange();
    // The field menu's date editor on a date field.
    void DateEditorClick(QLineEdit *field);
    void LocationDetailsClick(QLineEdit *field);
    // The person picture's image index: 141 male, 142 female, 143 otherwise.
    int PersonImageIndex() const;
    int NamesButtonImageIndex() const;

    // Partners (selection only for now).
    void SetMarriages(TFamily *selectfamily);
    void SetMarriage();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildRows(QWidget *page, bool family);
    void SetSex(const QString &sex);
    void FillEventList();
    void UpdateChangeDate();
    void ShowFieldMenu(QLineEdit *field, const QPoint &globalPos);
    bool StillInTree() const;
    TRecordWithEvents *RowRecord(int indifam) const;
    TEventCode RowCode(int indifam, int num) const;

    TFamTree *currenttree = nullptr;
    // Counts loads, so that a deferred date dialog knows whether its person is still shown.
    quint64 loadSerial = 0;
    int personImage = 143;
    int namesImage = 20;
};

// The one person editor, nil when none is open.
extern TIndiForm *IndiForm;
// The editor, made when missing.
TIndiForm *OpenIndiForm();

// Extends the selection to whole words and toggles their underline (the call name).
void ToggleCallNameUnderline(TRichEditLine *edit);
