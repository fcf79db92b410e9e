#pragma once

// The small CSS reader of layout templates: style sheets, declaration blocks, value
// tokens with their readers for lengths, angles, colours and transparency, and the
// selector matching that decides which rules apply to a block or item. It never
// reports an error: malformed text gives fewer or different rules.

#include "model/InstanceCounts.h"
#include "templates/LayoutText.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

ZOLT_COUNTED_NAME(TCSSStyleSheet)
ZOLT_COUNTED_NAME(TCSSRuleset)
ZOLT_COUNTED_NAME(TCSSDeclarations)
ZOLT_COUNTED_NAME(TCSSDeclaration)

// One property with its value split into tokens.
class TCSSdeclaration
{
public:
    explicit TCSSdeclaration(const QString &name = QString(), const QString &value = QString());

    const QString &Name() const { return FpropertyName; }
    void SetName(const QString &name) { FpropertyName = name; }
    // The tokens, each followed by CR LF.
    QString Values() const;
    // Splits value into tokens, replacing the previous ones. Blanks separate tokens
    // outside double quotes and parentheses; the quotes are dropped; a backslash keeps
    // the character behind it (both stay in the token).
    void SetValues(const QString &value);
    // The value text as written, trimmed.
    const QString &RawValue() const { return FRawValue; }
    int ValueCount() const { return int(FValues.size()); }
    // Token index, or "" when there is none.
    QString GetValue(int index) const;

    // The readers throw std::runtime_error when the token has no leading number.
    double ValueAsMM(int index) const;
    double ValueAsPt(int index) const;
    double ValueAsDegrees(int index) const;
    TColor ValueAsColor(int index) const;
    double ValueAsTransparency(int index) const;
    bool ValueIsColor(int index) const;
    bool ValueIsLinear(int) const { return true; }
    bool ValueIsAlpha(int) const { return true; }

private:
    QString FpropertyName;
    QStringList FValues;
    QString FRawValue;
    zolt::TInstanceCounter<zolt::counted_name::TCSSDeclaration> counter_;
};

// The declarations of one block, in order.
class TCSSdeclarations
{
public:
    TCSSdeclarations() = default;
    static std::unique_ptr<TCSSdeclarations> CreateFromString(const QString &s);
    // Appends the declarations of s (the text between braces or a style attribute).
    void ParseFromString(const QString &s);
    // The first token of the first declaration named key; "" when it has no tokens;
    // def when there is none.
    QString Get(const QString &key, const QString &def) const;

    int Count() const { return int(items.size()); }
    TCSSdeclaration *Item(int i) const { return items[size_t(i)].get(); }
    TCSSdeclaration *Add(const QString &name, const QString &value);

private:
    std::vector<std::unique_ptr<TCSSdeclaration>> items;
    zolt::TInstanceCounter<zolt::counted_name::TCSSDeclarations> counter_;
};

class TCSSruleset
{
public:
    QString selector;
    TCSSdeclarations declarations;

private:
    zolt::TInstanceCounter<zolt::counted_name::TCSSRuleset> counter_;
};

class TCSSstylesheet
{
public:
    TCSSstylesheet() = default;
    static std::unique_ptr<TCSSstylesheet> CreateFromString(const QString &s);
    // Appends the rules of s. Comments are dropped (an unterminated one drops the rest),
    // braces, semicolons and "/*" between double quotes are text; a rule without its
    // closing brace is dropped. One pass over the text.
    void ParseFromString(const QString &s);

    int Count() const { return int(rules.size()); }
    TCSSruleset *Item(int i) const { return rules[size_t(i)].get(); }

private:
    std::vector<std::unique_ptr<TCSSruleset>> rules;
    zolt::TInstanceCounter<zolt::counted_name::TCSSStyleSheet> counter_;
};

// Token readers behind the declaration's value readers; nullopt when the token has
// no leading number. Numbers are read with "." whatever the locale.
std::optional<double> CSSLengthMM(const QString &token);
std::optional<double> CSSLengthPt(const QString &token);
std::optional<double> CSSAngleDegrees(const QString &token);
// "#RGB", "#RRGGBB", rgb(...), rgba(...) (parts clamped to 0..255) or a colour name;
// anything else is black. A trailing "," is ignored.
TColor CSSColor(const QString &token);
// 1 minus the alpha of an rgba(...) token, clamped to 0..1; 0 for anything else.
double CSSTransparency(const QString &token);
bool CSSIsColor(const QString &token);

struct TCSSColorName {
    const char *name;
    quint32 rgb; // 0xRRGGBB as written in CSS
};
// The 147 colour keywords, names with capitals inside.
extern const TCSSColorName CSSColorNames[147];
// The colour of a keyword, compared without regard to the case of A to Z.
std::optional<TColor> CSSColorByName(const QString &name);

// Selectors. A part splits into element ("*" when none), class, pseudo, attribute, id.
void SplitSelectorPart(const QString &part, QString &element, QString &cls, QString &pseudo,
                       QString &attribute, QString &id);
// descriptor is one item of an element path such as "div.indi". A part with "." but
// no class after it matches only items without class.
bool SelectorPartMatches(const QString &descriptor, const QString &part, QString &attribute,
                         QString &pseudo);
// Descendant matching of a selector against a path such as "body div.indi"; the
// attribute and pseudo texts of the matched parts are appended to the two results.
bool SelectorMatchesPath(const QString &path, const QString &selector, QString &attributes,
                         QString &pseudos);
// Clears list and fills it with the items of text split at delimiter; runs of blanks
// count as one separator and double-quoted items may hold either.
void SplitAtDelimiter(QChar delimiter, const QString &text, QStringList &list);
