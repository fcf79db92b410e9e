#include "controls/ShellDialogs.h"

#include "SettingsFixture.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"

#include <QDir>

#include <memory>
#include <utility>

using zolt::test::SettingsFixture;

class DialogFoldersTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        savedPersonal = PersonalDir;
        root = QDir(drive()).filePath(QStringLiteral("folders"));
        for (const char *sub : {"documents", "trees", "pictures", "exports"}) QDir(root).mkpath(QLatin1String(sub));
        PersonalDir = path("documents");
        tree = std::make_unique<TFamTree>();
        previousTree = CurrentTree();
        SetCurrentTree(tree.get());
        // The working folder is the one place a dialog must never start in.
        savedCurrent = QDir::currentPath();
        QDir::setCurrent(path("exports"));
    }
    void TearDown() override
    {
        QDir::setCurrent(savedCurrent);
        SetCurrentTree(previousTree);
        tree.reset();
        PersonalDir = savedPersonal;
        SettingsFixture::TearDown();
    }
    QString path(const char *sub) const { return QDir(root).filePath(QLatin1String(sub)); }

    QString root, savedPersonal, savedCurrent;
    std::unique_ptr<TFamTree> tree;
    TFamTree *previousTree = nullptr;
};

TEST_F(DialogFoldersTest, LastFolderOfTheKindElseTheTreesElseTheDocuments)
{
    // A tree without a file: the documents folder, never the working folder.
    EXPECT_EQ(DialogStartFolder(DialogFolderMedia), path("documents"));
    // The tree's own folder once it has a file.
    tree->GEDfilename = QDir(path("trees")).filePath(QStringLiteral("family.ged"));
    EXPECT_EQ(DialogStartFolder(DialogFolderMedia), path("trees"));
    EXPECT_EQ(DialogStartFolder(DialogFolderTree), path("trees"));

    // Each kind keeps its own last folder: a chosen file or a chosen folder.
    RememberDialogFolder(DialogFolderMedia, QDir(path("pictures")).filePath(QStringLiteral("portrait.jpg")));
    RememberDialogFolder(DialogFolderExport, path("exports"));
    EXPECT_EQ(DialogStartFolder(DialogFolderMedia), path("pictures"));
    EXPECT_EQ(DialogStartFolder(DialogFolderExport), path("exports"));
    EXPECT_EQ(DialogStartFolder(DialogFolderTree), path("trees"));

    // Cancel (an empty choice) and relative names change nothing.
    RememberDialogFolder(DialogFolderMedia, QString());
    RememberDialogFolder(DialogFolderMedia, QStringLiteral("relative/file.jpg"));
    EXPECT_EQ(DialogStartFolder(DialogFolderMedia), path("pictures"));

    // A folder that is gone falls back to the tree's, then to the documents folder.
    ASSERT_TRUE(QDir(path("pictures")).removeRecursively());
    EXPECT_EQ(DialogStartFolder(DialogFolderMedia), path("trees"));
    tree->GEDfilename = QStringLiteral("\\unnamed");
    EXPECT_EQ(DialogStartFolder(DialogFolderMedia), path("documents"));
    // Without a usable personal folder: still an absolute folder, not the working one.
    PersonalDir = path("missing");
    const QString fallback = DialogStartFolder(DialogFolderMedia);
    EXPECT_TRUE(QDir::isAbsolutePath(fallback));
    EXPECT_TRUE(QDir(fallback).exists());
    EXPECT_NE(fallback, path("missing"));
}
