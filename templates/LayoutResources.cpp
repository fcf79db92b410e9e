/*
 * Hands out layouts embedded as Qt resources: a name is matched against a fixed table, and the
 * resource path beside it is opened and read whole.
 */
#include "templates/Layout.h"

#include <QFile>

// Q_INIT_RESOURCE declares an external function, so it has to be expanded outside any namespace;
// hence this function at file scope.
static void initLayoutResources()
{
    Q_INIT_RESOURCE(layouts);
}

const std::vector<TBuiltInLayout> &BuiltInLayouts()
{
    static const std::vector<TBuiltInLayout> table = {
        {"Standard_ZoltChartLayout", ":/layouts/Standard.ZoltChartLayout"},
        {"Standard_ZoltReportLayout", ":/layouts/Standard.ZoltReportLayout"},
        {"Color_ZoltReportLayout", ":/layouts/Color.ZoltReportLayout"},
        {"Hamburg_by_Night_ZoltReportLayout", ":/layouts/Hamburg_by_Night.ZoltReportLayout"},
        {"Standard_V1_0_ZoltReportLayout", ":/layouts/Standard_V1_0.ZoltReportLayout"},
        {"Color_ZoltChartLayout", ":/layouts/Color.ZoltChartLayout"},
        {"Condensed_ZoltChartLayout", ":/layouts/Condensed.ZoltChartLayout"},
        {"Glow_ZoltChartLayout", ":/layouts/Glow.ZoltChartLayout"},
        {"Hamburg_by_Night_ZoltChartLayout", ":/layouts/Hamburg_by_Night.ZoltChartLayout"},
        {"Pinned_ZoltChartLayout", ":/layouts/Pinned.ZoltChartLayout"},
        {"Quadra_ZoltChartLayout", ":/layouts/Quadra.ZoltChartLayout"},
        {"Standard_V1_0_ZoltChartLayout", ":/layouts/Standard_V1_0.ZoltChartLayout"},
        {"Tahiti_ZoltChartLayout", ":/layouts/Tahiti.ZoltChartLayout"},
    };
    return table;
}

std::optional<QByteArray> BuiltInLayoutData(const QString &name)
{
    // Runs once, even when threads race to the first call, and before a resource is opened. The
    // comma expression only gives the static a value.
    static const bool initialised = (initLayoutResources(), true);
    Q_UNUSED(initialised);
    // Names come from files and bookmarks: they are only ever matched against the table.
    for (const TBuiltInLayout &b : BuiltInLayouts()) {
        // Case does not matter: "color_zoltchartlayout" finds Color_ZoltChartLayout.
        if (name.compare(QLatin1StringView(b.name), Qt::CaseInsensitive) != 0) continue;
        QFile f(QString::fromLatin1(b.path));
        // A caller cannot tell this from an unknown name: both give nullopt.
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return f.readAll();
    }
    return std::nullopt;
}
