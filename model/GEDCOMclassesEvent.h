#pragma once

// Events and attributes of persons and families, and their attendees.

#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesInfo.h"
#include "model/GEDCOMclassesRecord.h"

#include <QStringList>

class TAge;
class TIndividual;
class TParserObjects;
class THashList;
class TRenderContents;
class TGraphOutput;


enum TWitnessCode : quint8 { wiNone, wiOther, wiGodParent, wiMarriageWitness };

struct TPlace {
    QString name;
};

// One attendee of an event. Its witness event sits in the attendee's own events
// and points back to the attended event.
class TWitnessRecord : public TInfoObject
{
public:
    // "<NEWLINE>", a quoted literal (no expressions here), PERSON.rest (the attendee
    // answers the rest) and ROLE.
    QString GetInfo(const QString &Info, TRepList *parentlist = nullptr) override;
    // Every path is one value.
    int GetInfoCount(const QString &Info) override;
    // The role text: witnesstype, godfather or godmother by the attendee's sex, or
    // marriage witness.
    QString RoleText() const;

    TIndividual *indi = nullptr;
    TEvent *witnessevent = nullptr;
    TRecord *witnessedrec = nullptr; // owner of the attended event
    TWitnessCode code = wiNone;
    QString witnesstype; // the role text for wiOther
};

// Import links of an event (model/GEDCOMclassesImport.h); exists only while a file is
// read. Owns its lists, not the records they name.
struct TEventXREF {
    TEventXREF() = default;
    ~TEventXREF();
    TEventXREF(const TEventXREF &) = delete;
    TEventXREF &operator=(const TEventXREF &) = delete;

    std::unique_ptr<THashList> HASHnotes;
    std::unique_ptr<THashList> HASHmultimedias;
    std::unique_ptr<THashList> HASHwitnesses; // attendees (person ids)
    QByteArray IDlocation;                    // id of a place record the event names
    // The line that gave it as a pointer: 1 the place line ("PLAC @P1@"), 2 a link
    // below it or the event ("_LOC @L1@"); 0 for another form.
    quint8 IDlocationLine = 0;
    double GEDlatitude = -1000;               // -1000: not given
    double GEDlongitude = -1000;
    QString GEDpostcode;
    QStringList GEDwitnessfunc; // the role text of each attendee, at its position
};

// A text that most objects leave empty, in the room of one pointer: the value is
// made on the first assignment of a non-empty text. Reads as a const T&.
template <class T> class TRareText
{
public:
    TRareText() = default;
    TRareText(const TRareText &other) : p(other.p ? new T(*other.p) : nullptr) {}
    TRareText &operator=(const TRareText &other)
    {
        if (this != &other) *this = other.value();
        return *this;
    }
    ~TRareText() { delete p; }

    template <class U> TRareText &operator=(U &&text)
    {
        if (p)
            *p = std::forward<U>(text);
        else if (T made(std::forward<U>(text)); !made.isEmpty())
            p = new T(std::move(made));
        return *this;
    }
    template <class U> TRareText &operator+=(const U &text)
    {
        if (!p) p = new T;
        *p += text;
        return *this;
    }

    const T &value() const { return p ? *p : empty(); }
    operator const T &() const { return value(); }
    operator QStringView() const
        requires std::is_same_v<T, QString>
    {
        return value();
    }
    bool isEmpty() const { return !p || p->isEmpty(); }
    qsizetype size() const { return p ? p->size() : 0; }

    friend bool operator==(const TRareText &a, const TRareText &b) { return a.value() == b.value(); }
    template <class U> friend bool operator==(const TRareText &a, const U &b) { return a.value() == b; }

private:
    static const T &empty()
    {
        static const T none;
        return none;
    }
    T *p = nullptr;
};

class TEvent;
class TRecord;
// Makes the box of an event of a person or family in an output. Output generation
// installs it.
using TEventRepFactory = TRep *(*)(TEvent *event, TRecord *belongsto, TRenderContents *contents,
                                   TGraphOutput *parentoutput, TRepList *parentlist,
                                   TGraphOutput *indexedoutput);
