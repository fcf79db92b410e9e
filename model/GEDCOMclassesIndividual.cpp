/*
 * Keeps a person's names, sex, family links, boxes and scratch record, and unhooks the person from
 * the tree when it is freed. A family link stands on two sides, in the person's lists and in the
 * TFamily: AddParents and AddMarriage set the person's side, while removeFromParent and the
 * destructor undo both. During a read PrepareForImport makes a record of trie entries, XRef turns
 * these into pointers, XREFpostfamily completes the families' side and FinishImport lets the
 * record go. The field tempmode tells which scratch type tempptr holds. The birth year is narrowed
 * recursively from relatives, and living() rests on that estimate.
 */
#include "model/GEDCOMclassesIndividual.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesRep.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesText.h"
#include "model/LargeListRoom.h"
#include "model/StringHashTable.h"
#include "model/StringTools.h"
#include "platform/Clock.h"

#include <QSet>
#include <QtDebug>
#include <algorithm>
#include <exception>

TIndividualTempImport::TIndividualTempImport() = default;

TIndividualTempImport::~TIndividualTempImport() = default;

TIndividual::TIndividual(TFamTree *tree) : TRecordWithEvents(tree)
{
    // Without a tree there is no list to join. While a build is under way on this thread the
    // person is kept with that build instead, since the tree's list belongs to the reading thread.
    if (!tree) return;
    if (TRecordBuiltAhead *ahead = RecordBuildingAhead)
        ahead->made.push_back(this);
    else {
        MakeRoomApartForLargeList(tree->INDIviduals);
        tree->INDIviduals.append(this);
    }
}

namespace
{

// Each unlinking step of freeing a person runs even when an earlier one failed, so
// that no record is left pointing at the freed person.
template <class F> void unlinkStep(const char *what, F &&step) noexcept
{
    // The function is noexcept and runs inside a destructor, so an exception that got past both
    // handlers would end the program.
    try {
        step();
    } catch (const std::exception &e) {
        qWarning("Freeing a person: %s failed: %s", what, e.what());
    } catch (...) {
        qWarning("Freeing a person: %s failed", what);
    }
}

// The key of the child link an association makes for a family that did not name
// the person as a child; no file can hold it.
QByteArray unreachableKey(const TIndividual *indi)
{
    // The address keeps the keys of living persons apart. It may be reused once a person is freed,
    // which is why the destructor clears the entry.
    return QByteArrayLiteral("@@UNREACHABLE") + QByteArray::number(quintptr(indi));
}

} // namespace

TIndividual::~TIndividual()
{
    AnnounceRecordEnd(Tree(), this);
    // The trie entries go first, while the import record that names the person's own entry still
    // exists; releaseTemp then drops that record.
    unlinkStep("releasing the scratch record", [this] {
        if (const TIndividualTempImport *imp = TempImport())
            UnregisterImportRecord(imp->HASHself, static_cast<TRecord *>(this));
        if (TFamTree *tree = FTree; tree && tree->INDIviduals.IDhashTable) {
            TStringHashTable *ids = tree->INDIviduals.IDhashTable;
            const QByteArray key = unreachableKey(this);
            // childLinkOf may have entered the person under this key. The payload is an untyped
            // pointer stored from a TRecord, so it has to be compared as a TRecord too.
            if (ids->GetPointer(key) == static_cast<TRecord *>(this)) ids->SetNull(key);
        }
        releaseTemp();
    });

    unlinkStep("leaving the own families", [this] {
        if (!FMarriages) return;
        while (!FMarriages->isEmpty()) {
            // The family is taken off the list before it is touched, so the loop ends whatever
            // happens to the family.
            TFamily *fam = FMarriages->takeLast();
            if (fam->Husband == this) fam->Husband = nullptr;
            if (fam->wife == this) fam->wife = nullptr;
            // Both places are empty by now, so the family's destructor finds no partner to detach
            // and does not come back to this person. A family with one partner left stays in the
            // tree.
            if (!fam->Husband && !fam->wife) delete fam;
        }
        FMarriages.reset();
    });

    unlinkStep("leaving the parent families", [this] {
        // This step takes the person out of the children but does not delete the family, even when
        // no other child is left.
        for (TFamily *fam : std::as_const(ChildOfFamilies))
            fam->Children->Remove(this);
        ChildOfFamilies.clear();
    });
    // Frees the list alone; the boxes it points to are not deleted here.
    Freps.reset();
    qDeleteAll(FNames);
    FNames.clear();

    unlinkStep("leaving the distinct persons", [this] {
        if (!FDistinctFrom) return;
        // The others are reached through the person's own list, so the relation has to be entered
        // on both sides, as resolveAssociation does. The person itself is passed over because
        // removing from the list being walked would upset the loop.
        for (TIndividual *other : std::as_const(*FDistinctFrom))
            if (other != this && other->FDistinctFrom) other->FDistinctFrom->removeAll(this);
        FDistinctFrom.reset();
    });

    unlinkStep("leaving the tree", [this] {
        TFamTree *tree = FTree;
        if (!tree) return;
        // Runs backwards because takeAt moves the later tasks down by one place.
        for (qsizetype i = tree->TASKs.size() - 1; i >= 0; --i)
            if (tree->TASKs.at(i)->autocheckrec == this) delete tree->TASKs.takeAt(i);
        if (!tree->Detached(this)) tree->INDIviduals.RemoveItem(this);
        if (tree->HomeIndividual == this) tree->HomeIndividual = nullptr;
    });
}

// Names

QString TIndividual::GetLastName() const
{
    // The first entry of FNames is the primary name; the getters and setters without an index work
    // on it.
    return FNames.isEmpty() ? QString() : FNames.first()->Lastname();
}

QString TIndividual::GetFirstName() const
{
    return FNames.isEmpty() ? QString() : FNames.first()->Firstname();
}

// Gives the primary name, making an empty one when the person has none. It does not call Touch;
// the setters do so before they come here.
TName *TIndividual::primaryNameForWrite()
{
    if (FNames.isEmpty()) {
        auto *name = new TName(FTree);
        name->FCode = namUnspecified;
        name->FCulturalOrder = namFirstLast;
        FNames.append(name);
    }
    return FNames.first();
}

namespace
{
// A slash delimits the last name in a GEDCOM name value, so one inside a part becomes a blank:
// "Ann/Marie" gives "Ann Marie".
QString cleanNamePart(const QString &s)
{
    QString v = s;
    v.replace(u'/', u' ');
    return v.trimmed();
}
} // namespace

