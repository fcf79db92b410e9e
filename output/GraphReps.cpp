/*
 * Holds the boxes a chart or book page is laid out from: their place on the page, their display
 * lists, and the texts they give when a layout asks for an info path. GetInfo takes the path's
 * head, tries the shared heads first, then the names of the box itself, and hands what is left to
 * a linked box or to the record behind it; GetInfoCount tells how many answers a path has. Links
 * between boxes can form cycles, so askRep and countRep keep per-thread guards that cut them off
 * with an empty answer. A box whose content does not fit owns a continuation, which passes
 * questions back to the first box of its chain.
 */
#include "output/GraphReps.h"

#include "model/DateDisplaySettings.h"
#include "model/EventCodes.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "output/GraphOutput.h"
#include "platform/Clock.h"
#include "templates/Layout.h"
#include "templates/Parser.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <unordered_map>

using namespace Qt::StringLiterals;

// Display lists and runs

void CalcUnderLinePositions(TRenderListEntry &e)
{
    // Underscores mark the underlined stretch and are taken out of the text. The result is 1-based
    // and includes both ends, with 0 and 0 for no underline. "a_bc_d" loses its first mark at
    // index 1, giving u_start 2; the second is then found at index 3, giving u_end 3 and the text
    // "abcd", so "bc" is underlined. Marks after the first pair stay in the text.
    e.u_start = 0;
    e.u_end = 0;
    if (e.IsPicture()) return;
    const qsizetype first = e.s.indexOf(u'_');
    if (first < 0) return;
    e.s.remove(first, 1);
    e.u_start = int(first) + 1;
    // The search starts at the place of the removed mark, since the text behind it has moved up by
    // one.
    const qsizetype second = e.s.indexOf(u'_', first);
    if (second < 0) {
        // A lone mark is still removed from the text, but it underlines nothing.
        e.u_start = 0;
        return;
    }
    e.s.remove(second, 1);
    e.u_end = int(second);
}

TRenderList::~TRenderList()
{
    Clear();
}

TRenderListEntry *TRenderList::Add(std::unique_ptr<TRenderListEntry> e)
{
    // The list owns the entry from here on. The returned pointer is only a view of it and ends
    // with Clear or with the destruction of an extracted entry.
    items.push_back(std::move(e));
    return items.back().get();
}

TRenderListEntry *TRenderList::Insert(int i, std::unique_ptr<TRenderListEntry> e)
{
    // An index outside the list is pulled to the nearest end, so -1 inserts at the front and a too
    // large value appends.
    i = std::clamp(i, 0, Count());
    return items.insert(items.begin() + i, std::move(e))->get();
}

std::unique_ptr<TRenderListEntry> TRenderList::Extract(int i)
{
    // Unlike Insert, this does not clamp: i must be from 0 to Count() - 1. Ownership passes to the
    // caller, and the emptied slot is erased so that no null entry stays behind.
    auto e = std::move(items[size_t(i)]);
    items.erase(items.begin() + i);
    return e;
}

void TRenderList::Clear()
{
    // Last to first, as the runs were made.
    while (!items.empty())
        items.pop_back();
}

int *RecordLossCounter(TGraphOutput *output)
{
    // The pointer leads into the output object itself, so that object has to outlive whoever
    // counts through it. The limit of 16 steps ends the climb even if the book links form a ring.
    if (!output) return nullptr;
    // Sections count in their book, whose window watches for them.
    for (int depth = 0; output->book && depth < 16; ++depth)
        output = output->book;
    return &output->lostrecords;
}

int LiveRepCount()
{
    return zolt::InstanceCounts::count(QString::fromLatin1(zolt::counted_name::TRep));
}

int LiveDisplayListCount()
{
    return zolt::InstanceCounts::count(QString::fromLatin1(zolt::counted_name::TRenderList));
}

int LiveDisplayEntryCount()
{
    return zolt::InstanceCounts::count(QString::fromLatin1(zolt::counted_name::TRenderListEntry));
}

// The base

TLayoutRep::TLayoutRep(TRenderContents *Acontents, TGraphOutput *AParentOutput,
                       TRepList *AParentList, TGraphOutput *AIndexedOutput)
    : TRep(Acontents, AParentOutput, AParentList, AIndexedOutput)
{
}

TLayoutRep::~TLayoutRep()
{
    // The box counts as unplaced before its continuation goes. Deleting the continuation runs this
    // destructor for it too, so a whole chain is freed link by link.
    page = -1;
    delete overflow; // the continuation clears this field itself
    overflow = nullptr;
}

namespace
{
constexpr double DegToRad = M_PI / 180.0;

double normalisedAngle(double a)
{
    // fmod keeps the sign of its argument, so -90 stays -90 and needs the added 360 to become 270.
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360;
    return a;
}
} // namespace

double TLayoutRep::MinX() const
{
    // The box turns about its corner (posx, posy), and which corner lies furthest left depends on
    // the quadrant. With r = -angle the width runs along (cos r, sin r) and the height along (-sin
    // r, cos r); each branch adds just the parts that are negative in its quadrant. MaxX, MinY and
    // MaxY use the same scheme, and all of them expect dx and dy not to be negative.
    const double a = normalisedAngle(angledeg), r = -angledeg * DegToRad;
    if (a <= 90) return posx;
    if (a <= 180) return posx + std::cos(r) * dx;
    if (a <= 270) return posx - std::sin(r) * dy + std::cos(r) * dx;
    return posx - std::sin(r) * dy;
}

double TLayoutRep::MaxX() const
{
    // For a box at (10, 20) with dx 4, dy 2 and an angle of 90, -sin r is 1 and cos r is 0, so
    // MaxX gives 10 + 2 = 12 while MinX stays 10.
    const double a = normalisedAngle(angledeg), r = -angledeg * DegToRad;
    if (a <= 90) return posx - std::sin(r) * dy + std::cos(r) * dx;
    if (a <= 180) return posx - std::sin(r) * dy;
    if (a <= 270) return posx;
    return posx + std::cos(r) * dx;
}

double TLayoutRep::MinY() const
{
    // In the same example sin r is -1, so MinY gives 20 - 4 = 16 and MaxY gives 20: the turned box
    // is 2 wide and 4 high.
    const double a = normalisedAngle(angledeg), r = -angledeg * DegToRad;
    if (a <= 90) return posy + std::sin(r) * dx;
    if (a <= 180) return posy + std::cos(r) * dy + std::sin(r) * dx;
    if (a <= 270) return posy + std::cos(r) * dy;
    return posy;
}

double TLayoutRep::MaxY() const
{
    const double a = normalisedAngle(angledeg), r = -angledeg * DegToRad;
    if (a <= 90) return posy + std::cos(r) * dy;
    if (a <= 180) return posy;
    if (a <= 270) return posy + std::sin(r) * dx;
    return posy + std::cos(r) * dy + std::sin(r) * dx;
}

