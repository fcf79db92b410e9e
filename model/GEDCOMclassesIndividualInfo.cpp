// The info interface of persons: schema, path answers, counts, methods and writes.

#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesRep.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "model/NameWords.h"
#include "model/StringTools.h"
#include "platform/Clock.h"

#include <QScopedValueRollback>
#include <QtDebug>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{

// Copies the set field by field instead of removing from it. The loop runs from ofGeneration to
// ofPartnerNo, so a field added to the enum outside these two would silently vanish from the
// result.
TOptionalFields dropFields(TOptionalFields fields, std::initializer_list<TOptionalField> drop)
{
    TOptionalFields out;
    for (int f = ofGeneration; f <= ofPartnerNo; ++f) {
        const auto field = TOptionalField(f);
        if (fields.contains(field) && std::find(drop.begin(), drop.end(), field) == drop.end())
            out << field;
    }
    return out;
}

TEventCodeSet oneCode(int code)
{
    TEventCodeSet codes;
    codes.set(code);
    return codes;
}

// A numeric index as written, or fallback when there is none or it is no number.
int indexNumber(const QString &index, int fallback)
{
    // toInt gives 0 for text that is no number, but 0 is also a valid index, the main name in
    // SetInfo. The flag keeps the two apart.
    bool ok = false;
    const int n = index.toInt(&ok);
    return ok ? n : fallback;
}

// The index of a name that takes a place name or a source abbreviation. The path was
// split at its first dot, so "LOCATIONUSE[ST. GALLEN]" arrives as index "ST" and rest
// " GALLEN]": the index then runs on to the last "]".
QString textIndex(const TInfoPath &path)
{
    // The last bracket is taken, so a "]" inside the name itself survives. With the example above,
    // "ST", a dot and " GALLEN" join to "ST. GALLEN". No bracket in rest means the split left the
    // index whole.
    const qsizetype close = path.rest.lastIndexOf(u']');
    if (close < 0) return path.index;
    return path.index + u'.' + path.rest.left(close);
}

// Set while a person asks its box for INDI_NO: a box that hands the name back to its
// person then gets empty text instead of an endless round.
bool askingBoxForIndiNo = false;

// Events of the person and of the person's families at the place (upper case).
int locationUse(const TIndividual *indi, const QString &place)
{
    int n = 0;
    auto countIn = [&](const TRecordWithEvents *rec) {
        for (const TEvent *ev : rec->Events())
            if (UpperCaseLatin1(ev->place.name) == place) ++n;
    };
    // Of the families, their own events count, not the partner's. Two events at the same place
    // count twice.
    countIn(indi);
    for (int i = 0; i < indi->MarriageCount(); ++i)
        countIn(indi->GetMarriage(i));
    return n;
}

// Citations of the source with the abbreviation (upper case) by the person, the
// person's families and their events.
int sourceUse(const TIndividual *indi, const QString &abbr)
{
    // The first source with a matching abbreviation is taken; a later one that shares it is not
    // counted. No tree or no match gives 0.
    const TSource *source = nullptr;
    if (const TFamTree *tree = indi->Tree())
        for (const TSource *s : tree->SOURces)
            if (UpperCaseLatin1(s->Abbr) == abbr) {
                source = s;
                break;
            }
    if (!source) return 0;
    // HasSource is a yes or no question, so a record citing the source twice still adds one. A
    // person who cites it, with two citing events and one citing family, gives 1 + 2 + 1 = 4.
    int n = indi->HasSource(source) ? 1 : 0;
    auto countEvents = [&](const TRecordWithEvents *rec) {
        for (const TEvent *ev : rec->Events())
            if (ev->HasSource(source)) ++n;
    };
    countEvents(indi);
    for (int i = 0; i < indi->MarriageCount(); ++i) {
        const TFamily *fam = indi->GetMarriage(i);
        if (fam->HasSource(source)) ++n;
        countEvents(fam);
    }
    return n;
}

// The age today from the birth (or christening).
QString currentAge(const TIndividual *indi, const TInfoPath &path, TRepList *parentlist)
{
    // The choice looks at the event, not at its date: a birth event without a date still keeps the
    // christening from being used, unlike in the life span of the display texts.
    const TEvent *birth = indi->FindPrimary(evBIRT);
    if (!birth) birth = indi->FindPrimary(evCHR);
    if (!birth) return QString();
    const QDate today = zolt::Clock::nowDateTime().date();
    TDate now;
    now.day = quint16(today.day());
    now.month = quint16(today.month());
    now.year = quint16(today.year());
    TAge age;
    age.CalcDiff(birth->FDate, now);
    // The rest of the path picks the part or form of the age; TAge answers it.
    return age.GetInfo(path.rest, parentlist);
}

} // namespace

