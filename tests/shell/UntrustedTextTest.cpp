// Text from files, pictures and language files is shown as it stands in every
// window: fixtures whose every text is an image tag naming /dev/zero, which Qt
// would read whole if a widget took it for rich text.

#include "shell/MainForm.h"

#include "../records/PictureBuilder.h"
#include "ProgramFixture.h"
#include "controls/PlainText.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "controls/IndiNewOrSelect.h"
#include "records/EditMultimedia.h"
#include "records/MediumMetadata.h"
#include "controls/ConfirmForm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <sys/resource.h>

namespace
{

const QString kBad = QStringLiteral("<img src=\"/dev/zero\">");
const QByteArray kBadBytes = "<img src=\"/dev/zero\">";
const QByteArray kBadXml = "&lt;img src=&quot;/dev/zero&quot;&gt;";

// Every name part, note, title, place, task and medium text is the image tag.
QByteArray BadGedcom()
{
    const QByteArray b = kBadBytes;
    return "0 HEAD\n1 CHAR UTF-8\n"
           "0 @I1@ INDI\n1 NAME " + b + " /" + b + "/ " + b + "\n"
           "2 NPFX " + b + "\n2 GIVN " + b + "\n2 NICK " + b + "\n2 SPFX " + b + "\n2 SURN " + b +
           "\n2 NSFX " + b + "\n"
           "1 SEX F\n1 BIRT\n2 DATE (" + b + ")\n2 PLAC " + b + "\n"
           "1 OCCU " + b + "\n1 NOTE @N1@\n1 SOUR @S1@\n2 PAGE " + b + "\n1 OBJE @M1@\n"
           "1 _TODO\n2 TITL " + b + "\n2 TEXT " + b + "\n"
           "0 @I2@ INDI\n1 NAME Anna \"Ann\" /Smith/\n1 SEX F\n"
           "0 @N1@ NOTE " + b + "\n1 CONT " + b + "\n"
           "0 @S1@ SOUR\n1 TITL " + b + "\n1 ABBR " + b + "\n1 AUTH " + b + "\n1 REPO @R1@\n"
           "0 @R1@ REPO\n1 NAME " + b + "\n"
           "0 @M1@ OBJE\n1 FILE faces.jpg\n2 FORM jpg\n2 TITL " + b + "\n"
           "0 @T1@ _TODO\n1 TITL " + b + "\n1 TEXT " + b + "\n1 CONT " + b + "\n1 REPO @R1@\n"
           "0 @U1@ SUBM\n1 NAME " + b + "\n1 ADDR " + b + "\n"
           "0 TRLR\n";
}

// The tag in Exif, IPTC and XMP titles, authors, rights and places, and as
// the names of two face regions; a third region names a person with quotes.
QByteArray BadJpeg()
{
    using namespace zolt::test;
    const QByteArray b = kBadBytes + QByteArray(1, '\0');
    const QByteArray exif = TExifBuilder(false).Build(
        {ExifText(0x010E, b), ExifText(0x013B, b), ExifText(0x8298, b)}, {ExifNumbers(0xA002, 4, {16})});
    const QByteArray x = kBadXml;
    const QByteArray xmp = XmpPacket(
        "  <rdf:Description rdf:about=\"\">\n"
        "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + x + "</rdf:li></rdf:Alt></dc:title>\n"
        "   <dc:creator><rdf:Seq><rdf:li>" + x + "</rdf:li></rdf:Seq></dc:creator>\n"
        "   <mwg-rs:Regions rdf:parseType=\"Resource\">\n"
        "    <mwg-rs:AppliedToDimensions stDim:w=\"16\" stDim:h=\"12\" stDim:unit=\"pixel\"/>\n"
        "    <mwg-rs:RegionList><rdf:Bag>"
        "<rdf:li><rdf:Description mwg-rs:Name=\"" + x + "\" mwg-rs:Type=\"Face\">"
        "<mwg-rs:Area stArea:x=\"0.5\" stArea:y=\"0.5\" stArea:w=\"0.2\" stArea:h=\"0.4\" "
        "stArea:unit=\"normalized\"/></rdf:Description></rdf:li>"
        "<rdf:li><rdf:Description mwg-rs:Name=\"Anna &quot;Ann&quot; Smith\" mwg-rs:Type=\"Face\">"
        "<mwg-rs:Area stArea:x=\"0.2\" stArea:y=\"0.3\" stArea:w=\"0.2\" stArea:h=\"0.3\" "
        "stArea:unit=\"normalized\"/></rdf:Description></rdf:li>"
        "</rdf:Bag></mwg-rs:RegionList>\n"
        "   </mwg-rs:Regions>\n"
        "   <MP:RegionInfo rdf:parseType=\"Resource\"><MPRI:Regions><rdf:Bag>"
        "<rdf:li MPReg:PersonDisplayName=\"" + x + "\" MPReg:Rectangle=\"0.1, 0.2, 0.3, 0.45\"/>"
        "</rdf:Bag></MPRI:Regions></MP:RegionInfo>\n"
        "  </rdf:Description>");
    const QByteArray iptc = IptcDataset(2, 0, QByteArray("\0\x04", 2)) + IptcDataset(2, 5, kBadBytes) +
                            IptcDataset(2, 80, kBadBytes) + IptcDataset(2, 90, kBadBytes) +
                            IptcDataset(2, 116, kBadBytes) + IptcDataset(2, 120, kBadBytes);
    return MakeJpeg({ExifSegment(exif), XmpSegment(xmp), PhotoshopSegment(ResourceBlock(0x0404, iptc))});
}

// Whether Qt shows text in a widget of this format as it stands, or at least
// without the file's markup: rich text may hold the tag only escaped.
bool ShownLiterally(const QString &text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return !rich || !text.contains(kBad);
}

// What one walk over the open windows found.
struct TWalk {
    QStringList unsafe; // widgets that would take the tag for markup
    int literal = 0;    // places that show the tag as text
};

void WalkWidget(QWidget *w, TWalk &walk)
{
    QString where = QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    if (const QWidget *window = w->window(); window != w)
        where += QStringLiteral(" in ") + QString::fromLatin1(window->metaObject()->className());
    if (!ShownLiterally(w->toolTip(), Qt::AutoText)) walk.unsafe << where + QStringLiteral(" tooltip");
    if (w->isWindow() && w->windowTitle().contains(kBad)) ++walk.literal;
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (!ShownLiterally(l->text(), l->textFormat())) walk.unsafe << where + QStringLiteral(" text ") + l->text();
        else if (l->text().contains(kBad) && l->textFormat() == Qt::PlainText) ++walk.literal;
    }
    if (auto *e = qobject_cast<QLineEdit *>(w); e && e->text().contains(kBad)) ++walk.literal;
    if (auto *e = qobject_cast<QTextEdit *>(w); e && e->toPlainText().contains(kBad)) ++walk.literal;
    if (auto *e = qobject_cast<QPlainTextEdit *>(w); e && e->toPlainText().contains(kBad)) ++walk.literal;
    if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->model()) {
        const QAbstractItemModel *m = v->model();
        for (int r = 0; r < std::min(m->rowCount(), 200); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(r, c);
                if (!ShownLiterally(i.data(Qt::ToolTipRole).toString(), Qt::AutoText))
                    walk.unsafe << where + QStringLiteral(" item tooltip");
                if (i.data(Qt::DisplayRole).toString().contains(kBad)) ++walk.literal;
            }
    }
    for (QAction *a : w->actions())
        if (!ShownLiterally(a->toolTip(), Qt::AutoText)) walk.unsafe << where + QStringLiteral(" action tooltip");
}

