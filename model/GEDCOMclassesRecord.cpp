/*
 * Implements the layered base classes of the tree's records: reference numbers and UIDs first,
 * then notes, media, source citations and events. Each layer creates its list on first use, apart
 * from the event list, and treats a missing one as empty. Notes and media are shared, so a holder
 * only counts itself in their usage, while citations and events are owned and freed with the
 * record. Changes run through Touch, which stamps the record and marks the tree modified except
 * while a file is loading. After a read, the XRef methods resolve queued links, then events are
 * sorted before their primary flags are checked.
 */
#include "model/GEDCOMclassesRecord.h"

#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/SafeSort.h"
#include "platform/Clock.h"

#include <QCollator>
#include <algorithm>
#include <atomic>
#include <QUuid>
#include <cctype>
#include <vector>
#include <tuple>

// UIDs

void UIDToHex(const TGedUID &uid, char (&out)[UIDHexLength])
{
    // The 16 bytes give 32 digits, followed by two checksum bytes: a sums the bytes and b sums the
    // running values of a, both modulo 256. Bytes 1, 2 and then zeros end with a = 3 and b = 1 +
    // 15 * 3 = 46, so the tail is 032E. Swapping the first two bytes leaves a alone but makes b
    // 47, so b also reveals a changed order.
    static const char digits[] = "0123456789ABCDEF";
    quint8 a = 0, b = 0;
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = digits[uid[i] >> 4];
        out[2 * i + 1] = digits[uid[i] & 15];
        a = quint8(a + uid[i]);
        b = quint8(b + a);
    }
    out[32] = digits[a >> 4];
    out[33] = digits[a & 15];
    out[34] = digits[b >> 4];
    out[35] = digits[b & 15];
}

QByteArray UIDToHex(const TGedUID &uid)
{
    // The buffer has no terminating zero, so the length must be passed along.
    char out[UIDHexLength];
    UIDToHex(uid, out);
    return QByteArray(out, UIDHexLength);
}

// Gives 0 for a character that is no hex digit, so a caller that must tell it from '0' has to test
// the character first, as HexToUID does.
int HexDigitToValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Skips everything but hex digits, so braces and hyphens do no harm, and stops after 32 digits,
// which leaves the checksum digits of UIDToHex unread. Short input leaves the remaining bytes
// zero, and an odd last digit is dropped: "1A-2B3" gives 1A, 2B and then zeros.
TGedUID HexToUID(const QByteArray &text)
{
    TGedUID uid{};
    int digits[32];
    int n = 0;
    for (char c : text) {
        if (n == 32) break;
        // The cast matters because isxdigit is undefined for negative values, which a signed char
        // above 127 would give.
        if (std::isxdigit(static_cast<unsigned char>(c))) digits[n++] = HexDigitToValue(c);
    }
    for (int i = 0; i + 1 < n; i += 2)
        uid[i / 2] = quint8(digits[i] * 16 + digits[i + 1]);
    return uid;
}

// TRecord

TRecord::TRecord(TFamTree *tree) : FTree(tree)
{
    // Loading is no change by the user: the record takes the common stamp of the read, gets no
    // modification time here, and the tree is not marked.
    if (tree && tree->isloading) {
        // Touch does nothing while a file is read.
        FCreation = RecordBuildingAhead ? RecordBuildingAhead->stamp : tree->LoadingStamp();
        return;
    }
    FCreation = zolt::Clock::now();
    if (tree) {
        FModification = FCreation;
        tree->MarkModified();
    }
}

TRecord::~TRecord()
{
    // Freeing a record changes its tree. This runs after the derived destructors, so FTree must
    // still be valid here or be null.
    Touch();
}

TKeptLines &TRecord::KeptLinesToFill()
{
    if (!FKeptLines) FKeptLines = std::make_unique<TKeptLines>();
    return *FKeptLines;
}

// Counterpart of KeptLinesToFill, for use once lines were taken out. A reference obtained there is
// dead after the reset.
void TRecord::FreeKeptLinesWhenEmpty()
{
    if (FKeptLines && FKeptLines->isEmpty()) FKeptLines.reset();
}

// Only reference numbers count at this level; each derived class adds its own lists and asks its
// base first.
bool TRecord::Empty()
{
    return !FReferenceNumbers || FReferenceNumbers->isEmpty();
}

void TRecord::Touch()
{
    if (!FTree || FTree->isloading) return;
    FModification = zolt::Clock::now();
    FTree->MarkModified();
}

