#pragma once

// The gradient dialog: two colours and an angle with a preview; its opener applies them.

#include "templates/LayoutText.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;
class TColorPickerButton;

// The angle box's text as a whole number, 0 when it is none.
int GradientAngleValue(const QString &text);

class TFormatGradientForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFormatGradientForm(QWidget *parent = nullptr);

    TColorPickerButton *FillColor = nullptr;
    TColorPickerButton *GradientColor = nullptr;
    QSpinBox *Angle = nullptr;
    QLabel *Preview = nullptr;
    QPushButton *OK = nullptr;

    // The opener's values; no colour shows #4F81BD (first) and #FFFFFF (second).
    void SetValues(TColor fill, TColor gradient, int angle);
    int AngleValue() const;
    // Draws the preview from the controls.
    void UpdatePreview();
};
