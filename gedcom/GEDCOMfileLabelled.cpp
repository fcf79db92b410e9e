/*
 * Turns labelled German phrases in a person's note into structured data: names, events, sources
 * with citations and repositories. ConvertCodedPersonNote first rewrites each label it finds as a
 * line break and a fixed-width code, so that one running text falls apart into coded lines and
 * plain ones. A TCodedNoteConverter then takes the coded lines one by one, in the order of the
 * text, and changes the person and the tree. What was not coded stays as the note's text, and a
 * note left with nothing is taken off the person and freed.
 */
#include "gedcom/GEDCOMfileLabelled.h"

#include "gedcom/GEDCOMfileEvents.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"

#include <algorithm>

namespace
{

// A label includes its spaces on both sides, so it matches only after a space, and the value
// follows the code directly. A code must be '%' and exactly six characters, padded with '-' where
// it is shorter ("%CHR--R"), because ConvertCodedPersonNote cuts it off by position.
struct TLabel {
    const char16_t *label;
    const char16_t *code;
};

// In the order they are replaced. The register numbers of communion and
// confirmation go before the bare labels, which they contain: the other way
// round a register number would be read as the date of the ceremony.
constexpr TLabel kLabels[] = {
    {u" Geburtsname: ", u"%MAIDEN"},
    {u" Registriernummer Geburtsurkunde: ", u"%BIRT-R"},
    {u" Registriernummer Taufurkunde: ", u"%CHR--R"},
    {u" Grabnr.: ", u"%DEAT-G"},
    {u" Todesursache: ", u"%DEAT-C"},
    {u" Registriernummer Sterbeurkunde: ", u"%DEAT-R"},
    {u" Registriernummer Kommunion: ", u"%KOMM-R"},
    {u" Registriernummer Konfirmation: ", u"%CONF-R"},
    {u" Kommunion: ", u"%KOMM--"},
    {u" Konfirmation: ", u"%CONF--"},
};

// In characters, counted on the trimmed text after the code, so a place given behind "  in  "
// counts too.
constexpr qsizetype kMaxValue = 1000;

QStringList nonBlankLines(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty()) out.append(l);
    return out;
}

// Lives for the conversion of one note. Results build up on the person between calls: a later line
// sees the surname and the dates that earlier lines have set.
class TCodedNoteConverter
{
public:
    TCodedNoteConverter(TFamTree &t, TIndividual *p) : tree(t), person(p) {}

    void convert(const QString &code, QString value)
    {
        QString placeName;
        QString placeSuffix;
        // A value may carry its place: "12/1900  in  Berlin" gives value "12/1900", placeName
        // "Berlin" and placeSuffix " in Berlin". The two spaces on each side are part of the
        // separator, so a plain " in " within a value does not split it.
        const qsizetype in = value.indexOf(QStringLiteral("  in  "));
        if (in >= 0) {
            placeName = value.mid(in + 6).trimmed();
            if (!placeName.isEmpty()) placeSuffix = QStringLiteral(" in ") + placeName;
            value = value.left(in).trimmed();
        }
        // Only the codes that file a source with a repository look one up: a
        // repository nothing refers to would be a stray record.
        TRepository *repo = nullptr;
        if (!placeName.isEmpty() &&
            (code == u"BIRT-R" || code == u"CHR--R" || code == u"DEAT-R" || code == u"DEAT-G"))
            repo = repository(placeName);

        const QString registerLine = QStringLiteral("Registriernummer ") + value + placeSuffix;
        if (code == u"MAIDEN") {
            // The surname so far becomes a married name: with surname Schmidt and value Meier, the
            // person gets a further name "/Schmidt/" and the surname Meier. An equal surname is
            // left alone, so no duplicate name arises.
            const QString last = person->GetLastName();
            // A person without a surname has no name the birth name gave way to.
            if (last.isEmpty()) {
                person->SetLastName(value);
            } else if (last != value) {
                auto *married = new TName(&tree);
                married->SetGEDname(u'/' + last + u'/');
                married->SetCode(namMarried);
                person->FNames.append(married);
                person->SetLastName(value);
            }
        } else if (code == u"BIRT-R") {
            documentSource(primary(evBIRT), QStringLiteral("Geburtsurkunde "), registerLine, repo);
        } else if (code == u"CHR--R") {
            documentSource(primary(evCHR), QStringLiteral("Taufurkunde "), registerLine, repo);
        } else if (code == u"DEAT-R") {
            documentSource(primary(evDEAT), QStringLiteral("Sterbeurkunde "), registerLine, repo);
        } else if (code == u"DEAT-G") {
            TEvent *ev = primary(evDEAT);
            TSource *src = newSource(QStringLiteral("Grab ") + personAndDate(ev) + placeSuffix);
            src->Text.append(value);
            src->Repository = repo;
            cite(ev, src);
        } else if (code == u"DEAT-C") {
            primary(evDEAT)->SetCause(value);
        } else if (code == u"KOMM--") {
            placeAndDate(communion(), placeName, value);
        } else if (code == u"KOMM-R") {
            documentSource(communion(), QStringLiteral("Registriernummer Kommunion "), registerLine,
                           nullptr);
        } else if (code == u"CONF--") {
            placeAndDate(primary(evCONF), placeName, value);
        } else if (code == u"CONF-R") {
            documentSource(primary(evCONF), QStringLiteral("Registriernummer Konfirmation "),
                           registerLine, nullptr);
        }
    }

private:
    TEvent *newEvent(TEventCode code, const QString &type = {})
    {
        return AddImportedEvent(person, code, type);
    }