// Creates the list, so it is for writing. Readers test FReferenceNumbers themselves and leave a
// record without numbers as small as it was.
TReferenceNumbers &TRecord::referenceNumbers()
{
    if (!FReferenceNumbers) FReferenceNumbers = std::make_unique<TReferenceNumbers>();
    return *FReferenceNumbers;
}

TReferenceNumber *TRecord::GetReferenceNumberObj(TReferenceNumberClass refclass) const
{
    return nthOfClass(refclass, 0);
}

QString TRecord::GetReferenceNumber(TReferenceNumberClass refclass) const
{
    const TReferenceNumber *r = nthOfClass(refclass, 0);
    return r ? r->refnumber : QString();
}

int TRecord::ReferenceNumberClassCount(TReferenceNumberClass aclass) const
{
    if (!FReferenceNumbers) return 0;
    int n = 0;
    for (const TReferenceNumber *r : *FReferenceNumbers)
        if (r->refclass == aclass) ++n;
    return n;
}

// Counts from 0 among the entries of one class. The countdown runs only on a match: in REFN, UID,
// REFN with i = 1, the first REFN lowers i to 0, the UID is passed over and the last entry is
// returned.
TReferenceNumber *TRecord::nthOfClass(TReferenceNumberClass refclass, int i) const
{
    if (!FReferenceNumbers || i < 0) return nullptr;
    for (TReferenceNumber *r : *FReferenceNumbers)
        if (r->refclass == refclass && i-- == 0) return r;
    return nullptr;
}

void TRecord::SetReferenceNumber(TReferenceNumberClass refclass, const QString &val)
{
    // UIDs come only from AddUID, AddUIDHex and CreateUID.
    if (refclass == rnUID) return;
    Touch();
    // A record may hold several user reference numbers, so each call adds one; for the other
    // classes the first existing number is overwritten.
    if (refclass == rnREFN) {
        referenceNumbers().append(new TUserReferenceNumber(val, QString()));
        return;
    }
    if (TReferenceNumber *r = nthOfClass(refclass, 0))
        r->refnumber = val;
    else
        referenceNumbers().append(new TReferenceNumber(refclass, val));
}

void TRecord::AddUserReferenceNumber(const QString &val, const QString &reftype)
{
    Touch();
    referenceNumbers().append(new TUserReferenceNumber(val, reftype));
}

void TRecord::SetLastUserReferenceNumberType(const QString &val)
{
    // The type goes to the entry added last, so this has to follow directly after the number it
    // belongs to. If another class was appended in between, the call does nothing. The cast relies
    // on rnREFN entries being made as TUserReferenceNumber.
    if (!FReferenceNumbers || FReferenceNumbers->isEmpty()) return;
    if (FReferenceNumbers->last()->refclass != rnREFN) return;
    static_cast<TUserReferenceNumber *>(FReferenceNumbers->last())->reftype = val;
    Touch();
}

QString TRecord::UserReferenceNumber(int i) const
{
    const TReferenceNumber *r = nthOfClass(rnREFN, i);
    return r ? r->refnumber : QString();
}

QString TRecord::UserReferenceType(int i) const
{
    const TReferenceNumber *r = nthOfClass(rnREFN, i);
    return r ? static_cast<const TUserReferenceNumber *>(r)->reftype : QString();
}

void TRecord::RemoveDuplicateUserReferenceNumbers()
{
    // Asked of every record and event a read links: most hold one number (a UID) or
    // none, and their numbers are not looked at.
    if (!FReferenceNumbers || FReferenceNumbers->size() < 2 || ReferenceNumberClassCount(rnREFN) < 2)
        return;
    // The comparison ignores case, so type "Card" with number "a1" and type "card" with number
    // "A1" are one entry, and the first of them stays.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Keys of the kept entries; the lists are short, so a linear search serves.
    QStringList kept;
    // One flag per position: entries of other classes keep their true and survive.
    QList<bool> keep(FReferenceNumbers->size(), true);
    for (qsizetype i = 0; i < FReferenceNumbers->size(); ++i) {
        const TReferenceNumber *r = FReferenceNumbers->at(i);
        if (r->refclass != rnREFN) continue;
        // The tab keeps type and number apart: without it, type "A" with number "12" would equal
        // type "A1" with number "2".
        const QString key =
            static_cast<const TUserReferenceNumber *>(r)->reftype + u'\t' + r->refnumber;
        bool seen = false;
        for (const QString &k : std::as_const(kept))
            if (collator.compare(k, key) == 0) {
                seen = true;
                break;
            }
        if (seen)
            keep[i] = false;
        else
            kept.append(key);
    }
    // Going from the back keeps the lower indexes in step with the flags while entries are taken
    // out.
    for (qsizetype i = FReferenceNumbers->size() - 1; i >= 0; --i)
        if (!keep[i]) delete FReferenceNumbers->takeAt(i);
}

