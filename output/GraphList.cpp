/*
 * Sorts boxes into a list, spreads the list over pages and draws or writes the result. Each box
 * gets a text key that goes into a trie; walking the trie in order appends the boxes and their
 * sub-headers to replist, which owns them. PreparePage then places the boxes page by page, only as
 * far as asked, and keeps its position for the next call; drawing, PDF output and hit tests reach
 * a page's boxes through VisitPage. For long lists the sort values, display lists and running
 * numbers are worked out on several threads beforehand, while placing stays sequential. Building
 * has to be finished before pages are prepared, and adding pages shifts the indexes in replist.
 */
#include "output/GraphList.h"

#include "model/GEDCOMclassesIndividual.h"
#include "output/BlockLayout.h"
#include "output/BlockRender.h"
#include "output/Bookmarks.h"
#include "output/Connector.h"
#include "output/FrameRender.h"
#include "output/OutputHost.h"
#include "output/OutputSteps.h"
#include "output/ParallelFor.h"
#include "output/PrintPDF.h"
#include "templates/LayoutText.h"

#include <QIODevice>
#include <QSet>
#include <QVarLengthArray>
#include <cmath>
#include <typeinfo>

using namespace zolt;

namespace
{
// 1440 twips per inch divided by 25.4 mm per inch; 10 mm become 567 twips.
constexpr double TwipsPerMm = 56.69291338582677;

const TRenderFrame *basicFrame(const std::unique_ptr<TRenderContents> &c)
{
    return c ? c->basicframe.get() : nullptr;
}

// The casts also accept kinds derived from these.
bool isMeasuredKind(const TRep *r)
{
    return dynamic_cast<const TIndiRep *>(r) || dynamic_cast<const TSubHeaderRep *>(r) ||
           dynamic_cast<const TFamRep *>(r) || dynamic_cast<const TEventRep *>(r) ||
           dynamic_cast<const TSourceRep *>(r) || dynamic_cast<const TLocationRep *>(r) ||
           dynamic_cast<const TTaskRep *>(r) || dynamic_cast<const TTableOfContentsRep *>(r) ||
           dynamic_cast<const TFreeRep *>(r) || dynamic_cast<const TOverflowRep *>(r);
}

// What pagination does with a box, asked once per box: the casts are a good part of
// a long list's pagination.
enum class TMeasure { Skip, Contents, Connector };
TMeasure measureKind(const TRep *r)
{
    if (isMeasuredKind(r)) return TMeasure::Contents;
    return dynamic_cast<const TConnectorRep *>(r) ? TMeasure::Connector : TMeasure::Skip;
}

// Swaps a character with its counterpart from the other end of its range: 'B' becomes 'Y', '3'
// becomes '6'. An ascending sort of the mirrored text then runs downwards within digits and within
// letters of one case. Characters outside the listed ones stay as they are.
QChar mirrored(QChar c)
{
    const char16_t u = c.unicode();
    if (u == 0x1F) return QLatin1Char('!');
    if (u == '!') return QChar(0x1F);
    if (u == '-') return QChar(0x1E);
    if (u >= '0' && u <= '9') return QChar(char16_t('9' - (u - '0')));
    if (u >= 'A' && u <= 'Z') return QChar(char16_t('Z' - (u - 'A')));
    if (u >= 'a' && u <= 'z') return QChar(char16_t('z' - (u - 'a')));
    return c;
}

// Leading spaces stay and so take part in the sort.
QString trimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace()) --n;
    return s.left(n);
}
} // namespace


TGraphList::TGraphList()
{
    hasRTF = true;
}

TGraphList::~TGraphList()
{
    // Named with its class because a virtual call from a destructor does not reach the override of
    // a derived class; such a class has to clear up its own things itself.
    TGraphList::Throw();
}

// Compares addresses, not content: a block counts only if it is the very object held by the
// settings. Null is no page block.
bool TGraphList::IsPageBlock(const TRenderContents *c) const
{
    const TRenderSettings &rs = *rendersettings;
    return c && (c == rs.HeaderContents.get() || c == rs.FooterContents.get() ||
                 c == rs.BackgroundContents.get());
}

void TGraphList::freeAll()
{
    // Backwards, so that a continuation goes before the box it continues; leaving the
    // list first spares each continuation a search of it.
    for (qsizetype i = replist.size() - 1; i >= 0; --i) {
        TRep *r = replist[i];
        if (auto *ov = dynamic_cast<TOverflowRep *>(r)) ov->parentlist = nullptr;
        delete r;
    }
    replist.clear();
}

void TGraphList::Throw()
{
    ForgetRelationSearch();
    subheadervalues.clear();
    presets.clear();
    // The pages and lastplaced hold plain pointers to these boxes, so they are reset together with
    // the list.
    freeAll();
    pages.clear();
    preparedpages = 0;
    numpages = -1;
    genmax = 0;
    lastplaced = nullptr;
}

// Goes back to the state after building: the built boxes stay, unplaced and without display lists,
// while the continuations and the page header, footer and background boxes made by pagination are
// deleted. The next PreparePage starts at page 1 and makes them again.
void TGraphList::ThrowDisplayLists()
{
    ForgetRelationSearch();
    // Backwards, the kept boxes moved to the end in place; a plain person box (most of
    // a long list) is told from the kinds that go without a cast.
    const bool anyPresets = !presets.isEmpty();
    // Kept boxes are collected from the end: background, A, continuation, B, header leaves B in
    // slot 4 and A in slot 3, and removing the first three slots gives A, B. The write position is
    // always behind the read position, so no unread box is overwritten.
    qsizetype to = replist.size();
    for (qsizetype i = replist.size() - 1; i >= 0; --i) {
        TRep *r = replist[i];
        const bool plain = typeid(*r) == typeid(TIndiRep);
        auto *ov = plain ? nullptr : dynamic_cast<TOverflowRep *>(r);
        if (ov || IsPageBlock(r->contents) || (!plain && dynamic_cast<TOutputRep *>(r))) {
            if (ov) ov->parentlist = nullptr;
            delete r;
            replist[i] = nullptr;
        } else {
            auto *l = static_cast<TLayoutRep *>(r);
            l->ThrowDisplayList();
            l->page = -1;
            // The builder's indent and width hold for every lay-out, not only the first.
            if (anyPresets)
                if (auto it = presets.constFind(r); it != presets.cend()) {
                    l->posx = it->first;
                    l->dx = it->second;
                }
            replist[--to] = r;
        }
    }
    replist.remove(0, to);
    pages.clear();
    preparedpages = 0;
    numpages = -1;
    relayout = false;
}

