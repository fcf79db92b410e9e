// The template file format: an XHTML document whose body holds the blocks as div
// elements and whose style element holds the fonts, frames and flags as CSS.

#include "templates/Layout.h"

#include "model/Language.h"
#include "templates/LayoutCSS.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QSet>

#include <pugixml.hpp>

#include <algorithm>
#include <stdexcept>

namespace
{
// Groups nested deeper than this are refused: no template needs more than a few.
constexpr int MaxGroupDepth = 32;

// A missing attribute reads as "", because pugixml hands out an empty attribute whose value is an
// empty string. Callers that must tell "missing" from "empty" test node.attribute() themselves.
QString attr(const pugi::xml_node &n, const char *name)
{
    return QString::fromUtf8(n.attribute(name).value());
}

// Plain text and CDATA sections are separate node types in pugixml, so both have to be accepted
// wherever text counts.
bool isTextNode(const pugi::xml_node &n)
{
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// The element's own text as the parser gives it.
QString elementText(const pugi::xml_node &n)
{
    // Joins the bytes of the direct text children before decoding them once. Text inside nested
    // elements is not part of the result.
    QByteArray bytes;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (isTextNode(c)) bytes += c.value();
    return QString::fromUtf8(bytes);
}

// The text of all descendant text and CDATA nodes, blank ones left out. Walks without
// recursion: the nesting inside a style element is the file's to choose.
void gatherNodeText(const pugi::xml_node &n, QString &out)
{
    // Depth-first walk with c as its whole state: go down into an element that has children, else
    // move to the next sibling, climbing through parents until one has a sibling. A climb that
    // arrives back at n means the subtree is finished. If n has no children, c starts out null and
    // out stays as it was.
    pugi::xml_node c = n.first_child();
    while (c) {
        if (isTextNode(c)) {
            const QString t = QString::fromUtf8(c.value());
            if (!IsBlankText(t)) out += t;
        }
        if (c.type() == pugi::node_element && c.first_child()) {
            c = c.first_child();
            continue;
        }
        // For n holding <a><b>x</b></a><c>y</c>, the text x has no sibling and neither has b, so
        // the climb stops at a and the walk goes on with c. Testing c != n first keeps the climb
        // from leaving n for its own siblings.
        while (c != n && !c.next_sibling())
            c = c.parent();
        if (c == n) break;
        c = c.next_sibling();
    }
}

// Caps on what one document can make, far above any real template; beyond them the
// work of matching every rule against every item would grow without bound.
constexpr int MaxRules = 4000;
// Spent by readGroup on elements of any kind, groups included, not just on those that become
// items. readDocument hands one budget to all blocks of a document.
constexpr int MaxItems = 10000;

// Counts nodes of every type, blank text included, so a span with a line break in front of a
// nested element has two children and is taken for a group.
int childCount(const pugi::xml_node &n)
{
    int k = 0;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        ++k;
    return k;
}

// A quoted value at the start of a declaration, else its first token.
QString declText(const TCSSdeclaration &d)
{
    // The raw value is needed for the quoted form, because a quoted text may itself contain blanks
    // that would split it into several tokens.
    const QString &raw = d.RawValue();
    if (raw.startsWith(u'"')) {
        qsizetype pos = 0;
        return ReadCSSQuotedString(raw, pos);
    }
    return d.GetValue(0);
}

// "-zolt-define: NAME "CONDITION"": false when the condition is blank.
bool readDefine(const TCSSdeclaration &d, QString &name, QString &condition)
{
    // For the value flag0 "x = 1" the name is flag0 and the condition is x = 1. Without quotes the
    // second token is the condition.
    const QString &raw = d.RawValue();
    const qsizetype q = raw.indexOf(u'"');
    if (q >= 0) {
        qsizetype pos = q;
        condition = ReadCSSQuotedString(raw, pos);
    } else {
        condition = d.GetValue(1);
    }
    // The writer escapes for XML first and quotes for CSS second (see quotedXML), so reading
    // undoes the CSS quoting first and the XML escaping second. Swapping the two steps would alter
    // conditions that contain backslashes or entities.
    condition = UnescapeXMLText(condition);
    // On this return name is still unset, so callers may use it only after true.
    if (condition.trimmed().isEmpty()) return false;
    name = UnescapeXMLText(d.GetValue(0));
    return true;
}

// The block name of a body or options child: its class without "layoutblock ", made
// unmatchable when the element is for another UI language.
QString elementName(const pugi::xml_node &n, const QString &uilang)
{
    // "layoutblock " is 12 characters long, so "layoutblock header" gives "header". With lang="de"
    // under a UI language "en" it becomes "header-ignore", which is meant to match no block or
    // option name; an element without lang is accepted for every language.
    QString name = attr(n, "class");
    if (name.startsWith(QStringLiteral("layoutblock "))) name = name.mid(12);
    if (n.attribute("lang") && attr(n, "lang") != uilang) name += QStringLiteral("-ignore");
    return name;
}

// The table is used in both directions: groupAlignment looks up the name when reading and
// alignmentDiv the value when writing, so one new row serves both.
struct NamedAlignment {
    const char16_t *name;
    TRenderAlignment alignment;
};
// Alignments that text-align cannot say, kept in a declaration of the program's own.
constexpr NamedAlignment ExtraAlignments[] = {
    {u"float-left", raFloatLeft},
    {u"float-right", raFloatRight},
    {u"tab-left", raTabLeft},
    {u"tab-right", raTabRight},
};

// The first declaration of that name wins, and null means there is none. The pointer comes from
// decls, so use it while decls is alive and unchanged.
const TCSSdeclaration *findDecl(const TCSSdeclarations &decls, const char16_t *name)
{
    for (int i = 0; i < decls.Count(); ++i)
        if (decls.Item(i)->Name() == QStringView(name)) return decls.Item(i);
    return nullptr;
}

// Works out the alignment for a group's content from its style. A missing or unknown value keeps
// the alignment handed in from the enclosing group, and -zolt-align is looked at last so that it
// overrides text-align.
TRenderAlignment groupAlignment(const TCSSdeclarations &decls, TRenderAlignment current)
{
    const QString ta = decls.Get(QStringLiteral("text-align"), QString());
    if (ta == u"left") current = raLeft;
    else if (ta == u"center") current = raCenter;
    else if (ta == u"right") current = raRight;
    if (const TCSSdeclaration *d = findDecl(decls, u"-zolt-align")) {
        for (const auto &a : ExtraAlignments)
            if (d->GetValue(0) == QStringView(a.name)) current = a.alignment;
    }
    return current;
}
// One part of a selector or one item of an element path, split once.
struct TSelectorPart {
    // The pieces as SplitSelectorPart fills them. hasClass is kept in addition because cls is
    // empty both for "span", which accepts any class, and for "span.", which asks for an empty
    // class.
    QString element, cls, pseudo, attribute, id;
    bool hasClass = false;

    explicit TSelectorPart(const QString &text)
    {
        SplitSelectorPart(text, element, cls, pseudo, attribute, id);
        // Cuts the text at the first ":", "[" or "#", so that a dot inside a pseudo class, an
        // attribute or an id is not mistaken for a class dot: "span#a.b" leaves "span" and
        // hasClass stays false.
        QStringView head(text);
        for (QChar stop : {u':', u'[', u'#'}) {
            const qsizetype p = head.indexOf(stop);
            if (p >= 0) head = head.left(p);
        }
        hasClass = head.contains(u'.');
    }
};

// Runs of blanks make no empty parts, and an empty text gives an empty list. Used for selectors
// and for element paths, so both sides of a match are split by the same rules.
std::vector<TSelectorPart> splitSelector(const QString &text)
{
    std::vector<TSelectorPart> parts;
    for (const QString &p : text.split(u' ', Qt::SkipEmptyParts))
        parts.emplace_back(p);
    return parts;
}
} // namespace

// The rules of a sheet with their selectors split once, matched against element paths
// as SelectorMatchesPath does.
class TSheetIndex
{
public:
    // Keeps pointers to the sheet's rulesets instead of copies, so the sheet has to outlive the
    // index and must not change meanwhile. Rules stay in sheet order, on which the later-rule-wins
    // logic of the readers depends.
    explicit TSheetIndex(const TCSSstylesheet &sheet)
    {
        for (int r = 0; r < sheet.Count(); ++r) {
            QString sel = sheet.Item(r)->selector;
            // splitSelector breaks at blanks only; a selector that continues on the next line
            // would otherwise remain a single part.
            for (QChar &c : sel)
                if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
            rules.push_back({sheet.Item(r), splitSelector(sel)});
        }
    }
    using Path = std::vector<TSelectorPart>;
    // Callers split their path once and pass it to Matches for each rule, which spares splitting
    // it again for thousands of rules.
    static Path SplitPath(const QString &path) { return splitSelector(path); }

