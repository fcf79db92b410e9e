// Media list icons, adding media from files and opening a medium.

#include "records/Media.h"
#include "controls/ShellDialogs.h"
#include "records/EditMultimedia.h"
#include "records/QuorMediaFuncs.h"

#include "common/EnglishTexts.h"
#include "common/FakeDesktopOpener.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace
{

// Stands in for the file dialog: Execute returns the fixed list at once and records the filter and
// the number of calls, so a test can see what the user would have been offered.
class TFakePictureDialog : public IPictureOpenDialog
{
public:
    explicit TFakePictureDialog(QStringList files) : files(std::move(files)) {}
    QStringList Execute(QWidget *, const QString &barFilter) override
    {
        filter = barFilter;
        ++calls;
        return files;
    }
    QStringList files;
    QString filter;
    int calls = 0;
};

// Stands in for the question about a web address, the browser and the message box. Nothing leaves
// the process: answer decides what Confirm returns, and the lists keep what was asked, opened and
// told.
class TFakeLinkOpener : public ILinkOpener
{
public:
    bool Confirm(QWidget *, const QString &address) override
    {
        asked.append(address);
        return answer;
    }
    bool OpenUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    void Inform(QWidget *, const QString &text) override { told.append(text); }
    bool answer = true;
    QStringList asked, told;
    QList<QUrl> opened;
};

// The fixture provides an empty current tree whose file lies in a temporary folder, and replaces
// the link opener for the whole test. The picture dialog is replaced only when a test calls
// Pick().
class MediaRoutinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tree = new TFamTree;
        SetCurrentTree(tree);
        // No such file is written. The name serves to give relative media names a folder to start
        // from.
        tree->GEDfilename = dir.filePath(QStringLiteral("family.ged"));
        auto link = std::make_unique<TFakeLinkOpener>();
        // The plain pointer is taken before the move, since ownership passes to ReplaceLinkOpener.
        // It is valid until TearDown puts the old opener back.
        opener = link.get();
        oldOpener = ReplaceLinkOpener(std::move(link));
    }
    void TearDown() override
    {
        // oldDialog is set only after Pick(), and without this check a test that never picked
        // would install a null dialog.
        if (oldDialog) ReplacePictureOpenDialog(std::move(oldDialog));
        ReplaceLinkOpener(std::move(oldOpener));
        // The current tree is unset before the tree is deleted, so that no global pointer to it
        // remains.
        SetCurrentTree(nullptr);
        delete tree;
    }
    TFakePictureDialog *Pick(const QStringList &files)
    {
        auto dialog = std::make_unique<TFakePictureDialog>(files);
        TFakePictureDialog *raw = dialog.get();
        auto previous = ReplacePictureOpenDialog(std::move(dialog));
        // Only the dialog found by the first call is kept for TearDown. On later calls previous is
        // the fake from the call before, which is destroyed on return, so a pointer from an
        // earlier Pick() must not be used after the next one.
        if (!oldDialog) oldDialog = std::move(previous);
        return raw;
    }
    QString WritePicture(const QString &name, QColor colour)
    {
        // The picture is twice as wide as high, so that fitting it into a square leaves bars whose
        // colour can be checked. The suffix of the name decides the file format.
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    zolt::test::EnglishTexts texts;
    QTemporaryDir dir;
    TFamTree *tree = nullptr;
    TFakeLinkOpener *opener = nullptr;
    // These two own what the fakes replaced until TearDown hands it back.
    std::unique_ptr<ILinkOpener> oldOpener;
    std::unique_ptr<IPictureOpenDialog> oldDialog;
};

} // namespace

