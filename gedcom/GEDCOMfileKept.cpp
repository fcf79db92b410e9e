#include "gedcom/GEDCOMfileKept.h"

#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileParallel.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileXref.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesRecord.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/LargeListRoom.h"
#include "model/RecordWatch.h"
#include "model/StringHashTable.h"

#include <QMutex>

#include <algorithm>
#include <cmath>
#include <deque>

namespace
{

// The guards of the records kept lines point to. The tree cannot hold them (its
// lines carry texts only), so they live here, numbered, for the process: a guard
// answers nil once its record or its tree has gone, and numbers are never reused.
struct TKeptTargetGuard {
    TRecordRef<TRecord> record;
    TRecordRef<TMultimedia> medium;
    bool unresolved = false; // no record had the id read
    bool dropped = false;    // its line went with a record the read dropped
    // Its id is written by no save, so none passes it over: an anchor for a place's
    // link, whose lines go below the place's link of the save.
    bool idNotWritten = false;
};

// The tag of the notes of attendee links read (KeepGEDCOMAttendeeLink).
const QString &attendeeNoteTag()
{
    // Unlike the anchor of lines kept below an "_ASSO" link whose value is no pointer
    // ("@#DJULIAN@"), which would otherwise pass for another attendee's note.
    static const QString tag = KeptAnchorMark + u"_ASSO"_qs + KeptAnchorMark;
    return tag;
}

QMutex guardsMutex;
std::deque<TKeptTargetGuard> &guards() // a deque: a guard never moves once made
{
    static std::deque<TKeptTargetGuard> g;
    return g;
}

QStringView withoutAnchor(QStringView tag)
{
    return tag.startsWith(KeptAnchorMark) ? tag.sliced(1) : tag;
}

} // namespace

QStringView KeptLineTag(const TKeptLine &line)
{
    QStringView tag = withoutAnchor(line.tag);
    const qsizetype mark = tag.indexOf(KeptTargetMark);
    return mark < 0 ? tag : tag.left(mark);
}

bool IsKeptAnchor(const TKeptLine &line)
{
    return line.tag.startsWith(KeptAnchorMark);
}

int KeptTargetNumber(const TKeptLine &line)
{
    const qsizetype mark = line.tag.indexOf(KeptTargetMark);
    if (mark < 0) return -1;
    bool ok = false;
    const int n = QStringView(line.tag).sliced(mark + 1).toInt(&ok);
    return ok ? n : -1;
}

void KeptTargetOf(int number, TRecord *&record, TMultimedia *&medium)
{
    record = nullptr;
    medium = nullptr;
    QMutexLocker lock(&guardsMutex);
    if (number < 0 || size_t(number) >= guards().size()) return;
    const TKeptTargetGuard &g = guards()[size_t(number)];
    record = g.record.get();
    medium = g.medium.get();
}

void ForgetKeptTargets(const TKeptLines *lines)
{
    if (!lines) return;
    QMutexLocker lock(&guardsMutex);
    for (const TKeptLine &line : *lines)
        if (const int number = KeptTargetNumber(line);
            number >= 0 && size_t(number) < guards().size())
            guards()[size_t(number)].dropped = true;
}

bool KeptTargetUnresolved(int number)
{
    QMutexLocker lock(&guardsMutex);
    return number >= 0 && size_t(number) < guards().size() && guards()[size_t(number)].unresolved;
}

void KeepGEDCOMAttendeeLink(TEvent *event, QStringView value)
{
    // An anchor: the writer passes over it while it stands.
    event->KeptLinesToFill().append({1, attendeeNoteTag(), value.trimmed().toString()});
}

void KeepGEDCOMBadAttendees(TGedReadContext &context, TEvent *event, const TRecord *owner)
{
    if (!event->KeptLines()) return;
    TKeptLines *lines = &event->KeptLinesToFill();
    const auto isNote = [](const TKeptLine &l) { return l.level == 1 && l.tag == attendeeNoteTag(); };
    const qsizetype notes = std::count_if(lines->cbegin(), lines->cend(), isNote);
    if (notes == 0) return;
    const THashList *attendees = event->xrec() ? event->xrec()->HASHwitnesses.get() : nullptr;
    // In step with the attendees read, or not used at all.
    const bool inStep = attendees && attendees->size() == notes;
    TKeptLines settled;
    settled.reserve(lines->size());
    qsizetype at = 0;
    // A person's further links in one event: the lines kept below each go back below
    // the same one (KeptAttendeeLinkNumber).
    QHash<const TIndividual *, int> linksOf;
    int number = 0;
    QString numbered; // the value of the link whose anchor may follow
    for (qsizetype k = 0; k < lines->size(); ++k) {
        const TKeptLine &l = lines->at(k);
        if (!isNote(l)) {
            settled.append(l);
            if (number > 0 && l.level == 1 && IsKeptAnchor(l) && l.value == numbered)
                settled.last().value += u'#' + QString::number(number);
            number = 0;
            continue;
        }
        number = 0;
        const qsizetype i = at++;
        if (!inStep) continue;
        const auto *attendee = ResolvedRecord<TIndividual>(attendees->at(i));
        if (attendee && static_cast<const TRecord *>(attendee) != owner) {
            number = linksOf[attendee]++;
            numbered = l.value;
            continue;
        }
        settled.append(MakeKeptLine(context, 1, QStringLiteral("_ASSO"), l.value));
        if (const QString role = event->xrec()->GEDwitnessfunc.value(i).trimmed(); !role.isEmpty())
            settled.append({2, QStringLiteral("RELA"), role});
        // The lines kept below the link go with it (the note of a further link to the
        // same id is that link's, no anchor of this one).
        if (k + 1 < lines->size() && IsKeptAnchor(lines->at(k + 1)) && !isNote(lines->at(k + 1)) &&
            lines->at(k + 1).level == 1 && lines->at(k + 1).value == l.value) {
            for (++k; k + 1 < lines->size() && lines->at(k + 1).level > 1; ++k)
                settled.append(lines->at(k + 1));
        }
    }
    *lines = std::move(settled);
}

int KeptAttendeeLinkNumber(const TKeptLine &anchor)
{
    const qsizetype mark = anchor.value.lastIndexOf(u'#');
    if (mark < 0 || mark < anchor.value.lastIndexOf(u'@')) return 0;
    return QStringView(anchor.value).sliced(mark + 1).toInt();
}

namespace
{

// The tag of a kept line that points to no record, as one string a file's lines of that
// tag share: a large file repeats a few tags on a great many kept lines, and a tag of
// its own costs a line more than its bytes. A tag shared already (a literal, or one of
// the read's texts) stays. An anchor keeps a tag of its own: AppendKeptAnchor knows the
// anchor it made last by it.
QString sharedKeptTag(TGedReadContext &context, const QString &tag, bool anchor)
{
    if (anchor) return KeptAnchorMark + tag;
    return tag.isDetached() ? context.sharedTexts.get(tag) : tag;
}

} // namespace

