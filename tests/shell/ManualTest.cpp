// The manuals the build makes from resources/manual: both languages are valid PDF
// files, hold every section and every ribbon command in their language, have a
// bookmark per section and every picture they name, name every window by its
// caption, and F1 opens the manual of the interface's language.

#include "shell/MainForm.h"

#include "ProgramFixture.h"
#include "common/FakeDesktopOpener.h"
#include "controls/ShellDialogs.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "tools/manual/RibbonWalk.h"
#include "tools/manual/WindowWalk.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace
{
struct TManualLanguage
{
    const char *code;
    const char *name;
    TLanguages language;
};
const TManualLanguage kLanguages[] = {{"en", "English", lngENGLISH}, {"de", "German", lngGERMAN}};

// The tests run in the build's tests folder: the manuals lie beside the program,
// the generated chapters in the manual tool's folder, the sources in the repository.
const QString kManualDir = QStringLiteral("../shell");
const QString kManualGenerated = QStringLiteral("../tools/manual");
const QString kManualSource = QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/manual");

QString manualFile(const char *name)
{
    // "0.1.0" gives "0-1".
    const QStringList version = RunningProgramVersion().split(u'.');
    return QDir(kManualDir).filePath(QStringLiteral("zolt-%1-%2-%3.pdf").arg(QLatin1String(name), version.value(0),
                                                                          version.value(1)));
}

// Stdout of a tool; a tool that is missing or fails fails the test.
QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(5000)) << program.toStdString() << " missing (tools/install-deps.sh)";
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Text as a reader searches it: ligatures taken apart, lines joined.
QString searchable(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).simplified();
}

// The Markdown of one language: the chapters and the generated ribbon chapter.
QString manualText(const char *name)
{
    return searchable(QString::fromUtf8(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), manualFile(name), QStringLiteral("-")})));
}

QStringList markdownFiles(const char *code)
{
    QStringList files;
    for (const QString &folder : {kManualSource + u'/' + QLatin1String(code), kManualGenerated + u'/' + QLatin1String(code)})
        for (const QFileInfo &fi : QDir(folder).entryInfoList({QStringLiteral("*.md")}, QDir::Files))
            files.append(fi.absoluteFilePath());
    return files;
}

// Headings of levels 1 and 2 as they read, and the pictures named.
void readMarkdown(const char *code, QStringList *headings, int *pictures)
{
    static const QRegularExpression heading(QStringLiteral("^#{1,2} (.+)$"));
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\([^)]+\\)"));
    for (const QString &path : markdownFiles(code)) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (const QString &line : text.split(u'\n')) {
            if (const auto m = heading.match(line); m.hasMatch())
                headings->append(QString(m.captured(1)).remove(u'\\').remove(QStringLiteral("**")).trimmed());
        }
        for (auto it = picture.globalMatch(text); it.hasNext(); it.next()) ++*pictures;
    }
}

void outlineTitles(const QJsonArray &items, QStringList *out)
{
    for (const QJsonValue &v : items) {
        out->append(v.toObject().value(QStringLiteral("title")).toString());
        outlineTitles(v.toObject().value(QStringLiteral("kids")).toArray(), out);
    }
}

class FakeOpener : public IDesktopOpener
{
public:
    bool OpenFile(const QString &fileName) override
    {
        opened.append(fileName);
        return true;
    }
    QStringList opened;
};

// A list window another test left behind keeps the caption of the language it
// was made in: the fixture closes every window first.
class ManualTest : public zolt::test::ProgramFixture
{
protected:
    void start(TLanguages language)
    {
        LoadLanguageFile(language, QString());
        OpenMainWindow(QString(), [this](TMainForm &f) {
            f.Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
            auto o = std::make_unique<FakeOpener>();
            opener = o.get();
            f.Desktop = std::move(o);
        });
    }
    FakeOpener *opener = nullptr;
    QStringList messages;
};
} // namespace

TEST_F(ManualTest, BothManualsAreValidAndHoldEverySectionBookmarkPictureAndRibbonCommand)
{
    for (const TManualLanguage &l : kLanguages) {
        SCOPED_TRACE(l.name);
        const QString pdf = manualFile(l.name);
        ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
        run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        const QString text = manualText(l.name);

        QStringList headings;
        int pictures = 0;
        readMarkdown(l.code, &headings, &pictures);
        ASSERT_GT(headings.size(), 40);
        for (const QString &h : std::as_const(headings))
            EXPECT_TRUE(text.contains(searchable(h))) << "section " << h.toStdString();

        // A bookmark for every section, in the order of the text.
        const QJsonDocument json = QJsonDocument::fromJson(
            run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), pdf}));
        QStringList bookmarks;
        outlineTitles(json.object().value(QStringLiteral("outlines")).toArray(), &bookmarks);
        EXPECT_EQ(bookmarks, headings);

        // Every picture named is in the PDF, each once.
        const QStringList images = QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}))
                                       .split(u'\n', Qt::SkipEmptyParts)
                                       .filter(QRegularExpression(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+image\\s")));
        EXPECT_GE(pictures, 13);
        EXPECT_EQ(images.size(), pictures);

        // Every ribbon page and command by its caption in this language.
        start(l.language);
        const QList<zolt::manual::TRibbonPageCommands> pages = zolt::manual::RibbonCommands(form->Ribbon1);
        ASSERT_GE(pages.size(), 5);
        int commands = 0;
        for (const auto &page : pages) {
            EXPECT_TRUE(text.contains(searchable(page.caption))) << "page " << page.caption.toStdString();
            for (const auto &group : page.groups)
                for (const QString &c : group.commands) {
                    ++commands;
                    EXPECT_TRUE(text.contains(searchable(c))) << "command " << c.toStdString();
                }
        }
        EXPECT_GT(commands, 100);
        // The captions are the language's own: "Person bearbeiten", not "Edit Person".
        EXPECT_TRUE(text.contains(searchable(GetText(1111))));
        EXPECT_EQ(l.language == lngGERMAN, text.contains(QStringLiteral("Person bearbeiten")));
        form.reset();
    }
}