// An index without a UID gives sixteen zero bytes, which look like a value; GetUIDHex therefore
// checks the range and returns an empty text instead.
TGedUID TRecord::GetUID(int i) const
{
    const TReferenceNumber *r = nthOfClass(rnUID, i);
    return r ? static_cast<const TUIDReferenceNumber *>(r)->UID : TGedUID{};
}

bool TRecord::HasUID(const TGedUID &AGedUid) const
{
    if (!FReferenceNumbers) return false;
    for (const TReferenceNumber *r : *FReferenceNumbers)
        if (r->refclass == rnUID && static_cast<const TUIDReferenceNumber *>(r)->UID == AGedUid)
            return true;
    return false;
}

// A UID the record already has is not added again. Adding one leaves the modification time as it
// is.
void TRecord::AddUID(const TGedUID &AGedUid)
{
    if (!HasUID(AGedUid)) referenceNumbers().append(new TUIDReferenceNumber(AGedUid));
}

void TRecord::AddUIDHex(const QByteArray &AHexUid)
{
    if (!AHexUid.isEmpty()) AddUID(HexToUID(AHexUid));
}

void TRecord::CreateUID()
{
    // The GUID's storage layout: the three leading fields least significant byte first.
    const QUuid g = QUuid::createUuid();
    // Shifting out the low byte first gives the same bytes on every platform: a data1 of
    // 0x12345678 is stored as 78 56 34 12. The last eight bytes are copied in their order.
    TGedUID uid{};
    for (int i = 0; i < 4; ++i)
        uid[i] = quint8(g.data1 >> (8 * i));
    uid[4] = quint8(g.data2);
    uid[5] = quint8(g.data2 >> 8);
    uid[6] = quint8(g.data3);
    uid[7] = quint8(g.data3 >> 8);
    for (int i = 0; i < 8; ++i)
        uid[8 + i] = g.data4[i];
    referenceNumbers().append(new TUIDReferenceNumber(uid));
}

QByteArray TRecord::GetUIDHex(int i) const
{
    if (i < 0 || i >= UIDCount()) return {};
    return UIDToHex(GetUID(i));
}

// Makes a UID only when there is none, so repeated calls return the same one.
QByteArray TRecord::NeedUIDHex()
{
    if (UIDCount() == 0) CreateUID();
    return GetUIDHex(0);
}

// TRecordWithNotes

TRecordWithNotes::~TRecordWithNotes()
{
    // Notes belong to the tree, so only the count goes down. They must still be alive here, which
    // means a note has to be dropped from its holders before it is freed.
    if (FNotes) {
        for (qsizetype i = FNotes->size() - 1; i >= 0; --i)
            --FNotes->at(i)->data.usage;
    }
}

bool TRecordWithNotes::Empty()
{
    return TRecord::Empty() && NotesCount() == 0;
}

void TRecordWithNotes::AddNote(TNote *n)
{
    if (!n) return;
    // The lookup refuses a note the list already holds, so one holder counts only once in usage.
    // Relaxed order is enough because only the total matters. The plain decrements in the other
    // methods must not run at the same time as this.
    if (!FNotes) FNotes = std::make_unique<TLinkList<TNotes, TNote>>();
    // Linking after a read counts a shared note's holders on several threads.
    if (FNotes->lookup.appendNew(*FNotes, n))
        std::atomic_ref(n->data.usage).fetch_add(1, std::memory_order_relaxed);
    Touch();
}

void TRecordWithNotes::DropNote(TNote *n)
{
    if (!n || !FNotes) return;
    // The lookup describes the list as it was, so it is forgotten whenever entries leave or are
    // exchanged; otherwise HasNote and AddNote could answer from old contents.
    FNotes->lookup.forget();
    for (qsizetype i = FNotes->size() - 1; i >= 0; --i)
        if (FNotes->at(i) == n) {
            FNotes->removeAt(i);
            --n->data.usage;
            Touch();
        }
}

