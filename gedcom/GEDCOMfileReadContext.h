#pragma once

#include "gedcom/GEDCOMfileLines.h"
#include "model/GEDCOMclassesTree.h"
#include "model/RecordWatch.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

class TFamTree;
class TGEDCOMLineSource;
class TIndividual;
class TNote;
class TRecord;
class TSource;
class TSourceCit;
struct TStringHashTableEntry;

// A source of no tree that stands in, while the ids resolve, for an id citations
// named that names a record of another kind (see StandInForCitedOtherRecords).
struct TCitationStandIn {
    TStringHashTableEntry *entry = nullptr; // of the source trie
    TSource *source = nullptr;
    int guard = -1; // of the record named
    QString value;  // the pointer as read
};

// Lines that take room only when there are any; a copy has its own.
struct TPendingLines : std::unique_ptr<QStringList> {
    TPendingLines() = default;
    TPendingLines(const TPendingLines &other)
        : unique_ptr(other ? std::make_unique<QStringList>(*other) : nullptr)
    {
    }
    TPendingLines(TPendingLines &&) noexcept = default;
    TPendingLines &operator=(const TPendingLines &other)
    {
        reset(other ? new QStringList(*other) : nullptr);
        return *this;
    }
    TPendingLines &operator=(TPendingLines &&) noexcept = default;
};

// Unknown data met while the question whether to keep such data as notes waits for
// the end of the read. Meanwhile its lines are kept as the answer No keeps them, each
// marked with the structure's number (TKeptLine::pending: its index here plus one);
// the answer Yes makes of them the note the answer "always" would have made then.
struct TPendingUnknownNote {
    // The list its lines went into (none: none), from where.
    TKeptLines *into = nullptr;
    // In a record built ahead: its holder, for the reading thread to guard; once the
    // question is answered, the holder the guard still had.
    TRecordWithNotes *aheadHolder = nullptr;
    // The note's lines that no kept line gives: its first line when the log made it,
    // all of them for data kept nowhere. Most data has none: no list.
    TPendingLines text;
    int from = 0;
    // The index of its holder in the read's PendingHolders; -1 for a note of its own.
    int holder = -1;
    // How many notes the holder and the tree had then (in a build: records made so
    // far): where the note goes among them.
    int holderNotes = 0;
    int treeNotes = 0;
    // The pending link whose lines below hold the data as well (see
    // NoteGEDCOMNoteBelowLink); -1 for none.
    int belowLink = -1;
    bool anchored = false;     // its lines begin with an anchor made for them
    bool trimmedFirst = false; // the note's first line is its first line's, trimmed
    bool noNote = false;       // its holder went back as read: the note would be dropped
    bool holderList = false;   // its lines went into its holder's own list
};
// Moved as bytes when the list grows: a read may hold a million of them.
Q_DECLARE_TYPEINFO(TPendingUnknownNote, Q_RELOCATABLE_TYPE);

// Records that hold data of a read until it settles, in file order (one entry for
// data of one holder that comes together). A holder freed meanwhile takes its data
// with it: the holders are watched, not guarded one by one.
template <class T> class TWatchedHolders final : public TRecordWatcher
{
public:
    TWatchedHolders() = default;
    TWatchedHolders(TWatchedHolders &&other) noexcept { *this = std::move(other); }
    TWatchedHolders &operator=(TWatchedHolders &&other) noexcept
    {
        if (this == &other) return *this;
        TFamTree *tree = other.WatchedTree();
        Clear();
        entries = std::exchange(other.entries, {});
        ended = std::exchange(other.ended, {});
        other.WatchTree(nullptr);
        WatchTree(tree);
        return *this;
    }
    // The index of holder's entry: the last one again for the same holder, unless it
    // ended since and this one took its place.
    int Add(T *holder)
    {
        if (entries.isEmpty() || entries.constLast().holder != holder || !Live(int(entries.size() - 1))) {
            if (entries.isEmpty()) WatchTree(RecordTreeOf(holder));
            entries.append({holder, RecordKey(holder)});
        }
        return int(entries.size() - 1);
    }
    // The holder of an entry; nil once it was freed.
    T *Live(int index) const
    {
        if (index < 0 || index >= entries.size()) return nullptr;
        const TEntry &e = entries.at(index);
        return ended.value(e.key, -1) > index ? nullptr : e.holder;
    }
    void Clear()
    {
        WatchTree(nullptr);
        entries = {};
        ended = {};
    }

protected:
    void RecordEnding(const void *record) override
    {
        if (!entries.isEmpty()) ended.insert(record, entries.size());
    }

private:
    struct TEntry {
        T *holder;
        const void *key;
    };
    QList<TEntry> entries;
    // The records freed while watched, each with the number of entries then: an entry
    // made before that number named it, one made after names another record there.
    QHash<const void *, qsizetype> ended;
};
// The holders of unknown data waiting for the answer.
using TPendingHolders = TWatchedHolders<TRecordWithNotes>;
// The holders of the links kept until the whole file was read (a read may keep a
// million such links).
using TKeptLinkHolders = TWatchedHolders<TRecord>;

