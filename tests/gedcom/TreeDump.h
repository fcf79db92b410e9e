/*
 * Flattens a family tree into a list of indented strings, so that a test can compare two trees by
 * comparing two lists. Construction gives the records of seven lists a label such as I3 or F1,
 * kept in a hash by address; lines() then walks the tree and has small helpers append to one
 * shared list. A helper writes its line at the level it is given and puts what hangs on it one
 * level deeper. Labels are fixed at construction, so the tree must be complete before that and
 * must outlive the dump.
 */
#pragma once

// A tree as lines of text that do not depend on the file's ids: records are named
// by their kind and position in their list, links by the position of the record
// they point to. Two trees hold the same records with the same links exactly when
// their dumps are equal.

#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"

#include <QHash>

#include <algorithm>
#include <QStringList>

namespace zolt::test
{

class TreeDump
{
public:
    // Labels are made before the first line is written, because links point forward as well: a
    // person names families that are dumped after it. Tasks get no label, as no helper asks for
    // one.
    explicit TreeDump(const TFamTree &t) : tree(t)
    {
        index(tree.INDIviduals, u"I"_qs);
        index(tree.FAMilies, u"F"_qs);
        index(tree.SOURces, u"S"_qs);
        index(tree.REPOsitories, u"R"_qs);
        index(tree.Notes, u"N"_qs);
        index(tree.Multimedias, u"O"_qs);
        index(tree.Locations, u"L"_qs);
    }

    // Starts by clearing the shared list, so a second call on an unchanged tree returns the same
    // lines instead of doubling them.
    QStringList lines()
    {
        out.clear();
        for (TIndividual *p : tree.INDIviduals)
            person(p);
        for (TFamily *f : tree.FAMilies)
            family(f);
        for (TNote *n : tree.Notes)
            add(0, ref(n) + u" NOTE "_qs + n->Text.join(u'\n') +
                       (n->data.restriction != resNone ? u" restricted"_qs : QString()));
        for (TMultimedia *m : tree.Multimedias)
            add(0, ref(m) + u" OBJE "_qs + m->filename + u'|' + m->format + u'|' + m->title);
        for (TSource *s : tree.SOURces)
            source(s);
        for (TRepository *r : tree.REPOsitories) {
            add(0, ref(r) + u" REPO "_qs + r->name);
            address(1, r->address);
            notes(1, r);
        }
        for (TLocation *l : tree.Locations) {
            add(0, ref(l) + u" PLACE "_qs + l->name + u'|' + l->zipcode + u'|' +
                       coordinate(l->latitude) + u'|' + coordinate(l->longitude));
            citations(1, l);
            notes(1, l);
            media(1, l);
        }
        for (TTask *t : tree.TASKs) {
            // arg() binds to the literal alone, not to the joined string, so a "%1" inside a title
            // or description stays as it is.
            add(0, u"TASK "_qs + t->title + u'|' + t->Description.join(u'\n') +
                       QStringLiteral("|prio %1|progress %2").arg(t->priority).arg(t->progress) +
                       u'|' + ref(t->Repository));
            notes(1, t);
        }
        return out;
    }

private:
    // Positions count from 1: the third person becomes "I3". The key is the address as const void
    // *, so ref() must be given a pointer of the type the list holds; a pointer to a base class
    // could have another address.
    template <class L> void index(const L &list, QStringView prefix)
    {
        for (int i = 0; i < list.Count(); ++i)
            ids.insert(list.at(i), prefix.toString() + QString::number(i + 1));
    }
    // Tells two cases apart: "-" is a link that is not set, "?" a link to a record that was in
    // none of the lists when the labels were made.
    QString ref(const void *record) const
    {
        return record ? ids.value(record, u"?"_qs) : u"-"_qs;
    }
    void add(int level, const QString &text) { out << QString(level * 2, u' ') + text; }

    // Nine significant digits are enough to keep two different floats different as text. An unset
    // coordinate is empty and so does not look like 0.
    static QString coordinate(float v)
    {
        return v == TLocation::NotSet ? QString() : QString::number(double(v), 'g', 9);
    }

