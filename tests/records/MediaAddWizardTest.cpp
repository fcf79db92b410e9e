// The add-medium wizard: its four ways, the names of scans and the favourites.

#include "records/MediaAddWizard.h"
#include "records/BusyAnimation.h"

#include "common/EnglishTexts.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellSettings.h"
#include "platform/Scanner.h"

#include <QStandardPaths>
#include "records/EditMultimedia.h"
#include "records/Media.h"

#include "controls/WizardButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QApplication>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{

// A scanner that delivers the pictures it was given, or fails.
class TFakeScanner : public zolt::IScanner
{
public:
    // Counts only for a batch: with pages at 3, a scan without the feeder still delivers one
    // picture.
    int pages = 1;
    bool feeder = true;
    // Any text here keeps the loop in Scan from starting, so the result carries the error and no
    // picture.
    QString error;
    // Makes Scan wait until the cancel flag is raised. This works only because the wizard scans
    // off the GUI thread: were Scan to run inside the button's click, the test could never reach
    // its own click on Cancel.
    bool waitForCancel = false;
    QList<zolt::ScanDevice> Devices(QString *) override
    {
        return {{QStringLiteral("fake:0"), QStringLiteral("Quor"), QStringLiteral("Flatbed 1")}};
    }
    bool HasFeeder(const QString &) override { return feeder; }
    zolt::ScanResult Scan(const QString &, bool batch, const std::function<bool(const QImage &)> &picture,
                          const std::atomic<bool> &cancel) override
    {
        zolt::ScanResult r;
        if (waitForCancel) {
            while (!cancel) QThread::msleep(2);
            // Returns without calling picture, so a cancelled scan delivers nothing that could
            // become a file.
            r.cancelled = true;
            return r;
        }
        // The error is tested along with the count, so a failing scan makes no pass at all.
        for (int i = 0; i < (batch ? pages : 1) && error.isEmpty(); ++i) {
            QImage img(20, 10, QImage::Format_RGB32);
            img.fill(Qt::red);
            // Counted before the callback is asked, so a picture that the callback refuses is
            // still part of the total, though it ends the scan.
            ++r.pictures;
            if (!picture(img)) break;
        }
        r.error = error;
        return r;
    }
};

// Stands in for the file dialog and answers at once with the list it holds, so that no modal
// window waits for a user.
class TOneFileDialog : public IPictureOpenDialog
{
public:
    QStringList files;
    QStringList Execute(QWidget *, const QString &) override { return files; }
};

class MediaAddWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tree = new TFamTree;
        SetCurrentTree(tree);
        tree->GEDfilename = dir.filePath(QStringLiteral("family.ged"));
        person = new TIndividual(tree);
        auto fake = std::make_unique<TFakeScanner>();
        // The raw pointer is taken before the move, because ReplaceScanner becomes the owner. It
        // lets a test set pages or error afterwards and must not be used once TearDown has put the
        // former scanner back.
        scanner = fake.get();
        oldScanner = zolt::ReplaceScanner(std::move(fake));
        // This list is global and a scan puts its folder at the front, so it is emptied before and
        // after each test to keep one test's folder out of the next.
        MRUmediaFolders.clear();
    }
    void TearDown() override
    {
        // Hands back the scanner that SetUp took out. The fake comes back as the return value and
        // dies with this statement.
        zolt::ReplaceScanner(std::move(oldScanner));
        MRUmediaFolders.clear();
        // Viewers opened through the wizard are windows of their own that outlive it. They point
        // at media of the tree through curmm, so they go before the tree does.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TEditMultimediaForm *>(w)) delete w;
        // The global pointer is cleared first, so that nothing reaches a tree that is being
        // deleted.
        SetCurrentTree(nullptr);
        delete tree;
    }
    // Makes the parent folders as well, so "fav/Clubs/Club.url" needs no preparation. A failed
    // ASSERT leaves only this helper; the calling test runs on.
    void write(const QString &rel, const QByteArray &bytes)
    {
        const QString path = dir.filePath(rel);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Runs a scan from the wizard's start into folder.
    void Scan(TMediaAddWizardForm &w, const QString &folder, bool batch)
    {
        w.Prepare();
        w.LinkScanner->click();
        // A fatal failure in here ends the helper, not the test, so callers check Added or Step
        // themselves afterwards.
        ASSERT_EQ(w.Step(), TMediaAddWizardForm::stSource);
        ASSERT_TRUE(w.NextButton->isEnabled());
        w.NextButton->click();
        ASSERT_EQ(w.Step(), TMediaAddWizardForm::stFolder);
        EXPECT_EQ(w.ScanTitle->text(), QStringLiteral("Scan"));
        // Typed over whatever folder the wizard offers, so the result does not depend on the
        // account's own folders.
        w.ScanFolder->setEditText(folder);
        w.FeederBox->setChecked(batch);
        w.Next2Button->click();
        // The wait keeps the event loop running, which the wizard needs to take in the pictures
        // and to finish. It ends as soon as Scanning() turns false; the 20 seconds are only the
        // upper limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Scanning(); }, 20000));
    }

    zolt::test::EnglishTexts texts;
    QTemporaryDir dir;
    TFamTree *tree = nullptr;
    TIndividual *person = nullptr;
    TFakeScanner *scanner = nullptr;
    // Owns the scanner that was in place before the test; while the fake is in use, this is the
    // only thing keeping it alive.
    std::unique_ptr<zolt::IScanner> oldScanner;
};

