#include "people/TaskClasses.h"

#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/RecordWatch.h"
#include "platform/HeapGrowth.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <optional>
#include <vector>

namespace
{

// Texts of operands that name a parent's or an older sibling's other events.
constexpr int TextMothersPrefix = 8311;
constexpr int TextFathersPrefix = 8312;
constexpr int TextOlderSiblingsPrefix = 8313;

constexpr int OffsetLimit = 9999;

bool isPersonEventCode(TEventCode c)
{
    return c >= evEVEN && c <= evTITL;
}

bool isFamilyEventCode(TEventCode c)
{
    return c >= evANUL && c <= evMARS;
}

// Codes whose events persons and families both carry.
bool alsoInFamilies(TEventCode c)
{
    return c == evEVEN || c == evCENS || c == evRESI || isFamilyEventCode(c);
}

// The fixed operand kinds as the event kinds they stand for.
void mapFixedKind(TTaskCheckdate &kind, TEventCode &code)
{
    switch (kind) {
    case cdIndiBirth: kind = cdIndiEvent; code = evBIRT; break;
    case cdIndiDeath: kind = cdIndiEvent; code = evDEAT; break;
    case cdMothersBirth: kind = cdMothersEvent; code = evBIRT; break;
    case cdMothersDeath: kind = cdMothersEvent; code = evDEAT; break;
    case cdFathersBirth: kind = cdFathersEvent; code = evBIRT; break;
    case cdFathersDeath: kind = cdFathersEvent; code = evDEAT; break;
    case cdMarriagedate: kind = cdIndiEvent; code = evMARR; break;
    case cdWitnessedEvent: kind = cdIndiEvent; code = evWITN; break;
    case cdOlderSiblingBirth: kind = cdOlderSiblingEvent; code = evBIRT; break;
    default: break;
    }
}

// The dates of one operand for a person, each with the person it came from.
// The dates belong to the events.
struct TIndiDateList {
    QVarLengthArray<const TDate *, 8> dates;
    QVarLengthArray<TIndividual *, 8> indilist;

    void add(const TDate *d, TIndividual *indi)
    {
        dates.append(d);
        indilist.append(indi);
    }
    qsizetype size() const { return dates.size(); }
    bool anyDated() const
    {
        return std::any_of(dates.begin(), dates.end(), [](const TDate *d) { return d && d->year; });
    }
};

// Year numbers of French and Hebrew dates mean nothing next to those of another
// calendar, so such a pair is never out of order. Gregorian and Julian compare.
bool comparableCalendars(const TDate *d1, const TDate *d2)
{
    const auto yearsOwn = [](const TDate *d) {
        return d->calendar == calFrench || d->calendar == calHebrew;
    };
    return d1->calendar == d2->calendar || (!yearsOwn(d1) && !yearsOwn(d2));
}

bool inOrder(const TDate *d1, const TDate *d2)
{
    if (!d1 || !d2) return true;
    if (!comparableCalendars(d1, d2)) return true;
    return DatesInOrder(d1, d2);
}

void addEventsOf(TIndividual *indi, TEventCode code, TIndiDateList &list)
{
    if (!indi) return;
    if (code == evWITN) {
        for (const TEvent *ev : indi->Events())
            if (ev->code == evWITN) list.add(ev->witnessed() ? ev->witnessed()->date() : nullptr, indi);
    } else if (isPersonEventCode(code)) {
        for (const TEvent *ev : indi->Events())
            if (ev->code == code) list.add(ev->date(), indi);
    }
    if (alsoInFamilies(code))
        for (int i = 0; i < indi->MarriageCount(); ++i)
            if (const TFamily *fam = indi->GetMarriage(i))
                for (const TEvent *ev : fam->Events())
                    if (ev->code == code) list.add(ev->date(), indi);
}

// The earliest date of the person's events and then of its own families' events.
const TDate *firstKnownDate(const TIndividual *indi)
{
    const TDate *best = nullptr;
    const auto consider = [&best](const TRecordWithEvents *rec) {
        for (const TEvent *ev : rec->Events()) {
            const TDate *d = ev->date();
            if (d->Empty()) continue;
            if (!best || CompareDates(d, best) < 0) best = d;
        }
    };
    consider(indi);
    for (int i = 0; i < indi->MarriageCount(); ++i)
        if (const TFamily *fam = indi->GetMarriage(i)) consider(fam);
    return best;
}

void collectOperand(TIndividual *indi, TTaskCheckdate kind, TEventCode code, TIndiDateList &list)
{
    mapFixedKind(kind, code);
    switch (kind) {
    case cdIndiFirstKnownDate:
        if (const TDate *d = firstKnownDate(indi)) list.add(d, indi);
        break;
    case cdIndiEvent: addEventsOf(indi, code, list); break;
    case cdMothersEvent:
    case cdFathersEvent:
        for (const TFamily *fam : indi->ChildOfFamilies)
            if (fam) addEventsOf(kind == cdMothersEvent ? fam->wife : fam->Husband, code, list);
        break;
    case cdOlderSiblingEvent:
        for (const TFamily *fam : indi->ChildOfFamilies) {
            if (!fam || !fam->Children) continue;
            const int self = fam->Children->IndexOf(indi);
            for (int k = 0; k < self; ++k) {
                TIndividual *sib = fam->Children->GetIndi(k);
                if (sib && sib != indi && !indi->IsTwinOf(sib)) addEventsOf(sib, code, list);
            }
        }
        break;
    default: break;
    }
}

const TDate *datedPrimary(const TIndividual *indi, TEventCode code)
{
    const TDate *d = indi->GetPrimaryDate(code);
    return d && !d->Empty() ? d : nullptr;
}

// Replaces the first occurrence of each key in one pass over text, so that an
// inserted value is never searched again.
QString substituteFirst(const QString &text, const QList<QPair<QString, QString>> &values)
{
    struct Hit {
        qsizetype pos;
        qsizetype len;
        const QString *value;
    };
    QVarLengthArray<Hit, 8> hits;
    for (const auto &[key, value] : values) {
        const qsizetype pos = text.indexOf(key);
        if (pos >= 0) hits.append({pos, key.size(), &value});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.pos < b.pos; });
    QString r;
    qsizetype from = 0;
    for (const Hit &h : hits) {
        if (h.pos < from) continue; // overlaps an earlier key
        r += QStringView(text).mid(from, h.pos - from);
        r += *h.value;
        from = h.pos + h.len;
    }
    r += QStringView(text).mid(from);
    return r;
}

