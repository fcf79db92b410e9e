// Writes the built-in colour-scheme templates from the old schemes: every graph type
// of a kind is read from its scheme in both UI languages, and the file holds what all
// of them share once and what a graph type or language changes in its options. Each
// file is read back for every graph type and language and must give the scheme again.

#include "model/Language.h"
#include "templates/LayoutIni.h"
#include "templates/LayoutText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <cstdio>
#include <map>
#include <memory>

namespace
{

// main goes through the Outputs table and calls generate once for each chart or report file that
// an entry asks for. generate loads a template for each language and graph type, with load
// applying the variant's changes, and keeps one BlockStyles per file block. The order matters:
// conditions are collected from all templates first, because rules refer to them by number;
// blockElement then writes the markup and hands out classes through classOf; the style sheets come
// last, when the classes are known. The finished document is read back and compared before main
// writes it to disk, and a mismatch ends the program through qFatal.
enum class Variant { Plain, Condensed, Quadra };

struct Output {
    const char *file;  // without extension
    const char *title; // in the document title
    const char *scheme;
    Variant variant;
    bool charts, reports;
};

// Three entries start from the Standard scheme and differ by variant. With the flags as set here a
// full run writes eleven files: eight for charts and three for reports.
const Output Outputs[] = {
    {"Color", "Color", "Color", Variant::Plain, true, true},
    {"Hamburg_by_Night", "Hamburg by Night", "Hamburg by Night", Variant::Plain, true, true},
    {"Standard_V1_0", "Standard V1.0", "Standard", Variant::Plain, true, true},
    {"Condensed", "Condensed", "Standard", Variant::Condensed, true, false},
    {"Glow", "Glow", "Glow", Variant::Plain, true, false},
    {"Pinned", "Pinned", "Pinned", Variant::Plain, true, false},
    {"Quadra", "Quadra", "Standard", Variant::Quadra, true, false},
    {"Tahiti", "Tahiti", "Tahiti", Variant::Plain, true, false},
};

constexpr TLanguages Languages[] = {lngENGLISH, lngGERMAN};

// Condensed: the Standard scheme with smaller fonts, paddings and spacings.
void condense(TRenderSettings &t)
{
    // FileBlocks holds pointers to members, so one loop reaches each listed block of t without
    // naming it.
    for (const auto &b : TRenderSettings::FileBlocks) {
        TRenderContents &block = *(t.*b.block);
        // Two sizes smaller, but never below 6: a size of 10 becomes 8, and 7 becomes 6 instead of
        // 5.
        auto shrink = [](TRenderFont &f) { f.size = std::max(6, f.size - 2); };
        for (int i = 0; i < block.Count(); ++i) {
            TRenderContent &c = *block.GetItem(i);
            shrink(*c.basicfont);
            // The conditional fonts carry sizes of their own. Left alone, an item would jump back
            // to the Standard size whenever its condition holds.
            if (c.conditionalfonts)
                for (int k = 0; k < c.conditionalfonts->Count(); ++k)
                    shrink(*c.conditionalfonts->GetItem(k)->renderfont);
        }
        block.basicframe->SetPadding(0, 0, 0, 0);
        if (block.conditionalframes)
            for (int k = 0; k < block.conditionalframes->Count(); ++k)
                block.conditionalframes->GetItem(k)->renderframe->SetPadding(0, 0, 0, 0);
    }
    for (TRenderContents *p : {t.IndiContents.get(), t.IndiContents2.get()}) {
        p->SetAllTopMargins(1);
        p->SetAllBottomMargins(1);
        p->SetAllLeftMargins(1);
        p->SetAllRightMargins(1);
    }
    // Only the vertical margins change here; left and right keep the values of the Standard
    // scheme, unlike those of the person blocks above.
    t.MarriageContents->SetAllTopMargins(1);
    t.MarriageContents->SetAllBottomMargins(1);
}

// Quadra: the Standard scheme with person boxes of one square size.
constexpr int QuadraSide = 40;
void quadrate(TRenderSettings &t)
{
    for (TRenderContents *p : {t.IndiContents.get(), t.IndiContents2.get()}) {
        TRenderFrame &f = *p->basicframe;
        // Mode and size are set together for both directions, so width and height are the same
        // constant. The conditional frames are not touched.
        f.WidthMode = f.HeightMode = smConstant;
        f.WidthSetup = f.HeightSetup = QuadraSide;
    }
}

// Builds one template from the old scheme. generate loads the language file before it calls this,
// so that the template is read under the language it is stored for. qFatal ends the program on a
// failed load, so a caller always gets a filled template.
std::unique_ptr<TRenderSettings> load(const Output &o, TGraphType type)
{
    auto t = std::make_unique<TRenderSettings>();
    t->graphtype = type;
    QString error;
    if (!LoadFromIniFile(*t, QString::fromLatin1(o.scheme),
                         IsChartGraphType(type) ? QStringLiteral("Trees") : QStringLiteral("Lists"),
                         GraphTypeName(type), nullptr, &error))
        qFatal("%s", qPrintable(error));
    // The old schemes' title page shows a sample word after the title; the
    // built-in layouts print the title alone.
    TRenderContents &user = *t->UserDefinedContents;
    // Runs from the end so that a deletion does not shift items still to be visited. Going
    // forward, deleting item 2 would move item 3 into its place and the loop would step over it.
    // The quotation marks are part of the text compared.
    for (int i = user.Count() - 1; i >= 0; --i)
        if (user.GetItem(i)->infostr == u"\"test\"") user.Delete(i);
    if (o.variant == Variant::Condensed) condense(*t);
    if (o.variant == Variant::Quadra) quadrate(*t);
    return t;
}

// Lets code that can only write to a device be used where a byte array is wanted. The buffer is
// local, and the returned array stays valid after it is gone.
QByteArray collect(const std::function<void(QIODevice &)> &fn)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    fn(b);
    return b.data();
}