TKeptLine MakeKeptLine(TGedReadContext &context, int level, const QString &tag,
                       const QString &value, bool anchor)
{
    if (!IsGEDCOMPointer(value) || !context.tree)
        return {level, sharedKeptTag(context, tag, anchor), value};
    TKeptLine line{level, anchor ? KeptAnchorMark + tag : tag, value};
    {
        // A number of its own for every line. A record built ahead lists its targets
        // for the reading thread to append in file order.
        int number = 0;
        {
            QMutexLocker lock(&guardsMutex);
            number = int(guards().size());
            guards().emplace_back().idNotWritten = anchor && tag == u"_LOC";
        }
        line.tag += KeptTargetMark;
        line.tag += QString::number(number);
        context.KeptTargets.append({number, XrefKey(value)});
    }
    return line;
}

namespace
{

// The record (or medium) of id key in the tree's tries; the source trie is asked only
// when withSources.
void findTarget(TFamTree &tree, const QByteArray &key, bool withSources, TRecord *&record,
                TMultimedia *&medium)
{
    const auto lookup = [](TStringHashTable *table, const QByteArray &key) -> void * {
        return table ? table->GetPointer(key) : nullptr;
    };
    record = nullptr;
    medium = nullptr;
    // Person, family, place, source and repository tries hold records; the note
    // and media tries their own objects.
    for (TStringHashTable *table :
         {tree.INDIviduals.IDhashTable.get(), tree.FAMilies.IDhashTable.get(),
          withSources ? tree.SOURces.IDhashTable.get() : nullptr,
          tree.REPOsitories.IDhashTable.get(), tree.Locations.IDhashTable.get()})
        if (!record) record = static_cast<TRecord *>(lookup(table, key));
    if (!record)
        if (auto *note = static_cast<TNote *>(lookup(tree.Notes.IDhashTable.get(), key)))
            record = note;
    if (!record) medium = static_cast<TMultimedia *>(lookup(tree.Multimedias.IDhashTable.get(), key));
    // A submitter keeps its id with the at signs it was read with.
    if (!record && !medium) record = tree.SUBMitters.GetXRefID('@' + key + '@');
    if (!record && !medium) record = tree.SUBMitters.GetXRefID(key);
}

} // namespace

void TakeGEDCOMLinkHolder(TGedReadContext &context, TPendingKeptLink &link, TRecord *holder)
{
    link.holder = {&context.KeptLinkHolders, context.KeptLinkHolders.Add(holder)};
}

qsizetype KeptMarksAtStart(const TKeptLines &lines)
{
    qsizetype n = 0;
    while (n < lines.size() && lines.at(n).level == 0)
        ++n;
    return n;
}

void KeepGEDCOMLinkUntilResolved(TGedReadContext &context, TRecord *holder, TStringHashTable *trie,
                                 bool withLinesBelow, QStringView tagAs)
{
    if (!holder || !trie || !context.tree) return;
    const QStringView value = context.line.value.trimmed();
    if (!IsGEDCOMPointer(value)) return;
    const QByteArray key = XrefKey(value);
    TStringHashTableEntry *entry = trie->Add(key, 0);
    if (!entry) return;
    TPendingKeptLink link;
    // In a build ahead the holders are the reading thread's to enter.
    if (!context.feed) TakeGEDCOMLinkHolder(context, link, holder);
    link.entry = entry;
    // Counted after the marks: a mark put before the lines later (an event made generic
    // when it is done) would move the link up among them.
    if (const TKeptLines *kept = holder->KeptLines()) link.at = kept->size() - KeptMarksAtStart(*kept);
    link.firstLine = link.lastLine = context.GEDCOMLineNumber;
    if (withLinesBelow) {
        link.lines = PeekGEDCOMStructure(context, &link.lastLine);
        context.LinkWithLinesBelow = context.PendingKeptLinks.size();
    } else {
        const QString tag = tagAs.isEmpty() ? context.sharedTexts.get(GEDCOMTagText(context, context.line.tag))
                                            : context.sharedTexts.get(tagAs);
        // Made again from the entry's key, should the link name nothing (linkLine).
        const bool implied = (trie == context.tree->Notes.IDhashTable.get() && tag == u"NOTE") ||
                             (trie == context.tree->Multimedias.IDhashTable.get() && tag == u"OBJE");
        // The key is UTF-8, the value text: compared as text, an id beyond ASCII too.
        const bool justTheId = implied && value.size() > 2 && value.front() == u'@' &&
                               value.back() == u'@' &&
                               value.sliced(1, value.size() - 2) == QString::fromUtf8(key);
        if (!justTheId) link.lines.append({1, tag, value.toString()});
    }
    if (context.feed) context.AheadLinkHolders.append(holder);
    MakeRoomApartForLargeList(context.PendingKeptLinks);
    context.PendingKeptLinks.append(std::move(link));
}

int GEDCOMLinkAbove(const TGedReadContext &context, const TRecord *holder, int lineNumber)
{
    const qsizetype i = context.LinkWithLinesBelow;
    if (!holder || i < 0 || i >= context.PendingKeptLinks.size()) return -1;
    const TPendingKeptLink &link = context.PendingKeptLinks.at(i);
    const TRecord *linkHolder = context.feed ? context.AheadLinkHolders.value(i) : link.holder.get();
    return linkHolder == holder && lineNumber > link.firstLine && lineNumber <= link.lastLine
               ? int(i)
               : -1;
}

void NoteGEDCOMNoteBelowLink(TGedReadContext &context, const TRecord *holder, TNote *note,
                             int lineNumber)
{
    const int i = GEDCOMLinkAbove(context, holder, lineNumber);
    if (!note || i < 0) return;
    if (context.feed)
        context.AheadNotesBelow.append({i, note});
    else
        context.PendingKeptLinks[i].notesBelow.append(TRecordRef<TNote>(note));
}

namespace
{

// The notes of their own that holders got from lines below links to nothing: the
// links go back as read, with those lines, so the notes are no longer the holders'.
// Gathered while the links are settled and dropped at the end, each holder's notes
// and the tree's gone through once: one note at a time, each would search them.
class TNotesBelowLinks
{
public:
    // withCitations: the citations read below the note go with it (the lines hold
    // them too).
    void add(TRecord *holder, TNote *note, bool withCitations)
    {
        auto *notes = dynamic_cast<TRecordWithNotes *>(holder);
        if (!notes || !note || !notes->HasNote(note)) return;
        THolder &h = holders[notes];
        if (h.notes.isEmpty()) order.append(notes);
        if (!h.notes.contains(note)) {
            h.notes.insert(note);
            h.inOrder.append(note);
        }
        if (withCitations) h.withCitations.insert(note);
    }

    void drop(TGedReadContext &context)
    {
        QList<TNote *> freed;
        QSet<const TNote *> freedSet;
        for (TRecordWithNotes *holder : std::as_const(order)) {
            const THolder &h = holders[holder];
            holder->DropNotes(h.notes);
            QSet<const TNote *> gone;
            for (TNote *note : h.inOrder) {
                if (note->data.usage > 0 || freedSet.contains(note)) continue;
                if (h.withCitations.contains(note)) gone.insert(note);
                freedSet.insert(note);
                freed.append(note);
            }
            dropCitationsOf(context, holder, gone);
        }
        for (const TNote *note : std::as_const(freed))
            ForgetKeptTargets(note->KeptLines());
        if (context.tree)
            FreeListedRecords(context.tree->Notes, freed);
        else
            qDeleteAll(freed);
    }

private:
    struct THolder {
        QSet<const TNote *> notes;
        QList<TNote *> inOrder;
        QSet<const TNote *> withCitations;
    };

