/*
 * These tests drive portrait loading from the file up to the button of the person editor. The
 * first group calls the decoding and glyph functions directly. The fixture tests open a real
 * editor, give it persons whose first medium is a file made in a temporary directory, and read
 * back the state the button carries. Decoding runs outside the UI thread, so a test calls settle()
 * before it looks at a final state. The loader and its decode counters are shared by all the
 * tests, so counts are compared as differences and a hold must be released again.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "common/FakeMainWindow.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "people/PortraitLoader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>


using zolt::test::TreeTest;

namespace
{

QString picture(const QTemporaryDir &dir, const QString &name, QSize size, QColor color)
{
    // Failures are reported with EXPECT because the ASSERT macros return without a value and so
    // cannot be used in a function that returns the path.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

QString textFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    // The QFile is local: its destructor closes the file, so the bytes are on disk by the time the
    // caller uses the returned path.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Waits until the worker has nothing left and its answers are delivered.
void settle()
{
    // qWaitFor runs the event loop while it polls, so answers can arrive during the wait. The 10
    // second limit turns a loader that never gets idle into a failed test instead of a hanging
    // one.
    EXPECT_TRUE(QTest::qWaitFor([] { return !PortraitLoader()->Busy(); }, 10000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class PortraitTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    QTemporaryDir dir;
    TIndiForm *form = nullptr;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        form = OpenIndiForm();
    }
    // The hold is released first, because a test that stops at a failed ASSERT between Hold(true)
    // and Hold(false) would otherwise leave the loader held during settle(). Only then is the
    // editor closed and deleted, so no answer is still under way to it.
    void TearDown() override
    {
        PortraitLoader()->Hold(false);
        settle();
        // The global is tested and not the member form, since a test may have deleted the editor
        // itself; IndiForm is null after that.
        if (IndiForm) {
            IndiForm->close();
            delete IndiForm;
        }
        // Objects released with deleteLater() wait for an event loop that may not run again.
        // Sending the DeferredDelete events by hand destroys them before the base fixture is torn
        // down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TreeTest::TearDown();
    }
    // An empty name gives a person without any medium, the case for the Dummy state. Otherwise the
    // file becomes the first medium, and it need not exist.
    TIndividual *personWith(const QString &file)
    {
        auto *p = new TIndividual;
        p->SetLastName(QStringLiteral("Bild"));
        if (!file.isEmpty()) p->AddMedium(AddFromFile(tree->Multimedias, file, tree));
        return p;
    }
    // The state is kept on the button as a dynamic property holding an int. A property that was
    // never set reads as 0, so it would pass for the state with that value.
    TPortraitState state() const { return TPortraitState(form->MainImageButton->property("portraitState").toInt()); }
};

TEST(PortraitDecode, RefusesWhatIsNoPictureOrTooLarge)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.jpg"));
    // Needs a mkfifo program on the path; execute() returns a negative number when it cannot be
    // started, which fails the ASSERT as well.
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder.png"));
    // The cases share picture-like names, so the suffix alone cannot be what decides. The PPM
    // header promises 40000 x 40000 pixels, 6.4 billion bytes at 4 bytes a pixel, while just 64
    // bytes of pixel data follow.
    struct Case {
        QString path;
        const char *what;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.jpg")), "missing file"},
        {textFile(dir, QStringLiteral("text.jpg"), "no picture at all"), "text named .jpg"},
        {fifo, "pipe"},
        {dir.filePath(QStringLiteral("folder.png")), "folder"},
        // 40000 x 40000 in the header: far beyond the allocation limit.
        {textFile(dir, QStringLiteral("huge.ppm"), QByteArray("P6\n40000 40000\n255\n") + QByteArray(64, 'x')), "huge"},
        {QStringLiteral("relative.png"), "relative name"},
    };
    for (const Case &c : cases) {
        // Refused by its kind or header: the pipe has no writer, so a read of it would
        // never return.
        QString reason;
        // A refusal has two parts, a null image and a text in reason. EXPECT lets the remaining
        // cases run after one has failed.
        EXPECT_TRUE(DecodePortrait(c.path, &reason).isNull()) << c.what;
        EXPECT_FALSE(reason.isEmpty()) << c.what;
    }
}

TEST(PortraitDecode, ScalesToAtMost96KeepingTheAspect)
{
    QTemporaryDir dir;
    // The longer side is brought to 96 and the other follows: 400 x 200 is scaled by 0.24 to 96 x
    // 48. A picture already inside 96 x 96, such as 30 x 60, is not enlarged.
    struct Case {
        QSize size;
        QSize decoded;
    } cases[] = {
        {{400, 200}, {96, 48}}, {{100, 200}, {48, 96}}, {{30, 60}, {30, 60}}, {{1000, 1000}, {96, 96}},
    };
    for (const Case &c : cases) {
        const QString png = picture(dir, QStringLiteral("p%1x%2.png").arg(c.size.width()).arg(c.size.height()),
                                    c.size, Qt::red);
        EXPECT_EQ(DecodePortrait(png).size(), c.decoded) << c.size.width() << "x" << c.size.height();
    }
    // A JPEG decodes at the scaled size; a link to a picture is read.
    QImage large(1200, 600, QImage::Format_RGB32);
    large.fill(Qt::blue);
    // The upper-case suffix is deliberate input: the file must decode just like one named .jpg.
    const QString jpg = dir.filePath(QStringLiteral("large.JPG"));
    ASSERT_TRUE(large.save(jpg, "JPEG"));
    ASSERT_TRUE(QFile::link(jpg, dir.filePath(QStringLiteral("link.jpg"))));
    // 1200 x 600 scaled by 0.08 gives 96 x 48, so the size shows that the link led to the large
    // picture.
    const QImage viaLink = DecodePortrait(dir.filePath(QStringLiteral("link.jpg")));
    EXPECT_EQ(viaLink.size(), QSize(96, 48));
    // JPEG is lossy, so the blue channel is compared with a threshold and not with the exact 255.
    EXPECT_GT(qBlue(viaLink.pixel(40, 20)), 200);
}

TEST(PortraitDecode, GlyphFitsThePicturesAspect)
{
    // The shorter side of the picture shrinks its own side of the glyph and the other side stays.
    // A 30 x 90 picture in a 48 x 40 glyph gives 48 * 30 / 90 = 16 by 40, not the 13 x 40 of a
    // strict fit. An empty picture size leaves the glyph unchanged, which also avoids a division
    // by zero.
    struct Case {
        QSize glyph, picture, fitted;
    } cases[] = {
        {{48, 48}, {50, 100}, {24, 48}}, {{48, 48}, {100, 50}, {48, 24}}, {{48, 48}, {70, 70}, {48, 48}},
        {{48, 40}, {30, 90}, {16, 40}},  {{48, 48}, {0, 0}, {48, 48}},
    };
    for (const Case &c : cases) EXPECT_EQ(FitGlyphAspect(c.glyph, c.picture), c.fitted);
    // The glyph is at most 48 x 48 and 10 pixels inside the button; broken is on white.
    const QPixmap broken = PortraitGlyph({40, 80}, QStringLiteral("a"), QStringLiteral("a*broken"), {});
    // 40 pixels of button width less 10 leave 30, below the limit. For the 100 x 100 button
    // further down 90 would be left, so the limit of 48 decides.
    EXPECT_EQ(broken.width(), 30);
    EXPECT_EQ(broken.toImage().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(PortraitGlyph({100, 100}, {}, QStringLiteral("junk"), {}).size(), QSize(48, 48));
}

TEST_F(PortraitTest, StatesFollowTheFirstMedium)
{
    // The counters are static and go on counting across tests, so the values at the start are kept
    // and only compared with later ones.
    const int decodes = TPortraitLoader::DecodeCount();
    const int uiDecodes = TPortraitLoader::UiThreadDecodeCount();
    TIndividual *none = personWith({});
    form->SetIndividual(none, nullptr);
    settle();
    EXPECT_EQ(state(), TPortraitState::Dummy);
    EXPECT_EQ(TPortraitLoader::DecodeCount(), decodes);

    struct Case {
        QString file;
        TPortraitState expected;
    } cases[] = {
        {dir.filePath(QStringLiteral("gone.jpg")), TPortraitState::Broken},
        {textFile(dir, QStringLiteral("notes.png"), "plain words"), TPortraitState::Broken},
        {picture(dir, QStringLiteral("face.png"), {60, 60}, Qt::green), TPortraitState::Picture},
    };
    for (const Case &c : cases) {
        form->SetIndividual(personWith(c.file), nullptr);
        // Loading is certain here, even if the worker is already done: no event loop has run since
        // SetIndividual, so no answer can have been delivered.
        EXPECT_EQ(state(), TPortraitState::Loading) << c.file.toStdString();
        settle();
        EXPECT_EQ(state(), c.expected) << c.file.toStdString();
        EXPECT_EQ(form->neededportraitfilename, c.file);
    }
    // The last case left the green picture in the editor. PNG is lossless, so the colour can be
    // compared exactly.
    EXPECT_EQ(form->Portrait.pixel(10, 10), QColor(Qt::green).rgb());
    EXPECT_EQ(TPortraitLoader::UiThreadDecodeCount(), uiDecodes);
}

TEST_F(PortraitTest, OnlyTheLastOfQuickRequestsIsDrawn)
{
    const QString red = picture(dir, QStringLiteral("red.png"), {80, 80}, Qt::red);
    const QString blue = picture(dir, QStringLiteral("blue.png"), {80, 80}, Qt::blue);
    TIndividual *a = personWith(red);
    TIndividual *b = personWith(blue);
    // While the loader is held no request starts, so the four calls pile up before a single decode
    // and the outcome does not depend on how fast the worker is.
    PortraitLoader()->Hold(true);
    form->SetIndividual(a, nullptr);
    form->SetIndividual(b, nullptr);
    form->SetIndividual(a, nullptr);
    form->SetIndividual(b, nullptr);
    const int decodes = TPortraitLoader::DecodeCount();
    PortraitLoader()->Hold(false);
    settle();
    // The waiting request was replaced each time: one decode, of the last wish.
    EXPECT_EQ(TPortraitLoader::DecodeCount(), decodes + 1);
    EXPECT_EQ(form->PortraitFileName, blue);
    EXPECT_EQ(state(), TPortraitState::Picture);
    // A late answer for a picture no longer wanted changes nothing.
    QImage stale(10, 10, QImage::Format_RGB32);
    stale.fill(Qt::red);
    // The slot is called directly, once with an image and once with a null one, as a success and a
    // failure for red would arrive. Both must be dropped by comparing the file name, or the blue
    // portrait would be replaced or marked as broken.
    form->PortraitDecoded(red, stale);
    form->PortraitDecoded(red, QImage());
    EXPECT_EQ(form->PortraitFileName, blue);
    EXPECT_EQ(form->Portrait.pixel(5, 5), QColor(Qt::blue).rgb());
    // The picture held is shown again at once, without decoding.
    const int held = TPortraitLoader::DecodeCount();
    form->SetIndividual(b, nullptr);
    EXPECT_EQ(state(), TPortraitState::Picture);
    settle();
    EXPECT_EQ(TPortraitLoader::DecodeCount(), held);
}

TEST_F(PortraitTest, ClosingTheEditorWhileDecodingTouchesNothing)
{
    const QString path = picture(dir, QStringLiteral("big.png"), {300, 200}, Qt::yellow);
    PortraitLoader()->Hold(true);
    form->SetIndividual(personWith(path), nullptr);
    form->close();
    delete form;
    form = nullptr;
    // TearDown() relies on this too: with the global still set it would close and delete the
    // editor a second time.
    ASSERT_EQ(IndiForm, nullptr);
    QObject receiver;
    QStringList decoded;
    // The receiver object ties the connection to this scope, so the lambda with its references to
    // locals is not called after the test. The queued connection makes it run in this thread, not
    // in the worker's.
    QObject::connect(
        PortraitLoader(), &TPortraitLoader::Decoded, &receiver,
        [&](const QString &p, const QImage &) { decoded.append(p); }, Qt::QueuedConnection);
    PortraitLoader()->Hold(false);
    // The request of the deleted editor is still answered. Waiting for that answer makes sure the
    // delivery happened with the editor gone, which is the moment this test is about.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !decoded.isEmpty(); }, 10000));
    EXPECT_EQ(decoded.first(), path);
    QCoreApplication::processEvents();
    // A new editor still gets its portraits.
    form = OpenIndiForm();
    form->SetIndividual(personWith(path), nullptr);
    settle();
    EXPECT_EQ(state(), TPortraitState::Picture);
}

// 50 x 100 is decoded to 48 x 96, and in a glyph of 48 x 48 that gives an icon 48 * 48 / 96 = 24
// wide and 48 high.
TEST_F(PortraitTest, TallPortraitGetsAGlyphHalfAsWideAsHigh)
{
    form->SetIndividual(personWith(picture(dir, QStringLiteral("tall.png"), {50, 100}, Qt::gray)), nullptr);
    settle();
    EXPECT_EQ(state(), TPortraitState::Picture);
    EXPECT_EQ(form->Portrait.size(), QSize(48, 96));
    EXPECT_EQ(form->MainImageButton->iconSize(), QSize(24, 48));
}

TEST_F(PortraitTest, LinksAreNeverFetchedAndRelativeNamesUseTheTreesFolder)
{
    const int decodes = TPortraitLoader::DecodeCount();
    TIndividual *web = personWith(QStringLiteral("https://example.org/face.jpg"));
    form->SetIndividual(web, nullptr);
    settle();
    EXPECT_EQ(state(), TPortraitState::Broken);
    // The unchanged count shows that the address was turned down before any decoding was tried.
    EXPECT_EQ(TPortraitLoader::DecodeCount(), decodes);

    QDir(dir.path()).mkdir(QStringLiteral("pics"));
    const QString inFolder = picture(dir, QStringLiteral("pics/p.png"), {20, 20}, Qt::cyan);
    tree->GEDfilename = dir.filePath(QStringLiteral("tree.ged"));
    // Names are resolved against the folder of tree.ged, a backslash counts as a separator, and an
    // absolute name stays as it is. The row p.png names a file that does not exist, so resolving
    // does not depend on the file being there.
    struct Case {
        QString stored, resolved;
    } cases[] = {
        {QStringLiteral("pics/p.png"), inFolder},
        {QStringLiteral("pics\\p.png"), inFolder},
        {QStringLiteral("p.png"), dir.filePath(QStringLiteral("p.png"))},
        {inFolder, inFolder},
    };
    for (const Case &c : cases) {
        TMultimedia *m = AddFromFile(tree->Multimedias, c.stored, tree);
        EXPECT_EQ(PortraitFileOf(m), c.resolved) << c.stored.toStdString();
    }
    // Without a saved tree a relative name has no folder: broken, never the current folder.
    tree->GEDfilename = QStringLiteral("\\unnamed");
    form->SetIndividual(personWith(QStringLiteral("pics/p.png")), nullptr);
    settle();
    EXPECT_EQ(state(), TPortraitState::Broken);
}

TEST_F(PortraitTest, ButtonOpensTheFirstMediumOrAddsOne)
{
    TFakeMainWindow main;
    const QString path = picture(dir, QStringLiteral("added.png"), {40, 40}, Qt::magenta);
    TMultimedia *opened = nullptr;
    // The two callbacks take the place of the dialogs. The wizard's one both adds the medium to
    // the record and returns it in the list.
    main.MediumOpener = [&](TMultimedia *m) { opened = m; };
    main.MediumWizard = [&](TRecordWithMMandNotes *rec, QWidget *) {
        TMultimedia *m = AddFromFile(tree->Multimedias, path, tree);
        rec->AddMedium(m);
        return QList<TMultimedia *>{m};
    };
    TIndividual *p = personWith({});
    form->SetIndividual(p, nullptr);
    form->MainImageButton->click();
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("AddMediumWithWizard")));
    // An ASSERT, since Medium(0) is read at the end of the test.
    ASSERT_EQ(p->MediaCount(), 1);
    settle();
    // No second SetIndividual is needed: the editor asks for the portrait itself once the wizard
    // has added a medium.
    EXPECT_EQ(state(), TPortraitState::Picture);
    form->MainImageButton->click();
    EXPECT_EQ(opened, p->Medium(0));
}

} // namespace
