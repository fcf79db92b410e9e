/*
 * Tests how a render template is filled from the old INI layouts, from the old built-in schemes
 * and from XML layouts. Most tests go through a small helper that sets the graph type, calls the
 * INI loader with or without a parsed file, and hands back the settings, whose items, frames,
 * fonts, sort keys and margins are then compared with expected values. Whole templates are
 * compared by their saved XML, and saved output is also loaded again to show that nothing is lost
 * on the way. The layout folder and the frame picture loader are shared program state, so tests
 * that change them put them back before they end. The last tests feed in oversized, NUL-bearing
 * and randomly damaged files.
 */
#include "templates/LayoutIni.h"

#include "common/EnglishTexts.h"
#include "common/TestData.h"

#include "model/ShellSettings.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

// Old INI layouts and the old built-in schemes.

namespace
{

// Google Test messages and SCOPED_TRACE strings are built from std::string here, as a QString can
// be neither joined to them with + nor streamed.
std::string s(const QString &q)
{
    return q.toStdString();
}

// The saved bytes stand for the whole template: two templates count as the same when this gives
// the same bytes, which spares a field-by-field comparison.
QByteArray save(TRenderSettings &t)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    t.SaveToXMLstream(b, true);
    return b.data();
}

// Keeps the item order and leaves nothing out, so a position in this list is also the index for
// GetItem; the tests use indexOf on it to find an item. Plain line breaks appear as empty strings.
QStringList infos(const TRenderContents &b)
{
    QStringList l;
    for (int i = 0; i < b.Count(); ++i)
        l << b.GetItem(i)->infostr;
    return l;
}

// The result is the name of the main section in the INI file, "Trees" for charts and "Lists" for
// the rest. The report's own section is named by GraphTypeName.
QString mainOf(TGraphType t)
{
    return IsChartGraphType(t) ? QStringLiteral("Trees") : QStringLiteral("Lists");
}

// With ini null the name picks a built-in scheme or a file in the layout folder; with ini given,
// the settings come from that parsed file. The graph type is set before loading, as it also
// chooses the two section names passed on. A failed load is reported but doesn't stop the test, so
// the caller still gets an object, which it owns.
std::unique_ptr<TRenderSettings> scheme(const QString &name, TGraphType t,
                                        const TLayoutIni *ini = nullptr)
{
    auto r = std::make_unique<TRenderSettings>();
    r->graphtype = t;
    QString error;
    EXPECT_TRUE(LoadFromIniFile(*r, name, mainOf(t), GraphTypeName(t), ini, &error)) << s(error);
    return r;
}