TEST_F(MediaRoutinesTest, AddMediaFromFilesKeepsEveryNewMediumAndAnnouncesOnce)
{
    // The announcement depends on the number of files: none for an empty choice, the medium itself
    // for one file, and a single call with nullptr for several.
    struct Case {
        QStringList files;
        int announcements;
        bool announcedNone;
    };
    const Case cases[] = {
        {{}, 0, false},
        {{QStringLiteral("/pics/Grandma at the lake.JPG")}, 1, false},
        {{QStringLiteral("/pics/a.jpg"), QStringLiteral("C:\\scans\\b.tif"),
          QStringLiteral("/docs/c.pdf")},
         1,
         true},
    };
    for (const Case &c : cases) {
        TFakePictureDialog *dialog = Pick(c.files);
        auto *person = new TIndividual(tree);
        const int before = tree->Multimedias.count();
        // The flag is cleared after the person is made, so Touched() afterwards reflects
        // AddMediaFromFiles alone. Cancelling the dialog must leave the tree unmodified.
        tree->ClearModified();
        QList<TMultimedia *> announced;
        const QList<TMultimedia *> added =
            AddMediaFromFiles(*tree, person, nullptr, [&](TMultimedia *m) { announced.append(m); });
        EXPECT_EQ(dialog->calls, 1);
        EXPECT_TRUE(dialog->filter.contains(QStringLiteral("*.jpg")));
        // The sizes must agree before the code below indexes into added. The counts in the tree
        // and at the person are compared with the same number, so a medium that is created but not
        // linked would be noticed.
        ASSERT_EQ(added.size(), c.files.size());
        EXPECT_EQ(tree->Multimedias.count(), before + c.files.size());
        EXPECT_EQ(person->MediaCount(), c.files.size());
        EXPECT_EQ(announced.size(), c.announcements);
        if (!announced.isEmpty()) {
            EXPECT_EQ(announced.first() == nullptr, c.announcedNone);
        }
        EXPECT_EQ(tree->Touched(), !c.files.isEmpty());
        for (TMultimedia *m : added)
            EXPECT_EQ(m->xref_id, QByteArrayLiteral("@ADDED@"));
        if (c.files.size() == 1) {
            // The title is the file name without folder and extension, and the format is the
            // extension in capitals.
            EXPECT_EQ(added[0]->title, QStringLiteral("Grandma at the lake"));
            EXPECT_EQ(added[0]->format, QStringLiteral("JPG"));
            EXPECT_EQ(announced.first(), added[0]);
        }
        if (c.files.size() == 3) {
            // The name uses backslashes and a drive letter, yet the title must come out as "b" on
            // a platform whose own separator is the slash.
            EXPECT_EQ(added[1]->title, QStringLiteral("b"));
            EXPECT_EQ(added[2]->format, QStringLiteral("PDF"));
        }
    }
}

TEST_F(MediaRoutinesTest, AddMediaFromFilesWithoutRecord)
{
    // With no record to attach to and an empty callback, the media still have to be added. Their
    // usage is 0 because nothing refers to them.
    Pick({QStringLiteral("/pics/a.png"), QStringLiteral("/pics/b.png")});
    const QList<TMultimedia *> added = AddMediaFromFiles(*tree, nullptr, nullptr, {});
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0]->usage, 0);
}

TEST_F(MediaRoutinesTest, ListIconsAreThumbnailsOrTheCentredKindIcon)
{
    auto *picture = new TMultimedia;
    picture->filename = WritePicture(QStringLiteral("red.png"), Qt::red);
    picture->format = QStringLiteral("PNG");
    auto *link = new TMultimedia;
    link->filename = QStringLiteral("https://example.org/");
    link->format = QStringLiteral("URL");
    // The format says picture but the file does not exist, so no thumbnail can be made and the
    // kind icon has to step in.
    auto *broken = new TMultimedia;
    broken->filename = dir.filePath(QStringLiteral("missing.jpg"));
    broken->format = QStringLiteral("JPG");

    QImage marker(32, 32, QImage::Format_RGB32);
    marker.fill(Qt::blue);
    // All five icons are the same blue square, so the test checks where the icon is drawn and not
    // which kind was chosen.
    QList<QIcon> kinds;
    for (int i = 0; i < 5; ++i)
        kinds.append(QIcon(QPixmap::fromImage(marker)));

    QListWidget list;
    // Row 2 gets no medium, and its icon must stay null. The cast is needed because a bare nullptr
    // in the braces has another type than the pointers beside it.
    for (TMultimedia *m : {picture, link, static_cast<TMultimedia *>(nullptr), broken}) {
        auto *item = new QListWidgetItem(QStringLiteral("x"), &list);
        if (m) item->setData(MediaItemRole, QVariant::fromValue(static_cast<void *>(m)));
    }
    BuildMediaImages(&list, kinds);
    EXPECT_EQ(list.iconSize(), QSize(48, 48));

    const auto image = [&](int row) { return list.item(row)->icon().pixmap(48, 48).toImage(); };
    const QImage thumb = image(0);
    // Fitted into 48 by 48, the picture becomes 48 by 24 and fills the rows 12 to 35. Row 24 is
    // therefore red and row 2 background.
    EXPECT_EQ(thumb.pixelColor(24, 24), QColor(Qt::red));
    EXPECT_EQ(thumb.pixelColor(24, 2), QColor(Qt::white)); // 40 × 20 fitted: white above
    EXPECT_TRUE(list.item(2)->icon().isNull());
    // A 32 pixel icon centred in 48 leaves a margin of 8, so it covers the pixels 8 to 39. The
    // checks at 7 and 40 catch a shift by a single pixel in either direction.
    for (int row : {1, 3}) {
        const QImage icon = image(row);
        EXPECT_EQ(icon.pixelColor(8, 8), QColor(Qt::blue)) << row;
        EXPECT_EQ(icon.pixelColor(39, 39), QColor(Qt::blue)) << row;
        EXPECT_EQ(icon.pixelColor(7, 7), QColor(Qt::white)) << row;
        EXPECT_EQ(icon.pixelColor(40, 40), QColor(Qt::white)) << row;
    }
    // The kind icons of the program are there for all five kinds.
    ASSERT_EQ(MediaKindIcons().size(), 5);
    for (const QIcon &icon : MediaKindIcons())
        EXPECT_FALSE(icon.isNull());
}