// The part is compared in its stored UTF-8 form, and an equal value returns before Touch, so that
// setting the same name again is no change. An empty value for a person without names makes no
// name entry.
void TIndividual::SetLastName(const QString &s)
{
    const QByteArray v = cleanNamePart(s).toUtf8();
    if (FNames.isEmpty() ? v.isEmpty() : FNames.first()->FLastName == v) return;
    Touch();
    primaryNameForWrite()->FLastName = v;
}

void TIndividual::SetFirstName(const QString &s)
{
    const QByteArray v = cleanNamePart(s).toUtf8();
    if (FNames.isEmpty() ? v.isEmpty() : FNames.first()->FFirstName == v) return;
    Touch();
    primaryNameForWrite()->FFirstName = v;
}

// Adds a further name with nothing but this last name, unless some name of the person has it
// already. The slashes around it mark it as the last name for SetGEDname.
void TIndividual::AddLastName(const QString &s)
{
    const QString v = cleanNamePart(s);
    const QByteArray key = v.toUtf8();
    for (const TName *n : std::as_const(FNames))
        if (n->FLastName == key) return;
    NameAdd(namUnspecified, u'/' + v + u'/');
}

// Compares s as it is given, without the cleaning AddLastName does. The two slashes behind it
// stand for an empty last name.
void TIndividual::AddFirstName(const QString &s)
{
    const QByteArray key = s.toUtf8();
    for (const TName *n : std::as_const(FNames))
        if (n->FFirstName == key) return;
    NameAdd(namUnspecified, s + QStringLiteral("//"));
}

// A name that also has a last name loses its first name and stays; one with nothing else is freed.
// The walk goes backwards because NameRemove shortens the list.
void TIndividual::RemoveFirstName(const QString &s)
{
    const QByteArray key = s.toUtf8();
    for (qsizetype i = FNames.size() - 1; i >= 0; --i) {
        TName *n = FNames.at(i);
        if (n->FFirstName != key) continue;
        if (!n->FLastName.isEmpty())
            n->SetFirstname(QString());
        else
            NameRemove(n);
    }
}

// The mirror of RemoveFirstName: the entry survives as long as it has a first name.
void TIndividual::RemoveLastName(const QString &s)
{
    const QByteArray key = s.toUtf8();
    for (qsizetype i = FNames.size() - 1; i >= 0; --i) {
        TName *n = FNames.at(i);
        if (n->FLastName != key) continue;
        if (!n->FFirstName.isEmpty())
            n->SetLastname(QString());
        else
            NameRemove(n);
    }
}

// Appends, so the new name becomes the primary one only when the list was empty. The person owns
// the name returned; the caller must not free it.
TName *TIndividual::NameAdd(TNameCode code, const QString &s)
{
    Touch();
    auto *name = new TName(FTree);
    name->FCode = code;
    name->FCulturalOrder = namFirstLast;
    name->SetGEDname(s);
    FNames.append(name);
    return name;
}

void TIndividual::NameRemove(TName *name)
{
    Touch();
    // A name of another person is not ours to free.
    if (name && FNames.RemoveItem(name)) delete name;
}

// The order carries meaning: a swap with index 0 makes the other name the primary one.
void TIndividual::ExchangeNames(int i, int j)
{
    if (i < 0 || j < 0 || i >= FNames.size() || j >= FNames.size()) return;
    FNames.swapItemsAt(i, j);
}

QString TIndividual::name() const
{
    return GetLastName() + QStringLiteral(", ") + StripCallNameMarks(GetFirstName());
}

// Replaces the primary name alone; further names of the person stay.
void TIndividual::SetName(const QString &value)
{
    Touch();
    if (FNames.isEmpty())
        NameAdd(namUnspecified, value);
    else
        FNames.first()->SetGEDname(value);
}

// Cuts a GEDCOM name value at its slashes. "Ann /Meier/ Jr." gives first name "Ann", last name
// "Meier" and suffix "Jr."; in "/Meier/ Hans" nothing precedes the last name, so "Hans" becomes
// trailingFirstName instead of a suffix. Each way out fills the same five fields, so an out used
// before keeps nothing of its old value.
void TIndividual::SplitNameValue(QStringView value, TSplitName &out)
{
    constexpr QChar mark = u'_';
    const qsizetype slash = value.indexOf(u'/');
    // Most values have no call-name mark and no slash behind the last name: nothing
    // to repair, so each part is a trimmed view of the value, converted once.
    if (!value.contains(mark)) {
        if (slash < 0) {
            out.firstName = value.trimmed().toUtf8();
            out.lastName.clear();
            out.trailingFirstName.clear();
            out.suffix.clear();
            out.slashed = false;
            return;
        }
        QStringView last = value.sliced(slash + 1);
        QStringView behind;
        // Without a closing slash the last name runs to the end of the value and nothing stands
        // behind it.
        if (const qsizetype close = last.indexOf(u'/'); close >= 0) {
            behind = last.sliced(close + 1).trimmed();
            last.truncate(close);
        }
        // A further slash behind the last name needs cleaning, so such a value falls through to
        // the slower path below, though it has no mark.
        if (!behind.contains(u'/')) {
            out.firstName = value.left(slash).trimmed().toUtf8();
            if (!out.firstName.isEmpty()) {
                out.suffix = behind.toString();
                out.trailingFirstName.clear();
            } else {
                out.suffix.clear();
                out.trailingFirstName = behind.toUtf8();
            }
            out.lastName = last.trimmed().toUtf8();
            out.slashed = true;
            return;
        }
    }
    // Reached just by values with a mark, since those with neither mark nor slash have returned
    // above.
    if (slash < 0) {
        out.firstName = cleanNamePart(BlankUnpairedCallNameMark(value.toString())).toUtf8();
        out.lastName.clear();
        out.trailingFirstName.clear();
        out.suffix.clear();
        out.slashed = false;
        return;
    }
    QString first = value.left(slash).toString();
    QStringView last = value.sliced(slash + 1);
    QString suffix;
    if (const qsizetype close = last.indexOf(u'/'); close >= 0) {
        suffix = last.sliced(close + 1).trimmed().toString();
        last.truncate(close);
    }
    if (first.contains(mark)) first = BlankUnpairedCallNameMark(first);
    out.firstName = cleanNamePart(first).toUtf8();

    // The repair goes by the suffix's own marks: a value such as "/Meier/ _Hans"
    // would otherwise keep a mark that opens nothing.
    if (suffix.contains(mark)) suffix = BlankUnpairedCallNameMark(suffix);
    // Slashes left behind the last name are treated in two ways: "a/b" becomes "ab" as a suffix,
    // but "a b" as a trailing first name.
    if (!out.firstName.isEmpty()) {
        suffix.remove(u'/');
        out.suffix = suffix.trimmed();
        out.trailingFirstName.clear();
    } else {
        // The value began with the slashed last name.
        out.suffix.clear();
        out.trailingFirstName = cleanNamePart(suffix).toUtf8();
    }

    // An underscore in the last name is no call-name mark, so the repair of unpaired marks is not
    // used for it.
    last = last.trimmed();
    out.lastName = cleanNamePart(last.contains(mark) ? UnderscoresToBlanks(last.toString())
                                                     : last.toString())
                       .toUtf8();
    out.slashed = true;
}

