#include "platform/Random.h"

#include <QRandomGenerator>

namespace zolt
{

namespace
{
Random::Source &source()
{
    static Random::Source s;
    return s;
}
} // namespace

double Random::next()
{
    if (!source()) return QRandomGenerator::global()->generateDouble();
    // A replaced source may be careless about the ends.
    const double v = source()();
    return v >= 0 && v < 1 ? v : 0.0;
}

void Random::setSource(Source s)
{
    source() = std::move(s);
}

} // namespace zolt