    static void dropCitationsOf(TGedReadContext &context, TRecordWithNotes *holder,
                                const QSet<const TNote *> &gone)
    {
        if (gone.isEmpty()) return;
        if (auto *cited = dynamic_cast<TRecordWithMMandNotesAndSources *>(holder))
            for (int c = cited->SourceCitsCount() - 1; c >= 0; --c)
                if (TSourceCit *cit = cited->SourceCit(c); gone.contains(KeptCitationNote(cit))) {
                    ForgetKeptTargets(cit->KeptLines());
                    cited->DropSourceCit(cit);
                }
        QList<TNoteSourceLink> &links = context.NoteSourceLinks;
        links.removeIf([&gone](const TNoteSourceLink &link) {
            if (!gone.contains(link.note) || link.holders > 0) return false;
            if (link.sourcecit) ForgetKeptTargets(link.sourcecit->KeptLines());
            delete link.sourcecit;
            return true;
        });
    }

    QHash<TRecordWithNotes *, THolder> holders;
    QList<TRecordWithNotes *> order;
};

// The notes marked in kept[from, to) (lines of holder kept below an anchor a link to
// nothing takes with its lines).
void dropNotesMarkedBelow(TNotesBelowLinks &drops, TRecord *holder, const TKeptLines &kept,
                          qsizetype from, qsizetype to)
{
    for (qsizetype j = from; j < to; ++j) {
        const TKeptLine &l = kept.at(j);
        if (!IsKeptNoteMark(l) || l.value != u"@@") continue;
        TRecord *record = nullptr;
        TMultimedia *medium = nullptr;
        KeptTargetOf(KeptTargetNumber(l), record, medium);
        drops.add(holder, dynamic_cast<TNote *>(record), true);
    }
}

// The notes made of lines below a link that goes back with those lines.
void dropNotesBelow(TNotesBelowLinks &drops, const TPendingKeptLink &link)
{
    for (const TRecordRef<TNote> &ref : link.notesBelow)
        drops.add(link.holder.get(), ref.get(), false);
}

// How the links of one holder that name nothing go back: the lines each link puts in
// and where, the anchors they take. Worked out on the kept lines as they stand, so
// that the lines are put together in one pass.
struct TSettledLinks {
    TRecord *holder = nullptr;
    TKeptLines *kept = nullptr;
    QList<qsizetype> links; // indexes into the pending links, in file order
    QList<qsizetype> at;    // per link: where it goes
    QList<bool> putIn;      // per link: whether it puts its lines in
    QList<bool> unanchor;   // per kept line: an anchor taken by a link of one line
    QList<bool> removed;    // per kept line: an anchor taken and the lines below it
};

// The lines of the links that name nothing and kept none (see TPendingKeptLink), by
// entry: one walk over the tries of notes and media objects.
using TLinkLines = QHash<const TStringHashTableEntry *, TKeptLine>;
TLinkLines linesOfLinks(const TGedReadContext &context, const QList<TPendingKeptLink> &links,
                        const QList<TSettledLinks> &holders)
{
    TLinkLines lines;
    for (const TSettledLinks &plan : holders)
        for (const qsizetype i : plan.links)
            if (links.at(i).lines.isEmpty()) lines.insert(links.at(i).entry, {});
    if (lines.isEmpty() || !context.tree) return lines;
    const auto walk = [&lines](const TStringHashTable *trie, const QString &tag) {
        if (!trie) return;
        trie->WalkKeys([&lines, &tag](const QByteArray &key, const TStringHashTableEntry *node) {
            if (const auto it = lines.find(node); it != lines.end())
                *it = {1, tag, u'@' + QString::fromUtf8(key) + u'@'};
        });
    };
    walk(context.tree->Notes.IDhashTable.get(), u"NOTE"_qs);
    walk(context.tree->Multimedias.IDhashTable.get(), u"OBJE"_qs);
    return lines;
}

// The link line of link as read.
const TKeptLine &linkLine(const TPendingKeptLink &link, const TLinkLines &lines)
{
    static const TKeptLine none;
    if (!link.lines.isEmpty()) return link.lines.first();
    const auto it = lines.constFind(link.entry);
    return it != lines.cend() ? *it : none;
}

// From the last link: the anchor a link takes is the first for its tag (or another
// form of it, "REPOSITORY" for "REPO") and value from where the link was read that no
// later link took; the notes marked below an anchor taken with its lines go. The lines
// a link puts in go at its place, before those of its later links. Such lines start at
// level 1 with the link's tag and are no anchor, so no link takes them, and they end
// the lines below an anchor before them. Kept lines only grow while a file is read (marks
// at their start, which a link's place is counted after), so a link's place lies within
// its holder's lines and not before that of an earlier link.
void planLinks(TNotesBelowLinks &drops, const QList<TPendingKeptLink> &pending,
               const TLinkLines &lines, TSettledLinks &plan)
{
    const TKeptLines &kept = *plan.kept;
    const qsizetype size = kept.size();
    plan.at.reserve(plan.links.size());
    const qsizetype marks = KeptMarksAtStart(kept);
    for (const qsizetype i : std::as_const(plan.links))
        plan.at.append(std::clamp(pending.at(i).at + marks, plan.at.isEmpty() ? 0 : plan.at.last(), size));
    // The anchors by tag and value in line order, with for each the index of the next
    // one not taken (a chain shortened as it is followed). A known tag stands as its
    // code, whatever its form.
    using TTagKey = std::pair<int, QString>;
    const auto tagKey = [](QStringView tag) {
        const quint8 code = GEDCOMTagCode(tag.toLatin1().constData());
        return code != tagUnknown ? TTagKey{code, {}} : TTagKey{tagUnknown, tag.toString()};
    };
    struct TAnchors {
        QList<qsizetype> at;
        QList<qsizetype> next;
    };
    QHash<std::pair<TTagKey, QString>, TAnchors> anchors;
    for (qsizetype j = 0; j < size; ++j) {
        const TKeptLine &l = kept.at(j);
        if (l.level == 1 && IsKeptAnchor(l)) {
            TAnchors &a = anchors[{tagKey(KeptLineTag(l)), l.value.trimmed()}];
            a.next.append(a.at.size());
            a.at.append(j);
        }
    }
    const auto untaken = [](TAnchors &a, qsizetype i) {
        qsizetype root = i;
        while (root < a.at.size() && a.next.at(root) != root)
            root = a.next.at(root);
        while (i != root)
            i = std::exchange(a.next[i], root);
        return root;
    };
    plan.putIn.fill(false, plan.links.size());
    plan.unanchor.fill(false, size);
    plan.removed.fill(false, size);
    QList<bool> linesPutIn(size + 1, false);
    for (qsizetype n = plan.links.size() - 1; n >= 0; --n) {
        const TPendingKeptLink &link = pending.at(plan.links.at(n));
        qsizetype anchor = -1;
        const TKeptLine &line = linkLine(link, lines);
        if (const auto it = anchors.find({tagKey(line.tag), line.value.trimmed()}); it != anchors.end()) {
            TAnchors &a = *it;
            const qsizetype from =
                std::lower_bound(a.at.cbegin(), a.at.cend(), plan.at.at(n)) - a.at.cbegin();
            if (const qsizetype i = untaken(a, from); i < a.at.size()) {
                anchor = a.at.at(i);
                a.next[i] = i + 1;
            }
        }
        if (anchor >= 0 && link.lines.size() <= 1) {
            plan.unanchor[anchor] = true;
            continue;
        }
        if (anchor >= 0) {
            // The lines were read with the link already.
            qsizetype end = anchor + 1;
            while (end < size && kept.at(end).level > 1 && !linesPutIn.at(end))
                ++end;
            dropNotesMarkedBelow(drops, plan.holder, kept, anchor + 1, end);
            std::fill(plan.removed.begin() + anchor, plan.removed.begin() + end, true);
        }
        plan.putIn[n] = true;
        linesPutIn[plan.at.at(n)] = true;
    }
}

// The holder's kept lines with those of its links (made: the lines of each link that
// puts lines in, at the index plan.links then gives).
void putLinksIn(const TSettledLinks &plan, QList<TKeptLines> &made)
{
    TKeptLines &kept = *plan.kept;
    const qsizetype size = kept.size();
    TKeptLines settled;
    settled.reserve(size + plan.links.size());
    qsizetype n = 0;
    for (qsizetype j = 0; j <= size; ++j) {
        for (; n < plan.links.size() && plan.at.at(n) == j; ++n)
            if (plan.putIn.at(n)) settled.append(std::move(made[plan.links.at(n)]));
        if (j == size || plan.removed.at(j)) continue;
        settled.append(std::move(kept[j]));
        if (plan.unanchor.at(j)) settled.last().tag.remove(0, 1);
    }
    kept = std::move(settled);
}

} // namespace