// Splits value and sets the primary name from it; the result may be null, as for the overload that
// takes the parts.
TName *TIndividual::SetNameFast(const QString &value)
{
    TSplitName split;
    SplitNameValue(value, split);
    return SetNameFast(split);
}

TName *TIndividual::SetNameFast(const TSplitName &split)
{
    // As SetFirstName and SetLastName set the parts, cleaned already.
    const auto setPart = [this](QByteArray TName::*part, const QByteArray &v) {
        // The same test as in SetFirstName and SetLastName: an equal part is no change, and an
        // empty part makes no name entry.
        if (FNames.isEmpty() ? v.isEmpty() : FNames.first()->*part == v) return;
        Touch();
        primaryNameForWrite()->*part = v;
    };
    setPart(&TName::FFirstName, split.firstName);
    // A value without slashes says nothing about the last name, so one set earlier is kept.
    if (!split.slashed) return NameGet(0);
    bool lastFirst = false;
    if (!split.firstName.isEmpty()) {
        if (TName *primary = NameGet(0)) primary->SetNameSuffix(split.suffix);
    } else {
        // For "/Meier/ Hans" the first call set an empty first name; this one puts "Hans" there,
        // and the last name follows below. A bare "/Meier/" comes here too and is likewise marked
        // as last name first.
        setPart(&TName::FFirstName, split.trailingFirstName);
        lastFirst = true;
    }
    setPart(&TName::FLastName, split.lastName);

    // Still null when every part was empty and the person had no name before, as with "//".
    TName *primary = NameGet(0);
    if (primary && lastFirst) primary->FCulturalOrder = namLastFirst;
    return primary;
}

// Cuts the given names to initials except the first or, when marks are present, except the call
// name. "Anna Maria Luise" gives "Anna M. L.", and "Anna _Maria_ Luise" gives "A. _Maria_ L."; the
// marks stay in the result, and NameAndYearsShort strips them.
QString TIndividual::firstnameshort() const
{
    const QString stored = GetFirstName();
    // The test ignores the marks, but the name goes back as stored: a single given name is not
    // shortened.
    if (!StripCallNameMarks(stored).contains(u' ')) return stored;

    QString out;
    QString rest = stored;
    if (!stored.contains(u'_')) {
        // The first given name stays whole.
        const qsizetype blank = stored.indexOf(u' ');
        out = stored.left(blank + 1);
        rest = stored.mid(blank + 1);
    }
    for (qsizetype i = 0; i < rest.size();) {
        const QChar c = rest.at(i);
        if (c == u' ') {
            ++i;
        } else if (c == u'_') {
            // The mark must be tested before the letters, because an underscore also sorts above
            // "@". With no closing mark the rest of the text is kept whole.
            const qsizetype close = rest.indexOf(u'_', i + 1);
            const qsizetype end = close < 0 ? rest.size() : close + 1;
            out += rest.mid(i, end - i) + u' ';
            i = end;
        } else if (c > u'@') {
            out += c;
            out += QStringLiteral(". ");
            ++i;
            // Skips the remaining letters of the name. Accented letters sort above "A" as well, so
            // they are skipped too; a blank, a hyphen or a digit ends the name.
            while (i < rest.size() && rest.at(i) >= u'A')
                ++i;
        } else {
            out += c;
            ++i;
        }
    }
    while (out.endsWith(u' '))
        out.chop(1);
    return out;
}

namespace
{

// Year 0 means the date has no year, so such an event counts as missing here.
QString yearOf(const TRecordWithEvents *rec, TEventCode code)
{
    const TEvent *ev = rec->FindPrimary(code);
    return ev && ev->FDate.year != 0 ? QString::number(ev->FDate.year) : QString();
}

} // namespace

QString TIndividual::NameAndYearsShort() const
{
    // A christening stands in for a missing birth year and a burial for a missing death year, each
    // with its own sign: christened 1820 and buried 1890 gives "(~1820-[†]1890)". With just a
    // birth year the dash stays, as in "(1820-)".
    QString born = yearOf(this, evBIRT);
    if (born.isEmpty())
        if (const QString y = yearOf(this, evCHR); !y.isEmpty()) born = u'~' + y;
    QString died = yearOf(this, evDEAT);
    if (died.isEmpty())
        if (const QString y = yearOf(this, evBURI); !y.isEmpty())
            died = QStringLiteral("[\u2020]") + y;
    QString s = StripCallNameMarks(firstnameshort()) + u' ' + GetLastName();
    if (!born.isEmpty() || !died.isEmpty()) s += QStringLiteral(" (") + born + u'-' + died + u')';
    return s;
}

// Citations of names

TSourceCit *TIndividual::NameSourceCit(int nameno, int i) const
{
    // A name without an extension has no citations; the extension is not made by a mere lookup.
    const TName *n = NameGet(nameno);
    if (!n || !n->extension) return nullptr;
    return n->extension->FSourceCits.GetItem(i);
}

int TIndividual::NameSourceCitsCount(int nameno) const
{
    const TName *n = NameGet(nameno);
    return n ? n->SourceCitsCount() : 0;
}

void TIndividual::NameAddSourceCit(int nameno, TSourceCit *cit)
{
    if (TName *n = NameGet(nameno); n && cit) n->AddSourceCit(cit);
}

void TIndividual::NameDropSourceCit(int nameno, TSourceCit *cit)
{
    if (TName *n = NameGet(nameno); n && cit) n->DropSourceCit(cit);
}

QList<TSourceCitListLine> TIndividual::NameSourceCitList(int nameno, const QString &prefix,
                                                         const TTextWidth &textWidth, int width)
{
    QList<TSourceCitListLine> lines;
    const TName *n = NameGet(nameno);
    if (!n || !n->extension) return lines;
    const QString p = prefix.trimmed() + u' ';
    // What is left of width for the citation's text after the prefix and a margin of 15. Without a
    // measuring function it is 0.
    const int room = textWidth ? width - textWidth(p) - 15 : 0;
    for (TSourceCit *c : std::as_const(n->extension->FSourceCits))
        lines.append({p + c->shorttext(textWidth, room), {this, c}});
    return lines;
}

// Sex

