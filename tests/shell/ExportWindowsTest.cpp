/*
 * Drives the export wizard, the mail and portable copies and the status window through the main
 * form, with fakes for the file dialogs, the mail client, the browser and the person chooser.
 * SetUp loads a family of three; a test then sets next, chosen or mail->works before it acts, and
 * reads messages, opened and attached afterwards. The wizard is modal, so withWizard works it from
 * a timer while the command is still running. The status window is not, and is fetched from the
 * form by its kind.
 */
#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "common/FailingDevice.h"
#include "controls/LanguageForms.h"
#include "controls/WizardButtons.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/PortableCopy.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "platform/FileHandle.h"
#include "platform/MailClient.h"
#include "platform/RemovableDrives.h"
#include "platform/ThreadPools.h"
#include "shell/ExportWizard.h"
#include "shell/StatusForm.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStringListModel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using zolt::test::SettingsFixture;

namespace
{

// Open and Save both answer with next, which stays set until a test changes it; left empty, it
// stands for a cancelled dialog.
class Dialogs : public IShellFileDialogs
{
public:
    std::optional<TFileChoice> Open(QWidget *, const QString &, const QString &) override { return next; }
    std::optional<TFileChoice> Save(QWidget *, const QString &filter, const QString &, const QString &) override
    {
        filters.append(filter);
        return next;
    }
    std::optional<TFileChoice> next;
    QStringList filters;
};

class Mail : public zolt::IMailClient
{
public:
    bool SendAttachment(const QString &fileName, QString *error) override
    {
        attached.append(fileName);
        // Read during the call, so the tests can check what was sent even if the file does not
        // outlive it.
        QFile f(fileName);
        if (f.open(QIODevice::ReadOnly)) content = f.readAll();
        if (!works && error) *error = QStringLiteral("no mail program");
        return works;
    }
    bool works = true;
    QStringList attached;
    QByteArray content;
};

class ExportWindowsTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        form->Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
        auto d = std::make_unique<Dialogs>();
        // The form takes ownership in the next line; this plain pointer stays valid only until the
        // form is reset.
        dialogs = d.get();
        form->FileDialogs = std::move(d);
        auto m = std::make_unique<Mail>();
        mail = m.get();
        form->MailClient = std::move(m);
        form->OpenUrl = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        form->SelectIndividual = [this](const TChooserRequest &r) -> std::optional<QList<TIndividual *>> {
            ++chooserCalls;
            // An empty list plays the user cancelling. A request for one person gets just the
            // first of the list.
            if (chosen.isEmpty()) return std::nullopt;
            return r.several ? chosen : QList<TIndividual *>{chosen.first()};
        };
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        // The name matters: the status window's title and the portable copy's file name are both
        // checked against it.
        treeFile = m_dir.filePath(QStringLiteral("Kessler Family.ged"));
        writeFile(treeFile, zolt::test::kSmallFamily);
        ASSERT_TRUE(form->LoadFile(treeFile, 0, false));
    }
    void TearDown() override
    {
        // The form goes before the tree its windows show.
        form.reset();
        // The portable copy test installs a source that refers to a local of its own body, so it
        // must not outlive the test.
        zolt::RemovableDrives::setSource({});
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        SettingsFixture::TearDown();
    }
    TIndividual *person(const char *given)
    {
        for (TIndividual *i : CurrentTree()->INDIviduals)
            if (i->GetFirstName() == QLatin1String(given)) return i;
        return nullptr;
    }
    // Runs command and, once its wizard shows, drive with it.
    void withWizard(const char *command, const std::function<void(TExportWizardForm *)> &drive)
    {
        bool driven = false;
        // trigger() below returns only when the wizard is done, so the timer has to be running
        // first; it fires inside the wizard's own event loop.
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *w = qobject_cast<TExportWizardForm *>(QApplication::activeModalWidget());
            if (!w || driven) return;
            // Set before the call because drive may itself run the event loop, and the next tick
            // would otherwise start it a second time.
            driven = true;
            drive(w);
            // A wizard left open would keep trigger() from ever returning.
            if (w->isVisible()) w->CancelClick();
        });
        timer.start();
        form->Action(QLatin1String(command))->trigger();
        // Catches a command that returned without showing a wizard, in which case none of the
        // checks in drive ran.
        EXPECT_TRUE(driven);
    }

    std::unique_ptr<TMainForm> form;
    Dialogs *dialogs = nullptr;
    Mail *mail = nullptr;
    QStringList messages;
    QList<QUrl> opened;
    QList<TIndividual *> chosen;
    int chooserCalls = 0;
    QString treeFile;
};

