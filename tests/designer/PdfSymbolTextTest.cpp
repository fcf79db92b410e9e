// The signs the built-in layouts and the symbol menu put into outputs (birth, death,
// burial, the reference sign, the fleurons ...) come out of a saved PDF as the
// characters the screen shows, in whatever font the layout names for them.

#include "designer/GraphContent.h"
#include "output/OutputTestSupport.h"
#include "output/PrintPDF.h"
#include "templates/Layout.h"
#include "templates/LayoutStyles.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

struct PdfSymbolText {
    QString text, font;
    int style = 0;
    QString where;
};

bool HasPdfSign(const QString &s)
{
    // Punctuation and symbols, and anything beyond ASCII (the reference sign is a letter).
    for (const QChar c : s)
        if (c.unicode() > 0x7F || (!c.isLetterOrNumber() && !c.isSpace())) return true;
    return false;
}

// Every fixed text of every built-in layout with a sign in it, in the font it is
// drawn in: prefixes, suffixes and quoted constants ("DEAT."†"", ""❦"").
QList<PdfSymbolText> LayoutPdfSymbolTexts()
{
    QList<PdfSymbolText> list;
    const QRegularExpression constant(QStringLiteral("(?:^|\\.)\"([^\"=]+)\"$"));
    QSet<QString> seen;
    // Each kind of output reads its own blocks of a layout.
    for (const TBuiltInLayout &layout : BuiltInLayouts())
        for (int type = 0; type < GraphTypeCount; ++type) {
            TRenderSettings rs;
            rs.graphtype = TGraphType(type);
            QString error;
            EXPECT_TRUE(rs.LoadFromXMLResource(QLatin1String(layout.name), &error)) << layout.name << error.toStdString();
            for (const auto &block : TRenderSettings::FileBlocks) {
                const TRenderContents *contents = (rs.*block.block).get();
                if (!contents) continue;
                for (int i = 0; i < contents->Count(); ++i) {
                    const TRenderContent *c = contents->GetItem(i);
                    const QString font = c->basicfont ? c->basicfont->name : QStringLiteral("Arial");
                    const int style = c->basicfont ? c->basicfont->style & 3 : 0;
                    const QString where = QLatin1String(layout.name) + u' ' + QLatin1String(block.name) + u' ' + c->infostr;
                    auto add = [&](const QString &text, const QString &ownFont) {
                        const QString f = ownFont.isEmpty() ? font : ownFont;
                        const QString key = text + u'\n' + f + u'\n' + QString::number(style);
                        if (HasPdfSign(text) && !seen.contains(key)) {
                            seen.insert(key);
                            list.append({text, f, style, where});
                        }
                    };
                    add(c->prefix.str, c->prefix.fontname);
                    add(c->postfix.str, c->postfix.fontname);
                    if (const auto m = constant.match(c->infostr); m.hasMatch()) add(m.captured(1), QString());
                }
            }
        }
    return list;
}

TEST(PdfSymbolTextTest, EveryLayoutSignReadsBackAsTheScreenShowsIt)
{
    QList<PdfSymbolText> texts = LayoutPdfSymbolTexts();
    // The reference sign of the family lists in Wingdings, the death sign and the
    // fleurons of the pinned layout must be among them.
    auto has = [&](const QString &text, const QString &font) {
        return std::any_of(texts.begin(), texts.end(), [&](const PdfSymbolText &t) { return t.text == text && t.font == font; });
    };
    EXPECT_TRUE(has(QStringLiteral("\u00D8"), QStringLiteral("Wingdings")));
    EXPECT_TRUE(has(QStringLiteral("\u2020"), QStringLiteral("Arial")));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const PdfSymbolText &t) { return t.text.contains(u'\u2766'); }));
    for (const TPredefinedSymbol &s : PredefinedSymbols())
        texts.append({QString(s.ch), *s.font ? QLatin1String(s.font) : QStringLiteral("Arial"), 0, QStringLiteral("symbol menu")});
    for (const int style : {1, 2, 3}) // the signs in bold and italic items too
        for (const char *font : {"Wingdings", "Arial", "Times New Roman", "DejaVu Sans"})
            texts.append({QStringLiteral("\u00D8 * \u2020 ~ o \u2619\u2767"), QLatin1String(font), style, QStringLiteral("styles")});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("signs.pdf"));
    {
        zolt::TPrintPDF pdf;
        pdf.FileName = path;
        pdf.BeginDoc();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (i > 0) pdf.NewPage();
            pdf.Font = {texts[i].font, zolt::TFontStyles(texts[i].style), 12};
            pdf.TextOut(40, 60, texts[i].text, 0);
        }
        pdf.EndDoc();
        EXPECT_TRUE(pdf.ErrorList.isEmpty()) << pdf.ErrorList.join(u'|').toStdString();
    }
    EXPECT_QPDF_OK(path);
    // One page per text: pdftotext ends each with a form feed. Blanks are its guess
    // from the gaps between letters, so only the characters are compared.
    const QStringList pages = zolt::test::runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).split(u'\f');
    ASSERT_GE(pages.size(), texts.size());
    auto characters = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(characters(pages[i]), characters(texts[i].text))
            << texts[i].where.toStdString() << " in " << texts[i].font.toStdString() << " style " << texts[i].style;

    // No font of the document reads its bytes in another code page than they were written in.
    const QString fonts = zolt::test::runTool(QStringLiteral("pdffonts"), {path});
    EXPECT_FALSE(fonts.contains(QStringLiteral("MacRoman"))) << fonts.toStdString();
}

} // namespace