namespace
{
// Looks at the first letter alone, and in upper case: "Female" gives female, while "f" or an empty
// text gives sexunknown.
TGender genderOf(const QString &val)
{
    if (val.startsWith(u'F')) return female;
    if (val.startsWith(u'M')) return male;
    return sexunknown;
}
} // namespace

// The "-" for an unknown sex reads back as unknown through SetSex, so the text can make the round
// trip.
QString TIndividual::sex() const
{
    switch (Fsex) {
    case female:
        return QStringLiteral("F");
    case male:
        return QStringLiteral("M");
    default:
        return QStringLiteral("-");
    }
}

void TIndividual::SetSex(const QString &val)
{
    const TGender g = genderOf(val);
    if (g == Fsex) return;
    Fsex = g;
    Touch();
}

// Unlike SetSex it does not call Touch, so a sex set this way does not count as a change.
void TIndividual::SetSexFast(const QString &val)
{
    Fsex = genderOf(val);
}

// Parents and partnerships

TIndividual *TIndividual::father() const
{
    // Among several parent families the first one counts, here and in mother().
    return ChildOfFamilies.isEmpty() ? nullptr : ChildOfFamilies.first()->Husband;
}

TIndividual *TIndividual::mother() const
{
    return ChildOfFamilies.isEmpty() ? nullptr : ChildOfFamilies.first()->wife;
}

// Puts the family first, so father() and mother() now answer from it. This sets the person's side
// alone; the caller enters the person among the family's children.
void TIndividual::AddParents(TFamily *fam)
{
    ChildOfFamilies.prepend(fam);
    Touch();
}

// The person's side alone: Husband or wife of the family is for the caller to set, as
// removeFromParent does for a new family.
void TIndividual::AddMarriage(TFamily *fam)
{
    if (!FMarriages) FMarriages = std::make_unique<TFamilies>();
    FMarriages->append(fam);
    Touch();
}

void TIndividual::RemoveMarriage(TFamily *fam)
{
    if (FMarriages) FMarriages->removeOne(fam);
    Touch();
}

void TIndividual::SortMarriages()
{
    if (FMarriages) FMarriages->SortByDate();
}

// Null means either that there is no such marriage or that its other place is empty. Within
// MarriageCount it is the latter, which removeFromParent uses to find a lone parent.
TIndividual *TIndividual::married_to(int i) const
{
    const TFamily *fam = GetMarriage(i);
    if (!fam) return nullptr;
    return fam->Husband == this ? fam->wife : fam->Husband;
}

bool TIndividual::HasChildren() const
{
    for (int i = 0; i < MarriageCount(); ++i)
        if (GetMarriage(i)->Children->count() > 0) return true;
    return false;
}

// With several families that share this parent the last one decides; csUnknown when parent is in
// none of them.
TChildRelation TIndividual::getparentrel(const TIndividual *parent) const
{
    TChildRelation rel = csUnknown;
    if (!parent) return rel;
    for (const TFamily *fam : ChildOfFamilies) {
        const int c = fam->Children->IndexOf(this);
        if (fam->Husband == parent) rel = fam->Children->GetFRel(c);
        if (fam->wife == parent) rel = fam->Children->GetMRel(c);
    }
    return rel;
}

TChildRelation TIndividual::parentRel(int i, bool father) const
{
    const TFamily *fam = ChildOfFamilies.GetItem(i);
    if (!fam) return csUnknown;
    const int c = fam->Children->IndexOf(this);
    return father ? fam->Children->GetFRel(c) : fam->Children->GetMRel(c);
}

// The relation lives in the family's entry for this child, not in the person, so the index of the
// person among the children is needed first.
void TIndividual::setParentRel(int i, bool father, TChildRelation rel)
{
    TFamily *fam = ChildOfFamilies.GetItem(i);
    if (!fam) return;
    const int c = fam->Children->IndexOf(this);
    if (c < 0 || parentRel(i, father) == rel) return;
    if (father)
        fam->Children->SetFRel(c, rel);
    else
        fam->Children->SetMRel(c, rel);
    // A change nobody marks would be lost: closing would not ask to save it.
    Touch();
}

TChildRelation TIndividual::GetFatherRel(int i) const
{
    return parentRel(i, true);
}

TChildRelation TIndividual::GetMotherRel(int i) const
{
    return parentRel(i, false);
}

void TIndividual::SetFatherRel(int i, TChildRelation rel)
{
    setParentRel(i, true, rel);
}

void TIndividual::SetMotherRel(int i, TChildRelation rel)
{
    setParentRel(i, false, rel);
}

void TIndividual::RemoveFromFather(int i)
{
    removeFromParent(i, true);
}

void TIndividual::RemoveFromMother(int i)
{
    removeFromParent(i, false);
}

// fromFather: the person leaves the father and stays with the mother; otherwise the
// other way round.
void TIndividual::removeFromParent(int i, bool fromFather)
{
    TFamily *fam = ChildOfFamilies.GetItem(i);
    if (!fam) return;
    TIndividual *staying = fromFather ? fam->wife : fam->Husband;
    // Read before the child is removed, since the relation goes away with the family's entry.
    const TChildRelation keptRel = fromFather ? GetMotherRel(i) : GetFatherRel(i);
    Touch();
    fam->Children->Remove(this);
    // From here on i names another family or none, so nothing below may use it.
    ChildOfFamilies.removeAt(i);

    // A family that still has other children stays, even with no parent staying.
    if (!staying && fam->Children->count() == 0) {
        // Nothing is left in the family but the parent the person leaves.
        TIndividual *leaving = fromFather ? fam->Husband : fam->wife;
        // The marriage is taken off the parent and both places are emptied before the delete, so
        // the family's destructor has no partner left to detach.
        if (leaving) leaving->RemoveMarriage(fam);
        fam->Husband = nullptr;
        fam->wife = nullptr;
        delete fam;
    }
    if (!staying) return;

    // The relation to the parent left behind is dropped; the one to the staying parent moves to
    // the new entry.
    const TChildRelation frel = fromFather ? csUnknown : keptRel;
    const TChildRelation mrel = fromFather ? keptRel : csUnknown;
    TFamily *alone = nullptr;
    // Looks for a family in which the staying parent has no partner and takes the first. That can
    // be fam itself, when the parent to leave was missing already; the child is then entered there
    // again.
    for (int f = 0; f < staying->MarriageCount(); ++f)
        if (!staying->married_to(f)) {
            alone = staying->GetMarriage(f);
            break;
        }
    if (!alone) {
        // The new family joins the tree's family list in its constructor; the parent is linked on
        // both sides here.
        alone = new TFamily(staying->Tree());
        (fromFather ? alone->wife : alone->Husband) = staying;
        staying->AddMarriage(alone);
    }
    alone->Children->Add(this, frel, mrel);
    // Goes behind the other parent families, so a person with several of them may now get father()
    // and mother() from another one.
    if (!ChildOfFamilies.contains(alone)) ChildOfFamilies.append(alone);
}

