#include "model/GEDCOMclassesIndividual.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesText.h"
#include "model/StringHashTable.h"
#include "model/StringTools.h"
#include "platform/Clock.h"

#include <algorithm>

TIndividualTempImport::TIndividualTempImport() = default;

TIndividualTempImport::~TIndividualTempImport()
{
    delete HASHmoreparents;
    delete HASHmarriages;
    delete HASHnotes;
    delete HASHmultimedias;
    if (Asso) {
        qDeleteAll(*Asso);
        delete Asso;
    }
}

TIndividual::TIndividual()
{
    if (TFamTree *tree = CurrentTree()) tree->INDIviduals.append(this);
}

TIndividual::~TIndividual()
{
    // Every unlinking step runs on its own: a freed person must not stay in
    // any list or link.
    if (const TIndividualTempImport *imp = TempImport())
        UnregisterImportRecord(imp->HASHself, static_cast<TRecord *>(this));
    releaseTemp();

    if (FMarriages) {
        while (!FMarriages->isEmpty()) {
            TFamily *fam = FMarriages->takeLast();
            if (fam->Husband == this) fam->Husband = nullptr;
            if (fam->wife == this) fam->wife = nullptr;
            if (!fam->Husband && !fam->wife) delete fam;
        }
        delete FMarriages;
        FMarriages = nullptr;
    }

    for (TFamily *fam : std::as_const(ChildOfFamilies))
        fam->Children->Remove(this);
    ChildOfFamilies.clear();
    delete Freps;
    Freps = nullptr;
    qDeleteAll(FNames);
    FNames.clear();

    if (FDistinctFrom) {
        for (TIndividual *other : std::as_const(*FDistinctFrom))
            if (other != this && other->FDistinctFrom) other->FDistinctFrom->removeAll(this);
        delete FDistinctFrom;
        FDistinctFrom = nullptr;
    }

    if (TFamTree *tree = CurrentTree()) {
        for (qsizetype i = tree->TASKs.size() - 1; i >= 0; --i)
            if (tree->TASKs.at(i)->autocheckrec == this) delete tree->TASKs.takeAt(i);
        tree->INDIviduals.RemoveItem(this);
        if (tree->HomeIndividual == this) tree->HomeIndividual = nullptr;
    }
}

// Names

QString TIndividual::GetLastName() const
{
    return FNames.isEmpty() ? QString() : FNames.first()->Lastname();
}

QString TIndividual::GetFirstName() const
{
    return FNames.isEmpty() ? QString() : FNames.first()->Firstname();
}

TName *TIndividual::primaryNameForWrite()
{
    if (FNames.isEmpty()) {
        auto *name = new TName;
        name->FCode = namUnspecified;
        name->FCulturalOrder = namFirstLast;
        FNames.append(name);
    }
    return FNames.first();
}

namespace
{
QByteArray cleanNamePart(const QString &s)
{
    QString v = s;
    v.replace(u'/', u' ');
    return v.trimmed().toUtf8();
}
} // namespace

void TIndividual::SetLastName(const QString &s)
{
    const QByteArray v = cleanNamePart(s);
    if (FNames.isEmpty() ? v.isEmpty() : FNames.first()->FLastName == v) return;
    Touch();
    primaryNameForWrite()->FLastName = v;
}

void TIndividual::SetFirstName(const QString &s)
{
    const QByteArray v = cleanNamePart(s);
    if (FNames.isEmpty() ? v.isEmpty() : FNames.first()->FFirstName == v) return;
    Touch();
    primaryNameForWrite()->FFirstName = v;
}

// Sex

namespace
{
TGender genderOf(const QString &val)
{
    if (val.startsWith(u'F')) return female;
    if (val.startsWith(u'M')) return male;
    return sexunknown;
}
} // namespace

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

void TIndividual::SetSexFast(const QString &val)
{
    Fsex = genderOf(val);
}

// Parents and partnerships

TIndividual *TIndividual::father() const
{
    return ChildOfFamilies.isEmpty() ? nullptr : ChildOfFamilies.first()->Husband;
}

