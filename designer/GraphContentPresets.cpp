// Ready-made contents for the blocks of a layout: what person and partnership boxes,
// page header and footer, sub-headers and the background show.
#include "designer/Graph.h"

#include "controls/ConfirmForm.h"
#include "model/Language.h"

namespace
{
// A range test on the enum order, with gtAncestorsPage taken out. The presets use it to decide
// where a narrow box needs line breaks.
bool isTreeType(TGraphType t) { return t >= gtAncestors && t <= gtAncestorsFan && t != gtAncestorsPage; }

// Works on the numeric enum values, so inserting or moving a type shifts the result. The gaps
// matter: 12 and 22 are not sorted lists, while 11, 13, 21 and 23 are.
bool isSortedListType(TGraphType t)
{
    const int v = int(t);
    return (v >= 10 && v <= 11) || (v >= 13 && v <= 21) || (v >= 23 && v <= 32);
}

// Appends the items of a preset to a block.
class TItems
{
public:
    // Keeps a reference to the block, so the block has to outlive this helper. Each item added
    // gets the one alignment given here.
    TItems(TRenderContents &block, TRenderAlignment align) : b(block), align(align) {}
    // The block takes over the new item; the returned pointer is only for adjusting it straight
    // afterwards, as newline(), withPrefix() and sized() do.
    TRenderContent *add(const QString &info)
    {
        return b.Add(std::make_unique<TRenderContent>(info, align));
    }
    // An unconditional break: an item with no field that only carries the newline flag. Breaks
    // written as a path, such as MARR[ALL].<NEWLINE>, belong to the record they name instead.
    TRenderContent *newline()
    {
        TRenderContent *c = add(QString());
        c->newline = true;
        return c;
    }
    // Shows the text for a record that has the event.
    TRenderContent *constant(const QString &tag, const QString &text)
    {
        // The text is put in quotes behind the tag, so constant("BIRT", "*") adds the item
        // BIRT."*".
        return add(tag + QStringLiteral(".\"") + text + u'"');
    }
    TRenderContent *withPrefix(const QString &info, const QString &prefix, const QString &fontName = QString())
    {
        TRenderContent *c = add(info);
        c->prefix.enabled = true;
        c->prefix.str = prefix;
        c->prefix.fontname = fontName;
        return c;
    }
    TRenderContent *sized(const QString &info, int size, bool bold)
    {
        TRenderContent *c = add(info);
        c->basicfont->size = size;
        c->basicfont->Set(fsBold, bold);
        return c;
    }
    // The frame has a constant 40 by 40 size, so the picture's own dimensions do not set it. In
    // tree boxes a break on the PICTURE path follows, which puts the name below the picture.
    void picture(bool tree)
    {
        TRenderContent *c = add(QStringLiteral("PICTURE.PICTURE"));
        c->frame = std::make_unique<TRenderFrame>();
        c->frame->WidthMode = smConstant;
        c->frame->HeightMode = smConstant;
        c->frame->WidthSetup = 40;
        c->frame->HeightSetup = 40;
        if (tree) add(QStringLiteral("PICTURE.<NEWLINE>"));
    }
    // Adds the events with their attendants, notes and sources, then the notes and sources of the
    // record itself. Items appear in the order they are added, so each <NEWLINE> has to come
    // before the fields of the line it starts.
    void completeEvents(bool family)
    {
        for (const char *s : {"EVENTS[ALL].<NEWLINE>", "EVENTS[ALL].DATE", "EVENTS[ALL].NAME"}) add(QLatin1String(s));
        withPrefix(QStringLiteral("EVENTS[ALL].LOCATION"), GetText(5049) + u' ');
        for (const char *s : {"EVENTS[ALL].AGENCY", "EVENTS[ALL].CAUSE", "EVENTS[ALL].ATTENDANTS[ALL].<NEWLINE>",
                              "EVENTS[ALL].ATTENDANTS[ALL].ROLE"})
            add(QLatin1String(s));
        // Partnership boxes name attendants briefly, last name first; person boxes give all five
        // name parts in reading order.
        if (family) {
            add(QStringLiteral("EVENTS[ALL].ATTENDANTS[ALL].PERSON.LASTNAME"));
            add(QStringLiteral("EVENTS[ALL].ATTENDANTS[ALL].PERSON.FIRSTNAMES"));
        } else {
            for (const char *s : {"PREFIX", "FIRSTNAMES", "SPREFIX", "LASTNAME", "SUFFIX"})
                add(QStringLiteral("EVENTS[ALL].ATTENDANTS[ALL].PERSON.") + QLatin1String(s));
        }
        for (const char *s : {"EVENTS[ALL].NOTES[ALL].<NEWLINE>", "EVENTS[ALL].NOTES[ALL].TEXT",
                              "EVENTS[ALL].SOURCES[ALL].<NEWLINE>", "EVENTS[ALL].SOURCES[ALL].ABBR",
                              "EVENTS[ALL].SOURCES[ALL].PAGE", "EVENTS[ALL].SOURCES[ALL].TEXT", "NOTES[ALL].<NEWLINE>",
                              "NOTES[ALL].TEXT", "SOURCES[ALL].<NEWLINE>", "SOURCES[ALL].ABBR", "SOURCES[ALL].PAGE",
                              "SOURCES[ALL].TEXT"})
            add(QLatin1String(s));
    }

private:
    TRenderContents &b;
    TRenderAlignment align;
};
} // namespace

