#pragma once

// The paragraph dialog: margins, special indent, page break and floating of the
// selection of an output window, applied together on OK.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TGraphForm;

class TFormatParagraphForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFormatParagraphForm(TGraphForm *graphform, QWidget *parent = nullptr);

    TGraphForm *graphform = nullptr;
    int b_top = -1, b_bottom = -1, b_left = -1, b_right = -1;
    int indentvalue = 0; // 0 none, above 0 hanging, below 0 first line
    int embeddedframecount = 0;

    QLineEdit *TopBorder = nullptr, *BottomBorder = nullptr, *LeftBorder = nullptr, *RightBorder = nullptr;
    QToolButton *IndentButton = nullptr;
    QSpinBox *Indent = nullptr;
    QLabel *IndentLabel = nullptr, *IndentUnit = nullptr;
    QCheckBox *PageBreakBefore = nullptr;
    QToolButton *AlignFloatLeft = nullptr, *AlignFloatRight = nullptr;
    QToolButton *AlignLeft = nullptr, *AlignCenter = nullptr, *AlignRight = nullptr;
    QLabel *Preview = nullptr;
    QPushButton *OKbutton = nullptr;
    int PreviewHeight = 0;

    // Reads the selection into the controls.
    void FormShow();
    // A margin, the indent amount or an alignment changed.
    void Changed();
    // The special indent menu: 0 none, 1 hanging, 2 first line.
    void SetIndentKind(int kind);
    // Writes everything into the selection and rebuilds the output.
    void Apply();

private:
    void drawPreview();
    bool FSetup = false;
};