// A link a record reader read that the model holds only when it names a record of
// its kind once the whole file was read (see KeepGEDCOMLinkUntilResolved).
struct TPendingKeptLink {
    // Its holder, as entered in the read's TKeptLinkHolders: nil once freed.
    struct THolder {
        const TKeptLinkHolders *holders = nullptr;
        int index = -1;
        TRecord *get() const { return holders ? holders->Live(index) : nullptr; }
    } holder;
    TStringHashTableEntry *entry = nullptr; // of the trie of the kind the link names
    qsizetype at = 0;                       // the number of holder's kept lines then, marks aside
    // The link line as read (level 1) and the lines below it. None for a link of just
    // "NOTE" or "OBJE" and the id between at signs to a note or media object: nearly
    // every link names a record, and the line of one that does not is made again from
    // its entry's key.
    TKeptLines lines;
    // The numbers of the link line and of the last line below it as the reader counts
    // them (in a record built ahead, from its first line): read while the record is.
    int firstLine = 0, lastLine = 0;
    // The notes the read made of lines below the link that no reader took: the link's
    // lines hold them as well, so they go when the link names nothing.
    QList<TRecordRef<TNote>> notesBelow;
};
// Moved as bytes when the list grows.
Q_DECLARE_TYPEINFO(TPendingKeptLink, Q_RELOCATABLE_TYPE);

// A custom tag known for this read, with the name under which its events show.
struct TSchemaTag {
    explicit TSchemaTag(const QString &label = {}) : taglabel(label) {}
    QString taglabel;
};

// Custom tags in the order they were registered; a tag may repeat, a lookup
// finds the first.
class TSchemaTags
{
public:
    void Add(const QByteArray &tag, const QString &label)
    {
        items.append({tag, TSchemaTag(label)});
    }
    const TSchemaTag *Find(QByteArrayView tag) const;
    int Count() const { return int(items.size()); }
    void Clear() { items.clear(); }

    QList<std::pair<QByteArray, TSchemaTag>> items;
};

// A citation found inside a note whose holder cannot take it; the reader driver
// hands it to the records that use the note after the last line.
struct TNoteSourceLink {
    TNote *note = nullptr;
    TSourceCit *sourcecit = nullptr; // owned until it is handed to a holder
    int lineno = 0;                  // the citation's last line, for the log
    int holders = 0;                 // holders the citation was handed to
    bool keptWithNote = false;       // its lines go back below the note record

    // The citation for one more holder: the citation itself for the first, a copy
    // for every further one, since a citation belongs to exactly one holder.
    TSourceCit *CitationForHolder();
};

// What the readers of a record leave for the steps that run in file order, when the
// record is done or once the whole file was read. A record built ahead on a worker
// fills its own, which the reading thread takes whole when it takes the record.
struct TGedDeferred {
    // What only a build ahead defers: the reading thread does it at once.
    struct TAhead {
        // Citations' source ids, as CitedSourceIds would have taken them then.
        QList<std::pair<TStringHashTableEntry *, QByteArray>> citedSourceIds;
        bool quay1or3 = false; // see TGedSourceInfo
        bool marc = false;
        bool mars = false;
        // Log lines, one after another in one buffer (AppendAheadLogLine): a record
        // logs a few lines, and a block for each would cost more than the line.
        std::string log;
        // The read's answer about unknown data was unset when the build began (see
        // UnknownDataAnswer) and the build asked the question: the reading thread sets
        // the answer as the question would have.
        bool askedUnknownData = false;
        // The media objects made, in order: the prefix of each one's id and the key
        // it has until the reading thread numbers it (see NextInlineObjectId).
        QList<std::pair<QByteArray, QByteArray>> inlineObjectIds;
        // Guards made for notes of their own that kept lines name, by number, for the
        // reading thread to fill.
        QList<std::pair<int, TNote *>> noteGuards;
        // The person a home-person mark named, for the reading thread to make the
        // tree's home person.
        TIndividual *homePerson = nullptr;
        // The inline sources made, in order, without id: the reading thread numbers
        // them (see InlineSourceNumber) and enters their ids.
        QList<TSource *> inlineSources;
        // The child-status texts the record's CSTA lines were read with (id, text):
        // the record holds only if the reading thread has the same ones.
        QList<std::pair<QByteArray, QString>> childStatusTexts;
        // The stand-in of the note the EARL Y lines share (see EarliestAncestorNote),
        // owned; the person holding it; and where the first such line came: the records
        // made and the unknown-data notes waiting then.
        TNote *earliestStandIn = nullptr;
        TRecordWithNotes *earliestHolder = nullptr;
        int earliestMade = 0;
        int earliestPending = 0;
        // Notes of places that go to the place record of the name (see the event
        // reader), in order, each with the unknown-data notes waiting when it was read:
        // the reading thread finds or makes the record and gives it the note, or frees
        // the note when the record has an equal one.
        struct TPlaceNote {
            TNote *note = nullptr;
            QString place;
            int pending = 0;
        };
        QList<TPlaceNote> placeNotes;
        // Notes made that ended up empty, owned, for the reading thread to free.
        QList<TNote *> freedNotes;
    } ahead;

