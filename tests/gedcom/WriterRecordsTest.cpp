// The bodies of the written GEDCOM records: small trees built by hand, written to a
// file through the line writers and compared line by line.

#include "gedcom/GEDCOMfileEvents.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileWriteLines.h"
#include "gedcom/GEDCOMfileWriteRecords.h"
#include "model/CachedFiles.h"
#include "model/GEDCOMclassesAge.h"
#include "model/TreeFixture.h"

#include "ReaderTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <random>

namespace zolt::test
{
namespace
{

// A UID made of one repeated byte, so two records in a test are told apart by a small number such
// as uid(1) and uid(2), and the expected text can be worked out beforehand.
TGedUID uid(quint8 n)
{
    TGedUID u{};
    u.fill(n);
    return u;
}

// Goes through UIDToHex rather than spelling the digits out, so the expected lines follow that
// conversion. The tests therefore check which UID stands on a line and where, but not the hex form
// itself.
QString uidHex(quint8 n)
{
    return QString::fromLatin1(UIDToHex(uid(n)));
}

using TRecordsBody = std::function<void(TGEDCOMRecordWriter &)>;

// What body writes of tree into a file in dir, lines joined by "\n".
std::string writeLines(const QTemporaryDir &dir, TFamTree &tree, const TGEDCOMWriteOptions &options,
                       const TRecordsBody &body)
{
    // The file name is the same for each call, so a later write in the same test replaces the
    // earlier one. What a test wants to keep is the returned string, not the file.
    const QString path = dir.filePath(QStringLiteral("out.ged"));
    {
        // The block ends the life of the record writer, the output and the stream, in that order,
        // before the file is opened again for reading. End has to come before Close, because the
        // output works through the stream.
        TWriteCachedFileStream stream(path);
        TGEDCOMOutput out(stream, TCharacterSet::UTF8);
        TGEDCOMRecordWriter records(out, tree, options);
        body(records);
        out.End();
        stream.Close();
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // A written file is either empty or ends with a full line break. The check stands before the
    // chop, which would otherwise cut two characters of content without anyone noticing.
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
    // Takes off the last line break, so expected texts end with their last line. An empty array
    // stays empty here, which is why a test can compare skipped records with "".
    bytes.chop(2);
    return QString::fromUtf8(bytes)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .toStdString();
}

// The builders are mostly static because new records find their way into the current tree by
// themselves: source() appends nothing, yet a test later picks its source up with
// tree->SOURces.first(). The same holds for notes and media, so the order of creation decides
// their index there. Tasks are different and are appended by hand.
class WriterRecordsTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        tree->isloading = true; // built as a read builds it: no change times stamped
    }

    // Makes a fresh writer for each call but passes the fixture's options by reference, so a test
    // can change an option between two calls and compare the results. Marks that writing leaves in
    // the tree, such as a place's usageflag, stay for the next call.
    std::string write(const TRecordsBody &body) { return writeLines(dir, *tree, options, body); }

    // A person in export mode with an id and a fixed UID.
    static TIndividual *person(const char *id, quint8 uidByte = 1)
    {
        auto *p = new TIndividual;
        // Export mode comes first: TempExport holds the id for this write, and a person without
        // export mode is passed over by the individual writer.
        p->PrepareForExport();
        p->TempExport()->xref_id = id;
        // Without a UID the writer would add one of its own during the write, and the _UID line
        // could not be predicted.
        p->AddUID(uid(uidByte));
        return p;
    }
    static TFamily *family(const char *id, TIndividual *husband, TIndividual *wife)
    {
        TFamily *f = addFamily(husband, wife);
        // XREFprepare has to run before the id is set, since xrec is what it prepares. Sources,
        // repositories and places follow the same two steps, while notes and media keep their id
        // without an xrec.
        f->XREFprepare({});
        f->xrec->export_id = id;
        return f;
    }
    static TNote *note(const char *id, const QStringList &text)
    {
        auto *n = new TNote;
        n->data.export_id = id;
        n->Text = text;
        return n;
    }
    static TMultimedia *medium(const char *id, const QString &file)
    {
        auto *m = new TMultimedia;
        m->xref_id = id;
        m->filename = file;
        m->format = QStringLiteral("JPG");
        m->title = QStringLiteral("Portrait");
        return m;
    }
    static TSource *source(const char *id, const QString &abbr)
    {
        auto *s = new TSource;
        s->XREFprepare({});
        s->xrec->xref_id = id;
        s->Abbr = abbr;
        return s;
    }
    static TSourceCit *cite(TSource *s, const QString &page = {})
    {
        auto *c = new TSourceCit;
        c->SetSource(s);
        c->page = page;
        return c;
    }
    static TRepository *repository(const char *id, const QString &name)
    {
        auto *r = new TRepository;
        r->XREFprepare({});
        r->xrec->export_id = id;
        r->name = name;
        return r;
    }
    TLocation *place(const char *id, const QString &name, float lat = TLocation::NotSet,
                     float lon = TLocation::NotSet)
    {
        // Looks the place up by name and creates it when the tree has none yet. Events hold just
        // the place name, so the name given here must match the event's place.name exactly for the
        // writer to find the coordinates and the id.
        TLocation *l = tree->Locations.GetItemByName(name);
        l->XREFprepare({});
        l->xrec->export_id = id;
        // Each coordinate can be NotSet by itself. PlaceRecordsAndTheirUse uses this for a place
        // that has a longitude but no latitude.
        l->latitude = lat;
        l->longitude = lon;
        return l;
    }

