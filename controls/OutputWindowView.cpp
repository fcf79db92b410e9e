/*
 * Ties the internal names of chart, report and book commands to the ids of their UI texts, by one
 * lookup in a constant table.
 */
#include "controls/OutputWindowView.h"

#include <QHash>

int OutputActionTextId(const QString &action)
{
    // Filled on the first call and only read afterwards. Keys must match in full and in case, so
    // "chartancestors" finds nothing. A new output command needs its entry here, or it is treated
    // as having no text.
    static const QHash<QString, int> ids = {
        {QStringLiteral("ChartAncestors"), 1410},        {QStringLiteral("ChartAncestorsPage"), 1414},
        {QStringLiteral("ChartAncestorsFan"), 1416},     {QStringLiteral("ChartDescendants"), 1411},
        {QStringLiteral("ChartHourglass"), 1412},        {QStringLiteral("ChartHourglassSingleFamily"), 1413},
        {QStringLiteral("ChartHourglassAllRelatives"), 1415},
        // The cousins chart has a text of its own, not the fan chart's.
        {QStringLiteral("ChartCousins"), 1418},
        {QStringLiteral("ReportAncestors"), 1310},       {QStringLiteral("ReportAhnentafel"), 1322},
        {QStringLiteral("ReportAncestorsTOL"), 1313},    {QStringLiteral("ReportDescendants"), 1319},
        {QStringLiteral("ReportDescendantsOutline"), 1311}, {QStringLiteral("ReportRegister"), 1323},
        {QStringLiteral("ReportListOfPersons"), 1312},   {QStringLiteral("ReportPersonalRecordSheet"), 1314},
        {QStringLiteral("ReportListOfFamilies"), 1320},  {QStringLiteral("ReportFamilyGroupSheets"), 1321},
        {QStringLiteral("ReportFamilyBook"), 1316},      {QStringLiteral("ReportListOfRelatives"), 1324},
        {QStringLiteral("ReportEvents"), 1337},          {QStringLiteral("ReportBirthdays"), 1333},
        {QStringLiteral("ReportLocations"), 1331},       {QStringLiteral("ReportSources"), 1330},
        {QStringLiteral("ReportTasks"), 1332},           {QStringLiteral("BookOfAncestors"), 1510},
        {QStringLiteral("BookOfDescendants"), 1520},     {QStringLiteral("BookOfPersons"), 1530},
    };
    // For a name that is not in the table, QHash::value returns a default-built int, which is the
    // 0 that callers take as "no text".
    return ids.value(action);
}
