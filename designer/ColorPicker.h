#pragma once

// The colour dialog the design commands share and a button that picks a colour from
// swatches or through that dialog.

#include "output/Canvas.h"
#include "templates/LayoutText.h"

#include <QToolButton>

#include <functional>
#include <optional>

class TQuorColorSwatches;

// The colour dialog, full open, started on initial; none for Cancel. Tests replace the
// dialog through ColorDialogHook.
std::optional<TColor> AskColor(TColor initial, QWidget *parent);
std::function<std::optional<TColor>(TColor initial)> &ColorDialogHook();
// The colour the dialog showed last (black at first).
TColor LastDialogColor();

using zolt::ToQColor;
inline TColor FromQColor(const QColor &c) { return zolt::FromRgb(c.red(), c.green(), c.blue()); }

// A button showing a colour; its menu offers swatches and "Custom..." (the dialog).
class TColorPickerButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TColorPickerButton(QWidget *parent = nullptr);
    TColor Color() const { return FColor; }
    // Shows the colour; no signal.
    void SetColor(TColor color);
    TQuorColorSwatches *Swatches() const { return FSwatches; }
    // As the user's choice: sets the colour and signals it.
    void ChooseColor(TColor color);

signals:
    void ColorChanged(TColor color);

private:
    void paintSample();
    TColor FColor = 0;
    TQuorColorSwatches *FSwatches = nullptr;
};