    int Count() const { return int(rules.size()); }
    const TCSSruleset *Rule(int r) const { return rules[size_t(r)].rule; }
    const std::vector<TSelectorPart> &Parts(int r) const { return rules[size_t(r)].parts; }

    // Walks the path from the outside in and ticks off the selector's parts in order; path
    // elements that fit no part are skipped. The path may go on after the last part, so
    // "div.header" also matches "body div.header span.NAME". That is how a block's rule reaches
    // the items in it.
    bool Matches(const Path &path, int r, QString &attributes, QString &pseudos) const
    {
        const std::vector<TSelectorPart> &parts = rules[size_t(r)].parts;
        // Attribute and pseudo texts of the matched parts are collected here, so one selector
        // yields one combined text. After a false result they may hold the pieces of a partial
        // match and must not be used.
        attributes.clear();
        pseudos.clear();
        size_t j = 0;
        for (size_t i = 0; i < path.size() && j < parts.size(); ++i) {
            const TSelectorPart &d = path[i];
            const TSelectorPart &p = parts[j];
            if (p.element != u"*" && p.element != d.element) continue;
            // A part without a class dot accepts any class; one with a dot demands equality, even
            // when the class behind it is empty.
            if ((!p.cls.isEmpty() || p.hasClass) && p.cls != d.cls) continue;
            if (!p.id.isEmpty() && p.id != d.id) continue;
            attributes += p.attribute;
            pseudos += p.pseudo;
            ++j;
        }
        return j == parts.size();
    }

private:
    // rule points into the sheet and is not owned here; parts belongs to the index.
    struct Entry {
        const TCSSruleset *rule;
        std::vector<TSelectorPart> parts;
    };
    std::vector<Entry> rules;
};

namespace
{
// Declared ahead because TContentReader makes its items with createItem, while the definitions
// further down need the complete TContentReader.
std::unique_ptr<TRenderContent> createItem(const pugi::xml_node &node, const QString &section,
                                           const TSheetIndex &sheet);
bool loadBlock(TRenderContents &block, const pugi::xml_node &node, const QString &section,
               const TSheetIndex &sheet, QString *error, int &itemsLeft);
} // namespace

// Reads the child nodes of a block element into the block's items.
class TContentReader
{
public:
    // Keeps references to all four arguments, so they must outlive the reader. itemsLeft belongs
    // to the caller and is counted down in place, which lets several blocks share one limit.
    TContentReader(TRenderContents &block, const QString &section, const TSheetIndex &sheet, int &itemsLeft)
        : block(block), section(section), sheet(sheet), itemsLeft(itemsLeft)
    {
    }

    // Sorts the children of one element into three kinds. A "br" with at most one child becomes a
    // line break, a "span" holding exactly one text node becomes an item, and an element with
    // several children, or without a lone text child, is read as a group. Other elements with a
    // single text child, and text that is not blank, are passed over.
    void readGroup(const pugi::xml_node &node, TRenderAlignment alignment, const QString &prefix,
                   int depth)
    {
        // The block element itself has depth 0, so 32 levels of groups are accepted and the 33rd
        // throws. The limit also bounds the recursion between readGroup and readSubgroup;
        // loadBlock turns the exception into an error text.
        if (depth > MaxGroupDepth)
            throw std::runtime_error("the block \"" + section.toStdString() + "\" is nested too deeply");
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (isTextNode(c)) {
                // Blank text between two elements is what keeps them apart. This works because the
                // parser is told to keep white-space-only text; without that option all
                // neighbouring items would be read as glued.
                if (IsBlankText(QString::fromUtf8(c.value()))) separated = true;
                continue;
            }
            if (c.type() != pugi::node_element) continue;
            const int children = childCount(c);
            // Charged before the element is looked at, so that groups and ignored elements count
            // as well and a document cannot get past the limit with empty nesting.
            if (--itemsLeft < 0) throw std::runtime_error("the template has too many elements");
            const bool onlyText = children == 1 && isTextNode(c.first_child());
            const bool isBr = qstrcmp(c.name(), "br") == 0;
            if (children > 1 || (!isBr && !onlyText)) {
                readSubgroup(c, alignment, prefix, depth);
            } else if (isBr) {
                auto item = createItem(c, section, sheet);
                item->alignment = alignment;
                block.Add(std::move(item));
                // What follows a line break starts afresh and is not glued to it.
                separated = true;
            } else if (qstrcmp(c.name(), "span") == 0) {
                auto item = createItem(c, section, sheet);
                // In <span>A</span><span>B</span> the second item is glued to the first; with a
                // line break or a blank between the tags it is not.
                item->gluetoprevious = !separated;
                item->alignment = alignment;
                block.Add(std::move(item));
                separated = false;
            }
        }
    }

    // True when the next span is not to be glued to what came before. It starts true, so the first
    // item stands alone. One reader walks the whole block, so the state carries over into groups
    // and out of them again.
    bool separated = true;

private:
    void readSubgroup(const pugi::xml_node &g, TRenderAlignment alignment, const QString &prefix,
                      int depth)
    {
        // The style attribute of a group carries two things: the alignment its items inherit and,
        // in -zolt-repeat, the info path of the loop. The loop's texts come from the sheet
        // instead, found through the group's class.
        TCSSdeclarations decls;
        decls.ParseFromString(attr(g, "style"));
        const TRenderAlignment inner = groupAlignment(decls, alignment);
        QString loop;
        if (const TCSSdeclaration *d = findDecl(decls, u"-zolt-repeat")) loop = d->RawValue().trimmed();
        const QString cls = attr(g, "class");
        // A class extends the path for this group and those inside it, as in "body div.header
        // .loop1 .loop2". A group without a class, such as an alignment element, adds nothing to
        // the path and gets no loop texts.
        const QString groupPrefix = cls.isEmpty() ? prefix : prefix + QStringLiteral(" .") + cls;
        TRenderLoopStyle style;
        if (!cls.isEmpty()) {
            const TSheetIndex::Path path = TSheetIndex::SplitPath(groupPrefix);
            QString attributes, pseudos;
            for (int r = 0; r < sheet.Count(); ++r) {
                const TCSSruleset *rule = sheet.Rule(r);
                if (!sheet.Matches(path, r, attributes, pseudos)) continue;
                // Only rules whose last part names this group: an outer group's rules
                // would otherwise style every group inside it.
                const TSelectorPart &last = sheet.Parts(r).back();
                if (last.cls != cls || (last.element != u"*" && !last.element.isEmpty())) continue;
                // These pseudo texts have to agree letter by letter with the ones
                // TRenderContents::SaveStyleToXMLstream writes. Rules with other pseudos are
                // skipped, and of several matching rules the last one sets the text.
                QString *target = nullptr;
                if (pseudos == u"first-child:before") target = &style.prefix;
                else if (pseudos == u"not(first-child):before") target = &style.separator;
                else if (pseudos == u"last-child:after") target = &style.suffix;
                if (!target) continue;
                for (int i = 0; i < rule->declarations.Count(); ++i)
                    if (rule->declarations.Item(i)->Name() == u"content")
                        *target = UnescapeXMLText(declText(*rule->declarations.Item(i)));
            }
        }
        // Both counts are taken before the recursion. Inner groups insert their loop styles while
        // readGroup runs, and the outer one is then put in front of them. With an outer group over
        // items 0 to 3 and an inner one over 1 to 2, the inner entry is inserted first and the
        // outer lands before it.
        const int stylesBefore = block.loopstyles->Count();
        const int first = block.Count();
        readGroup(g, inner, groupPrefix, depth + 1);
        // The range is inclusive at both ends. A group that yielded no items, or whose three texts
        // are all empty, leaves no loop style, though its items stay in the block.
        if (block.Count() > first && !style.IsEmpty())
            block.loopstyles->Insert(stylesBefore, first, block.Count() - 1, loop, style);
        // An item right behind the closing tag is glued to the group's last one; blank text after
        // the tag sets the flag again.
        separated = false;
    }

