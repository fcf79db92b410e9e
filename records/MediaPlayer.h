#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The one player of sound and video that the viewers share. It holds one file
// at a time; the viewer that prepared it last owns it, and taking it over calls
// the previous owner back once so that its buttons follow.
class IMediaPlayer : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Closed, Stopped, Playing, Paused };

    using QObject::QObject;
    ~IMediaPlayer() override = default;

    // The file held; empty when closed.
    virtual QString FileName() const = 0;
    // Opens a file; false when it cannot be opened (the player is closed then).
    virtual bool Open(const QString &file) = 0;
    virtual void Close() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Stops and goes back to the start.
    virtual void Stop() = 0;
    virtual Mode State() const = 0;
    // Milliseconds; 0 while unknown.
    virtual qint64 Position() const = 0;
    virtual qint64 Length() const = 0;
    // The widget a video is shown in; nil shows none.
    virtual void SetDisplay(QWidget *display) = 0;
    // A display widget for video of this player, owned by parent.
    virtual QWidget *MakeDisplay(QWidget *parent) = 0;
    // The natural size of a video; empty while unknown and for sound.
    virtual QSize NaturalSize() const = 0;

    bool Running() const { return State() == Mode::Playing; }

    // The owner and its handler, called when the player stops by itself (the end
    // of the file or an error) or is taken over by another owner.
    const void *Owner() const { return FOwner; }
    void SetOwner(const void *owner, std::function<void()> notify)
    {
        FOwner = owner;
        FNotify = std::move(notify);
    }
    void Detach(const void *owner)
    {
        if (FOwner == owner) SetOwner(nullptr, nullptr);
    }
    // Calls the owner's handler once (copied: the handler may detach itself).
    void NotifyOwner()
    {
        if (auto notify = FNotify) notify();
    }

signals:
    // State, position or length changed.
    void Changed();
    // The last error of the file, in the platform's words.
    void Error(const QString &text);

private:
    const void *FOwner = nullptr;
    std::function<void()> FNotify;
};

// A player on the platform's multimedia framework.
std::unique_ptr<IMediaPlayer> MakeMediaPlayer(QObject *parent = nullptr);

// The main window's player, nil without one. After InstallSharedMediaPlayer the
// player is made on first use and owned by owner; tests may set one directly.
IMediaPlayer *SharedMediaPlayer();
void SetSharedMediaPlayer(IMediaPlayer *player);
void InstallSharedMediaPlayer(QObject *owner);
// Makes new players where there is no shared one (tests put a fake here).
void SetMediaPlayerFactory(std::function<std::unique_ptr<IMediaPlayer>(QObject *)> factory);

// "h:m:s" of a length, hours only when there are some, no leading zeros; empty for 0.
QString PlayingTimeText(qint64 milliseconds);
