// Turns one language's Markdown chapters into the program's PDF manual: a title
// page, a table of contents with page numbers, page footers, the pictures the text
// names, and PDF bookmarks for every chapter and section.
//
//   zolt_manual --title T --subtitle S --contents C --out file.pdf dir...
//
// The *.md files of all folders are read in the order of their file names; a
// picture "![caption](name.png)" is looked up in the same folders. A picture that
// is named but missing stops the build: the manual would otherwise show a hole.

#include "PdfOutline.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <cstdio>

namespace
{
constexpr int kDpi = 300;
// Screenshots are shown as if on a screen of this density, smaller if the page is narrower.
constexpr double kPictureDpi = 130.0;

void fail(const QString &text)
{
    std::fprintf(stderr, "zolt_manual: %s\n", qPrintable(text));
    std::exit(1);
}

struct THeading
{
    QTextBlock block;
    int level = 0;
    QString title;
};

QList<THeading> headingsOf(QTextDocument &doc)
{
    QList<THeading> list;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level >= 1 && level <= 2) list.append({b, level, b.text().trimmed()});
    }
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("title"), QStringLiteral("Title of the manual"), QStringLiteral("text")});
    parser.addOption({QStringLiteral("subtitle"), QStringLiteral("Line below the title"), QStringLiteral("text")});
    parser.addOption({QStringLiteral("contents"), QStringLiteral("Caption of the contents"), QStringLiteral("text")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("PDF file to write"), QStringLiteral("file")});
    parser.addPositionalArgument(QStringLiteral("folders"), QStringLiteral("Folders with *.md and pictures"));
    parser.process(app);
    const QStringList folders = parser.positionalArguments();
    const QString out = parser.value(QStringLiteral("out"));
    if (folders.isEmpty() || out.isEmpty()) fail(QStringLiteral("usage: zolt_manual --out file.pdf folder..."));

    // The chapters, in the order of their file names across all folders.
    QMap<QString, QString> chapters;
    for (const QString &folder : folders)
        for (const QFileInfo &fi : QDir(folder).entryInfoList({QStringLiteral("*.md")}, QDir::Files))
            chapters.insert(fi.fileName(), fi.absoluteFilePath());
    if (chapters.isEmpty()) fail(QStringLiteral("no chapters in ") + folders.join(u' '));
    QString markdown;
    for (const QString &path : std::as_const(chapters)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read ") + path);
        markdown += QString::fromUtf8(f.readAll()) + QStringLiteral("\n\n");
    }

    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 18, 20, 14),
                                     QPageLayout::Millimeter));
    writer.setTitle(parser.value(QStringLiteral("title")));
    writer.setCreator(QStringLiteral("Zolt!"));
    const QRectF paintRect = writer.pageLayout().paintRectPixels(kDpi);
    const double footer = kDpi * 0.35; // room for the page number
    const QSizeF body(paintRect.width(), paintRect.height() - footer);

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    doc.setDocumentMargin(0);
    doc.setPageSize(body);
    doc.setMarkdown(markdown);

    // Pictures: looked up in the folders, scaled to the page.
    QStringList missing;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QString name = image.name();
            QImage picture;
            for (const QString &folder : folders)
                if (QFileInfo::exists(QDir(folder).filePath(name))) {
                    picture.load(QDir(folder).filePath(name));
                    break;
                }
            if (picture.isNull()) {
                missing.append(name);
                continue;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(name), picture);
            double w = picture.width() * kDpi / kPictureDpi, h = picture.height() * kDpi / kPictureDpi;
            const double scale = std::min({1.0, body.width() / w, body.height() * 0.8 / h});
            // Like tab positions, image sizes count in screen pixels.
            image.setWidth(w * scale * 96.0 / kDpi);
            image.setHeight(h * scale * 96.0 / kDpi);
            QTextCursor c(&doc);
            c.setPosition(fragment.position());
            c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(image);
        }
    if (!missing.isEmpty()) fail(QStringLiteral("pictures not found: ") + missing.join(QStringLiteral(", ")));

    // Each chapter starts on a new page.
    const QList<THeading> headings = headingsOf(doc);
    for (const THeading &h : headings)
        if (h.level == 1 && h.block.position() > 0) {
            QTextCursor c(h.block);
            QTextBlockFormat f = h.block.blockFormat();
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            c.setBlockFormat(f);
        }

    // A picture is never cut by a page break: its block goes to the next page.
    // In document order, as each move shifts what follows.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        bool picture = false;
        for (auto it = b.begin(); !it.atEnd() && !picture; ++it) picture = it.fragment().charFormat().isImageFormat();
        if (!picture) continue;
        const QRectF r = doc.documentLayout()->blockBoundingRect(b);
        if (int(r.top() / body.height()) == int((r.bottom() - 1) / body.height())) continue;
        QTextBlockFormat f = b.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(b).setBlockFormat(f);
    }

    // Title page and contents, a document of their own in front of the chapters;
    // the page numbers are filled in once both are laid out, in a right-aligned
    // tab so that they move nothing.
    QTextDocument front;
    front.documentLayout()->setPaintDevice(&writer);
    front.setDefaultFont(doc.defaultFont());
    front.setDocumentMargin(0);
    front.setPageSize(body);
    QTextCursor c(&front);
    QTextBlockFormat titleBlock;
    titleBlock.setAlignment(Qt::AlignCenter);
    titleBlock.setTopMargin(body.height() * 0.3);
    QTextCharFormat titleChar;
    titleChar.setFont(QFont(QStringLiteral("DejaVu Sans"), 28, QFont::Bold));
    c.setBlockFormat(titleBlock);
    c.insertText(parser.value(QStringLiteral("title")), titleChar);
    QTextBlockFormat subtitleBlock;
    subtitleBlock.setAlignment(Qt::AlignCenter);
    subtitleBlock.setTopMargin(kDpi * 0.3);
    QTextCharFormat subtitleChar;
    subtitleChar.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    c.insertBlock(subtitleBlock, subtitleChar);
    c.insertText(parser.value(QStringLiteral("subtitle")), subtitleChar);
    QTextBlockFormat contentsBlock;
    contentsBlock.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    contentsBlock.setBottomMargin(kDpi * 0.2);
    QTextCharFormat contentsChar;
    contentsChar.setFont(QFont(QStringLiteral("DejaVu Sans"), 18, QFont::Bold));
    c.insertBlock(contentsBlock, contentsChar);
    c.insertText(parser.value(QStringLiteral("contents")), contentsChar);
    QList<QTextBlock> tocLines;
    for (const THeading &h : headings) {
        // Tab positions count in screen pixels, the layout scales them to the page.
        QTextBlockFormat line;
        const double indent = h.level == 1 ? 0 : kDpi * 0.25;
        line.setLeftMargin(indent);
        line.setTabPositions({QTextOption::Tab((body.width() - indent - kDpi * 0.05) * 96.0 / kDpi, QTextOption::RightTab)});
        line.setTopMargin(h.level == 1 ? kDpi * 0.06 : 0);
        QTextCharFormat text;
        text.setFont(QFont(QStringLiteral("DejaVu Sans"), h.level == 1 ? 11 : 10, h.level == 1 ? QFont::Bold : -1));
        c.insertBlock(line, text);
        c.insertText(h.title + QStringLiteral("\t0"), text);
        tocLines.append(c.block());
    }
    const int frontPages = front.pageCount();

    // Page of a block: pagination pushes lines, never splits them.
    auto pageOf = [&](const QTextBlock &b) {
        return int(doc.documentLayout()->blockBoundingRect(b).top() / body.height());
    };
    QList<TOutlineEntry> outline;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        const int page = pageOf(headings[i].block);
        QTextCursor n(tocLines[i]);
        n.movePosition(QTextCursor::EndOfBlock);
        n.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        n.insertText(QString::number(frontPages + page + 1));
        const double top = doc.documentLayout()->blockBoundingRect(headings[i].block).top() - page * body.height();
        outline.append({headings[i].level, headings[i].title, frontPages + page, top});
    }
    if (front.pageCount() != frontPages) fail(QStringLiteral("the page numbers moved the contents"));

    QPainter painter(&writer);
    // Screenshots stay sharp: no JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const QFont footerFont(QStringLiteral("DejaVu Sans"), 8);
    int sheet = 0;
    for (QTextDocument *part : {&front, &doc})
        for (int page = 0; page < part->pageCount(); ++page, ++sheet) {
            if (sheet > 0) writer.newPage();
            painter.save();
            painter.setClipRect(QRectF(QPointF(0, 0), body));
            painter.translate(0, -page * body.height());
            QAbstractTextDocumentLayout::PaintContext context;
            // A line that starts on the next page reaches up to this page's foot by a
            // rounding error: outside the painter's clip it would still be written
            // as text, so that every page's first line would be found twice.
            context.clip = QRectF(0, page * body.height(), body.width(), body.height() - 2);
            part->documentLayout()->draw(&painter, context);
            painter.restore();
            if (sheet == 0) continue;
            painter.setFont(footerFont);
            painter.setPen(Qt::darkGray);
            const QRectF line(0, body.height(), body.width(), footer);
            painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom, parser.value(QStringLiteral("title")));
            painter.drawText(line, Qt::AlignRight | Qt::AlignBottom, QString::number(sheet + 1));
        }
    painter.end();

    // Outline positions in PDF points from the page's foot.
    const double pageHeightPt = writer.pageLayout().fullRect(QPageLayout::Point).height();
    const double marginTopPt = writer.pageLayout().margins(QPageLayout::Point).top();
    for (TOutlineEntry &e : outline) e.top = pageHeightPt - marginTopPt - e.top * 72.0 / kDpi;

    QString error;
    const QByteArray result = AddPdfOutline(pdf.data(), outline, &error);
    if (result.isEmpty()) fail(error);
    QDir().mkpath(QFileInfo(out).absolutePath());
    QFile file(out + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly) || file.write(result) != result.size() || !file.flush())
        fail(QStringLiteral("cannot write ") + file.fileName());
    file.close();
    QFile::remove(out);
    if (!file.rename(out)) fail(QStringLiteral("cannot write ") + out);
    return 0;
}
