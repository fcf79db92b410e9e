// The player on the platform's multimedia framework, with a WAV made here.

#include "records/MediaPlayer.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// A mono 8-bit WAV of the given length, a quiet tone.
QByteArray Wav(int milliseconds)
{
    // One sample is one byte, so 400 ms at 8000 samples a second give 3200 bytes of sound.
    const int rate = 8000;
    const int samples = rate * milliseconds / 1000;
    QByteArray data(samples, char(128));
    // In 8-bit WAV data 128 is silence. The level changes between 108 and 148 after 8 samples, so
    // a full wave takes 16 samples, or 500 Hz.
    for (int i = 0; i < samples; ++i) data[i] = char(128 + ((i / 8) % 2 ? 20 : -20));
    QByteArray wav;
    QDataStream s(&wav, QIODevice::WriteOnly);
    // WAV numbers are little-endian, while QDataStream writes big-endian by default. The tags go
    // through writeRawData because the stream operator for strings would add a length.
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    // This size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk and 8 for the
    // data header make 36, plus the samples.
    s << quint32(36 + samples);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate) << quint16(1) << quint16(8);
    s.writeRawData("data", 4);
    s << quint32(samples);
    s.writeRawData(data.constData(), samples);
    return wav;
}

TEST(MediaPlayerTest, PlayingTimesWithoutLeadingZeros)
{
    // Hours and minutes are left out from the front while they are zero, and less than a second
    // gives an empty text.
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
    // Only the address of this variable matters, as the owner's identity.
    int owner = 0;
    player->SetOwner(&owner, [&] { ++notified; });
    ASSERT_TRUE(player->Open(path));
    EXPECT_EQ(player->FileName(), path);
    player->Play();
    // The length is not known at once, so the event loop runs until it is.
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
        // The length is passed because the text contains NUL bytes. The size field of 16 matches
        // the 24 bytes, but there is no format chunk to play from.
        f.write(QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
    }
    std::unique_ptr<IMediaPlayer> player = MakeMediaPlayer();
    int notified = 0, owner = 0;
    player->SetOwner(&owner, [&] { ++notified; });
    // The result of Open is left unchecked: the failure may show up there or later, but the owner
    // has to be notified.
    player->Open(path);
    player->Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notified > 0; }, 10000));
    EXPECT_NE(player->State(), IMediaPlayer::Mode::Playing);
}

} // namespace