void TRecordWithNotes::DropNotes(const QSet<const TNote *> &notes)
{
    if (!FNotes || notes.isEmpty()) return;
    // Closes the gaps in one pass and keeps the order. Dropping B and D from A, B, C, D writes A
    // to 0 and C to 1, then cuts the list to 2. As kept is at most i, no unread entry is
    // overwritten.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < FNotes->size(); ++i) {
        TNote *n = FNotes->at(i);
        if (notes.contains(n))
            --n->data.usage;
        else
            (*FNotes)[kept++] = n;
    }
    // Nothing was dropped, so the record is not touched and the lookup remains valid.
    if (kept == FNotes->size()) return;
    FNotes->resize(kept);
    FNotes->lookup.forget();
    Touch();
}

// Puts the new note at the place of the first match, so the order stays. The usage of from is not
// lowered and the record is not touched here; both are left to the caller.
void TRecordWithNotes::ReplaceNote(TNote *from, TNote *to)
{
    if (!FNotes || !to) return;
    const qsizetype at = FNotes->indexOf(from);
    if (at < 0) return;
    (*FNotes)[at] = to;
    ++to->data.usage;
    FNotes->lookup.forget();
}

// Each pair holds an index into the old list and the note to go before it, sorted by rising index.
// With A, B, C and the pairs (1, X), (3, Y) the result is A, X, B, C, Y; an index beyond the end
// appends. Usage counts are not raised here.
void TRecordWithNotes::InsertNotes(const QList<std::pair<int, TNote *>> &notes)
{
    if (notes.isEmpty()) return;
    if (!FNotes) FNotes = std::make_unique<TLinkList<TNotes, TNote>>();
    TNotes &list = *FNotes;
    QList<TNote *> merged;
    merged.reserve(list.size() + notes.size());
    qsizetype at = 0;
    for (const auto &[before, note] : notes) {
        for (; at < list.size() && at < before; ++at)
            merged.append(list.at(at));
        merged.append(note);
    }
    for (; at < list.size(); ++at)
        merged.append(list.at(at));
    // The assignment goes through the base class, so only the pointers are replaced and the lookup
    // has to be reset separately.
    static_cast<QList<TNote *> &>(list) = std::move(merged);
    FNotes->lookup.forget();
    Touch();
}

int TRecordWithNotes::NotesCount() const
{
    return FNotes ? FNotes->Count() : 0;
}

TNote *TRecordWithNotes::Note(int i) const
{
    return FNotes ? FNotes->GetItem(i) : nullptr;
}

bool TRecordWithNotes::HasNote(const TNote *n) const
{
    return FNotes && FNotes->lookup.contains(*FNotes, n);
}

// Compares the lines of text, so a different note with equal wording counts, whereas HasNote asks
// for the very same object.
bool TRecordWithNotes::HasIdenticalNote(const TNote *n) const
{
    if (!n || !FNotes) return false;
    for (const TNote *own : *FNotes)
        if (own->Text == n->Text) return true;
    return false;
}

QList<TNoteListLine> TRecordWithNotes::NotesList(const QString &prefix, const TTextWidth &textWidth,
                                                 int width)
{
    QList<TNoteListLine> lines;
    if (!FNotes) return lines;
    QString p = prefix.trimmed();
    if (!p.isEmpty()) p += u' ';
    // This sorts the record's own list, so the order seen through Note(i) changes too.
    FNotes->SortAlpha();
    // What the prefix and a reserve of 15 leave of the width: 300 with a prefix of 40 leaves 245.
    // Without a measuring function the room is 0.
    const int room = textWidth ? width - textWidth(p) - 15 : 0;
    lines.reserve(FNotes->size());
    for (TNote *n : std::as_const(*FNotes))
        lines.append({p + n->shorttext(textWidth, room), {this, n}});
    return lines;
}

// TRecordWithMMandNotes

TRecordWithMMandNotes::~TRecordWithMMandNotes()
{
    // Media are shared like notes: the holder takes back its count and frees nothing.
    if (Fmedia) {
        for (qsizetype i = Fmedia->size() - 1; i >= 0; --i)
            --Fmedia->at(i)->usage;
    }
}

bool TRecordWithMMandNotes::Empty()
{
    return TRecordWithNotes::Empty() && MediaCount() == 0;
}

