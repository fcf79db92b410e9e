#pragma once

// The name editor: every name of one person with its romanized and phonetic
// variants, name pieces, order, sources and notes. It holds no copy: what is
// typed goes into the records at once, and OK only closes the window and shows
// the person again in the person editor.

#include "controls/LoadedFields.h"
#include "controls/QuorListBox.h"
#include "controls/ShellWindows.h"
#include "model/RecordWatch.h"

#include <QListWidget>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TAttachmentList;
class TFamTree;
class TIndividual;
class TName;
class TQuorSmartEdit;
class TRecordFollower;
class TRichEditLine;

// Item data of the name list.
constexpr int NameItemKeyRole = Qt::UserRole;       // the TName, as a key
constexpr int NameItemInfoRole = Qt::UserRole + 1;  // the type text
constexpr int NameItemIndentRole = Qt::UserRole + 2; // 25 for a variant
constexpr int NameItemDeleteRole = Qt::UserRole + 3; // has a delete picture
constexpr int NameItemSourcesRole = Qt::UserRole + 4;
constexpr int NameItemNotesRole = Qt::UserRole + 5;

class TEditNameForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TEditNameForm(QWidget *parent = nullptr);
    ~TEditNameForm() override;

    // IShellWindow: sources and notes changed elsewhere rebuild the pages.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override;
    void Close() override { close(); }
    QWidget *Widget() override { return this; }
    TRecord *EditedRecord() const override;
    // Shows the names of rec when it is a person.
    void ShowRecord(TRecord *rec, TRecord *selected = nullptr) override;

    // Shows the names of the person, the first one selected.
    void Load(TIndividual *person);

    void BuildNames();
    void BuildSources();
    void BuildNotes();
    void UpdateNameDisplay();

    // Handlers, public for the tests.
    void OKbuttonClick();
    void ButtonAddNameClick();
    void ButtonAddPhoneticClick();
    void ButtonAddRomanClick();
    void NameListClick();
    // The delete picture of a row.
    void NameListItemImageClick(int row);
    void ComboBox1Change();
    void AnyChange();
    void ButtonUnderlineNameClick();

    // The type text of a name as the list shows it.
    static QString NameTypeText(const TName *name);
    // The rectangle of a row's delete picture within the list's viewport.
    QRect DeletePictureRect(int row) const;

    // Guarded: the editor closes without writing when its person goes.
    TRecordRef<TIndividual> indi;
    TRecordRef<TName> currentBaseName;
    TRecordRef<TName> currentName;
    bool setup = false;
    // The fields as the selected name filled them: only those changed are written.
    TLoadedFields fields;

    TQuorListBox *NameList = nullptr;
    QPushButton *ButtonAddName = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *DataPage = nullptr;
    TQuorSmartEdit *Lastname = nullptr;
    TRichEditLine *Firstname = nullptr;
    QToolButton *ButtonUnderlineName = nullptr;
    QComboBox *ComboBox1 = nullptr;
    TQuorSmartEdit *NPFX = nullptr;
    TQuorSmartEdit *SPFX = nullptr;
    TQuorSmartEdit *NSFX = nullptr;
    QRadioButton *SurnameLastOrder = nullptr;
    QRadioButton *SurnameFirstOrder = nullptr;
    QLabel *SurnameLastDisplay = nullptr;
    QLabel *SurnameFirstDisplay = nullptr;
    QLabel *AddPhoneticName = nullptr;
    QLabel *AddRomanizedName = nullptr;
    QPushButton *OKbutton = nullptr;
    TAttachmentList *NameSources = nullptr;
    TAttachmentList *NameNotes = nullptr;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PostLanguageChange();
    void FillTypeCombo();
    void UpdateFirstnameEnabled();
    void ShowFirstnameMenu(const QPoint &globalPos);
    // Whether the person is still in its tree.
    bool PersonAlive() const;
    // The name of a row when it is still one of the person's names or variants.
    TName *RowName(int row) const;
    // The text that changes when anything the list shows changes.
    QString Signature() const;
    void ReloadPersonEditor();

    TFamTree *tree = nullptr;
    TRecordFollower *follower = nullptr;
    QString builtSignature;
    bool finished = false;
    bool shownOnce = false;
};

// The open name editor, nil when none is open.
extern TEditNameForm *EditNameForm;

// Finishes an open name editor as OK does and opens a new one on the person.
void EditPersonNames(TIndividual *Aindi);

// Suggestions for a name piece typed into field: nothing below three characters;
// the piece of every person's names (not the variants) whose beginning matches,
// sorted without duplicates, offered only for 1 to 19 of them.
QStringList BuildNamePieceSuggestions(TFamTree *tree, const QString &text, QString (TName::*piece)() const);
