/*
 * Checks that bookmark lists survive being written as XML and read back, both in memory and
 * through files. The round-trip tests build a TBookmarks by hand, save it and load the bytes into
 * another list, then compare fields, saved text or counts. Persons go into the XML as hex UIDs and
 * are looked up again on loading, so writer and reader depend on the same current tree. The other
 * tests feed hand-written, damaged or oversized input, or block the target of a save, and check
 * what is left in the list or on disk.
 */
#include "model/TreeFixture.h"

#include "model/GEDCOMclasses.h"
#include "output/Bookmarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using zolt::test::TreeTest;

namespace
{

class BookmarksTest : public TreeTest
{
protected:
    // With uid false the person stays without a UID, which the GiveBookmarkUIDs test needs. The
    // other tests need one, because the XML names a person by it.
    TIndividual *person(const char *name, bool uid = true)
    {
        auto *p = new TIndividual;
        p->SetName(QString::fromUtf8(name));
        if (uid) p->CreateUID();
        return p;
    }
    // Returns a plain pointer so that a test can keep setting and reading fields after the
    // bookmark has gone into a list. The caller has to wrap it in a unique_ptr exactly once.
    static TGraphOutputBookmark *outputBookmark(TGraphType t, const QString &caption)
    {
        auto *b = new TGraphOutputBookmark;
        b->graphtype = t;
        b->caption = caption;
        b->Layout = "<html><head><title>L</title></head><body/></html>";
        return b;
    }
    // Saves and reads back into a new list.
    static std::unique_ptr<TBookmarks> roundTrip(const TBookmarks &list, QByteArray *xml = nullptr)
    {
        // A failed load is only recorded and the list is returned all the same, so a caller that
        // indexes into it has to check the count first.
        const QByteArray data = list.SaveToXML();
        if (xml) *xml = data;
        auto back = std::make_unique<TBookmarks>();
        EXPECT_TRUE(back->LoadFromXML(data));
        return back;
    }
};

TEST_F(BookmarksTest, CaptionsPersonsEventsAndLayoutRoundTrip)
{
    TIndividual *a = person("Anna /Müller/");
    TIndividual *b = person("Bernd /Öhler/");
    // Mixes umlauts with markup characters. In element text the ampersand and the angle brackets
    // must come out escaped, while the double quotes stay as they are.
    const QString caption = QStringLiteral("Müller & Söhne <Ahnen> \"ß\"");
    TBookmarks list;
    TGraphOutputBookmark *ev = outputBookmark(gtEvents, caption);
    // Set in the order DEAT, BIRT, yet BIRT is expected first in the file: the order of setting
    // must not show in the XML.
    ev->graphevents.set(evDEAT);
    ev->graphevents.set(evBIRT);
    ev->graphindis = std::make_unique<TIndividuals>();
    // The second person goes in first, so the comparison after loading also shows that the list
    // order is kept and not the order of creation.
    ev->graphindis->append(b);
    ev->graphindis->append(a);
    ev->includeintoc = true;
    // The list owns the bookmark from here on. The pointer ev is still read in the comparisons
    // below, so list has to keep the object alive until then.
    list.Add(std::unique_ptr<TBookmark>(ev));
    auto book = std::make_unique<TGraphBookBookmark>();
    book->caption = caption;
    for (int i = 0; i < 4; ++i)
        book->items.push_back(std::unique_ptr<TGraphOutputBookmark>(outputBookmark(i == 3 ? gtOccupationsList : gtAncestorsList, {})));
    // indexto is a zero-based position in items, while section ids in the file count from 1. The
    // value 2 therefore means the third section and is written as href #sec3; the item that holds
    // it is itself sec4.
    book->items[3]->indexto = 2;
    list.Add(std::move(book));

    QByteArray xml;
    auto back = roundTrip(list, &xml);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\r\n<bookmarks>\r\n"));
    EXPECT_TRUE(xml.contains("<title>Müller &amp; Söhne &lt;Ahnen&gt; \"ß\"</title>\r\n"));
    EXPECT_LT(xml.indexOf("<event>BIRT</event>"), xml.indexOf("<event>DEAT</event>"));
    EXPECT_TRUE(xml.contains("<startindividuals>\r\n  <indexedsection href=\"#sec3\" />\r\n</startindividuals>\r\n"));
    EXPECT_TRUE(xml.contains("<section id=\"sec4\" type=\"OccupationsList\">\r\n"));
    EXPECT_TRUE(xml.contains("<includeintoc/>\r\n"));
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(xml.count('\n'), xml.count("\r\n"));

    ASSERT_EQ(back->Count(), 2);
    auto *ev2 = dynamic_cast<TGraphOutputBookmark *>(back->Items(0));
    ASSERT_NE(ev2, nullptr);
    EXPECT_EQ(ev2->caption, caption);
    EXPECT_EQ(ev2->graphtype, gtEvents);
    EXPECT_TRUE(ev2->includeintoc);
    EXPECT_EQ(ev2->graphevents, ev->graphevents);
    ASSERT_TRUE(ev2->graphindis);
    // This compares pointers, so the UIDs must lead back to the very same person objects in the
    // tree, in the same order.
    EXPECT_EQ(*ev2->graphindis, QList<TIndividual *>({b, a}));
    EXPECT_EQ(ev2->Layout, ev->Layout);
    auto *book2 = dynamic_cast<TGraphBookBookmark *>(back->Items(1));
    ASSERT_NE(book2, nullptr);
    EXPECT_EQ(book2->caption, caption);
    ASSERT_EQ(book2->items.size(), 4u);
    EXPECT_EQ(book2->items[3]->indexto, 2);
    // An item that takes its persons from no other section reads back as -1, not as 0, which would
    // mean the first section.
    EXPECT_EQ(book2->items[0]->indexto, -1);
    // A second round gives the same bytes.
    EXPECT_EQ(back->SaveToXML(), xml);
}

TEST_F(BookmarksTest, ReadingIsTolerantAndKeepsWhatItDoesNotKnow)
{
    TIndividual *a = person("Anna /A/");
    const QByteArray uid = a->GetUIDHex(0);
    QByteArray badSum = uid;
    // Changes the last of the 36 digits to one that surely differs: 0 becomes 1 and anything else
    // becomes 0. The UID stays well-formed hex but its end no longer fits the rest.
    badSum[35] = badSum[35] == '0' ? '1' : '0';
    const QByteArray file =
        "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<bookmarks>\n  <!-- c -->\n  <?pi x?>\n"
        "  <bookmark type=\"FutureChart\"><title>F</title><startindividuals>\n"
        "    <individual>" + uid + "</individual>\n    <individual>" + badSum + "</individual>\n"
        "    <individual>nothex</individual>\n    <individual>" + uid.toLower() + "</individual>\n"
        "  </startindividuals><html><body><p>keep  this</p></body></html></bookmark>\n"
        "  <bookmark type=\"Book\"><title>B</title>\n"
        "    <section id=\"a\" type=\"AncestorsTree\"/>\n"          // a chart: skipped
        "    <section id=\"b\" type=\"AncestorList\"><startindividuals><indexedsection href=\"#c\"/></startindividuals></section>\n"
        "    <section id=\"c\" type=\"IndividualList\"><startindividuals><indexedsection href=\"#b\"/></startindividuals></section>\n"
        "    <section type=\"NewList\"/>\n"
        "  </bookmark>\n"
        "  <other version=\"9\"><bookmark type=\"AncestorList\"/></other>\n"
        "  <bookmark type=\"AncestorList\"><title>after</title></bookmark>\n"
        "</bookmarks>\n";
    TBookmarks list;
    ASSERT_TRUE(list.LoadFromXML(file));
    ASSERT_EQ(list.Count(), 2);
    auto *f = dynamic_cast<TGraphOutputBookmark *>(list.Items(0));
    // An unknown type does not make the load fail. It reads as gtNone, and the type name has to be
    // kept beside it so that saving can write FutureChart again.
    EXPECT_EQ(f->graphtype, gtNone);
    ASSERT_TRUE(f->graphindis);
    EXPECT_EQ(f->graphindis->size(), 2); // the valid UID in both cases
    // The two spaces between the words must survive, so the layout has to be taken over as it
    // stands, without tidying white space.
    EXPECT_EQ(f->Layout, QByteArray("<html><body><p>keep  this</p></body></html>"));
    auto *book = dynamic_cast<TGraphBookBookmark *>(list.Items(1));
    ASSERT_EQ(book->items.size(), 3u);
    EXPECT_EQ(book->items[0]->indexto, -1); // names a later section
    // Section c names b, and b has position 0 because the skipped chart section a takes no place
    // in items. A reference works backwards only: b names c, which had not been read yet, and so
    // gets -1.
    EXPECT_EQ(book->items[1]->indexto, 0);
    EXPECT_EQ(book->items[2]->graphtypename, QStringLiteral("NewList"));

    const QByteArray saved = list.SaveToXML();
    EXPECT_TRUE(saved.contains("<bookmark type=\"FutureChart\">"));
    EXPECT_TRUE(saved.contains("type=\"NewList\""));
    EXPECT_TRUE(saved.contains("<other version=\"9\"><bookmark type=\"AncestorList\"/></other>"));
    EXPECT_TRUE(saved.contains("<title>after</title>"));
    EXPECT_TRUE(saved.endsWith("</bookmark>\r\n</bookmarks>\r\n"));
    // The kept part survives a second round unchanged.
    TBookmarks again;
    ASSERT_TRUE(again.LoadFromXML(saved));
    EXPECT_EQ(again.SaveToXML(), saved);
}

TEST_F(BookmarksTest, BadFilesReadNothing)
{
    TBookmarks list;
    // One entry is there beforehand, so the loop can tell a failed load that leaves the list alone
    // from one that empties it or adds to it.
    list.Add(std::unique_ptr<TBookmark>(outputBookmark(gtAncestors, QStringLiteral("kept"))));
    const QByteArray cases[] = {
        "<bookmarks><bookmark type=\"AncestorList\"><title>x</title></bookmark>",   // unclosed
        "<html><bookmark type=\"AncestorList\"/></html>",                          // not bookmarks
        "",
    };
    // The unclosed case holds a complete bookmark before the error, so nothing may reach the list
    // until the whole document has been parsed.
    for (const QByteArray &c : cases) {
        QString error;
        EXPECT_FALSE(list.LoadFromXML(c, &error)) << c.constData();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(list.Count(), 1);
    }
    // A DTD's entities are never expanded.
    ASSERT_TRUE(list.LoadFromXML("<!DOCTYPE b [<!ENTITY e \"x\">]><bookmarks><bookmark type=\"A\">"
                                 "<title>&e;</title></bookmark></bookmarks>"));
    // Loading adds to what the list holds: the one kept entry and the one just read make 2.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_NE(list.Items(1)->caption, QStringLiteral("x"));
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.ZoltBookmarks"));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<bookmarks>");
    ASSERT_TRUE(f.resize(MaxBookmarkFileBytes + 1));
    f.close();
    EXPECT_FALSE(list.LoadFromXMLfile(big));
    EXPECT_FALSE(list.LoadFromXMLfile(dir.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(BookmarksTest, SavingReplacesTheFileOrLeavesItAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tree.ZoltBookmarks"));
    TBookmarks list;
    list.Add(std::unique_ptr<TBookmark>(outputBookmark(gtAncestors, QStringLiteral("one"))));
    QString error;
    ASSERT_TRUE(list.SaveToXMLfile(path, &error)) << error.toStdString();
    TBookmarks back;
    ASSERT_TRUE(back.LoadFromXMLfile(path));
    EXPECT_EQ(back.Count(), 1);

    list.Add(std::unique_ptr<TBookmark>(outputBookmark(gtAncestors, QStringLiteral("two"))));
    // A target that cannot be replaced (a folder of that name) fails too, and the new
    // file written beside it goes again.
    const QString blocked = dir.filePath(QStringLiteral("blocked.ZoltBookmarks"));
    // A file cannot be renamed over a folder, and the inner folder lets the test see that the
    // target was left untouched.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    error.clear();
    EXPECT_FALSE(list.SaveToXMLfile(blocked, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(blocked + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("tree.ZoltBookmarks")}));
}

// A folder that cannot be written: the save fails with a reason and the old file stays.
TEST_F(BookmarksTest, SavingIntoAReadOnlyFolderKeepsTheOldFile)
{
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tree.ZoltBookmarks"));
    TBookmarks list;
    list.Add(std::unique_ptr<TBookmark>(outputBookmark(gtAncestors, QStringLiteral("one"))));
    QString error;
    ASSERT_TRUE(list.SaveToXMLfile(path, &error)) << error.toStdString();
    list.Add(std::unique_ptr<TBookmark>(outputBookmark(gtAncestors, QStringLiteral("two"))));
    // Takes write permission from the folder, not from the file. The save has to fail because it
    // needs to create a new file beside the old one.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    EXPECT_FALSE(list.SaveToXMLfile(path, &error));
    EXPECT_FALSE(error.isEmpty());
    TBookmarks old;
    EXPECT_TRUE(old.LoadFromXMLfile(path));
    EXPECT_EQ(old.Count(), 1);
    // Write permission must come back before dir is destroyed, or QTemporaryDir could not remove
    // the file inside.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
}

TEST_F(BookmarksTest, PersonWithoutUIDGetsOneWhenTheBookmarkIsMade)
{
    TIndividual *a = person("Anna /A/", false);
    // Making the person may have marked the tree as changed. Clearing that first ties the Touched
    // check to GiveBookmarkUIDs.
    tree->ClearModified();
    TIndividuals persons;
    persons.append(a);
    GiveBookmarkUIDs(&persons);
    ASSERT_EQ(a->UIDCount(), 1);
    EXPECT_TRUE(tree->Touched());
    TBookmarks list;
    TGraphOutputBookmark *b = outputBookmark(gtAncestors, QStringLiteral("A"));
    b->graphindis = std::make_unique<TIndividuals>(persons);
    list.Add(std::unique_ptr<TBookmark>(b));
    auto back = roundTrip(list);
    auto *b2 = dynamic_cast<TGraphOutputBookmark *>(back->Items(0));
    ASSERT_TRUE(b2->graphindis);
    EXPECT_EQ(b2->graphindis->first(), a);
    const QByteArray uid = a->GetUIDHex(0);
    EXPECT_TRUE(IsValidHexUID(uid));
    EXPECT_TRUE(IsValidHexUID(uid.toLower()));
    // The first 32 digits alone are too short. The next check keeps the length of 36 but ends in a
    // letter that is not hex.
    EXPECT_FALSE(IsValidHexUID(uid.left(32)));
    EXPECT_FALSE(IsValidHexUID(uid.left(35) + "G"));
}

TEST_F(BookmarksTest, DamagedCopiesLoadWithoutCrashOrHang)
{
    TIndividual *a = person("Anna /A/");
    TBookmarks list;
    TGraphOutputBookmark *b = outputBookmark(gtEvents, QStringLiteral("E & F"));
    b->graphevents.set(evBIRT);
    b->graphindis = std::make_unique<TIndividuals>();
    b->graphindis->append(a);
    list.Add(std::unique_ptr<TBookmark>(b));
    auto book = std::make_unique<TGraphBookBookmark>();
    book->items.push_back(std::unique_ptr<TGraphOutputBookmark>(outputBookmark(gtAncestorsList, QStringLiteral("s"))));
    book->items.push_back(std::unique_ptr<TGraphOutputBookmark>(outputBookmark(gtIndiList, QStringLiteral("t"))));
    // Makes the second section refer to the first, so the edits can also hit section ids and
    // references.
    book->items[1]->indexto = 0;
    list.Add(std::move(book));
    const QByteArray good = list.SaveToXML();
    // The fixed seed gives the same damage on every run, so the round number printed on failure is
    // enough to find the case again.
    QRandomGenerator rng(20261214);
    const char alphabet[] = "<>/\"=&#;!?- \nabkmrstx0123456789";
    for (int i = 0; i < 3000; ++i) {
        QByteArray d = good;
        const int edits = 1 + int(rng.bounded(6));
        // Stops once nothing is left, since an offset can only be drawn from a non-empty array.
        for (int e = 0; e < edits && !d.isEmpty(); ++e) {
            const int at = int(rng.bounded(quint32(d.size())));
            switch (rng.bounded(4)) {
            // The 1 taken off leaves out the terminating null of the alphabet.
            case 0: d[at] = alphabet[rng.bounded(quint32(sizeof alphabet - 1))]; break;
            case 1: d.remove(at, 1 + int(rng.bounded(20))); break;
            // Copies 1 to 40 bytes from a random place to another, which yields repeated or
            // wrongly nested tags. Near the end mid simply returns fewer bytes.
            case 2: d.insert(at, d.mid(int(rng.bounded(quint32(d.size()))), 1 + int(rng.bounded(40)))); break;
            default: d.truncate(at); break;
            }
        }
        TBookmarks t;
        // A damaged copy may load or be refused, and both are fine. Whatever did load must save to
        // XML that loads again.
        if (t.LoadFromXML(d)) {
            const QByteArray again = t.SaveToXML();
            TBookmarks t2;
            EXPECT_TRUE(t2.LoadFromXML(again)) << i;
        }
    }
}

} // namespace