void SetEventRepFactory(TEventRepFactory factory);

ZOLT_COUNTED_NAME(TEvent)

class TEvent : public TRecordWithMMandNotesAndSources,
               public TInfoObject,
               private zolt::TInstanceCounter<zolt::counted_name::TEvent>
{
public:
    explicit TEvent(TFamTree *tree = CurrentTree()) : TRecordWithMMandNotesAndSources(tree) {}
    // Made while records link on several threads, with the linking's creation stamp.
    TEvent(TFamTree *tree, double creation) : TRecordWithMMandNotesAndSources(tree, creation) {}
    // Frees the attendees with their witness events; a witness event takes its
    // attendee record out of the attended event.
    ~TEvent() override;

    // A witness event is never empty, nor is an event the file only stated to have
    // taken place; agency, ages and restriction do not count.
    bool Empty() override;

    TDate *date() { return &FDate; }
    const TDate *date() const { return &FDate; }
    const QString &Agency() const { return rare ? rare->agency.value() : emptyText(); }
    void SetAgency(const QString &text);
    const QString &Cause() const { return rare ? rare->cause.value() : emptyText(); }
    void SetCause(const QString &text);

    // The list of attendee records, made when missing.
    TWitnesses &AttendantsAlloc();
    int AttendantsCount() const { return attendants() ? attendants()->Count() : 0; }
    // For a witness event: its attendee record in the attended event.
    TWitnessRecord *FindWitnessRec() const;

    // "date: name: type in place"; for a witness event the attended event's date and
    // the role with the attended event's owner.
    QString GetDescription() const;
    QString Description() const { return GetDescription(); }
    // For a witness event: the role ("Godfather Witness of ") and the owner's name.
    QString GetWitnessedDescription() const;

    // A new box of this event of belongsto in an output; nil until output generation
    // installed its factory. The box is in no list yet.
    TRep *createRep(TRecord *belongsto, TRenderContents *contents, TGraphOutput *parentoutput,
                    TRepList *parentlist, TGraphOutput *indexedoutput);

    // Import links.
    void XREFprepare();
    // Marks the event as read from a file without making its import links yet; the
    // first XREFprepare makes them. Most events of a large file never need any.
    void XREFprepareLazily();
    void XREFdone();
    // After the whole file is read, from the owner's XRef: citations, notes, media,
    // attendees, the place record and the parts of a physical description. What it
    // changes in other records goes to linking, when given.
    void XRef(TRecord *parentrec, TLinking *linking = nullptr);

    // Info interface. The schema of events of the codes in eventcodes; INDI (the
    // person, with the person event sets) only with hasIndiPointer; arrays only with
    // allowarrays; the attendee as a whole person only with allowattendants. The
    // caller owns the schema.
    static TParserObjects *getProperties(const TEventCodeSet &eventcodes, bool hasIndiPointer,
                                         const TEventCodeSet &indievents_single,
                                         const TEventCodeSet &indievents_multiple, bool allowarrays,
                                         bool allowattendants);
    QString GetInfo(const QString &Info, TRepList *parentlist = nullptr) override;
    // parentobject is the record whose event is read; a person gives CALCAGE its
    // birth (or christening). For a witness event the date names and LOCATION read
    // the attended event.
    QString GetInfoX(const QString &Info, TRepList *parentlist, TRecord *parentobject);
    // DATE, DAY, MONTH, YEAR, AGE.YEARS/MONTHS/DAYS, LOCATION, NAME, AGENCY, CAUSE,
    // NOTES[n or ADD].rest, SOURCES[n or ADD].rest. A change marks the changed record
    // and the tree modified; a number that does not fit its part is refused with a log
    // line. Other paths are ignored.
    void SetInfo(const QString &Info, const QString &value);

    // Rarely given parts: the ages, the address, the attendees, the attended event, the
    // import links, the temple, agency, cause and detail. Most events have none of them,
    // so they share one block that the first of them makes. The ages and the address
    // are owned.
    TAge *Age() const { return rare && rare->ages ? rare->ages->Age.get() : nullptr; }
    TAge *HusbAge() const { return rare && rare->ages ? rare->ages->HusbAge.get() : nullptr; }
    TAge *WifeAge() const { return rare && rare->ages ? rare->ages->WifeAge.get() : nullptr; }
    // These take ownership and free the age they replace; nullptr clears.
    void SetAge(TAge *age);
    void SetHusbAge(TAge *age);
    void SetWifeAge(TAge *age);
    TAddress *address() const { return rare ? rare->address.get() : nullptr; }
    // Takes ownership and frees the address it replaces; nullptr clears.
    void SetAddress(TAddress *addr);
    // The attendee records, owned with their witness events; nullptr when there are none
    // yet (AttendantsAlloc makes the list).
    TWitnesses *attendants() const { return rare ? rare->attendants.get() : nullptr; }
    // For a witness event: the attended event.
    TEvent *witnessed() const { return rare ? rare->witnessed : nullptr; }
    void SetWitnessed(TEvent *event);
    // The import links while a file is read (see XREFprepare); nullptr otherwise.
    TEventXREF *xrec() const;
    const QByteArray &temple() const { return rare ? rare->temple.value() : emptyBytes(); }
    void SetTemple(const QByteArray &code);
    // The second text a file gave beside eventtype: the TYPE of an attribute whose
    // value is eventtype, or the value of an event line whose TYPE is eventtype
    // ("1 EVEN White / 2 TYPE Race").
    const QString &detail() const { return rare ? rare->detail.value() : emptyText(); }
    void SetDetail(const QString &text);
    // As SetAgency and SetCause, without marking the tree modified (a file read).
    void SetAgencyQuietly(const QString &text);
    void SetCauseQuietly(const QString &text);
    // Appends in place: a cause given in many lines stays linear to read.
    void AppendCauseQuietly(QStringView text);

    // Small fields first: no padding between them.
    TDate FDate;
    TEventCode code = evNONE;
    TRestrictionNotice restriction = resNone;
    bool isprimary = false;
    bool export_tag = false;
    // The file said no more than that the event took place ("1 DEAT Y").
    bool happened = false;

private:
    // Read from a file and not linked yet, without import links of its own so far.
    bool importLinksLazy = false;

public:
    int entrynum = 0; // the event's place in the order of entry
    TPlace place;
    QString eventtype;

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
    int InfoCount(const TInfoPath &path) override;

private:
    // An address alone (a residence) is what most blocks hold: the block stays a few
    // pointers, with the ages and the texts each in the room of one.
    struct TAges {
        std::unique_ptr<TAge> Age;
        std::unique_ptr<TAge> HusbAge;
        std::unique_ptr<TAge> WifeAge;
    };
    struct TRareParts {
        TRareParts();
        ~TRareParts();
        std::unique_ptr<TAges> ages;
        std::unique_ptr<TAddress> address;
        std::unique_ptr<TWitnesses> attendants;
        TEvent *witnessed = nullptr;
        std::unique_ptr<TEventXREF> xrec;
        TRareText<QByteArray> temple;
        TRareText<QString> agency;
        TRareText<QString> cause;
        TRareText<QString> detail;
    };
    // The slot of one of the ages; nullptr clears it, and the ages' block goes with the last.
    void setAge(std::unique_ptr<TAge> TAges::*slot, TAge *age);
    TRareParts &rareParts();
    static const QString &emptyText();
    static const QByteArray &emptyBytes();

    std::unique_ptr<TRareParts> rare;

    QString infoValueX(const TInfoPath &path, TRepList *parentlist, TRecord *parentobject);
    // The event whose date and place the date names read and write: for a witness
    // event the attended one.
    TEvent *dateEvent();
};

// Number of live events.
inline int LiveEventCount()
{
    return zolt::TInstanceCounter<zolt::counted_name::TEvent>::live();
}

// When text holds both "<tag>" and a later "</tag>": the text between them, and the
// element (tags included) is cut out of text. Otherwise empty, and text stays.
QString CutTaggedElement(const QString &tag, QString &text);
