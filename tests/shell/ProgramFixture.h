#pragma once

#include "SettingsFixture.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "records/EditSource.h"
#include "records/MediaForm.h"
#include "records/SourcesForm.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

namespace zolt::test
{

// The program started as main() starts it, with fresh settings, and ended as a
// user ends it: every window closed, the tree freed, the settings reset and the
// language English again, so that the next test starts from the same.
class ProgramFixture : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Windows another test left behind, shown or hidden (list windows are one
        // per process), would keep that test's records and language.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isWindow()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StartProgramAsMainDoes();
    }

    void TearDown() override
    {
        CloseProgram();
        SettingsFixture::TearDown();
    }

    // Makes the main window with the command line main() gets for file (none
    // without one); prepare sets it up before it shows. Returns once its first
    // start has run; with a file, a tree is open.
    void OpenMainWindow(const QString &file, const std::function<void(TMainForm &)> &prepare = {})
    {
        QStringList arguments{QStringLiteral("zolt")};
        if (!file.isEmpty()) arguments.append(file);
        form = std::make_unique<TMainForm>(arguments);
        if (prepare) prepare(*form);
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        if (!file.isEmpty()) {
            ASSERT_NE(CurrentTree(), nullptr);
        }
    }

    // A copy of the sample family in the test's folder, under name: the commands
    // a test walks may save it.
    QString CopyOfSampleFamily(const QString &name = QStringLiteral("sample-family.ged"))
    {
        const QString file = m_dir.filePath(name);
        QFile::remove(file);
        if (!QFile::copy(QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged"), file))
            ADD_FAILURE() << "cannot copy the sample family to " << file.toStdString();
        return file;
    }

    // Closes every window the test opened, then the main window, and frees the tree.
    void CloseProgram()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != form.get() && w->isVisible()) w->close();
        // The single windows of the shell also when hidden: none outlives the tree.
        for (QWidget *w : {static_cast<QWidget *>(MediaForm), static_cast<QWidget *>(IndiForm),
                           static_cast<QWidget *>(EditSourceForm), static_cast<QWidget *>(SourcesForm)})
            if (w) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        LoadLanguageFile(lngENGLISH, QString());
    }

    std::unique_ptr<TMainForm> form;
};

} // namespace zolt::test