QString quotedXML(const QString &s)
{
    // XML escaping comes first and CSS quoting second, so the quoting is the outer layer and also
    // covers the characters that escaping brings in.
    return CSSQuotedString(EscapeXMLText(s));
}

// Declarations written one a line, made into one line for a style attribute.
QString inlineStyle(const QByteArray &decls)
{
    QStringList parts;
    for (const QByteArray &l : decls.split('\n')) {
        // Splitting at the line feed leaves the carriage return at the end of each piece; trimming
        // removes it along with the indent. The empty piece after the last line end is dropped, so
        // "  a:b;\r\n  c:d;\r\n" becomes "a:b; c:d;".
        const QString t = QString::fromUtf8(l).trimmed();
        if (!t.isEmpty()) parts << t;
    }
    return EscapeXMLText(parts.join(u' '));
}

// The style sheet and the classes of the items of one block name, over all templates.
class BlockStyles
{
public:
    explicit BlockStyles(QString name) : name(std::move(name)) {}

    // Appends the conditions not yet in the list. A condition's position there is the number in
    // its flag name, so entries must not be reordered or removed once rules are written. Run this
    // for all templates before the first classOf call: itemRules writes the number into the rule
    // text, and a condition not found would come out as flag-1.
    void addConditions(const TRenderContents &b)
    {
        auto add = [&](const QString &c) {
            if (!c.isEmpty() && !conditions.contains(c)) conditions << c;
        };
        if (b.conditionalframes)
            for (int k = 0; k < b.conditionalframes->Count(); ++k)
                add(b.conditionalframes->GetItem(k)->condition);
        for (int i = 0; i < b.Count(); ++i)
            if (const auto *cf = b.GetItem(i)->conditionalfonts.get())
                for (int k = 0; k < cf->Count(); ++k)
                    add(cf->GetItem(k)->condition);
    }

    // The class of an item; its rules are added the first time a style is seen.
    QString classOf(const TRenderContent &c)
    {
        const TRenderFont plain;
        // A line break in the default font needs no rule; the empty name makes blockElement write
        // a bare br element.
        if (c.newline && !FontsDiffer(*c.basicfont, &plain)) return {};
        // The rules are built with a placeholder for the class name, as the final name is not
        // known yet. This makes them comparable: two items with the same base name and the same
        // rules get the same class, whichever template they come from.
        const QByteArray rules = itemRules(c, QStringLiteral("%CLASS%"));
        const QString base = c.newline ? QStringLiteral("BR") : InfoStrToCSSClass(c.infostr);
        const auto key = std::make_pair(base, rules);
        if (auto it = classes.find(key); it != classes.end()) return it->second;
        QString cls = base;
        // The first style of a base name takes the name itself, later ones a number from 2 on: BR,
        // BR2, BR3. Checking against all used names also avoids a clash with a base name that
        // already ends in a number.
        for (int n = 2; used.contains(cls); ++n)
            cls = base + QString::number(n);
        used.insert(cls);
        classes[key] = cls;
        QByteArray r = rules;
        r.replace("%CLASS%", cls.toUtf8());
        itemSheet += r;
        return cls;
    }

