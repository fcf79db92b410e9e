#pragma once

// What an editor's fields showed when they were filled from the records, so that
// the editor writes back only the fields the user changed. A field that still
// shows what it was given leaves the record as it is, also where the field cannot
// show the stored value exactly (spaces, line ends, a value the list lacks).

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <initializer_list>

class QWidget;

class TLoadedFields
{
public:
    // Notes what the fields show now, as given from the records.
    void Take(std::initializer_list<QWidget *> fields);
    void Take(QWidget *field);
    // Whether the field shows something else than it was given; true for a field
    // never taken (so that it is written as before).
    bool Edited(const QWidget *field) const;
    bool Edited(std::initializer_list<const QWidget *> fields) const;
    // Forgets every field: nothing is taken.
    void Clear() { shown.clear(); }

    // The value a field shows: its text, its check state or its chosen row.
    static QVariant Value(const QWidget *field);

private:
    QHash<const QWidget *, QVariant> shown;
};
