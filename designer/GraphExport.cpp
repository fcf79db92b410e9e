/*
 * Two dialogs that settle the size of an exported chart. The first keeps resolution, pixel width
 * and pixel height in step: an edit in any of them is turned into dpi, Calc limits it and derives
 * w and h, and the other fields are rewritten under m_setting so that they do not answer each
 * other. The second takes a scale in percent and shows over how many PDF pages the chart will
 * spread. Both need their millimetre sizes set before they are shown, because showEvent does the
 * first calculation. The results are left in their members.
 */
#include "designer/GraphExport.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/LanguageTexts.h"
#include "controls/PlainText.h"
#include "model/Language.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

std::function<int(TGraphExportForm *)> GraphExportRunHook;
std::function<int(TGraphPdfTilesForm *)> GraphPdfTilesRunHook;

namespace
{

constexpr int txtPdfTooLarge = 30114, txtPdfScale = 30115, txtPdfPages = 30116;
constexpr int txtResolution = 30106, txtPixelWidth = 30107, txtPixelHeight = 30108, txtUncompressed = 30109;
// The longest side in pixels, the largest value of a signed 16-bit number.
constexpr double kMaxSide = 32767;
// The limit for the uncompressed image. At four bytes a pixel it allows 16 million pixels.
constexpr double kMaxBytes = 64000000;

// Cuts to three decimals instead of rounding, so a resolution computed from a limit does not climb
// back over it. The small addition catches binary noise: 1.005 * 1000 comes out just under 1005
// and would otherwise be cut to 1.004.
double trunc3(double v) { return std::trunc(v * 1000 + 1e-7) / 1000; }

// A number typed with either decimal separator (swapping commas and points by the
// system's separator comes to the same); nothing for text that is none.
std::optional<double> readNumber(QString text)
{
    text = text.trimmed();
    // Both "1,5" and "1.5" give 1.5. A number with a thousands separator as well, such as
    // "1.234,5", ends up with two points and is rejected.
    text.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Three decimals at most, without trailing zeros: 96 becomes "96.000", then "96." and then "96".
// The point stops the loop, so 100 keeps its own zeros. The system's decimal separator is put in
// last, and readNumber accepts it again if it is a comma or a point.
QString numberText(double v)
{
    QString s = QString::number(v, 'f', 3);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    const QString sep = QLocale().decimalPoint();
    if (!sep.isEmpty() && sep != u".") s.replace(u'.', sep);
    return s;
}

} // namespace

// Builds the fields and connects them, then enters a starting resolution without calculating,
// since the chart's size is not known yet.
TGraphExportForm::TGraphExportForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphExportForm"));
    setProperty("Tag", 5953);
    setWindowTitle(PlainWindowTitle(GetText(5953)));
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto label = [&](int text, QWidget *buddy) {
        auto *l = NewPlainLabel(GetText(text), this);
        l->setProperty("Tag", text);
        l->setBuddy(buddy);
        return l;
    };
    ComboDPI = new QComboBox(this);
    ComboDPI->setObjectName(QStringLiteral("ComboDPI"));
    ComboDPI->setEditable(true);
    ComboDPI->addItems({QStringLiteral("48"), QStringLiteral("72"), QStringLiteral("96"), QStringLiteral("150"),
                        QStringLiteral("300")});
    form->addRow(label(txtResolution, ComboDPI), ComboDPI);
    EditPixWidth = new QLineEdit(this);
    EditPixWidth->setObjectName(QStringLiteral("EditPixWidth"));
    form->addRow(label(txtPixelWidth, EditPixWidth), EditPixWidth);
    EditPixHeight = new QLineEdit(this);
    EditPixHeight->setObjectName(QStringLiteral("EditPixHeight"));
    form->addRow(label(txtPixelHeight, EditPixHeight), EditPixHeight);
    SizeLabel = NewPlainLabel(this);
    SizeLabel->setObjectName(QStringLiteral("SizeLabel"));
    form->addRow(label(txtUncompressed, SizeLabel), SizeLabel);
    FreeCaption = NewPlainLabel(this);
    FreeLabel = NewPlainLabel(this);
    FreeLabel->setObjectName(QStringLiteral("FreeLabel"));
    form->addRow(FreeCaption, FreeLabel);
    main->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = new QPushButton(GetText(3000), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setProperty("Tag", 3000);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(GetText(3001), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setProperty("Tag", 3001);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    main->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // editTextChanged also fires when the code sets the text, which is why m_setting is needed.
    // The pixel fields use textEdited, which reports typing only, and editingFinished for the
    // moment the field is left.
    connect(ComboDPI, &QComboBox::editTextChanged, this, [this] { ComboDPIChange(); });
    connect(EditPixWidth, &QLineEdit::textEdited, this, [this] { EditPixWidthChange(); });
    connect(EditPixWidth, &QLineEdit::editingFinished, this, [this] { EditPixWidthChange(); });
    connect(EditPixHeight, &QLineEdit::textEdited, this, [this] { EditPixHeightChange(); });
    connect(EditPixHeight, &QLineEdit::editingFinished, this, [this] { EditPixHeightChange(); });

    // The screen's resolution to start with.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Falls back to 96 when there is no screen or it reports a value outside 0 to 10000.
    const double screenDpi = screen ? std::nearbyint(screen->logicalDotsPerInch()) : 96;
    m_setting = true;
    ComboDPI->setEditText(numberText(screenDpi > 0 && screenDpi < 10000 ? screenDpi : 96));
    m_setting = false;
}

void TGraphExportForm::showEvent(QShowEvent *event)
{
    setFont(DialogFont());
    TranslateForm(this);
    // The caller sets the sizes and the file after creating the dialog.
    ComboDPIChange();
    QDialog::showEvent(event);
}

// Lowers the resolution until the image fits and never raises it. The sides are checked first,
// then the bytes with the dpi already lowered. For example, 5000 mm at 300 dpi would be 59055
// pixels wide, so dpi drops to 32767 * 25.4 / 5000, cut to 166.456. Both sizes are expected to be
// above zero.
double TGraphExportForm::LimitDpi(double widthmm, double heightmm, double dpi)
{
    if (widthmm * dpi / 25.4 > kMaxSide) dpi = trunc3(kMaxSide * 25.4 / widthmm);
    if (heightmm * dpi / 25.4 > kMaxSide) dpi = trunc3(kMaxSide * 25.4 / heightmm);
    const double pw = widthmm * dpi / 25.4, ph = heightmm * dpi / 25.4;
    // Solves width times height times four bytes for the dpi. A chart of 1000 by 500 mm at 300 dpi
    // needs about 279 million bytes; the root of 64000000 / 2000000 is 5.657, and times 25.4 that
    // gives 143.684 dpi.
    if (pw * ph * 4 > kMaxBytes) dpi = trunc3(std::sqrt(kMaxBytes / (heightmm * widthmm * 4)) * 25.4);
    return dpi;
}

// Brings w, h and the size labels in line with dpi, which it may lower. It leaves the input fields
// alone, so each caller decides which of them to rewrite.
void TGraphExportForm::Calc()
{
    if (widthmm > 0 && heightmm > 0) dpi = LimitDpi(widthmm, heightmm, dpi);
    w = int(std::nearbyint(std::clamp(widthmm * dpi / 25.4, 0.0, kMaxSide)));
    h = int(std::nearbyint(std::clamp(heightmm * dpi / 25.4, 0.0, kMaxSide)));
    // Four bytes a pixel, as in LimitDpi, with the product taken in 64 bits.
    SizeLabel->setText(FileSizeText(qint64(w) * h * 4));
    // The free space where the file goes.
    const QFileInfo target(filename);
    // Asks about the folder, since the file itself need not exist yet. An empty name would resolve
    // to the working directory, so it is excluded below and both labels are cleared.
    const QStorageInfo storage(target.absolutePath());
    if (!filename.isEmpty() && storage.isValid() && storage.isReady()) {
        FreeCaption->setText(GetText(5959) + u' ' + QDir::toNativeSeparators(storage.rootPath()));
        FreeLabel->setText(FileSizeText(storage.bytesAvailable()));
    } else {
        FreeCaption->clear();
        FreeLabel->clear();
    }
}

// Puts the flag back to its earlier value instead of clearing it, so it can also be called while a
// caller holds the flag.
void TGraphExportForm::showPixels()
{
    const bool was = m_setting;
    m_setting = true;
    EditPixWidth->setText(QString::number(w));
    EditPixHeight->setText(QString::number(h));
    m_setting = was;
}

// Takes a typed resolution. Text that is no number above zero only disables OK; dpi, w and h keep
// their last good values. The resolution field keeps the typed text even if Calc lowers dpi, and
// the pixel fields show the limited result.
void TGraphExportForm::ComboDPIChange()
{
    if (m_setting) return;
    const std::optional<double> v = readNumber(ComboDPI->currentText());
    if (!v || !(*v > 0)) {
        OKButton->setEnabled(false);
        return;
    }
    OKButton->setEnabled(true);
    dpi = *v;
    Calc();
    showPixels();
}

// Derives the resolution from a typed pixel width and the height from that, so the proportions of
// the chart are kept. Without a width in millimetres there is nothing to derive from.
void TGraphExportForm::EditPixWidthChange()
{
    if (m_setting || !(widthmm > 0)) return;
    const std::optional<double> v = readNumber(EditPixWidth->text());
    // Unreadable text or a number not above zero falls back to the last width, so a half-typed
    // entry does no harm to the result. Larger entries are capped at the longest side.
    double px = v && *v > 0 ? std::min(*v, kMaxSide) : w;
    if (px <= 0) return;
    // A chart 254 mm wide with 1000 typed gives 1000 * 25.4 / 254 = 100 dpi; if it is 127 mm high,
    // Calc then makes h 500.
    dpi = trunc3(px * 25.4 / widthmm);
    Calc();
    // Without the flag, setEditText would call ComboDPIChange, which would calculate again from
    // the rounded text and rewrite the field being typed in.
    m_setting = true;
    EditPixHeight->setText(QString::number(h));
    ComboDPI->setEditText(numberText(dpi));
    m_setting = false;
    // Unreadable resolution text may have disabled OK; it has just been replaced by a valid
    // number.
    OKButton->setEnabled(true);
}

// The counterpart for the height: the height in millimetres gives the resolution, and the width
// follows from it.
void TGraphExportForm::EditPixHeightChange()
{
    if (m_setting || !(heightmm > 0)) return;
    const std::optional<double> v = readNumber(EditPixHeight->text());
    double px = v && *v > 0 ? std::min(*v, kMaxSide) : h;
    if (px <= 0) return;
    dpi = trunc3(px * 25.4 / heightmm);
    Calc();
    m_setting = true;
    ComboDPI->setEditText(numberText(dpi));
    m_setting = false;
    // Shows w and h as Calc left them, after any limit has been applied.
    showPixels();
    OKButton->setEnabled(true);
}

// Only builds the controls. The list starts at its first entry, 100 percent, and the page count
// waits for showEvent, when the chart and paper sizes are in place.
TGraphPdfTilesForm::TGraphPdfTilesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphPdfTilesForm"));
    setWindowTitle(PlainWindowTitle(GetText(5953)));
    auto *main = new QVBoxLayout(this);
    InfoLabel = NewPlainLabel(this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setWordWrap(true);
    InfoLabel->setMinimumWidth(340);
    main->addWidget(InfoLabel);
    auto *form = new QFormLayout;
    ComboScale = new QComboBox(this);
    ComboScale->setObjectName(QStringLiteral("ComboScale"));
    ComboScale->setEditable(true);
    ComboScale->addItems({QStringLiteral("100"), QStringLiteral("75"), QStringLiteral("50"), QStringLiteral("25"),
                          QStringLiteral("10")});
    auto *scaleLabel = NewPlainLabel(GetText(txtPdfScale), this);
    scaleLabel->setBuddy(ComboScale);
    form->addRow(scaleLabel, ComboScale);
    PagesLabel = NewPlainLabel(this);
    PagesLabel->setObjectName(QStringLiteral("PagesLabel"));
    form->addRow(PagesLabel);
    main->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = new QPushButton(GetText(3000), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(GetText(3001), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    main->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ComboScale, &QComboBox::editTextChanged, this, [this] { ComboScaleChange(); });
}

void TGraphPdfTilesForm::showEvent(QShowEvent *event)
{
    setFont(DialogFont());
    ComboScaleChange();
    // The wrapped text's height follows its width, font and numbers, all set only now.
    adjustSize();
    QDialog::showEvent(event);
}

// Recalculates the tiling for the scale typed and rewrites both texts. The first text is filled in
// even when the scale is invalid, so the sizes stay readable.
void TGraphPdfTilesForm::ComboScaleChange()
{
    InfoLabel->setText(GetText(txtPdfTooLarge)
                           .arg(numberText(std::round(widthmm)), numberText(std::round(heightmm)),
                                numberText(std::round(tiles.paperWidth)), numberText(std::round(tiles.paperHeight))));
    const std::optional<double> percent = readNumber(ComboScale->currentText());
    // From 1 to 100 percent, both included, so the chart can be shrunk but not enlarged. Otherwise
    // OK is disabled and tiles keeps its last valid result.
    const bool valid = percent && *percent >= 1 && *percent <= 100;
    OKButton->setEnabled(valid);
    if (!valid) {
        PagesLabel->clear();
        return;
    }
    tiles.scale = *percent / 100;
    // tiles is both input and result: it carries the scale and paper size in and comes back with
    // columns and rows, so the scale must be set first. An entry of 50 goes in as 0.5.
    tiles = zolt::PDFTiles(widthmm, heightmm, tiles);
    // The markers are filled in order: total pages, columns, rows. The total is multiplied in 64
    // bits and formatted by the system's locale.
    PagesLabel->setText(GetText(txtPdfPages).arg(QLocale().toString(qint64(tiles.columns) * tiles.rows))
                            .arg(tiles.columns)
                            .arg(tiles.rows));
}