// Every visible window and what it holds; drawn once so that layouts, item
// delegates and pictures are made as on the screen.
TWalk WalkWindows()
{
    TWalk walk;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        top->grab();
        WalkWidget(top, walk);
        for (QWidget *w : top->findChildren<QWidget *>()) WalkWidget(w, walk);
    }
    return walk;
}

// The program as a user starts it on the file, under a memory limit: a widget
// that reads /dev/zero runs out of memory instead of taking the machine.
class UntrustedTextTest : public zolt::test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        LimitMemory();
        const QString path = m_dir.filePath(QStringLiteral("bad.ged"));
        writeFile(path, BadGedcom());
        writeFile(m_dir.filePath(QStringLiteral("faces.jpg")), BadJpeg());
        // A message box left open would wait for ever: it is noted and closed.
        QObject::connect(&boxes, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                closedBoxes << box->text();
                box->reject();
            }
        });
        boxes.start(100);
        ASSERT_NO_FATAL_FAILURE(OpenMainWindow(path, [](TMainForm &f) { f.resize(1200, 800); }));
        anna = CurrentTree()->INDIviduals.GetItem(0);
        ASSERT_NE(anna, nullptr);
    }
    void TearDown() override
    {
        // A message box the closing shows is closed too.
        ProgramFixture::TearDown();
        boxes.stop();
        setrlimit(RLIMIT_AS, &savedLimit);
    }

    // About a gigabyte more than the program holds now.
    void LimitMemory()
    {
        getrlimit(RLIMIT_AS, &savedLimit);
#if !defined(__SANITIZE_ADDRESS__)
        QFile status(QStringLiteral("/proc/self/status"));
        ASSERT_TRUE(status.open(QIODevice::ReadOnly));
        qint64 sizeKb = 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:")) sizeKb = line.mid(7).trimmed().split(' ').first().toLongLong();
        ASSERT_GT(sizeKb, 0);
        rlimit limit = savedLimit;
        limit.rlim_cur = rlim_t(sizeKb) * 1024 + (rlim_t(1) << 30);
        if (savedLimit.rlim_max != RLIM_INFINITY) limit.rlim_cur = std::min(limit.rlim_cur, savedLimit.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
#endif
    }

    // Opens a window through the main window and checks every open window.
    void ExpectLiteral(const char *step, const std::function<void()> &open)
    {
        SCOPED_TRACE(step);
        open();
        QApplication::processEvents();
        const TWalk walk = WalkWindows();
        EXPECT_TRUE(walk.unsafe.isEmpty()) << walk.unsafe.join(u'\n').toStdString();
        EXPECT_GT(walk.literal, 0);
    }

    TIndividual *anna = nullptr;
    QTimer boxes;
    QStringList closedBoxes;
    rlimit savedLimit{};
};

} // namespace

