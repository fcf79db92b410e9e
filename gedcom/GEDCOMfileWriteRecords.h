#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <utility>

class TAddress;
class TEvent;
class TFamily;
class TFamTree;
class TGEDCOMOutput;
class TIndividual;
class TLocation;
class TMultimedia;
class TName;
class TNote;
class TRecordWithNotes;
class TRecordWithMMandNotesAndSources;
class TRecord;
class TRecordWithMMandNotes;
class TRepository;
class TSource;
class TSourceCit;
class TTask;
struct TGEDCOMPlaceEntry;
struct TGEDCOMPlaceIndex;

// The bodies of the GEDCOM records and their shared structures, written with the
// line writers of an output during a write whose ids are assigned.
//
// A record is written when it got an id in this write and, unless WholeTree is set,
// carries its export mark; a pointer line is written only when the record it points
// to is written. The writers pass over records and structures that are left out, so
// the caller may hand them every record of the tree.

// What shapes the records of one write.
struct TGEDCOMWriteOptions {
    bool WholeTree = true;
    bool PrivacyForLiving = false;
    bool KeepPrivateNames = false;
    bool UseExportMediaNames = false;
    // The folder of the file written: media files in it or below it are named
    // relative to it. Empty: media names are written as they are.
    QString FileFolder;
    // The folder the tree's relative media names start from (its file's folder);
    // empty while the tree has no file.
    QString TreeFolder;
};

// The name a medium's file gets in a file written into fileFolder: relative to
// that folder when the file lies in it or below it, else absolute; a relative name
// of the tree is taken from treeFolder. Links and names of other systems (drive
// letters) stay as they are.
QString WrittenMediaName(const QString &name, const QString &treeFolder, const QString &fileFolder);

// The record writers of one write: the records of tree, to output. Make one for
// each write: it keeps the places of the tree by name from their first use on.
class TGEDCOMRecordWriter
{
public:
    TGEDCOMRecordWriter(TGEDCOMOutput &output, TFamTree &tree, const TGEDCOMWriteOptions &options);
    ~TGEDCOMRecordWriter();
    TGEDCOMRecordWriter(const TGEDCOMRecordWriter &) = delete;
    TGEDCOMRecordWriter &operator=(const TGEDCOMRecordWriter &) = delete;

    void WriteGEDCOMIndividual(TIndividual *person);
    void WriteGEDCOMFamily(TFamily *family);
    void WriteGEDCOMNoteRecord(TNote *note);
    void WriteGEDCOMMediaRecord(TMultimedia *medium);
    void WriteGEDCOMSourceRecord(TSource *source);
    void WriteGEDCOMRepositoryRecord(TRepository *repository);
    // With WholeTree every place that got an id; otherwise the marked places that a
    // written event named (the event writer sets their usage mark), so the places are
    // written after the persons and families.
    void WriteGEDCOMPlaceRecord(TLocation *place);
    void WriteGEDCOMTaskRecord(TTask *task);

    // Shared structures, at level (the level of their first line). isProtected: the
    // name belongs to a person written in protected form.
    void WriteGEDCOMName(int level, const QString &tag, TName *name, bool isProtected);
    void WriteGEDCOMEvent(int level, TEvent *event);
    void WriteGEDCOMCitation(int level, TSourceCit *citation);
    // With kept, the kept lines of the event whose address it is.
    void WriteGEDCOMAddress(int level, TAddress *address, const QList<struct TKeptLine> *kept = nullptr);

