/*
 * Runs the updater against an HTTP server on the loopback interface: feeds are parsed and filtered
 * by version, items are downloaded, checked against their signature and installed, and the updates
 * window is driven with simulated input. The fixture points the global updater configuration at
 * that server and at folders of the test, makes a new key pair, and puts recorders in place of the
 * message and program-start hooks. A test typically gets a signed item from item(), then alters
 * the item or the server's answer, calls DownloadAndInstallItem and looks at messages, started,
 * server.requests and the files on disk. The server lives in the test's own thread, so it answers
 * while an event loop runs there, be it the updater's or a wait in the test.
 */
#include "shell/Updater.h"

#include "SettingsFixture.h"
#include "platform/DownloadSignature.h"
#include "platform/InstallRecord.h"
#include "platform/TempFiles.h"
#include "shell/Install.h"
#include "shell/PluginLib.h"
#include "shell/Updates.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <array>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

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
        // No port is given, so the system picks a free one, and url() has to read it back from the
        // server.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                // The socket is also the context object, so the connection ends with it and
                // serve() is not called for a deleted socket.
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                // Pending sockets are children of the server and would otherwise pile up until the
                // server itself is destroyed.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path) const
    {
        // The path must begin with a slash. It is put in last, so percent escapes in it, such as
        // %2F, are not taken for place markers.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    void answer(const QString &path, const QByteArray &body, int status = 200, const QByteArray &headers = {})
    {
        // Stored under the path without a query, and a second call for the same path replaces the
        // first; tests use this to change a body after it was signed. The length announced is that
        // of the body given here. Each line in headers must end with its own line break, because
        // the blank line that ends the head follows directly.
        responses[path] = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }
    // Answers in parts, one every intervalMs; an empty part stops there and
    // keeps the connection open.
    void answerInParts(const QString &path, qint64 length, const QList<QByteArray> &parts, int intervalMs)
    {
        // Stores just the head; serve() writes it and then hands the body to sendParts(). The
        // length is announced as given, so parts that add up to less leave the client waiting for
        // the rest. item() also sets a response for its path, so call this after it.
        responses[path] = "HTTP/1.1 200 X\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
        partsOf[path] = parts;
        // One interval serves all paths: the last call decides.
        interval = intervalMs;
    }
    // Request targets in order of arrival, with their query, including those that get no answer.
    QStringList requests;

private:
    void serve(QTcpSocket *s)
    {
        // A request head may come in several pieces, so the bytes are gathered per socket until
        // the blank line has arrived. The reference is valid until pending.remove() below; what is
        // needed later is copied into first before that.
        QByteArray &buffer = pending[s];
        buffer += s->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        pending.remove(s);
        const QString target = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
        // Recorded before the response is looked up, so that a request left without an answer is
        // counted too.
        requests.append(target);
        // The query is cut off for the look-up: "/feed/en/updateinfo?product=zolt" finds the
        // response stored for "/feed/en/updateinfo".
        const QString path = target.left(target.indexOf(u'?') >= 0 ? target.indexOf(u'?') : target.size());
        const auto it = responses.constFind(path);
        if (it == responses.constEnd()) return; // never answered
        s->write(*it);
        if (partsOf.contains(path)) return sendParts(s, partsOf.value(path));
        // Closes once the bytes written have been sent, so the response is not cut short.
        s->disconnectFromHost();
    }
    // Sends one part and sets a timer for the rest, with a list that is one shorter each time.
    // Four parts at 150 ms go out at about 0, 150, 300 and 450 ms, and the call at 600 ms finds
    // the list empty and closes the connection.
    void sendParts(QTcpSocket *s, QList<QByteArray> parts)
    {
        if (parts.isEmpty()) return s->disconnectFromHost();
        const QByteArray part = parts.takeFirst();
        // No timer is started and the socket stays open: the client sees a transfer that has
        // fallen silent, not one that has ended.
        if (part.isEmpty()) return;
        s->write(part);
        // With the socket as context, the timer's call is dropped if the client has gone and the
        // socket was deleted.
        QTimer::singleShot(interval, s, [this, s, parts] { sendParts(s, parts); });
    }
    QHash<QString, QList<QByteArray>> partsOf;
    int interval = 0;
    QTcpServer server;
    QHash<QString, QByteArray> responses;
    // Request heads not yet complete; serve() drops the entry as soon as the blank line has come.
    QHash<QTcpSocket *, QByteArray> pending;
};

} // namespace