    // An event the person already has is reused, so a register number, a grave and a cause of
    // death can all go to the one death.
    TEvent *primary(TEventCode code)
    {
        TEvent *ev = person->FindPrimary(code);
        return ev ? ev : newEvent(code);
    }

    TEvent *communion()
    {
        const QString type = QStringLiteral("Kommunion");
        TEvent *ev = person->FindPrimaryUserDefined(type);
        return ev ? ev : newEvent(evEVEN, type);
    }

    TRepository *repository(const QString &name)
    {
        if (TRepository *r = tree.REPOsitories.Find(name)) return r;
        auto *r = new TRepository(&tree);
        r->name = name;
        r->XREFprepare("@zz@");
        return r;
    }

    // Takes the name and date as they stand at this moment: a birth name converted earlier in the
    // note already shows in the title, one that comes later does not.
    QString personAndDate(TEvent *ev) const
    {
        return person->GetFirstName() + u' ' + person->GetLastName() + u' ' + ev->date()->GetStr();
    }

    TSource *newSource(const QString &abbr) const
    {
        auto *src = new TSource(&tree);
        src->XREFprepare(QByteArray());
        src->Abbr = abbr;
        return src;
    }

    static void cite(TEvent *ev, TSource *src)
    {
        auto *cit = new TSourceCit(ev->Tree());
        cit->SetSource(src);
        ev->AddSourceCit(cit);
    }

    // The title word tells the kind of document, the register number goes into the source's text.
    // repo may be null; the place is then found only in textLine.
    void documentSource(TEvent *ev, const QString &titleWord, const QString &textLine,
                        TRepository *repo)
    {
        TSource *src = newSource(titleWord + personAndDate(ev));
        src->Text.append(textLine);
        src->Repository = repo;
        cite(ev, src);
    }

    static void placeAndDate(TEvent *ev, const QString &placeName, const QString &value)
    {
        ev->place.name = placeName;
        ev->date()->SetStrQuietly(value);
    }

    TFamTree &tree;
    TIndividual *person;
};

} // namespace

void ConvertCodedPersonNote(TFamTree &tree, TIndividual *person, TNote *&note)
{
    if (!note || !person) return;
    QString text = note->Text.join(u'\n');
    // Replaces the first occurrence of each label only. "Notiz Geburtsname: Meier Todesursache:
    // Fieber" becomes the lines "Notiz", "%MAIDENMeier" and "%DEAT-CFieber".
    for (const TLabel &l : kLabels) {
        const QString label = QString::fromUtf16(l.label);
        const qsizetype at = text.indexOf(label);
        if (at >= 0) text.replace(at, label.size(), u'\n' + QString::fromUtf16(l.code));
    }
    QStringList lines = nonBlankLines(text.split(u'\n'));
    // The conversion makes events, sources and repositories shared by name, and may
    // free the note: a person built ahead on a worker goes back to the reading thread.
    if (lines.isEmpty() ||
        std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.startsWith(u'%'); }))
        StopBuildingAhead();

    TCodedNoteConverter converter(tree, person);
    for (QString &line : lines) {
        if (!line.startsWith(u'%')) continue;
        converter.convert(line.mid(1, 6), line.mid(7).trimmed().left(kMaxValue));
        // Emptied rather than removed, as the loop still runs over the list; nonBlankLines drops
        // it below.
        line.clear();
    }
    note->Text = nonBlankLines(lines);
    if (note->Text.isEmpty()) {
        // The person must let go of the note before it is freed. The caller's pointer is cleared
        // as well, since note is a reference to it.
        person->DropNote(note);
        delete note;
        note = nullptr;
    }
}
