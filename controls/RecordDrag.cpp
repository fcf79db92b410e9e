#include "controls/RecordDrag.h"

#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/RecordWatch.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace
{
// The record of the last drag started. Left to the end of the program on
// purpose: a guard must not outlive the trees in a static destructor.
struct TDragged {
    quint64 key = 0;
    int kind = 0;
    TRecordRef<TRecord> rec;
    TRecordRef<TMultimedia> medium;
};
TDragged &dragged()
{
    static auto *d = new TDragged;
    return *d;
}
quint64 nextKey = 0;

// The drag's data starts with the process id: a drag from another running copy
// never matches a key here.
constexpr quint32 kVersion = 1;
} // namespace

QMimeData *NewRecordDragData(int kind, TRecord *rec, TMultimedia *medium, int mode, const QString &text,
                             const QString &query)
{
    TDragged &d = dragged();
    d.kind = kind;
    d.rec.reset(rec);
    d.medium.reset(medium);
    d.key = rec || medium ? ++nextKey : 0;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kVersion << qint64(QCoreApplication::applicationPid()) << qint32(kind) << qint32(mode) << text << query
        << d.key;
    auto *data = new QMimeData;
    data->setData(QLatin1String(kRecordDragMimeType), bytes);
    if (!text.isEmpty()) data->setText(text);
    return data;
}

std::optional<TRecordDrag> ReadRecordDrag(const QMimeData *data)
{
    if (!data || !data->hasFormat(QLatin1String(kRecordDragMimeType))) return std::nullopt;
    const QByteArray bytes = data->data(QLatin1String(kRecordDragMimeType));
    QDataStream in(bytes);
    quint32 version = 0;
    qint64 pid = 0;
    qint32 kind = 0, mode = 0;
    QString text, query;
    quint64 key = 0;
    in >> version >> pid >> kind >> mode >> text >> query >> key;
    if (in.status() != QDataStream::Ok || version != kVersion) return std::nullopt;
    TRecordDrag drag;
    drag.kind = kind;
    drag.mode = mode;
    drag.text = text;
    drag.query = query;
    // A key from another process means nothing here.
    drag.key = pid == qint64(QCoreApplication::applicationPid()) ? key : 0;
    return drag;
}

bool IsRecordDrag(const QMimeData *data, int kind)
{
    const auto drag = ReadRecordDrag(data);
    return drag && (kind == 0 || drag->kind == kind);
}

namespace
{
TRecord *draggedRecord(const TRecordDrag &drag, int kind)
{
    const TDragged &d = dragged();
    if (drag.kind != kind || !drag.key || drag.key != d.key || d.kind != kind) return nullptr;
    return d.rec.get();
}
} // namespace

TNote *DraggedNote(const TRecordDrag &drag)
{
    return dynamic_cast<TNote *>(draggedRecord(drag, dkNote));
}

TSource *DraggedSource(const TRecordDrag &drag)
{
    return dynamic_cast<TSource *>(draggedRecord(drag, dkSource));
}

TMultimedia *DraggedMedium(const TRecordDrag &drag)
{
    const TDragged &d = dragged();
    if (drag.kind != dkMedium || !drag.key || drag.key != d.key || d.kind != dkMedium) return nullptr;
    return d.medium.get();
}
