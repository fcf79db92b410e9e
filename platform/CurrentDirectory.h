#pragma once

#include <QString>
#include <functional>

namespace zolt
{

// The process's current directory, without a trailing separator.
class CurrentDirectory
{
public:
    using Source = std::function<QString()>;
    static QString path();
    // Tests replace the directory; an empty source restores the process's.
    static void setSource(Source s);
};

} // namespace zolt