    TGEDCOMWriteOptions options;
    QTemporaryDir dir;
};

// Fills nearly everything an individual record can carry and compares the whole text, so a change
// in line order fails as well as a missing line. The order of the calls below differs from the
// order of the lines: the sex is set after the numbers but the modification time, for instance,
// ends up last because the writer puts CHAN there.
TEST_F(WriterRecordsTest, IndividualRecordInFull)
{
    TIndividual *p = person("@I1@");
    TIndividual *other = person("@I2@", 2);
    TIndividual *father = person("@I3@", 3);
    TName *name = p->NameAdd(namUnspecified, QStringLiteral("Anna /Weber/"));
    name->SetRufname(QStringLiteral("Anna"));
    // A romanized form hangs under its NAME line, so its own parts move one level down: GIVN and
    // SURN stand at level 3, followed by the TYPE that comes from romanPinyin.
    auto *pinyin = new TName;
    pinyin->SetGEDname(QStringLiteral("An /Wei/"));
    pinyin->SetCode(romanPinyin);
    name->Romanized().append(pinyin);
    p->NameAdd(namMarried, QStringLiteral("Anna /Berg/"));
    // The relation is set on both persons, but the record of p names just the other one, as an
    // ASSO line with RELA DISTINCT_FROM.
    p->SetDistinctFrom(other);
    other->SetDistinctFrom(p);
    p->SetAncestralFileNumber(QStringLiteral("AFN-7"));
    p->SetAutomatedRecordID(QStringLiteral("12"));
    p->SetRecordFileNumber(QStringLiteral("RF-3"));
    p->AddUserReferenceNumber(QStringLiteral("4711"), QStringLiteral("card"));
    // An empty type gives a REFN line without a TYPE line below it, in contrast to the number
    // before.
    p->AddUserReferenceNumber(QStringLiteral("4712"), QString());
    p->SetSex(QStringLiteral("F"));
    TFamily *parents = family("@F1@", father, nullptr);
    // addChild leaves the relation to both parents genetic, which the writer turns into the PEDI
    // birth line under FAMC.
    addChild(parents, p);
    TFamily *own = family("@F2@", nullptr, p);
    Q_UNUSED(own);
    TSource *s = source("@S1@", QStringLiteral("KB Musterstadt"));
    p->AddSourceCit(cite(s, QStringLiteral("p. 12")));
    p->AddNote(note("@N1@", {QStringLiteral("text")}));
    p->AddMedium(medium("@O3@", QStringLiteral("anna.jpg")));
    addEvent(p, evBIRT, 1850, 3, 12);
    addWitness(addEvent(other, evCHR, 1850, 3, 20), other, p); // p's witness event is not written
    // The value counts days, with the time as the fraction: 45000 is 15 MAR 2023 and .5 is noon,
    // giving the DATE and TIME lines under CHAN.
    p->SetModification(45000.5);

    const std::string expected = QStringLiteral(R"(0 @I1@ INDI
1 _UID %1
1 NAME Anna /Weber/
2 GIVN Anna
2 SURN Weber
2 _RUFNAME Anna
2 ROMN An /Wei/
3 GIVN An
3 SURN Wei
3 TYPE pinyin
1 NAME Anna /Berg/
2 GIVN Anna
2 SURN Berg
2 TYPE married
1 ASSO @I2@
2 RELA DISTINCT_FROM
1 AFN AFN-7
1 RIN 12
1 RFN RF-3
1 REFN 4711
2 TYPE card
1 REFN 4712
1 SEX F
1 FAMC @F1@
2 PEDI birth
1 FAMS @F2@
1 SOUR @S1@
2 PAGE p. 12
1 NOTE @N1@
1 OBJE @O3@
1 BIRT
2 DATE 12 MAR 1850
1 CHAN
2 DATE 15 MAR 2023
3 TIME 12:00:00)")
                                     .arg(uidHex(1))
                                     .toStdString();
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMIndividual(p); }), expected);
}

// Two rules of the individual writer. A person in export mode without a UID is given one during
// the write, and it is stored in the person, so the next write can repeat it. A person outside
// export mode leaves no line and is not changed either: its UID count stays 0.
TEST_F(WriterRecordsTest, IndividualWithoutUIDGetsOneAndOutsidersAreSkipped)
{
    auto *p = new TIndividual;
    p->PrepareForExport();
    p->TempExport()->xref_id = "@I1@";
    auto *outsider = new TIndividual; // not in export mode: no id in this write
    const std::string written = write([&](TGEDCOMRecordWriter &w) {
        w.WriteGEDCOMIndividual(p);
        w.WriteGEDCOMIndividual(outsider);
    });
    // Must hold before the next line reads UID 0, hence ASSERT and not EXPECT.
    ASSERT_EQ(p->UIDCount(), 1);
    EXPECT_EQ(written, "0 @I1@ INDI\n1 _UID " + p->GetUIDHex(0).toStdString());
    EXPECT_EQ(outsider->UIDCount(), 0);
}

// One line is enough when father and mother have the same relation and GEDCOM has a word for it:
// PEDI for birth, adopted and foster, STAT challenged for unsecured. Step relations and unequal
// pairs go to _FREL and _MREL, where an unknown side is left out. So adoptive with genetic gives
// two lines, but unknown with foster gives just _MREL FOSTER.
TEST_F(WriterRecordsTest, ChildRelationLines)
{
    const struct {
        TChildRelation f, m;
        const char *lines;
    } cases[] = {
        {csUnknown, csUnknown, ""},
        {csGenetic, csGenetic, "2 PEDI birth"},
        {csAdoptive, csAdoptive, "2 PEDI adopted"},
        {csFoster, csFoster, "2 PEDI foster"},
        {csUnsecured, csUnsecured, "2 STAT challenged"},
        {csStep, csStep, "2 _FREL STEP\n2 _MREL STEP"},
        {csAdoptive, csGenetic, "2 _FREL ADOPTED\n2 _MREL BIRTH"},
        {csUnknown, csFoster, "2 _MREL FOSTER"},
        {csUnsecured, csUnknown, "2 _FREL UNCERTAIN"},
    };
    TIndividual *child = person("@I1@");
    TFamily *fam = family("@F1@", nullptr, nullptr);
    addChild(fam, child);
    for (const auto &c : cases) {
        // Index 0 is the one child of this family. Both sides are set again in each round, so
        // nothing is carried over from the case before.
        fam->Children->SetFRel(0, c.f);
        fam->Children->SetMRel(0, c.m);
        std::string expected = "0 @I1@ INDI\n1 _UID " + uidHex(1).toStdString() + "\n1 FAMC @F1@";
        // The line break belongs to the extra lines. With both relations unknown the record ends
        // at FAMC, and a trailing break would not match.
        if (*c.lines) expected += std::string("\n") + c.lines;
        EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMIndividual(child); }), expected)
            << int(c.f) << "/" << int(c.m);
    }
}

