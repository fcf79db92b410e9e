/*
 * Fills render settings from a layout in the old INI format or from one of six built-in schemes.
 * TLayoutIni decodes the text once and answers lookups by section and key without regard to case.
 * LoadFromIniFile picks the source, puts it with the settings into one TIniReader, and has that
 * reader load each block in turn and then the sort order; margins and connector lines follow at
 * the end. Defaults come first and file values are laid over them, so the order of steps decides
 * which value wins. Two sections matter: the main one holds frames, fonts and spacing, the other
 * holds item lists, sorting and options, and either may be absent.
 */
#include "templates/LayoutIni.h"

#include "model/CodePages.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "platform/IniFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <stdexcept>

// The old layout file

bool TLayoutIni::Load(const QString &path, QString *error)
{
    // Emptied before the file is opened, so a failed load leaves an object without sections and
    // not the content of an earlier one.
    sections.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The layout file \"%1\" cannot be read: %2")
                         .arg(path, f.errorString());
        return false;
    }
    // The size is tested before anything is read, so an oversized file costs no memory. The shift
    // by 20 in the message turns bytes into whole MB.
    if (f.size() > MaxIniLayoutBytes) {
        if (error)
            *error = QStringLiteral("The layout file \"%1\" is larger than %2 MB.")
                         .arg(path)
                         .arg(MaxIniLayoutBytes >> 20);
        return false;
    }
    // The read has its own bound, because a file can grow after the size test and some files
    // report no true size. Whatever arrives, at most MaxIniLayoutBytes bytes are decoded.
    SetBytes(f.read(MaxIniLayoutBytes + 1).left(MaxIniLayoutBytes));
    return true;
}

// Replaces the whole content with the sections of bytes. Section names and keys are stored
// case-folded, and find folds its arguments the same way; the two must stay in step or lookups
// miss.
void TLayoutIni::SetBytes(const QByteArray &bytes)
{
    // Decoded once, so names and values are the characters the file meant.
    // Control characters other than tab and line ends (a NUL, most often) are
    // dropped: a template cannot hold them, and one that did would not load again.
    QString text = DecodeCodePage(TCodePage::Windows1252, bytes);
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    zolt::IniFile ini;
    // The parser takes bytes, so the decoded text goes in as UTF-8 and the values are turned back
    // from UTF-8 below.
    ini.setBytes(text.toUtf8());
    sections.clear();
    for (const QString &s : ini.sectionNames()) {
        const QString sk = s.toCaseFolded();
        // Names are compared after folding, so [Trees] followed by [TREES] keeps the first and
        // skips the second as a whole; their keys are not merged.
        if (sections.contains(sk)) continue; // the first section of a name counts
        // This reference points into the hash. It stays good because nothing is added to sections
        // while the inner loop runs.
        QHash<QString, QString> &keys = sections[sk];
        for (const auto &[name, value] : ini.sectionValues(s)) {
            const QString k = name.toCaseFolded();
            // The first of two equal keys wins here too: Size=9 followed by SIZE=12 leaves 9.
            if (!keys.contains(k)) keys.insert(k, QString::fromUtf8(value));
        }
    }
}

// Returns a pointer into the stored hash, or nullptr when the section or the key is missing. The
// pointer must not be kept across Load or SetBytes, which rebuild the hash.
const QString *TLayoutIni::find(const QString &section, const QString &key) const
{
    const auto s = sections.constFind(section.toCaseFolded());
    if (s == sections.cend()) return nullptr;
    const auto k = s->constFind(key.toCaseFolded());
    return k == s->cend() ? nullptr : &*k;
}

// A missing key and a key with an empty value both come back as an empty string. The readers below
// rely on this and take empty as "not given".
QString TLayoutIni::Value(const QString &section, const QString &key) const
{
    const QString *v = find(section, key);
    return v ? *v : QString();
}

// The whole trimmed value must be a decimal integer that fits an int. " 12 " gives 12, while
// "12px", "2.5", an empty value or an overflow gives def.
int TLayoutIni::Int(const QString &section, const QString &key, int def) const
{
    const QString *v = find(section, key);
    if (!v) return def;
    bool ok = false;
    const int n = v->trimmed().toInt(&ok, 10);
    return ok ? n : def;
}

double TLayoutIni::Float(const QString &section, const QString &key, double def) const
{
    const QString *v = find(section, key);
    if (!v) return def;
    bool ok = false;
    const double x = v->trimmed().toDouble(&ok);
    // The conversion accepts words such as "inf" and "nan", so the finite test is needed to keep
    // them out of frame sizes. It reads "." as the decimal point in any locale, so "0,5" gives
    // def.
    return ok && std::isfinite(x) ? x : def;
}

// Reading

namespace
{

TColor hex(const QString &s)
{
    return HexToColor(s.trimmed());
}

// Condition texts under which the male and female variants of frames and fonts are filed. Built-in
// schemes and file values use the same two texts.
const QString SexM = QStringLiteral("SEX=\"M\"");
const QString SexF = QStringLiteral("SEX=\"F\"");

// Symbol items of the old schemes: two characters of a symbol font. The built-in
// template shows Unicode symbols of a common font instead.
const QString WingdingsSymbol1 = QStringLiteral("\"\u00D0\u00D1\"");
const QString WingdingsSymbol2 = QStringLiteral("\"\u00D4\u00CD\"");
// The quotes belong to these strings: an info string in quotes is literal text, and schemeFonts
// compares the constants with the complete info string of an item.
const QString BuiltInSymbol1 = QStringLiteral("\"\u2619\u2767\"");
const QString BuiltInSymbol2 = QStringLiteral("\"\u2766\"");
const QString BuiltInSymbolFont = QStringLiteral("DejaVu Sans");

// None means that the name is no built-in scheme, which is what makes LoadFromIniFile look for a
// file. Standard is a scheme without a branch in the switches below, so it shows the common
// defaults.
enum class Scheme { None, Standard, Color, HamburgByNight, Glow, Tahiti, Pinned };

Scheme schemeOf(const QString &name)
{
    static const struct {
        const char16_t *name;
        Scheme scheme;
    } table[] = {{u"Standard", Scheme::Standard},
                 {u"Color", Scheme::Color},
                 {u"Hamburg by Night", Scheme::HamburgByNight},
                 {u"Glow", Scheme::Glow},
                 {u"Tahiti", Scheme::Tahiti},
                 {u"Pinned", Scheme::Pinned}};
    for (const auto &e : table)
        if (name.compare(QStringView(e.name), Qt::CaseInsensitive) == 0) return e.scheme;
    return Scheme::None;
}

// A picture that cannot be loaded leaves the frame without one; its source stays.
void setPicture(TRenderFrame &f, const QString &source)
{
    // The flags are set before loading because SetPicFile may throw. In that case picture is taken
    // back but fill stays on, so the frame keeps its fill.
    f.picture = true;
    f.fill = true;
    try {
        f.SetPicFile(source);
    } catch (const std::exception &e) {
        f.picture = false;
        qWarning("Old layout: the frame picture \"%s\" cannot be loaded: %s",
                 qUtf8Printable(source), e.what());
    }
}

void setPaddings(TRenderFrame &f, int v)
{
    f.SetPadding(v, v, v, v);
}

// Adds a variant of the basic frame that differs in line colour alone. The basic frame is copied
// at the time of the call, so it must be finished first; later changes to it do not reach the
// variant.
void addConditionalFrame(TRenderContents &b, const QString &condition, TColor linecolor)
{
    if (!b.conditionalframes) b.conditionalframes = std::make_unique<TConditionalRenderFrames>();
    auto f = std::make_unique<TRenderFrame>();
    f->Assign(*b.basicframe);
    f->linecolor = linecolor;
    b.conditionalframes->Add(condition, std::move(f));
}

// The font counterpart of addConditionalFrame: a copy of the basic font as it is now, with another
// colour. Size and style must therefore be set before the call.
void addConditionalFont(TRenderContent &c, const QString &condition, TColor color)
{
    if (!c.conditionalfonts) c.conditionalfonts = std::make_unique<TConditionalRenderFonts>();
    auto f = std::make_unique<TRenderFont>();
    f->Assign(*c.basicfont);
    f->color = color;
    c.conditionalfonts->Add(condition, std::move(f));
}

bool inList(TGraphType t, std::initializer_list<TGraphType> l)
{
    return std::find(l.begin(), l.end(), t) != l.end();
}

// The state one report read shares.
struct TIniReader {
    TRenderSettings &t;
    const TLayoutIni *ini; // nullptr: no file
    QString layoutname, main, section;
    Scheme scheme;
    // trees is true when the main section is named "Trees", whatever its case. hasMain and
    // hasSection can be true only with a non-null ini, and the functions below test them before
    // they dereference ini.
    bool trees, hasMain, hasSection;

