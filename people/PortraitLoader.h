#pragma once

// The portrait of the person editor: the first medium's picture, decoded on one
// worker thread and handed back by a queued signal. The worker gets a file name
// made on the user-interface thread and never touches records or widgets.

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

class TIndividual;
class TMultimedia;

// The largest side of a decoded portrait.
constexpr int PortraitMaxSide = 96;
// Larger files and pictures are not decoded (they show as broken).
constexpr qint64 PortraitMaxFileBytes = qint64(256) << 20;
constexpr int PortraitAllocationLimitMB = 256;

// The file the portrait of a medium is read from: a name without folder beside
// the tree's file, as opening a medium finds it, and any other relative name
// against the tree's folder as well (never against the program's current
// folder). Empty for no medium.
QString PortraitFileOf(const TMultimedia *medium);
// The person's first medium, nil when none.
TMultimedia *PortraitMediumOf(const TIndividual *indi);
// Link media are never fetched.
bool PortraitIsLink(const TMultimedia *medium);

// Decodes a portrait: regular files only, within the allocation limit, at most
// PortraitMaxSide on either side with its aspect kept. Null with a reason when
// it cannot be shown.
QImage DecodePortrait(const QString &path, QString *reason = nullptr);

// Shrinks glyph to the aspect ratio of picture: a picture higher than wide
// narrows it, a wider one flattens it, a square one leaves it.
QSize FitGlyphAspect(QSize glyph, QSize picture);

// The placeholders: no medium, loading, load failed (drawn on white).
const QImage &PortraitDummy();
const QImage &PortraitLoading();
const QImage &PortraitBroken();

// What the portrait button shows for the wanted file name (needed), the name
// whose picture is held (held: that name, or it with "*broken" appended) and the
// held picture, in a button of buttonSize: a glyph at most 48 x 48 and 10 pixels
// smaller than the button, fitted to the picture's aspect.
enum class TPortraitState { Dummy, Loading, Broken, Picture };
TPortraitState PortraitStateOf(const QString &needed, const QString &held);
QPixmap PortraitGlyph(QSize buttonSize, const QString &needed, const QString &held, const QImage &portrait);

// The one worker. A request replaces one still waiting; the answer of each
// decode comes back as Decoded (a null image when it failed) on the thread of
// the receivers, so a window that wants portraits connects with a queued
// connection and compares the name with the one it wants.
class TPortraitLoader : public QObject
{
    Q_OBJECT
public:
    void Request(const QString &path);
    // Tests: hold decoding back until released, and whether a request waits or runs.
    void Hold(bool hold);
    bool Busy() const;
    // Decodes made so far, and how many of them ran on the user-interface thread.
    static int DecodeCount();
    static int UiThreadDecodeCount();

signals:
    void Decoded(const QString &path, const QImage &image);

private:
    friend TPortraitLoader *PortraitLoader();
    TPortraitLoader();
    ~TPortraitLoader() override;
    static void Shutdown();
    class Worker;
    Worker *worker;
};

// The process-wide worker, made on first use and stopped with the application.
TPortraitLoader *PortraitLoader();