// Each row is a name in parts, followed by the NAME line and part lines it must give. Empty parts
// get no line of their own, but the slashes of an empty surname stay: "Anna //". With the surname
// first, a plain name is written "/Yamada/Taro" without a space, while prefix and suffix bring
// spaces: "Dr. /Yamada/ Taro III".
TEST_F(WriterRecordsTest, NameForms)
{
    const struct {
        const char *npfx, *first, *spfx, *last, *nsfx;
        TNameCulturalOrder order;
        TNameCode code;
        bool isProtected, keepNames;
        const char *lines;
    } cases[] = {
        {"Dr.", "Johann Georg", "von", "Berg", "jr.", namFirstLast, namUnspecified, false, false,
         "1 NAME Dr. Johann Georg /von Berg/ jr.\n2 NPFX Dr.\n2 GIVN Johann Georg\n2 SPFX von\n"
         "2 SURN Berg\n2 NSFX jr."},
        {"", "Taro", "", "Yamada", "", namLastFirst, namAlias, false, false,
         "1 NAME /Yamada/Taro\n2 GIVN Taro\n2 SURN Yamada\n2 TYPE aka"},
        {"Dr.", "Taro", "", "Yamada", "III", namLastFirst, namWrittenVersion, false, false,
         "1 NAME Dr. /Yamada/ Taro III\n2 NPFX Dr.\n2 GIVN Taro\n2 SURN Yamada\n2 NSFX III\n"
         "2 TYPE variant"},
        {"", "Anna", "", "", "", namFirstLast, namCalled, false, false,
         "1 NAME Anna //\n2 GIVN Anna\n2 TYPE called"},
        // A call name that a reader can mark again goes beside the plain given names;
        // other marks (inside words, around nothing) are written as they stand.
        {"", "Hans _Peter_", "", "Meier", "", namFirstLast, namUnspecified, false, false,
         "1 NAME Hans Peter /Meier/\n2 GIVN Hans Peter\n2 SURN Meier\n2 _RUFNAME Peter"},
        {"", "Louis_IV of_Hesse", "", "", "", namFirstLast, namUnspecified, false, false,
         "1 NAME Louis_IV of_Hesse //\n2 GIVN Louis_IV of_Hesse"},
        {"", "____", "", "Mitchell", "", namFirstLast, namUnspecified, false, false,
         "1 NAME ____ /Mitchell/\n2 GIVN ____\n2 SURN Mitchell"},
        // Protected: the surname form keeps prefixes but drops the given names and suffix.
        {"Dr.", "Johann Georg", "von", "Berg", "jr.", namFirstLast, namMarried, true, false,
         "1 NAME /von Berg/\n2 NPFX Dr.\n2 SPFX von\n2 SURN Berg"},
        // Protected with kept names: in full, without TYPE.
        {"", "Johann Georg", "von", "Berg", "", namFirstLast, namMarried, true, true,
         "1 NAME Johann Georg /von Berg/\n2 GIVN Johann Georg\n2 SPFX von\n2 SURN Berg"},
    };
    for (const auto &c : cases) {
        TName name;
        name.SetNamePrefix(QString::fromUtf8(c.npfx));
        name.SetFirstname(QString::fromUtf8(c.first));
        name.SetSurnamePrefix(QString::fromUtf8(c.spfx));
        name.SetLastname(QString::fromUtf8(c.last));
        name.SetNameSuffix(QString::fromUtf8(c.nsfx));
        name.SetCulturalOrder(c.order);
        name.SetCode(c.code);
        // Set for each row, because the option stays in the fixture from one row to the next. It
        // matters in the rows with isProtected.
        options.KeepPrivateNames = c.keepNames;
        EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) {
                      w.WriteGEDCOMName(1, QStringLiteral("NAME"), &name, c.isProtected);
                  }),
                  c.lines)
            << c.first << " " << c.last;
    }
}

// The value has 307 characters: 300 times x and " /Berg/". The first 245 stay on the NAME line,
// and the other 62 follow in a CONC line one level below. GIVN is split by the same rule into 245
// and 55, with its CONC at level 3. Nothing is lost, and the part lines still come after the CONC
// of NAME.
TEST_F(WriterRecordsTest, LongNameValueIsContinuedNotCut)
{
    TName name;
    name.SetFirstname(QString(300, u'x'));
    name.SetLastname(QStringLiteral("Berg"));
    name.SetCode(namUnspecified);
    const std::string written = write([&](TGEDCOMRecordWriter &w) {
        w.WriteGEDCOMName(1, QStringLiteral("NAME"), &name, false);
    });
    const QString value = QString(300, u'x') + QStringLiteral(" /Berg/");
    const std::string expected = "1 NAME " + value.left(245).toStdString() + "\n2 CONC " +
                                 value.mid(245).toStdString() + "\n2 GIVN " +
                                 value.left(245).toStdString() + "\n3 CONC " +
                                 QString(55, u'x').toStdString() + "\n2 SURN Berg";
    EXPECT_EQ(written, expected);
}

// A living person (no events) with two names, parents and a partner.
class ProtectedPersonTest : public WriterRecordsTest
{
public:
    void SetUp() override
    {
        WriterRecordsTest::SetUp();
        // Everything added here is something the protection has to decide on: a second name, the
        // sex, a record number, a distinct person and family links. The tests below differ in what
        // they let through.
        p = person("@I1@");
        p->NameAdd(namUnspecified, QStringLiteral("Anna Maria /Weber/"));
        p->NameAdd(namMarried, QStringLiteral("Anna Maria /Berg/"));
        p->SetSex(QStringLiteral("F"));
        p->SetAutomatedRecordID(QStringLiteral("7"));
        TIndividual *other = person("@I2@", 2);
        p->SetDistinctFrom(other);
        other->SetDistinctFrom(p);
        addChild(family("@F1@", person("@I3@", 3), nullptr), p);
        family("@F2@", nullptr, p);
        // Takes effect for persons who count as living. The option alone does not protect a person
        // whose death is recorded, as DeadPersonIsWrittenInFull shows.
        options.PrivacyForLiving = true;
    }
    TIndividual *p = nullptr;
};

// Of the two names the first is kept, cut down to the surname. The given names, the married name,
// the sex and the ASSO line are gone. UID, record number and family links remain, so the tree
// still hangs together in the written file.
TEST_F(ProtectedPersonTest, SurnameFormOnly)
{
    // Guards the test itself: if the person did not count as living, the comparison below would
    // say nothing about protection.
    ASSERT_TRUE(p->living());
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMIndividual(p); }),
              "0 @I1@ INDI\n1 _UID " + uidHex(1).toStdString() +
                  "\n1 NAME /Weber/\n2 SURN Weber\n1 RIN 7\n1 FAMC @F1@\n2 PEDI birth\n"
                  "1 FAMS @F2@");
}

// Keeping the names brings back the given names and also the SEX line. The married name and the
// ASSO line stay out, so this is still not the full record.
TEST_F(ProtectedPersonTest, KeepPrivateNames)
{
    options.KeepPrivateNames = true;
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMIndividual(p); }),
              "0 @I1@ INDI\n1 _UID " + uidHex(1).toStdString() +
                  "\n1 NAME Anna Maria /Weber/\n2 GIVN Anna Maria\n2 SURN Weber\n1 RIN 7\n"
                  "1 SEX F\n1 FAMC @F1@\n2 PEDI birth\n1 FAMS @F2@");
}

TEST_F(ProtectedPersonTest, DeadPersonIsWrittenInFull)
{
    // The same person and options as before, with a death event as the one difference. It ends the
    // protection, so the married name, the ASSO line and the sex are written again.
    addEvent(p, evDEAT, 1900);
    ASSERT_FALSE(p->living());
    const std::string written = write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMIndividual(p); });
    EXPECT_NE(written.find("1 NAME Anna Maria /Berg/\n2 GIVN Anna Maria\n2 SURN Berg\n"
                           "2 TYPE married\n1 ASSO @I2@\n2 RELA DISTINCT_FROM"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("1 SEX F"), std::string::npos);
}