TEST_F(MediaRoutinesTest, OpenMediumAsksForWebAddressesAndRefusesOthers)
{
    // The refused addresses have answer set to true, which shows that the refusal does not come
    // from the user. A scheme other than http and https, a plain path and an empty address are
    // turned away.
    struct Case {
        const char *address;
        bool answer;
        TOpenMediumResult result;
    };
    const Case cases[] = {
        {"https://example.org/family", true, TOpenMediumResult::LinkOpened},
        {"http://example.org/", false, TOpenMediumResult::LinkDeclined},
        {"file:///etc/passwd", true, TOpenMediumResult::LinkRefused},
        {"javascript:alert(1)", true, TOpenMediumResult::LinkRefused},
        {"C:\\Windows\\system32\\calc.exe", true, TOpenMediumResult::LinkRefused},
        {"", true, TOpenMediumResult::LinkRefused},
    };
    for (const Case &c : cases) {
        TMultimedia link;
        link.filename = QString::fromLatin1(c.address);
        link.format = QStringLiteral("URL");
        opener->answer = c.answer;
        opener->asked.clear();
        opener->opened.clear();
        EXPECT_EQ(OpenMedium(link, nullptr), c.result) << c.address;
        // Opened and declined links were both put to the user, while a refused one must not even
        // lead to a question.
        const bool web = c.result != TOpenMediumResult::LinkRefused;
        EXPECT_EQ(opener->asked.size(), web ? 1 : 0) << c.address;
        EXPECT_EQ(opener->opened.size(), c.result == TOpenMediumResult::LinkOpened ? 1 : 0)
            << c.address;
    }
}

TEST_F(MediaRoutinesTest, OpenMediumViewsFilesBesideTheTreeAndChecksMissingOnes)
{
    WritePicture(QStringLiteral("here.png"), Qt::green);
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("docs")));
    {
        QFile doc(dir.filePath(QStringLiteral("docs/here.doc")));
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write("text");
    }
    QList<TMultimedia *> checked;
    // The hook is replaced so that a missing file is recorded instead of starting a dialog. It
    // refers to a local list and is put back at the end.
    const auto oldCheck = std::exchange(CheckMissingMedium, [&](TMultimedia &m, QWidget *) { checked.append(&m); });
    TMultimedia doc, picture, gone;
    // Relative names with folders are resolved against the tree's folder too.
    doc.filename = QStringLiteral("docs\\here.doc");
    doc.format = QStringLiteral("DOC");
    picture.filename = QStringLiteral("here.png");
    picture.format = QStringLiteral("PNG");
    gone.filename = QStringLiteral("gone.png");
    gone.format = QStringLiteral("PNG");
    EXPECT_EQ(MediumFullFileName(doc), dir.filePath(QStringLiteral("docs/here.doc")));
    // The missing file is reported once, with the very object that was to be opened.
    EXPECT_EQ(OpenMedium(gone, nullptr), TOpenMediumResult::FileMissing);
    EXPECT_EQ(checked, QList<TMultimedia *>{&gone});
    EXPECT_EQ(OpenMedium(picture, nullptr), TOpenMediumResult::ViewerOpened);
    EXPECT_EQ(OpenMedium(doc, nullptr), TOpenMediumResult::ViewerOpened);
    // A second open only brings the viewer forward.
    EXPECT_EQ(OpenMedium(picture, nullptr), TOpenMediumResult::ViewerRaised);
    // The media live on the stack and the viewers point to them, so the viewers are deleted here
    // before the media go out of scope. topLevelWidgets() returns its own list, so deleting inside
    // the loop does not disturb it.
    QList<TMultimedia *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *viewer = qobject_cast<TEditMultimediaForm *>(w)) {
            shown.append(viewer->curmm);
            if (viewer->curmm == &doc) {
                EXPECT_EQ(viewer->style, mfsOLE);
                EXPECT_TRUE(viewer->EditMedium->isEnabled());
            }
            delete viewer;
        }
    // Two viewers after three successful calls: the second open of the picture made no new one.
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.contains(&picture) && shown.contains(&doc));
    EXPECT_TRUE(opener->told.isEmpty());
    CheckMissingMedium = oldCheck;
}