    // The block rule with its frame and flags, its conditional frames, then the items' rules.
    QByteArray sheet(const TRenderContents &base) const
    {
        QByteArray out = collect([&](QIODevice &s) {
            s.write(QStringLiteral(".%1 {\r\n").arg(name).toUtf8());
            base.basicframe->SaveStyleToXMLStream(s);
            // Defines the flags that the selectors below and in the item rules refer to; two
            // conditions give flag0 and flag1.
            for (int k = 0; k < conditions.size(); ++k)
                s.write(QStringLiteral("  -zolt-define:flag%1 %2;\r\n")
                            .arg(k)
                            .arg(quotedXML(conditions[k]))
                            .toUtf8());
            s.write("}\r\n");
            if (base.conditionalframes)
                for (int k = 0; k < base.conditionalframes->Count(); ++k) {
                    const auto *cf = base.conditionalframes->GetItem(k);
                    s.write(QStringLiteral(".%1[flag%2] {\r\n")
                                .arg(name)
                                .arg(conditions.indexOf(cf->condition))
                                .toUtf8());
                    cf->renderframe->SaveStyleToXMLStream(s, base.basicframe.get());
                    s.write("}\r\n");
                }
        });
        // itemSheet holds the classes handed out so far, so call this after all blocks have gone
        // through blockElement. A class created later would be used in the markup without a rule.
        return out + itemSheet;
    }

    const QString name;

private:
    // Writes all rules of one item for the class name given, which may be the placeholder of
    // classOf. "%CLASS%" passes through arg unchanged because it is not a numbered place marker.
    QByteArray itemRules(const TRenderContent &c, const QString &cls) const
    {
        return collect([&](QIODevice &s) {
            const QString sel = QStringLiteral(".%1 .%2").arg(name, cls);
            s.write((sel + QStringLiteral(" {\r\n")).toUtf8());
            WriteFontCSS(s, *c.basicfont, nullptr);
            // A position of 12 is left out, so the reader has to assume 12 where the property is
            // missing. Change the number here and there together.
            if (c.tabpos != 12)
                s.write(("  -zolt-tabpos:" + FloatToDotStr(c.tabpos) + "mm;\r\n").toUtf8());
            if (c.frame) {
                s.write("  display:inline-block;\r\n");
                c.frame->SaveStyleToXMLStream(s);
            }
            s.write("}\r\n");
            if (c.conditionalfonts)
                for (int k = 0; k < c.conditionalfonts->Count(); ++k) {
                    const auto *cf = c.conditionalfonts->GetItem(k);
                    // A conditional font that looks like the basic one would change nothing, so it
                    // gets no rule.
                    if (!FontsDiffer(*cf->renderfont, c.basicfont.get())) continue;
                    // The flag is tested on the block element and the font applies to the item
                    // inside it, hence the selector in two parts.
                    s.write(QStringLiteral(".%1[flag%2] .%3 {\r\n")
                                .arg(name)
                                .arg(conditions.indexOf(cf->condition))
                                .arg(cls)
                                .toUtf8());
                    WriteFontCSS(s, *cf->renderfont, c.basicfont.get());
                    s.write("}\r\n");
                }
            auto affix = [&](const TRenderPrefix &p, const char *pseudo) {
                // A disabled prefix or postfix is not written at all, even if it has a text.
                if (!p.enabled) return;
                s.write((sel + QLatin1StringView(pseudo) + QStringLiteral(" { content:") +
                         quotedXML(p.str) + u';')
                            .toUtf8());
                if (!p.fontname.isEmpty())
                    s.write((QStringLiteral(" font-family:") + CSSQuotedString(p.fontname) + u';')
                                .toUtf8());
                s.write(" }\r\n");
            };
            affix(c.prefix, ":before");
            affix(c.postfix, ":after");
        });
    }