bool TLayoutRep::PtInRep(int _page, double x, double y) const
{
    if (_page != page) return false;
    // The point is turned back into the box's own axes, u along the width and v along the height,
    // so that a plain range test will do. For the box at (10, 20) with dx 4, dy 2 and angle 90,
    // the point (11, 18) becomes u = 2 and v = 1 and lies inside.
    const double t = angledeg * DegToRad;
    const double u = std::cos(t) * (x - posx) - std::sin(t) * (y - posy);
    const double v = std::cos(t) * (y - posy) + std::sin(t) * (x - posx);
    // Rounding of the turned point must not push an edge point out.
    constexpr double eps = 1e-9;
    return u >= -eps && u <= dx + eps && v >= -eps && v <= dy + eps;
}

bool TLayoutRep::FullyInRect(int _page, double ax, double ay, double adx, double ady) const
{
    // Compares posx, posy, dx and dy as they stand; angledeg plays no part. A box that shares an
    // edge with the rectangle still counts as fully inside.
    return _page == page && posx >= ax && posx + dx <= ax + adx && posy >= ay &&
           posy + dy <= ay + ady;
}

bool TLayoutRep::PartiallyInRect(int _page, double ax, double ay, double adx, double ady) const
{
    // Two ranges overlap when each begins no later than the other ends. The comparisons include
    // equality, so a box that merely touches the rectangle counts.
    return _page == page && posx <= ax + adx && posx + dx >= ax && posy <= ay + ady &&
           posy + dy >= ay;
}

void TLayoutRep::ThrowDisplayList()
{
    // Returns the box to its state before measuring: entries and continuations go, and position
    // and size become -1. The page is left as it was.
    displaylist.reset();
    delete overflow;
    overflow = nullptr;
    posx = posy = dx = dy = -1;
}

void FreeReps(TRepList &list)
{
    // A freed box takes its continuations out of the list, so take one at a time.
    while (!list.isEmpty()) {
        // The pointer leaves the list before its box is destroyed, so no destructor finds it
        // there. If this box is a continuation, its destructor clears the link in the box before
        // it, which therefore will not delete it a second time.
        TRep *rep = list.takeLast();
        delete rep;
    }
}

// Continuations

TOverflowRep::TOverflowRep(TLayoutRep *AoverflowingRep, std::unique_ptr<TRenderList> AOverflowlist)
    : TLayoutRep(AoverflowingRep->contents, AoverflowingRep->parentoutput,
                 AoverflowingRep->parentlist, AoverflowingRep->indexedoutput),
      overflowingrep(AoverflowingRep)
{
    // A continuation may itself overflow. In a chain box, first, second, the second has first as
    // overflowingrep but takes over first's baserep, so the record's box is one step away however
    // long the chain grows.
    auto *prev = dynamic_cast<TOverflowRep *>(AoverflowingRep);
    baserep = prev ? prev->baserep : AoverflowingRep;
    // A continuation already there is replaced; it must not be lost.
    delete AoverflowingRep->overflow;
    // Has to follow the delete: the old continuation's destructor sets this same field to null and
    // would wipe out the new link.
    AoverflowingRep->overflow = this;
    displaylist = std::move(AOverflowlist);
    if (displaylist)
        for (int i = 0; i < displaylist->Count(); ++i) {
            // The offsets the entries had in the overflowing box do not hold in this one, so they
            // start again from 0.
            displaylist->GetItem(i)->xmm = 0;
            displaylist->GetItem(i)->ymm = 0;
        }
}

TOverflowRep::~TOverflowRep()
{
    // The link is cleared only while it still points here, so a box that already has another
    // continuation keeps it.
    if (overflowingrep && overflowingrep->overflow == this) overflowingrep->overflow = nullptr;
    if (parentlist) parentlist->removeAll(this);
}

QString TOverflowRep::GetInfo(const QString &Info, TRepList *l)
{
    // The base box answers with its own state, so a name such as PAGENO gives the page of the
    // first box, not that of the continuation.
    return baserep ? baserep->GetInfo(Info, l) : QString();
}

int TOverflowRep::GetInfoCount(const QString &Info)
{
    return baserep ? baserep->GetInfoCount(Info) : 0;
}

void TOverflowRep::PerformMethod(TParserTree *p)
{
    if (baserep) baserep->PerformMethod(p);
}

namespace
{

// The boxes being asked for a whole path on behalf of another box. A box asked again
// while it is asking (a cycle of point_to links) answers nothing.
class DelegationGuard
{
public:
    explicit DelegationGuard(const TRep *rep) : rep(rep)
    {
        // With A and B pointing at each other and A asked directly, A asks B (B noted), B asks A
        // (A noted), and A's next question to B is refused. The chain ends there with an empty
        // answer.
        entered = std::find(active().begin(), active().end(), rep) == active().end();
        if (entered) active().push_back(rep);
    }
    ~DelegationGuard()
    {
        // Guards live as local variables and so end in reverse order, which makes the last element
        // this guard's own. A refused guard added nothing and must not remove the entry of the
        // outer call.
        if (entered) active().pop_back();
    }
    bool ok() const { return entered; }

private:
    static std::vector<const TRep *> &active()
    {
        // One list per thread: questions running in another thread do not count as a cycle here.
        thread_local std::vector<const TRep *> list;
        return list;
    }
    const TRep *rep;
    bool entered = false;
};

// Deeper nesting than any layout needs means a cycle through father, mother or
// partnership links; it answers nothing.
class DepthGuard
{
public:
    // The count goes up even for a level that is refused, since the destructor takes it down in
    // either case. The 257th nested level is the first to be refused.
    DepthGuard() { ++depth(); }
    ~DepthGuard() { --depth(); }
    bool ok() const { return depth() <= 256; }

private:
    static int &depth()
    {
        thread_local int d = 0;
        return d;
    }
};

QString askRep(TRep *rep, const QString &path, TRepList *l)
{
    if (!rep) return {};
    // Both guards last until the answer has been built, because locals are destroyed after the
    // return expression is evaluated. A null box gives an empty text, which lets callers pass
    // optional links without a test of their own.
    DelegationGuard guard(rep);
    DepthGuard depth;
    return guard.ok() && depth.ok() ? rep->GetInfo(path, l) : QString();
}

int countRep(TRep *rep, const QString &path)
{
    if (!rep) return 0;
    // Uses the same guards as askRep, so counting along a cycle also ends, here with 0.
    DelegationGuard guard(rep);
    DepthGuard depth;
    return guard.ok() && depth.ok() ? rep->GetInfoCount(path) : 0;
}

QString askObj(TInfoObject *o, const QString &path, TRepList *l)
{
    return o ? o->GetInfo(path, l) : QString();
}

int countObj(TInfoObject *o, const QString &path)
{
    return o ? o->GetInfoCount(path) : 0;
}

// Parsed expressions of path heads, kept so that thousands of boxes asking the same
// expression parse it once. A tree busy in an outer evaluation is not shared.
class ExpressionCache
{
public:
    QString Evaluate(const QString &expression, const TGetInfoFunc &info, const TPerformFunc &perform)
    {
        // The value is read from the tree after it has been evaluated, so one tree can serve one
        // evaluation at a time. An expression that meets its own text again while its names are
        // being answered finds the entry busy and gets a temporary tree.
        Entry *e = nullptr;
        auto it = entries.find(expression);
        if (it != entries.end()) {
            e = it->second.get();
        } else {
            if (entries.size() >= 512) dropIdle(); // many different texts must not pile up
            // Entries are held by pointer, so e stays valid when nested evaluations add to the map
            // or when idle entries are dropped.
            e = entries.emplace(expression, std::make_unique<Entry>()).first->second.get();
            e->tree = std::make_unique<TParserTree>(expression);
        }
        if (e->busy) {
            TParserTree fresh(expression);
            return run(fresh, info, perform);
        }
        e->busy = true;
        const QString value = run(*e->tree, info, perform);
        // Reached also after a failed evaluation, because run turns a std::exception into text.
        // Without this the entry would stay busy: each later use would parse afresh, and dropIdle
        // could not remove it.
        e->busy = false;
        return value;
    }