// Sort keys

QString TGraphList::rawSortValue(const TSortEntry &e, int entryindex, TRep *r)
{
    const QString &info = e.infostr;
    // An entry that begins with a quote and an equals sign is an expression; two characters are
    // cut at the front and one at the end, so "=a+b" within its quotes is evaluated as a+b.
    // Anything else is a path the box answers itself.
    if (info.size() >= 3 && info[0] == u'"' && info[1] == u'=')
        return sortexpressions.Evaluate(entryindex, info.mid(2, info.size() - 3), r);
    return r->GetInfo(info, r->parentlist);
}

// The text shown in a sub-header: a path's value loses the spaces on both sides, an expression's
// result is shown as it is.
QString TGraphList::subheaderValue(const TSortEntry &e, const QString &raw)
{
    const QString &info = e.infostr;
    const bool expression = info.size() >= 3 && info[0] == u'"' && info[1] == u'=';
    return expression ? raw : raw.trimmed();
}

// The text that is sorted by, which differs from the one shown: underscores go, and only trailing
// spaces are cut. The length limit comes last, so removed characters do not count towards it.
QString TGraphList::keyValue(const TSortEntry &e, const QString &raw)
{
    const QString &info = e.infostr;
    const bool expression = info.size() >= 3 && info[0] == u'"' && info[1] == u'=';
    QString v = expression ? raw : trimRight(raw);
    if (v.contains(u'_')) v.remove(u'_');
    if (v.size() > MaxSortValueLength) v.truncate(MaxSortValueLength);
    return v;
}

// Asks the sort values of a long list on several threads. The result is empty, and MakeSortString
// asks each value itself, if the list is short, holds a null or another kind of box than the plain
// person box, or has no path that reads only the record.
TGraphList::TSortValuesAhead TGraphList::SortValuesAhead(const TSortList &sortlist, const QList<TIndiRep *> &reps)
{
    TSortValuesAhead a;
    if (reps.size() < AheadMinBoxes) return a;
    a.entries = sortlist.Count();
    a.known.resize(size_t(a.entries));
    bool any = false;
    for (int i = 0; i < a.entries; ++i) {
        a.known[size_t(i)] = PathReadsOnlyRecord(sortlist.GetItem(i)->infostr);
        any = any || a.known[size_t(i)];
    }
    for (const TIndiRep *r : reps)
        if (!r || typeid(*r) != typeid(TIndiRep)) any = false; // kinds of their own answer paths of their own
    if (!any) return {};
    // One row per box, one column per sort entry: the value of entry i for box k stands at k *
    // entries + i. Columns that are not known stay empty.
    a.values.resize(size_t(reps.size()) * size_t(a.entries));
    std::vector<const QString *> paths(size_t(a.entries));
    for (int i = 0; i < a.entries; ++i) paths[size_t(i)] = &sortlist.GetItem(i)->infostr;
    // With every value known the keys are made here too, each with the number of its box.
    const bool all = std::all_of(a.known.cbegin(), a.known.cend(), [](char k) { return k != 0; });
    if (all) {
        a.keys.resize(size_t(reps.size()));
        // One char per box, not a packed bit: neighbouring boxes may be written by different
        // threads, and bits would share a byte.
        a.skips.resize(size_t(reps.size()));
    }
    // The workers get the arrays themselves, not references into this frame.
    TIndiRep *const *boxes = reps.constData();
    const char *known = a.known.data();
    const QString *const *path = paths.data();
    QString *values = a.values.data(), *keys = all ? a.keys.data() : nullptr;
    char *skips = all ? a.skips.data() : nullptr;
    const TSortList *sorts = &sortlist;
    const int entries = a.entries;
    zolt::ParallelFor(reps.size(), 512, [=](qsizetype b, qsizetype e) {
        for (qsizetype k = b; k < e; ++k) {
            TIndiRep *r = boxes[k];
            QString *row = values + k * entries;
            for (int i = 0; i < entries; ++i)
                if (known[i]) row[i] = r->GetInfo(*path[i], r->parentlist);
            if (keys) {
                bool skip = false;
                // The box's row number serves as its identification number, so the finished key
                // fits only a caller that numbers the boxes the same way.
                composeSortKey(*sorts, row, quint32(k), keys[k], skip);
                skips[k] = skip;
            }
        }
    });
    return a;
}

void TGraphList::ReleaseSortValuesAhead(TSortValuesAhead &ahead)
{
    // Hundreds of thousands of strings, made on the workers: freed there too.
    const size_t perBox = size_t(std::max(1, ahead.entries));
    const qsizetype boxes = qsizetype(ahead.values.size() / perBox);
    QString *values = ahead.values.data(), *keys = ahead.keys.data();
    const size_t keyCount = ahead.keys.size();
    zolt::ParallelFor(boxes, 4096, [=](qsizetype b, qsizetype e) {
        for (size_t k = size_t(b) * perBox; k < size_t(e) * perBox; ++k) values[k] = QString();
        for (size_t k = size_t(b); k < size_t(e) && k < keyCount; ++k) keys[k] = QString();
    });
    ahead = {};
}

