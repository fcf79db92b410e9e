#include "controls/PlainText.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

const QString kBad = QStringLiteral("<img src=\"/dev/zero\">");

// A rich-text document Qt would render from the text.
QString RenderedText(const QString &html)
{
    TSafeTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

} // namespace

TEST(PlainTextTest, LabelsAndTooltipsShowTextAsItStands)
{
    QWidget parent;
    QLabel *label = NewPlainLabel(kBad, &parent);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->parent(), &parent);
    EXPECT_EQ(PlainLabel(new QLabel(kBad, &parent))->textFormat(), Qt::PlainText);
    parent.grab(); // lays the labels out: nothing is read

    // Tooltips: plain text stays as it is; text Qt takes for markup is shown literally.
    EXPECT_EQ(PlainToolTip(QStringLiteral("a < b\nc")), QStringLiteral("a < b\nc"));
    for (const QString &text : {kBad, QStringLiteral("<b>bold</b>\r\nnext"), QStringLiteral("<qt>x & y")}) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = PlainToolTip(text);
        EXPECT_TRUE(Qt::mightBeRichText(tip));
        EXPECT_EQ(RenderedText(tip), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    EXPECT_EQ(PlainAutoText(kBad), PlainToolTip(kBad));

    // "[*]" in a record's title is no placeholder.
    QWidget window;
    window.setWindowTitle(PlainWindowTitle(QStringLiteral("Anna [*] Smith")));
    window.setWindowModified(true);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Anna [*][*] Smith"));
}

TEST(PlainTextTest, MiniHtmlKeepsOnlyItsOwnTags)
{
    struct Case {
        const char *in, *out;
    } const cases[] = {
        {"plain", "plain"},
        {"a<br>b<BR/>c", "a<br>b<br>c"},
        {"<b>x</b> <I>y</I> <u>z</u>", "<b>x</b> <i>y</i> <u>z</u>"},
        {"<A HREF=\"UID0123\">Anna</A>", "<a href=\"UID0123\">Anna</a>"},
        {"<a href='x'>q</a>", "<a href=\"x\">q</a>"},
        {"<img src=\"/dev/zero\">", "&lt;img src=&quot;/dev/zero&quot;&gt;"},
        {"<a href=\"x\" style=\"background:url(/dev/zero)\">q</a>",
         "&lt;a href=&quot;x&quot; style=&quot;background:url(/dev/zero)&quot;&gt;q</a>"},
        {"<b style=\"x\">s</b>", "&lt;b style=&quot;x&quot;&gt;s</b>"},
        {"<link rel=stylesheet href=/dev/zero>", "&lt;link rel=stylesheet href=/dev/zero&gt;"},
        {"Tom &amp; Jerry & Co &#169; &x", "Tom &amp; Jerry &amp; Co &#169; &amp;x"},
        {"1 < 2 > 0", "1 &lt; 2 &gt; 0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeMiniHtml(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(RenderedText(SafeMiniHtml(kBad)), kBad);

    // Marked-up UI texts keep their simple marks only.
    EXPECT_EQ(MarkedUpText(QStringLiteral("e.g. <i>Dr.</i> Hans<br>" ) + kBad),
              QStringLiteral("e.g. <i>Dr.</i> Hans<br>&lt;img src=&quot;/dev/zero&quot;&gt;"));
}

// The document the program draws rich text with never reads a file, whatever
// the markup names; its pictures are blank. (Real files here, so that a
// failure shows as a wrong picture, not as a program reading /dev/zero.)
TEST(PlainTextTest, SafeDocumentLoadsNothing)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    QImage red(200, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    const QString css = dir.filePath(QStringLiteral("s.css"));
    QFile f(css);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("span { color: red }");
    f.close();

    TSafeTextDocument doc;
    doc.setHtml(QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"><img src=\"%2\">"
                               "<span style=\"background-image:url(%2)\">x</span>")
                    .arg(css, picture));
    QImage page(400, 100, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    doc.drawContents(&p);
    p.end();
    const QVariant image = doc.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture));
    ASSERT_EQ(image.typeId(), QMetaType::QImage);
    EXPECT_EQ(image.value<QImage>().size(), QSize(1, 1));
    EXPECT_TRUE(doc.resource(QTextDocument::StyleSheetResource, QUrl::fromLocalFile(css)).toString().isEmpty());
    EXPECT_LT(doc.idealWidth(), 100); // no picture 200 pixels wide was laid out
}