    TRenderContents &block;
    const QString &section;
    const TSheetIndex &sheet;
    int &itemsLeft;
};

// Splits the selectors of the whole sheet for this one item. Code that reads many items should
// build a single TSheetIndex, as readDocument does.
std::unique_ptr<TRenderContent> TRenderContent::CreateFromXmlNode(const pugi::xml_node &node,
                                                                  const QString &section,
                                                                  const TCSSstylesheet &stylesheet)
{
    return createItem(node, section, TSheetIndex(stylesheet));
}

namespace
{
// Builds one item from its element and then runs through the sheet in order, applying each
// matching rule to the item's fonts, frame, tab position and affixes. The caller sets the
// alignment and the gluing afterwards.
std::unique_ptr<TRenderContent> createItem(const pugi::xml_node &node, const QString &section,
                                           const TSheetIndex &stylesheet)
{
    using Item = TRenderContent;
    const bool isBr = qstrcmp(node.name(), "br") == 0;
    std::unique_ptr<TRenderContent> item =
        isBr ? Item::CreateNewline() : std::make_unique<TRenderContent>(elementText(node), raLeft);
    // Gives for example "body div.header span.NAME". Groups around the item are left out of the
    // path, so a rule that names a group's class does not style the items in it.
    QString path = QStringLiteral("body div.") + section + u' ' + QString::fromUtf8(node.name());
    if (node.attribute("class")) path += u'.' + attr(node, "class");
    if (node.attribute("style")) {
        TCSSdeclarations decls;
        decls.ParseFromString(attr(node, "style"));
        // A line break made per loop pass keeps its loop in infostr: "-zolt-repeat:Children"
        // becomes "Children.<NEWLINE>". The writer recognises this ending and takes its 10
        // characters off again.
        if (const TCSSdeclaration *d = findDecl(decls, u"-zolt-repeat"))
            item->infostr = d->RawValue().trimmed() + QStringLiteral(".<NEWLINE>");
    }

    // Parallel lists: conditions[f] belongs to flagnames[f]. They fill up while the rules are
    // read, so a -zolt-define has to stand in an earlier rule than the selectors that use its
    // flag. The writer puts the definitions into the block's own rule, which comes first.
    QStringList flagnames, conditions;
    const TSheetIndex::Path split = TSheetIndex::SplitPath(path);
    QString attributes, pseudos;
    for (int r = 0; r < stylesheet.Count(); ++r) {
        const TCSSruleset *rule = stylesheet.Rule(r);
        if (!stylesheet.Matches(split, r, attributes, pseudos)) continue;
        // The pseudo elements describe the texts set before and after the item. Their rules end
        // here, so the font given in them does not touch the item's own font.
        if (pseudos == u"before" || pseudos == u"after") {
            TRenderPrefix &p = pseudos == u"before" ? item->prefix : item->postfix;
            for (int i = 0; i < rule->declarations.Count(); ++i) {
                const TCSSdeclaration &d = *rule->declarations.Item(i);
                if (d.Name() == u"content") {
                    p.str = UnescapeXMLText(declText(d));
                    // An empty content switches the affix off instead of leaving an enabled but
                    // empty one.
                    p.enabled = !p.str.isEmpty();
                } else if (d.Name() == u"font-family") {
                    const QString f = declText(d);
                    if (!f.isEmpty()) p.fontname = f;
                }
            }
            continue;
        }
        if (!pseudos.isEmpty()) continue;

        // The fonts this rule writes to. They are raw pointers to fonts the item owns, and they
        // are used up before the next rule is handled.
        std::vector<TRenderFont *> targets;
        bool flagged = false;
        // A rule with an attribute styles the fonts of the conditions defined under that flag. One
        // flag name may have been defined more than once, hence the loop does not stop at the
        // first hit.
        if (!attributes.isEmpty()) {
            for (int f = 0; f < flagnames.size(); ++f) {
                if (flagnames[f] != attributes) continue;
                flagged = true;
                if (!item->conditionalfonts)
                    item->conditionalfonts = std::make_unique<TConditionalRenderFonts>();
                TRenderFont *font = nullptr;
                for (int k = 0; k < item->conditionalfonts->Count() && !font; ++k)
                    if (item->conditionalfonts->GetItem(k)->condition == conditions[f])
                        font = item->conditionalfonts->GetItem(k)->renderfont.get();
                if (!font) {
                    // A new conditional font starts as a copy of the basic font in its present
                    // state, so everything earlier rules have set carries over. Plain rules that
                    // follow are applied to it separately further down.
                    auto copy = std::make_unique<TRenderFont>();
                    copy->Assign(*item->basicfont);
                    font = item->conditionalfonts->Add(conditions[f], std::move(copy))->renderfont.get();
                }
                // Two definitions with the same flag name and the same condition lead to the same
                // font, which should be styled once.
                if (std::find(targets.begin(), targets.end(), font) == targets.end()) targets.push_back(font);
            }
        }
        if (!flagged) {
            targets.push_back(item->basicfont.get());
            // A plain rule that comes after a flagged one must reach the conditional fonts too,
            // since they were copied before it was read. Without this a colour set in ".header
            // .NAME" would be missing whenever a condition from ".header[flag0]" holds.
            if (attributes.isEmpty() && item->conditionalfonts)
                for (int k = 0; k < item->conditionalfonts->Count(); ++k)
                    targets.push_back(item->conditionalfonts->GetItem(k)->renderfont.get());
        }
        for (int i = 0; i < rule->declarations.Count(); ++i) {
            const TCSSdeclaration &d = *rule->declarations.Item(i);
            if (d.Name() == u"-zolt-define") {
                QString name, condition;
                if (readDefine(d, name, condition)) {
                    flagnames.append(name);
                    conditions.append(condition);
                }
            } else if (d.Name() == u"display") {
                // The frame comes into being with this declaration. Frame declarations that stand
                // before it have nowhere to go and are dropped, so display:inline-block has to
                // lead the rule.
                if (d.GetValue(0) == u"inline-block" && !item->frame)
                    item->frame = std::make_unique<TRenderFrame>();
            } else if (d.Name() == u"-zolt-tabpos") {
                // A value that is not a length leaves the tab position as it is.
                if (const auto v = CSSLengthMM(d.GetValue(0))) item->tabpos = float(*v);
            } else {
                bool isFont = false;
                // ApplyCSS stands on the left of the "or" on purpose: with the operands swapped,
                // evaluation would stop after the first font that accepts the declaration and the
                // others would miss it. What no font takes is offered to the frame, if there is
                // one.
                for (TRenderFont *f : targets)
                    isFont = f->ApplyCSS(d) || isFont;
                if (!isFont && item->frame) item->frame->ApplyCSS(d);
            }
        }
    }
    // A flagged rule for the whole block, written for a conditional frame, also matches each item
    // and gives it a conditional font. Where that font ends up equal to the basic one it says
    // nothing and is removed here.
    if (item->conditionalfonts) {
        // Runs backwards because a deletion moves the later entries down by one.
        for (int k = item->conditionalfonts->Count() - 1; k >= 0; --k)
            if (!FontsDiffer(*item->conditionalfonts->GetItem(k)->renderfont, item->basicfont.get()))
                item->conditionalfonts->Delete(k);
        // No conditional fonts is expressed by a null pointer, not by an empty list.
        if (item->conditionalfonts->Count() == 0) item->conditionalfonts.reset();
    }
    return item;
}

// Replaces the block's content by what the element holds: items and groups first, then the frames
// from the sheet, then the element's own style attribute. After a false return the block is
// cleared or partly filled, so a caller who needs the old content has to read into a copy.
bool loadBlock(TRenderContents &block, const pugi::xml_node &node, const QString &section,
               const TSheetIndex &stylesheet, QString *error, int &itemsLeft)
{
    block.Clear();
    auto &basicframe = block.basicframe;
    auto &conditionalframes = block.conditionalframes;
    const QString path = QStringLiteral("body div.") + section;
    try {
        TContentReader reader(block, section, stylesheet, itemsLeft);
        reader.readGroup(node, raLeft, path, 0);
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }

    QStringList flagnames, conditions;
    // The path ends at the block, for example "body div.header". A selector with a further part
    // for an item cannot be completed on it and does not match.
    const TSheetIndex::Path split = TSheetIndex::SplitPath(path);
    QString attributes, pseudos;
    for (int r = 0; r < stylesheet.Count(); ++r) {
        const TCSSruleset *rule = stylesheet.Rule(r);
        if (!stylesheet.Matches(split, r, attributes, pseudos)) continue;
        std::vector<TRenderFrame *> targets;
        if (!attributes.isEmpty()) {
            // Works like the font handling in createItem, with one difference: a plain rule goes
            // to the basic frame alone and does not update conditional frames made before it. The
            // block's plain rule therefore has to precede its flagged ones, which is the order the
            // writer keeps.
            for (int f = 0; f < flagnames.size(); ++f) {
                if (flagnames[f] != attributes) continue;
                if (!conditionalframes) conditionalframes = std::make_unique<TConditionalRenderFrames>();
                TRenderFrame *frame = nullptr;
                for (int k = 0; k < conditionalframes->Count() && !frame; ++k)
                    if (conditionalframes->GetItem(k)->condition == conditions[f])
                        frame = conditionalframes->GetItem(k)->renderframe.get();
                if (!frame) {
                    auto copy = std::make_unique<TRenderFrame>();
                    // The copy is taken from the basic frame as it stands now, so a flagged rule
                    // needs to hold only what differs from it.
                    copy->Assign(*basicframe);
                    frame = conditionalframes->Add(conditions[f], std::move(copy))->renderframe.get();
                }
                if (std::find(targets.begin(), targets.end(), frame) == targets.end()) targets.push_back(frame);
            }
        }
        if (targets.empty()) targets.push_back(basicframe.get());
        for (int i = 0; i < rule->declarations.Count(); ++i) {
            const TCSSdeclaration &d = *rule->declarations.Item(i);
            if (d.Name() == u"-zolt-define") {
                QString name, condition;
                if (readDefine(d, name, condition)) {
                    flagnames.append(UnescapeIniKeyText(name));
                    conditions.append(condition);
                }
                continue;
            }
            for (TRenderFrame *f : targets)
                f->ApplyCSS(d);
        }
    }
    // Applied last and to the conditional frames as well, so a declaration in the element's style
    // attribute overrides the sheet in every state of the block.
    if (node.attribute("style")) {
        TCSSdeclarations decls;
        decls.ParseFromString(attr(node, "style"));
        for (int i = 0; i < decls.Count(); ++i) {
            basicframe->ApplyCSS(*decls.Item(i));
            if (conditionalframes)
                for (int k = 0; k < conditionalframes->Count(); ++k)
                    conditionalframes->GetItem(k)->renderframe->ApplyCSS(*decls.Item(i));
        }
    }
    block.UpdateLoopStyles();
    return true;
}
} // namespace