void SettleGEDCOMLinks(TGedReadContext &context, int threads)
{
    const QList<TPendingKeptLink> links = std::exchange(context.PendingKeptLinks, {});
    context.LinkWithLinesBelow = -1;
    // The links that name nothing, by holder, and in file order: each with its holder
    // and its place among the holder's (a file's links nearly all name records). Those
    // are told on threads: the lookups only read the holders and the tries.
    std::vector<TRecord *> unnamed(size_t(links.size()));
    const size_t shares = threads < 2 || links.size() < 4096 ? 1 : size_t(threads) * 4;
    RunGEDCOMShares(threads, shares, [&](size_t part) {
        const size_t to = unnamed.size() * (part + 1) / shares;
        for (size_t i = unnamed.size() * part / shares; i < to; ++i) {
            const TPendingKeptLink &link = links.at(qsizetype(i));
            TRecord *holder = link.holder.get();
            unnamed[i] = holder && !link.entry->ptr() ? holder : nullptr;
        }
    });
    QList<TSettledLinks> holders;
    struct TNothing {
        qsizetype link, holder, number;
    };
    QList<TNothing> nothing;
    {
        QHash<const TRecord *, qsizetype> index;
        for (qsizetype i = 0; i < links.size(); ++i) {
            TRecord *holder = unnamed[size_t(i)];
            if (!holder) continue;
            const auto it = index.constFind(holder);
            qsizetype h = 0;
            if (it != index.cend()) {
                h = *it;
            } else {
                h = holders.size();
                index.insert(holder, holders.size());
                holders.append({holder, &holder->KeptLinesToFill(), {}, {}, {}, {}, {}});
            }
            nothing.append({i, h, holders.at(h).links.size()});
            holders[h].links.append(i);
        }
    }
    TNotesBelowLinks drops;
    const TLinkLines lines = linesOfLinks(context, links, holders);
    for (TSettledLinks &plan : holders)
        planLinks(drops, links, lines, plan);
    // The lines are made from the last link, guards numbered in that order.
    QList<TKeptLines> made(nothing.size());
    for (qsizetype k = nothing.size() - 1; k >= 0; --k) {
        const auto [i, h, n] = nothing.at(k);
        TSettledLinks &plan = holders[h];
        if (!plan.putIn.at(n)) continue;
        const TPendingKeptLink &link = links.at(i);
        // Where putLinksIn finds the lines: the link's index gives way to theirs.
        plan.links[n] = k;
        const TKeptLine &line = linkLine(link, lines);
        made[k].append(MakeKeptLine(context, line.level, line.tag, line.value));
        for (qsizetype j = 1; j < link.lines.size(); ++j)
            made[k].append(MakeKeptLine(context, link.lines.at(j).level, link.lines.at(j).tag, link.lines.at(j).value));
        dropNotesBelow(drops, link);
    }
    for (const TSettledLinks &plan : holders)
        putLinksIn(plan, made);
    context.KeptLinkHolders.Clear();
    drops.drop(context);
}

namespace
{

bool namesNothing(const TStringHashTableEntry *e)
{
    return e && !e->ptr();
}

} // namespace

// A family or member link of a record that names no record of its kind.
struct TLinkToNothing {
    TRecord *holder = nullptr;
    QString tag;
    const TStringHashTableEntry *entry = nullptr;
    int count = 1; // the record's own lines with this link
    int name = -1; // for a note of a person's name: the name's number
    // Lines below the link that the model took from it (a child's pedigree), level 2.
    QList<std::pair<QString, QString>> below;
    // Names a person a family with two partners cannot take, or (FAMS) such a family.
    bool beyondPartners = false;
};

