/*
 * Offers two colours and an angle in a dialog and redraws a sample of the gradient on each change.
 * SetValues loads the controls, and from then on a signal from a colour button or the angle box
 * leads to UpdatePreview, which reads the controls back and draws from them. The controls are the
 * whole state, so there is no second copy of the values to keep in step.
 */
#include "designer/FormatGradient.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "designer/ColorPicker.h"
#include "model/Language.h"
#include "output/Canvas.h"
#include "output/DrawHelpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
QLabel *tagged(int id, QWidget *parent)
{
    auto *l = NewPlainLabel(GetText(id), parent);
    l->setProperty("Tag", id);
    return l;
}
// TColor keeps blue in the high byte and red in the low one: BD is the blue, 81 the green, 4F the
// red.
constexpr TColor kBlue = 0xBD814F; // #4F81BD
constexpr TColor kWhite = 0xFFFFFF;
} // namespace

int GradientAngleValue(const QString &text)
{
    bool ok = false;
    // toInt clears ok for empty text, fractions and numbers beyond int: "12.5" gives 0, while "
    // -45 " is trimmed and gives -45.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

TFormatGradientForm::TFormatGradientForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormatGradientForm"));
    setWindowTitle(PlainWindowTitle(GetText(5668)));
    setProperty("Tag", 5668);
    setFont(DialogFont());
    auto *outer = new QHBoxLayout(this);
    auto *form = new QFormLayout;
    FillColor = new TColorPickerButton(this);
    FillColor->setObjectName(QStringLiteral("FillColor"));
    GradientColor = new TColorPickerButton(this);
    GradientColor->setObjectName(QStringLiteral("GradientColor"));
    Angle = new QSpinBox(this);
    Angle->setObjectName(QStringLiteral("Angle"));
    Angle->setRange(-360, 360);
    Angle->setSingleStep(5);
    form->addRow(tagged(3673, this), FillColor);
    form->addRow(tagged(3674, this), GradientColor);
    form->addRow(tagged(5669, this), Angle);
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OK = new QPushButton(GetText(3000), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setProperty("Tag", 3000);
    OK->setDefault(true);
    buttons->addWidget(OK);
    left->addLayout(buttons);
    outer->addLayout(left);
    Preview = NewPlainLabel(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setFixedSize(96, 96);
    Preview->setFrameShape(QFrame::Box);
    outer->addWidget(Preview, 0, Qt::AlignTop);
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(FillColor, &TColorPickerButton::ColorChanged, this, &TFormatGradientForm::UpdatePreview);
    connect(GradientColor, &TColorPickerButton::ColorChanged, this, &TFormatGradientForm::UpdatePreview);
    // Listens to the text and not to the value, because AngleValue reads the text too.
    connect(Angle, &QSpinBox::textChanged, this, &TFormatGradientForm::UpdatePreview);
    TranslateForm(this);
}

void TFormatGradientForm::SetValues(TColor fill, TColor gradient, int angle)
{
    FillColor->SetColor(fill == clNone ? kBlue : fill);
    GradientColor->SetColor(gradient == clNone ? kWhite : gradient);
    // The spin box limits the angle to its range, so 400 becomes 360. It sends no signal when the
    // number stays the same; the call below draws the preview in that case as well.
    Angle->setValue(angle);
    UpdatePreview();
}

int TFormatGradientForm::AngleValue() const
{
    return GradientAngleValue(Angle->text());
}

void TFormatGradientForm::UpdatePreview()
{
    QImage img(Preview->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    zolt::TPainterCanvas canvas(&p);
    zolt::DrawLinearGradient(canvas, FillColor->Color(), 0, 0, img.width(), img.height(), 0, AngleValue(),
                             GradientColor->Color());
    p.end();
    Preview->setPixmap(QPixmap::fromImage(img));
}