void TGraphList::composeSortKey(const TSortList &sortlist, const QString *raws, quint32 identno,
                                QString &sortstring, bool &skip)
{
    // The key is each value followed by a zero character, then the box number in ten digits.
    // "Smith" and "1850" for box 42 give Smith, zero, 1850, zero, 0000000042. The zero is lower
    // than any text character, so "Ann" stands before "Anna" whatever the next value is.
    skip = false;
    sortstring.clear();
    sortstring.reserve(96);
    for (int i = 0; i < sortlist.Count(); ++i) {
        const TSortEntry &e = *sortlist.GetItem(i);
        QString v = keyValue(e, raws[i]);
        // An empty value is never mirrored, so its place does not depend on the direction of the
        // entry: a lone zero goes to the front, ZZZ with 0xFF behind the usual text. With
        // suppressnulls the box is to be dropped, which is left to the caller.
        if (v.isEmpty()) {
            switch (e.nullhandling) {
            case sortnullsfirst: sortstring += QChar(0); break;
            case sortnullslast:
                sortstring += QStringLiteral("ZZZ");
                sortstring += QChar(0xFF);
                sortstring += QChar(0);
                break;
            case suppressnulls: skip = true; break;
            }
            continue;
        }
        // Adding 1000 turns the order of negative years round: -044 becomes 956, -005 becomes 995.
        // The 0x1F in front is lower than any digit and puts them before the positive years. Text
        // that is no number stays unchanged.
        if (v.size() == 4 && v[0] == u'-') {
            bool ok = false;
            const int n = v.toInt(&ok);
            // Three digits, so that -990 ("010") comes after -995 ("005").
            if (ok && n < 0) v = QChar(0x1F) + QStringLiteral("%1").arg(n + 1000, 3, 10, QLatin1Char('0'));
        }
        if (!e.ascending)
            for (QChar &c : v) c = mirrored(c);
        sortstring += v;
        sortstring += QChar(0);
    }
    // Ten digits hold the largest 32-bit number, 4294967295. The leading zeros make the order of
    // the text that of the numbers, so boxes with equal values keep their numbering order.
    char16_t digits[10];
    for (int d = 9; d >= 0; --d, identno /= 10) digits[d] = char16_t(u'0' + identno % 10);
    sortstring.append(QStringView(digits, 10));
}

void TGraphList::MakeSortString(TSortList &sortlist, TRep *r, quint32 identno, QString &sortstring,
                                bool &skip, const TSortValuesAhead *ahead, qsizetype aheadrow)
{
    const int n = sortlist.Count();
    // The rows are used only if they were made for as many entries as this list has; aheadrow is
    // the box's index in the list given to SortValuesAhead.
    const bool useRow = ahead && aheadrow >= 0 && !ahead->values.empty() && ahead->entries == n;
    const QString *row = useRow ? ahead->row(size_t(aheadrow)) : nullptr;
    QVarLengthArray<QString, 8> raws(n);
    for (int i = 0; i < n; ++i) {
        const TSortEntry &e = *sortlist.GetItem(i);
        raws[i] = row && ahead->known[size_t(i)] ? row[i] : rawSortValue(e, i, r);
        // The emission shows the same value as sub-header: kept, not asked again.
        if (e.createsubheader && &sortlist == rendersettings->SortList.get())
            subheadervalues[r].append(raws[i]);
    }
    // The finished key ends in the row number, so it is taken over only when that is also the
    // box's number; otherwise the key is composed again from the same values.
    if (useRow && !ahead->keys.empty() && quint32(aheadrow) == identno) {
        sortstring = ahead->keys[size_t(aheadrow)];
        skip = ahead->skips[size_t(aheadrow)];
        return;
    }
    composeSortKey(sortlist, raws.data(), identno, sortstring, skip);
}

// Room for n more boxes in the table of kept values, and only when some entry makes sub-headers;
// otherwise nothing is ever stored there.
void TGraphList::ReserveSortValues(qsizetype n)
{
    const TSortList &sl = *rendersettings->SortList;
    for (int i = 0; i < sl.Count(); ++i)
        if (sl.GetItem(i)->createsubheader) {
            subheadervalues.reserve(subheadervalues.size() + n);
            return;
        }
}

// Takes over the box: it goes into the trie, or it is deleted and false comes back, after which
// the caller must not touch it. The condition is tested first, which spares a rejected box the
// composing of its key.
bool TGraphList::AddSorted(TSortTrie &trie, TSortList &sortlist, TLayoutRep *rep, quint32 identno,
                           bool testCondition, const TSortValuesAhead *ahead, qsizetype aheadrow)
{
    if (testCondition &&
        !CheckCondition([rep](const QString &id) { return rep->GetInfo(id, rep->parentlist); })) {
        delete rep;
        return false;
    }
    QString key;
    bool skip = false;
    MakeSortString(sortlist, rep, identno, key, skip, ahead, aheadrow);
    if (skip) {
        // The table is keyed by address. An entry left behind would pass its values to a later box
        // allocated at the same place.
        subheadervalues.remove(rep);
        delete rep;
        return false;
    }
    // The key already ends in the fixed-width number, which makes it unique.
    trie.Add(key, rep);
    return true;
}

// Ordered emission

void TGraphList::emitSubheaders(TRep *rep)
{
    TRenderSettings &rs = *rendersettings;
    TSortList &sl = *rs.SortList;
    // The values come from one of three places: the row set by EmitTrieAhead, indexed by entry;
    // the values kept while sorting, indexed by k over the sub-header entries only; or the box
    // itself. Taking the kept values also removes them from the table.
    const QStringList known = emitrow ? QStringList() : subheadervalues.take(rep);
    int k = 0;
    for (int i = 0; i < sl.Count(); ++i) {
        TSortEntry &e = *sl.GetItem(i);
        if (!e.createsubheader) continue;
        const QString v = subheaderValue(e, emitrow ? emitrow[i]
                                            : k < known.size() ? known[k] : rawSortValue(e, i, rep));
        ++k;
        // A sub-header appears only where the value changes: the values A, A, B give two of them.
        if (v == e.temp_lastsubheader) continue;
        e.temp_lastsubheader = v;
        TRenderContents *block = rs.SubHeaderContents.get();
        switch (e.subheadernum) {
        case 2: block = rs.SubHeaderContents2.get(); break;
        case 3: block = rs.SubHeaderContents3.get(); break;
        case 4: block = rs.SubHeaderContents4.get(); break;
        default: break;
        }
        // A block that is null still gets its box; measureRep finds no width for it, and
        // PreparePage then leaves it unplaced.
        replist.append(new TSubHeaderRep(0, v, block, this, &replist));
    }
}

// Sub-headers go into the list before their box. The number counts the emitted boxes, not the
// sub-headers, and EmitTrie starts it from 0, so the first box is number 1.
void TGraphList::EmitSortedRep(TLayoutRep *rep)
{
    ++runningnumber;
    emitSubheaders(rep);
    if (auto *ir = dynamic_cast<TIndiRep *>(rep)) ir->indi_nr = QString::number(runningnumber);
    else if (auto *lr = dynamic_cast<TLocationRep *>(rep)) lr->locno = runningnumber;
    rep->parentlist = &replist;
    replist.append(rep);
}