TEST(MediaAddWizardNames, ScanNamesTakeTheFirstFreeNumber)
{
    // The taken names come from a set instead of the disk, as ScanFileName asks the function it is
    // given whether a name exists.
    const QSet<QString> taken = {QStringLiteral("/s/Scan.bmp"), QStringLiteral("/s/Scan (2).bmp")};
    const auto exists = [&](const QString &p) { return taken.contains(p); };
    // With the flag true, number 1 stands for the bare name: Scan.bmp and Scan (2).bmp are taken,
    // so the third try wins. With false the number is written from the start, and Scan (1).bmp is
    // free at once.
    EXPECT_EQ(TMediaAddWizardForm::ScanFileName("/s", "Scan", 1, true, exists), "/s/Scan (3).bmp");
    EXPECT_EQ(TMediaAddWizardForm::ScanFileName("/s", "Scan", 1, false, exists), "/s/Scan (1).bmp");
    EXPECT_EQ(TMediaAddWizardForm::ScanFileName("/s", "Scan", 3, false, exists), "/s/Scan (3).bmp");
    EXPECT_EQ(TMediaAddWizardForm::ScanFileName("/s", "Letter", 1, true, exists), "/s/Letter.bmp");

    // Slashes, backslashes and the tab each become an underscore, and so does a dot at the very
    // start, but not later dots: "../../etc/passwd" turns into "_", ".", "_", "..", "_etc_passwd".
    // A title of blanks falls back to Scan.
    const std::pair<const char *, const char *> titles[] = {
        {"Scan", "Scan"},           {"../../etc/passwd", "_._.._etc_passwd"}, {"a\\b/c", "a_b_c"},
        {"tab\there", "tab_here"},  {".hidden", "_hidden"},                   {"   ", "Scan"},
    };
    for (const auto &[title, safe] : titles)
        EXPECT_EQ(TMediaAddWizardForm::SafeFileTitle(QString::fromUtf8(title)), QString::fromUtf8(safe)) << title;
}