// Runs the builder through in one go. The caller owns the returned schema, since Take gives up the
// pointer. A caller that wants to do other work in between can drive Step itself and call Take at
// the end.
TParserObjects *TIndividual::getProperties(TOptionalFields optionalfields,
                                           const TEventCodeSet &indievents_single,
                                           const TEventCodeSet &indievents_multiple,
                                           const TEventCodeSet &famevents_single,
                                           const TEventCodeSet &famevents_multiple,
                                           bool allowarrays, bool allowfam, bool allowattendants)
{
    TIndividualPropertiesBuilder builder(optionalfields, indievents_single, indievents_multiple,
                                         famevents_single, famevents_multiple, allowarrays, allowfam,
                                         allowattendants);
    // The loop ends because a step that returns false has moved on part or code.
    while (!builder.Step()) {
    }
    return builder.Take();
}

TIndividualPropertiesBuilder::TIndividualPropertiesBuilder(
    TOptionalFields optionalfields, const TEventCodeSet &indievents_single,
    const TEventCodeSet &indievents_multiple, const TEventCodeSet &famevents_single,
    const TEventCodeSet &famevents_multiple, bool allowarrays, bool allowfam, bool allowattendants)
    : optionalfields(optionalfields), indievents_single(indievents_single),
      indievents_multiple(indievents_multiple), famevents_single(famevents_single),
      famevents_multiple(famevents_multiple), allowarrays(allowarrays), allowfam(allowfam),
      allowattendants(allowattendants)
{
}

// Whatever v and facts still hold is deleted here, so a builder dropped half way frees its
// unfinished schema.
TIndividualPropertiesBuilder::~TIndividualPropertiesBuilder() = default;

// Hands out the schema once, and not before Step has returned true: until then part is not above
// kDone and the answer is null. A second call gets null as well, because the pointer has been
// released.
TParserObjects *TIndividualPropertiesBuilder::Take()
{
    return part > kDone ? v.release() : nullptr;
}

