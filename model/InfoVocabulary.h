#pragma once

// The vocabulary data type of the info interface and of expressions: names with their
// value kinds and display texts. The record model builds its schemas with it; the
// expression language (templates/) re-exports it.

#include <QList>
#include <QString>
#include <QtGlobal>

// The kind of a value. vtArray only describes vocabulary entries; no expression yields it.
enum TValueType : quint8 { vtNull, vtNumeric, vtString, vtBoolean, vtError, vtArray };

// A vocabulary of the names an expression may use: objects, properties, functions and
// their parameters, each with a value kind and the id of its display text. One object is
// both an entry and the list of its sub-entries (a function's items are its parameters).
// An entry owns its items.
class TParserObjects
{
public:
    TParserObjects() = default;
    ~TParserObjects();
    TParserObjects(const TParserObjects &) = delete;
    TParserObjects &operator=(const TParserObjects &) = delete;

    // Appends a new entry; the items of ASubObjects move into it and ASubObjects is freed.
    TParserObjects *addInternal(const QString &AName, TValueType AType, int ALngId, bool AOptional,
                                bool ARepeatable, TParserObjects *ASubObjects);
    TParserObjects *AddItem(const QString &AName, TValueType AType, int ALngId,
                            TParserObjects *ASubObjects = nullptr);
    TParserObjects *AddFunction(const QString &AName, TValueType AType, int ALngId);
    // Only on a function entry; nullptr elsewhere.
    TParserObjects *AddParameter(const QString &AName, TValueType AType, int ALngId,
                                 bool AOptional = false, bool ARepeatable = false);
    int RequiredParameters() const;

    int Count() const { return int(items.size()); }
    TParserObjects *GetItem(int index) const;
    // Replaces the item without freeing the old one.
    void SetItem(int index, TParserObjects *item);
    void Clear();
    void Sort();
    void CalcTags();
    void CalcTags2(int &starttag);
    TParserObjects *FindTag(int ATag) const;
    QString TagPath(int ATag) const;
    TParserObjects *Find(const QString &identifier) const;
    QString Localize(const QString &identifier, const QString &symbol, bool &isfunction,
                     TValueType &valuetype) const;
    QString LocalizedFunctionHint(const QString &AName) const;

    // The display text of this entry: the text of lngid, or the name without one.
    QString DisplayText() const;

    QString name;
    bool isfunction = false;
    bool optional = false;
    bool repeatable = false;
    TValueType propertytype = vtNull;
    int lngid = 0;
    int tag = 0;

private:
    bool TagPathInto(int ATag, QString &path) const;
    QList<TParserObjects *> items;
};
