/*
 * Lets the user save render settings as a named layout template with two small preview pictures.
 * On first show the dialog draws the settings through an output built for the purpose, a sample
 * family for charts and an output created without persons for lists, onto one bitmap that is then
 * reduced to both previews. Accepting checks the name, makes the folder, writes settings and
 * previews to a file, and closes only when that worked. Failures are reported as a message and
 * leave the dialog open. The caller must set rendersettings before showing, because the previews
 * are made only then.
 */
#include "designer/SaveLayout.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "designer/Graph.h"
#include "model/GEDCOMclasses.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "output/Canvas.h"
#include "output/GraphOutput.h"
#include "output/OutputSteps.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

std::function<int(TSaveLayoutForm *)> SaveLayoutRunHook;

namespace
{
constexpr int txtBadLayoutName = 32700;
constexpr int txtCannotWrite = 30102;
constexpr int txtNameLabel = 32701;
constexpr int txtNoFolder = 32702;
// Longest side of the drawn bitmap. It is 2 x 96 and 4 x 48, so both previews come from whole
// pixel blocks; changing it means changing the block sizes in CreatePreviewsFromBitmap too.
constexpr int kBitmapSize = 192;

int roundInt(double v) { return int(std::lround(v)); }

// The sample family of the chart previews, in a tree of its own that frees it.
struct TSampleFamily {
    TFamTree tree;
    TIndividual *child = nullptr;

    TSampleFamily()
    {
        auto person = [this](const QString &name, TGender sex, const char *born, const char *died) {
            auto *p = new TIndividual(&tree);
            p->SetName(name);
            p->Fsex = sex;
            for (const char *d : {born, died}) {
                auto *ev = new TEvent(&tree);
                ev->FDate.SetGEDstr(QByteArray(d));
                // This compares the pointers, not the text, to tell the first pass from the
                // second; it relies on each call passing two different date strings.
                ev->place.name = d == born ? QStringLiteral("Place of Birth") : QStringLiteral("Place of Death");
                p->AddEvent(ev);
            }
            return p;
        };
        child = person(QStringLiteral("First Name /Surname/"), sexunknown, "1 JAN 1840", "1 JAN 1880");
        TIndividual *father = person(QStringLiteral("Father /Surname/"), male, "1 JAN 1800", "1 JAN 1850");
        TIndividual *mother = person(QStringLiteral("Mother /Maiden/"), female, "1 JAN 1800", "1 JAN 1850");
        auto *fam = new TFamily(&tree);
        fam->Husband = father;
        fam->wife = mother;
        // The links are set in both directions, family to person and person to family, so that the
        // tree can be walked from the child upwards as well as downwards.
        father->AddMarriage(fam);
        mother->AddMarriage(fam);
        fam->Children->Add(child, csGenetic, csGenetic);
        child->AddParents(fam);
    }
};

// Draws page 1 of a prepared output onto a bitmap of the paper's proportions.
QImage renderFirstPage(TGraphOutput &out, double paperw, double paperh)
{
    // Written as a negated test so that a NaN size is turned away along with zero and negative
    // ones, before it is used as a divisor.
    if (!(paperw > 0) || !(paperh > 0)) return {};
    // The longer side gets 192 pixels and the other follows the proportions, at least 1. Paper of
    // 210 x 297 gives 192 x 210 / 297 = 135.8, so a bitmap of 136 x 192.
    const int bw = paperw >= paperh ? kBitmapSize : std::max(1, roundInt(kBitmapSize * paperw / paperh));
    const int bh = paperw >= paperh ? std::max(1, roundInt(kBitmapSize * paperh / paperw)) : kBitmapSize;
    QImage bitmap(bw, bh, QImage::Format_ARGB32);
    bitmap.fill(Qt::white);
    try {
        QPainter p(&bitmap);
        p.setClipRect(0, 0, bw, bh);
        // Pixels per millimetre, doubled to go with the 0.5 handed to Render below; change one
        // only together with the other. The canvas wants dots per inch, hence the factor 25.4.
        const double dpmmx = 2.0 * bw / paperw, dpmmy = 2.0 * bh / paperh;
        zolt::TPainterCanvas canvas(&p, dpmmx * 25.4, dpmmy * 25.4);
        out.paperwidth = paperw;
        out.paperheight = paperh;
        out.destcanvas = &canvas;
        out.destHorzDpmm = dpmmx;
        out.destVertDpmm = dpmmy;
        // The visible range reaches 5 beyond the paper on each side, so that items touching the
        // edge are not left out; the clip rectangle cuts the surplus.
        out.minx = -5;
        out.miny = -5;
        out.maxx = paperw + 5;
        out.maxy = paperh + 5;
        out.offx = 0;
        out.offy = 0;
        out.destpage = 1;
        if (out.preparedpages < 1) out.PreparePage(1);
        out.Render(0.5, false, false);
        // The canvas lives only inside the try block while the output lives on in the caller, so
        // the pointer must be dropped here and in the handler too.
        out.destcanvas = nullptr;
    } catch (const std::exception &) {
        // The bitmap keeps what was drawn.
        out.destcanvas = nullptr;
    }
    return bitmap;
}

} // namespace