TEST_F(ExportWindowsTest, CommandsAreAvailable)
{
    for (const char *a : {"FileExportGedcom", "FileExportToMail", "FileExportToGo", "FileStatus"})
        EXPECT_FALSE(form->NotYetAvailable(QLatin1String(a))) << a;
}

TEST_F(ExportWindowsTest, ToFileWithOptionsAndTheRefusedSelfExport)
{
    const QString out = m_dir.filePath(QStringLiteral("out.ged"));
    withWizard("FileExportGedcom", [&](TExportWizardForm *w) {
        EXPECT_EQ(w->windowTitle(), u"To File"_qs);
        EXPECT_EQ(w->SelectIndisAll->text(), u"All 3 Persons"_qs);
        // The focus can be asked for only when the window system made the wizard active.
        EXPECT_TRUE(w->Cancel->hasFocus() || !w->isActiveWindow());
        // A cancelled chooser leaves the people page as it was.
        w->SelectIndisAncestorsClick();
        EXPECT_EQ(w->CurrentPage(), TExportWizardForm::pgPeople);
        EXPECT_TRUE(ExportedIndividuals(*CurrentTree()).isEmpty());

        w->SelectIndisAllClick();
        ASSERT_EQ(w->CurrentPage(), TExportWizardForm::pgOptions);
        // A group's link carries its current choice in its text, so it can be checked without
        // opening the group.
        EXPECT_TRUE(w->GroupLink(20140)->text().contains(u"No Protection"_qs));
        EXPECT_TRUE(w->GroupLink(20180)->text().contains(u"Link"_qs));
        EXPECT_FALSE(w->Option(20181)->isEnabled()) << "copying media is for the portable copy";
        QTest::mouseClick(w->GroupToggle(20140), Qt::LeftButton);
        // The panel opens by animation; a height above 40 shows that it is on its way.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->GroupPanel(20140)->height() > 40; }, 3000));
        QTest::qWait(500); // the end of the animation
        w->Option(20143)->click();
        EXPECT_EQ(w->options.OptionsLiving, olRemoveDataAndName);
        EXPECT_TRUE(w->GroupLink(20140)->text().contains(u"Reduce to Surname"_qs));

        // The open tree's own file is refused; the wizard comes back with its options.
        dialogs->next = TFileChoice{treeFile, 2};
        w->NextClick();
        EXPECT_EQ(messages.size(), 1);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->CurrentPage(), TExportWizardForm::pgOptions);
        EXPECT_EQ(w->options.OptionsLiving, olRemoveDataAndName);
        // The refusal must come before anything is written: the file still holds its original
        // bytes.
        EXPECT_EQ(readFile(treeFile), zolt::test::kSmallFamily);

        // The same wizard goes on with another target and this time closes by itself.
        dialogs->next = TFileChoice{out, 2};
        w->NextClick();
        EXPECT_FALSE(w->isVisible());
    });
    const QString text = QString::fromUtf8(readFile(out));
    EXPECT_TRUE(text.contains(u"1 CHAR UTF-8"_qs));
    EXPECT_FALSE(text.contains(u"Ada"_qs)) << "living persons keep only their surnames";
    // Names were reduced and persons picked for the exported file alone; the open tree keeps its
    // three persons.
    EXPECT_EQ(CurrentTree()->INDIviduals.Count(), 3);
}