void TGraphList::EmitSortedFamRep(TFamRep *rep)
{
    ++runningnumber;
    emitSubheaders(rep);
    rep->famno = runningnumber;
    rep->parentlist = &replist;
    replist.append(rep);
}

// Puts the box at insertpos and moves the position on, so that boxes inserted one after another
// keep their order. It gives no number and no sub-headers.
void TGraphList::InsertSortedRep(TLayoutRep *rep)
{
    rep->parentlist = &replist;
    replist.insert(insertpos, rep);
    ++insertpos;
}

void TGraphList::EmitTrie(TSortTrie &trie, bool families)
{
    trie.Sort();
    runningnumber = 0;
    trie.Walk([&](void *p) {
        // The trie stores untyped pointers made from TLayoutRep pointers, so they are first cast
        // back to just that type and only then to the family box.
        auto *rep = static_cast<TLayoutRep *>(p);
        if (families) EmitSortedFamRep(static_cast<TFamRep *>(rep));
        else EmitSortedRep(rep);
    });
    subheadervalues.clear();
}

// Works like AddSorted with everything already computed. It needs finished keys, which exist only
// when every sort value was known ahead. The trie keeps the address of the entry, not of the box,
// so the entries must stay in place until EmitTrieAhead has walked them. A dropped box leaves a
// null in its entry.
void TGraphList::AddSortedAhead(TSortTrie &trie, TAheadEntry &entry, const TSortValuesAhead &ahead)
{
    TLayoutRep *rep = entry.rep;
    if (!CheckCondition([rep](const QString &id) { return rep->GetInfo(id, rep->parentlist); }) ||
        ahead.skips[size_t(entry.row)]) {
        delete rep;
        entry.rep = nullptr;
        return;
    }
    trie.Add(ahead.keys[size_t(entry.row)], &entry);
}

void TGraphList::EmitTrieAhead(TSortTrie &trie, const TSortValuesAhead &ahead)
{
    trie.Sort();
    runningnumber = 0;
    // As EmitSortedRep for plain person boxes (the only ones made ahead), their running
    // numbers written afterwards on several threads.
    std::vector<TIndiRep *> emitted;
    emitted.reserve(trie.Count());
    trie.Walk([&](void *p) {
        const auto *entry = static_cast<const TAheadEntry *>(p);
        // Points into ahead's values, which therefore have to live until the walk is over.
        emitrow = ahead.row(size_t(entry->row));
        auto *rep = static_cast<TIndiRep *>(entry->rep);
        ++runningnumber;
        emitSubheaders(rep);
        rep->parentlist = &replist;
        replist.append(rep);
        emitted.push_back(rep);
    });
    // Back to null, or the next emission by the ordinary way would read its sub-headers from this
    // row.
    emitrow = nullptr;
    subheadervalues.clear();
    TIndiRep *const *boxes = emitted.data();
    zolt::ParallelFor(qsizetype(emitted.size()), 4096, [boxes](qsizetype b, qsizetype e) {
        for (qsizetype k = b; k < e; ++k) boxes[k]->indi_nr = QString::number(k + 1);
    });
}

// Boxes may have entered the list by ways that do not set their parent list, so it is set for all
// of them here; inlistrec, for one, finds a box only through it.
void TGraphList::FinishBuild()
{
    for (TRep *r : replist) r->parentlist = &replist;
    preparedpages = 0;
    numpages = -1;
    pages.clear();
    lastplaced = nullptr;
}

// Notes for each box how many kept boxes there are up to and including it. For A kept, B not kept,
// C kept, the counts are 1, 1 and 2. Page header, footer and background boxes are passed over.
void TPagedBoxes::build(const TRepList &list, const std::function<bool(const TRep *)> &keep)
{
    clear();
    upTo.reserve(list.size());
    for (TRep *r : list) {
        if (dynamic_cast<TOutputRep *>(r)) continue;
        if (keep(r)) boxes.push_back(static_cast<TLayoutRep *>(r));
        upTo.insert(r, qsizetype(boxes.size()));
    }
    built = true;
}

// How many kept boxes there are up to the given box: 0 for null, -1 for one that was not in the
// list when the table was built. A continuation made since then is traced back to the box it
// continues, with a limit on the steps.
qsizetype TPagedBoxes::reached(const TLayoutRep *last) const
{
    // The rest of a box that did not fit stands right after the box it continues.
    for (int hops = 0; last && hops < 1000; ++hops) {
        const auto it = upTo.constFind(last);
        if (it != upTo.constEnd()) return *it;
        auto *ov = dynamic_cast<const TOverflowRep *>(last);
        if (!ov) return -1;
        last = ov->overflowingrep;
    }
    return last ? -1 : 0;
}

// Binary search among the first end boxes for the first one on page p or later; end if there is
// none. The placed boxes must be in page order. Unplaced ones tell nothing, so the search steps
// back to the nearest placed box: with pages 1, -1, 2, -1, 3 and p = 2 the result is index 2.
qsizetype TPagedBoxes::firstFrom(int p, qsizetype end) const
{
    qsizetype lo = 0, hi = end;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        qsizetype m = mid;
        while (m >= lo && boxes[size_t(m)]->page < 1) --m;
        if (m < lo || boxes[size_t(m)]->page < p) lo = mid + 1;
        else hi = m;
    }
    return lo;
}

TIndiRep *TGraphList::inlistrec(TIndividual *indi) const
{
    if (!indi || !indi->Freps) return nullptr;
    // A person's boxes may belong to other outputs or other lists, so both owners are compared.
    // The first match is returned.
    for (TRep *r : *indi->Freps)
        if (r->parentoutput == this && r->parentlist == &replist)
            if (auto *ir = dynamic_cast<TIndiRep *>(r)) return ir;
    return nullptr;
}

// Pages