    // The graph type is read from the settings and not set here, so the caller has to set it
    // before loading; default frames, items and sorting depend on it.
    TGraphType gt() const { return t.graphtype; }
    // Without a file each key counts as missing, so callers need no null test of their own.
    QString value(const QString &sec, const QString &key) const
    {
        return ini ? ini->Value(sec, key) : QString();
    }
    int integer(const QString &sec, const QString &key, int def) const
    {
        return ini ? ini->Int(sec, key, def) : def;
    }

    void loadBlock(TRenderContents &b, const QString &name);
    void defaultFrames(TRenderContents &b, const QString &name);
    void defaultItems(TRenderContents &b, const QString &name);
    void createFromIni(TRenderContents &b, const QString &blockprefix, const QString &itemprefix);
    void loadStyle(TRenderContent &c, const QString &blockname);
    void schemeFonts(TRenderContent &c, const QString &blockname);
    void loadSort();
};

bool isPersonBlock(const QString &name)
{
    return name == u"indi" || name == u"indi2";
}
bool isSubheader(const QString &name)
{
    return name.startsWith(QStringLiteral("subheader"));
}

// Builds the frame in layers: a cleared frame with line and fill, then changes by kind of report,
// then changes by scheme. Later layers win. loadBlock calls this before it reads file values,
// which go on top.
void TIniReader::defaultFrames(TRenderContents &b, const QString &name)
{
    b.conditionalframes.reset();
    b.loopstyles->Clear();
    TRenderFrame &f = *b.basicframe;
    f.Clear();
    f.line = true;
    f.fill = true;
    const bool person = isPersonBlock(name), sub = isSubheader(name);
    const bool headfoot = name == u"header" || name == u"footer";
    // In trees a person keeps the line and fill set above. In the other reports persons and
    // partnerships start without line, fill and shadow.
    if (trees) {
        f.shadow = false;
        if (name == u"partnership" || sub) f.line = f.fill = false;
        if (headfoot) f.fillcolor = hex(QStringLiteral("E0E0E0"));
    } else {
        if (person || name == u"partnership") {
            f.line = f.fill = f.shadow = false;
            f.Indent = 0;
            // The family group list is stepped by indents: the first person gets 5, the second
            // stays at 0, and the partnership gets 10 with a left padding of 5.
            if (gt() == gtFamilyGrouplist && name == u"partnership") {
                f.Indent = 10;
                f.SetLeftPadding(5);
            }
            if (gt() == gtFamilyGrouplist && name == u"indi") f.Indent = 5;
        }
        if (headfoot) {
            f.fillcolor = hex(QStringLiteral("E0E0E0"));
            f.shadow = false;
        }
        if (sub) {
            f.line = f.fill = f.shadow = false;
            f.SetTopPadding(3);
        }
        if (name == u"source" || name == u"event" || name == u"location" || name == u"task" ||
            name == u"toc" || name == u"user")
            f.line = f.fill = f.shadow = false;
    }
    // The scheme comes after the common part so that it can override it. For example, Color gives
    // header and footer FFFFE0 in place of the E0E0E0 set above.
    switch (scheme) {
    case Scheme::Color:
        if (headfoot || name == u"background") {
            f.line = false;
            f.fill = true;
            f.fillcolor = hex(QStringLiteral("FFFFE0"));
        }
        if (person || sub) f.line = f.fill = false;
        break;
    case Scheme::HamburgByNight:
        if (person || name == u"header" || sub) f.line = f.fill = false;
        if (name == u"background") setPicture(f, QStringLiteral("*HAMBURGBYNIGHT"));
        if (name == u"footer") {
            f.line = false;
            f.fill = true;
            f.fillcolor = 0;
        }
        break;
    case Scheme::Glow:
    // Glow and Pinned share one branch and differ in numbers and pictures: padding 7 against 3,
    // shadow offset 2 against 1, shadow alpha 0.25 against 0.5.
    case Scheme::Pinned: {
        const bool glow = scheme == Scheme::Glow;
        const int pad = glow ? 7 : 3;
        if (person) {
            setPicture(f, glow ? QStringLiteral("*CFRAME05") : QStringLiteral("*CFRAME07"));
            f.colorize = true;
            f.fillcolor = hex(glow ? QStringLiteral("FFFFFF") : QStringLiteral("FFFF99"));
            // The line itself is switched off just below, yet its colour still counts: for
            // colorized pictures ReadIniFrame keeps the second shading colour in linecolor, and
            // the variants for the two sexes differ in this field alone.
            f.linecolor = hex(glow ? QStringLiteral("909090") : QStringLiteral("808080"));
            f.line = false;
            setPaddings(f, pad);
            f.shadow = true;
            f.shadowcolor = 0;
            f.shadowxmm = f.shadowymm = glow ? 2 : 1;
            f.shadowgaussmm = 0.5;
            f.shadowalpha = glow ? 0.25f : 0.5f;
            // These calls stand at the end of the person part because each copies the basic frame.
            // Picture, padding and shadow set after them would be absent from the variants.
            addConditionalFrame(b, SexM,
                                hex(glow ? QStringLiteral("618EC0") : QStringLiteral("000080")));
            addConditionalFrame(b, SexF,
                                hex(glow ? QStringLiteral("C46762") : QStringLiteral("800000")));
        }
        if (headfoot || sub || (glow && name == u"background")) {
            f.line = f.fill = false;
            setPaddings(f, pad);
        }
        // The Pinned background is filled and has its own padding of 4, which is why the condition
        // above takes in the background for Glow only.
        if (!glow && name == u"background") {
            f.line = false;
            f.fill = true;
            f.fillcolor = hex(QStringLiteral("E1C8A0"));
            setPaddings(f, 4);
        }
        break;
    }
    case Scheme::Tahiti:
        if (person) {
            f.fill = f.gradient = true;
            f.fillcolor = hex(QStringLiteral("FFFF99"));
            f.gradientcolor = hex(QStringLiteral("FFCC00"));
            f.line = false;
            f.picture = false;
        }
        if (name == u"header") {
            f.line = false;
            f.fill = true;
            f.fillcolor = hex(QStringLiteral("33CCCC"));
        }
        if (sub || name == u"footer") {
            f.line = f.fill = false;
            setPaddings(f, 3);
        }
        if (name == u"background") {
            f.fill = f.gradient = true;
            f.fillcolor = hex(QStringLiteral("33CCCC"));
            f.gradientcolor = hex(QStringLiteral("2F2FD9"));
            setPaddings(f, 4);
            f.line = false;
        }
        break;
    default:
        break;
    }
}

// Default fonts of an item by its (still escaped) info string and the scheme.
void TIniReader::schemeFonts(TRenderContent &c, const QString &blockname)
{
    const QString &s = c.infostr;
    if (s.contains(QStringLiteral("SOURCES"))) c.SetAllFontNames(QStringLiteral("Times New Roman"));
    // Applies when the first "TEXT" ends the info string. In "NOTES[ALL].TEXT" it is found at 11,
    // and 11 + 4 equals the length of 15, so the item becomes italic in size 8.
    const qsizetype text = s.indexOf(QStringLiteral("TEXT"));
    if (text >= 0 && text + 4 == s.size()) {
        c.basicfont->Set(fsItalic, true);
        c.basicfont->size = 8;
    }
    // Runs a change on the basic font and on the existing conditional fonts, so that the variants
    // by sex do not keep an old face or size.
    auto all = [&](auto fn) {
        fn(*c.basicfont);
        if (c.conditionalfonts)
            for (int i = 0; i < c.conditionalfonts->Count(); ++i)
                fn(*c.conditionalfonts->GetItem(i)->renderfont);
    };
    switch (scheme) {
    case Scheme::Color:
        if (s.startsWith(QStringLiteral("HUSB")))
            c.basicfont->color = hex(QStringLiteral("0000A0"));
        if (s.startsWith(QStringLiteral("WIFE")))
            c.basicfont->color = hex(QStringLiteral("A00000"));
        // The tests in this branch add up: "HUSB.LASTNAME" takes the colour 0000A0 from the test
        // for HUSB and bold from this one.
        if (s.endsWith(QStringLiteral("LASTNAME")) || s == u"INDI_NO" || s == u"FAM_NO")
            c.basicfont->Set(fsBold, true);
        for (const char16_t *p : {u"BIRT", u"DEAT", u"MARR", u"PARENTS"})
            if (s.startsWith(QStringView(p))) c.basicfont->size = 8;
        // Comes after the bold and size rules because addConditionalFont copies the basic font. A
        // last name keeps its bold type in both variants.
        if (isPersonBlock(blockname)) {
            addConditionalFont(c, SexM, hex(QStringLiteral("0000A0")));
            addConditionalFont(c, SexF, hex(QStringLiteral("A00000")));
        }
        break;
    case Scheme::HamburgByNight:
        if (blockname != u"header") c.SetAllFontColors(hex(QStringLiteral("FFFFFF")));
        break;
    case Scheme::Glow:
        // Face and style are replaced but the size is left alone, so sizes set earlier, such as 18
        // for the header title, survive.
        all([](TRenderFont &f) {
            f.name = QStringLiteral("Tahoma");
            f.style = 0;
        });
        if (s == u"KEKULE") c.SetAllFontSizes(12);
        if (s == u"LASTNAME")
            all([](TRenderFont &f) {
                f.size = 12;
                f.caseconversion = ccUpperCase;
            });
        break;
    case Scheme::Pinned:
        all([](TRenderFont &f) {
            f.name = QStringLiteral("Monotype Corsiva");
            f.style = 0;
        });
        break;
    case Scheme::Tahiti:
        if (blockname == u"partnership") c.SetAllFontColors(hex(QStringLiteral("FFFFFF")));
        break;
    default:
        break;
    }
    // The symbol items of the pinned scheme, in whatever layout they stand.
    const bool wingdings = s == WingdingsSymbol1 || s == WingdingsSymbol2;
    // Stands after the scheme switch on purpose: a symbol needs its symbol font, so whatever face
    // the scheme chose is replaced here.
    if (wingdings || s == BuiltInSymbol1 || s == BuiltInSymbol2) {
        // The old variants are dropped first because addConditionalFont appends. Otherwise a
        // second pair for the same conditions would follow the first.
        c.conditionalfonts.reset();
        c.basicfont->LoadDefaultFont();
        c.basicfont->name = wingdings ? QStringLiteral("Wingdings") : BuiltInSymbolFont;
        c.basicfont->size = 12;
        c.basicfont->color = 0;
        addConditionalFont(c, SexM, hex(QStringLiteral("000080")));
        addConditionalFont(c, SexF, hex(QStringLiteral("800000")));
    }
}

// Gives an item its scheme fonts and then, if there is a main section, the fonts, frame, prefix
// and suffix stored for it. It must run while infostr still has the form used in the file, since
// that text is part of the key.
void TIniReader::loadStyle(TRenderContent &c, const QString &blockname)
{
    schemeFonts(c, blockname);
    if (!hasMain) return;
    // For the item LASTNAME in the block indi, the first face is looked up as
    // indi."LASTNAME".font.1.face.
    const QString k = blockname + QStringLiteral(".\"") + c.infostr + QStringLiteral("\".");
    // With a main section the scheme's colours by sex are dropped even if the file names no font
    // for this item. The basic font then stays as the scheme set it.
    c.conditionalfonts.reset();
    bool present[3];
    TRenderFont fonts[3];
    for (int i = 0; i < 3; ++i) {
        const QString p = k + QStringLiteral("font.%1.").arg(i + 1);
        // A font slot counts as present when its face is given; the other keys of a slot without a
        // face are ignored.
        present[i] = !value(main, p + QStringLiteral("face")).isEmpty();
        if (present[i]) ReadIniFont(fonts[i], *ini, main, p);
    }
    // The meaning of a slot depends on how many there are. With three they are male, female and
    // all others; with two, male and all others; with one, the font for everybody. A set with a
    // gap, such as slot 2 alone, changes nothing.
    if (present[0] && present[1] && present[2]) {
        c.basicfont->Assign(fonts[2]);
        c.conditionalfonts = std::make_unique<TConditionalRenderFonts>();
        c.conditionalfonts->Add(SexM, std::make_unique<TRenderFont>(fonts[0]));
        c.conditionalfonts->Add(SexF, std::make_unique<TRenderFont>(fonts[1]));
    } else if (present[0] && present[1]) {
        c.basicfont->Assign(fonts[1]);
        c.conditionalfonts = std::make_unique<TConditionalRenderFonts>();
        c.conditionalfonts->Add(SexM, std::make_unique<TRenderFont>(fonts[0]));
    } else if (present[0]) {
        c.basicfont->Assign(fonts[0]);
    }
    auto frame = std::make_unique<TRenderFrame>();
    // The item gets a frame of its own only if the file holds one. Otherwise the temporary frame
    // is discarded and c.frame stays as it was.
    if (ReadIniFrame(*frame, *ini, main, k + QStringLiteral("frame."))) {
        frame->WidthMode = frame->HeightMode = smConstant;
        c.frame = std::move(frame);
    }
    // An empty text leaves the prefix or suffix untouched, so one set by defaultItems survives
    // unless the file gives another.
    auto affix = [&](TRenderPrefix &p, const QString &name) {
        const QString text = value(main, k + name + QStringLiteral(".text"));
        if (text.isEmpty()) return;
        p.str = text;
        p.enabled = true;
        p.fontname = value(main, k + name + QStringLiteral(".font.face"));
    };
    affix(c.prefix, QStringLiteral("prefix"));
    affix(c.postfix, QStringLiteral("suffix"));
}

void TIniReader::createFromIni(TRenderContents &b, const QString &blockname,
                               const QString &itemprefix)
{
    const QString info = value(section, itemprefix + QStringLiteral("info"));
    std::unique_ptr<TRenderContent> c;
    // A line break keeps its info text as well, because loadStyle needs it to find the style keys
    // of the item.
    if (integer(section, itemprefix + QStringLiteral("newline"), 0) == 1) {
        c = TRenderContent::CreateNewline();
        c->infostr = info;
    } else {
        // The number is checked against the range of the enumeration before the cast; a value
        // outside it, like a missing one, means left.
        const int a = integer(section, itemprefix + QStringLiteral("alignment"), 0);
        c = std::make_unique<TRenderContent>(
            info, a >= raLeft && a <= raTabRight ? TRenderAlignment(a) : raLeft);
    }
    // The order matters: the style keys contain the escaped info string, so the styles are looked
    // up first and the text is unescaped afterwards. Reversed, items with escaped characters would
    // lose their styles.
    loadStyle(*c, blockname);
    if (!c->newline) c->infostr = UnescapeIniKeyText(c->infostr);
    b.Add(std::move(c));
}

// Rebuilds one block from nothing: default frame, then the items. Whether the items come from the
// file depends on the item section alone. If that is missing, the built-in items are used and the
// frames of the file are not read, though loadStyle still reads item styles from the main section.
void TIniReader::loadBlock(TRenderContents &b, const QString &name)
{
    b.Clear();
    defaultFrames(b, name);
    if (!hasSection) {
        defaultItems(b, name);
        return;
    }
    const QString p = name + u'.';
    if (hasMain) {
        // A top margin for frame 2 marks the form with three frames: 1 for male, 2 for female, 3
        // for all others. Without it frame 1 is the frame for everybody.
        if (!value(main, p + QStringLiteral("frame.2.margin.top")).isEmpty()) {
            // Both variants start as copies of the default frame, taken before frame 3 overwrites
            // it. ReadIniFrame changes nothing when a frame is missing, so such a variant keeps
            // the default.
            TRenderFrame male, female;
            male.Assign(*b.basicframe);
            female.Assign(*b.basicframe);
            ReadIniFrame(male, *ini, main, p + QStringLiteral("frame.1."));
            ReadIniFrame(female, *ini, main, p + QStringLiteral("frame.2."));
            ReadIniFrame(*b.basicframe, *ini, main, p + QStringLiteral("frame.3."));
            b.conditionalframes = std::make_unique<TConditionalRenderFrames>();
            auto m = std::make_unique<TRenderFrame>();
            m->Assign(male);
            b.conditionalframes->Add(SexM, std::move(m));
            auto f = std::make_unique<TRenderFrame>();
            f->Assign(female);
            b.conditionalframes->Add(SexF, std::move(f));
        } else {
            ReadIniFrame(*b.basicframe, *ini, main, p + QStringLiteral("frame.1."));
        }
    }
    // The count comes from the file, so it is bounded both ways: -5 gives no items, and a huge
    // number stops at MaxIniLayoutCount and does not loop for hours.
    const int count =
        std::clamp(integer(section, p + QStringLiteral("count"), 0), 0, MaxIniLayoutCount);
    for (int i = 1; i <= count; ++i)
        createFromIni(b, name, p + QString::number(i) + u'.');
}

// Replaces the default sort order if the file has one. It has to run after defaultSort, because it
// keeps the present list when the file says nothing.
void TIniReader::loadSort()
{
    if (!hasSection) return;
    // The fallback -1 tells a missing count from a count of 0. Missing keeps the default order,
    // while 0 clears the list and leaves the report unsorted.
    const int count = integer(section, QStringLiteral("sort.count"), -1);
    if (count < 0) return;
    TSortList &l = *t.SortList;
    l.Clear();
    for (int i = 1; i <= std::min(count, MaxIniLayoutCount); ++i) {
        const QString p = QStringLiteral("sort.%1.").arg(i);
        const QString info = value(section, p + QStringLiteral("info"));
        // An entry without a field name is skipped and the numbering goes on, so a gap in the
        // middle does not cut off later entries.
        if (info.isEmpty()) continue;
        const int mode = integer(section, p + QStringLiteral("nullhandling"), 0);
        // A null mode outside the range of the enumeration becomes sortnullsfirst, again tested
        // before the cast.
        TSortEntry *e = l.AddSort(
            info,
            mode >= sortnullsfirst && mode <= suppressnulls ? TSortNullMode(mode) : sortnullsfirst,
            integer(section, p + QStringLiteral("subheader"), 0) != 0);
        e->ascending = integer(section, p + QStringLiteral("ascending"), 1) != 0;
    }
}

// Appends the usual sort fields of a report type, most significant first. The list must be empty
// beforehand; types not named here add nothing and stay unsorted.
void defaultSort(TSortList &l, TGraphType gt)
{
    // Entries put missing values last and have no subheader unless told otherwise. The new entry
    // is returned so that a caller can change it further.
    auto add = [&](const char *info, TSortNullMode mode = sortnullslast, bool sub = false) {
        return l.AddSort(QString::fromLatin1(info), mode, sub);
    };
    switch (gt) {
    case gtIndiList:
        add("LASTNAME", sortnullslast, true);
        for (const char *s : {"FIRSTNAMES", "BIRT.YEAR", "BIRT.MONTH", "BIRT.DAY"})
            add(s);
        break;
    case gtFamilyList:
        add("HUSB.LASTNAME", sortnullslast, true);
        for (const char *s : {"WIFE.LASTNAME", "MARR.YEAR", "MARR.MONTH", "MARR.DAY"})
            add(s);
        break;
    case gtAncestorsList:
    case gtTopOfLineList:
    case gtFathersLineList:
    case gtMothersLineList:
        add("GENERATION", suppressnulls, true);
        add("KEKULE");
        break;
    case gtDescendantsList:
        // Generations run downwards here, unlike in the ancestor lists above, hence the change to
        // the returned entry.
        add("GENERATION", sortnullsfirst, true)->ascending = false;
        add("HENRY_MODERN");
        break;
    case gtBirthdaylist:
        add("BIRT.MONTH", suppressnulls, true);
        add("BIRT.DAY");
        break;
    case gtLocations:
        add("NAME", suppressnulls);
        break;
    case gtTasks:
        add("TITLE", suppressnulls);
        add("TEXT");
        break;
    case gtSources:
        add("ABBR", suppressnulls);
        add("TITLE");
        break;
    case gtIndividualGroupList:
    case gtFamilyGrouplist:
        for (const char *s :
             {"WIFE.LASTNAME", "HUSB.BIRT.YEAR", "HUSB.BIRT.MONTH", "HUSB.BIRT.DAY"})
            add(s);
        for (const char *s : {"MARR.YEAR", "MARR.MONTH", "MARR.DAY"})
            add(s, sortnullsfirst);
        for (const char *s : {"WIFE.BIRT.YEAR", "WIFE.BIRT.MONTH", "WIFE.BIRT.DAY"})
            add(s);
        break;
    case gtRelativesList:
        add("LASTNAME");
        add("FIRSTNAME");
        break;
    case gtOccupationsList:
        add("TYPE", suppressnulls, true);
        break;
    case gtCauseOfDeathList:
        add("CAUSE", suppressnulls, true);
        break;
    case gtEvents:
        add("TYPE", sortnullslast, true);
        break;
    default:
        break;
    }
}

// Fills a block with the built-in items for the graph type, block name and scheme. Items are
// appended in reading order, so the order of the calls is the layout. Sizes and prefixes set on
// the way are starting values that loadStyle at the end may replace.
void TIniReader::defaultItems(TRenderContents &b, const QString &name)
{
    // Tree boxes centre their text; the ancestors page counts as a tree but is set to the left
    // like a list.
    const TRenderAlignment align = trees && gt() != gtAncestorsPage ? raCenter : raLeft;
    const TGraphType g = gt();
    auto add = [&](const QString &info) {
        auto c = std::make_unique<TRenderContent>(info, align);
        return b.Add(std::move(c));
    };
    // Reads the literal as UTF-8, not Latin-1, because some of the items contain a "†".
    auto addL = [&](const char *info) { return add(QString::fromUtf8(info)); };
    auto nl = [&]() {
        TRenderContent *c = b.AddNewline();
        c->alignment = align;
        return c;
    };
    // Wraps a text of the program language in quotes, which makes it literal text and not a field
    // name.
    auto quoted = [](int id) { return u'"' + GetText(id) + u'"'; };
    // The long event, note and source listing, shared by the person and partnership blocks of the
    // page and sheet reports.
    auto eventList = [&]() {
        addL("EVENTS[ALL].<NEWLINE>");
        addL("EVENTS[ALL].DATE");
        addL("EVENTS[ALL].NAME");
        TRenderContent *loc = addL("EVENTS[ALL].LOCATION");
        loc->prefix.str = GetText(5049);
        // The blank keeps the word and the place name apart; it is added only if the translation
        // does not already end with one.
        if (!loc->prefix.str.endsWith(u' ')) loc->prefix.str += u' ';
        loc->prefix.enabled = !loc->prefix.str.isEmpty();
        for (const char *s :
             {"EVENTS[ALL].AGENCY", "EVENTS[ALL].CAUSE", "EVENTS[ALL].ATTENDANTS[ALL].<NEWLINE>",
              "EVENTS[ALL].ATTENDANTS[ALL].ROLE", "EVENTS[ALL].ATTENDANTS[ALL].PERSON.FIRSTNAMES",
              "EVENTS[ALL].ATTENDANTS[ALL].PERSON.LASTNAME", "EVENTS[ALL].NOTES[ALL].<NEWLINE>",
              "EVENTS[ALL].NOTES[ALL].TEXT", "EVENTS[ALL].SOURCES[ALL].<NEWLINE>",
              "EVENTS[ALL].SOURCES[ALL].ABBR", "EVENTS[ALL].SOURCES[ALL].PAGE",
              "EVENTS[ALL].SOURCES[ALL].TEXT", "NOTES[ALL].<NEWLINE>", "NOTES[ALL].TEXT",
              "SOURCES[ALL].<NEWLINE>", "SOURCES[ALL].ABBR", "SOURCES[ALL].PAGE",
              "SOURCES[ALL].TEXT"})
            addL(s);
    };
    const bool builtInSymbols = scheme == Scheme::Pinned;

    if (isPersonBlock(name)) {
        const bool second = name == u"indi2";
        if (g == gtFamilyGrouplist) {
            if (!second) {
                addL("INDI_NO");
                addL("\"=IF(INDI_NO=\"\",\"   \",\"\")\"");
            }
        } else if (inList(g, {gtAncestorsList, gtTopOfLineList, gtFathersLineList,
                              gtMothersLineList})) {
            addL("KEKULE");
        } else if (g == gtDescendantsOutline) {
            addL("GENERATION_DIRECT");
        } else if (g == gtDescendantsList) {
            addL("SARAGOSSA");
        } else if (g == gtBirthdaylist) {
            addL("BIRT.DATE");
        }
        if (trees) {
            if (scheme == Scheme::Glow &&
                inList(g, {gtAncestors, gtAncestorsAndDescendants, gtFullFamily})) {
                addL("KEKULE");
                nl();
            }
            if (scheme == Scheme::Pinned) {
                add(builtInSymbols ? BuiltInSymbol1 : WingdingsSymbol1);
                nl();
            }
            if (scheme == Scheme::Tahiti) {
                // The picture gets a frame of its own with constant width and height of 40, so the
                // size of the box does not depend on the picture file.
                TRenderContent *pic = addL("PICTURES[1].PICTURE");
                pic->frame = std::make_unique<TRenderFrame>();
                pic->frame->WidthMode = pic->frame->HeightMode = smConstant;
                pic->frame->WidthSetup = pic->frame->HeightSetup = 40;
                nl();
            }
        }
        // These two reports put the last name in front. LASTNAME is added once in any case, and
        // this flag decides whether FIRSTNAMES goes before or after it.
        const bool lastFirst = g == gtIndiList || g == gtFamilyGrouplist;
        const bool treeLines = trees && g != gtAncestorsPage;
        if (!lastFirst) addL("FIRSTNAMES");
        if (treeLines) nl();
        addL("LASTNAME");
        if (lastFirst) addL("FIRSTNAMES");
        if (treeLines) {
            TRenderContent *c = nl();
            // The line break takes the same size 12 that schemeFonts gives the last name in Glow.
            // schemeFonts does not alter the size of this item, so the value holds.
            if (scheme == Scheme::Glow) c->basicfont->size = 12;
        }
        if (g == gtIndividualGroupList && !second) {
            addL("PARENTS[ALL].<NEWLINE>");
            TRenderContent *father = addL("PARENTS[ALL].HUSB.FIRSTNAMES");
            father->prefix.str = GetText(5000) + QStringLiteral(": ");
            father->prefix.enabled = true;
            addL("PARENTS[ALL].HUSB.LASTNAME");
            TRenderContent *mother = addL("PARENTS[ALL].WIFE.FIRSTNAMES");
            mother->prefix.str = GetText(5001) + QStringLiteral(": ");
            mother->prefix.enabled = true;
            addL("PARENTS[ALL].WIFE.LASTNAME");
            nl();
        }
        const bool pages = g == gtIndiPages || g == gtFamilyGroupSheets;
        // The first person on pages and sheets gets the full event list; a second person, and
        // persons of other reports, get the short form with birth and death.
        if (second || !pages) {
            if (g == gtAncestorsPage) {
                nl();
                addL("BIRT.\"*\"");
                addL("BIRT.DATE");
                // On the ancestors page the second person shows dates without places, and birth
                // and death share one line there.
                if (!second) {
                    addL("BIRT.LOCATION");
                    nl();
                }
                addL("DEAT.\"†\"");
                addL("DEAT.DATE");
                if (!second) addL("DEAT.LOCATION");
            } else if (g == gtBirthdaylist) {
                addL("DEAT.\"( †\"");
                addL("DEAT.DATE");
                addL("DEAT.\")\"");
            } else {
                // This name is not in the scheme table, so the test works on the name itself. It
                // has effect when the layout has no item section and the built-in items are used.
                if (trees &&
                    layoutname.compare(QStringLiteral("Back in Black"), Qt::CaseInsensitive) == 0) {
                    addL("OCCU[ALL].TYPE");
                    nl();
                }
                addL("BIRT.\"*\"");
                addL("BIRT.DATE");
                addL("BIRT.LOCATION");
                if (trees) nl();
                addL("DEAT.\"†\"");
                addL("DEAT.DATE");
                addL("DEAT.LOCATION");
                if (g != gtFamilyGrouplist) nl();
            }
        } else {
            if (g == gtIndiPages) b.basicframe->pagebreakbefore = pbbAlways;
            eventList();
        }
        if (g == gtFamilyGrouplist) {
            // The reference number depends on the person: the first shows the number of the
            // father, the second that of the husband of each marriage. The prefix has its own font
            // so that the symbol does not depend on the font of the number.
            TRenderContent *ref = addL(second ? "MARRIAGES[ALL].HUSB.INDI_NO" : "FATHER.INDI_NO");
            ref->prefix.str = QStringLiteral("\u00D8");
            ref->prefix.fontname = QStringLiteral("Wingdings");
            ref->prefix.enabled = true;
        }
        if (trees && scheme == Scheme::Pinned)
            add(builtInSymbols ? BuiltInSymbol2 : WingdingsSymbol2);
    } else if (name == u"partnership") {
        // Here the line break ends each marriage or divorce, whereas in the general case further
        // down it comes before each of them.
        if (g == gtFamilyGrouplist) {
            for (const char *s :
                 {"MARR[ALL].\"oo\"", "MARR[ALL].DATE", "MARR[ALL].LOCATION", "MARR[ALL].<NEWLINE>",
                  "DIV[ALL].\"o|o\"", "DIV[ALL].DATE", "DIV[ALL].LOCATION", "DIV[ALL].<NEWLINE>"})
                addL(s);
        } else if (g == gtFamilyList) {
            for (const char *s :
                 {"HUSB.LASTNAME", "HUSB.FIRSTNAMES", "WIFE.\"&\"", "WIFE.LASTNAME",
                  "WIFE.FIRSTNAMES", "MARR[ALL].\"oo\"", "MARR[ALL].DATE", "MARR[ALL].LOCATION",
                  "DIV[ALL].\"o|o\"", "DIV[ALL].DATE", "DIV[ALL].LOCATION"})
                addL(s);
        } else if (g == gtIndiPages || g == gtFamilyGroupSheets) {
            eventList();
        } else {
            for (const char *s :
                 {"MARR[ALL].<NEWLINE>", "MARR[ALL].\"oo\"", "MARR[ALL].DATE", "MARR[ALL].LOCATION",
                  "DIV[ALL].<NEWLINE>", "DIV[ALL].\"o|o\"", "DIV[ALL].DATE", "DIV[ALL].LOCATION"})
                addL(s);
        }
    } else if (name == u"event") {
        for (const char *s :
             {"INDI.LASTNAME", "INDI.FIRSTNAMES", "DATE", "LOCATION", "AGENCY", "CAUSE", "ADDRESS",
              "ATTENDANTS[ALL].<NEWLINE>", "ATTENDANTS[ALL].ROLE",
              "ATTENDANTS[ALL].PERSON.FIRSTNAMES", "ATTENDANTS[ALL].PERSON.LASTNAME",
              "NOTES[ALL].<NEWLINE>", "NOTES[ALL].TEXT", "SOURCES[ALL].<NEWLINE>",
              "SOURCES[ALL].ABBR", "SOURCES[ALL].PAGE", "SOURCES[ALL].TEXT"})
            addL(s);
    } else if (name == u"header") {
        // Size and bold are set before the common loadStyle pass, so a font from the file still
        // overrides them.
        TRenderContent *c = addL("TITLE");
        c->alignment = raCenter;
        c->basicfont->size = 18;
        c->basicfont->Set(fsBold, true);
    } else if (name == u"toc") {
        addL("TITLE")->alignment = raTabRight;
        TRenderContent *c = addL("XREFPAGENO");
        c->alignment = raTabRight;
        c->tabpos = 180;
    } else if (name == u"user") {
        addL("TITLE");
        addL("\"test\"");
    } else if (name == u"footer") {
        // Trees get an empty footer; the other reports show a centred page number.
        if (!trees) addL("PAGENO")->alignment = raCenter;
    } else if (name == u"source") {
        addL("ABBR");
        nl();
        addL("TITLE");
        nl();
        addL("AUTHOR");
        nl();
        addL("PUBLICATION");
    } else if (name == u"location") {
        addL("NAME");
    } else if (name == u"task") {
        addL("TITLE");
        nl();
        addL("TEXT");
    } else if (isSubheader(name)) {
        // The level comes from the name: "subheader" is 1, and otherwise the last character
        // counts, so "subheader3" gives 3. The block names in LoadFromIniFile end at 4.
        const int n = name == u"subheader" ? 1 : name.back().digitValue();
        // The individual pages define levels 1 to 3. Level 4 fails this test and ends in the last
        // branch with TITLE.
        if (g == gtIndiPages && n < 4) {
            if (n == 1) add(quoted(9006));
            if (n == 2) {
                // The elements of a braced list are evaluated from left to right, so the word is
                // added before NUMBER.
                for (TRenderContent *c : {add(quoted(5024)), addL("NUMBER")}) {
                    c->basicfont->Set(fsBold, true);
                    c->basicfont->size = 12;
                }
            }
            if (n == 3) add(quoted(9004));
        } else if (g == gtFamilyGroupSheets) {
            // Indexed with n - 1, so the table needs an entry for each subheader level; the levels
            // 1 to 4 use the entries 0 to 3.
            static const int ids[] = {5000, 5001, 5024, 5030};
            add(quoted(ids[n - 1]));
            if (n == 1) b.basicframe->pagebreakbefore = pbbAlways;
        } else {
            addL("TITLE");
        }
    }
    // Styles are applied in one pass at the end, when alignment, prefix and size of the items are
    // set. Items read from a file get the same call one by one in createFromIni.
    for (int i = 0; i < b.Count(); ++i)
        loadStyle(*b.GetItem(i), name);
}

} // namespace