// The configuration, the item list, the two feed flags and the hooks are global. SetUp gives each
// of them a known value and TearDown resets them, so a test may change them freely.
class UpdaterTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so what this class does lies within the
        // base's lifetime.
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        // Each test has its own pair: the secret key signs in item(), the public one goes into the
        // configuration. A failure here is fatal, and the test body is then not run.
        ASSERT_TRUE(zolt::signature::generateKeyPair(&publicKey, &secretKey));
        TUpdaterConfig &c = UpdaterConfig();
        c.baseUrl = server.url(QStringLiteral("/feed/"));
        c.publicKey = publicKey;
        c.timeoutMs = 30000;
        // This folder is named but not created, since tests take its absence as proof that nothing
        // was written. The program folder is created below, because tests put installed files into
        // it.
        c.downloadFolder = m_dir.filePath(QStringLiteral("data"));
        c.programFolder = m_dir.filePath(QStringLiteral("prog"));
        QDir().mkpath(c.programFolder);
        DownloadableItems.Clear();
        UpdateInfoLoaded = UpdateInfoFailed = false;
        // Both hooks capture this fixture, so TearDown has to replace them before the fixture is
        // destroyed.
        UpdaterMessage() = [this](const QString &text, const QString &) { messages.append(text); };
        ProgramStarter() = [this](const QString &p, const QStringList &a, const QString &) {
            started.append(p + u' ' + a.join(u' '));
            // The file is read at the moment of the start, so a test can compare its contents even
            // if the file is gone afterwards. Returning true reports a successful start without
            // running anything.
            startedBytes = readFile(p);
            return true;
        };
    }
    void TearDown() override
    {
        DownloadableItems.Clear();
        UpdateInfoLoaded = UpdateInfoFailed = false;
        UpdaterConfig() = {};
        // Also drops hooks a test has set itself, which may refer to that test's local variables.
        UpdaterMessage() = [](const QString &, const QString &) {};
        ProgramStarter() = [](const QString &p, const QStringList &a, const QString &d) {
            return QProcess::startDetached(p, a, d);
        };
        SettingsFixture::TearDown();
    }

    // An item for a file the server holds, signed as signedCategory.
    TDownloadableItem item(const QString &category, const QString &name, const QByteArray &bytes,
                           const QString &signedCategory = {}, const QString &version = QStringLiteral("2.3.0"))
    {
        // The file is served from this moment on. A test that wants a wrong body or another kind
        // of answer must set it after this call.
        server.answer(QStringLiteral("/files/") + name, bytes);
        TDownloadableItem i;
        i.category = category;
        i.title = name;
        i.enclosure_url = server.url(QStringLiteral("/files/") + name);
        i.enclosure_length = qint32(bytes.size());
        i.versionText = version;
        // Parses the text into the four numbers; versionText keeps the text that is signed below.
        i.SetVersion(i.versionText);
        // The signature covers the category, the file name, the version text, the size and the hex
        // digest of the bytes. A change to one of these after this call makes the item a forged
        // one; the URL may change as long as the file name stays the same.
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex();
        i.signature = QString::fromLatin1(zolt::signature::sign(
            zolt::signature::downloadMessage(signedCategory.isEmpty() ? category : signedCategory, name,
                                             i.versionText, bytes.size(), digest),
            secretKey));
        return i;
    }

    QStringList downloadLeftovers() const
    {
        // The listing is sorted by name, so one taken before a download can be compared directly
        // with one taken after it.
        return QDir(zolt::userTempDir()).entryList({QStringLiteral("download-*")}, QDir::Files);
    }

    LoopbackServer server;
    QByteArray publicKey, secretKey;
    QStringList messages, started;
    QByteArray startedBytes;
};

TEST_F(UpdaterTest, VersionTextsAndIcons)
{
    // The first two numbers are shown even when they are zero, while zeros at the end after them
    // are dropped: "3.1.0" reads "3.1" and an empty text "0.0". A part that is no number counts as
    // 0, so "2.x.1" reads "2.0.1". In "2.2.0 beta 3" the 3 becomes the fourth number.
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
        // Plain arrays do not compare by value, hence std::array; the extra parentheses keep the
        // commas in the braces from splitting the macro's arguments.
        EXPECT_EQ((std::array<int, 4>{i.MajorVersion, i.MinorVersion, i.SubMinorVersion, i.SubMinor2Version}),
                  (std::array<int, 4>{c.parts[0], c.parts[1], c.parts[2], c.parts[3]}))
            << c.text;
    }
    TDownloadableItem i;
    // An icon has one character for each pixel, 15 x 9 = 135. One character fewer or more gives a
    // null bitmap, not a partial one.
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
    // The value under key 5 is the installed version. The feed entries say 1.2 by default, so this
    // file is up to date and the next one, with 1.1, is not.
    writeFile(prog + QStringLiteral("/Same.lng"), "[Customizer]\n1=Same\n5=1.2\n");
    writeFile(prog + QStringLiteral("/Older.lng"), "[Customizer]\n1=Older\n5=1.1\n");
    // The URL serves as title and as enclosure. All values go in with a single arg() call, which
    // does not look for place markers in the inserted text, so the "%5C" of one URL stays as it
    // is.
    auto entry = [](const char *category, const char *url, const char *length = "100", const char *version = "1.2") {
        return QStringLiteral("<item><title>T %1</title><category>%2</category><updateinfo:version>%3</updateinfo:version>"
                              "<enclosure url=\"%4\" length=\"%5\"/></item>")
            .arg(QLatin1String(url), QLatin1String(category), QLatin1String(version), QLatin1String(url),
                 QLatin1String(length));
    };
    // Twelve entries, five of which are kept. "%5C" stands for a backslash, so that name decodes
    // to "..\evil.pdf".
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
    // The entries carry no filename; the parser derives it from the URL. The comparison below also
    // fixes that the order of the feed is kept.
    for (int i = 0; i < list.Count(); ++i) kept.append(list.GetItem(i)->filename);
    EXPECT_EQ(kept, (QStringList{"zolt-de-2-3.pdf", "Older.lng", "New.lng", "zolt-2.3.run", "zolt-3.0.run"}));
    // The file at index 1 exists here in an older version, which makes the item an update; the one
    // at index 2 is new and is not.
    EXPECT_TRUE(list.GetItem(1)->IsUpdate());
    EXPECT_FALSE(list.GetItem(2)->IsUpdate());

    // Another root: nothing, and no failure; no XML at all: a failure.
    EXPECT_TRUE(ParseFeed("<feed><channel>" + items.toUtf8() + "</channel></feed>", list));
    // The list held five items from the call before, so zero shows that ParseFeed empties it
    // first.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(ParseFeed("<rss><channel>", list));
    // At most 1,000 items are read.
    QString many;
    for (int i = 0; i < 1005; ++i) many += entry("update", "https://s/zolt.run");
    ASSERT_TRUE(ParseFeed(("<rss><channel>" + many + "</channel></rss>").toUtf8(), list));
    // The entries are identical, so the count also shows that duplicates are not merged.
    EXPECT_EQ(list.Count(), 1000);
}