void TGraphList::CreateHeaderAndFooter(int page, double &HeaderDY, double &FooterDY)
{
    const TRenderSettings &rs = *rendersettings;
    // A block that is missing still gets a box, of no height, so that each prepared page has all
    // three.
    auto make = [&](TRenderContents *c) {
        auto *rep = new TOutputRep(this, &replist, c);
        rep->page = page;
        double dx = 0, dy = 0;
        if (c) Calc(*c, destcanvas, destHorzDpmm, destVertDpmm, rep, true, printwidth, 0, dx, dy);
        else rep->dx = rep->dy = 0;
        return rep;
    };
    TOutputRep *hdr = make(rs.HeaderContents.get());
    hdr->posx = rs.LeftMargin;
    hdr->posy = rs.TopMargin;
    hdr->dx = printwidth;
    HeaderDY = hdr->dy;
    replist.append(hdr);
    TOutputRep *ftr = make(rs.FooterContents.get());
    ftr->posx = rs.LeftMargin;
    ftr->posy = paperheight - rs.BottomMargin - ftr->dy;
    ftr->dx = printwidth;
    FooterDY = ftr->dy;
    replist.append(ftr);
    TOutputRep *bg = make(rs.BackgroundContents.get());
    bg->posx = rs.LeftMargin;
    bg->posy = rs.TopMargin + HeaderDY;
    bg->dx = printwidth;
    // The background fills what header and footer leave, which is why both are measured first. On
    // 297 mm paper with margins of 10, a header of 15 and a footer of 12, it starts at 25, is 250
    // high and ends at 275, where the footer begins.
    bg->dy = paperheight - rs.TopMargin - rs.BottomMargin - HeaderDY - FooterDY;
    // Inserting at the head moves every other box up by one; whoever holds an index into replist
    // has to allow for it.
    replist.insert(0, bg);
    // Only now do the boxes have their final width, and the background its final height.
    for (TOutputRep *r : {hdr, ftr, bg})
        if (r->contents) Reflow(*r->contents, r, destcanvas, destHorzDpmm);
    PageInfo info;
    info.bg = bg;
    info.hdr = hdr;
    info.ftr = ftr;
    // The number of backgrounds at the head of the list when this page was made, by which
    // VisitPage corrects the stored start index.
    info.bgcount = page;
    if (pages.size() < size_t(page)) pages.resize(size_t(page));
    pages[size_t(page - 1)] = info;
}

void TGraphList::buildListsAhead(qsizetype from, double bodywidth, double bodyheight)
{
    ahead = {};
    if (replist.size() - from < AheadMinBoxes) return;
    TBuildAheadCheck canBuild;
    for (qsizetype k = from; k < replist.size(); ++k) {
        // Collected in list order, which PreparePage relies on when it takes the results one after
        // another.
        const TRep *r = replist[k];
        // Kinds derived from the person box answer paths of their own.
        if (r->contents && typeid(*r) == typeid(TIndiRep) && canBuild(r->contents)) ahead.reps.push_back(r);
    }
    if (qsizetype(ahead.reps.size()) < AheadMinBoxes) {
        ahead = {};
        return;
    }
    ahead.lists.resize(ahead.reps.size());
    // The workers measure the runs too, from the faces looked up here; what needs the
    // measurer itself (a glyph block not filled yet) is left to the layout.
    ahead.measure = MakeAheadMeasure(destcanvas, destHorzDpmm, destVertDpmm, ahead.reps);
    // The workers get copies, not the caller's stack.
    zolt::ParallelFor(qsizetype(ahead.reps.size()), 256, [this, bodywidth, bodyheight](qsizetype b, qsizetype e) {
        for (qsizetype k = b; k < e; ++k) {
            auto *rep = static_cast<TLayoutRep *>(const_cast<TRep *>(ahead.reps[size_t(k)]));
            TPrebuiltList &pre = ahead.lists[size_t(k)];
            // A box whose list cannot be built here, or whose list still has sizing left to do,
            // gets no lay-out on the worker; PreparePage then lays it out in its turn.
            if (!BuildDisplayListAhead(*rep->contents, rep, true, pre, &ahead.measure) || !pre.sizing.empty())
                continue;
            // The width the layout loop gives the box.
            const double w = std::max(1.0, rep->dx > 0 ? rep->dx : bodywidth - std::max(0.0, rep->posx));
            // measureRep accepts the result only for exactly the same width and height, so this
            // formula and the one in PreparePage must stay alike.
            CalcAhead(*rep->contents, destcanvas, destHorzDpmm, destVertDpmm, rep, w, bodyheight, w, pre);
        }
    });
}

void TGraphList::measureRep(TLayoutRep *rep, bool connector, double w, double bodyheight, double &mdx,
                            TPrebuiltList *prebuilt)
{
    // A width of 0 tells the caller that there is nothing to place; connectors without a style and
    // boxes without contents end that way.
    mdx = 0;
    double dy = 0;
    if (connector) {
        auto *c = static_cast<TConnectorRep *>(rep);
        if (!c->style) return;
        int count = 0;
        zolt::CheckCrosslinks(*c->style, *c, count);
        zolt::Calc(*c->style, *c);
        // Limited to the space of the page body, as a connector has no continuation.
        mdx = std::min(w, c->dx);
        c->dy = std::min(bodyheight, c->dy);
        return;
    }
    if (!rep->contents) return;
    if (prebuilt && prebuilt->laidOut) {
        // An exact comparison is enough, since both sides come from the same calculation on the
        // same numbers.
        if (prebuilt->maxdx == w && prebuilt->maxdy == bodyheight) {
            // Laid out on a worker; only the continuation is made here, as Calc would.
            if (prebuilt->overflow) {
                auto *ov = new TOverflowRep(rep, std::move(prebuilt->overflow));
                if (rep->parentlist) {
                    const qsizetype at = rep->parentlist->indexOf(rep);
                    // Directly behind its box, so that the loop in PreparePage meets the
                    // continuation next.
                    if (at >= 0) rep->parentlist->insert(at + 1, ov);
                }
            }
            mdx = prebuilt->dx;
            return;
        }
        prebuilt = nullptr; // laid out for another size: afresh
    }
    Calc(*rep->contents, destcanvas, destHorzDpmm, destVertDpmm, rep, true, w, bodyheight, mdx, dy, w, prebuilt);
    rep->dy = dy;
}

