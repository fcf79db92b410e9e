/*
 * Checks the template file format in both directions. The writer tests fill settings, save them to
 * bytes, and compare those bytes with a second save after loading or with a stored file. The
 * reader tests feed small hand-made documents to LoadFromXML and look at the resulting blocks,
 * options and sort keys, including input that must be refused. The last part loads the built-in
 * standard templates for the graph types and checks their content. The graph type has to be set
 * before a load or save, because it decides which options apply; the language also matters,
 * because it selects among translated blocks.
 */
#include "templates/Layout.h"

#include "common/EnglishTexts.h"
#include "common/TestData.h"

#include <QBuffer>
#include <QSet>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

// The template file format: what the writer writes, what the reader reads, and that
// everything a template holds survives both.

namespace
{

std::string s(const QString &q)
{
    return q.toStdString();
}

// With bookmark false the result is the full file form with byte order mark and XML declaration;
// with true it begins directly at the html element.
QByteArray save(TRenderSettings &t, bool bookmark = false, const QByteArray &p48 = {}, const QByteArray &p96 = {})
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    t.SaveToXMLstream(b, bookmark, p48, p96);
    return b.data();
}

// A bookmark-mode document around a style sheet and body content.
QByteArray doc(const QByteArray &css, const QByteArray &body, const QByteArray &head = {})
{
    // Inside CDATA the XML parser resolves no entities. An entity in the style sheet therefore
    // reaches the style reader as written, and that reader has to resolve it, while entities in
    // the body are already resolved by the parser.
    return "<html><head>" + head + "<style type=\"text/css\"><![CDATA[" + css + "]]></style></head><body>" +
           body + "</body></html>";
}

TRenderFont font(const QString &name, int size, TColor color, TFontStyles style)
{
    TRenderFont f;
    f.name = name;
    f.size = size;
    f.color = color;
    f.style = style;
    return f;
}

// A template with something of everything the format holds.
void fill(TRenderSettings &t)
{
    // The type must be one that writes sort keys and a condition; a chart type would leave the
    // sort keys out of the file.
    t.graphtype = gtIndiList;
    // Quotes, the ampersand and the less-than sign all need escaping in the file, so a lost or
    // doubled escape changes the condition.
    t.Condition = "SEX=\"M\" & AGE<50";
    t.SortList->AddSort("LASTNAME", suppressnulls, true);
    t.SortList->AddSort("BIRT.DATE", sortnullsfirst, false)->ascending = false;
    t.SortList2->AddSort("=IF(A<B,1,2)", sortnullslast, false);

    TRenderContents &b = *t.IndiContents;
    b.basicframe->line = true;
    // The three colour bytes differ, so exchanging red and blue on the way would show.
    b.basicframe->linecolor = 0x123456;
    // The order is that of CSS, with left last: the round trip test expects 5 as the left padding.
    b.basicframe->SetPadding(2, 3, 4, 5);
    b.conditionalframes = std::make_unique<TConditionalRenderFrames>();
    auto female = std::make_unique<TRenderFrame>();
    // A conditional frame is a complete frame and not a list of differences. Copying the basic one
    // first keeps the line and the padding, and only the fill differs.
    female->Assign(*b.basicframe);
    female->fill = true;
    female->fillcolor = 0xC0C0FF;
    b.conditionalframes->Add("SEX=\"F\"", std::move(female));

    TRenderContent *name = b.Add(std::make_unique<TRenderContent>("LASTNAME", raCenter));
    *name->basicfont = font("Tahoma", 11, 0x0000A0, fsBold);
    name->conditionalfonts = std::make_unique<TConditionalRenderFonts>();
    name->conditionalfonts->Add("SEX=\"m\"", std::make_unique<TRenderFont>(font("Tahoma", 11, 0xA00000, fsBold)));
    name->conditionalfonts->Add("SEX=\"M\"", std::make_unique<TRenderFont>(font("Tahoma", 11, 0x00A000, fsBold | fsItalic)));
    TRenderContent *first = b.Add(std::make_unique<TRenderContent>("FIRSTNAMES", raCenter));
    *first->basicfont = font("Schrift Größe", 11, 0x0000A0, fsBold);
    first->gluetoprevious = true;
    first->prefix = {true, ", ", ""};
    b.AddNewline();
    TRenderContent *birth = b.Add(std::make_unique<TRenderContent>("BIRT.DATE", raLeft));
    // The three bytes are a dagger in UTF-8. Together with the angle brackets and the backslash,
    // the text needs both CSS and XML treatment, and the prefix also names its own font.
    birth->prefix = {true, "\xE2\x80\xA0 <b>\\", "Wingdings"};
    // Quotation marks and a line break are the hard cases for a CSS string: unescaped, either
    // would end it early.
    birth->postfix = {true, "\"end\"\n", ""};
    birth->frame = std::make_unique<TRenderFrame>();
    birth->frame->fill = true;
    birth->frame->fillcolor = 0xEEEEEE;
    TRenderContent *tab = b.Add(std::make_unique<TRenderContent>("BIRT.PLAC", raTabRight));
    tab->tabpos = 42.5f;
    // This path was already used two items above with another look, so the two need different CSS
    // classes or the later style would overwrite the earlier one.
    b.Add(std::make_unique<TRenderContent>("BIRT.DATE", raFloatLeft));
    b.Add(std::make_unique<TRenderContent>("EVENTS[ALL].TYPE", raLeft));
    TRenderContent *glued = b.Add(std::make_unique<TRenderContent>("EVENTS[ALL].DATE", raLeft));
    glued->gluetoprevious = true;
    b.Add(std::make_unique<TRenderContent>("EVENTS[ALL].SOURCES[ALL].TITLE", raRight));
    b.Add(std::make_unique<TRenderContent>("EVENTS[ALL].<NEWLINE>"));
    // A quoted path is literal text. Here it holds a non-ASCII letter and markup characters.
    b.Add(std::make_unique<TRenderContent>("\"Ü & <x>\""));
    // Item numbers count from 0 and include the line break added above: 6 to 9 are the four event
    // items, and 8 is the source title inside them. An item inserted further up would shift these
    // numbers.
    b.loopstyles->Add(6, 9, "EVENTS[ALL]", {"(", "; ", ")"});
    b.loopstyles->Add(8, 8, "EVENTS[ALL].SOURCES[ALL]", {"", ", ", ""});
    b.UpdateLoopStyles();

    TRenderContent *h = t.HeaderContents->Add(std::make_unique<TRenderContent>("TITLE"));
    h->basicfont->size = 16;
    t.ConnectorStyle->linecolorChild = 0xFF0000;
    t.ConnectorStyle->linewidth = 4;
}