// Builds one portion of the schema per call and returns true when it is complete; further calls
// return true and change nothing. The position is kept in part and, within the events, in code.
// The order is fixed: part 4 needs the event sets and the facts object that part 3 prepares, and
// the closing part empties facts into v.
bool TIndividualPropertiesBuilder::Step()
{
    switch (part) {
    case 0: {
        v = std::make_unique<TParserObjects>();
        // The parameters declared here and the counts tested in PerformMethod belong together: one
        // for NAMEMATCH, one to four for EVENTMATCH, whose last three are marked with true. Change
        // both places at once.
        if (TParserObjects *f = v->AddFunction(QStringLiteral("NAMEMATCH"), vtBoolean, 9500))
            f->AddParameter(QStringLiteral("search_for"), vtString, 9501);
        if (TParserObjects *f = v->AddFunction(QStringLiteral("EVENTMATCH"), vtBoolean, 9530)) {
            f->AddParameter(QStringLiteral("event_code"), vtString, 9531);
            f->AddParameter(QStringLiteral("event_type"), vtString, 9532, true);
            f->AddParameter(QStringLiteral("event_date"), vtString, 9533, true);
            f->AddParameter(QStringLiteral("event_location"), vtString, 9534, true);
        }
        v->AddItem(QStringLiteral("SEX"), vtString, 3201);
        if (optionalfields.contains(ofKekule)) v->AddItem(QStringLiteral("KEKULE"), vtNumeric, 8210);
        // One flag brings in five numbering items together.
        if (optionalfields.contains(ofSaragossa)) {
            v->AddItem(QStringLiteral("SARAGOSSA"), vtString, 8230);
            v->AddItem(QStringLiteral("DABOVILLE"), vtString, 8231);
            v->AddItem(QStringLiteral("HENRY_CLASSIC"), vtString, 8232);
            v->AddItem(QStringLiteral("HENRY_MODERN"), vtString, 8233);
            v->AddItem(QStringLiteral("HENRY_MODIFIED"), vtString, 8234);
        }
        if (optionalfields.contains(ofIndiNo)) v->AddItem(QStringLiteral("INDI_NO"), vtNumeric, 8219);
        if (optionalfields.contains(ofGeneration))
            v->AddItem(QStringLiteral("GENERATION"), vtNumeric, 8211);

        // The group is added under an empty tag, and InfoValue answers its entries as heads of
        // their own, such as FULLNAME or PREFIX. A new entry here needs a branch there.
        auto *name = new TParserObjects;
        name->AddItem(QStringLiteral("FULLNAME"), vtString, 5015);
        name->AddItem(QStringLiteral("PREFIX"), vtString, 5071);
        name->AddItem(QStringLiteral("FIRSTNAMES"), vtString, 5012);
        name->AddItem(QStringLiteral("FIRSTNAMESSHORT"), vtString, 5014);
        name->AddItem(QStringLiteral("SPREFIX"), vtString, 5072);
        name->AddItem(QStringLiteral("LASTNAME"), vtString, 5011);
        name->AddItem(QStringLiteral("SUFFIX"), vtString, 5073);
        if (allowarrays) {
            name->AddItem(QStringLiteral("NAMESOURCES"), vtArray, 5074, TSourceCit::getProperties());
            name->AddItem(QStringLiteral("NAMENOTES"), vtArray, 5076, TNote::getProperties());
        }
        v->AddItem(QString(), vtNull, 5018, name);
        if (allowarrays) v->AddItem(QStringLiteral("MORENAMES"), vtArray, 3203, TName::getProperties());
        part = 1;
        return false;
    }
    case 1:
    case 2:
        // Parts 1 and 2 share the field set and differ in the partner field: PARTNERSHIPS adds
        // ofPartner, PARENTS drops it. Without arrays or families both parts pass without adding
        // anything.
        if (allowarrays && allowfam) {
            const TOptionalFields base =
                dropFields(optionalfields, {ofGeneration, ofKekule, ofSaragossa, ofIndiNo});
            TOptionalFields partnerships = base;
            partnerships << ofPartner;
            if (part == 1)
                v->AddItem(QStringLiteral("PARTNERSHIPS"), vtArray, 5020,
                           TFamily::getProperties(partnerships, indievents_single, indievents_multiple,
                                                  famevents_single, famevents_multiple, allowarrays,
                                                  false));
            else
                v->AddItem(QStringLiteral("PARENTS"), vtArray, 9006,
                           TFamily::getProperties(dropFields(base, {ofPartner}), indievents_single,
                                                  indievents_multiple, famevents_single,
                                                  famevents_multiple, allowarrays, false));
        }
        ++part;
        return false;
    case 3: {
        // ofParents is dropped for the nested call, so the father's schema has no FATHER of its
        // own. Without that the two getProperties calls would recurse without end. Attendants are
        // switched off for the parents as well.
        if (optionalfields.contains(ofParents)) {
            const TOptionalFields parentFields =
                dropFields(optionalfields, {ofGeneration, ofSaragossa, ofParents, ofPartner});
            for (auto [tag, id] : {std::pair{"FATHER", 5000}, std::pair{"MOTHER", 5001}})
                v->AddItem(QString::fromLatin1(tag), vtNull, id,
                           TIndividual::getProperties(parentFields, indievents_single,
                                                      indievents_multiple, famevents_single,
                                                      famevents_multiple, allowarrays, allowfam,
                                                      false));
        }
        single = indievents_single;
        multiple = indievents_multiple;
        // An empty single set stands for every kind from evEVEN to evTITL. The multiple set is
        // then overwritten too, whatever the caller passed in it, so an empty set cannot be used
        // to ask for no events.
        if (single.none()) {
            single.reset();
            for (int c = evEVEN; c <= evTITL; ++c)
                single.set(c);
            multiple = single;
        }
        // The event entries are gathered apart from v, because they come in over several steps and
        // are sorted among themselves before they join it.
        facts = std::make_unique<TParserObjects>();
        if (allowarrays)
            facts->AddItem(QStringLiteral("EVENTS"), vtArray, 9100,
                           TEvent::getProperties(single | multiple, false, {}, {}, allowarrays,
                                                 allowattendants));
        part = 4;
        return false;
    }
    case 4: {
        // The schema of each kind of event is the largest part: a few kinds a step.
        const TEventCodeSet none;
        // code is kept between calls, so this step resumes where the last one stopped: from 8 it
        // handles 8 to 15, or fewer if EventCodeCount comes first.
        const int end = std::min(code + 8, int(EventCodeCount));
        for (; code < end; ++code) {
            const QString tag = QString::fromLatin1(EventTags[code]);
            auto schema = [&] {
                return TEvent::getProperties(oneCode(code), false, none, none, allowarrays,
                                             allowattendants);
            };
            // A kind in both sets gets two entries under one tag, a single one and, where arrays
            // are allowed, an array, each with its own schema object. That mirrors InfoValue,
            // where the tag without an index means the primary event and the tag with one the nth
            // of its kind.
            if (single.test(code)) facts->AddItem(tag, vtNull, 9100 + code, schema());
            if (multiple.test(code) && allowarrays) facts->AddItem(tag, vtArray, 9400 + code, schema());
        }
        // Still false: the closing part has to run before the schema is complete.
        if (code >= int(EventCodeCount)) part = kDone;
        return false;
    }
    case kDone:
        // Sorting has to come before release(), which leaves facts null. Raising part above kDone
        // afterwards is what lets Take hand out the result.
        facts->Sort();
        v->AddItem(QString(), vtNull, 5050, facts.release());
        AddSourcesNotesPictures(v.get(), allowarrays);
        part = kDone + 1;
        return true;
    default:
        return true;
    }
}

