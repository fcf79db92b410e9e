#pragma once

// TParserObjects, the vocabulary type, is shared with the record model and lives there.
#include "model/InfoVocabulary.h"
#include "templates/Parser.h"

#include <QList>
#include <QString>
#include <memory>

// The vocabulary of the built-in functions; built on first use, lives for the process.
TParserObjects *ParserFunctions();

// A string that rides along as the object of a string-list line.
class TStringObject
{
public:
    QString Astring;
};

// Lines of text, each with a TStringObject it owns (saved queries: name and code).
class TStringObjectList
{
public:
    TStringObjectList() = default;
    ~TStringObjectList();
    TStringObjectList(const TStringObjectList &) = delete;
    TStringObjectList &operator=(const TStringObjectList &) = delete;

    // Takes ownership of object (may be nullptr); returns the new line's index.
    int AddObject(const QString &text, TStringObject *object);
    int Count() const { return int(lines.size()); }
    QString Strings(int index) const { return lines.at(index).text; }
    TStringObject *Objects(int index) const { return lines.at(index).object; }
    int IndexOf(const QString &text) const;
    // Removes a line and frees its object.
    void Delete(int index);
    void Clear();

private:
    struct Line {
        QString text;
        TStringObject *object = nullptr;
    };
    QList<Line> lines;
};