TEST(LayoutWriter, RoundTripKeepsEverythingAndIsByteIdentical)
{
    zolt::test::EnglishTexts english;
    TRenderSettings a;
    fill(a);
    const QByteArray first = save(a);
    EXPECT_TRUE(first.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"));

    TRenderSettings b;
    // The type is not taken from the file. Without it the reader would not find the options and
    // sort keys written for this type.
    b.graphtype = gtIndiList;
    QString error;
    ASSERT_TRUE(b.LoadFromXML(first, &error)) << s(error);
    // Saving the loaded copy must give the same bytes, so even a detail that has no check of its
    // own below is covered as far as the format writes it.
    EXPECT_EQ(save(b), first);

    EXPECT_EQ(b.Condition, a.Condition);
    ASSERT_EQ(b.SortList->Count(), 2);
    EXPECT_EQ(b.SortList->GetItem(0)->nullhandling, suppressnulls);
    // The number has to be right again after loading, since the subheader blocks are told apart by
    // it.
    EXPECT_EQ(b.SortList->GetItem(0)->subheadernum, 1);
    EXPECT_FALSE(b.SortList->GetItem(1)->ascending);
    EXPECT_EQ(b.SortList->GetItem(1)->nullhandling, sortnullsfirst);
    EXPECT_EQ(b.SortList2->GetItem(0)->infostr, "=IF(A<B,1,2)");

    const TRenderContents &x = *b.IndiContents;
    const TRenderContents &y = *a.IndiContents;
    ASSERT_EQ(x.Count(), y.Count());
    // SCOPED_TRACE adds the item number to each failure message inside the loop.
    for (int i = 0; i < x.Count(); ++i) {
        SCOPED_TRACE(i);
        const TRenderContent &p = *x.GetItem(i);
        const TRenderContent &q = *y.GetItem(i);
        EXPECT_EQ(p.infostr, q.infostr);
        EXPECT_EQ(p.newline, q.newline);
        // Line breaks take the block's font and the alignment of where they stand.
        if (!q.newline) {
            EXPECT_FALSE(FontsDiffer(*p.basicfont, q.basicfont.get()));
            EXPECT_EQ(p.alignment, q.alignment);
        }
        EXPECT_EQ(p.gluetoprevious, q.gluetoprevious);
        EXPECT_EQ(p.tabpos, q.tabpos);
        EXPECT_EQ(p.prefix, q.prefix);
        EXPECT_EQ(p.postfix, q.postfix);
        EXPECT_EQ(bool(p.frame), bool(q.frame));
    }
    // Conditions differing only in case stay two flags.
    const TConditionalRenderFonts *cf = x.GetItem(0)->conditionalfonts.get();
    ASSERT_TRUE(cf);
    ASSERT_EQ(cf->Count(), 2);
    // Collected by condition, because the order of the two entries after loading is not part of
    // what is promised here. The map's keys are compared with case.
    QMap<QString, TColor> colors;
    for (int k = 0; k < cf->Count(); ++k)
        colors[cf->GetItem(k)->condition] = cf->GetItem(k)->renderfont->color;
    EXPECT_EQ(colors.value("SEX=\"m\""), 0xA00000u);
    EXPECT_EQ(colors.value("SEX=\"M\""), 0x00A000u);
    EXPECT_EQ(x.GetItem(3)->frame->fillcolor, 0xEEEEEEu);
    ASSERT_TRUE(x.conditionalframes);
    EXPECT_EQ(x.conditionalframes->GetItem(0)->renderframe->fillcolor, 0xC0C0FFu);
    EXPECT_TRUE(x.conditionalframes->GetItem(0)->renderframe->line);
    EXPECT_EQ(x.basicframe->PaddingLeft(), 5);
    // Every item is checked at both depths, also items outside a loop, where both sides must give
    // the empty style.
    for (int i = 0; i < x.Count(); ++i)
        for (int d = 1; d <= 2; ++d)
            EXPECT_EQ(x.GetLoopStyle(i, d), y.GetLoopStyle(i, d)) << i << " " << d;
    // Item 7 lies inside the range 6 to 9 set up in fill.
    EXPECT_EQ(x.GetLoopStyle(7, 1).separator, "; ");
    EXPECT_EQ(b.HeaderContents->GetItem(0)->basicfont->size, 16);
    EXPECT_EQ(b.ConnectorStyle->linecolorChild, 0xFF0000u);
    EXPECT_EQ(b.ConnectorStyle->linewidth, 4.0f);
}

TEST(LayoutWriter, GoldenFile)
{
    TRenderSettings t;
    t.graphtype = gtAncestors;
    t.GenerationLimitAncestors = 7;
    t.CreateGenerationHeaders = true;
    // These options belong to the ancestors chart and differ from the defaults, so the stored file
    // shows them with real values.
    t.ImplexHandling = ihCutOff;
    TRenderContent *n = t.IndiContents->Add(std::make_unique<TRenderContent>("NAME", raCenter));
    n->basicfont->style = fsBold;
    t.IndiContents->AddNewline();
    TRenderContent *d = t.IndiContents->Add(std::make_unique<TRenderContent>("BIRT.DATE", raCenter));
    d->prefix = {true, "*", ""};
    d->conditionalfonts = std::make_unique<TConditionalRenderFonts>();
    TRenderFont red;
    red.color = 0x0000FF;
    d->conditionalfonts->Add("BIRT.YEAR<1800", std::make_unique<TRenderFont>(red));
    // This and the next item repeat the path of the item before but stand left, without prefix or
    // conditional font, so each needs a class of its own.
    t.IndiContents->Add(std::make_unique<TRenderContent>("BIRT.DATE", raLeft));
    t.IndiContents->Add(std::make_unique<TRenderContent>("BIRT.DATE", raLeft));
    // The third argument is filled with 100 equal bytes, so the result does not depend on real
    // data and stays the same on every run.
    const QByteArray bytes = save(t, false, QByteArray(100, 'p'));

    QFile f(zolt::test::fixture("layouts/golden.ZoltChartLayout"));
    // Setting this variable replaces the stored file with the current output. The test then
    // reports itself as skipped, so that a rewritten file is not taken for a passed comparison.
    if (qEnvironmentVariableIsSet("ZOLT_UPDATE_GOLDEN")) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        GTEST_SKIP() << "the golden file was written anew, not compared";
    }
    // The file is opened without the text flag, as the format uses CR LF line ends and the
    // comparison needs them untouched.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes, f.readAll());
    // Three items reduce to one class: the later ones are numbered.
    EXPECT_EQ(t.IndiContents->GetItem(2)->tmp_cssclass, "BIRTDATE");
    EXPECT_EQ(t.IndiContents->GetItem(3)->tmp_cssclass, "BIRTDATE2");
    EXPECT_EQ(t.IndiContents->GetItem(4)->tmp_cssclass, "BIRTDATE3");
}