void TGraphList::PreparePage(int n)
{
    // Nothing to do if page n is ready or the whole list has been placed; -1 means that the end
    // has not been reached yet.
    if (preparedpages >= n || numpages != -1) return;
    const TRenderSettings &rs = *rendersettings;
    const zolt::TDateTime t0 = zolt::Clock::now();
    const TRenderFrame *bgf = basicFrame(rs.BackgroundContents);
    const double padTop = bgf ? bgf->FPaddingTop : 0, padBottom = bgf ? bgf->FPaddingBottom : 0;
    const double padLeft = bgf ? bgf->FPaddingLeft : 0, padRight = bgf ? bgf->FPaddingRight : 0;

    int page = preparedpages + 1;
    double headerDY, footerDY, nexty, lastx, lasty;
    qsizetype idx;
    if (page == 1) {
        presets.clear();
        for (TRep *r : replist) {
            auto *l = static_cast<TLayoutRep *>(r);
            // Placing overwrites the indent with a position on the paper and the width with the
            // one used, so the builder's values are noted first for ThrowDisplayLists to restore.
            if (l->posx > 0 || l->dx > 0) presets.insert(r, {l->posx, l->dx});
        }
        pages.clear();
        lastplaced = nullptr;
        CreateHeaderAndFooter(1, headerDY, footerDY);
        nexty = rs.TopMargin + headerDY + padTop;
        // No box starts this far right, so the first one cannot join a row that does not exist.
        lastx = lasty = 1E100;
        idx = 0;
        placedany = false;
        pagehasbody = false;
        pages[0].start = 0;
        pages[0].bgcount = 1;
    } else {
        // The page to go on with was already begun by the previous call: it has its header and at
        // least one box. Index, heights and the end of the last row carry on from there.
        idx = nextprepare;
        nexty = nextpreparey;
        headerDY = nextheaderdy;
        footerDY = nextfooterdy;
        lastx = nextlastx;
        lasty = nextlasty;
    }
    const double bodyheight = paperheight - rs.TopMargin - rs.BottomMargin - headerDY - footerDY - padTop - padBottom;
    const double bodywidth = printwidth - padLeft - padRight;
    width = paperwidth;
    height = paperheight;
    // A long run of pages (all of them, for printing or a file) has its texts looked up
    // ahead; the first pages and single idle steps are laid out as they come.
    const zolt::TLargeWork large(n - preparedpages > 10 && replist.size() - idx >= AheadMinBoxes);
    if (n - preparedpages > 10) buildListsAhead(idx, bodywidth, bodyheight);

    while (idx < replist.size() && page <= n) {
        auto *rep = static_cast<TLayoutRep *>(replist[idx]);
        const TMeasure kind = typeid(*rep) == typeid(TIndiRep) ? TMeasure::Contents : measureKind(rep);
        if (kind == TMeasure::Skip) {
            ++idx;
            continue;
        }
        if (rep->posx < 0) rep->posx = 0;
        // At least 1 mm: a box without width would join the row of every box before it.
        const double w = std::max(1.0, rep->dx > 0 ? rep->dx : bodywidth - rep->posx);
        double mdx = 0;
        TPrebuiltList *prebuilt = nullptr;
        // The results are in list order, so comparing with the next one is enough; a box that was
        // not built ahead does not match and uses none up.
        if (ahead.next < ahead.reps.size() && ahead.reps[ahead.next] == rep) prebuilt = &ahead.lists[ahead.next++];
        measureRep(rep, kind == TMeasure::Connector, w, bodyheight, mdx, prebuilt);
        // An empty box takes no space and gets no page, so drawing passes over it.
        if (mdx <= 0) {
            rep->page = -1;
            ++idx;
            continue;
        }
        rep->dx = w;
        // Turns the indent into a position on the paper: an indent of 20 with a margin of 15 and a
        // padding of 2 gives 37.
        rep->posx = padLeft + rs.LeftMargin + rep->posx;
        // A box that starts at or beyond the right edge of the last one stands beside it, any
        // other one below. If the last box ended at 100, one at 105 shares its row and one at 37
        // starts a new row.
        rep->posy = rep->posx >= lastx ? lasty : nexty;
        rep->page = page;
        lastplaced = rep;
        bool brk = false;
        if (rep->posy + rep->dy > paperheight - rs.BottomMargin - footerDY - padBottom) {
            // On an empty page the box stays: a break would only leave the page empty.
            brk = pagehasbody;
        }
        // The first box placed never forces a break, which would leave page 1 without a body.
        if (!brk && placedany && rep->contents) {
            const TRenderFrame *f = rep->contents->Frame(rep);
            if (f && f->pagebreakbefore == pbbAlways) brk = true;
        }
        if (brk) {
            ++page;
            CreateHeaderAndFooter(page, headerDY, footerDY);
            ++idx; // the new background at the head
            nexty = rs.TopMargin + headerDY + padTop;
            qsizetype first = idx;
            double bottom = nexty;
            // A row is not torn apart: the boxes already placed beside this one move to the new
            // page with it. They are recognised by the same posy, which was copied and not
            // computed again, so an exact comparison holds.
            for (qsizetype k = idx - 1; k >= 0; --k) {
                auto *prev = static_cast<TLayoutRep *>(replist[k]);
                if (dynamic_cast<TOutputRep *>(prev) || prev->page < 0) break;
                if (prev->posy != rep->posy) break;
                prev->page = page;
                prev->posy = nexty;
                bottom = std::max(bottom, prev->posy + prev->dy);
                first = k;
            }
            rep->posy = nexty;
            rep->page = page;
            bottom = std::max(bottom, rep->posy + rep->dy);
            nexty = bottom;
            // The index as it stands with this page's background already inserted, which matches
            // the bgcount stored beside it.
            pages[size_t(page - 1)].start = first;
            pages[size_t(page - 1)].bgcount = page;
        }
        placedany = true;
        // Stays true from here on, since each new page begins with the box that caused the break.
        pagehasbody = true;
        lasty = rep->posy;
        lastx = rep->posx + rep->dx;
        if (rep->posy + rep->dy > nexty) nexty = rep->posy + rep->dy;
        ++idx;
    }
    // The loop stops once the first box of page n + 1 is placed. That page is only begun, so it
    // does not count as prepared unless the list ends with it.
    preparedpages = page - 1;
    if (idx >= replist.size()) {
        numpages = preparedpages = page;
    }
    ahead = {};
    nextprepare = idx;
    nextpreparey = nexty;
    nextheaderdy = headerDY;
    nextfooterdy = footerDY;
    nextlastx = lastx;
    nextlasty = lasty;
    time_layouter = zolt::Clock::now() - t0;
    time_balancer = 0;
    time_router = 0;
}

