/*
 * Fills a dialog with what is known about a picture file: a summary on top and a tree of the
 * metadata lines, grouped by the start of their keys. ShowMediumMetadata drives it: it reads the
 * head of the file into a TMetadata, hands name, pixel size and metadata to the form and then runs
 * it. setMetadata takes most summary fields from a list of candidate keys, where the first one
 * with a usable value wins. The tree is filled at the same time but stays hidden until the details
 * button is pressed.
 */
#include "records/MediumMetadata.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/LanguageTexts.h"
#include "controls/PlainText.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/Language.h"
#include "records/MediumMetadataReader.h"
#include "records/QuorMediaFuncs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

std::function<void(TMediumMetadataForm *)> TMediumMetadataForm::ExecHook;

namespace
{
// Ties the start of a key to a group number, which is also the index into the headers of
// MetadataGroupHeader and into the list of tree nodes in setMetadata.
struct TGroupPrefix {
    const char *prefix;
    int group;
};
// Tested in this order: the region schemas before XMP as a whole.
constexpr TGroupPrefix kGroups[] = {
    {"Exif.Image.", 0}, {"Exif.Photo.", 1},          {"Exif.GPSInfo.", 2},       {"Exif.Iop.", 3},
    {"IPTC.", 4},       {"XMP.mwg-rs:Regions.", 6}, {"XMP.MP:RegionInfo.", 7}, {"XMP.", 5},
};

// Exif texts end in NULs; a value of only NULs and blanks is empty.
QString cleanValue(QString v)
{
    while (!v.isEmpty() && v.back() == QChar(0)) v.chop(1);
    // The NULs have to go first, because trimmed does not count them as blanks and would stop at
    // them.
    return v.trimmed();
}

QString value(const TMetadata &md, const char *key)
{
    return cleanValue(md.Values(QLatin1String(key)));
}

// The order of the keys is the order of preference. Values are cleaned before the test, so a tag
// holding only NULs falls through to the next key.
QString firstOf(const TMetadata &md, std::initializer_list<const char *> keys)
{
    for (const char *k : keys)
        if (QString v = value(md, k); !v.isEmpty()) return v;
    return {};
}

// Gives 0 for anything that is not a number, also when the text is too short, since mid past the
// end is empty.
int numberAt(const QString &v, int from, int length)
{
    bool ok = false;
    const int n = v.mid(from, length).toInt(&ok);
    return ok ? n : 0;
}

QString orDash(const QString &v)
{
    return v.isEmpty() ? QStringLiteral("-") : v;
}

// Joins the parts from the smallest place to the country and leaves out empty ones. The country
// code stands in only when the name is missing: city Bonn with code DE gives "Bonn, DE".
QString locationFrom(const TMetadata &md, const QString &prefix, const char *sub, const char *city, const char *state,
                     const char *country, const char *code)
{
    auto get = [&](const char *name) { return cleanValue(md.Values(prefix + QLatin1String(name))); };
    QString c = get(country);
    if (c.isEmpty()) c = get(code);
    QStringList parts;
    for (const QString &p : {get(sub), get(city), get(state), c})
        if (!p.isEmpty()) parts.append(p);
    return parts.join(QStringLiteral(", "));
}

// The labels have no parent yet; they get the dialog as theirs when the form layout is added to
// its top layout. The text id is kept in the Tag property next to the text made from it.
QLabel *addRow(QFormLayout *form, int textId)
{
    auto *caption = NewPlainLabel(GetText(textId));
    caption->setProperty("Tag", textId);
    auto *v = NewPlainLabel();
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, v);
    return v;
}
} // namespace

int MetadataGroup(const QString &key, QString *caption)
{
    for (const TGroupPrefix &g : kGroups) {
        const QLatin1String prefix(g.prefix);
        // "Exif.Photo.FNumber" gives group 1 and the caption "FNumber". The comparison is
        // case-sensitive, unlike the lookup in TMetadata::Values.
        if (key.startsWith(prefix)) {
            if (caption) *caption = key.mid(prefix.size());
            return g.group;
        }
    }
    if (caption) *caption = key;
    return 8;
}

QString MetadataGroupHeader(int group)
{
    static const char *const headers[] = {"EXIF Image",
                                          "EXIF Photo",
                                          "EXIF GPS",
                                          "EXIF Iop",
                                          "IPTC",
                                          "XMP",
                                          "XMP Metadata Working Group Regions",
                                          "XMP Microsoft Photo Regions",
                                          "other"};
    return group >= 0 && group <= 8 ? QLatin1String(headers[group]) : QString();
}