QString settingsLink(const QString &name, const QString &value)
{
    return QStringLiteral("<A HREF=\"") + name + QStringLiteral("\">") + value +
           QStringLiteral("</A>");
}

} // namespace

TDate AddTaskCheckOffset(const TDate &date, const TTaskCheckOffset &offset)
{
    TDate r;
    r.notreetouch = true;
    r.calendar = date.calendar;
    r.day = date.day;
    r.month = date.month;
    r.year = date.year;
    r.isbc = date.isbc;
    r.isdouble = date.isdouble;
    if (date.year == 0) {
        r.relation = date.relation;
        return r;
    }
    // The relation stays behind: the moved date is a plain point.
    qint64 y = (date.isbc ? 1 - qint64(date.year) : qint64(date.year)) + offset.years;
    qint64 m = date.month;
    if (m == 0 && offset.months > 0) m = 12;
    if (m == 0 && offset.months < 0) m = 1;
    m += offset.months;
    qint64 d = date.day;
    if (d == 0 && offset.days > 0) d = 30;
    if (d == 0 && offset.days < 0) d = 1;
    d += offset.days;
    if (d < 1) {
        const qint64 k = -d / 30 + 1;
        d += 30 * k;
        m -= k;
    } else if (d > 31) {
        const qint64 k = (d - 2) / 30;
        d -= 30 * k;
        m += k;
    }
    if (m < 1) {
        const qint64 k = -m / 12 + 1;
        m += 12 * k;
        y -= k;
    } else if (m > 12) {
        const qint64 k = (m - 1) / 12;
        m -= 12 * k;
        y += k;
    }
    r.isbc = y < 1;
    r.year = quint16(std::clamp<qint64>(r.isbc ? 1 - y : y, 1, 0xFFFF));
    r.month = quint16(m);
    r.day = quint16(d);
    return r;
}

// TTaskCheck

TTaskCheck::TTaskCheck(TTaskCheckType ACheckType, bool Asevere, int AaddD, int AaddM, int AaddY,
                       TTaskCheckdate Adate2, TTaskCheckdate Adate1, int AId)
    : TTaskCheck(ACheckType, Asevere, AaddD, AaddM, AaddY, evNONE, Adate2, evNONE, Adate1, AId)
{
}

TTaskCheck::TTaskCheck(TTaskCheckType ACheckType, bool Asevere, int AaddD, int AaddM, int AaddY,
                       TEventCode Aevent2, TTaskCheckdate Arec2, TEventCode Aevent1,
                       TTaskCheckdate Arec1, int AId)
    : checktype(ACheckType), id(AId), date1(Arec1), date1eventcode(Aevent1), date2(Arec2),
      date2eventcode(Aevent2), date2add{AaddY, AaddM, AaddD}, severe(Asevere)
{
}

namespace
{

// Why a check failed: the persons of the failing comparison and, for an age check,
// the event.
struct TFailure {
    TIndividual *person1 = nullptr;
    TIndividual *person2 = nullptr;
    const TEvent *event = nullptr;
};

bool dateCompareFails(const TTaskCheck &c, TIndividual *indi, TFailure &f)
{
    TIndiDateList l1;
    collectOperand(indi, c.date1, c.date1eventcode, l1);
    if (!l1.anyDated()) return false;
    TIndiDateList l2;
    collectOperand(indi, c.date2, c.date2eventcode, l2);
    // The second operand moved by the offset, once for every first date.
    QVarLengthArray<TDate, 8> shifted;
    if (c.date2add.IsSet()) {
        shifted.resize(l2.size());
        for (qsizetype j = 0; j < l2.size(); ++j)
            if (const TDate *d2 = l2.dates[j]) {
                shifted[j] = AddTaskCheckOffset(*d2, c.date2add);
                l2.dates[j] = &shifted[j];
            }
    }
    for (qsizetype i = 0; i < l1.size(); ++i) {
        bool failed = false;
        for (qsizetype j = 0; j < l2.size(); ++j) {
            if (!inOrder(l1.dates[i], l2.dates[j])) {
                failed = true;
                f.person1 = l1.indilist[i];
                f.person2 = l2.indilist[j];
            }
        }
        if (failed) return true;
    }
    return false;
}

bool ageCompareFails(TIndividual *indi, TFailure &f)
{
    const TEvent *birthEvent = indi->FindPrimary(evBIRT);
    if (!birthEvent) return false;
    const TDate &birth = *birthEvent->date();
    if (birth.relation != rel_none || !birth.year || !birth.month || !birth.day) return false;
    bool failed = false;
    for (const TEvent *ev : indi->Events()) {
        if (ev == birthEvent || !ev->Age() || ev->Age()->isempty() || ev->date()->Empty()) continue;
        if (!comparableCalendars(&birth, ev->date())) continue;
        TAge age;
        age.CalcDiff(birth, *ev->date());
        if (age.isempty()) continue;
        if (age.years != ev->Age()->years || age.months != ev->Age()->months ||
            age.days != ev->Age()->days) {
            failed = true;
            f.event = ev;
        }
    }
    return failed;
}

bool parentSexFails(TIndividual *indi, bool father, TFailure &f)
{
    for (int i = 0; i < indi->ChildOfFamilies.size(); ++i) {
        const TFamily *fam = indi->ChildOfFamilies.at(i);
        if (!fam) continue;
        const TChildRelation rel = father ? indi->GetFatherRel(i) : indi->GetMotherRel(i);
        TIndividual *parent = father ? fam->Husband : fam->wife;
        if (rel == csGenetic && parent && parent->sex_code() != (father ? male : female)) {
            f.person1 = parent;
            return true;
        }
    }
    return false;
}

bool sameNameSiblingFails(TIndividual *indi, TFailure &f)
{
    const QString first = indi->GetFirstName();
    if (first.isEmpty()) return false;
    for (const TFamily *fam : indi->ChildOfFamilies) {
        if (!fam || !fam->Children) continue;
        const int self = fam->Children->IndexOf(indi);
        for (int k = 0; k < self; ++k) {
            TIndividual *sib = fam->Children->GetIndi(k);
            if (!sib || sib == indi || sib->GetFirstName() != first) continue;
            const TDate *birth = datedPrimary(indi, evBIRT);
            const TDate *gone = datedPrimary(sib, evDEAT);
            if (!gone) gone = datedPrimary(sib, evBURI);
            if (!birth || !gone || !inOrder(gone, birth)) {
                f.person1 = sib;
                return true;
            }
        }
    }
    return false;
}

bool checkFails(const TTaskCheck &c, TIndividual *indi, TFailure &f)
{
    switch (c.checktype) {
    case ctDateCompare: return dateCompareFails(c, indi, f);
    case ctAgeCompare: return ageCompareFails(indi, f);
    case ctDateExists: {
        TIndiDateList l;
        collectOperand(indi, c.date1, c.date1eventcode, l);
        // An event whose date is empty is no date.
        return std::none_of(l.dates.begin(), l.dates.end(),
                            [](const TDate *d) { return d && !d->Empty(); });
    }
    case ctBiologicalFatherIsMale: return parentSexFails(indi, true, f);
    case ctBiologicalMotherIsFemale: return parentSexFails(indi, false, f);
    case ctSameNameSibling: return sameNameSiblingFails(indi, f);
    case ctMultipleEventOccurrance: {
        TIndiDateList l;
        collectOperand(indi, c.date1, c.date1eventcode, l);
        f.person1 = indi;
        return l.size() >= 2;
    }
    }
    return false;
}

} // namespace