// Answers one path by its head; what lies behind the first dot goes on to the family, name, event
// or other record found. Indexes count from 1 and are lowered by one for the lists, except for
// names. Missing records and unknown heads give empty text. Event tags are tried last, so a head
// handled earlier wins over a tag of the same spelling.
QString TIndividual::InfoValue(const TInfoPath &path, TRepList *parentlist)
{
    const QString &head = path.head;
    TName *primary = NameGet(0);
    if (head == "FULLNAME"_L1 || head == "SUFFIX"_L1 || head == "PREFIX"_L1 || head == "SPREFIX"_L1)
        return primary ? primary->GetInfo(head, parentlist) : QString();
    if (head == "LASTNAME"_L1) return GetLastName();
    if (head == "FIRSTNAMES"_L1) return GetFirstName();
    if (head == "FIRSTNAMESSHORT"_L1) return firstnameshort();
    if (head == "NAMENOTES"_L1 || head == "NAMESOURCES"_L1) {
        if (!primary) return QString();
        const QString list =
            head == "NAMENOTES"_L1 ? QStringLiteral("NOTES[") : QStringLiteral("SOURCES[");
        // The path is rebuilt for the name, which knows these lists under other heads:
        // NAMENOTES[2].X becomes NOTES[2].X.
        return primary->GetInfo(list + path.index + QStringLiteral("].") + path.rest, parentlist);
    }
    if (head == "MORENAMES"_L1) {
        // No minus one here: name 0 is the main name, so MORENAMES[1] is the entry right behind
        // it.
        TName *n = NameGet(path.Number());
        return n ? n->GetInfo(path.rest, parentlist) : QString();
    }
    if (head == "PARTNERSHIPS"_L1 || head == "MARRIAGES"_L1) {
        TFamily *fam = GetMarriage(path.Number() - 1);
        return fam ? fam->GetInfoX(path.rest, parentlist, this) : QString();
    }
    if (head == "PARENTS"_L1) {
        TFamily *fam = ChildOfFamilies.GetItem(path.Number() - 1);
        return fam ? fam->GetInfoX(path.rest, parentlist, this) : QString();
    }
    if (head == "FATHER"_L1 || head == "MOTHER"_L1) {
        // The index chooses the parent family, so FATHER[2] is the husband of the second family
        // the person is a child of.
        TFamily *fam = ChildOfFamilies.GetItem(path.Number() - 1);
        if (!fam) return QString();
        return SubInfo(head == "FATHER"_L1 ? fam->Husband : fam->wife, path.rest, parentlist);
    }
    if (head == "FATHER_REL"_L1 || head == "MOTHER_REL"_L1) {
        const int i = path.Number() - 1;
        // The family is tested first, because the relation would otherwise get a label even where
        // there are no such parents.
        if (!ChildOfFamilies.GetItem(i)) return QString();
        return head == "FATHER_REL"_L1 ? GetText(8130 + int(GetFatherRel(i)))
                                     : GetText(8140 + int(GetMotherRel(i)));
    }
    if (head == "NOTES"_L1)
        return ListInfo(
            path, NotesCount(), [this](int i) { return Note(i); }, parentlist);
    if (head == "PICTURES"_L1)
        return ListInfo(
            path, PictureCount(), [this](int i) { return Picture(i); }, parentlist);
    if (head == "PICTURE"_L1) return SubInfo(Picture(0), path.rest, parentlist);
    if (head == "SOURCES"_L1) {
        const int i = path.Number() - 1;
        if (!SourceCit(i)) return QString();
        // Gives the index back as it was written, but only for a citation that exists.
        if (path.rest == "INDEX"_L1) return path.index;
        return SubInfo(SourceCit(i), path.rest, parentlist);
    }
    if (head == "EVENTS"_L1) {
        TEvent *ev = Event(path.Number() - 1);
        return ev ? ev->GetInfoX(path.rest, parentlist, this) : QString();
    }
    if (head == "SEX"_L1) return sex();
    if (head == "UID"_L1) {
        const int i = path.Number() - 1;
        return i >= 0 && i < UIDCount() ? QString::fromLatin1(GetUIDHex(i)) : QString();
    }
    if (head == "NUMBER_OF_CHILDREN"_L1) {
        // Adds up the lists of the families, so a child entered in two of them counts twice.
        int n = 0;
        for (int i = 0; i < MarriageCount(); ++i)
            if (GetMarriage(i)->Children) n += GetMarriage(i)->Children->count();
        return QString::number(n);
    }
    if (head == "CHILD_NO"_L1) {
        TFamily *fam = ChildOfFamilies.GetItem(0);
        if (!fam || !fam->Children) return QString();
        // The place is taken from the first parent family and counts from 1. If that family does
        // not list the person, the answer is empty rather than 0.
        const int n = fam->Children->IndexOf(this);
        return n >= 0 ? QString::number(n + 1) : QString();
    }
    if (head == "NUMBER_OF_PARTNERS"_L1) return QString::number(MarriageCount());
    if (head == "NUMBER_OF_PARENTS"_L1) return QString::number(ChildOfFamilies.Count());
    if (head == "NUMBER_OF_KNOWN_PARTNERS"_L1 || head == "NUMBER_OF_UNKNOWN_PARTNERS"_L1) {
        // A family whose partner is missing counts as unknown, so both numbers add up to the
        // number of families: three families, one without a partner, give 2 and 1.
        int known = 0;
        for (int i = 0; i < MarriageCount(); ++i)
            if (married_to(i)) ++known;
        return QString::number(head == "NUMBER_OF_KNOWN_PARTNERS"_L1 ? known
                                                                   : MarriageCount() - known);
    }
    if (head == "ESTIMATED_BIRTH_YEAR"_L1) return QString::number(EstimateBirthYear(nullptr));
    if (head == "ESTIMATED_BIRTH_RANGE"_L1) {
        // The start values double as marks for "no bound". With 1820 and 1845 found the answer is
        // "1820-1845". With 1820 alone FROM still answers, but TO and the whole range are empty.
        int lo = -9999, hi = 9999;
        EstimateBirthRange(nullptr, lo, hi);
        const bool hasLo = lo != -9999, hasHi = hi != 9999;
        if (path.rest == "FROM"_L1) return hasLo ? QString::number(lo) : QString();
        if (path.rest == "TO"_L1) return hasHi ? QString::number(hi) : QString();
        return hasLo && hasHi ? QString::number(lo) + u'-' + QString::number(hi) : QString();
    }
    if (head == "PATERNALLINE"_L1) {
        bool numbered = false;
        // The index must be a real number here, with no default for a missing one.
        const int n = path.index.toInt(&numbered);
        if (!numbered) return QString();
        const std::unique_ptr<TIndividuals> line(CreatePaternalList());
        if (n < 1 || n > line->size()) return QString();
        // NUMBER counts from the far end of the list: in a line of five, entry 1 has number 5 and
        // entry 5 has number 1.
        if (path.rest == "NUMBER"_L1) return QString::number(line->size() - n + 1);
        return SubInfo(line->at(n - 1), path.rest, parentlist);
    }
    if (head == "LOCATIONUSE"_L1) return QString::number(locationUse(this, textIndex(path)));
    if (head == "SOURCEUSE"_L1) return QString::number(sourceUse(this, textIndex(path)));
    if (head == "INDI_NO"_L1) {
        // The running number belongs to the person's first box in the asking output.
        TRep *rep = parentlist ? GetRepInList(1, parentlist) : nullptr;
        if (!rep || askingBoxForIndiNo) return QString();
        // The guard puts the flag back on every way out of this call. The flag is shared by all
        // persons, so during the question another person asked for INDI_NO also answers with empty
        // text.
        const QScopedValueRollback<bool> asking(askingBoxForIndiNo, true);
        return rep->GetInfo(QStringLiteral("INDI_NO"), parentlist);
    }
    if (head == "CURRENTAGE"_L1) return currentAge(this, path, parentlist);
    if (head == "DECEASED"_L1) return living() ? QString() : QStringLiteral("1");
    if (const TEventCode code = EventCodeFromTag(head); code != evNONE) {
        TEvent *ev = path.index.isEmpty() ? FindPrimary(code) : FindNth(code, path.Number());
        // EXISTS is the one question a missing event answers with text. For an event that is
        // there, the question goes on to the event itself.
        if (!ev) return path.rest == "EXISTS"_L1 ? QStringLiteral("FALSE") : QString();
        return ev->GetInfoX(path.rest, parentlist, this);
    }
    return QString();
}

