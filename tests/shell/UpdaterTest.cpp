#include "shell/Updater.h"

#include "SettingsFixture.h"
#include "platform/DownloadSignature.h"
#include "platform/InstallRecord.h"
#include "platform/TempFiles.h"
#include "shell/Install.h"
#include "shell/Updates.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <array>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using zolt::test::SettingsFixture;

namespace
{

// A small HTTP server on the loopback interface: each path answers with a
// prepared response; a path without one is never answered.
class LoopbackServer : public QObject
{
public:
    LoopbackServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    void answer(const QString &path, const QByteArray &body, int status = 200, const QByteArray &headers = {})
    {
        responses[path] = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }
    QStringList requests;

private:
    void serve(QTcpSocket *s)
    {
        QByteArray &buffer = pending[s];
        buffer += s->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        pending.remove(s);
        const QString target = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
        requests.append(target);
        const QString path = target.left(target.indexOf(u'?') >= 0 ? target.indexOf(u'?') : target.size());
        const auto it = responses.constFind(path);
        if (it == responses.constEnd()) return; // never answered
        s->write(*it);
        s->disconnectFromHost();
    }
    QTcpServer server;
    QHash<QString, QByteArray> responses;
    QHash<QTcpSocket *, QByteArray> pending;
};

} // namespace

class UpdaterTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        ASSERT_TRUE(zolt::signature::generateKeyPair(&publicKey, &secretKey));
        TUpdaterConfig &c = UpdaterConfig();
        c.baseUrl = server.url(QStringLiteral("/feed/"));
        c.publicKey = publicKey;
        c.timeoutMs = 30000;
        c.downloadFolder = m_dir.filePath(QStringLiteral("data"));
        c.programFolder = m_dir.filePath(QStringLiteral("prog"));
        QDir().mkpath(c.programFolder);
        DownloadableItems.Clear();
        UpdateInfoLoaded = UpdateInfoFailed = false;
        UpdaterMessage() = [this](const QString &text, const QString &) { messages.append(text); };
        ProgramStarter() = [this](const QString &p, const QStringList &a, const QString &) {
            started.append(p + u' ' + a.join(u' '));
            startedBytes = readFile(p);
            return true;
        };
    }
    void TearDown() override
    {
        DownloadableItems.Clear();
        UpdateInfoLoaded = UpdateInfoFailed = false;
        UpdaterConfig() = {};
        UpdaterMessage() = [](const QString &, const QString &) {};
        ProgramStarter() = [](const QString &p, const QStringList &a, const QString &d) {
            return QProcess::startDetached(p, a, d);
        };
        SettingsFixture::TearDown();
    }

    // An item for a file the server holds, signed as signedCategory.
    TDownloadableItem item(const QString &category, const QString &name, const QByteArray &bytes,
                           const QString &signedCategory = {})
    {
        server.answer(QStringLiteral("/files/") + name, bytes);
        TDownloadableItem i;
        i.category = category;
        i.title = name;
        i.enclosure_url = server.url(QStringLiteral("/files/") + name);
        i.enclosure_length = qint32(bytes.size());
        i.versionText = QStringLiteral("2.3.0");
        i.SetVersion(i.versionText);
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex();
        i.signature = QString::fromLatin1(zolt::signature::sign(
            zolt::signature::downloadMessage(signedCategory.isEmpty() ? category : signedCategory, name,
                                             i.versionText, bytes.size(), digest),
            secretKey));
        return i;
    }

    QStringList downloadLeftovers() const
    {
        return QDir(zolt::userTempDir()).entryList({QStringLiteral("download-*")}, QDir::Files);
    }

    LoopbackServer server;
    QByteArray publicKey, secretKey;
    QStringList messages, started;
    QByteArray startedBytes;
};

