/*
 * Serves bytes from memory and then fails, so a test can see how a reader copes with an error
 * after part of its input has arrived.
 */
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace zolt::test
{

// Reading stops with an error after failAt bytes: a file that breaks midway.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(QByteArray bytes, qint64 failAt) : data(std::move(bytes)), limit(failAt)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return data.size(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        if (offset >= limit) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        // The smallest of the three keeps a read within the request, the limit and the data. With
        // 10 bytes, failAt 4 and max 16 the first call gives 4 and the next fails; with failAt 20
        // they give 10, then 0, without an error.
        const qint64 n = std::min({max, limit - offset, qint64(data.size()) - offset});
        std::memcpy(out, data.constData() + offset, size_t(n));
        offset += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data;
    qint64 limit;
    qint64 offset = 0;
};

// A small family of three for the window tests.
inline const QByteArray kSmallFamily =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Ada /Kessler/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Jonas /Kessler/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Lena /Kessler/\n1 SEX F\n1 FAMC @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n0 TRLR\n";

} // namespace zolt::test
