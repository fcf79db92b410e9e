#include "templates/ParserObjects.h"

#include "model/Language.h"

#include <algorithm>

namespace
{

// Splits a dotted identifier at its first ".": head and rest (empty without a dot).
void splitIdentifier(const QString &identifier, QString &head, QString &rest)
{
    const qsizetype dot = identifier.indexOf(u'.');
    head = dot < 0 ? identifier : identifier.left(dot);
    rest = dot < 0 ? QString() : identifier.mid(dot + 1);
}

QString upperAscii(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
    return r;
}

// The built-in functions for hints and completion: name, result kind and parameters as
// "name:kind" with kind n (number), t (text) or l (logical), then "?" for optional and
// "*" for repeatable.
struct FunctionRow {
    const char *name;
    char result;
    const char *parameters;
};

const FunctionRow functionRows[] = {
    {"ABS", 'n', "number:n"},
    {"ACOS", 'n', "number:n"},
    {"ACOSH", 'n', "number:n"},
    {"AND", 'l', "logical:l*"},
    {"ASIN", 'n', "number:n"},
    {"ASINH", 'n', "number:n"},
    {"ATAN", 'n', "number:n"},
    {"ATAN2", 'n', "x_num:n;y_num:n"},
    {"ATANH", 'n', "number:n"},
    {"CEILING", 'n', "number:n;significance:n"},
    {"CHAR", 't', "number:n"},
    {"CHOOSE", 'n', "number:n;value:n*"},
    {"CLEAN", 't', "text:t"},
    {"CODE", 'n', "text:t"},
    {"COMBIN", 'n', "number:n;number_chosen:n"},
    {"CONCATENATE", 't', "text:t*"},
    {"COS", 'n', "number:n"},
    {"COSH", 'n', "number:n"},
    {"DATE", 'n', "year:n;month:n;day:n"},
    {"DAY", 'n', "serial_number:n"},
    {"DEGREES", 'n', "angle:n"},
    {"EOMONTH", 'n', "year:n;month:n"},
    {"EVEN", 'n', "number:n"},
    {"EXACT", 'l', "text1:t;text2:t"},
    {"EXP", 'n', "number:n"},
    {"FALSE", 'l', ""},
    {"FACT", 'n', "number:n"},
    {"FACTDOUBLE", 'n', "number:n"},
    {"FIND", 'n', "find_text:t;within_text:t;start_num:n?"},
    {"FIXED", 't', "number:n;decimals:n?;no_commas:l?"},
    {"FLOOR", 'n', "number:n;significance:n"},
    {"GCD", 'n', "number:n*"},
    {"HOUR", 'n', "serial_number:n*"},
    {"IF", 'n', "logical_test:l;value_if_true:l?;value_if_false:l?"},
    {"INFO", 't', "type_text:t"},
    {"INT", 'n', "number:n"},
    {"ISERROR", 'l', "value:l"},
    {"ISEVEN", 'l', "number:n"},
    {"ISLOGICAL", 'l', "value:l"},
    {"ISNUMBER", 'l', "value:l"},
    {"ISODD", 'l', "number:n"},
    {"ISTEXT", 'l', "value:l"},
    {"LCM", 'n', "number:n*"},
    {"LEFT", 't', "text:t;num_chars:n?"},
    {"LEN", 'n', "text:t"},
    {"LN", 'n', "number:n"},
    {"LOG", 'n', "number:n;base:n?"},
    {"LOG10", 'n', "number:n"},
    {"LOWER", 't', "text:t"},
    {"MAX", 'n', "number:n*"},
    {"MID", 't', "text:t;start_num:n?;num_chars:n?"},
    {"MIN", 'n', "number:n*"},
    {"MINUTE", 'n', "serial_number:n*"},
    {"MONTH", 'n', "serial_number:n*"},
    {"MOD", 'n', "number:n;divisor:n"},
    {"N", 'n', "value:n*"},
    {"NOT", 'l', "logical:l*"},
    {"NOW", 'n', ""},
    {"ODD", 'n', "number:n"},
    {"OR", 'l', "logical:l*"},
    {"PI", 'n', ""},
    {"POWER", 'n', "number:n;power:n"},
    {"PRODUCT", 'n', "number:n*"},
    {"PROPER", 't', "text:t"},
    {"QUOTIENT", 'n', "numerator:n;denominator:n"},
    {"RADIANS", 'n', "angle:n"},
    {"RAND", 'n', ""},
    {"RANDBETWEEN", 'n', "bottom:n;top:n"},
    {"REPLACE", 't', "old_text:t;start_num:n;num_chars:n;new_text:t"},
    {"REPT", 't', "text:t;number_times:n"},
    {"RIGHT", 't', "text:t;num_chars:n?"},
    {"ROMAN", 't', "number:n;form:n?"},
    {"ROUND", 'n', "number:n;num_digits:n"},
    {"ROUNDDOWN", 'n', "number:n;num_digits:n"},
    {"ROUNDUP", 'n', "number:n;num_digits:n"},
    {"SEARCH", 'n', "find_text:t;within_text:t;start_num:n?"},
    {"SECOND", 'n', "serial_number:n*"},
    {"SIGN", 'n', "number:n"},
    {"SIN", 'n', "number:n"},
    {"SINH", 'n', "number:n"},
    {"SQRT", 'n', "number:n"},
    {"SQRTPI", 'n', "number:n"},
    {"SUBSTITUTE", 't', "text:t;old_text:t;new_text:t;instance_num:n?"},
    {"SUM", 'n', "number:n*"},
    {"T", 't', "value:t*"},
    {"TAN", 'n', "number:n"},
    {"TANH", 'n', "number:n"},
    {"TIME", 'n', "hour:n;minute:n;second:n"},
    {"TEXT", 't', "number:n;format:t"},
    {"TODAY", 'n', ""},
    {"TRIM", 't', "text:t"},
    {"TRUE", 'l', ""},
    {"TRUNC", 'n', "number:n"},
    {"TYPE", 'n', "value:n"},
    {"UPPER", 't', "text:t"},
    {"VALUE", 'n', "number:t"},
    {"WEEKDAY", 'n', "serial_number:n"},
    {"WEEKNUM", 'n', "serial_number:n;return_type:n?"},
    {"YEAR", 'n', "serial_number:n"},
};

TValueType kindOf(QChar k)
{
    switch (k.unicode()) {
    case 'n':
        return vtNumeric;
    case 't':
        return vtString;
    case 'l':
        return vtBoolean;
    default:
        return vtNull;
    }
}

} // namespace

