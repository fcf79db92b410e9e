/*
 * Plans and carries out the merging of one person into another. BuildMergeTasks compares the two
 * and appends a line for each thing the kept person lacks; ExecuteMergeTasks then runs the lines
 * marked for execution, in list order, and deletes the merged person with the families that person
 * was a partner in. The order counts: the lines of a new marriage follow the line that creates it,
 * because the executor remembers the last family it made, and children find their family through
 * the partner. Lines hold plain pointers into the merged person's data, so they have to run before
 * the deletions.
 */
#include "people/MergeTasks.h"

#include "controls/MainWindow.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/Language.h"

#include <QSet>

namespace
{

// Kept value k against merged value m: 0 nothing to do, 2 add, 1 conflict.
int compareValues(const QString &k, const QString &m)
{
    // The comparison is exact. An empty k with m "Rome" gives 2, k "Rome" with an empty m gives 0,
    // and k "Rome" with m "rome" gives 1.
    if (k == m || m.isEmpty()) return 0;
    return k.isEmpty() ? 2 : 1;
}

// Dates are compared and carried as their GEDCOM text, which SetGEDstr reads back when a
// ttSetEventDate line runs.
QString dateText(const TEvent *ev)
{
    return QString::fromLatin1(ev->FDate.GetGEDstr());
}

// Event names sit in the language table from 9100 on, in the order of the event codes: code 5 is
// text 9105.
QString eventName(const TEvent *ev)
{
    return GetText(9100 + int(ev->code));
}

// Compares M with K and records the differences as lines, writing to nothing but the task list.
// The executor changes the records later.
class TPlanner
{
public:
    TPlanner(TMergeTasks &t, TIndividual *k, TIndividual *m) : tasks(t), K(k), M(m) {}

    void run()
    {
        identities();
        distinct();
        names();
        parents();
        for (int i = 0; i < M->EventCount(); ++i) matchEvent(M->Event(i), K);
        for (int i = 0; i < M->MarriageCount(); ++i) matchFamily(M->GetMarriage(i));
        notesMediaCits(M, K, false);
    }

private:
    // The reference points into the list's last element, so callers must fill in the fields before
    // they add another line.
    TTaskInfo &add(TTaskType typ, const QString &text)
    {
        TMergeTaskLine line;
        line.text = text;
        line.info.typ = typ;
        tasks.append(line);
        return tasks.last().info;
    }

    void identities()
    {
        for (int i = 0; i < M->UIDCount(); ++i) {
            if (K->HasUID(M->GetUID(i))) continue;
            // The firstname field doubles as the carrier of any single text value: here the UID in
            // hex, in the event lines the new date, place, agency, cause or type.
            add(ttAddIdentity, QStringLiteral("ID")).firstname = QString::fromLatin1(M->GetUIDHex(i));
        }
    }

    void distinct()
    {
        const TIndividuals *list = M->DistinctFrom();
        if (!list) return;
        for (TIndividual *p : *list) {
            // K can't be marked as distinct from itself, and M will be gone after the merge.
            if (p == K || p == M) continue;
            add(ttAddDistinctFrom, GetText(5088) + QLatin1Char(' ') + p->name()).obj = p;
        }
    }

    void names()
    {
        const QString kf = K->GetFirstName(), kl = K->GetLastName();
        for (int i = 0; i < M->NameCount(); ++i) {
            const TName *n = M->NameGet(i);
            QString f = n->Firstname(), l = n->Lastname();
            if (l == kl && f == kf) continue;
            // A part equal to K's own is blanked, so the line holds only what differs. With K
            // "Anna /Berg/" and M "Anna /Holm/", f becomes empty and l stays "Holm". nameFor
            // repeats this blanking to find the added name again, so the two must stay alike.
            if (f == kf) f.clear();
            if (l == kl) l.clear();
            bool known = false;
            for (int j = 0; j < K->NameCount() && !known; ++j)
                known = K->NameGet(j)->Firstname() == f && K->NameGet(j)->Lastname() == l;
            if (known) continue;
            TTaskInfo &t = add(ttAddName, GetText(4204) + QStringLiteral(": ") + f + QLatin1Char(' ') + l);
            t.firstname = f;
            t.lastname = l;
            t.namecode = n->code();
        }
    }