    // What becomes of unknown data while the question waits, in file order.
    QList<TPendingUnknownNote> PendingUnknownNotes;
    // Notes made of unknown data, the answer No's included.
    int UnknownDataNotes = 0;
    // Lines skipped as sub-structure of unknown elements.
    int SkippedLineCount = 0;
    // Whether an event named an attendee: only then are the links looked at for ones
    // that name nobody, a walk over every event of the file.
    bool AttendeeLinks = false;
    // Whether a person named another in an association or a family below a FAMC: the
    // persons so linked are linked one after another, in file order.
    bool Associations = false;
    // The guards made for pointers of kept lines, with the ids they are to find once
    // the whole file was read (see ResolveKeptTargets).
    QList<std::pair<int, QByteArray>> KeptTargets;
    // The links that go back as read unless they name a record of their kind.
    QList<TPendingKeptLink> PendingKeptLinks;
    // In a record built ahead: the holder of each of the links, and the notes made
    // below them (the link's index, the note), for the reading thread to enter and
    // guard when it takes the record.
    QList<TRecord *> AheadLinkHolders;
    QList<std::pair<qsizetype, TNote *>> AheadNotesBelow;
    // The last of them kept with the lines below it (-1: none), read only while its
    // record is read. Such links stand at the level below their record's line, so none
    // holds another.
    qsizetype LinkWithLinesBelow = -1;
    // The citations found in notes, in file order; see FreeNoteSourceLinks.
    QList<TNoteSourceLink> NoteSourceLinks;
    // Some citations were read below a note of their holder (MarkGEDCOMCitationOfNote).
    bool NoteCitationsMarked = false;

    // Whether nothing was deferred: a record built ahead that defers nothing (most note
    // records) keeps no copy. A member added above belongs here too.
    bool Empty() const
    {
        const TAhead &a = ahead;
        return a.citedSourceIds.isEmpty() && !a.quay1or3 && !a.marc && !a.mars &&
               a.log.empty() && !a.askedUnknownData && a.inlineObjectIds.isEmpty() &&
               a.noteGuards.isEmpty() && !a.homePerson && a.inlineSources.isEmpty() &&
               a.childStatusTexts.isEmpty() && !a.earliestStandIn && !a.earliestHolder &&
               a.earliestMade == 0 && a.earliestPending == 0 && a.placeNotes.isEmpty() &&
               a.freedNotes.isEmpty() && PendingUnknownNotes.isEmpty() &&
               UnknownDataNotes == 0 && SkippedLineCount == 0 && !AttendeeLinks &&
               !Associations && KeptTargets.isEmpty() && PendingKeptLinks.isEmpty() &&
               AheadLinkHolders.isEmpty() && AheadNotesBelow.isEmpty() &&
               LinkWithLinesBelow == -1 && NoteSourceLinks.isEmpty() && !NoteCitationsMarked;
    }
};

// A log line of a record built ahead, kept in log: the line number within the record
// (its first line 1) and the line's text after the number.
void AppendAheadLogLine(std::string &log, int line, std::string_view text);
// Calls each(line, text) for each line AppendAheadLogLine kept in log, in order.
template <class Each> void ForEachAheadLogLine(std::string_view log, const Each &each)
{
    while (log.size() >= 2 * sizeof(qint32)) {
        qint32 line = 0, length = 0;
        std::memcpy(&line, log.data(), sizeof line);
        std::memcpy(&length, log.data() + sizeof line, sizeof length);
        log.remove_prefix(2 * sizeof(qint32));
        const size_t size = std::min(log.size(), size_t(std::max(length, 0)));
        each(int(line), log.substr(0, size));
        log.remove_prefix(size);
    }
}