// Many items of one info path get base, base2, base3 ... past names that other items
// took already, and saving them stays linear (the quadratic search took seconds).
TEST(LayoutWriter, ManyItemsOfOnePathGetTheirNumbersInOneTryEach)
{
    // Gives n items of path NAME plus one NAME3 in second place, so build(4) holds five items. The
    // odd one takes a name that the numbering would otherwise reach.
    auto build = [](int n) {
        auto t = std::make_unique<TRenderSettings>();
        t->graphtype = gtIndiList;
        t->IndiContents->Add(std::make_unique<TRenderContent>("NAME"));
        t->IndiContents->Add(std::make_unique<TRenderContent>("NAME3"));
        for (int i = 1; i < n; ++i) t->IndiContents->Add(std::make_unique<TRenderContent>("NAME"));
        return t;
    };
    auto small = build(4);
    // The class names are assigned while saving, so a save has to come before they are read.
    save(*small);
    QStringList classes;
    for (int i = 0; i < small->IndiContents->Count(); ++i) classes << small->IndiContents->GetItem(i)->tmp_cssclass;
    // The second NAME gets 2. The next one finds NAME3 taken and moves on to 4, and the last
    // continues from there with 5 instead of starting over at 2.
    EXPECT_EQ(classes.join(u','), "NAME,NAME3,NAME2,NAME4,NAME5");

    // 4,000 equal items take one name each, as 4,000 different ones do; the
    // quadratic search tried a hundred times more.
    auto tried = [&](bool equal) {
        auto t = std::make_unique<TRenderSettings>();
        t->graphtype = gtIndiList;
        // The different paths end in a letter, NAME0X, NAME1X and so on, so none of them can equal
        // a numbered name.
        for (int i = 0; i < 4000; ++i)
            t->IndiContents->Add(std::make_unique<TRenderContent>(equal ? QStringLiteral("NAME")
                                                                        : QStringLiteral("NAME%1X").arg(i)));
        // The return value is the number of names tried. Counting tries instead of measuring time
        // keeps the test independent of the machine's speed.
        const qint64 n = t->IndiContents->AssignCSSClasses();
        QSet<QString> seen;
        for (int i = 0; i < t->IndiContents->Count(); ++i) seen.insert(t->IndiContents->GetItem(i)->tmp_cssclass);
        // A low count alone would prove little: all 4000 items must also have ended up with
        // different names.
        EXPECT_EQ(seen.size(), 4000);
        return n;
    };
    EXPECT_EQ(tried(false), 4000);
    // The bound leaves room for tries that meet a taken name, but not for a search that begins
    // again at 2 for each item.
    EXPECT_LT(tried(true), 2 * 4000);
}

