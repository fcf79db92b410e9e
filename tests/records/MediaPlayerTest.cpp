// The player on the platform's multimedia framework, with a WAV made here.

#include "records/MediaPlayer.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{

// A mono 8-bit WAV of the given length, a quiet tone.
QByteArray Wav(int milliseconds)
{
    const int rate = 8000;
    const int samples = rate * milliseconds / 1000;
    QByteArray data(samples, char(128));
    for (int i = 0; i < samples; ++i) data[i] = char(128 + ((i / 8) % 2 ? 20 : -20));
    QByteArray wav;
    QDataStream s(&wav, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + samples);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate) << quint16(1) << quint16(8);
    s.writeRawData("data", 4);
    s << quint32(samples);
    s.writeRawData(data.constData(), samples);
    return wav;
}

// An AVI of motion-JPEG frames: a video any GStreamer install plays.
QByteArray MotionJpegAvi(QSize size, int frames)
{
    QList<QByteArray> jpegs;
    for (int i = 0; i < frames; ++i) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 30 % 360, 200, 200));
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        img.save(&b, "JPG");
        jpegs.append(b.data());
    }
    const auto le = [](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
        return b;
    };
    const auto le16 = [](quint16 v) { return QByteArray{char(v), char(v >> 8)}; };
    const auto chunk = [&](const char *id, const QByteArray &data) {
        return QByteArray(id, 4) + le(quint32(data.size())) + data + (data.size() % 2 ? QByteArray(1, 0) : QByteArray());
    };
    const auto list = [&](const char *type, const QByteArray &data) {
        return QByteArray("LIST") + le(quint32(data.size() + 4)) + QByteArray(type, 4) + data;
    };
    const quint32 w = size.width(), h = size.height(), n = frames, fps = 10;
    QByteArray avih = le(1000000 / fps) + le(0) + le(0) + le(0x10) + le(n) + le(0) + le(1) + le(0) + le(w) + le(h) +
                      le(0) + le(0) + le(0) + le(0);
    QByteArray strh = QByteArray("vidsMJPG") + le(0) + le16(0) + le16(0) + le(0) + le(1) + le(fps) + le(0) + le(n) +
                      le(0) + le(0xFFFFFFFF) + le(0) + le16(0) + le16(0) + le16(w) + le16(h);
    QByteArray strf = le(40) + le(w) + le(h) + le16(1) + le16(24) + QByteArray("MJPG") + le(w * h * 3) + le(0) +
                      le(0) + le(0) + le(0);
    QByteArray movi, index;
    for (const QByteArray &j : std::as_const(jpegs)) {
        index += QByteArray("00dc") + le(0x10) + le(quint32(movi.size() + 4)) + le(quint32(j.size()));
        movi += chunk("00dc", j);
    }
    const QByteArray body = QByteArray("AVI ") + list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf))) +
                            list("movi", movi) + chunk("idx1", index);
    return QByteArray("RIFF") + le(quint32(body.size())) + body;
}

TEST(MediaPlayerTest, PlayingTimesWithoutLeadingZeros)
{
    const std::pair<qint64, const char *> cases[] = {
        {(3600 + 2 * 60 + 5) * 1000, "1:2:5"}, {(3 * 60 + 7) * 1000, "3:7"}, {999, ""}, {0, ""}, {-5, ""},
        {(10 * 3600 + 0 * 60 + 0) * 1000 + 1, "10:0:0"},
    };
    for (const auto &[ms, text] : cases) EXPECT_EQ(PlayingTimeText(ms), QLatin1String(text)) << ms;
}

TEST(MediaPlayerTest, AGeneratedWavPlaysToItsEndWithTheRealPlayer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Wav(400));
    }
    std::unique_ptr<IMediaPlayer> player = MakeMediaPlayer();
    int notified = 0;
    int owner = 0;
    player->SetOwner(&owner, [&] { ++notified; });
    ASSERT_TRUE(player->Open(path));
    EXPECT_EQ(player->FileName(), path);
    player->Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->Length() > 0; }, 10000));
    EXPECT_NEAR(double(player->Length()), 400.0, 60.0);
    // The end of the file reaches the owner even without a sound device.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notified > 0; }, 10000));
    EXPECT_NE(player->State(), IMediaPlayer::Mode::Playing);
    player->Close();
    EXPECT_EQ(player->State(), IMediaPlayer::Mode::Closed);
    EXPECT_TRUE(player->FileName().isEmpty());
    // A file that is not there is refused.
    EXPECT_FALSE(player->Open(dir.filePath(QStringLiteral("gone.wav"))));
}

TEST(MediaPlayerTest, ABrokenFileEndsWithAnErrorNotAHang)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.wav"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
    }
    std::unique_ptr<IMediaPlayer> player = MakeMediaPlayer();
    int notified = 0, owner = 0;
    player->SetOwner(&owner, [&] { ++notified; });
    player->Open(path);
    player->Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notified > 0; }, 10000));
    EXPECT_NE(player->State(), IMediaPlayer::Mode::Playing);
}

TEST(MediaPlayerTest, AVideoTellsItsPictureSizeWithoutBlocking)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("film.avi"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MotionJpegAvi(QSize(320, 240), 20));
    }
    std::unique_ptr<IMediaPlayer> player = MakeMediaPlayer();
    QWidget window;
    QWidget *display = player->MakeDisplay(&window);
    window.resize(400, 300);
    window.show();
    // The size is read from the change notice itself, as the viewer does; a
    // notice sent with the frame sink's lock held would hang here.
    QSize seen;
    QObject::connect(player.get(), &IMediaPlayer::Changed, [&] {
        if (seen.isEmpty()) seen = player->NaturalSize();
    });
    ASSERT_TRUE(player->Open(path));
    player->SetDisplay(display);
    EXPECT_EQ(player->Display(), display);
    player->Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 10000));
    EXPECT_EQ(seen, QSize(320, 240));
    player->SetDisplay(nullptr);
    EXPECT_EQ(player->Display(), nullptr);
    player->Close();
}

} // namespace