    QStringList conditions;
    std::map<std::pair<QString, QByteArray>, QString> classes;
    QSet<QString> used;
    QByteArray itemSheet;
};

// Left, right and centre are plain CSS; the float and tab alignments have no text-align value and
// go into a property of the program's own.
QString alignmentStyle(TRenderAlignment a)
{
    switch (a) {
    case raLeft:
        return QStringLiteral("text-align:left");
    case raRight:
        return QStringLiteral("text-align:right");
    case raCenter:
        return QStringLiteral("text-align:center");
    case raFloatLeft:
        return QStringLiteral("-zolt-align:float-left");
    case raFloatRight:
        return QStringLiteral("-zolt-align:float-right");
    case raTabLeft:
        return QStringLiteral("-zolt-align:tab-left");
    case raTabRight:
        return QStringLiteral("-zolt-align:tab-right");
    }
    return {};
}

// A block element; indent is "" at the top and two blanks inside options.
QString blockElement(BlockStyles &styles, const TRenderContents &b, const QString &indent,
                     const QString &attributes)
{
    QString out =
        indent +
        QStringLiteral("<div class=\"layoutblock %1\"%2>\r\n").arg(styles.name, attributes);
    // Empty until the first item opens an alignment group. It then holds the alignment of the open
    // inner div and tells at the end whether one must be closed.
    std::optional<TRenderAlignment> current;
    for (int i = 0; i < b.Count(); ++i) {
        const TRenderContent &c = *b.GetItem(i);
        // A new group starts when an item's alignment changes, so left, left, right gives two
        // inner divs. A line break never ends a group, whatever its own alignment: left, break,
        // left stays in one div.
        if (!c.newline && c.alignment != current) {
            if (current) out += indent + QStringLiteral("</div>\r\n");
            current = c.alignment;
            out +=
                indent + QStringLiteral("<div style=\"%1\">\r\n").arg(alignmentStyle(c.alignment));
        } else if (!current) {
            // Reached only by a line break at the very start of a block, which needs a div around
            // it and opens one with its own alignment.
            current = c.alignment;
            out +=
                indent + QStringLiteral("<div style=\"%1\">\r\n").arg(alignmentStyle(c.alignment));
        }
        // Registers the class as a side effect. Asking again for the same item returns the same
        // name, so rendering a block twice gives equal text, which the comparisons in generate
        // depend on.
        const QString cls = styles.classOf(c);
        if (c.newline) {
            QString attrs;
            if (!cls.isEmpty()) attrs += QStringLiteral(" class=\"%1\"").arg(cls);
            // The ending is ten characters long and is cut off, so "X.<NEWLINE>" is written as a
            // break with "-zolt-repeat:X".
            if (c.infostr.endsWith(QStringLiteral(".<NEWLINE>")))
                attrs += QStringLiteral(" style=\"-zolt-repeat:%1\"")
                             .arg(EscapeXMLText(c.infostr.chopped(10)));
            out += indent + QStringLiteral("  <br%1/>\r\n").arg(attrs);
        } else {
            out += indent + QStringLiteral("  <span class=\"%1\">%2</span>\r\n")
                                .arg(cls, EscapeXMLText(c.infostr));
        }
    }
    if (current) out += indent + QStringLiteral("</div>\r\n");
    out += indent + QStringLiteral("</div>\r\n");
    return out;
}

QByteArray frameText(const TRenderFrame &f)
{
    return collect([&](QIODevice &s) { f.SaveStyleToXMLStream(s); });
}

QByteArray save(TRenderSettings &t)
{
    return collect([&](QIODevice &s) { t.SaveToXMLstream(s, true); });
}