TEST_F(ExportWindowsTest, HandPickedListComesBackAfterBack)
{
    chosen = {person("Lena"), person("Ada")};
    withWizard("FileExportGedcom", [&](TExportWizardForm *w) {
        w->SelectindisExtendedClick();
        ASSERT_EQ(w->CurrentPage(), TExportWizardForm::pgHandPicked);
        EXPECT_EQ(w->IndiList->model()->rowCount(), 2);
        EXPECT_TRUE(w->Next->isEnabled());
        w->IndiList->setCurrentIndex(w->IndiList->model()->index(0, 0));
        // Removes the current row, leaving one of the two.
        w->RemovePeopleClick();
        EXPECT_EQ(w->IndiList->model()->rowCount(), 1);
        w->NextClick();
        ASSERT_EQ(w->CurrentPage(), TExportWizardForm::pgOptions);
        w->BackClick();
        EXPECT_EQ(w->CurrentPage(), TExportWizardForm::pgHandPicked);
        EXPECT_EQ(w->IndiList->model()->rowCount(), 1);
        // The first Back kept the shortened list; leaving the list for the people page also clears
        // the export selection.
        w->BackClick();
        EXPECT_EQ(w->CurrentPage(), TExportWizardForm::pgPeople);
        EXPECT_TRUE(ExportedIndividuals(*CurrentTree()).isEmpty());
    });
}

TEST_F(ExportWindowsTest, MailAttachesSendGedAndFallsBackWhenTheMailProgramFails)
{
    chosen = {person("Lena")};
    for (const bool works : {true, false}) {
        // The first round sends, the second fails; messages and URLs are cleared so that each
        // round counts its own.
        mail->works = works;
        messages.clear();
        opened.clear();
        withWizard("FileExportToMail", [&](TExportWizardForm *w) {
            EXPECT_EQ(w->windowTitle(), u"Send"_qs);
            w->SelectIndisAncestorsClick();
            w->NextClick(); // no recipients: straight on to sending
            EXPECT_EQ(w->CurrentPage(), TExportWizardForm::pgProgress);
            // Done takes the place of Cancel whether or not the mail client worked.
            EXPECT_TRUE(w->Done->isVisibleTo(w));
            EXPECT_FALSE(w->Cancel->isVisibleTo(w));
        });
        ASSERT_FALSE(mail->attached.isEmpty());
        // The list of attachments runs on over both rounds, hence the last entry.
        EXPECT_EQ(QFileInfo(mail->attached.last()).fileName(), u"send.ged"_qs);
        EXPECT_TRUE(mail->content.contains("Lena"));
        // Only Lena was chosen; Jonas is in the file because the ancestors were asked for.
        EXPECT_TRUE(mail->content.contains("Jonas"));
        if (works) {
            EXPECT_TRUE(messages.isEmpty());
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(u"send.ged"_qs));
            // When sending fails, the user gets one message naming the file and two URLs are
            // opened, the mail one first.
            ASSERT_EQ(opened.size(), 2);
            EXPECT_EQ(opened[0].scheme(), u"mailto"_qs);
        }
    }
}

