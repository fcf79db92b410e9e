/*
 * Holds the behaviour of source records and of the citations that point at them. A citation keeps
 * a pointer to its source and its own position in that source's list of citations, and SetSource
 * keeps the two sides in step. While a batch is open on the thread, new list entries wait in it,
 * so code that reads or shrinks such a list flushes the batch first. After a read, XRef turns the
 * collected cross references into pointers; given a TLinking, it records what should join the
 * shared lists, and Replay or ReplayPart carries that out later. Output reaches the fields by name
 * through InfoValue and InfoCount, and CleanUpSourceCits thins out repeated citations.
 */
#include "model/GEDCOMclassesSource.h"

#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesText.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "model/SafeSort.h"
#include "model/StringHashTable.h"

#include <QHash>
#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{

// Heads shared by sources and citations: a marker answers itself, a quoted head the
// text between its quotes (these kinds evaluate no expressions).
bool answerCommonHead(const TInfoPath &path, QString &answer)
{
    if (path.IsNewline()) {
        answer = path.head;
        return true;
    }
    if (path.IsQuoted()) {
        answer = path.QuotedText();
        return true;
    }
    return false;
}

// Lines as a text list holds them: a final line break adds no empty line, and the
// empty text has no lines.
QStringList splitLines(const QString &text)
{
    // "a\r\nb\n" becomes "a\nb\n", loses the last break and gives the two lines "a" and "b". A
    // lone line break still gives one empty line, because only a text that was empty from the
    // start gives none.
    QString t = text;
    // The pairs must go before the single carriage returns, or each "\r\n" would turn into two
    // breaks and add an empty line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    if (t.endsWith(u'\n')) t.chop(1);
    if (t.isEmpty() && text.isEmpty()) return {};
    return t.split(u'\n');
}

} // namespace

// TSourceCallNumber

TParserObjects *TSourceCallNumber::getProperties()
{
    // A name offered here needs its branch in InfoValue and InfoCount below; without one they
    // answer an empty text and 0.
    auto *v = new TParserObjects;
    v->AddItem(QStringLiteral("NUMBER"), vtString, 5153);
    v->AddItem(QStringLiteral("MEDIATYPE"), vtString, 5154);
    return v;
}

QString TSourceCallNumber::InfoValue(const TInfoPath &path, TRepList *)
{
    if (path.head == "NUMBER"_L1) return number;
    // The media type is an offset into consecutive text numbers starting at 9300, so the order of
    // its values and of those texts must stay the same.
    if (path.head == "MEDIATYPE"_L1) return GetText(9300 + mediatype);
    return QString();
}

int TSourceCallNumber::InfoCount(const TInfoPath &path)
{
    return path.head == "NUMBER"_L1 || path.head == "MEDIATYPE"_L1 ? 1 : 0;
}

// TSourceEvent

TParserObjects *TSourceEvent::getProperties()
{
    auto *v = new TParserObjects;
    v->AddItem(QStringLiteral("EVENT"), vtString, 5401);
    v->AddItem(QStringLiteral("TIMERANGE"), vtString, 5163);
    v->AddItem(QStringLiteral("LOCATION"), vtString, 5101);
    return v;
}

// Answers 1 whatever the name, so even a name InfoValue does not know counts as present.
int TSourceEvent::GetInfoCount(const QString &)
{
    return 1;
}

QString TSourceEvent::InfoValue(const TInfoPath &path, TRepList *)
{
    if (path.head == "EVENT"_L1) return EventTypeName(eventcode);
    if (path.head == "TIMERANGE"_L1) return dateperiod.Str();
    if (path.head == "LOCATION"_L1) return PlaceDisplayText(place.name);
    return QString();
}

// TSource

TSourceXREF::~TSourceXREF() = default;

// A source without a tree is in no list, and one that KeepMadeAhead takes is not appended here
// either.
TSource::TSource(TFamTree *tree) : TRecordWithMMandNotes(tree)
{
    if (!tree) return;
    if (KeepMadeAhead(this)) return;
    tree->SOURces.append(this);
}

// Used while linking: the new source goes into linking.made and leaves the tree's source list
// untouched, and its stamp comes from linking.
TSource::TSource(TFamTree *tree, TLinking &linking)
    : TRecordWithMMandNotes(tree, linking.stamp)
{
    linking.made.push_back(this);
}

