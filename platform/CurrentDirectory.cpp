/*
 * Answers from the replacement source while one is set, else asks Qt for the directory at each
 * call.
 */
#include "platform/CurrentDirectory.h"

#include <QDir>

namespace zolt
{

namespace
{
CurrentDirectory::Source &source()
{
    static CurrentDirectory::Source s;
    return s;
}
} // namespace

QString CurrentDirectory::path()
{
    return source() ? source()() : QDir::currentPath();
}

void CurrentDirectory::setSource(Source s)
{
    source() = std::move(s);
}

} // namespace zolt