// Pins the order of the lines below an event, from TYPE down to _PRI. The event is written on its
// own at level 1, without the record of its person.
TEST_F(WriterRecordsTest, EventInFull)
{
    TIndividual *p = person("@I1@");
    TIndividual *godparent = person("@I2@", 2);
    TIndividual *guest = person("@I3@", 3);
    TIndividual *clerk = person("@I4@", 4);
    TLocation *town = place("@L1@", QStringLiteral("Hamburg"), 53.55f, -9.9937f);
    TEvent *ev = addEvent(p, evCHR, 1850, 3, 12);
    ev->eventtype = QStringLiteral("emergency");
    ev->restriction = resLocked;
    ev->AddUID(uid(9));
    // The event knows just the name. MAP and _LOC come from the tree's place of that name, and the
    // negative longitude turns into the letter W with a positive number.
    ev->place.name = town->name;
    ev->SetCauseQuietly(QStringLiteral("custom"));
    ev->SetTemple("HAMBU");
    ev->SetAgencyQuietly(QStringLiteral("St. Michaelis"));
    ev->SetAddress(new TAddress);
    // The first postal line goes on the ADDR line and the second follows as CONT below it. Phone,
    // mail, fax and web address are not nested but stand beside ADDR at level 2.
    ev->address()->postal = {QStringLiteral("Englische Planke 1"), QStringLiteral("20459 Hamburg")};
    ev->address()->phones = {QStringLiteral("040 376780")};
    ev->address()->eMail = {QStringLiteral("office@example.org")};
    ev->address()->fax = {QStringLiteral("040 1")};
    ev->address()->WebURL = {QStringLiteral("https://example.org")};
    ev->SetAge(new TAge);
    // Relation and number are joined with a space: less than 2 months gives "< 2m". Years and
    // other parts that are not set do not show.
    ev->Age()->relation = rel_less;
    ev->Age()->months = 2;
    ev->SetHusbAge(new TAge);
    ev->HusbAge()->years = 30;
    ev->SetWifeAge(new TAge); // empty: no WIFE line
    // The three witnesses cover the three ways to a RELA line: from the code, none at all for
    // wiNone, and from the free text, which is trimmed so "  Clerk " becomes "Clerk".
    addWitness(ev, p, godparent)->FindWitnessRec()->code = wiGodParent;
    addWitness(ev, p, guest)->FindWitnessRec()->code = wiNone;
    TWitnessRecord *w = addWitness(ev, p, clerk)->FindWitnessRec();
    w->witnesstype = QStringLiteral("  Clerk ");
    ev->AddSourceCit(cite(source("@S1@", QStringLiteral("KB"))));
    ev->AddMedium(medium("@O1@", QStringLiteral("page.jpg")));
    ev->AddNote(note("@N1@", {QStringLiteral("n")}));
    ev->isprimary = true;

    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMEvent(1, ev); }),
              QStringLiteral(R"(1 CHR
2 TYPE emergency
2 RESN locked
2 _UID %1
2 DATE 12 MAR 1850
2 PLAC Hamburg
3 MAP
4 LATI N53.55
4 LONG W9.9937
3 _LOC @L1@
2 CAUS custom
2 TEMP HAMBU
2 AGNC St. Michaelis
2 ADDR Englische Planke 1
3 CONT 20459 Hamburg
2 PHON 040 376780
2 EMAIL office@example.org
2 FAX 040 1
2 WWW https://example.org
2 AGE < 2m
2 HUSB
3 AGE 30y
2 _ASSO @I2@
3 RELA GODPARENT
2 _ASSO @I3@
2 _ASSO @I4@
3 RELA Clerk
2 SOUR @S1@
2 OBJE @O1@
2 NOTE @N1@
2 _PRI)")
                  .arg(uidHex(9))
                  .toStdString());
    // Writing an event marks the place it used. WriteGEDCOMPlaceRecord relies on this mark when a
    // selection is written, so events have to be written before places.
    EXPECT_TRUE(town->usageflag);
}

// The first line of an event depends on its kind. For an occupation the type text is the value
// itself, "1 OCCU Baker", while for a birth it becomes a TYPE line. An event without a code is
// written as EVEN.
TEST_F(WriterRecordsTest, EventHeads)
{
    TIndividual *p = person("@I1@");
    TEvent *occupation = addEvent(p, evOCCU);
    occupation->eventtype = QStringLiteral("Baker");
    TEvent *birth = addEvent(p, evBIRT);
    birth->eventtype = QStringLiteral("stillborn");
    TEvent *death = addEvent(p, evDEAT);
    death->happened = true; // read from "1 DEAT Y"
    TEvent *burial = addEvent(p, evBURI, 1900);
    burial->happened = true; // read from "1 BURI Y" with a date: written as it came
    TEvent *bare = addEvent(p, evNONE, 1901);
    // A place without coordinates gets _LOC but no MAP; an empty place neither.
    place("@L1@", QStringLiteral("Kiel"))->zipcode = QStringLiteral("24103");
    place("@L2@", QStringLiteral("Nowhere"));
    addEvent(p, evRESI)->place.name = QStringLiteral("Kiel");
    addEvent(p, evEMIG)->place.name = QStringLiteral("Nowhere");
    Q_UNUSED(bare);
    std::string written;
    written = write([&](TGEDCOMRecordWriter &w) {
        for (TEvent *ev : p->Events())
            w.WriteGEDCOMEvent(1, ev);
    });
    EXPECT_EQ(written, "1 OCCU Baker\n1 BIRT\n2 TYPE stillborn\n1 DEAT Y\n1 BURI Y\n2 DATE 1900\n"
                       "1 EVEN\n2 DATE 1901\n1 RESI\n2 PLAC Kiel\n3 _LOC @L1@\n"
                       "1 EMIG\n2 PLAC Nowhere");
    EXPECT_TRUE(tree->Locations.Find(QStringLiteral("Kiel"))->usageflag);
    // The empty place keeps its name in the PLAC line but gets no pointer. It is not marked as
    // used either.
    EXPECT_FALSE(tree->Locations.Find(QStringLiteral("Nowhere"))->usageflag);
}