// Citations outlive their source: they are not freed here, only left without one. Waiting
// citations must be flushed before the loop, otherwise the batch would keep a pointer to the freed
// source and append to its list later. The loop clears FSource directly, since SetSource would
// take entries out of the very list being walked.
TSource::~TSource()
{
    AnnounceRecordEnd(Tree(), this);
    TCitedByBatch::Flush(); // its citations are in its list
    for (TSourceCit *c : std::as_const(citedBy)) {
        c->FSource = nullptr;
        c->FCitedAt = -1;
    }
    citedBy.clear();
    if (TFamTree *tree = FTree) {
        // Freed during a read: its id no longer names it. Looked up by id, since the
        // trie may have gone (and another come) since the source was registered.
        TStringHashTable *ids = tree->SOURces.IDhashTable;
        // The id is cleared only if it still leads to this source; another record may have been
        // registered under the same id since.
        if (xrec && ids && !xrec->xref_id.isEmpty() &&
            ids->GetPointer(xrec->xref_id) == static_cast<TRecord *>(this))
            ids->SetNull(xrec->xref_id);
        if (!tree->Detached(this)) tree->SOURces.RemoveItem(this);
    }
    XREFdone();
    qDeleteAll(DataEvents);
    DataEvents.clear();
    if (CallNumbers) {
        qDeleteAll(*CallNumbers);
        delete CallNumbers;
        CallNumbers = nullptr;
    }
}

// Falls back from the abbreviation to the first title line, then to the first call number with its
// media type in front, then to a fixed text. A title whose first line is empty is still taken, so
// the answer can be empty.
QString TSource::Name() const
{
    if (!Abbr.isEmpty()) return Abbr;
    if (!title.isEmpty()) return title.first();
    if (CallNumbers && !CallNumbers->isEmpty()) {
        const TSourceCallNumber *c = CallNumbers->first();
        return GetText(9300 + c->mediatype) + u' ' + c->number;
    }
    return GetText(8110);
}

// A second call keeps the references gathered so far and replaces the id only.
void TSource::XREFprepare(const QByteArray &id)
{
    if (!xrec) xrec = std::make_unique<TSourceXREF>();
    xrec->xref_id = id;
    if (FTree) RegisterImportRecord(FTree->SOURces.IDhashTable, id, this);
}

void TSource::XREFdone()
{
    xrec.reset();
}

// Resolves what reading left in xrec; without that block only the duplicate reference numbers are
// dealt with. Unlike the citation's XRef it keeps xrec afterwards, because HashSources and the
// destructor still need the id in it.
void TSource::XRef()
{
    RemoveDuplicateUserReferenceNumbers();
    if (!xrec) return;
    if (xrec->HASHrepository)
        Repository = ResolvedRecord<TRepository>(xrec->HASHrepository);
    else if (CallNumbers && !CallNumbers->isEmpty() && !Repository)
        // Call numbers mean little without the place that issued them.
        Repository = new TRepository(FTree);
    AttachResolvedNotes(this, xrec->HASHnotes);
    AttachResolvedMedia(this, xrec->HASHmultimedias);
    // From here on the abbreviation is a copy of the title's first line, so a later change of the
    // title alone does not change what Name answers.
    if (Abbr.isEmpty() && !title.isEmpty()) Abbr = title.first();
    SortSourceEventsByLocationEventDate(DataEvents);
}

TParserObjects *TSource::getProperties()
{
    auto *v = new TParserObjects;
    v->AddItem(QStringLiteral("TITLE"), vtString, 5166);
    v->AddItem(QStringLiteral("ABBR"), vtString, 5152);
    v->AddItem(QStringLiteral("TEXT"), vtString, 5156);
    v->AddItem(QStringLiteral("AUTHOR"), vtString, 5167);
    v->AddItem(QStringLiteral("PUBLICATION"), vtString, 5168);
    v->AddItem(QStringLiteral("DATAEVENTS"), vtArray, 5162, TSourceEvent::getProperties());
    v->AddItem(QStringLiteral("AGENCY"), vtString, 5420);
    v->AddItem(QStringLiteral("REPOSITORY"), vtNull, 5131, TRepository::getProperties());
    v->AddItem(QStringLiteral("CALLNUMBERS"), vtArray, 5153, TSourceCallNumber::getProperties());
    v->AddItem(QStringLiteral("NOTES"), vtArray, 5200, TNote::getProperties());
    v->AddItem(QStringLiteral("PICTURE"), vtNull, 8221, TMultimedia::getProperties(true));
    v->AddItem(QStringLiteral("PICTURES"), vtArray, 8220, TMultimedia::getProperties(true));
    return v;
}

QString TSource::GetInfo(const QString &Info, TRepList *parentlist)
{
    const TInfoPath path(Info);
    QString answer;
    if (answerCommonHead(path, answer)) return answer;
    return InfoValue(path, parentlist);
}

