// Display texts of persons for lists, editors, hints and log lines.

#include "model/EventCodes.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"

namespace
{

// Hint lines put this break in front of themselves, so an absent event leaves no blank line in the
// tip.
const QString kCrLf = QStringLiteral("\r\n");

// Takes the first filled text of birth, christening and first marriage for the left side, and of
// death and burial for the right. Christened 1820 and buried 1890 gives "~1820-[†]1890" between
// open and close. With both sides empty the brackets go too, so callers can append the result
// untested.
QString lifeSpan(const TIndividual *p, const QString &open, const QString &close)
{
    QString mark;
    QString born = p->GetPrimaryDateStr(evBIRT);
    if (born.isEmpty()) {
        mark = QStringLiteral("~");
        born = p->GetPrimaryDateStr(evCHR);
        if (born.isEmpty() && p->MarriageCount() > 0) {
            mark = QStringLiteral("oo ");
            born = p->GetMarriage(0)->GetPrimaryDateStr(evMARR);
        }
        // The marks were set before their texts were known; left in place, a person with just a
        // death in 1890 would read "~-1890".
        if (born.isEmpty()) mark.clear();
    }
    QString died = p->GetPrimaryDateStr(evDEAT);
    if (died.isEmpty()) {
        died = p->GetPrimaryDateStr(evBURI);
        if (!died.isEmpty()) died = QStringLiteral("[\u2020]") + died;
    }
    if (born.isEmpty() && died.isEmpty()) return {};
    return open + mark + born + u'-' + died + close;
}

// The life span inside mini-HTML: dates may carry phrases from the file.
QString lifeSpanHtml(const TIndividual *p, const QString &open, const QString &close)
{
    // Asked without brackets, because open and close carry tags that must not be escaped along
    // with the dates.
    const QString span = lifeSpan(p, QString(), QString());
    return span.isEmpty() ? span : open + EscapeHTML(span) + close;
}

// A null event gives empty text, so InfoTip passes FindPrimary results straight in. Missing parts
// are left out, but the label and its colon stay.
QString EventHintLine(const TEvent *ev)
{
    if (!ev) return {};
    QString s = kCrLf + QStringLiteral(" - ");
    // A witness entry shows the date and place of the event witnessed, not its own.
    if (ev->code == evWITN) {
        s += ev->GetWitnessedDescription() + u':';
        if (const TEvent *at = ev->witnessed()) {
            if (const QString d = at->date()->Str(); !d.isEmpty()) s += u' ' + d;
            if (const QString place = PlaceDisplayText(at->place.name); !place.isEmpty())
                s += u' ' + GetText(5049) + u' ' + place;
        }
        return s;
    }
    s += GetText(9100 + int(ev->code)) + u':';
    if (const QString d = ev->date()->Str(); !d.isEmpty()) s += u' ' + d;
    if (!ev->eventtype.isEmpty()) s += u' ' + ev->eventtype;
    if (const QString place = PlaceDisplayText(ev->place.name); !place.isEmpty())
        s += u' ' + GetText(5049) + u' ' + place;
    return s;
}

// Writes the primary event first, then others of the code in stored order until n lines stand.
// Seven residences with n = 5 give the primary, four more and " ..."; exactly five give no dots.
QString EventHintLines(const TIndividual *p, TEventCode code, int n)
{
    const TEvent *primary = p->FindPrimary(code);
    if (!primary) return {};
    QString s = EventHintLine(primary);
    int shown = 1;
    bool more = false;
    for (const TEvent *ev : p->Events()) {
        if (ev == primary || ev->code != code) continue;
        if (shown < n) {
            s += EventHintLine(ev);
            ++shown;
        } else {
            more = true;
            break;
        }
    }
    if (more) s += QStringLiteral(" ...");
    return s;
}

} // namespace

QString TIndividual::Fullname() const
{
    const TName *n = NameGet(0);
    return n ? n->Fullname() : QString();
}

QString TIndividual::namehtml() const
{
    const TName *n = NameGet(0);
    return n ? n->FullnameHTML() : QString();
}

QString TIndividual::namefirstlast() const
{
    const TName *n = NameGet(0);
    return n ? n->FullnamePlain() : QString();
}

// Builds texts like "Berg, von, Anna Jr (1820-1890)". Without a name the comma and the life span
// still appear, while the two HTML forms below return empty text.
QString TIndividual::nameanddates() const
{
    const TName *n = NameGet(0);
    QString s = GetLastName() + QStringLiteral(", ");
    if (n && !n->SurnamePrefix().isEmpty()) s += n->SurnamePrefix() + QStringLiteral(", ");
    s += StripCallNameMarks(GetFirstName());
    if (n && !n->NameSuffix().isEmpty()) s += u' ' + n->NameSuffix();
    return s + lifeSpan(this, QStringLiteral(" ("), QStringLiteral(")"));
}

