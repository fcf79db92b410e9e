/*
 * Asks for a colour through one shared dialog and offers a tool button whose menu leads to
 * swatches or to that dialog. The last colour is kept in a function-local static, so all callers
 * share it. In the button both ways of choosing meet in ChooseColor, which stores and paints the
 * colour before it emits the signal, so a slot that reads Color() gets the new value.
 */
#include "designer/ColorPicker.h"

#include "model/Language.h"
#include "controls/QuorColorSwatch.h"

#include <QColorDialog>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

namespace
{
TColor &lastColor()
{
    static TColor c = 0;
    return c;
}
} // namespace

std::function<std::optional<TColor>(TColor initial)> &ColorDialogHook()
{
    static std::function<std::optional<TColor>(TColor)> hook;
    return hook;
}

TColor LastDialogColor()
{
    return lastColor();
}

std::optional<TColor> AskColor(TColor initial, QWidget *parent)
{
    // clNone cannot be shown in the dialog, so the last colour stands in for it. It is stored
    // before the dialog runs, so a cancelled dialog still leaves its starting colour as the last
    // one.
    const TColor start = initial == clNone ? lastColor() : initial;
    lastColor() = start;
    std::optional<TColor> answer;
    if (ColorDialogHook()) {
        answer = ColorDialogHook()(start);
    } else {
        QColorDialog dialog(ToQColor(start), parent);
        if (dialog.exec() == QDialog::Accepted) answer = FromQColor(dialog.selectedColor());
    }
    if (answer) lastColor() = *answer;
    return answer;
}

TColorPickerButton::TColorPickerButton(QWidget *parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setIconSize(QSize(40, 14));
    auto *menu = new QMenu(this);
    FSwatches = new TQuorColorSwatches(menu);
    FSwatches->SetColorPalette(cpDesign);
    FSwatches->SetFirstRowSeperate(true);
    FSwatches->resize(17 * FSwatches->SwatchesPerRow() + 3, 87);
    FSwatches->setMinimumSize(FSwatches->size());
    auto *wa = new QWidgetAction(menu);
    wa->setDefaultWidget(FSwatches);
    menu->addAction(wa);
    menu->addSeparator();
    QAction *custom = menu->addAction(GetText(32600));
    custom->setObjectName(QStringLiteral("CustomColor"));
    custom->setProperty("Tag", 32600);
    setMenu(menu);
    connect(FSwatches, &TQuorColorSwatches::SelectColor, this, [this, menu](TQuorColorSwatches *, quint32 c) {
        // A click in the embedded swatch widget does not trigger the menu's action, so the menu
        // has to be closed by hand.
        menu->close();
        ChooseColor(c);
    });
    connect(custom, &QAction::triggered, this, [this] {
        if (std::optional<TColor> c = AskColor(FColor, window())) ChooseColor(*c);
    });
    paintSample();
}

void TColorPickerButton::SetColor(TColor color)
{
    FColor = color;
    FSwatches->SetColor(color);
    paintSample();
}

void TColorPickerButton::ChooseColor(TColor color)
{
    SetColor(color);
    emit ColorChanged(color);
}

void TColorPickerButton::paintSample()
{
    QPixmap pm(iconSize());
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    if (FColor != clNone) p.setBrush(ToQColor(FColor));
    // The outline is drawn one pixel beyond the rectangle's width and height, hence the -1.
    // Without a colour the box stays unfilled and gets a diagonal line.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    if (FColor == clNone) p.drawLine(pm.rect().bottomLeft(), pm.rect().topRight());
    // The painter must let go of the pixmap before the icon takes it.
    p.end();
    setIcon(QIcon(pm));
}
