/*
 * Checks the texts that show a person: names with and without dates, short forms, the hint, the
 * HTML variants and the display of places. The tests build people, events and families in the
 * fixture's tree and compare whole strings, separators and blanks included. Event dates and label
 * words are mostly fetched through the same calls the program uses, so a change in date format or
 * wording does not break the layout checks.
 */
#include "model/GEDCOMclassesText.h"
#include "model/Language.h"
#include "tests/model/TreeFixture.h"

using zolt::test::TreeTest;

namespace
{

class PersonDisplayTest : public TreeTest
{
protected:
    // Supplies the date part of an expected text, so the tests pin where a date stands and not how
    // it is written.
    static QString dateOf(TRecordWithEvents *rec, TEventCode code)
    {
        return rec->GetPrimaryDateStr(code);
    }
};

} // namespace

TEST_F(PersonDisplayTest, NameFormsWithoutNames)
{
    auto *p = new TIndividual;
    // name() keeps its separator even when both parts are empty, while the full and HTML forms
    // below return nothing at all.
    EXPECT_EQ(p->name(), QStringLiteral(", "));
    EXPECT_EQ(p->Fullname(), QString());
    EXPECT_EQ(p->namehtml(), QString());
    EXPECT_EQ(p->nameanddateshtml(), QString());
    EXPECT_EQ(p->nameanddateslastfirsthtml(), QString());
    EXPECT_EQ(p->namedatesplaces(), QStringLiteral(",  "));
}

TEST_F(PersonDisplayTest, LifeSpanMarks)
{
    auto *p = new TIndividual;
    p->SetFirstName(QStringLiteral("Johann _Georg_"));
    p->SetLastName(QStringLiteral("Meier"));
    p->NameGet(0)->SetSurnamePrefix(QStringLiteral("von"));
    // The surname prefix follows the last name here, and the call-name underscores are gone.
    EXPECT_EQ(p->nameanddates(), QStringLiteral("Meier, von, Johann Georg"));

    // With a burial but no death, the burial date stands in for the death date behind its own
    // mark, and the start of the span stays empty.
    addEvent(p, evBURI, 1832);
    const QString buri = dateOf(p, evBURI);
    EXPECT_EQ(p->nameanddates(),
              QStringLiteral("Meier, von, Johann Georg (-[\u2020]") + buri + u')');

    // Without a birth or baptism, the marriage date fills the start of the span, marked "oo".
    auto *wife = new TIndividual;
    addEvent(addFamily(p, wife), evMARR, 1775);
    EXPECT_EQ(p->nameanddates(), QStringLiteral("Meier, von, Johann Georg (oo ") +
                                     dateOf(p->GetMarriage(0), evMARR) +
                                     QStringLiteral("-[\u2020]") + buri + u')');
    // Better dates take over: the baptism replaces the marriage as the start, and the death
    // replaces the burial as the end, without a mark.
    addEvent(p, evCHR, 1749);
    addEvent(p, evDEAT, 1831);
    EXPECT_EQ(p->nameanddates(), QStringLiteral("Meier, von, Johann Georg (~") + dateOf(p, evCHR) +
                                     u'-' + dateOf(p, evDEAT) + u')');
    EXPECT_EQ(p->nameanddateshtml(), p->namehtml() + QStringLiteral(" <font color=\"#808080\">(~") +
                                         dateOf(p, evCHR) + u'-' + dateOf(p, evDEAT) +
                                         QStringLiteral(")</font>"));
    // This form shows the call name with HTML marks and puts the dates outside any font tag,
    // unlike nameanddateshtml.
    EXPECT_EQ(p->nameanddateslastfirsthtml(),
              QStringLiteral("<b>Meier, von</b>, ") + CallNameMarksToHTML(p->GetFirstName()) +
                  QStringLiteral(" (~") + dateOf(p, evCHR) + u'-' + dateOf(p, evDEAT) + u')');
}

TEST_F(PersonDisplayTest, DatesAndPlaces)
{
    auto *p = new TIndividual;
    p->SetFirstName(QStringLiteral("_Anna_"));
    p->SetLastName(QStringLiteral("Roth"));
    EXPECT_EQ(p->namedatesplaces(), QStringLiteral("Roth, Anna "));
    // With a birth and no death the second half stays empty, but its dash and blanks remain.
    addEvent(p, evBIRT, 1900)->place.name = QStringLiteral("Bonn");
    EXPECT_EQ(p->namedatesplaces(),
              QStringLiteral("Roth, Anna  ( ") + dateOf(p, evBIRT) + QStringLiteral(" Bonn -  )"));
}