// Reads a single block with an element budget of its own. The block is changed in place; to keep
// it unharmed on failure, read into another one first.
bool TRenderContents::LoadFromXMLnode(const pugi::xml_node &node, const QString &section,
                                      const TCSSstylesheet &stylesheet, QString *error)
{
    int itemsLeft = MaxItems;
    return loadBlock(*this, node, section, TSheetIndex(stylesheet), error, itemsLeft);
}

// Rebuilds the list from the element's children. A key may stand in an element, whose class gives
// its options, or as bare text, which gets the defaults: ascending, nulls last, no subheader.
void TSortList::LoadFromXMLnode(const pugi::xml_node &node)
{
    items.clear();
    // Subheaders are numbered from 1 in list order, counting just the keys that create one: with
    // the second and third of three keys marked, these get 1 and 2. The number is not stored in
    // the file.
    int subheaders = 0;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        QString info;
        QString cls;
        if (c.type() == pugi::node_element) {
            info = elementText(c);
            cls = attr(c, "class");
        } else if (isTextNode(c)) {
            // The line breaks between the keys' elements make no keys.
            info = QString::fromUtf8(c.value());
            if (IsBlankText(info)) continue;
        } else {
            continue;
        }
        info = RemoveLineBreaks(info);
        if (info.isEmpty()) continue;
        TSortNullMode mode = sortnullslast;
        // The class is searched for substrings, so the order of the words does not matter. When
        // both words are present suppressnulls wins, as it is tested last.
        if (cls.contains(QStringLiteral("nullsfirst"))) mode = sortnullsfirst;
        if (cls.contains(QStringLiteral("suppressnulls"))) mode = suppressnulls;
        auto e = std::make_unique<TSortEntry>();
        e->infostr = info;
        e->nullhandling = mode;
        e->createsubheader = cls.contains(QStringLiteral("createsubheader"));
        if (e->createsubheader) e->subheadernum = ++subheaders;
        e->ascending = !cls.contains(QStringLiteral("descending"));
        items.push_back(std::move(e));
    }
}

// Reading a template

bool TRenderSettings::LoadFromXMLnode(const pugi::xml_node &root, QString *error)
{
    // A failed read leaves the template as it was: read into a copy, then take it over.
    TRenderSettings copy;
    // The copy starts with this template's values because readDocument relies on some of them,
    // such as graphtype, and does not touch blocks the document leaves out.
    copy.Assign(*this);
    if (!copy.readDocument(root, error)) return false;
    // Exchanges the contents of the block objects and leaves the block pointers of this template
    // in place. Any further setting that readDocument learns to read has to be added to the
    // assignments below, or a successful load would lose it.
    for (const BlockRef &b : FileBlocks)
        (this->*b.block)->Swap(*(copy.*b.block));
    ConnectorStyle->Assign(*copy.ConnectorStyle);
    SortList->Assign(*copy.SortList);
    SortList2->Assign(*copy.SortList2);
    Condition = copy.Condition;
    GenerationLimitPerPage = copy.GenerationLimitPerPage;
    GenerationLimitAncestors = copy.GenerationLimitAncestors;
    GenerationLimitDescendants = copy.GenerationLimitDescendants;
    CreateGenerationHeaders = copy.CreateGenerationHeaders;
    IncludeGeneration0Siblings = copy.IncludeGeneration0Siblings;
    CreateFamilyFrames = copy.CreateFamilyFrames;
    ImplexHandling = copy.ImplexHandling;
    return true;
}

