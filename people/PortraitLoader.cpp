/*
 * Resolves a medium's file name, decodes the picture small on one background thread and draws it,
 * or a placeholder, as a button glyph. A path from PortraitFileOf goes through Request into a
 * single slot; the worker takes it, runs DecodePortrait without the lock and emits Decoded, with a
 * null image on failure. PortraitGlyph chooses what to draw by comparing the wanted name with the
 * held one. The slot and the worker's flags are shared between threads under the worker's mutex.
 */
#include "people/PortraitLoader.h"

#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <cmath>

namespace
{
std::atomic<int> decodeCount{0};
std::atomic<int> uiThreadDecodeCount{0};
TPortraitLoader *theLoader = nullptr;

QImage newPlaceholder()
{
    // A new QImage holds uninitialised memory, so the fill is needed. The drawings below use
    // coordinates on this 48 x 48 grid, the largest glyph PortraitGlyph makes.
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Head and shoulders, the shape every placeholder builds on.
void drawSilhouette(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(16, 7, 16, 17));
    QPainterPath body;
    body.moveTo(6, 46);
    body.cubicTo(6, 30, 16, 27, 24, 27);
    body.cubicTo(32, 27, 42, 30, 42, 46);
    body.closeSubpath();
    p.drawPath(body);
}
} // namespace

// ------------------------------------------------------------------ files

TMultimedia *PortraitMediumOf(const TIndividual *indi)
{
    return indi && indi->MediaCount() > 0 ? indi->Medium(0) : nullptr;
}

bool PortraitIsLink(const TMultimedia *medium)
{
    return medium && (medium->format.trimmed().compare(QLatin1String("URL"), Qt::CaseInsensitive) == 0 ||
                      medium->filename.contains(QStringLiteral("://")));
}

QString PortraitFileOf(const TMultimedia *medium)
{
    if (!medium || medium->filename.trimmed().isEmpty()) return {};
    if (PortraitIsLink(medium)) return medium->filename;
    // Folders may be written with "\". A relative name, with or without folders,
    // lies below the tree's folder (opening a medium looks there for names without
    // folder); without a saved tree there is no folder, and the program's current
    // folder is never taken for one.
    QString full = medium->filename;
    full.replace(u'\\', u'/');
    if (QDir::isRelativePath(full)) {
        const TFamTree *tree = medium->Tree() ? medium->Tree() : CurrentTree();
        const QFileInfo treeFile(tree ? tree->GEDfilename : QString());
        // With the tree at /home/a/t.ged, pics\bob.jpg becomes /home/a/pics/bob.jpg. Otherwise the
        // name stays relative, and DecodePortrait refuses it.
        if (tree && treeFile.isAbsolute()) full = treeFile.dir().filePath(full);
    }
    return QDir::cleanPath(full);
}

// ------------------------------------------------------------------ decoding

