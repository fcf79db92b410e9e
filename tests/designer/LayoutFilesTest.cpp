// Layout files from the output window: saving a layout with its previews, loading it
// back, refused names and folders that cannot be written; the chart dialogs that
// change the template; the layout manager.
#include "designer/Graph.h"
#include "designer/GraphDistances.h"
#include "designer/GraphLines.h"
#include "designer/LayoutImport.h"
#include "designer/LayoutsForm.h"
#include "designer/SaveLayout.h"
#include "output/Canvas.h"
#include "templates/LayoutStyles.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"

#include <QAction>
#include <QApplication>
#include <sys/stat.h>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>

#include <unistd.h>

namespace
{

// An unreadable or absent file gives the same empty array as an empty file, so a test that needs
// the file to be there checks for non-empty bytes or asks QFile::exists as well.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the template into memory as the XML a layout file is made of, so two templates can be
// compared byte by byte. The comparison covers what the writer puts out, the graph type included,
// and nothing else.
QByteArray templateText(TRenderSettings &rs)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    rs.SaveToXMLstream(b, false);
    return b.data();
}

// Pixels of a picture that are neither white nor transparent.
int inkPixels(const QImage &image)
{
    // One channel below 240 is enough to count: pure yellow (255, 255, 0) is ink because its blue
    // is 0, while a faint grey of 245 is not. Alpha is tested first because a fully transparent
    // pixel may hold black in its colour channels.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) > 0 && (qRed(c) < 240 || qGreen(c) < 240 || qBlue(c) < 240)) ++n;
        }
    return n;
}

// Each test gets a started main window with the sample family loaded and an empty temporary place
// for layouts. Dialogs do not wait for a user: the tests put functions into the global run hooks,
// which drive the dialog and return its result, and the answers are collected in the members
// below.
class LayoutFilesTest : public zolt::test::SettingsFixture
{
protected:
    // Reads the captions of the gallery's actions as they are now and refreshes nothing itself, so
    // a name found here shows that the command under test updated the gallery.
    QStringList galleryNames() const
    {
        QStringList names;
        for (const QAction *a : form->LayoutActions) names.append(a->text());
        return names;
    }
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        form->Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
        form->show();
        // Lets the event loop run until the window has finished its first run, for five seconds at
        // most; the tree is loaded after that.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        ASSERT_TRUE(layouts.isValid());
        // The subfolder is named but not created here. That lets one test put a plain file in its
        // place, and it leaves room above the folder where a name such as "../escape" would show
        // up.
        UserLayoutDir = layouts.filePath(QStringLiteral("layouts"));
        ASSERT_TRUE(
            form->LoadFile(QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged"), 0, false));
        // Answers the person chooser with the first person of the tree, so a chart command runs
        // through without a dialog.
        form->SelectIndividual = [](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            return QList<TIndividual *>{CurrentTree()->INDIviduals.GetItem(0)};
        };
    }
    void TearDown() override
    {
        // The hooks are globals, and what the tests store in them refers to the fixture or to
        // local variables of the test. They are emptied here so that a later test cannot call into
        // objects that are gone.
        SaveLayoutRunHook = nullptr;
        GraphDistancesRunHook = nullptr;
        GraphLinesRunHook = nullptr;
        LayoutsFormRunHook = nullptr;
        LayoutImportRunHook = nullptr;
        // The main window goes before the tree, because its output windows show persons that the
        // tree owns.
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }
    // Triggers the command and returns the last window in the list. The result is null when the
    // list is empty or its last entry is not a TGraphForm, so callers assert on it. If a command
    // opened nothing while older windows exist, the last of those comes back.
    TGraphForm *open(const char *command)
    {
        form->Action(QLatin1String(command))->trigger();
        return form->GraphList.isEmpty() ? nullptr : dynamic_cast<TGraphForm *>(form->GraphList.last());
    }
    // The save dialog answers with name; what it said goes to dialogMessages.
    void answerSave(const QString &name, bool cancel = false)
    {
        // The name and the cancel flag are captured by value because the dialog opens after this
        // function has returned. The hook stays in place until it is replaced, so a second
        // LayoutSave gets the same answer without another call.
        SaveLayoutRunHook = [this, name, cancel](TSaveLayoutForm *f) {
            f->Message = [this](const QString &text) { dialogMessages.append(text); };
            f->show();
            // The offered name and the previews are picked up before the answer is typed, since
            // setText overwrites what the dialog proposed.
            shownName = f->NameEdit->text();
            preview48 = f->preview48;
            preview96 = f->preview96;
            f->NameEdit->setText(name);
            // Read after the new name is in the field, as the button's state depends on it.
            // Clicking a disabled button does nothing in Qt, so with a refused name the dialog is
            // still visible below and gets cancelled.
            okEnabled = f->OKButton->isEnabled();
            (cancel ? f->CancelButton : f->OKButton)->click();
            // A refused name leaves the dialog open: the user gives up.
            if (f->isVisible()) f->CancelButton->click();
            const int r = f->result();
            f->hide();
            return r;
        };
    }
    // The descendants chart type decides the extension: "Mine" becomes Mine.ZoltChartLayout in
    // UserLayoutDir. List layouts need LayoutFileName with a list type instead.
    QString chartFile(const QString &name) const
    {
        return LayoutFileName(UserLayoutDir, name, gtDescendants);
    }

    std::unique_ptr<TMainForm> form;
    QTemporaryDir layouts;
    // messages collects what the main window says through its prompts, dialogMessages what Save
    // Layout and the layout manager say. Neither is emptied by a new answer, so a test that counts
    // messages clears the list between its steps.
    QStringList messages, dialogMessages;
    // The name the dialog proposed when it last opened, not the one the test typed.
    QString shownName;
    QImage preview48, preview96;
    bool okEnabled = false;
};

// The top margin serves as a marker through the whole round trip: 7 is saved, 1 is set to spoil
// the live template, 7 must come back from the file, and 3 must replace it on the second save.
TEST_F(LayoutFilesTest, SavedLayoutLoadsBackAsTheSameTemplate)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    // This reference is used again after LoadLayout further down, so the test counts on loading to
    // refill this object and not to put another in its place.
    TRenderSettings &rs = *g->GraphOutput->rendersettings;
    rs.IndiContents->SetAllTopMargins(7);
    g->GraphOutput->LayoutModified = true;
    answerSave(QStringLiteral("My Chart"));
    form->Action(QStringLiteral("LayoutSave"))->trigger();