// Only chart and list types have a file extension. Any other type gives an empty string, which
// SaveLayout takes as a refusal.
QString LayoutFileName(const QString &folder, const QString &name, TGraphType graphtype)
{
    const char *ext = IsChartGraphType(graphtype) ? ".ZoltChartLayout"
                      : IsListGraphType(graphtype) ? ".ZoltReportLayout"
                                                   : nullptr;
    if (!ext) return {};
    return QDir(folder).filePath(name + QLatin1String(ext));
}

// Returns an empty string for a usable name, otherwise the text to show. Separators and ".." are
// refused because the name becomes part of a path; this also turns away a harmless "a..b".
QString LayoutNameProblem(const QString &name)
{
    bool bad = name.trimmed().isEmpty() || name.contains(u'/') || name.contains(u'\\') ||
               name.contains(QStringLiteral(".."));
    for (QChar c : name)
        if (c.category() == QChar::Other_Control) bad = true;
    if (!bad) return {};
    // Control characters are shown as "?", so a line break in the name cannot disturb the message.
    QString shown = name;
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control) c = u'?';
    return GetText(txtBadLayoutName).arg(shown);
}

// Centres a w x h picture in a square, keeping its proportions. For 136 x 192 in 96 the margin is
// 96 x (1 - 136/192) / 2 = 14, giving a rectangle 68 wide and 96 high at x = 14. Taking the margin
// off both sides keeps it symmetrical.
QRect CalcRectangle(int w, int h, int size)
{
    if (w <= 0 || h <= 0) return QRect(0, 0, size, size);
    if (w < h) {
        const int m = roundInt(size * (1.0 - double(w) / h) / 2);
        return QRect(m, 0, size - 2 * m, size);
    }
    const int m = roundInt(size * (1.0 - double(h) / w) / 2);
    return QRect(0, m, size, size - 2 * m);
}

// Expects a bitmap whose longer side is 192. Each target pixel is made from a block of source
// pixels, 2 x 2 for the large preview and 4 x 4 for the small one; the strips beside the picture
// stay transparent. A null bitmap gives two wholly transparent previews.
void CreatePreviewsFromBitmap(const QImage &bitmap, QImage &preview48, QImage &preview96)
{
    const QImage src = bitmap.convertToFormat(QImage::Format_ARGB32);
    auto reduce = [&](int size, int block) {
        QImage out(size, size, QImage::Format_ARGB32);
        out.fill(Qt::transparent);
        if (src.isNull()) return out;
        const QRect r = CalcRectangle(src.width(), src.height(), size);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                int red = 0, green = 0, blue = 0;
                for (int dy = 0; dy < block; ++dy)
                    for (int dx = 0; dx < block; ++dx) {
                        // Rounding may ask one row or column past the bitmap.
                        const int sx = std::min(src.width() - 1, (x - r.left()) * block + dx);
                        const int sy = std::min(src.height() - 1, (y - r.top()) * block + dy);
                        const QRgb c = src.pixel(sx, sy);
                        const int n = block * block;
                        // Each source pixel adds its share already divided by n, so a sum cannot
                        // pass 255, the limit of a colour channel.
                        red += qRed(c) / n;
                        green += qGreen(c) / n;
                        blue += qBlue(c) / n;
                    }
                line[x] = qRgba(red, green, blue, 255);
            }
        }
        return out;
    };
    preview96 = reduce(96, 2);
    preview48 = reduce(48, 4);
}