bool IsIniLayoutScheme(const QString &layoutname)
{
    return schemeOf(layoutname) != Scheme::None;
}

// Overwrites the font completely: a key that is missing gives its default, such as Arial, size 9
// and black, not the value the font had before. Callers that want to keep a font must test for the
// face first.
void ReadIniFont(TRenderFont &font, const TLayoutIni &ini, const QString &section,
                 const QString &prefix)
{
    font.LoadDefaultFont();
    const QString face = ini.Value(section, prefix + QStringLiteral("face"));
    font.name = face.isEmpty() ? QStringLiteral("Arial") : face;
    font.size = ini.Int(section, prefix + QStringLiteral("size"), 9);
    const QString color = ini.Value(section, prefix + QStringLiteral("color"));
    font.color = hex(color.isEmpty() ? QStringLiteral("000000") : color);
    // The switches are numbers, and anything above 0 means on. A missing key, a negative number or
    // a word such as "yes" means off.
    font.Set(fsBold, ini.Int(section, prefix + QStringLiteral("bold"), 0) > 0);
    font.Set(fsItalic, ini.Int(section, prefix + QStringLiteral("italic"), 0) > 0);
    font.Set(fsUnderline, ini.Int(section, prefix + QStringLiteral("underline"), 0) > 0);
    font.caseconversion =
        ini.Int(section, prefix + QStringLiteral("uppercase"), 0) > 0 ? ccUpperCase : ccNormal;
}

