/*
 * Edits margins, special indent, page break and alignment of an output window's selection.
 * FormShow copies the selection's state into the controls, Changed brings captions and preview up
 * to date after an edit, and Apply writes the controls back through the window and has the output
 * built again. indentvalue holds the kind of indent in its sign and the amount in its size, while
 * the spin box shows the amount alone. FSetup keeps Changed quiet while code fills the controls.
 */
#include "designer/FormatParagraph.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "designer/Graph.h"
#include "model/Language.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace
{
QLabel *tagged(int id, QWidget *parent)
{
    auto *l = NewPlainLabel(GetText(id), parent);
    l->setProperty("Tag", id);
    return l;
}

// A margin box's number, -1 when it is empty or no number.
int marginValue(const QLineEdit *e)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    // A negative number counts as none too, so -1 is the single mark for an unset margin that
    // Apply hands to SetBorders.
    return ok && v >= 0 ? v : -1;
}

QToolButton *alignButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(true);
    return b;
}
} // namespace

TFormatParagraphForm::TFormatParagraphForm(TGraphForm *form, QWidget *parent) : QDialog(parent), graphform(form)
{
    setObjectName(QStringLiteral("FormatParagraphForm"));
    setWindowTitle(PlainWindowTitle(GetText(1093)));
    setProperty("Tag", 1093);
    setFont(DialogFont());
    auto *outer = new QVBoxLayout(this);
    QLabel *margins = tagged(1955, this);
    margins->setFont(DialogHeadingFont());
    outer->addWidget(margins);
    auto *grid = new QGridLayout;
    auto margin = [&](const char *name, int label, int row, int col) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        // The box may still be emptied: that is how a margin without a value is shown.
        e->setValidator(new QIntValidator(0, 200, e));
        e->setMaximumWidth(60);
        grid->addWidget(tagged(label, this), row, col);
        grid->addWidget(e, row, col + 1);
        // textEdited comes from typing and not from setText, so filling the boxes in FormShow does
        // not fire it.
        connect(e, &QLineEdit::textEdited, this, &TFormatParagraphForm::Changed);
        return e;
    };
    TopBorder = margin("TopBorder", 5971, 0, 0);
    BottomBorder = margin("BottomBorder", 5972, 1, 0);
    LeftBorder = margin("LeftBorder", 5973, 0, 2);
    RightBorder = margin("RightBorder", 5974, 1, 2);
    outer->addLayout(grid);

    auto *indentRow = new QHBoxLayout;
    indentRow->addWidget(tagged(1954, this));
    IndentButton = new QToolButton(this);
    IndentButton->setObjectName(QStringLiteral("IndentButton"));
    IndentButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(IndentButton);
    // Kinds 0, 1 and 2 take the texts 1957, 1958 and 1959, the same ids Changed picks for the
    // button's caption.
    for (int kind = 0; kind < 3; ++kind) {
        QAction *a = menu->addAction(GetText(1957 + kind));
        a->setProperty("Tag", 1957 + kind);
        connect(a, &QAction::triggered, this, [this, kind] { SetIndentKind(kind); });
    }
    IndentButton->setMenu(menu);
    indentRow->addWidget(IndentButton);
    IndentLabel = NewPlainLabel(QStringLiteral(":"), this);
    indentRow->addWidget(IndentLabel);
    Indent = new QSpinBox(this);
    Indent->setObjectName(QStringLiteral("Indent"));
    Indent->setRange(0, 200);
    indentRow->addWidget(Indent);
    IndentUnit = NewPlainLabel(QStringLiteral("mm"), this);
    indentRow->addWidget(IndentUnit);
    indentRow->addStretch();
    // Unlike textEdited, valueChanged also fires for setValue from code, hence FSetup around those
    // calls.
    connect(Indent, &QSpinBox::valueChanged, this, &TFormatParagraphForm::Changed);
    outer->addLayout(indentRow);

    PageBreakBefore = new QCheckBox(GetText(1960), this);
    PageBreakBefore->setObjectName(QStringLiteral("PageBreakBefore"));
    PageBreakBefore->setProperty("Tag", 1960);
    outer->addWidget(PageBreakBefore);

    auto *alignRow = new QHBoxLayout;
    AlignLeft = alignButton(QStringLiteral("AlignLeft"), GetText(1950), this);
    AlignCenter = alignButton(QStringLiteral("AlignCenter"), GetText(1951), this);
    AlignRight = alignButton(QStringLiteral("AlignRight"), GetText(1952), this);
    AlignFloatLeft = alignButton(QStringLiteral("AlignFloatLeft"), QStringLiteral("L"), this);
    AlignFloatRight = alignButton(QStringLiteral("AlignFloatRight"), QStringLiteral("R"), this);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (QToolButton *b : {AlignLeft, AlignCenter, AlignRight, AlignFloatLeft, AlignFloatRight}) {
        group->addButton(b);
        alignRow->addWidget(b);
    }
    // The hidden buttons still count: FormShow checks the one that fits the selection, and
    // drawPreview and Apply read them.
    for (QToolButton *b : {AlignLeft, AlignCenter, AlignRight}) b->hide();
    connect(group, &QButtonGroup::buttonClicked, this, &TFormatParagraphForm::Changed);
    alignRow->addStretch();
    outer->addLayout(alignRow);

    Preview = NewPlainLabel(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setFrameShape(QFrame::Panel);
    Preview->setFixedWidth(160);
    outer->addWidget(Preview);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKbutton = new QPushButton(GetText(3000), this);
    OKbutton->setObjectName(QStringLiteral("OKbutton"));
    OKbutton->setProperty("Tag", 3000);
    OKbutton->setDefault(true);
    buttons->addWidget(OKbutton);
    outer->addLayout(buttons);
    connect(OKbutton, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    TranslateForm(this);
    FormShow();
}

void TFormatParagraphForm::FormShow()
{
    FSetup = true;
    if (graphform) graphform->GetBorderState(b_top, b_bottom, b_left, b_right);
    // A content can stand in sel_fontc more than once; it is taken once here, so
    // embeddedframecount counts distinct contents.
    QList<TRenderContent *> items;
    if (graphform)
        for (TRenderContent *c : graphform->sel_fontc)
            if (c && !items.contains(c)) items.append(c);
    embeddedframecount = 0;
    // With nothing selected these start false and no button is checked. Otherwise one content that
    // differs is enough: raLeft beside raCenter leaves all of them false.
    bool allLeft = !items.isEmpty(), allRight = !items.isEmpty();
    bool allAlign[3] = {!items.isEmpty(), !items.isEmpty(), !items.isEmpty()};
    for (TRenderContent *c : items) {
        if (c->frame) ++embeddedframecount;
        allLeft = allLeft && c->alignment == raFloatLeft;
        allRight = allRight && c->alignment == raFloatRight;
        allAlign[0] = allAlign[0] && c->alignment == raLeft;
        allAlign[1] = allAlign[1] && c->alignment == raCenter;
        allAlign[2] = allAlign[2] && c->alignment == raRight;
    }
    const bool floats = !items.isEmpty() && embeddedframecount == items.size();
    AlignFloatLeft->setVisible(floats);
    AlignFloatRight->setVisible(floats);
    PageBreakBefore->setChecked(graphform && graphform->GetPageBreakBefore() == pbbAlways);
    auto show = [](QLineEdit *e, int v) { e->setText(v < 0 ? QString() : QString::number(v)); };
    show(TopBorder, b_top);
    show(BottomBorder, b_bottom);
    show(LeftBorder, b_left);
    show(RightBorder, b_right);
    const double indent = graphform ? graphform->GetIndent() : -1000;
    // Anything below -999 means there is no single indent to show and becomes 0; other values are
    // rounded, 14.6 to 15.
    indentvalue = indent < -999 ? 0 : int(std::lround(indent));
    Indent->setValue(std::abs(indentvalue));
    AlignLeft->setChecked(allAlign[0]);
    AlignCenter->setChecked(allAlign[1]);
    AlignRight->setChecked(allAlign[2]);
    AlignFloatLeft->setChecked(floats && allLeft);
    AlignFloatRight->setChecked(floats && allRight);
    FSetup = false;
    Changed();
}

void TFormatParagraphForm::Changed()
{
    if (FSetup) return;
    bool ok = false;
    int top = TopBorder->text().toInt(&ok);
    if (!ok) top = 0;
    int bottom = BottomBorder->text().toInt(&ok);
    if (!ok) bottom = 0;
    const int amount = Indent->value();
    // The spin box knows no sign, so it comes from the old value: -15 with a new amount of 20
    // becomes -20. At 0 the value stays 0 whatever the amount, until SetIndentKind gives it a
    // sign.
    indentvalue = indentvalue < 0 ? -amount : indentvalue > 0 ? amount : 0;
    // Each margin counts for 20 at most: bottom 10 and top 5 give 47 + 5 = 52, bottom 30 and top
    // 40 give 57 + 20 = 77. drawPreview clips the same way, so the paragraph's box keeps its
    // height.
    PreviewHeight = (bottom <= 20 ? bottom + 37 : 57) + (top <= 20 ? top : 20);
    Preview->setFixedHeight(PreviewHeight + 6);
    const int caption = indentvalue == 0 ? 1957 : indentvalue < 0 ? 1959 : 1958;
    IndentButton->setText(GetText(caption));
    IndentButton->setProperty("Tag", caption);
    const bool amountShown = indentvalue != 0;
    Indent->setVisible(amountShown);
    IndentLabel->setVisible(amountShown);
    IndentUnit->setVisible(amountShown);
    drawPreview();
}

void TFormatParagraphForm::SetIndentKind(int kind)
{
    // The amount survives a change of kind: -20 turned to hanging becomes 20. Coming from no
    // indent it starts at 15.
    const int amount = std::abs(indentvalue);
    if (kind == 0) indentvalue = 0;
    else if (kind == 1) indentvalue = amount ? amount : 15;
    else indentvalue = amount ? -amount : -15;
    // setValue would run Changed only when the number differs; with it silenced, the call below
    // runs it once in either case.
    FSetup = true;
    Indent->setValue(std::abs(indentvalue));
    FSetup = false;
    Changed();
}

void TFormatParagraphForm::drawPreview()
{
    auto clip = [](int v) { return std::clamp(v, 0, 20); };
    const int top = clip(marginValue(TopBorder)), bottom = clip(marginValue(BottomBorder));
    const int left = clip(marginValue(LeftBorder)), right = clip(marginValue(RightBorder));
    const int w = Preview->width() - 4;
    QPixmap pm(w, PreviewHeight);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(left, top, w - left - right - 1, PreviewHeight - top - bottom - 1);
    p.setPen(QPen(Qt::black, 1));
    // Below 0 only the first line moves in, above 0 only the lines after it, by 20 pixels at most.
    const int first = indentvalue < 0 ? std::min(-indentvalue, 20) : 0;
    const int hanging = indentvalue > 0 ? std::min(indentvalue, 20) : 0;
    for (int line = 0; line < 5; ++line) {
        const int x0 = left + 2 + (line == 0 ? first : hanging);
        const int x1 = w - right - 3;
        // The last line is a third shorter, so it alone shows the alignment: of 150 pixels it
        // takes 100 and starts 25 further in when centred, 50 when right aligned.
        int len = x1 - x0 - (line == 4 ? (x1 - x0) / 3 : 0);
        int start = x0;
        if (AlignCenter->isChecked()) start = x0 + (x1 - x0 - len) / 2;
        else if (AlignRight->isChecked()) start = x1 - len;
        const int y = top + 4 + line * 3;
        if (len > 0) p.drawLine(start, y, start + len, y);
    }
    p.end();
    Preview->setPixmap(pm);
}

void TFormatParagraphForm::Apply()
{
    if (!graphform) return;
    const bool was = graphform->setup;
    // With setup on the window paints nothing while the selection is half changed. The former
    // value returns before the rebuild starts.
    graphform->setup = true;
    graphform->SetBorders(marginValue(TopBorder), marginValue(BottomBorder), marginValue(LeftBorder),
                          marginValue(RightBorder));
    graphform->SetPageBreakBefore(PageBreakBefore->isChecked() ? pbbAlways : pbbAuto);
    graphform->SetIndent(indentvalue);
    // The window's alignment commands do nothing while setup is on: align directly.
    if (AlignLeft->isChecked()) graphform->SetParagraphAlignment(raLeft);
    else if (AlignCenter->isChecked()) graphform->SetParagraphAlignment(raCenter);
    else if (AlignRight->isChecked()) graphform->SetParagraphAlignment(raRight);
    else if (AlignFloatLeft->isChecked() || AlignFloatRight->isChecked()) {
        const TRenderAlignment ra = AlignFloatLeft->isChecked() ? raFloatLeft : raFloatRight;
        for (TRenderContent *c : graphform->sel_fontc)
            if (c && c->frame && c->Selected(nullptr)) c->alignment = ra;
    }
    graphform->setup = was;
    // Set before the rebuild, because that ends in the window's PageCheck, which puts the asterisk
    // of a changed layout into the title.
    if (graphform->GraphOutput) graphform->GraphOutput->LayoutModified = true;
    graphform->ApplyChanges();
}
