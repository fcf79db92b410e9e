/*
 * Checks template objects in memory, without reading or writing template text. Most tests build a
 * settings object or a block, change it through the pointers its parts hand out, and compare
 * values or object identity. Choices that depend on a record go through a small fake box that
 * answers conditions from a table. Lifetime checks take the live instance count at the start and
 * compare differences, so objects living elsewhere do not disturb them.
 */
#include "templates/Layout.h"

#include "common/EnglishTexts.h"
#include "model/GEDCOMclassesRep.h"

#include <QMap>
#include <gtest/gtest.h>

// Graph types, templates, blocks, items, loop styles and sort keys as objects.

namespace
{

// A box whose record answers names from a table.
class FakeRep : public TRep
{
public:
    // The base gets null for all four arguments, so whatever a condition asks is answered from the
    // table and not from a record.
    explicit FakeRep(QMap<QString, QString> values) : TRep(nullptr, nullptr, nullptr, nullptr), values(std::move(values)) {}
    // QMap::value gives an empty text for a name that is not in the table, so an unknown name
    // reads as empty and not as an error.
    QString GetInfo(const QString &info, TRepList *) override { return values.value(info); }
    int GetInfoCount(const QString &) override { return 0; }
    void PerformMethod(TParserTree *) override {}
    QMap<QString, QString> values;
};

TEST(GraphTypes, NamesKindsAndTexts)
{
    // The captions expected below are English wording, so this object is created before the first
    // text is asked for.
    zolt::test::EnglishTexts english;
    EXPECT_EQ(GraphTypeName(gtAncestors), "AncestorsTree");
    EXPECT_EQ(GraphTypeName(gtUserDefinedPage), "WhitePage");
    // The name is written with a capital L in List while the enumerator has a small one, so names
    // cannot be derived from the enumerators' spelling.
    EXPECT_EQ(GraphTypeByName("FamilyGroupList"), gtFamilyGrouplist);
    // Names are compared with case.
    EXPECT_FALSE(GraphTypeByName("familygrouplist").has_value());
    // An empty name gives no value at all. It does not fall back to gtNone.
    EXPECT_FALSE(GraphTypeByName("").has_value());
    // Value 0 is left out of the round trip. From 1 up, each type needs a name of its own: a
    // shared name would come back as the other type, an empty one as no value.
    for (int i = 1; i < GraphTypeCount; ++i)
        EXPECT_EQ(GraphTypeByName(GraphTypeName(TGraphType(i))), TGraphType(i));
    EXPECT_TRUE(IsChartGraphType(gtAncestorsFan));
    EXPECT_FALSE(IsChartGraphType(gtAncestorsList));
    // The user-defined page counts as a list type, although its name, WhitePage, does not suggest
    // it.
    EXPECT_TRUE(IsListGraphType(gtUserDefinedPage));
    EXPECT_TRUE(IsBookGraphType(gtBookOfPersons));
    // The ampersand belongs to the text: Qt takes it as the mark of the shortcut letter in menus
    // and labels.
    EXPECT_EQ(GraphTypeText(gtAncestors), "&Ancestors");
    EXPECT_EQ(GraphTypeText(gtRelativesList), "");
    // The fan's text id is missing from the built-in tables: the UI shows the placeholder.
    EXPECT_EQ(GraphTypeText(gtAncestorsFan), GetText(1417));
}

TEST(RenderSettings, DefaultsAndBlockNames)
{
    const int before = zolt::InstanceCounts::count("TRenderSettings");
    TRenderSettings t;
    EXPECT_EQ(zolt::InstanceCounts::count("TRenderSettings"), before + 1);
    EXPECT_EQ(t.graphtype, gtNone);
    EXPECT_EQ(t.IndentGenerations, 12);
    // The limit is 0 only in a fresh object. Loading a template that gives no limit sets it to 99,
    // as the reader tests show.
    EXPECT_EQ(t.GenerationLimitAncestors, 0);
    EXPECT_EQ(t.IndiContents->datamode, cmIndi);
    EXPECT_EQ(t.MarriageContents->datamode, cmFam);
    EXPECT_EQ(t.HeaderContents->datamode, cmBackground);
    EXPECT_EQ(t.SubHeaderContents3->datamode, cmSubheader);
    EXPECT_EQ(t.UserDefinedContents->datamode, cmUserDef);
    EXPECT_EQ(t.ConnectorStyle->linkstyle, clDirect);

    // Two words lead to the same marriage block. The pointer returned is the block the settings
    // own, not a copy, so it must not outlive them or be deleted.
    EXPECT_EQ(t.GetContentsbyName("family"), t.MarriageContents.get());
    EXPECT_EQ(t.GetContentsbyName("partnership"), t.MarriageContents.get());
    EXPECT_EQ(t.GetContentsbyName("subheader4"), t.SubHeaderContents4.get());
    EXPECT_EQ(t.GetContentsbyName("toc"), t.TOCcontents.get());
    // Block names are compared with case, and a word that names no block gives nullptr, so callers
    // have to check the result.
    EXPECT_EQ(t.GetContentsbyName("Indi"), nullptr);
    EXPECT_EQ(t.GetContentsbyName("options"), nullptr);
}

TEST(RenderSettings, AssignIsDeep)
{
    // Fills one object with every nested kind of part, copies it, then edits the copy. If Assign
    // shared a single nested pointer, the edit would show up in the source.
    TRenderSettings a;
    a.graphtype = gtIndiList;
    a.Condition = "SEX=\"M\"";
    a.LeftMargin = 12.5;
    // The block takes ownership of the item and returns a plain pointer to it, which stays usable
    // while the block holds the item.
    TRenderContent *item = a.IndiContents->Add(std::make_unique<TRenderContent>("BIRT.DATE"));
    item->basicfont->name = "Times";
    item->conditionalfonts = std::make_unique<TConditionalRenderFonts>();
    item->conditionalfonts->Add("SEX=\"F\"", std::make_unique<TRenderFont>());
    item->frame = std::make_unique<TRenderFrame>();
    a.IndiContents->loopstyles->Add(0, 0, "EVENTS[ALL]", {"(", ", ", ")"});
    a.SortList->AddSort("LASTNAME", suppressnulls, true);

    TRenderSettings b;
    b.Assign(a);
    TRenderContent *copy = b.IndiContents->GetItem(0);
    copy->basicfont->name = "Courier";
    copy->conditionalfonts->GetItem(0)->renderfont->size = 20;
    copy->frame->line = true;
    b.SortList->GetItem(0)->infostr = "FIRSTNAMES";
    b.IndiContents->loopstyles->GetItem(0)->style.separator = "; ";

    EXPECT_EQ(b.graphtype, gtIndiList);
    EXPECT_EQ(b.Condition, a.Condition);
    EXPECT_EQ(b.LeftMargin, 12.5);
    EXPECT_EQ(item->basicfont->name, "Times");
    // 9 is the size a new font starts with. The copy's font was set to 20, so reading 20 here
    // would mean both entries share one font.
    EXPECT_EQ(item->conditionalfonts->GetItem(0)->renderfont->size, 9);
    EXPECT_FALSE(item->frame->line);
    EXPECT_EQ(a.SortList->GetItem(0)->infostr, "LASTNAME");
    EXPECT_EQ(b.SortList->GetItem(0)->subheadernum, 1);
    EXPECT_EQ(a.IndiContents->loopstyles->GetItem(0)->style.separator, ", ");
}

TEST(RenderSettings, EnumeratesFontsAndColoursOnce)
{
    TRenderSettings t;
    // Two blocks get the same font and colour, so both lists below must drop the repeat.
    for (TRenderContents *b : {t.IndiContents.get(), t.EventContents.get()}) {
        TRenderContent *c = b->Add(std::make_unique<TRenderContent>("NAME"));
        c->basicfont->name = "Arial";
        c->basicfont->color = 0x0000FF;
    }
    TRenderContent *c = t.HeaderContents->Add(std::make_unique<TRenderContent>("TITLE"));
    c->basicfont->name = "Tahoma";
    c->basicfont->style = fsBold;
    // The prefix has a font of its own, which has to be listed beside the item's font.
    c->prefix = {true, "x", "Wingdings"};
    t.HeaderContents->basicframe->fill = true;
    t.HeaderContents->basicframe->fillcolor = 0xE0E0E0;

    QStringList fonts;
    // With true as the second argument the style becomes part of the name: the bold Tahoma is
    // listed as Tahoma-Bold.
    t.EnumFontNames(fonts, true);
    EXPECT_EQ(fonts, QStringList({"Arial", "Tahoma-Bold", "Wingdings"}));
    QStringList colors;
    t.EnumColors(colors);
    // The colours are not sorted by their text: FF0000 comes before 000000, the title's untouched
    // default, and the frame's fill colour comes last.
    EXPECT_EQ(colors, QStringList({ColorToHexKey(0x0000FF), ColorToHexKey(0), ColorToHexKey(0xE0E0E0)}));
}

TEST(RenderContent, CreationLoopsAndFontSetters)
{
    // A path that ends in the line break mark makes the item a line break even behind a loop part,
    // so a break can repeat with its loop.
    TRenderContent marr("MARR[ALL].<NEWLINE>");
    EXPECT_TRUE(marr.newline);
    EXPECT_FALSE(TRenderContent("BIRT.DATE").newline);
    EXPECT_TRUE(TRenderContent::CreateNewline()->newline);
    EXPECT_EQ(TRenderContent("BIRT.DATE").tabpos, 12.0f);

    TRenderContent c("EVENTS[ALL].SOURCES[ALL].TEXT");
    EXPECT_EQ(c.LoopCount(), 2);
    // The argument is a loop depth, and the result is the path up to and including that loop.
    // Depth 0 is outside all loops and gives an empty text; depth 3 is beyond the two loops here
    // and gives the innermost one.
    EXPECT_EQ(c.LoopInfoStr(0), "");
    EXPECT_EQ(c.LoopInfoStr(1), "EVENTS[ALL]");
    EXPECT_EQ(c.LoopInfoStr(2), "EVENTS[ALL].SOURCES[ALL]");
    EXPECT_EQ(c.LoopInfoStr(3), "EVENTS[ALL].SOURCES[ALL]");
    EXPECT_EQ(TRenderContent("NAME").LoopInfoStr(1), "");

    c.conditionalfonts = std::make_unique<TConditionalRenderFonts>();
    c.conditionalfonts->Add("SEX=\"M\"", std::make_unique<TRenderFont>());
    // Size 0 and clNone mean "leave as it is", so these two calls must change nothing. The empty
    // name in SetAllFonts below works the same way and keeps Arial.
    c.SetAllFontSizes(0);
    c.SetAllFontColors(clNone);
    EXPECT_EQ(c.basicfont->size, 9);
    EXPECT_EQ(c.basicfont->color, 0u);
    c.SetAllFonts("", 14, 0xFF, fsItalic, ccUpperCase);
    // The setters have to reach the conditional fonts as well, or a record that meets a condition
    // would keep the old look.
    for (TRenderFont *f : {c.basicfont.get(), c.conditionalfonts->GetItem(0)->renderfont.get()}) {
        EXPECT_EQ(f->name, "Arial");
        EXPECT_EQ(f->size, 14);
        EXPECT_EQ(f->color, 0xFFu);
        EXPECT_EQ(f->style, fsItalic);
        EXPECT_EQ(f->caseconversion, ccUpperCase);
    }
}

TEST(RenderContent, ConditionalFontsAndFramesFollowTheRecord)
{
    TRenderContent c("NAME");
    c.conditionalfonts = std::make_unique<TConditionalRenderFonts>();
    // The tests compare pointers, so they prove which font object was chosen and not merely that
    // two fonts look alike.
    TRenderFont *male = c.conditionalfonts->Add("SEX=\"M\"", std::make_unique<TRenderFont>())->renderfont.get();
    TRenderFont *error = c.conditionalfonts->Add("1/0", std::make_unique<TRenderFont>())->renderfont.get();
    FakeRep man({{"SEX", "M"}});
    FakeRep woman({{"SEX", "F"}});
    // Kept parse trees give each box its own answer.
    for (int round = 0; round < 2; ++round) {
        // Conditions are tried in order and the first one that holds wins. The division by zero
        // would also count for the man, but his own entry comes first.
        EXPECT_EQ(c.RenderFont(&man), male);
        // An error value is not "FALSE", so its font is chosen.
        EXPECT_EQ(c.RenderFont(&woman), error);
    }
    // A changed condition is parsed again.
    c.conditionalfonts->GetItem(1)->condition = "SEX=\"X\"";
    // Both conditions are now false for her, so the item's basic font is used.
    EXPECT_EQ(c.RenderFont(&woman), c.basicfont.get());
    c.conditionalfonts->GetItem(1)->condition = "SEX=\"F\"";
    EXPECT_EQ(c.RenderFont(&woman), error);

    EXPECT_FALSE(c.Selected(&man));
    male->selected = true;
    EXPECT_TRUE(c.Selected(&man));
    EXPECT_FALSE(c.Selected(&woman)) << "the men's variant is not shown selected for a woman";
    c.frame = std::make_unique<TRenderFrame>();
    // Once the item has a frame, the selected mark on its font no longer makes the item selected.
    EXPECT_FALSE(c.Selected(&man));

    TRenderContents block(cmIndi);
    EXPECT_EQ(block.Frame(&man), block.basicframe.get());
    block.conditionalframes = std::make_unique<TConditionalRenderFrames>();
    TRenderFrame *f = block.conditionalframes->Add("SEX=\"F\"", std::make_unique<TRenderFrame>())->renderframe.get();
    EXPECT_EQ(block.Frame(&man), block.basicframe.get());
    EXPECT_EQ(block.Frame(&woman), f);
    // The block setters change the basic frame and the conditional ones; each of the two checks
    // below looks at a different one.
    block.SetAllLeftMargins(4);
    block.SetAllPageBreakBefore(pbbAlways);
    EXPECT_EQ(f->FMarginLeft, 4);
    EXPECT_EQ(block.basicframe->pagebreakbefore, pbbAlways);
}

TEST(RenderContents, LoopStylesJoinConsecutiveItems)
{
    TRenderContents b(cmIndi);
    // Counted from 0, the outer loop covers items 4 to 6 and the source text at 6 opens an inner
    // loop of depth 2. NAME at 7 ends both, so the place at 9 starts a third entry although its
    // path repeats the first.
    const char *infos[] = {"NAME", "BIRT.DATE", "", "", "EVENTS[ALL].TYPE", "EVENTS[ALL].DATE",
                           "EVENTS[ALL].SOURCES[ALL].TEXT", "NAME", "", "EVENTS[ALL].PLACE"};
    for (const char *i : infos)
        b.Add(std::make_unique<TRenderContent>(i));
    b.UpdateLoopStyles();
    ASSERT_EQ(b.loopstyles->Count(), 3);
    const TRenderLoopInfo *first = b.loopstyles->GetItem(0);
    EXPECT_EQ(first->startitem, 4);
    EXPECT_EQ(first->enditem, 6);
    EXPECT_EQ(first->depth, 1);
    EXPECT_EQ(b.loopstyles->GetItem(1)->infostr, "EVENTS[ALL].SOURCES[ALL]");
    EXPECT_EQ(b.loopstyles->GetItem(1)->depth, 2);
    EXPECT_EQ(b.loopstyles->GetItem(2)->startitem, 9);

    // A styled entry made by the reader is extended, not duplicated.
    TRenderContents styled(cmIndi);
    for (const char *i : {"EVENTS[ALL].TYPE", "EVENTS[ALL].DATE"})
        styled.Add(std::make_unique<TRenderContent>(i));
    // The entry starts out covering item 0 only. Updating stretches it to item 1, which has the
    // same loop path, and keeps the separator.
    styled.loopstyles->Insert(0, 0, 0, "EVENTS[ALL]", {"", ", ", "."});
    styled.UpdateLoopStyles();
    ASSERT_EQ(styled.loopstyles->Count(), 1);
    EXPECT_EQ(styled.loopstyles->GetItem(0)->enditem, 1);
    EXPECT_EQ(styled.GetLoopStyle(1, 1).separator, ", ");
    // No loop of depth 2 covers this item, so an empty style comes back instead of an error.
    EXPECT_EQ(styled.GetLoopStyle(1, 2), TRenderLoopStyle());
}

TEST(RenderContents, ClearAssignAndCounts)
{
    const int items = zolt::InstanceCounts::count("TRenderContent");
    const int blocks = zolt::InstanceCounts::count("TRenderContents");
    {
        // The inner braces destroy both blocks before the final counts, which would otherwise
        // still include them and their items.
        TRenderContents b(cmEvent);
        EXPECT_EQ(zolt::InstanceCounts::count("TRenderContents"), blocks + 1);
        b.caption = "Events";
        b.basicframe->WidthMode = smConstant;
        b.basicframe->line = true;
        b.Add(std::make_unique<TRenderContent>("DATE", raRight));
        b.AddNewline();
        b.conditionalframes = std::make_unique<TConditionalRenderFrames>();
        b.conditionalframes->Add("x", std::make_unique<TRenderFrame>());
        EXPECT_EQ(zolt::InstanceCounts::count("TRenderContent"), items + 2);

        TRenderContents c(cmIndi);
        // The copy takes over the data mode too: c was made for persons and is an event block
        // afterwards.
        c.Assign(b);
        EXPECT_EQ(c.datamode, cmEvent);
        EXPECT_EQ(c.caption, "Events");
        ASSERT_EQ(c.Count(), 2);
        EXPECT_EQ(c.GetItem(0)->alignment, raRight);
        EXPECT_TRUE(c.GetItem(1)->newline);
        ASSERT_TRUE(c.conditionalframes);
        EXPECT_NE(c.conditionalframes->GetItem(0)->renderframe.get(), b.conditionalframes->GetItem(0)->renderframe.get());

        b.Clear();
        EXPECT_EQ(b.Count(), 0);
        EXPECT_FALSE(b.conditionalframes);
        EXPECT_FALSE(b.basicframe->line);
        // The frame's size mode survives a clear.
        EXPECT_EQ(b.basicframe->WidthMode, smConstant);
    }
    EXPECT_EQ(zolt::InstanceCounts::count("TRenderContent"), items);
    EXPECT_EQ(zolt::InstanceCounts::count("TRenderContents"), blocks);
}

TEST(SortList, AddSortNumbersSubheadersAndAssignCopies)
{
    TSortList l;
    // Only keys that create subheaders are numbered, in their order from 1. The key between them
    // gets 0 and uses up no number, so the third key gets 2.
    l.AddSort("GENERATION", suppressnulls, true);
    l.AddSort("KEKULE", sortnullslast, false);
    l.AddSort("LASTNAME", sortnullsfirst, true);
    EXPECT_EQ(l.GetItem(0)->subheadernum, 1);
    EXPECT_EQ(l.GetItem(1)->subheadernum, 0);
    EXPECT_EQ(l.GetItem(2)->subheadernum, 2);
    EXPECT_TRUE(l.GetItem(1)->ascending);
    l.GetItem(0)->temp_lastsubheader = "3";
    l.GetItem(2)->ascending = false;
    TSortList m;
    // This entry must be gone after the assignment: Assign replaces the list and does not append
    // to it.
    m.AddSort("old", sortnullslast, false);
    m.Assign(l);
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.GetItem(0)->nullhandling, suppressnulls);
    EXPECT_FALSE(m.GetItem(2)->ascending);
    EXPECT_EQ(m.GetItem(2)->subheadernum, 2);
    l.ClearTemp();
    EXPECT_EQ(l.GetItem(0)->temp_lastsubheader, "");
}

} // namespace
