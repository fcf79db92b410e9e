#pragma once

// The connector lines of a tree chart: colours by partnership status and child
// relation, width and corner radius; each change rebuilds the chart at once.

#include <QDialog>

#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
class TGraphForm;
class TGraphOutput;
class TRenderSettings;

class TGraphLinesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGraphLinesForm(QWidget *parent = nullptr);

    TGraphForm *graphform = nullptr;
    TGraphOutput *section = nullptr; // the output whose template this is
    TRenderSettings *rendersettings = nullptr;
    bool setup = true;

    // In the order of Colors(): married, divorced, not married, unknown, uncertain,
    // natural child, other child, uncertain child.
    enum { kColorCount = 8 };
    QToolButton *ColorButtons[kColorCount] = {};
    QLabel *ColorLabels[kColorCount] = {};
    QLabel *MarriageHeader = nullptr, *ChildrenHeader = nullptr;
    QToolButton *LineWidthButton = nullptr;
    QMenu *LinewidthMenu = nullptr;
    QSpinBox *RadiusEdit = nullptr;
    QPushButton *CloseButton = nullptr;

    // The colour field of the template for button i.
    quint32 *ColorField(int i) const;
    void ColorChosen(int i, quint32 color);
    // The n-th width of the menu (from 1): n tenths of a millimetre.
    void LineWidthChosen(int n);
    void RadiusChange(int value);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void changed();
    void showColors();
};

extern std::function<int(TGraphLinesForm *)> GraphLinesRunHook;
