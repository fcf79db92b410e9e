/*
 * Lets the user choose printer, paper, orientation, margins, overlap, page range and copies, and
 * applies each layout change at once to the output behind GraphForm. Handlers write to GraphForm's
 * render settings or to the printer service and then call Apply, which ends in Build, where the
 * controls are filled again from both. Typed margins and overlap pass through Check first. The
 * setup flag marks times when code fills the controls, so that this is not taken for user input.
 * GraphForm must be set before the dialog is shown, as Check and Build do nothing without it.
 */
#include "controls/PrintLayout.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "controls/PrintDocument.h"
#include "controls/Printers.h"
#include "model/Language.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

TPrintLayoutForm *PrintLayoutForm = nullptr;

namespace
{

// Text id of the message that refuses margins leaving no room to print.
constexpr int TextNoPrintArea = 5978;

// Creates a child widget at a place relative to its parent. A tag other than 0 is kept as a
// property and gives the text id; buttons and labels take it as text, group boxes as title. Tag 0
// leaves the widget without text.
template <typename T>
T *make(QWidget *parent, int tag, QRect geometry)
{
    auto *w = new T(parent);
    if constexpr (std::is_same_v<T, QLabel>) PlainLabel(w); // printer and paper names come from drivers
    if (tag) {
        w->setProperty("Tag", tag);
        if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_same_v<T, QLabel>)
            w->setText(GetText(tag));
        if constexpr (std::is_same_v<T, QGroupBox>) w->setTitle(GetText(tag));
    }
    w->setGeometry(geometry);
    return w;
}

QString mmText(double v) { return QLocale().toString(v, 'f', 1); }

// Inserts an item keeping the list sorted by its text.
void addSorted(QComboBox *box, const QString &text, int data)
{
    // Equal texts keep their order of insertion. Positions in the box no longer match the source
    // list, so the data must identify the entry: "Zeta", "Alpha" with data 0, 1 end up as "Alpha"
    // (1), "Zeta" (0).
    int i = 0;
    while (i < box->count() && QString::localeAwareCompare(box->itemText(i), text) <= 0) ++i;
    box->insertItem(i, text, data);
}

int parsedInt(const QString &text, int fallback)
{
    // Tries the user's locale first, then plain C digits. Empty or non-numeric text gives the
    // fallback.
    bool ok = false;
    const int v = QLocale().toInt(text.trimmed(), &ok);
    if (ok) return v;
    const int c = text.trimmed().toInt(&ok);
    return ok ? c : fallback;
}

} // namespace