TEST(LayoutWriter, BookmarkModeAndOptionsByGraphType)
{
    TRenderSettings t;
    t.graphtype = gtAncestorsPage;
    t.Condition = "a<b";
    const QByteArray bm = save(t, true);
    EXPECT_TRUE(bm.startsWith("<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"));
    // The style element meant for the screen belongs to the full file form and is left out in
    // bookmark mode.
    EXPECT_FALSE(bm.contains("media=\"screen\""));
    EXPECT_TRUE(bm.contains("<span class=\"GenerationLimitPerPage\">0</span>"));
    EXPECT_TRUE(bm.contains("<span class=\"CreateFamilyFrames\">false</span>"));
    EXPECT_TRUE(bm.contains("<span class=\"Condition\">a&lt;b</span>"));
    // A chart type has no sort keys, so not even an empty sort element is written.
    EXPECT_FALSE(bm.contains("class=\"sort\""));
    QByteArray str;
    t.SaveToXMLstring(str, true);
    EXPECT_EQ(str, bm);

    // The same object is saved again under another type: the set of options is chosen at the time
    // of saving, from the type held then.
    t.graphtype = gtSources;
    const QByteArray list = save(t, true);
    // The primary sort list is always written, the secondary only when it has keys.
    EXPECT_TRUE(list.contains("<div class=\"sort\">\r\n</div>"));
    EXPECT_FALSE(list.contains("sort2"));
    EXPECT_FALSE(list.contains("GenerationLimit"));
    // The condition is still set in the object, but book types do not write it.
    t.graphtype = gtBookOfPersons;
    EXPECT_FALSE(save(t, true).contains("Condition"));
}

TEST(LayoutReader, BlocksLayeringLanguagesAndOptions)
{
    zolt::test::EnglishTexts english;
    TRenderSettings t;
    t.graphtype = gtAncestors;
    ASSERT_TRUE(t.LoadFromXML(doc(".indi { font-size:10pt; }",
                                  "<div class=\"layoutblock indi\"><span>NAME</span></div>"
                                  "<div class=\"layoutblock event\"><span>DATE</span></div>")));
    ASSERT_EQ(t.IndiContents->Count(), 1);
    EXPECT_EQ(t.IndiContents->GetItem(0)->basicfont->size, 10);
    // The document has no options, so the reader sets the default of 99, not the 0 of a fresh
    // object.
    EXPECT_EQ(t.GenerationLimitAncestors, 99);

    // Loaded on top of the first document. It mixes things that count with things to be passed
    // over: a block in another language, the options of another graph type together with the block
    // nested in them, a limit that is no number, a preview, and a paragraph that only has a
    // block's class.
    const QByteArray over = doc(
        ".indi { font-size:12pt; }",
        "<div class=\"layoutblock indi\"><span>FIRST</span></div>"
        "<div class=\"layoutblock indi\"><span>SECOND</span><br/><span>X</span></div>"
        "<div class=\"layoutblock indi2\" lang=\"de\"><span>GERMAN</span></div>"
        "<div class=\"layoutblock header\" lang=\"en\"><span>ENGLISH</span></div>"
        "<div class=\"options\" id=\"DescendantsTree\"><div class=\"layoutblock indi\"><span>NO</span></div>"
        "<span class=\"GenerationLimitAncestors\">3</span></div>"
        "<div class=\"options\" id=\"AncestorsTree\"><span class=\"GenerationLimitAncestors\">x7</span>"
        "<span class=\"CreateGenerationHeaders\">true</span><span class=\"ImplexHandling\">copy</span>"
        "<span class=\"Condition\">A&amp;lt;B</span><div class=\"layoutblock footer\"><span>F</span></div></div>"
        "<div class=\"preview\"><span>P</span></div><p class=\"indi\"><span>P</span></p>");
    ASSERT_TRUE(t.LoadFromXML(over));
    // The later element replaces the earlier one entirely; other blocks stay.
    ASSERT_EQ(t.IndiContents->Count(), 3);
    // Neither FIRST nor the NO from the descendants' options is left: the second element replaced
    // the first, and the options of another type are skipped whole.
    EXPECT_EQ(t.IndiContents->GetItem(0)->infostr, "SECOND");
    EXPECT_EQ(t.EventContents->GetItem(0)->infostr, "DATE");
    // The block is marked as German and the language is English, so it is not read.
    EXPECT_EQ(t.IndiContents2->Count(), 0);
    EXPECT_EQ(t.HeaderContents->GetItem(0)->infostr, "ENGLISH");
    EXPECT_EQ(t.FooterContents->GetItem(0)->infostr, "F");
    // The text x7 is not a number, so the limit goes to its default. The 3 belongs to the other
    // graph type and must not leak in.
    EXPECT_EQ(t.GenerationLimitAncestors, 99);
    EXPECT_TRUE(t.CreateGenerationHeaders);
    EXPECT_EQ(t.ImplexHandling, ihCopy);
    // Element texts are taken as the parser gives them: no second unescaping.
    EXPECT_EQ(t.Condition, "A&lt;B");

    // The same bytes are read again after the language changes: the choice between marked blocks
    // is made at load time, not when the document is written.
    LoadLanguageFile(lngGERMAN, {});
    ASSERT_TRUE(t.LoadFromXML(over));
    EXPECT_EQ(t.IndiContents2->GetItem(0)->infostr, "GERMAN");
    // Options reset on every load.
    ASSERT_TRUE(t.LoadFromXML(doc("", "")));
    EXPECT_FALSE(t.CreateGenerationHeaders);
    EXPECT_EQ(t.Condition, "");
    // Blocks behave differently from options: a document without them leaves the earlier blocks in
    // place, which is what makes layering of templates possible.
    EXPECT_EQ(t.IndiContents2->Count(), 1);
}