TTask *TTaskCheck::Run(TRecord *rec)
{
    auto *indi = dynamic_cast<TIndividual *>(rec);
    if (!indi) return nullptr;
    TFailure f;
    if (!checkFails(*this, indi, f)) return nullptr;

    QString caption, text;
    CreateText(caption, text, f.event, f.person2, f.person1, rec);

    TFamTree *tree = owner && owner->FRunTree ? owner->FRunTree : CurrentTree();
    TTask *task = owner ? owner->findAutoTask(tree, id, rec)
                        : (tree ? FindAutoTask(tree->TASKs, id, rec) : nullptr);
    if (task) {
        if (task->autotext) {
            if (task->Description.size() != 1 || task->Description.first() != text)
                task->Description = QStringList{text};
            task->title = caption;
        } else if (task->Description.size() == 1 && task->Description.first() == text) {
            task->autotext = true;
        }
        return task;
    }

    task = new TTask;
    task->priority = severe ? 2 : 1;
    task->title = caption;
    task->Description = QStringList{text};
    task->automatic = true;
    task->autotext = true;
    task->autodelete = true;
    task->autochecknum = id;
    task->autocheckrec = rec;
    if (tree) tree->TASKs.append(task);
    if (owner) owner->taskAdded(tree, task);
    return task;
}

void TTaskCheck::CreateText(QString &caption, QString &text, const TEvent *event,
                            TIndividual *person2, TIndividual *person1, TRecord *record) const
{
    const bool invalid = (checktype == ctDateCompare && severe) ||
                         checktype == ctBiologicalFatherIsMale ||
                         checktype == ctBiologicalMotherIsFemale;
    caption = ::GetText(invalid ? 8420 : 8421);
    if (owner && owner->FIndex) {
        // The texts cannot change during a run.
        if (FRunSentenceStamp != owner->FRunStamp) {
            FRunSentence = QStringLiteral("%INDI%: ") + GetText(false);
            FRunSentenceStamp = owner->FRunStamp;
        }
        text = FRunSentence;
    } else {
        text = QStringLiteral("%INDI%: ") + GetText(false);
    }
    if (checktype == ctAgeCompare) text += QStringLiteral(" (%EVENT%)");

    auto *indi = dynamic_cast<TIndividual *>(record);
    if (!indi) return;
    TIndividual *other = person1 == indi ? person2 : person1;
    const QString otherLink = TaskPersonLink(other);
    text = substituteFirst(text, {{QStringLiteral("%INDI%"), TaskPersonLink(indi)},
                                  {QStringLiteral("%EVENT%"),
                                   event ? EscapeHTML(event->Description()) : QString()},
                                  {QStringLiteral("%MOTHER%"), otherLink},
                                  {QStringLiteral("%FATHER%"), otherLink}});
}

QString TTaskCheck::GetText(bool setuplinks) const
{
    int textId = 8410;
    switch (checktype) {
    case ctDateCompare: textId = severe ? 8410 : 8411; break;
    case ctAgeCompare: textId = 8416; break;
    case ctDateExists: textId = 8417; break;
    case ctBiologicalFatherIsMale: textId = 8418; break;
    case ctBiologicalMotherIsFemale: textId = 8419; break;
    case ctSameNameSibling: textId = 8409; break;
    case ctMultipleEventOccurrance: textId = 8408; break;
    }
    // Only a date comparison moves its second operand.
    const TTaskCheckOffset &add = date2add;
    const bool moved = checktype == ctDateCompare && add.IsSet();
    if (moved) {
        const bool forward = add.years > 0 || add.months > 0 || add.days > 0;
        textId = forward ? (severe ? 8414 : 8415) : (severe ? 8412 : 8413);
    }

    QString span, units;
    if (moved) {
        int n = 0, singular = 0;
        if (add.years != 0) {
            n = add.years;
            singular = 5920;
        } else if (add.months != 0) {
            n = add.months;
            singular = 5921;
        } else {
            n = add.days;
            singular = 5922;
        }
        n = n < 0 ? -n : n;
        span = QString::number(n);
        units = ::GetText(n == 1 ? singular : singular + 3);
    }

    QString dateText1 = EscapeHTML(GetDateText(1));
    QString dateText2 = EscapeHTML(GetDateText(2));
    if (setuplinks) {
        dateText1 = settingsLink(QStringLiteral("DATE1"), dateText1);
        dateText2 = settingsLink(QStringLiteral("DATE2"), dateText2);
        span = settingsLink(QStringLiteral("TIMESPAN"), span);
        units = settingsLink(QStringLiteral("TIMEUNITS"), units);
    } else {
        const auto parentMark = [](TTaskCheckdate kind) {
            if (kind == cdMothersBirth || kind == cdMothersDeath) return QStringLiteral(" (%MOTHER%) ");
            if (kind == cdFathersBirth || kind == cdFathersDeath) return QStringLiteral(" (%FATHER%) ");
            return QString();
        };
        dateText1 += parentMark(date1);
        dateText2 += parentMark(date2);
    }
    return substituteFirst(::GetText(textId), {{QStringLiteral("%DATE1%"), dateText1},
                                               {QStringLiteral("%DATE2%"), dateText2},
                                               {QStringLiteral("%TIMESPAN%"), span},
                                               {QStringLiteral("%TIMEUNITS%"), units}});
}