// The head of the path picks the field. Plain texts are answered here, while a linked record or a
// list entry gets the rest of the path to answer itself. PICTURE and PICTURES give the same answer
// here and differ only in InfoCount.
QString TSource::InfoValue(const TInfoPath &path, TRepList *parentlist)
{
    const QString &head = path.head;
    if (head == "TITLE"_L1) return LinesText(title);
    if (head == "AUTHOR"_L1) return LinesText(Author);
    if (head == "PUBLICATION"_L1) return LinesText(PublicationFacts);
    if (head == "TEXT"_L1) return LinesText(Text);
    if (head == "ABBR"_L1) return Abbr;
    if (head == "AGENCY"_L1) return DataAgency;
    if (head == "REPOSITORY"_L1) return SubInfo(Repository, path.rest, parentlist);
    if (head == "CALLNUMBERS"_L1) {
        // CallNumbers may be null, and the accessor below dereferences it; a count of 0 stands for
        // the missing list.
        const int count = CallNumbers ? CallNumbers->Count() : 0;
        return ListInfo(
            path, count, [this](int i) { return CallNumbers->at(i); }, parentlist);
    }
    if (head == "DATAEVENTS"_L1)
        return ListInfo(
            path, DataEvents.Count(), [this](int i) { return DataEvents.at(i); }, parentlist);
    if (head == "NOTES"_L1)
        return ListInfo(
            path, NotesCount(), [this](int i) { return Note(i); }, parentlist);
    if (head == "PICTURES"_L1 || head == "PICTURE"_L1)
        return ListInfo(
            path, PictureCount(), [this](int i) { return Picture(i); }, parentlist);
    return QString();
}

// Tells how many values a name has. The plain texts count as 1 even when they are empty, so a
// count of 1 does not promise any text; an unknown name counts 0.
int TSource::InfoCount(const TInfoPath &path)
{
    const QString &head = path.head;
    if (head == "TITLE"_L1 || head == "AUTHOR"_L1 || head == "ABBR"_L1 || head == "PUBLICATION"_L1 ||
        head == "TEXT"_L1 || head == "AGENCY"_L1)
        return 1;
    if (head == "REPOSITORY"_L1) return SubCount(Repository, path.rest);
    if (head == "CALLNUMBERS"_L1) {
        const int count = CallNumbers ? CallNumbers->Count() : 0;
        return ListCount(path, count, [this](int i) { return CallNumbers->at(i); });
    }
    if (head == "DATAEVENTS"_L1)
        return ListCount(path, DataEvents.Count(), [this](int i) { return DataEvents.at(i); });
    if (head == "NOTES"_L1) return ListCount(path, NotesCount(), [this](int i) { return Note(i); });
    if (head == "PICTURES"_L1)
        return ListCount(path, PictureCount(), [this](int i) { return Picture(i); });
    if (head == "PICTURE"_L1) {
        // Numbers in a path start at 1 and picture positions at 0: with three pictures, number 3
        // asks Picture(2), while 0 and 4 are out of range and count 0.
        const int n = path.Number();
        return n >= 1 && n <= PictureCount() ? SubCount(Picture(n - 1), path.rest) : 0;
    }
    return 0;
}

// The source list

void HashSources(TSources &sources)
{
    // The table has to be prepared before the loop registers into it. Sources whose xrec is gone
    // have no id left and are passed over.
    sources.HashPrepare();
    for (TSource *s : std::as_const(sources))
        if (s->xrec) RegisterImportRecord(sources.IDhashTable, s->xrec->xref_id, s);
}

// The hex text is converted once, then the list is searched from the front; the first source that
// has the UID wins. An empty text finds nothing.
TSource *SourceByHexUID(const TSources &sources, const QByteArray &hexuid)
{
    if (hexuid.isEmpty()) return nullptr;
    const TGedUID uid = HexToUID(hexuid);
    for (TSource *s : sources)
        if (s->HasUID(uid)) return s;
    return nullptr;
}

// TSourceCit

TSourceCitXREF::~TSourceCitXREF() = default;

namespace
{
// One batch pointer per thread: a flush reaches only the citations that its own thread has put
// aside.
thread_local TCitedByBatch *CitedByBatch = nullptr;
} // namespace

// Batches may be nested. Only the outermost one on a thread becomes active and collects; an inner
// one does nothing, and its end does not flush.
TCitedByBatch::TCitedByBatch() : active(!CitedByBatch)
{
    if (active) CitedByBatch = this;
}

TCitedByBatch::~TCitedByBatch()
{
    if (!active) return;
    // Must come before the pointer is cleared and the batch is gone, since the waiting citations
    // already have positions in lists that do not hold them yet.
    flush();
    CitedByBatch = nullptr;
}

void TCitedByBatch::Flush()
{
    if (CitedByBatch) CitedByBatch->flush();
}

