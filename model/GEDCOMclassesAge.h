#pragma once

// Age values (GEDCOM AGE) and addresses.

#include "model/InstanceCounts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TDate;
class TRep;
using TRepList = QList<TRep *>;

enum TAgeRelation : quint8 { rel_exact, rel_more, rel_less, rel_child, rel_infant, rel_stillborn };

class TAge
{
public:
    TAgeRelation relation = rel_exact;
    int years = 0; // 0 = not given
    int months = 0;
    int days = 0;

    // "< 12y 3m", "CHILD"; an exact empty age gives empty text.
    QByteArray GetGEDstr() const;
    // Lenient: what is not understood reads as 0. Marks the tree modified when
    // a number changes.
    void SetGEDstr(const QByteArray &s) { setGEDstr(s, true); }
    // SetGEDstr that leaves the modified flag to the caller: an age knows no tree,
    // and a reader fills a tree that need not be the current one.
    void SetGEDstrQuietly(const QByteArray &s) { setGEDstr(s, false); }
    QByteArray GEDstr() const { return GetGEDstr(); }

    bool isempty() const { return years == 0 && months == 0 && days == 0; }
    // Adds the age to the first date of dat (B.C. years count backwards).
    void AddToDate(TDate &dat) const;
    // The distance of two complete dates; unchanged when a part is unknown.
    void CalcDiff(const TDate &olderDate, const TDate &newerDate);

    QString GetInfo(const QString &Info, const TRepList *parentlist = nullptr) const;
    int GetInfoCount(const QString &Info) const;

private:
    void setGEDstr(const QByteArray &s, bool markTree);
};

// Days of a month by the Gregorian rule; 0 for month 0 or above 12.
int DaysInMonth(int month, int year);

ZOLT_COUNTED_NAME(TAddress)

class TAddress : private zolt::TInstanceCounter<zolt::counted_name::TAddress>
{
public:
    QStringList postal; // address lines
    QStringList phones;
    QStringList fax;
    QStringList eMail;
    QStringList WebURL;
    // The parts of a structured address as read (ADR1, CITY, POST...), each as tag,
    // blank, value; their values are also lines of postal, which is what is shown.
    QStringList structure;
    // For an address given as text and structure both: its text as read, and the postal
    // lines as read (the text with the structure's values). While the postal lines are
    // unchanged, the text and the structure go back as they came.
    QStringList structureText;
    QStringList postalAsRead;

    // Drops empty lines from every list first; true when all lists are then empty.
    bool Empty();
};
