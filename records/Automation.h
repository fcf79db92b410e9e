#pragma once

// Pairs classes with wrapper classes so that the wrapper for any object is
// found through its class or its closest listed ancestor. Classes are Qt meta
// objects. The map is a plain lookup table: nothing publishes it to page
// scripts, which reach the program only through the map page's own bridge.

#include <QList>

struct QMetaObject;

class TClassMap
{
public:
    struct TAutoRecord {
        const QMetaObject *FClass = nullptr;
        const QMetaObject *FObjWrapper = nullptr;
    };

    // Lists AClass before the first listed class that is an ancestor of it, so
    // that a class always comes before its ancestors. A class listed already
    // throws std::runtime_error "Class '<name>', already in class map".
    void AddClass(const QMetaObject *AClass, const QMetaObject *AObjWrapper);
    // The wrapper of AClass or of its closest listed ancestor; nil when none is listed.
    const QMetaObject *FindObjectWrapper(const QMetaObject *AClass) const;
    // Removes every entry of exactly this class and wrapper.
    void RemoveClass(const QMetaObject *AClass, const QMetaObject *AObjWrapper);

    const QList<TAutoRecord> &Entries() const { return FEntries; }

private:
    QList<TAutoRecord> FEntries;
};