// The role stands at level 3 below EVEN. Known roles give their tag, and scrOther gives its free
// text in brackets, as in "(Pate)". Without such text there is no ROLE line, which is the row with
// the null pointer.
TEST_F(WriterRecordsTest, Citations)
{
    TSource *s = source("@S1@", QStringLiteral("KB"));
    const struct {
        TSourceCitRole role;
        const char *rolestring;
        const char *line;
    } roles[] = {
        {scrCHIL, "", "3 ROLE CHIL"},        {scrHUSB, "", "3 ROLE HUSB"},
        {scrWIFE, "", "3 ROLE WIFE"},        {scrMOTH, "", "3 ROLE MOTH"},
        {scrFATH, "", "3 ROLE FATH"},        {scrSPOU, "", "3 ROLE SPOU"},
        {scrOther, "Pate", "3 ROLE (Pate)"}, {scrOther, "", nullptr},
    };
    for (const auto &r : roles) {
        TSourceCit c;
        c.SetSource(s);
        c.eventcode = evBAPM;
        c.role = r.role;
        c.SetRolestring(QString::fromUtf8(r.rolestring));
        std::string expected = "1 SOUR @S1@\n2 EVEN BAPM";
        if (r.line) expected += std::string("\n") + r.line;
        EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMCitation(1, &c); }), expected)
            << r.line;
    }

    TSourceCit full;
    full.SetSource(s);
    full.page = QStringLiteral("fol. 3");
    full.Quality = 3;
    full.AddMedium(medium("@O1@", QStringLiteral("scan.jpg")));
    full.RecordingDateToFill().year = 1851;
    // The empty line in the middle must survive as a CONT without a value, or the text would come
    // back with two lines instead of three. Date and text share one DATA line, so TEXT stands at
    // level 3 and its CONT lines at level 4.
    full.Text = {QStringLiteral("Anna, daughter of"), QString(), QStringLiteral("Hans")};
    full.AddNote(note("@N1@", {QStringLiteral("n")}));
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMCitation(1, &full); }),
              "1 SOUR @S1@\n2 PAGE fol. 3\n2 QUAY 3\n2 OBJE @O1@\n2 DATA\n3 DATE 1851\n"
              "3 TEXT Anna, daughter of\n4 CONT\n4 CONT Hans\n2 NOTE @N1@");

    TSourceCit orphan; // no source: kept with its page
    orphan.page = QStringLiteral("p. 1");
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMCitation(1, &orphan); }),
              "1 SOUR\n2 PAGE p. 1");
}

// The status changes lines in different places: "not married" and "uncertain" give a _STAT line
// before the children, while married and divorced give MARR Y and DIV Y after them. The expected
// text is therefore built from a fixed head, the lines of the case with the CHIL line among them,
// and a fixed tail.
TEST_F(WriterRecordsTest, FamilyRecordAndMarriageStatus)
{
    TIndividual *h = person("@I1@");
    TIndividual *w = person("@I2@", 2);
    TIndividual *child = person("@I3@", 3);
    TFamily *fam = family("@F1@", h, w);
    addChild(fam, child);
    fam->AddUID(uid(5));
    fam->SetAutomatedRecordID(QStringLiteral("99"));
    fam->AddUserReferenceNumber(QStringLiteral("R1"), QStringLiteral("box"));
    fam->AddSourceCit(cite(source("@S1@", QStringLiteral("KB"))));
    fam->AddNote(note("@N1@", {QStringLiteral("n")}));
    fam->AddMedium(medium("@O1@", QStringLiteral("wedding.jpg")));
    const std::string head = "0 @F1@ FAM\n1 _UID " + uidHex(5).toStdString() +
                             "\n1 RIN 99\n1 REFN R1\n2 TYPE box\n1 HUSB @I1@\n1 WIFE @I2@\n";
    const std::string tail = "1 SOUR @S1@\n1 NOTE @N1@\n1 OBJE @O1@";
    const struct {
        TMarriageStatus status;
        const char *lines;
    } cases[] = {
        {msUnknown, "1 CHIL @I3@\n"},
        {msMarried, "1 CHIL @I3@\n1 MARR Y\n"},
        {msDivorced, "1 CHIL @I3@\n1 MARR Y\n1 DIV Y\n"},
        {msUnmarried, "1 _STAT NOT MARRIED\n1 CHIL @I3@\n"},
        {msUnsecured, "1 _STAT UNCERTAIN\n1 CHIL @I3@\n"},
    };
    for (const auto &c : cases) {
        fam->MarriageStatus = c.status;
        EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMFamily(fam); }),
                  head + c.lines + tail)
            << int(c.status);
    }
    // With a marriage event there is no MARR Y line; DIV Y still comes.
    addEvent(fam, evMARR, 1875);
    fam->MarriageStatus = msDivorced;
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMFamily(fam); }),
              head + "1 CHIL @I3@\n1 MARR\n2 DATE 1875\n1 DIV Y\n" + tail);
}

// A confidential note is marked by a "~" before its text. Text that starts with "~" itself still
// gets the mark, so "~ wave" becomes "~~ wave". The second line of that note carries no mark.
// Blank text leaves the NOTE line without a value, but the numbers below it are still written.
TEST_F(WriterRecordsTest, NoteRecords)
{
    TNote *secret = note("@N1@", {QStringLiteral("Private matter")});
    secret->data.restriction = resConfidential;
    TNote *tilde = note("@N2@", {QStringLiteral("~ wave"), QStringLiteral("second")});
    tilde->data.restriction = resConfidential;
    TNote *empty = note("@N3@", {QStringLiteral("  ")});
    empty->AddUID(uid(7));
    empty->SetAutomatedRecordID(QStringLiteral("3"));
    empty->AddUserReferenceNumber(QStringLiteral("X"), QStringLiteral("t"));
    TNote *plain = note("@N4@", {QStringLiteral("one"), QStringLiteral("two")});
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) {
                  for (TNote *n : {secret, tilde, empty, plain})
                      w.WriteGEDCOMNoteRecord(n);
              }),
              "0 @N1@ NOTE ~Private matter\n0 @N2@ NOTE ~~ wave\n1 CONT second\n0 @N3@ NOTE\n"
              "1 _UID " +
                  uidHex(7).toStdString() +
                  "\n1 RIN 3\n1 REFN X\n2 TYPE t\n0 @N4@ NOTE one\n1 CONT two");
    // The mark is put into the written line and not into the note. Otherwise a second save would
    // add another "~".
    EXPECT_EQ(secret->Text,
              QStringList{QStringLiteral("Private matter")}); // the record keeps its text
}

