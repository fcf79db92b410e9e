#include "output/PdfFonts.h"

#include "model/CodePages.h"
#include "output/FontFuncs.h"
#include "output/FontMetrics.h"
#include "output/FontTables.h"
#include "output/PrintPDF.h"

#include <QRawFont>

#include <cmath>

namespace zolt
{

namespace
{

struct StandardFont {
    const char *key;
    const char *base;
};

const StandardFont kStandardFonts[] = {
    {"Arial", "Helvetica"},
    {"Arial-Bold", "Helvetica-Bold"},
    {"Arial-BoldItalic", "Helvetica-BoldOblique"},
    {"Arial-Italic", "Helvetica-Oblique"},
    {"Courier New", "Courier"},
    {"Courier New-Bold", "Courier-Bold"},
    {"Courier New-BoldItalic", "Courier-BoldOblique"},
    {"Courier New-Italic", "Courier-Oblique"},
    {"Times New Roman", "Times-Roman"},
    {"Times New Roman-Bold", "Times-Bold"},
    {"Times New Roman-BoldItalic", "Times-BoldItalic"},
    {"Times New Roman-Italic", "Times-Italic"},
    {"Symbol", "Symbol"},
    {"ZapfDingBats", "ZapfDingBats"},
};

QByteArray num(qint64 v)
{
    return QByteArray::number(v);
}

// Width of one character in thousandths of an em.
qint64 charWidth(const TFontFace *face, char32_t c)
{
    if (!face)
        return 0;
    const double w = face->glyph(c).advance * 1000.0 / face->unitsPerEm();
    return std::isfinite(w) ? qint64(std::nearbyint(w)) : 0;
}

} // namespace

QString StandardPDFFont(const QString &key)
{
    for (const StandardFont &f : kStandardFonts)
        if (key == QLatin1String(f.key))
            return QString::fromLatin1(f.base);
    return QString();
}

void EncodePDFSpecialChar(TPrintPDF &pdf, const QString &key, char32_t c, quint8 &code, int &fontNumber)
{
    QList<TPDFFontEntry> &list = pdf.FontsListForWriting();
    for (int i = 0; i < list.size(); ++i) {
        TPDFFontEntry &e = list[i];
        if (!e.set || e.key != key)
            continue;
        if (e.set->HasChar(c) || e.set->Count() < TPDFSetOfEncodedCharacters::kMaxCount) {
            if (!e.set->HasChar(c))
                e.set->add(c);
            code = quint8(e.set->Encode(c));
            fontNumber = i + 1;
            return;
        }
    }
    auto set = std::make_shared<TPDFSetOfEncodedCharacters>();
    set->add(c);
    list.append({key, set});
    code = 0;
    fontNumber = int(list.size());
}

void WritePDFFontObjects(TPrintPDF &pdf, int index)
{
    const TPDFFontEntry entry = pdf.FontsList().at(index);
    const QString &K = entry.key;
    const TPDFSetOfEncodedCharacters *set = entry.set.get();
    const int n = index + 1;
    const QString standard = StandardPDFFont(K);
    const bool trueType = standard.isEmpty();
    const TFontFace *face = FaceFromPDFName(K);

    bool embed = false;
    QByteArray fontFile;
    if (trueType) {
        if (face && FontEmbeddingPermission(*face) == 2) {
            pdf.ErrorList.append(QStringLiteral("<%1> cannot be embedded.").arg(K));
        } else {
            fontFile = face ? face->sfntData() : QByteArray();
            if (fontFile.isEmpty())
                pdf.ErrorList.append(QStringLiteral("cannot embed %1").arg(K));
            else
                embed = true;
        }
    }

    // Numbers of the objects to come, fixed before the first is written.
    int next = pdf.CurrentObject() + 1;
    const int F = next++;
    const int E = set ? next++ : -1;
    const int W = (trueType || set) ? next++ : -1;
    const int D = trueType ? next++ : -1;
    const int P = embed ? next++ : -1;
    const QByteArray baseName = PDFName((trueType ? GetTTFInfo(K) : standard).toUtf8());

    {
        TPDFobject f(&pdf, TPdfObjectType::poDictionary);
        f.WriteLn("/Type /Font");
        f.WriteLn("/Name /F" + num(n));
        f.WriteLn(trueType ? "/Subtype /TrueType" : "/Subtype /Type1");
        f.WriteLn("/BaseFont /" + baseName);
        if (set)
            f.Write("/Encoding  " + num(E) + " 0 R");
        else if (K == QLatin1String("Wingdings") || K == QLatin1String("Wingdings 2") ||
                 K == QLatin1String("Wingdings 3") || K == QLatin1String("Webdings"))
            f.WriteLn("/Encoding /MacRomanEncoding");
        else
            f.WriteLn("/Encoding /WinAnsiEncoding");
        if (trueType || set) {
            f.WriteLn("/FirstChar 0");
            // The last code is the set's last, so that the widths array matches.
            f.WriteLn("/LastChar " + num(set ? set->Count() - 1 : 255));
            f.WriteLn("/Widths " + num(W) + " 0 R");
        }
        if (trueType)
            f.WriteLn("/FontDescriptor " + num(D) + " 0 R");
        f.Flush();
        pdf.FontObjectList.add(n, K, F, W, D, P);
    }
    if (set) {
        TPDFobject e(&pdf, TPdfObjectType::poDictionary);
        e.WriteLn("/Type /Encoding");
        e.WriteLn("/BaseEncoding /WinAnsiEncoding");
        QByteArray diff = "/Differences [ 0";
        for (int i = 0; i < set->Count(); ++i)
            diff += "/" + (face ? PDFName(GlyphNameOfChar(*face, set->GetCode(i)).toUtf8()) : QByteArray());
        e.WriteLn(diff + " ]");
        e.Flush();
    }
    if (trueType || set) {
        TPDFobject w(&pdf, TPdfObjectType::poArray);
        if (set) {
            for (int i = 0; i < set->Count(); ++i)
                w.WriteLn(num(charWidth(face, set->GetCode(i))));
        } else {
            for (int code = 0; code < 256; ++code)
                w.WriteLn(num(charWidth(face, CodePageChar(TCodePage::Windows1252, quint8(code)))));
        }
        w.Flush();
    }
    if (trueType) {
        double left = 1000, bottom = 1000, right = 0, top = 0;
        double ascent = 0, descent = 0, italicAngle = 0, capHeight = 0;
        if (face) {
            const double scale = 1000.0 / face->unitsPerEm();
            const QRawFont &raw = face->designFont();
            for (char32_t c = 0; c < 256; ++c) {
                const TFontFace::Glyph &g = face->glyph(c);
                if (g.face != face)
                    continue;
                // Glyph boxes with y up, in thousandths of an em.
                const QRectF box = raw.boundingRect(g.index);
                if (box.isEmpty())
                    continue;
                left = std::min(left, box.left() * scale);
                right = std::max(right, box.right() * scale);
                bottom = std::min(bottom, -box.bottom() * scale);
                top = std::max(top, -box.top() * scale);
            }
            ascent = face->ascent() * scale;
            descent = face->descent() * scale;
            capHeight = face->textHeight(1000);
            TBigEndianReader post(face->fontTable("post"));
            if (post.has(4, 4))
                italicAngle = qint32(post.u32(4)) / 65536.0;
        }
        auto r = [](double v) { return num(std::isfinite(v) ? qint64(std::nearbyint(v)) : 0); };
        TPDFobject d(&pdf, TPdfObjectType::poDictionary);
        d.WriteLn("/Type /FontDescriptor");
        d.WriteLn("/FontName /" + baseName);
        d.WriteLn("/Flags 262178 % Bits 2, 6, and 19");
        d.WriteLn("/FontBBox [" + r(left) + " " + r(bottom) + " " + r(right) + " " + r(top) + "]");
        d.WriteLn("/MissingWidth " + num(charWidth(face, U' ')));
        d.WriteLn("/StemV " + num(charWidth(face, U'l')));
        d.WriteLn("/CapHeight " + r(capHeight));
        d.WriteLn("/Ascent " + r(ascent));
        d.WriteLn("/Descent -" + r(descent));
        d.WriteLn("/ItalicAngle " + QByteArray::number(italicAngle, 'g', 6));
        if (embed)
            d.WriteLn("/FontFile2 " + num(P) + " 0 R");
        d.Flush();
    }
    if (embed) {
        const QByteArray data = pdf.Compress ? PDFDeflate(fontFile) : fontFile;
        pdf.StartObject(TPdfObjectType::poNodelimiter);
        QByteArray head = "<<\r\n/Length " + num(P + 1) + " 0 R\r\n/Length1 " + num(P + 2) + " 0 R\r\n";
        if (pdf.Compress)
            head.append("/Filter [/FlateDecode]\r\n");
        head.append(">>\r\nstream\r\n");
        pdf.WriteToObject(head);
        pdf.WriteToObject(data);
        pdf.WriteToObject("\r\nendstream\r\n");
        pdf.EndObject();
        pdf.StartObject(TPdfObjectType::poNodelimiter);
        pdf.WriteToObject(num(data.size()) + "\r\n");
        pdf.EndObject();
        pdf.StartObject(TPdfObjectType::poNodelimiter);
        pdf.WriteToObject(num(fontFile.size()) + "\r\n");
        pdf.EndObject();
    }
}

} // namespace zolt
