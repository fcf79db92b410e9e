/*
 * Single settings pass through the settings store here, and whole query lists are built from those
 * single reads and writes. Each write or delete reports its result to one shared record, which
 * keeps the first error until TakeSettingsWriteFailure collects it. To judge one batch of writes,
 * take any earlier failure first, then write, then take again. The saved lists live in memory per
 * TQueryList value, and the section and prefix functions name the place for each.
 */
#include "controls/RegistryFuncs.h"

#include "platform/SettingsStore.h"
#include "templates/ParserObjects.h"

#include <QtDebug>
#include <array>
#include <utility>

namespace
{

QString &firstFailure()
{
    static QString failure;
    return failure;
}

// An empty record means no failure, so an error without a text is kept as "unknown".
void noteFailure(bool ok, const QString &error)
{
    if (!ok && firstFailure().isEmpty()) firstFailure() = error.isEmpty() ? QStringLiteral("unknown") : error;
}

constexpr int kMaxQueries = 10000;

} // namespace

QString ReadSettingString(const QString &section, const QString &name, const QString &defaultValue)
{
    return zolt::settings::readString(section, name).value_or(defaultValue);
}

int ReadSettingInteger(const QString &section, const QString &name, int defaultValue)
{
    return zolt::settings::readInteger(section, name).value_or(defaultValue);
}

// The default is decoded like a stored value, so it may use the portable form as well.
QString ReadSettingPath(const QString &section, const QString &name, const QString &defaultValue)
{
    return zolt::settings::decodePortablePath(ReadSettingString(section, name, defaultValue));
}

void WriteSettingString(const QString &section, const QString &name, const QString &value)
{
    QString error;
    noteFailure(zolt::settings::writeString(section, name, value, &error), error);
}

void WriteSettingPath(const QString &section, const QString &name, const QString &value)
{
    WriteSettingString(section, name,
                       zolt::settings::portableMode() ? zolt::settings::encodePortablePath(value) : value);
}

void WriteSettingInteger(const QString &section, const QString &name, int value)
{
    QString error;
    noteFailure(zolt::settings::writeInteger(section, name, value, &error), error);
}

void DeleteSettingKey(const QString &section, const QString &name)
{
    QString error;
    noteFailure(zolt::settings::deleteKey(section, name, &error), error);
}

// Leaves the record empty, so the next failed write is kept again.
QString TakeSettingsWriteFailure()
{
    return std::exchange(firstFailure(), QString());
}

// A shorter list does not remove old entries: after 5 queries, saving 2 leaves numbers 2 to 4
// stored, and the new Count keeps them from being read.
void WriteSettingQueries(const QString &section, const QString &prefix, const TStringObjectList &list)
{
    WriteSettingInteger(section, prefix + QStringLiteral("Count"), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const QString key = prefix + QString::number(i);
        WriteSettingString(section, key + QStringLiteral(".Name"), list.Strings(i));
        // An entry without an object is written with an empty query, which ReadSettingQueries
        // skips.
        const TStringObject *query = list.Objects(i);
        WriteSettingString(section, key + QStringLiteral(".Query"), query ? query->Astring : QString());
    }
}

void ReadSettingQueries(const QString &section, const QString &prefix, TStringObjectList &list)
{
    int n = ReadSettingInteger(section, prefix + QStringLiteral("Count"), 0);
    if (n > kMaxQueries) {
        qWarning("Settings %s/%sCount holds %d, more than the %d queries a list may have; the list is "
                 "left empty",
                 qPrintable(section), qPrintable(prefix), n, kMaxQueries);
        n = 0;
    }
    // A negative count runs no turn. A skipped pair leaves no gap, so later queries move up in the
    // list.
    for (int i = 0; i < n; ++i) {
        const QString key = prefix + QString::number(i);
        const QString name = ReadSettingString(section, key + QStringLiteral(".Name"), QString());
        const QString query = ReadSettingString(section, key + QStringLiteral(".Query"), QString());
        if (name.isEmpty() || query.isEmpty()) continue;
        auto *object = new TStringObject;
        object->Astring = query;
        list.AddObject(name, object);
    }
}

// The lists are built on first use and kept until the program ends; which must be below qlCount.
TStringObjectList &SavedQueries(TQueryList which)
{
    static std::array<TStringObjectList, qlCount> lists;
    return lists[which];
}

// Person searches need a section of their own, as qlSearchIndi and qlIndi share the prefix "Indi".
QString SavedQueriesSection(TQueryList which)
{
    return which == qlSearchIndi ? QStringLiteral("SearchQueries") : QStringLiteral("Conditions");
}

QString SavedQueriesPrefix(TQueryList which)
{
    // Indexed by TQueryList, so both orders must match: qlFam is 2 and gives "Fam".
    static const char *const prefixes[qlCount] = {"Indi",  "Indi",   "Fam",      "Output", "Subheader",
                                                  "Event", "Source", "Location", "Task",   "Toc"};
    return QLatin1String(prefixes[which]);
}
