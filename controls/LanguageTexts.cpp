/*
 * Builds the filter strings that file dialogs take and offers small text helpers for sizes,
 * wrapping, placeholders and captions. Each filter is a flat run of description and mask parts
 * separated by "|", so a part added or dropped shifts the pairs after it. Descriptions come from
 * GetText by number or are fixed literals. The functions keep no state and can be called in any
 * order; ReplaceFirst alone changes its argument, the others return a new string.
 */
#include "controls/LanguageTexts.h"

#include "model/Language.h"

#include <cmath>

QString GEDCOMFileFilter()
{
    return GetText(8610) + QStringLiteral("|*.ged|") + GetText(8600) + QStringLiteral("|*.*");
}

// The three entries share the mask *.ged, so the file name cannot tell which variant was picked;
// only the position of the chosen entry can. Keep their order in step with the code that reads it.
QString GEDCOMSaveFilter()
{
    return GetText(8610) + QStringLiteral("|*.ged|") + GetText(8610) + QStringLiteral(" (ANSI)|*.ged|") +
           GetText(8610) + QStringLiteral(" (ANSEL)|*.ged");
}

QString KMLFileFilter()
{
    return QStringLiteral("Google Maps / Earth|*.kml");
}

// PDF comes first in both lists, but the entries after it depend on textReport: the second is RTF
// for a text report and WMF/EMF for a chart. Both results end in "|".
QString ChartExportFilter(bool textReport)
{
    QString f = QStringLiteral("PDF (*.pdf)|*.pdf|");
    if (textReport)
        return f + GetText(8625) + QStringLiteral("|*.rtf|TXT (*.txt)|*.txt|");
    return f + GetText(8624) + QStringLiteral("|*.wmf;*.emf|") + GetText(8621) + QStringLiteral("|*.bmp|") +
           GetText(8622) + QStringLiteral("|*.jpg|Scalable Vector Graphics (*.svg)|*.svg|");
}

// The first entry joins the masks of GEDCOM and the plug-ins, so a plug-in with mask "*.abc" makes
// it "*.ged;*.abc;". The plug-ins' own entries stand between the backup entry and the one for all
// files, in list order.
QString ImportFileFilter(const QList<TImportFilter> &plugins)
{
    QString masks = QStringLiteral("*.ged;");
    QString filters;
    for (const TImportFilter &p : plugins) {
        masks += p.mask + u';';
        // p.filter must be a full "description|mask" without a closing "|", which is added here.
        filters += p.filter + u'|';
    }
    return GetText(8620) + u'|' + masks + u'|' + GetText(8610) + QStringLiteral("|*.ged|") +
           GetText(8611) + QStringLiteral("|*.ged.backup|") + filters + GetText(8600) +
           QStringLiteral("|*.*");
}

// The first entry gathers the masks of the later ones, except *.*. An extension added to a single
// format therefore has to be added to the long list as well, or the combined entry will hide such
// files.
QString PictureFileFilter()
{
    return GetText(8620) +
           QStringLiteral(
               "|*.bmp;*.rle;*.dib;*.jpg;*.jpeg;*.jpe;*.jfif;*.emf;*.wmf;*.png;*.gif;"
               "*.eps;*.psd;*.ico;*.tga;*.eps;*.ico;*.win;*.tif;*.tiff;*.fax;*.pcx;*.pcc;*.rla;*.rpf;"
               "*.rgba;*.rgb;*.bw;*.sgi;"
               "*.pdd;*.ppm;*.pgm;*.pbm;*.cel;*.pic;*.pcd;*.cut;*.psp;*.pct;*.pict;*.win;*.vda;*.vst;"
               "*.icb;*.wav;|") +
           GetText(8621) + QStringLiteral("|*.bmp;*.rle;*.dib|") + GetText(8622) +
           QStringLiteral("|*.jpeg;*.jpg;*.jpe;*.jfif|") + GetText(8624) +
           QStringLiteral("|*.emf;*.wmf|"
                          "Portable Network Graphic images (*.png)|*.png|"
                          "Autodesk images (*.pic)|*.cel;*.pic|"
                          "Alias/Wavefront images (*.rla)|*.rla;*.rpf|"
                          "CompuServe images (*.gif)|*.gif|"
                          "Dr. Halo images (*.cut)|*.cut|"
                          "Encapsulated Postscript images (*.eps)|*.eps|"
                          "GFI fax images (*.fax)|*.fax|"
                          "Kodak Photo-CD images (*.pcd)|*.pcd|"
                          "Macintosh PICT (*.pict;*.pic)|*.pic;*.pict;*.pct|"
                          "SGI images (*.rgb;*.rgba;*.bw;*.sgi))|*.rgba;*.rgb;*.bw;*.sgi|"
                          "Tagged image file format images (*.tif)|*.tif;*.tiff|"
                          "Truevision Targa images (*.tga)|*.win;*.vda;*.vst;*.icb;*.tga|"
                          "Paintshop Pro images (*.psp)|*.psp|"
                          "Photoshop images (*.psd)|*.psd;*.pdd|"
                          "Portable Map Images (*.p?m)|*.ppm;*.pgm;*.pbm|"
                          "ZSoft Paintbrush images (*.pcx)|*.pcx;*.pcc|"
                          "Windows icons|*.ico|") +
           GetText(8623) + QStringLiteral("|*.wav|") + GetText(8600) + QStringLiteral("|*.*");
}