TEST_F(MediaAddWizardTest, FavouritesAreReadSafelyAndOnlyWebAddressesAreLinked)
{
    // Windows line ends: the expected address has no trailing carriage return, so the reader must
    // strip it.
    write(QStringLiteral("fav/Family.url"), "[InternetShortcut]\r\nURL=https://example.org/family\r\n");
    write(QStringLiteral("fav/Clubs/Club.url"), "[InternetShortcut]\nURL=http://club.example/\n");
    write(QStringLiteral("fav/NoUrl.url"), "[InternetShortcut]\nIconIndex=0\n");
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The 40 bytes are 37 of text with its line ends, the zero, the 0x01 and the literal's own
    // closing zero.
    write(QStringLiteral("fav/Binary.url"), QByteArray("[InternetShortcut]\nURL=http://x.org/\n\0\x01", 40));
    // The address in the second line is well formed; it is the size of the file that makes the
    // reader return nothing.
    write(QStringLiteral("fav/Huge.url"), "[InternetShortcut]\nURL=http://x.org/\n" + QByteArray(100000, ' '));
    const struct {
        const char *file, *url;
    } files[] = {{"fav/Family.url", "https://example.org/family"}, {"fav/NoUrl.url", ""}, {"fav/Binary.url", ""},
                 {"fav/Huge.url", ""}, {"fav/missing.url", ""}};
    for (const auto &f : files)
        EXPECT_EQ(TMediaAddWizardForm::ReadShortcutUrl(dir.filePath(QLatin1String(f.file))), QLatin1String(f.url))
            << f.file;

    TMediaAddWizardForm w;
    w.linkto = person;
    w.Prepare();
    // Set before LinkWeb opens the step whose list is checked, so that the list shows the test's
    // files and not the user's favourites.
    w.FavoritesFolder = dir.filePath(QStringLiteral("fav"));
    w.LinkWeb->click();
    ASSERT_EQ(w.Step(), TMediaAddWizardForm::stWebLink);
    // Binary.url and Huge.url are among the four: a shortcut whose address cannot be read is still
    // listed.
    ASSERT_EQ(w.Favorites->topLevelItemCount(), 5); // the folder first, then four files
    QTreeWidgetItem *clubs = w.Favorites->topLevelItem(0);
    EXPECT_EQ(clubs->text(0), QStringLiteral("Clubs"));
    // Expanded before the children are counted, so the check holds whether they are read at once
    // or only on opening.
    clubs->setExpanded(true);
    ASSERT_EQ(clubs->childCount(), 1);
    EXPECT_EQ(clubs->child(0)->text(0), QStringLiteral("Club"));

    w.Favorites->setCurrentItem(w.Favorites->findItems(QStringLiteral("NoUrl"), Qt::MatchExactly).value(0));
    EXPECT_EQ(w.WebTitle->text(), QStringLiteral("NoUrl"));
    EXPECT_TRUE(w.WebUrl->text().isEmpty());
    EXPECT_FALSE(w.DoneButton->isEnabled());
    // Text in the address field is not enough to finish: the scheme has to be one of the web, and
    // this one leaves the button disabled.
    w.WebUrl->setText(QStringLiteral("javascript:alert(1)"));
    EXPECT_FALSE(w.DoneButton->isEnabled());
    // Choosing another favourite replaces the typed address, which is why the medium below gets
    // the one from Family.url.
    w.Favorites->setCurrentItem(w.Favorites->findItems(QStringLiteral("Family"), Qt::MatchExactly).value(0));
    EXPECT_TRUE(w.DoneButton->isEnabled());
    w.DoneButton->click();
    ASSERT_EQ(w.Added.size(), 1);
    TMultimedia *m = w.Added[0];
    EXPECT_EQ(m->format, QStringLiteral("URL"));
    EXPECT_EQ(m->filename, QStringLiteral("https://example.org/family"));
    EXPECT_EQ(m->title, QStringLiteral("Family"));
    EXPECT_EQ(person->MediaCount(), 1);
    // A web link is stored without opening a viewer, unlike a single file or a single scan.
    EXPECT_TRUE(w.newform.isNull());
}

TEST_F(MediaAddWizardTest, FromThisTreeLinksAnExistingMediumOnlyWithARecord)
{
    // Made with an empty id and still offered below; it is the id @TEMPORARY@ of the second medium
    // that keeps that one off the list.
    auto *song = new TMultimedia(QByteArray(), tree);
    song->title = QStringLiteral("Song");
    auto *temporary = new TMultimedia(QByteArrayLiteral("@TEMPORARY@"), tree);
    temporary->title = QStringLiteral("Half made");
    {
        TMediaAddWizardForm w;
        w.Prepare();
        EXPECT_FALSE(w.LinkTree->isEnabled()); // no record to link to
    }
    TMediaAddWizardForm w;
    w.linkto = person;
    w.Prepare();
    ASSERT_TRUE(w.LinkTree->isEnabled());
    EXPECT_FALSE(w.Wizard->BackEnabled());
    w.LinkTree->click();
    ASSERT_EQ(w.MediaTitles->count(), 1);
    EXPECT_EQ(w.MediaTitles->item(0)->text(), QStringLiteral("Song"));
    EXPECT_TRUE(w.Wizard->BackEnabled());
    // No row was picked by the test, so the wizard itself must have chosen the first title when it
    // opened the list.
    w.DoneButton->click();
    EXPECT_EQ(w.Added, QList<TMultimedia *>{song});
    ASSERT_EQ(person->MediaCount(), 1);
    EXPECT_EQ(person->Medium(0), song);
}