// Works through the pairs in the order they were recorded. A pair without a source means that the
// citation was dropped and is to be deleted. A dropped citation can have an earlier pair that
// names its source; that one must run first, so that the delete takes it out of the source's list
// again. FSource is cleared before SetSource, which would otherwise see the same source and return
// at once.
void TCitedByBatch::Replay(const TRecorded &recorded)
{
    for (const auto &[source, cit] : recorded) {
        if (!source) {
            delete cit;
            continue;
        }
        cit->FSource = nullptr; // given again, now in its place
        cit->SetSource(source);
    }
}

// Assigns a source to one of several parts, 0 to 3 for four parts; parts must not be 0. The answer
// depends only on the address, so all citations of one source fall into the same part and two
// parts never append to the same list. The shift and the multiplication spread neighbouring
// addresses over the parts.
size_t TCitedByBatch::SourcePart(const TSource *source, size_t parts)
{
    const quint64 mixed = quint64(quintptr(source) >> 4) * 0x9E3779B97F4A7C15ull;
    return size_t((mixed >> 32) % parts);
}

// Does the share of Replay that belongs to one part, and every part from 0 to parts - 1 has to be
// run. Pairs without a source are skipped, so the dropped citations still have to be deleted, and
// only after all parts are through. It appends directly and bypasses any batch, so no batch may
// hold waiting citations of the same sources: their positions were counted from the old list size.
void TCitedByBatch::ReplayPart(const TRecorded &recorded, size_t part, size_t parts)
{
    for (const auto &[source, cit] : recorded) {
        if (!source || SourcePart(source, parts) != part) continue;
        cit->FSource = source;
        // The position is the size before the append; the two lines cannot be swapped.
        cit->FCitedAt = source->citedBy.size();
        source->citedBy.append(cit);
    }
}

// Gives the citation the position it will have after the flush. For each source, places holds the
// list size at its first waiting citation and how many wait: with 5 entries in the list, the first
// gets 5 and the next 6. This holds only while nobody else changes that list, which is why
// SetSource flushes before it removes an entry.
void TCitedByBatch::add(TSource *source, TSourceCit *cit)
{
    auto it = places.find(source);
    if (it == places.end()) it = places.insert(source, {source->citedBy.size(), 0});
    cit->FCitedAt = it->first + it->second++;
    pending.emplace_back(source, cit);
}

// Grows each list once to its final size, then appends in the order of arrival, which is the order
// in which add gave out the positions. Both containers are emptied so that the next add reads the
// list sizes afresh.
void TCitedByBatch::flush()
{
    if (pending.empty()) return;
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        auto *source = const_cast<TSource *>(it.key());
        source->citedBy.reserve(it->first + it->second);
    }
    for (const auto &[source, cit] : pending)
        source->citedBy.append(cit);
    pending.clear();
    places.clear();
}

// The reference is to the live list: setting or deleting citations changes it, so walk a copy when
// doing either in the loop.
const QList<TSourceCit *> &TSource::CitedBy() const
{
    TCitedByBatch::Flush();
    return citedBy;
}

TSourceCit::~TSourceCit()
{
    AnnounceRecordEnd(Tree(), this);
    // Leaving the source flushes the batch first, so no waiting entry can point to the freed
    // citation.
    SetSource(nullptr);
    XREFdone();
}

// Keeps the invariant that a listed citation stands at position FCitedAt of its source's list.
// Removal takes constant time: when b leaves [a, b, c, d], d moves to position 1 and the list
// becomes [a, d, c].
void TSourceCit::SetSource(TSource *ASource)
{
    if (FSource == ASource) return;
    if (FSource) {
        TCitedByBatch::Flush(); // the leaving one is in its list
        // The last entry takes the place of the leaving one: the list's order does not
        // count, and a source may be cited many thousand times.
        QList<TSourceCit *> &list = FSource->citedBy;
        // A citation linked through a TLinking has a source but position -1 until it is replayed.
        // It is not in the list, so there is nothing to take out.
        if (FCitedAt >= 0 && FCitedAt < list.size() && list.at(FCitedAt) == this) {
            TSourceCit *last = list.takeLast();
            // If this citation was the last entry, takeLast has already removed it and its old
            // position is past the end.
            if (last != this) {
                list[FCitedAt] = last;
                last->FCitedAt = FCitedAt;
            }
        }
    }
    FSource = ASource;
    FCitedAt = -1;
    if (!FSource) return;
    if (CitedByBatch) {
        CitedByBatch->add(FSource, this);
        return;
    }
    FCitedAt = FSource->citedBy.size();
    FSource->citedBy.append(this);
}

