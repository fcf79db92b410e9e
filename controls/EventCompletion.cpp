#include "controls/EventCompletion.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/StringTools.h"

#include <algorithm>

namespace
{
// Inserts text into list, kept sorted without regard to case; a text equal to one
// already there (ignoring case) is dropped.
void insertSorted(QStringList &list, const QString &text)
{
    auto less = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    const auto it = std::lower_bound(list.begin(), list.end(), text, less);
    if (it != list.end() && it->compare(text, Qt::CaseInsensitive) == 0) return;
    list.insert(it, text);
}

// Whether text begins with up (upper-cased) once upper-cased itself; runs per event of
// the whole tree on each keystroke, so plain ASCII is compared without a copy.
bool startsWithUpper(const QString &text, const QString &up)
{
    const qsizetype n = up.size();
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = text[k].unicode();
        if (c >= 0x80 || up[k].unicode() >= 0x80) return UpperCaseLatin1(text.left(n)) == up;
        if ((c >= u'a' && c <= u'z' ? char16_t(c - 32) : c) != up[k].unicode()) return false;
    }
    return true;
}

template <typename List, typename Text>
void scan(const List &records, TEventCode code, const QString &up, QStringList &list, Text textOf)
{
    for (int i = 0; i < records.Count() && list.size() <= 20; ++i) {
        const TRecordWithEvents *rec = records.GetItem(i);
        if (!rec) continue;
        for (int e = 0; e < rec->EventCount(); ++e) {
            const TEvent *ev = rec->Event(e);
            if (!ev || ev->code != code) continue;
            const QString &text = textOf(ev);
            if (text.size() < up.size()) continue;
            if (startsWithUpper(text, up)) insertSorted(list, text);
        }
    }
}

template <typename Text>
QStringList collect(TEventCode code, const TRecord *owner, const QString &search, const TFamTree *tree, Text textOf)
{
    QStringList list;
    if (!tree || search.size() < 3) return list;
    const QString up = UpperCaseLatin1(search);
    if (dynamic_cast<const TIndividual *>(owner))
        scan(tree->INDIviduals, code, up, list, textOf);
    else if (dynamic_cast<const TFamily *>(owner))
        scan(tree->FAMilies, code, up, list, textOf);
    // So many texts are no help.
    if (list.size() >= 20) list.clear();
    return list;
}
} // namespace

QStringList CollectEventTypes(TEventCode code, const TRecord *owner, const QString &search,
                              const TFamTree *tree)
{
    return collect(code, owner, search, tree, [](const TEvent *ev) -> const QString & { return ev->eventtype; });
}

QStringList CollectEventCauses(TEventCode code, const TRecord *owner, const QString &search,
                               const TFamTree *tree)
{
    return collect(code, owner, search, tree, [](const TEvent *ev) -> const QString & { return ev->Cause(); });
}