// A medium with the id "@TEMPORARY@" gets no record. FORM and TITL are written even when blank, so
// the third medium ends in two lines without values.
TEST_F(WriterRecordsTest, MediaRecord)
{
    TMultimedia *m = medium("@O2@", QStringLiteral("pics/anna.jpg"));
    m->exportfilename = QStringLiteral("anna.jpg");
    TMultimedia *pending = medium("@TEMPORARY@", QStringLiteral("new.jpg"));
    TMultimedia *blank = medium("@O3@", QStringLiteral("x.bin"));
    blank->format.clear();
    blank->title.clear();
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) {
                  for (TMultimedia *x : {m, pending, blank})
                      w.WriteGEDCOMMediaRecord(x);
              }),
              "0 @O2@ OBJE\n1 FILE pics/anna.jpg\n2 FORM JPG\n2 TITL Portrait\n"
              "0 @O3@ OBJE\n1 FILE x.bin\n2 FORM\n2 TITL");
    // exportfilename was set from the start but had no effect on the first write. Just this option
    // makes it replace the path in the FILE line.
    options.UseExportMediaNames = true;
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMMediaRecord(m); }),
              "0 @O2@ OBJE\n1 FILE anna.jpg\n2 FORM JPG\n2 TITL Portrait");
}

// Pins an order that differs from the other records: here RIN and REFN come before _UID, and the
// agency follows the EVEN lines although it was set before them.
TEST_F(WriterRecordsTest, SourceRecord)
{
    TSource *s = source("@S1@", QStringLiteral("KB Kiel"));
    s->SetAutomatedRecordID(QStringLiteral("5"));
    s->AddUserReferenceNumber(QStringLiteral("S-1"), QString());
    s->AddUID(uid(6));
    s->Author = {QStringLiteral("Pastor Meyer")};
    s->DataAgency = QStringLiteral("Kirchenamt");
    for (TEventCode code : {evBAPM, evBURI}) {
        auto *e = new TSourceEvent;
        e->eventcode = code;
        s->DataEvents.append(e);
    }
    // Just the first of the two events gets a period and a place. The second shows that an event
    // without them is written as a bare EVEN line.
    s->DataEvents.first()->dateperiod.relation = rel_from_to;
    s->DataEvents.first()->dateperiod.year = 1800;
    s->DataEvents.first()->dateperiod.year2 = 1850;
    s->DataEvents.first()->place.name = QStringLiteral("Kiel");
    s->PublicationFacts = {QStringLiteral("Kiel 1900")};
    s->title = {QStringLiteral(" ")}; // blank: the abbreviation stands in
    s->Text = {QStringLiteral("Taufen")};
    s->Repository = repository("@R1@", QStringLiteral("Archiv"));
    s->CallNumbers = new TSourceCallNumbers;
    // The two call numbers differ in the media type: a book gives a MEDI line below its CALN, and
    // an unknown type gives none.
    for (const auto &[number, type] : {std::pair{"A 1", smtBook}, std::pair{"A 2", smtUnknown}}) {
        auto *c = new TSourceCallNumber;
        c->number = QString::fromLatin1(number);
        c->mediatype = type;
        s->CallNumbers->append(c);
    }
    s->AddNote(note("@N1@", {QStringLiteral("n")}));
    s->AddMedium(medium("@O1@", QStringLiteral("s.jpg")));
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMSourceRecord(s); }),
              "0 @S1@ SOUR\n1 RIN 5\n1 REFN S-1\n1 _UID " + uidHex(6).toStdString() +
                  "\n1 ABBR KB Kiel\n1 AUTH Pastor Meyer\n1 DATA\n2 EVEN BAPM\n"
                  "3 DATE FROM 1800 TO 1850\n3 PLAC Kiel\n2 EVEN BURI\n2 AGNC Kirchenamt\n"
                  "1 PUBL Kiel 1900\n1 TITL KB Kiel\n1 TEXT Taufen\n1 REPO @R1@\n2 CALN A 1\n"
                  "3 MEDI BOOK\n2 CALN A 2\n1 NOTE @N1@\n1 OBJE @O1@");
}

// The address stands at level 1 here, directly below the record, and not at level 2 as it does
// below an event.
TEST_F(WriterRecordsTest, RepositoryRecord)
{
    TRepository *r = repository("@R1@", QStringLiteral("Landesarchiv"));
    r->AddUID(uid(8));
    r->SetAutomatedRecordID(QStringLiteral("2"));
    r->address = new TAddress;
    r->address->postal = {QStringLiteral("Prinzenpalais")};
    r->AddNote(note("@N1@", {QStringLiteral("n")}));
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMRepositoryRecord(r); }),
              "0 @R1@ REPO\n1 _UID " + uidHex(8).toStdString() +
                  "\n1 RIN 2\n1 NAME Landesarchiv\n1 ADDR Prinzenpalais\n1 NOTE @N1@");
}

// A place may have just one coordinate: MAP is then written with the one line that is known, here
// LONG E10.12. In a selection two marks must come together, export_tag and usageflag. Kiel has the
// first but not the second and drops out, and Hamburg drops out once its export_tag is taken away.
TEST_F(WriterRecordsTest, PlaceRecordsAndTheirUse)
{
    TLocation *used = place("@L1@", QStringLiteral("Hamburg"), 53.55f, -9.9937f);
    used->zipcode = QStringLiteral("20095");
    used->AddSourceCit(cite(source("@S1@", QStringLiteral("KB"))));
    used->AddNote(note("@N1@", {QStringLiteral("n")}));
    used->AddMedium(medium("@O1@", QStringLiteral("map.png")));
    TLocation *unused = place("@L2@", QStringLiteral("Kiel"), TLocation::NotSet, 10.12f);
    // Set by hand, because no event is written in this test that would do it.
    used->usageflag = true;
    const std::string hamburg = "0 @L1@ _LOC\n1 NAME Hamburg\n1 POST 20095\n1 MAP\n"
                                "2 LATI N53.55\n2 LONG W9.9937\n1 SOUR @S1@\n1 NOTE @N1@\n"
                                "1 OBJE @O1@";
    auto both = [&](TGEDCOMRecordWriter &w) {
        w.WriteGEDCOMPlaceRecord(used);
        w.WriteGEDCOMPlaceRecord(unused);
    };
    // A save keeps every place, also one no event uses yet.
    EXPECT_EQ(write(both), hamburg + "\n0 @L2@ _LOC\n1 NAME Kiel\n1 MAP\n2 LONG E10.12");
    // A selection takes the marked places its events use.
    options.WholeTree = false;
    for (TLocation *l : {used, unused})
        l->export_tag = true;
    // Source, note and medium need their own mark in a selection. Without it their pointer lines
    // would vanish from the Hamburg record, and the comparison with the same text would fail.
    tree->SOURces.first()->export_tag = true;
    tree->Notes.first()->data.export_tag = true;
    tree->Multimedias.first()->export_tag = true;
    EXPECT_EQ(write(both), hamburg);
    used->export_tag = false; // its id is left from an earlier write
    EXPECT_EQ(write(both), "");
}