    EXPECT_TRUE(dialogMessages.isEmpty()) << dialogMessages.join(u'\n').toStdString();
    EXPECT_EQ(shownName, QString()); // "Standard" is not offered as the name
    EXPECT_EQ(g->GraphOutput->LayoutName, QStringLiteral("My Chart"));
    EXPECT_FALSE(g->GraphOutput->LayoutModified);
    // The ribbon's refresh after the command lists the new layout in the gallery.
    EXPECT_TRUE(galleryNames().contains(QStringLiteral("My Chart"))) << galleryNames().join(u',').toStdString();
    const QByteArray file = readAll(chartFile(QStringLiteral("My Chart")));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.contains("preview48x48"));
    EXPECT_TRUE(file.contains("preview96x96"));
    // The sample family was drawn into the previews.
    EXPECT_GT(inkPixels(preview48), 20);
    // The larger preview has four times the pixels of the smaller one, 9216 against 2304, and so
    // its threshold is four times as high, 80 against 20.
    EXPECT_GT(inkPixels(preview96), 80);
    EXPECT_TRUE(QDir(UserLayoutDir).entryList(QDir::Files).size() == 1) << "no temporary file left";

    TRenderSettings loaded;
    QString why;
    ASSERT_TRUE(loaded.LoadFromXMLFile(chartFile(QStringLiteral("My Chart")), &why)) << why.toStdString();
    loaded.graphtype = rs.graphtype; // the reader leaves the type to the output
    // With the graph types made equal, a difference here means that a setting was lost or changed
    // between writing and reading.
    EXPECT_EQ(templateText(loaded), templateText(rs));

    // The output loads it by its name as the gallery does.
    rs.IndiContents->SetAllTopMargins(1);
    // The live margin is 1 at this point, so the 7 expected next can come from nowhere but the
    // file.
    ASSERT_TRUE(g->GraphOutput->LoadLayout(QStringLiteral("My Chart"), UserLayoutDir));
    EXPECT_EQ(g->GraphOutput->rendersettings->IndiContents->basicframe->MarginTop(), 7);

    // Saving again under that name replaces the file; the dialog offers the name.
    rs.IndiContents->SetAllTopMargins(3);
    // The hook from the first save is still set and types "My Chart" again. The dialog now
    // proposes that name itself, because the output carries it since the load.
    form->Action(QStringLiteral("LayoutSave"))->trigger();
    EXPECT_EQ(shownName, QStringLiteral("My Chart"));
    ASSERT_TRUE(loaded.LoadFromXMLFile(chartFile(QStringLiteral("My Chart"))));
    EXPECT_EQ(loaded.IndiContents->basicframe->MarginTop(), 3);

    // Cancel keeps name and modified mark.
    g->GraphOutput->LayoutModified = true;
    // The hook types a new name and then presses Cancel, so a dialog that took over the text
    // without OK would be noticed.
    answerSave(QStringLiteral("Other"), true);
    form->Action(QStringLiteral("LayoutSave"))->trigger();
    EXPECT_EQ(g->GraphOutput->LayoutName, QStringLiteral("My Chart"));
    EXPECT_TRUE(g->GraphOutput->LayoutModified);
    EXPECT_FALSE(QFile::exists(chartFile(QStringLiteral("Other"))));
}