TEST_F(MediaAddWizardTest, OneFileAddedOpensItsViewer)
{
    write(QStringLiteral("letter.pdf"), "%PDF-1.4\n");
    auto dialog = std::make_unique<TOneFileDialog>();
    dialog->files = {dir.filePath(QStringLiteral("letter.pdf"))};
    // ReplacePictureOpenDialog hands over the former dialog, which has to be kept to be put back.
    auto old = ReplacePictureOpenDialog(std::move(dialog));
    TMediaAddWizardForm w;
    w.linkto = person;
    w.Prepare();
    w.LinkFile->click();
    // Put back before the first ASSERT, since a failed one would leave the test and with it the
    // stub installed for later tests. The click has done its work by then, as the stub answers
    // without waiting.
    ReplacePictureOpenDialog(std::move(old));
    ASSERT_EQ(w.Added.size(), 1);
    EXPECT_EQ(person->MediaCount(), 1);
    ASSERT_FALSE(w.newform.isNull());
    EXPECT_EQ(w.newform->curmm, w.Added[0]);
    EXPECT_EQ(w.newform->style, mfsOLE);
}

TEST_F(MediaAddWizardTest, OnePictureScannedNextToEarlierScansOpensAViewer)
{
    // The content does not matter; the two files only occupy the names. Scan.bmp and Scan (2).bmp
    // are taken, so the new picture becomes Scan (3).bmp and its title follows the file name.
    write(QStringLiteral("scans/Scan.bmp"), "x");
    write(QStringLiteral("scans/Scan (2).bmp"), "x");
    TMediaAddWizardForm w;
    w.linkto = person;
    Scan(w, dir.filePath(QStringLiteral("scans")), false);
    ASSERT_EQ(w.Added.size(), 1);
    TMultimedia *m = w.Added[0];
    EXPECT_EQ(m->title, QStringLiteral("Scan (3)"));
    EXPECT_EQ(m->filename, dir.filePath(QStringLiteral("scans/Scan (3).bmp")));
    EXPECT_EQ(m->format, QStringLiteral("BMP"));
    // Reading the file back shows that the fake's 20 x 10 picture was really written, not just
    // named in the record.
    EXPECT_EQ(QImage(m->filename).size(), QSize(20, 10));
    EXPECT_EQ(person->MediaCount(), 1);
    ASSERT_FALSE(w.newform.isNull());
    EXPECT_EQ(w.newform->curmm, m);
    EXPECT_EQ(MRUmediaFolders.value(0), dir.filePath(QStringLiteral("scans")));
}

TEST_F(MediaAddWizardTest, AFeederBatchMakesNumberedMediaAndNoViewer)
{
    scanner->pages = 3;
    TMediaAddWizardForm w;
    // No linkto is set: scans become media of the tree even without a record to attach them to.
    Scan(w, dir.path(), true);
    ASSERT_EQ(w.Added.size(), 3);
    // A batch numbers from its first picture, giving Scan (1) to Scan (3), where a single scan
    // would begin with the bare Scan.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.Added[i]->filename, dir.filePath(QStringLiteral("Scan (%1).bmp").arg(i + 1)));
    EXPECT_TRUE(w.newform.isNull());
}

TEST_F(MediaAddWizardTest, ScanErrorsAndCancelReturnToTheStart)
{
    scanner->error = QStringLiteral("Device busy");
    TMediaAddWizardForm w;
    Scan(w, dir.path(), false);
    EXPECT_EQ(w.Step(), TMediaAddWizardForm::stStart);
    EXPECT_TRUE(w.ScanMessage->text().contains(QStringLiteral("Device busy")));
    EXPECT_TRUE(w.Added.isEmpty());

    scanner->error.clear();
    scanner->waitForCancel = true;
    // The same wizard goes on from its start page without another Prepare, so a failed scan must
    // leave it usable. The Scan helper does not fit here, because it waits for the end of the
    // scan.
    w.LinkScanner->click();
    w.NextButton->click();
    w.ScanFolder->setEditText(dir.path());
    w.Next2Button->click();
    ASSERT_TRUE(w.Scanning());
    EXPECT_TRUE(w.ScanAnimation->Running());
    w.CancelButton->click(); // cancels the scan, not the wizard
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Scanning(); }, 5000));
    EXPECT_FALSE(w.ScanAnimation->Running());
    EXPECT_EQ(w.Step(), TMediaAddWizardForm::stStart);
    EXPECT_TRUE(w.Added.isEmpty());
    // Cancelling must leave no file behind either, not just no medium.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.bmp")}).isEmpty());
}