    static ExpressionCache &instance()
    {
        // Each thread has its own cache, so neither the map nor the busy marks need a lock.
        thread_local ExpressionCache cache;
        return cache;
    }

private:
    struct Entry {
        std::unique_ptr<TParserTree> tree;
        bool busy = false;
    };
    static QString run(TParserTree &tree, const TGetInfoFunc &info, const TPerformFunc &perform)
    {
        try {
            tree.Evaluate(info, perform);
        } catch (const std::exception &e) {
            // An error becomes the visible text of the box, and the rest of the layout goes on.
            return QStringLiteral("#ERROR ") + QString::fromUtf8(e.what());
        }
        return tree.GetValueStr();
    }
    void dropIdle()
    {
        // Busy entries have to stay, as an Evaluate further up the stack still holds a pointer to
        // them. The map may therefore remain above its limit for a while.
        for (auto it = entries.begin(); it != entries.end();)
            it = it->second->busy ? std::next(it) : entries.erase(it);
    }
    std::unordered_map<QString, std::unique_ptr<Entry>> entries;
};

// The two heads every kind answers first: "<NEWLINE>" and a quoted literal. An
// expression ('"=...') is evaluated with the rep answering its names.
bool commonHead(TRep *rep, const TInfoPath &p, TRepList *l, QString &out)
{
    // The return value says whether the head was handled, not whether there is text: an empty
    // literal returns true with an empty out, and the caller must stop there.
    if (p.head == "<NEWLINE>"_L1) {
        out = QStringLiteral("<NEWLINE>");
        return true;
    }
    if (!p.head.startsWith(u'"')) return false;
    if (p.IsExpression()) {
        // Names inside the expression come back to the box through askRep and so pass its guards;
        // function calls go to the box's PerformMethod. Both callbacks hold the bare pointer, so
        // the box must live until Evaluate returns.
        out = ExpressionCache::instance().Evaluate(
            p.ExpressionText(), [rep, l](const QString &id) { return askRep(rep, id, l); },
            [rep](TParserTree *call) { rep->PerformMethod(call); });
        return true;
    }
    // The first and last characters are the quotes. A head that is just one quote is too short for
    // that and gives an empty text.
    out = p.head.size() >= 2 ? p.head.mid(1, p.head.size() - 2) : QString();
    return true;
}

bool isZoltCall(TParserTree *p)
{
    return p && p->FunctionName().startsWith(QStringLiteral("ZOLT."), Qt::CaseInsensitive);
}

QString pageNumber(const TLayoutRep *rep, int page)
{
    // In a book the section's offset is added: page 3 with an offset of 10 reads "13". Without an
    // output the page stands as it is.
    const int offset = rep->parentoutput ? rep->parentoutput->bookpageoffset : 0;
    return QString::number(page + offset);
}

// The file name of the open tree, without its folder ("/" and "\" both separate).
QString treeFileName()
{
    TFamTree *tree = CurrentTree();
    if (!tree) return {};
    const QString &f = tree->GEDfilename;
    // lastIndexOf gives -1 when a separator is missing. The larger result marks the last separator
    // of either kind, and if there is none, cut + 1 is 0 and the whole name is returned.
    const qsizetype cut = std::max(f.lastIndexOf(u'/'), f.lastIndexOf(u'\\'));
    return f.mid(cut + 1);
}

QString todayText()
{
    const QDate today = zolt::Clock::nowDateTime().date();
    // The day goes through TDate so that GetStr, the tree's own date writer, shapes the text.
    TDate d;
    d.year = quint16(today.year());
    d.month = quint16(today.month());
    d.day = quint16(today.day());
    return d.GetStr();
}

TSubmitter *firstSubmitter()
{
    TFamTree *tree = CurrentTree();
    // Null when no tree is open or the tree has no submitter; askObj turns that into an empty
    // text.
    return tree && tree->SUBMitters.Count() > 0 ? tree->SUBMitters.GetItem(0) : nullptr;
}

// The names both header boxes and boxes of user-defined pages answer.
bool pageBoxInfo(TLayoutRep *rep, TGraphOutput *output, const TInfoPath &p, TRepList *l,
                 QString &out)
{
    // Returns true when the name belongs to this group, even if its text is empty, and false when
    // the caller should try its own names. The names offered to the parser in pageBoxProperties
    // should stay in step with these.
    if (p.head == "TITLE"_L1) {
        // A box not yet placed will be on the first page, as its page number says.
        out = output ? output->caption(std::max(rep->page, 1)) : QString();
    } else if (p.head == "PAGENO"_L1) {
        // A box not yet placed reads "1" without the book offset; on page 2 with an offset of 10
        // it reads "12".
        out = rep->page <= 0 ? QStringLiteral("1") : pageNumber(rep, rep->page);
    } else if (p.head == "FILENAME"_L1) {
        out = treeFileName();
    } else if (p.head == "DATE"_L1) {
        out = todayText();
    } else if (p.head == "LAYOUTNAME"_L1) {
        out = output ? output->LayoutName : QString();
    } else if (p.head == "SUBM"_L1) {
        out = askObj(firstSubmitter(), p.rest, l);
    } else {
        return false;
    }
    return true;
}

QString generationText(int generation)
{
    // Numbers are padded on the left to four characters, so 3 becomes three blanks and "3".
    // Generation 0 gives four blanks, which keeps the width the same.
    return generation == 0 ? QStringLiteral("    ")
                           : QStringLiteral("%1").arg(generation, 4, 10, QLatin1Char(' '));
}

} // namespace

// Henry numbers