    void parents()
    {
        for (int i = 0; i < M->ChildOfFamilies.size(); ++i) {
            TFamily *fam = M->ChildOfFamilies.at(i);
            const int mi = fam->Children->IndexOf(M);
            // When the family's child list doesn't hold M, both relations fall back to csUnknown.
            const TChildRelation frel = mi >= 0 ? fam->Children->GetFRel(mi) : csUnknown;
            const TChildRelation mrel = mi >= 0 ? fam->Children->GetMRel(mi) : csUnknown;
            const int ki = fam->Children->IndexOf(K);
            // Nothing is planned only if K is already a child there with the same relation to both
            // parents. A difference in either one still gives a line.
            if (ki >= 0 && fam->Children->GetFRel(ki) == frel && fam->Children->GetMRel(ki) == mrel) continue;
            TTaskInfo &t = add(ttAddParents, GetText(4230) + QStringLiteral(": ") + fam->Names());
            t.obj = fam;
            t.frel = frel;
            t.mrel = mrel;
        }
    }

    // The notes, media and citations of from planned for to; prefixed lines of the
    // "NewMarriage" kinds when newMarriage.
    void notesMediaCits(TRecordWithMMandNotesAndSources *from, TRecordWithMMandNotesAndSources *to,
                        bool newMarriage)
    {
        // For a new marriage the target doesn't exist yet, so to is null. Testing newMarriage
        // first keeps the duplicate checks below from touching it, and addto stays null until the
        // executor puts its own new family in its place.
        const QString prefix = newMarriage ? QStringLiteral("-  ") : QString();
        for (int i = 0; i < from->NotesCount(); ++i) {
            TNote *n = from->Note(i);
            if (!newMarriage && (to->HasNote(n) || to->HasIdenticalNote(n))) continue;
            TTaskInfo &t = add(newMarriage ? ttAddNewMarriageNote : ttAddNote,
                               prefix + GetText(4270) + QStringLiteral(": \"") + n->shorttext() +
                                   QStringLiteral("...\""));
            t.obj = n;
            t.addto = to;
        }
        for (int i = 0; i < from->MediaCount(); ++i) {
            TMultimedia *m = from->Medium(i);
            if (!newMarriage && (to->HasMedium(m) || hasSameFile(to, m))) continue;
            TTaskInfo &t = add(newMarriage ? ttAddNewMarriageMedium : ttAddMedium, prefix + GetText(4280));
            t.obj = m;
            t.addto = to;
        }
        // Citations aren't compared with those of the target: each one becomes a line of its own.
        for (int i = 0; i < from->SourceCitsCount(); ++i) {
            TTaskInfo &t = add(newMarriage ? ttAddNewMarriageSourceCit : ttAddSourceCit, prefix + GetText(5171));
            t.obj = from->SourceCit(i);
            t.addto = to;
        }
    }

    // Two different media records count as the same medium when they name the same file.
    static bool hasSameFile(const TRecordWithMMandNotesAndSources *rec, const TMultimedia *m)
    {
        for (int i = 0; i < rec->MediaCount(); ++i)
            if (rec->Medium(i)->filename == m->filename) return true;
        return false;
    }