QImage DecodePortrait(const QString &path, QString *reason)
{
    ++decodeCount;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++uiThreadDecodeCount;
    // QFile would resolve a relative path against the current folder.
    if (QDir::isRelativePath(path)) {
        if (reason) *reason = QStringLiteral("no folder to look in");
        return {};
    }
    QFile file;
    if (!zolt::OpenRegularFile(path, PortraitMaxFileBytes, file, reason)) return {};
    // The extension is a hint; the reader looks at the content when it does not fit.
    QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAllocationLimit(PortraitAllocationLimitMB);
    const QSize size = reader.size();
    // Some formats cannot tell their size before decoding; then only the reader's allocation limit
    // and the scaling after read() apply.
    if (size.isValid()) {
        // At 4 bytes a pixel, 256 MB allow 67108864 pixels: 8192 x 8192 just passes, 10000 x 7000
        // does not. The widening to 64 bits keeps the product from overflowing.
        if (qint64(size.width()) * size.height() > (qint64(PortraitAllocationLimitMB) << 20) / 4) {
            if (reason) *reason = QStringLiteral("picture too large");
            return {};
        }
        // Decoding at the shown size saves most of the work for camera pictures.
        if ((size.width() > PortraitMaxSide || size.height() > PortraitMaxSide) &&
            reader.supportsOption(QImageIOHandler::ScaledSize)) {
            QSize target = size.scaled(PortraitMaxSide, PortraitMaxSide, Qt::KeepAspectRatio);
            // 4000 x 3000 becomes 96 x 72. A strip of 4000 x 10 would come out as 96 x 0, which is
            // raised to 96 x 1.
            reader.setScaledSize(target.expandedTo(QSize(1, 1)));
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (reason) *reason = reader.errorString();
        return {};
    }
    if (image.width() > PortraitMaxSide || image.height() > PortraitMaxSide)
        image = image.scaled(PortraitMaxSide, PortraitMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A 24-bit picture: transparent parts on white.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter p(&opaque);
    p.drawImage(0, 0, image);
    p.end();
    return opaque;
}

// ------------------------------------------------------------------ drawing

QSize FitGlyphAspect(QSize glyph, QSize picture)
{
    const int pw = picture.width(), ph = picture.height();
    if (pw <= 0 || ph <= 0) return glyph;
    if (pw < ph) {
        const double a = glyph.width();
        // Glyph 48 x 48, picture 72 x 96: 48 - 0.75 * 48 = 12 comes off, leaving 36 x 48.
        const int d = int(std::nearbyint(a - double(pw) / ph * a));
        glyph.setWidth(glyph.width() - d);
    } else if (pw > ph) {
        const double b = glyph.height();
        const int d = int(std::nearbyint(b - double(ph) / pw * b));
        glyph.setHeight(glyph.height() - d);
    }
    // A picture of 1 x 200 takes all 48 pixels off the width (47.76 rounded), so at least 1 is
    // kept.
    return glyph.expandedTo(QSize(1, 1));
}

const QImage &PortraitDummy()
{
    static const QImage image = [] {
        QImage i = newPlaceholder();
        QPainter p(&i);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(170, 170, 170), 1));
        p.setBrush(QColor(236, 236, 236));
        p.drawRoundedRect(QRectF(0.5, 0.5, 47, 47), 5, 5);
        drawSilhouette(p, QColor(175, 175, 175));
        return i;
    }();
    return image;
}

const QImage &PortraitLoading()
{
    static const QImage image = [] {
        QImage i = newPlaceholder();
        QPainter p(&i);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(190, 190, 190), 1));
        p.setBrush(QColor(246, 246, 246));
        p.drawRoundedRect(QRectF(0.5, 0.5, 47, 47), 5, 5);
        drawSilhouette(p, QColor(215, 215, 215));
        // Three dots: something is on its way.
        p.setBrush(QColor(70, 120, 200));
        for (int k = 0; k < 3; ++k) p.drawEllipse(QRectF(13 + 9 * k, 33, 5, 5));
        return i;
    }();
    return image;
}

const QImage &PortraitBroken()
{
    static const QImage image = [] {
        QImage i = newPlaceholder();
        QPainter p(&i);
        p.setRenderHint(QPainter::Antialiasing);
        // A picture frame with a landscape, crossed out.
        p.setPen(QPen(QColor(140, 140, 140), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(5, 9, 38, 30));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(160, 160, 160));
        p.drawPolygon(QPolygonF{QPointF(8, 36), QPointF(20, 22), QPointF(28, 31), QPointF(33, 26), QPointF(40, 36)});
        p.drawEllipse(QRectF(31, 13, 6, 6));
        p.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(30, 30), QPointF(44, 44));
        p.drawLine(QPointF(44, 30), QPointF(30, 44));
        return i;
    }();
    return image;
}

TPortraitState PortraitStateOf(const QString &needed, const QString &held)
{
    // Tested first, or an empty held name would equal the empty needed one and count as a picture.
    if (needed.isEmpty()) return TPortraitState::Dummy;
    if (held == needed) return TPortraitState::Picture;
    if (held == needed + QStringLiteral("*broken")) return TPortraitState::Broken;
    return TPortraitState::Loading;
}