TEST(LayoutReader, GroupsGlueAlignmentAndItems)
{
    TRenderSettings t;
    // The define line names a condition, and a selector with that name in brackets styles only the
    // variant for it. For the loop class, the first rule gives the opening text, the second the
    // separator and the third the closing text.
    const QByteArray css =
        ".indi { -zolt-define:male \"SEX=&quot;M&quot;\"; }\n"
        ".indi[male] { border-width:0.3mm; }\n"
        ".indi .A { font-weight:bold; }\n"
        ".indi[male] .A { color:#0000FF; }\n"
        ".indi[undefined] .B { font-style:italic; }\n"
        ".indi .B:before { content:\"&lt;\"; font-family:\"Symbol\"; }\n"
        ".indi .C { display:inline-block; padding:3mm; }\n"
        ".indi .L:first-child:before { content:\"[\"; }\n"
        ".indi .L:not(first-child):before { content:\", \"; }\n"
        ".indi .L:last-child:after { content:\"]\"; }\n";
    // White space matters in this text: A and B touch, while a line break stands between B and C
    // and a space between the two event spans. An edit that adds or removes a blank changes which
    // items are glued.
    const QByteArray body =
        "<div class=\"layoutblock indi\" style=\"margin-top:4mm\">"
        "<div style=\"text-align:center\"><span class=\"A\">NAME</span><span class=\"B\">X</span>\n"
        "<span class=\"C\">Y</span><br style=\"-zolt-repeat:EVENTS[ALL]\"/><span></span><!-- c --><b>ignored</b>"
        "<div class=\"L\" style=\"-zolt-repeat:EVENTS[ALL];text-align:right\"><span>EVENTS[ALL].DATE</span> "
        "<span>EVENTS[ALL].PLAC</span></div><span>Z</span></div></div>";
    ASSERT_TRUE(t.LoadFromXML(doc(css, body)));
    const TRenderContents &b = *t.IndiContents;
    // The items are the three spans, the line break, the two event spans and Z. The empty span,
    // the comment and the b element give none.
    ASSERT_EQ(b.Count(), 7);
    const TRenderContent &a = *b.GetItem(0);
    EXPECT_TRUE(a.basicfont->Has(fsBold));
    ASSERT_TRUE(a.conditionalfonts);
    EXPECT_EQ(a.conditionalfonts->GetItem(0)->condition, "SEX=\"M\"");
    // Blue as text is 0000FF. In a colour value blue is the highest byte, hence FF0000.
    EXPECT_EQ(a.conditionalfonts->GetItem(0)->renderfont->color, 0xFF0000u);
    // The variant starts from the item's basic font, so the bold set without a condition is still
    // there.
    EXPECT_TRUE(a.conditionalfonts->GetItem(0)->renderfont->Has(fsBold));
    EXPECT_EQ(a.alignment, raCenter);
    EXPECT_FALSE(a.gluetoprevious);
    const TRenderContent &x = *b.GetItem(1);
    EXPECT_TRUE(x.gluetoprevious);
    // A flag that is not defined styles the basic font.
    EXPECT_TRUE(x.basicfont->Has(fsItalic));
    EXPECT_EQ(x.prefix, (TRenderPrefix{true, "<", "Symbol"}));
    EXPECT_FALSE(b.GetItem(2)->gluetoprevious);
    // The inline-block display with padding gives the item a frame of its own.
    ASSERT_TRUE(b.GetItem(2)->frame);
    EXPECT_EQ(b.GetItem(2)->frame->PaddingTop(), 3);
    // The repeat style on the br puts the loop path in front of the line break mark.
    EXPECT_EQ(b.GetItem(3)->infostr, "EVENTS[ALL].<NEWLINE>");
    EXPECT_EQ(b.GetItem(4)->alignment, raRight);
    EXPECT_FALSE(b.GetItem(5)->gluetoprevious);
    // The first item after a group glues to it; the group's alignment ends with it.
    EXPECT_TRUE(b.GetItem(6)->gluetoprevious);
    EXPECT_EQ(b.GetItem(6)->alignment, raCenter);
    // The loop's texts come from the class rules of the group, so they hold for each item in it,
    // here the second one.
    EXPECT_EQ(b.GetLoopStyle(5, 1), (TRenderLoopStyle{"[", ", ", "]"}));
    // The line break repeats over the same path but stands outside the group, so it is a separate
    // loop without texts.
    EXPECT_EQ(b.GetLoopStyle(3, 1), TRenderLoopStyle());
    ASSERT_TRUE(b.conditionalframes);
    EXPECT_TRUE(b.conditionalframes->GetItem(0)->renderframe->line);
    // The border was set for the male variant only and must not reach the basic frame.
    EXPECT_FALSE(b.basicframe->line);
    // The inline style applies to every frame.
    EXPECT_EQ(b.basicframe->MarginTop(), 4);
    EXPECT_EQ(b.conditionalframes->GetItem(0)->renderframe->MarginTop(), 4);
}

