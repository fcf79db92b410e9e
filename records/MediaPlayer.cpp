/*
 * Plays sound and video through Qt Multimedia behind IMediaPlayer and keeps the one instance that
 * callers share. The backend's signals are folded into Changed, Error and a call to the current
 * owner, so users of the interface need not know Qt's own states. The shared player is made
 * lazily: InstallSharedMediaPlayer names a parent, and the next SharedMediaPlayer builds the
 * player through MakeMediaPlayer, which prefers a factory if one is set.
 */
#include "records/MediaPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QVideoWidget>

Q_LOGGING_CATEGORY(lcPlayer, "zolt.player")

namespace
{

class TQtMediaPlayer : public IMediaPlayer
{
public:
    explicit TQtMediaPlayer(QObject *parent) : IMediaPlayer(parent), player(new QMediaPlayer(this))
    {
        audio = new QAudioOutput(this);
        player->setAudioOutput(audio);
        connect(player, &QMediaPlayer::playbackStateChanged, this, &IMediaPlayer::Changed);
        connect(player, &QMediaPlayer::durationChanged, this, &IMediaPlayer::Changed);
        connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
                // Set before any signal goes out, so a handler that asks State no longer gets
                // Playing.
                ended = true;
                if (status == QMediaPlayer::InvalidMedia) player->stop();
                emit Changed();
                NotifyOwner();
            }
        });
        connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            qCWarning(lcPlayer) << "playing" << file << "failed:" << text;
            // A file that broke off mid-way is stopped, not left half playing.
            ended = true;
            // stop can emit playbackStateChanged, and with it Changed, at once; ended has to be
            // set by then.
            player->stop();
            emit Error(text);
            emit Changed();
            NotifyOwner();
        });
    }

    QString FileName() const override { return file; }

    bool Open(const QString &name) override
    {
        // Closing first means that a name which is no file leaves the player closed, not holding
        // the previous file.
        Close();
        if (!QFileInfo(name).isFile()) return false;
        file = name;
        // The URL needs an absolute path, while file keeps the name as the caller gave it.
        player->setSource(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
        // Loading goes on after setSource returns, so true means only that no error is known yet;
        // later ones arrive through errorOccurred.
        return player->error() == QMediaPlayer::NoError;
    }

    void Close() override
    {
        player->stop();
        player->setSource(QUrl());
        file.clear();
        ended = false;
    }

    void Play() override
    {
        if (file.isEmpty()) return;
        ended = false;
        player->play();
    }
    void Pause() override { player->pause(); }
    void Stop() override
    {
        player->stop();
        player->setPosition(0);
    }

    Mode State() const override
    {
        if (file.isEmpty()) return Mode::Closed;
        switch (player->playbackState()) {
        case QMediaPlayer::PlayingState:
            return ended ? Mode::Stopped : Mode::Playing;
        case QMediaPlayer::PausedState:
            return Mode::Paused;
        default:
            return Mode::Stopped;
        }
    }

    qint64 Position() const override { return player->position(); }
    qint64 Length() const override { return player->duration(); }

    void SetDisplay(QWidget *display) override
    {
        // A widget that is not a QVideoWidget casts to null, which is the same as showing none.
        player->setVideoOutput(qobject_cast<QVideoWidget *>(display));
    }
    QWidget *MakeDisplay(QWidget *parent) override
    {
        auto *w = new QVideoWidget(parent);
        w->setAspectRatioMode(Qt::KeepAspectRatio);
        return w;
    }
    QSize NaturalSize() const override
    {
        const QSize s = player->metaData().value(QMediaMetaData::Resolution).toSize();
        return s.isValid() ? s : QSize();
    }

private:
    QMediaPlayer *player;
    QAudioOutput *audio = nullptr;
    QString file;
    // The file ran out or failed. Play and Close reset it; until then State turns the backend's
    // Playing into Stopped.
    bool ended = false;
};

QPointer<IMediaPlayer> &SharedSlot()
{
    // The QPointer becomes null when the player is deleted, so no dangling pointer is handed out.
    static QPointer<IMediaPlayer> player;
    return player;
}

QPointer<QObject> &SharedOwner()
{
    static QPointer<QObject> owner;
    return owner;
}

std::function<std::unique_ptr<IMediaPlayer>(QObject *)> &FactorySlot()
{
    static std::function<std::unique_ptr<IMediaPlayer>(QObject *)> factory;
    return factory;
}

} // namespace

std::unique_ptr<IMediaPlayer> MakeMediaPlayer(QObject *parent)
{
    if (FactorySlot()) return FactorySlot()(parent);
    return std::make_unique<TQtMediaPlayer>(parent);
}

IMediaPlayer *SharedMediaPlayer()
{
    // release gives up the unique_ptr; from then on the QObject parent deletes the player.
    if (!SharedSlot() && SharedOwner()) SharedSlot() = MakeMediaPlayer(SharedOwner()).release();
    return SharedSlot();
}

void InstallSharedMediaPlayer(QObject *owner)
{
    SharedOwner() = owner;
}

void SetSharedMediaPlayer(IMediaPlayer *player)
{
    SharedSlot() = player;
}

void SetMediaPlayerFactory(std::function<std::unique_ptr<IMediaPlayer>(QObject *)> factory)
{
    FactorySlot() = std::move(factory);
}

QString PlayingTimeText(qint64 ms)
{
    if (ms <= 0) return {};
    const qint64 hours = ms / 3600000 % 255, minutes = ms / 60000 % 60, seconds = ms / 1000 % 60;
    // 999 ms leaves all three parts 0 and gives an empty text; 3725000 ms gives 1, 2 and 5, so
    // "1:2:5".
    if (hours + minutes + seconds == 0) return {};
    QString text;
    if (hours > 0) text = QString::number(hours) + u':';
    return text + QString::number(minutes) + u':' + QString::number(seconds);
}