// Sets one direction; a caller that wants the relation mutual calls it on both persons. A repeated
// call adds no second entry.
void TIndividual::SetDistinctFrom(TIndividual *other)
{
    if (!other) return;
    if (!FDistinctFrom) FDistinctFrom = std::make_unique<TIndividuals>();
    FDistinctFrom->AddUnique(other);
}

// Representations

namespace
{
// Null until SetIndiRepFactory is called; createRep then logs a warning and returns null.
TIndiRepFactory indiRepFactory = nullptr;
}

void SetIndiRepFactory(TIndiRepFactory factory)
{
    indiRepFactory = factory;
}

// n counts from 1 and goes down for boxes of this list alone: with boxes in lists A, B, A, the
// second of A is the third entry.
TRep *RepInList(const QList<TRep *> *reps, int n, const TRepList *list)
{
    if (!reps || n < 1) return nullptr;
    for (TRep *rep : *reps)
        if (rep->parentlist == list && --n == 0) return rep;
    return nullptr;
}

void RepListAdd(std::unique_ptr<QList<TRep *>> &reps, TRep *rep)
{
    if (!rep) return;
    if (!reps) reps = std::make_unique<QList<TRep *>>();
    reps->append(rep);
}

// Frees the list with its last box. The holder's pointer is passed by reference and becomes null,
// and RepListAdd makes a new list when needed.
void RepListRemove(std::unique_ptr<QList<TRep *>> &reps, TRep *rep)
{
    if (!reps) return;
    reps->removeOne(rep);
    if (reps->isEmpty()) reps.reset();
}

void TIndividual::RepAdd(TRep *rep) { RepListAdd(Freps, rep); }

void TIndividual::RepRemove(TRep *rep) { RepListRemove(Freps, rep); }

TRep *TIndividual::GetRepInList(int n, const TRepList *list) const
{
    return RepInList(Freps.get(), n, list);
}

TRep *TIndividual::createRep(TRenderContents *contents, TGraphOutput *parentoutput,
                             TRepList *parentlist, TGraphOutput *indexedoutput)
{
    if (!indiRepFactory) {
        qWarning("No person box made: output generation is not installed");
        return nullptr;
    }
    return indiRepFactory(this, contents, parentoutput, parentlist, indexedoutput);
}

// Scratch modes

void TIndividual::releaseTemp()
{
    // The record and the mode go together: TempImport and TempExport cast by the mode, so a mode
    // left behind would promise a record that is gone.
    tempptr.reset();
    tempmode = tmNone;
}

// A second call during the same read changes nothing, so the first id stays. A record of another
// mode is dropped first.
void TIndividual::PrepareForImport(const QByteArray &id)
{
    if (tempmode == tmImporting) return;
    releaseTemp();
    auto imp = std::make_unique<TIndividualTempImport>();
    if (FTree) imp->HASHself = RegisterImportRecord(FTree->INDIviduals.IDhashTable, id, this);
    tempptr = std::move(imp);
    tempmode = tmImporting;
}

void TIndividual::PrepareForExport()
{
    if (tempmode == tmExporting) return;
    if (tempmode == tmProcessing) {
        // Processing and export use the same record type, so what processing gathered is still
        // there for the export. FinishProcessing does nothing from here on; FinishExport frees the
        // record.
        tempmode = tmExporting; // the record stays
        return;
    }
    releaseTemp();
    tempptr = std::make_unique<TIndividualTempExport>();
    tempmode = tmExporting;
}

void TIndividual::PrepareForProcessing()
{
    // A running export is not turned back into processing, since it already has the record
    // processing needs.
    if (tempmode == tmExporting || tempmode == tmProcessing) return;
    releaseTemp();
    tempptr = std::make_unique<TIndividualTempExport>();
    tempmode = tmProcessing;
}

void TIndividual::FinishImport()
{
    if (tempmode == tmImporting) releaseTemp();
}

void TIndividual::FinishExport()
{
    if (tempmode == tmExporting) releaseTemp();
}

void TIndividual::FinishProcessing()
{
    if (tempmode == tmProcessing) releaseTemp();
}

TIndividualTempImport *TIndividual::TempImport() const
{
    // The cast is unchecked and rests on tempmode, so the two must be set as a pair, as the
    // Prepare methods do.
    return tempmode == tmImporting ? static_cast<TIndividualTempImport *>(tempptr.get()) : nullptr;
}

namespace
{

// After the person's own links: the family links fam as well; the entry is marked
// when it is one of the person's own.
void noteNamedBy(bool appended, bool ownLinksMade, const QList<TFamily *> &list,
                 const TFamily *fam, quint64 &named)
{
    // A family just appended needs no mark, and before the person's own links are complete there
    // is nothing to mark.
    if (appended || !ownLinksMade) return;
    const qsizetype i = list.indexOf(fam);
    // Bit i stands for entry i, so entry 2 sets the value 4. An entry past the first 64 gets no
    // mark, and XREFpostfamily then looks at the family itself.
    if (i >= 0 && i < 64) named |= quint64(1) << i;
}

} // namespace

// Appends the family unless it is there already, so the person's own link and the family's link to
// the same person make one entry. No Touch, as linking a file read is not an edit.
void TIndividual::LinkParentFamily(TFamily *fam)
{
    if (TIndividualTempImport *imp = TempImport())
        noteNamedBy(imp->ParentFamilies.appendNew(ChildOfFamilies, fam), imp->ownLinksMade,
                    ChildOfFamilies, fam, imp->parentsNamed);
    else if (!ChildOfFamilies.contains(fam))
        ChildOfFamilies.append(fam);
}

void TIndividual::LinkMarriage(TFamily *fam)
{
    if (!FMarriages) FMarriages = std::make_unique<TFamilies>();
    if (TIndividualTempImport *imp = TempImport())
        noteNamedBy(imp->Marriages.appendNew(*FMarriages, fam), imp->ownLinksMade, *FMarriages,
                    fam, imp->marriagesNamed);
    else if (!FMarriages->contains(fam))
        FMarriages->append(fam);
}