bool TGraphList::VisitPage(int pg, const std::function<void(TLayoutRep *)> &fn) const
{
    if (pg < 1 || size_t(pg) > pages.size()) return false;
    const PageInfo &info = pages[size_t(pg - 1)];
    if (!info.bg) return false;
    const int bgs = int(pages.size());
    fn(static_cast<TLayoutRep *>(info.bg));
    // Each page made later has put one more background at the head. A page stored with start 11
    // and bgcount 2 begins at 14 once five pages exist.
    for (qsizetype k = info.start + (bgs - info.bgcount); k < replist.size(); ++k) {
        auto *rep = static_cast<TLayoutRep *>(replist[k]);
        if (dynamic_cast<TOutputRep *>(rep)) continue;
        // The placed boxes are in page order, so a higher page ends the search; unplaced boxes
        // have -1 and are passed over.
        if (rep->page > pg) break;
        if (rep->page == pg) fn(rep);
    }
    // Visited after the body, so header and footer are drawn over it and the background beneath.
    fn(static_cast<TLayoutRep *>(info.hdr));
    fn(static_cast<TLayoutRep *>(info.ftr));
    return true;
}

TLayoutRep *TGraphList::RepAt(int pg, double x, double y)
{
    // Header, footer and background count only if no body box is hit; otherwise the background
    // would win nearly everywhere. Points exactly on an edge are outside.
    TLayoutRep *outputhit = nullptr;
    TLayoutRep *hit = nullptr;
    VisitPage(pg, [&](TLayoutRep *rep) {
        if (hit) return;
        if (!(rep->posx < x && x < rep->posx + rep->dx && rep->posy < y && y < rep->posy + rep->dy))
            return;
        if (dynamic_cast<TOutputRep *>(rep)) outputhit = rep;
        else hit = rep;
    });
    return hit ? hit : outputhit;
}

void TGraphList::RepsIn(int pg, double ax, double ay, double adx, double ady, QList<TLayoutRep *> &repl,
                        QList<TRenderFont *> &fontl, QList<TRenderContents *> &fontcontentsl)
{
    repl.clear();
    fontl.clear();
    fontcontentsl.clear();
    VisitPage(pg, [&](TLayoutRep *rep) {
        CollectRepInRect(rep, pg, ax, ay, adx, ady, repl, fontl, fontcontentsl);
    });
}

QList<TRenderContents *> TGraphList::UsedContentsList()
{
    QList<TRenderContents *> l = TGraphOutput::UsedContentsList();
    const TRenderSettings &rs = *rendersettings;
    // Any of the three may be null, as the settings need not have these blocks.
    l << rs.HeaderContents.get() << rs.FooterContents.get() << rs.BackgroundContents.get();
    return l;
}

// Each person once, in the order of first appearance. The list is newly allocated and handed to
// the caller.
TIndividuals *TGraphList::GetIndexList()
{
    auto *list = new TIndividuals;
    QSet<TIndividual *> seen;
    for (TRep *r : replist)
        if (auto *ir = dynamic_cast<TIndiRep *>(r))
            if (ir->indi && !seen.contains(ir->indi)) {
                seen.insert(ir->indi);
                list->append(ir->indi);
            }
    return list;
}

std::unique_ptr<TBookmark> TGraphList::CreateBookmark()
{
    auto bm = std::make_unique<TGraphOutputBookmark>();
    bm->graphtype = graphtype;
    switch (graphtype) {
    case gtIndiList:
    case gtEvents:
    case gtIndiPages:
    case gtFamilyGroupSheets:
    case gtIndividualGroupList:
    case gtFamilyGrouplist:
    case gtBirthdaylist:
    case gtBookOfPersons:
        // Copied, so the bookmark does not depend on the output's own list.
        if (startlist && startlist->Count() > 0) bm->graphindis = std::make_unique<TIndividuals>(*startlist);
        break;
    case gtFamilyList:
    case gtAddressList:
    case gtOccupationsList:
    case gtCauseOfDeathList:
    case gtSources:
    case gtLocations:
    case gtTasks:
    case gtTableOfContents:
    case gtUserDefinedPage:
    case gtNone: break;
    default:
        // The remaining kinds start from one person, who is stored as a list of one, or of none if
        // there is no start person.
        bm->graphindis = std::make_unique<TIndividuals>();
        if (startindi) bm->graphindis->append(startindi);
        break;
    }
    // A person without a UID could not be found again when the bookmark is read.
    GiveBookmarkUIDs(bm->graphindis.get());
    if (graphtype == gtEvents) bm->graphevents = startcodes();
    bm->includeintoc = book != nullptr && bookincludeintoc;
    // A book fills this in afterwards, once the positions of all its sections are known.
    bm->indexto = -1;
    rendersettings->SaveToXMLstring(bm->Layout, true);
    return bm;
}

// Drawing and writing

void TGraphList::Render(double zoom, bool showselection, bool hideshadows)
{
    // Comes before the check for a canvas, so the page is laid out even when there is nothing to
    // draw on.
    PreparePage(destpage);
    if (!destcanvas) return;
    TCanvas &canvas = *destcanvas;
    VisitPage(destpage, [&](TLayoutRep *rep) {
        if (auto *c = dynamic_cast<TConnectorRep *>(rep)) {
            if (c->style)
                zolt::Render(*c->style, canvas, destHorzDpmm, destVertDpmm, zoom, offx, offy, *c, true,
                             showselection, false);
        } else if (rep->contents) {
            ::Render(*rep->contents, canvas, destHorzDpmm, destVertDpmm, zoom, offx, offy, rep,
                     DrawnWithoutEmptyLines(rep), showselection, hideshadows);
        }
    });
}

// The document's writer asks for one page at a time through destpage.
void TGraphList::RenderPDF(TPrintPDF &PDF, const QStringList &)
{
    PreparePage(destpage);
    const bool known = VisitPage(destpage, [&](TLayoutRep *rep) {
        if (auto *c = dynamic_cast<TConnectorRep *>(rep)) {
            if (c->style) zolt::RenderPDF(*c->style, PDF, *c, true);
        } else if (rep->contents) {
            ::RenderPDF(*rep->contents, PDF, rep, DrawnWithoutEmptyLines(rep));
        }
    });
    // Never a blank page in place of one the output has lost.
    if (!known) PDF.ErrorList.append(PageNotDrawnText(destpage));
}