QByteArray generate(const Output &o, bool charts)
{
    std::vector<TGraphType> types;
    // The graph types are taken as a range of enumerators, so they must stay consecutive, with the
    // charts from gtAncestors to gtAncestorsFan. The first of each range becomes the reference for
    // the whole file.
    for (int i = charts ? gtAncestors : gtAncestorsList;
         i <= (charts ? gtAncestorsFan : gtUserDefinedPage); ++i)
        types.push_back(TGraphType(i));
    // templates[language][type]
    std::map<TLanguages, std::map<TGraphType, std::unique_ptr<TRenderSettings>>> templates;
    for (TLanguages lang : Languages) {
        LoadLanguageFile(lang, {});
        for (TGraphType t : types)
            templates[lang][t] = load(o, t);
    }
    // The English template of the first graph type supplies the top-level blocks, the block rules
    // and the connector style; the options are measured against it.
    const TRenderSettings &base = *templates[lngENGLISH][types.front()];

    // Runs parallel to FileBlocks: styles[k] belongs to FileBlocks[k] in all the loops below.
    std::vector<BlockStyles> styles;
    for (const auto &b : TRenderSettings::FileBlocks) {
        styles.emplace_back(QLatin1StringView(b.name));
        for (auto &[lang, byType] : templates)
            for (auto &[t, tpl] : byType)
                styles.back().addConditions(*(tpl.get()->*b.block));
    }

    // Top-level blocks from the first graph type, then per graph type what differs.
    QString body;
    // Index 0 is English, 1 is German. The texts are kept to find out later which blocks of a
    // graph type repeat the top-level one.
    std::vector<QString> topText[2];
    for (size_t k = 0; k < std::size(TRenderSettings::FileBlocks); ++k) {
        const auto &ref = TRenderSettings::FileBlocks[k];
        const QString en = blockElement(styles[k], *(base.*ref.block), {}, {});
        const QString de = blockElement(
            styles[k], *(templates[lngGERMAN][types.front()].get()->*ref.block), {}, {});
        body += en;
        if (de != en)
            body +=
                blockElement(styles[k], *(templates[lngGERMAN][types.front()].get()->*ref.block),
                             {}, QStringLiteral(" lang=\"de\""));
        topText[0].push_back(en);
        topText[1].push_back(de);
    }
    for (TGraphType t : types) {
        TRenderSettings &en = *templates[lngENGLISH][t];
        TRenderSettings &de = *templates[lngGERMAN][t];
        QString options =
            QStringLiteral("<div class=\"options\" id=\"%1\">\r\n").arg(GraphTypeName(t));
        // Indents the sort list by two blanks. The replacement adds blanks after each line end,
        // including the last, and chopped takes those two off again: "a\r\nb\r\n" becomes "  a\r\n
        // b\r\n".
        options += QString::fromUtf8(collect([&](QIODevice &s) {
                       en.SortList->SaveToXMLstream(s, QStringLiteral("sort"));
                   }))
                       .replace(QStringLiteral("\r\n"), QStringLiteral("\r\n  "))
                       .prepend(QStringLiteral("  "))
                       .chopped(2);
        auto span = [&](const char *cls, const QString &v) {
            options +=
                QStringLiteral("  <span class=\"%1\">%2</span>\r\n").arg(QLatin1StringView(cls), v);
        };
        // Limits and switches are written only where they differ from 5, 99 or false, so the
        // reader must start from the same values. They are taken from the English template for
        // both languages.
        if (en.GenerationLimitPerPage != 5)
            span("GenerationLimitPerPage", QString::number(en.GenerationLimitPerPage));
        if (en.GenerationLimitAncestors != 99)
            span("GenerationLimitAncestors", QString::number(en.GenerationLimitAncestors));
        if (en.GenerationLimitDescendants != 99)
            span("GenerationLimitDescendants", QString::number(en.GenerationLimitDescendants));
        if (en.CreateGenerationHeaders) span("CreateGenerationHeaders", QStringLiteral("true"));
        if (en.IncludeGeneration0Siblings)
            span("IncludeGeneration0Siblings", QStringLiteral("true"));
        if (en.CreateFamilyFrames) span("CreateFamilyFrames", QStringLiteral("true"));
        for (size_t k = 0; k < std::size(TRenderSettings::FileBlocks); ++k) {
            const auto &ref = TRenderSettings::FileBlocks[k];
            const TRenderContents &be = *(en.*ref.block), &bd = *(de.*ref.block);
            const TRenderContents &top = *(base.*ref.block);
            auto attrs = [&](const TRenderContents &b) {
                // Equal frames give no attribute. Otherwise the style is written with the
                // top-level frame passed along as the reference.
                if (frameText(*b.basicframe) == frameText(*top.basicframe)) return QString();
                return QStringLiteral(" style=\"%1\"").arg(inlineStyle(collect([&](QIODevice &s) {
                    b.basicframe->SaveStyleToXMLStream(s, top.basicframe.get());
                })));
            };
            // These texts carry the indent and cannot be compared with topText, which was stored
            // without one; the check below therefore renders both blocks again.
            const QString e = blockElement(styles[k], be, QStringLiteral("  "), attrs(be));
            const QString d = blockElement(styles[k], bd, QStringLiteral("  "), attrs(bd));
            // The same as the top-level block in both languages: nothing to say.
            if (attrs(be).isEmpty() && attrs(bd).isEmpty() &&
                blockElement(styles[k], be, {}, {}) == topText[0][k] &&
                blockElement(styles[k], bd, {}, {}) == topText[1][k])
                continue;
            // If only the German block differs from the top level, the English one is still
            // written here, followed by the German one marked with its language.
            options += e;
            if (d != e)
                options += blockElement(styles[k], bd, QStringLiteral("  "),
                                        attrs(bd) + QStringLiteral(" lang=\"de\""));
        }
        options += QStringLiteral("</div>\r\n");
        body += options;
    }

    QByteArray css;
    // Must come after the body: blockElement has by now registered the classes that these sheets
    // contain.
    for (size_t k = 0; k < styles.size(); ++k)
        css += styles[k].sheet(*(base.*TRenderSettings::FileBlocks[k].block));
    css += collect([&](QIODevice &s) { base.ConnectorStyle->SaveStyleToXMLstream(s); });

    QByteArray doc = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                     "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n";
    doc += QStringLiteral("<title>Zolt! %1 %2 Layout</title>\r\n")
               .arg(QLatin1StringView(o.title),
                    charts ? QStringLiteral("Chart") : QStringLiteral("Report"))
               .toUtf8();
    // Inside CDATA the style sheet needs no further escaping as XML, but it must not contain the
    // sequence that closes the section.
    doc += "<style type=\"text/css\">\r\n<![CDATA[\r\n" + css +
           "]]>\r\n</style>\r\n</head>\r\n<body>\r\n";
    doc += body.toUtf8();
    doc += "</body>\r\n</html>\r\n";

    // Read back: every graph type in both languages must be its scheme.
    for (TLanguages lang : Languages) {
        // The loading loop above ended with German, so the language has to be set again before the
        // English templates are compared.
        LoadLanguageFile(lang, {});
        for (TGraphType t : types) {
            TRenderSettings r;
            r.graphtype = t;
            QString error;
            if (!r.LoadFromXML(doc, &error)) qFatal("%s: %s", o.file, qPrintable(error));
            // Compares the saved forms, so a setting that SaveToXMLstream does not write would go
            // unnoticed here.
            if (save(r) != save(*templates[lang][t]))
                qFatal("%s %s (%d): the file does not read back as its scheme", o.file,
                       qPrintable(GraphTypeName(t)), int(lang));
        }
    }
    return doc;
}

} // namespace

// Returns 2 for a wrong call and 1 if a file cannot be written. Names of written files go to
// standard output, errors to standard error.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // The folder must exist already; it is not created, and opening the first file in a missing
    // one fails.
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    for (const Output &o : Outputs) {
        for (bool charts : {true, false}) {
            if (charts ? !o.charts : !o.reports) continue;
            const QString name =
                QLatin1StringView(o.file) +
                (charts ? QStringLiteral(".ZoltChartLayout") : QStringLiteral(".ZoltReportLayout"));
            QFile f(dir.filePath(name));
            // Generated before the file is opened, since opening for writing empties it: if the
            // read-back fails, the previous file stays as it was. Files finished earlier in the
            // run remain.
            const QByteArray doc = generate(o, charts);
            if (!f.open(QIODevice::WriteOnly) || f.write(doc) != doc.size()) {
                std::fprintf(stderr, "%s: cannot be written\n", qPrintable(f.fileName()));
                return 1;
            }
            std::printf("%s\n", qPrintable(name));
        }
    }
    return 0;
}
