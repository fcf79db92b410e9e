#pragma once

#include "output/Picture.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zolt
{

// The nine built-in picture frames "CFRAME00" .. "CFRAME08", vector drawings whose
// red, green and blue stand for the fill colour, white and the border colour when
// a frame recolours them, and the background pictures of the built-in layouts
// ("HAMBURGBYNIGHT"). Loaded from the resources on first use; a resource that
// cannot be read is left out.
class TBuiltInFrames
{
public:
    int Count() const { return int(m_pictures.size()); }
    const QString &Name(int i) const { return m_names[i]; }
    const TPicture &Picture(int i) const { return m_pictures[size_t(i)]; }
    // Index of a name, without regard to case; -1 when unknown.
    int IndexOf(const QString &name) const;

    void Load();
    void Clear();

private:
    QStringList m_names;
    std::vector<TPicture> m_pictures;
};

// The process-wide list, loaded on first use.
const TBuiltInFrames &BuiltInFrames();
// Frees the pictures; the next use loads them again.
void FreeBuiltInFrames();

} // namespace zolt