TEST(LayoutReader, WhatSeparatesSpans)
{
    const struct {
        const char *between;
        bool glued;
    } cases[] = {
        {"", true},
        {"\r\n  ", false},
        {" ", false},
        {"<br/>", false},
        {"<!-- note -->", true},
        {"x", true}, // other text neither separates nor shows
    };
    for (const auto &c : cases) {
        TRenderSettings t;
        ASSERT_TRUE(t.LoadFromXML(doc("", QByteArray("<div class=\"layoutblock indi\"><span>A</span>") + c.between +
                                             "<span>B</span></div>")));
        const TRenderContents &b = *t.IndiContents;
        // The last item is taken by count, because the br case puts a line break item between the
        // two spans and moves the second one to index 2.
        EXPECT_EQ(b.GetItem(b.Count() - 1)->gluetoprevious, c.glued) << c.between;
        // The first item has nothing before it to glue to, whatever follows.
        EXPECT_FALSE(b.GetItem(0)->gluetoprevious);
    }
}

TEST(LayoutReader, StyleElementsAndSortKeys)
{
    TRenderSettings t;
    t.graphtype = gtIndiList;
    // The two screen style elements must be ignored and the other two applied in order, so the
    // size comes from one and the colour from the other. Of the four sort spans, the empty one
    // gives no key.
    const QByteArray text =
        "<html><head><style media=\"screen\">.indi { font-size:30pt; }</style>"
        "<style>.indi { font-size:11pt; }</style><title/><style type=\"text/css\">.indi { color:#FF0000; }</style>"
        "<style media=\"screen\">.indi { font-size:40pt; }</style></head><body>"
        "<div class=\"options\" id=\"IndividualList\"><div class=\"sort\">\r\n"
        "  <span class=\"createsubheaders sortnullsfirst descending\">LAST&#9;NAME</span>\r\n"
        "  <span class=\"suppressnulls\"></span><span class=\"\">A&amp;lt;B</span>\r\n"
        "  <span class=\"createsubheader\">X</span></div></div>"
        "<div class=\"layoutblock indi\"><span>N</span></div></body></html>";
    ASSERT_TRUE(t.LoadFromXML(text));
    const TRenderFont &f = *t.IndiContents->GetItem(0)->basicfont;
    EXPECT_EQ(f.size, 11);
    EXPECT_EQ(f.color, 0x0000FFu);
    ASSERT_EQ(t.SortList->Count(), 3);
    const TSortEntry &k = *t.SortList->GetItem(0);
    // The character reference in the document is a tab, and tabs are removed from the path.
    EXPECT_EQ(k.infostr, "LASTNAME");
    EXPECT_FALSE(k.ascending);
    EXPECT_EQ(k.nullhandling, sortnullsfirst);
    EXPECT_EQ(k.subheadernum, 1);
    // The parser has already turned the escaped ampersand into a plain one. Resolving the rest
    // again would make it a less-than sign.
    EXPECT_EQ(t.SortList->GetItem(1)->infostr, "A&lt;B");
    // The last span uses the singular form of the class word, which is accepted like the plural
    // and numbered on from the first key.
    EXPECT_EQ(t.SortList->GetItem(2)->subheadernum, 2);
}