// Names are refused in two ways. Blank and reserved names keep OK disabled, so nothing is said and
// nothing is written; names with path parts or control characters end in one message. In both
// cases the output keeps its old name.
TEST_F(LayoutFilesTest, NamesThatAreRefused)
{
    // The three built-in names that cannot be replaced, in any case, and blanks: OK is off.
    const struct {
        const char *name;
        bool ok;
    } rule[] = {{"hamburg by night", false}, {"Hamburg by Night 2", true}, {"   ", false}, {"", false},
                {"COLOR", false},            {"standard", false},          {"Standard V1.0", true}, {"Tahiti", true}};
    // The whole name is compared without regard to case, not its beginning: "Hamburg by Night 2"
    // and "Standard V1.0" pass although they start like reserved names. "Tahiti" passes too,
    // though it is a built-in layout.
    for (const auto &c : rule)
        EXPECT_EQ(TSaveLayoutForm::NameAcceptable(QString::fromUtf8(c.name)), c.ok) << c.name;

    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    g->GraphOutput->LayoutModified = true;
    // Names that would leave the folder or hold control characters: a message, no file.
    for (const QString &bad : {QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                               QStringLiteral(".."), QStringLiteral("tab\there"), QStringLiteral("nl\nx")}) {
        // Emptied for each name, so that the count of one below belongs to this name alone.
        dialogMessages.clear();
        answerSave(bad);
        form->Action(QStringLiteral("LayoutSave"))->trigger();
        EXPECT_EQ(dialogMessages.size(), 1) << bad.toStdString();
        EXPECT_EQ(g->GraphOutput->LayoutName, QStringLiteral("Standard")) << bad.toStdString();
        EXPECT_TRUE(g->GraphOutput->LayoutModified);
    }
    // Hidden files are included so that a leftover with a leading dot would be seen. A folder that
    // was never created also gives an empty list.
    EXPECT_TRUE(QDir(UserLayoutDir).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // UserLayoutDir is the folder "layouts" inside the temporary one, so "../escape" would have
    // landed one level up, which is the place looked at here.
    EXPECT_FALSE(QFile::exists(layouts.filePath(QStringLiteral("escape.ZoltChartLayout"))));
    // A refused built-in name does not even get to the file.
    dialogMessages.clear();
    answerSave(QStringLiteral("Standard"));
    form->Action(QStringLiteral("LayoutSave"))->trigger();
    // OK was off when the hook clicked it, so the save code did not run and no message is
    // expected.
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(dialogMessages.isEmpty());
    EXPECT_FALSE(QFile::exists(chartFile(QStringLiteral("Standard"))));
}

// A folder that cannot be made, and a target that cannot be replaced: a message, the
// output keeps its name and mark, nothing on the disk changes.
TEST_F(LayoutFilesTest, LayoutFolderThatCannotBeWritten)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    g->GraphOutput->LayoutModified = true;

    // The layout folder's place holds a file.
    writeFile(UserLayoutDir, "not a folder");
    // Saving needs a folder at a path where a plain file stands, so it must fail before a layout
    // is written. The bytes of that file are compared afterwards to show it was left alone.
    answerSave(QStringLiteral("Mine"));
    form->Action(QStringLiteral("LayoutSave"))->trigger();
    EXPECT_EQ(dialogMessages.size(), 1);
    EXPECT_EQ(readAll(UserLayoutDir), QByteArray("not a folder"));
    EXPECT_EQ(g->GraphOutput->LayoutName, QStringLiteral("Standard"));
    EXPECT_TRUE(g->GraphOutput->LayoutModified);
    QFile::remove(UserLayoutDir);

    // The layout's file name is taken by a folder (no rename replaces it, not even root's).
    dialogMessages.clear();
    // mkpath creates the missing parents too, so this makes the layout folder and, inside it, a
    // folder with the very name the layout file would get.
    ASSERT_TRUE(QDir().mkpath(chartFile(QStringLiteral("Mine"))));
    // The hook set above still answers "Mine", now against the blocked file name.
    form->Action(QStringLiteral("LayoutSave"))->trigger();
    ASSERT_EQ(dialogMessages.size(), 1);
    EXPECT_TRUE(dialogMessages[0].contains(QStringLiteral("Mine.ZoltChartLayout"))) << dialogMessages[0].toStdString();
    EXPECT_TRUE(QFileInfo(chartFile(QStringLiteral("Mine"))).isDir());
    EXPECT_EQ(QDir(UserLayoutDir).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no temporary file left";
    EXPECT_EQ(g->GraphOutput->LayoutName, QStringLiteral("Standard"));
}

TEST_F(LayoutFilesTest, ReadOnlyLayoutFolderKeepsTheOldFile)
{
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    writeFile(chartFile(QStringLiteral("Mine")), "old version");
    // Without write permission on the folder its entries can still be listed and read, but none
    // can be created, renamed or replaced. The permission of the file itself is left as it was.
    QFile::setPermissions(UserLayoutDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    answerSave(QStringLiteral("Mine"));
    form->Action(QStringLiteral("LayoutSave"))->trigger();
    // Given back before the first check, so that the temporary folder can be deleted at the end
    // whatever the checks find.
    QFile::setPermissions(UserLayoutDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(dialogMessages.size(), 1);
    EXPECT_EQ(readAll(chartFile(QStringLiteral("Mine"))), QByteArray("old version"));
    EXPECT_EQ(g->GraphOutput->LayoutName, QStringLiteral("Standard"));
}

// A layout file kept elsewhere and linked stays linked; a FIFO in its place is
// never replaced (nobody reads it: one message, the old layout name stays).
TEST_F(LayoutFilesTest, ALinkedLayoutStaysLinkedAndAFifoIsNeverReplaced)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    // The folder has to exist first, because QFile::link does not create the folders on the way to
    // the link.
    QDir().mkpath(UserLayoutDir);
    const QString real = layouts.filePath(QStringLiteral("shared.xml"));
    writeFile(real, "old version");
    ASSERT_TRUE(QFile::link(real, chartFile(QStringLiteral("Linked"))));
    answerSave(QStringLiteral("Linked"));
    form->Action(QStringLiteral("LayoutSave"))->trigger();
    EXPECT_TRUE(dialogMessages.isEmpty()) << dialogMessages.join(u'\n').toStdString();
    // The two checks belong together. A rename over the link would leave a regular file under this
    // name and the old text in the target; here the name must still be a link and the new layout
    // must have arrived in the file it points to.
    EXPECT_TRUE(QFileInfo(chartFile(QStringLiteral("Linked"))).isSymLink());
    EXPECT_TRUE(readAll(real).contains("preview48x48"));

    ASSERT_EQ(::mkfifo(QFile::encodeName(chartFile(QStringLiteral("Piped"))).constData(), 0600), 0);
    answerSave(QStringLiteral("Piped"));
    form->Action(QStringLiteral("LayoutSave"))->trigger();
    EXPECT_EQ(dialogMessages.size(), 1);
    struct stat st;
    // lstat looks at the directory entry itself and does not open it. Reading the file instead
    // could hang, since opening a FIFO for reading waits for a writer.
    ASSERT_EQ(::lstat(QFile::encodeName(chartFile(QStringLiteral("Piped"))).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The name from the first, successful save; the failed one must not have put "Piped" in its
    // place.
    EXPECT_EQ(g->GraphOutput->LayoutName, QStringLiteral("Linked"));
    EXPECT_TRUE(QDir(UserLayoutDir).entryList({QStringLiteral("~*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(LayoutFilesTest, PreviewRectanglesAndBands)
{
    // The picture is scaled until its longer side fills the square and is then centred. For 192 x
    // 136 in 96 the height becomes 136 * 96 / 192 = 68 and the top (96 - 68) / 2 = 14; for 136 x
    // 192 in 48 the width is 34 and the left edge 7.
    const struct {
        int w, h, size;
        QRect r;
    } rects[] = {{192, 96, 48, QRect(0, 12, 48, 24)},  {96, 192, 48, QRect(12, 0, 24, 48)},
                 {192, 192, 96, QRect(0, 0, 96, 96)}, {192, 136, 96, QRect(0, 14, 96, 68)},
                 {136, 192, 48, QRect(7, 0, 34, 48)}};
    for (const auto &c : rects) EXPECT_EQ(CalcRectangle(c.w, c.h, c.size), c.r) << c.w << "x" << c.h;

    // A landscape bitmap: bands above and below; a 2 x 2 block of black and white gives grey.
    QImage landscape(192, 96, QImage::Format_ARGB32);
    landscape.fill(Qt::white);
    // From 192 to 96 pixels each 2 x 2 block becomes one pixel, so the block at the top left lands
    // at (0, 24), below the upper band. Two of its four pixels are black; the white ones add 255 /
    // 4 = 63 each, which makes 126 and not 127.
    landscape.setPixel(0, 0, qRgb(0, 0, 0));
    landscape.setPixel(1, 1, qRgb(0, 0, 0));
    QImage p48, p96;
    CreatePreviewsFromBitmap(landscape, p48, p96);
    ASSERT_EQ(p48.size(), QSize(48, 48));
    ASSERT_EQ(p96.size(), QSize(96, 96));
    // The scaled picture is 96 x 48 and fills rows 24 to 71. The four checks take the rows on
    // either side of both edges, where an error of one row would show.
    EXPECT_EQ(qAlpha(p96.pixel(10, 23)), 0);
    EXPECT_EQ(qAlpha(p96.pixel(10, 24)), 255);
    EXPECT_EQ(qAlpha(p96.pixel(10, 71)), 255);
    EXPECT_EQ(qAlpha(p96.pixel(10, 72)), 0);
    EXPECT_EQ(p96.pixel(0, 24), qRgba(126, 126, 126, 255)); // (255/4) * 2 without carry
    EXPECT_EQ(qAlpha(p48.pixel(24, 11)), 0);
    EXPECT_EQ(qAlpha(p48.pixel(24, 12)), 255);
    // Portrait: bands left and right.
    CreatePreviewsFromBitmap(landscape.transformed(QTransform().rotate(90)), p48, p96);
    // Turned upright, the picture is 24 pixels wide in the small preview and fills columns 12 to
    // 35, so 11 and 36 are the first transparent ones on each side.
    EXPECT_EQ(qAlpha(p48.pixel(11, 24)), 0);
    EXPECT_EQ(qAlpha(p48.pixel(12, 24)), 255);
    EXPECT_EQ(qAlpha(p48.pixel(36, 24)), 0);
}

TEST_F(LayoutFilesTest, ListPreviewFollowsThePaper)
{
    TRenderSettings rs;
    ASSERT_TRUE(rs.LoadFromXMLResource(QStringLiteral("Standard_ZoltReportLayout")));
    // Set by hand because loading a template does not set the type, and the preview is chosen by
    // it.
    rs.graphtype = gtIndiList;
    rs.PaperWidth = 297;
    rs.PaperHeight = 210;
    QImage bitmap = RenderLayoutPreview(rs);
    // The longer side of the paper becomes 192 pixels and the shorter follows: 210 * 192 / 297 =
    // 135.8, rounded to 136. With width and height swapped the same numbers change places.
    EXPECT_EQ(bitmap.size(), QSize(192, 136));
    EXPECT_GT(inkPixels(bitmap), 50);
    std::swap(rs.PaperWidth, rs.PaperHeight);
    bitmap = RenderLayoutPreview(rs);
    EXPECT_EQ(bitmap.size(), QSize(136, 192));
    // Types that are neither charts nor lists have no preview.
    rs.graphtype = gtBookOfPersons;
    EXPECT_TRUE(RenderLayoutPreview(rs).isNull());
}

// Pixels of the chart in that colour, drawn as the window draws its page.
int pixelsOf(TGraphForm &g, QRgb color)
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read. The canvas works at 96 dots
        // per inch, and 96 / 25.4, about 3.78, is the same resolution in pixels per millimetre.
        QPainter p(&image);
        zolt::TPainterCanvas canvas(&p, 96, 96);
        g.RenderTree(&canvas, 1, 0, 0, 800, 600, 0, 0, 96 / 25.4, 96 / 25.4, 1, false, false);
    }
    // The match is exact apart from alpha, which the mask removes. Pixels blended at the edge of a
    // line are not counted, so the result is lower than the area the eye would call that colour.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++n;
    return n;
}

TEST_F(LayoutFilesTest, DistancesChangeTheChart)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    TRenderSettings &rs = *g->GraphOutput->rendersettings;
    // Copied as numbers before the command, because the rebuild changes both in the output itself.
    const double width = g->GraphOutput->width, height = g->GraphOutput->height;
    int filled = -1;
    // This runs inside the trigger below, so the local variables it captures by reference are
    // still alive. The one field SpaceI stands for the space on both sides of a person's box, in
    // both person templates, as the checks after it show.
    GraphDistancesRunHook = [&](TGraphDistancesForm *f) {
        f->show();
        filled = f->SpaceI->value();
        f->SpaceI->setValue(filled + 20);
        f->IndiMarginTop->setValue(15);
        f->MarriageMarginBottom->setValue(9);
        f->CloseButton->click();
        return f->result();
    };
    // From the Options bar when it holds the command, else from the window.
    if (QAction *a = form->Action(QStringLiteral("LayoutDistances"))) a->trigger();
    else g->EditDistancesExecute();
    // By now the margin holds the raised value; taking the 20 off again gives the value the dialog
    // must have shown when it opened.
    EXPECT_EQ(filled, rs.IndiContents->basicframe->MarginLeft() - 20);
    EXPECT_EQ(rs.IndiContents->basicframe->MarginRight(), filled + 20);
    EXPECT_EQ(rs.IndiContents2->basicframe->MarginLeft(), filled + 20);
    EXPECT_EQ(rs.IndiContents->basicframe->MarginTop(), 15);
    EXPECT_EQ(rs.IndiContents2->basicframe->MarginTop(), 15);
    EXPECT_EQ(rs.MarriageContents->basicframe->MarginBottom(), 9);
    // The window rebuilt: wider for the space beside the boxes, higher for the margins.
    EXPECT_GT(g->GraphOutput->width, width + 20);
    EXPECT_GT(g->GraphOutput->height, height);
    EXPECT_TRUE(g->GraphOutput->LayoutModified);
}

TEST_F(LayoutFilesTest, LinesChangeTheChart)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    TRenderSettings &rs = *g->GraphOutput->rendersettings;
    // The template keeps red in the low byte, while QRgb keeps blue there. The same colour
    // therefore needs two constants, one to set in the dialog and one to look for in the picture.
    const quint32 red = 0x0000FF; // red in the low byte
    const QRgb shown = qRgb(255, 0, 0);
    // No pixel of this red exists beforehand, so those counted at the end come from the changed
    // lines.
    EXPECT_EQ(pixelsOf(*g, shown), 0);
    QStringList visibleWidths;
    // Starts with the value the test does not want, so that a hook that was not called also fails
    // the check.
    bool familiesDimmed = true;
    GraphLinesRunHook = [&](TGraphLinesForm *f) {
        f->show();
        familiesDimmed = !f->ColorLabels[0]->isEnabled();
        for (QAction *a : f->LinewidthMenu->actions())
            if (a->isVisible()) visibleWidths << a->text();
        f->ColorChosen(5, red); // natural children
        f->ColorChosen(0, red); // married
        // The index counts all actions of the menu, the invisible ones too. Seven are visible, so
        // position 7 cannot be read off the list of captions; it is the entry that sets the line
        // width to 8.
        f->LinewidthMenu->actions().at(7)->trigger();
        f->RadiusEdit->setValue(4);
        f->CloseButton->click();
        return f->result();
    };
    if (QAction *a = form->Action(QStringLiteral("LayoutLines"))) a->trigger();
    else g->EditLinesExecute();
    EXPECT_EQ(visibleWidths, QStringList({"0.1 mm", "0.2 mm", "0.3 mm", "0.5 mm", "0.8 mm  1/32 in",
                                          "1.2 mm  3/64 in", "1.6 mm  1/16 in"}));
    EXPECT_FALSE(familiesDimmed); // the descendants chart has partnership boxes
    EXPECT_EQ(rs.ConnectorStyle->linecolorChild, red);
    EXPECT_EQ(rs.ConnectorStyle->linecolorMarried, red);
    EXPECT_EQ(rs.ConnectorStyle->linewidth, 8.0f);
    EXPECT_EQ(rs.ConnectorStyle->lineradius, 4.0f);
    EXPECT_TRUE(g->GraphOutput->LayoutModified);
    // The rebuilt chart draws its lines in red.
    EXPECT_GT(pixelsOf(*g, shown), 100);
}

// The manager over a folder with two chart templates of the user, a broken file and a
// list template.
TEST_F(LayoutFilesTest, ManagerRenamesDeletesAndSetsDefaults)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    answerSave(QStringLiteral("Mine"));
    form->Action(QStringLiteral("LayoutSave"))->trigger();
    const QByteArray standard = *BuiltInLayoutData(QStringLiteral("Standard_ZoltChartLayout"));
    writeFile(chartFile(QStringLiteral("Second")), standard);
    writeFile(chartFile(QStringLiteral("Broken")), "<html><body>");
    // Saved under a list type and thus with the list extension, so it must appear on the other tab
    // and not among the charts.
    writeFile(LayoutFileName(UserLayoutDir, QStringLiteral("Own list"), gtIndiList),
              *BuiltInLayoutData(QStringLiteral("Standard_ZoltReportLayout")));
    DefaultChartLayout = QStringLiteral("Mine");

    QStringList shownNames;
    bool reportsFirst = true;
    LayoutsFormRunHook = [&](TLayoutsForm *f) {
        f->Message = [this](const QString &text) { dialogMessages.append(text); };
        f->ConfirmDelete = [] { return true; };
        f->show();
        reportsFirst = f->Tab->currentWidget() == f->ListsTab;
        // Each name is noted with the number of its group, for example "0:Glow" for a built-in
        // layout and "1:Mine" for one of the user's, so one comparison later covers grouping and
        // order.
        QTreeWidget *l = f->ListCharts;
        for (int gi = 0; gi < l->topLevelItemCount(); ++gi)
            for (int i = 0; i < l->topLevelItem(gi)->childCount(); ++i)
                shownNames << QString::number(gi) + u':' + l->topLevelItem(gi)->child(i)->text(0);

        // Built-in entries cannot be renamed or deleted, only made the default.
        QTreeWidgetItem *builtIn = f->FindItem(l, QStringLiteral("Glow"));
        EXPECT_FALSE(builtIn->flags() & Qt::ItemIsEditable);
        l->setCurrentItem(builtIn);
        EXPECT_FALSE(f->ChartRename->isEnabled());
        EXPECT_FALSE(f->ChartDelete->isEnabled());
        EXPECT_TRUE(f->ChartSetDefault->isEnabled());
        // The default cannot be set again.
        l->setCurrentItem(f->FindItem(l, QStringLiteral("Mine")));
        EXPECT_TRUE(f->ChartRename->isEnabled());
        EXPECT_FALSE(f->ChartSetDefault->isEnabled());

        // Renaming the default moves its file and keeps it the default.
        f->FindItem(l, QStringLiteral("Mine"))->setText(0, QStringLiteral("Renamed"));
        // Events are run before the result is looked at, and each later step searches its item by
        // name again. A pointer kept from before might belong to a list that has been filled anew.
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFile::exists(chartFile(QStringLiteral("Mine"))));
        EXPECT_TRUE(QFile::exists(chartFile(QStringLiteral("Renamed"))));
        EXPECT_EQ(DefaultChartLayout, QStringLiteral("Renamed"));
        // Onto an existing name, or a name that leaves the folder: the files stay.
        f->FindItem(l, QStringLiteral("Renamed"))->setText(0, QStringLiteral("Second"));
        QCoreApplication::processEvents();
        // A rename onto a taken name must not overwrite the other layout, so its bytes are
        // compared. This refusal is silent, whereas a name with a path in it brings one message.
        EXPECT_EQ(readAll(chartFile(QStringLiteral("Second"))), standard);
        EXPECT_TRUE(QFile::exists(chartFile(QStringLiteral("Renamed"))));
        EXPECT_NE(f->FindItem(l, QStringLiteral("Renamed")), nullptr) << "the list shows the true state";
        EXPECT_TRUE(dialogMessages.isEmpty());
        f->FindItem(l, QStringLiteral("Renamed"))->setText(0, QStringLiteral("../Renamed"));
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogMessages.size(), 1);
        EXPECT_TRUE(QFile::exists(chartFile(QStringLiteral("Renamed"))));
        EXPECT_EQ(DefaultChartLayout, QStringLiteral("Renamed"));

        // Another default, then deleting it gives the built-in default back.
        l->setCurrentItem(f->FindItem(l, QStringLiteral("Second")));
        f->ChartSetDefault->trigger();
        EXPECT_EQ(DefaultChartLayout, QStringLiteral("Second"));
        l->setCurrentItem(f->FindItem(l, QStringLiteral("Second")));
        // The first attempt is answered with No and must leave the file in place; the second is
        // answered with Yes.
        f->ConfirmDelete = [] { return false; };
        f->ChartDelete->trigger();
        EXPECT_TRUE(QFile::exists(chartFile(QStringLiteral("Second"))));
        f->ConfirmDelete = [] { return true; };
        f->ChartDelete->trigger();
        EXPECT_FALSE(QFile::exists(chartFile(QStringLiteral("Second"))));
        EXPECT_EQ(f->FindItem(l, QStringLiteral("Second")), nullptr);
        // The deleted layout was the default, so the setting falls back to the built-in name and
        // does not point to a file that is gone.
        EXPECT_EQ(DefaultChartLayout, QStringLiteral("Standard"));
        EXPECT_EQ(DefaultReportLayout, QStringLiteral("Standard"));
        // Rename from its button: the caption is edited in place.
        l->setCurrentItem(f->FindItem(l, QStringLiteral("Renamed")));
        f->ChartRenameButton->click();
        // While an entry is edited, the tree view holds a line edit among its children, which
        // findChild finds at any depth.
        auto *editor = l->findChild<QLineEdit *>();
        EXPECT_NE(editor, nullptr);
        // A plain test is used here in place of ASSERT_NE, which returns without a value and so
        // does not compile in a function that returns a result.
        if (editor) {
            editor->setText(QStringLiteral("Third"));
            // Return closes the editor and hands its text to the item, which starts the same
            // renaming as setText did above.
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(QFile::exists(chartFile(QStringLiteral("Third"))));
        EXPECT_NE(f->FindItem(l, QStringLiteral("Third")), nullptr);
        // The list templates are on their own tab.
        EXPECT_NE(f->FindItem(f->ListReports, QStringLiteral("Own list")), nullptr);
        EXPECT_EQ(f->FindItem(f->ListReports, QStringLiteral("Tahiti")), nullptr);
        f->CloseButton->click();
        return f->result();
    };
    form->Action(QStringLiteral("LayoutManage"))->trigger();
    EXPECT_FALSE(reportsFirst);
    // Built-ins first ("Standard" leading), then the user's files; the broken one is left out.
    EXPECT_EQ(shownNames, QStringList({"0:Standard", "0:Color", "0:Condensed", "0:Glow", "0:Hamburg by Night",
                                       "0:Pinned", "0:Quadra", "0:Standard V1.0", "0:Tahiti", "1:Mine",
                                       "1:Second"}));
    // The gallery follows the manager's rename and delete.
    EXPECT_TRUE(galleryNames().contains(QStringLiteral("Renamed"))) << galleryNames().join(u',').toStdString();
    EXPECT_FALSE(galleryNames().contains(QStringLiteral("Mine")));
    EXPECT_FALSE(galleryNames().contains(QStringLiteral("Second")));
}

TEST_F(LayoutFilesTest, ManagerFromAListShowsTheListsAndPreviews)
{
    writeFile(LayoutFileName(UserLayoutDir, QStringLiteral("Own list"), gtIndiList),
              *BuiltInLayoutData(QStringLiteral("Standard_ZoltReportLayout")));
    TLayoutsForm f;
    // Set before show, because the extension decides which tab the manager opens with. The form is
    // used directly here, without the main window's command and its hook.
    f.FileExtension = QStringLiteral("ZoltReportLayout");
    f.show();
    EXPECT_EQ(f.Tab->currentWidget(), f.ListsTab);
    EXPECT_NE(f.FindItem(f.ListReports, QStringLiteral("Own list")), nullptr);
    // The built-in list templates carry previews; a template without one gets none.
    const std::vector<TLayoutListEntry> list =
        ListLayouts(QStringLiteral("ZoltReportLayout"), UserLayoutDir, QStringLiteral("48x48"));
    // Four built-in list templates and the one written above. The first entry has two asterisks
    // before its name; the user's file comes last under its plain name.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].name, QStringLiteral("**Standard"));
    EXPECT_EQ(list[4].name, QStringLiteral("Own list"));
    const QByteArray noPreview = "<html><body><p/></body></html>";
    EXPECT_TRUE(LayoutPreview(noPreview, QStringLiteral("48x48")).isNull());
    QImage tiny(48, 48, QImage::Format_ARGB32);
    tiny.fill(Qt::red);
    const QByteArray withPreview = "<html><body><div class=\"preview\"><img id=\"preview48x48\" src=\"data:image/png;base64," +
                                   PngBytes(tiny).toBase64() + "\"/></div></body></html>";
    EXPECT_EQ(LayoutPreview(withPreview, QStringLiteral("48x48")).pixel(3, 3), qRgb(255, 0, 0));
    // The picture is looked up by the requested size. This page holds one for 48x48 alone, and
    // that one is not scaled up to serve as the larger preview.
    EXPECT_TRUE(LayoutPreview(withPreview, QStringLiteral("96x96")).isNull());
}

// In a book the commands act on the section of the current page: a list section's
// template is saved as a list template and only that section takes the name.
TEST_F(LayoutFilesTest, BookSavesTheSectionOfTheCurrentPage)
{
    TGraphForm *g = open("BookOfDescendants");
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(IsBookGraphType(g->GraphOutput->graphtype));
    TGraphOutput *section = g->GraphOutput->PageToSection(g->curpage);
    ASSERT_NE(section, nullptr);
    // The page must belong to a section of its own. If it were the book itself, the check below
    // that the book keeps its name would contradict the one before it.
    ASSERT_NE(section, g->GraphOutput);
    section->rendersettings->PaperWidth = 0; // takes the book's paper
    answerSave(QStringLiteral("Book part"));
    form->Action(QStringLiteral("LayoutSave"))->trigger();
    EXPECT_TRUE(dialogMessages.isEmpty()) << dialogMessages.join(u'\n').toStdString();
    EXPECT_EQ(section->LayoutName, QStringLiteral("Book part"));
    EXPECT_NE(g->GraphOutput->LayoutName, QStringLiteral("Book part"));
    EXPECT_EQ(section->rendersettings->graphtype, section->graphtype);
    // The 0 set above must have been replaced by the book's paper width, since a list template
    // that stands alone has no book to take it from.
    EXPECT_EQ(section->rendersettings->PaperWidth, g->GraphOutput->rendersettings->PaperWidth);
    EXPECT_TRUE(QFile::exists(LayoutFileName(UserLayoutDir, QStringLiteral("Book part"), gtIndiList)));
    bool lists = false;
    LayoutsFormRunHook = [&](TLayoutsForm *f) {
        f->show();
        lists = f->Tab->currentWidget() == f->ListsTab && f->FindItem(f->ListReports, QStringLiteral("Book part"));
        // The hook presses no button; its return value stands for the result of the dialog.
        return 0;
    };
    form->Action(QStringLiteral("LayoutManage"))->trigger();
    EXPECT_TRUE(lists);
}

TEST_F(LayoutFilesTest, CommandsWithoutAnOutputWindowDoNothing)
{
    int dialogs = 0;
    // The comma expression counts the call and returns 0 as the dialog's result. Both hooks share
    // the counter, so a single 0 at the end covers both dialogs.
    SaveLayoutRunHook = [&](TSaveLayoutForm *) { return ++dialogs, 0; };
    LayoutsFormRunHook = [&](TLayoutsForm *) { return ++dialogs, 0; };
    for (const char *n : {"LayoutSave", "LayoutManage", "LayoutManageMenu"}) {
        // Shows that the command is really there; otherwise a missing command would also open no
        // dialog and the test would pass for the wrong reason.
        EXPECT_FALSE(form->NotYetAvailable(QLatin1String(n))) << n;
        form->Action(QLatin1String(n))->trigger();
    }
    EXPECT_EQ(dialogs, 0);
}

TEST_F(LayoutFilesTest, OldLayoutsAreImported)
{
    const QByteArray trees = "[Trees]\r\nlimit.generations.perpage=4\r\n";
    // One convertible section gives a file with the plain name. With several, each file gets the
    // section's kind added and the log a dot for each: "Two.." stands for two files, as [Trees]
    // and [Lists] make none. In "Mixed" one section succeeds, the unknown one adds " failed.", and
    // the whole still ends with " done.".
    const struct {
        const char *name;
        QByteArray text;
        const char *log;
        QStringList files;
    } cases[] = {
        {"Single", "[AncestorsTree]\r\n", "Single done.", {"Single.ZoltChartLayout"}},
        {"Two", trees + "[AncestorsTree]\r\n[Lists]\r\n[DescendentList]\r\n", "Two.. done.",
         {"Two Ancestors.ZoltChartLayout", "Two Descendants.ZoltReportLayout"}},
        {"Unknown", "[NoSuchReport]\r\n", "Unknown failed.", {}},
        {"Book", "[BookOfAncestors]\r\n", "Book failed.", {}},
        {"Mixed", trees + "[AncestorsTree]\r\n[NoSuchReport]\r\n", "Mixed. failed. done.",
         {"Mixed Ancestors.ZoltChartLayout"}},
    };
    for (const auto &c : cases) {
        // Every case has a folder of its own, so files made by an earlier one cannot enter the
        // comparison.
        QTemporaryDir dir;
        writeFile(QDir(dir.path()).filePath(QLatin1String(c.name) + QStringLiteral(".layout")), c.text);
        EXPECT_EQ(ImportOldLayout(dir.path(), QLatin1String(c.name)), QLatin1String(c.log)) << c.name;
        // Sorted by name, because the comparison with the expected list depends on the order.
        QStringList made = QDir(dir.path()).entryList({"*.ZoltChartLayout", "*.ZoltReportLayout"}, QDir::Files, QDir::Name);
        EXPECT_EQ(made, c.files) << c.name;
        for (const QString &f : made) {
            TRenderSettings t;
            EXPECT_TRUE(t.LoadFromXMLFile(QDir(dir.path()).filePath(f))) << f.toStdString();
        }
    }
}

// From the manager's link: only ticked files are converted, and the lists show the result.
TEST_F(LayoutFilesTest, ImportWizardFromTheManager)
{
    writeFile(QDir(UserLayoutDir).filePath("Old one.layout"), "[AncestorsTree]\r\n");
    writeFile(QDir(UserLayoutDir).filePath("Old two.layout"), "[IndividualList]\r\n");
    QStringList log, listed;
    // Starts as true so that the later check for false also proves that the wizard was opened and
    // asked.
    bool nextBeforeTick = true;
    LayoutImportRunHook = [&](TLayoutImportForm *w) {
        w->show();
        nextBeforeTick = w->Next->isVisible();
        EXPECT_EQ(w->ListOldLayouts->count(), 2);
        // Ticking the first file is what makes Next appear. The second stays unticked and must be
        // missing from both the log and the lists.
        w->ListOldLayouts->item(0)->setCheckState(Qt::Checked);
        EXPECT_TRUE(w->Next->isVisible());
        w->Next->click();
        for (int i = 0; i < w->CopyList->count(); ++i) log << w->CopyList->item(i)->text();
        EXPECT_TRUE(w->Done->isVisible());
        w->Done->click();
        return w->result();
    };
    TLayoutsForm f;
    f.show();
    ASSERT_TRUE(f.ImportLink->isVisible());
    // Emits the label's signal in place of a mouse click. The checks follow directly, so the
    // wizard has to be finished when the emit returns.
    emit f.ImportLink->linkActivated(QStringLiteral("#"));
    EXPECT_FALSE(nextBeforeTick);
    EXPECT_EQ(log, QStringList({"Old one done."}));
    EXPECT_NE(f.FindItem(f.ListCharts, QStringLiteral("Old one")), nullptr);
    EXPECT_EQ(f.FindItem(f.ListReports, QStringLiteral("Old two")), nullptr);
}

} // namespace

// A changed layout is offered for saving when its window closes, also when the
// program ends or a file replaces the tree: Yes opens Save Layout, No lets it go,
// an unchanged layout asks nothing.
TEST_F(LayoutFilesTest, ClosingAChangedLayoutAsksToSaveIt)
{
    QList<int> asked;
    bool yes = false;
    // The handler is global and refers to the two local variables above, recording each question
    // by its number and answering with the current case's choice.
    SetConfirmYesNoHandler([&](int id) {
        asked.append(id);
        return yes;
    });
    // Takes the handler away however the test ends, also when an ASSERT leaves it early. Being
    // declared after the captured variables, it is destroyed before them.
    struct Restore {
        ~Restore() { SetConfirmYesNoHandler({}); }
    } restore;
    // Answers the main window's own question about saving with No, so that opening a file or
    // closing the program does not wait for a user.
    form->Prompts.askSave = [] { return QMessageBox::No; };
    const struct {
        const char *name;
        bool change, yes;
        const char *how; // "window", "open" (another file), "exit"
    } cases[] = {
        {"Saved", true, true, "window"},
        {"Dropped", true, false, "window"},
        {"Unchanged", false, true, "window"},
        {"Before Open", true, true, "open"},
        {"At Exit", true, true, "exit"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        yes = c.yes;
        TGraphForm *g = open("ChartDescendants");
        ASSERT_NE(g, nullptr);
        if (c.change) {
            g->GraphOutput->rendersettings->IndiContents->SetAllTopMargins(7);
            g->GraphOutput->LayoutModified = true;
        }
        // Set in every case, even where no dialog is expected: if Save Layout opened wrongly, a
        // file with the case's name would appear and the check below would fail.
        answerSave(QLatin1String(c.name));
        const QString how = QLatin1String(c.how);
        if (how == u"window") {
            g->CloseWindow();
        } else if (how == u"open") {
            // Loading the same file again is enough, since it replaces the tree and with it the
            // windows that show it.
            ASSERT_TRUE(form->LoadFile(CurrentTree()->GEDfilename, 0, false));
        } else {
            // This case has to stay last in the table, because it closes the main window that the
            // others work with.
            ASSERT_TRUE(form->close());
        }
        // This handles ordinary events but leaves objects waiting for deferred deletion, which is
        // why those are sent on their own afterwards.
        QApplication::processEvents();
        // A closed output window goes when the event loop gets to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form->GraphList.isEmpty());
        EXPECT_TRUE(form->MdiArea->findChildren<TGraphForm *>().isEmpty());
        // A changed layout leads to exactly one question and an unchanged one to none. Comparing
        // the whole list also catches a window that asks twice on its way out.
        EXPECT_EQ(asked, c.change ? QList<int>{8527} : QList<int>{});
        // Both conditions are needed: "Dropped" was changed but answered with No, and "Unchanged"
        // would have been answered with Yes but is not asked about. Neither leaves a file.
        const bool written = c.change && c.yes;
        EXPECT_EQ(QFile::exists(chartFile(QLatin1String(c.name))), written);
        if (written) {
            TRenderSettings loaded;
            ASSERT_TRUE(loaded.LoadFromXMLFile(chartFile(QLatin1String(c.name))));
            EXPECT_EQ(loaded.IndiContents->basicframe->MarginTop(), 7);
        }
    }
}
