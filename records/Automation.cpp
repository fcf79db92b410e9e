/*
 * Maps classes to wrapper classes in a list that keeps derived classes ahead of their bases, so
 * that a search can stop at the first entry the class inherits.
 */
#include "records/Automation.h"

#include <QMetaObject>

#include <stdexcept>

void TClassMap::AddClass(const QMetaObject *AClass, const QMetaObject *AObjWrapper)
{
    if (!AClass) throw std::invalid_argument("no class given to the class map");
    for (qsizetype i = 0; i < FEntries.size(); ++i) {
        const QMetaObject *listed = FEntries[i].FClass;
        // A class inherits itself too, so a duplicate is met here before its bases. With QObject
        // listed, QWidget is inserted ahead of it.
        if (!AClass->inherits(listed)) continue;
        if (listed == AClass)
            throw std::runtime_error(std::string("Class '") + AClass->className() + "', already in class map");
        FEntries.insert(i, TAutoRecord{AClass, AObjWrapper});
        return;
    }
    FEntries.append(TAutoRecord{AClass, AObjWrapper});
}

const QMetaObject *TClassMap::FindObjectWrapper(const QMetaObject *AClass) const
{
    if (!AClass) return nullptr;
    for (const TAutoRecord &e : FEntries)
        if (AClass->inherits(e.FClass)) return e.FObjWrapper;
    return nullptr;
}

void TClassMap::RemoveClass(const QMetaObject *AClass, const QMetaObject *AObjWrapper)
{
    // Both pointers must match; otherwise nothing is removed.
    FEntries.removeIf([&](const TAutoRecord &e) { return e.FClass == AClass && e.FObjWrapper == AObjWrapper; });
}