QString TTaskCheck::GetDateText(int no) const
{
    const TTaskCheckdate kind = no == 1 ? date1 : date2;
    const TEventCode code = no == 1 ? date1eventcode : date2eventcode;
    const auto prefixed = [code](int prefix) {
        return ::GetText(prefix) + u' ' + EventTypeName(code);
    };
    switch (kind) {
    case cdNone: return QStringLiteral("(...)");
    case cdIndiBirth: return ::GetText(5041);
    case cdIndiDeath: return ::GetText(5043);
    case cdIndiFirstKnownDate: return ::GetText(8308);
    case cdMothersBirth: return ::GetText(8300);
    case cdMothersDeath: return ::GetText(8301);
    case cdFathersBirth: return ::GetText(8302);
    case cdFathersDeath: return ::GetText(8303);
    case cdMarriagedate: return ::GetText(5045);
    case cdWitnessedEvent: return ::GetText(8309);
    case cdOlderSiblingBirth: return ::GetText(8310);
    case cdIndiEvent:
        switch (code) {
        case evBIRT: return ::GetText(5041);
        case evDEAT: return ::GetText(5043);
        case evMARR: return ::GetText(5045);
        case evWITN: return ::GetText(8309);
        default: return EventTypeName(code);
        }
    case cdMothersEvent:
        if (code == evBIRT) return ::GetText(8300);
        if (code == evDEAT) return ::GetText(8301);
        return prefixed(TextMothersPrefix);
    case cdFathersEvent:
        if (code == evBIRT) return ::GetText(8302);
        if (code == evDEAT) return ::GetText(8303);
        return prefixed(TextFathersPrefix);
    case cdOlderSiblingEvent:
        if (code == evBIRT) return ::GetText(8310);
        return prefixed(TextOlderSiblingsPrefix);
    }
    return QString();
}

void TTaskCheck::ConvertFromOldFormat()
{
    mapFixedKind(date1, date1eventcode);
    mapFixedKind(date2, date2eventcode);
}

TTaskCheckData TTaskCheck::Data() const
{
    TTaskCheckData d;
    d.checktype = checktype;
    d.id = id;
    d.date1 = date1;
    d.date1eventcode = date1eventcode;
    d.date2 = date2;
    d.date2eventcode = date2eventcode;
    d.addYears = date2add.years;
    d.addMonths = date2add.months;
    d.addDays = date2add.days;
    d.severe = severe;
    return d;
}

// The automatic tasks of the tree being checked by (check, record), and which
// tasks are still in the tree. Whatever the hooks do to the tree's list, a changed
// count makes the index rebuild before it answers.
//
// A large tree's index takes longer to build than a part of a run may last, so it is
// kept from one part to the next with a copy of what it was built from (each task and
// the fields it is filed by, in list order): when the tree's list still matches that
// copy, the index is what a rebuild would make.
class TTaskCheckList::TAutoTaskIndex
{
public:
    explicit TAutoTaskIndex(TFamTree *tree) : tree(tree) { rebuild(); }

    TTask *find(int id, const TRecord *rec)
    {
        sync();
        const auto it = first.constFind(Key(id, rec));
        return it == first.cend() ? nullptr : *it;
    }
    bool contains(TTask *task)
    {
        sync();
        return live.contains(task);
    }
    // After task was appended to the tree's list.
    void added(TTask *task)
    {
        if (tree->TASKs.size() != expected + 1) {
            rebuild();
            return;
        }
        insert(task);
        expected = tree->TASKs.size();
    }
    // After task was taken out of the tree's list.
    void removed(TTask *task)
    {
        if (tree->TASKs.size() != expected - 1) {
            rebuild();
            return;
        }
        live.remove(task);
        if (task->automatic) {
            const Key key(task->autochecknum, task->autocheckrec);
            const auto it = first.find(key);
            const auto more = others.find(key);
            if (it != first.end() && *it == task) {
                if (more == others.end()) {
                    first.erase(it);
                } else {
                    *it = more->takeFirst();
                    if (more->isEmpty()) others.erase(more);
                }
            } else if (more != others.end()) {
                more->removeOne(task);
                if (more->isEmpty()) others.erase(more);
            }
        }
        expected = tree->TASKs.size();
        copyStale = true;
    }

    // At the end of a part: notes the list as it stands for the next part.
    void TakeCopy()
    {
        if (tree->TASKs.size() != expected) {
            copy.clear();
            copyStale = true;
            return;
        }
        if (!copyStale) return; // only appended to, as the copy was
        copy.resize(tree->TASKs.size());
        for (qsizetype i = 0; i < tree->TASKs.size(); ++i) copy[i] = filed(tree->TASKs.at(i));
        copyStale = false;
    }
    // At the start of a part: whether the tree's list is still the one of the copy.
    // With sameTasks (no record of the tree was freed since the copy) a task at the
    // same place is the same object, whose filing fields only the checks write: the
    // pointers alone are compared, without reading each of hundreds of thousands of
    // tasks.
    bool Matches(const TFamTree *t, bool sameTasks) const
    {
        if (t != tree || copyStale || t->TASKs.size() != qsizetype(copy.size())) return false;
        if (sameTasks) {
            for (qsizetype i = 0; i < t->TASKs.size(); ++i)
                if (t->TASKs.at(i) != copy[size_t(i)].task) return false;
            return true;
        }
        for (qsizetype i = 0; i < t->TASKs.size(); ++i)
            if (!(filed(t->TASKs.at(i)) == copy[size_t(i)])) return false;
        return true;
    }
    bool HasCopy() const { return !copyStale && tree->TASKs.size() == expected; }
    // Room for n tasks: a hash that grows while a run adds hundreds of thousands of
    // tasks would copy all it holds within one part, at each doubling.
    void Reserve(qsizetype n)
    {
        if (first.capacity() < n) first.reserve(n);
        if (live.capacity() < n) live.reserve(n);
        if (copy.capacity() < size_t(n)) copy.reserve(size_t(n));
    }

private:
    using Key = QPair<int, const TRecord *>;
    struct TFiled {
        const TTask *task = nullptr;
        const TRecord *rec = nullptr;
        int num = 0;
        bool automatic = false;
        bool operator==(const TFiled &) const = default;
    };
    static TFiled filed(const TTask *t)
    {
        if (!t) return {};
        return {t, t->autocheckrec, t->autochecknum, t->automatic};
    }