QString GpsCoordinateText(double angle, QChar hemisphere)
{
    // Infinity and NaN cannot be converted to an integer further down, so they count as 0.
    if (!std::isfinite(angle)) angle = 0;
    // Rounds to whole seconds. 50.7375 is 182655 seconds; with the half second added, truncation
    // gives 50 degrees, 3044 % 60 = 44 minutes and 182655 % 60 = 15 seconds.
    double s = std::round(angle * 3600) / 3600;
    // Half a second away from zero, so truncating below is exact.
    if (s > 0) s += 1.0 / 7200;
    else if (s < 0) s -= 1.0 / 7200;
    const double a = std::fabs(s);
    const long long degrees = static_cast<long long>(a) * (s < 0 ? -1 : 1);
    const long long minutes = static_cast<long long>(a * 60) % 60;
    const long long seconds = static_cast<long long>(a * 3600) % 60;
    return QStringLiteral("%1\u00B0 %2' %3\" %4").arg(degrees).arg(minutes).arg(seconds).arg(hemisphere);
}

QString MetadataDateText(const QString &v)
{
    // The parts are taken by position and the separators are not looked at, so "2009-07-04" reads
    // like "2009:07:04". A part that is missing is passed on as 0: "2009" alone still gives a
    // date.
    const int year = numberAt(v, 0, 4), month = numberAt(v, 5, 2), day = numberAt(v, 8, 2);
    if (year == 0 && month == 0 && day == 0) return {};
    return FormatDisplayDate(day, month, year, false, false, calGregorian);
}

TMediumMetadataForm::TMediumMetadataForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MediumMetadataForm"));
    setWindowTitle(PlainWindowTitle(GetText(3126)));
    setProperty("Tag", 3126);
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    TitleValue = addRow(form, 5310);
    DateValue = addRow(form, 5886);
    AuthorValue = addRow(form, 5888);
    CopyrightValue = addRow(form, 5889);
    LocationValue = addRow(form, 5101);
    LatitudeValue = addRow(form, 5111);
    LongitudeValue = addRow(form, 5110);
    FileValue = addRow(form, 5882);
    SizeValue = addRow(form, 5884);
    ImageSizeValue = addRow(form, 5887);
    FileValue->setWordWrap(true);
    top->addLayout(form);
    DetailsButton = new QPushButton(GetText(33703), this);
    DetailsButton->setProperty("Tag", 33703);
    DetailsButton->setObjectName(QStringLiteral("DetailsButton"));
    top->addWidget(DetailsButton, 0, Qt::AlignLeft);
    ExifView = new QTreeWidget(this);
    ExifView->setObjectName(QStringLiteral("ExifView"));
    ExifView->setColumnCount(2);
    ExifView->setHeaderHidden(true);
    ExifView->setRootIsDecorated(false);
    ExifView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExifView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ExifView->hide();
    top->addWidget(ExifView, 1);
    // Works one way: the button disappears with the click, and the window grows to a height of at
    // least 520 but does not shrink if it is taller.
    connect(DetailsButton, &QPushButton::clicked, this, [this] {
        DetailsButton->hide();
        ExifView->show();
        resize(width(), std::max(height(), 520));
    });
    resize(460, 360);
}

void TMediumMetadataForm::setFile(const QString &fileName)
{
    FFilename = fileName;
    FileValue->setText(QDir::toNativeSeparators(fileName));
    const QFileInfo info(fileName);
    // A missing file is no error here; its size is shown as a question mark.
    SizeValue->setText(info.isFile() ? FileSizeText(info.size()) : QStringLiteral("?"));
}

void TMediumMetadataForm::setImagesize(int width, int height)
{
    FWidth = width;
    FHeight = height;
    ImageSizeValue->setText(QStringLiteral("%1 x %2").arg(width).arg(height));
}