QString HenryNumber(const QString &saragossa, const QString &form)
{
    // Each part between dots is a child's number and becomes one sign of the result. For "1.3.12"
    // the last part is looked up at index 11: the classic row, which has X for 10, gives "13B",
    // the modern row gives "13C", and the modified form writes "13(12)". Both rows hold 35 signs,
    // for 1 to 35. A form other than HENRY_MODIFIED or HENRY_CLASSIC is treated as modern.
    static const QString classic = QStringLiteral("123456789XABCDEFGHIJKLMNOPQRSTUVWYZ");
    static const QString modern = QStringLiteral("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString out;
    for (const QString &part : saragossa.split(u'.')) {
        bool ok = false;
        qint64 v = part.toLongLong(&ok);
        // A part that is not a number is treated like one below 1 and shows as "?". An empty input
        // splits into one empty part, so it gives "?" as well.
        if (!ok) v = 0;
        if (v < 1) {
            out += u'?';
        } else if (form == "HENRY_MODIFIED"_L1) {
            out += v <= 9 ? QString::number(v) : QStringLiteral("(%1)").arg(v);
        } else if (v >= 36) {
            // The rows have no sign beyond 35; the test also keeps at(v - 1) within them.
            out += u'?';
        } else {
            out += (form == "HENRY_CLASSIC"_L1 ? classic : modern).at(v - 1);
        }
    }
    return out;
}

// Persons

TIndiRep::TIndiRep(TIndividual *_indi, TRenderContents *Acontents, TGraphOutput *AParentOutput,
                   TRepList *AParentList, TGraphOutput *AIndexedOutput)
    : TLayoutRep(Acontents, AParentOutput, AParentList, AIndexedOutput), indi(_indi)
{
    indi.CountLossIn(RecordLossCounter(AParentOutput));
    // Pairs with RepRemove in the destructor: the box reports itself to its person here and signs
    // off there, and a change to one needs the other.
    if (indi) indi->RepAdd(this);
}

TIndiRep::~TIndiRep()
{
    if (indi) indi->RepRemove(this);
}

QList<TIndiRep *> TIndiRep::otherReps(bool sameList) const
{
    // With sameList this collects the person's other boxes in this box's own list (SELFREFS),
    // otherwise the boxes in the indexed output (REFS), which is empty if there is none. GetInfo
    // and GetInfoCount both use it, so index and count refer to the same order.
    QList<TIndiRep *> out;
    if (!indi || !indi->Freps) return out;
    for (TRep *r : *indi->Freps) {
        auto *ir = dynamic_cast<TIndiRep *>(r);
        if (!ir || ir == this) continue;
        if (sameList ? ir->parentlist == parentlist
                     : (indexedoutput && ir->parentoutput == indexedoutput))
            out.append(ir);
    }
    return out;
}

QString TIndiRep::partnerships(int n, const QString &rest, TRepList *l, bool withIndi)
{
    // The caller has checked that indi is set and that n, counted from 1, lies within
    // MarriageCount().
    TFamily *f = indi->GetMarriage(n - 1);
    const TInfoPath r(rest);
    if (r.head == "PARTNER"_L1) return askObj(indi->married_to(n - 1), r.rest, l);
    if (withIndi && r.head == "INDI"_L1) return askRep(this, r.rest, l);
    // A family box in the list l is preferred to the bare record, because it also knows its
    // numbers and its linked boxes.
    auto *frep = dynamic_cast<TFamRep *>(f ? f->GetRepInList(1, l) : nullptr);
    TIndividual *context = withIndi ? indi : nullptr;
    if (frep) {
        // GetInfoX is called directly to pass the person along, which bypasses askRep; the depth
        // limit therefore has to be applied here.
        DepthGuard depth;
        return depth.ok() ? frep->GetInfoX(rest, l, context) : QString();
    }
    return f ? f->GetInfoX(rest, l, context) : QString();
}

int TIndiRep::partnershipsCount(const TInfoPath &p)
{
    if (!indi) return 0;
    // Without an index, or with the one for all, the partnerships themselves are counted. With a
    // number the rest of the path is counted within that one partnership, and a number out of
    // range gives 0.
    if (p.index.isEmpty() || p.IsAll()) return indi->MarriageCount();
    const int n = p.Number();
    const QString &rest = p.rest;
    if (n < 1 || n > indi->MarriageCount()) return 0;
    const TInfoPath r(rest);
    if (r.head == "PARTNER"_L1) return countObj(indi->married_to(n - 1), r.rest);
    return countObj(indi->GetMarriage(n - 1), rest);
}

QString TIndiRep::GetInfo(const QString &Info, TRepList *argList)
{
    TRepList *l = ListOr(argList);
    const TInfoPath p(Info);
    QString out;
    if (commonHead(this, p, l, out)) return out;
    const QString &h = p.head;
    const int n = p.Number();

    if (h == "PAGENO"_L1) return pageNumber(this, page);
    // These names need a linked box. If the link is missing, the test fails and the path runs on
    // to the last line, where the person's record gets the whole of it.
    if (h == "FATHER"_L1 && father) return askRep(father, p.rest, l);
    if (h == "MOTHER"_L1 && mother) return askRep(mother, p.rest, l);
    if (h == "POINT_TO"_L1 && point_to) return askRep(point_to, p.rest, l);
    if (h == "PARTNERSHIP"_L1 && fam) return askRep(fam, p.rest, l);
    if (h == "PARENTS"_L1 && allparents && n >= 1 && n <= allparents->size())
        return askRep(allparents->at(n - 1), p.rest, l);
    if ((h == "PARTNERSHIPS"_L1 || h == "MARRIAGES"_L1) && indi && n >= 1 && n <= indi->MarriageCount())
        return partnerships(n, p.rest, l, h == "PARTNERSHIPS"_L1);
    if (h == "KEKULE"_L1) {
        if (kekule_nr > 0) {
            // Outside generations -61 to 60 no number is shown, not even one taken from point_to.
            if (generation < -61 || generation > 60) return {};
            const QString number = kekule_prefix + zolt::userLocale().toString(kekule_nr);
            // Prefix and number are padded on the left to 25 characters together, so 12 without a
            // prefix follows 23 blanks and the digits line up. The suffix comes after the padding
            // and does not shift them.
            return number.rightJustified(25, u' ') + kekule_suffix;
        }
        // A box without a number of its own passes the whole path on to the box it points to.
        return askRep(point_to, Info, l);
    }
    if (h == "GENERATION_FRAC"_L1) {
        // Gives the place within a generation as a fraction. In generation 3, kekule_internal 12
        // gives 12 / 8 - 1 = 0.5, while 8 gives 0 and 15 gives 0.875.
        if (generation > 0 && kekule_internal > 0)
            return QString::number(double(kekule_internal) / std::ldexp(1.0, generation) - 1, 'g', 15);
        return {};
    }
    if (h == "SARAGOSSA"_L1) return saragossa_nr;
    if (h == "DABOVILLE"_L1) {
        if (saragossa_nr.isEmpty()) return {};
        // The leading letter comes from the depth, read off the number of dots: "1.3.2" has two
        // and becomes "C1.3.2".
        return QChar(char16_t(u'A' + saragossa_nr.count(u'.'))) + saragossa_nr;
    }
    if (h == "HENRY_CLASSIC"_L1 || h == "HENRY_MODERN"_L1 || h == "HENRY_MODIFIED"_L1)
        return HenryNumber(saragossa_nr, h);
    if (h == "PAGE_NO"_L1) {
        // Unlike PAGENO, this stays empty until the box is placed, and the offset is added only
        // when the output belongs to a book.
        if (page <= 0) return {};
        return parentoutput && parentoutput->book ? pageNumber(this, page) : QString::number(page);
    }
    if (h == "INDI_NO"_L1) return !indi_nr.isEmpty() ? indi_nr : askRep(point_to, Info, l);
    if (h == "GENERATION"_L1) return generationText(generation);
    if (h == "GENERATION_DIRECT"_L1) return bloodline ? generationText(generation) : QStringLiteral("    ");
    if (h == "SELFREFS"_L1 || h == "REFS"_L1) {
        const QList<TIndiRep *> refs = otherReps(h == "SELFREFS"_L1);
        return n >= 1 && n <= refs.size() ? askRep(refs.at(n - 1), p.rest, l) : QString();
    }
    if (h == "OTHERFAMS"_L1 && otherfams && n >= 1 && n <= otherfams->size())
        return askRep(otherfams->at(n - 1), p.rest, l);
    if (h == "FATHERS_CHILD_NO"_L1) {
        if (!father || !father->indi || !indi) return {};
        // Children are counted through the father's marriages in order, not per family: the second
        // child of his second marriage gets 4 if the first marriage had two. If the person is not
        // among them, the answer is empty.
        int no = 0;
        for (int m = 0; m < father->indi->MarriageCount(); ++m) {
            TFamily *f = father->indi->GetMarriage(m);
            if (!f || !f->Children) continue;
            for (int c = 0; c < f->Children->count(); ++c) {
                ++no;
                if (f->Children->GetIndi(c) == indi) return QString::number(no);
            }
        }
        return {};
    }
    if (h == "DECEASED"_L1) return indi && !indi->living() ? QStringLiteral("1") : QString();
    if (h == "ISPRIMARY"_L1) return isprimary ? QStringLiteral("1") : QString();
    if (h == "ISSTARTINDI"_L1) {
        // A person counts as a start when named as the start person, contained in the start list,
        // or given as the second start.
        TGraphOutput *o = parentoutput;
        const bool start = o && indi &&
                           (o->startindi == indi || (o->startlist && o->startlist->contains(indi)) ||
                            o->SecondStartIndi() == indi);
        return start ? QStringLiteral("1") : QString();
    }
    if (h == "RELATION_NAME"_L1) {
        return parentoutput && parentoutput->startindi && indi
                   ? indi->RelationName(parentoutput->RelationSearch())
                   : QString();
    }
    if (h == "RELATION_DEGREE"_L1) {
        if (!parentoutput || !parentoutput->startindi || !indi) return {};
        const int d = indi->RelationDegree(parentoutput->RelationSearch());
        // A negative degree means there is no value to show, while 0 is a real result and is
        // written out.
        return d < 0 ? QString() : QString::number(d);
    }
    // Whatever the box does not know is asked of the record, with the path unchanged.
    return askObj(indi, Info, l);
}

int TIndiRep::GetInfoCount(const QString &Info)
{
    const TInfoPath p(Info);
    const QString &h = p.head;
    // Each of these names has a single answer, even if its text is empty. A box name added to
    // GetInfo needs a line here too, otherwise its count is asked of the record.
    if (h == "<NEWLINE>"_L1 || h == "PAGENO"_L1 || h == "KEKULE"_L1 || h == "INDI_NO"_L1 ||
        h == "GENERATION"_L1 || h == "GENERATION_DIRECT"_L1)
        return 1;
    if (h == "FATHER"_L1 && father) return countRep(father, p.rest);
    if (h == "MOTHER"_L1 && mother) return countRep(mother, p.rest);
    if (h == "POINT_TO"_L1 && point_to) return countRep(point_to, p.rest);
    if (h == "PARTNERSHIP"_L1 && fam) return countRep(fam, p.rest);
    if (h == "PARTNERSHIPS"_L1) return partnershipsCount(p);
    if (h == "PARENTS"_L1) return allparents ? int(allparents->size()) : 0;
    if (h == "SELFREFS"_L1 || h == "REFS"_L1) return int(otherReps(h == "SELFREFS"_L1).size());
    if (h == "OTHERFAMS"_L1) {
        // The families are counted when all are meant. With a number the rest of the path is
        // counted within that family, and a number out of range gives 0.
        if (!otherfams) return 0;
        if (p.IsAll()) return int(otherfams->size());
        const int n = p.Number();
        return n >= 1 && n <= otherfams->size() ? countRep(otherfams->at(n - 1), p.rest) : 0;
    }
    return countObj(indi, Info);
}

void TIndiRep::PerformMethod(TParserTree *p)
{
    if (indi) indi->PerformMethod(p);
}

TChildRelation TIndiRep::fatherrel() const
{
    // Goes through the families the person is a child of and takes the relation from the one whose
    // husband is the father's record. The loop runs to the end, so the last match wins if several
    // families share him; without a match the result is csUnknown.
    TChildRelation rel = csUnknown;
    if (!indi || !father || !father->indi) return rel;
    for (int i = 0; i < indi->ChildOfFamilies.Count(); ++i) {
        TFamily *f = indi->ChildOfFamilies.GetItem(i);
        if (f && f->Husband == father->indi) rel = indi->GetFatherRel(i);
    }
    return rel;
}

TChildRelation TIndiRep::motherrel() const
{
    // The same search as in fatherrel, matched on the wife of each family.
    TChildRelation rel = csUnknown;
    if (!indi || !mother || !mother->indi) return rel;
    for (int i = 0; i < indi->ChildOfFamilies.Count(); ++i) {
        TFamily *f = indi->ChildOfFamilies.GetItem(i);
        if (f && f->wife == mother->indi) rel = indi->GetMotherRel(i);
    }
    return rel;
}

// Families

TFamRep::TFamRep(TFamily *_fam, TIndiRep *_husb, TIndiRep *_wife, TRenderContents *Acontents,
                 TGraphOutput *AParentOutput, TRepList *AParentList, TGraphOutput *AIndexedOutput)
    : TLayoutRep(Acontents, AParentOutput, AParentList, AIndexedOutput), fam(_fam), husb(_husb),
      wife(_wife)
{
    fam.CountLossIn(RecordLossCounter(AParentOutput));
    if (fam) fam->RepAdd(this);
}

TFamRep::~TFamRep()
{
    if (fam) fam->RepRemove(this);
}

QString TFamRep::GetInfo(const QString &Info, TRepList *l)
{
    // Asked this way the family has no person it is seen from, so INDI has no answer.
    return GetInfoX(Info, l, nullptr);
}

QString TFamRep::GetInfoX(const QString &Info, TRepList *argList, TIndividual *parentobject)
{
    TRepList *l = ListOr(argList);
    const TInfoPath p(Info);
    const QString &h = p.head;
    const int n = p.Number();
    // Expressions are taken here, before commonHead, because that would ask the names through
    // GetInfo and lose parentobject. This way INDI inside an expression still means the person the
    // question came from.
    if (p.IsExpression()) {
        return ExpressionCache::instance().Evaluate(
            p.ExpressionText(),
            [this, l, parentobject](const QString &id) {
                // A name can itself lead to another expression on this box, and GetInfoX does not
                // pass through askRep, so the depth is limited here.
                DepthGuard depth;
                return depth.ok() ? GetInfoX(id, l, parentobject) : QString();
            },
            [this](TParserTree *call) { PerformMethod(call); });
    }
    QString out;
    if (commonHead(this, p, l, out)) return out;

    if (h == "FAM_NO"_L1) return QString::number(famno);
    if (h == "PARTNER_NO"_L1) return QString::number(partnerno);
    // The linked box comes first, as it can answer with chart data such as its page. Without one
    // the partner's record is asked, and without a record the text is empty.
    if (h == "HUSB"_L1) return husb ? askRep(husb, p.rest, l) : askObj(fam ? fam->Husband : nullptr, p.rest, l);
    if (h == "WIFE"_L1) return wife ? askRep(wife, p.rest, l) : askObj(fam ? fam->wife : nullptr, p.rest, l);
    if (h == "INDI"_L1) {
        // The person is accepted only as one of this family's two partners; someone else passed in
        // gives an empty text.
        if (fam && parentobject && (parentobject == fam->Husband || parentobject == fam->wife))
            return askObj(parentobject, p.rest, l);
        return {};
    }
    // The names above can be answered without the record; those below count on it being there.
    if (!fam) return {};
    if (h == "NOTES"_L1) return askObj(fam->Note(n - 1), p.rest, l);
    if (h == "PICTURES"_L1) return askObj(fam->Picture(n - 1), p.rest, l);
    if (h == "PICTURE"_L1) return askObj(fam->Picture(0), p.rest, l);
    if (h == "EVENTS"_L1) {
        return n >= 1 && n <= fam->EventCount() ? askObj(fam->Event(n - 1), p.rest, l) : QString();
    }
    if (h == "SOURCES"_L1) {
        // Returns the index just as it stands in the path, without looking for the citation.
        if (p.rest == "INDEX"_L1) return p.index;
        return askObj(fam->SourceCit(n - 1), p.rest, l);
    }
    auto listEntry = [&](const std::unique_ptr<TRepList> &list) {
        // Indexes count from 1. A list never created, or a number outside it, gives an empty text.
        return list && n >= 1 && n <= list->size() ? askRep(list->at(n - 1), p.rest, l) : QString();
    };
    if (h == "HUSBPARTNERSHIPS"_L1) return listEntry(husbpartnerships);
    if (h == "WIFEPARTNERSHIPS"_L1) return listEntry(wifepartnerships);
    if (h == "HUSBPARENTS"_L1) return listEntry(husbparents);
    if (h == "WIFEPARENTS"_L1) return listEntry(wifeparents);
    const TEventCode code = EventCodeFromTag(h);
    if (code != evNONE) {
        if (TEvent *ev = fam->FindNth(code, n)) return askObj(ev, p.rest, l);
        // A marriage or divorce may be known from the status alone, with no event entered. A
        // quoted text after the tag is then still given: MARR with index 1 and the rest "m."
        // yields m. for a married or divorced couple, and DIV does so for a divorced one.
        // Expressions are left out, as there is no event to evaluate them on.
        const bool married = fam->MarriageStatus == msMarried || fam->MarriageStatus == msDivorced;
        const bool literalAllowed = (code == evMARR && p.index == "1"_L1 && married) ||
                                    (code == evDIV && fam->MarriageStatus == msDivorced);
        if (literalAllowed && p.rest.size() >= 2 && p.rest.startsWith(u'"') &&
            p.rest.endsWith(u'"') && !p.rest.startsWith(QStringLiteral("\"=")))
            return p.rest.mid(1, p.rest.size() - 2);
        return {};
    }
    return fam->GetInfoX(Info, l, parentobject);
}

int TFamRep::GetInfoCount(const QString &Info)
{
    const TInfoPath p(Info);
    const QString &h = p.head;
    if (h == "<NEWLINE>"_L1 || h == "FAM_NO"_L1 || h == "PARTNER_NO"_L1) return 1;
    if (h == "HUSB"_L1) return husb ? countRep(husb, p.rest) : countObj(fam ? fam->Husband : nullptr, p.rest);
    if (h == "WIFE"_L1) return wife ? countRep(wife, p.rest) : countObj(fam ? fam->wife : nullptr, p.rest);
    // For these lists the number of boxes is given whatever index or rest the path has.
    auto len = [](const std::unique_ptr<TRepList> &list) { return list ? int(list->size()) : 0; };
    if (h == "HUSBPARTNERSHIPS"_L1) return len(husbpartnerships);
    if (h == "WIFEPARTNERSHIPS"_L1) return len(wifepartnerships);
    if (h == "HUSBPARENTS"_L1) return len(husbparents);
    if (h == "WIFEPARENTS"_L1) return len(wifeparents);
    return countObj(fam, Info);
}

void TFamRep::PerformMethod(TParserTree *p)
{
    if (fam) fam->PerformMethod(p);
}

// Events

TEventRep::TEventRep(TRecord *_belongsto, TEvent *_event, TRenderContents *Acontents,
                     TGraphOutput *AParentOutput, TRepList *AParentList,
                     TGraphOutput *AIndexedOutput)
    : TLayoutRep(Acontents, AParentOutput, AParentList, AIndexedOutput), belongsto(_belongsto),
      event(_event)
{
    // Owner and event can be lost separately, so each gets the counter.
    belongsto.CountLossIn(RecordLossCounter(AParentOutput));
    event.CountLossIn(RecordLossCounter(AParentOutput));
}

namespace
{
QList<TIndiRep *> repsIn(TIndividual *indi, TGraphOutput *output)
{
    QList<TIndiRep *> out;
    // Finds the boxes of a person in one given output; a missing person, box list or output gives
    // an empty list. Entries of Freps that are not person boxes are passed over.
    if (!indi || !indi->Freps || !output) return out;
    for (TRep *r : *indi->Freps)
        if (auto *ir = dynamic_cast<TIndiRep *>(r); ir && ir->parentoutput == output) out.append(ir);
    return out;
}
} // namespace

QString TEventRep::GetInfo(const QString &Info, TRepList *argList)
{
    TRepList *l = ListOr(argList);
    const TInfoPath p(Info);
    QString out;
    if (commonHead(this, p, l, out)) return out;
    // The owner may be a person or a family. INDI, FAM and REFS are answered only if the kind
    // fits; otherwise the path goes on to the event.
    auto *person = dynamic_cast<TIndividual *>(belongsto.get());
    if (p.head == "INDI"_L1 && person) return askObj(person, p.rest, l);
    if (p.head == "FAM"_L1) {
        if (auto *f = dynamic_cast<TFamily *>(belongsto.get())) return askObj(f, p.rest, l);
    }
    if (p.head == "REFS"_L1 && indexedoutput && person) {
        // The index counts from 1 in the order of the person's box list, the same list that
        // GetInfoCount measures.
        const QList<TIndiRep *> refs = repsIn(person, indexedoutput);
        const int n = p.Number();
        return n >= 1 && n <= refs.size() ? askRep(refs.at(n - 1), p.rest, l) : QString();
    }
    return askObj(event, Info, l);
}

int TEventRep::GetInfoCount(const QString &Info)
{
    const TInfoPath p(Info);
    if (p.head == "<NEWLINE>"_L1) return 1;
    auto *person = dynamic_cast<TIndividual *>(belongsto.get());
    if (p.head == "INDI"_L1 && person) return countObj(person, p.rest);
    if (p.head == "FAM"_L1) {
        if (auto *f = dynamic_cast<TFamily *>(belongsto.get())) return countObj(f, p.rest);
    }
    if (p.head == "REFS"_L1 && indexedoutput && person) return int(repsIn(person, indexedoutput).size());
    return countObj(event, Info);
}

void TEventRep::PerformMethod(TParserTree *p)
{
    if (event) event->PerformMethod(p);
}

// Sources, places, tasks

TSourceRep::TSourceRep(TSource *_source, TRenderContents *Acontents, TGraphOutput *AParentOutput,
                       TRepList *AParentList, TGraphOutput *AIndexedOutput)
    : TLayoutRep(Acontents, AParentOutput, AParentList, AIndexedOutput), source(_source)
{
    source.CountLossIn(RecordLossCounter(AParentOutput));
}

QString TSourceRep::GetInfo(const QString &Info, TRepList *argList)
{
    TRepList *l = ListOr(argList);
    const TInfoPath p(Info);
    QString out;
    if (commonHead(this, p, l, out)) return out;
    return askObj(source, Info, l);
}

int TSourceRep::GetInfoCount(const QString &Info)
{
    if (TInfoPath(Info).head == "<NEWLINE>"_L1) return 1;
    return countObj(source, Info);
}

void TSourceRep::PerformMethod(TParserTree *p)
{
    if (source) source->PerformMethod(p);
}

TLocationRep::TLocationRep(const QString &ALocationName, TRenderContents *Acontents,
                           TGraphOutput *AParentOutput, TRepList *AParentList,
                           TGraphOutput *AIndexedOutput)
    : TLayoutRep(Acontents, AParentOutput, AParentList, AIndexedOutput),
      locationname(ALocationName),
      location(CurrentTree() ? CurrentTree()->Locations.Find(ALocationName) : nullptr)
{
    // The record is looked up once, at construction, in the tree open at that moment. It stays
    // null for a place without a record, which is why the name is kept beside it.
    location.CountLossIn(RecordLossCounter(AParentOutput));
}

QString TLocationRep::GetInfo(const QString &Info, TRepList *argList)
{
    TRepList *l = ListOr(argList);
    const TInfoPath p(Info);
    QString out;
    if (commonHead(this, p, l, out)) return out;
    // Name and number come from the box itself, so they are there even for a place without a
    // record.
    if (p.head == "NAME"_L1) return PlaceDisplayText(locationname);
    if (p.head == "LOCATION_NO"_L1) return QString::number(locno);
    return askObj(location, Info, l);
}

int TLocationRep::GetInfoCount(const QString &Info)
{
    const QString head = TInfoPath(Info).head;
    if (head == "NAME"_L1 || head == "LOCATION_NO"_L1) return 1;
    if (!location) return head == "<NEWLINE>"_L1 ? 1 : 0;
    return location->GetInfoCount(Info);
}

void TLocationRep::PerformMethod(TParserTree *p)
{
    if (location) location->PerformMethod(p);
}

TTaskRep::TTaskRep(TTask *ATask, TRenderContents *Acontents, TGraphOutput *AParentOutput,
                   TRepList *AParentList, TGraphOutput *AIndexedOutput)
    : TLayoutRep(Acontents, AParentOutput, AParentList, AIndexedOutput), task(ATask)
{
    task.CountLossIn(RecordLossCounter(AParentOutput));
}

QString TTaskRep::GetInfo(const QString &Info, TRepList *argList)
{
    TRepList *l = ListOr(argList);
    // The common heads are tested on the whole path here.
    if (Info == "<NEWLINE>"_L1) return Info;
    if (Info.startsWith(u'"')) {
        QString out;
        // The result can be ignored: out starts empty, and an empty text is the right answer if
        // nothing was handled.
        commonHead(this, TInfoPath(Info), l, out);
        return out;
    }
    return askObj(task, Info, l);
}

int TTaskRep::GetInfoCount(const QString &Info)
{
    return countObj(task, Info);
}

void TTaskRep::PerformMethod(TParserTree *p)
{
    if (task) task->PerformMethod(p);
}

// Boxes without a record

int TNonRecordRep::GetInfoCount(const QString &Info)
{
    (void)Info;
    // Such a box stands for itself rather than for a list, so each path counts as one answer.
    return 1;
}

void TNonRecordRep::PerformMethod(TParserTree *p)
{
    // There is no record to take a call, so calls outside the ZOLT group do nothing.
    if (isZoltCall(p)) ZoltObject()->PerformMethod(p);
}

TOutputRep::TOutputRep(TGraphOutput *_output, TRepList *ARepList, TRenderContents *AContents)
    : TNonRecordRep(AContents, _output, ARepList, nullptr), output(_output)
{
}

QString TOutputRep::subHeaders(const QString &rest) const
{
    const TRepList *reps = output ? output->PagedReps() : nullptr;
    if (!reps) return {};
    // FIRST is the heading in force at the top of the page. Take A on page 1 and B and C on page
    // 2: if a person box opens page 2, A still applies and FIRST is A; if B opens it, FIRST is B.
    // LAST is C in both cases. Page furniture, meaning the other boxes without a record, does not
    // count as opening the page.
    TSubHeaderRep *lastEarlier = nullptr; // the last sub-header on an earlier page
    TSubHeaderRep *firstOnPage = nullptr;
    TSubHeaderRep *lastOnPage = nullptr;
    bool otherFirst = false; // a box of another kind opens the page
    bool seenOnPage = false;
    for (TRep *r : *reps) {
        auto *lr = dynamic_cast<TLayoutRep *>(r);
        if (!lr) continue;
        auto *sh = dynamic_cast<TSubHeaderRep *>(lr);
        if (lr->page >= 0 && lr->page < page) {
            if (sh) lastEarlier = sh;
            continue;
        }
        if (lr->page != page) continue;
        if (sh) {
            if (!firstOnPage) firstOnPage = sh;
            lastOnPage = sh;
            seenOnPage = true;
        } else if (!seenOnPage && !dynamic_cast<TNonRecordRep *>(lr)) {
            otherFirst = true;
            seenOnPage = true;
        }
    }
    TSubHeaderRep *first = otherFirst && lastEarlier ? lastEarlier : firstOnPage;
    if (rest == "FIRST"_L1) return first ? first->GetInfo(QStringLiteral("TITLE"), nullptr) : QStringLiteral("XXX");
    if (rest == "LAST"_L1) {
        // LAST stays empty when the page has no heading of its own or when it would repeat the one
        // FIRST gives.
        if (!lastOnPage || lastOnPage == first) return {};
        return lastOnPage->GetInfo(QStringLiteral("TITLE"), nullptr);
    }
    return {};
}

QString TOutputRep::GetInfo(const QString &Info, TRepList *argList)
{
    TRepList *l = ListOr(argList);
    const TInfoPath p(Info);
    QString out;
    if (commonHead(this, p, l, out)) return out;
    if (!output) return {};
    if (pageBoxInfo(this, output, p, l, out)) return out;
    if (p.head == "NUMPAGES"_L1) {
        if (output->numpages > 0) return QString::number(output->numpages);
        if (output->relayoutnumpages > 0) return QString::number(output->relayoutnumpages);
        output->relayout = true;
        return QStringLiteral("#NA#");
    }
    if (p.head == "SUBHEADERS"_L1) return subHeaders(p.rest);
    return {};
}

int TOutputRep::GetInfoCount(const QString &Info)
{
    const TInfoPath p(Info);
    if (p.head == "SUBM"_L1) {
        TSubmitter *s = firstSubmitter();
        // Without a submitter the count is still 1, as for the other names of this box.
        return s ? s->GetInfoCount(p.rest) : 1;
    }
    return 1;
}

namespace
{
TParserObjects *pageBoxProperties()
{
    // Builds a new object on each call. ZOLT has no text of its own in pageBoxInfo; its calls
    // arrive through PerformMethod.
    auto *o = new TParserObjects;
    o->AddItem(QStringLiteral("TITLE"), vtString, 8212);
    o->AddItem(QStringLiteral("PAGENO"), vtString, 8213);
    o->AddItem(QStringLiteral("FILENAME"), vtString, 8214);
    o->AddItem(QStringLiteral("LAYOUTNAME"), vtString, 5699);
    o->AddItem(QStringLiteral("DATE"), vtString, 8215);
    o->AddItem(QStringLiteral("SUBM"), vtNull, 5850, TSubmitter::getProperties());
    o->AddItem(QStringLiteral("ZOLT"), vtNull, 0, TZoltObject::getProperties());
    return o;
}
} // namespace

TParserObjects *TOutputRep::getProperties()
{
    return pageBoxProperties();
}

TTableOfContentsRep::TTableOfContentsRep(TGraphOutput *AParentOutput,
                                         TGraphOutput *AReferencedOutput, TRepList *ARepList,
                                         TRenderContents *AContents)
    : TNonRecordRep(AContents, AParentOutput, ARepList, nullptr),
      referencedoutput(AReferencedOutput)
{
}

QString TTableOfContentsRep::GetInfo(const QString &Info, TRepList *argList)
{
    TRepList *l = ListOr(argList);
    const TInfoPath p(Info);
    QString out;
    if (commonHead(this, p, l, out)) return out;
    if (!referencedoutput) return {};
    if (p.head == "TITLE"_L1) return referencedoutput->caption(0);
    if (p.head == "XREFPAGENO"_L1) {
        // The page is the first one of the referenced output: an offset of 12 gives "13". It can
        // be given once that output has prepared pages, or if it is the very output this box
        // stands in; until then the box's own output is marked for another layout.
        if (referencedoutput->preparedpages > 0 || referencedoutput == parentoutput)
            return QString::number(referencedoutput->bookpageoffset + 1);
        if (parentoutput) parentoutput->relayout = true;
        return QStringLiteral("#NA#");
    }
    return {};
}

TParserObjects *TTableOfContentsRep::getProperties()
{
    auto *o = new TParserObjects;
    o->AddItem(QStringLiteral("TITLE"), vtString, 8212);
    o->AddItem(QStringLiteral("XREFPAGENO"), vtString, 8213);
    o->AddItem(QStringLiteral("ZOLT"), vtNull, 0, TZoltObject::getProperties());
    return o;
}

TFreeRep::TFreeRep(TGraphOutput *AParentOutput, TRepList *ARepList, TRenderContents *AContents)
    : TNonRecordRep(AContents, AParentOutput, ARepList, nullptr)
{
}

QString TFreeRep::GetInfo(const QString &Info, TRepList *argList)
{
    TRepList *l = ListOr(argList);
    const TInfoPath p(Info);
    QString out;
    if (commonHead(this, p, l, out)) return out;
    // An output is not required here: pageBoxInfo gives empty texts for the names that need one.
    if (pageBoxInfo(this, parentoutput, p, l, out)) return out;
    return {};
}

TParserObjects *TFreeRep::getProperties()
{
    return pageBoxProperties();
}

TSubHeaderRep::TSubHeaderRep(int Alng_prefix, const QString &Atitle, TRenderContents *AContents,
                             TGraphOutput *AParentOutput, TRepList *AParentList)
    : TNonRecordRep(AContents, AParentOutput, AParentList, nullptr), lng_prefix(Alng_prefix),
      title(Atitle)
{
}

QString TSubHeaderRep::GetInfo(const QString &Info, TRepList *argList)
{
    TRepList *l = ListOr(argList);
    const TInfoPath p(Info);
    QString out;
    if (commonHead(this, p, l, out)) return out;
    // The heading is the title, preceded by a text in the current language if lng_prefix is above
    // 0. TOutputRep::subHeaders asks for this same name, so page headers repeat the heading
    // exactly.
    if (p.head == "TITLE"_L1) return (lng_prefix > 0 ? GetText(lng_prefix) : QString()) + title;
    // The page within its own output, without the book offset that pageNumber would add.
    if (p.head == "PAGENO"_L1) return QString::number(page);
    return {};
}

TParserObjects *TSubHeaderRep::getProperties()
{
    auto *o = new TParserObjects;
    o->AddItem(QStringLiteral("TITLE"), vtString, 5682);
    o->AddItem(QStringLiteral("ZOLT"), vtNull, 0, TZoltObject::getProperties());
    return o;
}