// The state of one GEDCOM read, handed to every reader. A new context starts a read
// afresh; nothing of one read reaches the next.
struct TGedReadContext : TGedDeferred {
    // The tree the records are read into; not owned.
    TFamTree *tree = nullptr;

    TCharacterSet encoding = TCharacterSet::Some8bit;
    // The GEDCOM file (not owned) with the block state, end-of-file flag and percent read.
    TLineReader reader;
    // Lines split and decoded ahead on other threads (not owned); none when the
    // lines come from reader.
    TGEDCOMLineSource *lineSource = nullptr;
    // On a worker that builds a record ahead of the reading thread: the record's lines
    // (not owned). Such a build touches nothing the reading thread uses; what it would
    // change besides the record it defers (TGedDeferred), and what it cannot defer
    // stops the build (TBuildAheadStop).
    IGEDCOMLineFeed *feed = nullptr;

    // The import log; not owned.
    QIODevice *importLog = nullptr;

    // Lines read so far in this read, push-backs not counted.
    int GEDCOMLineNumber = 0;
    bool pushedBack = false;
    TGEDCOMLine line; // the line last returned
    // Set once the file has no more lines and the TRLR made up in their place was
    // given: a file whose records end so was cut short.
    bool trailerMadeUp = false;

    // Lines read ahead (see GEDCOMStructureHolds), given again before the file goes on.
    struct TStoredLine {
        int level = 0;
        quint8 tagCode = 0;
        QByteArray tag;
        QString value;
        int lineNumber = 0;
        quint8 parentCode = 0; // the tag code of the line's parent when first read
        bool escaped = false;  // see TGEDCOMLine::escaped
    };
    QList<TStoredLine> replay;
    qsizetype replayAt = 0;
    TStoredLine replayed; // the stored line last returned, which line points into

    // Where the read shows its progress (none: nowhere), and since when it runs
    // (days since 1899-12-30, as zolt::Clock::now()).
    IGEDCOMProgress *ProgressControl = nullptr;
    IGEDCOMProgress *ProgressTaskbar = nullptr;
    double ProgressStartTime = 0;

    // What becomes of unknown data: 0 not decided yet, 1 kept as notes, 2 dropped
    // (kept as lines), 3 kept as lines, marked, until the user answers at the end of
    // the read (see SettleUnknownDataQuestion) with the number of notes to make. A
    // record built ahead begins with the answer the reading thread had set when the
    // build began.
    quint8 UnknownDataAnswer = 0;
    // The holders of the unknown data in PendingUnknownNotes. The reading thread's: a
    // record built ahead names each holder in its data (aheadHolder) instead.
    TPendingHolders PendingHolders;
    // The holders of PendingKeptLinks.
    TKeptLinkHolders KeptLinkHolders;
    // The custom tags of persons and families the header declared.
    TSchemaTags IndiSchemaTags;
    TSchemaTags FamSchemaTags;
    // The ids citations named as their source before a source of that id was read,
    // by their entry of the source trie: an id that names a record of another kind
    // once the whole file was read is kept as read (see StandInForCitedOtherRecords).
    QHash<TStringHashTableEntry *, QByteArray> CitedSourceIds;
    QList<TCitationStandIn> CitationStandIns;
    // Off while a reader keeps a NOTE pointer in a place of its own.
    bool keepNoteLinks = true;
    // Where lines of one level that no reader takes are kept while a reader says so:
    // those below a note pointer of a name, or one kept below an anchor.
    struct TUnknownBelow {
        TKeptLines *into = nullptr;
        int level = -1;     // of the lines
        int keptLevel = -1; // that they are kept at
        QString anchorTag;  // of an anchor to put above them first; none for none
        QString anchorValue;
    };
    const TUnknownBelow *unknownBelow = nullptr;
    // Sets unknownBelow for as long as it lives, and the one before again after.
    class TUnknownBelowScope
    {
    public:
        TUnknownBelowScope(TGedReadContext &context, const TUnknownBelow *below)
            : context(context), outer(std::exchange(context.unknownBelow, below))
        {
        }
        ~TUnknownBelowScope() { context.unknownBelow = outer; }
        TUnknownBelowScope(const TUnknownBelowScope &) = delete;
        TUnknownBelowScope &operator=(const TUnknownBelowScope &) = delete;
        void set(const TUnknownBelow *below) { context.unknownBelow = below ? below : outer; }

