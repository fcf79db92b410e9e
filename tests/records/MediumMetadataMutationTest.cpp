// Randomly damaged copies of the sample pictures: every copy is read without a
// crash, a hang or a read outside the data (the sanitizer build sees those), and
// what it makes stays within the caps. The damage is seeded, so a failure names
// the copy that shows it.

#include "records/MediumMetadataReader.h"

#include "PictureBuilder.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

using namespace zolt::test;

namespace
{

void PutBig16(QByteArray &bytes, qsizetype at, quint32 v)
{
    if (at + 2 <= bytes.size()) {
        bytes[at] = char(v >> 8);
        bytes[at + 1] = char(v);
    }
}

void Put32(QByteArray &bytes, qsizetype at, quint32 v, bool big)
{
    for (int k = 0; k < 4 && at + k < bytes.size(); ++k)
        bytes[at + k] = char(big ? v >> (24 - 8 * k) : v >> (8 * k));
}

QByteArray Damage(QByteArray bytes, std::mt19937 &rng)
{
    auto pick = [&](qsizetype n) { return n > 0 ? qsizetype(rng() % quint64(n)) : 0; };
    static const quint32 lengths[] = {0, 1, 2, 0xFFFF};
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps && !bytes.isEmpty(); ++s) {
        switch (rng() % 8) {
        case 0: // a byte of any value
            bytes[pick(bytes.size())] = char(rng() % 256);
            break;
        case 1: { // a segment length of 0, 1, 2 or 0xFFFF
            QList<qsizetype> markers;
            for (qsizetype i = 2; i + 3 < bytes.size(); ++i)
                if (quint8(bytes[i]) == 0xFF && quint8(bytes[i + 1]) >= 0xC0 && quint8(bytes[i + 1]) != 0xFF)
                    markers.append(i);
            if (!markers.isEmpty())
                PutBig16(bytes, markers[pick(markers.size())] + 2, lengths[rng() % 4]);
            break;
        }
        case 2: // a count or a size of 0, 1, 2 or 0xFFFF anywhere
            PutBig16(bytes, pick(bytes.size()), lengths[rng() % 4]);
            break;
        case 3: { // an offset past the end, in either byte order
            const quint32 offsets[] = {quint32(bytes.size()), quint32(bytes.size() + 1), 0x7FFFFFFF, 0xFFFFFFFF,
                                       0xFFFFFFF8};
            Put32(bytes, pick(bytes.size()), offsets[rng() % 5], rng() % 2);
            break;
        }
        case 4: // cut short
            bytes.truncate(pick(bytes.size()));
            break;
        case 5: { // a piece readers must take apart
            static const char *bits[] = {"<", ">", "<rdf:li>", "</rdf:Bag>", "&amp;", "<?xpacket", "?>", "8BIM",
                                         "\x1C\x02", "\xFF\xE1", "\xFF\xED", "Exif", "=\"inf\"", ",", "\""};
            bytes.insert(pick(bytes.size()), bits[rng() % 15]);
            break;
        }
        case 6: { // a stretch repeated
            const qsizetype from = pick(bytes.size());
            const qsizetype len = std::min<qsizetype>(1 + pick(64), bytes.size() - from);
            bytes.insert(pick(bytes.size()), bytes.mid(from, len));
            break;
        }
        case 7: { // a stretch gone
            const qsizetype from = pick(bytes.size());
            bytes.remove(from, 1 + pick(32));
            break;
        }
        }
    }
    return bytes;
}

} // namespace

TEST(MetadataMutationTest, DamagedPicturesStayWithinBounds)
{
    const QByteArray samples[] = {SampleExifGpsJpeg(), SampleXmpIptcJpeg()};
    std::mt19937 rng(20261214);
    int thrown = 0;
    for (int copy = 0; copy < 4000; ++copy) {
        const QByteArray &sample = samples[copy % 2];
        // A copy of its own, so that the sanitizer sees reads past its end.
        const QByteArray damaged = Damage(sample, rng);
        const std::unique_ptr<char[]> exact(new char[std::max<qsizetype>(damaged.size(), 1)]);
        std::copy(damaged.begin(), damaged.end(), exact.get());
        TMetadata meta;
        try {
            meta.ReadJpeg(QByteArrayView(exact.get(), damaged.size()));
        } catch (const std::runtime_error &) {
            ++thrown;
        }
        ASSERT_LE(meta.Count(), TMetadata::MaxLines) << "copy " << copy;
        for (const TRegion &r : meta.regions()) {
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.dx >= 0 && r.dy >= 0 && r.x + r.dx <= 1.0001f
                        && r.y + r.dy <= 1.0001f)
                << "copy " << copy;
        }
    }
    // Most copies still read; a broken XMP packet throws as documented.
    EXPECT_LT(thrown, 2000);
}