// Works on a copy of the settings inside a temporary output, so the caller's settings are not
// altered. Returns a null image when the type is neither list nor chart, when no output can be
// created, or when a standard exception stops the work.
QImage RenderLayoutPreview(const TRenderSettings &rendersettings)
{
    const TGraphType type = rendersettings.graphtype;
    // Without a printer the template may carry no paper yet.
    auto paper = [](TRenderSettings &rs) {
        if (!(rs.PaperWidth > 1) || !(rs.PaperHeight > 1)) {
            rs.PaperWidth = 210;
            rs.PaperHeight = 297;
        }
        // Kept at 1 or more, so margins wider than the paper cannot produce a zero or negative
        // print area.
        rs.PrintWidth = std::max(1.0, rs.PaperWidth - rs.LeftMargin - rs.RightMargin);
        rs.PrintHeight = std::max(1.0, rs.PaperHeight - rs.TopMargin - rs.BottomMargin);
    };
    // Layout needs a canvas to work with before there is a page to draw on; this single pixel
    // image only serves as its device. It is declared before the painter because it must outlive
    // it.
    QImage measure(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter mp(&measure);
    zolt::TPainterCanvas measureCanvas(&mp, 96, 96);
    try {
        if (IsListGraphType(type)) {
            std::unique_ptr<TGraphOutput> out = CreateGraphOutput(type, nullptr, {}, nullptr);
            if (!out) return {};
            out->rendersettings->Assign(rendersettings);
            // Set after Assign, so the type the output was created for holds whatever Assign
            // copies; the chart branch does the same with gtPreview.
            out->rendersettings->graphtype = type;
            paper(*out->rendersettings);
            out->Build();
            zolt::LayoutOutput(*out, &measureCanvas, 96, 96);
            return renderFirstPage(*out, out->rendersettings->PaperWidth, out->rendersettings->PaperHeight);
        }
        if (IsChartGraphType(type)) {
            TSampleFamily sample;
            TIndividuals start;
            start.append(sample.child);
            std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtPreview, &start, {}, nullptr);
            if (!out) return {};
            out->rendersettings->Assign(rendersettings);
            out->rendersettings->graphtype = gtPreview;
            // Halved before paper() runs, because the print area is worked out from the margins:
            // 210 wide with 20 on both sides leaves 210 - 10 - 20 = 180.
            out->rendersettings->LeftMargin /= 2;
            out->rendersettings->TopMargin /= 2;
            paper(*out->rendersettings);
            out->Build();
            zolt::LayoutOutput(*out, &measureCanvas, 96, 96);
            // Unlike a list, a chart is drawn at its own laid out size instead of the paper size,
            // so these values are valid only after LayoutOutput.
            QImage bitmap = renderFirstPage(*out, out->width, out->height);
            // The chart's boxes refer to the sample persons: drop them before the tree goes.
            out.reset();
            return bitmap;
        }
    } catch (const std::exception &) {
        // No picture; the previews stay blank.
    }
    return {};
}

// A null image gives an empty array instead of a failed save.
QByteArray PngBytes(const QImage &image)
{
    if (image.isNull()) return {};
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return b.data();
}

// ------------------------------------------------------------------ dialog

TSaveLayoutForm::TSaveLayoutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SaveLayoutForm"));
    setProperty("Tag", 5607);
    setWindowTitle(PlainWindowTitle(GetText(5607)));
    auto *main = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    Image48x48 = NewPlainLabel(this);
    Image48x48->setObjectName(QStringLiteral("Image48x48"));
    // Four pixels larger than the picture, to leave room for the frame.
    Image48x48->setFixedSize(52, 52);
    Image48x48->setAlignment(Qt::AlignCenter);
    Image48x48->setFrameShape(QFrame::StyledPanel);
    Image96x96 = NewPlainLabel(this);
    Image96x96->setObjectName(QStringLiteral("Image96x96"));
    Image96x96->setFixedSize(96, 96);
    // Hidden from the user, though MakePreviews still fills it.
    Image96x96->hide();
    auto *name = NewPlainLabel(GetText(txtNameLabel), this);
    name->setProperty("Tag", txtNameLabel);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setMinimumWidth(260);
    name->setBuddy(NameEdit);
    auto *fields = new QVBoxLayout;
    fields->addWidget(name);
    fields->addWidget(NameEdit);
    fields->addStretch();
    row->addWidget(Image48x48, 0, Qt::AlignTop);
    row->addWidget(Image96x96, 0, Qt::AlignTop);
    row->addLayout(fields, 1);
    main->addLayout(row);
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
    connect(OKButton, &QPushButton::clicked, this, &TSaveLayoutForm::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TSaveLayoutForm::reject);
    connect(NameEdit, &QLineEdit::textChanged, this, &TSaveLayoutForm::NameEditChange);
}