// Follows one task through a full save, a selection with its person, a selection without the
// person, and last as a task of the user's own. The REPO and NOTE lines are in the full save
// alone, since neither record is marked.
TEST_F(WriterRecordsTest, TaskRecords)
{
    TIndividual *p = person("@I1@");
    auto *task = new TTask;
    // A task is put into the tree's list explicitly, unlike the records made by the builders
    // above.
    tree->TASKs.append(task);
    task->AddUID(uid(4));
    task->title = QStringLiteral("Find baptism");
    task->Description = {QStringLiteral("Ask the parish")};
    task->automatic = true;
    task->autochecknum = 12;
    task->autocheckrec = p;
    task->autotext = true;
    task->autodelete = true;
    task->progress = 50;
    task->priority = 2;
    task->Repository = repository("@R1@", QStringLiteral("Archiv"));
    // A count of days as in the change time of a person: 45000 is 15 MAR 2023. The value 0, set
    // further down, means no date and gives no line.
    task->date = 45000;
    task->AddNote(note("@N1@", {QStringLiteral("n")}));
    task->expenses = 12.5;
    const std::string full = "0 _TASK\n1 _UID " + uidHex(4).toStdString() +
                             "\n1 TITL Find baptism\n1 TEXT Ask the parish\n1 _AUTO 12\n"
                             "2 _REC @I1@\n2 _AUTOTEXT 1\n2 _AUTODELETE 1\n1 _PERC 50\n"
                             "1 _PRIO 2\n1 REPO @R1@\n1 DATE 15 MAR 2023\n1 NOTE @N1@\n"
                             "1 _EXP 12.50";
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMTaskRecord(task); }), full);

    // A selection: the automatic task goes with its person; its repository and note
    // only when marked.
    options.WholeTree = false;
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMTaskRecord(task); }),
              "0 _TASK\n1 _UID " + uidHex(4).toStdString() +
                  "\n1 TITL Find baptism\n1 TEXT Ask the parish\n1 _AUTO 12\n2 _REC @I1@\n"
                  "2 _AUTOTEXT 1\n2 _AUTODELETE 1\n1 _PERC 50\n1 _PRIO 2\n1 DATE 15 MAR 2023\n"
                  "1 _EXP 12.50");
    // Takes the person out of export mode. The automatic task then has no person to go with, and
    // not even its first line is written.
    p->FinishExport();
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMTaskRecord(task); }), "");
    // The whole _AUTO block hangs on this flag: _REC, _AUTOTEXT and _AUTODELETE go with it,
    // although their fields keep their values. Expenses, progress and date vanish because they are
    // set to 0.
    task->automatic = false; // a task of the user's own goes into every selection
    task->expenses = 0;
    task->progress = 0;
    task->date = 0;
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMTaskRecord(task); }),
              "0 _TASK\n1 _UID " + uidHex(4).toStdString() +
                  "\n1 TITL Find baptism\n1 TEXT Ask the parish\n1 _PRIO 2");
}

// A selection: pointers to records without their export mark are left out.
TEST_F(WriterRecordsTest, SelectionLeavesOutUnmarkedRecords)
{
    TIndividual *p = person("@I1@");
    TIndividual *left = new TIndividual; // not exported
    TIndividual *kid = person("@I2@", 2);
    p->NameAdd(namUnspecified, QStringLiteral("Anna /Weber/"));
    p->SetDistinctFrom(left);
    left->SetDistinctFrom(p);
    TFamily *marked = family("@F1@", nullptr, p);
    marked->export_tag = true;
    // Both are children of the family that is written, but CHIL appears just for kid. The same
    // pair are the witnesses of the birth below, with the same result for _ASSO.
    addChild(marked, kid);
    addChild(marked, left);
    TFamily *unmarked = family("@F2@", left, p);
    TSource *shown = source("@S1@", QStringLiteral("A"));
    shown->export_tag = true;
    TSource *hidden = source("@S2@", QStringLiteral("B"));
    p->AddSourceCit(cite(shown));
    p->AddSourceCit(cite(hidden));
    TNote *shownNote = note("@N1@", {QStringLiteral("a")});
    shownNote->data.export_tag = true;
    p->AddNote(shownNote);
    p->AddNote(note("@N2@", {QStringLiteral("b")}));
    TMultimedia *shownMedium = medium("@O1@", QStringLiteral("a.jpg"));
    shownMedium->export_tag = true;
    p->AddMedium(shownMedium);
    p->AddMedium(medium("@O2@", QStringLiteral("b.jpg")));
    TEvent *birth = addEvent(p, evBIRT, 1850);
    birth->export_tag = true;
    addWitness(birth, p, left);
    addWitness(birth, p, kid);
    addEvent(p, evOCCU)->eventtype = QStringLiteral("Baker"); // not marked
    Q_UNUSED(unmarked);

    options.WholeTree = false;
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) {
                  w.WriteGEDCOMIndividual(p);
                  w.WriteGEDCOMFamily(marked);
                  w.WriteGEDCOMFamily(unmarked);
                  // Index 1 is the second note made in this test, "@N2@", and the medium below is
                  // "@O2@" by the same rule. A note or medium created earlier in the test would
                  // shift them.
                  w.WriteGEDCOMNoteRecord(tree->Notes.at(1));
                  w.WriteGEDCOMSourceRecord(hidden);
                  w.WriteGEDCOMMediaRecord(tree->Multimedias.at(1));
              }),
              "0 @I1@ INDI\n1 _UID " + uidHex(1).toStdString() +
                  "\n1 NAME Anna /Weber/\n2 GIVN Anna\n2 SURN Weber\n1 FAMS @F1@\n"
                  "1 SOUR @S1@\n1 NOTE @N1@\n1 OBJE @O1@\n1 BIRT\n2 DATE 1850\n2 _ASSO @I2@\n"
                  "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@");
}

// The pointer to an unmarked repository is dropped. Without call numbers the REPO line goes too,
// but with them it stays without a value, because the CALN lines need a line to stand under.
TEST_F(WriterRecordsTest, SourceWithRepositoryLeftOut)
{
    TSource *s = source("@S1@", QStringLiteral("KB"));
    s->export_tag = true;
    s->Repository = repository("@R1@", QStringLiteral("Archiv")); // not marked
    options.WholeTree = false;
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMSourceRecord(s); }),
              "0 @S1@ SOUR\n1 ABBR KB\n"
              "1 TITL KB");
    s->CallNumbers = new TSourceCallNumbers;
    s->CallNumbers->append(new TSourceCallNumber);
    s->CallNumbers->first()->number = QStringLiteral("A 1");
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMSourceRecord(s); }),
              "0 @S1@ SOUR\n1 ABBR KB\n1 TITL KB\n1 REPO\n2 CALN A 1");
}

