#pragma once

// Sources and the citations that link records to them.

#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesInfo.h"
#include "model/GEDCOMclassesRecord.h"

#include <QHash>
#include <QStringList>

#include <utility>
#include <vector>

class THashList;
class TParserObjects;

// UI text 9300 + ordinal names each kind.
enum TSourceMediaType : quint8 {
    smtUnknown,
    smtAudio,
    smtBook,
    smtCard,
    smtElectronic,
    smtFiche,
    smtFilm,
    smtMagazine,
    smtManuscript,
    smtMap,
    smtNewspaper,
    smtPhoto,
    smtTombstone,
    smtVideo
};

// Where the repository keeps the source.
class TSourceCallNumber : public TInfoObject
{
public:
    // Info interface: NUMBER, MEDIATYPE. The caller owns the schema.
    static TParserObjects *getProperties();

    QString number;
    TSourceMediaType mediatype = smtUnknown;
    QString mediaword; // a media type read that the model does not know, to go back

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
    int InfoCount(const TInfoPath &path) override;
};

// A kind of event the source records, with its time range and place.
class TSourceEvent : public TInfoObject
{
public:
    // Info interface: EVENT, TIMERANGE, LOCATION. The caller owns the schema.
    static TParserObjects *getProperties();
    // Every path is one value.
    int GetInfoCount(const QString &Info) override;

    TEventCode eventcode = evNONE;
    TDate dateperiod;
    TPlace place;

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
};

// Import links of a source (model/GEDCOMclassesImport.h); exists only while a file
// is read. Owns its lists, not the records they name.
struct TSourceXREF {
    TSourceXREF() = default;
    ~TSourceXREF();
    TSourceXREF(const TSourceXREF &) = delete;
    TSourceXREF &operator=(const TSourceXREF &) = delete;

    QByteArray xref_id;
    std::unique_ptr<THashList> HASHnotes;
    std::unique_ptr<THashList> HASHmultimedias;
    TStringHashTableEntry *HASHrepository = nullptr;
};

class TSourceCit;

ZOLT_COUNTED_NAME(TSource)

class TSource : public TRecordWithMMandNotes,
                public TInfoObject,
                private zolt::TInstanceCounter<zolt::counted_name::TSource>
{
public:
    // Joins its tree's source list.
    explicit TSource(TFamTree *tree = CurrentTree());
    // Made while records are linked on a thread: kept in linking's made, in no list.
    TSource(TFamTree *tree, TLinking &linking);
    // Leaves the list; the citations of this source are left without source.
    ~TSource() override;

    // Abbreviation, else first title line, else the first call number, else "no title".
    QString Name() const;

    // Import links: registers the source under id in the tree's source trie.
    void XREFprepare(const QByteArray &id);
    // Repository, notes and media; the abbreviation from the title when missing.
    void XRef();
    void XREFdone();

    // Info interface. The caller owns the schema.
    static TParserObjects *getProperties();
    // A quoted head answers the text between the quotes; no expressions here.
    QString GetInfo(const QString &Info, TRepList *parentlist = nullptr) override;

    TSourceEvents DataEvents; // owned with its entries
    QString DataAgency;
    QStringList Author;
    QStringList title;
    QString Abbr;
    QStringList PublicationFacts;
    QStringList Text;
    TRepository *Repository = nullptr;
    TSourceCallNumbers *CallNumbers = nullptr; // owned with its entries
    std::unique_ptr<TSourceXREF> xrec;         // only while a file is read
    bool export_tag = false;

    // The citations that name this source, in no particular order.
    const QList<TSourceCit *> &CitedBy() const;

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
    int InfoCount(const TInfoPath &path) override;

private:
    friend class TSourceCit;
    friend class TCitedByBatch;
    // The citations that name this source, so that none keeps naming it once it
    // is freed.
    QList<TSourceCit *> citedBy;
};

// While one stands on a thread (the first made, when several), a citation given its
// source on that thread joins the source's CitedBy list only when the batch ends, or
// earlier when any list is asked for or any citation leaves its source or any source
// is freed; the lists come out as without a batch. It also puts the citations that
// linking records on other threads kept (TLinking::cited) in their sources' lists.
// Linking gives hundreds of thousands of citations their sources among thousands: in
// a large tree each source's list would have left the cache between two of its
// citations, while one pass at the end keeps them in it and grows each list once.
class TCitedByBatch
{
public:
    TCitedByBatch();
    ~TCitedByBatch();
    TCitedByBatch(const TCitedByBatch &) = delete;
    TCitedByBatch &operator=(const TCitedByBatch &) = delete;

    // The lists of the thread's batch, if any, take its citations now.
    static void Flush();

    // A citation given a source, or a citation to be freed (no source).
    using TRecorded = std::vector<std::pair<TSource *, TSourceCit *>>;
    // On the reading thread, in file order: what linking kept, as if its citations
    // had been given their sources and freed here.
    static void Replay(const TRecorded &recorded);
    // Replay of recordings that free no citation, cut by source into parts that may
    // run on different threads: part of parts takes the citations of its sources
    // (those of SourcePart), each recording in file order. No batch may hold
    // citations meanwhile (Flush before).
    static void ReplayPart(const TRecorded &recorded, size_t part, size_t parts);
    static size_t SourcePart(const TSource *source, size_t parts);

private:
    friend class TSourceCit;
    void add(TSource *source, TSourceCit *cit);
    void flush();