// The common start of every preset: the block's items go, and with them the text styles
// of the selection (the box styles stay selected).
static void emptyBlock(TGraphForm &form, TRenderContents &contents)
{
    // Has to run before the items are deleted: sel_fontc holds pointers to items, as the
    // comparison with GetItem in ChangeContents shows, and they would dangle afterwards.
    form.ForgetTemplate(&contents);
    while (contents.Count() > 0) contents.Delete(contents.Count() - 1);
}

// The common end of the presets. The modified flags are set before the rebuild, on the section if
// one is given and on the whole output if there is one. Callers that pass null for go mark only
// GraphOutput.
static void finishPreset(TGraphForm &form, TGraphOutput *go)
{
    if (go) go->LayoutModified = true;
    if (form.GraphOutput) form.GraphOutput->LayoutModified = true;
    form.RunBuilder(true);
}

// Finds the block by name in the current section and hands it to the matching preset method. Both
// person blocks, indi and indi2, share one method. The frame is selected at the end even if the
// name has no block or the user cancelled a title prompt.
void TGraphForm::ContentPresetByName(const QString &name, const QString &preset)
{
    TGraphOutput *go = CurrentSection();
    if (!go || !go->rendersettings) return;
    TRenderContents *contents = go->rendersettings->GetContentsbyName(name);
    const TGraphType t = go->graphtype;
    // The same alignment rule as in ChangeContents; keep the two in step. Header and footer ignore
    // it and are centred.
    const TRenderAlignment align =
        t == gtAncestorsPage || (t >= gtAncestorsList && t <= gtUserDefinedPage) ? raLeft : raCenter;
    if (contents) {
        if (name == u"indi" || name == u"indi2") ContentPresetIndi(contents, preset, align);
        else if (name == u"family") ContentPresetMarriage(go, contents, preset, align);
        else if (name == u"footer") ContentPresetFooter(contents, preset, raCenter);
        else if (name == u"header") ContentPresetHeader(contents, preset, raCenter);
        else if (name == u"subheader") ContentPresetSubheader(go, contents, preset, align);
        else if (name == u"background") ContentPresetBackground(go, contents, preset, align);
    }
    SelectFrameByName(name, false);
}