TEST_F(PersonDisplayTest, ShortFirstNamesAndYears)
{
    // Without a marked name the first one stays whole and the rest become initials. A marked call
    // name stays whole instead, so "Anna _Maria_ Luise" gives "A. _Maria_ L.". A hyphenated name
    // that is shortened gets an initial for both halves: "H. -P.".
    const struct {
        const char *first, *shortForm;
    } cases[] = {
        {"Johann", "Johann"},
        {"Johann Georg", "Johann G."},
        {"Anna _Maria_ Luise", "A. _Maria_ L."},
        {"Hans-Peter Karl", "Hans-Peter K."},
        {"Karl Hans-Peter", "Karl H. -P."},
    };
    auto *p = new TIndividual;
    for (const auto &c : cases) {
        p->SetFirstName(QString::fromUtf8(c.first));
        EXPECT_EQ(p->firstnameshort(), QString::fromUtf8(c.shortForm)) << c.first;
    }
    p->SetFirstName(QStringLiteral("Anna _Maria_ Luise"));
    p->SetLastName(QStringLiteral("Meier"));
    // The short name with years drops the underscores that firstnameshort() keeps.
    EXPECT_EQ(p->NameAndYearsShort(), QStringLiteral("A. Maria L. Meier"));
    addEvent(p, evBURI, 1900);
    EXPECT_EQ(p->NameAndYearsShort(), QStringLiteral("A. Maria L. Meier (-[\u2020]1900)"));
    addEvent(p, evCHR, 1850);
    EXPECT_EQ(p->NameAndYearsShort(), QStringLiteral("A. Maria L. Meier (~1850-[\u2020]1900)"));
}

TEST_F(PersonDisplayTest, InfoTipLinesAndOccupationLimit)
{
    auto *p = new TIndividual;
    p->SetFirstName(QStringLiteral("Karl"));
    p->SetLastName(QStringLiteral("Roth"));
    p->NameAdd(namAlias, QStringLiteral("Carl /Rot/"));
    // Seven occupations, more than the hint shows, so that the cut becomes visible.
    for (int i = 0; i < 7; ++i)
        addEvent(p, evOCCU, 1900 + i)->eventtype = QStringLiteral("job%1").arg(i);
    auto *wife = new TIndividual;
    wife->SetFirstName(QStringLiteral("Eva"));
    wife->SetLastName(QStringLiteral("Blau"));
    TFamily *fam = addFamily(p, wife);
    fam->MarriageStatus = msMarried;
    addEvent(fam, evMARR, 1930);
    // The children need no names, since the hint just gives their number.
    addChild(fam, new TIndividual);
    addChild(fam, new TIndividual);

    const QStringList lines = p->InfoTip().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.at(0), p->namefirstlast());
    EXPECT_EQ(lines.at(1), GetText(9211) + QStringLiteral(" Carl Rot"));
    EXPECT_EQ(lines.at(2), QString());
    int occupations = 0;
    for (const QString &l : lines)
        if (l.contains(QStringLiteral("job"))) ++occupations;
    EXPECT_EQ(occupations, 5);
    EXPECT_TRUE(lines.at(7).endsWith(QStringLiteral("job4 ...")));
    EXPECT_EQ(lines.last(), QStringLiteral("oo 1930 ") + wife->namefirstlast() +
                                QStringLiteral(", 2 ") + GetText(5030));
}