// The checks here are EXPECT because ASSERT returns without a value and so can't be used in a
// function that returns one. SetBytes gets the raw bytes, leaving the decoding of the old text to
// TLayoutIni.
TLayoutIni iniFixture(const char *name)
{
    QFile f(zolt::test::fixture(QStringLiteral("ini-layouts/") + QLatin1StringView(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    TLayoutIni ini;
    ini.SetBytes(f.readAll());
    return ini;
}

// The hand-written Standard layouts say in a few lines what the generated
// Standard V1.0 layouts (the Standard scheme) spell out: both read as the same
// template for every graph type in both languages. The generated files are the
// generator's output (LayoutGenTest), which reads each back as its scheme.
TEST(IniSchemes, TheWrittenStandardLayoutIsTheGeneratedOne)
{
    for (TLanguages lang : {lngENGLISH, lngGERMAN}) {
        zolt::test::EnglishTexts restore;
        LoadLanguageFile(lang, {});
        // Walks the enum by number with both ends included, so it relies on the graph types having
        // consecutive values. A type added after gtUserDefinedPage would not be covered until the
        // upper end is moved.
        for (int i = gtAncestors; i <= gtUserDefinedPage; ++i) {
            const TGraphType t = TGraphType(i);
            SCOPED_TRACE(s(GraphTypeName(t)) + " " + std::to_string(lang));
            // Completes the resource name: a chart compares Standard_ZoltChartLayout with
            // Standard_V1_0_ZoltChartLayout, a report the two names ending in _ZoltReportLayout.
            const QString kind =
                IsChartGraphType(t) ? QStringLiteral("_ZoltChartLayout") : QStringLiteral("_ZoltReportLayout");
            TRenderSettings written, generated;
            written.graphtype = generated.graphtype = t;
            QString error;
            ASSERT_TRUE(written.LoadFromXMLResource(QStringLiteral("Standard") + kind, &error)) << s(error);
            ASSERT_TRUE(generated.LoadFromXMLResource(QStringLiteral("Standard_V1_0") + kind, &error)) << s(error);
            // Compared as std::string so that a mismatch prints both XML texts in readable form.
            EXPECT_EQ(save(written).toStdString(), save(generated).toStdString());
        }
    }
}

// Holds two other chart layouts against the Standard scheme for the graph types from gtAncestors
// to gtAncestorsFan. Both must show the same items in the same order as Standard; what may differ
// is how the boxes look.
TEST(IniSchemes, CondensedAndQuadraAreStandardVariants)
{
    zolt::test::EnglishTexts english;
    for (int i = gtAncestors; i <= gtAncestorsFan; ++i) {
        const TGraphType t = TGraphType(i);
        SCOPED_TRACE(s(GraphTypeName(t)));
        auto standard = scheme("Standard", t);
        TRenderSettings condensed, quadra;
        condensed.graphtype = quadra.graphtype = t;
        QString error;
        ASSERT_TRUE(condensed.LoadFromXMLResource("Condensed_ZoltChartLayout", &error)) << s(error);
        ASSERT_TRUE(quadra.LoadFromXMLResource("Quadra_ZoltChartLayout", &error)) << s(error);
        EXPECT_EQ(infos(*condensed.IndiContents), infos(*standard->IndiContents));
        // Condensed is checked by relation, not by fixed numbers: a smaller font and a smaller top
        // margin than Standard. Changing Standard's sizes therefore can break this test too.
        EXPECT_LT(condensed.IndiContents->GetItem(0)->basicfont->size,
                  standard->IndiContents->GetItem(0)->basicfont->size);
        EXPECT_LT(condensed.IndiContents->basicframe->MarginTop(),
                  standard->IndiContents->basicframe->MarginTop());
        EXPECT_EQ(condensed.IndiContents->basicframe->PaddingLeft(), 0);
        // Quadra's person boxes are squares: width and height are both constant and equal, for the
        // first and the second person block alike. If one mode followed the text instead, equal
        // setup values would no longer give a square.
        for (const TRenderContents *b : {quadra.IndiContents.get(), quadra.IndiContents2.get()}) {
            EXPECT_EQ(b->basicframe->WidthMode, smConstant);
            EXPECT_EQ(b->basicframe->HeightMode, smConstant);
            EXPECT_EQ(b->basicframe->WidthSetup, b->basicframe->HeightSetup);
        }
        EXPECT_EQ(infos(*quadra.IndiContents), infos(*standard->IndiContents));
    }
}

// Per scheme and report kind: the person block's leading items, its frame, the
// connector lines and the spacings.
TEST(IniSchemes, FramesItemsConnectorsAndSpacings)
{
    zolt::test::EnglishTexts english;
    // The quotation marks belong to the info string: an item in quotes is literal text, while one
    // without them names a field.
    const QString sym1 = QStringLiteral("\"\u2619\u2767\"");
    // The rows below fill this struct by position, so a new field must be added at the same place
    // in each row. A field put between two numbers of similar type could otherwise shift values
    // without a compile error.
    struct Case {
        const char *scheme;
        TGraphType type;
        QStringList head; // the person block's first items
        bool line, fill;
        const char *picture;
        int padding;                    // of the person block
        // The side value is checked against both the left and the right margin.
        int top, bottom, side;          // person block margins
        float width, radius;            // connector
        // Each colour is checked twice: married also stands for the divorced line, childUnsecured
        // also for the unsecured marriage line.
        TColor married, childUnsecured; // connector colours
    };
    const Case cases[] = {
        {"Standard",
         gtAncestors,
         {"FIRSTNAMES", "", "LASTNAME", ""},
         true,
         true,
         "",
         1,
         2,
         2,
         3,
         2,
         1,
         0,
         0x0000FF},
        {"Standard",
         gtIndiList,
         {"LASTNAME", "FIRSTNAMES", "BIRT.\"*\""},
         false,
         false,
         "",
         1,
         2,
         2,
         3,
         2,
         1,
         0,
         0x0000FF},
        {"Color",
         gtAncestors,
         {"FIRSTNAMES", "", "LASTNAME"},
         false,
         false,
         "",
         1,
         2,
         2,
         3,
         2,
         1,
         0,
         0x0000FF},
        {"Color",
         gtAncestorsList,
         {"KEKULE", "FIRSTNAMES", "LASTNAME"},
         false,
         false,
         "",
         1,
         2,
         2,
         3,
         2,
         1,
         0,
         0x0000FF},
        {"Hamburg by Night",
         gtDescendants,
         {"FIRSTNAMES", ""},
         false,
         false,
         "",
         1,
         2,
         2,
         3,
         2,
         1,
         0xFFFFFF,
         0x0000FF},
        {"Hamburg by Night",
         gtDescendantsList,
         {"SARAGOSSA", "FIRSTNAMES"},
         false,
         false,
         "",
         1,
         2,
         2,
         3,
         2,
         1,
         0xFFFFFF,
         0x0000FF},
        {"Glow",
         gtAncestors,
         {"KEKULE", "", "FIRSTNAMES"},
         false,
         true,
         "*CFRAME05",
         7,
         4,
         5,
         3,
         8,
         3,
         0xC0C0C0,
         0x0000FF},
        {"Glow",
         gtDescendants,
         {"FIRSTNAMES", "", "LASTNAME"},
         false,
         true,
         "*CFRAME05",
         7,
         4,
         5,
         3,
         8,
         3,
         0xC0C0C0,
         0x0000FF},
        {"Pinned",
         gtFullFamily,
         {sym1, "", "FIRSTNAMES"},
         false,
         true,
         "*CFRAME07",
         3,
         2,
         2,
         3,
         2,
         1,
         0,
         0x0000FF},
        {"Tahiti",
         gtAncestors,
         {"PICTURES[1].PICTURE", "", "FIRSTNAMES"},
         false,
         true,
         "",
         1,
         2,
         2,
         3,
         4,
         0,
         0xFFFFFF,
         0x0000FF},
        {"Standard",
         gtAncestorsPage,
         {"FIRSTNAMES", "LASTNAME", "", "BIRT.\"*\""},
         true,
         true,
         "",
         1,
         2,
         2,
         3,
         2,
         1,
         0,
         0x0000FF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + s(GraphTypeName(c.type)));
        auto t = scheme(c.scheme, c.type);
        const TRenderContents &indi = *t->IndiContents;
        // Compares just as many leading items as the row lists. For {"FIRSTNAMES", ""} that is the
        // first two, and whatever follows them in the block is left open.
        EXPECT_EQ(infos(indi).mid(0, c.head.size()), c.head);
        const TRenderFrame &f = *indi.basicframe;
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(f.fill, c.fill);
        // A row with an empty picture name demands that the frame has no picture source at all.
        EXPECT_EQ(f.PicFile(), QString::fromLatin1(c.picture));
        EXPECT_EQ(f.PaddingLeft(), c.padding);
        EXPECT_EQ(f.MarginTop(), c.top);
        EXPECT_EQ(f.MarginBottom(), c.bottom);
        EXPECT_EQ(f.MarginLeft(), c.side);
        EXPECT_EQ(f.MarginRight(), c.side);
        const TRenderConnector &l = *t->ConnectorStyle;
        EXPECT_EQ(l.linewidth, c.width);
        EXPECT_EQ(l.lineradius, c.radius);
        EXPECT_EQ(l.linecolorMarried, c.married);
        EXPECT_EQ(l.linecolorDivorced, c.married);
        EXPECT_EQ(l.linecolorChildUnsecured, c.childUnsecured);
        EXPECT_EQ(l.linecolorMarriageUnsecured, c.childUnsecured);
        // The page report is the one row with another link style; the list reports carry the same
        // style as the charts, although they are lists.
        EXPECT_EQ(l.linkstyle, c.type == gtAncestorsPage ? clPerpendicularHFirst : clHintedY);
        EXPECT_EQ(t->LeftMargin, 10);
        EXPECT_EQ(t->BottomMargin, 10);
        EXPECT_EQ(t->GenerationLimitPerPage, 5);
        EXPECT_EQ(t->GenerationLimitAncestors, 99);
        // Wrapping the scheme name in a QByteArray makes == compare the text; two plain char
        // pointers would be compared by address.
        EXPECT_EQ(t->CreateGenerationHeaders, QByteArray(c.scheme) == "Pinned");
        // Conditional frames of the person blocks: line colours by sex.
        const bool conditional = !qstrcmp(c.scheme, "Glow") || !qstrcmp(c.scheme, "Pinned");
        // The list of conditional frames may be null, which counts as none. This is an ASSERT
        // because the lines below index into the list and would fail badly on a shorter one.
        ASSERT_EQ(indi.conditionalframes ? indi.conditionalframes->Count() : 0,
                  conditional ? 2 : 0);
        if (conditional) {
            EXPECT_EQ(indi.conditionalframes->GetItem(0)->condition, "SEX=\"M\"");
            // The frame for males must differ from the basic one in line colour, while the second
            // frame must still have the row's top margin: margins apply to the conditional frames
            // as well, not just to the basic frame.
            EXPECT_NE(indi.conditionalframes->GetItem(0)->renderframe->linecolor, f.linecolor);
            EXPECT_EQ(indi.conditionalframes->GetItem(1)->renderframe->MarginTop(), c.top);
        }
    }
    // Other blocks of the schemes.
    EXPECT_EQ(scheme("Hamburg by Night", gtAncestors)->BackgroundContents->basicframe->PicFile(),
              "*HAMBURGBYNIGHT");
    EXPECT_EQ(scheme("Hamburg by Night", gtAncestors)->FooterContents->basicframe->fillcolor, 0u);
    EXPECT_EQ(scheme("Color", gtIndiList)->HeaderContents->basicframe->fillcolor, 0xE0FFFFu);
    auto tahiti = scheme("Tahiti", gtAncestors);
    EXPECT_TRUE(tahiti->IndiContents->basicframe->gradient);
    EXPECT_EQ(tahiti->BackgroundContents->basicframe->gradientcolor, 0xD92F2Fu);
    // Item 0 of this block is the picture, as the Tahiti row above expects. It has a frame of its
    // own with a constant width of 40, and neither line nor fill, so that it adds no second box
    // inside the person's frame.
    const TRenderFrame &portrait = *tahiti->IndiContents->GetItem(0)->frame;
    EXPECT_EQ(portrait.WidthMode, smConstant);
    EXPECT_EQ(portrait.WidthSetup, 40);
    EXPECT_FALSE(portrait.line || portrait.fill);
    auto pinned = scheme("Pinned", gtAncestors);
    EXPECT_EQ(pinned->BackgroundContents->basicframe->fillcolor, 0xA0C8E1u);
    EXPECT_EQ(pinned->BackgroundContents->basicframe->PaddingTop(), 4);
    auto glow = scheme("Glow", gtAncestors);
    // Exact comparison of floats works here because 0.25 and 2.0 have exact binary forms; a value
    // such as 0.1 would need a matching float literal at least.
    EXPECT_EQ(glow->IndiContents->basicframe->shadowalpha, 0.25f);
    EXPECT_EQ(glow->IndiContents->basicframe->shadowxmm, 2.0f);
    EXPECT_EQ(glow->MarriageContents->basicframe->MarginTop(), 4);
    auto sheet = scheme("Standard", gtFamilyGrouplist);
    EXPECT_EQ(sheet->MarriageContents->basicframe->Indent, 10);
    EXPECT_EQ(sheet->MarriageContents->basicframe->PaddingLeft(), 5);
    EXPECT_EQ(sheet->IndiContents2->basicframe->Indent, 0);
}

// Looks up one item per row by block name and info string, then checks its default font and, where
// the scheme colours by sex, its first conditional font.
TEST(IniSchemes, ItemFonts)
{
    zolt::test::EnglishTexts english;
    struct Case {
        const char *scheme;
        TGraphType type;
        const char *block, *info;
        const char *face;
        int size;
        TColor color;
        bool bold, italic, upper;
        // clNone is the marker for "no conditional fonts expected", so a row can't ask for a
        // conditional font that has clNone as its colour.
        TColor male; // colour of the first conditional font; clNone for none
    };
    const QString sym1 = QStringLiteral("\"\u2619\u2767\"");
    const Case cases[] = {
        {"Standard", gtAncestors, "event", "SOURCES[ALL].TEXT", "Times New Roman", 8, 0, false,
         true, false, clNone},
        {"Standard", gtAncestors, "event", "NOTES[ALL].TEXT", "Arial", 8, 0, false, true, false,
         clNone},
        {"Standard", gtIndiList, "header", "TITLE", "Arial", 18, 0, true, false, false, clNone},
        {"Color", gtAncestors, "indi", "LASTNAME", "Arial", 9, 0, true, false, false, 0xA00000},
        {"Color", gtAncestors, "indi", "BIRT.DATE", "Arial", 8, 0, false, false, false, 0xA00000},
        {"Color", gtFamilyList, "partnership", "HUSB.LASTNAME", "Arial", 9, 0xA00000, true, false,
         false, clNone},
        {"Color", gtFamilyList, "partnership", "WIFE.FIRSTNAMES", "Arial", 9, 0x0000A0, false,
         false, false, clNone},
        {"Hamburg by Night", gtAncestors, "indi", "FIRSTNAMES", "Arial", 9, 0xFFFFFF, false, false,
         false, clNone},
        {"Hamburg by Night", gtIndiList, "header", "TITLE", "Arial", 18, 0, true, false, false,
         clNone},
        {"Glow", gtAncestors, "indi", "LASTNAME", "Tahoma", 12, 0, false, false, true, clNone},
        {"Glow", gtAncestors, "indi", "KEKULE", "Tahoma", 12, 0, false, false, false, clNone},
        {"Glow", gtAncestors, "header", "TITLE", "Tahoma", 18, 0, false, false, false, clNone},
        {"Pinned", gtAncestors, "indi", "FIRSTNAMES", "Monotype Corsiva", 9, 0, false, false, false,
         clNone},
        {"Tahiti", gtAncestors, "partnership", "MARR[ALL].DATE", "Arial", 9, 0xFFFFFF, false, false,
         false, clNone},
        {"Tahiti", gtAncestors, "indi", "FIRSTNAMES", "Arial", 9, 0, false, false, false, clNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + c.block + " " + c.info);
        auto t = scheme(c.scheme, c.type);
        const TRenderContents &b = *t->GetContentsbyName(c.block);
        // Takes the first item with this info string; a later item with the same text in the block
        // is not looked at. The check below keeps the -1 of a failed search from being used as an
        // index.
        const int i = infos(b).indexOf(QString::fromUtf8(c.info));
        ASSERT_GE(i, 0);
        const TRenderContent &item = *b.GetItem(i);
        const TRenderFont &f = *item.basicfont;
        EXPECT_EQ(f.name, c.face);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.color, c.color);
        EXPECT_EQ(f.Has(fsBold), c.bold);
        EXPECT_EQ(f.Has(fsItalic), c.italic);
        EXPECT_EQ(f.caseconversion == ccUpperCase, c.upper);
        if (c.male == clNone) {
            EXPECT_FALSE(item.conditionalfonts);
        } else {
            ASSERT_TRUE(item.conditionalfonts);
            // The default font in another colour.
            TRenderFont male;
            // Builds the expected font from the item's own default and changes the colour alone.
            // For LASTNAME in the Color scheme that is Arial 9 bold in 0xA00000, so a conditional
            // font that lost the bold style or the size fails here, not just one with a wrong
            // colour.
            male.Assign(f);
            male.color = c.male;
            EXPECT_FALSE(FontsDiffer(*item.conditionalfonts->GetItem(0)->renderfont, &male));
        }
    }
    // The symbol items of the pinned scheme use a font the system has.
    auto pinned = scheme("Pinned", gtAncestors);
    const TRenderContent &sym =
        *pinned->IndiContents->GetItem(infos(*pinned->IndiContents).indexOf(sym1));
    EXPECT_EQ(sym.basicfont->name, "DejaVu Sans");
    EXPECT_EQ(sym.basicfont->size, 12);
    ASSERT_TRUE(sym.conditionalfonts);
    // Index 1 is the second conditional font; the rows above look at index 0 alone.
    EXPECT_EQ(sym.conditionalfonts->GetItem(1)->renderfont->color, 0x000080u);
}

// Checks the sort keys a report gets when no file gives any. Each key is folded into one short
// string, so a single list comparison covers the number of keys, their order and their flags.
TEST(IniSchemes, DefaultSortKeys)
{
    zolt::test::EnglishTexts english;
    // Each key: info, then "s" creates a subheader, "d" descending, "0" nulls first, "x" suppresses
    // nulls.
    const struct {
        TGraphType type;
        // An empty list means that the report has no default sort keys, and is checked like the
        // others.
        QStringList keys;
    } cases[] = {
        {gtIndiList, {"LASTNAME s", "FIRSTNAMES", "BIRT.YEAR", "BIRT.MONTH", "BIRT.DAY"}},
        {gtFamilyList, {"HUSB.LASTNAME s", "WIFE.LASTNAME", "MARR.YEAR", "MARR.MONTH", "MARR.DAY"}},
        {gtMothersLineList, {"GENERATION sx", "KEKULE"}},
        {gtDescendantsList, {"GENERATION sd0", "HENRY_MODERN"}},
        {gtBirthdaylist, {"BIRT.MONTH sx", "BIRT.DAY"}},
        {gtLocations, {"NAME x"}},
        {gtTasks, {"TITLE x", "TEXT"}},
        {gtSources, {"ABBR x", "TITLE"}},
        {gtFamilyGrouplist,
         {"WIFE.LASTNAME", "HUSB.BIRT.YEAR", "HUSB.BIRT.MONTH", "HUSB.BIRT.DAY", "MARR.YEAR 0",
          "MARR.MONTH 0", "MARR.DAY 0", "WIFE.BIRT.YEAR", "WIFE.BIRT.MONTH", "WIFE.BIRT.DAY"}},
        {gtRelativesList, {"LASTNAME", "FIRSTNAME"}},
        {gtOccupationsList, {"TYPE sx"}},
        {gtCauseOfDeathList, {"CAUSE sx"}},
        {gtEvents, {"TYPE s"}},
        {gtAddressList, {}},
        {gtAncestors, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(s(GraphTypeName(c.type)));
        auto t = scheme("Color", c.type);
        QStringList got;
        for (int i = 0; i < t->SortList->Count(); ++i) {
            const TSortEntry &e = *t->SortList->GetItem(i);
            // The flags are put together in a fixed order, subheader, descending, then nulls, and
            // the expected strings must follow it. GENERATION with a subheader, descending and
            // nulls first gives "GENERATION sd0". A key with no flags stays bare, without a
            // trailing space.
            QString flags = QString(e.createsubheader ? "s" : "") + (e.ascending ? "" : "d") +
                            (e.nullhandling == sortnullsfirst  ? "0"
                             : e.nullhandling == suppressnulls ? "x"
                                                               : "");
            got << (flags.isEmpty() ? e.infostr : e.infostr + u' ' + flags);
        }
        EXPECT_EQ(got, c.keys);
        // The second sort list stays empty for each report type tested here.
        EXPECT_EQ(t->SortList2->Count(), 0);
    }
}

// Spot checks on the default items of blocks where a report type departs from the others, such as
// page breaks, fixed texts and blocks used for another purpose.
TEST(IniSchemes, DefaultBlocks)
{
    zolt::test::EnglishTexts english;
    auto tree = scheme("Standard", gtAncestors);
    // The event block holds LOCATION between DATE and AGENCY.
    EXPECT_EQ(infos(*tree->EventContents).mid(2, 3), QStringList({"DATE", "LOCATION", "AGENCY"}));
    EXPECT_EQ(tree->FooterContents->Count(), 0);
    EXPECT_EQ(tree->IndiContents->GetItem(0)->alignment, raCenter);
    auto pages = scheme("Standard", gtIndiPages);
    EXPECT_EQ(pages->IndiContents->basicframe->pagebreakbefore, pbbAlways);
    // On the individual pages this block holds the event items, so the search is for EVENTS[ALL]
    // and not for a marriage field.
    const TRenderContents &events = *pages->MarriageContents;
    EXPECT_EQ(events.GetItem(infos(events).indexOf("EVENTS[ALL].LOCATION"))->prefix.str, "in ");
    EXPECT_EQ(infos(*pages->SubHeaderContents4), QStringList({"TITLE"}));
    auto sheets = scheme("Standard", gtFamilyGroupSheets);
    EXPECT_EQ(infos(*sheets->SubHeaderContents4), QStringList({"\"Children\""}));
    EXPECT_EQ(sheets->SubHeaderContents->basicframe->pagebreakbefore, pbbAlways);
    auto birthdays = scheme("Standard", gtBirthdaylist);
    // The death date is bracketed by separate items: an opening text, the date and a closing text,
    // in this order. Losing or moving one of them would leave a stray bracket.
    EXPECT_EQ(infos(*birthdays->IndiContents),
              QStringList({"BIRT.DATE", "FIRSTNAMES", "LASTNAME", "DEAT.\"( †\"", "DEAT.DATE",
                           "DEAT.\")\""}));
    auto users = scheme("Standard", gtUserDefinedPage);
    EXPECT_EQ(infos(*users->UserDefinedContents), QStringList({"TITLE", "\"test\""}));
    EXPECT_EQ(infos(*users->SourceContents),
              QStringList({"ABBR", "", "TITLE", "", "AUTHOR", "", "PUBLICATION"}));
    // A layout that is no scheme and has no file: the defaults, with its own touches.
    QString error;
    TRenderSettings black;
    black.graphtype = gtAncestors;
    // The layout folder is shared by all tests in the process. It points to a folder that doesn't
    // exist while this layout loads, so a file of the same name on the machine can't replace the
    // defaults. The load is checked with EXPECT, not ASSERT, so the line that restores the folder
    // is reached even when it fails.
    const QString folder = UserLayoutDir;
    UserLayoutDir = QStringLiteral("/nonexistent-layouts");
    EXPECT_TRUE(LoadFromIniFile(black, "Back in Black", "Trees", "AncestorsTree", nullptr, &error))
        << s(error);
    UserLayoutDir = folder;
    // Items 4 and 5 are the occupation and a line break after it, which set this layout apart from
    // the plain defaults.
    EXPECT_EQ(infos(*black.IndiContents).mid(4, 2), QStringList({"OCCU[ALL].TYPE", ""}));
}

TEST(IniFile, TreesReportByReport)
{
    zolt::test::EnglishTexts english;
    // Parsed once and then passed to three loads below, which shows that one file can serve
    // several reports.
    const TLayoutIni ini = iniFixture("Trees.layout");
    auto t = scheme("Trees", gtAncestors, &ini);
    const TRenderContents &indi = *t->IndiContents;
    // An ASSERT because the checks below use fixed indexes up to 6. The list constructor sits in
    // its own parentheses, without which the preprocessor would split the braces at the commas.
    ASSERT_EQ(infos(indi),
              QStringList({"PICTURES[1].PICTURE", "", "FIRSTNAMES", "LASTNAME",
                           "=IF(SEX=\"M\",\"Mr\",\"Ms\")", "DEAT.\"†\"", "MARR[ALL].<NEWLINE>"}));
    EXPECT_TRUE(indi.GetItem(1)->newline);
    // An info string ending in <NEWLINE> makes a line break too, just like the empty one at index
    // 1, but keeps its text.
    EXPECT_TRUE(indi.GetItem(6)->newline);
    EXPECT_EQ(indi.GetItem(4)->alignment, raCenter);
    EXPECT_EQ(indi.GetItem(3)->alignment, raLeft);

    // Three frames: male, female, basic.
    ASSERT_TRUE(indi.conditionalframes);
    ASSERT_EQ(indi.conditionalframes->Count(), 2);
    const TRenderFrame &male = *indi.conditionalframes->GetItem(0)->renderframe;
    EXPECT_EQ(indi.conditionalframes->GetItem(1)->condition, "SEX=\"F\"");
    EXPECT_EQ(male.linecolor, 0xFF0000u);
    EXPECT_EQ(male.fillcolor, 0xFFE0E0u);
    // The male frame has a top padding of 1 and the basic frame 3: each of the three frames keeps
    // its own padding.
    EXPECT_EQ(male.PaddingTop(), 1);
    EXPECT_EQ(indi.conditionalframes->GetItem(1)->renderframe->linecolor, 0x0000FFu);
    const TRenderFrame &basic = *indi.basicframe;
    EXPECT_EQ(basic.PaddingTop(), 3);
    EXPECT_EQ(basic.PaddingLeft(), 4);
    EXPECT_EQ(basic.PaddingBottom(), 0);
    // The line is switched off but its width of 5 is still read and kept.
    EXPECT_FALSE(basic.line);
    EXPECT_EQ(basic.linewidth, 5);
    EXPECT_TRUE(basic.gradient);
    EXPECT_EQ(basic.gradientcolor, 0xC0C0C0u);
    EXPECT_EQ(basic.gradientangle, 90);
    EXPECT_TRUE(basic.shadow);
    EXPECT_EQ(basic.shadowxmm, 1.5f);
    EXPECT_EQ(basic.shadowymm, 1.0f);
    EXPECT_EQ(basic.shadowalpha, 0.5f);
    EXPECT_FALSE(indi.conditionalframes->GetItem(0)->renderframe->shadow);

    // Old frame pictures.
    const TRenderFrame &fam = *t->MarriageContents->basicframe;
    EXPECT_EQ(fam.PicFile(), "*CFRAME06");
    // The two frames end up differently. This one keeps a picture that is coloured in and filled,
    // with no line drawn; the header below has no picture and is drawn with a plain line and fill.
    EXPECT_TRUE(fam.picture && fam.colorize && fam.fill);
    EXPECT_FALSE(fam.line);
    EXPECT_EQ(fam.fillcolor, 0xF0F0F0u);
    EXPECT_EQ(fam.linecolor, 0x00FFFFu);
    const TRenderFrame &head = *t->HeaderContents->basicframe;
    EXPECT_FALSE(head.picture || head.colorize);
    EXPECT_TRUE(head.line && head.fill);
    EXPECT_EQ(head.fillcolor, 0xF7F7F7u);
    EXPECT_EQ(head.linecolor, 0u);

    // One to three fonts.
    const TRenderContent &first = *indi.GetItem(2);
    EXPECT_EQ(first.basicfont->name, "Verdana");
    EXPECT_EQ(first.basicfont->size, 10);
    EXPECT_TRUE(first.basicfont->Has(fsBold));
    ASSERT_TRUE(first.conditionalfonts);
    // Three fonts in the file become one default and two conditional fonts; LASTNAME below has two
    // and so gets a single conditional one.
    ASSERT_EQ(first.conditionalfonts->Count(), 2);
    EXPECT_EQ(first.conditionalfonts->GetItem(0)->condition, "SEX=\"M\"");
    EXPECT_EQ(first.conditionalfonts->GetItem(0)->renderfont->color, 0x800000u);
    EXPECT_EQ(first.conditionalfonts->GetItem(1)->renderfont->color, 0x000080u);
    const TRenderContent &last = *indi.GetItem(3);
    EXPECT_TRUE(last.basicfont->Has(fsItalic));
    ASSERT_TRUE(last.conditionalfonts);
    ASSERT_EQ(last.conditionalfonts->Count(), 1);
    EXPECT_EQ(last.conditionalfonts->GetItem(0)->renderfont->caseconversion, ccUpperCase);
    // A key with a character beyond ASCII, from a Windows-1252 file.
    EXPECT_EQ(indi.GetItem(5)->basicfont->name, "Times New Roman");
    // The dagger is byte 0x86 in Windows-1252 but several bytes in UTF-8. Had the key been decoded
    // differently from the item's info string, the style wouldn't be found and the size would not
    // be 11.
    EXPECT_EQ(indi.GetItem(5)->basicfont->size, 11);
    EXPECT_FALSE(indi.GetItem(5)->conditionalfonts);
    // An escaped info string: its style is keyed by the escaped form.
    const TRenderContent &expr = *indi.GetItem(4);
    EXPECT_EQ(expr.basicfont->name, "Courier New");
    EXPECT_EQ(expr.prefix, (TRenderPrefix{true, "( ", ""}));
    EXPECT_EQ(expr.postfix, (TRenderPrefix{true, " )", "Symbol"}));
    // An item's own frame has a constant size.
    const TRenderFrame &own = *indi.GetItem(0)->frame;
    EXPECT_EQ(own.WidthMode, smConstant);
    EXPECT_EQ(own.WidthSetup, 30);
    EXPECT_EQ(own.HeightSetup, 20);
    EXPECT_EQ(own.PicFile(), "*CFRAME01");
    // Items without style keys keep the plain font; the file's main section drops the scheme's.
    EXPECT_EQ(indi.GetItem(6)->basicfont->name, "Arial");

    // A first item without a count: an empty block. Blocks the report does not name: empty too.
    EXPECT_EQ(t->IndiContents2->Count(), 0);
    // This block has no items in the ancestors report, yet its frame was read above. Items belong
    // to one report, while frames and fonts are shared by the whole file.
    EXPECT_EQ(t->MarriageContents->Count(), 0);
    EXPECT_EQ(t->HeaderContents->Count(), 0);

    // Main section values and options.
    EXPECT_EQ(t->GenerationLimitPerPage, 4);
    EXPECT_EQ(t->GenerationLimitAncestors, 7);
    EXPECT_EQ(t->GenerationLimitDescendants, 8);
    EXPECT_TRUE(t->CreateGenerationHeaders);
    EXPECT_TRUE(t->IncludeGeneration0Siblings);
    EXPECT_FALSE(t->CreateFamilyFrames);
    // The block margins come from the main section and reach the basic and the conditional frames
    // alike, as the male frame's left margin shows.
    EXPECT_EQ(basic.MarginBottom(), 5);
    EXPECT_EQ(basic.MarginTop(), 8);
    EXPECT_EQ(male.MarginLeft(), 4);
    EXPECT_EQ(fam.MarginTop(), 6);
    EXPECT_EQ(fam.MarginBottom(), 7);
    EXPECT_EQ(fam.MarginLeft(), 1);
    EXPECT_EQ(fam.MarginRight(), 2);
    const TRenderConnector &c = *t->ConnectorStyle;
    EXPECT_EQ(c.linewidth, 3);
    EXPECT_EQ(c.lineradius, 2);
    EXPECT_EQ(c.linecolorMarried, 0x332211u);
    EXPECT_EQ(c.linecolorMarriageUnsecured, 0x00FF00u);
    EXPECT_EQ(c.linecolorChildUnsecured, 0x0000FFu);
    // In the built-in schemes the divorced colour equals the married one. Here it stays 0 although
    // married is 0x332211, so the one is not derived from the other.
    EXPECT_EQ(c.linecolorDivorced, 0u);
    // A sort count of 0 empties the keys.
    EXPECT_EQ(t->SortList->Count(), 0);

    // Another report of the same file: its own items, the shared styles.
    auto d = scheme("Trees", gtDescendants, &ini);
    EXPECT_EQ(infos(*d->MarriageContents), QStringList({"MARR[ALL].DATE"}));
    EXPECT_EQ(d->MarriageContents->basicframe->PicFile(), "*CFRAME06");
    // This option was on for the ancestors report of the same file, so it is held per report.
    EXPECT_FALSE(d->CreateGenerationHeaders);
    // A report the file lacks: default items, with the file's styles.
    auto fan = scheme("Trees", gtAncestorsFan, &ini);
    EXPECT_EQ(infos(*fan->IndiContents).mid(0, 3), QStringList({"FIRSTNAMES", "", "LASTNAME"}));
    EXPECT_EQ(fan->IndiContents->GetItem(0)->basicfont->name, "Verdana");
}

TEST(IniFile, ListsReportByReport)
{
    zolt::test::EnglishTexts english;
    const TLayoutIni ini = iniFixture("Lists.layout");
    // Replaces the picture loader for the whole process, so that no real image is needed: one name
    // throws, as a broken file would, and other names give an empty picture. The import must catch
    // the exception and carry on.
    SetFramePictureLoader([](const QString &source) -> std::unique_ptr<TFramePicture> {
        if (source == u"damaged.png") throw std::runtime_error("damaged picture");
        return std::make_unique<TFramePicture>();
    });
    auto t = scheme("Lists", gtIndiList, &ini);
    // Reset directly after the load and before the first ASSERT, so a failing check can't leave
    // this loader in place for later tests.
    SetFramePictureLoader({});
    EXPECT_EQ(infos(*t->IndiContents), QStringList({"LASTNAME", "BIRT.DATE", "\"Born\""}));
    EXPECT_EQ(t->IndiContents->GetItem(1)->alignment, raLeft);
    // A size that is no number takes its default.
    EXPECT_EQ(t->IndiContents->GetItem(1)->basicfont->size, 9);
    // A padding that is no number takes its default; the rest of the frame is read.
    const TRenderFrame &head = *t->HeaderContents->basicframe;
    EXPECT_EQ(head.PaddingTop(), 0);
    EXPECT_EQ(head.PaddingBottom(), 2);
    EXPECT_TRUE(head.fill);
    EXPECT_EQ(head.fillcolor, 0xE0FFFFu);
    // A picture that cannot be set: no picture, its source kept.
    const TRenderFrame &source = *t->SourceContents->basicframe;
    EXPECT_FALSE(source.picture);
    EXPECT_EQ(source.PicFile(), "damaged.png");
    // Sort keys: the empty one skipped, subheaders numbered in order.
    ASSERT_EQ(t->SortList->Count(), 2);
    const TSortEntry &a = *t->SortList->GetItem(0), &b = *t->SortList->GetItem(1);
    EXPECT_EQ(a.infostr, "LASTNAME");
    EXPECT_FALSE(a.ascending);
    EXPECT_EQ(a.nullhandling, suppressnulls);
    // Numbers count from 1 and go to the keys that create a subheader, in list order; the skipped
    // empty key doesn't use one up.
    EXPECT_EQ(a.subheadernum, 1);
    EXPECT_EQ(b.infostr, "BIRT.YEAR");
    EXPECT_TRUE(b.ascending);
    EXPECT_EQ(b.nullhandling, sortnullsfirst);
    EXPECT_EQ(b.subheadernum, 2);
    EXPECT_TRUE(t->CreateFamilyFrames);
    // Spacings and limits from a main section without those keys: the file defaults.
    EXPECT_EQ(t->IndiContents->basicframe->MarginTop(), 3);
    EXPECT_EQ(t->IndiContents->basicframe->MarginBottom(), 2);
    EXPECT_EQ(t->GenerationLimitAncestors, 99);

    // A report without count keys: empty blocks, the default sort keys.
    auto f = scheme("Lists", gtFamilyList, &ini);
    EXPECT_EQ(f->IndiContents->Count(), 0);
    EXPECT_EQ(f->MarriageContents->Count(), 0);
    // The five default keys of the family list, from HUSB.LASTNAME to MARR.DAY. A missing count
    // thus keeps the defaults, whereas a count of 0, as in the Trees file, empties the list.
    EXPECT_EQ(f->SortList->Count(), 5);
    EXPECT_FALSE(f->CreateFamilyFrames);
}

// Imports a report, saves it, loads the result and saves it again. Both saved texts must be
// identical, so nothing the writer puts out is lost or changed by the reader.
TEST(IniFile, ReportsReadBackFromTheTemplateFormat)
{
    zolt::test::EnglishTexts english;
    for (const char *file : {"Trees.layout", "Lists.layout"}) {
        const TLayoutIni ini = iniFixture(file);
        for (TGraphType type : {gtAncestors, gtDescendants, gtIndiList, gtFamilyList}) {
            // Leaves out the pairs that don't belong together: chart reports are read from
            // Trees.layout, the list reports from Lists.layout.
            if (IsChartGraphType(type) != (QByteArray(file) == "Trees.layout")) continue;
            SCOPED_TRACE(std::string(file) + " " + s(GraphTypeName(type)));
            // Cuts off the seven characters of ".layout", so "Trees.layout" gives the name
            // "Trees".
            auto t = scheme(QString::fromLatin1(file).chopped(7), type, &ini);
            const QByteArray written = save(*t);
            TRenderSettings back;
            back.graphtype = type;
            QString error;
            ASSERT_TRUE(back.LoadFromXML(written, &error)) << s(error);
            EXPECT_EQ(save(back).toStdString(), written.toStdString());
            // Compares with the imported settings and not with the saved text. An item lost in the
            // first save would be missing from both texts, and their comparison alone wouldn't
            // notice.
            EXPECT_EQ(infos(*back.IndiContents), infos(*t->IndiContents));
        }
    }
}

TEST(IniFile, NamesSizesAndCounts)
{
    zolt::test::EnglishTexts english;
    const QString folder = UserLayoutDir;
    QTemporaryDir dir;
    UserLayoutDir = dir.path();
    // Passes no parsed file, so the name has to be resolved in the layout folder, which is the
    // part under test here.
    auto load = [](const QString &name, QString *error) {
        TRenderSettings t;
        t.graphtype = gtAncestors;
        return LoadFromIniFile(t, name, "Trees", "AncestorsTree", nullptr, error);
    };
    // A name is a file name in the layout folder, never a path.
    for (const char *bad : {"../Trees", "a/b", "a\\b", ".."}) {
        QString error;
        EXPECT_FALSE(load(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty());
    }
    // A file in the layout folder is read; a missing one gives the defaults.
    QFile::copy(zolt::test::fixture("ini-layouts/Trees.layout"), dir.filePath("Mine.layout"));
    TRenderSettings mine;
    mine.graphtype = gtAncestors;
    EXPECT_TRUE(LoadFromIniFile(mine, "Mine", "Trees", "AncestorsTree", nullptr));
    // The same seven items that the Trees test lists one by one, which proves that the copied file
    // was read and not the defaults.
    EXPECT_EQ(mine.IndiContents->Count(), 7);
    QString error;
    EXPECT_TRUE(load("Missing", &error));
    // Too large: refused before reading.
    {
        QFile big(dir.filePath("Big.layout"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.resize(MaxIniLayoutBytes + 1);
    }
    EXPECT_FALSE(load("Big", &error));
    EXPECT_TRUE(error.contains("8 MB")) << s(error);
    UserLayoutDir = folder;

    // Counts from the file are clamped.
    TLayoutIni huge;
    // 2000000000 still fits into a signed 32-bit integer, so it is read as a valid number and has
    // to be cut down by the clamp, not by a failed conversion.
    huge.SetBytes("[Lists]\r\n[IndividualList]\r\nindi.count=2000000000\r\nsort.count="
                  "2000000000\r\nsort.1.info=NAME\r\n");
    TRenderSettings t;
    t.graphtype = gtIndiList;
    EXPECT_TRUE(LoadFromIniFile(t, "Huge", "Lists", "IndividualList", &huge));
    EXPECT_EQ(t.IndiContents->Count(), MaxIniLayoutCount);
    // Item entries are made up to the limit even without keys of their own, but sort entries with
    // an empty info string are skipped, so the one named key is left.
    EXPECT_EQ(t.SortList->Count(), 1);
}

// A NUL byte in an item's text is dropped on import, so the saved template loads.
TEST(IniFile, NulInAnItemTextIsDropped)
{
    zolt::test::EnglishTexts english;
    QFile f(zolt::test::fixture(QStringLiteral("ini-layouts/Trees.layout")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray data = f.readAll();
    const QByteArray clean = "prefix.text=\"( \"";
    // Without this check a changed fixture would make the replacement do nothing, and the test
    // would pass without any NUL in the data.
    ASSERT_TRUE(data.contains(clean));
    // The length has to be given, as a QByteArray made from a plain C string would end at the NUL.
    // It counts 12 characters for the key with its equals sign, the opening quote, the bracket,
    // the two control bytes, the space and the closing quote: 18.
    data.replace(clean, QByteArray("prefix.text=\"(\0\x01 \"", 18));
    TLayoutIni ini;
    ini.SetBytes(data);
    TRenderSettings t;
    t.graphtype = gtAncestors;
    ASSERT_TRUE(LoadFromIniFile(t, "Nul", "Trees", "AncestorsTree", &ini));
    const QByteArray written = save(t);
    EXPECT_FALSE(written.contains('\0'));
    // The bracket and the space are next to each other again, so the byte 0x01 between them was
    // dropped together with the NUL.
    EXPECT_TRUE(written.contains("( ")) << written.constData();
    TRenderSettings back;
    back.graphtype = gtAncestors;
    QString error;
    EXPECT_TRUE(back.LoadFromXML(written, &error)) << s(error);
    EXPECT_EQ(save(back), written);
}

// Damaged copies of the fixtures: every report reads without a crash or hang.
TEST(IniFile, DamagedFilesRead)
{
    zolt::test::EnglishTexts english;
    // The fixed seed makes a build produce the same damage on each run, so a failing round can be
    // repeated. The generator is shared by both files: to reach a round of Lists.layout, the
    // rounds of Trees.layout must run first.
    std::mt19937 rng(4711);
    // Characters with a meaning in the file format, and bytes that are awkward to decode. It must
    // stay an array: sizeof then counts past the NUL inside it, and the - 1 below leaves out the
    // terminating one.
    const char pieces[] = "=\"\\[]\r\n.e0x-\x86 \0\x01\x1f";
    for (const char *file : {"Trees.layout", "Lists.layout"}) {
        QFile f(zolt::test::fixture(QStringLiteral("ini-layouts/") + QLatin1StringView(file)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        const bool trees = QByteArray(file) == "Trees.layout";
        for (int round = 0; round < 1500; ++round) {
            QByteArray data = original;
            // One to six edits per round; the starting value is drawn once.
            for (int e = 1 + int(rng() % 6); e > 0; --e) {
                // The + 1 allows a position just behind the last byte, so text can also be
                // appended, and it keeps the divisor from being zero when the data is empty.
                const qsizetype pos = qsizetype(rng() % quint32(data.size() + 1));
                switch (rng() % 3) {
                case 0:
                    data.insert(pos, pieces[rng() % (sizeof pieces - 1)]);
                    break;
                case 1:
                    // Removes one to eight bytes. Near the end QByteArray removes what is there,
                    // and nothing when the position is the end itself.
                    data.remove(pos, 1 + qsizetype(rng() % 8));
                    break;
                default:
                    // A number of either sign with up to ten digits, which may exceed a 32-bit
                    // integer. Landing in a count, size or colour, it tests the range handling
                    // there.
                    data.insert(pos, QByteArray::number(qint64(rng()) * (rng() % 2 ? 1 : -1)));
                    break;
                }
            }
            TLayoutIni ini;
            ini.SetBytes(data);
            // Odd and even rounds alternate between two reports of the same file, so both get 750
            // of the 1500 rounds.
            const TGraphType type = trees ? (round % 2 ? gtAncestors : gtDescendants)
                                          : (round % 2 ? gtIndiList : gtFamilyList);
            TRenderSettings t;
            t.graphtype = type;
            // The load must succeed however the text is damaged: unreadable values have to fall
            // back or be dropped instead of failing the whole import.
            ASSERT_TRUE(LoadFromIniFile(t, "Damaged", trees ? "Trees" : "Lists",
                                        GraphTypeName(type), &ini));
            // What it saves loads again.
            const QByteArray written = save(t);
            TRenderSettings back;
            back.graphtype = type;
            QString error;
            ASSERT_TRUE(back.LoadFromXML(written, &error)) << s(error) << " in round " << round;
        }
    }
}
} // namespace