// Fills this object directly and may leave it half read, so it is meant to run on the copy made by
// LoadFromXMLnode. The sheet is parsed and indexed before the body, because items and frames take
// their looks from it while they are created.
bool TRenderSettings::readDocument(const pugi::xml_node &root, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    if (!root) return fail(QStringLiteral("the document has no root element"));
    // The writer leaves out options that do not concern the graph type, so values have to be set
    // for those a document does not mention. Blocks and sort lists are not reset here; they are
    // cleared when their element is found.
    GenerationLimitPerPage = 5;
    GenerationLimitAncestors = 99;
    GenerationLimitDescendants = 99;
    CreateGenerationHeaders = false;
    IncludeGeneration0Siblings = false;
    CreateFamilyFrames = false;
    ImplexHandling = ihLink;
    Condition.clear();

    QString css;
    for (pugi::xml_node s = root.child("head").child("style"); s; s = s.next_sibling()) {
        // next_sibling() returns neighbours of any name, so other elements in the head are
        // filtered out here. Several style elements are joined into one sheet in document order.
        if (s.type() != pugi::node_element || qstrcmp(s.name(), "style") != 0) continue;
        // The sheet for the screen is a viewing aid for browsers. Its rules name the same elements
        // and would otherwise be taken for layout.
        if (qstrcmp(s.attribute("media").value(), "screen") == 0) continue;
        gatherNodeText(s, css);
    }
    TCSSstylesheet sheet;
    sheet.ParseFromString(css);
    // Checked before the index is built, since each rule is later tried against each item, group
    // and block.
    if (sheet.Count() > MaxRules) return fail(QStringLiteral("the style sheet has more than %1 rules").arg(MaxRules));
    const TSheetIndex index(sheet);
    // One budget for the whole document; every loadBlock call below draws on it.
    int itemsLeft = MaxItems;

    const QString typeName = GraphTypeName(graphtype);
    const QString uilang = GetText(6);
    // The catch below is for exceptions from the steps outside loadBlock, which reports its own
    // errors and returns false.
    try {
        ConnectorStyle->LoadFromXMLnode(typeName, sheet);
        for (pugi::xml_node n = root.child("body").first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element || qstrcmp(n.name(), "div") != 0) continue;
            const QString name = elementName(n, uilang);
            if (TRenderContents *block = name == u"family" ? nullptr : GetContentsbyName(name)) {
                // A block that appears twice is cleared and read again, so the last one in the
                // document stands.
                if (!loadBlock(*block, n, name, index, error, itemsLeft)) return false;
            } else if (name == u"options" && !typeName.isEmpty() && attr(n, "id") == typeName) {
                // Reached for the options element whose id is this template's graph type name;
                // options written for other graph types are passed over.
                for (pugi::xml_node o = n.first_child(); o; o = o.next_sibling()) {
                    if (o.type() != pugi::node_element) continue;
                    const QString oname = elementName(o, uilang);
                    const QString text = elementText(o);
                    // The whole text, apart from blanks around it, has to be a decimal integer: "
                    // 7 " gives 7, while "7 pages" or an empty text gives the default handed in.
                    auto number = [&](int def) {
                        bool ok = false;
                        const int v = text.trimmed().toInt(&ok, 10);
                        return ok ? v : def;
                    };
                    if (oname == u"sort") SortList->LoadFromXMLnode(o);
                    else if (oname == u"sort2") SortList2->LoadFromXMLnode(o);
                    else if (oname == u"GenerationLimitPerPage") GenerationLimitPerPage = number(5);
                    else if (oname == u"GenerationLimitAncestors") GenerationLimitAncestors = number(99);
                    else if (oname == u"GenerationLimitDescendants") GenerationLimitDescendants = number(99);
                    else if (oname == u"CreateGenerationHeaders") CreateGenerationHeaders = text == u"true";
                    else if (oname == u"IncludeGeneration0Siblings") IncludeGeneration0Siblings = text == u"true";
                    else if (oname == u"CreateFamilyFrames") CreateFamilyFrames = text == u"true";
                    else if (oname == u"ImplexHandling") {
                        // An unknown word leaves the value as it is, which is ihLink unless an
                        // earlier entry changed it.
                        if (text == u"link") ImplexHandling = ihLink;
                        else if (text == u"cut-off") ImplexHandling = ihCutOff;
                        else if (text == u"copy") ImplexHandling = ihCopy;
                    } else if (oname == u"Condition") {
                        if (!text.isEmpty()) Condition = text;
                    } else if (TRenderContents *b = oname == u"family" ? nullptr : GetContentsbyName(oname)) {
                        // A block may also stand inside the options element and then applies to
                        // this graph type alone. If the body holds a block of the same name,
                        // whichever comes later in the document wins, because loadBlock clears the
                        // block first.
                        if (!loadBlock(*b, o, oname, index, error, itemsLeft)) return false;
                    }
                }
            }
        }
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return true;
}

namespace
{
// pugixml options: white-space-only text kept, CDATA as text, the doctype skipped
// (no DTD is processed, so only the predefined entities and character references).
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// Parses the bytes into doc, which takes its own copy of them, so the buffer may go away
// afterwards. On false the error text names the reason, if the caller passed a place for it.
bool loadDocument(pugi::xml_document &doc, const QByteArray &bytes, QString *error)
{
    // Tested before parsing, so an oversized input costs no parser memory.
    if (bytes.size() > MaxTemplateBytes) {
        if (error) *error = QStringLiteral("the template is larger than 16 MB");
        return false;
    }
    // The encoding is detected from the byte order mark or the first bytes, so documents with and
    // without a mark are both accepted.
    const pugi::xml_parse_result r =
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), ParseOptions, pugi::encoding_auto);
    if (!r) {
        if (error)
            *error = QStringLiteral("malformed XML at byte %1: %2").arg(r.offset).arg(QString::fromUtf8(r.description()));
        return false;
    }
    if (!doc.document_element()) {
        if (error) *error = QStringLiteral("the document has no root element");
        return false;
    }
    return true;
}
} // namespace

bool TRenderSettings::LoadFromXML(const QByteArray &AXML, QString *error)
{
    // Owns the nodes, so it has to live until LoadFromXMLnode has returned.
    pugi::xml_document doc;
    if (!loadDocument(doc, AXML, error)) return false;
    return LoadFromXMLnode(doc.document_element(), error);
}

bool TRenderSettings::LoadFromXMLFile(const QString &AFileName, QString *error)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = AFileName + QStringLiteral(": ") + f.errorString();
        return false;
    }
    // Refuses a large file before its bytes are read into memory.
    if (f.size() > MaxTemplateBytes) {
        if (error) *error = AFileName + QStringLiteral(": the template is larger than 16 MB");
        return false;
    }
    // Asks for one byte more than allowed. Should the file have grown since the size was checked,
    // the extra byte makes loadDocument refuse it instead of parsing a truncated document.
    return LoadFromXML(f.read(MaxTemplateBytes + 1), error);
}

bool TRenderSettings::LoadFromXMLResource(const QString &AResourceName, QString *error)
{
    const std::optional<QByteArray> data = BuiltInLayoutData(AResourceName);
    if (!data) {
        if (error) *error = QStringLiteral("no built-in template named \"%1\"").arg(AResourceName);
        return false;
    }
    return LoadFromXML(*data, error);
}

// Writing