TEST_F(UntrustedTextTest, EveryWindowShowsRecordAndPictureTextsAsTheyStand)
{
    // The person chooser first: its rows are mini-HTML drawn by a delegate.
    {
        SCOPED_TRACE("person chooser");
        TIndiNewOrSelectForm chooser(modeBoth, form.get());
        chooser.Setup(kBad, genderDontCare, QString(), QString(), {});
        chooser.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return chooser.List->model()->rowCount() == 2; }, 5000));
        QModelIndex row;
        for (int r = 0; r < 2; ++r)
            if (!chooser.List->model()->index(r, 0).data().toString().startsWith(QStringLiteral("Smith")))
                row = chooser.List->model()->index(r, 0);
        TSafeTextDocument shown;
        shown.setHtml(row.data(PersonListHtmlRole).toString());
        EXPECT_GE(shown.toPlainText().count(kBad), 3) << shown.toPlainText().toStdString();
        const TWalk walk = WalkWindows();
        EXPECT_TRUE(walk.unsafe.isEmpty()) << walk.unsafe.join(u'\n').toStdString();
        EXPECT_GT(walk.literal, 0);
        chooser.close();
    }
    ExpectLiteral("person editor", [&] { form->ShowObject(anna); });
    ExpectLiteral("notes", [&] { form->OpenWindow(TShellWindowKind::NotesList); });
    ExpectLiteral("note editor", [&] { form->ShowObject(CurrentTree()->Notes.GetItem(0)); });
    ExpectLiteral("sources", [&] { form->OpenWindow(TShellWindowKind::SourcesList); });
    ExpectLiteral("source editor", [&] { form->ShowObject(CurrentTree()->SOURces.GetItem(0)); });
    ExpectLiteral("places", [&] { form->OpenWindow(TShellWindowKind::PlacesList); });
    ExpectLiteral("place editor", [&] { form->ShowObject(CurrentTree()->Locations.GetItem(0)); });
    ExpectLiteral("tasks", [&] { form->OpenWindow(TShellWindowKind::TaskList); });
    for (TTask *task : std::as_const(CurrentTree()->TASKs))
        ExpectLiteral("task editor", [&] { form->ShowObject(task); });
    ExpectLiteral("media", [&] { form->OpenWindow(TShellWindowKind::MediaList); });
    ExpectLiteral("last names", [&] { form->OpenWindow(TShellWindowKind::LastNamesList); });
    ExpectLiteral("first names", [&] { form->OpenWindow(TShellWindowKind::FirstNamesList); });
    ExpectLiteral("file status", [&] { form->OpenWindow(TShellWindowKind::Status); });

    TEditMultimediaForm *viewer = nullptr;
    ExpectLiteral("medium viewer",
                  [&] { viewer = TEditMultimediaForm::CreateEx(form.get(), CurrentTree()->Multimedias.GetItem(0)); });
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Metadata.regions().size(), 3);
    int regionTips = 0;
    for (QWidget *w : viewer->RegionWidgets()) regionTips += w->toolTip().contains(kBad.toHtmlEscaped());
    EXPECT_GE(regionTips, 2); // shown escaped inside a tooltip that Qt takes for rich text
    int summaries = 0;
    TMediumMetadataForm::ExecHook = [&](TMediumMetadataForm *metadata) {
        metadata->show();
        QApplication::processEvents();
        const TWalk walk = WalkWindows();
        EXPECT_TRUE(walk.unsafe.isEmpty()) << walk.unsafe.join(u'\n').toStdString();
        for (QLabel *l : metadata->findChildren<QLabel *>())
            summaries += l->textFormat() == Qt::PlainText && l->text() == kBad;
        metadata->hide();
    };
    viewer->ShowMetadata->trigger();
    TMediumMetadataForm::ExecHook = nullptr;
    EXPECT_EQ(summaries, 4); // title, author, copyright, place
    EXPECT_TRUE(closedBoxes.isEmpty()) << closedBoxes.join(u'\n').toStdString();
}

