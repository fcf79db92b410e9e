#include "shell/MainForm.h"

#include "ProgramFixture.h"
#include "controls/QuorRibbon.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "shell/SetupForm.h"
#include "controls/ShellDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

using zolt::test::SettingsFixture;

namespace
{
class ChoosingDialogs : public IShellFileDialogs
{
public:
    std::optional<TFileChoice> Open(QWidget *, const QString &filter, const QString &) override
    {
        filters.append(filter);
        return next;
    }
    std::optional<TFileChoice> Save(QWidget *, const QString &filter, const QString &, const QString &) override
    {
        filters.append(filter);
        return {};
    }
    std::optional<TFileChoice> next;
    QStringList filters;
};

const QByteArray kZoltText = "ZOLTTEXT 1\n"
                             "# the example plug-in's own format\n"
                             "P|1|Anna Maria|Kr\xC3\xBCger|F|12 MAR 1901|Hamburg\n"
                             "P|2|Otto|Kr\xC3\xBCger|M||\n"
                             "P|3|Hans|Kr\xC3\xBCger|M|1930|\n"
                             "F|1|2|1|3\n";

// The program as a new user starts it, with the example plug-ins in the
// user's plug-in folder.
class PluginShellTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        userPlugins = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/plugins");
        QDir().mkpath(userPlugins);
        ::chmod(QFile::encodeName(userPlugins).constData(), 0700);
    }
    void install(const char *plugin)
    {
        const QString to = userPlugins + u'/' + QLatin1String(plugin) + QStringLiteral(".so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLT_TEST_PLUGIN_DIR "/") + QLatin1String(plugin) + QStringLiteral(".so"), to));
        ::chmod(QFile::encodeName(to).constData(), 0755);
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    void start()
    {
        OpenMainWindow(QString(), [this](TMainForm &f) {
            f.Prompts.askSave = [] { return QMessageBox::No; };
            f.Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
            auto d = std::make_unique<ChoosingDialogs>();
            dialogs = d.get();
            f.FileDialogs = std::move(d);
        });
    }
    QStringList leftovers() const
    {
        // The converted temporary files go with the import (the reader's log of them stays for the status window).
        return QDir(QDir::tempPath() + QStringLiteral("/zolt-") + QString::number(::geteuid()))
            .entryList({QStringLiteral("import-*.tmp")}, QDir::Files);
    }

    QString userPlugins;
    ChoosingDialogs *dialogs = nullptr;
    QStringList messages;
};
} // namespace

TEST_F(PluginShellTest, AnImportPluginOpensItsFormatThroughTheFileCommands)
{
    install("example_import");
    start();
    ASSERT_NE(form->PlugIns, nullptr);
    ASSERT_EQ(form->PlugIns->ImportPlugins().size(), 1) << form->PlugIns->FLog.join(u'\n').toStdString();
    const QString file = write(QStringLiteral("family.ztx"), kZoltText);

    // Open: the dialog offers the format; the file is converted and read.
    dialogs->next = TFileChoice{file, 4};
    form->FileOpenExecute();
    ASSERT_FALSE(dialogs->filters.isEmpty());
    EXPECT_TRUE(dialogs->filters.first().contains(QStringLiteral("|Zolt text (*.ztx)|*.ztx|")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    ASSERT_NE(CurrentTree(), nullptr);
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 3);
    EXPECT_EQ(CurrentTree()->FAMilies.size(), 1);
    // A converted tree has no file of its own: saving asks for a name.
    EXPECT_EQ(CurrentTree()->GEDfilename, QStringLiteral("\\unnamed"));
    EXPECT_FALSE(MRUfiles.contains(file));
    EXPECT_EQ(leftovers(), QStringList());

    // Dropped: the plug-in's file opens like a GEDCOM file.
    delete CurrentTree();
    SetCurrentTree(nullptr);
    form->DropFiles({file});
    ASSERT_NE(CurrentTree(), nullptr);
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 3);

    // A file the plug-in accepts but cannot convert (empty target): no
    // message, the earlier tree in memory without a name.
    const QString empty = write(QStringLiteral("broken.ztx"), QByteArray("ZOLTTEXT 1") + QByteArray(2 * 1024 * 1024, 'x'));
    TFamTree *before = CurrentTree();
    EXPECT_FALSE(form->LoadFile(empty, 0, true));
    EXPECT_EQ(CurrentTree(), before);
    EXPECT_TRUE(CurrentTree()->GEDfilename.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(leftovers(), QStringList());

    // A .ged file is read as GEDCOM unless a plug-in's filter was chosen and a plug-in takes it.
    const QString ged = write(QStringLiteral("plain.ged"), "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Solo /Ged/\n0 TRLR\n");
    EXPECT_TRUE(form->LoadFile(ged, 4, false));
    EXPECT_EQ(CurrentTree()->GEDfilename, ged);
}

TEST_F(PluginShellTest, ActionButtonsRunAndTheAboutPageListsThePlugins)
{
    install("example_action");
    install("example_import");
    install("bad_html");
    start();
    ASSERT_EQ(form->PlugIns->Count(), 3) << form->PlugIns->FLog.join(u'\n').toStdString();
    ASSERT_EQ(form->PluginActions.size(), 3); // hello, the gap, and the bad one's command
    const QString runs = m_dir.filePath(QStringLiteral("runs.txt"));
    qputenv("ZOLT_EXAMPLE_ACTION_LOG", QFile::encodeName(runs));
    for (QAction *a : std::as_const(form->PluginActions))
        if (a->whatsThis() == u"hello") a->trigger();
    qunsetenv("ZOLT_EXAMPLE_ACTION_LOG");
    QFile log(runs);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("Example actions hello\n"));

    // The About page: one escaped line per plug-in.
    QString about;
    TSetupForm *setup = SetupForm();
    QTimer::singleShot(0, setup, [&] {
        about = setup->AboutText->text();
        setup->reject();
    });
    setup->ShowSetupPlugins();
    EXPECT_TRUE(about.contains(QStringLiteral("<br>Example actions 1.23")));
    EXPECT_TRUE(about.contains(QStringLiteral("<br>Zolt text import 2.15 Beta 7")));
    EXPECT_TRUE(about.contains(QStringLiteral("&lt;img src=&quot;/dev/zero&quot;&gt;Sneaky &amp; &lt;b&gt;bold&lt;/b&gt; 0.10")))
        << about.toStdString();
    EXPECT_FALSE(about.contains(QStringLiteral("<img")));

    // Closing the program unloads them.
    form->close();
    EXPECT_EQ(form->PlugIns->Count(), 0);
}