// Fills a person block in a fixed order: leading number or date, picture, name, occupation,
// parents, events, family number. The chart type decides which of these parts appear and where
// lines break; the preset adds the picture, the occupation or more events.
void TGraphForm::ContentPresetIndi(TRenderContents *contents, const QString &preset, TRenderAlignment align)
{
    if (!contents || !GraphOutput) return;
    const TGraphType type = GraphOutput->graphtype;
    // The choices below compare this text, so the literals must match what GraphTypeName returns.
    // A renamed type would silently lose its special items and take the general branches.
    const QString T = GraphTypeName(type);
    const bool tree = isTreeType(type);
    emptyBlock(*this, *contents);
    TItems it(*contents, align);

    // List types that number their people start the line with that number; the birthday list
    // starts with the birth date instead.
    if (T == u"FamilyGroupList") it.add(QStringLiteral("INDI_NO"));
    else if (T == u"AncestorList" || T == u"TopOfLineList" || T == u"FathersLineList" || T == u"MothersLineList")
        it.add(QStringLiteral("KEKULE"));
    else if (T == u"DescendantOutline") it.add(QStringLiteral("GENERATION_DIRECT"));
    else if (T == u"DescendantList") it.add(QStringLiteral("SARAGOSSA"));
    else if (T == u"BirthdayList") it.add(QStringLiteral("BIRT.DATE"));

    if (preset == u"PHOTO") it.picture(tree);
    // The individual list puts the last name first: SPREFIX, LASTNAME, PREFIX, FIRSTNAMES, SUFFIX.
    // All other types start with PREFIX, FIRSTNAMES and go on with SPREFIX, LASTNAME, SUFFIX.
    const bool indiList = T == u"IndividualList";
    if (!indiList) {
        it.add(QStringLiteral("PREFIX"));
        it.add(QStringLiteral("FIRSTNAMES"));
    }
    // In tree boxes the first names and the last name stand on separate lines.
    if (tree) it.newline();
    it.add(QStringLiteral("SPREFIX"));
    it.add(QStringLiteral("LASTNAME"));
    if (indiList) {
        it.add(QStringLiteral("PREFIX"));
        it.add(QStringLiteral("FIRSTNAMES"));
    }
    it.add(QStringLiteral("SUFFIX"));
    if (preset == u"OCCUPATION") {
        if (tree) it.newline();
        it.add(QStringLiteral("OCCU[ALL].TYPE"));
    }
    if (tree) it.newline();
    // Each set of parents gets two lines, one per parent, with the label from the language texts
    // as prefix. The plain break afterwards takes the person's own events to a new line.
    if (T == u"IndividualGroupList") {
        it.add(QStringLiteral("PARENTS[ALL].<NEWLINE>"));
        it.withPrefix(QStringLiteral("PARENTS[ALL].HUSB.FULLNAME"), GetText(5000) + QStringLiteral(": "));
        it.add(QStringLiteral("PARENTS[ALL].<NEWLINE>"));
        it.withPrefix(QStringLiteral("PARENTS[ALL].WIFE.FULLNAME"), GetText(5001) + QStringLiteral(": "));
        it.add(QStringLiteral("<NEWLINE>"));
    }

    const bool extended = preset == u"EXTENDED";
    // One event is three items: the sign, the date and the location. The Wingdings font goes on
    // the sign alone, so date and place stay in the normal font. For BIRT this adds BIRT."*",
    // BIRT.DATE and BIRT.LOCATION.
    auto event = [&](const char *tag, const QString &sign, bool wingdings) {
        TRenderContent *c = it.constant(QLatin1String(tag), sign);
        if (wingdings) c->basicfont->name = QStringLiteral("Wingdings");
        it.add(QLatin1String(tag) + QStringLiteral(".DATE"));
        it.add(QLatin1String(tag) + QStringLiteral(".LOCATION"));
    };
    // These two types list all events whatever the preset is; for other types only COMPLETE does.
    if (T == u"IndiPages" || T == u"FamilyGroupSheets" || preset == u"COMPLETE") {
        it.completeEvents(false);
    } else if (T == u"AncestorsPage") {
        // Two lines are enough here even when extended: BIRT and CHR share the first, DEAT and
        // BURI the second.
        it.newline();
        event("BIRT", QStringLiteral("*"), false);
        if (extended) event("CHR", QStringLiteral("~"), false);
        it.newline();
        event("DEAT", QStringLiteral("\u2020"), false);
        if (extended) event("BURI", QStringLiteral("o"), true);
    } else if (T != u"BirthdayList") {
        // Types 1 to 9 and the family group list give each event its own line, so EXTENDED adds
        // three breaks between four events. In the remaining types the events run on in one line.
        const bool breaks = (int(type) >= 1 && int(type) <= 9) || type == gtFamilyGrouplist;
        event("BIRT", QStringLiteral("*"), false);
        if (extended) {
            if (breaks) it.newline();
            event("CHR", QStringLiteral("~"), false);
        }
        if (breaks) it.newline();
        event("DEAT", QStringLiteral("\u2020"), false);
        if (extended) {
            if (breaks) it.newline();
            event("BURI", QStringLiteral("o"), true);
        }
    } else {
        // The birth date already opened the line, so only the death follows, in brackets. Both
        // brackets are tied to DEAT, so a person without that event gets no empty pair.
        it.constant(QStringLiteral("DEAT"), QStringLiteral("( \u2020"));
        it.add(QStringLiteral("DEAT.DATE"));
        it.constant(QStringLiteral("DEAT"), QStringLiteral(")"));
    }
    // Comes last, after the events: one family number for each marriage, with the sign before it
    // set in Wingdings.
    if (T == u"FamilyGroupList")
        it.withPrefix(QStringLiteral("MARRIAGES[ALL].FAM_NO"), QStringLiteral("\u00D8"), QStringLiteral("Wingdings"));
    finishPreset(*this, nullptr);
}