TIndividual *TIndividual::mother() const
{
    return ChildOfFamilies.isEmpty() ? nullptr : ChildOfFamilies.first()->wife;
}

void TIndividual::AddParents(TFamily *fam)
{
    ChildOfFamilies.prepend(fam);
    Touch();
}

void TIndividual::AddMarriage(TFamily *fam)
{
    if (!FMarriages) FMarriages = new TFamilies;
    FMarriages->append(fam);
    Touch();
}

void TIndividual::RemoveMarriage(TFamily *fam)
{
    if (FMarriages) FMarriages->removeOne(fam);
    Touch();
}

void TIndividual::SetDistinctFrom(TIndividual *other)
{
    if (!other) return;
    if (!FDistinctFrom) FDistinctFrom = new TIndividuals;
    FDistinctFrom->AddUnique(other);
}

// Scratch modes

void TIndividual::releaseTemp()
{
    if (tempmode == tmImporting)
        delete static_cast<TIndividualTempImport *>(tempptr);
    else if (tempmode == tmExporting || tempmode == tmProcessing)
        delete static_cast<TIndividualTempExport *>(tempptr);
    tempptr = nullptr;
    tempmode = tmNone;
}

void TIndividual::PrepareForImport(const QByteArray &id)
{
    if (tempmode == tmImporting) return;
    releaseTemp();
    auto *imp = new TIndividualTempImport;
    if (TFamTree *tree = CurrentTree())
        imp->HASHself = RegisterImportRecord(tree->INDIviduals.IDhashTable, id, this);
    tempptr = imp;
    tempmode = tmImporting;
}

void TIndividual::PrepareForExport()
{
    if (tempmode == tmExporting) return;
    if (tempmode == tmProcessing) {
        tempmode = tmExporting; // the record stays
        return;
    }
    releaseTemp();
    tempptr = new TIndividualTempExport;
    tempmode = tmExporting;
}

void TIndividual::PrepareForProcessing()
{
    if (tempmode == tmExporting || tempmode == tmProcessing) return;
    releaseTemp();
    tempptr = new TIndividualTempExport;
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
    return tempmode == tmImporting ? static_cast<TIndividualTempImport *>(tempptr) : nullptr;
}

TIndividualTempExport *TIndividual::TempExport() const
{
    return tempmode == tmExporting ? static_cast<TIndividualTempExport *>(tempptr) : nullptr;
}