// Counts the links read, whether or not they will resolve, so the room is an upper bound. It has
// to run before XRef, which frees the lists it counts.
void TIndividual::ReserveImportLinks()
{
    const TIndividualTempImport *imp = TempImport();
    if (!imp) return;
    const qsizetype parents = ChildOfFamilies.size() + (imp->HASHfirstparents ? 1 : 0) +
                              (imp->HASHmoreparents ? imp->HASHmoreparents->size() : 0);
    if (parents > ChildOfFamilies.size()) ChildOfFamilies.reserve(parents);
    if (imp->HASHmarriages && !imp->HASHmarriages->isEmpty()) {
        if (!FMarriages) FMarriages = std::make_unique<TFamilies>();
        FMarriages->reserve(FMarriages->size() + imp->HASHmarriages->size());
    }
}

TIndividualTempExport *TIndividual::TempExport() const
{
    return tempmode == tmExporting ? static_cast<TIndividualTempExport *>(tempptr.get()) : nullptr;
}

TIndividualTempExport *TIndividual::TempProcessing() const
{
    return IsProcessing() ? static_cast<TIndividualTempExport *>(tempptr.get()) : nullptr;
}

// Import resolution

namespace
{

// Relations of a child to its parents set by an association with the family.
struct TFamilyRelationWord {
    const char *text;
    bool father;
    bool mother;
    TChildRelation relation;
};

// Words are compared exactly, including case. Those without a prefix set both relations;
// "FATHER-STEP" sets the father's and leaves the mother's alone. A word not in the table ends up
// as a note.
constexpr TFamilyRelationWord FamilyRelationWords[] = {
    {"ADOPTED", true, true, csAdoptive},
    {"FOSTER", true, true, csFoster},
    {"BIRTH", true, true, csGenetic},
    {"UNCERTAIN", true, true, csUnsecured},
    {"FATHER-BIRTH", true, false, csGenetic},
    {"FATHER-FOSTER", true, false, csFoster},
    {"FATHER-ADOPTED", true, false, csAdoptive},
    {"FATHER-STEP", true, false, csStep},
    {"FATHER-UNCERTAIN", true, false, csUnsecured},
    {"MOTHER-BIRTH", false, true, csGenetic},
    {"MOTHER-FOSTER", false, true, csFoster},
    {"MOTHER-ADOPTED", false, true, csAdoptive},
    {"MOTHER-STEP", false, true, csStep},
    {"MOTHER-UNCERTAIN", false, true, csUnsecured},
};

// linking: as for XRef.
void addNoteLine(TIndividual *indi, const QString &line, TLinking *linking)
{
    // With linking the note is kept there and joins the tree's notes later, through TakeNotes.
    auto *note = linking ? new TNote(indi->Tree(), *linking) : new TNote({}, indi->Tree());
    note->Text.append(line);
    indi->AddNote(note);
}

// The family's child link of indi, made when the family did not name indi as a
// child. Its entry lies under a key no file can hold.
TFamilyChildXref *childLinkOf(TFamily *fam, TIndividual *indi)
{
    TFamilyXREF *x = fam->xrec.get();
    if (!x) return nullptr;
    if (x->HASHchildren) {
        // Every PEDI line of a large family asks: the links are indexed once.
        const TOwningList<TFamilyChildXref> &links = *x->HASHchildren;
        // Goes on where the last call stopped, so each link is looked at once even if links were
        // added in between. The first link of a child wins, and a link that names no person is
        // left out.
        for (; x->childLinksIndexed < links.size(); ++x->childLinksIndexed) {
            TFamilyChildXref *link = links.at(x->childLinksIndexed);
            if (const TIndividual *child = ResolvedRecord<TIndividual>(link->hashchild))
                if (!x->childLinks.contains(child)) x->childLinks.insert(child, link);
        }
        if (TFamilyChildXref *link = x->childLinks.value(indi)) return link;
    }
    TFamTree *tree = indi->Tree();
    if (!tree || !tree->INDIviduals.IDhashTable) return nullptr;
    auto *link = new TFamilyChildXref;
    // The entry makes hashchild resolve to the person just as a link read from the file would, so
    // the rest of the linking need not tell them apart.
    link->hashchild =
        RegisterImportRecord(tree->INDIviduals.IDhashTable, unreachableKey(indi), indi);
    if (!x->HASHchildren) x->HASHchildren = std::make_unique<TOwningList<TFamilyChildXref>>();
    x->HASHchildren->append(link);
    return link;
}

// Writes into the family's child link, not into its children, so it has to come before the family
// turns its links into children.
void applyFamilyRelation(TIndividual *indi, TFamily *fam, const QString &relation, TLinking *linking)
{
    for (const TFamilyRelationWord &w : FamilyRelationWords) {
        if (relation != QLatin1String(w.text)) continue;
        if (TFamilyChildXref *link = childLinkOf(fam, indi)) {
            if (w.father) link->frel = w.relation;
            if (w.mother) link->mrel = w.relation;
        }
        // A known word ends here even when the family has no import record to take it; the note
        // below is for unknown words.
        return;
    }
    addNoteLine(indi, QStringLiteral("unknown relation: ") + relation + QStringLiteral(" to family "),
                linking);
}

// R stood godparent at indi's christening: a witness event in R's own events.
void addGodparent(TIndividual *indi, TIndividual *godparent, const TLinking *linking)
{
    const auto newEvent = [linking](TFamTree *tree) {
        return linking ? new TEvent(tree, linking->stamp) : new TEvent(tree);
    };
    // The christening is the event the godparent witnesses, so an empty one is made when the file
    // gave none.
    TEvent *chr = indi->FindPrimary(evCHR);
    if (!chr) {
        chr = newEvent(indi->Tree());
        chr->code = evCHR;
        indi->AddEvent(chr);
    }
    // The two events are tied both ways: the attendee record names the godparent and the witness
    // event, and the witness event names the christening. The godparent's record is changed as
    // well as indi's.
    auto *w = new TWitnessRecord;
    w->indi = godparent;
    w->code = wiGodParent;
    w->witnessedrec = indi;
    auto *we = newEvent(godparent->Tree());
    we->code = evWITN;
    we->SetWitnessed(chr);
    w->witnessevent = we;
    godparent->AddEvent(we);
    chr->AttendantsAlloc().append(w);
}

void resolveAssociation(TIndividual *indi, const TAssoTemp &asso, TLinking *linking)
{
    const QString &t = asso.relation;
    // The entry tells by type whether a person or a family was found; one that resolved to neither
    // is passed over.
    if (auto *person = ResolvedRecord<TIndividual>(asso.HASHobject)) {
        if (t == QLatin1String("DISTINCT_FROM")) {
            indi->SetDistinctFrom(person);
            person->SetDistinctFrom(indi);
            return;
        }
        static const QStringList godparentWords = {
            QStringLiteral("GODFATHER"), QStringLiteral("PATE"), QStringLiteral("TAUFPATE"),
            QStringLiteral("TAUFPATIN")};
        // Godparent words match in either case, unlike "DISTINCT_FROM" and the family words, which
        // must match exactly.
        if (godparentWords.contains(UpperCaseLatin1(t))) {
            addGodparent(indi, person, linking);
            return;
        }
        // Keeps what the model cannot express, for example "unknown relation: FRIEND to Meier,
        // Ann".
        addNoteLine(indi, QStringLiteral("unknown relation: ") + t + QStringLiteral(" to ") + person->name(),
                    linking);
    } else if (auto *fam = ResolvedRecord<TFamily>(asso.HASHobject)) {
        applyFamilyRelation(indi, fam, t, linking);
    }
}

// Notes queued under a name and its variants.
void resolveName(TName *name)
{
    name->XRef();
    if (!name->extension) return;
    for (TName *v : std::as_const(name->extension->FRomanized))
        resolveName(v);
    for (TName *v : std::as_const(name->extension->FPhonetic))
        resolveName(v);
}

// Variants may have variants of their own, so this recurses; the person's record is passed down as
// parent at each level.
void resolveNameCitations(TName *name, TRecord *parent, TLinking *linking)
{
    if (!name->extension) return;
    for (TSourceCit *c : std::as_const(name->extension->FSourceCits))
        c->XRef(parent, linking);
    for (TName *v : std::as_const(name->extension->FRomanized))
        resolveNameCitations(v, parent, linking);
    for (TName *v : std::as_const(name->extension->FPhonetic))
        resolveNameCitations(v, parent, linking);
}

} // namespace