namespace
{
// For fixed texts: the bytes go out as they stand, followed by CR LF. The overload for QString
// encodes to UTF-8 first.
void line(QIODevice &s, const char *text)
{
    WriteLine(s, QByteArray(text));
}

void line(QIODevice &s, const QString &text)
{
    WriteLine(s, text.toUtf8());
}

// Goes into files but not into bookmarks. The media attribute in the first line is what makes
// readDocument skip these rules, so the two must stay in step.
const char *ScreenStyle[] = {
    "<style type=\"text/css\" media=\"screen\">",
    "/* Only for viewing this file in a web browser; the program reads the style below. */",
    ".options:before { content:\"options for \" attr(id); font-weight:bold; display:block; }",
    ".layoutblock:before { content:attr(class); font-weight:bold; display:block; }",
    ".options, .layoutblock { border:1px solid #C0C0C0; margin:4px; padding:4px; }",
    ".options { background-color:#F0F0F0; }",
    ".options span { display:block; }",
    ".options span:before { content:attr(class) \": \"; color:#808080; }",
    ".sort, .sort2 { counter-reset:key; }",
    ".sort:before, .sort2:before { content:\"order by:\"; }",
    ".sort span:before, .sort2 span:before { counter-increment:key; content:counter(key) \". \"; }",
    ".sort span.createsubheader:after { content:\" (generates subheader)\"; }",
    ".sort span.descending.createsubheader:after { content:\" (descending, generates subheader)\"; }",
    ".sort span.descending:after { content:\" (descending)\"; }",
    "</style>",
};

// The non-empty conditions of a block, each text once, ordered without regard to case.
QStringList blockConditions(const TRenderContents &b)
{
    // The position in the returned list is the flag number: with the conditions "b" and "A" the
    // list is "A", "b", so "A" becomes flag0 and "b" flag1. Definitions and selectors of a block
    // must therefore use the same list.
    QStringList list;
    QSet<QString> seen;
    auto add = [&](const QString &c) {
        if (!c.isEmpty() && !seen.contains(c)) {
            seen.insert(c);
            list.append(c);
        }
    };
    if (b.conditionalframes)
        for (int k = 0; k < b.conditionalframes->Count(); ++k)
            add(b.conditionalframes->GetItem(k)->condition);
    for (int i = 0; i < b.Count(); ++i)
        if (const TConditionalRenderFonts *cf = b.GetItem(i)->conditionalfonts.get())
            for (int k = 0; k < cf->Count(); ++k)
                add(cf->GetItem(k)->condition);
    // Texts that differ in case alone are ordered by the plain comparison. Without it they would
    // count as equal and their flag numbers could depend on the order in which they were met.
    std::sort(list.begin(), list.end(), [](const QString &x, const QString &y) {
        const int c = x.compare(y, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : x < y;
    });
    return list;
}

} // namespace

// Gives the items class names that are unique within the block, which ties each span to its rules.
// Three items with the base NAME become NAME, NAME2 and NAME3. The same items in the same order
// give the same names, so styles and contents written separately still agree. The result counts
// the names tried. The method is const, yet it writes tmp_cssclass of the items.
qint64 TRenderContents::AssignCSSClasses() const
{
    const TRenderContents &b = *this;
    qint64 tried = 0;
    QSet<QString> used;
    // The next number to try per base name: every lower one is taken already, so
    // many items of one info path cost one look-up each.
    QHash<QString, int> next;
    for (int i = 0; i < b.Count(); ++i) {
        TRenderContent *c = b.GetItem(i);
        const QString base = InfoStrToCSSClass(c->infostr);
        QString cls = base;
        if (used.contains(cls)) {
            auto it = next.find(base);
            if (it == next.end()) it = next.insert(base, 2);
            int &n = it.value();
            // A numbered name may be taken by another base already. With NAME2 assigned to an
            // earlier item, the second NAME tries NAME2, finds it used and gets NAME3.
            do {
                cls = base + QString::number(n++);
                ++tried;
            } while (used.contains(cls));
        }
        ++tried;
        used.insert(cls);
        c->tmp_cssclass = cls;
    }
    return tried;
}

namespace
{

// The loop styles that become groups: entries with texts over existing items, properly
// nested, outer ones first.
std::vector<const TRenderLoopInfo *> writtenLoops(const TRenderContents &b)
{
    // The result points into the block's loop styles, so use it before they change. An entry's
    // position plus one is its class number, "loop1" for the first, and the style writer and the
    // content writer each call this to arrive at the same numbers.
    std::vector<const TRenderLoopInfo *> all;
    for (int k = 0; k < b.loopstyles->Count(); ++k) {
        const TRenderLoopInfo *e = b.loopstyles->GetItem(k);
        if (!e->style.IsEmpty() && e->startitem >= 0 && e->startitem <= e->enditem && e->enditem < b.Count())
            all.push_back(e);
    }
    // By start item, and for the same start the longer range first. An outer loop thus precedes
    // those inside it, which the check below and writeLevel depend on.
    std::stable_sort(all.begin(), all.end(), [](const TRenderLoopInfo *x, const TRenderLoopInfo *y) {
        return x->startitem != y->startitem ? x->startitem < y->startitem : x->enditem > y->enditem;
    });
    std::vector<const TRenderLoopInfo *> kept;
    for (const TRenderLoopInfo *e : all) {
        bool ok = true;
        // Elements cannot overlap in part. Of the ranges 0 to 4 and 2 to 6 the first is kept and
        // the second left out, while 0 to 4 and 1 to 2 are both kept.
        for (const TRenderLoopInfo *k : kept) {
            const bool disjoint = e->startitem > k->enditem || e->enditem < k->startitem;
            const bool inside = e->startitem >= k->startitem && e->enditem <= k->enditem;
            // Two groups over the same items would read back as one nested in the other.
            const bool same = e->startitem == k->startitem && e->enditem == k->enditem;
            if (!(disjoint || inside) || same) ok = false;
        }
        if (ok) kept.push_back(e);
    }
    return kept;
}

// Two layers: XML escaping inside, CSS quoting outside. The readers take them off in the reverse
// order.
QString quotedXML(const QString &s)
{
    return CSSQuotedString(EscapeXMLText(s));
}

// body writes the declaration lines between the braces and is called exactly once, before
// writeRule returns.
void writeRule(QIODevice &s, const QString &selector, const std::function<void()> &body)
{
    line(s, selector + QStringLiteral(" {"));
    body();
    line(s, "}");
}

// The opening tag of an alignment element, in the form groupAlignment reads back. An alignment
// with no text of its own gives a plain div, which inherits on reading.
QString alignmentDiv(TRenderAlignment a)
{
    switch (a) {
    case raLeft: return QStringLiteral("<div style=\"text-align:left\">");
    case raRight: return QStringLiteral("<div style=\"text-align:right\">");
    case raCenter: return QStringLiteral("<div style=\"text-align:center\">");
    default: break;
    }
    for (const auto &x : ExtraAlignments)
        if (x.alignment == a)
            return QStringLiteral("<div style=\"-zolt-align:%1\">").arg(QStringView(x.name));
    return QStringLiteral("<div>");
}

// Writes a block's items. Pieces before an item that glues to the previous one stand on
// the same line without blanks, so the reader finds nothing that separates them.
class BlockContentWriter
{
public:
    // The spans are written with tmp_cssclass, so AssignCSSClasses has to run before write(). The
    // block is held by reference and must not change while the writer exists.
    BlockContentWriter(const TRenderContents &b) : b(b), loops(writtenLoops(b)) {}

    QByteArray write(const QString &name)
    {
        out = QStringLiteral("<div class=\"layoutblock %1\">").arg(name).toUtf8();
        if (b.Count() > 0) {
            size_t next = 0;
            // Without an inherited alignment the top level writes alignment elements in any case,
            // so that the reader does not fall back on its starting value.
            writeLevel(0, b.Count() - 1, next, std::nullopt, false);
        }
        piece("</div>", false);
        out += "\r\n";
        return out;
    }

private:
    // Line breaks neither glue nor are glued to, whatever the item's flag says. This mirrors the
    // reader, which treats a "br" as a separation.
    bool glued(int i) const
    {
        if (i <= 0) return false;
        const TRenderContent *c = b.GetItem(i);
        return c->gluetoprevious && !c->newline && !b.GetItem(i - 1)->newline;
    }

    // The line break goes in front of a piece and not behind it, because it is the following piece
    // that decides whether white space may stand between the two.
    void piece(const QString &text, bool inlineWithPrevious)
    {
        if (!inlineWithPrevious) out += "\r\n";
        out += text.toUtf8();
    }

    // Alignment of the first text item in [a, e], if any.
    std::optional<TRenderAlignment> firstTextAlignment(int a, int e) const
    {
        // Line breaks are skipped, as their alignment should not open or close an alignment
        // element.
        for (int i = a; i <= e; ++i)
            if (!b.GetItem(i)->newline) return b.GetItem(i)->alignment;
        return std::nullopt;
    }

    bool uniform(int a, int e, TRenderAlignment al) const
    {
        for (int i = a; i <= e; ++i)
            if (!b.GetItem(i)->newline && b.GetItem(i)->alignment != al) return false;
        return true;
    }