TIndividualTempExport *TIndividual::TempProcessing() const
{
    return IsProcessing() ? static_cast<TIndividualTempExport *>(tempptr) : nullptr;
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

void addNoteLine(TIndividual *indi, const QString &line)
{
    auto *note = new TNote;
    note->Text.append(line);
    indi->AddNote(note);
}

// Last name, ", ", first names without call-name marks.
QString plainName(const TIndividual *indi)
{
    return indi->GetLastName() + QStringLiteral(", ") + StripCallNameMarks(indi->GetFirstName());
}

// The family's child link of indi, made when the family did not name indi as a
// child. Its entry lies under a key no file can hold.
TFamilyChildXref *childLinkOf(TFamily *fam, TIndividual *indi)
{
    TFamilyXREF *x = fam->xrec;
    if (!x) return nullptr;
    if (x->HASHchildren)
        for (TFamilyChildXref *link : std::as_const(*x->HASHchildren))
            if (ResolvedRecord<TIndividual>(link->hashchild) == indi) return link;
    TFamTree *tree = CurrentTree();
    if (!tree || !tree->INDIviduals.IDhashTable) return nullptr;
    auto *link = new TFamilyChildXref;
    link->hashchild = RegisterImportRecord(
        tree->INDIviduals.IDhashTable,
        QByteArrayLiteral("@@UNREACHABLE") + QByteArray::number(quintptr(indi)), indi);
    if (!x->HASHchildren) x->HASHchildren = new QList<TFamilyChildXref *>;
    x->HASHchildren->append(link);
    return link;
}

void applyFamilyRelation(TIndividual *indi, TFamily *fam, const QString &relation)
{
    for (const TFamilyRelationWord &w : FamilyRelationWords) {
        if (relation != QLatin1String(w.text)) continue;
        if (TFamilyChildXref *link = childLinkOf(fam, indi)) {
            if (w.father) link->frel = w.relation;
            if (w.mother) link->mrel = w.relation;
        }
        return;
    }
    addNoteLine(indi,
                QStringLiteral("unknown relation: ") + relation + QStringLiteral(" to family "));
}

// R stood godparent at indi's christening: a witness event in R's own events.
void addGodparent(TIndividual *indi, TIndividual *godparent)
{
    TEvent *chr = indi->FindPrimary(evCHR);
    if (!chr) {
        chr = new TEvent;
        chr->code = evCHR;
        indi->AddEvent(chr);
    }
    auto *w = new TWitnessRecord;
    w->indi = godparent;
    w->code = wiGodParent;
    w->witnessedrec = indi;
    auto *we = new TEvent;
    we->code = evWITN;
    we->witnessed = chr;
    w->witnessevent = we;
    godparent->AddEvent(we);
    chr->AttendantsAlloc();
    chr->attendants->append(w);
}

void resolveAssociation(TIndividual *indi, const TAssoTemp &asso)
{
    const QString &t = asso.relation;
    if (auto *person = ResolvedRecord<TIndividual>(asso.HASHobject)) {
        if (t == QLatin1String("DISTINCT_FROM")) {
            indi->SetDistinctFrom(person);
            person->SetDistinctFrom(indi);
            return;
        }
        static const QStringList godparentWords = {
            QStringLiteral("GODFATHER"), QStringLiteral("PATE"), QStringLiteral("TAUFPATE"),
            QStringLiteral("TAUFPATIN")};
        if (godparentWords.contains(UpperCaseLatin1(t))) {
            addGodparent(indi, person);
            return;
        }
        addNoteLine(indi, QStringLiteral("unknown relation: ") + t + QStringLiteral(" to ") +
                              plainName(person));
    } else if (auto *fam = ResolvedRecord<TFamily>(asso.HASHobject)) {
        applyFamilyRelation(indi, fam, t);
    }
}

} // namespace

void TIndividual::XRef()
{
    RemoveDuplicateUserReferenceNumbers();
    TIndividualTempImport *imp = TempImport();
    if (!imp) return;

    if (TFamily *fam = ResolvedRecord<TFamily>(imp->HASHfirstparents))
        if (!ChildOfFamilies.contains(fam)) ChildOfFamilies.append(fam);
    imp->HASHfirstparents = nullptr;
    if (imp->HASHmoreparents) {
        for (const TStringHashTableEntry *e : std::as_const(*imp->HASHmoreparents))
            if (TFamily *fam = ResolvedRecord<TFamily>(e); fam && !ChildOfFamilies.contains(fam))
                ChildOfFamilies.append(fam);
        delete imp->HASHmoreparents;
        imp->HASHmoreparents = nullptr;
    }

    if (imp->HASHmarriages) {
        for (const TStringHashTableEntry *e : std::as_const(*imp->HASHmarriages)) {
            TFamily *fam = ResolvedRecord<TFamily>(e);
            if (!fam) continue;
            if (!FMarriages) FMarriages = new TFamilies;
            if (!FMarriages->contains(fam)) FMarriages->append(fam);
        }
        delete imp->HASHmarriages;
        imp->HASHmarriages = nullptr;
    }

    if (imp->Asso) {
        for (const TAssoTemp *asso : std::as_const(*imp->Asso))
            resolveAssociation(this, *asso);
        qDeleteAll(*imp->Asso);
        delete imp->Asso;
        imp->Asso = nullptr;
    }

    if (imp->HASHnotes) {
        for (const TStringHashTableEntry *e : std::as_const(*imp->HASHnotes))
            AddNote(ResolvedPointer<TNote>(e));
        delete imp->HASHnotes;
        imp->HASHnotes = nullptr;
    }
    if (imp->HASHmultimedias) {
        for (const TStringHashTableEntry *e : std::as_const(*imp->HASHmultimedias))
            AddMedium(ResolvedPointer<TMultimedia>(e));
        delete imp->HASHmultimedias;
        imp->HASHmultimedias = nullptr;
    }

    if (EventCount() > 0) {
        for (int i = EventCount() - 1; i >= 0; --i)
            if (TEvent *ev = Event(i); ev->Empty()) {
                RemoveEvent(ev);
                delete ev;
            }
        SortEventsByDate();
        Primarycheck();
    }

    delete imp;
    tempptr = nullptr; // the mode stays until FinishImport
}