void TRecordWithMMandNotes::AddMedium(TMultimedia *m)
{
    if (!m) return;
    if (!Fmedia) Fmedia = std::make_unique<TMultimedias>();
    // A medium already held must not be counted twice, or its usage could not return to zero when
    // this holder goes.
    if (Fmedia->contains(m)) return;
    Fmedia->append(m);
    Touch();
    std::atomic_ref(m->usage).fetch_add(1, std::memory_order_relaxed); // see AddNote
}

void TRecordWithMMandNotes::DropMedium(TMultimedia *m)
{
    if (!m || !Fmedia) return;
    for (qsizetype i = Fmedia->size() - 1; i >= 0; --i)
        if (Fmedia->at(i) == m) {
            Fmedia->removeAt(i);
            --m->usage;
            Touch();
        }
}

// Media keep the order they were given, and this is how two of them change places. If either index
// is out of range, nothing happens.
void TRecordWithMMandNotes::ExchangeMedia(int index1, int index2)
{
    if (!Fmedia || index1 < 0 || index2 < 0 || index1 >= Fmedia->size() || index2 >= Fmedia->size())
        return;
    Fmedia->swapItemsAt(index1, index2);
    Touch();
}

int TRecordWithMMandNotes::MediaCount() const
{
    return Fmedia ? Fmedia->Count() : 0;
}

TMultimedia *TRecordWithMMandNotes::Medium(int i) const
{
    return Fmedia ? Fmedia->GetItem(i) : nullptr;
}

bool TRecordWithMMandNotes::HasMedium(const TMultimedia *m) const
{
    return Fmedia && Fmedia->contains(m);
}

// Another medium object with the same format, title and file name counts as identical; HasMedium
// compares pointers.
bool TRecordWithMMandNotes::HasIdenticalMedium(const TMultimedia *m) const
{
    if (!m || !Fmedia) return false;
    for (const TMultimedia *own : *Fmedia)
        if (own->format == m->format && own->title == m->title && own->filename == m->filename)
            return true;
    return false;
}

// Counts from 0 among the pictures only, so the index differs from that of Medium: if the first
// medium is no picture and the second is, Picture(0) is Medium(1).
TMultimedia *TRecordWithMMandNotes::Picture(int i) const
{
    if (!Fmedia || i < 0) return nullptr;
    for (TMultimedia *m : *Fmedia)
        if (m->IsPicture() && i-- == 0) return m;
    return nullptr;
}

int TRecordWithMMandNotes::PictureCount() const
{
    if (!Fmedia) return 0;
    int n = 0;
    for (const TMultimedia *m : *Fmedia)
        if (m->IsPicture()) ++n;
    return n;
}

QList<TMediaListLine> TRecordWithMMandNotes::MediaList(const QString &prefix) const
{
    QList<TMediaListLine> lines;
    if (!Fmedia) return lines;
    const QString p = prefix.trimmed() + u' ';
    lines.reserve(Fmedia->size());
    for (TMultimedia *m : *Fmedia)
        lines.append({p + m->title, {const_cast<TRecordWithMMandNotes *>(this), m}});
    return lines;
}

// TRecordWithMMandNotesAndSources

TRecordWithMMandNotesAndSources::~TRecordWithMMandNotesAndSources()
{
    // Citations are owned. Each leaves the list before it is freed, so the list holds no dead
    // pointer while a destructor runs.
    if (FSourceCits) {
        while (!FSourceCits->isEmpty())
            delete FSourceCits->takeLast();
    }
}

bool TRecordWithMMandNotesAndSources::Empty()
{
    return TRecordWithMMandNotes::Empty() && SourceCitsCount() == 0;
}

void TRecordWithMMandNotesAndSources::XRefSourceCits(TRecord *parentrec, TLinking *linking)
{
    if (!FSourceCits) return;
    // The count is asked anew in each round, and the list is tested once more below, so the loop
    // bears a list that shrinks while a citation is resolved.
    for (int i = 0; i < SourceCitsCount(); ++i)
        SourceCit(i)->XRef(parentrec, linking);
    if (FSourceCits) {
        CleanUpSourceCits(*FSourceCits, linking);
        FSourceCits->lookup.forget();
    }
}

void TRecordWithMMandNotesAndSources::OrderSourceCits(
    const std::function<int(const TSourceCit *)> &rank)
{
    if (!FSourceCits || FSourceCits->size() < 2) return;
    // The rank is asked once per citation, before sorting, not at each comparison. The stable sort
    // keeps equal ranks in their order: ranks 2, 1, 2 give second, first, third. The same
    // citations remain, so the lookup needs no reset.
    std::vector<std::pair<int, TSourceCit *>> ranked;
    ranked.reserve(size_t(FSourceCits->size()));
    for (TSourceCit *c : std::as_const(*FSourceCits))
        ranked.emplace_back(rank(c), c);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < FSourceCits->size(); ++i)
        (*FSourceCits)[i] = ranked[size_t(i)].second;
}