    // Writes items a..e; next indexes the first loop group not yet written. With an
    // inherited alignment whose items all share it, no alignment elements are needed.
    void writeLevel(int a, int e, size_t &next, std::optional<TRenderAlignment> inherited, bool)
    {
        const bool needDivs = !inherited || !uniform(a, e, *inherited);
        std::optional<TRenderAlignment> current;
        int i = a;
        while (i <= e) {
            const TRenderLoopInfo *group = nullptr;
            // loops is sorted with outer loops first, so the entry at next is the outermost one
            // starting at this item. A unit is then either that whole group or a single item.
            if (next < loops.size() && loops[next]->startitem == i && loops[next]->enditem <= e)
                group = loops[next];
            const int unitEnd = group ? group->enditem : i;
            const bool g = glued(i);
            if (needDivs) {
                const std::optional<TRenderAlignment> al = firstTextAlignment(i, unitEnd);
                // A new element is opened for the first unit and whenever the alignment changes.
                // Items left, left, line break, right give one left element with the first three
                // and a right one with the last: a unit without text items stays in the element
                // already open.
                if (!current || (al && *al != *current)) {
                    if (current) piece(QStringLiteral("</div>"), g);
                    current = al ? *al : b.GetItem(i)->alignment;
                    piece(alignmentDiv(*current), g);
                }
            }
            if (group) {
                // Moved on before the recursion, so that the inner level finds the loops nested in
                // this one. As next is a reference, it stands behind all of them when the call
                // returns.
                ++next;
                const int k = int(std::find(loops.begin(), loops.end(), group) - loops.begin()) + 1;
                piece(QStringLiteral("<div class=\"loop%1\" style=\"-zolt-repeat:%2\">")
                          .arg(k)
                          .arg(EscapeXMLText(group->infostr)),
                      g);
                // Hands down the alignment now in force. If the group's items share it, the inner
                // level writes no alignment elements of its own.
                writeLevel(i, unitEnd, next, needDivs ? current : inherited, true);
                piece(QStringLiteral("</div>"), unitEnd + 1 <= e ? glued(unitEnd + 1) : false);
                i = unitEnd + 1;
                continue;
            }
            const TRenderContent *c = b.GetItem(i);
            if (c->newline) {
                // ".<NEWLINE>" is 10 characters long; what remains in front of it is the loop's
                // info path.
                const QString loop = c->infostr.endsWith(QStringLiteral(".<NEWLINE>"))
                                         ? c->infostr.chopped(10)
                                         : QString();
                piece(loop.isEmpty() ? QStringLiteral("  <br/>")
                                     : QStringLiteral("  <br style=\"-zolt-repeat:%1\" />").arg(EscapeXMLText(loop)),
                      false);
            } else {
                // The indentation is left out for a glued item, since even two blanks would make
                // the reader see it as separate.
                piece((g ? QString() : QStringLiteral("  ")) + QStringLiteral("<span class=\"") + c->tmp_cssclass +
                          QStringLiteral("\">") + EscapeXMLText(c->infostr) + QStringLiteral("</span>"),
                      g);
            }
            ++i;
        }
        if (needDivs && current) {
            const bool nextGlued = e + 1 < b.Count() && glued(e + 1) && inherited.has_value();
            piece(QStringLiteral("</div>"), nextGlued);
        }
    }