// Counts what a path stands for. With a number in the index the question moves into that one
// record, so EVENTS[2].NOTES asks the second event about its notes; without a number, or with the
// index for all, the person's own list is counted. Heads not known here give 0.
int TIndividual::InfoCount(const TInfoPath &path)
{
    const QString &head = path.head;
    const bool numbered = !path.index.isEmpty() && !path.IsAll();
    if (head == "LASTNAME"_L1 || head == "FIRSTNAMES"_L1 || head == "ALIVE"_L1) return 1;
    if (head == "MORENAMES"_L1) {
        if (numbered) return SubCount(NameGet(path.Number()), path.rest);
        // The main name is not one of the further names. The test keeps a person without names
        // from giving -1.
        return NameCount() > 0 ? NameCount() - 1 : 0;
    }
    if (head == "NAMENOTES"_L1 || head == "NAMESOURCES"_L1) {
        const TName *primary = NameGet(0);
        if (!primary) return 0;
        return head == "NAMENOTES"_L1 ? primary->NoteCount() : primary->SourceCitsCount();
    }
    if (head == "PARTNERSHIPS"_L1 || head == "MARRIAGES"_L1) {
        if (numbered) return SubCount(GetMarriage(path.Number() - 1), path.rest);
        return MarriageCount();
    }
    if (head == "NOTES"_L1) return NotesCount();
    if (head == "PICTURES"_L1) return PictureCount();
    if (head == "SOURCES"_L1) {
        if (numbered) return SubCount(SourceCit(path.Number() - 1), path.rest);
        return SourceCitsCount();
    }
    if (head == "EVENTS"_L1) {
        if (numbered) return SubCount(Event(path.Number() - 1), path.rest);
        return EventCount();
    }
    if (head == "UID"_L1) return UIDCount();
    if (head == "PARENTS"_L1) return ChildOfFamilies.Count();
    if (head == "PATERNALLINE"_L1) {
        // The line is built just to be measured; its size is the highest index InfoValue accepts
        // for PATERNALLINE.
        const std::unique_ptr<TIndividuals> line(CreatePaternalList());
        return int(line->size());
    }
    if (const TEventCode code = EventCodeFromTag(head); code != evNONE) {
        // For event tags the rest of the path decides, not the index: with a rest the nth event of
        // the kind is asked, without one the events of that kind are counted.
        if (!path.rest.isEmpty() && !path.IsAll())
            return SubCount(FindNth(code, path.Number()), path.rest);
        int n = 0;
        for (const TEvent *ev : Events())
            if (ev->code == code) ++n;
        return n;
    }
    return 0;
}