// A feed (or a download) replayed from an older release is validly signed, so the
// version decides: only what is newer than the running program or the installed
// file is offered, and an older item is not installed when asked for directly.
TEST_F(UpdaterTest, OnlyNewerItemsAreOffered)
{
    // TearDown does not touch this global, so the test puts it back itself at the end.
    const QString savedVersion = ProgramVersion;
    ProgramVersion = QStringLiteral("2.3.0");
    const QString prog = UpdaterConfig().programFolder;
    // The content holds no version, so the language and the version 2.3 of an installed manual can
    // come only from its name.
    writeFile(prog + QStringLiteral("/zolt-en-2-3.pdf"), "%PDF");
    writeFile(prog + QStringLiteral("/Deutsch.lng"), "[Customizer]\n1=Deutsch\n5=1.2\n");
    // One feed entry per row, with the expected decision. The numbers are compared one by one from
    // the left: 2.20 is newer than 2.3.0 because 20 > 3, although it would sort before it as text.
    struct Offer {
        const char *category, *name, *version;
        bool offered;
    } const offers[] = {
        {"update", "zolt-2.3.0.run", "2.3.0", false},   // the running version
        {"update", "zolt-2.2.9.run", "2.2.9", false},   // older
        {"upgrade", "zolt-1.9.run", "1.9", false},      // older
        {"update", "zolt-2.3.1.run", "2.3.1", true},    // newer in the last number
        {"upgrade", "zolt-2.20.run", "2.20", true},     // numbers, not text: 20 > 3
        {"language", "Deutsch.lng", "1.1", false},      // older than the installed file
        {"language", "Deutsch.lng", "1.2", false},      // the installed one
        {"language", "Deutsch.lng", "1.10", true},      // 10 > 2
        {"manual", "zolt-en-2-2.pdf", "2.2", false},    // older manual of the language
        {"manual", "zolt-en-2-4.pdf", "2.4", true},
        {"manual", "zolt-de-2-2.pdf", "2.2", true},     // no German manual yet
    };
    QByteArray feed = "<rss><channel>";
    std::vector<TDownloadableItem> items;
    for (const Offer &o : offers) {
        // The items are kept because the same signed ones are asked for directly further down.
        items.push_back(item(QLatin1String(o.category), QLatin1String(o.name), QByteArray("bytes of ") + o.name, {},
                             QLatin1String(o.version)));
        // Valid until the next push_back, which may move the elements; it is used within this
        // round only.
        const TDownloadableItem &i = items.back();
        feed += QStringLiteral("<item><title>%1</title><category>%2</category>"
                               "<updateinfo:version>%3</updateinfo:version><updateinfo:signature>%4"
                               "</updateinfo:signature><enclosure url=\"%5\" length=\"%6\"/></item>")
                    .arg(i.title, i.category, i.versionText, i.signature, i.enclosure_url)
                    .arg(i.enclosure_length)
                    .toUtf8();
    }
    server.answer(QStringLiteral("/feed/en/updateinfo"), feed + "</channel></rss>");
    // Returns when the fetch is done, so the flag and the list can be checked at once.
    FetchUpdateInfoNow(QStringLiteral("en"), QStringLiteral("zolt"), ProgramVersion);
    ASSERT_TRUE(UpdateInfoLoaded);
    QStringList offered, expected;
    for (int i = 0; i < DownloadableItems.Count(); ++i)
        offered.append(DownloadableItems.GetItem(i)->filename + u' ' + DownloadableItems.GetItem(i)->versionText);
    for (const Offer &o : offers)
        if (o.offered) expected.append(QLatin1String(o.name) + u' ' + QLatin1String(o.version));
    EXPECT_EQ(offered, expected);

    // Asked for directly, an item that is not newer is refused before anything
    // is downloaded, written or run.
    const qsizetype requests = server.requests.size();
    // These items are well signed and their files are on the server, so the version alone is the
    // reason for the refusal. Each refusal gives one message, and the unchanged number of requests
    // shows that it comes before the download.
    for (size_t i = 0; i < items.size(); ++i) {
        if (offers[i].offered) continue;
        messages.clear();
        EXPECT_FALSE(DownloadAndInstallItem(items[i], nullptr)) << offers[i].name;
        EXPECT_EQ(messages.size(), 1) << offers[i].name;
    }
    EXPECT_EQ(server.requests.size(), requests);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(readFile(prog + QStringLiteral("/Deutsch.lng")), QByteArray("[Customizer]\n1=Deutsch\n5=1.2\n"));
    EXPECT_FALSE(QFileInfo::exists(UpdaterConfig().downloadFolder + QStringLiteral("/Deutsch.lng")));
    ProgramVersion = savedVersion;
}