    const TRenderContents &b;
    // Sorted and filtered by writtenLoops. Its order is shared with the style rules, so it must
    // not be rearranged here.
    std::vector<const TRenderLoopInfo *> loops;
    QByteArray out;
};
} // namespace

// Writes the rules of one item as differences: its font against inheritedfont, its conditional
// fonts against its own basic font. The class name must have been assigned before, and conditions
// must be the list the block's flag definitions were written from.
void TRenderContent::SaveStyleToXMLstream(QIODevice &AStream, const QString &prefix,
                                          const TRenderFont *inheritedfont,
                                          const QStringList &conditions) const
{
    if (newline) return;
    const QString sel = u'.' + prefix + QStringLiteral(" .") + tmp_cssclass;
    // An item that looks like the inherited font, has no frame and keeps a tab position of 12
    // needs no rule at all.
    if (FontsDiffer(*basicfont, inheritedfont) || frame || tabpos != 12) {
        writeRule(AStream, sel, [&] {
            WriteFontCSS(AStream, *basicfont, inheritedfont);
            if (tabpos != 12) line(AStream, QStringLiteral("  -zolt-tabpos:") + FloatToDotStr(tabpos) + QStringLiteral("mm;"));
            if (frame) {
                // Has to come before the frame's declarations, because createItem makes the frame
                // on meeting this line and cannot place them earlier.
                line(AStream, "  display:inline-block;");
                frame->SaveStyleToXMLStream(AStream);
            }
        });
    }
    if (conditionalfonts) {
        for (int k = 0; k < conditionalfonts->Count(); ++k) {
            const TConditionalRenderfont *cf = conditionalfonts->GetItem(k);
            const qsizetype flag = conditions.indexOf(cf->condition);
            // A condition missing from the list has no flag to refer to, and a font equal to the
            // basic one would be dropped on reading anyway.
            if (flag < 0 || !FontsDiffer(*cf->renderfont, basicfont.get())) continue;
            writeRule(AStream, QStringLiteral(".%1[flag%2] .%3").arg(prefix).arg(flag).arg(tmp_cssclass),
                      [&] { WriteFontCSS(AStream, *cf->renderfont, basicfont.get()); });
        }
    }
    auto writeAffix = [&](const TRenderPrefix &p, const char *pseudo) {
        // A disabled affix is left out completely, so its text is not kept in the file.
        if (!p.enabled) return;
        writeRule(AStream, sel + QLatin1StringView(pseudo), [&] {
            line(AStream, QStringLiteral("  content:") + quotedXML(p.str) + u';');
            if (!p.fontname.isEmpty())
                line(AStream, QStringLiteral("  font-family:") + CSSQuotedString(p.fontname) + u';');
        });
    };
    // this-> is needed here: the parameter prefix, the block's class name, hides the member of the
    // same name.
    writeAffix(this->prefix, ":before");
    writeAffix(postfix, ":after");
}

// Puts the item on a line of its own without regard to gluetoprevious. Whole blocks go through
// BlockContentWriter, which keeps glued items together.
void TRenderContent::SaveContentToXMLstream(QIODevice &AStream, const QString &) const
{
    if (newline) {
        const QString loop = infostr.endsWith(QStringLiteral(".<NEWLINE>")) ? infostr.chopped(10) : QString();
        line(AStream, loop.isEmpty() ? QStringLiteral("  <br/>")
                                     : QStringLiteral("  <br style=\"-zolt-repeat:%1\" />").arg(EscapeXMLText(loop)));
    } else {
        line(AStream, QStringLiteral("  <span class=\"") + tmp_cssclass + QStringLiteral("\">") +
                          EscapeXMLText(infostr) + QStringLiteral("</span>"));
    }
}

void TRenderContents::SaveStyleToXMLstream(QIODevice &AStream, const QString &prefix)
{
    // First step, because the selectors of the item rules below are built from these names.
    AssignCSSClasses();
    const QStringList conditions = blockConditions(*this);
    // The first item's font goes into the block's own rule. That rule matches the items as well
    // when read, so the others need to state just where they differ.
    const TRenderFont *inherited = Count() > 0 ? GetItem(0)->basicfont.get() : nullptr;
    writeRule(AStream, u'.' + prefix, [&] {
        basicframe->SaveStyleToXMLStream(AStream);
        if (inherited) WriteFontCSS(AStream, *inherited, nullptr);
        // The flags are defined in the first rule of the block, ahead of any selector such as
        // ".header[flag0]" that uses them.
        for (int k = 0; k < conditions.size(); ++k)
            line(AStream, QStringLiteral("  -zolt-define:flag%1 %2;").arg(k).arg(quotedXML(conditions[k])));
    });
    if (conditionalframes) {
        for (int k = 0; k < conditionalframes->Count(); ++k) {
            const TConditionalRenderFrame *cf = conditionalframes->GetItem(k);
            // blockConditions leaves out empty conditions, so a frame with an empty condition is
            // not found here and is not written.
            const qsizetype flag = conditions.indexOf(cf->condition);
            if (flag < 0) continue;
            writeRule(AStream, QStringLiteral(".%1[flag%2]").arg(prefix).arg(flag), [&] {
                cf->renderframe->SaveStyleToXMLStream(AStream, basicframe.get());
                if (inherited) WriteFontCSS(AStream, *inherited, nullptr);
            });
        }
    }
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->SaveStyleToXMLstream(AStream, prefix, inherited, conditions);
    const std::vector<const TRenderLoopInfo *> loops = writtenLoops(*this);
    for (size_t k = 0; k < loops.size(); ++k) {
        const TRenderLoopStyle &st = loops[k]->style;
        // The three loop texts with the pseudo classes that say where they go: before the first
        // pass, before each later pass and after the last. readSubgroup compares against exactly
        // these words.
        const struct {
            const QString &text;
            const char *pseudo;
        } parts[] = {{st.prefix, "first-child:before"}, {st.separator, "not(first-child):before"},
                     {st.suffix, "last-child:after"}};
        for (const auto &p : parts) {
            if (p.text.isEmpty()) continue;
            // Gives for example ".header .loop1:not(first-child):before". k + 1 is the number
            // BlockContentWriter puts into the class of the same loop's element.
            writeRule(AStream, QStringLiteral(".%1 .loop%2:%3").arg(prefix).arg(k + 1).arg(QLatin1StringView(p.pseudo)),
                      [&] { line(AStream, QStringLiteral("  content:") + quotedXML(p.text) + u';'); });
        }
    }
}

void TRenderContents::SaveContentToXMLstream(QIODevice &AStream, const QString &prefix) const
{
    // Assigned anew, so that contents can be written without the styles having been written first.
    // If they were, the names come out the same.
    AssignCSSClasses();
    BlockContentWriter w(*this);
    const QByteArray bytes = w.write(prefix);
    if (AStream.write(bytes) != bytes.size()) throw std::runtime_error("the template could not be written");
}

// Counterpart of LoadFromXMLnode. Ascending order and nulls last are the reader's defaults and are
// expressed by leaving the word out. Subheader numbers are not written, as reading counts them
// again.
void TSortList::SaveToXMLstream(QIODevice &AStream, const QString &ClassName) const
{
    line(AStream, QStringLiteral("<div class=\"%1\">").arg(ClassName));
    for (const auto &e : items) {
        QStringList cls;
        if (!e->ascending) cls << QStringLiteral("descending");
        if (e->nullhandling == sortnullsfirst) cls << QStringLiteral("nullsfirst");
        else if (e->nullhandling == suppressnulls) cls << QStringLiteral("suppressnulls");
        if (e->createsubheader) cls << QStringLiteral("createsubheader");
        line(AStream, QStringLiteral("  <span class=\"%1\">%2</span>").arg(cls.join(u' '), EscapeXMLText(e->infostr)));
    }
    line(AStream, "</div>");
}

// Blocks follow the order of the FileBlocks table, which the contents use too. A block that is
// missing from the table is neither saved nor taken over after loading.
void TRenderSettings::SaveStylesToXMLStream(QIODevice &AStream)
{
    for (const BlockRef &b : FileBlocks)
        (this->*b.block)->SaveStyleToXMLstream(AStream, QLatin1StringView(b.name));
    ConnectorStyle->SaveStyleToXMLstream(AStream);
}

void TRenderSettings::SaveContentsToXMLStream(QIODevice &AStream) const
{
    for (const BlockRef &b : FileBlocks)
        (this->*b.block)->SaveContentToXMLstream(AStream, QLatin1StringView(b.name));
}

// Embeds the PNG bytes as a data URI, broken into lines of 76 characters.
void TRenderSettings::SavePreviewToXMLStream(QIODevice &AStream, const QString &id, const QByteArray &preview) const
{
    line(AStream, QStringLiteral("<div class=\"preview\"><img id=\"%1\" alt=\"\" src=\"data:image/png;base64,").arg(id));
    const QByteArray b64 = preview.toBase64();
    QByteArray text;
    for (qsizetype p = 0; p < b64.size(); p += 76) {
        // line() has already ended the line before the first chunk, so a break is put in front of
        // the later ones only. A text of 100 characters gives lines of 76 and 24.
        if (p > 0) text += "\r\n";
        text += b64.mid(p, 76);
    }
    WriteLine(AStream, text + "\"/></div>");
}

namespace
{
// This and inRange compare the numeric values of the graph types. Inserting or renumbering an
// enumerator changes which options are written, so the lists in SaveToXMLstream have to be adapted
// with it.
bool inTypes(TGraphType t, std::initializer_list<int> list)
{
    return std::find(list.begin(), list.end(), int(t)) != list.end();
}
bool inRange(TGraphType t, int from, int to)
{
    return int(t) >= from && int(t) <= to;
}
} // namespace

void TRenderSettings::SaveToXMLstream(QIODevice &AStream, bool bookmark, const QByteArray &preview48x48,
                                      const QByteArray &preview96x96)
{
    // The document is composed in memory and handed over in one write. An exception thrown while
    // composing leaves AStream untouched.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    QIODevice &s = buf;
    // A bookmark is the bare html element, without byte order mark, XML declaration, doctype and
    // screen style.
    if (!bookmark) {
        s.write("\xEF\xBB\xBF", 3);
        line(s, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
        line(s, "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\" [");
        line(s, "]>");
    }
    line(s, "<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    line(s, "<head>");
    line(s, "<title>Zolt! Layout File</title>");
    if (!bookmark)
        for (const char *l : ScreenStyle)
            line(s, l);
    line(s, "<style type=\"text/css\">");
    // Inside CDATA the sheet can hold "<" and "&" as they are. The section ends at the first
    // "]]>", which is why CSSQuotedString breaks up that sequence in texts.
    line(s, "<![CDATA[");
    SaveStylesToXMLStream(s);
    line(s, "]]>");
    line(s, "</style>");
    line(s, "</head>");
    line(s, "<body>");
    if (!preview48x48.isEmpty()) SavePreviewToXMLStream(s, QStringLiteral("preview48x48"), preview48x48);
    if (!preview96x96.isEmpty()) SavePreviewToXMLStream(s, QStringLiteral("preview96x96"), preview96x96);

    const TGraphType t = graphtype;
    // The id ties the options to the graph type; readDocument ignores them for a template of
    // another type.
    line(s, QStringLiteral("<div class=\"options\" id=\"%1\">").arg(GraphTypeName(t)));
    const bool sorted = inTypes(t, {10, 11}) || inRange(t, 13, 21) || inRange(t, 23, 32);
    if (sorted) {
        SortList->SaveToXMLstream(s, QStringLiteral("sort"));
        if (SortList2->Count() > 0) SortList2->SaveToXMLstream(s, QStringLiteral("sort2"));
    }
    // Writes the text as it stands, so a caller whose text may hold markup characters has to
    // escape it first, as is done for Condition.
    auto span = [&](const char *cls, const QString &text) {
        line(s, QStringLiteral("<span class=\"%1\">%2</span>").arg(QLatin1StringView(cls), text));
    };
    if (t == gtAncestorsPage) span("GenerationLimitPerPage", QString::number(GenerationLimitPerPage));
    if (inTypes(t, {2, 4, 6, 8, 9, 10, 11, 17}))
        span("GenerationLimitAncestors", QString::number(GenerationLimitAncestors));
    if (inTypes(t, {3, 4, 12, 13, 14}))
        span("GenerationLimitDescendants", QString::number(GenerationLimitDescendants));
    if (inRange(t, 2, 9)) span("CreateGenerationHeaders", BoolToText(CreateGenerationHeaders));
    if (inTypes(t, {2, 4, 5, 10, 11})) span("IncludeGeneration0Siblings", BoolToText(IncludeGeneration0Siblings));
    if (inTypes(t, {8, 10})) span("CreateFamilyFrames", BoolToText(CreateFamilyFrames));
    if (inRange(t, 2, 5)) {
        // Indexed by the value of ImplexHandling, so the order has to follow the enumerators. The
        // words are the ones readDocument compares with.
        static const char *names[] = {"link", "cut-off", "copy"};
        span("ImplexHandling", QLatin1StringView(names[ImplexHandling]));
    }
    if ((inRange(t, 2, 6) || t == gtAncestorsPage || inRange(t, 10, 32)) && !Condition.isEmpty())
        span("Condition", EscapeXMLText(Condition));
    line(s, "</div>");

    SaveContentsToXMLStream(s);
    line(s, "</body>");
    line(s, "</html>");
    const QByteArray &bytes = buf.data();
    if (AStream.write(bytes) != bytes.size()) throw std::runtime_error("the template could not be written");
}

// Saves without preview pictures. AString is replaced after the document is complete, so an
// exception leaves it unchanged.
void TRenderSettings::SaveToXMLstring(QByteArray &AString, bool bookmark)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    SaveToXMLstream(buf, bookmark);
    AString = buf.data();
}
