/*
 * Starts a launch against a fake desktop opener that ends with a chosen exit code, and counts the
 * failure callbacks the caller gets. The first test goes through LaunchWithDesktop and compares
 * the arguments the opener received, the second through TQtDesktopOpener and checks which files
 * reach it at all. Failures may arrive after the call has returned, so both tests let the event
 * loop run before they trust the count.
 */
#include "controls/ShellDialogs.h"

#include "common/FakeDesktopOpener.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using zolt::test::FakeDesktopOpener;

namespace
{
QString writeFile(const QTemporaryDir &dir, const QString &name, bool executable = false)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return f.fileName();
}
} // namespace

// The opener's answer decides: its failure reaches the caller, also after the call
// returned, and the name reaches it as one argument, never through a shell.
TEST(DesktopOpenerTest, TheOpenersFailureIsReportedAndTheNameIsOneArgument)
{
    QTemporaryDir dir;
    // Quotes, blanks, a command substitution and a pipe all mean something to a shell, so this
    // name arrives whole only as a single untouched argument.
    const QString awkward = writeFile(dir, QStringLiteral("it's \"my\" $(touch made);| `touch made` -x.pdf"));
    struct Case {
        const char *name;
        int exitCode;
        QUrl url;
        QString argument;
        bool fails;
    } const cases[] = {
        {"no program for the type", 3, QUrl::fromLocalFile(awkward), awkward, true},
        {"opener failed", 4, QUrl::fromLocalFile(awkward), awkward, true},
        {"shown", 0, QUrl::fromLocalFile(awkward), awkward, false},
        {"web address", 3, QUrl(QStringLiteral("https://example.org/a b?x=1&y=$(id)")),
         QStringLiteral("https://example.org/a%20b?x=1&y=$(id)"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktopOpener opener(c.exitCode);
        int failures = 0;
        EXPECT_TRUE(LaunchWithDesktop(c.url, [&] { ++failures; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return opener.Ended() == 1; }, 5000));
        // The opener's end can be seen before its exit code has been reported. Pending events are
        // run so that a late callback is counted, and an unwanted one too in the case that expects
        // none.
        QCoreApplication::processEvents();
        EXPECT_EQ(failures, c.fails ? 1 : 0);
        EXPECT_EQ(opener.Calls(), QList<QStringList>{QStringList{c.argument}});
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("made"))));
}

TEST(DesktopOpenerTest, TheDesktopOpenerHandsOnOnlyFilesThatRunNothingAndTellsEveryFailure)
{
    QTemporaryDir dir;
    // With exit code 3 even the file that is handed on ends in a failure, so each case expects
    // exactly one callback.
    FakeDesktopOpener opener(3);
    TQtDesktopOpener desktop;
    struct Case {
        QString file;
        bool handedOn;
    } const cases[] = {
        {writeFile(dir, QStringLiteral("letter.pdf")), true},
        {writeFile(dir, QStringLiteral("run.pdf"), true), false},
        {dir.filePath(QStringLiteral("missing.pdf")), false},
        {dir.path(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // One opener serves all cases and keeps its calls: the letter raises the count from 0 to
        // 1, the three refused paths must leave it there.
        const qsizetype before = opener.Calls().size();
        int failures = 0;
        desktop.Open(c.file, [&] { ++failures; });
        if (!c.handedOn) EXPECT_EQ(failures, 1); // at once
        EXPECT_TRUE(QTest::qWaitFor([&] { return failures == 1; }, 5000));
        EXPECT_EQ(opener.Calls().size(), before + (c.handedOn ? 1 : 0));
    }
}