namespace
{

// The holder's links found so far, by what they link and how: a record with many
// links to nothing costs one look per link.
using TLinkIndex = QHash<std::pair<const void *, QString>, qsizetype>;

void addLink(QList<TLinkToNothing> &links, TLinkIndex &index, TRecord *holder, const QString &tag,
             const TStringHashTableEntry *entry, int name = -1, bool beyondPartners = false)
{
    const std::pair<const void *, QString> key{entry, tag + u'/' + QString::number(name)};
    if (const auto it = index.constFind(key); it != index.cend()) {
        ++links[*it].count;
        return;
    }
    index.insert(key, links.size());
    links.append({holder, tag, entry, 1, name, {}, beyondPartners});
}

void collectPersonLinks(TIndividual *person, QList<TLinkToNothing> &links)
{
    TIndividualTempImport *imp = person->TempImport();
    if (!imp) return;
    TLinkIndex index;
    for (int i = 0; i < person->NameCount(); ++i) {
        const TName *name = person->NameGet(i);
        if (name && name->extension && name->extension->FIDhashNotes)
            for (const TStringHashTableEntry *e : std::as_const(*name->extension->FIDhashNotes))
                if (namesNothing(e)) addLink(links, index, person, QStringLiteral("NOTE"), e, i);
    }
    const qsizetype first = links.size();
    if (namesNothing(imp->HASHfirstparents))
        addLink(links, index, person, QStringLiteral("FAMC"), imp->HASHfirstparents);
    if (imp->HASHmoreparents)
        for (const TStringHashTableEntry *e : std::as_const(*imp->HASHmoreparents))
            if (namesNothing(e)) addLink(links, index, person, QStringLiteral("FAMC"), e);
    if (imp->HASHmarriages)
        for (const TStringHashTableEntry *e : std::as_const(*imp->HASHmarriages))
            if (namesNothing(e)) addLink(links, index, person, QStringLiteral("FAMS"), e);
    if (links.size() == first || !imp->Asso) return;
    // A FAMC below an event goes back with the event; a pedigree the person's own link
    // told is written below that link.
    static const QString implied = QStringLiteral("EVENT:");
    for (const TAssoTemp *asso : std::as_const(*imp->Asso)) {
        const qsizetype i = index.value({asso->HASHobject, QStringLiteral("FAMC/-1")}, -1);
        if (i >= first) {
            TLinkToNothing &l = links[i];
            const QString &r = asso->relation;
            if (r.startsWith(implied))
                --l.count;
            else if (r == u"ADOPTED" || r == u"BIRTH" || r == u"FOSTER")
                l.below.append({QStringLiteral("PEDI"), r.toLower()});
            else if (r == u"UNCERTAIN")
                l.below.append({QStringLiteral("STAT"), QStringLiteral("challenged")});
            else if (r.startsWith(u"FATHER-"))
                l.below.append({QStringLiteral("_FREL"), r.mid(7)});
            else if (r.startsWith(u"MOTHER-"))
                l.below.append({QStringLiteral("_MREL"), r.mid(7)});
        }
    }
}

void collectFamilyLinks(TFamily *family, QList<TLinkToNothing> &links)
{
    TFamilyXREF *x = family->xrec.get();
    if (!x) return;
    TLinkIndex index;
    // Partner links no place takes (they name nothing, or a third person) go back.
    family->SettlePartnerLinks();
    if (x->morePartners)
        for (const TFamilyXREF::TPartnerLink &l : std::as_const(*x->morePartners))
            addLink(links, index, family, l.husband ? QStringLiteral("HUSB") : QStringLiteral("WIFE"),
                    l.entry, -1, !namesNothing(l.entry));
    if (x->HASHchildren)
        for (const TFamilyChildXref *c : std::as_const(*x->HASHchildren))
            if (namesNothing(c->hashchild)) {
                const qsizetype had = links.size();
                addLink(links, index, family, QStringLiteral("CHIL"), c->hashchild);
                // The pedigree and status the link told go back below it.
                if (!c->readBelow.isEmpty())
                    links[links.size() > had ? had : index.value({c->hashchild, u"CHIL/-1"_qs})]
                        .below.append(c->readBelow);
            }
}

// The links of one holder go back as read: anchors kept for a link (lines read below
// it, repeats of it) become its lines, and lines of it that have none are added after
// the holder's other kept lines. One pass over the kept lines finds the anchors by the
// id they name, and the lines a link's pedigree adds are merged in at the end, so a
// record with thousands of links to nothing costs no more per link than one with one.
void keepLinksAsRead(TGedReadContext &context, const TLinkToNothing *links, qsizetype count,
                     const QHash<const TStringHashTableEntry *, QByteArray> &keys)
{
    TKeptLines &kept = links[0].holder->KeptLinesToFill();
    QHash<QByteArray, QList<qsizetype>> anchors;
    QByteArray buffer;
    for (qsizetype j = 0; j < kept.size(); ++j) {
        const TKeptLine &l = kept.at(j);
        if (l.level == 1 && IsKeptAnchor(l)) anchors[XrefKey(l.value, buffer)].append(j);
    }
    // A link with no anchor of its own goes before the first anchor of a later link, of
    // any tag, so that links to nothing keep the order they were read in, and keep it
    // when a later read finds anchors where this one found none (a partner's link
    // before a child's that was read with a status of its own, then as a repeat).
    std::vector<qsizetype> beforeLater(size_t(count), -1);
    {
        qsizetype later = -1;
        for (qsizetype n = count - 1; n >= 0; --n) {
            const TLinkToNothing &link = links[n];
            beforeLater[size_t(n)] = later;
            const QByteArray key = keys.value(link.entry);
            if (key.isEmpty() || link.count <= 0 || link.name >= 0) continue;
            const QString repeat = link.tag + u'+';
            for (const qsizetype j : anchors.value(key)) {
                const QStringView tag = KeptLineTag(kept.at(j));
                if (tag != link.tag && tag != repeat) continue;
                later = later < 0 ? j : std::min(later, j);
                break;
            }
        }
    }
    // Lines to insert before the kept line of that index, in order.
    QList<std::pair<qsizetype, TKeptLine>> inserts;
    for (qsizetype n = 0; n < count; ++n) {
        const TLinkToNothing &link = links[n];
        const QByteArray key = keys.value(link.entry);
        if (key.isEmpty() || link.count <= 0) continue;
        if (link.name >= 0) {
            // Below the name, right after its NAME line.
            AppendKeptAnchor(context, kept, QStringLiteral("NAME"), QString::number(link.name) + u'/');
            // The lines read below the link go back below it (once), no longer below an
            // anchor for a note the name does not have.
            TKeptLines below;
            const QString belowTag = NameNoteAnchorTag(link.name);
            for (const qsizetype j : anchors.value(key)) {
                if (KeptLineTag(kept.at(j)) != belowTag) continue;
                for (qsizetype end = j + 1; end < kept.size() && kept.at(end).level > 1; ++end)
                    below.append({kept.at(end).level + 1, kept.at(end).tag, kept.at(end).value});
                break;
            }
            for (int i = 0; i < link.count; ++i) {
                kept.append(MakeKeptLine(context, 2, link.tag, u'@' + QString::fromUtf8(key) + u'@'));
                if (i == 0) kept.append(below);
            }
            continue;
        }
        const QString repeat = link.tag + u'+';
        int left = link.count;
        qsizetype belowAt = -1; // where the lines the model took go
        qsizetype firstAnchor = -1;
        QString value;
        for (const qsizetype j : anchors.value(key)) {
            TKeptLine &l = kept[j];
            if (l.level != 1 || !IsKeptAnchor(l)) continue; // taken by another link
            const QStringView tag = KeptLineTag(l);
            const bool own = tag == link.tag;
            if ((!own || left == 0) && tag != repeat) continue;
            if (own) --left;
            if (firstAnchor < 0) firstAnchor = j;
            if (value.isEmpty()) value = l.value.trimmed();
            l.tag.remove(0, 1);
            if (!own) l.tag.remove(l.tag.indexOf(u'+'), 1);
            if (own && belowAt < 0) belowAt = j + 1;
            for (qsizetype end = j + 1; end < kept.size() && kept.at(end).level > 1; ++end)
                if (kept.at(end).level == 2 && IsKeptAnchor(kept.at(end))) kept[end].tag.remove(0, 1);
        }
        if (value.isEmpty()) value = u'@' + QString::fromUtf8(key) + u'@';
        bool belowPut = false;
        const qsizetype at = firstAnchor >= 0 ? firstAnchor : beforeLater[size_t(n)];
        if (left > 0 && at >= 0) {
            // A link without an anchor of its own was read before the repeats and the
            // links with lines below them that left one: it goes back right before the
            // first, so that the next read finds the lines in the same order.
            for (int i = 0; i < left; ++i) {
                inserts.append({at, MakeKeptLine(context, 1, link.tag, value)});
                if (i == 0 && belowAt < 0) {
                    for (const auto &[tag, v] : link.below)
                        inserts.append({at, MakeKeptLine(context, 2, tag, v)});
                    belowPut = true;
                }
            }
            left = 0;
        }
        for (; left > 0; --left) {
            kept.append(MakeKeptLine(context, 1, link.tag, value));
            if (belowAt < 0) belowAt = kept.size();
        }
        if (!belowPut)
            for (const auto &[tag, v] : link.below)
                inserts.append({belowAt, MakeKeptLine(context, 2, tag, v)});
    }
    if (inserts.isEmpty()) return;
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    TKeptLines merged;
    merged.reserve(kept.size() + inserts.size());
    qsizetype next = 0;
    for (qsizetype j = 0; j <= kept.size(); ++j) {
        for (; next < inserts.size() && inserts.at(next).first == j; ++next)
            merged.append(inserts.at(next).second);
        if (j < kept.size()) merged.append(kept.at(j));
    }
    kept = std::move(merged);
}

} // namespace