QString TIndividual::nameanddateshtml() const
{
    const TName *n = NameGet(0);
    if (!n) return {};
    return n->FullnameHTML() +
           lifeSpanHtml(this, QStringLiteral(" <font color=\"#808080\">("), QStringLiteral(")</font>"));
}

QString TIndividual::nameanddateslastfirsthtml() const
{
    const TName *n = NameGet(0);
    if (!n) return {};
    QString last = n->Lastname();
    if (!n->SurnamePrefix().isEmpty()) last += QStringLiteral(", ") + n->SurnamePrefix();
    // The tags are added after escaping the last name. The result of CallNameMarksToHTML is not
    // escaped again, as that would turn its markup into visible text.
    QString s = QStringLiteral("<b>") + EscapeHTML(last.trimmed()) + QStringLiteral("</b>, ") +
                CallNameMarksToHTML(n->Firstname());
    if (!n->NameSuffix().isEmpty()) s += u' ' + EscapeHTML(n->NameSuffix());
    return s + lifeSpanHtml(this, QStringLiteral(" ("), QStringLiteral(")"));
}

// Looks at birth and death alone, with no christening or burial to stand in. trimmed() removes the
// blank left over when the date or the place is missing.
QString TIndividual::namedatesplaces() const
{
    const QString born = (GetPrimaryDateStr(evBIRT) + u' ' + PlaceDisplayText(GetPrimaryLocation(evBIRT))).trimmed();
    const QString died = (GetPrimaryDateStr(evDEAT) + u' ' + PlaceDisplayText(GetPrimaryLocation(evDEAT))).trimmed();
    QString dates;
    if (!born.isEmpty() || !died.isEmpty())
        dates = QStringLiteral(" ( ") + born + QStringLiteral(" - ") + died + QStringLiteral(" )");
    return GetLastName() + QStringLiteral(", ") + StripCallNameMarks(GetFirstName()) + u' ' + dates;
}

QString TIndividual::InfoTip() const
{
    QString s = StripCallNameMarks(namefirstlast()) + kCrLf;
    // Name 0 already stands in the first line.
    for (int i = 1; i < NameCount(); ++i) {
        const TName *n = NameGet(i);
        s += GetText(9210 + int(n->code())) + u' ' +
             (StripCallNameMarks(n->Firstname()).trimmed() + u' ' + n->Lastname()) + kCrLf;
    }
    for (const TFamily *fam : ChildOfFamilies)
        s += GetText(9006) + QStringLiteral(": ") + fam->NamesAndDatesShort() + kCrLf;
    for (TEventCode code : {evBIRT, evCHR, evDEAT, evBURI})
        s += EventHintLine(FindPrimary(code));
    for (TEventCode code : {evOCCU, evRESI, evWITN})
        s += EventHintLines(this, code, 5);
    // This break is written even without such an event; together with the one that starts a
    // partner line it sets the partners off by a blank line.
    s += EventHintLine(FindPrimary(evIDNO)) + kCrLf;
    for (int i = 0; i < MarriageCount(); ++i) {
        const TIndividual *partner = married_to(i);
        // A family without a known partner is left out together with its number of children.
        if (!partner) continue;
        const TFamily *fam = GetMarriage(i);
        const TEvent *marr = fam->FindPrimary(evMARR);
        const QString year =
            marr && marr->FDate.year != 0 ? QString::number(marr->FDate.year) + u' ' : QString();
        QString symbol;
        // The year brings its own trailing blank and is empty for year 0, so "oo 1850 " shrinks to
        // "oo ". The unknown and unmarried states show no year even if one is stored.
        switch (fam->MarriageStatus) {
        case msUnknown:
            symbol = QStringLiteral("oo? ");
            break;
        case msMarried:
            symbol = QStringLiteral("oo ") + year;
            break;
        case msUnmarried:
            symbol = QStringLiteral("o-o ");
            break;
        case msDivorced:
            symbol = QStringLiteral("o|o ") + year;
            break;
        case msUnsecured:
            symbol = QStringLiteral("oo? ") + year;
            break;
        }
        const int kids = fam->Children->count();
        QString note;
        if (kids == 1)
            note = QStringLiteral(" 1 ") + GetText(5031);
        else if (kids > 1)
            note = QStringLiteral(", ") + QString::number(kids) + u' ' + GetText(5030);
        s += kCrLf + symbol + StripCallNameMarks(partner->namefirstlast()) + note;
    }
    return s;
}