QString FileSizeText(qint64 size)
{
    const auto rounded = [size](double unit) {
        return QString::number(qint64(std::nearbyint(double(size) / unit)));
    };
    // A unit is used only above twice its size, which keeps small counts precise: 2000000 gives
    // "2000 kB" and 2000001 gives "2 MB". With halves going to the even number, 2500 gives "2 kB"
    // and 3500 gives "4 kB".
    if (size > 2000000000) return rounded(1e9) + QStringLiteral(" GB");
    if (size > 2000000) return rounded(1e6) + QStringLiteral(" MB");
    if (size <= 2000) return QString::number(size) + QStringLiteral(" Bytes");
    return rounded(1e3) + QStringLiteral(" kB");
}

QString WrapText60(const QString &text)
{
    QString result;
    QString rest = text;
    while (rest.size() > 60) {
        // Only positions 0 to 59 are searched, so a line cut here has at most 59 characters. A
        // word longer than that is kept whole and the cut moves to the next blank after it; with
        // no blank left, the rest stays one long line.
        qsizetype blank = rest.left(60).lastIndexOf(u' ');
        if (blank < 0) blank = rest.indexOf(u' ', 60);
        if (blank < 0) break;
        result += rest.left(blank) + QStringLiteral("\r\n");
        // Skips the blank that the line break replaces. At least one character goes each time, so
        // the loop ends.
        rest = rest.mid(blank + 1);
    }
    return result + rest;
}

void ReplaceFirst(QString &dest, const QString &old, const QString &replacement)
{
    // An empty old would be found at position 0 and put the replacement in front; treating it as
    // not found appends it instead.
    const qsizetype at = old.isEmpty() ? -1 : dest.indexOf(old);
    if (at < 0)
        dest += u' ' + replacement;
    else
        dest.replace(at, old.size(), replacement);
}

QString ReplacePercentPlaceholders(const QString &text, const QString &value)
{
    // Scans forward past each inserted value, so a value with "%" cannot loop.
    QString result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'%', pos);
        if (open < 0) break;
        const qsizetype close = text.indexOf(u'%', open + 1);
        result += text.mid(pos, open - pos) + value;
        // After a lone "%" only the sign itself is skipped and the text behind it stays. With
        // value "3", "Delete %1% of 5%" becomes "Delete 3 of 53".
        pos = close < 0 ? open + 1 : close + 1;
    }
    return result + text.mid(pos);
}

// Removes the first "&" only, so "&Open" gives "Open" and "A && B" gives "A & B".
QString StripAmpersand(const QString &text)
{
    QString s = text;
    const qsizetype at = s.indexOf(u'&');
    if (at >= 0) s.remove(at, 1);
    return s;
}

// Looks for three separate dots at the end; the single ellipsis character is left alone.
QString StripEllipsis(const QString &text)
{
    return text.endsWith(QStringLiteral("...")) ? text.chopped(3) : text;
}