void TIndividual::XREFpostfamily()
{
    for (TFamily *fam : std::as_const(ChildOfFamilies))
        if (fam->Children->IndexOf(this) < 0) fam->Children->Add(this, csUnknown, csUnknown);

    if (!FMarriages) return;
    for (qsizetype i = FMarriages->size() - 1; i >= 0; --i) {
        TFamily *fam = FMarriages->at(i);
        if (fam->Husband == this || fam->wife == this) continue;
        if (!fam->Husband)
            fam->Husband = this;
        else if (!fam->wife)
            fam->wife = this;
        else
            FMarriages->removeAt(i);
    }
    if (FMarriages->size() > 1) FMarriages->SortByDate();
}

// Living and the birth estimate

namespace
{

constexpr int kOpenMin = -9999;
constexpr int kOpenMax = 9999;

// Depth of the estimate's recursion through relatives.
int estimateDepth = 0;

// The year of the first date of the primary event of code, 0 when it has none.
int primaryYear(const TRecordWithEvents *rec, TEventCode code)
{
    const TEvent *ev = rec->FindPrimary(code);
    if (!ev || ev->FDate.year == 0) return 0;
    return ev->FDate.isbc ? -int(ev->FDate.year) : int(ev->FDate.year);
}

bool closed(int lo, int hi)
{
    return lo != kOpenMin && hi != kOpenMax;
}

} // namespace

bool TIndividual::living() const
{
    estimateDepth = 0;
    const int estimate = EstimateBirthYear(this);
    if (estimate == 0) return true;
    if (zolt::Clock::nowDateTime().date().year() - estimate > 110) return false;
    return !FindPrimary(evDEAT) && !FindPrimary(evBURI);
}

void TIndividual::EstimateBirthRange(const TIndividual *callfrom, int &min_year,
                                     int &max_year) const
{
    min_year = kOpenMin;
    max_year = kOpenMax;
    if (estimateDepth > 5) return;
    ++estimateDepth;
    struct Lower {
        ~Lower() { --estimateDepth; }
    } lower;

    for (TEventCode code : {evBIRT, evCHR})
        if (const int y = primaryYear(this, code)) {
            min_year = max_year = y;
            return;
        }
    int &lo = min_year;
    int &hi = max_year;
    if (const int y = primaryYear(this, evDEAT)) {
        hi = std::min(hi, y);
        lo = std::max(lo, y - 100);
    }
    for (int f = 0; f < MarriageCount(); ++f) {
        const TFamily *fam = GetMarriage(f);
        if (const int y = primaryYear(fam, evMARR)) {
            hi = std::min(hi, y - 16);
            lo = std::max(lo, y - 100);
        }
        const TIndividual *partner = fam->Husband == this ? fam->wife : fam->Husband;
        if (partner) {
            if (const int y = primaryYear(partner, evBIRT)) {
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
            if (!closed(cmin, cmax) || Fsex == sexunknown) continue;
            hi = std::min(hi, cmax - 15);
            lo = std::max(lo, cmin - (Fsex == male ? 60 : 50));
        }
    }
    if (lo >= hi) return;
    for (const TFamily *fam : ChildOfFamilies) {
        int pmin, pmax;
        if (fam->Husband && fam->Husband != callfrom) {
            fam->Husband->EstimateBirthRange(this, pmin, pmax);
            if (closed(pmin, pmax)) {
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

int TIndividual::EstimateBirthYear(const TIndividual *callfrom) const
{
    int lo, hi;
    EstimateBirthRange(callfrom, lo, hi);
    if (!closed(lo, hi)) return 0;
    return (lo + hi) / 2;
}