QPixmap PortraitGlyph(QSize buttonSize, const QString &needed, const QString &held, const QImage &portrait)
{
    const QSize glyph(std::min(buttonSize.width() - 10, 48), std::min(buttonSize.height() - 10, 48));
    // A button of 10 pixels or less on a side leaves no room and gets a null pixmap; one of 40 x
    // 60 gets 30 x 48.
    if (glyph.width() < 1 || glyph.height() < 1) return {};
    TPortraitState state = PortraitStateOf(needed, held);
    if (state == TPortraitState::Picture && portrait.isNull()) state = TPortraitState::Broken;
    const QImage &picture = state == TPortraitState::Picture ? portrait
                            : state == TPortraitState::Broken ? PortraitBroken()
                            : state == TPortraitState::Loading ? PortraitLoading()
                                                                : PortraitDummy();
    const QSize fitted = FitGlyphAspect(glyph, picture.size());
    QPixmap pm(fitted);
    pm.fill(state == TPortraitState::Broken ? QColor(Qt::white) : QColor(Qt::transparent));
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), fitted), picture);
    return pm;
}

// ------------------------------------------------------------------ the worker

class TPortraitLoader::Worker : public QThread
{
public:
    explicit Worker(TPortraitLoader *o) : owner(o) { setObjectName(QStringLiteral("PortraitLoader")); }

    TPortraitLoader *const owner;
    // Guards the fields below; run() and the owner's methods take it.
    mutable QMutex mutex;
    QWaitCondition wake;
    QString pending;
    bool hasPending = false;
    bool running = false;
    bool held = false;
    bool stopping = false;

protected:
    void run() override
    {
        QMutexLocker lock(&mutex);
        for (;;) {
            while (!stopping && (!hasPending || held)) wake.wait(&mutex);
            // Stopping comes before a waiting request, which is dropped, and also ends a held
            // worker.
            if (stopping) return;
            const QString path = pending;
            hasPending = false;
            running = true;
            // Decoding without the lock keeps Request() and Busy() from blocking for its duration.
            lock.unlock();
            const QImage image = DecodePortrait(path);
            // Queued to the receivers' thread; the owner outlives this thread.
            emit owner->Decoded(path, image);
            lock.relock();
            // Cleared only after the emit: once Busy() is false, a queued answer has already been
            // posted.
            running = false;
        }
    }
};

TPortraitLoader::TPortraitLoader() : worker(new Worker(this))
{
    worker->start(QThread::LowPriority);
}

TPortraitLoader::~TPortraitLoader()
{
    {
        QMutexLocker lock(&worker->mutex);
        // Set under the lock, so the change cannot slip in between the worker's test and its wait
        // and be missed.
        worker->stopping = true;
        worker->wake.wakeAll();
    }
    // Outside the lock, which the worker needs to see the flag; waiting inside would deadlock. A
    // decode in hand is finished first, and a QThread must not be deleted while running.
    worker->wait();
    delete worker;
}

// While A decodes, requests for B and then C leave only C waiting; B never gets an answer.
void TPortraitLoader::Request(const QString &path)
{
    QMutexLocker lock(&worker->mutex);
    worker->pending = path;
    worker->hasPending = true;
    worker->wake.wakeAll();
}

// A decode already running goes on; releasing wakes the worker for the request that waited.
void TPortraitLoader::Hold(bool hold)
{
    QMutexLocker lock(&worker->mutex);
    worker->held = hold;
    worker->wake.wakeAll();
}

bool TPortraitLoader::Busy() const
{
    QMutexLocker lock(&worker->mutex);
    return worker->running || worker->hasPending;
}

int TPortraitLoader::DecodeCount()
{
    return decodeCount;
}

int TPortraitLoader::UiThreadDecodeCount()
{
    return uiThreadDecodeCount;
}

void TPortraitLoader::Shutdown()
{
    // The destructor joins the thread. With the pointer cleared, PortraitLoader() can make a new
    // worker for a later application.
    delete theLoader;
    theLoader = nullptr;
}

TPortraitLoader *PortraitLoader()
{
    // Without an application the result is null, so callers must check it.
    if (!theLoader && QCoreApplication::instance()) {
        theLoader = new TPortraitLoader;
        // Stopped (after the decode in hand) before the application goes.
        qAddPostRoutine(&TPortraitLoader::Shutdown);
    }
    return theLoader;
}