// Reads a complete frame or none. It returns false and leaves f unchanged if there is no top
// margin, and callers use that to keep their defaults. Otherwise the values are replaced, and
// missing keys take the fallbacks given here and not the former ones.
bool ReadIniFrame(TRenderFrame &f, const TLayoutIni &ini, const QString &section,
                  const QString &prefix)
{
    auto val = [&](const char *key) { return ini.Value(section, prefix + QLatin1StringView(key)); };
    auto num = [&](const char *key, int def) {
        return ini.Int(section, prefix + QLatin1StringView(key), def);
    };
    auto flt = [&](const char *key, double def) {
        return ini.Float(section, prefix + QLatin1StringView(key), def);
    };
    if (val("margin.top").isEmpty()) return false;
    // A padding that is no number takes its default like every other number.
    f.SetPadding(num("margin.top", 0), num("margin.right", 0), num("margin.bottom", 0),
                 num("margin.left", 0));
    f.Indent = num("indent", 0);
    f.WidthSetup = num("width", 0);
    f.HeightSetup = num("height", 0);
    const QString line = val("line.color");
    // A feature is on when its colour is given; there is no separate switch. The same holds for
    // fill, gradient and shadow below.
    f.line = !line.isEmpty();
    f.linecolor = f.line ? hex(line) : 0;
    f.linewidth = float(num("line.width", 2));
    const QString fill = val("fill.color");
    f.fill = !fill.isEmpty();
    f.fillcolor = f.fill ? hex(fill) : 0xFFFFFF;
    const QString gradient = val("fill.gradientcolor");
    f.gradient = !gradient.isEmpty();
    f.gradientcolor = f.gradient ? hex(gradient) : 0xFF0000;
    f.gradientangle = num("fill.gradientangle", 0);
    const QString shading1 = val("picture.shadingcolor1"), shading2 = val("picture.shadingcolor2");
    // The shading colours share the fields of fill and line colour, so they are read after those
    // and win. They do not switch line or fill on.
    f.colorize = !shading1.isEmpty();
    if (!shading1.isEmpty()) f.fillcolor = hex(shading1);
    if (!shading2.isEmpty()) f.linecolor = hex(shading2);
    // Cleared first because f may come with a picture from the scheme defaults; it gets one again
    // only if the file names a picture.
    f.picture = false;
    f.SetPicFile(QString());
    QString pic = val("picture.filename");
    if (!pic.isEmpty()) {
        // Translates old built-in frame names into present pictures and their two colours.
        // "*frame02" matches without regard to case and gives *CFRAME04 with fill FFFFFF and line
        // FDC900, replacing shading colours read above.
        static const struct {
            const char *old, *picture, *fill, *line;
        } OldFrames[] = {
            {"*FRAME00", "*CFRAME01", "FFFFFF", "C28658"},
            {"*FRAME01", "*CFRAME04", "FFFFFF", "F67E6F"},
            {"*FRAME02", "*CFRAME04", "FFFFFF", "FDC900"},
            {"*FRAME03", "*CFRAME02", "FFFFFF", "ACDC7E"},
            {"*FRAME04", "*CFRAME06", "F0F0F0", "FFFF00"},
            {"*FRAME05", "*CFRAME06", "F3F2C0", "F7F7F7"},
            {"*FRAME06", nullptr, "F7F7F7", "000000"},
            {"*FRAME07", "*CFRAME03", "F7F7F7", "000000"},
        };
        bool done = false;
        for (const auto &o : OldFrames) {
            if (pic.compare(QLatin1StringView(o.old), Qt::CaseInsensitive) != 0) continue;
            f.fillcolor = hex(QLatin1StringView(o.fill));
            f.linecolor = hex(QLatin1StringView(o.line));
            // The one entry without a picture becomes a plain box with line and fill, so colorize
            // has to be turned off for it.
            if (o.picture) {
                f.colorize = true;
                f.line = false;
                setPicture(f, QLatin1StringView(o.picture));
            } else {
                f.colorize = false;
                f.line = f.fill = true;
            }
            done = true;
            break;
        }
        // Any other name is passed on as it stands. If loading fails, setPicture logs it and the
        // frame is used without a picture.
        if (!done) setPicture(f, pic);
    }
    const QString shadow = val("shadow.color");
    f.shadow = !shadow.isEmpty();
    f.shadowcolor = f.shadow ? hex(shadow) : 0;
    // Offsets, blur and alpha are read only when there is a shadow; without one they return to the
    // same defaults, so no old values remain in f.
    f.shadowxmm = f.shadow ? float(flt("shadow.xoffset", 1)) : 1;
    f.shadowymm = f.shadow ? float(flt("shadow.yoffset", 1)) : 1;
    f.shadowgaussmm = f.shadow ? float(flt("shadow.blurradius", 0.5)) : 0.5f;
    f.shadowalpha = f.shadow ? float(flt("shadow.alpha", 0.5)) : 0.5f;
    return true;
}