// Fills the partnership block. PHOTO is the picture followed by the STANDARD lines, and EXTENDED
// is STANDARD plus divorces. A preset that matches none of the tests leaves the block empty.
void TGraphForm::ContentPresetMarriage(TGraphOutput *go, TRenderContents *contents, const QString &preset,
                                       TRenderAlignment align)
{
    if (!contents || !GraphOutput) return;
    if (go) go->Throw();
    emptyBlock(*this, *contents);
    TItems it(*contents, align);
    if (preset == u"PHOTO") it.picture(isTreeType(GraphOutput->graphtype));
    if (preset == u"STANDARD" || preset == u"EXTENDED" || preset == u"PHOTO") {
        // The break belongs to MARR[ALL] like the fields after it, so each marriage starts its own
        // line.
        it.add(QStringLiteral("MARR[ALL].<NEWLINE>"));
        it.constant(QStringLiteral("MARR[ALL]"), QStringLiteral("oo"));
        it.add(QStringLiteral("MARR[ALL].DATE"));
        it.add(QStringLiteral("MARR[ALL].LOCATION"));
    }
    if (preset == u"EXTENDED") {
        it.add(QStringLiteral("DIV[ALL].<NEWLINE>"));
        it.constant(QStringLiteral("DIV[ALL]"), QStringLiteral("o|o"));
        it.add(QStringLiteral("DIV[ALL].DATE"));
        it.add(QStringLiteral("DIV[ALL].LOCATION"));
    }
    if (preset == u"COMPLETE") it.completeEvents(true);
    // Has to follow the adding of items, since it looks at the finished block. For these two types
    // an empty block switches the family frames off, and a filled one switches them on.
    if (go && go->rendersettings && (go->graphtype == gtAncestorsPage || go->graphtype == gtAncestorsList))
        go->rendersettings->CreateFamilyFrames = contents->Count() > 0;
    finishPreset(*this, go);
}