void TMediumMetadataForm::setMetadata(const TMetadata *metadata)
{
    FMetadata = metadata;
    ExifView->clear();
    // The coordinates are written only under a condition below, so those of an earlier call must
    // be removed first.
    for (QLabel *l : {LatitudeValue, LongitudeValue}) l->clear();
    if (!metadata) return;
    const TMetadata &md = *metadata;

    const QString latRef = value(md, "Exif.GPSInfo.GPSLatitudeRef");
    const QString lonRef = value(md, "Exif.GPSInfo.GPSLongitudeRef");
    // Both hemisphere letters are needed, as front must not be called on an empty text.
    if (!latRef.isEmpty() && !lonRef.isEmpty()) {
        auto angle = [&](const char *key) {
            bool ok = false;
            const double a = value(md, key).toDouble(&ok); // "." is the separator
            return ok ? a : 0.0;
        };
        LatitudeValue->setText(GpsCoordinateText(angle("Exif.GPSInfo.GPSLatitude"), latRef.front()));
        LongitudeValue->setText(GpsCoordinateText(angle("Exif.GPSInfo.GPSLongitude"), lonRef.front()));
    }

    // One slot for each group number 0 to 8 that MetadataGroup can return; a slot stays null while
    // its group has no line.
    QList<QTreeWidgetItem *> groups(9, nullptr);
    for (qsizetype i = 0; i < md.Count(); ++i) {
        QString caption;
        const int g = MetadataGroup(md.Names(i), &caption);
        if (!groups[g]) {
            groups[g] = new QTreeWidgetItem(QStringList{MetadataGroupHeader(g)});
            groups[g]->setFirstColumnSpanned(false);
            QFont bold = font();
            bold.setBold(true);
            groups[g]->setFont(0, bold);
            groups[g]->setData(0, Qt::UserRole, g);
        }
        new QTreeWidgetItem(groups[g], QStringList{caption, cleanValue(md.ValueFromIndex(i))});
    }
    // Nodes were made in the order their first lines turned up; adding them here puts them in
    // group order.
    for (int g = 0; g < 9; ++g)
        if (groups[g]) ExifView->addTopLevelItem(groups[g]);
    ExifView->expandAll();

    TitleValue->setText(orDash(firstOf(md, {"Exif.Image.ImageDescription", "Exif.Image.XPTitle", "Exif.Image.XPSubject",
                                            "IPTC.Description", "XMP.dc:title", "XMP.dc:description"})));
    QString date;
    // A key that is present but holds no date, such as "0000:00:00 00:00:00", gives an empty text
    // and the next key is tried.
    for (const char *k : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized", "Exif.Image.DateTime",
                          "XMP.CreateDate"})
        if (date = MetadataDateText(value(md, k)); !date.isEmpty()) break;
    DateValue->setText(orDash(date));
    AuthorValue->setText(orDash(firstOf(
        md, {"Exif.Image.Artist", "Exif.Image.XPAuthor", "IPTC.Creator", "XMP.dc:creator", "XMP.tiff:artist"})));
    CopyrightValue->setText(orDash(firstOf(md, {"Exif.Image.Copyright", "IPTC.Rights", "XMP.dc:rights"})));
    QString location = locationFrom(md, QStringLiteral("IPTC."), "Location", "City", "State", "Country", "CountryCode");
    // The IPTC place goes first, then the place shown, then the place where the picture was taken;
    // the first that has any part is used.
    for (const char *where : {"LocationShown", "LocationCreated"}) {
        if (!location.isEmpty()) break;
        const QString prefix = QStringLiteral("XMP.Iptc4xmpExt:%1.rdf:Bag.rdf:li.Iptc4xmpExt:").arg(QLatin1String(where));
        location = locationFrom(md, prefix, "Sublocation", "City", "ProvinceState", "CountryName", "CountryCode");
    }
    LocationValue->setText(orDash(location));
}

void TMediumMetadataForm::showEvent(QShowEvent *e)
{
    // Runs at the first show only; the property on the form remembers it when the window is hidden
    // and shown again.
    if (!property("translated").toBool()) {
        setProperty("translated", true);
        setFont(DialogFont());
        TranslateForm(this);
    }
    QDialog::showEvent(e);
}

void ShowMediumMetadata(TMultimedia &medium, QWidget *parent)
{
    const QString file = MediumFullFileName(medium);
    TMetadata metadata;
    QFile f(file);
    // A file that cannot be opened leaves metadata empty, and the window still appears with
    // dashes.
    if (f.open(QIODevice::ReadOnly)) {
        try {
            metadata.ReadJpeg(f.read(TMetadata::ReadSize));
        } catch (const std::exception &e) {
            // The lines read before the broken part stay and are shown.
            qWarning("Metadata of %s: %s", qPrintable(file), e.what());
        }
    }
    // The form keeps a pointer to metadata, so it is declared after it and destroyed before it.
    TMediumMetadataForm form(parent);
    form.setFile(file);
    QImageReader reader(file);
    // The size is asked for without reading the image itself; if it is not known, the label stays
    // blank.
    if (const QSize size = reader.size(); size.isValid()) form.setImagesize(size.width(), size.height());
    form.setMetadata(&metadata);
    if (TMediumMetadataForm::ExecHook) TMediumMetadataForm::ExecHook(&form);
    else form.exec();
}