// A new account often lacks the documents folder: the tree's folder is offered
// then; a missing folder is made; a folder that cannot be one names the reason.
TEST_F(MediaAddWizardTest, TheScanFolderIsMadeOrTheTreesFolderUsedAndFailuresSayWhy)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME"), savedDocs = qgetenv("XDG_DOCUMENTS_DIR"),
                     savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Both variables point into an empty folder, so on Linux QStandardPaths finds no
    // user-dirs.dirs of the real account and falls back to a folder under this home that does not
    // exist yet.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qunsetenv("XDG_DOCUMENTS_DIR");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(QFileInfo::exists(documents));
    TMediaAddWizardForm w;
    // Each call goes through the wizard from its start, so the offer is worked out anew from the
    // tree's current file name.
    const auto folderOffered = [&] {
        w.Prepare();
        w.LinkScanner->click();
        w.NextButton->click();
        const QString offered = w.ScanFolder->currentText();
        return offered;
    };
    EXPECT_EQ(folderOffered(), dir.path());
    // This name marks a tree without a file, hence without a folder of its own; the documents
    // folder is then offered although it is missing.
    tree->GEDfilename = QStringLiteral("\\unnamed");
    EXPECT_EQ(folderOffered(), documents);

    // The documents folder offered to a tree without a file is made by the scan.
    Scan(w, documents, false);
    EXPECT_TRUE(QFileInfo(documents).isDir());
    ASSERT_EQ(w.Added.size(), 1);
    EXPECT_EQ(w.Added[0]->filename, documents + QStringLiteral("/Scan.bmp"));
    // The environment belongs to the whole process, so it is restored for later tests. qgetenv
    // gives a null array for an unset variable, which tells it from one set to an empty text and
    // lets it be unset again.
    qputenv("HOME", savedHome);
    if (savedConfig.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", savedConfig);
    if (!savedDocs.isNull()) qputenv("XDG_DOCUMENTS_DIR", savedDocs);

    write(QStringLiteral("blocker"), "a file");
    const struct {
        QString folder, reason;
    } refused[] = {
        {dir.filePath(QStringLiteral("blocker")), GetText(36799).arg(dir.filePath(QStringLiteral("blocker")))},
        {dir.filePath(QStringLiteral("blocker/sub")), GetText(36798).arg(dir.filePath(QStringLiteral("blocker/sub")))},
    };
    // A path that is itself a file and one that would lie below a file are refused with different
    // texts, each naming the path. In both cases the wizard returns to its start and adds nothing.
    for (const auto &c : refused) {
        TMediaAddWizardForm again;
        Scan(again, c.folder, false);
        EXPECT_EQ(again.Step(), TMediaAddWizardForm::stStart);
        EXPECT_EQ(again.ScanMessage->text(), GetText(30918) + u' ' + c.reason);
        EXPECT_TRUE(again.Added.isEmpty());
    }
}

// The real SANE with its test backend behind the wizard.
TEST_F(MediaAddWizardTest, SaneTestDeviceScansIntoTheTree)
{
    // SANE looks for its configuration in SANE_CONFIG_DIR, and dll.conf names the backends to
    // load. With only "test" listed, scanners attached to the machine stay out of the run.
    QTemporaryDir config;
    QFile dll(config.filePath(QStringLiteral("dll.conf")));
    ASSERT_TRUE(dll.open(QIODevice::WriteOnly));
    dll.write("test\n");
        dll.close();
        // The test device's picture: grey, 50 dpi, 80 x 100 mm.
        QFile conf(config.filePath(QStringLiteral("test.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\n"
                   "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n");
    dll.close();
    const QByteArray old = qgetenv("SANE_CONFIG_DIR");
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(config.path()));
    // The real scanner goes in and the fake is held here, leaving oldScanner empty until the swap
    // is undone at the end.
    auto fake = zolt::ReplaceScanner(std::move(oldScanner));
    {
        TMediaAddWizardForm w;
        Scan(w, dir.path(), false);
        ASSERT_EQ(w.Added.size(), 1) << w.ScanMessage->text().toStdString();
        EXPECT_FALSE(w.newform.isNull());
        EXPECT_FALSE(QImage(w.Added[0]->filename).isNull());
    }
    {
        TMediaAddWizardForm w;
        Scan(w, dir.filePath(QString()), true);
        // How many pages the test backend feeds is its own affair, so only a lower bound is
        // checked: two are enough to tell a batch from a single scan.
        EXPECT_GE(w.Added.size(), 2) << w.ScanMessage->text().toStdString();
        EXPECT_TRUE(w.newform.isNull());
        for (TMultimedia *m : std::as_const(w.Added)) EXPECT_TRUE(QFileInfo(m->filename).isFile());
    }
    // oldScanner has to own the real scanner again, because TearDown installs whatever it holds.
    oldScanner = zolt::ReplaceScanner(std::move(fake));
    if (old.isEmpty()) qunsetenv("SANE_CONFIG_DIR");
    else qputenv("SANE_CONFIG_DIR", old);
}

} // namespace