// Names and date phrases come from files: the mini-HTML forms escape every part.
TEST_F(PersonDisplayTest, HtmlFormsEscapeEveryPart)
{
    // Name parts lose "/", which GEDCOM uses around surnames.
    const QString bad = QStringLiteral("<img src=\"zero\">");
    const QString escaped = EscapeHTML(bad);
    auto *p = new TIndividual;
    p->SetFirstName(bad);
    p->SetLastName(bad);
    TName *n = p->NameGet(0);
    n->SetNamePrefix(bad);
    n->SetSurnamePrefix(bad);
    n->SetNameSuffix(bad);
    addEvent(p, evBIRT)->FDate.SetGEDstrQuietly(QByteArrayLiteral("(<b>unknown</b>)"));
    // Without this the check for "<b>unknown" could pass simply because no date was shown.
    ASSERT_FALSE(p->GetPrimaryDateStr(evBIRT).isEmpty());
    for (const QString &html : {p->namehtml(), p->nameanddateshtml(), p->nameanddateslastfirsthtml()}) {
        SCOPED_TRACE(html.toStdString());
        EXPECT_FALSE(html.contains(QStringLiteral("<img")));
        // Looks for the tag together with its word, because the forms add <b> tags of their own.
        EXPECT_FALSE(html.contains(QStringLiteral("<b>unknown")));
        EXPECT_TRUE(html.contains(escaped));
    }
    // Five name parts hold the text, and this form is expected to contain it four times.
    EXPECT_EQ(p->nameanddateslastfirsthtml().count(escaped), 4);
}

// Places whose parts are empty, as files write the levels of a place: every
// text that shows a place shows only the filled parts; the stored name stays.
TEST_F(PersonDisplayTest, PlacesShowOnlyTheirFilledParts)
{
    const struct {
        const char *stored, *shown;
    } cases[] = {
        {", , , , Ireland", "Ireland"},
        {"Boston, , Suffolk County, MA, USA", "Boston, Suffolk County, MA, USA"},
        {", Versailles, 78646, Yvelines", "Versailles, 78646, Yvelines"},
        {"Horley, Warwick, , Eng", "Horley, Warwick, Eng"},
        {"Washington, , , DC, USA,", "Washington, DC, USA"},
        {" , ,", ""},
        {"Bonn", "Bonn"},
        {"Bonn,Beuel", "Bonn,Beuel"}, // nothing empty: left as it stands
        {"", ""},
    };
    for (const auto &c : cases) {
        // Empty parts go wherever they stand, and their commas with them: "Washington, , , DC,
        // USA," is shown as "Washington, DC, USA". A place of nothing but commas and blanks is
        // shown as empty.
        const QString stored = QString::fromUtf8(c.stored), shown = QString::fromUtf8(c.shown);
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(PlaceDisplayText(stored), shown);
        // A field that shows the place stands for the stored name until it is changed.
        EXPECT_EQ(PlaceFromDisplayText(shown, stored), stored);
        EXPECT_EQ(PlaceFromDisplayText(QStringLiteral("Cork, Ireland"), stored), QStringLiteral("Cork, Ireland"));

        auto *p = new TIndividual;
        p->SetFirstName(QStringLiteral("Anna"));
        p->SetLastName(QStringLiteral("Roth"));
        TEvent *birth = addEvent(p, evBIRT);
        birth->place.name = stored;
        // The linking word and its blanks belong to the place, so they vanish when nothing is
        // shown. For " , ," the hint's line then ends right after the colon.
        const QString in = shown.isEmpty() ? QString() : u' ' + GetText(5049) + u' ';
        // Lists and choosers, the person's hint, the event's description.
        EXPECT_EQ(p->namedatesplaces(),
                  shown.isEmpty() ? QStringLiteral("Roth, Anna ") : QStringLiteral("Roth, Anna  ( ") + shown + QStringLiteral(" -  )"));
        {
            EXPECT_TRUE(p->InfoTip().contains(GetText(9100 + evBIRT) + u':' + in + shown + QStringLiteral("\r\n")))
                << p->InfoTip().toStdString();
            EXPECT_EQ(birth->GetDescription(), GetText(9100 + evBIRT) + in + shown);
        }
        // Outputs: the event's and the place record's info answers.
        EXPECT_EQ(p->GetInfo(QStringLiteral("BIRT.LOCATION")), shown);
        // None of the texts above may have rewritten the stored name.
        EXPECT_EQ(birth->place.name, stored);
        if (!stored.isEmpty()) {
            // The place record is looked up by the stored name, empty parts included. The
            // shortened text is just what its NAME answer gives.
            TLocation *l = tree->Locations.GetItemByName(stored, tree);
            EXPECT_EQ(l->GetInfo(QStringLiteral("NAME")), shown);
            EXPECT_EQ(l->name, stored);
            EXPECT_EQ(tree->Locations.Find(stored), l);
        }
        // Each case starts with a new person, so no birth from an earlier place is left over.
        delete p;
    }
}