    private:
        TGedReadContext &context;
        const TUnknownBelow *const outer;
    };
    // The last link line whose lines below the reader may not all take (CHIL, REPO,
    // NAME...): its level, tag code and value. Lines below it that no reader takes are
    // kept below an anchor for it (see KeepGEDCOMStructureBelow).
    int linkLevel = -1;
    // The anchor AppendKeptAnchor found or made last: its list, its index, its tag's
    // text (to tell that the index still holds it) and the size of the list up to
    // which every line after it lies deeper. Many lines kept below one anchor then
    // cost no walk back over them.
    const void *anchorList = nullptr;
    qsizetype anchorAt = -1;
    const QChar *anchorTag = nullptr;
    qsizetype anchorSeen = 0;
    quint8 linkCode = 0;
    QString linkValue;
    // The level of the event line being read; -1 outside events. Lines two below it
    // under a structure the writer writes itself (a place) are kept below that.
    int eventLevel = -1;
    // The CONC and CONT lines that went on with the value of the last event line of a
    // tag no event code has, for KeepEventLineValue (its type is the tag's, no text).
    QString eventValueTail;
    // The events of the person being read whose coordinates or postal code of no place
    // were kept (in whatever answer): a place the record gives later is no place of theirs.
    QList<const void *> eventsWithPlaceFacts;
    // Numbers of the next inline media object and inline source.
    int InlineObjectNumber = 1;
    // The trie entries of the keys media objects built ahead were linked by, each with
    // the entry of the id the object got: once the file is read, each key names what
    // the id names then (SettleInlineObjectKeys).
    QList<std::pair<TStringHashTableEntry *, TStringHashTableEntry *>> InlineObjectKeys;
    int InlineSourceNumber = 1;
    // The note "Earliest Ancestor" that the EARL Y lines share, made at its first use.
    TNote *EarliestAncestorNote = nullptr;
    // The child-status texts the file's CSTA records define, by the records' id keys,
    // and how many times one was set (a worker's builder: the count of the texts it has).
    QHash<QByteArray, QString> ChildStatusTexts;
    int ChildStatusTextsSet = 0;
    // The submitter record the file's header names; empty for none.
    QString HeaderSubmitter;
    // The ids a child's link named before any CSTA record defined them, and those a
    // link took a text of.
    QSet<QByteArray> ChildStatusesMissed;
    QSet<QByteArray> ChildStatusesUsed;
    // The CSTA records read, each with whether a link named its number before it, to
    // be placed among the tree's kept records once the read knows what became of
    // unknown data (PlaceChildStatusRecords).
    QList<std::pair<bool, TKeptLines>> ChildStatusRecords;

    // Buffers reused for every line.
    QByteArray rawLine;
    // The start of a character the line before cut off, for the CONC line that ends it.
    QByteArray concCarry;
    QByteArray concCarryNext;
    QString valueBuffer;
    QString utf16Line;
    qsizetype utf16Length = 0;
    // In a UTF-16 file: the first half of a surrogate pair the line before cut off, for
    // the CONC line that begins with the second (0 for none), and that line's value
    // with it.
    char16_t utf16Carry = 0;
    QString utf16Joined;
    QByteArray tagBuffer;
    QByteArray logBuffer;  // the import log line being written
    QByteArray byteBuffer; // see Latin1Bytes
    int pendingByte = -1;  // first byte of a UTF-16 code unit split by a block end
    TSharedTexts sharedTexts;

    // Buffers of the person reader, reused for every person: the lines every
    // person has then build no strings.
    static constexpr int PathLevels = 100; // levels have at most two digits
    QString nameText;                      // the last NAME value with its CONC lines
    QString givnText;                      // the trimmed value of the last GIVN line
    QByteArray unknownTags[PathLevels];    // the tag of a path level whose tag has no code
    // The tag code of the last line read at each level (lines without level not
    // counted) since the record's line: the parents of the current line. A level the
    // file skipped on the way down to the current line holds NoLineAtLevel: no line is
    // the parent there.
    quint8 levelTagCodes[PathLevels] = {};
    static constexpr quint8 NoLineAtLevel = 0xFF; // no tag has this code
    int levelTagCodesSet = 0; // the level of the last line read
    int levelTagTop = 0;      // no level above it holds a code

    bool eof() const { return reader.eof; }
};

// Frees the citations of the context's notes that no holder took and empties the
// list; the driver calls it after the citations were handed out, while the tree
// that the citations' sources belong to still exists.
void FreeNoteSourceLinks(TGedReadContext &context);