TEST_F(MediaRoutinesTest, MediumFileNamesKeepDriveLettersAndAbsolutePaths)
{
    TMultimedia m;
    // A path with a drive letter or a leading slash counts as absolute and is not joined to the
    // tree's folder; only its backslashes are changed. An empty name stays empty instead of
    // turning into the folder.
    const struct {
        const char *stored, *full;
    } cases[] = {
        {"C:\\Fotos\\anna.jpg", "C:/Fotos/anna.jpg"},
        {"/srv/photos/anna.jpg", "/srv/photos/anna.jpg"},
        {"", ""},
    };
    for (const auto &c : cases) {
        m.filename = QString::fromUtf8(c.stored);
        EXPECT_EQ(MediumFullFileName(m), QString::fromUtf8(c.full)) << c.stored;
    }
    // A relative name may lead out of the tree's folder, and the ".." is resolved in the result.
    // The file need not exist, and a name of 4000 characters comes back uncut.
    m.filename = QStringLiteral("../up/anna.jpg");
    EXPECT_EQ(MediumFullFileName(m), QDir::cleanPath(dir.filePath(QStringLiteral("../up/anna.jpg"))));
    m.filename = QString(4000, u'a');
    EXPECT_EQ(MediumFullFileName(m), dir.filePath(QString(4000, u'a')));
}

// Records the files handed to the desktop, so that no program is started.
class TRecordingDesktop : public IDesktopOpener
{
public:
    bool OpenFile(const QString &file) override
    {
        opened.append(file);
        return true;
    }
    QStringList opened;
};

TEST_F(MediaRoutinesTest, OnlyFilesThatRunNothingGoToTheDesktop)
{
    // Writes a file into the temporary folder and returns its full name. The executable bit is
    // added after closing and keeps the other permissions.
    const auto write = [&](const QString &name, const QByteArray &bytes, bool executable = false) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return f.fileName();
    };
    auto desktop = std::make_unique<TRecordingDesktop>();
    TRecordingDesktop *rec = desktop.get();
    auto old = ReplaceMediaDesktopOpener(std::move(desktop));
    // The files are written while this table is built, so they exist before the loop starts.
    // Several of the refused ones have a harmless extension: the decision also looks at the
    // content and the executable bit, not just the name.
    const struct {
        QString file;
        bool opened;
    } cases[] = {
        {write("letter.pdf", "%PDF-1.4\n"), true},
        {write("notes.txt", "plain"), true},
        {write("run.pdf", "%PDF", true), false},              // executable bit
        {write("tool.txt", "#!/bin/sh\necho hi\n"), false},   // a script by its content
        {write("start.sh", "echo hi\n"), false},              // a script by its extension
        {write("app.txt", "[Desktop Entry]\nExec=x\n"), false}, // a desktop entry
        {write("launch.desktop", "x"), false},
        {dir.path(), false},                                  // a folder
        {dir.filePath("missing.pdf"), false},
    };
    for (const auto &c : cases) {
        rec->opened.clear();
        opener->told.clear();
        EXPECT_EQ(OpenWithDesktop(c.file, nullptr), c.opened) << qPrintable(c.file);
        // Exactly one of two things happens: the file goes to the desktop, or the user gets one
        // message.
        EXPECT_EQ(rec->opened.size(), c.opened ? 1 : 0) << qPrintable(c.file);
        EXPECT_EQ(opener->told.size(), c.opened ? 0 : 1) << qPrintable(c.file);
    }
    ReplaceMediaDesktopOpener(std::move(old));
}

// A document the desktop has no program for: the opener says so after it started,
// and the user is told, with the file's name.
TEST_F(MediaRoutinesTest, ADocumentNoProgramShowsIsNamedToTheUser)
{
    // The blank in the name matters: the file name must reach the program as one argument, which
    // the check of Calls() at the end confirms.
    QFile f(dir.filePath(QStringLiteral("letter 1.rtf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1 }");
    f.close();
    zolt::test::FakeDesktopOpener noProgram(3);
    // The real opener is used here, with the fake program behind it, so that the late failure is
    // really reported.
    auto old = ReplaceMediaDesktopOpener(std::make_unique<TQtDesktopOpener>());
    // The result is true because the opener did start. Its failure arrives later through the event
    // loop, so the message has to be waited for.
    EXPECT_TRUE(OpenWithDesktop(f.fileName(), nullptr));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opener->told.isEmpty(); }, 5000));
    EXPECT_EQ(opener->told, QStringList{QStringLiteral("No program of the desktop opened this file:\n") + f.fileName()});
    EXPECT_EQ(noProgram.Calls(), QList<QStringList>{QStringList{f.fileName()}});
    ReplaceMediaDesktopOpener(std::move(old));
}
