/*
 * Edits the connector lines of a chart template in place: the colours of eight line kinds, the
 * line width and the corner radius. The constructor only builds the widgets; showEvent fills them
 * from rendersettings, so graphform, section and rendersettings have to be set before the dialog
 * is shown. Each choice is written straight into ConnectorStyle and then goes through changed(),
 * which flags the section and has the output window apply it. The setup flag holds writes back
 * while the widgets are being filled. There is no cancel step, since closing has nothing left to
 * store.
 */
#include "designer/GraphLines.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "controls/QuorColorSwatch.h"
#include "designer/Graph.h"
#include "model/Language.h"
#include "output/GraphOutput.h"
#include "templates/Layout.h"
#include "templates/LayoutStyles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

// Empty until something is assigned, so a caller has to test it first: calling an empty
// std::function throws.
std::function<int(TGraphLinesForm *)> GraphLinesRunHook;

namespace
{
// Runs parallel to kColorName and to the field list in ColorField; an index must mean the same
// line kind in all three. Entries 4 and 7 share one text because both are the uncertain case, of a
// partnership and of a child.
const int kColorText[TGraphLinesForm::kColorCount] = {8121, 8123, 8122, 8120, 8124, 8131, 8151, 8124};
const char *const kColorName[TGraphLinesForm::kColorCount] = {
    "TreeLineColorMarried",         "TreeLineColorDivorced",      "TreeLineColorUnmarried",
    "TreeLineColorMarriageUnknown", "TreeLineColorMarriageUnsecured", "TreeLineColorChild",
    "TreeLineColorAdopted",         "TreeLineColorChildUnsecured"};
// Indexes 0 to 4 are partnership lines, 5 to 7 child lines. The second heading and the greying in
// showEvent both depend on this split.
constexpr int kMarriageColors = 5;

// The width menu's entries, n tenths of a millimetre; only some are offered.
QString widthText(int n)
{
    // Integer division keeps the decimal exact: 12 gives "1.2 mm", and the switch then adds the
    // 3/64 inch equivalent.
    const QString mm = QStringLiteral("%1.%2 mm").arg(n / 10).arg(n % 10);
    switch (n) {
    case 8: return mm + QStringLiteral("  1/32 in");
    case 12: return mm + QStringLiteral("  3/64 in");
    case 16: return mm + QStringLiteral("  1/16 in");
    default: return mm;
    }
}
bool widthShown(int n) { return n == 1 || n == 2 || n == 3 || n == 5 || n == 8 || n == 12 || n == 16; }

QIcon colorIcon(quint32 color)
{
    // The one-pixel outline adds a pixel to the rectangle's size, so 31 by 13 fills the 32 by 14
    // pixmap exactly.
    QPixmap pm(32, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.setBrush(SwatchColor(color));
    p.drawRect(0, 0, 31, 13);
    return QIcon(pm);
}
} // namespace

TGraphLinesForm::TGraphLinesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphLinesForm"));
    setProperty("Tag", 5630);
    setWindowTitle(PlainWindowTitle(GetText(5630)));
    auto *main = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto header = [&](int tag) {
        auto *l = NewPlainLabel(this);
        l->setProperty("Tag", tag);
        l->setText(GetText(tag));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    MarriageHeader = header(5020);
    ChildrenHeader = header(5030);
    int row = 0;
    // The headings take grid rows of their own: partnership heading in row 0, its buttons in 1 to
    // 5, child heading in 6, its buttons in 7 to 9. Width and radius follow in rows 10 and 11.
    for (int i = 0; i < kColorCount; ++i) {
        if (i == 0) grid->addWidget(MarriageHeader, row++, 0, 1, 2);
        if (i == kMarriageColors) grid->addWidget(ChildrenHeader, row++, 0, 1, 2);
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(kColorName[i]));
        b->setPopupMode(QToolButton::InstantPopup);
        b->setIconSize(QSize(32, 14));
        auto *menu = new QMenu(b);
        auto *swatches = new TQuorColorSwatches(menu);
        swatches->SetColorPalette(cpStandard);
        auto *wa = new QWidgetAction(menu);
        wa->setDefaultWidget(swatches);
        menu->addAction(wa);
        b->setMenu(menu);
        // The swatches are a widget inside the menu, so a click on them does not close it as
        // picking a plain entry would. It is closed before ColorChosen starts the chart's update.
        connect(swatches, &TQuorColorSwatches::SelectColor, this, [this, i, menu](TQuorColorSwatches *, quint32 c) {
            menu->close();
            ColorChosen(i, c);
        });
        auto *l = NewPlainLabel(GetText(kColorText[i]), this);
        l->setProperty("Tag", kColorText[i]);
        ColorButtons[i] = b;
        ColorLabels[i] = l;
        grid->addWidget(l, row, 0);
        grid->addWidget(b, row++, 1);
    }
    auto *widthLabel = NewPlainLabel(GetText(5604), this);
    widthLabel->setProperty("Tag", 5604);
    LineWidthButton = new QToolButton(this);
    LineWidthButton->setObjectName(QStringLiteral("LineWidthButton"));
    LineWidthButton->setPopupMode(QToolButton::InstantPopup);
    LineWidthButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    LineWidthButton->setMinimumWidth(140);
    LinewidthMenu = new QMenu(LineWidthButton);
    LinewidthMenu->setObjectName(QStringLiteral("LinewidthMenu"));
    // All sixteen widths get an action and the ones not offered are hidden, so the n-th action
    // keeps meaning n tenths of a millimetre.
    for (int n = 1; n <= 16; ++n) {
        QAction *a = LinewidthMenu->addAction(widthText(n));
        a->setVisible(widthShown(n));
        connect(a, &QAction::triggered, this, [this, n] { LineWidthChosen(n); });
    }
    LineWidthButton->setMenu(LinewidthMenu);
    grid->addWidget(widthLabel, row, 0);
    grid->addWidget(LineWidthButton, row++, 1);
    auto *radiusLabel = NewPlainLabel(GetText(5631), this);
    radiusLabel->setProperty("Tag", 5631);
    RadiusEdit = new QSpinBox(this);
    RadiusEdit->setObjectName(QStringLiteral("RadiusEdit"));
    RadiusEdit->setRange(0, 20);
    radiusLabel->setBuddy(RadiusEdit);
    grid->addWidget(radiusLabel, row, 0);
    grid->addWidget(RadiusEdit, row++, 1);
    connect(RadiusEdit, &QSpinBox::valueChanged, this, &TGraphLinesForm::RadiusChange);
    main->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CloseButton = new QPushButton(GetText(3000), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setProperty("Tag", 3000);
    CloseButton->setDefault(true);
    buttons->addWidget(CloseButton);
    main->addLayout(buttons);
    // Enter and Escape both close; the changes are already made.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

quint32 *TGraphLinesForm::ColorField(int i) const
{
    // Null means there is no template to edit or the index is out of range; callers test for it.
    // Otherwise the pointer leads into the live ConnectorStyle, so it must not be kept beyond the
    // current call.
    if (!rendersettings || !rendersettings->ConnectorStyle || i < 0 || i >= kColorCount) return nullptr;
    TRenderConnector &c = *rendersettings->ConnectorStyle;
    TColor *fields[kColorCount] = {&c.linecolorMarried,           &c.linecolorDivorced,
                                   &c.linecolorUnmarried,         &c.linecolorMarriageUnknown,
                                   &c.linecolorMarriageUnsecured, &c.linecolorChild,
                                   &c.linecolorAdopted,           &c.linecolorChildUnsecured};
    return fields[i];
}

void TGraphLinesForm::showEvent(QShowEvent *event)
{
    // setValue below emits valueChanged; with setup on, RadiusChange ignores it and merely opening
    // the dialog does not modify the chart.
    setup = true;
    setFont(DialogFont());
    TranslateForm(this);
    // Bold is set again after the dialog font and the translation, so that the headings end up
    // bold whatever those two steps did to them.
    for (QLabel *h : {MarriageHeader, ChildrenHeader}) {
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
    }
    // Partnership lines only matter in charts with partnership boxes.
    bool families = false;
    if (section && rendersettings && rendersettings->MarriageContents)
        families = section->UsedContentsList().contains(rendersettings->MarriageContents.get());
    MarriageHeader->setEnabled(families);
    for (int i = 0; i < kMarriageColors; ++i) ColorLabels[i]->setEnabled(families);
    if (rendersettings && rendersettings->ConnectorStyle) {
        const TRenderConnector &c = *rendersettings->ConnectorStyle;
        // Only the caption is rounded and limited, the stored width stays as it is. A width of 4.6
        // shows as "0.5 mm", even though such a value need not be one of the menu's entries.
        LineWidthButton->setText(widthText(std::clamp(int(std::lround(c.linewidth)), 0, 99)));
        // The spin box limits the value to 20 by itself: a stored radius of 25 shows as 20 but
        // stays 25 until the user changes it.
        RadiusEdit->setValue(std::max(0, int(std::lround(c.lineradius))));
    }
    showColors();
    setup = false;
    QDialog::showEvent(event);
}

void TGraphLinesForm::showColors()
{
    for (int i = 0; i < kColorCount; ++i)
        if (quint32 *f = ColorField(i)) ColorButtons[i]->setIcon(colorIcon(*f));
}

void TGraphLinesForm::changed()
{
    // Flagged first, so the section already counts as modified when ApplyChanges runs.
    if (section) section->LayoutModified = true;
    if (graphform) graphform->ApplyChanges();
}

void TGraphLinesForm::ColorChosen(int i, quint32 color)
{
    quint32 *f = ColorField(i);
    if (setup || !f || color == TQuorColorSwatches::NoColor) return;
    *f = color;
    showColors();
    changed();
}

void TGraphLinesForm::LineWidthChosen(int n)
{
    if (setup || !rendersettings || !rendersettings->ConnectorStyle || n < 1) return;
    rendersettings->ConnectorStyle->linewidth = float(n);
    LineWidthButton->setText(widthText(n));
    changed();
}

void TGraphLinesForm::RadiusChange(int value)
{
    // The spin box reports every intermediate value while typing: entering 15 arrives as 1 and
    // then as 15, and each one updates the chart.
    if (setup || !rendersettings || !rendersettings->ConnectorStyle) return;
    if (value < 0) {
        RadiusEdit->setValue(0);
        return;
    }
    rendersettings->ConnectorStyle->lineradius = float(value);
    changed();
}