TEST_F(UpdaterTest, VersionTextsAndIcons)
{
    struct Case {
        const char *text, *read;
        int parts[4];
    } const cases[] = {
        {"2.20", "2.20", {2, 20, 0, 0}},       {"1.0.0.5", "1.0.0.5", {1, 0, 0, 5}},
        {"3.1.0", "3.1", {3, 1, 0, 0}},        {"2.2.0 beta 3", "2.2.0.3", {2, 2, 0, 3}},
        {"2.x.1", "2.0.1", {2, 0, 1, 0}},      {"", "0.0", {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        TDownloadableItem i;
        i.SetVersion(QString::fromLatin1(c.text));
        EXPECT_EQ(i.Version(), QString::fromLatin1(c.read)) << c.text;
        EXPECT_EQ((std::array<int, 4>{i.MajorVersion, i.MinorVersion, i.SubMinorVersion, i.SubMinor2Version}),
                  (std::array<int, 4>{c.parts[0], c.parts[1], c.parts[2], c.parts[3]}))
            << c.text;
    }
    TDownloadableItem i;
    for (int length : {134, 135, 136}) {
        i.icon = QString(length, u'C');
        EXPECT_EQ(i.GetIconBitmap().isNull(), length != 135) << length;
    }
    EXPECT_EQ(i.GetIconBitmap().isNull(), true);
    i.icon = QString(135, u'9');
    EXPECT_EQ(i.GetIconBitmap().size(), QSize(15, 9));
}

TEST_F(UpdaterTest, FeedCases)
{
    const QString prog = UpdaterConfig().programFolder;
    writeFile(prog + QStringLiteral("/zolt-en-2-3.pdf"), "%PDF");
    writeFile(prog + QStringLiteral("/Same.lng"), "[Customizer]\n1=Same\n5=1.2\n");
    writeFile(prog + QStringLiteral("/Older.lng"), "[Customizer]\n1=Older\n5=1.1\n");
    auto entry = [](const char *category, const char *url, const char *length = "100", const char *version = "1.2") {
        return QStringLiteral("<item><title>T %1</title><category>%2</category><updateinfo:version>%3</updateinfo:version>"
                              "<enclosure url=\"%4\" length=\"%5\"/></item>")
            .arg(QLatin1String(url), QLatin1String(category), QLatin1String(version), QLatin1String(url),
                 QLatin1String(length));
    };
    const QString items = entry("manual", "https://s/zolt-en-2-3.pdf") +      // installed: left out
                          entry("manual", "https://s/zolt-de-2-3.pdf") +      // kept
                          entry("manual", "https://s/zolt-fr-2-3.pdf", "0") + // length 0
                          entry("manual", "https://s/zolt-it-2-3.pdf", "ten") +
                          QStringLiteral("<item><title>no file</title><category>manual</category></item>") +
                          entry("language", "https://s/Same.lng") +           // same version: left out
                          entry("language", "https://s/Older.lng") +          // newer: kept
                          entry("language", "https://s/New.lng") +            // not here: kept
                          entry("manual", "https://s/..%5Cevil.pdf") +        // not a plain name
                          entry("manual", "https://s/evil.exe") +             // wrong extension
                          entry("update", "https://s/zolt-2.3.run") + entry("upgrade", "https://s/zolt-3.0.run");
    TDownloadableList list;
    ASSERT_TRUE(ParseFeed(("<rss><channel>" + items + "</channel></rss>").toUtf8(), list));
    QStringList kept;
    for (int i = 0; i < list.Count(); ++i) kept.append(list.GetItem(i)->filename);
    EXPECT_EQ(kept, (QStringList{"zolt-de-2-3.pdf", "Older.lng", "New.lng", "zolt-2.3.run", "zolt-3.0.run"}));
    EXPECT_TRUE(list.GetItem(1)->IsUpdate());
    EXPECT_FALSE(list.GetItem(2)->IsUpdate());

    // Another root: nothing, and no failure; no XML at all: a failure.
    EXPECT_TRUE(ParseFeed("<feed><channel>" + items.toUtf8() + "</channel></feed>", list));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(ParseFeed("<rss><channel>", list));
    // At most 1,000 items are read.
    QString many;
    for (int i = 0; i < 1005; ++i) many += entry("update", "https://s/zolt.run");
    ASSERT_TRUE(ParseFeed(("<rss><channel>" + many + "</channel></rss>").toUtf8(), list));
    EXPECT_EQ(list.Count(), 1000);
}

TEST_F(UpdaterTest, TheFeedIsFetchedOnceAndCounted)
{
    server.answer(QStringLiteral("/feed/en/updateinfo"),
                  "<rss><channel><item><title>Manual</title><category>manual</category>"
                  "<enclosure url=\"https://s/zolt-de-2-3.pdf\" length=\"5\"/></item></channel></rss>");
    int notified = 0;
    StartUpdateCheck(QStringLiteral("en"), QStringLiteral("zolt"), QStringLiteral("2.3.0"), [&] { ++notified; });
    StartUpdateCheck(QStringLiteral("en"), QStringLiteral("zolt"), QStringLiteral("2.3.0"), [&] { ++notified; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return notified > 0; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(notified, 1);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0], QStringLiteral("/feed/en/updateinfo?product=zolt&version=2.3.0&format=xml"));
    EXPECT_TRUE(UpdateInfoLoaded);
    EXPECT_EQ(DownloadableItems.Count(), 1);

    // A failed fetch keeps the list and says so.
    UpdaterConfig().baseUrl = server.url(QStringLiteral("/gone/"));
    server.answer(QStringLiteral("/gone/de/updateinfo"), "no", 404);
    FetchUpdateInfoNow(QStringLiteral("de"), QStringLiteral("zolt"), QStringLiteral("2.3.0"));
    EXPECT_TRUE(UpdateInfoFailed);
    EXPECT_EQ(DownloadableItems.Count(), 1);

    // Without a server no request is made.
    UpdaterConfig().publicKey.clear();
    const qsizetype before = server.requests.size();
    FetchUpdateInfoNow(QStringLiteral("en"), QStringLiteral("zolt"), QStringLiteral("2.3.0"));
    EXPECT_EQ(server.requests.size(), before);
}

TEST_F(UpdaterTest, GoodItemsAreInstalled)
{
    QString error;
    ASSERT_TRUE(zolt::install::writeRecord({"2.3", m_dir.filePath("inst"), "English"}, &error));
    TDownloadableItem manual = item(QStringLiteral("manual"), QStringLiteral("zolt-de-2-3.pdf"), "%PDF-1.4 manual");
    ASSERT_TRUE(DownloadAndInstallItem(manual, nullptr)) << messages.join(u'\n').toStdString();
    const QString target = UpdaterConfig().downloadFolder + QStringLiteral("/zolt-de-2-3.pdf");
    EXPECT_EQ(readFile(target), QByteArray("%PDF-1.4 manual"));
    const auto manifest = zolt::install::readManifest();
    EXPECT_TRUE(std::any_of(manifest.begin(), manifest.end(), [&](const auto &e) { return e.path == target; }));

    TDownloadableItem language = item(QStringLiteral("language"), QStringLiteral("Fr.lng"), "[Customizer]\n1=Fr\n");
    ASSERT_TRUE(DownloadAndInstallItem(language, nullptr));
    EXPECT_TRUE(QFileInfo::exists(UpdaterConfig().downloadFolder + QStringLiteral("/Fr.lng")));

    TDownloadableItem update = item(QStringLiteral("update"), QStringLiteral("zolt-2.4.run"), "#!/bin/sh\n");
    ASSERT_TRUE(DownloadAndInstallItem(update, nullptr));
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started[0].endsWith(QStringLiteral(" -install")));
    EXPECT_TRUE(started[0].startsWith(zolt::userTempDir()));
    EXPECT_EQ(startedBytes, QByteArray("#!/bin/sh\n"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UpdaterTest, BadDownloadsWriteAndRunNothing)
{
    UpdaterConfig().timeoutMs = 300;
    const QByteArray bytes = "#!/bin/sh\necho update\n";
    struct Case {
        const char *name;
        std::function<TDownloadableItem()> make;
    } const cases[] = {
        {"bad signature",
         [&] {
             TDownloadableItem i = item("update", "zolt-2.4.run", bytes);
             server.answer("/files/zolt-2.4.run", "#!/bin/sh\necho evil!!\n");
             return i;
         }},
        {"swapped category", [&] { return item("update", "zolt-3.0.run", bytes, "upgrade"); }},
        {"traversal name",
         [&] {
             TDownloadableItem i = item("manual", "x.pdf", "%PDF");
             i.enclosure_url = server.url("/files/..%2F..%2F.bashrc");
             return i;
         }},
        {"oversized body",
         [&] {
             TDownloadableItem i = item("update", "zolt-2.5.run", bytes);
             server.answer("/files/zolt-2.5.run", bytes + QByteArray(4096, 'x'));
             return i;
         }},
        {"redirect to http",
         [&] {
             TDownloadableItem i = item("update", "zolt-2.6.run", bytes);
             server.answer("/files/zolt-2.6.run", "", 302, "Location: http://example.invalid/zolt-2.6.run\r\n");
             return i;
         }},
        {"timeout",
         [&] {
             TDownloadableItem i = item("update", "zolt-2.7.run", bytes);
             i.enclosure_url = server.url("/never/zolt-2.7.run");
             return i;
         }},
    };
    for (const Case &c : cases) {
        messages.clear();
        // The private temporary folder is the user's: only new files count.
        const QStringList before = downloadLeftovers();
        TDownloadableItem i = c.make();
        EXPECT_FALSE(DownloadAndInstallItem(i, nullptr)) << c.name;
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Update failed"))) << c.name;
        EXPECT_TRUE(started.isEmpty()) << c.name;
        EXPECT_EQ(downloadLeftovers(), before) << c.name;
        EXPECT_FALSE(QFileInfo::exists(UpdaterConfig().downloadFolder)) << c.name;
    }
    // A good redirect on this machine is followed.
    TDownloadableItem good = item("manual", "zolt-de-2-3.pdf", "%PDF");
    server.answer("/moved/zolt-de-2-3.pdf", "", 301, "Location: /files/zolt-de-2-3.pdf\r\n");
    good.enclosure_url = server.url("/moved/zolt-de-2-3.pdf");
    EXPECT_TRUE(DownloadAndInstallItem(good, nullptr)) << messages.join(u'\n').toStdString();
}

TEST_F(UpdaterTest, OnlyHttpsOrThisMachine)
{
    struct Case {
        const char *url;
        bool allowed;
    } const cases[] = {{"https://example.org/a", true},  {"http://example.org/a", false},
                       {"http://127.0.0.1:8/a", true},   {"http://localhost/a", true},
                       {"ftp://example.org/a", false},   {"file:///etc/passwd", false},
                       {"http://127.0.0.1.example/a", false}};
    for (const Case &c : cases) EXPECT_EQ(UpdateUrlAllowed(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

TEST_F(UpdaterTest, TheUpdatesWindowInstallsAManual)
{
    {
        TUpdatesForm form;
        form.show();
        QApplication::processEvents();
        ASSERT_NE(form.NoUpdates, nullptr);
        EXPECT_TRUE(form.NoUpdates->text().startsWith(GetText(5793)));
    }
    DownloadableItems.Add(std::make_unique<TDownloadableItem>(item("manual", "zolt-de-2-3.pdf", "%PDF-1.4")));
    DownloadableItems.Add(std::make_unique<TDownloadableItem>(item("update", "zolt-2.4.run", "#!/bin/sh\n")));
    DownloadableItems.GetItem(0)->description = QStringLiteral("<b>German</b> manual <img src=\"/dev/zero\">");
    TUpdatesForm form;
    int recounts = 0;
    bool helped = false;
    form.Recount = [&] { ++recounts; };
    form.OpenHelp = [&] { helped = true; };
    form.PrepareToClose = [] { return false; }; // the user cancels saving
    form.show();
    QApplication::processEvents();
    ASSERT_EQ(form.Panels.size(), 2);
    EXPECT_EQ(form.Panels[0].item->category, QStringLiteral("update"));
    EXPECT_FALSE(form.Panels[1].body->text().contains(QStringLiteral("<img src=\"/dev/zero\">")));

    // Cancelling the save question downloads nothing.
    QTest::mouseClick(form.Panels[0].button, Qt::LeftButton);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(form.Panels[0].button->isVisible());

    QTest::mouseClick(form.Panels[1].button, Qt::LeftButton);
    // For looking at by hand under a real window system.
    if (const QString shots = qEnvironmentVariable("ZOLT_SHOT_DIR"); !shots.isEmpty())
        form.grab().save(shots + QStringLiteral("/updates-window.png"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(form.Panels[1].button->text(), GetText(1820));
    EXPECT_EQ(DownloadableItems.Count(), 1);
    EXPECT_EQ(recounts, 1);
    QTest::mouseClick(form.Panels[1].button, Qt::LeftButton);
    EXPECT_TRUE(helped);
}