void KeepGEDCOMLinksToNothing(TGedReadContext &context, int firstIndividual, int firstFamily)
{
    TFamTree *tree = context.tree;
    if (!tree) return;
    TGEDCOMLinksToNothing links;
    for (int i = firstIndividual; i < tree->INDIviduals.Count(); ++i)
        links.Collect(tree->INDIviduals.at(i));
    for (int i = firstFamily; i < tree->FAMilies.Count(); ++i)
        links.Collect(tree->FAMilies.at(i));
    links.Keep(context);
}

TGEDCOMLinksToNothing::TGEDCOMLinksToNothing() = default;
TGEDCOMLinksToNothing::~TGEDCOMLinksToNothing() = default;

void TGEDCOMLinksToNothing::Collect(TIndividual *person)
{
    collectPersonLinks(person, links);
}

void TGEDCOMLinksToNothing::Collect(TFamily *family)
{
    collectFamilyLinks(family, links);
}

void TGEDCOMLinksToNothing::CollectBeyondPartners(TIndividual *person, TFamily *family)
{
    if (family->xrec && family->xrec->HASHself)
        links.append({person, QStringLiteral("FAMS"), family->xrec->HASHself, 1, -1, {}, true});
}

void TGEDCOMLinksToNothing::Append(TGEDCOMLinksToNothing &later)
{
    if (links.isEmpty())
        links = std::exchange(later.links, {});
    else
        links.append(std::exchange(later.links, {}));
}

void TGEDCOMLinksToNothing::Keep(TGedReadContext &context)
{
    const QList<TLinkToNothing> found = std::exchange(links, {});
    TFamTree *tree = context.tree;
    if (!tree || found.isEmpty()) return;
    // The ids as read: the trie nodes know no keys of their own.
    QHash<const TStringHashTableEntry *, QByteArray> keys;
    for (const TLinkToNothing &l : std::as_const(found))
        keys.insert(l.entry, QByteArray());
    for (TStringHashTable *trie : {tree->INDIviduals.IDhashTable.get(),
                                   tree->FAMilies.IDhashTable.get(), tree->Notes.IDhashTable.get()})
        if (trie)
            trie->WalkKeys([&keys](const QByteArray &key, const TStringHashTableEntry *node) {
                if (const auto it = keys.find(node); it != keys.end()) *it = key;
            });
    const int lines = std::exchange(context.GEDCOMLineNumber, 0);
    for (qsizetype first = 0; first < found.size();) {
        qsizetype end = first + 1;
        while (end < found.size() && found.at(end).holder == found.at(first).holder)
            ++end;
        keepLinksAsRead(context, found.constData() + first, end - first, keys);
        for (; first < end; ++first) {
            const TLinkToNothing &l = found.at(first);
            const QByteArray key = keys.value(l.entry);
            if (key.isEmpty() || l.count <= 0) continue;
            try {
                WriteImportLog(1,
                               !l.beyondPartners ? QStringLiteral("link to no record kept as read")
                               : l.tag == u"FAMS"
                                   ? QStringLiteral("link to a family with two other partners kept as read")
                                   : QStringLiteral("link to a third partner kept as read"),
                               l.tag,
                               u'@' + QString::fromUtf8(key) + u'@', context, nullptr, false);
            } catch (const std::exception &e) {
                qWarning("GEDCOM import log disabled: %s", e.what());
                context.importLog = nullptr;
            }
        }
    }
    context.GEDCOMLineNumber = lines;
}

void ResolveKeptTargets(TGedReadContext &context, int threads)
{
    TFamTree *tree = context.tree;
    if (!tree) return;
    if (context.KeptTargets.isEmpty()) return;
    const QList<std::pair<int, QByteArray>> &targets = context.KeptTargets;
    // The lookups only read the tries: on threads, each target's result in its place.
    std::vector<std::pair<TRecord *, TMultimedia *>> found(size_t(targets.size()));
    const size_t shares = threads < 2 || targets.size() < 1024 ? 1 : size_t(threads) * 4;
    RunGEDCOMShares(threads, shares, [&](size_t part) {
        const size_t to = found.size() * (part + 1) / shares;
        for (size_t i = found.size() * part / shares; i < to; ++i)
            findTarget(*tree, targets.at(qsizetype(i)).second, true, found[i].first, found[i].second);
    });
    QMutexLocker lock(&guardsMutex);
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const auto &[number, key] = targets.at(i);
        const auto [record, medium] = found[size_t(i)];
        TKeptTargetGuard &g = guards()[size_t(number)];
        if (record) g.record.reset(record, tree);
        if (medium) g.medium.reset(medium, tree);
        g.unresolved = !record && !medium;
        if (g.unresolved && !g.dropped && !g.idNotWritten) tree->KeptLinkIds.insert('@' + key + '@');
    }
    context.KeptTargets.clear();
}

void StandInForCitedOtherRecords(TGedReadContext &context)
{
    TFamTree *tree = context.tree;
    const QHash<TStringHashTableEntry *, QByteArray> ids = std::exchange(context.CitedSourceIds, {});
    if (!tree) return;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        TStringHashTableEntry *entry = it.key();
        if (entry->ptr()) continue; // a source after all
        TRecord *record = nullptr;
        TMultimedia *medium = nullptr;
        findTarget(*tree, it.value(), false, record, medium);
        if (!record && !medium) continue; // names nothing: the citation gets an empty source
        TCitationStandIn standIn{entry, nullptr, -1, u'@' + QString::fromUtf8(it.value()) + u'@'};
        {
            QMutexLocker lock(&guardsMutex);
            standIn.guard = int(guards().size());
            TKeptTargetGuard &g = guards().emplace_back();
            if (record) g.record.reset(record, tree);
            if (medium) g.medium.reset(medium, tree);
        }
        standIn.source = new TSource(nullptr);
        entry->setPtr(static_cast<TRecord *>(standIn.source));
        context.CitationStandIns.append(std::move(standIn));
    }
}

void KeepCitationsOfOtherRecords(TGedReadContext &context)
{
    for (TCitationStandIn &standIn : context.CitationStandIns) {
        // The id names the record again, for the kept lines resolved after this.
        standIn.entry->setPtr(nullptr);
        const QString tag = u"SOUR"_qs + KeptTargetMark + QString::number(standIn.guard);
        const QList<TSourceCit *> citations = standIn.source->CitedBy();
        for (TSourceCit *cit : citations)
            cit->KeptLinesToFill().prepend({0, tag, standIn.value});
        if (!citations.isEmpty()) {
            const int lines = std::exchange(context.GEDCOMLineNumber, 0); // no line of its own
            WriteImportLog(1, QStringLiteral("citation of a record that is not a source:"),
                           QStringLiteral("SOUR"), standIn.value, context, nullptr, false);
            context.GEDCOMLineNumber = lines;
        }
        delete standIn.source; // its citations are left without source
    }
    context.CitationStandIns.clear();
}