TEST_F(UpdaterTest, TheFeedIsFetchedOnceAndCounted)
{
    // The item has neither a version nor a signature and is listed all the same: the signature
    // matters when an item is installed, not when the feed is read.
    const QByteArray feed = "<rss><channel><item><title>Manual</title><category>manual</category>"
                            "<enclosure url=\"https://s/zolt-de-2-3.pdf\" length=\"5\"/></item></channel></rss>";
    server.answer(QStringLiteral("/feed/en/updateinfo"), feed);
    server.answer(QStringLiteral("/feed/de/updateinfo"), feed);
    int notified = 0;
    StartUpdateCheck(QStringLiteral("en"), QStringLiteral("zolt"), QStringLiteral("2.3.0"), [&] { ++notified; });
    // A second start for the same feed while the first is under way adds neither a request nor a
    // notification: of these two callbacks one runs.
    StartUpdateCheck(QStringLiteral("en"), QStringLiteral("zolt"), QStringLiteral("2.3.0"), [&] { ++notified; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return notified > 0; }, 10000));
    // A second notification or fetch of the first check would come before the end
    // of a check started after it: that one is waited for, then they are counted.
    bool laterDone = false;
    StartUpdateCheck(QStringLiteral("de"), QStringLiteral("zolt"), QStringLiteral("2.3.0"), [&] { laterDone = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterDone; }, 10000));
    EXPECT_EQ(notified, 1);
    ASSERT_EQ(server.requests.size(), 2) << server.requests.join(u' ').toStdString();
    // The language is part of the path, while product, version and format go into the query in
    // this order.
    EXPECT_EQ(server.requests[0], QStringLiteral("/feed/en/updateinfo?product=zolt&version=2.3.0&format=xml"));
    EXPECT_EQ(server.requests[1], QStringLiteral("/feed/de/updateinfo?product=zolt&version=2.3.0&format=xml"));
    EXPECT_TRUE(UpdateInfoLoaded);
    // Both feeds held one item. A count of 1 and not 2 shows that a later fetch replaces the list
    // instead of adding to it.
    EXPECT_EQ(DownloadableItems.Count(), 1);

    // A failed fetch keeps the list and says so.
    UpdaterConfig().baseUrl = server.url(QStringLiteral("/gone/"));
    server.answer(QStringLiteral("/gone/de/updateinfo"), "no", 404);
    FetchUpdateInfoNow(QStringLiteral("de"), QStringLiteral("zolt"), QStringLiteral("2.3.0"));
    EXPECT_TRUE(UpdateInfoFailed);
    EXPECT_EQ(DownloadableItems.Count(), 1);

    // Without a server no request is made.
    UpdaterConfig().publicKey.clear();
    // The base URL is still set: an empty public key alone is enough to keep the updater from
    // asking.
    const qsizetype before = server.requests.size();
    FetchUpdateInfoNow(QStringLiteral("en"), QStringLiteral("zolt"), QStringLiteral("2.3.0"));
    EXPECT_EQ(server.requests.size(), before);
}