TEST_F(ExportWindowsTest, PortableCopyToAFakeDriveAndAFullOne)
{
    const QString stick = m_dir.filePath(QStringLiteral("media/STICK"));
    QDir().mkpath(stick);
    // A plain folder plays the removable drive.
    zolt::RemovableDrives::setSource([&] { return QList<zolt::RemovableDrive>{{"STICK (USB) ", stick, 0}}; });
    const QString program = m_dir.filePath(QStringLiteral("drive/bin/zolt"));
    writeFile(program, "program");
    // Names the small file written above as the program to copy.
    form->PortableSources = [&] {
        TPortableSources s;
        s.programFile = program;
        return s;
    };
    withWizard("FileExportToGo", [&](TExportWizardForm *w) {
        EXPECT_EQ(w->windowTitle(), u"Zolt! to Go"_qs);
        w->SelectIndisAllClick();
        // The option that was disabled for an export to a file is available here.
        EXPECT_TRUE(w->Option(20181)->isEnabled());
        w->NextClick();
        ASSERT_EQ(w->CurrentPage(), TExportWizardForm::pgDisk);
        ASSERT_EQ(w->DriveList->count(), 1);
        // Next stays disabled until a drive is selected.
        EXPECT_FALSE(w->Next->isEnabled());
        w->DriveList->item(0)->setSelected(true);
        EXPECT_TRUE(w->Next->isEnabled());
        w->NextClick();
        // The copy may still be running when the click returns; the files can be checked only
        // after this.
        w->WaitForCopy();
        EXPECT_TRUE(w->Done->isVisibleTo(w));
    });
    // The copy is named after the tree's file: "Kessler Family.ged" becomes "Kessler Family To
    // Go.ged".
    EXPECT_TRUE(QFile::exists(stick + u"/ZoltToGo/Kessler Family To Go.ged"_qs));
    EXPECT_TRUE(QFileInfo(stick + u"/ZoltToGo/zolt"_qs).isExecutable());
    EXPECT_TRUE(readFile(stick + u"/ZoltToGo/zolt.MobileSettings"_qs).startsWith("[Zolt]\r\nLastGedcomFile="));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), u"The portable copy is complete."_qs);

    // Ten bytes of free space cannot hold the copy, so this run must fail.
    form->FreeSpace = [](const QString &) { return qint64(10); };
    messages.clear();
    withWizard("FileExportToGo", [&](TExportWizardForm *w) {
        w->SelectIndisAllClick();
        w->NextClick();
        w->DriveList->item(0)->setSelected(true);
        w->NextClick();
        EXPECT_TRUE(w->Done->isVisibleTo(w)) << "a failure leaves Done usable";
    });
    // Exactly one message: the failure, without the success text after it.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(u"The portable copy could not be made"_qs));
}

TEST_F(ExportWindowsTest, StatusWindowFactsHomePersonSubmitterAndDebugPage)
{
    form->Action(QStringLiteral("FileStatus"))->trigger();
    auto *status = dynamic_cast<TStatusForm *>(form->Window(TShellWindowKind::Status));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(status));
    EXPECT_EQ(status->Title->text(), u"Kessler Family"_qs);
    EXPECT_EQ(status->FileName->text(), u"Kessler Family.ged"_qs);
    EXPECT_EQ(status->Counts[0]->text(), u"3"_qs);
    EXPECT_EQ(status->Counts[1]->text(), u"1"_qs);
    EXPECT_TRUE(status->HomeIndividual->text().contains(u"nobody"_qs));

    // The button's icon follows the home person and its sex, and is made anew only then.
    const auto icon = [&] { return status->HomeIndiButton->icon().cacheKey(); };
    const qint64 nobodyIcon = icon();
    // Cleared so that Touched() below can only come from the choice of the home person.
    CurrentTree()->ClearModified();
    chosen = {person("Ada")};
    person("Ada")->SetSexFast(u"F"_qs);
    status->SelectHomeIndividualClick();
    EXPECT_EQ(CurrentTree()->HomeIndividual, person("Ada"));
    EXPECT_TRUE(status->HomeIndividual->text().contains(u"Ada"_qs));
    EXPECT_TRUE(CurrentTree()->Touched());
    const qint64 womanIcon = icon();
    EXPECT_NE(womanIcon, nobodyIcon);
    CurrentTree()->ClearModified();
    status->SelectHomeIndividualClick();
    EXPECT_FALSE(CurrentTree()->Touched()) << "the same person again changes nothing";
    status->DataUpdate();
    EXPECT_EQ(icon(), womanIcon);
    // The person stays the same and only the sex changes; the next DataUpdate has to notice that.
    person("Ada")->SetSexFast(u"M"_qs);
    status->DataUpdate();
    EXPECT_NE(icon(), womanIcon);
    status->DeleteHomeIndividualClick();
    EXPECT_EQ(CurrentTree()->HomeIndividual, nullptr);
    // Equal to the very first key: the icon for nobody is reused, not drawn again.
    EXPECT_EQ(icon(), nobodyIcon);

    // The key leads to the last page, which holds the debug counters.
    QTest::keyClick(status, Qt::Key_F12);
    EXPECT_EQ(status->Pages->currentIndex(), status->Pages->count() - 1);
    EXPECT_GT(status->DebugCounters->count(), 20);

    status->Pages->setCurrentIndex(1);
    // Quotes and angle brackets must arrive in the tree as typed, neither escaped nor taken for
    // markup.
    status->SubmitterName->setText(u"Ada \"K\" <b>"_qs);
    status->SubmitterEdits[0][0]->setText(u"123"_qs);
    status->OKButtonClick();
    ASSERT_NE(CurrentTree()->FileSubmitter, nullptr);
    EXPECT_EQ(CurrentTree()->FileSubmitter->xref_id, "SUBM1");
    EXPECT_EQ(CurrentTree()->FileSubmitter->Name, u"Ada \"K\" <b>"_qs);
    // The main form may forget the closed window only once events have run, so this is polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Window(TShellWindowKind::Status) == nullptr; }, 2000));
}

