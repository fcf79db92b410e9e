#pragma once

// Conditional formats of the selection of an output window as a list of the form
// if / else if / otherwise: one row per distinct condition text, each with a style of
// its own, and a last row for the basic styles. Every change goes into the template at
// once and the output is laid out again. The rows are shared by the font dialog
// (here) and the frame dialog (FormatFrameConditional).

#include "templates/LayoutStyles.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QGridLayout;
class TConditionalRenderfont;
class TGraphForm;
class TParserObjects;
class TRenderContent;
class TRenderFont;
class TStringObjectList;

// The first error of a condition text with its column, empty when it parses.
QString ConditionTextError(const QString &condition);

class TConditionalRowsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConditionalRowsForm(QWidget *parent = nullptr);
    ~TConditionalRowsForm() override;

    TGraphForm *GraphForm = nullptr; // set by the opener
    QStringList Conditions;          // one condition text per row
    int FNumberOfConditions = 0;     // rows whose controls exist
    bool setup = false;
    std::unique_ptr<TParserObjects> ParserProperties;
    TStringObjectList *StoredConditions = nullptr; // the settings' list; not owned

    QList<QLabel *> ConditionLabels;
    QList<QLabel *> ConditionIfLabels;
    QList<QComboBox *> ConditionCombos;
    QList<QLineEdit *> ConditionEdits;
    QList<QToolButton *> ConditionEditButtons;
    QList<QToolButton *> ConditionRemoveButtons;
    QList<QLabel *> ConditionCounts;
    QList<QWidget *> ConditionStylePanel;
    QLabel *OtherwiseLabel = nullptr;
    QLabel *OtherwiseText = nullptr;
    QWidget *OtherwiseStylePanel = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QPushButton *MoreConditions = nullptr;
    QPushButton *OK = nullptr;

    // Refused conditions are reported here; none: a message box.
    std::function<void(const QString &text)> Message;

    void FormShow();
    virtual void GatherContents() = 0;
    void CreateControls();
    virtual void SetupControls();
    virtual void ConditionAddClick() = 0;
    virtual void ConditionCopyClick(int row) = 0;
    virtual void ConditionRemoveExecute(int row) = 0;
    // Gives every branch of the row the text (no check).
    virtual void ConditionEditChange(int row);
    // A saved condition by its index in the row's list.
    void ConditionComboChange(int row, int index);
    // The condition editor for the row; true when it answered OK.
    bool FirstEditButtonClick(int row);
    // A condition typed or chosen for the row: refused with the parser's message when
    // it does not parse; true when the row took it.
    bool SetConditionText(int row, const QString &text);
    // The row that a row control belongs to: -1 for the otherwise row.
    static int RowOf(const QObject *control);
    // The vocabulary and saved conditions of the kind of box selected.
    void ChooseVocabulary();

    void reject() override;

protected:
    // Branches of the row and the items or blocks being edited.
    virtual int RowBranchCount(int row) const = 0;
    virtual int ContentCount() const = 0;
    virtual void SetRowBranchConditions(int row, const QString &text) = 0;
    // The style controls of a row (-1: the otherwise row) in its style panel.
    virtual void CreateStyleControls(QWidget *panel) = 0;
    virtual void SetupStyleControls(int row, QWidget *panel) = 0;
    void LaidOut();
    // The style panel of a row, the otherwise row's for -1.
    QWidget *StylePanelOf(int row) const;
    QGridLayout *RowsGrid = nullptr;

private:
    void addRowControls();
    void dropLastRowControls();
    void comboEdited(int row);
    void showCondition(int row);
    void fitToRows();
    bool changing = false;
};

// The conditional fonts of the text items selected in an output window.
class TFormatConditionalForm : public TConditionalRowsForm
{
    Q_OBJECT
public:
    explicit TFormatConditionalForm(QWidget *parent = nullptr);

    QList<TRenderContent *> Contents;
    QList<QList<TConditionalRenderfont *>> ConditionBranches; // index = row
    int currenttag = -1;

    QMenu *CaseMenu = nullptr;

    void GatherContents() override;
    void ConditionAddClick() override;
    void ConditionCopyClick(int row) override;
    void ConditionRemoveExecute(int row) override;

    // The fonts of a row: its branches, or the basic fonts for -1.
    QList<TRenderFont *> RowFonts(int row) const;
    // Font commands of a row, each laying the output out again.
    void SetStyle(int row, TFontStyle style, bool on);
    void SetScript(int row, TFontScript script, bool on);
    void SetCase(int row, TCaseConversion cc);
    void SetFontName(int row, const QString &name);
    // The size text as a whole number; 9 when it is none.
    void SetFontSize(int row, const QString &size);
    // The colour dialog, started at black.
    void FontColorClick(int row);
    // Opens the case menu of a row (currenttag := row).
    void CaseButtonClick(int row);

    // Controls of a row (-1: otherwise) by name: buttons "Bold", "Italic", "Underline",
    // "Subscript", "Superscript", "Case", "Color"; boxes "FontFace", "FontSize".
    QToolButton *StyleButton(int row, const QString &name) const;
    QComboBox *StyleBox(int row, const QString &name) const;

protected:
    int RowBranchCount(int row) const override;
    int ContentCount() const override { return int(Contents.size()); }
    void SetRowBranchConditions(int row, const QString &text) override;
    void CreateStyleControls(QWidget *panel) override;
    void SetupStyleControls(int row, QWidget *panel) override;

private:
    void changed();
};

// The dialog's hook for tests: called with the set-up dialog in place of running it
// modally; its result is taken as the dialog's.
extern std::function<int(TFormatConditionalForm &)> FormatConditionalRunHook;