void TIndividual::XRef(TLinking *linking)
{
    // Names and user reference numbers are handled even without an import record; the rest needs
    // one.
    for (TName *name : std::as_const(FNames))
        resolveName(name);
    RemoveDuplicateUserReferenceNumbers();
    TIndividualTempImport *imp = TempImport();
    if (!imp) return;

    // The first parent family goes in before the others, because its place in the list decides
    // father() and mother().
    if (TFamily *fam = ResolvedRecord<TFamily>(imp->HASHfirstparents)) LinkParentFamily(fam);
    imp->HASHfirstparents = nullptr;
    if (imp->HASHmoreparents) {
        for (const TStringHashTableEntry *e : std::as_const(*imp->HASHmoreparents))
            if (TFamily *fam = ResolvedRecord<TFamily>(e)) LinkParentFamily(fam);
        imp->HASHmoreparents.reset();
    }

    if (imp->HASHmarriages) {
        for (const TStringHashTableEntry *e : std::as_const(*imp->HASHmarriages)) {
            if (TFamily *fam = ResolvedRecord<TFamily>(e)) LinkMarriage(fam);
        }
        imp->HASHmarriages.reset();
    }
    // Remembers where the person's own links end. Families linked later from their own side are
    // appended behind these counts or, when already present, marked by noteNamedBy.
    imp->ownParents = ChildOfFamilies.size();
    imp->ownMarriages = FMarriages ? FMarriages->size() : 0;
    imp->ownLinksMade = true;

    XRefSourceCits(this, linking);
    for (TName *name : std::as_const(FNames))
        resolveNameCitations(name, this, linking);

    if (imp->Asso) {
        // A relation an event implies ("EVENT:" before it: the family named below a
        // birth or an adoption) counts only for a family whose link gave none itself.
        static const QString implied = QStringLiteral("EVENT:");
        // Stated relations are gathered before the loop below, so the order of lines does not
        // matter. With "FOSTER" and "EVENT:ADOPTED" for one family the latter is dropped; alone it
        // is applied as "ADOPTED". Entries can be compared as pointers because one id has one
        // entry.
        QSet<const TStringHashTableEntry *> stated;
        for (const TAssoTemp *asso : std::as_const(*imp->Asso))
            if (!asso->relation.startsWith(implied)) stated.insert(asso->HASHobject);
        for (const TAssoTemp *asso : std::as_const(*imp->Asso)) {
            if (!asso->relation.startsWith(implied)) {
                resolveAssociation(this, *asso, linking);
            } else if (!stated.contains(asso->HASHobject)) {
                TAssoTemp plain;
                plain.HASHobject = asso->HASHobject;
                plain.relation = asso->relation.mid(implied.size());
                resolveAssociation(this, plain, linking);
            }
        }
        imp->Asso.reset();
    }

    XRefNotesMediaAndEvents(imp->HASHnotes, imp->HASHmultimedias, linking);
    // Until FinishImport only the lookups of the person's families stay, for the
    // families' side of the same links.
    imp->HASHnotes.reset();
    imp->HASHmultimedias.reset();
    imp->HASHself = nullptr;
}

void TIndividual::XREFpostfamily(std::vector<TFamily *> *beyond)
{
    // A family that named the person as child or partner holds the person already: it
    // is not looked at (in a large tree each look at a family is a miss of the cache).
    const TIndividualTempImport *imp = TempImport();
    // Adds the person to parent families that did not list this child; the relations to both
    // parents are then unknown.
    for (qsizetype i = 0; i < ChildOfFamilies.size(); ++i) {
        if (imp && imp->ParentNamed(i)) continue;
        TFamily *fam = ChildOfFamilies.at(i);
        if (fam->Children->IndexOf(this) >= 0) continue;
        fam->Children->Add(this, csUnknown, csUnknown);
        // In its place by birth, as the family's own children were put when it was read,
        // so that the next read of a save finds the same order.
        fam->Children->SortByDate();
    }

    if (!FMarriages) return;
    // The list may already hold families of other persons, so just the part added here is reversed
    // at the end.
    const size_t firstBeyond = beyond ? beyond->size() : 0;
    // Backwards, because a marriage may be removed on the way; the indexes still to come, by which
    // MarriageNamed is asked, do not shift.
    for (qsizetype i = FMarriages->size() - 1; i >= 0; --i) {
        if (imp && imp->MarriageNamed(i)) continue;
        TFamily *fam = FMarriages->at(i);
        if (fam->Husband == this || fam->wife == this) continue;
        // Takes whichever place is free, and Check then puts it right: a woman entered as Husband
        // of a family without a wife is moved to wife.
        if (!fam->Husband)
            fam->Husband = this;
        else if (!fam->wife)
            fam->wife = this;
        else {
            // Both places belong to others, so the person gives up the marriage; beyond hands the
            // family to the caller.
            FMarriages->removeAt(i);
            if (beyond) beyond->push_back(fam);
            continue;
        }
        // By sex, as the family's own links were placed: read again, the links the
        // family then lists go to the same places.
        fam->Check();
    }
    // In the order the person named them, as they go back.
    if (beyond) std::reverse(beyond->begin() + qsizetype(firstBeyond), beyond->end());
    // Sorting must wait until the loop is done, since the marks go by position in the unsorted
    // list.
    if (FMarriages->size() > 1) FMarriages->SortByDate();
}

