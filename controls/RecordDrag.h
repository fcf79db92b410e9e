#pragma once

// What one window drags onto another: the kind of thing dragged and a key for
// it, never a pointer. The key stands for the record only inside this program
// and only until the next drag starts; the drop looks it up and gets nil when
// the record went meanwhile or the data came from elsewhere.

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;
class TMultimedia;
class TNote;
class TRecord;
class TSource;

inline constexpr char kRecordDragMimeType[] = "application/x-zolt-record";

// The kinds, as the windows that start drags number them.
enum TRecordDragKind : int {
    dkPlace = 1,      // the places list: text is the place name
    dkNote = 2,       // a note list
    dkMedium = 3,     // a media list
    dkSource = 4,     // the sources window
    dkName = 6,       // the value list of names: mode and text
    dkEventValue = 7, // the value list of event values: mode and text
};

struct TRecordDrag {
    int kind = 0;
    int mode = 0;
    QString text;
    // For a place: the person chooser's condition of the persons with an event there.
    QString query;
    quint64 key = 0; // 0: no record
};

// The data of a drag of kind; a record (at most one of rec and medium) is
// remembered under a new key, which replaces the key of the drag before.
QMimeData *NewRecordDragData(int kind, TRecord *rec, TMultimedia *medium = nullptr, int mode = 0,
                             const QString &text = {}, const QString &query = {});
// The drag in data, none when data is not of this format or not well formed.
std::optional<TRecordDrag> ReadRecordDrag(const QMimeData *data);
// Whether data is a drag of one of the kinds (0: any).
bool IsRecordDrag(const QMimeData *data, int kind = 0);
// The records of a drag still there, nil otherwise or for another kind.
TNote *DraggedNote(const TRecordDrag &drag);
TSource *DraggedSource(const TRecordDrag &drag);
TMultimedia *DraggedMedium(const TRecordDrag &drag);