    // Looks in R for the first event with E's code that contradicts E in nothing, and plans only
    // the values it lacks. If K's birth has a date but no place, and M's has place "Rome" but no
    // date, the date compares as 0 and the place as 2, which gives a single ttSetEventPlace line.
    // Two different dates compare as 1, and without another fitting event E is planned as an
    // additional event.
    void matchEvent(TEvent *E, TRecordWithEvents *R)
    {
        const bool person = R == K;
        for (int i = 0; i < R->EventCount(); ++i) {
            TEvent *ev = R->Event(i);
            if (ev->code != E->code) continue;
            const int date = compareValues(dateText(ev), dateText(E));
            const int place = compareValues(ev->place.name, E->place.name);
            const int agency = compareValues(ev->Agency(), E->Agency());
            const int type = compareValues(ev->eventtype, E->eventtype);
            const int cause = compareValues(ev->Cause(), E->Cause());
            bool conflict = date == 1 || place == 1 || agency == 1 || type == 1 || cause == 1;
            // Witness events that belong to different witnessed events are never joined, even when
            // all their texts agree.
            if (E->code == evWITN && ev->witnessed() != E->witnessed()) conflict = true;
            if (conflict) continue;
            const QString name = eventName(ev) + QLatin1Char(' ');
            // Acts only on the result 2, where the kept event has no value, so a line never
            // overwrites something K already had when the list was built.
            auto set = [&](int cmp, TTaskType typ, const QString &text, const QString &value) {
                if (cmp != 2) return;
                TTaskInfo &t = add(typ, text);
                t.obj = ev;
                t.firstname = value;
            };
            set(date, ttSetEventDate, name + GetText(5410), dateText(E));
            set(place, ttSetEventPlace, name + GetText(5101), E->place.name);
            set(agency, ttSetEventAgency, name + GetText(5420), E->Agency());
            set(cause, ttSetEventCause, name + GetText(5430), E->Cause());
            set(type, ttSetEventType, name + ev->eventtype, E->eventtype);
            notesMediaCits(E, ev, false);
            return;
        }
        if (person) {
            add(ttAddEvent, E->Description()).obj = E;
        } else {
            // A family event must name its family in addto. A personal event needs no target,
            // since ttAddEvent goes to the kept person.
            TTaskInfo &t = add(ttAddMarriageEvent, GetText(4260) + QStringLiteral(": ") + E->Description());
            t.obj = E;
            t.addto = R;
        }
    }

    void addChild(TFamily *F, int index, TIndividual *partner)
    {
        TIndividual *child = F->Children->GetIndi(index);
        if (!child) return;
        TTaskInfo &t = add(ttAddChild, GetText(4250) + QStringLiteral(": ") + child->name());
        t.child = child;
        // Without a partner obj stays unset. The executor then looks for a family of K that has no
        // partner either.
        if (partner) t.obj = partner;
        t.frel = F->Children->GetFRel(index);
        t.mrel = F->Children->GetMRel(index);
    }

    void matchFamily(TFamily *F)
    {
        if (F->Husband != M && F->wife != M) return;
        TIndividual *P = F->Husband == M ? F->wife : F->Husband;
        // A family without a partner yields no marriage line, only its children. The executor
        // finds or creates a family for them.
        if (!P) {
            for (int c = 0; c < F->Children->count(); ++c) addChild(F, c, nullptr);
            return;
        }
        TFamily *match = nullptr;
        for (int i = 0; i < K->MarriageCount() && !match; ++i) {
            TFamily *kf = K->GetMarriage(i);
            if (kf->Husband != P && kf->wife != P) continue;
            // Decides whether a family K has with the same partner stands for F. An unknown status
            // in F fits any family; an unknown status in K's family fits too and takes over F's
            // through a line. Two known but different statuses don't fit, so F may end up as a
            // further marriage with the same partner.
            if (F->MarriageStatus == msUnknown || F->MarriageStatus == kf->MarriageStatus) {
                match = kf;
            } else if (kf->MarriageStatus == msUnknown) {
                match = kf;
                TTaskInfo &t = add(ttSetMarriageStatus, GetText(5047));
                t.obj = P;
                t.mstat = F->MarriageStatus;
            }
        }
        if (match) {
            for (int i = 0; i < F->EventCount(); ++i) matchEvent(F->Event(i), match);
            notesMediaCits(F, match, false);
            for (int c = 0; c < F->Children->count(); ++c)
                if (match->Children->IndexOf(F->Children->GetIndi(c)) < 0) addChild(F, c, P);
            return;
        }
        // This line comes first and its events, notes, media and citations follow without a gap.
        // SetMergeTaskChecked relies on that block, and the executor needs the family to exist
        // before they run.
        TTaskInfo &t = add(ttAddMarriage, GetText(4240) + QStringLiteral(": ") + P->name());
        t.obj = P;
        t.mstat = F->MarriageStatus;
        for (int i = 0; i < F->EventCount(); ++i) {
            TEvent *E = F->Event(i);
            add(ttAddNewMarriageEvent, QStringLiteral("-  ") + GetText(4260) + QStringLiteral(": ") + E->Description())
                .obj = E;
        }
        notesMediaCits(F, nullptr, true);
        for (int c = 0; c < F->Children->count(); ++c) addChild(F, c, P);
    }

