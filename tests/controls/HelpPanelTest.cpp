#include "controls/HelpPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

namespace
{

// Read into a document, written back.
struct Read {
    QTextDocument doc;
    helppanel::TLinkList links;
    explicit Read(const QString &markup, const TTopicCaption &caption = {})
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(10);
        LoadMiniHTML(&doc, markup, f, QColor(), links, caption);
    }
    QString text() const { return doc.toPlainText(); }
    QTextCharFormat at(int pos) const
    {
        QTextCursor c(const_cast<QTextDocument *>(&doc));
        c.setPosition(pos + 1);
        return c.charFormat();
    }
    QString saved() const { return SaveMiniHTML(&doc, links); }
};

TEST(HelpPanelReaderTest, TagsEntitiesAndUnknownTags)
{
    struct Case {
        const char *markup;
        const char *text;  // plain text, paragraphs joined by "\n"
        const char *saved; // written back
    } cases[] = {
        {"<B>x</B>&nbsp;&foo;<I>y</I>", "x y\n", "<B>x</B> <I>y</I><br>"},
        // Tags it does not know are text, and nothing is loaded for them.
        {"<img src=\"/dev/zero\">", "<img src=\"/dev/zero\">\n", "&lt;img src=\"/dev/zero\"&gt;<br>"},
        {"<BIG>a</BIG>", "<BIG>a</BIG>\n", "&lt;BIG&gt;a&lt;/BIG&gt;<br>"},
        {"a < b & c > d; e", "a < b & c > d; e\n", "a &lt; b &amp; c &gt; d; e<br>"},
        {"&lt;&gt;&amp;&quot;", "<>&\"\n", "&lt;&gt;&amp;\"<br>"},
        {"one<br>two", "one\ntwo\n", "one<br>two<br>"},
        {"<CENTER>c</CENTER><br><DIV ALIGN=RIGHT>r</DIV><br><LI>l</LI><br>", "c\nr\nl\n",
         "<CENTER>c</CENTER><br><DIV ALIGN=RIGHT>r</DIV><br><LI>l</LI><br>"},
        {"<B>open", "open\n", "<B>open</B><br>"},
        {"", "", ""},
        {"<", "<\n", "&lt;<br>"},
        {"</B>", "</B>\n", "&lt;/B&gt;<br>"},
        {"<<<x", "<<<x\n", "&lt;&lt;&lt;x<br>"},
        {"<<B>x</B>", "<x\n", "&lt;<B>x</B><br>"},
        {"<b>x</b><CENTERED>", "x<CENTERED>\n", "<B>x</B>&lt;CENTERED&gt;<br>"},
        // A closing tag is looked for only inside the element around it.
        {"<B><I>x</B>y</I>", "xy</I>\n", "<I><B>x</B></I>y&lt;/I&gt;<br>"},
        {"<A HREF=\"u\"", "", ""},
        {"<12", "12\n", "12<br>"},
        {"<DIV ALIGN=RIGHT", "", ""},
        {"x<DIV>y</DIV>", "x<DIV>y</DIV>\n", "x&lt;DIV&gt;y&lt;/DIV&gt;<br>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markup);
        const Read r(QString::fromUtf8(c.markup));
        EXPECT_EQ(r.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(r.saved(), QString::fromUtf8(c.saved));
        // What it writes reads back the same.
        const Read again(r.saved());
        EXPECT_EQ(again.text(), r.text());
        EXPECT_EQ(again.saved(), r.saved());
    }
    const Read r(QStringLiteral("<B>x</B>&nbsp;&foo;<I>y</I>"));
    EXPECT_FALSE(r.doc.isUndoAvailable()) << "what was read is no step to undo";
    EXPECT_EQ(r.at(0).fontWeight(), QFont::Bold);
    EXPECT_FALSE(r.at(1).fontItalic());
    EXPECT_TRUE(r.at(2).fontItalic());
}

// Texts of many "<" read as the same text (the reader once copied the rest of the
// text at every "<"; bench/HelpPanelBench.cpp measures it).
TEST(HelpPanelReaderTest, ManyOpeningBracketsAreText)
{
    const int n = 20000;
    for (const QString &tail : {QString(), QStringLiteral(">"), QStringLiteral("<B>end</B>")}) {
        const QString markup = QString(n, u'<') + tail;
        const Read r(markup);
        const QString expected = QString(n, u'<') + (tail.startsWith(u'<') ? QStringLiteral("end") : tail);
        EXPECT_EQ(r.text(), expected + u'\n');
    }
    QString nested;
    for (int i = 0; i < n / 10; ++i) nested += QStringLiteral("<B><I>x</B>");
    const Read r(nested + QStringLiteral("</I>"));
    EXPECT_EQ(r.text(), QString(n / 10, u'x') + QStringLiteral("</I>\n"));
    EXPECT_EQ(r.at(0).fontWeight(), QFont::Bold);
    EXPECT_TRUE(r.at(0).fontItalic());
}

TEST(HelpPanelReaderTest, LinksHeadingsAndTopics)
{
    const QString uid = QStringLiteral("UID0123456789ABCDEF0123456789ABCDEF");
    const Read r(QStringLiteral("Ask <A HREF=\"") + uid + QStringLiteral("\">Ann &amp; Bo</A> and <A HREF=\"7\">seven</A>"));
    EXPECT_EQ(r.text(), QStringLiteral("Ask Ann & Bo and seven\n"));
    ASSERT_EQ(r.links.FList.size(), 2);
    EXPECT_EQ(r.links.FList[0], (helppanel::TLink{4, 8, uid}));
    EXPECT_EQ(r.links.FList[1].href, QStringLiteral("7"));
    EXPECT_TRUE(r.at(4).fontUnderline());
    EXPECT_EQ(r.at(4).foreground().color(), QColor(0, 0, 255));
    // A link to a topic number is written as its text.
    EXPECT_EQ(r.saved(), QStringLiteral("Ask <A HREF=\"") + uid + QStringLiteral("\">Ann &amp; Bo</A> and seven<br>"));

    const Read h(QStringLiteral("before<H1>Title</H1>after"));
    EXPECT_EQ(h.text(), QStringLiteral("before\nTitle\nafter\n"));
    EXPECT_EQ(h.at(7).fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(h.at(7).fontPointSize(), 12);

    const Read t(QStringLiteral("see <42>!"), [](int id, const QString &initial) {
        return id == 42 ? QStringLiteral("Answer") : initial;
    });
    EXPECT_EQ(t.text(), QStringLiteral("see Answer!\n"));
    EXPECT_EQ(Read(QStringLiteral("see <42>!")).text(), QStringLiteral("see 42!\n"));
}

TEST(HelpPanelReaderTest, BodyAsRichText)
{
    const Read r(QStringLiteral("<CENTER><B>a{b}\\</B> \u00fc</CENTER><br>x"));
    const QByteArray rtf = DocumentToRtf(&r.doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\pard\\qc {\\b a\\{b\\}\\\\}{ \\u252?}\\par")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\pard {x}")) << rtf.constData();
    EXPECT_TRUE(rtf.endsWith("}\n"));
}

TEST(HelpPanelReaderTest, LinkListFollowsEdits)
{
    helppanel::TLinkList l;
    l.Add(10, 5, QStringLiteral("a"));
    l.Change(3, 1); // before: moves
    EXPECT_EQ(l.FList[0], (helppanel::TLink{11, 5, "a"}));
    l.Change(13, 2); // inside: grows
    EXPECT_EQ(l.FList[0], (helppanel::TLink{11, 7, "a"}));
    l.Change(18, 4); // at its end: stays
    EXPECT_EQ(l.FList[0], (helppanel::TLink{11, 7, "a"}));
    EXPECT_EQ(l.GetRefFromPos(11), QStringLiteral("a"));
    EXPECT_EQ(l.GetRefFromPos(18), QString());
    l.Remove(9, 4); // cuts its first two characters
    EXPECT_EQ(l.FList[0], (helppanel::TLink{9, 5, "a"}));
    l.Remove(8, 10); // all of it
    EXPECT_TRUE(l.FList.isEmpty());
}

TEST(HelpPanelTest, TopicsTypingAndLinks)
{
    THelpPanel panel;
    panel.resize(300, 200);
    // Without a handler a topic shows its number.
    panel.SetTopicID(7);
    EXPECT_EQ(panel.GetCaption(), QStringLiteral("<Topic 7>"));
    EXPECT_EQ(panel.RichEdit()->toPlainText(), QStringLiteral("<Text 7>\n"));

    panel.OnTopicRequest = [](THelpPanel *, int id, QString &caption, QString &text) {
        caption = QStringLiteral("Title %1").arg(id);
        text = QStringLiteral("go <A HREF=\"UIDX\">there</A> now");
    };
    int titleChanges = 0, textChanges = 0;
    QString clicked;
    panel.OnTitleChange = [&](QObject *) { ++titleChanges; };
    panel.OnTextChange = [&](QObject *) { ++textChanges; };
    panel.OnHyperlink = [&](QObject *, const QString &href) { clicked = href; };
    panel.SetBrowserMode(bmEditBoth);
    panel.SetTopicID(1);
    panel.show();
    EXPECT_EQ(panel.GetCaption(), QStringLiteral("Title 1"));
    EXPECT_FALSE(panel.Touched());

    // Typing before the link moves it; typing inside lengthens it.
    QTextCursor c = panel.RichEdit()->textCursor();
    c.setPosition(0);
    panel.RichEdit()->setTextCursor(c);
    QTest::keyClicks(panel.RichEdit(), "x");
    EXPECT_EQ(panel.Links().FList[0], (helppanel::TLink{4, 5, "UIDX"}));
    c.setPosition(6);
    panel.RichEdit()->setTextCursor(c);
    QTest::keyClicks(panel.RichEdit(), "e");
    EXPECT_EQ(panel.Links().FList[0], (helppanel::TLink{4, 6, "UIDX"}));
    EXPECT_TRUE(panel.Touched());
    EXPECT_EQ(textChanges, 2);
    EXPECT_EQ(panel.GetText(), QStringLiteral("xgo <A HREF=\"UIDX\">theere</A> now<br>"));

    // A click on the link reports it; the text stays as it is.
    const QRect r = panel.RichEdit()->cursorRect(QTextCursor(panel.RichEdit()->document()));
    QTextCursor inLink(panel.RichEdit()->document());
    inLink.setPosition(6);
    const QPoint p = panel.RichEdit()->cursorRect(inLink).center() + QPoint(2, 0);
    QTest::mouseClick(panel.RichEdit()->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(clicked, QStringLiteral("UIDX"));
    (void)r;

    // The title: typed into its edit, the label follows.
    panel.TopicEdit()->setText(QStringLiteral("New title"));
    EXPECT_EQ(panel.GetCaption(), QStringLiteral("New title"));
    EXPECT_EQ(titleChanges, 1);

    // Only the formatting changed: not touched.
    panel.SetTopicID(1);
    EXPECT_FALSE(panel.Touched());
    QTextCursor sel(panel.RichEdit()->document());
    sel.setPosition(0);
    sel.setPosition(2, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    sel.mergeCharFormat(bold);
    EXPECT_FALSE(panel.Touched());

    // An inserted link joins the list and is written back.
    panel.SetTopicID(1);
    QTextCursor end(panel.RichEdit()->document());
    end.movePosition(QTextCursor::End);
    end.movePosition(QTextCursor::PreviousCharacter);
    panel.RichEdit()->setTextCursor(end);
    panel.InsertText(QStringLiteral(" "));
    panel.InsertLink(QStringLiteral("Ann Lee"), QStringLiteral("UIDA"));
    EXPECT_EQ(panel.GetText(),
              QStringLiteral("go <A HREF=\"UIDX\">there</A> now <A HREF=\"UIDA\">Ann Lee</A><br>"));
}

TEST(HelpPanelTest, PastedMarkupIsText)
{
    THelpPanel panel;
    panel.SetBrowserMode(bmEditBoth);
    panel.SetTopicID(1);
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<img src=\"/dev/zero\"><b>bold</b>"));
    mime->setText(QStringLiteral("plain"));
    panel.RichEdit()->selectAll();
    panel.RichEdit()->insertPlainText(QString());
    QApplication::clipboard()->setMimeData(mime);
    panel.RichEdit()->paste();
    EXPECT_EQ(panel.RichEdit()->toPlainText().trimmed(), QStringLiteral("plain"));
}

// Insert mode is the Insert key's toggle against its state when the panel was
// made; Insert in the body switches it to overtyping and back.
TEST(HelpPanelTest, InsertModeFollowsTheInsertKey)
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *panel = new THelpPanel(&window);
    panel->setGeometry(0, 30, 300, 200);
    panel->SetBrowserMode(bmEditBoth);
    panel->SetTopicID(1);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(panel->GetInsertMode());

    // Without the focus in the body, setting changes nothing.
    other->setFocus();
    panel->SetInsertMode(false);
    EXPECT_TRUE(panel->GetInsertMode());

    panel->RichEdit()->setFocus();
    ASSERT_TRUE(panel->RichEdit()->hasFocus());
    panel->SetInsertMode(false);
    EXPECT_FALSE(panel->GetInsertMode());
    EXPECT_TRUE(panel->RichEdit()->overwriteMode());
    panel->SetInsertMode(false);
    EXPECT_TRUE(panel->RichEdit()->overwriteMode());
    // The user's own press turns it back; Shift+Insert pastes and changes nothing.
    QTest::keyClick(panel->RichEdit(), Qt::Key_Insert);
    EXPECT_TRUE(panel->GetInsertMode());
    EXPECT_FALSE(panel->RichEdit()->overwriteMode());
    QTest::keyClick(panel->RichEdit(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_FALSE(panel->RichEdit()->overwriteMode());
    EXPECT_TRUE(panel->GetInsertMode());

    // Insert pressed elsewhere flips the toggle; a panel made now counts from there.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Insert);
    EXPECT_FALSE(panel->GetInsertMode());
    THelpPanel later;
    EXPECT_TRUE(later.GetInsertMode());
}

} // namespace