// Fills t for the given layout name. A passed ini comes first, then a built-in scheme, then a file
// in the layout folder. With none of these the common defaults are used and the result is still
// true; false means an invalid name or a file that is too large.
bool LoadFromIniFile(TRenderSettings &t, const QString &layoutname, const QString &mainsection,
                     const QString &section, const TLayoutIni *loadfromini, QString *error)
{
    const Scheme scheme = schemeOf(layoutname);
    // Lives as long as this function, since ini and the reader may point to it. Neither is handed
    // on.
    TLayoutIni file;
    const TLayoutIni *ini = loadfromini;
    if (!ini && scheme == Scheme::None) {
        // The name becomes a file name in the layout folder: a path is never built from it.
        if (layoutname.isEmpty() || layoutname.contains(u'/') || layoutname.contains(u'\\') ||
            layoutname.contains(QStringLiteral("..")) || layoutname.contains(QChar(0))) {
            if (error)
                *error = QStringLiteral("\"%1\" is not a valid layout name.").arg(layoutname);
            return false;
        }
        const QString path = LayoutFolder() + u'/' + layoutname + QStringLiteral(".layout");
        // A missing file is no error: ini stays null and the layout is built from the defaults.
        if (QFileInfo::exists(path)) {
            // Tested here as well as in Load, because a failure of Load is passed over below,
            // while a file that is too large must end the call with false.
            if (QFileInfo(path).size() > MaxIniLayoutBytes) {
                if (error)
                    *error = QStringLiteral("The layout file \"%1\" is larger than %2 MB.")
                                 .arg(path)
                                 .arg(MaxIniLayoutBytes >> 20);
                return false;
            }
            // An unreadable file reads like a missing one.
            if (file.Load(path, error)) ini = &file;
        }
    }
    // The values are matched to the members of TIniReader by position, so a change in the order of
    // its fields needs the same change here.
    TIniReader r{t,
                 ini,
                 layoutname,
                 mainsection,
                 section,
                 scheme,
                 mainsection.compare(QStringLiteral("Trees"), Qt::CaseInsensitive) == 0,
                 ini && ini->HasSection(mainsection),
                 ini && ini->HasSection(section)};

    // AddSort appends, so the lists are emptied first; settings that were used before would
    // otherwise keep their old entries. The file may replace the default order further down.
    t.SortList->Clear();
    t.SortList2->Clear();
    defaultSort(*t.SortList, t.graphtype);

    // The blocks that are rebuilt. The result of GetContentsbyName is dereferenced at once, so a
    // name added here must be one it knows.
    static const char *const Order[] = {"background",  "indi",       "indi2",     "event",
                                        "partnership", "header",     "subheader", "subheader2",
                                        "subheader3",  "subheader4", "footer",    "source",
                                        "location",    "task",       "toc",       "user"};
    for (const char *name : Order)
        r.loadBlock(*t.GetContentsbyName(QLatin1StringView(name)), QLatin1StringView(name));
    r.loadSort();

    // These page values are fixed for layouts read here; the file has no keys for them.
    t.AutoOrientation = false;
    t.AutoMinMargins = false;
    t.LeftMargin = t.TopMargin = t.RightMargin = t.BottomMargin = 10;
    TRenderConnector &c = *t.ConnectorStyle;
    c.linkstyle = t.graphtype == gtAncestorsPage ? clPerpendicularHFirst : clHintedY;

    TRenderContents *persons[] = {t.IndiContents.get(), t.IndiContents2.get()};
    TRenderContents &fam = *t.MarriageContents;
    const TColor red = hex(QStringLiteral("FF0000"));
    // Sets the six ordinary connector colours. The two unsecured ones are left out so that they
    // stay red in each scheme.
    auto sixColors = [&](TColor x) {
        c.linecolorMarried = c.linecolorUnmarried = c.linecolorChild = c.linecolorAdopted =
            c.linecolorMarriageUnknown = c.linecolorDivorced = x;
    };
    // hasMain implies that ini is not null, so it can be used directly in this branch.
    if (r.hasMain) {
        const QString &m = mainsection;
        t.GenerationLimitPerPage = ini->Int(m, QStringLiteral("limit.generations.perpage"), 5);
        t.GenerationLimitAncestors = ini->Int(m, QStringLiteral("limit.generations.ancestors"), 99);
        t.GenerationLimitDescendants =
            ini->Int(m, QStringLiteral("limit.generations.descendants"), 99);
        // The keys do not map to margins by name. spacing.partnership.top becomes the bottom
        // margin of persons and spacing.lines.bottom their top margin, while the partnership takes
        // spacing.partnership.bottom at its top and spacing.lines.top at its bottom. With 4 for
        // the first and 6 for the second, persons get 6 above and 4 below.
        const int ptop = ini->Int(m, QStringLiteral("spacing.partnership.top"), 2);
        const int pbottom = ini->Int(m, QStringLiteral("spacing.partnership.bottom"), 2);
        const int ltop = ini->Int(m, QStringLiteral("spacing.lines.top"), 3);
        const int lbottom = ini->Int(m, QStringLiteral("spacing.lines.bottom"), 3);
        const int pleft = ini->Int(m, QStringLiteral("spacing.partnership.left"), 0);
        const int pright = ini->Int(m, QStringLiteral("spacing.partnership.right"), 0);
        const int ih = ini->Int(m, QStringLiteral("spacing.indi.horizontal"), 3);
        for (TRenderContents *p : persons) {
            p->SetAllBottomMargins(ptop);
            p->SetAllTopMargins(lbottom);
            p->SetAllLeftMargins(ih);
            p->SetAllRightMargins(ih);
        }
        fam.SetAllTopMargins(pbottom);
        fam.SetAllBottomMargins(ltop);
        fam.SetAllLeftMargins(pleft);
        fam.SetAllRightMargins(pright);
        c.linewidth = float(ini->Int(m, QStringLiteral("lines.width"), 2));
        c.lineradius = float(ini->Int(m, QStringLiteral("lines.radius"), 1));
        // The position in this array is part of the file format: lines.1.color belongs to the
        // first entry and lines.8.color to the last. Do not reorder it.
        TColor *colors[] = {&c.linecolorMarried,         &c.linecolorUnmarried,
                            &c.linecolorChild,           &c.linecolorAdopted,
                            &c.linecolorChildUnsecured,  &c.linecolorMarriageUnsecured,
                            &c.linecolorMarriageUnknown, &c.linecolorDivorced};
        // The indexes 4 and 5, which are the keys lines.5.color and lines.6.color, are the
        // unsecured links. They default to red, the others to black.
        for (int i = 0; i < 8; ++i) {
            const QString v = ini->Value(m, QStringLiteral("lines.%1.color").arg(i + 1));
            *colors[i] = v.isEmpty() ? (i == 4 || i == 5 ? red : 0) : hex(v);
        }
        // The options come from the item section and not from the main one. If that section is
        // missing the fallback 0 turns them off, and only the value 1 turns them on.
        t.CreateFamilyFrames = ini->Int(section, QStringLiteral("options.familyframes"), 0) == 1;
        t.CreateGenerationHeaders =
            ini->Int(section, QStringLiteral("options.generationheaders"), 0) == 1;
        t.IncludeGeneration0Siblings =
            ini->Int(section, QStringLiteral("options.generation0siblings"), 0) == 1;
    } else {
        // Used without a main section, with or without a file. The margins differ from the
        // fallbacks above: persons get 2 at the top here, but 3 from a main section that has no
        // spacing keys.
        t.GenerationLimitPerPage = 5;
        t.GenerationLimitAncestors = t.GenerationLimitDescendants = 99;
        fam.SetAllTopMargins(2);
        fam.SetAllBottomMargins(2);
        fam.SetAllLeftMargins(0);
        fam.SetAllRightMargins(0);
        for (TRenderContents *p : persons) {
            p->SetAllTopMargins(2);
            p->SetAllBottomMargins(2);
            p->SetAllLeftMargins(3);
            p->SetAllRightMargins(3);
        }
        c.linewidth = 2;
        c.lineradius = 1;
        sixColors(0);
        c.linecolorMarriageUnsecured = c.linecolorChildUnsecured = red;
        t.CreateFamilyFrames = t.CreateGenerationHeaders = t.IncludeGeneration0Siblings = false;
        // The scheme comes after the common values and changes just some of them. Standard and
        // Color have no case and keep them all.
        switch (scheme) {
        case Scheme::HamburgByNight:
            sixColors(0xFFFFFF);
            break;
        case Scheme::Glow:
            sixColors(hex(QStringLiteral("C0C0C0")));
            c.lineradius = 3;
            c.linewidth = 8;
            // Glow needs its own vertical margins, 4 above and 5 below, for persons and
            // partnerships alike; its lines are also wider, 8 against the usual 2.
            for (TRenderContents *p : persons) {
                p->SetAllLeftMargins(3);
                p->SetAllRightMargins(3);
                p->SetAllTopMargins(4);
                p->SetAllBottomMargins(5);
            }
            fam.SetAllTopMargins(4);
            fam.SetAllBottomMargins(5);
            break;
        case Scheme::Tahiti:
            sixColors(0xFFFFFF);
            c.lineradius = 0;
            c.linewidth = 4;
            break;
        case Scheme::Pinned:
            t.CreateGenerationHeaders = true;
            break;
        default:
            break;
        }
    }
    // The error text can be set even though the result is true, because Load fills it for an
    // unreadable file that is then passed over. Callers must go by the return value.
    return true;
}