// Refuses blank names and the names of the built-in layouts in whatever case, so "color" fails
// while "Color 2" passes. The literals must be upper case to match, and the list must agree with
// the one in showEvent.
bool TSaveLayoutForm::NameAcceptable(const QString &name)
{
    const QString upper = name.toUpper();
    return !name.trimmed().isEmpty() && upper != u"STANDARD" && upper != u"COLOR" && upper != u"HAMBURG BY NIGHT";
}

void TSaveLayoutForm::NameEditChange() { OKButton->setEnabled(NameAcceptable(NameEdit->text())); }

void TSaveLayoutForm::showEvent(QShowEvent *event)
{
    // Runs on the first show only; showing the dialog again keeps the typed name and the previews.
    if (!FShown) {
        FShown = true;
        setFont(DialogFont());
        TranslateForm(this);
        const bool builtIn =
            layoutname == u"Standard" || layoutname == u"Color" || layoutname == u"Hamburg by Night";
        NameEdit->setText(builtIn ? QString() : layoutname);
        // Called directly because setText sends no signal when the text stays the same: with a
        // built-in layout the field was empty and remains so, and OK would stay enabled.
        NameEditChange();
        MakePreviews();
    }
    QDialog::showEvent(event);
}

void TSaveLayoutForm::MakePreviews()
{
    // Both start out transparent, so the labels and the saved file have pictures of the right size
    // even when there are no settings or the drawing fails.
    preview48 = QImage(48, 48, QImage::Format_ARGB32);
    preview48.fill(Qt::transparent);
    preview96 = QImage(96, 96, QImage::Format_ARGB32);
    preview96.fill(Qt::transparent);
    if (rendersettings) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QImage bitmap = RenderLayoutPreview(*rendersettings);
        QApplication::restoreOverrideCursor();
        if (!bitmap.isNull()) CreatePreviewsFromBitmap(bitmap, preview48, preview96);
    }
    Image48x48->setPixmap(QPixmap::fromImage(preview48));
    Image96x96->setPixmap(QPixmap::fromImage(preview96));
}

// Uses the Message callback when one is set, otherwise a modal warning box.
void TSaveLayoutForm::message(const QString &text)
{
    if (Message) Message(text);
    else PlainMessageBox(this, QMessageBox::Warning, QStringLiteral("Zolt!"), text);
}

// Returns true only once the file is written; layoutname changes only then. The name is checked
// before the folder is created, so a refused name leaves nothing on disk.
bool TSaveLayoutForm::SaveLayout()
{
    const QString name = NameEdit->text();
    if (!NameAcceptable(name) || !rendersettings) return false;
    if (const QString why = LayoutNameProblem(name); !why.isEmpty()) {
        message(why);
        return false;
    }
    const QString dir = folder.isEmpty() ? LayoutFolder() : folder;
    const QString file = LayoutFileName(dir, name, rendersettings->graphtype);
    if (file.isEmpty()) return false;
    // A user who never saved a layout has no layout folder yet.
    if (!QDir().mkpath(dir)) {
        message(GetText(txtNoFolder).arg(QDir::toNativeSeparators(dir)));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        // The whole template is built in memory first, so an exception while producing the XML
        // comes before the target file is touched.
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        rendersettings->SaveToXMLstream(b, false, PngBytes(preview48), PngBytes(preview96));
        WriteFileReplacing(file, b.data());
    } catch (const std::exception &e) {
        // The text is kept instead of shown here, so that the wait cursor is taken back before a
        // message box opens.
        failure = QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        message(GetText(txtCannotWrite).arg(QDir::toNativeSeparators(file), failure));
        return false;
    }
    layoutname = name;
    if (MainWindow()) MainWindow()->LayoutGalleryChanged();
    return true;
}

void TSaveLayoutForm::accept()
{
    // The button state carries the result of NameAcceptable, so a call that does not come from the
    // button is held to the same rule.
    if (!OKButton->isEnabled()) return;
    if (!SaveLayout()) return; // the dialog stays open: another name, or Cancel
    QDialog::accept();
}

// An empty layoutname tells the caller that nothing was saved. Escape and closing the window also
// come through here.
void TSaveLayoutForm::reject()
{
    layoutname.clear();
    QDialog::reject();
}