bool TGraphList::RenderPDFPageOnWorker(TPrintPDF &PDF, int page) const
{
    // Reads the prepared page only: no preparing, no display lists built here.
    // A page it cannot find goes back to the document's writer, which says so.
    if (page < 1 || page > preparedpages) return false;
    return VisitPage(page, [&](TLayoutRep *rep) {
        // Connectors and boxes without a display list would need work that changes shared state or
        // cannot be done here. The page is then passed to the document's writer, while the return
        // value still only tells whether the page was found.
        if (dynamic_cast<TConnectorRep *>(rep) || !rep->displaylist) {
            PDF.NeedsDocumentWriter();
        } else if (rep->contents) {
            ::RenderPDF(*rep->contents, PDF, rep, DrawnWithoutEmptyLines(rep));
        }
    });
}

void TGraphList::RenderHTML(QIODevice &out)
{
    // Every page, whichever the window shows.
    zolt::PrepareAllPages(*this);
    for (int p = 1; p <= numpages; ++p) {
        // Lets the window react between the pages of a long list.
        OutputHost().ProcessPendingEvents();
        // Each page's boxes in a container of their own, closed after them.
        WriteHTMLPageStart(out);
        VisitPage(p, [&](TLayoutRep *rep) {
            if (rep->contents && !dynamic_cast<TConnectorRep *>(rep)) ::RenderHTML(*rep->contents, out, rep);
        });
        out.write("</div>");
    }
}

void TGraphList::WriteHTMLPageStart(QIODevice &out) const
{
    // A relative position makes this container the reference for absolutely positioned elements
    // inside it, so they are measured from the corner of their own page.
    const QString style = QStringLiteral("position:relative; width:") + zolt::MMToCSS(paperwidth) +
                          QStringLiteral("; height:") + zolt::MMToCSS(paperheight);
    out.write("<div style=\"" + style.toUtf8() + "\">");
}

void TGraphList::RenderTXT(QIODevice &out)
{
    // The UTF-8 byte order mark, by which editors recognise the encoding.
    out.write("\xEF\xBB\xBF");
    const TRenderSettings &rs = *rendersettings;
    // A box on the stack that never enters replist; it merely gives the header and footer text
    // something to refer to. Both are written once for the whole text, which has no pages.
    TOutputRep pagerep(this, &replist, rs.HeaderContents.get());
    if (rs.HeaderContents) ::RenderTXT(*rs.HeaderContents, out, &pagerep, rs.LeftMargin);
    for (TRep *r : replist) {
        if (!r->contents || IsPageBlock(r->contents) || dynamic_cast<TOutputRep *>(r)) continue;
        ::RenderTXT(*r->contents, out, static_cast<TLayoutRep *>(r), rs.LeftMargin);
    }
    if (rs.FooterContents) ::RenderTXT(*rs.FooterContents, out, &pagerep, rs.LeftMargin);
}

void TGraphList::RenderRTF(QIODevice &out, const QStringList &fonts, const QStringList &colors)
{
    const TRenderSettings &rs = *rendersettings;
    const TRenderFrame *bgf = basicFrame(rs.BackgroundContents);
    if (bgf && bgf->line) {
        const QString key = ColorToHexKey(bgf->linecolor);
        // Entry 0 of an RTF colour table is the default colour, so the document's colours count
        // from 1. A colour that is not in the list gives -1 + 1 = 0 and so the default.
        const int index = int(colors.indexOf(key)) + 1;
        // The line width is in tenths of a millimetre: 5 is 0.5 mm and gives 28 twips.
        const long widthTw = std::lround(bgf->linewidth / 10.0 * TwipsPerMm);
        const QByteArray group = "\\brdrs\\brdrcf" + QByteArray::number(index) + "\\brdrw" + QByteArray::number(qlonglong(widthTw));
        out.write("\\pgbrdrt\\brsp" + QByteArray::number(qlonglong(std::lround(bgf->FPaddingTop * TwipsPerMm))) + group);
        out.write("\\pgbrdrb\\brsp" + QByteArray::number(qlonglong(std::lround(bgf->FPaddingBottom * TwipsPerMm))) + group);
        out.write("\\pgbrdrl\\brsp0" + group);
        out.write("\\pgbrdrr\\brsp0" + group);
    }
    const double padLeft = bgf ? bgf->FPaddingLeft : 0, padRight = bgf ? bgf->FPaddingRight : 0;
    TOutputRep pagerep(this, &replist, rs.HeaderContents.get());
    out.write("{\\header \\pard\\plain {");
    if (rs.HeaderContents)
        ::RenderRTF(*rs.HeaderContents, out, fonts, colors, &pagerep, true, rs.LeftMargin,
                    printwidth - rs.RightMargin, true, false);
    out.write("}}");
    out.write("{\\footer \\pard\\plain {");
    if (rs.FooterContents)
        ::RenderRTF(*rs.FooterContents, out, fonts, colors, &pagerep, true, rs.LeftMargin,
                    printwidth - rs.RightMargin, true, false);
    out.write("}}");
    // No box stands at -1, so the first one is not taken for a neighbour in the row of another.
    double prevy = -1;
    for (TRep *r : replist) {
        auto *rep = static_cast<TLayoutRep *>(r);
        const double y = prevy;
        // Moved on before the boxes without text are skipped, so the comparison is with the box
        // directly before in the list, written or not.
        prevy = rep->posy;
        if (!r->contents || IsPageBlock(r->contents) || dynamic_cast<TOutputRep *>(r)) continue;
        // Each box is a group of its own with paragraph and character formats reset, so none
        // carries over to the next. The last two arguments tell whether the box starts at the left
        // edge of the body and whether it shares its row with the box before. The exact comparison
        // with the left edge works because PreparePage adds the same two numbers to an indent of
        // 0.
        out.write("\\pard\\plain {");
        ::RenderRTF(*r->contents, out, fonts, colors, rep, true, rs.LeftMargin,
                    printwidth - rs.RightMargin - padRight, rep->posx == padLeft + rs.LeftMargin,
                    rep->posy == y);
        out.write("}");
    }
}
