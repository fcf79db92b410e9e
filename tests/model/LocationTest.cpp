/*
 * Checks how places and media answer queries by path, how the schemas list the names that can be
 * asked for, and how records are found, created, linked and added. Most tests build a TLocation or
 * TMultimedia by hand, set its fields and compare GetInfo and GetInfoCount with tables of expected
 * answers. The others work on the fixture's tree, whose lists and id tables connect places with
 * notes and media. The import test depends on a fixed order of calls from preparing the tries to
 * freeing them.
 */
#include "model/GEDCOMclassesLocation.h"

#include "common/EnglishTexts.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesNote.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "model/TreeFixture.h"

#include <memory>

namespace
{

using zolt::test::TreeTest;

// English texts for the hemisphere names.
class LocationTest : public TreeTest
{
protected:
    // The title is the file name up to its first dot, so "a.jpg" gets the title "a", which the
    // picture paths below expect.
    static TMultimedia *medium(const QString &file, const QString &format)
    {
        auto *m = new TMultimedia;
        m->filename = file;
        m->format = format;
        m->title = file.section(u'.', 0, 0);
        return m;
    }

    zolt::test::EnglishTexts english;
};

TEST_F(LocationTest, CoordinatesAnswerWithHemisphere)
{
    auto *place = new TLocation;
    EXPECT_EQ(place->latitude, -1000.0f);
    EXPECT_EQ(place->longitude, -1000.0f);
    // 48.12 degrees are 48° and 0.12 * 60 = 7.2 minutes, that is 7' and 0.2 * 60 = 12". As a float
    // the value lies slightly below 48.12, so the seconds have to be rounded; cutting them off
    // would give 11. Zero is a real coordinate with count 1 and falls to S and W, as only values
    // above zero give N and E.
    struct Case {
        float latitude, longitude;
        const char *lat, *lon;
        int count;
    };
    const Case cases[] = {
        {-1000.0f, -1000.0f, "", "", 0},
        {48.12f, -11.5f, "48° 7' 12\" N", "11° 30' 0\" W", 1},
        {0.0f, 0.0f, "0° 0' 0\" S", "0° 0' 0\" W", 1},
        {-33.25f, 151.5f, "33° 15' 0\" S", "151° 30' 0\" E", 1},
    };
    for (const Case &c : cases) {
        place->latitude = c.latitude;
        place->longitude = c.longitude;
        EXPECT_EQ(place->GetInfo(QStringLiteral("LATITUDE")), QString::fromUtf8(c.lat));
        EXPECT_EQ(place->GetInfo(QStringLiteral("LONGITUDE")), QString::fromUtf8(c.lon));
        EXPECT_EQ(place->GetInfoCount(QStringLiteral("LATITUDE")), c.count);
        EXPECT_EQ(place->GetInfoCount(QStringLiteral("LONGITUDE")), c.count);
    }
    // The hemisphere is looked up when the question is asked, so the same place answers in German
    // once the language has changed.
    LoadLanguageFile(lngGERMAN, {});
    place->latitude = 48.12f;
    place->longitude = 11.5f;
    EXPECT_EQ(place->GetInfo(QStringLiteral("LATITUDE")), QString::fromUtf8("48° 7' 12\" n.B."));
    EXPECT_EQ(place->GetInfo(QStringLiteral("LONGITUDE")), QString::fromUtf8("11° 30' 0\" ö.L."));
}

TEST_F(LocationTest, PlacePathsAnswerTextsAndCounts)
{
    auto *place = new TLocation;
    place->name = QStringLiteral("Springfield");
    place->zipcode = QStringLiteral("12345");
    auto *note = new TNote;
    note->Text = {QStringLiteral("Old town")};
    place->AddNote(note);
    place->AddMedium(medium(QStringLiteral("a.jpg"), QStringLiteral("JPG")));
    // The PDF stands between the two pictures on purpose: b.png is the third medium but the second
    // picture.
    place->AddMedium(medium(QStringLiteral("letter.pdf"), QStringLiteral("PDF")));
    place->AddMedium(medium(QStringLiteral("b.png"), QStringLiteral("PNG")));
    place->AddSourceCit(new TSourceCit);
    place->AddSourceCit(new TSourceCit);

    // Text and count are separate answers: a whole list such as PICTURES has no text of its own
    // but counts its entries. Indexes start at 1, and one past the end gives an empty text and
    // count 0. Words in quotes come back without them, and each line of a note ends in CR LF.
    struct Case {
        const char *path, *text;
        int count;
    };
    const Case cases[] = {
        {"NAME", "Springfield", 1},
        {"POSTALCODE", "12345", 1},
        {"<NEWLINE>", "<NEWLINE>", 1},
        {"\"at \"", "at ", 1},
        {"LOCATION_NO", "", 0}, // the place's box answers it
        {"UNKNOWN", "", 0},
        {"NOTES[1].TEXT", "Old town\r\n", 1},
        {"NOTES[ALL]", "", 1},
        {"NOTES[2].TEXT", "", 0},
        // Pictures skip the media that are no pictures.
        {"PICTURE.PICTURE", "@a.jpg@", 1},
        {"PICTURE.TITLE", "a", 1},
        {"PICTURES", "", 2},
        {"PICTURES[2].FILENAME", "b.png", 1},
        {"PICTURES[3].FILENAME", "", 0},
        // Citations: their running number; they answer their own names themselves.
        {"SOURCES", "", 2},
        {"SOURCES[ALL]", "", 2},
        {"SOURCES[2].INDEX", "2", 1},
        {"SOURCES[3].INDEX", "", 0},
        {"SOURCES[5].TEXT", "", 0},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(place->GetInfo(path), QString::fromUtf8(c.text)) << c.path;
        EXPECT_EQ(place->GetInfoCount(path), c.count) << c.path;
    }
}

TEST_F(LocationTest, EmptyIgnoresTheName)
{
    auto *place = new TLocation;
    place->name = QStringLiteral("Nowhere");
    EXPECT_TRUE(place->Empty());
    // Zero counts as a coordinate that is set, so one zero latitude is enough to make the place
    // not empty.
    place->latitude = 0;
    EXPECT_FALSE(place->Empty());
    // The latitude is taken back first, so that the further name alone decides the next check.
    place->latitude = TLocation::NotSet;
    place->morenames << QStringLiteral("Elsewhere");
    EXPECT_FALSE(place->Empty());
}

// Find only looks and returns null for an unknown name, while GetItemByName adds the place when it
// is missing. Names are compared with their case, so "berlin" is not found, and the final size of
// 1 shows that none of the later calls added a second entry.
TEST_F(LocationTest, GetItemByNameCreatesOnce)
{
    EXPECT_EQ(tree->Locations.Find(QStringLiteral("Berlin")), nullptr);
    TLocation *berlin = tree->Locations.GetItemByName(QStringLiteral("Berlin"));
    ASSERT_NE(berlin, nullptr);
    EXPECT_EQ(berlin->name, u"Berlin");
    EXPECT_EQ(tree->Locations.Find(QStringLiteral("Berlin")), berlin);
    EXPECT_EQ(tree->Locations.GetItemByName(QStringLiteral("Berlin")), berlin);
    EXPECT_EQ(tree->Locations.Find(QStringLiteral("berlin")), nullptr);
    EXPECT_EQ(tree->Locations.size(), 1);
}

TEST_F(LocationTest, SchemaOffersLocationNumberOnlyWhenAsked)
{
    // The caller owns the schema that getProperties returns, so it is held in a unique_ptr.
    std::unique_ptr<TParserObjects> plain(TLocation::getProperties());
    QStringList names;
    for (int i = 0; i < plain->Count(); ++i)
        names << plain->GetItem(i)->name;
    EXPECT_EQ(names, QStringList({"NAME", "LONGITUDE", "LATITUDE", "POSTALCODE", "SOURCES", "NOTES",
                                  "PICTURE", "PICTURES"}));
    EXPECT_NE(plain->Find(QStringLiteral("PICTURES.PICTURE")), nullptr);
    EXPECT_NE(plain->Find(QStringLiteral("PICTURE.FILENAME")), nullptr);
    // PICTURE has no value type of its own in the schema; the paths below it, such as
    // PICTURE.FILENAME, are found separately.
    EXPECT_EQ(plain->Find(QStringLiteral("PICTURE"))->propertytype, vtNull);
    EXPECT_NE(plain->Find(QStringLiteral("NOTES.TEXT")), nullptr);

    std::unique_ptr<TParserObjects> numbered(TLocation::getProperties({ofLocNo}));
    EXPECT_EQ(numbered->Count(), plain->Count() + 1);
    // The extra entry goes to the front: item 0 is NAME in the plain schema and LOCATION_NO here,
    // so positions from one schema do not hold in the other.
    EXPECT_EQ(numbered->GetItem(0)->name, u"LOCATION_NO");
    EXPECT_EQ(numbered->GetItem(0)->propertytype, vtNumeric);
    EXPECT_EQ(numbered->GetItem(0)->lngid, 8219);
}

TEST_F(LocationTest, ImportedLinksResolveInFileOrder)
{
    // The id tables have to be ready before any record or reference is entered in them, and they
    // are freed only after the links have been resolved.
    PrepareImportTries(*tree);
    auto *place = new TLocation;
    place->XREFprepare("@P1@");
    // Adding an id that is already in the table leads to the same entry, which by now points to
    // the place.
    EXPECT_EQ(ResolvedRecord<TLocation>(tree->Locations.IDhashTable->Add("@P1@", 0)), place);
    // The references are entered before the records exist, as in a file where a place names a note
    // that follows later. They are kept in xrec, which is null again after XREFdone, so they have
    // to be added before that call. No record is ever made for @N7@, and its reference is dropped,
    // leaving one note.
    AddImportReference(place->xrec->HASHnotes, tree->Notes.IDhashTable, "@N1@");
    AddImportReference(place->xrec->HASHnotes, tree->Notes.IDhashTable, "@N7@");
    AddImportReference(place->xrec->HASHmultimedias, tree->Multimedias.IDhashTable, "@M1@");
    auto *note = new TNote("@N1@");
    auto *m = new TMultimedia("@M1@");
    place->XRef();
    place->XREFdone();
    FreeImportTries(*tree);

    ASSERT_EQ(place->NotesCount(), 1);
    EXPECT_EQ(place->Note(0), note);
    ASSERT_EQ(place->MediaCount(), 1);
    EXPECT_EQ(place->Medium(0), m);
    EXPECT_EQ(m->usage, 1);
    EXPECT_EQ(place->xrec, nullptr);
}

TEST_F(LocationTest, MediaAnswerTheWholePath)
{
    TMultimedia *m = medium(QStringLiteral("a.jpg"), QStringLiteral("JPG"));
    m->title = QStringLiteral("Anna");
    struct Case {
        const char *path, *text;
    };
    // The path is compared as a whole, so "TITLE.X" gives nothing instead of the title. Unlike a
    // place, a medium answers count 1 even for unknown and empty paths.
    const Case cases[] = {
        {"PICTURE", "@a.jpg@"}, {"FILENAME", "a.jpg"}, {"FORMAT", "JPG"},
        {"TITLE", "Anna"},      {"TITLE.X", ""},       {"<NEWLINE>", "<NEWLINE>"},
        {"\"lit.x\"", "lit.x"}, {"UNKNOWN", ""},       {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(m->GetInfo(QString::fromUtf8(c.path)), QString::fromUtf8(c.text)) << c.path;
        EXPECT_EQ(m->GetInfoCount(QString::fromUtf8(c.path)), 1) << c.path;
    }

    std::unique_ptr<TParserObjects> plain(TMultimedia::getProperties());
    std::unique_ptr<TParserObjects> printable(TMultimedia::getProperties(true));
    // The plain schema does not offer PICTURE, although GetInfo answers it for the same kind of
    // object; only the schema asked for with true lists it.
    EXPECT_EQ(plain->Find(QStringLiteral("PICTURE")), nullptr);
    ASSERT_NE(printable->Find(QStringLiteral("PICTURE")), nullptr);
    EXPECT_EQ(printable->Find(QStringLiteral("PICTURE"))->lngid, 5603);
    EXPECT_EQ(printable->Count(), 4);
}

TEST_F(LocationTest, PicturesAreTheUpperCaseFormats)
{
    TMultimedia *m = medium(QStringLiteral("x"), QString());
    for (const char *f : {"JPG", "JPEG", "PNG", "TIFF", "PCX", "BW", "RGBA"}) {
        m->format = QString::fromLatin1(f);
        EXPECT_TRUE(m->IsPicture()) << f;
    }
    // The match is exact: lower case and even a trailing blank fail. A format therefore has to be
    // in upper case when it is stored, as AddFromFile does.
    for (const char *f : {"jpg", "PDF", "MP3", "", "JPG "}) {
        m->format = QString::fromLatin1(f);
        EXPECT_FALSE(m->IsPicture()) << f;
    }
}

TEST_F(LocationTest, AddFromFileTakesFormatAndTitleFromTheName)
{
    struct Case {
        const char *file, *format, *title;
    };
    // Both kinds of slash separate folders. Only the last dot of the file name counts, so
    // scan.tar.gz gives GZ and "scan.tar", and the dot in the folder photos.v2 is ignored. Upper
    // case reaches beyond ASCII: jpé becomes JPÉ.
    const Case cases[] = {
        {"C:\\Photos\\Anna 1920.jpeg", "JPEG", "Anna 1920"},
        {"/home/u/pics/scan.tar.gz", "GZ", "scan.tar"},
        {"photos.v2/readme", "", "readme"},
        {"Bild.Jpg", "JPG", "Bild"},
        {"café.jpé", "JPÉ", "café"},
    };
    for (const Case &c : cases) {
        // The mark is cleared in each round, so Touched below can only be true through this
        // round's call.
        ClearTreeModified();
        TMultimedia *m = AddFromFile(tree->Multimedias, QString::fromUtf8(c.file));
        // The path is stored in full and unchanged; only the format and the title are derived from
        // it.
        EXPECT_EQ(m->filename, QString::fromUtf8(c.file));
        EXPECT_EQ(m->format, QString::fromUtf8(c.format)) << c.file;
        EXPECT_EQ(m->title, QString::fromUtf8(c.title)) << c.file;
        EXPECT_EQ(m->xref_id, "@TEMPORARY@");
        EXPECT_EQ(tree->Multimedias.count(m), 1);
        EXPECT_TRUE(tree->Touched());
    }
}

} // namespace