    // The caller's list; lines are appended and what it already holds stays.
    TMergeTasks &tasks;
    TIndividual *K;
    TIndividual *M;
};

// Null has two meanings: the family has no other partner, or indi is not a partner in it at all.
TIndividual *partnerIn(const TFamily *fam, const TIndividual *indi)
{
    if (fam->Husband == indi) return fam->wife;
    if (fam->wife == indi) return fam->Husband;
    return nullptr;
}

// Runs single lines against K. One instance must serve the whole list, because newMarriage carries
// the created family from its ttAddMarriage line to the lines that depend on it.
class TExecutor
{
public:
    TExecutor(TIndividual *k) : K(k) {}

    void run(const TTaskInfo &t)
    {
        switch (t.typ) {
        case ttAddIdentity: K->AddUIDHex(t.firstname.toLatin1()); break;
        case ttAddDistinctFrom:
            if (TIndividual *p = t.as<TIndividual>()) {
                // The mark is set on both persons, so that it can be found from either side.
                K->SetDistinctFrom(p);
                p->SetDistinctFrom(K);
            }
            break;
        case ttAddName: addName(t); break;
        case ttAddParents:
            if (TFamily *fam = t.as<TFamily>()) {
                // The link is kept on both sides, in K's parent families and in the family's child
                // list, and the two must be set together.
                K->LinkParentFamily(fam);
                fam->Children->Add(K, t.frel, t.mrel);
                K->Touch();
            }
            break;
        case ttSetMarriageStatus:
            for (int i = 0; i < K->MarriageCount(); ++i)
                if (TFamily *fam = K->GetMarriage(i); partnerIn(fam, K) == t.as<TIndividual>()) {
                    fam->MarriageStatus = t.mstat;
                    fam->Touch();
                }
            break;
        case ttAddMarriage: addMarriage(t); break;
        case ttAddChild: addChild(t); break;
        case ttSetEventDate:
            if (TEvent *ev = t.as<TEvent>()) ev->FDate.SetGEDstr(t.firstname.toLatin1());
            break;
        case ttSetEventPlace:
            if (TEvent *ev = t.as<TEvent>()) ev->place.name = t.firstname;
            break;
        case ttSetEventAgency:
            if (TEvent *ev = t.as<TEvent>()) ev->SetAgency(t.firstname);
            break;
        case ttSetEventCause:
            if (TEvent *ev = t.as<TEvent>()) ev->SetCause(t.firstname);
            break;
        case ttSetEventType:
            if (TEvent *ev = t.as<TEvent>()) ev->eventtype = t.firstname;
            break;
        case ttAddEvent: copyEvent(t.as<TEvent>(), K); break;
        case ttAddMarriageEvent:
            // addto is a general record pointer; if it isn't a family the cast gives null and the
            // line does nothing.
            if (auto *fam = dynamic_cast<TFamily *>(t.addto)) copyEvent(t.as<TEvent>(), fam);
            break;
        case ttAddNewMarriageEvent:
            if (newMarriage) copyEvent(t.as<TEvent>(), newMarriage);
            break;
        case ttAddNote:
        case ttAddNewMarriageNote:
            // Notes and media are linked as the records they are, while citations are cloned first
            // so that M's and K's records don't share one.
            if (TRecordWithMMandNotesAndSources *to = target(t)) to->AddNote(t.as<TNote>());
            break;
        case ttAddMedium:
        case ttAddNewMarriageMedium:
            if (TRecordWithMMandNotesAndSources *to = target(t)) to->AddMedium(t.as<TMultimedia>());
            break;
        case ttAddSourceCit:
        case ttAddNewMarriageSourceCit:
            if (TRecordWithMMandNotesAndSources *to = target(t); to && t.as<TSourceCit>())
                to->AddSourceCit(cloneCitation(t.as<TSourceCit>()));
            break;
        }
        // The two excepted kinds don't touch K here, but ExecuteMergeTasks touches it once at the
        // end in any case.
        if (t.typ != ttAddIdentity && t.typ != ttAddDistinctFrom) K->Touch();
    }

private:
    TRecordWithMMandNotesAndSources *target(const TTaskInfo &t) const
    {
        return IsNewMarriageTask(t.typ) ? newMarriage : t.addto;
    }