void TRecordWithMMandNotesAndSources::AddSourceCit(TSourceCit *s)
{
    if (!s) return;
    if (!FSourceCits) FSourceCits = std::make_unique<TLinkList<TSourceCits, TSourceCit>>();
    // The record owns the citation from here on. Refusing one it already holds matters, as a
    // second entry would be freed twice.
    if (!FSourceCits->lookup.appendNew(*FSourceCits, s)) return;
    Touch();
}

void TRecordWithMMandNotesAndSources::DropSourceCit(TSourceCit *s)
{
    // A citation of another holder is not ours to free.
    if (!s || !FSourceCits || !FSourceCits->RemoveItem(s)) return;
    FSourceCits->lookup.forget();
    delete s;
    Touch();
}

int TRecordWithMMandNotesAndSources::SourceCitsCount() const
{
    return FSourceCits ? FSourceCits->Count() : 0;
}

TSourceCit *TRecordWithMMandNotesAndSources::SourceCit(int i) const
{
    return FSourceCits ? FSourceCits->GetItem(i) : nullptr;
}

bool TRecordWithMMandNotesAndSources::HasSource(const TSource *s) const
{
    if (!FSourceCits) return false;
    // Asked with null, this finds a citation that has no source; HasAnySource passes over those.
    for (const TSourceCit *c : *FSourceCits)
        if (c->source() == s) return true;
    return false;
}

bool TRecordWithMMandNotesAndSources::HasAnySource(const TSources *list) const
{
    if (!FSourceCits || !list) return false;
    for (const TSourceCit *c : *FSourceCits)
        if (c->source() && list->contains(c->source())) return true;
    return false;
}

QList<TSourceCitListLine>
TRecordWithMMandNotesAndSources::SourceCitList(const QString &prefix, const TTextWidth &textWidth,
                                               int width)
{
    QList<TSourceCitListLine> lines;
    if (!FSourceCits) return lines;
    QString p;
    if (!prefix.isEmpty()) p = prefix.trimmed() + u' ';
    // As in NotesList, the stored order itself changes, and the room is the width less the prefix
    // and 15.
    FSourceCits->SortAlpha();
    const int room = textWidth ? width - textWidth(p) - 15 : 0;
    lines.reserve(FSourceCits->size());
    for (TSourceCit *c : std::as_const(*FSourceCits))
        lines.append({p + c->shorttext(textWidth, room), {this, c}});
    return lines;
}

// TRecordWithEvents

TRecordWithEvents::~TRecordWithEvents()
{
    // An event's destructor may take a witness event out of this same list.
    while (!FEvents.isEmpty())
        delete FEvents.takeLast();
}

void TRecordWithEvents::XRefNotesMediaAndEvents(std::unique_ptr<THashList> &notes,
                                                std::unique_ptr<THashList> &media,
                                                TLinking *linking)
{
    AttachResolvedNotes(this, notes);
    notes.reset();
    AttachResolvedMedia(this, media);
    media.reset();
    if (FEvents.isEmpty()) return;

    // Resolving may add witness events elsewhere, never here: the events read are
    // walked by index, so that the list is not shared when it is sorted (no copy).
    for (qsizetype i = 0, n = FEvents.size(); i < n; ++i)
        FEvents.at(i)->XRef(this, linking);
    // Every event the file holds stays, also a bare "1 MARR" or a death known only by
    // an age: the file says that it happened.
    SortEventsByDate();
    // Has to follow the sorting: of several flagged events with one code the first in the list
    // keeps its flag, which is then the first in date order.
    Primarycheck();
}

void TRecordWithEvents::AddEvent(TEvent *ev)
{
    if (!ev) return;
    // The event goes to the end and is owned from here on; putting it in date order is left to
    // SortEventsByDate.
    FEvents.append(ev);
    Touch();
}

// Takes the event out without freeing it, so the caller owns it afterwards.
void TRecordWithEvents::RemoveEvent(TEvent *ev)
{
    const qsizetype i = ev ? FEvents.indexOf(ev) : -1;
    if (i < 0) return;
    FEvents.removeAt(i);
    Touch();
}

