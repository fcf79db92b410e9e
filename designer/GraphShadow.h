#pragma once

// The shadow dialog: offsets, blur, opacity and colour of box shadows, applied at once
// to the selected frames of an output window or to a list of conditional frames.

#include "templates/LayoutText.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class TColorPickerButton;
class TGraphForm;
class TRenderFrame;

// A decimal number typed with "." or ","; 0 when the text is none.
double ShadowFieldValue(const QString &text);

class TGraphShadowForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGraphShadowForm(QWidget *parent = nullptr);

    bool setup = false;
    bool conditional = false;
    QList<TRenderFrame *> conditionalFrames; // not owned
    TGraphForm *graphform = nullptr;

    QLineEdit *ShadowXmm = nullptr;
    QLineEdit *ShadowYmm = nullptr;
    QLineEdit *ShadowGaussMM = nullptr;
    QSlider *Opacity = nullptr;
    TColorPickerButton *ShadowColor = nullptr;
    QPushButton *OK = nullptr;

    // Fills the controls: offsets and blur as numbers (empty when negative), the
    // opacity in percent (0 when negative). Changes nothing while setup is set.
    void SetValues(double xmm, double ymm, double gaussmm, double alpha, TColor color);

    void ShadowXmmChange();
    void ShadowYmmChange();
    void ShadowGaussMMChange();
    void OpacityChange();
    void ShadowColorChange();

private:
    QList<TRenderFrame *> targets() const;
    // Switches on the shadows that were off, with the slider's opacity.
    void switchOn(TRenderFrame *f) const;
    void applied();
};