    // A copy of the citation that also keeps its notes and media, which the
    // citation's own copy leaves behind.
    static TSourceCit *cloneCitation(const TSourceCit *cit)
    {
        TSourceCit *c = cit->Clone();
        for (int i = 0; i < cit->NotesCount(); ++i) c->AddNote(cit->Note(i));
        for (int i = 0; i < cit->MediaCount(); ++i) c->AddMedium(cit->Medium(i));
        return c;
    }

    void addName(const TTaskInfo &t)
    {
        const QString &f = t.firstname, &l = t.lastname;
        // A blank part of K's name is filled in before another name is added. With K "Anna"
        // without a surname and a line for "Holm" alone, K becomes "Anna /Holm/". K is read at
        // this moment, so an earlier line may already have filled the gap, and the next name is
        // then added as a further one.
        const bool noLast = K->GetLastName().isEmpty(), noFirst = K->GetFirstName().isEmpty();
        if (f.isEmpty() && !l.isEmpty() && noLast) {
            K->SetLastName(l);
        } else if (l.isEmpty() && !f.isEmpty() && noFirst) {
            K->SetFirstName(f);
        } else if (noLast && noFirst) {
            K->SetLastName(l);
            K->SetFirstName(f);
        } else {
            // The slashes enclose the surname as GEDCOM writes it: an empty f with l "Holm" gives
            // "/Holm/".
            K->NameAdd(namWrittenVersion, f + QLatin1Char('/') + l + QLatin1Char('/'));
        }
    }

    void addMarriage(const TTaskInfo &t)
    {
        TIndividual *P = t.as<TIndividual>();
        auto *fam = new TFamily(K->Tree());
        fam->MarriageStatus = t.mstat;
        // K's own sex decides the side: "M" makes K the husband, and anything other than "-" the
        // wife. With "-" the partner decides: K is the husband if P is "F", otherwise the wife.
        const QString ks = K->sex();
        bool keepIsHusband;
        if (ks == QLatin1String("M"))
            keepIsHusband = true;
        else if (ks != QLatin1String("-"))
            keepIsHusband = false;
        else if (P)
            keepIsHusband = P->sex() == QLatin1String("F");
        else
            keepIsHusband = false;
        (keepIsHusband ? fam->Husband : fam->wife) = K;
        (keepIsHusband ? fam->wife : fam->Husband) = P;
        K->AddMarriage(fam);
        if (P) P->AddMarriage(fam);
        fam->Touch();
        // Later lines of this marriage are added to this family until another ttAddMarriage
        // replaces it.
        newMarriage = fam;
    }