// Runs a function call from an expression and leaves the answer in the node p. The number of
// parameters is tested first, because the two methods below read them by position. With an unknown
// name or a wrong count the node gets no value.
void TIndividual::PerformMethod(TParserTree *p)
{
    TInfoExpressionEngine *engine = InfoExpressionEngine();
    if (!engine || !p) return;
    const QString name = engine->FunctionName(p);
    if (name == "NAMEMATCH"_L1 && engine->CheckStringParameters(p, 1))
        PerformNameMatch(p);
    else if (name == "EVENTMATCH"_L1 && engine->CheckStringParameterRange(p, 1, 4))
        PerformEventMatch(p);
}

void TIndividual::PerformNameMatch(TParserTree *p)
{
    TInfoExpressionEngine *engine = InfoExpressionEngine();
    if (!engine) return;
    // NameMatches takes the prepared words, so a caller going through many persons can build them
    // once and reuse them.
    engine->SetBooleanValue(p, NameMatches(TNameWordSearch(engine->StringParameter(p, 0))));
}

// Strikes the search words one text after another and is true once none is left, so the words may
// be spread over several texts. "Anna Berg Schmidt" finds Anna Berg with a partner named Schmidt:
// her own name takes two words, the partner's last name the third.
bool TIndividual::NameMatches(const TNameWordSearch &words) const
{
    // A person list is searched a million persons at a time: no text is read once
    // every word matched, and names are matched as they are kept.
    TNameWordMatch search(words);
    const auto firstName = [this]() -> const TName * { return FNames.isEmpty() ? nullptr : FNames.first(); };
    if (const TName *n = firstName()) {
        search.RemoveUtf8(n->FLastName);
        search.RemoveUtf8(n->FFirstName);
    }
    // Both loops test AllMatched, so a match in the inner one ends the outer one too.
    for (int i = 0; i < MarriageCount() && !search.AllMatched(); ++i)
        if (const TIndividual *partner = married_to(i))
            for (int k = 0; k < partner->NameCount() && !search.AllMatched(); ++k)
                search.RemoveUtf8(partner->NameGet(k)->FLastName);
    // A child adds the last name of its first name entry only, while a partner adds the last names
    // of all entries.
    for (int i = 0; i < MarriageCount() && !search.AllMatched(); ++i)
        if (const TFamily *fam = GetMarriage(i); fam->Children)
            for (int k = 0; k < fam->Children->count() && !search.AllMatched(); ++k)
                if (const TIndividual *child = fam->Children->GetIndi(k); child && !child->FNames.isEmpty())
                    search.RemoveUtf8(child->FNames.first()->FLastName);
    for (const TEvent *ev : Events()) {
        if (search.AllMatched()) break;
        // A title is held in the event's type as a QString, so it takes Remove rather than
        // RemoveUtf8, which reads names in their stored bytes.
        if (ev->code == evTITL) search.Remove(ev->eventtype);
    }
    for (int k = 0; k < NameCount() && !search.AllMatched(); ++k)
        search.RemoveUtf8(NameGet(k)->FLastName);
    for (int k = 0; k < NameCount() && !search.AllMatched(); ++k)
        search.RemoveUtf8(NameGet(k)->FFirstName);
    // "Kennedy Jr": the suffixes of the names count too.
    for (int k = 0; k < NameCount() && !search.AllMatched(); ++k)
        if (const TName *n = NameGet(k); n->extension) search.RemoveUtf8(n->extension->FNSFX);
    return search.AllMatched();
}