// The part of XREFpostfamily that touches no family: true when every family named the person
// itself, so that sorting the marriages was all that remained. On false nothing has been changed,
// and the families still need XREFpostfamily.
bool TIndividual::XREFpostfamilyOwn()
{
    const TIndividualTempImport *imp = TempImport();
    if (!imp) return false;
    for (qsizetype i = 0; i < ChildOfFamilies.size(); ++i)
        if (!imp->ParentNamed(i)) return false;
    if (!FMarriages) return true;
    for (qsizetype i = 0; i < FMarriages->size(); ++i)
        if (!imp->MarriageNamed(i)) return false;
    if (FMarriages->size() > 1) FMarriages->SortByDate();
    return true;
}

// Living and the birth estimate

namespace
{

// These two stand for a bound not known yet. They lie outside real years, so the first min or max
// with a real year replaces them.
constexpr int kOpenMin = -9999;
constexpr int kOpenMax = 9999;

// Depth of the estimate's recursion through relatives.
thread_local int estimateDepth = 0;

// The year of the first date of the primary event of code, 0 when it has none.
int primaryYear(const TRecordWithEvents *rec, TEventCode code)
{
    // Years before Christ come out negative, so that they compare and subtract correctly with the
    // others. The result 0 is free to mean no year.
    const TEvent *ev = rec->FindPrimary(code);
    if (!ev || ev->FDate.year == 0) return 0;
    return ev->FDate.isbc ? -int(ev->FDate.year) : int(ev->FDate.year);
}

bool closed(int lo, int hi)
{
    // A range counts only with both ends known; one open end would carry a false bound on to the
    // relatives.
    return lo != kOpenMin && hi != kOpenMax;
}

} // namespace

bool TIndividual::living() const
{
    // The event itself is enough, with or without a date.
    if (FindPrimary(evDEAT) || FindPrimary(evBURI)) return false;
    estimateDepth = 0;
    const int estimate = EstimateBirthYear(this);
    // With nothing to estimate from, the person counts as living.
    if (estimate == 0) return true;
    // The limit itself still counts as living: for an estimate of 1900 that holds through 2010.
    return zolt::Clock::nowDateTime().date().year() - estimate <= 110;
}

// Narrows the range in which the person was born, using own events, partners, children and
// parents. The relative the call came from is passed as callfrom and not asked back, which would
// send the question to and fro between two persons.
void TIndividual::EstimateBirthRange(const TIndividual *callfrom, int &min_year,
                                     int &max_year) const
{
    min_year = kOpenMin;
    max_year = kOpenMax;
    // Bounds the walk through the relatives to six nested calls; a deeper one leaves the range
    // open, which its caller ignores. Loops through several relatives end here too.
    if (estimateDepth > 5) return;
    ++estimateDepth;
    // Lowers the depth at each return below, the early ones included; otherwise later relatives
    // would find it used up.
    struct Lower {
        ~Lower() { --estimateDepth; }
    } lower;

    for (TEventCode code : {evBIRT, evCHR})
        if (const int y = primaryYear(this, code)) {
            // A known birth or christening year settles the range at once; birth is tried first.
            min_year = max_year = y;
            return;
        }
    // The names refer to the results themselves, so what has been narrowed so far stands at an
    // early return.
    int &lo = min_year;
    int &hi = max_year;
    if (const int y = primaryYear(this, evDEAT)) {
        hi = std::min(hi, y);
        // A death in 1900 gives 1800 to 1900.
        lo = std::max(lo, y - 100);
    }
    for (int f = 0; f < MarriageCount(); ++f) {
        const TFamily *fam = GetMarriage(f);
        if (const int y = primaryYear(fam, evMARR)) {
            // Married at 16 at the earliest: a marriage in 1850 gives 1750 to 1834.
            hi = std::min(hi, y - 16);
            lo = std::max(lo, y - 100);
        }
        const TIndividual *partner = fam->Husband == this ? fam->wife : fam->Husband;
        if (partner) {
            if (const int y = primaryYear(partner, evBIRT)) {
                // Partners are taken to be at most 25 years apart. The partner's dated birth is
                // used even when the partner is callfrom; only the recursion is left out for that
                // one.
                hi = std::min(hi, y + 25);
                lo = std::max(lo, y - 25);
            }
            if (partner != callfrom) {
                int pmin, pmax;
                partner->EstimateBirthRange(this, pmin, pmax);
                if (closed(pmin, pmax)) {
                    hi = std::min(hi, pmax + 25);
                    lo = std::max(lo, pmin - 25);
                }
            }
        }
        for (int c = 0; c < fam->Children->count(); ++c) {
            const TIndividual *child = fam->Children->GetIndi(c);
            if (!child) continue;
            int cmin = kOpenMin, cmax = kOpenMax;
            if (const int y = primaryYear(child, evBIRT))
                cmin = cmax = y;
            else if (child != callfrom)
                child->EstimateBirthRange(this, cmin, cmax);
            // The age limits differ by sex, so without one the children tell nothing.
            if (!closed(cmin, cmax) || Fsex == sexunknown) continue;
            hi = std::min(hi, cmax - 15);
            // For a child born in 1850 a mother falls into 1800 to 1835, a father into 1790 to
            // 1835.
            lo = std::max(lo, cmin - (Fsex == male ? 60 : 50));
        }
    }
    // One year is left or the clues contradict each other, so the parents could not improve the
    // range.
    if (lo >= hi) return;
    for (const TFamily *fam : ChildOfFamilies) {
        int pmin, pmax;
        if (fam->Husband && fam->Husband != callfrom) {
            fam->Husband->EstimateBirthRange(this, pmin, pmax);
            if (closed(pmin, pmax)) {
                // A father born in 1800 gives 1815 to 1860; for a mother the upper limit below is
                // 1850.
                lo = std::max(lo, pmin + 15);
                hi = std::min(hi, pmax + 60);
            }
        }
        if (fam->wife && fam->wife != callfrom) {
            fam->wife->EstimateBirthRange(this, pmin, pmax);
            if (closed(pmin, pmax)) {
                lo = std::max(lo, pmin + 15);
                hi = std::min(hi, pmax + 50);
            }
        }
    }
}

// The middle of the range, so 1800 to 1835 gives 1817; 0 when either end is open.
int TIndividual::EstimateBirthYear(const TIndividual *callfrom) const
{
    int lo, hi;
    EstimateBirthRange(callfrom, lo, hi);
    if (!closed(lo, hi)) return 0;
    return (lo + hi) / 2;
}