void TRecordWithEvents::Primarycheck()
{
    // One bit per code: every record is checked after a read, most with a few events.
    static_assert(EventCodeCount <= 64);
    // The first pass notes which codes occur, which occur twice, and which already have a flagged
    // event, and clears later flags. The second clears the flag of an event that is alone with its
    // code. Of two flagged births and one flagged death, only the first birth keeps its flag.
    // Codes from EventCodeCount on are left out, as their shift could exceed 64 bits.
    quint64 seen = 0;
    quint64 repeated = 0;
    quint64 flagged = 0;
    for (TEvent *ev : std::as_const(FEvents)) {
        if (ev->code >= EventCodeCount) continue;
        const quint64 bit = quint64(1) << ev->code;
        repeated |= seen & bit;
        seen |= bit;
        if (ev->isprimary) {
            if (flagged & bit)
                ev->isprimary = false;
            else
                flagged |= bit;
        }
    }
    for (TEvent *ev : std::as_const(FEvents))
        if (ev->code < EventCodeCount && !(repeated & (quint64(1) << ev->code))) ev->isprimary = false;
}

// Falls back to the first event of the code, so a single event needs no flag to be found.
TEvent *TRecordWithEvents::FindPrimary(TEventCode code) const
{
    TEvent *first = nullptr;
    for (TEvent *ev : FEvents) {
        if (ev->code != code) continue;
        if (ev->isprimary) return ev;
        if (!first) first = ev;
    }
    return first;
}

// User-defined events share the code evEVEN and are told apart by their type text, which must
// match exactly.
TEvent *TRecordWithEvents::FindPrimaryUserDefined(const QString &evtype) const
{
    TEvent *first = nullptr;
    for (TEvent *ev : FEvents) {
        if (ev->code != evEVEN || ev->eventtype != evtype) continue;
        if (ev->isprimary) return ev;
        if (!first) first = ev;
    }
    return first;
}

// Counts from 1, unlike nthOfClass, and treats anything lower as 1.
TEvent *TRecordWithEvents::FindNth(TEventCode code, int n) const
{
    if (n < 1) n = 1;
    for (TEvent *ev : FEvents)
        if (ev->code == code && --n == 0) return ev;
    return nullptr;
}

TDate *TRecordWithEvents::GetPrimaryDate(TEventCode code) const
{
    TEvent *ev = FindPrimary(code);
    return ev ? ev->date() : nullptr;
}

QString TRecordWithEvents::GetPrimaryDateStr(TEventCode code) const
{
    const TEvent *ev = FindPrimary(code);
    return ev ? ev->date()->Str() : QString();
}

QString TRecordWithEvents::GetPrimaryLocation(TEventCode code) const
{
    const TEvent *ev = FindPrimary(code);
    return ev ? ev->place.name : QString();
}

QString TRecordWithEvents::GetPrimaryEventType(TEventCode code) const
{
    const TEvent *ev = FindPrimary(code);
    return ev ? ev->eventtype : QString();
}

void TRecordWithEvents::dropWhenEmpty(TEvent *ev)
{
    // Called only when a setter emptied the event: an event that was empty already
    // (a bare "1 DEAT", the death known without date or place) stays as it came.
    if (!ev->Empty()) return;
    // The event must leave the list before it is freed. The setters call this last, as ev is dead
    // afterwards.
    RemoveEvent(ev);
    delete ev;
}

namespace
{

TEvent *newEvent(TRecordWithEvents *rec, TEventCode code)
{
    auto *ev = new TEvent(rec->Tree());
    ev->code = code;
    rec->AddEvent(ev);
    return ev;
}

} // namespace

void TRecordWithEvents::SetPrimaryLocation(TEventCode code, const QString &s)
{
    // A value of blanks alone counts as empty and thus clears the place. Clearing the place of an
    // event that does not exist creates none.
    const QString value = s.trimmed();
    TEvent *ev = FindPrimary(code);
    if (!value.isEmpty()) {
        if (!ev) ev = newEvent(this, code);
        if (ev->place.name != value) {
            ev->place.name = value;
            Touch();
        }
    } else if (ev) {
        // Only a place that was really there is cleared, so a bare event is not removed by setting
        // an empty place. An event that still holds other data survives in dropWhenEmpty.
        if (!ev->place.name.isEmpty()) {
            ev->place.name.clear();
            Touch();
            dropWhenEmpty(ev);
        }
    }
}

