/*
 * Lets the user set box margins with spin boxes beside a small explanatory drawing, and passes
 * each change straight on to the chart. The constructor connects all fields to FieldChange, which
 * picks the template blocks by comparing the field pointer, sets their margins, marks the section
 * as modified and has the chart form apply the changes. While setup is true, as it is from the
 * start, nothing is written. The fields therefore have to be filled first and setup cleared
 * afterwards. There is no cancel step, because closing the dialog undoes nothing.
 */
#include "designer/GraphDistances.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "designer/Graph.h"
#include "model/Language.h"
#include "output/GraphOutput.h"
#include "templates/Layout.h"
#include "templates/LayoutStyles.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

std::function<int(TGraphDistancesForm *)> GraphDistancesRunHook;

namespace
{
// Two person boxes over their partnership box, with the margins the fields set.
QPixmap distancesPicture(const QPalette &pal)
{
    // A fixed drawing that does not follow the values in the fields. Only the background comes
    // from the palette; the box and line colours are constant.
    QPixmap pm(240, 150);
    pm.fill(pal.color(QPalette::Base));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor box(0xE8, 0xF0, 0xFA), edge(0x50, 0x70, 0xA0), dim(0xC0, 0x30, 0x30);
    // Draws the dashed margin first and the filled box over it. The first person box spans x 20 to
    // 100 and y 20 to 60 inside a margin of x 10 to 110 and y 10 to 68, leaving 10 at the sides
    // and top and 8 below.
    auto drawBox = [&](QRectF r, QRectF margin) {
        p.setPen(QPen(edge, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(margin);
        p.setPen(QPen(edge, 1.5));
        p.setBrush(box);
        p.drawRoundedRect(r, 3, 3);
    };
    drawBox(QRectF(20, 20, 80, 40), QRectF(10, 10, 100, 58));
    drawBox(QRectF(140, 20, 80, 40), QRectF(130, 10, 100, 58));
    // This margin is exactly as wide as the box, so no side distance is shown; the two side fields
    // of the partnership box are hidden as well.
    drawBox(QRectF(80, 100, 80, 30), QRectF(80, 90, 80, 48));
    p.setPen(QPen(edge, 1.5));
    // The connecting lines run from margin to margin, not from box to box: down from y 68, joined
    // at 80, and on to the partnership margin at 90.
    p.drawLine(QPointF(60, 68), QPointF(60, 80));
    p.drawLine(QPointF(180, 68), QPointF(180, 80));
    p.drawLine(QPointF(60, 80), QPointF(180, 80));
    p.drawLine(QPointF(120, 80), QPointF(120, 90));
    p.setPen(QPen(dim, 1));
    auto arrow = [&](QPointF a, QPointF b) {
        p.drawLine(a, b);
        p.drawEllipse(a, 1.5, 1.5);
        p.drawEllipse(b, 1.5, 1.5);
    };
    // One marker for each visible field, in the order of the fields. The points are the edges of
    // the rectangles above, so moving a box means moving its marker.
    arrow(QPointF(100, 40), QPointF(110, 40)); // beside the person box
    arrow(QPointF(40, 10), QPointF(40, 20));   // above
    arrow(QPointF(40, 60), QPointF(40, 68));   // below
    arrow(QPointF(150, 90), QPointF(150, 100));
    arrow(QPointF(150, 130), QPointF(150, 138));
    return pm;
}
} // namespace

TGraphDistancesForm::TGraphDistancesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphDistancesForm"));
    setProperty("Tag", 5640);
    setWindowTitle(PlainWindowTitle(GetText(5640)));
    auto *main = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    Picture = NewPlainLabel(this);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setPixmap(distancesPicture(palette()));
    Picture->setFrameShape(QFrame::StyledPanel);
    row->addWidget(Picture, 0, Qt::AlignTop);
    auto *fields = new QFormLayout;
    // Creates a field with its label and connects it. A label number of 0 gives a field without a
    // row, hidden but still named and connected, so setting its value in code works like an edit.
    // The range is set before the connection, so it cannot trigger a change.
    auto spin = [&](const char *name, int min, int label) {
        auto *s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(min, 100);
        if (label) {
            auto *l = NewPlainLabel(GetText(label), this);
            l->setProperty("Tag", label);
            l->setBuddy(s);
            fields->addRow(l, s);
        } else {
            s->hide();
        }
        connect(s, &QSpinBox::valueChanged, this, [this, s] { FieldChange(s); });
        return s;
    };
    SpaceI = spin("SpaceI", 0, 32710);
    IndiMarginTop = spin("IndiMarginTop", 0, 32711);
    // The only field that goes below zero, down to -10.
    IndiMarginBottom = spin("IndiMarginBottom", -10, 32712);
    MarriageMarginTop = spin("MarriageMarginTop", 0, 32713);
    MarriageMarginBottom = spin("MarriageMarginBottom", 0, 32714);
    MarriageOLeft = spin("MarriageOLeft", 0, 0);
    MarriageORight = spin("MarriageORight", 0, 0);
    row->addLayout(fields);
    main->addLayout(row);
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

// Font and texts are applied at each showing, before the base class handles the event.
void TGraphDistancesForm::showEvent(QShowEvent *event)
{
    setFont(DialogFont());
    TranslateForm(this);
    QDialog::showEvent(event);
}

// Runs for typed and for programmatic changes alike, since valueChanged reports both.
void TGraphDistancesForm::FieldChange(QSpinBox *field)
{
    // While a number is being retyped the field can be empty for a moment; without this test
    // value() would still supply a number and the chart would be rebuilt with it.
    if (setup || !rendersettings || field->text().trimmed().isEmpty()) return;
    const int v = field->value();
    TRenderSettings &rs = *rendersettings;
    // Applies one margin setter to both person blocks, either of which may be null, so the two
    // kinds of person box keep the same distances.
    auto both = [&](void (TRenderContents::*set)(int)) {
        for (TRenderContents *c : {rs.IndiContents.get(), rs.IndiContents2.get()})
            if (c) (c->*set)(v);
    };
    auto fam = [&](void (TRenderContents::*set)(int)) {
        if (rs.MarriageContents) (rs.MarriageContents.get()->*set)(v);
    };
    if (field == SpaceI) {
        // One number sets both sides: 5 gives a left margin of 5 and a right margin of 5. The
        // partnership box has a field for each side instead.
        both(&TRenderContents::SetAllLeftMargins);
        both(&TRenderContents::SetAllRightMargins);
    } else if (field == IndiMarginTop) {
        both(&TRenderContents::SetAllTopMargins);
    } else if (field == IndiMarginBottom) {
        both(&TRenderContents::SetAllBottomMargins);
    } else if (field == MarriageMarginTop) {
        fam(&TRenderContents::SetAllTopMargins);
    } else if (field == MarriageMarginBottom) {
        fam(&TRenderContents::SetAllBottomMargins);
    } else if (field == MarriageOLeft) {
        fam(&TRenderContents::SetAllLeftMargins);
    } else if (field == MarriageORight) {
        fam(&TRenderContents::SetAllRightMargins);
    }
    // The template differs from the saved layout now, as after any other change.
    if (section) section->LayoutModified = true;
    // Comes after the flag is set, so the rebuild already sees the section as modified.
    if (graphform) graphform->ApplyChanges();
}