    // Empty numbers give no line, so a record without them adds nothing to the dump. User
    // references and UIDs keep the order in which the record holds them.
    void numbers(int level, const TRecord *r)
    {
        if (!r->AutomatedRecordID().isEmpty()) add(level, u"RIN "_qs + r->AutomatedRecordID());
        if (!r->RecordFileNumber().isEmpty()) add(level, u"RFN "_qs + r->RecordFileNumber());
        if (!r->AncestralFileNumber().isEmpty()) add(level, u"AFN "_qs + r->AncestralFileNumber());
        for (int i = 0; i < r->GetUserReferenceCount(); ++i)
            add(level, u"REFN "_qs + r->UserReferenceNumber(i) + u'|' + r->UserReferenceType(i));
        for (int i = 0; i < r->UIDCount(); ++i)
            add(level, u"UID "_qs + QString::fromLatin1(r->GetUIDHex(i)));
    }
    void notes(int level, const TRecordWithNotes *r)
    {
        for (int i = 0; i < r->NotesCount(); ++i)
            add(level, u"NOTE "_qs + ref(r->Note(i)));
    }
    void media(int level, const TRecordWithMMandNotes *r)
    {
        for (int i = 0; i < r->MediaCount(); ++i)
            add(level, u"OBJE "_qs + ref(r->Medium(i)));
    }
    // Joined text lines stay inside one list entry, so an entry can contain line breaks. The
    // numbers, notes and media of the citation itself follow one level deeper, apart from those of
    // the record that cites.
    void citation(int level, TSourceCit *c)
    {
        add(level, u"SOUR "_qs + ref(c->source()) + u'|' + c->page +
                       QStringLiteral("|q%1|").arg(c->Quality) + c->Text.join(u'\n') + u'|' +
                       QString::fromLatin1(c->recordingdate().GetGEDstr()) + u'|' + c->link());
        numbers(level + 1, c);
        notes(level + 1, c);
        media(level + 1, c);
    }
    void citations(int level, const TRecordWithMMandNotesAndSources *r)
    {
        for (int i = 0; i < r->SourceCitsCount(); ++i)
            citation(level, r->SourceCit(i));
    }
    // A null address and one with five empty lists both give no line, so trees that differ only in
    // that compare as equal. A list holding one empty string is not empty and still gives "ADDR
    // ||||".
    void address(int level, const TAddress *a)
    {
        // An address without a line holds nothing.
        if (!a || (a->postal.isEmpty() && a->phones.isEmpty() && a->eMail.isEmpty() &&
                   a->fax.isEmpty() && a->WebURL.isEmpty()))
            return;
        add(level, u"ADDR "_qs + a->postal.join(u'\n') + u'|' + a->phones.join(u',') + u'|' +
                       a->eMail.join(u',') + u'|' + a->fax.join(u',') + u'|' +
                       a->WebURL.join(u','));
    }
    static QString age(const TAge *a)
    {
        return a ? QString::fromLatin1(a->GetGEDstr()) : QString();
    }
    // The date, place name, ages and further fields always fill a slot between bars, even when
    // empty, so a value that moves from one field to another changes the line.
    void event(int level, TEvent *e)
    {
        add(level, QStringLiteral("EVENT %1 ").arg(int(e->code)) + e->eventtype + u'|' +
                       QString::fromLatin1(e->FDate.GetGEDstr()) + u'|' + e->place.name + u'|' +
                       e->Cause() + u'|' + e->Agency() + u'|' + age(e->Age()) + u'|' +
                       age(e->HusbAge()) + u'|' + age(e->WifeAge()) + u'|' +
                       QString::fromLatin1(e->temple()) +
                       (e->isprimary ? u"|primary"_qs : QString()) + u'|' + e->detail());
        numbers(level + 1, e);
        address(level + 1, e->address());
        if (e->attendants())
            for (TWitnessRecord *w : *e->attendants())
                add(level + 1, QStringLiteral("WITNESS %1 ").arg(int(w->code)) + ref(w->indi));
        citations(level + 1, e);
        notes(level + 1, e);
        media(level + 1, e);
    }
    // Calls itself for romanized and phonetic variants, one level deeper and with ROMN or FONE in
    // place of NAME. It ends at names that have no variants of their own.
    void name(int level, const QString &tag, TName *n)
    {
        add(level, tag + QStringLiteral(" %1 %2 ").arg(int(n->code())).arg(int(n->CulturalOrder())) +
                       n->Firstname() + u'|' + n->Lastname() + u'|' + n->NamePrefix() + u'|' +
                       n->SurnamePrefix() + u'|' + n->NameSuffix());
        if (n->HasRomanized())
            for (TName *r : n->Romanized())
                name(level + 1, u"ROMN"_qs, r);
        if (n->HasPhonetic())
            for (TName *r : n->Phonetic())
                name(level + 1, u"FONE"_qs, r);
        for (int i = 0; i < n->NoteCount(); ++i)
            add(level + 1, u"NOTE "_qs + ref(n->Notes().at(i)));
        for (int i = 0; i < n->SourceCitsCount(); ++i)
            citation(level + 1, n->SourceCits().at(i));
    }
    // The events of a record as a set: the order of events whose dates do not
    // compare depends on the order they were entered in.
    void events(TRecordWithEvents *r, bool skipWitness)
    {
        QList<QStringList> blocks;
        for (TEvent *e : r->Events()) {
            // A person's own evWITN events are left out; witnesses show up as WITNESS lines under
            // the event that lists them as attendants.
            if (skipWitness && e->code == evWITN) continue;
            QStringList saved;
            // event() can only append to out, so out is exchanged for an empty list while it runs.
            // The second swap puts the earlier lines back and leaves this event's lines in saved.
            std::swap(saved, out);
            event(1, e);
            std::swap(saved, out);
            blocks << saved;
        }
        // Whole blocks are sorted, so the nested lines stay with their event. Two equal events
        // remain two blocks, and a lost duplicate is still noticed.
        std::sort(blocks.begin(), blocks.end());
        for (const QStringList &b : std::as_const(blocks))
            out << b;
    }
    void person(TIndividual *p)
    {
        add(0,
            ref(p) + u" INDI "_qs + p->sex() + QStringLiteral(" resn %1").arg(int(p->restriction)));
        numbers(1, p);
        for (TName *n : p->FNames)
            name(1, u"NAME"_qs, n);
        // The parent relations are read with the same index as the family, so they belong to the
        // family on this line. Unlike events, families are not sorted: their order is part of the
        // comparison.
        for (int i = 0; i < p->ChildOfFamilies.Count(); ++i)
            add(1, u"FAMC "_qs + ref(p->ChildOfFamilies.at(i)) +
                       QStringLiteral(" %1 %2").arg(int(p->GetFatherRel(i))).arg(int(p->GetMotherRel(i))));
        if (p->FMarriages)
            for (TFamily *f : *p->FMarriages)
                add(1, u"FAMS "_qs + ref(f));
        if (p->DistinctFrom())
            for (TIndividual *o : *p->DistinctFrom())
                add(1, u"DISTINCT "_qs + ref(o));
        citations(1, p);
        notes(1, p);
        media(1, p);
        events(p, true);
    }
    // A missing partner shows as "-": a family with only a husband begins "F1 FAM I2 - status".
    // Witness events are kept here, unlike for a person.
    void family(TFamily *f)
    {
        add(0, ref(f) + u" FAM "_qs + ref(f->Husband) + u' ' + ref(f->wife) +
                   QStringLiteral(" status %1 resn %2")
                       .arg(int(f->MarriageStatus))
                       .arg(int(f->restriction)));
        numbers(1, f);
        if (f->Children)
            for (int i = 0; i < f->Children->count(); ++i)
                add(1, u"CHIL "_qs + ref(f->Children->GetIndi(i)) +
                           QStringLiteral(" %1 %2").arg(int(f->Children->GetFRel(i))).arg(int(f->Children->GetMRel(i))));
        citations(1, f);
        notes(1, f);
        media(1, f);
        events(f, false);
    }
    void source(TSource *s)
    {
        add(0, ref(s) + u" SOUR "_qs + s->Abbr + u'|' + s->title.join(u'\n') + u'|' +
                   s->Author.join(u'\n') + u'|' + s->PublicationFacts.join(u'\n') + u'|' +
                   s->Text.join(u'\n') + u'|' + ref(s->Repository));
        numbers(1, s);
        notes(1, s);
        media(1, s);
    }

    const TFamTree &tree;
    // Keyed by record address; the value is the label, such as "S2".
    QHash<const void *, QString> ids;
    // The target that add() appends to; events() swaps it out for a while, so no reference to its
    // entries may be kept across that call.
    QStringList out;
};

} // namespace zolt::test