    // Lines read that nothing of the model holds, written back as they came: a kept
    // line of level 1 at level, deeper ones below it. A level never grows by more
    // than one from the line before, so the lines stay well formed under their new
    // parent. A pointer is written with the id of this write of the record it names;
    // one that names no written record is left out with the lines below it. The kept
    // records keep their ids.
    void WriteKeptLines(int level, const QList<struct TKeptLine> *lines);
    // The tree's kept records, with their levels as read: those a save writes first
    // (KeptRecordsFirst) or the others.
    void WriteKeptRecords(bool first);
    // The lines of the file's submitter record as read, below its record line, while
    // the submitter still holds what was read from them; false when there are none.
    bool WriteSubmitterAsRead(const class TSubmitter *submitter);
    // The change date of a record, with the lines kept below it.
    void WriteGEDCOMChange(int level, double modification, const QList<struct TKeptLine> *lines)
    {
        writeChange(level, modification, lines);
    }

private:
    const QByteArray *keptTargetId(int number) const;
    // Lines from to to, each at its level plus shift, never below level; with records,
    // lines of level 0 are records of their own.
    void writeKept(int level, int shift, const QList<struct TKeptLine> &lines, qsizetype from,
                   qsizetype to, bool records);
    // The lines kept below the link tag (FAMC, FAMS, OBJE, CHIL, REPO) to target, written
    // below that link of the save at level; with no target, those kept below the
    // structure tag (PLAC, CHAN, DATA). A kept line with the tag leaveOut directly below
    // the anchor is left out while it names a note (the writer wrote it itself with
    // the holder's notes); a link to nothing or to another kind is written. With value, only anchors of
    // that value count. With linkNumber, only the anchors of a person's attendee link of
    // that number (KeptAttendeeLinkNumber) count, with andFurther those of later ones too.
    void writeAnchored(int level, const QList<struct TKeptLine> *lines, QStringView tag,
                       const TRecord *record, const TMultimedia *medium = nullptr,
                       QStringView leaveOut = {}, QStringView value = {}, int linkNumber = -1,
                       bool andFurther = false);
    // The lines kept below anchors of the tag whose link names no record of the tree,
    // at level.
    void writeBelowLinksToNothing(int level, const QList<struct TKeptLine> &lines, QStringView tag,
                                  bool withLine = false);
    // Whether lines hold an anchor of tag for a structure; toNothing: for a link to
    // nothing (or of no pointer) with lines below it.
    static bool hasAnchor(const QList<struct TKeptLine> *lines, QStringView tag, bool toNothing = false);
    // The places of the anchors of the tag in lines that writeAnchored looks at (none
    // within the lines below an earlier one). A record's kept lines are asked for once
    // per note or link the record has, so a long list's answers are kept.
    QList<qsizetype> anchorsTagged(const QList<struct TKeptLine> &lines, QStringView tag);
    const QList<struct TKeptLine> *anchorLines = nullptr;
    const void *anchorData = nullptr;
    qsizetype anchorSize = -1;
    QHash<QString, QList<qsizetype>> anchorsByTag;
    // The further links of the tag (FAMC, FAMS, CHIL) to target that a record repeated
    // as it was read (kept below an anchor "tag+"), each with its own lines: written at
    // level with id after the model's one link.
    void writeRepeatedLinks(int level, const QList<struct TKeptLine> *lines, QStringView tag,
                            const TRecord *target, const QByteArray &id);
    // The change date of a record or event, with what was kept below it.
    void writeChange(int level, double modification, const QList<struct TKeptLine> *lines);
    // The links to the media of rec, each with the lines kept below it.
    void writeMediaLinks(int level, const TRecordWithMMandNotes *rec);
    // placeWritten: the citations of the event's place were written below it.
    // Citations read below a note of rec go below that note instead, while rec has it.
    void writeCitations(int level, const TRecordWithMMandNotesAndSources *rec,
                        bool placeWritten = false);
    // The links to the notes of rec but those of elsewhere (written below a line of
    // their own), each with the lines kept below it.
    void writeNotePointers(int level, const TRecordWithNotes *rec,
                           const QList<const TNote *> &elsewhere = {});
    // The links to notes of rec, each with the lines kept below it and the citations
    // of rec read below it; with
    // notes, those notes, else every note of rec but those of elsewhere.
    // markedBelow: the notes were read below the structure of that tag (PLAC), and
    // the lines read below each of them go back below it.
    void writeNotesWithCitations(int level, const TRecordWithMMandNotesAndSources *rec,
                                 const QList<const TNote *> &elsewhere = {},
                                 const QList<const TNote *> *notes = nullptr,
                                 QStringView markedBelow = {});
    // The links to notes read below the link anchorTag to target, each with the lines
    // read below it.
    void writeNotesOf(int level, const QList<const TNote *> &notes,
                      const QList<struct TKeptLine> *lines, QStringView anchorTag,
                      const TRecord *target);
    // The lines read below the pointer to note that was kept below the anchor of the
    // tag to target (nil: a structure such as PLAC), written at level.
    void writeBelowNoteMark(int level, const QList<struct TKeptLine> *lines, QStringView anchorTag,
                            const TRecord *target, const TNote *note);
    bool citesNoteOf(const TRecordWithMMandNotesAndSources *rec, const TSourceCit *citation);
    const TGEDCOMPlaceEntry *findPlace(const QString &name);
    QStringView decodeNamePart(QString &buffer, const QByteArray &utf8);

    TGEDCOMOutput &out;
    TFamTree &tree;
    const TGEDCOMWriteOptions options;
    QSet<QString> keptIds; // the ids of the tree's kept records
    // The ids of the records this save writes; made when first asked (isSaveId).
    std::unique_ptr<QSet<QByteArray>> saveIds;
    bool isSaveId(const QString &value);
    std::unique_ptr<TGEDCOMPlaceIndex> placeIndex;
    // Names are the most frequent structure: their parts are decoded into buffers
    // that keep their memory, and the value is built in place.
    QString firstBuffer, lastBuffer, valueBuffer;
    bool furtherName = false; // the name written is not the person's first
    // Of a person's name being written: the person's kept lines and the prefix of the
    // anchors of the lines kept below the name ("2/": after its lines "2/GIVN" ...).
    const QList<struct TKeptLine> *nameKept = nullptr;
    QString nameAnchor;
    void writeKeptBelowName(int level, QStringView after);
    // The lines of nameKept that hold the name as read (its NAME line first) while it
    // still holds the parts read; an empty range for none.
    std::pair<qsizetype, qsizetype> nameAsRead(const TName *name);
    static std::pair<qsizetype, qsizetype> nameAsRead(const QList<struct TKeptLine> &lines,
                                                      QStringView prefix, const TName *name);
    // Whether the person's name index is one that the part lines of an earlier name
    // written as read make again when read.
    static bool madeByNameAsRead(const TIndividual *person, int index);
    void writeAssociationLines(const TIndividual *person);
    void writeKeptBelowNameRest(int level, const QList<QStringView> &written);
    bool notDivorced = false; // the family whose events are written is not divorced
    bool bareDivorceDivorces = false; // a bare divorce line read again makes it divorced
    bool bareDivorceKept = false;     // a later "DIV N" keeps the family married
    QStringDecoder utf8Decoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};