TPrintLayoutForm::TPrintLayoutForm(QWidget *owner) : QDialog(owner)
{
    PrintLayoutForm = this;
    setObjectName(QStringLiteral("PrintLayoutForm"));
    setProperty("Tag", 5950);
    setWindowTitle(PlainWindowTitle(GetText(5950)));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The geometries below are the starting layout. FitTexts later recomputes positions across and
    // widths but keeps heights, so vertical changes belong here and sideways ones in both places.
    setFixedSize(425, 352);

    PrinterGroup = make<QGroupBox>(this, 5960, {8, 4, 409, 84});
    PrinterName = make<QLabel>(PrinterGroup, 5962, {10, 24, 82, 16});
    PrinterSelect = make<QComboBox>(PrinterGroup, 0, {94, 20, 196, 24});
    Button1 = make<QPushButton>(PrinterGroup, 5950, {296, 19, 106, 26});
    LabelPageSIze = make<QLabel>(PrinterGroup, 5961, {10, 54, 82, 16});
    PageSizes = make<QComboBox>(PrinterGroup, 0, {94, 50, 196, 24});
    PrinterName->setBuddy(PrinterSelect);
    LabelPageSIze->setBuddy(PageSizes);

    Orientation = make<QGroupBox>(this, 5965, {8, 92, 200, 104});
    OrientationIcon = make<QLabel>(Orientation, 0, {10, 22, 36, 36});
    OrientationIcon->setAlignment(Qt::AlignCenter);
    OrientationIcon->setAttribute(Qt::WA_TranslucentBackground);
    // As placed here the box and the portrait button overlap; PlaceOrientationControls moves the
    // buttons down or hides the box before the dialog is seen.
    OrientationAutoCheckbox = make<QCheckBox>(Orientation, 3971, {56, 20, 138, 20});
    OrientationPortraitButton = make<QRadioButton>(Orientation, 3972, {56, 22, 138, 20});
    OrientationLandscapeButton = make<QRadioButton>(Orientation, 3973, {56, 49, 138, 20});

    MarginsGroup = make<QGroupBox>(this, 5970, {216, 92, 201, 104});
    LabelTop = make<QLabel>(MarginsGroup, 5971, {8, 24, 46, 16});
    TopMarginMM = make<QLineEdit>(MarginsGroup, 0, {54, 20, 42, 22});
    LabelBottom = make<QLabel>(MarginsGroup, 5972, {8, 52, 46, 16});
    BottomMarginMM = make<QLineEdit>(MarginsGroup, 0, {54, 48, 42, 22});
    LabelLeft = make<QLabel>(MarginsGroup, 5973, {104, 24, 46, 16});
    LeftMarginMM = make<QLineEdit>(MarginsGroup, 0, {150, 20, 42, 22});
    LabelRight = make<QLabel>(MarginsGroup, 5974, {104, 52, 46, 16});
    RightMarginMM = make<QLineEdit>(MarginsGroup, 0, {150, 48, 42, 22});
    MarginsAutoCheckbox = make<QCheckBox>(MarginsGroup, 3970, {8, 78, 184, 20});
    LabelTop->setBuddy(TopMarginMM);
    LabelBottom->setBuddy(BottomMarginMM);
    LabelLeft->setBuddy(LeftMarginMM);
    LabelRight->setBuddy(RightMarginMM);

    GroupBox1 = make<QGroupBox>(this, 5966, {8, 200, 200, 80});
    PrintAll = make<QRadioButton>(GroupBox1, 3975, {10, 22, 180, 20});
    PrintAll->setChecked(true);
    PrintRange = make<QRadioButton>(GroupBox1, 3976, {10, 48, 72, 20});
    FromPage = make<QLineEdit>(GroupBox1, 0, {84, 46, 40, 22});
    FromPage->setText(QStringLiteral("1"));
    Label2 = make<QLabel>(GroupBox1, 5967, {128, 50, 20, 16});
    ToPage = make<QLineEdit>(GroupBox1, 0, {150, 46, 40, 22});

    GroupBox2 = make<QGroupBox>(this, 5968, {216, 200, 201, 80});
    Label4 = make<QLabel>(GroupBox2, 5969, {8, 24, 120, 16});
    Copies = make<QSpinBox>(GroupBox2, 0, {130, 20, 62, 22});
    Copies->setRange(1, 1000);
    Copies->setValue(1);
    Label4->setBuddy(Copies);
    Collate = make<QCheckBox>(GroupBox2, 3979, {8, 50, 184, 20});

    OverlapGroup = make<QGroupBox>(this, 5976, {8, 284, 240, 60});
    Label1 = make<QLabel>(OverlapGroup, 5977, {10, 28, 166, 16});
    OverlapMM = make<QLineEdit>(OverlapGroup, 0, {180, 24, 48, 22});
    OverlapMM->setText(QStringLiteral("5"));
    Label1->setBuddy(OverlapMM);

    PrintButton = make<QPushButton>(this, 3148, {254, 316, 82, 28});
    // As the default button, it is also what Enter presses while a text field has the focus.
    PrintButton->setDefault(true);
    ButtonOK = make<QPushButton>(this, 3002, {340, 316, 77, 28});

    // Kept filled but not shown.
    LabelPaperSize = make<QLabel>(this, 5961, {});
    PaperSize = make<QLabel>(this, 0, {});
    LabelPrintSize = make<QLabel>(this, 5975, {});
    PrintSize = make<QLabel>(this, 0, {});
    LabelPaperBin = make<QLabel>(this, 0, {});
    PaperBins = make<QComboBox>(this, 0, {});
    for (QWidget *w : {static_cast<QWidget *>(LabelPaperSize), static_cast<QWidget *>(PaperSize),
                       static_cast<QWidget *>(LabelPrintSize), static_cast<QWidget *>(PrintSize),
                       static_cast<QWidget *>(LabelPaperBin), static_cast<QWidget *>(PaperBins)})
        w->hide();

    // Connected after the starting values are set, so that writing "1" to FromPage above does not
    // reach FromPageChange. The activated and clicked signals do not fire on setCurrentIndex or
    // setChecked, so Build can refill these controls without starting their handlers.
    connect(PrinterSelect, &QComboBox::activated, this, [this] { PrinterSelectChange(); });
    connect(PageSizes, &QComboBox::activated, this, [this] { PageSizesChange(); });
    connect(PaperBins, &QComboBox::activated, this, [this] { PaperBinsChange(); });
    connect(OrientationPortraitButton, &QRadioButton::clicked, this, [this] { OrientationPortraitButtonClick(); });
    connect(OrientationLandscapeButton, &QRadioButton::clicked, this, [this] { OrientationLandscapeButtonClick(); });
    connect(OrientationAutoCheckbox, &QCheckBox::clicked, this, [this] { OrientationAutoCheckboxClick(); });
    connect(MarginsAutoCheckbox, &QCheckBox::clicked, this, [this] { MarginsAutoCheckboxClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    for (QLineEdit *e : {TopMarginMM, BottomMarginMM, LeftMarginMM, RightMarginMM, OverlapMM})
        connect(e, &QLineEdit::editingFinished, this, [this] { Check(); });
    // Unlike clicked, textChanged also fires when code sets the text, which is why these two
    // handlers depend on the setup flag.
    connect(FromPage, &QLineEdit::textChanged, this, [this] { FromPageChange(); });
    connect(ToPage, &QLineEdit::textChanged, this, [this] { ToPageChange(); });
    // The result code tells the caller which button closed the dialog: mrOk keeps the layout
    // without printing, mrYes asks for printing.
    connect(ButtonOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { done(mrYes); });
}

TPrintLayoutForm::~TPrintLayoutForm()
{
    // The global pointer follows the form constructed last, so an older form must not clear it
    // when it is destroyed.
    if (PrintLayoutForm == this) PrintLayoutForm = nullptr;
}

// Escape and the window's close button end like the OK button. Changes are already stored in
// GraphForm while the dialog is open, so there is nothing to cancel.
void TPrintLayoutForm::reject() { done(mrOk); }

void TPrintLayoutForm::message(const QString &text)
{
    // A handler in OnMessage replaces the modal box, so messages can be taken without waiting for
    // a click.
    if (OnMessage)
        OnMessage(text);
    else
        PlainMessageBox(this, QMessageBox::Warning, windowTitle(), text);
}

void TPrintLayoutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they must not reload the fields.
    if (!event->spontaneous()) FormShow();
}

void TPrintLayoutForm::FormShow()
{
    // Keeps the field changes below from being handled as typing.
    setup = true;
    setFont(DialogFont());
    PlaceOrientationControls();
    if (GraphForm) {
        const TPrintRenderSettings s = GraphForm->RenderSettings();
        LeftMargin = s.LeftMargin;
        TopMargin = s.TopMargin;
        RightMargin = s.RightMargin;
        BottomMargin = s.BottomMargin;
        LeftMarginMM->setText(mmText(LeftMargin));
        TopMarginMM->setText(mmText(TopMargin));
        RightMarginMM->setText(mmText(RightMargin));
        BottomMarginMM->setText(mmText(BottomMargin));
        // Only the field gets the overlap, not the member. Check reads it from there, and if it
        // differs from the member's earlier value, Check goes on to Apply.
        OverlapMM->setText(mmText(s.Overlap));
    }
    TranslateForm(this);
    // Needs the final font and the translated texts, since it measures both through the size
    // hints.
    FitTexts();
    // Has to be cleared before Check, which returns at once while it is set.
    setup = false;
    Check();
}

// Widens the layout for long translations. Each width is the larger of the starting width and the
// size hint, and each following control is placed from the right edge of the one before. With
// short texts this reproduces the constructor's numbers. Groups grow but are never narrowed here.
void TPrintLayoutForm::FitTexts()
{
    const auto textWidth = [](QWidget *w) { return w->sizeHint().width(); };
    const auto place = [](QWidget *w, int x, int width) { w->setGeometry(x, w->y(), width, w->height()); };
    // A group at least as wide as its contents' right edge (in its own coordinates) needs.
    const auto widen = [](QWidget *w, int width) { w->resize(std::max(w->width(), width), w->height()); };

    // Printer: two labels before their fields and the set-up button.
    const int printerLabels = std::max({82, textWidth(PrinterName), textWidth(LabelPageSIze)});
    place(PrinterName, 10, printerLabels);
    place(LabelPageSIze, 10, printerLabels);
    place(PrinterSelect, 10 + printerLabels + 2, 196);
    place(PageSizes, 10 + printerLabels + 2, 196);
    // QRect::right() is x + width - 1, so the gaps hold one pixel more than is seen: 94 + 196 - 1
    // + 7 gives 296, the button's starting position.
    place(Button1, PrinterSelect->geometry().right() + 7, std::max(106, textWidth(Button1)));
    widen(PrinterGroup, Button1->geometry().right() + 8);

    // Orientation: the buttons beside the picture.
    for (QWidget *w : {static_cast<QWidget *>(OrientationAutoCheckbox), static_cast<QWidget *>(OrientationPortraitButton),
                       static_cast<QWidget *>(OrientationLandscapeButton)}) {
        place(w, 56, std::max(138, textWidth(w)));
        widen(Orientation, w->geometry().right() + 7);
    }

    // Margins: two columns of a label and its field.
    const int left = std::max({46, textWidth(LabelTop), textWidth(LabelBottom)});
    const int right = std::max({46, textWidth(LabelLeft), textWidth(LabelRight)});
    place(LabelTop, 8, left);
    place(LabelBottom, 8, left);
    place(TopMarginMM, 8 + left, 42);
    place(BottomMarginMM, 8 + left, 42);
    place(LabelLeft, TopMarginMM->geometry().right() + 9, right);
    place(LabelRight, TopMarginMM->geometry().right() + 9, right);
    place(LeftMarginMM, LabelLeft->geometry().right() + 1, 42);
    place(RightMarginMM, LabelLeft->geometry().right() + 1, 42);
    place(MarginsAutoCheckbox, 8, std::max(184, textWidth(MarginsAutoCheckbox)));
    widen(MarginsGroup, std::max(LeftMarginMM->geometry().right(), MarginsAutoCheckbox->geometry().right()) + 10);

    // Pages: all, or a range "from [ ] to [ ]".
    place(PrintAll, 10, std::max(180, textWidth(PrintAll)));
    place(PrintRange, 10, std::max(72, textWidth(PrintRange)));
    place(FromPage, PrintRange->geometry().right() + 3, 40);
    place(Label2, FromPage->geometry().right() + 5, std::max(20, textWidth(Label2)));
    place(ToPage, Label2->geometry().right() + 3, 40);
    widen(GroupBox1, std::max(ToPage->geometry().right(), PrintAll->geometry().right()) + 11);

    // Copies.
    place(Label4, 8, std::max(120, textWidth(Label4)));
    place(Copies, Label4->geometry().right() + 3, 62);
    place(Collate, 8, std::max(184, textWidth(Collate)));
    widen(GroupBox2, std::max(Copies->geometry().right(), Collate->geometry().right()) + 10);

    // Overlap of tiled pages.
    place(Label1, 10, std::max(166, textWidth(Label1)));
    place(OverlapMM, Label1->geometry().right() + 5, 48);
    widen(OverlapGroup, OverlapMM->geometry().right() + 13);

    // The two columns of groups, the printer above both, the buttons bottom right.
    const int column = std::max({Orientation->width(), GroupBox1->width(), 200});
    for (QGroupBox *g : {Orientation, GroupBox1}) g->resize(column, g->height());
    for (QGroupBox *g : {MarginsGroup, GroupBox2}) g->move(8 + column + 8, g->y());
    const int rightColumn = std::max(MarginsGroup->width(), GroupBox2->width());
    for (QGroupBox *g : {MarginsGroup, GroupBox2}) g->resize(rightColumn, g->height());
    const int buttonsWidth = std::max(82, textWidth(PrintButton)) + 4 + std::max(77, textWidth(ButtonOK));
    // Takes the widest of the starting width, the printer row, the two columns, and the overlap
    // group beside the buttons. With the starting sizes each gives 425; the last is 247 + 7 + 163
    // + 8. Room for the overlap group is kept even when it is hidden.
    const int formWidth = std::max({425, PrinterGroup->geometry().right() + 9, MarginsGroup->geometry().right() + 9,
                                    OverlapGroup->geometry().right() + 7 + buttonsWidth + 8});
    PrinterGroup->resize(formWidth - 16, PrinterGroup->height());
    place(ButtonOK, formWidth - 8 - std::max(77, textWidth(ButtonOK)), std::max(77, textWidth(ButtonOK)));
    place(PrintButton, ButtonOK->x() - 4 - std::max(82, textWidth(PrintButton)), std::max(82, textWidth(PrintButton)));
    setFixedSize(formWidth, height());
}

void TPrintLayoutForm::Check()
{
    // Takes over the typed margins and overlap: reads the fields, raises margins to the printer's
    // minimum, refuses a layout without room, then stores the settings and applies them if
    // anything changed.
    if (setup || !GraphForm) return;
    // Kept both to restore a refused entry and to detect a change at the end.
    const double oldLeft = LeftMargin, oldTop = TopMargin, oldRight = RightMargin, oldBottom = BottomMargin;
    const double oldPrintWidth = PrintWidth, oldPrintHeight = PrintHeight, oldOverlap = Overlap;

    // Text that is no number is not taken; the field shows the value in use.
    auto read = [](QLineEdit *edit, double &field) {
        bool ok = false;
        const double v = QLocale().toDouble(edit->text().trimmed(), &ok);
        // The finite test is needed because a conversion can succeed for infinity or NaN, which
        // would spoil all sums below.
        if (ok && std::isfinite(v))
            field = v;
        else
            edit->setText(mmText(field));
    };
    read(LeftMarginMM, LeftMargin);
    read(TopMarginMM, TopMargin);
    read(RightMarginMM, RightMargin);
    read(BottomMarginMM, BottomMargin);
    read(OverlapMM, Overlap);

    auto raise = [](QLineEdit *edit, double &field, double min) {
        // The lower limit is never below 0, so a negative margin becomes 0 at least. Fields show
        // one decimal: a minimum of 4.23 appears as "4.2", is read back as 4.2 and raised to 4.23
        // again, so no change is seen.
        min = std::max(0.0, min);
        if (field < min) {
            field = min;
            edit->setText(mmText(field));
        }
    };
    raise(LeftMarginMM, LeftMargin, minLeftMargin);
    raise(TopMarginMM, TopMargin, minTopMargin);
    raise(RightMarginMM, RightMargin, minRightMargin);
    raise(BottomMarginMM, BottomMargin, minBottomMargin);

    PrintWidth = PaperWidth - LeftMargin - RightMargin;
    PrintHeight = PaperHeight - TopMargin - BottomMargin;

    // Before the first Build the paper is not known yet; afterwards margins and
    // overlap must leave at least 1 mm to print on.
    const bool tiled = GraphForm->IsTreeGraph();
    // The overlap is taken off only for tiled charts. On paper 210 wide with margins 100 and 105,
    // 5 mm are left: enough for a report, but with an overlap of 5 nothing remains and a chart is
    // refused.
    const double overlapUsed = tiled ? std::max(0.0, Overlap) : 0.0;
    if (PaperWidth > 0 && PaperHeight > 0 &&
        (PrintWidth - overlapUsed < 1 || PrintHeight - overlapUsed < 1)) {
        // Everything goes back, including entries that were fine by themselves, since only the old
        // set is known to fit together. This happens before the message, so that a Check started
        // by the field losing focus to the box reads the restored values.
        LeftMargin = oldLeft;
        TopMargin = oldTop;
        RightMargin = oldRight;
        BottomMargin = oldBottom;
        Overlap = oldOverlap;
        PrintWidth = oldPrintWidth;
        PrintHeight = oldPrintHeight;
        LeftMarginMM->setText(mmText(LeftMargin));
        TopMarginMM->setText(mmText(TopMargin));
        RightMarginMM->setText(mmText(RightMargin));
        BottomMarginMM->setText(mmText(BottomMargin));
        OverlapMM->setText(mmText(Overlap));
        message(GetText(TextNoPrintArea));
        return;
    }

    // Starts from the current settings so that the ones not edited here, such as AutoOrientation,
    // keep their values.
    TPrintRenderSettings s = GraphForm->RenderSettings();
    s.LeftMargin = LeftMargin;
    s.TopMargin = TopMargin;
    s.RightMargin = RightMargin;
    s.BottomMargin = BottomMargin;
    s.Overlap = Overlap;
    GraphForm->SetRenderSettings(s);

    // Build sets the paper size but not PrintWidth and PrintHeight, so after a change of paper the
    // next Check finds them different and applies once more, even with the same margins. Build
    // does not call Check, so this cannot loop.
    if (oldLeft != LeftMargin || oldTop != TopMargin || oldRight != RightMargin || oldBottom != BottomMargin ||
        oldOverlap != Overlap || oldPrintWidth != PrintWidth || oldPrintHeight != PrintHeight)
        Apply();
}

void TPrintLayoutForm::Apply()
{
    update();
    if (GraphForm) GraphForm->ApplyChanges();
    // Build does this too, but returns early without a GraphForm; this call covers that case.
    PlaceOrientationControls();
    Build();
}

// The "reduce pages" box shows for tiled charts only, above the two orientations;
// without it they move up. Done before every showing as well: the dialog may be
// shown without a build in between.
void TPrintLayoutForm::PlaceOrientationControls()
{
    const bool tiled = GraphForm && GraphForm->IsTreeGraph();
    if (GraphForm) OrientationAutoCheckbox->setChecked(GraphForm->RenderSettings().AutoOrientation);
    OrientationAutoCheckbox->setVisible(tiled);
    if (tiled) {
        // bottom() is the last row inside the widget, so 1 leads to the next row and 4 is the gap:
        // 20 + 20 gives 44 for portrait and 68 for landscape. Without the box they sit at 22 and
        // 49.
        OrientationPortraitButton->move(OrientationPortraitButton->x(), OrientationAutoCheckbox->geometry().bottom() + 1 + 4);
        OrientationLandscapeButton->move(OrientationLandscapeButton->x(),
                                         OrientationPortraitButton->geometry().bottom() + 1 + 4);
    } else {
        OrientationPortraitButton->move(OrientationPortraitButton->x(), 22);
        OrientationLandscapeButton->move(OrientationLandscapeButton->x(),
                                         OrientationPortraitButton->geometry().bottom() + 1 + 7);
    }
    OrientationIcon->move(OrientationIcon->x(), OrientationPortraitButton->y());
    OverlapGroup->setVisible(tiled);
}

void TPrintLayoutForm::Build()
{
    if (!GraphForm) return;
    // Every way out below must clear this again, the early return for a missing printer list
    // included; otherwise most handlers would stay dead.
    setup = true;
    TPrinterService &printers = Printers();
    // The orientation's controls are placed first: without printers the rest is left out.
    PlaceOrientationControls();
    const TPrintRenderSettings s = GraphForm->RenderSettings();

    PrinterSelect->clear();
    QStringList names;
    if (!printers.PrinterNames(names)) {
        setup = false;
        return;
    }
    // The data is the printer's index in the unsorted list, which is what PrinterIndex and
    // SetPrinterIndex work with.
    for (int i = 0; i < names.size(); ++i) addSorted(PrinterSelect, names[i], i);
    PrintButton->setEnabled(!names.isEmpty());

    const int index = names.isEmpty() ? -1 : printers.PrinterIndex();
    const bool havePrinter = index >= 0 && printers.HasSettings();
    if (havePrinter) {
        PrinterSelect->setCurrentIndex(PrinterSelect->findData(index));
        const QString device = printers.DeviceName();
        // Papers and bins are read again only when the device changes. lastdevice is cleared when
        // there is no printer, so the same printer is read afresh when it returns.
        if (device != lastdevice) {
            PageSizes->clear();
            for (const TPaperEntry &p : printers.Papers()) addSorted(PageSizes, p.name.left(64), p.number);
            PaperBins->clear();
            for (const TBinEntry &b : printers.Bins()) addSorted(PaperBins, b.name.left(24), b.number);
            lastdevice = device;
        }
        const int paper = printers.PaperNumber();
        // Picks the entry to show for the printer's paper. Number 0 that is not listed falls back
        // to the user-defined paper; any number still not found, to the lowest one below 1000.
        // With 9, 5 and 1200 listed and 300 in use, 5 is shown. If no entry qualifies, nothing is
        // selected. The printer's own setting is not changed.
        int item = PageSizes->findData(paper);
        if (item < 0 && paper == 0) item = PageSizes->findData(UserDefinedPaper);
        if (item < 0) {
            int best = INT_MAX;
            for (int i = 0; i < PageSizes->count(); ++i) {
                const int n = PageSizes->itemData(i).toInt();
                if (n < 1000 && n < best) {
                    best = n;
                    item = i;
                }
            }
        }
        PageSizes->setCurrentIndex(item);
        PaperBins->setCurrentIndex(PaperBins->findData(printers.PaperSource()));
    } else {
        // No printer, or it went away: nothing to choose from.
        PageSizes->clear();
        PaperBins->clear();
        lastdevice.clear();
    }
    // A list with one entry or none offers no choice and is greyed out with its label.
    PageSizes->setEnabled(PageSizes->count() > 1);
    LabelPageSIze->setEnabled(PageSizes->isEnabled());
    PaperBins->setEnabled(PaperBins->count() > 1);
    LabelPaperBin->setEnabled(PaperBins->isEnabled());


    // Orientation 1 is portrait and any other value counts as landscape; without a usable printer
    // portrait is shown.
    const bool landscape = havePrinter && printers.Orientation() != 1;
    // Radio buttons of one group exclude each other, and the checked one cannot be unchecked
    // directly. The call with true does the switch, whichever of the two lines it is.
    OrientationLandscapeButton->setChecked(landscape);
    OrientationPortraitButton->setChecked(!landscape);
    OrientationIcon->setPixmap(GraphForm->OrientationPicture(landscape));

    MarginsAutoCheckbox->setChecked(s.AutoMinMargins);
    // Only the fields are filled from the settings; the margin members follow at the next Check.
    LeftMarginMM->setText(mmText(s.LeftMargin));
    TopMarginMM->setText(mmText(s.TopMargin));
    RightMarginMM->setText(mmText(s.RightMargin));
    BottomMarginMM->setText(mmText(s.BottomMargin));

    TPrinterArea area;
    if (havePrinter && printers.PrintableArea(area) && area.paperWidth > 0 && area.paperHeight > 0) {
        // These minima are what Check raises the margins to.
        minLeftMargin = area.minLeft;
        minTopMargin = area.minTop;
        minRightMargin = area.minRight;
        minBottomMargin = area.minBottom;
        PaperWidth = area.paperWidth;
        PaperHeight = area.paperHeight;
        const QLocale c = QLocale::c();
        PaperSize->setText(c.toString(PaperWidth, 'g', 6) + QStringLiteral(" x ") + c.toString(PaperHeight, 'g', 6) +
                           QStringLiteral(" mm"));
        // Computed from the rounded texts of the fields, so the size shown agrees with the margins
        // shown: 210 with margins 10.0 and 10.0 gives 190.
        const double w = PaperWidth - QLocale().toDouble(LeftMarginMM->text()) - QLocale().toDouble(RightMarginMM->text());
        const double h = PaperHeight - QLocale().toDouble(TopMarginMM->text()) - QLocale().toDouble(BottomMarginMM->text());
        PrintSize->setText(c.toString(w, 'g', 5) + QStringLiteral(" x ") + c.toString(h, 'g', 5) + QStringLiteral(" mm"));
    } else {
        // Without a known printing area, upright A4 with no minimum margins stands in, so Check
        // still has a paper to measure against.
        minLeftMargin = minTopMargin = minRightMargin = minBottomMargin = 0;
        PaperWidth = 210;
        PaperHeight = 297;
        PaperSize->clear();
        PrintSize->clear();
    }

    // Each Build resets the range to all pages, as their number may have changed; the choice
    // between all and range is left as it is.
    FromPage->setText(QStringLiteral("1"));
    if (GraphForm->PageCount() <= 0) {
        ToPage->setEnabled(false);
        ToPage->clear();
    } else {
        SetMaxPage();
    }
    setup = false;
}

// Counts sheets of paper, not pages of the output: a tiled chart of 3 by 2 sheets gives 6. The
// product is formed in 64 bits and capped, since two large int counts could overflow. Without a
// print document GraphForm's own page count is used.
int TPrintLayoutForm::PrinterPages() const
{
    if (!GraphForm) return 0;
    TQuorPrintDocument *doc = GraphForm->PrintDocument();
    if (!doc) return std::max(0, GraphForm->PageCount());
    if (GraphForm->IsTreeGraph())
        return int(std::min<qint64>(qint64(doc->PagesWide()) * doc->PagesHigh(), INT_MAX));
    return std::max(0, doc->NumPages());
}

void TPrintLayoutForm::SetMaxPage()
{
    ToPage->setEnabled(true);
    // Fires textChanged, so this must run while setup is set, as in Build; otherwise ToPageChange
    // would select the page range.
    ToPage->setText(QString::number(PrinterPages()));
}

bool TPrintLayoutForm::PrintAllPages() const { return PrintAll->isChecked(); }

int TPrintLayoutForm::RangeFrom() const
{
    // At least 1, because std::clamp needs a lower bound that is not above the upper one; with no
    // pages the result is 1.
    const int pages = std::max(1, PrinterPages());
    return std::clamp(parsedInt(FromPage->text(), 1), 1, pages);
}

int TPrintLayoutForm::RangeTo() const
{
    const int pages = std::max(1, PrinterPages());
    const int from = RangeFrom();
    // An empty or unreadable field means just the first page of the range, and the end never lies
    // before the start. With 8 pages and a start of 5, "3" gives 5 and "99" gives 8.
    return std::clamp(parsedInt(ToPage->text(), from), from, pages);
}

int TPrintLayoutForm::CopyCount() const { return std::max(1, Copies->value()); }

bool TPrintLayoutForm::CollateCopies() const { return Collate->isChecked(); }

void TPrintLayoutForm::PrinterSelectChange()
{
    if (setup) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TPrinterService &printers = Printers();
    const int previous = printers.PrinterIndex();
    const int chosen = PrinterSelect->currentData().toInt();
    // If the chosen printer cannot be selected, the previous one is set again. Apply runs in both
    // cases, so the list then shows the printer really in use.
    if (!printers.SetPrinterIndex(chosen) && previous >= 0) printers.SetPrinterIndex(previous);
    update();
    QApplication::restoreOverrideCursor();
    Apply();
}

void TPrintLayoutForm::PageSizesChange()
{
    if (setup) return;
    TPrinterService &printers = Printers();
    if (!printers.HasSettings() || PageSizes->currentIndex() < 0) return;
    printers.SetPaperNumber(PageSizes->currentData().toInt());
    // A newly chosen paper always starts in portrait.
    printers.SetOrientation(1);
    Apply();
}

void TPrintLayoutForm::PaperBinsChange()
{
    if (setup) return;
    TPrinterService &printers = Printers();
    if (!printers.HasSettings() || PaperBins->currentIndex() < 0) return;
    printers.SetPaperSource(PaperBins->currentData().toInt());
    Apply();
}

void TPrintLayoutForm::OrientationPortraitButtonClick()
{
    if (setup || !GraphForm) return;
    TPrintRenderSettings s = GraphForm->RenderSettings();
    // A choice by hand ends the automatic one. It must be stored before Apply, which sets the
    // check box from the settings and would otherwise tick it again.
    s.AutoOrientation = false;
    GraphForm->SetRenderSettings(s);
    GraphForm->SetPageOrientation(1);
    Apply();
}

void TPrintLayoutForm::OrientationLandscapeButtonClick()
{
    if (setup || !GraphForm) return;
    TPrintRenderSettings s = GraphForm->RenderSettings();
    s.AutoOrientation = false;
    GraphForm->SetRenderSettings(s);
    // Build takes the buttons' state from the printer, not from this click, so with an empty
    // printer list the portrait button is selected again.
    GraphForm->SetPageOrientation(2);
    Apply();
}

void TPrintLayoutForm::OrientationAutoCheckboxClick()
{
    if (setup || !GraphForm) return;
    TPrintRenderSettings s = GraphForm->RenderSettings();
    s.AutoOrientation = OrientationAutoCheckbox->isChecked();
    GraphForm->SetRenderSettings(s);
    Apply();
}

void TPrintLayoutForm::Button1Click()
{
    Printers().ShowDriverDialog(this);
    // Runs however the driver's dialog was closed, because printer, paper or orientation may have
    // changed there and are read back by Build.
    Apply();
}

void TPrintLayoutForm::MarginsAutoCheckboxClick()
{
    // Needs no test of setup, since the setChecked in Build does not emit clicked.
    if (!GraphForm) return;
    TPrintRenderSettings s = GraphForm->RenderSettings();
    s.AutoMinMargins = MarginsAutoCheckbox->isChecked();
    GraphForm->SetRenderSettings(s);
    Apply();
}

void TPrintLayoutForm::FromPageChange()
{
    // Typing a page number selects the range option, so the user need not click it as well.
    if (!setup) PrintRange->setChecked(true);
}

void TPrintLayoutForm::ToPageChange()
{
    if (!setup) PrintRange->setChecked(true);
}
