#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "common/FailingDevice.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/QuorSmartEdit.h"
#include "controls/ShellDialogs.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QApplication>
#include <QTest>

namespace
{

// The program as a user starts it, with the real person chooser and editor.
class PersonEditorShellTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
    }
    void TearDown() override
    {
        if (IndiForm) {
            IndiForm->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        form.reset();
        IndiSelectRunHook = nullptr;
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        LoadLanguageFile(lngENGLISH, QString());
        SettingsFixture::TearDown();
    }
    std::unique_ptr<TMainForm> form;
};

TEST_F(PersonEditorShellTest, EditPersonOpensTheEditorAndClosingKeepsTheTitleHonest)
{
    const QString path = m_dir.filePath(QStringLiteral("family.ged"));
    writeFile(path, zolt::test::kSmallFamily);
    form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
    QAction *edit = form->Action(QStringLiteral("EditEditIndi"));
    ASSERT_TRUE(edit->isEnabled());
    EXPECT_FALSE(form->NotYetAvailable(QStringLiteral("EditNewIndi")));
    TIndividual *chosen = CurrentTree()->INDIviduals.GetItem(0);
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        f->selected = {chosen};
        return int(QDialog::Accepted);
    };
    edit->trigger();
    ASSERT_NE(IndiForm, nullptr);
    EXPECT_EQ(IndiForm->Individual(), chosen);
    QApplication::processEvents();
    // Looked at and closed without typing: the tree stays unmodified.
    IndiForm->close();
    EXPECT_FALSE(CurrentTree()->Touched());
    EXPECT_FALSE(form->windowTitle().contains(u'*'));

    edit->trigger();
    ASSERT_NE(IndiForm, nullptr);
    IndiForm->Lastname->setText(QStringLiteral("Neuname"));
    IndiForm->close();
    EXPECT_EQ(chosen->GetLastName(), QStringLiteral("Neuname"));
    EXPECT_TRUE(form->windowTitle().contains(u'*'));
}

// Save As answers with the file given, as GEDCOM.
class SaveTo : public IShellFileDialogs
{
public:
    explicit SaveTo(const QString &path) : path(path) {}
    std::optional<TFileChoice> Open(QWidget *, const QString &, const QString &) override { return {}; }
    std::optional<TFileChoice> Save(QWidget *, const QString &, const QString &, const QString &) override
    {
        return TFileChoice{path, 1};
    }
    QString path;
};

// A family of three generations entered through the person editor alone, from an
// empty tree to a saved file that a new start of the program reads back whole.
TEST_F(PersonEditorShellTest, ThreeGenerationsEnteredSavedAndReadBack)
{
    const QString path = m_dir.filePath(QStringLiteral("three.ged"));
    form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
    form->Prompts.saveFileName = [&] { return path; };
    form->FileDialogs = std::make_unique<SaveTo>(path);
    form->Prompts.askSave = [] { return QMessageBox::No; };

    // The chooser answers as a user who types a name and presses Create.
    auto create = [](const QString &last, const QString &first, const QString &sex) {
        IndiSelectRunHook = [=](TIndiNewOrSelectForm *f) {
            f->LastName->setText(last);
            f->FirstNames->setText(first);
            f->genderstore = sex;
            f->CreatePerson();
            return f->result();
        };
    };
    // File New asks for the first person at once.
    create(QStringLiteral("Adler"), QStringLiteral("Paul"), QStringLiteral("M"));
    form->FileNewExecute();
    ASSERT_NE(CurrentTree(), nullptr);
    ASSERT_NE(IndiForm, nullptr);
    TIndividual *paul = IndiForm->Individual();
    ASSERT_NE(paul, nullptr);
    IndiForm->IndiEventEditors[0].Date->setText(QStringLiteral("1950"));
    IndiForm->DayExit(IndiForm->IndiEventEditors[0].Date);

    create(QStringLiteral("Adler"), QStringLiteral("Karl"), QStringLiteral("M"));
    IndiForm->ButtonSelectFatherClick();
    create(QStringLiteral("Berg"), QStringLiteral("Emma"), QStringLiteral("F"));
    IndiForm->ButtonSelectMotherClick();
    create(QStringLiteral("Clauss"), QStringLiteral("Lena"), QStringLiteral("F"));
    IndiForm->ButtonAddMarriageClick();
    IndiForm->FamEventEditors[0].Date->setText(QStringLiteral("1975"));
    IndiForm->DayExit(IndiForm->FamEventEditors[0].Date);
    create(QStringLiteral("Adler"), QStringLiteral("Tom"), QStringLiteral("M"));
    IndiForm->ButtonAddChildClick();
    create(QStringLiteral("Adler"), QStringLiteral("Ida"), QStringLiteral("F"));
    IndiForm->ButtonAddChildClick();
    EXPECT_EQ(IndiForm->Children->count(), 2);
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 6);
    EXPECT_EQ(CurrentTree()->FAMilies.size(), 2);
    ASSERT_TRUE(form->FileSaveExecute());
    IndiForm->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.reset();
    UnlockGEDCOMFile();
    delete CurrentTree();
    SetCurrentTree(nullptr);

    form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
    ASSERT_NE(CurrentTree(), nullptr);
    auto find = [](const QString &first) -> TIndividual * {
        for (TIndividual *i : std::as_const(CurrentTree()->INDIviduals))
            if (i->GetFirstName() == first) return i;
        return nullptr;
    };
    TIndividual *p = find(QStringLiteral("Paul"));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->father(), nullptr);
    ASSERT_NE(p->mother(), nullptr);
    EXPECT_EQ(p->father()->GetFirstName(), QStringLiteral("Karl"));
    EXPECT_EQ(p->mother()->GetFirstName(), QStringLiteral("Emma"));
    EXPECT_EQ(p->GetFatherRel(0), csGenetic);
    EXPECT_EQ(p->GetMotherRel(0), csGenetic);
    ASSERT_EQ(p->MarriageCount(), 1);
    const TFamily *fam = p->GetMarriage(0);
    EXPECT_EQ(fam->Husband, p);
    ASSERT_NE(fam->wife, nullptr);
    EXPECT_EQ(fam->wife->GetFirstName(), QStringLiteral("Lena"));
    EXPECT_EQ(fam->GetPrimaryDateStr(evMARR), QStringLiteral("1975"));
    EXPECT_EQ(p->GetPrimaryDateStr(evBIRT), QStringLiteral("1950"));
    ASSERT_EQ(fam->Children->count(), 2);
    EXPECT_EQ(find(QStringLiteral("Tom"))->father(), p);
    EXPECT_EQ(find(QStringLiteral("Ida"))->mother(), fam->wife);
    EXPECT_EQ(CurrentTree()->FAMilies.size(), 2);
}

} // namespace
