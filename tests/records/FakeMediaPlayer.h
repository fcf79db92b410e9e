/*
 * Lets tests of player code run without real media or waiting: the playback calls only set public
 * fields, which a test may preset or read. Open takes its length from nextLength, so a test sets
 * that first. End and Fail then act as the playback engine would, changing the state before they
 * tell the listeners and the owner.
 */
#pragma once

#include "records/MediaPlayer.h"

#include <QWidget>

// A player that plays instantly and ends or fails when the test says so.
class TFakeMediaPlayer : public IMediaPlayer
{
public:
    using IMediaPlayer::IMediaPlayer;
    QString file;
    Mode mode = Mode::Closed;
    qint64 pos = 0, length = 0, nextLength = 0;
    QWidget *display = nullptr;
    int opens = 0;

    QString FileName() const override { return file; }
    bool Open(const QString &f) override
    {
        ++opens;
        file = f;
        mode = Mode::Stopped;
        pos = 0;
        length = nextLength;
        return true;
    }
    void Close() override
    {
        file.clear();
        mode = Mode::Closed;
        pos = length = 0;
    }
    void Play() override { mode = Mode::Playing; }
    void Pause() override { mode = Mode::Paused; }
    void Stop() override
    {
        // A closed player stays closed, since Stopped would claim an open file.
        if (mode != Mode::Closed) mode = Mode::Stopped;
        pos = 0;
    }
    Mode State() const override { return mode; }
    qint64 Position() const override { return pos; }
    qint64 Length() const override { return length; }
    void SetDisplay(QWidget *d) override { display = d; }
    QWidget *MakeDisplay(QWidget *parent) override { return new QWidget(parent); }
    QSize NaturalSize() const override { return {}; }

    // The file played to its end, or broke off with an error.
    void End()
    {
        // Set before the signal, so a listener already reads the end position.
        pos = length;
        mode = Mode::Stopped;
        emit Changed();
        NotifyOwner();
    }
    void Fail()
    {
        mode = Mode::Stopped;
        emit Error(QStringLiteral("broken stream"));
        NotifyOwner();
    }
};