// True if a single event meets all the conditions given; a birth in Bonn and a death in 1890 do
// not add up to a match for Bonn and 1890. Empty type, date or place texts do not restrict. Type
// and place must be equal to the letter, including case, unlike LOCATIONUSE, which compares in
// upper case.
void TIndividual::PerformEventMatch(TParserTree *p)
{
    TInfoExpressionEngine *engine = InfoExpressionEngine();
    if (!engine) return;
    // A text that is no event tag (or none) matches every code.
    const TEventCode code = EventCodeFromTag(engine->StringParameter(p, 0));
    const QString type = engine->StringParameter(p, 1);
    const QString dateText = engine->StringParameter(p, 2);
    const QString place = engine->StringParameter(p, 3);
    // The flag below has to be set before SetStrAndCheck reads the text.
    TDate date;
    date.notreetouch = true; // reading a condition never marks the tree modified
    if (!dateText.isEmpty()) date.SetStrAndCheck(dateText);
    bool found = false;
    for (const TEvent *ev : Events()) {
        if (code != evNONE && ev->code != code) continue;
        if (!type.isEmpty() && ev->eventtype != type) continue;
        if (!dateText.isEmpty() && !ev->FDate.Matches(date)) continue;
        if (!place.isEmpty() && ev->place.name != place) continue;
        found = true;
        break;
    }
    engine->SetBooleanValue(p, found);
}