TParserObjects::~TParserObjects()
{
    Clear();
}

TParserObjects *TParserObjects::addInternal(const QString &AName, TValueType AType, int ALngId,
                                            bool AOptional, bool ARepeatable,
                                            TParserObjects *ASubObjects)
{
    auto *entry = new TParserObjects;
    entry->name = AName;
    entry->propertytype = AType;
    entry->lngid = ALngId;
    entry->optional = AOptional;
    entry->repeatable = ARepeatable;
    if (ASubObjects) {
        entry->items = ASubObjects->items;
        ASubObjects->items.clear();
        delete ASubObjects;
    }
    items.append(entry);
    return entry;
}

TParserObjects *TParserObjects::AddItem(const QString &AName, TValueType AType, int ALngId,
                                        TParserObjects *ASubObjects)
{
    return addInternal(AName, AType, ALngId, false, false, ASubObjects);
}

TParserObjects *TParserObjects::AddFunction(const QString &AName, TValueType AType, int ALngId)
{
    TParserObjects *f = addInternal(AName, AType, ALngId, false, false, nullptr);
    f->isfunction = true;
    return f;
}

TParserObjects *TParserObjects::AddParameter(const QString &AName, TValueType AType, int ALngId,
                                             bool AOptional, bool ARepeatable)
{
    if (!isfunction) return nullptr;
    return addInternal(AName, AType, ALngId, AOptional, ARepeatable, nullptr);
}

int TParserObjects::RequiredParameters() const
{
    return int(std::count_if(items.begin(), items.end(),
                             [](const TParserObjects *p) { return !p->optional; }));
}

