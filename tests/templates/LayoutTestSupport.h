#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <string>

namespace zolt::test
{

inline std::string s(const QString &q)
{
    return q.toStdString();
}

// The bytes write(QIODevice &) puts into a fresh buffer.
template <typename F> QByteArray written(F write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return buffer.data();
}

} // namespace zolt::test