    void sync()
    {
        if (tree->TASKs.size() != expected) rebuild();
    }
    void rebuild()
    {
        first.clear();
        others.clear();
        live.clear();
        first.reserve(tree->TASKs.size());
        live.reserve(tree->TASKs.size());
        copy.clear();
        copy.reserve(size_t(tree->TASKs.size()));
        for (TTask *t : std::as_const(tree->TASKs)) {
            copy.push_back(filed(t));
            if (t) insert(t, false);
        }
        expected = tree->TASKs.size();
        copyStale = false;
    }
    void insert(TTask *t, bool appended = true)
    {
        if (appended && !copyStale) copy.push_back(filed(t));
        live.insert(t);
        if (!t->automatic) return;
        const Key key(t->autochecknum, t->autocheckrec);
        const auto it = first.constFind(key);
        if (it == first.cend())
            first.insert(key, t);
        else
            others[key].append(t);
    }

    TFamTree *tree;
    // The first task of each key in list order, like a scan of the list, and the
    // rare further ones in order.
    QHash<Key, TTask *> first;
    QHash<Key, QList<TTask *>> others;
    QSet<TTask *> live;
    qsizetype expected = 0;
    std::vector<TFiled> copy;
    bool copyStale = false;
};

// The state of a whole-tree run between its parts. The persons are those of the tree
// when the run began (a person added since is checked when it is edited); one freed
// since is passed over.
class TTaskCheckList::TTreeRun : private TRecordWatcher
{
public:
    explicit TTreeRun(TFamTree *tree) : tree(tree), persons(tree->INDIviduals)
    {
        // Each person adds at most one task; see TAutoTaskIndex::Reserve.
        produced.reserve(persons.size());
        // The keys are taken while every person lives: finding a key reads the
        // object, which a freed person no longer has.
        keys.reserve(persons.size());
        for (const TIndividual *p : std::as_const(persons)) keys.append(RecordKey(p));
        WatchTree(tree);
    }
    ~TTreeRun() override { WatchTree(nullptr); }

    // Whether the person at index i was freed since the run began.
    bool Ended(qsizetype i) const { return !ended.isEmpty() && ended.contains(keys.at(i)); }

    TFamTree *tree;        // nil once the tree was freed
    // The task index of the last part, kept for the next one.
    std::unique_ptr<TAutoTaskIndex> index;
    QList<TIndividual *> persons;
    QList<const void *> keys; // RecordKey of each person, taken at the start
    qsizetype next = 0;    // the next person to check
    bool personsDone = false;
    bool result = false;   // a person produced a task
    bool tasksAdded = false;
    // Tasks the persons' checks produced (and refreshed): their re-check would fail
    // the same way. Only compared, never followed.
    QSet<const TTask *> produced;
    // The tree's tasks when the persons were done, and the next of them to look at.
    QList<TTask *> tasks;
    qsizetype nextTask = 0;
    bool tasksTaken = false;
    // The open automatic tasks to re-check, taken from tasks; each is looked up among
    // the tree's tasks before it is touched.
    QList<TTask *> open;
    qsizetype nextOpen = 0;
    // No record of the tree was freed since the index took its copy: an address in
    // the list cannot have been reused for another task.
    bool nothingFreed = false;
    // A run in parts on a large tree adds hundreds of thousands of tasks: the heap
    // grows all the while, and the first touch of each fresh page (on a virtual
    // machine a trip through the host) would land on whatever part, or paint, of the
    // UI thread asks for memory next. A thread of its own makes the pages resident
    // ahead while the run lasts.
    std::optional<zolt::THeapPrefault> prefault;

private:
    void RecordEnding(const void *record) override
    {
        nothingFreed = false;
        if (!personsDone) ended.insert(record);
    }
    void TreeEnding() override { tree = nullptr; }

    QSet<const void *> ended; // records freed while the persons are checked
};

// The index a whole-tree run leaves behind. The checks of one person at a time (the
// person editor's advisor bar) ask for the task of a check and a record; on a large
// tree a scan of every task for that takes longer than an event may last. The index
// answers as long as the tree's list is the one of its copy: while no record of the
// tree is freed, comparing the task pointers shows that; after a free the filing
// fields are compared once. A list that no longer matches has the index made anew.
// Once the list was found to match, the lookup holds a share of the list's buffer:
// any write to the list gives it a buffer of its own, so while the list's buffer is
// still the held one (which cannot be freed and reused meanwhile) and no record was
// freed, the list is the one that matched and nothing needs comparing. The checks of
// one person ask several times per shown person; comparing hundreds of thousands of
// pointers each time cost the person editor milliseconds per person.
class TTaskCheckList::TLookup : private TRecordWatcher
{
public:
    TLookup(TFamTree *tree, std::unique_ptr<TAutoTaskIndex> index, bool nothingFreed)
        : tree(tree), index(std::move(index)), nothingFreed(nothingFreed)
    {
        WatchTree(tree);
    }
    ~TLookup() override { WatchTree(nullptr); }

    TFamTree *tree;
    std::unique_ptr<TAutoTaskIndex> index;
    bool nothingFreed;
    // A share of the tree's list as it was when it last matched the index.
    TTasks held;
    bool holding = false;