QString KeptCitationTarget(const TKeptLines *lines, int &guard)
{
    guard = -1;
    if (!lines) return {};
    for (const TKeptLine &line : *lines)
        if (line.level == 0 && KeptLineTag(line) == u"SOUR") {
            guard = KeptTargetNumber(line);
            return line.value;
        }
    return {};
}

// A new guard of note, a note of its own that a kept line names, and its number. Built
// ahead, the reading thread fills the guard when it takes the record.
int guardNote(TGedReadContext &context, TNote *note)
{
    QMutexLocker lock(&guardsMutex);
    const int number = int(guards().size());
    TKeptTargetGuard &guard = guards().emplace_back();
    if (context.feed)
        context.ahead.noteGuards.append({number, note});
    else
        guard.record.reset(note, context.tree);
    return number;
}

void GuardKeptNote(int number, TNote *note, TFamTree *tree)
{
    QMutexLocker lock(&guardsMutex);
    if (number >= 0 && size_t(number) < guards().size())
        guards()[size_t(number)].record.reset(note, tree);
}

void MarkGEDCOMCitationOfNote(TGedReadContext &context, TSourceCit *cit, TNote *note,
                              const QString &pointer)
{
    if (!cit || !context.tree) return;
    context.NoteCitationsMarked = true;
    if (!note) {
        if (!IsGEDCOMPointer(pointer)) return;
        cit->KeptLinesToFill().prepend(MakeKeptLine(context, 0, QStringLiteral("NOTE"), pointer));
        return;
    }
    // A note of its own has no id to look up: its guard is filled now.
    TKeptLine line{0, QStringLiteral("NOTE"), QStringLiteral("@@")};
    line.tag += KeptTargetMark;
    line.tag += QString::number(guardNote(context, note));
    cit->KeptLinesToFill().prepend(std::move(line));
}

const TNote *KeptCitationNote(const TSourceCit *cit)
{
    const TKeptLines *lines = cit ? cit->KeptLines() : nullptr;
    if (!lines) return nullptr;
    for (const TKeptLine &line : *lines) {
        if (line.level != 0 || KeptLineTag(line) != u"NOTE") continue;
        TRecord *record = nullptr;
        TMultimedia *medium = nullptr;
        KeptTargetOf(KeptTargetNumber(line), record, medium);
        return dynamic_cast<const TNote *>(record);
    }
    return nullptr;
}

void ReadGEDCOMStructureInto(TGedReadContext &context, TKeptLines &lines)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int level = first.level;
    const int shift = 1 - level;
    lines.append(MakeKeptLine(context, 1, GEDCOMTagText(context, first.tag), first.value.toString()));
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= level) break;
        lines.append(MakeKeptLine(context, line.level + shift, GEDCOMTagText(context, line.tag),
                                  line.value.toString()));
    }
    PushBackGEDCOMLine(context);
}

void AppendKeptAnchor(TGedReadContext &context, TKeptLines &lines, const QString &tag,
                      const QString &value)
{
    // The last line of level 1 (or 0): past the lines seen below the anchor of the
    // last call, when that anchor still stands where it stood.
    const qsizetype remembered = context.anchorAt;
    const bool known = context.anchorList == &lines && remembered >= 0 &&
                       remembered < context.anchorSeen && context.anchorSeen <= lines.size() &&
                       lines.at(remembered).tag.constData() == context.anchorTag;
    qsizetype last = -1;
    for (qsizetype i = lines.size() - 1; i >= (known ? context.anchorSeen : 0); --i)
        if (lines.at(i).level <= 1) {
            last = i;
            break;
        }
    if (last < 0 && known) last = remembered;
    // An attendee's note is no anchor of its own: it goes when the attendee resolves.
    if (last < 0 || !(lines.at(last).level == 1 && IsKeptAnchor(lines.at(last)) &&
                      KeptLineTag(lines.at(last)) == tag && lines.at(last).value == value &&
                      lines.at(last).tag != attendeeNoteTag())) {
        lines.append(MakeKeptLine(context, 1, tag, value, true));
        last = lines.size() - 1;
    }
    context.anchorList = &lines;
    context.anchorAt = last;
    context.anchorTag = lines.at(last).tag.constData();
    context.anchorSeen = lines.size();
}

void KeepGEDCOMStructureBelow(TGedReadContext &context, TKeptLines &lines, const QString &tag,
                              const QString &value)
{
    TKeptLines below;
    ReadGEDCOMStructureInto(context, below);
    AppendKeptAnchor(context, lines, tag, value);
    for (TKeptLine &l : below) {
        ++l.level;
        lines.append(std::move(l));
    }
}

TNote *ReadGEDCOMNoteBelow(TGedReadContext &context, TRecord *holder, TKeptLines &lines,
                           const QString &tag, const QString &value)
{
    const QString noteValue = context.line.value.trimmed().toString();
    const bool pointer = IsGEDCOMPointer(noteValue);
    if (pointer) {
        // A pointer is kept below the line here, whatever it names, and the lines below
        // it that the note reader does not take below the pointer.
        AppendKeptAnchor(context, lines, tag, value);
        lines.append(MakeKeptLine(context, 2, QStringLiteral("NOTE"), noteValue));
        const bool keepLinks = std::exchange(context.keepNoteLinks, false);
        const TGedReadContext::TUnknownBelow here{&lines, context.line.level + 1, 3, {}, {}};
        {
            const TGedReadContext::TUnknownBelowScope scope(context, &here);
            ReadGEDCOMNote(context, holder);
        }
        context.keepNoteLinks = keepLinks;
        return nullptr;
    }
    const bool keepLinks = std::exchange(context.keepNoteLinks, false);
    TNote *note = ReadGEDCOMNote(context, holder);
    context.keepNoteLinks = keepLinks;
    if (!note) return nullptr;
    AppendKeptAnchor(context, lines, tag, value);
    // A note of its own has no id to look up: its guard is filled now.
    TKeptLine line{2, QStringLiteral("NOTE"), QStringLiteral("@@")};
    if (context.tree) {
        line.tag += KeptTargetMark;
        line.tag += QString::number(guardNote(context, note));
    }
    lines.append(std::move(line));
    return note;
}

QString NameNoteAnchorTag(int nameIndex)
{
    return u"NAME/"_qs + QString::number(nameIndex) + u"/NOTE"_qs;
}

bool IsKeptNoteMark(const TKeptLine &line)
{
    return !IsKeptAnchor(line) && line.level == 2 && KeptTargetNumber(line) >= 0 &&
           KeptLineTag(line) == u"NOTE";
}

TKeptLines PeekGEDCOMStructure(TGedReadContext &context, int *lastLine, bool toRecordEnd)
{
    PushBackGEDCOMLine(context);
    QList<TGedReadContext::TStoredLine> ahead;
    TKeptLines lines;
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int level = first.level;
    const int end = toRecordEnd ? 0 : level;
    for (bool firstLine = true;; firstLine = false) {
        const TGEDCOMLine &l = firstLine ? first : ReadGEDCOMLine(context);
        ahead.append({l.level, l.tagCode, l.tag.toByteArray(), l.value.toString(),
                      context.GEDCOMLineNumber, parentCodeOf(context, l.level), l.escaped});
        if (!firstLine && (l.level <= end || l.level < 0)) break;
        if (lastLine) *lastLine = context.GEDCOMLineNumber;
        // Plain lines: nothing is guarded for a look.
        lines.append({l.level - level + 1, KeptGEDCOMTagText(context, l.tag), l.value.toString()});
    }
    ahead.append(context.replay.mid(context.replayAt));
    context.replay = std::move(ahead);
    context.replayAt = 0;
    ReadGEDCOMLine(context); // the first line is the current line again
    return lines;
}

