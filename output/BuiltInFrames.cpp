/*
 * Loads the built-in pictures from the Qt resources into one process-wide list on first use and
 * frees them on request. References to pictures end with FreeBuiltInFrames.
 */
#include "output/BuiltInFrames.h"

#include <QFile>

// Stands outside the namespaces because Q_INIT_RESOURCE does not work inside one.
static void initFrameResources()
{
    Q_INIT_RESOURCE(frames);
}

namespace zolt
{

namespace
{

struct Holder {
    TBuiltInFrames frames;
    bool loaded = false;
};

Holder &holder()
{
    static Holder h;
    return h;
}

} // namespace

int TBuiltInFrames::IndexOf(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TBuiltInFrames::Load()
{
    Clear();
    initFrameResources();
    QStringList names;
    for (int i = 0; i <= 8; ++i) names << QStringLiteral("CFRAME%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    // Background pictures the built-in layouts name.
    names << QStringLiteral("HAMBURGBYNIGHT");
    for (const QString &name : names) {
        QFile f(QStringLiteral(":/frames/%1.svg").arg(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        TPicture pic = TPicture::fromData(f.readAll());
        if (pic.isEmpty())
            continue;
        // Name and picture are added together or not at all, so that one index serves both lists;
        // a missing picture shifts the later ones down.
        m_names << name;
        m_pictures.push_back(std::move(pic));
    }
}

void TBuiltInFrames::Clear()
{
    m_names.clear();
    m_pictures.clear();
}

const TBuiltInFrames &BuiltInFrames()
{
    Holder &h = holder();
    if (!h.loaded) {
        h.frames.Load();
        h.loaded = true;
    }
    return h.frames;
}

void FreeBuiltInFrames()
{
    holder().frames.Clear();
    holder().loaded = false;
}

} // namespace zolt
