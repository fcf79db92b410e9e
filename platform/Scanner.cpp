/*
 * Finds scanners and scans through the SANE library, turning the raw lines a device sends into
 * RGB32 images. Each call on the scanner takes the mutex and then opens a SaneSession, so the
 * library is shut down again before the next call may start it. Scan opens the device, picks its
 * source and then, for each picture, starts a frame, collects its bytes, converts them with
 * ToImage and passes the image to the callback. Scanner() gives access to the one instance held in
 * Slot, which ReplaceScanner can exchange.
 */
#include "platform/Scanner.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>
#include <mutex>

Q_LOGGING_CATEGORY(lcScanner, "zolt.scanner")

namespace zolt
{

namespace
{

// A picture larger than this is refused: 600 dpi A3 in colour is about 200 MB.
constexpr qint64 MaxPictureBytes = 512LL * 1024 * 1024;

QString StatusText(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

// Drivers word their sources differently, so parts of the text decide: "ADF Duplex" and "Automatic
// Document Feeder" match, "Flatbed" doesn't.
bool IsFeederValue(const char *value)
{
    const QByteArray v = QByteArray(value).toLower();
    return v.contains("adf") || v.contains("feeder");
}

// The "source" option and its values, or -1.
int SourceOption(SANE_Handle h, QList<QByteArray> *values)
{
    // Option 0 holds the number of options, itself included, so the others run from 1 to count -
    // 1. The fixed limit bounds the loop whatever count a driver reports.
    SANE_Int count = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
    for (SANE_Int i = 1; i < count && i < 10000; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (!d || !d->name || std::strcmp(d->name, SANE_NAME_SCAN_SOURCE) != 0) continue;
        // A source that can't be set, or has no list of texts to choose from, is treated as if
        // there were none.
        if (d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST ||
            !SANE_OPTION_IS_SETTABLE(d->cap))
            return -1;
        for (const SANE_String_Const *s = d->constraint.string_list; s && *s; ++s) values->append(QByteArray(*s));
        return i;
    }
    return -1;
}

// Puts the source to the feeder (batch) or to a value that is not one.
bool ChooseSource(SANE_Handle h, bool batch)
{
    QList<QByteArray> values;
    const int option = SourceOption(h, &values);
    // Without a choice of source a single picture can still be scanned as the device stands; only
    // a batch counts as failed.
    if (option < 0) return !batch;
    // Takes the first value of the wanted sort: from "ADF" and "Flatbed", a single scan gets
    // "Flatbed" and a batch gets "ADF".
    for (QByteArray v : values)
        if (IsFeederValue(v.constData()) == batch) {
            const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, option);
            // SANE may use up to d->size bytes of a text option, so the buffer has at least that
            // size. The zero fill supplies the terminator.
            QByteArray buffer(qMax<int>(d->size, v.size() + 1), '\0');
            std::memcpy(buffer.data(), v.constData(), size_t(v.size()));
            SANE_Int info = 0;
            return sane_control_option(h, option, SANE_ACTION_SET_VALUE, buffer.data(), &info) == SANE_STATUS_GOOD;
        }
    return !batch;
}

// Returns a null image with error set when the data can't be converted; error must not be null.
QImage ToImage(const SANE_Parameters &p, const QByteArray &data, QString *error)
{
    const int bpl = p.bytes_per_line;
    if (bpl <= 0 || p.pixels_per_line <= 0) {
        *error = QStringLiteral("the device sent no picture");
        return {};
    }
    // The height comes from the bytes received, because SANE lets a device leave the number of
    // lines unknown in advance. A cut-off last line is dropped: 1000 bytes at 300 per line give 3
    // lines.
    const int lines = int(data.size() / bpl);
    if (lines <= 0) {
        *error = QStringLiteral("the device sent no picture");
        return {};
    }
    const int w = p.pixels_per_line;
    const bool rgb = p.format == SANE_FRAME_RGB;
    if (!rgb && p.format != SANE_FRAME_GRAY) {
        *error = QStringLiteral("three-pass colour scans are not supported");
        return {};
    }
    const int channels = rgb ? 3 : 1;
    // The bytes a line needs for its pixels: 10 pixels take 2 bytes at depth 1, and 60 in 16-bit
    // colour. A line may be longer because of padding, but not shorter, which keeps the reads
    // below inside it.
    const qint64 needed = p.depth == 1 ? (qint64(w) + 7) / 8 : qint64(w) * channels * (p.depth / 8);
    if ((p.depth != 1 && p.depth != 8 && p.depth != 16) || (p.depth == 1 && rgb) || needed > bpl) {
        *error = QStringLiteral("unsupported picture format (depth %1)").arg(p.depth);
        return {};
    }
    QImage image(w, lines, QImage::Format_RGB32);
    if (image.isNull()) {
        *error = QStringLiteral("the picture is too large");
        return {};
    }
    const uchar *src = reinterpret_cast<const uchar *>(data.constData());
    for (int y = 0; y < lines; ++y) {
        // Steps by bpl and not by needed, so padding at the end of a line is skipped.
        const uchar *line = src + qint64(y) * bpl;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
            if (p.depth == 1) {
                // Line art: a set bit is black.
                const int v = (line[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                out[x] = qRgb(v, v, v);
                continue;
            }
            // 16-bit samples: the high byte in the machine's order.
            const int step = p.depth / 8;
            const auto sample = [&](int c) {
                const uchar *s = line + (qint64(x) * channels + c) * step;
                if (step == 1) return int(s[0]);
                quint16 v;
                // Copied rather than read through a quint16 pointer, as an odd line length can
                // leave the sample unaligned.
                std::memcpy(&v, s, 2);
                return int(v >> 8);
            };
            out[x] = rgb ? qRgb(sample(0), sample(1), sample(2)) : qRgb(sample(0), sample(0), sample(0));
        }
    }
    return image;
}

// sane_init and sane_exit around each use, so that a device attached since the
// last use is found and nothing stays open between scans.
class SaneSession
{
public:
    SaneSession()
    {
        SANE_Int version = 0;
        status = sane_init(&version, nullptr);
    }
    ~SaneSession()
    {
        // Only a successful sane_init is paired with sane_exit.
        if (status == SANE_STATUS_GOOD) sane_exit();
    }
    SANE_Status status;
};

class SaneScanner : public IScanner
{
public:
    QList<ScanDevice> Devices(QString *error) override
    {
        std::lock_guard lock(mutex);
        SaneSession session;
        if (session.status != SANE_STATUS_GOOD) {
            if (error) *error = StatusText(session.status);
            return {};
        }
        const SANE_Device **list = nullptr;
        // SANE_FALSE asks for devices on the network as well as local ones.
        const SANE_Status st = sane_get_devices(&list, SANE_FALSE);
        if (st != SANE_STATUS_GOOD) {
            if (error) *error = StatusText(st);
            return {};
        }
        // The list belongs to SANE and doesn't outlast the session, so the texts are copied. The
        // name stays untrimmed because sane_open needs it back as it was.
        QList<ScanDevice> devices;
        for (int i = 0; list && list[i] && i < 1000; ++i)
            devices.append({QString::fromLocal8Bit(list[i]->name), QString::fromLocal8Bit(list[i]->vendor).trimmed(),
                            QString::fromLocal8Bit(list[i]->model).trimmed()});
        return devices;
    }

    bool HasFeeder(const QString &device) override
    {
        std::lock_guard lock(mutex);
        SaneSession session;
        SANE_Handle h = nullptr;
        if (session.status != SANE_STATUS_GOOD ||
            sane_open(device.toLocal8Bit().constData(), &h) != SANE_STATUS_GOOD)
            return false;
        QList<QByteArray> values;
        // SourceOption has to run first, as it fills values; the && guarantees that order.
        const bool feeder = SourceOption(h, &values) >= 0 &&
                            std::any_of(values.begin(), values.end(),
                                        [](const QByteArray &v) { return IsFeederValue(v.constData()); });
        sane_close(h);
        return feeder;
    }

    ScanResult Scan(const QString &device, bool batch, const std::function<bool(const QImage &)> &picture,
                    const std::atomic<bool> &cancel) override
    {
        std::lock_guard lock(mutex);
        ScanResult result;
        SaneSession session;
        if (session.status != SANE_STATUS_GOOD) {
            result.error = StatusText(session.status);
            return result;
        }
        SANE_Handle h = nullptr;
        SANE_Status st = sane_open(device.toLocal8Bit().constData(), &h);
        if (st != SANE_STATUS_GOOD) {
            result.error = StatusText(st);
            return result;
        }
        // Not fatal: the scan goes on with whatever source the device has set.
        if (!ChooseSource(h, batch)) qCInfo(lcScanner) << "device" << device << "has no feeder; one picture";
        QByteArray buffer(64 * 1024, '\0');
        for (;;) {
            if (cancel.load()) {
                result.cancelled = true;
                break;
            }
            st = sane_start(h);
            // An empty feeder is the normal end of a batch once a picture has come. Before the
            // first one it falls through and is reported as an error.
            if (st == SANE_STATUS_NO_DOCS && result.pictures > 0) break; // the feeder is empty
            if (st == SANE_STATUS_CANCELLED) {
                result.cancelled = true;
                break;
            }
            if (st != SANE_STATUS_GOOD) {
                result.error = StatusText(st);
                break;
            }
            SANE_Parameters params{};
            // Asked after sane_start, since before it the values are only estimates.
            if ((st = sane_get_parameters(h, &params)) != SANE_STATUS_GOOD) {
                result.error = StatusText(st);
                break;
            }
            // More frames to follow means the colours come in separate passes, which ToImage can't
            // join.
            if (!params.last_frame) {
                result.error = QStringLiteral("three-pass colour scans are not supported");
                break;
            }
            QByteArray data;
            for (;;) {
                if (cancel.load()) {
                    result.cancelled = true;
                    break;
                }
                SANE_Int len = 0;
                // A read may deliver fewer bytes than the buffer holds; len says how many count.
                st = sane_read(h, reinterpret_cast<SANE_Byte *>(buffer.data()), SANE_Int(buffer.size()), &len);
                if (st == SANE_STATUS_EOF) break;
                if (st != SANE_STATUS_GOOD) {
                    if (st == SANE_STATUS_CANCELLED) result.cancelled = true;
                    else result.error = StatusText(st);
                    break;
                }
                // Checked before appending, so the collected data never grows past the limit.
                if (len < 0 || len > buffer.size() || data.size() + len > MaxPictureBytes) {
                    result.error = QStringLiteral("the picture is too large");
                    break;
                }
                data.append(buffer.constData(), len);
            }
            // The breaks above leave only the inner loop; this one ends the scan and drops the
            // partial picture.
            if (result.cancelled || !result.error.isEmpty()) break;
            QImage image = ToImage(params, data, &result.error);
            if (image.isNull()) break;
            ++result.pictures;
            // A callback returning false ends the scan with neither an error nor cancelled set,
            // and the picture it was given is still counted.
            if (!picture(image) || !batch) break;
        }
        // Every way out of the loop passes here. SANE wants sane_cancel once a scan is done, not
        // just when one is broken off, and the handle closed before the session ends.
        sane_cancel(h);
        sane_close(h);
        if (!result.error.isEmpty()) qCWarning(lcScanner) << "scan on" << device << "failed:" << result.error;
        return result;
    }

private:
    // Held for the whole of a call, so Devices and HasFeeder wait while a scan runs. The picture
    // callback runs under it and must not call this object again: the mutex is not recursive.
    std::mutex mutex;
};

std::unique_ptr<IScanner> &Slot()
{
    static std::unique_ptr<IScanner> scanner = std::make_unique<SaneScanner>();
    return scanner;
}

} // namespace

// The reference is good only while that object lives; after ReplaceScanner its lifetime is up to
// whoever holds the returned pointer.
IScanner &Scanner()
{
    return *Slot();
}

std::unique_ptr<IScanner> ReplaceScanner(std::unique_ptr<IScanner> scanner)
{
    // After the swap the parameter holds the previous scanner, which goes to the caller, who can
    // put it back later.
    std::swap(Slot(), scanner);
    return scanner;
}

} // namespace zolt
