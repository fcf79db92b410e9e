// The compact map data the program carries, as a Qt resource.
#include "records/GISclasses.h"

#include <QFile>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcGis)

bool TGIS::LoadTinyRes(const QString &resname, QString *error)
{
    // Names are looked up here, never joined into a path.
    static const struct {
        const char *name;
        const char *path;
    } table[] = {{"MAP", ":/map/world.tinymap"}};
    QString path;
    for (const auto &e : table)
        if (resname == QLatin1String(e.name)) path = QLatin1String(e.path);
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("No map data named %1").arg(resname);
        return false;
    }
    static const bool registered = [] {
        Q_INIT_RESOURCE(map);
        return true;
    }();
    Q_UNUSED(registered);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("The map data %1 is missing").arg(path);
        qCWarning(lcGis) << "Map data missing:" << path;
        return false;
    }
    return LoadTinyData(f.read(TGIS::MaxTinySize + 1), error);
}

