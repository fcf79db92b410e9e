#pragma once

// The margins around person and partnership boxes of a chart; each change is written
// into the template and the chart is rebuilt at once.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;
class TGraphForm;
class TGraphOutput;
class TRenderSettings;

class TGraphDistancesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGraphDistancesForm(QWidget *parent = nullptr);

    TGraphForm *graphform = nullptr;
    TGraphOutput *section = nullptr; // the output whose template this is
    TRenderSettings *rendersettings = nullptr;
    bool setup = true;

    QSpinBox *SpaceI, *IndiMarginTop, *IndiMarginBottom, *MarriageMarginTop, *MarriageMarginBottom,
        *MarriageOLeft, *MarriageORight;
    QLabel *Picture = nullptr;
    QPushButton *CloseButton = nullptr;

    // Writes the field's value into the template and rebuilds.
    void FieldChange(QSpinBox *field);

protected:
    void showEvent(QShowEvent *event) override;
};

extern std::function<int(TGraphDistancesForm *)> GraphDistancesRunHook;