bool GEDCOMNamedAttendeeHoldsOther(TGedReadContext &context)
{
    if (GEDCOMNothingBelow(context)) return false;
    const TKeptLines lines = PeekGEDCOMStructure(context);
    static const QStringList own = {u"RELA"_qs, u"ROLE"_qs, u"TYPE"_qs, u"CONT"_qs, u"CONC"_qs};
    bool inNote = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const TKeptLine &l = lines.at(i);
        // A line without a level or tag goes on the text, as the readers take it.
        if (l.tag.isEmpty()) continue;
        if (l.level > 2) {
            if (!inNote) return true;
            continue;
        }
        inNote = l.tag == u"NOTE";
        if (!inNote && !own.contains(l.tag)) return true;
    }
    return false;
}

QString KeptEventTag(const TKeptLines *lines)
{
    if (!lines) return {};
    for (const TKeptLine &line : *lines)
        if (line.level == 0) return line.tag;
    return {};
}

void SetKeptEventType(TKeptLines &lines, const QString &given, const QString &fileType)
{
    for (TKeptLine &line : lines)
        if (line.level == 0) {
            line.value = given + KeptTargetMark + fileType;
            return;
        }
}

QString KeptEventType(const TKeptLines *lines, QString &fileType)
{
    fileType.clear();
    if (!lines) return {};
    for (const TKeptLine &line : *lines) {
        if (line.level != 0) continue;
        const qsizetype mark = line.value.indexOf(KeptTargetMark);
        if (mark < 0) return {};
        fileType = line.value.sliced(mark + 1);
        return line.value.left(mark);
    }
    return {};
}

void SetKeptEventTag(TKeptLines &lines, const QString &tag)
{
    for (TKeptLine &line : lines)
        if (line.level == 0) {
            line.tag = tag;
            return;
        }
    lines.prepend({0, tag, QString()});
}

void KeepGEDCOMUpdateTime(TGedReadContext &context, TKeptLines &lines, const QString &value)
{
    AppendKeptAnchor(context, lines, QStringLiteral("_UPD"), value.trimmed());
}

bool TakeGEDCOMUpdateTime(TGedReadContext &context, TRecord &record, const QString &value)
{
    const double time = ParseGEDCOMDateTime(value);
    if (time == 0) return false;
    // The first is the time whichever order the others come in: the save writes them
    // back in the order read, and the next read takes the same one.
    const QStringList kept = KeptUpdateTimes(record.KeptLines(), 0);
    if (kept.isEmpty()) record.SetModification(time);
    // The same line again says nothing more: it goes back once, as the time it repeats.
    if (!kept.contains(value.trimmed())) KeepGEDCOMUpdateTime(context, record.KeptLinesToFill(), value);
    return true;
}

QStringList KeptUpdateTimes(const TKeptLines *lines, double modification)
{
    QStringList values;
    if (!lines) return values;
    const auto seconds = [](double t) { return std::llround(t * 86400.0); };
    for (const TKeptLine &l : *lines)
        if (l.level == 1 && IsKeptAnchor(l) && KeptLineTag(l) == u"_UPD") {
            if (values.isEmpty() && modification != 0 &&
                seconds(ParseGEDCOMDateTime(l.value)) != seconds(modification))
                return {};
            values.append(l.value);
        }
    return values;
}

QString GEDCOMNameKey(const TName &name)
{
    const TNameExtension *ext = name.extension.get();
    QString key = QString::fromUtf8(name.FFirstName);
    for (const QByteArray *part : {&name.FLastName, ext ? &ext->FNPFX : nullptr,
                                   ext ? &ext->FSPFX : nullptr, ext ? &ext->FNSFX : nullptr}) {
        key += KeptTargetMark;
        if (part) key += QString::fromUtf8(*part);
    }
    key += KeptTargetMark;
    key += name.CulturalOrder() == namFirstLast ? u'F' : u'L';
    return key;
}

QString GEDCOMSubmitterKey(const TSubmitter &s)
{
    QStringList key{s.Name, QString::number(std::llround(s.Modification() * 86400.0)),
                    s.AutomatedRecordID(), s.RecordFileNumber()};
    for (int i = 0; i < s.UIDCount(); ++i)
        key << QString::fromLatin1(s.GetUIDHex(i));
    if (s.Languages) key << *s.Languages;
    if (const TAddress *a = s.address)
        for (const QStringList *list : {&a->postal, &a->structure, &a->phones, &a->eMail, &a->fax,
                                        &a->WebURL})
            key << QString::number(list->size()) << *list;
    return key.join(KeptTargetMark);
}

void KeepGEDCOMSubmitterAsRead(TGedReadContext &context, TSubmitter &submitter,
                               const TKeptLines &lines, const QList<TNote *> &notes)
{
    if (lines.size() < 2) return;
    // A kept line is written as one line, cut to what a line holds; the model's form
    // continues a long value in CONC lines instead.
    constexpr qsizetype longest = 240;
    if (std::any_of(lines.cbegin(), lines.cend(), [](const TKeptLine &l) {
            return l.tag.size() + l.value.size() > longest;
        }))
        return;
    // The record goes back as read, its unknown lines with it: the notes made of them
    // would be a second copy, read back once more at every save.
    DropPendingUnknownNotes(context, &submitter);
    for (int i = submitter.NotesCount() - 1; i >= 0; --i)
        if (TNote *n = submitter.Note(i); !notes.contains(n)) {
            submitter.DropNote(n);
            if (n->data.usage <= 0) delete n;
        }
    TKeptLines &kept = submitter.KeptLinesToFill();
    kept.append(MakeKeptLine(context, 1, QStringLiteral("SUBM"), GEDCOMSubmitterKey(submitter), true));
    // Past the record line; pointers get guards, so that they name the records of the save.
    qsizetype note = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const TKeptLine &l = lines[i];
        // Told by tag code, as the reader told them: "NOTES" was read as a note.
        const quint8 code = l.level == 2 ? GEDCOMTagCode(l.tag.toUtf8().constData()) : quint8(tagUnknown);
        const bool noteLine = code == tagNOTE || code == tagCOMM;
        if (!noteLine || IsGEDCOMPointer(l.value)) {
            if (noteLine) ++note;
            kept.append(MakeKeptLine(context, l.level, l.tag, l.value));
            continue;
        }
        // The note read from the text stands in the tree's notes: the line points to it.
        // A text that gave no note (an empty one) goes back as it came.
        TNote *n = notes.value(note++);
        if (!n) {
            kept.append(MakeKeptLine(context, l.level, l.tag, l.value));
            continue;
        }
        if (context.tree) {
            QMutexLocker lock(&guardsMutex);
            const int number = int(guards().size());
            guards().emplace_back().record.reset(n, context.tree);
            kept.append({2, u"NOTE"_qs + KeptTargetMark + QString::number(number), u"@\x1F@"_qs});
        }
        while (i + 1 < lines.size() && lines[i + 1].level > 2)
            ++i;
    }
}