    bool Unwritten() const
    {
        return holding && nothingFreed && tree && held.constData() == tree->TASKs.constData() &&
               held.size() == tree->TASKs.size() && index->HasCopy();
    }
    void Hold()
    {
        held = tree->TASKs;
        holding = true;
    }

private:
    void RecordEnding(const void *) override { nothingFreed = false; }
    void TreeEnding() override
    {
        tree = nullptr;
        held = TTasks();
        holding = false;
    }
};

// TTaskCheckList

TTaskCheckList::TTaskCheckList() = default;

TTaskCheckList::~TTaskCheckList()
{
    if (TaskCheckRunner() == this) SetTaskCheckRunner(nullptr);
    qDeleteAll(FItems);
}

TTaskCheck *TTaskCheckList::Item(int i) const
{
    return FItems.value(i, nullptr);
}

TTaskCheck *TTaskCheckList::FindByID(int id) const
{
    for (TTaskCheck *c : FItems)
        if (c->id == id) return c;
    return nullptr;
}

void TTaskCheckList::LoadDefaults()
{
    const auto add = [this](TTaskCheck *c) {
        c->owner = this;
        FItems.append(c);
    };
    // Operand 1 may lie on or before operand 2 moved by the offset (days, months, years).
    add(new TTaskCheck(ctDateCompare, true, 0, 0, 0, cdIndiDeath, cdIndiBirth, 1000));
    add(new TTaskCheck(ctDateCompare, true, 0, 0, 0, cdIndiFirstKnownDate, cdIndiBirth, 1001));
    add(new TTaskCheck(ctDateCompare, true, 0, 0, 0, cdIndiFirstKnownDate, cdMothersBirth, 1002));
    add(new TTaskCheck(ctDateCompare, true, 0, 0, 0, cdMothersDeath, cdIndiBirth, 1003));
    add(new TTaskCheck(ctDateCompare, true, 0, 0, 0, cdIndiFirstKnownDate, cdFathersBirth, 1004));
    add(new TTaskCheck(ctDateCompare, true, 0, 10, 0, cdFathersDeath, cdIndiBirth, 1005));
    add(new TTaskCheck(ctDateCompare, false, 0, 0, -14, cdIndiBirth, cdMothersBirth, 1006));
    add(new TTaskCheck(ctDateCompare, false, 0, 0, -14, cdIndiFirstKnownDate, cdMothersBirth, 1007));
    add(new TTaskCheck(ctDateCompare, false, 0, 0, -14, cdIndiBirth, cdFathersBirth, 1008));
    add(new TTaskCheck(ctDateCompare, false, 0, 0, -14, cdIndiFirstKnownDate, cdFathersBirth, 1009));
    add(new TTaskCheck(ctDateCompare, false, 0, 0, 50, cdMothersBirth, cdIndiBirth, 1010));
    add(new TTaskCheck(ctDateCompare, true, 0, 0, 0, cdMarriagedate, cdIndiBirth, 1011));
    add(new TTaskCheck(ctDateCompare, false, 0, 0, -14, cdMarriagedate, cdIndiBirth, 1012));
    add(new TTaskCheck(ctDateCompare, true, 0, 0, 0, cdIndiDeath, cdMarriagedate, 1013));
    add(new TTaskCheck(ctDateCompare, true, 0, 0, 0, cdWitnessedEvent, cdIndiBirth, 1014));
    add(new TTaskCheck(ctDateCompare, true, 0, 0, 0, cdIndiDeath, cdWitnessedEvent, 1015));
    add(new TTaskCheck(ctDateCompare, true, 0, 0, 110, cdIndiBirth, cdIndiDeath, 1016));
    add(new TTaskCheck(ctDateCompare, false, 0, 0, 99, cdIndiFirstKnownDate, cdWitnessedEvent, 1017));
    add(new TTaskCheck(ctDateCompare, false, 0, -8, 0, cdIndiBirth, cdOlderSiblingBirth, 1018));
    add(new TTaskCheck(ctBiologicalFatherIsMale, true, 0, 0, 0, cdNone, cdNone, 1020));
    add(new TTaskCheck(ctBiologicalMotherIsFemale, true, 0, 0, 0, cdNone, cdNone, 1021));
    add(new TTaskCheck(ctMultipleEventOccurrance, false, 0, 0, 0, cdNone, cdIndiBirth, 1023));
    add(new TTaskCheck(ctMultipleEventOccurrance, false, 0, 0, 0, cdNone, cdIndiDeath, 1024));
    add(new TTaskCheck(ctDateCompare, false, 0, 0, 1, evDEAT, cdIndiEvent, evBURI, cdIndiEvent, 1025));
    add(new TTaskCheck(ctDateCompare, true, 0, 0, 0, evBURI, cdIndiEvent, evDEAT, cdIndiEvent, 1026));
    modified = false;
}

void TTaskCheckList::Clear()
{
    qDeleteAll(FItems);
    FItems.clear();
    modified = true;
}

TTaskCheck *TTaskCheckList::AddCheck()
{
    int highest = 0;
    for (const TTaskCheck *c : std::as_const(FItems)) highest = std::max(highest, c->id);
    auto *c = new TTaskCheck(ctDateCompare, false, 0, 0, 0, cdNone, cdNone, highest + 1);
    c->owner = this;
    FItems.append(c);
    modified = true;
    return c;
}

void TTaskCheckList::Remove(TTaskCheck *check)
{
    if (FItems.removeOne(check)) {
        delete check;
        modified = true;
    }
}

QList<TTaskCheckData> TTaskCheckList::ExportChecks() const
{
    QList<TTaskCheckData> rows;
    rows.reserve(FItems.size());
    for (const TTaskCheck *c : FItems) rows.append(c->Data());
    return rows;
}

