#pragma once

#include <functional>

namespace zolt
{

// The process-wide pseudo-random generator of the expression functions. The system's
// generator is seeded by the system; tests replace it to get fixed sequences.
class Random
{
public:
    using Source = std::function<double()>;
    // A number at least 0 and below 1.
    static double next();
    // An empty source restores the system's generator.
    static void setSource(Source s);
};

} // namespace zolt