// Writes one value by its path. A missing note, citation or event is created on the way, but a
// name addressed by number is not. Branches that refuse a path return early, so Touch at the end
// is reached just when something was handed on for writing.
void TIndividual::SetInfo(const QString &Info, const QString &value)
{
    const TInfoPath path(Info);
    const QString &head = path.head;
    if (head == "XREF_ID"_L1) {
        // The id lives in the export record. While a file is read the person holds the
        // import record instead, which must not be taken for one.
        if (!IsValidXRefID(value)) {
            qWarning("Person cross-reference id refused: \"%s\"", qUtf8Printable(value));
            return;
        }
        if (tempmode == tmImporting) {
            qWarning("Person cross-reference id \"%s\" not kept: the person is being read",
                     qUtf8Printable(value));
            return;
        }
        // Without a record the id gets one of its own that the next export keeps and
        // the end of processing frees.
        if (tempmode == tmNone) PrepareForProcessing();
        TempProcessing()->xref_id = value.toUtf8();
        // Leaves without Touch: the id sits in the processing record, not in the person's own
        // data.
        return;
    }
    if (head == "LASTNAME"_L1) {
        SetLastName(value);
    } else if (head == "FIRSTNAMES"_L1) {
        SetFirstName(value);
    } else if (head == "SEX"_L1) {
        SetSex(value);
    } else if (head == "NAMES"_L1) {
        const bool lastname = path.rest == "LASTNAME"_L1;
        const bool firstnames = path.rest == "FIRSTNAMES"_L1;
        if (path.index == "PREFERRED"_L1 || path.index == "ADD"_L1) {
            // Tested before anything is written, so a refused path leaves the names as they were.
            if (!lastname && !firstnames) {
                qWarning("Name part not written: \"%s\"", qUtf8Printable(Info));
                return;
            }
            // Has to be read before the new value is set, or the old name would be lost. With
            // "Berg" stored, PREFERRED with "Schmidt" makes Schmidt the main name and adds Berg as
            // a further one; ADD keeps Berg and adds Schmidt. With nothing stored, both simply set
            // the value.
            const QString old = lastname ? GetLastName() : GetFirstName();
            if (old.isEmpty() || path.index == "PREFERRED"_L1) {
                if (lastname)
                    SetLastName(value);
                else
                    SetFirstName(value);
            }
            if (!old.isEmpty()) {
                const QString further = path.index == "PREFERRED"_L1 ? old : value;
                if (lastname)
                    AddLastName(further);
                else
                    AddFirstName(further);
            }
        } else {
            // The name the index names gets the part the path names; a path naming
            // no name or no known part changes nothing.
            TName *name = NameGet(indexNumber(path.index, 1));
            if (!name) {
                qWarning("No name at \"%s\"", qUtf8Printable(Info));
                return;
            }
            // A path that names no part writes the last name.
            if (lastname || path.rest.isEmpty())
                name->SetLastname(value);
            else if (firstnames)
                name->SetFirstname(value);
            else if (path.rest == "PREFIX"_L1)
                name->SetNamePrefix(value);
            else if (path.rest == "SPREFIX"_L1)
                name->SetSurnamePrefix(value);
            else if (path.rest == "SUFFIX"_L1)
                name->SetNameSuffix(value);
            else {
                qWarning("Name part not written: \"%s\"", qUtf8Printable(Info));
                return;
            }
        }
    } else if (head == "NOTES"_L1) {
        // ADD and an index with no note behind it both lead to a new note. NOTES[7] on a person
        // with three notes adds one note, not four.
        TNote *note = path.index == "ADD"_L1 ? nullptr : Note(path.Number() - 1);
        if (!note) {
            note = new TNote({}, FTree);
            AddNote(note);
        }
        note->SetInfo(path.rest, value);
    } else if (head == "SOURCES"_L1) {
        // Same rule as for notes: an existing citation is changed, otherwise one new citation is
        // added and then written.
        TSourceCit *cit = path.index == "ADD"_L1 ? nullptr : SourceCit(path.Number() - 1);
        if (!cit) {
            cit = new TSourceCit(FTree);
            AddSourceCit(cit);
        }
        cit->SetInfo(path.rest, value);
    } else if (const TEventCode code = EventCodeFromTag(head); code != evNONE) {
        TEvent *ev = FindNth(code, path.Number());
        if (!ev) {
            ev = new TEvent(FTree);
            // The kind is set before AddEvent, so the person never receives an event without its
            // code.
            ev->code = code;
            AddEvent(ev);
        }
        ev->SetInfo(path.rest, value);
    } else {
        qWarning("Person value not written: unknown path \"%s\"", qUtf8Printable(Info));
        // An unknown head must not mark the person as changed.
        return;
    }
    // Reached even if the new value equals the old one, or if the note, citation or event did not
    // accept its part of the path, as their SetInfo calls report nothing back here.
    Touch();
}