// Each window as the program makes it in that language: its caption, or the fixed
// parts of a caption that names a record ("Father of" of "Father of %s").
TEST_F(ManualTest, BothManualsNameEveryWindowByItsCaption)
{
    for (const TManualLanguage &l : kLanguages) {
        SCOPED_TRACE(l.name);
        const QString text = manualText(l.name);
        start(l.language);
        const QList<zolt::manual::TWindowCaption> windows = zolt::manual::WindowCaptions(*form, CurrentTree());
        QStringList checked;
        for (const auto &w : windows)
            for (const QString &part : zolt::manual::CaptionFixedParts(w.caption)) {
                checked.append(part);
                EXPECT_TRUE(text.contains(searchable(part))) << w.name.toStdString() << ": " << part.toStdString();
            }
        EXPECT_GT(checked.size(), 60);
        // The captions are the language's own.
        EXPECT_EQ(l.language == lngGERMAN, checked.contains(QStringLiteral("Einstellungen")));
        EXPECT_EQ(l.language == lngGERMAN, checked.contains(QStringLiteral("Vater von")));
        form.reset();
    }
}

TEST_F(ManualTest, F1OpensTheManualOfTheInterfaceLanguage)
{
    for (const TManualLanguage &l : kLanguages) {
        SCOPED_TRACE(l.name);
        start(l.language);
        form->ManualFolders = {kManualDir};
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F1);
        EXPECT_EQ(opener->opened, QStringList{manualFile(l.name)});
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        form.reset();
    }
}

TEST_F(ManualTest, WithoutAManualTheMessageSpeaksTheInterfaceLanguage)
{
    start(lngGERMAN);
    const QString empty = m_dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    form->ManualFolders = {empty};
    form->Action(QStringLiteral("HelpHelp"))->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("In diesen Ordnern wurde kein Handbuch gefunden:")));
    EXPECT_TRUE(messages.first().contains(empty));
    EXPECT_TRUE(opener->opened.isEmpty());
}

// The desktop's opener that has no program for PDF files answers only after it
// started: its answer still reaches the user, naming the manual.
TEST_F(ManualTest, F1WithoutAPdfViewerSaysSo)
{
    const QString folder = m_dir.filePath(QStringLiteral("manual's folder"));
    QDir().mkpath(folder);
    const QString manual = folder + QStringLiteral("/zolt-Francais-0-1.pdf");
    writeFile(manual, "%PDF-1.4\n");
    for (const int exitCode : {3, 0}) {
        SCOPED_TRACE(exitCode);
        zolt::test::FakeDesktopOpener viewerless(exitCode);
        start(lngENGLISH);
        form->Desktop = std::make_unique<TQtDesktopOpener>();
        form->ManualFolders = {folder};
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewerless.Calls().isEmpty(); }, 5000));
        EXPECT_EQ(viewerless.Calls(), QList<QStringList>{QStringList{QFileInfo(manual).absoluteFilePath()}});
        if (exitCode == 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return viewerless.Ended() == 1; }, 5000));
            QApplication::processEvents();
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 5000));
            EXPECT_EQ(messages, QStringList{QStringLiteral("Could not open ") + manual +
                                            QStringLiteral("\nNo program to show PDF files was found.")});
        }
        messages.clear();
        form.reset();
    }
}

// Taking the manual's pictures, as each build does, leaves no folder behind in
// the temporary folder.
TEST_F(ManualTest, TakingThePicturesLeavesNothingInTheTemporaryFolder)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the pictures take a quarter of an hour in the sanitizer builds";
#endif
    const QString shots = kManualGenerated + QStringLiteral("/zolt_manual_shots");
    ASSERT_TRUE(QFileInfo(shots).isExecutable()) << "the manual's picture tool is not built";
    QTemporaryDir temp, out;
    ASSERT_TRUE(temp.isValid() && out.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    p.start(shots, {QStringLiteral("--language"), QStringLiteral("en"), QStringLiteral("--sample"),
                    QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged"),
                    QStringLiteral("--out"), out.path()});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(QDir(out.path()).entryList({QStringLiteral("*.png")}).isEmpty());
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}