// The copy is entered in the source's list as a citation of its own. Notes, media and kept lines
// are not copied here.
TSourceCit *TSourceCit::Clone() const
{
    auto *c = new TSourceCit(FTree);
    c->page = page;
    c->Text = Text;
    c->Quality = Quality;
    c->QualityGiven = QualityGiven;
    c->eventcode = eventcode;
    c->role = role;
    c->roleBare = roleBare;
    c->belowPlace = belowPlace;
    c->SetSource(FSource);
    if (rare) {
        c->SetRolestring(rare->rolestring);
        c->SetLink(rare->link);
        c->RecordingDateToFill().SetStr(rare->recordingdate.GetStr());
    }
    return c;
}

// Rarely used fields share one block that is made on the first write. The readers below never make
// it; they answer a shared empty value instead, which saves the memory for most citations.
TSourceCit::TRareParts &TSourceCit::rareParts()
{
    if (!rare) rare = std::make_unique<TRareParts>();
    return *rare;
}

const TDate &TSourceCit::recordingdate() const
{
    static const TDate none;
    return rare ? rare->recordingdate : none;
}

// Makes the block even if nothing is written afterwards; for reading use recordingdate().
TDate &TSourceCit::RecordingDateToFill()
{
    return rareParts().recordingdate;
}

const QString &TSourceCit::rolestring() const
{
    static const QString none;
    return rare ? rare->rolestring : none;
}

// An empty text makes no block; one there already takes it.
void TSourceCit::SetRolestring(const QString &text)
{
    if (rare || !text.isEmpty()) rareParts().rolestring = text;
}

const QString &TSourceCit::link() const
{
    static const QString none;
    return rare ? rare->link : none;
}

void TSourceCit::SetLink(const QString &text)
{
    if (rare || !text.isEmpty()) rareParts().link = text;
}