int TTaskCheckList::ImportChecks(const QList<TTaskCheckData> &rows)
{
    qDeleteAll(FItems);
    FItems.clear();
    QSet<int> ids;
    const auto inRange = [](int v, int count) { return v >= 0 && v < count; };
    const auto limited = [](int v) { return std::clamp(v, -OffsetLimit, OffsetLimit); };
    for (const TTaskCheckData &r : rows) {
        if (!inRange(r.checktype, TaskCheckTypeCount) || !inRange(r.date1, TaskCheckdateCount) ||
            !inRange(r.date2, TaskCheckdateCount) || !inRange(r.date1eventcode, EventCodeCount) ||
            !inRange(r.date2eventcode, EventCodeCount)) {
            qWarning("Task check %d dropped: unknown type, operand or event code", r.id);
            continue;
        }
        if (ids.contains(r.id)) {
            qWarning("Task check %d dropped: the id is taken", r.id);
            continue;
        }
        ids.insert(r.id);
        auto *c = new TTaskCheck(TTaskCheckType(r.checktype), r.severe, limited(r.addDays),
                                 limited(r.addMonths), limited(r.addYears),
                                 TEventCode(r.date2eventcode), TTaskCheckdate(r.date2),
                                 TEventCode(r.date1eventcode), TTaskCheckdate(r.date1), r.id);
        c->owner = this;
        FItems.append(c);
    }
    modified = false;
    return int(FItems.size());
}

QList<TTaskCheckSetting> TTaskCheckList::Settings() const
{
    QList<TTaskCheckSetting> out;
    out.reserve(FItems.size());
    for (const TTaskCheckData &d : ExportChecks())
        out.append({d.id, d.checktype, d.date1, TEventCode(d.date1eventcode), d.date2,
                    TEventCode(d.date2eventcode), qint16(d.addYears), qint16(d.addMonths),
                    qint16(d.addDays), d.severe});
    return out;
}

void TTaskCheckList::LoadSettings(const QList<TTaskCheckSetting> &checks)
{
    QList<TTaskCheckData> rows;
    rows.reserve(checks.size());
    for (const TTaskCheckSetting &s : checks)
        rows.append({s.Type, s.ID, s.Date1, s.Date1event, s.Date2, s.Date2event, s.AddY, s.AddM,
                     s.AddD, s.Severe});
    ImportChecks(rows);
    for (TTaskCheck *c : FItems) c->ConvertFromOldFormat();
    modified = false;
}

TTask *TTaskCheckList::findAutoTask(TFamTree *tree, int id, const TRecord *rec) const
{
    if (FIndex && tree == FRunTree) return FIndex->find(id, rec);
    if (TAutoTaskIndex *index = lookupFor(tree)) return index->find(id, rec);
    return tree ? FindAutoTask(tree->TASKs, id, rec) : nullptr;
}

TTaskCheckList::TAutoTaskIndex *TTaskCheckList::lookupFor(const TFamTree *tree) const
{
    if (!FLookup || !tree || FLookup->tree != tree) return nullptr;
    if (FLookup->Unwritten()) return FLookup->index.get();
    // Changed otherwise than through the checks: made anew once, rather than a scan
    // at every check that fails from now on.
    if (!FLookup->index->Matches(tree, FLookup->nothingFreed))
        FLookup->index = std::make_unique<TAutoTaskIndex>(FLookup->tree);
    // The copy is the list as it stands: from here pointers tell again.
    FLookup->nothingFreed = true;
    FLookup->Hold();
    return FLookup->index.get();
}

void TTaskCheckList::keepLookup(TTreeRun &run)
{
    FLookup.reset();
    // Only what the pointers confirm: comparing every task's fields would cost the
    // UI thread as much as the scans it saves.
    if (run.index && run.tree && run.nothingFreed && run.index->Matches(run.tree, true))
        FLookup = std::make_unique<TLookup>(run.tree, std::move(run.index), true);
}

void TTaskCheckList::taskAdded(TFamTree *tree, TTask *task)
{
    if (FIndex && tree == FRunTree) {
        FIndex->added(task);
        // One rebuild of the task window after the whole run, not one per task.
        FTasksAdded = true;
        return;
    }
    // The index was checked against the list just before the task was appended.
    if (FLookup && tree && FLookup->tree == tree) {
        FLookup->index->added(task);
        FLookup->index->TakeCopy();
    }
    if (hooks.TaskWindowRebuild) hooks.TaskWindowRebuild();
}

bool TTaskCheckList::RunById(int id, TRecord *rec)
{
    if (!rec) return true;
    TTaskCheck *check = FindByID(id);
    return !check || !check->Run(rec);
}

bool TTaskCheckList::RunAgain(TTask *task, bool updateTaskForm)
{
    if (!task || FFreeing.contains(task)) return true;
    if (!RunById(task->autochecknum, task->autocheckrec)) return false;
    task->progress = 100;
    if (!task->autodelete) return true;

    // Out of the tree first: a hook may re-enter the checks, which then no longer
    // see the task; it is freed once, after the last hook.
    TFamTree *tree = FRunTree ? FRunTree : CurrentTree();
    // The index kept from a run follows only when it held the list just before.
    TAutoTaskIndex *lookup = FIndex ? nullptr : lookupFor(tree);
    if (tree && tree->TASKs.RemoveItem(task)) {
        if (FIndex && tree == FRunTree) {
            FIndex->removed(task);
        } else if (lookup) {
            lookup->removed(task);
            lookup->TakeCopy();
        }
    }
    FFreeing.append(task);
    struct Release {
        QList<TTask *> &freeing;
        TTask *task;
        ~Release()
        {
            freeing.removeOne(task);
            delete task;
        }
    } release{FFreeing, task};
    if (hooks.TaskBarForget) hooks.TaskBarForget(task);
    if (updateTaskForm && hooks.TaskWindowRebuild) hooks.TaskWindowRebuild();
    if (hooks.TaskEditorClose) hooks.TaskEditorClose(task);
    return true;
}

TTask *TTaskCheckList::RunForIndividual(TIndividual *indi)
{
    if (!indi) return nullptr;
    for (qsizetype i = 0; i < FItems.size(); ++i)
        if (TTask *task = FItems.at(i)->Run(indi)) return task;
    return nullptr;
}

TTask *TTaskCheckList::RunForFamily(TFamily *)
{
    return nullptr;
}

bool TTaskCheckList::RunForTree()
{
    return runForTree(CurrentTree());
}

void TTaskCheckList::RunForTree(TFamTree *tree)
{
    runForTree(tree);
}