TEST_F(ExportWindowsTest, StatusLinksFollowALanguageSwitch)
{
    form->FileStatusExecute();
    auto *status = dynamic_cast<TStatusForm *>(form->Window(TShellWindowKind::Status));
    ASSERT_NE(status, nullptr);
    // The window was built in English; its link texts have to be composed anew, with their counts
    // and names, when the form is translated.
    LoadLanguageFile(lngGERMAN, QString());
    TranslateForm(status);
    EXPECT_TRUE(status->CountLinks[0]->text().contains(u"Personen"_qs)) << status->CountLinks[0]->text().toStdString();
    EXPECT_TRUE(status->HomeIndividual->text().contains(GetText(5892)));
    // The language is shared by the whole process, and other tests compare English texts.
    LoadLanguageFile(lngENGLISH, QString());
    status->close();
}

TEST_F(ExportWindowsTest, StatusOfAnUnnamedTreeWithAHugeImportLog)
{
    form->FileNewExecute();
    const QString log = m_dir.filePath(QStringLiteral("import.log"));
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Ten lines more than the 100000 the page takes. It shows those and one closing line that
        // names the limit, 100001 rows in all. At 5 bytes a line the file has 500050 bytes, and
        // its rows are expected without waiting.
        for (int i = 0; i < 100010; ++i) f.write("Line\n");
    }
    CurrentTree()->LOGfilename = log;
    form->FileStatusExecute();
    auto *status = dynamic_cast<TStatusForm *>(form->Window(TShellWindowKind::Status));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Title->text(), u"new family tree"_qs);
    EXPECT_EQ(status->FileName->text(), u"-"_qs);
    ASSERT_EQ(status->ImportLogLines->rowCount(), 100001);
    EXPECT_EQ(status->ImportLogLines->stringList().first(), u"Line"_qs);
    EXPECT_TRUE(status->ImportLogLines->stringList().last().contains(u"100000"_qs));
    EXPECT_EQ(status->Pages->count(), 3);

    // "Save to Disk" writes the lines shown.
    const QString saved = m_dir.filePath(QStringLiteral("saved-log.txt"));
    dialogs->next = TFileChoice{saved, 0};
    QPushButton *save = nullptr;
    // The button is found by its Tag property, so the search does not depend on its caption.
    for (QPushButton *b : status->findChildren<QPushButton *>())
        if (b->property("Tag").toInt() == 3190) save = b;
    ASSERT_NE(save, nullptr);
    save->click();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The closing line is saved too, and the log's plain line feeds become CR LF.
    EXPECT_EQ(bytes.count("\r\n"), 100001);
    EXPECT_TRUE(bytes.startsWith("Line\r\nLine\r\n"));

    // Into a FIFO whose reader takes nothing: the user is told the save failed.
    const QString fifo = m_dir.filePath(QStringLiteral("log.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opened without blocking, as no writer exists yet. With a reader present the writer can open
    // the FIFO, but as nothing is read the pipe fills up long before the roughly 600000 bytes are
    // through.
    const int reader =
        ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int limit = zolt::fileWriteStallLimit();
    // Shortened so that the stalled write gives up quickly; the old limit is put back below
    // because it applies to the whole process.
    zolt::setFileWriteStallLimit(200);
    QString shown;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The message box runs its own loop inside click(), so the timer has to read its text and
        // close it.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    timer.start();
    dialogs->next = TFileChoice{fifo, 0};
    save->click();
    timer.stop();
    zolt::setFileWriteStallLimit(limit);
    ::close(reader);
    EXPECT_TRUE(shown.contains(fifo) && shown.contains(u"taken nothing"_qs)) << shown.toStdString();
    status->close();
}

// The log of a large file is read on a worker: the window shows at once and the page
// follows with the same lines.
TEST_F(ExportWindowsTest, StatusReadsALargeImportLogAfterShowing)
{
    form->FileNewExecute();
    const QString log = m_dir.filePath(QStringLiteral("large-import.log"));
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray(60, 'x') + '\n';
        for (int i = 0; i < 100010; ++i) f.write(QByteArray::number(i) + line);
    }
    // 100010 lines of 60 letters, a line feed and a number of one to six digits make 6589560
    // bytes, against 4194304 here. A small log might be read at once, and the wait below would
    // then show nothing about the worker.
    ASSERT_GT(QFileInfo(log).size(), 4 * 1024 * 1024);
    CurrentTree()->LOGfilename = log;
    form->FileStatusExecute();
    auto *status = dynamic_cast<TStatusForm *>(form->Window(TShellWindowKind::Status));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->ImportLogLines->rowCount() > 0; }, 10000));
    ASSERT_EQ(status->ImportLogLines->rowCount(), 100001);
    EXPECT_TRUE(status->ImportLogLines->stringList().first().startsWith(u"0xxx"_qs));
    // Index 99999 is the last line taken from the log; the row after it is the closing line.
    EXPECT_TRUE(status->ImportLogLines->stringList().at(99999).startsWith(u"99999x"_qs));
    EXPECT_TRUE(status->ImportLogLines->stringList().last().contains(u"100000"_qs));
    EXPECT_EQ(status->Pages->count(), 3);

    // A read overtaken by a newer one leaves the newer one's lines.
    CurrentTree()->LOGfilename.clear();
    // Without a log file the list empties within the call, with no worker to wait for.
    status->FillImportLog();
    EXPECT_EQ(status->ImportLogLines->rowCount(), 0);
    CurrentTree()->LOGfilename = log;
    // Starts a read of the large log, which the call two lines on overtakes before its lines can
    // be shown.
    status->FillImportLog();
    CurrentTree()->LOGfilename.clear();
    status->FillImportLog();
    QTest::qWait(300);
    // The order matters: first the worker must have finished, then processEvents delivers whatever
    // it posted to this thread. Only after both does an empty list prove that the late result was
    // dropped.
    zolt::WorkPool()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(status->ImportLogLines->rowCount(), 0);
    // The page for the log goes with its lines: three pages with a log, two without.
    EXPECT_EQ(status->Pages->count(), 2);
    status->close();
}

} // namespace