    bool active; // the thread's batch; one made within it adds nothing
    std::vector<std::pair<TSource *, TSourceCit *>> pending;
    // Per source met since the last flush: its list's size then and the citations
    // added since, so that each citation knows its place at once.
    QHash<const TSource *, std::pair<qsizetype, qsizetype>> places;
};

// Import links of a citation; exists only while a file is read.
struct TSourceCitXREF {
    TSourceCitXREF() = default;
    ~TSourceCitXREF();
    TSourceCitXREF(const TSourceCitXREF &) = delete;
    TSourceCitXREF &operator=(const TSourceCitXREF &) = delete;

    std::unique_ptr<THashList> HASHnotes;
    std::unique_ptr<THashList> HASHmultimedias;
    TStringHashTableEntry *HASHsource = nullptr;
};

enum TSourceCitRole : quint8 { scrOther, scrCHIL, scrHUSB, scrWIFE, scrMOTH, scrFATH, scrSPOU };

ZOLT_COUNTED_NAME(TSourceCit)

// Belongs to the record, name or note that holds it.
class TSourceCit : public TRecordWithMMandNotes,
                   public TInfoObject,
                   private zolt::TInstanceCounter<zolt::counted_name::TSourceCit>
{
public:
    explicit TSourceCit(TFamTree *tree = CurrentTree()) : TRecordWithMMandNotes(tree) {}
    ~TSourceCit() override;

    TSource *source() const { return FSource; }
    void SetSource(TSource *ASource);

    // A new citation of the same source with the same page, text, quality, event,
    // role and recording date; notes, media and reference numbers stay here.
    TSourceCit *Clone() const;

    // Source name and page, else the first quoted line; cut to width when
    // textWidth is given, with " ..." where something was left out.
    QString shorttext(const TTextWidth &textWidth = {}, int width = 0) const;

    // Import links.
    void XREFprepare();
    // The source (a new empty one when the file named none), notes and media; then
    // the import links are released. With linking, the citation is not put in its
    // source's list but in linking's cited, and a source made goes to linking's made.
    void XRef(TRecord *parentrec, TLinking *linking = nullptr);
    void XREFdone();

    // Info interface. The caller owns the schema. INDEX is the holder's to answer.
    static TParserObjects *getProperties();
    // A quoted head answers the text between the quotes; no expressions here.
    QString GetInfo(const QString &Info, TRepList *parentlist = nullptr) override;
    // PAGE, ABBR and TITLE (the last two of the source, made when missing); other
    // paths are ignored. Does not mark the tree modified.
    void SetInfo(const QString &Info, const QString &value);

    // Rarely given: they share one block that the first of them makes.
    const TDate &recordingdate() const;
    TDate &RecordingDateToFill();
    // The role for scrOther.
    const QString &rolestring() const;
    void SetRolestring(const QString &text);
    // The web address of the cited record.
    const QString &link() const;
    void SetLink(const QString &text);

    QString page;
    QStringList Text;
    int Quality = 0;
    // Whether a quality was given: 0 is also "unreliable evidence".
    bool QualityGiven = false;
    TEventCode eventcode = evNONE;
    TSourceCitRole role = scrOther;
    bool roleBare = false;                // rolestring was read without its parentheses
    bool belowPlace = false;              // cites the event's place: written below it
    std::unique_ptr<TSourceCitXREF> xrec; // only while a file is read

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
    int InfoCount(const TInfoPath &path) override;

private:
    friend class TSource; // leaves its citations without source when freed
    friend class TCitedByBatch;
    struct TRareParts {
        TDate recordingdate;
        QString rolestring;
        QString link;
    };
    TRareParts &rareParts();

    std::unique_ptr<TRareParts> rare;
    TSource *FSource = nullptr;
    qsizetype FCitedAt = -1; // the place in FSource->citedBy
};

// Number of live citations.
inline int LiveSourceCitCount()
{
    return zolt::TInstanceCounter<zolt::counted_name::TSourceCit>::live();
}

// Drops the last characters of text until text + ellipsis fits width.
QString CutToWidth(QString text, QString ellipsis, const TTextWidth &textWidth, int width);

// Operations of the source list classes.

// Makes the id trie when missing and enters every source that is being imported
// under its id.
void HashSources(TSources &sources);
// The first source holding the UID of the hex text (32 digits and 4 of checksum).
TSource *SourceByHexUID(const TSources &sources, const QByteArray &hexuid);
// Removes and frees each citation that repeats an earlier one (hands it to linking's
// cited, when given, to be freed there). Citations with different notes or media are
// kept, so that none of those is lost.
void CleanUpSourceCits(TSourceCits &cits, TLinking *linking = nullptr);
// By the UI names of the codes; the same code by the year of the time range.
void SortSourceEventsByEvent(TSourceEvents &events);
// By place name, then as SortSourceEventsByEvent.
void SortSourceEventsByLocationEventDate(TSourceEvents &events);

// The names SOURCES and NOTES (only with allowarrays), PICTURE and PICTURES (only
// with allowarrays) that the schemas of persons, families and events end with.
void AddSourcesNotesPictures(TParserObjects *v, bool allowarrays);
