/*
 * Builds and searches a tree of named entries in which each entry owns its sub-entries. The adding
 * methods all go through addInternal, which appends to the list and can take over another object's
 * items. Find, Localize and LocalizedFunctionHint follow a dotted identifier down one level per
 * step, handing nameless groups the whole identifier because such a group is no step of a path.
 * CalcTags numbers the entries, and FindTag and TagPath depend on those numbers, so it has to run
 * once the entries are in place.
 */
#include "model/InfoVocabulary.h"

#include "model/Language.h"

#include <algorithm>

namespace
{

// Splits a dotted identifier at its first ".": head and rest (empty without a dot).
void splitIdentifier(const QString &identifier, QString &head, QString &rest)
{
    // The first dot alone counts: "A.B.C" gives head "A" and rest "B.C". A trailing dot leaves
    // rest empty, just as no dot does.
    const qsizetype dot = identifier.indexOf(u'.');
    head = dot < 0 ? identifier : identifier.left(dot);
    rest = dot < 0 ? QString() : identifier.mid(dot + 1);
}

// Changes a to z and leaves other letters, umlauts included, as they are. The length stays the
// same, so a position found in the original also fits the result.
QString upperAscii(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
    return r;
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
    // The sub-entries change owner here. The list must be emptied before the delete, or the
    // destructor of ASubObjects would free entries the new one now holds. Its own name, kind and
    // flags are dropped.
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
    // Each delete runs the entry's destructor, which clears its items in turn, so the whole
    // subtree goes and pointers into it become invalid.
    while (!items.isEmpty())
        delete items.takeLast();
}

QString TParserObjects::DisplayText() const
{
    return lngid > 0 ? GetText(lngid) : name;
}

// Orders this level alone, by character code with ASCII case ignored; equal texts keep their
// order. On a function it would reorder the parameters, whose positions Localize takes as indexes.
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

// An entry is numbered before its items, and the shared counter runs on through all levels. With A
// holding B and C, followed by D, the tags are A 1, B 2, C 3, D 4.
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
    // The path is put together on the way back up: a hit on C inside B inside A returns "C", then
    // "B.C", then "A.B.C". The bool is needed because a hit on a nameless group leaves the path
    // empty.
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
    // An index does not matter for the lookup: "X[3]" finds the entry X.
    const qsizetype bracket = head.indexOf(u'[');
    if (bracket >= 0 && head.endsWith(u']')) head = head.left(bracket);
    for (TParserObjects *item : items) {
        if (item->name.isEmpty() && !item->items.isEmpty())
            if (TParserObjects *hit = item->Find(identifier)) return hit;
        if (item->name != head) continue;
        if (rest.isEmpty()) return item;
        // The first entry with the name decides; a later one of the same name is not tried, even
        // if the rest fails below this one.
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
        // Without a closing bracket the index text runs to the end of head. Text that is no number
        // leaves index at -1, which counts as no index.
        indexText = head.mid(open + 1, close < 0 ? -1 : close - open - 1);
        bool ok = false;
        const int v = indexText.toInt(&ok);
        index = ok ? v : -1;
        head = upperAscii(identifier).left(open);
    }
    for (const TParserObjects *item : items) {
        if (item->name.isEmpty() && !item->items.isEmpty()) {
            const QString r = item->Localize(identifier, symbol, isfunction, valuetype);
            // An unchanged identifier is the sign that the group had no match, so the search goes
            // on with the next entry.
            if (r != identifier) return r;
        }
        if (item->name != head) continue;
        if (indexText == u"ALL" && item->propertytype != vtArray) continue;
        // Unlike in Find, an entry without items is passed over when more steps follow, so a later
        // one of the same name can match.
        if (!rest.isEmpty() && item->items.isEmpty()) continue;
        QString result = item->DisplayText();
        isfunction = item->isfunction;
        valuetype = item->propertytype;
        if (index >= 0) {
            // On a function the index picks a parameter, counted from 0, whose text replaces the
            // function's; out of range gives an empty text. Elsewhere index 2 appends " #2".
            if (item->isfunction) {
                const TParserObjects *param = item->GetItem(index);
                bool pf = false;
                TValueType pt = vtNull;
                result = param ? item->Localize(param->name, QString(), pf, pt) : QString();
            } else {
                result += QStringLiteral(" #") + QString::number(index);
            }
        }
        // The deeper call overwrites isfunction and valuetype, so they describe the last step. If
        // it finds nothing, the rest is appended untranslated, with false and vtNull.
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
            // Optional parameters stand in brackets, and a repeatable one is followed by dots. A
            // required a and an optional, repeatable b of function F give "F(a, [b], ...)"; a
            // alone, if repeatable, gives "F(a, [a], ...)".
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
