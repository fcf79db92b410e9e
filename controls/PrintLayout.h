#pragma once

#include "controls/PrintLayoutHost.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The page set-up: printer, paper, orientation, margins, overlap of tiled
// charts, page range, copies. Every change is applied at once to the printer
// or to the host's template, the host lays itself out again and the dialog
// refills itself. The result mrYes means print, mrOk close.
constexpr int mrOk = 1;
constexpr int mrYes = 6;

class TPrintLayoutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintLayoutForm(QWidget *owner = nullptr);
    ~TPrintLayoutForm() override;

    // Set by the caller before showing.
    TPrintLayoutHost *GraphForm = nullptr;

    double minLeftMargin = 0, minTopMargin = 0, minRightMargin = 0, minBottomMargin = 0;
    double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
    double PaperWidth = 0, PaperHeight = 0;
    double PrintWidth = 0, PrintHeight = 0;
    double Overlap = 0;
    bool setup = false;
    QString lastdevice;

    // Messages to the user; a message box unless replaced.
    std::function<void(const QString &)> OnMessage;

    void Build();
    void PlaceOrientationControls();
    // Widens the labels to their texts in the dialog's language and font, moving
    // the fields beside them and growing groups and dialog where they need room.
    void FitTexts();
    void SetMaxPage();
    void Apply();

    // The printer pages of the output: tiles of a chart, else its pages.
    int PrinterPages() const;
    // What the caller prints, from the controls: the range kept within
    // 1 .. printer pages with from <= to; copies at least 1.
    bool PrintAllPages() const;
    int RangeFrom() const;
    int RangeTo() const;
    int CopyCount() const;
    bool CollateCopies() const;

    // Handlers, named as the events they serve.
    void FormShow();
    void Check();
    void PrinterSelectChange();
    void PageSizesChange();
    void PaperBinsChange();
    void OrientationPortraitButtonClick();
    void OrientationLandscapeButtonClick();
    void OrientationAutoCheckboxClick();
    void Button1Click();
    void MarginsAutoCheckboxClick();
    void FromPageChange();
    void ToPageChange();

    QGroupBox *PrinterGroup, *Orientation, *MarginsGroup, *GroupBox1, *GroupBox2, *OverlapGroup;
    QLabel *PrinterName, *LabelPageSIze, *OrientationIcon;
    QComboBox *PrinterSelect, *PageSizes;
    QPushButton *Button1;
    QRadioButton *OrientationPortraitButton, *OrientationLandscapeButton;
    QCheckBox *OrientationAutoCheckbox;
    QLabel *LabelTop, *LabelBottom, *LabelLeft, *LabelRight;
    QLineEdit *TopMarginMM, *BottomMarginMM, *LeftMarginMM, *RightMarginMM;
    QCheckBox *MarginsAutoCheckbox;
    QRadioButton *PrintAll, *PrintRange;
    QLineEdit *FromPage, *ToPage;
    QLabel *Label2, *Label4, *Label1;
    QSpinBox *Copies;
    QCheckBox *Collate;
    QLineEdit *OverlapMM;
    QPushButton *ButtonOK, *PrintButton;
    QLabel *LabelPaperSize, *PaperSize, *LabelPrintSize, *PrintSize, *LabelPaperBin;
    QComboBox *PaperBins;

    // Escape and the window's close button act as "Close".
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void message(const QString &text);
};

// The open page set-up, null while none is open.
extern TPrintLayoutForm *PrintLayoutForm;