    void addChild(const TTaskInfo &t)
    {
        TIndividual *child = t.child;
        TIndividual *P = t.as<TIndividual>();
        // A person is never made its own child.
        if (!child || child == K) return;
        bool added = false;
        for (int i = 0; i < K->MarriageCount(); ++i) {
            TFamily *fam = K->GetMarriage(i);
            // With P null this matches the families in which K has no partner, so a second such
            // child joins the family created for the first.
            if (partnerIn(fam, K) != P) continue;
            fam->Children->Add(child, t.frel, t.mrel);
            child->LinkParentFamily(fam);
            child->Touch();
            added = true;
        }
        // A child with a known partner is left out when K has no family with that partner, for
        // example because the marriage line was unticked. Only a child without a partner gets a
        // new family here.
        if (added || P) return;
        auto *fam = new TFamily(K->Tree());
        (K->sex() == QLatin1String("F") ? fam->wife : fam->Husband) = K;
        K->AddMarriage(fam);
        fam->Children->Add(child, t.frel, t.mrel);
        child->LinkParentFamily(fam);
        fam->Touch();
    }

    // Builds a new event for owner from E's values and moves E's attendees over to it. E therefore
    // loses its attendees, while its other content stays in place.
    void copyEvent(TEvent *E, TRecordWithEvents *owner)
    {
        if (!E || !owner) return;
        auto *ev = new TEvent(owner->Tree());
        ev->code = E->code;
        ev->FDate.SetGEDstr(E->FDate.GetGEDstr());
        ev->place = E->place;
        ev->eventtype = E->eventtype;
        ev->SetCause(E->Cause());
        ev->SetAgency(E->Agency());
        // What else the event holds goes along too, so that nothing of it is lost.
        ev->SetDetail(E->detail());
        ev->SetTemple(E->temple());
        ev->restriction = E->restriction;
        ev->happened = E->happened;
        // Ages and the address are separate objects, so each is duplicated rather than shared
        // between the two events.
        if (E->Age()) ev->SetAge(new TAge(*E->Age()));
        if (E->HusbAge()) ev->SetHusbAge(new TAge(*E->HusbAge()));
        if (E->WifeAge()) ev->SetWifeAge(new TAge(*E->WifeAge()));
        if (E->address()) ev->SetAddress(new TAddress(*E->address()));
        owner->AddEvent(ev);
        if (E->code == evWITN && E->witnessed()) {
            ev->SetWitnessed(E->witnessed());
            if (TWitnessRecord *w = E->FindWitnessRec()) {
                // K gets a witness record of its own in the witnessed event's attendant list, tied
                // to the new event and otherwise filled from the record found for E.
                auto *nw = new TWitnessRecord;
                nw->indi = K;
                nw->witnessevent = ev;
                nw->witnessedrec = w->witnessedrec;
                nw->code = w->code;
                nw->witnesstype = w->witnesstype;
                E->witnessed()->AttendantsAlloc().append(nw);
            }
        }
        // The attendees of E now attend the new event.
        if (E->attendants()) {
            // Taking the records out one by one empties E's list, so each record sits in one list
            // only. Both directions are then redirected: the record to owner, and the attendee's
            // own event to ev.
            while (!E->attendants()->isEmpty()) {
                TWitnessRecord *w = E->attendants()->takeFirst();
                w->witnessedrec = owner;
                if (w->witnessevent) w->witnessevent->SetWitnessed(ev);
                ev->AttendantsAlloc().append(w);
            }
        }
        for (int i = 0; i < E->NotesCount(); ++i) ev->AddNote(E->Note(i));
        for (int i = 0; i < E->MediaCount(); ++i) ev->AddMedium(E->Medium(i));
        for (int i = E->SourceCitsCount() - 1; i >= 0; --i) ev->AddSourceCit(cloneCitation(E->SourceCit(i)));
        ev->Touch();
    }