TEST_F(UpdaterTest, GoodItemsAreInstalled)
{
    QString error;
    // The record is written before the first item is installed. The manifest read below must then
    // list the new manual by its full path in the download folder.
    ASSERT_TRUE(zolt::install::writeRecord({"2.3", m_dir.filePath("inst"), "English"}, &error));
    TDownloadableItem manual = item(QStringLiteral("manual"), QStringLiteral("zolt-de-2-3.pdf"), "%PDF-1.4 manual");
    // The second argument is the progress bar; null means the download runs without one.
    ASSERT_TRUE(DownloadAndInstallItem(manual, nullptr)) << messages.join(u'\n').toStdString();
    const QString target = UpdaterConfig().downloadFolder + QStringLiteral("/zolt-de-2-3.pdf");
    EXPECT_EQ(readFile(target), QByteArray("%PDF-1.4 manual"));
    const auto manifest = zolt::install::readManifest();
    EXPECT_TRUE(std::any_of(manifest.begin(), manifest.end(), [&](const auto &e) { return e.path == target; }));

    TDownloadableItem language = item(QStringLiteral("language"), QStringLiteral("Fr.lng"), "[Customizer]\n1=Fr\n");
    ASSERT_TRUE(DownloadAndInstallItem(language, nullptr));
    EXPECT_TRUE(QFileInfo::exists(UpdaterConfig().downloadFolder + QStringLiteral("/Fr.lng")));

    // A program update is not placed in the download folder but started from the user's temporary
    // folder, with -install as its argument. The contents compared below were read inside the
    // start hook.
    TDownloadableItem update = item(QStringLiteral("update"), QStringLiteral("zolt-2.4.run"), "#!/bin/sh\n");
    ASSERT_TRUE(DownloadAndInstallItem(update, nullptr));
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started[0].endsWith(QStringLiteral(" -install")));
    EXPECT_TRUE(started[0].startsWith(zolt::userTempDir()));
    EXPECT_EQ(startedBytes, QByteArray("#!/bin/sh\n"));
    // Checked last, so it covers all three items: a successful install gives no message.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UpdaterTest, BadDownloadsWriteAndRunNothing)
{
    // Keeps the case that gets no answer short; the other downloads must finish within this time
    // too.
    UpdaterConfig().timeoutMs = 300;
    const QByteArray bytes = "#!/bin/sh\necho update\n";
    // make is called in the loop, so the server is set up for a case just before it runs. In the
    // swapped category case the item is signed as an upgrade but presented as an update.
    struct Case {
        const char *name;
        std::function<TDownloadableItem()> make;
    } const cases[] = {
        {"bad signature",
         [&] {
             TDownloadableItem i = item("update", "zolt-2.4.run", bytes);
             // The new body is exactly as long as the signed one, 22 bytes, so the size cannot
             // give it away; the digest must.
             server.answer("/files/zolt-2.4.run", "#!/bin/sh\necho evil!!\n");
             return i;
         }},
        {"swapped category", [&] { return item("update", "zolt-3.0.run", bytes, "upgrade"); }},
        {"traversal name",
         [&] {
             TDownloadableItem i = item("manual", "x.pdf", "%PDF");
             // "%2F" stands for a slash, so the last part of this URL decodes to "../../.bashrc",
             // a name that would lead out of the download folder.
             i.enclosure_url = server.url("/files/..%2F..%2F.bashrc");
             return i;
         }},
        {"oversized body",
         [&] {
             TDownloadableItem i = item("update", "zolt-2.5.run", bytes);
             // The item still says 22 bytes, while the server announces and sends 22 + 4096 =
             // 4118.
             server.answer("/files/zolt-2.5.run", bytes + QByteArray(4096, 'x'));
             return i;
         }},
        {"redirect to http",
         [&] {
             TDownloadableItem i = item("update", "zolt-2.6.run", bytes);
             // The first URL is allowed, being on this machine. The target is plain http on
             // another host, so the rule for URLs has to be applied to redirects as well.
             server.answer("/files/zolt-2.6.run", "", 302, "Location: http://example.invalid/zolt-2.6.run\r\n");
             return i;
         }},
        {"timeout",
         [&] {
             TDownloadableItem i = item("update", "zolt-2.7.run", bytes);
             // No response is prepared for this path, so the server takes the request and stays
             // silent until the 300 ms have passed.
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
        // Fatal, because the next line reads messages[0].
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Update failed"))) << c.name;
        EXPECT_TRUE(started.isEmpty()) << c.name;
        EXPECT_EQ(downloadLeftovers(), before) << c.name;
        // Not even the folder may be created. This holds just until the good download below, which
        // creates it, so that one has to come after the loop.
        EXPECT_FALSE(QFileInfo::exists(UpdaterConfig().downloadFolder)) << c.name;
    }
    // A good redirect on this machine is followed.
    TDownloadableItem good = item("manual", "zolt-de-2-3.pdf", "%PDF");
    // The target is relative and thus stays on the loopback server. Both URLs end in the same file
    // name, so the signature still fits.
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
        // The item list is still empty here, so the window shows its NoUpdates label. The block
        // destroys this window before the list is filled.
        TUpdatesForm form;
        form.show();
        QApplication::processEvents();
        ASSERT_NE(form.NoUpdates, nullptr);
        EXPECT_TRUE(form.NoUpdates->text().startsWith(GetText(5793)));
    }
    // The manual is added first, but the window puts the update on top: Panels[0] is the update
    // and Panels[1] the manual, while the list keeps its own order.
    DownloadableItems.Add(std::make_unique<TDownloadableItem>(item("manual", "zolt-de-2-3.pdf", "%PDF-1.4")));
    DownloadableItems.Add(std::make_unique<TDownloadableItem>(item("update", "zolt-2.4.run", "#!/bin/sh\n")));
    // The description comes from the feed and is shown as rich text. The image names a device that
    // never ends when read, so the tag must not reach the panel's text.
    DownloadableItems.GetItem(0)->description = QStringLiteral("<b>German</b> manual <img src=\"/dev/zero\">");
    TUpdatesForm form;
    int recounts = 0;
    bool helped = false;
    form.Recount = [&] { ++recounts; };
    form.OpenHelp = [&] { helped = true; };
    // Stays in force for the whole test. It stops the update, yet the manual below is installed
    // all the same, so a refusal here does not hold up manuals.
    form.PrepareToClose = [] { return false; }; // the user cancels saving
    form.show();
    QApplication::processEvents();
    ASSERT_EQ(form.Panels.size(), 2);
    EXPECT_EQ(form.Panels[0].item->category, QStringLiteral("update"));
    EXPECT_FALSE(form.Panels[1].body->text().contains(QStringLiteral("<img src=\"/dev/zero\">")));

    // Cancelling the save question downloads nothing.
    QTest::mouseClick(form.Panels[0].button, Qt::LeftButton);
    // The button stays visible too, so the update can be tried again.
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(form.Panels[0].button->isVisible());

    // The click returns only when the download has ended, so the results can be checked right
    // after it.
    QTest::mouseClick(form.Panels[1].button, Qt::LeftButton);
    // For looking at by hand under a real window system.
    if (const QString shots = qEnvironmentVariable("ZOLT_SHOT_DIR"); !shots.isEmpty())
        form.grab().save(shots + QStringLiteral("/updates-window.png"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // An installed manual leaves the list, where the update remains, but its panel stays. The
    // button has a new text, and its next click opens the help instead of downloading.
    EXPECT_EQ(form.Panels[1].button->text(), GetText(1820));
    EXPECT_EQ(DownloadableItems.Count(), 1);
    EXPECT_EQ(recounts, 1);
    QTest::mouseClick(form.Panels[1].button, Qt::LeftButton);
    EXPECT_TRUE(helped);
}

namespace
{
// The values a progress bar showed each time it was painted.
class PaintLog : public QObject
{
public:
    QList<int> values;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the event before the bar does, so this is the value about to be drawn.
        // The cast requires that the filter is installed on progress bars only.
        if (event->type() == QEvent::Paint) values.append(static_cast<QProgressBar *>(watched)->value());
        // Returning false passes the event on; otherwise the bar would not be painted.
        return false;
    }
};
} // namespace

TEST_F(UpdaterTest, EachDownloadStepPaintsAndTakesNoInput)
{
    // 64 KB in four parts of 16384 bytes, 150 ms apart: the transfer lasts about half a second,
    // and the bar should pass through 16, 32 and 48.
    const QByteArray bytes(64 * 1024, 'm');
    TDownloadableItem manual = item("manual", "zolt-de-2-4.pdf", bytes);
    server.answerInParts("/files/zolt-de-2-4.pdf", bytes.size(),
                         {bytes.mid(0, 16384), bytes.mid(16384, 16384), bytes.mid(32768, 16384), bytes.mid(49152)},
                         150);
    QWidget window;
    auto *bar = new QProgressBar(&window);
    auto *other = new QPushButton(QStringLiteral("Other"), &window);
    other->move(0, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintLog log;
    bar->installEventFilter(&log);
    int otherClicks = 0, ticks = 0, saves = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    auto *save = new QAction(&window);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // An application-wide shortcut fires whichever window has the focus, so blocking one widget
    // would not be enough to hold it back.
    save->setShortcutContext(Qt::ApplicationShortcut);
    window.addAction(save);
    QObject::connect(save, &QAction::triggered, [&] { ++saves; });
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Acts once, on the tenth tick. At 20 ms each that is about 200 ms into the download,
        // while parts are still being sent.
        if (++ticks != 10) return;
        QTest::mouseClick(other, Qt::LeftButton);
        QTest::keyClick(other, Qt::Key_Space);
        QTest::keyClick(other, Qt::Key_S, Qt::ControlModifier);
        window.close();
    });
    // Started before the download, which returns only at its end; the ticks come from the event
    // loop that runs inside it.
    ticker.start(20);
    ASSERT_TRUE(DownloadAndInstallItem(manual, bar)) << messages.join(u'\n').toStdString();
    ticker.stop();
    // More than ten ticks prove that the input above was really sent during the download. Without
    // this the zero counts below would show nothing.
    EXPECT_GT(ticks, 10) << "the windows' messages are handled while it runs";
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(window.isVisible()) << "a window does not close while a download runs";
    // Painted at each step, the bar following the bytes received (in KB).
    for (int v : {16, 32, 48}) EXPECT_TRUE(log.values.contains(v)) << v;
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(readFile(UpdaterConfig().downloadFolder + QStringLiteral("/zolt-de-2-4.pdf")), bytes);
    // Input works again afterwards.
    QTest::mouseClick(other, Qt::LeftButton);
    // The same click and shortcut now count once each, so the zeros above came from the block and
    // not from input that missed its target.
    QTest::keyClick(other, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(saves, 1);

    // The failure message can be answered: input is open again by then.
    UpdaterMessage() = [&](const QString &, const QString &) { QTest::mouseClick(other, Qt::LeftButton); };
    // Signed as a language file but presented as a manual, so the download runs to its end and
    // then fails with a message.
    TDownloadableItem forged = item("manual", "zolt-de-2-5.pdf", bytes, "language");
    EXPECT_FALSE(DownloadAndInstallItem(forged, bar));
    // One click from before and one from the message hook.
    EXPECT_EQ(otherClicks, 2);
}

TEST_F(UpdaterTest, CancelStopsADownloadAndClosesTheUpdatesWindow)
{
    const QByteArray bytes(64 * 1024, 'm');
    // The three ways to cancel must lead to the same end, so the checks below are shared.
    struct Way {
        const char *name;
        std::function<void(TUpdatesForm &)> cancel;
    } const ways[] = {
        {"Cancel button", [](TUpdatesForm &f) { QTest::mouseClick(f.Cancel, Qt::LeftButton); }},
        {"Escape", [](TUpdatesForm &f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"close box", [](TUpdatesForm &f) { f.close(); }},
    };
    // Only the cancel can end the silent transfer: no timeout would within the test's time.
    UpdaterConfig().timeoutMs = 24 * 3600 * 1000;
    for (const Way &w : ways) {
        // The window of the round before is already destroyed, so no panel still points at an item
        // removed here.
        DownloadableItems.Clear();
        DownloadableItems.Add(std::make_unique<TDownloadableItem>(item("manual", "zolt-de-2-4.pdf", bytes)));
        // The first quarter arrives, then the server says nothing more.
        server.answerInParts("/files/zolt-de-2-4.pdf", bytes.size(), {bytes.left(16384), QByteArray()}, 50);
        const QStringList before = downloadLeftovers();
        TUpdatesForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_EQ(form.Panels.size(), 1);
        // Stays -1 if the timer below never fires, which the check for 16 would catch.
        int shown = -1;
        // Set before the click, because the click does not return until the download is over.
        // After 400 ms the 16384 bytes of the first part have arrived and the silence has begun,
        // so the bar stands at 16.
        QTimer::singleShot(400, &form, [&] {
            shown = form.Panels[0].bar->value();
            if (const QString shots = qEnvironmentVariable("ZOLT_SHOT_DIR"); !shots.isEmpty())
                form.grab().save(shots + QStringLiteral("/updates-downloading.png"));
            w.cancel(form);
        });
        QTest::mouseClick(form.Panels[0].button, Qt::LeftButton);
        EXPECT_EQ(shown, 16) << w.name;
        EXPECT_FALSE(form.isVisible()) << w.name;
        EXPECT_EQ(form.result(), QDialog::Rejected) << w.name;
        // Cancelling is not a failure and gives no message. The item stays in the list, so it can
        // be fetched another time.
        EXPECT_TRUE(messages.isEmpty()) << w.name << ": " << messages.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(UpdaterConfig().downloadFolder)) << w.name;
        EXPECT_EQ(downloadLeftovers(), before) << w.name;
        EXPECT_EQ(DownloadableItems.Count(), 1) << w.name;
        // The window is hidden by now and isVisible() would be false for its children;
        // isVisibleTo() tells whether the button would show together with the window.
        EXPECT_TRUE(form.Panels[0].button->isVisibleTo(&form)) << w.name;
    }
}

TEST_F(UpdaterTest, APluginIsUnloadedReplacedAndLoadedAgain)
{
    auto library = [](const char *name) {
        return readFile(QStringLiteral(ZOLT_TEST_PLUGIN_DIR "/") + QLatin1String(name) + QStringLiteral(".so"));
    };
    const QByteArray v1 = library("example_action"), v2 = library("example_action_v2");
    // Checked first, because two empty libraries would make the file comparisons below
    // meaningless.
    ASSERT_FALSE(v1.isEmpty());
    ASSERT_FALSE(v2.isEmpty());
    const QString folder = UpdaterConfig().downloadFolder + QStringLiteral("/plugins");
    const QString target = folder + QStringLiteral("/zolt-example.so");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(target, v1);
    TPlugIns plugins;
    // Set before Initialize, which loads the plug-in from the folder by way of a private copy.
    plugins.FCacheDirectory = m_dir.filePath(QStringLiteral("cache"));
    plugins.Initialize(UpdaterConfig().programFolder, folder);
    // DownloadAndInstallItem is not handed the plug-in set, so it is made known through
    // SetCurrent. Declared after plugins, this object is destroyed before it, and the pointer is
    // cleared even when a fatal check leaves the test early.
    struct Current {
        explicit Current(TPlugIns *p) { TPlugIns::SetCurrent(p); }
        ~Current() { TPlugIns::SetCurrent(nullptr); }
    } current(&plugins);
    ASSERT_EQ(plugins.Count(), 1);
    ASSERT_EQ(plugins.GetPlugin(0)->MajorVersion(), 1);
    // The libraries the process has mapped from the plug-ins' private copies.
    auto mapped = [&] {
        // A library is mapped in several segments, each with a line of its own. The text from the
        // cache path to the end of the line is the same for them, so the set holds one entry per
        // library.
        QSet<QByteArray> files;
        QFile maps(QStringLiteral("/proc/self/maps"));
        // A fatal check cannot be used here, since it returns no value and this lambda has to
        // return one.
        EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
        const QByteArray cache = QFile::encodeName(plugins.FCacheDirectory);
        for (const QByteArray &line : maps.readAll().split('\n'))
            if (const qsizetype at = line.indexOf(cache); at >= 0) files.insert(line.mid(at));
        return files;
    };
    const QSet<QByteArray> before = mapped();
    ASSERT_EQ(before.size(), 1);

    // Signed as something else: the loaded plug-in stays as it was.
    TDownloadableItem forged = item("plugin", "zolt-example.so", v2, "manual", "3.0.1");
    EXPECT_FALSE(DownloadAndInstallItem(forged, nullptr));
    EXPECT_EQ(messages.size(), 1);
    ASSERT_EQ(plugins.Count(), 1);
    EXPECT_EQ(plugins.GetPlugin(0)->MajorVersion(), 1);
    // The same private copy is still mapped and the file in the plug-in folder is still the first
    // version: a bad signature changes neither.
    EXPECT_EQ(mapped(), before);
    EXPECT_EQ(readFile(target), v1);

    messages.clear();
    TDownloadableItem update = item("plugin", "zolt-example.so", v2, {}, "3.0.1");
    // The item's answers follow the present state: it is an update now, and after the install the
    // same object counts as already installed.
    EXPECT_FALSE(update.IsAlreadyInstalled());
    EXPECT_TRUE(update.IsUpdate());
    ASSERT_TRUE(DownloadAndInstallItem(update, nullptr)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(readFile(target), v2);
    ASSERT_EQ(plugins.Count(), 1);
    EXPECT_EQ(plugins.GetPlugin(0)->MajorVersion(), 3);
    EXPECT_EQ(plugins.GetPlugin(0)->Description(), QStringLiteral("Example actions, second edition"));
    const QSet<QByteArray> after = mapped();
    EXPECT_EQ(after.size(), 1) << "the old library is unmapped";
    // The new library is mapped from a copy with another name, so it cannot be mistaken for the
    // old one.
    EXPECT_FALSE(after.intersects(before));
    EXPECT_TRUE(update.IsAlreadyInstalled());
}

TEST_F(UpdaterTest, PanelPicturesComeFromTheImageList)
{
    TDownloadableItem withIcon = item("manual", "zolt-fr-2-3.pdf", "%PDF");
    withIcon.icon = QString(135, u'9'); // red
    DownloadableItems.Add(std::make_unique<TDownloadableItem>(withIcon));
    DownloadableItems.Add(std::make_unique<TDownloadableItem>(item("manual", "zolt-it-2-3.pdf", "%PDF")));
    TUpdatesForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.Panels.size(), 2);
    // Two panels but one picture: an item without an icon adds nothing to the list. A panel's text
    // names its picture by position, "idx:0" for the first. ImageResource answers other names, and
    // positions outside the list such as 1 or -1 here, with an image of one pixel.
    ASSERT_EQ(form.Images.size(), 1);
    EXPECT_EQ(form.Images[0].size(), QSize(15, 9));
    EXPECT_TRUE(form.Panels[0].body->text().contains(QStringLiteral("idx:0")));
    EXPECT_FALSE(form.Panels[0].body->text().contains(QStringLiteral("data:")));
    EXPECT_FALSE(form.Panels[1].body->text().contains(QStringLiteral("<img")));
    // In this format the pixels are opaque, so they can be compared directly with qRgb().
    const QImage shot = form.Panels[0].body->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) red += shot.pixel(x, y) == qRgb(255, 0, 0);
    // The icon has 15 x 9 = 135 red pixels. A screen with a higher pixel ratio draws more of them,
    // which passes as well.
    EXPECT_GE(red, 15 * 9) << "the picture is drawn";
    if (const QString shots = qEnvironmentVariable("ZOLT_SHOT_DIR"); !shots.isEmpty())
        form.grab().save(shots + QStringLiteral("/updates-pictures.png"));
    // No other name reaches a file.
    for (const char *name : {"/etc/passwd", "file:///dev/zero", "idx:1", "idx:-1"})
        EXPECT_EQ(form.ImageResource(QUrl(QString::fromLatin1(name))).value<QImage>().size(), QSize(1, 1)) << name;
}