bool TTaskCheckList::runForTree(TFamTree *tree)
{
    if (!tree) return false;
    // A run inside a run (from a hook) checks with the outer run's index.
    if (FIndex) {
        bool result = false;
        for (qsizetype i = 0; i < tree->INDIviduals.size(); ++i)
            if (RunForIndividual(tree->INDIviduals.at(i))) result = true;
        tree->hasnewtasks = result;
        return result;
    }
    // The whole run covers whatever a run in parts had left.
    FTreeRun.reset();
    FLookup.reset();
    TTreeRun run(tree);
    while (!stepTreeRun(run, -1)) {}
    keepLookup(run);
    return run.result;
}

void TTaskCheckList::BeginTreeRun(TFamTree *tree)
{
    if (FIndex) return; // not from inside a run
    FTreeRun.reset();
    FLookup.reset();
    if (!tree) return;
    FTreeRun = std::make_unique<TTreeRun>(tree);
    if (tree->INDIviduals.size() >= PrefaultFromPersons) FTreeRun->prefault.emplace();
}

bool TTaskCheckList::StepTreeRun(int budgetMs)
{
    if (!FTreeRun) return true;
    if (FIndex) return false; // from inside a run: the next part comes later
    // A hook may begin or cancel a run: this one is held until the part is over.
    std::unique_ptr<TTreeRun> run = std::move(FTreeRun);
    const bool done = stepTreeRun(*run, std::max(budgetMs, 0));
    if (!done && !FTreeRun) FTreeRun = std::move(run);
    else if (done && !FTreeRun) keepLookup(*run);
    return !FTreeRun;
}

void TTaskCheckList::CancelTreeRun()
{
    FTreeRun.reset();
}

int TTaskCheckList::TreeRunPercent() const
{
    if (!FTreeRun || !FTreeRun->tree) return 100;
    const TTreeRun &run = *FTreeRun;
    // The persons are most of the work; the re-checks the last few percent.
    if (!run.personsDone) {
        const qsizetype n = std::max<qsizetype>(1, run.persons.size());
        return int(run.next * 95 / n);
    }
    return 95 + int(run.nextOpen * 5 / std::max<qsizetype>(1, run.open.size()));
}

bool TTaskCheckList::stepTreeRun(TTreeRun &run, int budgetMs)
{
    TFamTree *tree = run.tree;
    if (!tree) return true;
    // Between parts the user may add, edit or delete tasks and persons: the index of
    // the tree's tasks is the last part's only while the list is as that part left it.
    QElapsedTimer clock;
    clock.start();
    FRunTree = tree;
    ++FRunStamp;
    if (run.index && run.index->Matches(tree, run.nothingFreed))
        FIndex = std::move(run.index);
    else
        FIndex = std::make_unique<TAutoTaskIndex>(tree);
    run.index.reset();
    if (!run.personsDone) FIndex->Reserve(tree->TASKs.size() + run.persons.size() - run.next);
    FTasksAdded = false;
    struct Finish {
        TTaskCheckList *list;
        TTreeRun &run;
        ~Finish()
        {
            run.tasksAdded = run.tasksAdded || list->FTasksAdded;
            list->FTasksAdded = false;
            run.nothingFreed = false;
            if (list->FIndex && run.tree) {
                list->FIndex->TakeCopy();
                run.nothingFreed = list->FIndex->HasCopy();
                run.index = std::move(list->FIndex);
            }
            list->FIndex.reset();
            list->FRunTree = nullptr;
        }
    } finish{this, run};

    const auto spent = [&] { return budgetMs >= 0 && clock.elapsed() >= budgetMs; };

    if (!run.personsDone) {
        while (run.next < run.persons.size()) {
            const qsizetype i = run.next++;
            if (run.Ended(i)) continue;
            TIndividual *person = run.persons.at(i);
            if (TTask *task = RunForIndividual(person)) {
                run.result = true;
                run.produced.insert(task);
            }
            if (spent()) return false;
        }
        run.personsDone = true;
        // The tasks as they stand now, walked in parts like the persons: a task freed
        // meanwhile is no longer in the index and is passed over unread.
        run.tasks = tree->TASKs;
        if (spent()) return false;
    }
    if (!run.tasksTaken) {
        while (run.nextTask < run.tasks.size()) {
            TTask *t = run.tasks.at(run.nextTask++);
            if (t && FIndex->contains(t) && t->automatic && t->progress < 100 && !run.produced.contains(t))
                run.open.append(t);
            if ((run.nextTask & 255) == 0 && spent()) return false;
        }
        run.tasksTaken = true;
        run.tasks = {};
        run.produced = {};
        if (spent()) return false;
    }
    while (run.nextOpen < run.open.size()) {
        TTask *t = run.open.at(run.nextOpen++);
        // Freed since, by a re-check or the user; its place may hold a new task.
        if (!FIndex->contains(t) || !t->automatic || t->progress >= 100) continue;
        if (t->autocheckrec)
            RunAgain(t, false);
        else
            t->progress = 100;
        if (spent()) return false;
    }
    tree->hasnewtasks = run.result;
    const bool rebuild = run.tasksAdded || FTasksAdded;
    run.tasksAdded = false;
    FTasksAdded = false;
    if (rebuild && hooks.TaskWindowRebuild) hooks.TaskWindowRebuild();
    return true;
}

// The process-wide list

namespace
{
std::unique_ptr<TTaskCheckList> &globalChecks()
{
    static std::unique_ptr<TTaskCheckList> checks;
    return checks;
}
} // namespace

TTaskCheckList *TaskChecks()
{
    return globalChecks().get();
}

void InstallTaskChecks()
{
    auto &checks = globalChecks();
    if (!checks) {
        checks = std::make_unique<TTaskCheckList>();
        checks->LoadDefaults();
    }
    SetTaskCheckRunner(checks.get());
    SetTaskCheckStorage(checks.get());
}

void FreeTaskChecks()
{
    auto &checks = globalChecks();
    if (TaskCheckRunner() == checks.get()) SetTaskCheckRunner(nullptr);
    if (TaskCheckStorage() == checks.get()) SetTaskCheckStorage(nullptr);
    checks.reset();
}