    TIndividual *K;
    TFamily *newMarriage = nullptr;
};

// A record linked in several places is appended several times; the caller sorts out the repeats.
void collectNotesMedia(const TRecordWithMMandNotesAndSources *rec, QList<TNote *> &notes,
                       QList<TMultimedia *> &media)
{
    for (int i = 0; i < rec->NotesCount(); ++i) notes.append(rec->Note(i));
    for (int i = 0; i < rec->MediaCount(); ++i) media.append(rec->Medium(i));
}

void collectWithEvents(const TRecordWithEvents *rec, QList<TNote *> &notes, QList<TMultimedia *> &media)
{
    collectNotesMedia(rec, notes, media);
    for (int i = 0; i < rec->EventCount(); ++i) collectNotesMedia(rec->Event(i), notes, media);
}

// The name of K that stands for M's name n after the merge: one with the same
// parts, else one with the parts K's names did not have already; none when the
// name was left out.
TName *nameFor(TIndividual *K, const TName *n)
{
    auto find = [K](const QString &f, const QString &l) -> TName * {
        for (int i = 0; i < K->NameCount(); ++i)
            if (TName *kn = K->NameGet(i); kn->Firstname() == f && kn->Lastname() == l) return kn;
        return nullptr;
    };
    if (TName *kn = find(n->Firstname(), n->Lastname())) return kn;
    // The name may have been added with only its differing parts, so the second search blanks the
    // parts just as TPlanner::names does. When the name filled a gap in K's own name instead, the
    // first search has already found it in full.
    QString f = n->Firstname(), l = n->Lastname();
    if (f == K->GetFirstName()) f.clear();
    if (l == K->GetLastName()) l.clear();
    return find(f, l);
}

// The notes and citations of M's names go to the names of K that stand for them.
void keepNameExtras(TIndividual *K, TIndividual *M)
{
    for (int i = 0; i < M->NameCount(); ++i) {
        TName *n = M->NameGet(i);
        if (!n->HasNotes() && !n->HasSources()) continue;
        TName *target = nameFor(K, n);
        if (!target) continue;
        for (TNote *note : std::as_const(n->Notes())) target->AddNote(note);
        for (TSourceCit *cit : std::as_const(n->SourceCits())) {
            TSourceCit *c = cit->Clone();
            for (int k = 0; k < cit->NotesCount(); ++k) c->AddNote(cit->Note(k));
            for (int k = 0; k < cit->MediaCount(); ++k) c->AddMedium(cit->Medium(k));
            target->AddSourceCit(c);
        }
    }
}

bool descends(const TIndividual *a, const TIndividual *b)
{
    // Bounded like every walk over ancestors; deep enough for any real tree.
    return a->IsDescendentOf(b, 1000);
}

} // namespace

// Children are not among these kinds, since they find their family through the partner and not
// through the executor's newMarriage.
bool IsNewMarriageTask(TTaskType typ)
{
    return typ == ttAddNewMarriageEvent || typ == ttAddNewMarriageNote || typ == ttAddNewMarriageMedium ||
           typ == ttAddNewMarriageSourceCit;
}

// The checks run from cheap to costly, with null first because the rest reads both persons.
// Descendant means that merge descends from keep, Ancestor that keep descends from merge: a
// grandfather kept over his grandson gives Descendant. Joining such a pair would make a person
// their own ancestor.
TMergeRefusal MergeRefusal(const TIndividual *keep, const TIndividual *merge)
{
    if (!keep || !merge) return TMergeRefusal::Missing;
    if (keep == merge) return TMergeRefusal::Same;
    for (int i = 0; i < keep->MarriageCount(); ++i)
        if (partnerIn(keep->GetMarriage(i), keep) == merge) return TMergeRefusal::Partners;
    if (descends(merge, keep)) return TMergeRefusal::Descendant;
    if (descends(keep, merge)) return TMergeRefusal::Ancestor;
    return TMergeRefusal::None;
}

// On a refusal the list is left as it was and false is returned.
bool BuildMergeTasks(TMergeTasks &tasks, TIndividual *keep, TIndividual *merge)
{
    if (MergeRefusal(keep, merge) != TMergeRefusal::None) return false;
    TPlanner(tasks, keep, merge).run();
    return true;
}