void TRecordWithEvents::SetPrimaryDateStr(TEventCode code, const QString &s)
{
    TEvent *ev = FindPrimary(code);
    if (!s.isEmpty()) {
        if (!ev) ev = newEvent(this, code);
        // The text is compared with the date as it is written out, so setting the same text again
        // marks nothing. The events are not sorted anew here.
        if (ev->date()->Str() != s) {
            ev->date()->SetStrQuietly(s);
            Touch();
        }
    } else if (ev) {
        if (!ev->date()->Str().isEmpty()) {
            ev->date()->SetStrQuietly(s);
            Touch();
            dropWhenEmpty(ev);
        }
    }
}

void TRecordWithEvents::SetPrimaryEventType(TEventCode code, const QString &s)
{
    TEvent *ev = FindPrimary(code);
    if (!s.isEmpty()) {
        if (!ev) ev = newEvent(this, code);
        if (ev->eventtype != s) {
            ev->eventtype = s;
            Touch();
        }
    } else if (ev) {
        if (!ev->eventtype.isEmpty()) {
            ev->eventtype.clear();
            Touch();
            dropWhenEmpty(ev);
        }
    }
}

// Adds an event only when the pair of code and type is not there yet, so repeated calls leave one.
void TRecordWithEvents::AddTypedEvent(TEventCode code, const QString &evtype)
{
    for (const TEvent *ev : std::as_const(FEvents))
        if (ev->code == code && ev->eventtype == evtype) return;
    auto *ev = new TEvent(Tree());
    ev->code = code;
    ev->eventtype = evtype;
    AddEvent(ev);
}

void TRecordWithEvents::RemoveTypedEvent(TEventCode code, const QString &evtype)
{
    // The matches are gathered first, because freeing one can take others out of FEvents and would
    // upset a running index.
    QList<TEvent *> doomed;
    for (qsizetype i = FEvents.size() - 1; i >= 0; --i)
        if (FEvents.at(i)->code == code && FEvents.at(i)->eventtype == evtype)
            doomed.append(FEvents.at(i));
    if (doomed.isEmpty()) return;
    for (TEvent *ev : std::as_const(doomed)) {
        // Freeing an attended event also frees its witness events, which may
        // have been ours; those are gone from the list by then.
        if (FEvents.RemoveItem(ev)) delete ev;
    }
    // A removal is a change like any other.
    Touch();
}

namespace
{

// A witness event stands at the date of the event it witnesses.
const TDate *sortDate(const TEvent *e)
{
    // The event's own date is used if it is no witness event or is not linked to the event it
    // witnesses.
    return (e->code == evWITN && e->witnessed()) ? e->witnessed()->date() : e->date();
}

} // namespace

// Decides by date, then by rank within a day, code and entry number; a later step counts only when
// the earlier ones tie. The sign gives the order, and 0 means equal in all four.
int CompareEventsByDate(const TEvent *a, const TEvent *b)
{
    if (a == b) return 0;
    if (const int r = CompareDatesStrictly(sortDate(a), sortDate(b))) return r;
    // Codes outside the table get 255, which also keeps them from reading past its end.
    const int ra = a->code < EventCodeCount ? EventSameDayRank[a->code] : 255;
    const int rb = b->code < EventCodeCount ? EventSameDayRank[b->code] : 255;
    if (ra != rb) return ra < rb ? -1 : 1;
    if (a->code != b->code) return a->code < b->code ? -1 : 1;
    if (a->entrynum != b->entrynum) return a->entrynum < b->entrynum ? -1 : 1;
    return 0;
}

void TRecordWithEvents::SortEventsByDate()
{
    // Events without a year among themselves by same-day rank, code and entry, each
    // before the first dated event that comes later by these.
    const auto key = [](const TEvent *e) {
        // The tuple compares rank, code and entry number in the same order as CompareEventsByDate
        // after the date, and the two must stay in step. An undated event of rank 5 among dated
        // ones of ranks 1, 7 and 3 goes before the one of rank 7, the first that is higher.
        return std::tuple(e->code < EventCodeCount ? int(EventSameDayRank[e->code]) : 255,
                          int(e->code), e->entrynum);
    };
    zolt::SortMergingUndated(
        FEvents, [](const TEvent *e) { const TDate *d = sortDate(e); return d && d->year != 0; },
        CompareEventsByDate, CompareEventsByDate,
        [&](const TEvent *undated, const TEvent *dated) { return key(undated) < key(dated); });
}
