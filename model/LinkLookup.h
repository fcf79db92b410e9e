#pragma once

#include <QList>
#include <QSet>

// Membership in a list of links that may grow long (one person with thousands of
// notes or citations). A short list is scanned; a long one gets a set of its
// entries beside it, made on first need. The set is made again whenever its size
// differs from the list's, so an append or removal elsewhere is noticed; a removal
// elsewhere followed by an append of another entry is not, so whoever removes an
// entry calls forget().
template <class T> class TLinkLookup
{
public:
    static constexpr qsizetype ScanUpTo = 32;

    bool contains(const QList<T *> &list, const T *item) const
    {
        if (list.size() <= ScanUpTo) return list.contains(item);
        if (fset.size() != list.size()) {
            fset.clear();
            fset.reserve(list.size());
            for (const T *entry : list)
                fset.insert(entry);
        }
        return fset.contains(item);
    }
    // Appends item unless the list holds it already; true when appended.
    bool appendNew(QList<T *> &list, T *item)
    {
        if (contains(list, item)) return false;
        list.append(item);
        if (!fset.isEmpty()) fset.insert(item);
        return true;
    }
    void forget() { fset = {}; }

private:
    mutable QSet<const T *> fset;
};

// A list of links that carries its lookup, so that only records with such links
// pay for it.
template <class List, class T> struct TLinkList : List {
    TLinkLookup<T> lookup;
};