// A face region names a person with quotes in the name: the chooser's query
// keeps them, so she is found.
TEST_F(UntrustedTextTest, FaceRegionWithQuotesFindsThePerson)
{
    auto *viewer = TEditMultimediaForm::CreateEx(form.get(), CurrentTree()->Multimedias.GetItem(0));
    ASSERT_EQ(viewer->Metadata.regions().size(), 3);
    QString query;
    for (const auto &r : viewer->Metadata.regions())
        if (r.name.startsWith(QStringLiteral("Anna"))) query = TEditMultimediaForm::RegionQuery(r.name);
    ASSERT_EQ(query, QStringLiteral("NAMEMATCH(\"Anna \"\"Ann\"\" Smith\")"));
    TIndiNewOrSelectForm chooser(modeBoth, form.get());
    chooser.Setup(QStringLiteral("Person"), genderDontCare, query, QString(), {});
    chooser.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser.List->model()->rowCount() > 0; }, 5000));
    ASSERT_EQ(chooser.List->model()->rowCount(), 1);
    EXPECT_EQ(chooser.List->model()->index(0, 0).data().toString().left(5), QStringLiteral("Smith"));
}

// A language file whose every text is the tag: questions, captions, hints and
// window titles show it as text.
TEST_F(UntrustedTextTest, LanguageFileTextsAreShownAsTheyStand)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QByteArray file = "[Customizer]\nEncoding=UTF-8\n";
    for (int id : {2, 3003, 3004, 3126, 5101, 5110, 5111, 5310, 5882, 5884, 5886, 5887, 5888, 5889, 8500, 8506,
                   33703})
        file += QByteArray::number(id) + '=' + kBadBytes + '\n';
    writeFile(QDir(folder).filePath(QStringLiteral("markup.lng")), file);
    ASSERT_TRUE(LoadLanguageFile(lngEXTERNAL, QStringLiteral("markup.lng")));
    ASSERT_EQ(GetText(8506), kBad);

    TConfirmForm confirm;
    confirm.setWindowTitle(PlainWindowTitle(GetText(8500)));
    confirm.SetQuestion(8506);
    confirm.show();
    QApplication::processEvents();
    EXPECT_EQ(confirm.Label1->textFormat(), Qt::PlainText);
    EXPECT_EQ(confirm.Label1->text(), kBad);
    TWalk walk = WalkWindows();
    EXPECT_TRUE(walk.unsafe.isEmpty()) << walk.unsafe.join(u'\n').toStdString();
    confirm.close();

    // A translated window: its captions come from the file.
    TMediumMetadataForm metadata;
    metadata.show();
    QApplication::processEvents();
    int captions = 0;
    for (QLabel *l : metadata.findChildren<QLabel *>())
        captions += l->textFormat() == Qt::PlainText && l->text().startsWith(kBad);
    EXPECT_GE(captions, 8);
    walk = WalkWindows();
    EXPECT_TRUE(walk.unsafe.isEmpty()) << walk.unsafe.join(u'\n').toStdString();
}