TParserObjects *TParserObjects::GetItem(int index) const
{
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

void TParserObjects::SetItem(int index, TParserObjects *item)
{
    if (index >= 0 && index < items.size()) items[index] = item;
}

void TParserObjects::Clear()
{
    while (!items.isEmpty())
        delete items.takeLast();
}

QString TParserObjects::DisplayText() const
{
    return lngid > 0 ? GetText(lngid) : name;
}

void TParserObjects::Sort()
{
    std::stable_sort(items.begin(), items.end(),
                     [](const TParserObjects *a, const TParserObjects *b) {
                         return upperAscii(a->DisplayText()) < upperAscii(b->DisplayText());
                     });
}

void TParserObjects::CalcTags()
{
    int start = 1;
    CalcTags2(start);
}

void TParserObjects::CalcTags2(int &starttag)
{
    for (TParserObjects *item : std::as_const(items)) {
        item->tag = starttag++;
        item->CalcTags2(starttag);
    }
}

TParserObjects *TParserObjects::FindTag(int ATag) const
{
    for (TParserObjects *item : items) {
        if (item->tag == ATag) return item;
        if (TParserObjects *hit = item->FindTag(ATag)) return hit;
    }
    return nullptr;
}

bool TParserObjects::TagPathInto(int ATag, QString &path) const
{
    for (const TParserObjects *item : items) {
        QString below;
        const bool hit = item->tag == ATag || item->TagPathInto(ATag, below);
        if (!hit) continue;
        if (item->name.isEmpty())
            path = below; // a nameless group adds no step
        else
            path = below.isEmpty() ? item->name : item->name + QLatin1Char('.') + below;
        return true;
    }
    return false;
}

QString TParserObjects::TagPath(int ATag) const
{
    QString path;
    TagPathInto(ATag, path);
    return path;
}

TParserObjects *TParserObjects::Find(const QString &identifier) const
{
    QString head, rest;
    splitIdentifier(identifier, head, rest);
    const qsizetype bracket = head.indexOf(u'[');
    if (bracket >= 0 && head.endsWith(u']')) head = head.left(bracket);
    for (TParserObjects *item : items) {
        if (item->name.isEmpty() && !item->items.isEmpty())
            if (TParserObjects *hit = item->Find(identifier)) return hit;
        if (item->name != head) continue;
        if (rest.isEmpty()) return item;
        return item->items.isEmpty() ? nullptr : item->Find(rest);
    }
    return nullptr;
}

QString TParserObjects::Localize(const QString &identifier, const QString &symbol, bool &isfunction,
                                 TValueType &valuetype) const
{
    isfunction = false;
    valuetype = vtNull;
    QString head, rest;
    splitIdentifier(identifier, head, rest);
    QString indexText;
    int index = -1;
    const qsizetype open = head.indexOf(u'[');
    if (open >= 0) {
        const qsizetype close = head.indexOf(u']', open);
        indexText = head.mid(open + 1, close < 0 ? -1 : close - open - 1);
        bool ok = false;
        const int v = indexText.toInt(&ok);
        index = ok ? v : -1;
        head = upperAscii(identifier).left(open);
    }
    for (const TParserObjects *item : items) {
        if (item->name.isEmpty() && !item->items.isEmpty()) {
            const QString r = item->Localize(identifier, symbol, isfunction, valuetype);
            if (r != identifier) return r;
        }
        if (item->name != head) continue;
        if (indexText == u"ALL" && item->propertytype != vtArray) continue;
        if (!rest.isEmpty() && item->items.isEmpty()) continue;
        QString result = item->DisplayText();
        isfunction = item->isfunction;
        valuetype = item->propertytype;
        if (index >= 0) {
            if (item->isfunction) {
                const TParserObjects *param = item->GetItem(index);
                bool pf = false;
                TValueType pt = vtNull;
                result = param ? item->Localize(param->name, QString(), pf, pt) : QString();
            } else {
                result += QStringLiteral(" #") + QString::number(index);
            }
        }
        if (!rest.isEmpty() && !item->items.isEmpty())
            result += symbol + item->Localize(rest, symbol, isfunction, valuetype);
        return result;
    }
    isfunction = false;
    valuetype = vtNull;
    return identifier;
}

QString TParserObjects::LocalizedFunctionHint(const QString &AName) const
{
    QString head, rest;
    splitIdentifier(AName, head, rest);
    for (const TParserObjects *item : items) {
        if (item->name.isEmpty() && !item->items.isEmpty()) {
            const QString hint = item->LocalizedFunctionHint(AName);
            if (!hint.isEmpty()) return hint;
        }
        if (item->name != head) continue;
        if (!rest.isEmpty()) return item->LocalizedFunctionHint(rest);
        QStringList params;
        for (const TParserObjects *p : item->items) {
            const QString t = p->DisplayText();
            if (p->optional)
                params.append(QLatin1Char('[') + t + QLatin1Char(']') +
                              (p->repeatable ? QStringLiteral(", ...") : QString()));
            else
                params.append(t + (p->repeatable
                                       ? QStringLiteral(", [") + t + QStringLiteral("], ...")
                                       : QString()));
        }
        return item->name + QLatin1Char('(') + params.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return QString();
}

TParserObjects *ParserFunctions()
{
    static const std::unique_ptr<TParserObjects> functions = [] {
        auto v = std::make_unique<TParserObjects>();
        for (const FunctionRow &row : functionRows) {
            TParserObjects *f =
                v->AddFunction(QString::fromLatin1(row.name), kindOf(QLatin1Char(row.result)), 0);
            const QString parameters = QString::fromLatin1(row.parameters);
            if (parameters.isEmpty()) continue;
            for (const QString &p : parameters.split(u';')) {
                const qsizetype colon = p.indexOf(u':');
                const QString flags = p.mid(colon + 2);
                f->AddParameter(p.left(colon), kindOf(p.at(colon + 1)), 0, flags.contains(u'?'),
                                flags.contains(u'*'));
            }
        }
        return v;
    }();
    return functions.get();
}

TStringObjectList::~TStringObjectList()
{
    Clear();
}

int TStringObjectList::AddObject(const QString &text, TStringObject *object)
{
    lines.append({text, object});
    return int(lines.size()) - 1;
}

int TStringObjectList::IndexOf(const QString &text) const
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).text == text) return i;
    return -1;
}

void TStringObjectList::Delete(int index)
{
    if (index < 0 || index >= lines.size()) return;
    delete lines.at(index).object;
    lines.removeAt(index);
}

void TStringObjectList::Clear()
{
    while (!lines.isEmpty())
        delete lines.takeLast().object;
}
