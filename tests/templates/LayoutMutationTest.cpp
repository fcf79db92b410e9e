/*
 * Feeds randomly edited layouts to the loader of TRenderSettings. Each source is loaded undamaged
 * first; after that mutate makes a fresh damaged copy of it per round and the same settings object
 * tries to load it, so the state left by one accepted copy is the starting point of the next. The
 * save helper turns that state into bytes for the comparison.
 */
#include "templates/Layout.h"

#include "common/EnglishTexts.h"
#include "common/TestData.h"

#include <QBuffer>
#include <QFile>
#include <random>
#include <gtest/gtest.h>

// Damaged templates: every read ends with true or false and a reason, a failed read
// leaves the template as it was, and whatever was read writes a document that reads
// back.

namespace
{

QByteArray save(TRenderSettings &t)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    t.SaveToXMLstream(b, true);
    return b.data();
}

QByteArray mutate(QByteArray data, std::mt19937 &rng)
{
    static const char pieces[] = "<>\"&;:{}[]/.= \n#-*\\\xC3";
    // Returns 0 to n inclusive. n must not be -1, which would make the modulus zero; the isEmpty
    // test in the loop prevents that after an edit has removed the last byte.
    auto pos = [&](qsizetype n) { return qsizetype(rng() % quint32(n + 1)); };
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits && !data.isEmpty(); ++e) {
        const qsizetype p = pos(data.size() - 1);
        switch (rng() % 5) {
        case 0: data[p] = char(rng()); break;
        case 1: data.remove(p, 1 + qsizetype(rng() % 40)); break;
        case 2: data.insert(p, data.mid(pos(data.size() - 1), 1 + qsizetype(rng() % 80))); break;
        // sizeof counts the terminating zero of the literal, so one is taken off to draw only from
        // the characters written there.
        case 3: data.insert(p, pieces[rng() % (sizeof pieces - 1)]); break;
        case 4: data.truncate(p); break;
        }
    }
    return data;
}

TEST(LayoutMutation, DamagedTemplatesReadSafely)
{
    zolt::test::EnglishTexts english;
    const struct {
        QByteArray data;
        TGraphType type;
    } sources[] = {
        {*BuiltInLayoutData("Standard_ZoltChartLayout"), gtAncestors},
        {*BuiltInLayoutData("Standard_ZoltReportLayout"), gtIndividualGroupList},
        {[] {
             QFile f(zolt::test::fixture("layouts/golden.ZoltChartLayout"));
             f.open(QIODevice::ReadOnly);
             return f.readAll();
         }(),
         gtAncestors},
    };
    // The fixed seed repeats the same damage, so a failing round can be run again.
    std::mt19937 rng(20261214);
    int accepted = 0, refused = 0;
    for (const auto &source : sources) {
        ASSERT_FALSE(source.data.isEmpty());
        TRenderSettings t;
        t.graphtype = source.type;
        ASSERT_TRUE(t.LoadFromXML(source.data));
        for (int i = 0; i < 700; ++i) {
            // Taken anew in each round, because an accepted copy changes t; a refused one has to
            // leave exactly these bytes.
            const QByteArray before = save(t);
            const QByteArray damaged = mutate(source.data, rng);
            QString error;
            if (t.LoadFromXML(damaged, &error)) {
                ++accepted;
                TRenderSettings again;
                again.graphtype = source.type;
                QString why;
                ASSERT_TRUE(again.LoadFromXML(save(t), &why)) << why.toStdString();
            } else {
                ++refused;
                ASSERT_FALSE(error.isEmpty());
                ASSERT_EQ(save(t), before);
            }
        }
    }
    // Both outcomes occur, so both paths were exercised.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
}

} // namespace
