#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "common/FailingDevice.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/QuorSmartEdit.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"

#include <QAction>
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

} // namespace