TMergeNotify DefaultMergeNotify()
{
    // The main window is looked up at each call, so a merge also works when there is none.
    return {[](TIndividual *p) {
                if (MainWindow()) MainWindow()->BeforeIndiDelete(p);
            },
            [] {
                if (MainWindow()) MainWindow()->AfterIndiDelete();
            }};
}

// Only missing or identical persons are turned away here. Partners and descent are checked in
// BuildMergeTasks, so the tasks must have been built for this same pair.
void ExecuteMergeTasks(TMergeTasks &tasks, TIndividual *keep, TIndividual *merge, const TMergeNotify &notify)
{
    if (!keep || !merge || keep == merge) return;
    // Called while the person and all their links are still intact.
    if (notify.before) notify.before(merge);
    TExecutor exec(keep);
    for (const TMergeTaskLine &line : std::as_const(tasks))
        if (line.info.execute) exec.run(line.info);

    // Has to follow the lines, which create the names that receive the extras, and precede the
    // deletion of merge, which holds the originals.
    keepNameExtras(keep, merge);
    // Tasks the automatic checks raised for the merged person now concern the kept one.
    if (TFamTree *tree = merge->Tree())
        for (TTask *t : std::as_const(tree->TASKs))
            if (t->autocheckrec == merge) t->autocheckrec = keep;

    // Gathered now, because merge and its families can't be asked any more once they are deleted.
    // Whether a record is still in use can only be told afterwards.
    QList<TNote *> notes;
    QList<TMultimedia *> media;
    collectWithEvents(merge, notes, media);
    for (int i = 0; i < merge->MarriageCount(); ++i) collectWithEvents(merge->GetMarriage(i), notes, media);

    // The partnerships first, last first, then the person.
    QList<TFamily *> own;
    // The families are copied into a list of their own first, so that deleting them doesn't
    // disturb a walk over merge's marriages.
    for (int i = 0; i < merge->MarriageCount(); ++i)
        if (TFamily *fam = merge->GetMarriage(i); fam->Husband == merge || fam->wife == merge) own.append(fam);
    for (qsizetype i = own.size() - 1; i >= 0; --i) {
        delete own.at(i); // leaves its partners and children
    }
    delete merge;

    TFamTree *tree = keep->Tree();
    QSet<TNote *> seenNotes;
    for (TNote *n : std::as_const(notes)) {
        // The same note can be listed more than once; without the set, a repeat would read a note
        // that has just been deleted.
        if (seenNotes.contains(n)) continue;
        seenNotes.insert(n);
        // Only notes without remaining users go. An unticked line may still point to a deleted
        // note, so the list must not be run a second time.
        if (n->data.usage <= 0 && (!tree || tree->Notes.contains(n))) delete n;
    }
    QSet<TMultimedia *> seenMedia;
    for (TMultimedia *m : std::as_const(media)) {
        if (seenMedia.contains(m)) continue;
        seenMedia.insert(m);
        if (m->usage <= 0 && (!tree || tree->Multimedias.contains(m))) delete m;
    }
    keep->Touch();
    // Comes last, when the records are in their final state.
    if (notify.after) notify.after();
}

void SetMergeTaskChecked(TMergeTasks &tasks, int index, bool checked)
{
    // An index outside the list is ignored.
    if (index < 0 || index >= tasks.size()) return;
    tasks[index].info.execute = checked;
    // Ticking a marriage again doesn't tick its dependent lines; they stay as they are.
    if (checked || tasks[index].info.typ != ttAddMarriage) return;
    // With a marriage at 4, its event at 5, its note at 6 and a child at 7, unticking 4 also
    // unticks 5 and 6 and stops at 7. Left ticked, 5 and 6 would go to the family of an earlier
    // ttAddMarriage if one had run.
    for (int i = index + 1; i < tasks.size() && IsNewMarriageTask(tasks[i].info.typ); ++i)
        tasks[i].info.execute = false;
}