// Without a measuring function, or if everything fits, the text comes back whole with the ellipsis
// passed in. Otherwise that ellipsis is replaced by " ...". If not even one character fits, " ..."
// alone is returned, which may be wider than the width.
QString CutToWidth(QString text, QString ellipsis, const TTextWidth &textWidth, int width)
{
    if (!textWidth || text.isEmpty() || textWidth(text + ellipsis) <= width) return text + ellipsis;
    // The longest head that fits with " ..." behind it; widths grow with the
    // length, so a binary search finds what dropping one character at a time would.
    static const QString dots = QStringLiteral(" ...");
    // With one unit per character, ten characters and width 8, lo and hi go from 0 and 9 to 0 and
    // 4, 2 and 4, 3 and 4, then 4 and 4: four characters and the dots remain.
    qsizetype lo = 0, hi = text.size() - 1;
    while (lo < hi) {
        // Rounds up: with lo 3 and hi 4, rounding down would test 3 again and again and never end.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (textWidth(text.left(mid) + dots) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Never split a surrogate pair.
    if (lo > 0 && text.at(lo - 1).isHighSurrogate()) --lo;
    return text.left(lo) + dots;
}

// Shows the source's name and the page, such as "Parish register, 12". Without a name it shows the
// first line of the cited text, marked with dots if more lines follow.
QString TSourceCit::shorttext(const TTextWidth &textWidth, int width) const
{
    QString text;
    QString ellipsis;
    const QString name = FSource ? FSource->Name() : QString();
    if (!name.isEmpty()) {
        text = name;
        if (!page.isEmpty()) text += QStringLiteral(", ") + page;
    } else {
        text = Text.value(0);
        if (Text.size() > 1) ellipsis = QStringLiteral(" ...");
    }
    return CutToWidth(text, ellipsis, textWidth, width);
}

void TSourceCit::XREFprepare()
{
    if (!xrec) xrec = std::make_unique<TSourceCitXREF>();
}

void TSourceCit::XREFdone()
{
    xrec.reset();
}

void TSourceCit::XRef(TRecord *, TLinking *linking)
{
    // With a TLinking the source's list must not be touched yet. The citation gets its pointer at
    // once, so that comparisons see the right source, while the entry in the list waits as a pair
    // in linking->cited.
    const auto give = [this, linking](TSource *source) {
        if (!linking) return SetSource(source);
        FSource = source;
        FCitedAt = -1;
        linking->cited.emplace_back(source, this);
    };
    RemoveDuplicateUserReferenceNumbers();
    if (!xrec) return;
    if (!FSource && xrec->HASHsource) {
        // The source trie holds sources only (those read, and stand-ins for other
        // records cited as sources): the record's type is not looked at, which in a
        // large tree would be a miss of the cache for each citation.
        auto *record = static_cast<TRecord *>(xrec->HASHsource->ptr());
        Q_ASSERT(!record || dynamic_cast<TSource *>(record));
        // A reference whose id was never filled gives null here and falls through to the empty
        // source below.
        if (record) give(static_cast<TSource *>(record));
    }
    // Every citation names a source afterwards, if only an empty one.
    if (!FSource) give(linking ? new TSource(FTree, *linking) : new TSource(FTree));
    AttachResolvedNotes(this, xrec->HASHnotes);
    AttachResolvedMedia(this, xrec->HASHmultimedias);
    // Frees the references, so a second call stops at the test of xrec and links nothing twice.
    XREFdone();
}

TParserObjects *TSourceCit::getProperties()
{
    auto *v = new TParserObjects;
    v->AddItem(QStringLiteral("INDEX"), vtNumeric, 8219);
    v->AddItem(QStringLiteral("PAGE"), vtString, 5176);
    v->AddItem(QStringLiteral("TEXT"), vtString, 5177);
    v->AddItem(QStringLiteral("TITLE"), vtString, 5166);
    v->AddItem(QStringLiteral("ABBR"), vtString, 5152);
    v->AddItem(QStringLiteral("RECDATE"), vtString, 5181);
    v->AddItem(QStringLiteral("RECEVENT"), vtString, 5182);
    v->AddItem(QStringLiteral("ROLE"), vtString, 5183);
    v->AddItem(QStringLiteral("AGENCY"), vtString, 5420);
    v->AddItem(QStringLiteral("AUTHOR"), vtString, 5167);
    v->AddItem(QStringLiteral("PUBLICATION"), vtString, 5168);
    v->AddItem(QStringLiteral("NOTES"), vtArray, 5200, TNote::getProperties());
    v->AddItem(QStringLiteral("PICTURE"), vtNull, 8221, TMultimedia::getProperties(true));
    v->AddItem(QStringLiteral("PICTURES"), vtArray, 8220, TMultimedia::getProperties(true));
    return v;
}

QString TSourceCit::GetInfo(const QString &Info, TRepList *parentlist)
{
    const TInfoPath path(Info);
    QString answer;
    if (answerCommonHead(path, answer)) return answer;
    return InfoValue(path, parentlist);
}

namespace
{

QString roleText(TSourceCitRole role, const QString &rolestring)
{
    // Only scrOther uses the free text; a value without a case of its own ends in the empty text
    // below.
    switch (role) {
    case scrOther:
        return rolestring;
    case scrCHIL:
        return GetText(5031);
    case scrHUSB:
        return GetText(5021);
    case scrWIFE:
        return GetText(5022);
    case scrMOTH:
        return GetText(5001);
    case scrFATH:
        return GetText(5000);
    case scrSPOU:
        return GetText(5023);
    }
    return QString();
}

} // namespace

// The citation's own fields come first, and TEXT is the text cited here, not the source's. The
// names after the test of FSource are read from the source, so they are empty when there is none.
QString TSourceCit::InfoValue(const TInfoPath &path, TRepList *parentlist)
{
    const QString &head = path.head;
    if (head == "PAGE"_L1) return page;
    if (head == "TEXT"_L1) return LinesText(Text);
    if (head == "RECDATE"_L1) return recordingdate().Str();
    if (head == "RECEVENT"_L1) return eventcode == evEVEN ? QString() : EventTypeName(eventcode);
    if (head == "ROLE"_L1) return roleText(role, rolestring());
    if (head == "NOTES"_L1)
        return ListInfo(
            path, NotesCount(), [this](int i) { return Note(i); }, parentlist);
    if (head == "PICTURES"_L1 || head == "PICTURE"_L1)
        return ListInfo(
            path, PictureCount(), [this](int i) { return Picture(i); }, parentlist);
    // The rest is the source's.
    if (!FSource) return QString();
    if (head == "ABBR"_L1) return FSource->Abbr;
    if (head == "TITLE"_L1) return LinesText(FSource->title);
    if (head == "AGENCY"_L1) return FSource->DataAgency;
    if (head == "AUTHOR"_L1) return LinesText(FSource->Author);
    if (head == "PUBLICATION"_L1) return LinesText(FSource->PublicationFacts);
    if (head == "REPOSITORY"_L1) return SubInfo(FSource->Repository, path.rest, parentlist);
    if (head == "CALLNUMBERS"_L1) {
        const TSourceCallNumbers *numbers = FSource->CallNumbers;
        return ListInfo(
            path, numbers ? numbers->Count() : 0, [numbers](int i) { return numbers->at(i); },
            parentlist);
    }
    return QString();
}

int TSourceCit::InfoCount(const TInfoPath &path)
{
    // These names count as 1 even without a source or with an empty text.
    static const QStringList single = {
        QStringLiteral("INDEX"),    QStringLiteral("PAGE"),       QStringLiteral("TEXT"),
        QStringLiteral("TITLE"),    QStringLiteral("ABBR"),       QStringLiteral("RECDATE"),
        QStringLiteral("RECEVENT"), QStringLiteral("ROLE"),       QStringLiteral("AGENCY"),
        QStringLiteral("AUTHOR"),   QStringLiteral("PUBLICATION")};
    const QString &head = path.head;
    if (single.contains(head)) return 1;
    if (head == "NOTES"_L1) return ListCount(path, NotesCount(), [this](int i) { return Note(i); });
    if (head == "PICTURES"_L1)
        return ListCount(path, PictureCount(), [this](int i) { return Picture(i); });
    if (head == "PICTURE"_L1) {
        const int n = path.Number();
        return n >= 1 && n <= PictureCount() ? SubCount(Picture(n - 1), path.rest) : 0;
    }
    if (head == "REPOSITORY"_L1) return FSource ? SubCount(FSource->Repository, path.rest) : 0;
    if (head == "CALLNUMBERS"_L1) {
        const TSourceCallNumbers *numbers = FSource ? FSource->CallNumbers : nullptr;
        return ListCount(path, numbers ? numbers->Count() : 0,
                         [numbers](int i) { return numbers->at(i); });
    }
    return 0;
}

// PAGE belongs to this citation alone, but ABBR and TITLE are written into the source and so
// change for every citation of it. Other names are ignored.
void TSourceCit::SetInfo(const QString &Info, const QString &value)
{
    // A write that changes something stamps the record it changed and marks the tree.
    const TInfoPath path(Info);
    if (path.head == "PAGE"_L1) {
        if (page == value) return;
        page = value;
        Touch();
    } else if (path.head == "ABBR"_L1 || path.head == "TITLE"_L1) {
        // A citation without a source gets a new one to hold the text. This changes the citation
        // as well, so it is stamped in addition to the source.
        if (!FSource) {
            SetSource(new TSource(FTree));
            Touch();
        }
        if (path.head == "ABBR"_L1) {
            if (FSource->Abbr == value) return;
            FSource->Abbr = value;
        } else {
            // Compared as lines, so a value that differs only in its kind of line break or in one
            // final break counts as unchanged and stamps nothing.
            const QStringList lines = splitLines(value);
            if (FSource->title == lines) return;
            FSource->title = lines;
        }
        FSource->Touch();
    }
}

// Citation lists

namespace
{

// Same set of notes and media: a clean-up may then drop one of the two without
// losing a link.
bool sameNotesAndMedia(const TSourceCit *a, const TSourceCit *b)
{
    // With equal counts one direction is enough: if each link of a is also in b, b has none left
    // over, provided neither holds the same one twice.
    if (a->NotesCount() != b->NotesCount() || a->MediaCount() != b->MediaCount()) return false;
    for (int i = 0; i < a->NotesCount(); ++i)
        if (!b->HasNote(a->Note(i))) return false;
    for (int i = 0; i < a->MediaCount(); ++i)
        if (!b->HasMedium(a->Medium(i))) return false;
    return true;
}

// Lines another program wrote below a citation (its web address among them) make
// it a citation of its own: dropping it as a repeat would lose them.
bool sameKeptLines(const TSourceCit *a, const TSourceCit *b)
{
    const TKeptLines *x = a->KeptLines();
    const TKeptLines *y = b->KeptLines();
    // A missing list equals an empty one. Past the size test, a count above 0 means that both
    // pointers are set. The lines must agree in order too.
    const qsizetype n = x ? x->size() : 0;
    if (n != (y ? y->size() : 0)) return false;
    for (qsizetype i = 0; i < n; ++i) {
        const TKeptLine &l = x->at(i), &r = y->at(i);
        if (l.level != r.level || l.tag != r.tag || l.value != r.value) return false;
    }
    return true;
}

bool sameCitation(const TSourceCit *a, const TSourceCit *b)
{
    // Sources are compared by pointer, so they have to be resolved before. A field may enter
    // citationHash only if it is compared here, otherwise equal citations could hash apart and
    // both would stay.
    return a->source() == b->source() && a->page == b->page && a->Text == b->Text &&
           a->Quality == b->Quality && a->eventcode == b->eventcode &&
           a->recordingdate().Str() == b->recordingdate().Str() && a->role == b->role &&
           a->rolestring() == b->rolestring() && a->roleBare == b->roleBare && a->belowPlace == b->belowPlace && a->link() == b->link() && sameNotesAndMedia(a, b) &&
           sameKeptLines(a, b);
}

// Agrees with sameCitation: the same citations hash alike. Notes and media count
// as sets, in any order.
size_t citationHash(const TSourceCit *c)
{
    // A sum does not depend on the order of its parts, which matches the comparison as sets. The
    // hash may leave out fields such as roleBare, since sameCitation has the last word.
    size_t links = 0;
    for (int i = 0; i < c->NotesCount(); ++i)
        links += qHash(c->Note(i));
    for (int i = 0; i < c->MediaCount(); ++i)
        links += qHash(c->Medium(i)) * 31;
    const TKeptLines *kept = c->KeptLines();
    return qHashMulti(0, c->source(), c->page, c->Text, c->Quality, int(c->eventcode),
                      c->recordingdate().Str(), int(c->role), c->rolestring(), c->link(),
                      c->NotesCount(), c->MediaCount(), links, kept ? kept->size() : 0);
}

} // namespace

// For citations A, B, A' with hashes 7, 3, 7 the sorted pairs are (3,1), (7,0), (7,2). In the run
// of 7, A comes first and is kept, A' equals it and is dropped, and the list ends as A, B.
void CleanUpSourceCits(TSourceCits &cits, TLinking *linking)
{
    const qsizetype n = cits.size();
    if (n < 2) return;
    // The first of each group of the same citations stays, in its place. Sorted by
    // hash and then by place, a citation is compared only with the earlier ones that
    // hash alike and were kept; no allocation per citation.
    std::vector<std::pair<size_t, qsizetype>> byHash;
    byHash.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        byHash.emplace_back(citationHash(cits.at(i)), i);
    std::sort(byHash.begin(), byHash.end());
    std::vector<bool> drop(size_t(n), false);
    std::vector<const TSourceCit *> kept;
    bool any = false;
    for (size_t run = 0; run < byHash.size();) {
        size_t end = run + 1;
        while (end < byHash.size() && byHash[end].first == byHash[run].first)
            ++end;
        kept.clear();
        for (size_t k = run; k < end; ++k) {
            const TSourceCit *c = cits.at(byHash[k].second);
            // Different citations can share a hash, so each is compared with all those kept in its
            // run; if none is equal, it stays too.
            if (std::any_of(kept.begin(), kept.end(),
                            [c](const TSourceCit *e) { return sameCitation(e, c); })) {
                drop[size_t(byHash[k].second)] = true;
                any = true;
            } else {
                kept.push_back(c);
            }
        }
        run = end;
    }
    // Without a repeat the list is left untouched.
    if (!any) return;
    QList<TSourceCit *> keep, dropped;
    keep.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        (drop[size_t(i)] ? dropped : keep).append(cits.at(i));
    static_cast<QList<TSourceCit *> &>(cits) = std::move(keep);
    // A delete takes the citation out of its source's list, which must not happen while linking;
    // an earlier pair in linking->cited may also still point to it. So it is recorded without a
    // source, and Replay deletes it in its turn.
    if (!linking) return qDeleteAll(dropped);
    for (TSourceCit *cit : dropped)
        linking->cited.emplace_back(nullptr, cit);
}

// Source event lists

namespace
{

int compareByEvent(const TSourceEvent *a, const TSourceEvent *b)
{
    if (const int r = EventTypeName(a->eventcode).compare(EventTypeName(b->eventcode))) return r;
    // Two kinds of one name apart by their codes: "equal" to each other but ordered
    // by year within each, they would be no ordering for the sort.
    if (a->eventcode != b->eventcode) return a->eventcode < b->eventcode ? -1 : 1;
    // Only the year counts: two events of one kind in the same year compare as equal, whatever
    // their months.
    return int(a->dateperiod.year) - int(b->dateperiod.year);
}

} // namespace

void SortSourceEventsByEvent(TSourceEvents &events)
{
    zolt::SafeSort(events, compareByEvent);
}

void SortSourceEventsByLocationEventDate(TSourceEvents &events)
{
    // The place comes first, then the event name, then the year: an event in Bath of 1850 stands
    // before one in York of 1700. The stored place name is compared, not the display text that
    // InfoValue answers.
    zolt::SafeSort(events, [](const TSourceEvent *a, const TSourceEvent *b) {
        if (const int r = a->place.name.compare(b->place.name)) return r;
        return compareByEvent(a, b);
    });
}

// Adds the names that several kinds of record share. Without allowarrays only the single PICTURE
// is offered and none of the lists.
void AddSourcesNotesPictures(TParserObjects *v, bool allowarrays)
{
    if (allowarrays) {
        v->AddItem(QStringLiteral("SOURCES"), vtArray, 5150, TSourceCit::getProperties());
        v->AddItem(QStringLiteral("NOTES"), vtArray, 5200, TNote::getProperties());
    }
    v->AddItem(QStringLiteral("PICTURE"), vtNull, 8221, TMultimedia::getProperties(true));
    if (allowarrays)
        v->AddItem(QStringLiteral("PICTURES"), vtArray, 8220, TMultimedia::getProperties(true));
}