TEST(LayoutReader, BadInputFailsWithAReasonAndChangesNothing)
{
    TRenderSettings t;
    t.graphtype = gtAncestors;
    // Sets known content first, so that each refused document below can be shown to leave the item
    // and the option as they were.
    ASSERT_TRUE(t.LoadFromXML(doc("", "<div class=\"layoutblock indi\"><span>KEEP</span></div>"
                                      "<div class=\"options\" id=\"AncestorsTree\">"
                                      "<span class=\"GenerationLimitAncestors\">5</span></div>")));
    // The block starts with a proper item before the nesting goes too deep, so a reader that
    // filled the blocks while still parsing would leave NEW behind.
    QByteArray deep = "<div class=\"layoutblock indi\"><span>NEW</span>";
    for (int i = 0; i < 200; ++i)
        deep += "<div><i/><i/>";
    for (int i = 0; i < 200; ++i)
        deep += "</div>";
    deep += "</div>";
    // Two more kinds of excess: a style sheet with 4001 rules and a block with 10001 items. Both
    // are well-formed XML and must be refused for their amount.
    QByteArray rules, spans = "<div class=\"layoutblock indi\">";
    for (int i = 0; i < 4001; ++i)
        rules += ".x" + QByteArray::number(i) + " { }\n";
    for (int i = 0; i < 10001; ++i)
        spans += "<span>NEW</span>";
    spans += "</div>";
    // The first case lacks only the closing html tag, after a complete block. The last consists of
    // spaces, so the size message shows that the length is checked before the text is parsed.
    const struct {
        QByteArray text;
        const char *reason;
    } cases[] = {
        {"<html><body><div class=\"layoutblock indi\"><span>NEW</span></div></body>", "malformed"},
        {"", "malformed"},
        {doc("", deep), "nested"},
        {doc(rules, ""), "rules"},
        {doc("", spans), "too many"},
        {QByteArray(MaxTemplateBytes + 1, ' '), "16 MB"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(t.LoadFromXML(c.text, &error)) << c.reason;
        EXPECT_TRUE(error.contains(QLatin1StringView(c.reason))) << s(error);
        EXPECT_EQ(t.IndiContents->GetItem(0)->infostr, "KEEP");
        EXPECT_EQ(t.GenerationLimitAncestors, 5);
    }
    QString error;
    // A file that cannot be opened is reported like bad content, by false and a message.
    EXPECT_FALSE(t.LoadFromXMLFile("/nonexistent/x.ZoltChartLayout", &error));
    EXPECT_FALSE(error.isEmpty());
    // The document type is not processed: its entities stay unexpanded text.
    ASSERT_TRUE(t.LoadFromXML("<!DOCTYPE html [<!ENTITY e \"NEW\">]><html><body><div class=\"layoutblock indi\">"
                              "<span>&e;&#65;&lt;</span></div></body></html>"));
    // The character reference and the predefined entity are resolved; only the entity declared by
    // the document stays as written.
    EXPECT_EQ(t.IndiContents->GetItem(0)->infostr, "&e;A<");
    // Deep nesting inside the style element is walked without recursion.
    const QByteArray nested = "<html><head><style>" + QByteArray("<a>").repeated(200000) + ".indi { font-size:20pt; }" +
                              QByteArray("</a>").repeated(200000) + "</style></head><body>"
                              "<div class=\"layoutblock indi\"><span>N</span></div></body></html>";
    // The same kind of nesting is refused in the body at 200 levels but accepted here at 200000,
    // and the rule in the innermost element still takes effect.
    ASSERT_TRUE(t.LoadFromXML(nested));
    EXPECT_EQ(t.IndiContents->GetItem(0)->basicfont->size, 20);
}

TEST(LayoutReader, BuiltInTemplatesByNameOnly)
{
    zolt::test::EnglishTexts english;
    const struct {
        const char *name;
        // Names are matched without regard to case and use an underscore where the file has a dot.
        // Paths and plain file names are not looked up, so a name cannot reach other resources.
        bool found;
    } cases[] = {
        {"Standard_ZoltChartLayout", true},
        {"STANDARD_ZOLTREPORTLAYOUT", true},
        {"Standard", false},
        {":/layouts/Standard.ZoltChartLayout", false},
        {"../texts/en.txt", false},
        {":/layouts/../texts/en.txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuiltInLayoutData(c.name).has_value(), c.found) << c.name;
    TRenderSettings t;
    t.graphtype = gtAncestors;
    QString error;
    EXPECT_FALSE(t.LoadFromXMLResource("../texts/en.txt", &error));
    EXPECT_TRUE(error.contains("no built-in template"));
}

// Every graph type of a kind reads its Standard template, which gives each its
// person block and, for lists, sort keys.
TEST(LayoutReader, StandardTemplatesLoadForEveryGraphTypeOfTheirKind)
{
    zolt::test::EnglishTexts english;
    // The loop relies on the enumerators lying in one unbroken run from gtAncestors to
    // gtUserDefinedPage. A type added outside this run would not be tested.
    for (int i = gtAncestors; i <= gtUserDefinedPage; ++i) {
        const TGraphType type = TGraphType(i);
        SCOPED_TRACE(s(GraphTypeName(type)));
        TRenderSettings t;
        t.graphtype = type;
        QString error;
        // The template is picked by kind: charts read one, and all other types, books and lists
        // alike, read the other.
        ASSERT_TRUE(t.LoadFromXMLResource(IsChartGraphType(type) ? "Standard_ZoltChartLayout"
                                                                 : "Standard_ZoltReportLayout",
                                          &error))
            << s(error);
        EXPECT_GT(t.IndiContents->Count(), 0);
        // Written and read again, the template writes the same bytes.
        const QByteArray first = save(t);
        // A new object is used, since blocks missing from a document would otherwise keep what an
        // earlier load put there.
        TRenderSettings u;
        u.graphtype = type;
        ASSERT_TRUE(u.LoadFromXML(first, &error)) << s(error);
        EXPECT_EQ(save(u), first);
    }
}

} // namespace

namespace
{
std::unique_ptr<TRenderSettings> standard(TGraphType type)
{
    auto t = std::make_unique<TRenderSettings>();
    t->graphtype = type;
    // The check is not a fatal one, because gtest's ASSERT macros can only be used in functions
    // that return void. After a failed load the object is still returned, and the later checks run
    // on it.
    EXPECT_TRUE(t->LoadFromXMLResource(IsChartGraphType(type) ? "Standard_ZoltChartLayout" : "Standard_ZoltReportLayout"));
    return t;
}

// A plain line break appears as an empty text. It keeps its place in the list, so an index found
// here can be used with GetItem on the same block.
QStringList infos(const TRenderContents &b)
{
    QStringList l;
    for (int i = 0; i < b.Count(); ++i)
        l << b.GetItem(i)->infostr;
    return l;
}

TEST(StandardTemplates, HoldTheStandardScheme)
{
    zolt::test::EnglishTexts english;
    auto tree = standard(gtAncestors);
    const TRenderContents &indi = *tree->IndiContents;
    // The first four entries are the two names, each followed by a line break.
    EXPECT_EQ(infos(indi).mid(0, 4), QStringList({"FIRSTNAMES", "", "LASTNAME", ""}));
    EXPECT_EQ(indi.GetItem(0)->alignment, raCenter);
    EXPECT_EQ(indi.GetItem(0)->basicfont->name, "Arial");
    EXPECT_TRUE(indi.basicframe->line);
    EXPECT_TRUE(indi.basicframe->fill);
    EXPECT_EQ(indi.basicframe->fillcolor, 0xFFFFFFu);
    EXPECT_EQ(indi.basicframe->MarginLeft(), 3);
    EXPECT_EQ(indi.basicframe->MarginTop(), 2);
    EXPECT_FALSE(tree->MarriageContents->basicframe->line);
    EXPECT_FALSE(tree->MarriageContents->basicframe->fill);
    EXPECT_EQ(tree->HeaderContents->basicframe->fillcolor, 0xE0E0E0u);
    const TRenderFont &title = *tree->HeaderContents->GetItem(0)->basicfont;
    EXPECT_EQ(title.size, 18);
    EXPECT_TRUE(title.Has(fsBold));
    EXPECT_EQ(tree->FooterContents->Count(), 0);
    // In a colour value 0000FF is red, so these connectors stand out from the black ones checked
    // next.
    EXPECT_EQ(tree->ConnectorStyle->linecolorChildUnsecured, 0x0000FFu);
    EXPECT_EQ(tree->ConnectorStyle->linecolorMarried, 0u);
    EXPECT_EQ(tree->ConnectorStyle->linewidth, 2.0f);
    EXPECT_EQ(tree->ConnectorStyle->linkstyle, clHintedY);
    // The item is found by its path and not by a fixed number, so items added before it do not
    // break the test. A missing path would give index -1.
    const TRenderContent &text = *tree->EventContents->GetItem(infos(*tree->EventContents).indexOf("SOURCES[ALL].TEXT"));
    EXPECT_EQ(text.basicfont->name, "Times New Roman");
    EXPECT_TRUE(text.basicfont->Has(fsItalic));
    EXPECT_EQ(text.basicfont->size, 8);

    auto page = standard(gtAncestorsPage);
    // The page type reads the same chart template as the tree but gets left alignment and other
    // connectors, so the template's parts for single types must have been applied.
    EXPECT_EQ(page->IndiContents->GetItem(0)->alignment, raLeft);
    EXPECT_EQ(page->ConnectorStyle->linkstyle, clPerpendicularHFirst);

    auto list = standard(gtIndiList);
    EXPECT_EQ(infos(*list->IndiContents).mid(0, 2), QStringList({"LASTNAME", "FIRSTNAMES"}));
    EXPECT_FALSE(list->IndiContents->basicframe->line);
    EXPECT_EQ(list->SubHeaderContents->basicframe->PaddingTop(), 3);
    EXPECT_EQ(list->FooterContents->GetItem(0)->infostr, "PAGENO");
    EXPECT_EQ(list->FooterContents->GetItem(0)->alignment, raCenter);
    ASSERT_EQ(list->SortList->Count(), 5);
    EXPECT_TRUE(list->SortList->GetItem(0)->createsubheader);
    // The page number in the table of contents is the second item, right-aligned at a tab position
    // of 180.
    EXPECT_EQ(list->TOCcontents->GetItem(1)->alignment, raTabRight);
    EXPECT_EQ(list->TOCcontents->GetItem(1)->tabpos, 180.0f);

    auto descendants = standard(gtDescendantsList);
    EXPECT_EQ(descendants->IndiContents->GetItem(0)->infostr, "SARAGOSSA");
    EXPECT_FALSE(descendants->SortList->GetItem(0)->ascending);
    EXPECT_EQ(descendants->SortList->GetItem(0)->nullhandling, sortnullsfirst);

    auto familyBook = standard(gtFamilyGrouplist);
    // Persons and families share the indentation scheme of this type, but their left paddings
    // differ: 1 for persons and 5 for the family block.
    EXPECT_EQ(familyBook->IndiContents->basicframe->Indent, 5.0);
    EXPECT_EQ(familyBook->IndiContents->basicframe->PaddingLeft(), 1);
    EXPECT_EQ(familyBook->MarriageContents->basicframe->PaddingLeft(), 5);
    const TRenderContent &ref = *familyBook->IndiContents->GetItem(familyBook->IndiContents->Count() - 1);
    // Built from its code because the sign shown depends on the symbol font and not on the letter
    // that has this code elsewhere.
    EXPECT_EQ(ref.prefix, (TRenderPrefix{true, QString(QChar(0xD8)), "Wingdings"}));

    auto sheets = standard(gtIndiPages);
    EXPECT_EQ(sheets->IndiContents->basicframe->pagebreakbefore, pbbAlways);
    EXPECT_EQ(sheets->SubHeaderContents->GetItem(0)->infostr, "\"Parents\"");
    EXPECT_EQ(sheets->SubHeaderContents2->GetItem(1)->basicfont->size, 12);

    auto group = standard(gtIndividualGroupList);
    const TRenderContents &persons = *group->IndiContents;
    EXPECT_EQ(persons.GetItem(infos(persons).indexOf("PARENTS[ALL].HUSB.FIRSTNAMES"))->prefix.str, "Father: ");
    // The parents' lines are one loop.
    const int loop = infos(persons).indexOf("PARENTS[ALL].<NEWLINE>");
    // The item behind the line break must lie in the same loop, or the break would repeat apart
    // from the lines it belongs to.
    EXPECT_EQ(persons.GetItem(loop + 1)->LoopInfoStr(1), "PARENTS[ALL]");

    // The language is chosen while loading, so the templates are loaded anew after the switch; the
    // objects made before keep their English texts.
    LoadLanguageFile(lngGERMAN, {});
    auto german = standard(gtIndividualGroupList);
    const TRenderContents &personen = *german->IndiContents;
    EXPECT_EQ(personen.GetItem(infos(personen).indexOf("PARENTS[ALL].HUSB.FIRSTNAMES"))->prefix.str, "Vater: ");
    // This temporary object lives to the end of the full statement, so the pointer into its block
    // is still good when the comparison runs.
    EXPECT_EQ(standard(gtIndiPages)->SubHeaderContents->GetItem(0)->infostr, "\"Eltern\"");
    // Blocks the German texts do not touch are the generic ones.
    EXPECT_EQ(german->HeaderContents->GetItem(0)->infostr, "TITLE");
}
} // namespace
