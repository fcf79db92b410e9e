/*
 * Runs the real main window on tiny GEDCOM files and checks the duplicate search, the merge window
 * and a file merge that brings in a person twice. Each test begins with open(), which writes the
 * file, builds the form with that path as its argument and waits for startup to finish. The
 * windows under test are reached through the globals MergeAutoForm, MergeForm and IndiForm, so
 * TearDown closes them before the main form and then the tree go away.
 */
#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "people/Merge.h"
#include "people/MergeAuto.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace
{

// Two persons share one _UID and the third has none, so the search must list exactly one pair.
const QByteArray kTwins = "0 HEAD\n1 CHAR UTF-8\n"
                          "0 @I1@ INDI\n1 NAME Hans /Meier/\n1 SEX M\n1 _UID 0123456789ABCDEF0123456789ABCDEF0000\n"
                          "0 @I2@ INDI\n1 NAME Johann /Meier/\n1 SEX M\n1 _UID 0123456789ABCDEF0123456789ABCDEF0000\n"
                          "0 @I3@ INDI\n1 NAME Eva /Roth/\n1 SEX F\n0 TRLR\n";

// Open answers with the same file each time; Save answers with no choice.
class OneFileDialog : public IShellFileDialogs
{
public:
    explicit OneFileDialog(QString f) : file(std::move(f)) {}
    std::optional<TFileChoice> Open(QWidget *, const QString &, const QString &) override
    {
        return TFileChoice{file, 1};
    }
    std::optional<TFileChoice> Save(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    QString file;
};

// The program as a user starts it, with the real duplicate windows.
class DuplicatesShellTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        // Answers yes to each question, since nobody is there to click. The handler outlives the
        // form, so TearDown clears it.
        SetConfirmYesNoHandler([](int) { return true; });
    }
    void TearDown() override
    {
        for (QWidget *w : {static_cast<QWidget *>(MergeAutoForm), static_cast<QWidget *>(MergeForm),
                           static_cast<QWidget *>(IndiForm)})
            if (w) w->close();
        // No event loop runs here, so windows waiting in deleteLater are destroyed by hand while
        // the form and tree still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form.reset();
        SetConfirmYesNoHandler({});
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        LoadLanguageFile(lngENGLISH, QString());
        SettingsFixture::TearDown();
    }
    void open(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("family.ged"));
        writeFile(path, bytes);
        // The first argument takes the place of the program name, the second is the file to load.
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
        form->Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
    }
    TIndividual *indi(int i) const { return CurrentTree()->INDIviduals.GetItem(i); }
    std::unique_ptr<TMainForm> form;
    QStringList messages;
};

TEST_F(DuplicatesShellTest, FindDuplicatesListsSharedIdsAndForgetsADeletedPerson)
{
    open(kTwins);
    QAction *find = form->Action(QStringLiteral("EditFindDuplicates"));
    EXPECT_FALSE(form->NotYetAvailable(QStringLiteral("EditFindDuplicates")));
    ASSERT_TRUE(find->isEnabled());
    find->trigger();
    ASSERT_NE(MergeAutoForm, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return MergeAutoForm->List->count() == 1; }, 3000));
    // Of the pair, the later person in the file is the one proposed to be kept.
    EXPECT_EQ(MergeAutoForm->mergelist[0].keepindi, indi(1));
    EXPECT_EQ(form->Window(TShellWindowKind::MergeAuto), MergeAutoForm);

    TIndividual *gone = indi(0);
    // A deletion is announced in two halves: the first while the pointer is still valid, so
    // windows can drop it, the second once the person is gone.
    form->BeforeIndiDelete(gone);
    delete gone;
    form->AfterIndiDelete();
    EXPECT_TRUE(MergeAutoForm->mergelist.isEmpty());
    EXPECT_EQ(MergeAutoForm->List->count(), 0);
}

TEST_F(DuplicatesShellTest, MergeWindowMergesAndClosesTheEditorOfTheMergedPerson)
{
    open(kTwins);
    TIndividual *keep = indi(1), *merge = indi(0);
    form->ShowObject(merge);
    ASSERT_NE(IndiForm, nullptr);
    form->Action(QStringLiteral("EditMergeDuplicates"))->trigger();
    ASSERT_NE(MergeForm, nullptr);
    EXPECT_TRUE(MergeForm->isVisible());
    // Handed out one per call: the keep click takes the first, the merge click the second.
    QList<TIndividual *> choices{keep, merge};
    MergeForm->ChoosePerson = [&](TIndividual *) { return choices.takeFirst(); };
    MergeForm->ChooseKeepClick();
    MergeForm->ChooseMergeClick();
    ASSERT_TRUE(MergeForm->MergeButton->isEnabled());
    MergeForm->MergeButtonClick();
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 2);
    // The editor may have closed or moved to someone else. The merged person is compared only as a
    // pointer, as it may no longer exist.
    EXPECT_TRUE(IndiForm == nullptr || IndiForm->currentindi != merge);
    // The kept person had one name and gains the other's: Johann and Hans.
    EXPECT_EQ(keep->NameCount(), 2);
    EXPECT_TRUE(CurrentTree()->Touched());
}

TEST_F(DuplicatesShellTest, FileMergeWithSharedIdsOpensTheDuplicates)
{
    open("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Hans /Meier/\n1 _UID 0123456789ABCDEF0123456789ABCDEF0000\n"
         "0 TRLR\n");
    const QString more = m_dir.filePath(QStringLiteral("more.ged"));
    // Same person, same _UID and even the same record id as in the open tree.
    writeFile(more, "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Hans /Meier/\n"
                    "1 _UID 0123456789ABCDEF0123456789ABCDEF0000\n0 TRLR\n");
    form->FileDialogs = std::make_unique<OneFileDialog>(more);
    form->FileMergeExecute();
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_NE(MergeAutoForm, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return MergeAutoForm->List->count() == 1; }, 3000));
    EXPECT_TRUE(MergeAutoForm->foundUIDs);
}

} // namespace