// Fills the page header. The presets build on each other: STANDARD has the title, SUBM adds the
// submitter's name, and COMPLETE adds file name, date and page number, each on its own line, five
// in all.
void TGraphForm::ContentPresetHeader(TRenderContents *contents, const QString &preset, TRenderAlignment align)
{
    if (!contents || !GraphOutput) return;
    QString title;
    if (preset == u"USERTITLE") {
        title = GraphOutput->caption(1);
        // Asked before anything is changed, so cancelling leaves the old header as it was. AskText
        // replaces the normal prompt when it is set. The title goes in as the caption and comes
        // back as the text typed.
        if (!(AskText ? AskText(8571, title) : QueryText(8571, title))) return;
    }
    GraphOutput->Throw();
    emptyBlock(*this, *contents);
    TItems it(*contents, align);
    if (preset == u"STANDARD" || preset == u"SUBM" || preset == u"COMPLETE")
        it.sized(QStringLiteral("TITLE"), 18, true);
    // The quotes mark fixed text; without them the item would be read as a field name, like TITLE
    // above.
    if (preset == u"USERTITLE") it.sized(u'"' + title + u'"', 18, true);
    if (preset == u"SUBM" || preset == u"COMPLETE") {
        it.newline();
        it.add(QStringLiteral("SUBM.NAME"));
    }
    if (preset == u"COMPLETE")
        for (const char *s : {"FILENAME", "DATE", "PAGENO"}) {
            it.newline();
            it.add(QLatin1String(s));
        }
    finishPreset(*this, nullptr);
}

// Fills the page footer. EXTENDED makes three lines: the page number, then SUBM.NAME, then
// FILENAME and DATE together.
void TGraphForm::ContentPresetFooter(TRenderContents *contents, const QString &preset, TRenderAlignment align)
{
    if (!contents || !GraphOutput) return;
    QString text;
    // As with the header, a cancelled prompt returns before the old items are removed. Here the
    // prompt starts with an empty text.
    if (preset == u"USERTITLE" && !(AskText ? AskText(8572, text) : QueryText(8572, text))) return;
    GraphOutput->Throw();
    emptyBlock(*this, *contents);
    TItems it(*contents, align);
    if (preset == u"STANDARD" || preset == u"EXTENDED") it.add(QStringLiteral("PAGENO"));
    if (preset == u"USERTITLE") it.add(u'"' + text + u'"');
    if (preset == u"EXTENDED") {
        it.newline();
        it.add(QStringLiteral("SUBM.NAME"));
        it.newline();
        it.add(QStringLiteral("FILENAME"));
        it.add(QStringLiteral("DATE"));
    }
    finishPreset(*this, nullptr);
}

// Fills the sub-header block and also switches sub-headers on or off. NONE clears the block and
// turns them off. A preset not listed here clears the block too but leaves the switches as they
// are.
void TGraphForm::ContentPresetSubheader(TGraphOutput *go, TRenderContents *contents, const QString &preset,
                                        TRenderAlignment align)
{
    if (!contents || !go || !go->rendersettings) return;
    go->Throw();
    emptyBlock(*this, *contents);
    TItems it(*contents, align);
    TRenderSettings &rs = *go->rendersettings;
    const int t = int(go->graphtype);
    // Sub-headers are controlled in two places: types 2 to 9 have a setting of their own, while
    // sorted lists, which start at 10, keep the flag on the first sort key. The ranges do not
    // overlap, so at most one applies, and a list without sort keys has nothing to switch.
    auto switches = [&](bool on) {
        if (t >= 2 && t <= 9) rs.CreateGenerationHeaders = on;
        if (isSortedListType(go->graphtype) && rs.SortList && rs.SortList->Count() > 0)
            rs.SortList->GetItem(0)->createsubheader = on;
    };
    if (preset == u"NONE") {
        switches(false);
    } else if (preset == u"STANDARD") {
        it.sized(QStringLiteral("TITLE"), 12, true);
        switches(true);
    } else if (preset == u"GENERATIONNAME") {
        it.sized(QStringLiteral("\"=ZOLT.GENERATIONNAME(N(TITLE))\""), 12, true);
        switches(true);
    }
    finishPreset(*this, go);
}

// Clears the background block whatever the preset says; the signature just follows the other
// preset methods. Both the block check and go allow null, and finishPreset copes with a missing
// section.
void TGraphForm::ContentPresetBackground(TGraphOutput *go, TRenderContents *contents, const QString &preset,
                                         TRenderAlignment align)
{
    Q_UNUSED(preset);
    Q_UNUSED(align);
    if (!contents) return;
    if (go) go->Throw();
    emptyBlock(*this, *contents);
    finishPreset(*this, go);
}