// The 260 characters are split after 245, and the other 15 follow as CONC at level 3. Place names
// thus follow the same limit as names of persons.
TEST_F(WriterRecordsTest, LongPlaceNameIsContinuedNotCut)
{
    TIndividual *p = person("@I1@");
    const QString name = QString(260, u'a');
    addEvent(p, evBIRT)->place.name = name;
    EXPECT_EQ(write([&](TGEDCOMRecordWriter &w) { w.WriteGEDCOMEvent(1, p->Event(0)); }),
              "1 BIRT\n2 PLAC " + name.left(245).toStdString() + "\n3 CONC " +
                  name.mid(245).toStdString());
}

// The event reader takes back what the event writer wrote.
class WriterReadBackTest : public ReaderTest
{
public:
    QTemporaryDir dir;
};

TEST_F(WriterReadBackTest, EventsReadBackAsWritten)
{
    auto *writer = new TIndividual;
    writer->PrepareForExport();
    writer->TempExport()->xref_id = "@I1@";
    TLocation *town = tree->Locations.GetItemByName(QStringLiteral("Hamburg"));
    // Chosen to be hard to keep: seven digits would round it to 53.55000, which reads as a
    // neighbouring float. The longitude next to it is small enough that common number output would
    // use an exponent.
    town->latitude = 53.550003f;
    town->longitude = -0.00001234f;
    town->XREFprepare({});
    town->xrec->export_id = "@L1@";

    TEvent *full = addEvent(writer, evCHR, 1850, 3, 12);
    full->eventtype = QStringLiteral("emergency");
    full->restriction = resPrivacy;
    full->place.name = town->name;
    full->SetCauseQuietly(QStringLiteral("custom"));
    full->SetAgencyQuietly(QStringLiteral("St. Michaelis"));
    full->SetAge(new TAge);
    full->Age()->relation = rel_more;
    full->Age()->years = 3;
    full->SetWifeAge(new TAge);
    full->WifeAge()->years = 25;
    full->isprimary = true;
    TEvent *death = addEvent(writer, evDEAT);
    death->happened = true;
    TEvent *job = addEvent(writer, evOCCU);
    job->eventtype = QStringLiteral("Baker");
    TGEDCOMWriteOptions options;
    const std::string text = writeLines(dir, *tree, options, [&](TGEDCOMRecordWriter &w) {
        for (TEvent *ev : writer->Events())
            w.WriteGEDCOMEvent(1, ev);
    });

    auto *reader = new TIndividual;
    reader->PrepareForImport("I9");
    // The written text has lost its last line break, so it is put back here. The trailer at level
    // 0 is what ends the loop below.
    const TGEDCOMLine *line = &open(QByteArray::fromStdString(text + "\n0 TRLR\n"));
    while (line->level == 1) {
        // Reading an event takes in its lower lines as well, so next() goes on to the next line of
        // level 1 or to the trailer. An event that was skipped or split would show in the count
        // below.
        reader->AddEvent(ReadGEDCOMEvent(context, reader));
        line = &next();
    }
    ASSERT_EQ(reader->EventCount(), 3) << text;
    const TEvent *back = reader->Event(0);
    EXPECT_EQ(back->code, evCHR);
    EXPECT_EQ(back->eventtype, full->eventtype);
    EXPECT_EQ(back->restriction, resPrivacy);
    EXPECT_EQ(back->FDate.GetGEDstr(), "12 MAR 1850");
    EXPECT_EQ(back->place.name, town->name);
    EXPECT_EQ(back->Cause(), full->Cause());
    EXPECT_EQ(back->Agency(), full->Agency());
    ASSERT_TRUE(back->Age() && back->WifeAge());
    EXPECT_EQ(back->Age()->GetGEDstr(), "> 3y");
    EXPECT_EQ(back->WifeAge()->GetGEDstr(), "25y");
    EXPECT_TRUE(back->isprimary);
    ASSERT_TRUE(back->xrec());
    // Compared in single precision and for equality, since the written digits must be enough to
    // give back the very same float.
    EXPECT_EQ(float(back->xrec()->GEDlatitude), town->latitude);
    EXPECT_EQ(float(back->xrec()->GEDlongitude), town->longitude);
    // The id comes back without the "@" signs it was written with.
    EXPECT_EQ(back->xrec()->IDlocation, "L1");
    EXPECT_EQ(reader->Event(1)->code, evDEAT);
    EXPECT_TRUE(reader->Event(1)->happened);
    EXPECT_FALSE(reader->Event(1)->Empty()); // the death is kept
    EXPECT_EQ(reader->Event(2)->eventtype, QStringLiteral("Baker"));
    // The reader must also have had nothing to complain about, so a line that it drops with a
    // message fails the test even if no field above shows it.
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join(u'\n').toStdString();
}

// The first letter stands for negative values and the second for the others, so 0 gives "N0". The
// number itself carries no sign, no exponent and no needless zeros. 53.55f is really about
// 53.5499992, yet the text must be the short form that leads back to the same float.
TEST(WriterCoordinates, FixedNotationThatReadsBack)
{
    const struct {
        float degrees;
        const char16_t *text;
    } cases[] = {
        {53.55f, u"N53.55"},        {-9.9937f, u"S9.9937"},     {0.0f, u"N0"},
        {0.00001f, u"N0.00001"},    {-0.000001f, u"S0.000001"}, {180.0f, u"N180"},
        {-89.99999f, u"S89.99999"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatGEDCOMCoordinate(u'S', u'N', c.degrees), QString::fromUtf16(c.text));
    // Other values keep 10 significant digits, also without exponent.
    EXPECT_EQ(FormatGEDCOMCoordinate(u'S', u'N', 1.234567890123e-7), u"N0.000000123456789");
    EXPECT_EQ(FormatGEDCOMCoordinate(u'W', u'E', -7.25), u"W7.25");

    // Every single-precision coordinate comes back as itself.
    std::mt19937 random(42);
    std::uniform_real_distribution<float> degrees(-180.0f, 180.0f);
    std::uniform_int_distribution<int> scale(0, 12);
    for (int i = 0; i < 200000; ++i) {
        // Dividing by a power of ten up to 12 spreads the values over many sizes. A plain draw
        // between -180 and 180 would hardly ever give the tiny ones, where an exponent is likely
        // to appear.
        const float v = degrees(random) / float(std::pow(10.0, scale(random)));
        const QString text = FormatGEDCOMCoordinate(u'S', u'N', v);
        // ASSERT stops at the first bad value, where EXPECT could print up to 200000 messages.
        ASSERT_FALSE(text.contains(u'e')) << text.toStdString();
        ASSERT_EQ(float(ParseGEDCOMCoordinate(text)), v) << text.toStdString();
    }
}

} // namespace
} // namespace zolt::test
