/*
 * Lets the user edit the shadow of frames and applies each change at once, without waiting for OK.
 * Every handler reads its control, writes the value to the target frames, switches their shadow on
 * and then has the graph window apply the changes. SetValues fills the controls under the setup
 * flag, which keeps the handlers from writing those values back into the frames.
 */
#include "designer/GraphShadow.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "designer/ColorPicker.h"
#include "designer/Graph.h"
#include "model/Language.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
QLabel *tagged(int id, QWidget *parent)
{
    auto *l = NewPlainLabel(GetText(id), parent);
    l->setProperty("Tag", id);
    return l;
}

// A negative value stands for no common value and leaves the field empty.
QString fieldText(double v)
{
    return v < 0 ? QString() : QString::number(v);
}
} // namespace

// Accepts comma or point as the decimal sign, so "1,5" and "1.5" both give 1.5. Empty text,
// "1,234.5" with its two separators and infinite values give 0.
double ShadowFieldValue(const QString &text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

TGraphShadowForm::TGraphShadowForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphShadowForm"));
    setWindowTitle(PlainWindowTitle(GetText(3690)));
    setProperty("Tag", 3690);
    setFont(DialogFont());
    auto *outer = new QVBoxLayout(this);
    QLabel *intro = tagged(5660, this);
    intro->setWordWrap(true);
    outer->addWidget(intro);
    auto *form = new QFormLayout;
    ShadowXmm = new QLineEdit(this);
    ShadowXmm->setObjectName(QStringLiteral("ShadowXmm"));
    ShadowYmm = new QLineEdit(this);
    ShadowYmm->setObjectName(QStringLiteral("ShadowYmm"));
    ShadowGaussMM = new QLineEdit(this);
    ShadowGaussMM->setObjectName(QStringLiteral("ShadowGaussMM"));
    Opacity = new QSlider(Qt::Horizontal, this);
    Opacity->setObjectName(QStringLiteral("Opacity"));
    Opacity->setRange(0, 100);
    Opacity->setTickInterval(50);
    Opacity->setTickPosition(QSlider::TicksBelow);
    ShadowColor = new TColorPickerButton(this);
    ShadowColor->setObjectName(QStringLiteral("ShadowColor"));
    form->addRow(tagged(5661, this), ShadowXmm);
    form->addRow(tagged(5662, this), ShadowYmm);
    form->addRow(tagged(5664, this), ShadowGaussMM);
    form->addRow(tagged(5663, this), Opacity);
    form->addRow(tagged(5670, this), ShadowColor);
    outer->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OK = new QPushButton(GetText(3000), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setProperty("Tag", 3000);
    OK->setDefault(true);
    buttons->addWidget(OK);
    outer->addLayout(buttons);
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    // The text fields report typing only, while slider and colour button can also react to
    // SetValues, which is why the handlers check setup.
    connect(ShadowXmm, &QLineEdit::textEdited, this, &TGraphShadowForm::ShadowXmmChange);
    connect(ShadowYmm, &QLineEdit::textEdited, this, &TGraphShadowForm::ShadowYmmChange);
    connect(ShadowGaussMM, &QLineEdit::textEdited, this, &TGraphShadowForm::ShadowGaussMMChange);
    connect(Opacity, &QSlider::valueChanged, this, &TGraphShadowForm::OpacityChange);
    connect(ShadowColor, &TColorPickerButton::ColorChanged, this, &TGraphShadowForm::ShadowColorChange);
    TranslateForm(this);
}

void TGraphShadowForm::SetValues(double xmm, double ymm, double gaussmm, double alpha, TColor color)
{
    const bool was = setup;
    setup = true;
    ShadowXmm->setText(fieldText(xmm));
    ShadowYmm->setText(fieldText(ymm));
    ShadowGaussMM->setText(fieldText(gaussmm));
    // Rounding matters: 0.29 * 100 lies just below 29 and would be cut to 28. A negative opacity
    // sets the slider to 0.
    Opacity->setValue(alpha < 0 ? 0 : int(std::lround(alpha * 100)));
    ShadowColor->SetColor(color);
    setup = was;
}

// The list is returned by value, so the handlers do not depend on later changes to the selection.
QList<TRenderFrame *> TGraphShadowForm::targets() const
{
    if (conditional) return conditionalFrames;
    return graphform ? graphform->sel_frames : QList<TRenderFrame *>();
}

// Gives a frame that had no shadow the opacity of the slider. A frame that already has one keeps
// its own, so changing an offset does not level out different opacities.
void TGraphShadowForm::switchOn(TRenderFrame *f) const
{
    if (f->shadow) return;
    f->shadow = true;
    f->shadowalpha = float(Opacity->value()) / 100.0f;
}

// The layout is marked as modified before the changes are applied. Nothing happens without a graph
// window or output.
void TGraphShadowForm::applied()
{
    if (!graphform || !graphform->GraphOutput) return;
    graphform->GraphOutput->LayoutModified = true;
    graphform->ApplyChanges();
}

void TGraphShadowForm::ShadowXmmChange()
{
    if (setup) return;
    // Runs on each keystroke, so an emptied field writes 0. Negative offsets are allowed.
    const double v = ShadowFieldValue(ShadowXmm->text());
    for (TRenderFrame *f : targets()) {
        switchOn(f);
        f->shadowxmm = float(v);
    }
    applied();
}

void TGraphShadowForm::ShadowYmmChange()
{
    if (setup) return;
    const double v = ShadowFieldValue(ShadowYmm->text());
    for (TRenderFrame *f : targets()) {
        switchOn(f);
        f->shadowymm = float(v);
    }
    applied();
}

void TGraphShadowForm::ShadowGaussMMChange()
{
    if (setup) return;
    // Limits the blur to 0 to 5: typing 7 stores 5, while the field keeps showing 7.
    const double v = std::clamp(ShadowFieldValue(ShadowGaussMM->text()), 0.0, 5.0);
    for (TRenderFrame *f : targets()) {
        switchOn(f);
        f->shadowgaussmm = float(v);
    }
    applied();
}

void TGraphShadowForm::ShadowColorChange()
{
    if (setup) return;
    const TColor c = ShadowColor->Color();
    for (TRenderFrame *f : targets()) {
        switchOn(f);
        f->shadowcolor = c;
    }
    applied();
}

// Sets the opacity directly, because switchOn would skip frames that already have a shadow. At 0
// the shadow stays switched on with an opacity of 0.
void TGraphShadowForm::OpacityChange()
{
    if (setup) return;
    const float a = std::clamp(float(Opacity->value()) / 100.0f, 0.0f, 1.0f);
    for (TRenderFrame *f : targets()) {
        f->shadowalpha = a;
        f->shadow = true;
    }
    applied();
}
