#pragma once

// Filter expressions in the parenthesised prefix notation of directory search
// filters ("(&(a=1)(b~=x))"), their printed form and the condition part of an
// SQL query made from them.

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// A text for a filter, to be read back literally: "\", "(", ")", "=", "<", ">",
// "~" and NUL become "\" and two hex digits. The parser reads such
// escapes in attributes and values and finds no operator in them.
QString FilterEscape(const QString &text);

enum TFilterComp { fcUNASSIGNED, fcAND, fcOR, fcNOT, fcEQUALS, fcAPPROXIMATE, fcLESSOREQUAL, fcGREATEROREQUAL };

class TFilter;

// The children of an AND, OR or NOT node, in text order; owned.
class TFilterList
{
public:
    int Count() const { return int(FItems.size()); }
    TFilter *Item(int i) const { return FItems[size_t(i)].get(); }
    TFilter *Add();
    void Clear() { FItems.clear(); }

    QString AsString() const;
    // Parses groups one after the other; stops at the first text that is no group.
    // False when a group failed to parse or text was left over.
    bool SetAsString(const QString &text, QString *error = nullptr, int depth = 0);

private:
    std::vector<std::unique_ptr<TFilter>> FItems;
};

class TFilter
{
public:
    TFilterComp filtercomp = fcUNASSIGNED;
    TFilterList filterlist;
    QString simple_attributetype;
    QString simple_attributevalue;

    QString AsString() const;
    // Parses text into this node (which starts over). False, with the reason in
    // error, when the text is no filter; the node is then left unassigned.
    bool SetAsString(const QString &text, QString *error = nullptr);

    // The condition text: values in double quotes with quotes doubled; an
    // attribute is a name of letters, digits and "_", optionally followed by an
    // argument in brackets that is written as a quoted text. Empty when any part
    // cannot be written so: another attribute, an unassigned node, an AND, OR or
    // NOT without children.
    QString GetAsSQL() const;

private:
    friend class TFilterList;
    bool SetAsString(const QString &text, QString *error, int depth);
};
