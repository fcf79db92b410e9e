#pragma once

#include <QByteArray>
#include <QtGlobal>

// Bounds-checked big-endian reads of font tables: a read outside the data gives 0
// and has() tells beforehand whether a range lies inside.
namespace zolt
{

class TBigEndianReader
{
public:
    explicit TBigEndianReader(const QByteArray &data) : m_data(data) {}
    qint64 size() const { return m_data.size(); }
    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_data.size() && length <= m_data.size() - offset;
    }
    quint8 u8(qint64 offset) const { return has(offset, 1) ? quint8(m_data[offset]) : 0; }
    quint16 u16(qint64 offset) const
    {
        return has(offset, 2) ? quint16((quint8(m_data[offset]) << 8) | quint8(m_data[offset + 1])) : 0;
    }
    quint32 u32(qint64 offset) const
    {
        return has(offset, 4) ? (quint32(u16(offset)) << 16) | u16(offset + 2) : 0;
    }
    QByteArray tag(qint64 offset) const { return has(offset, 4) ? m_data.mid(offset, 4) : QByteArray(); }
    QByteArray bytes(qint64 offset, qint64 length) const
    {
        return has(offset, length) ? m_data.mid(offset, length) : QByteArray();
    }

private:
    const QByteArray m_data; // implicitly shared, so taking a temporary is safe
};

inline void PutU32(char *d, quint32 v)
{
    d[0] = char(v >> 24);
    d[1] = char(v >> 16);
    d[2] = char(v >> 8);
    d[3] = char(v);
}

inline void PutU16(char *d, quint16 v)
{
    d[0] = char(v >> 8);
    d[1] = char(v);
}

} // namespace zolt
