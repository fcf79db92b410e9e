/*
 * Reads a signed-update feed over HTTP, keeps the items newer than what is installed, and
 * downloads, checks and installs one on request. Both the feed and the files travel through
 * TTransfer, which reports its end from the event loop. A feed ends in finishFetch, which parses
 * it into DownloadableItems, sets the two flags and calls the waiters. A download goes to a
 * temporary file whose length and signature must match before it is copied into place or started.
 * One feed read and one download can run at a time, tracked by g_fetch and g_downloading on the
 * user-interface thread.
 */
#include "shell/Updater.h"

#include "controls/ConfirmForm.h"
#include "model/Language.h"
#include "platform/DownloadSignature.h"
#include "platform/FileInstall.h"
#include "platform/InstallRecord.h"
#include "platform/TempFiles.h"
#include "shell/Install.h"
#include "shell/PluginLib.h"
#include "shell/SetupForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <pugixml.hpp>

#include <array>
#include <optional>

// Replaced as a whole once a new feed has parsed. A failed check leaves the former list and
// UpdateInfoLoaded as they were, so both flags can be true together.
TDownloadableList DownloadableItems;
bool UpdateInfoLoaded = false;
bool UpdateInfoFailed = false;

namespace
{

// Caps the feed twice: TTransfer stops reading beyond it, and ParseFeed refuses a longer buffer
// whoever hands it in.
constexpr qint64 kMaxFeedBytes = 1024 * 1024;
constexpr int kMaxFeedItems = 1000;
// 1073741824 bytes, below the qint32 limit of 2147483647, so ParseFeed can narrow an accepted
// length without overflow.
constexpr qint64 kMaxDownloadBytes = qint64(1) << 30;
constexpr int kMaxRedirects = 5;

// Text that is not a number counts as 0 and so does an empty part; blanks around the digits are
// allowed.
int partNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QNetworkAccessManager *network()
{
    // The manager belongs to qApp and is deleted with it. The QPointer then turns null, so a later
    // call creates a new one instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) manager = new QNetworkAccessManager(qApp);
    return manager;
}

// One GET with redirects checked by hand, a size cap and an inactivity timeout.
// The body goes to sink, or is kept when there is none.
class TTransfer : public QObject
{
public:
    // The sink is borrowed: it must be open for writing and stay alive until the transfer has
    // ended. For a download maxBytes is the announced length, so one byte more already ends it.
    TTransfer(const QUrl &url, qint64 maxBytes, QIODevice *sink, std::function<void(qint64)> progress)
        : m_url(url), m_maxBytes(maxBytes), m_sink(sink), m_progress(std::move(progress))
    {
    }

    // Called once per transfer, after success and failure alike; ok, error, body and received are
    // final by then.
    std::function<void()> onDone;
    bool ok = false;
    QString error;
    QByteArray body;
    qint64 received = 0;

    // Also the entry for each redirect hop, so every new address passes UpdateUrlAllowed again
    // before a request goes out.
    void start()
    {
        if (!UpdateUrlAllowed(m_url)) return fail(QStringLiteral("Address refused: ") + m_url.toDisplayString());
        QNetworkRequest request(m_url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(UpdaterConfig().timeoutMs);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Zolt"));
        m_reply = network()->get(request);
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { readSome(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { finished(); });
    }

    // Stops the transfer as the user asked; ends like a failure.
    void cancel()
    {
        if (m_ended) return;
        cancelled = true;
        fail(QStringLiteral("Cancelled"));
    }
    bool cancelled = false;

    // The pointer is cleared and the signals disconnected first, because QNetworkReply::abort()
    // emits finished() at once and would re-enter this object. deleteLater is needed as this often
    // runs inside a signal of that same reply.
    void abort()
    {
        if (m_reply) {
            QNetworkReply *r = m_reply;
            m_reply = nullptr;
            r->disconnect(this);
            r->abort();
            r->deleteLater();
        }
    }

    ~TTransfer() override { abort(); }

private:
    // Needs a reply. Gives 0 while no status has arrived.
    int status() const { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    // Runs on each readyRead and once more from finished() for the rest. It may end the transfer,
    // after which m_reply is null, so callers must look at m_ended before touching the reply.
    void readSome()
    {
        if (!m_reply || m_ended) return;
        if (status() / 100 == 3) return; // the body of a redirect is not the file
        const QByteArray chunk = m_reply->readAll();
        received += chunk.size();
        // Checked before the chunk is stored, so neither the sink nor body ever holds more than
        // m_maxBytes.
        if (received > m_maxBytes) return fail(QStringLiteral("The answer is larger than announced"));
        if (m_sink) {
            if (m_sink->write(chunk) != chunk.size()) return fail(QStringLiteral("Cannot write the download"));
        } else {
            body += chunk;
        }
        if (m_progress) m_progress(received);
    }

    void finished()
    {
        if (!m_reply || m_ended) return;
        // Read up front, since abort() and a failing readSome() clear the reply that status()
        // looks into.
        const int code = status();
        if (m_reply->error() == QNetworkReply::NoError && code / 100 == 3) {
            // The target may be relative, so it is resolved against the address of the current
            // hop, not the first one.
            const QUrl next =
                m_url.resolved(m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
            // The old reply must go before start() overwrites m_reply, or its signals would still
            // reach this object.
            abort();
            // Counts over the whole chain: five redirects are followed, the sixth ends the
            // transfer.
            if (++m_redirects > kMaxRedirects) return fail(QStringLiteral("Too many redirects"));
            // A redirect may not lead to a less safe scheme.
            if (m_url.scheme() == u"https" && next.scheme() != u"https")
                return fail(QStringLiteral("Redirect refused: ") + next.toDisplayString());
            m_url = next;
            return start();
        }
        readSome();
        if (m_ended) return;
        // A transfer timeout shows up as OperationCanceledError. The user's own cancel does not
        // come through here, because abort() has disconnected the reply by then.
        if (m_reply->error() != QNetworkReply::NoError) {
            const QString why = m_reply->error() == QNetworkReply::OperationCanceledError
                                    ? QStringLiteral("The server did not answer in time")
                                    : m_reply->errorString();
            return fail(why);
        }
        // Any other code, such as 204 or 206, is a failure even when the network reports no error.
        if (code != 200) return fail(QStringLiteral("The server answered %1").arg(code));
        ok = true;
        end();
    }

    // The first reason wins: once the transfer has ended, a later failure changes neither error
    // nor ok.
    void fail(const QString &why)
    {
        if (m_ended) return;
        error = why;
        ok = false;
        end();
    }

    // onDone is queued, not called directly. start() can fail at once on a refused address, before
    // the caller has entered its event loop; a direct call would quit a loop not yet running, and
    // exec() would then wait for ever. With this as the timer's context, a destroyed transfer
    // drops the call.
    void end()
    {
        m_ended = true;
        abort();
        if (onDone) QTimer::singleShot(0, this, [this] {
                if (onDone) onDone();
            });
    }

    QUrl m_url;
    qint64 m_maxBytes;
    QIODevice *m_sink;
    std::function<void(qint64)> m_progress;
    // Null whenever no request is under way.
    QNetworkReply *m_reply = nullptr;
    int m_redirects = 0;
    bool m_ended = false;
};

// While a download runs on the user-interface thread the windows go on
// painting, but take no input: only the cancel button (and Escape or the close
// box of its window, which stand for it) gets through.
class TDownloadInputGuard : public QObject
{
public:
    // Filters the events of the whole application while it exists, so its lifetime is the time the
    // input is blocked. With a null cancel button all the input listed below is swallowed.
    explicit TDownloadInputGuard(QAbstractButton *cancel) : m_cancel(cancel) { qApp->installEventFilter(this); }
    ~TDownloadInputGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // No shortcut fires: the key goes to the focused widget as a plain key
        // press (and is dropped there), and a shortcut event, which may be
        // meant for an action rather than a widget, is dropped too.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::Shortcut) return true;
        // Window-system objects pass input on to their widgets, which are
        // checked one by one.
        if (!watched->isWidgetType()) return false;
        auto *widget = static_cast<QWidget *>(watched);
        const bool cancelWindow = m_cancel && widget->window() == m_cancel->window();
        switch (event->type()) {
        // No window closes during a download. For the cancel button's window the close box counts
        // as a click on Cancel; ignoring the event keeps the window open, as the running download
        // still uses its widgets.
        case QEvent::Close:
            if (!widget->isWindow()) return false;
            if (cancelWindow && m_cancel->isEnabled()) m_cancel->click();
            event->ignore();
            return true;
        case QEvent::KeyPress:
            // Escape works wherever the focus is in the cancel button's window. Other keys fall
            // through and reach only the button itself.
            if (cancelWindow && m_cancel->isEnabled() && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                m_cancel->click();
                return true;
            }
            [[fallthrough]];
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::Drop:
            // True swallows the event. Only the button and its child widgets receive input; paint,
            // timer and other events take the default branch and pass.
            return !(m_cancel && (widget == m_cancel || m_cancel->isAncestorOf(widget)));
        default: return false;
        }
    }

private:
    QPointer<QAbstractButton> m_cancel;
};

// Non-null exactly while a feed is being read; startFetch and UpdateCheckRunning rely on that.
std::unique_ptr<TTransfer> g_fetch;
// Callbacks for the feed read now under way, each called once and then dropped.
std::vector<std::function<void()>> g_fetchWaiters;
bool g_downloading = false;

// Moves the transfer out of g_fetch first, so a waiter already sees the check as finished and may
// start another.
void finishFetch()
{
    std::unique_ptr<TTransfer> t = std::move(g_fetch);
    if (t->ok) {
        // Parsed into a list of its own, as ParseFeed clears its target; a broken feed thus leaves
        // DownloadableItems untouched.
        TDownloadableList list;
        if (ParseFeed(t->body, list)) {
            DownloadableItems = std::move(list);
            UpdateInfoLoaded = true;
            UpdateInfoFailed = false;
        } else {
            UpdateInfoFailed = true;
        }
    } else {
        qInfo().noquote() << "Zolt!: update feed not read:" << t->error;
        UpdateInfoFailed = true;
    }
    t->onDone = nullptr;
    // This runs inside the transfer's own callback, so the object may only be deleted later, from
    // the event loop.
    t.release()->deleteLater();
    // The list is taken over before the calls: a waiter that starts a new check adds to
    // g_fetchWaiters, which must not change under the loop.
    const auto waiters = std::move(g_fetchWaiters);
    g_fetchWaiters.clear();
    for (const auto &w : waiters)
        if (w) w();
}

// True means a feed read is under way, new or already running, and a waiter added right after the
// call will be called: even an immediate failure is reported only from the event loop.
bool startFetch(const QString &langcode, const QString &product, const QString &version)
{
    if (g_fetch) return true;
    if (!UpdaterConfigured()) return false;
    g_fetch = std::make_unique<TTransfer>(FeedUrl(langcode, product, version), kMaxFeedBytes, nullptr, nullptr);
    g_fetch->onDone = finishFetch;
    g_fetch->start();
    return true;
}

// The first folder that holds the file wins. Empty folder names are skipped, since QDir takes an
// empty path as the current directory.
bool fileIn(const QStringList &folders, const QString &name, QString *path)
{
    for (const QString &f : folders) {
        if (f.isEmpty()) continue;
        const QString p = QDir(f).filePath(name);
        if (QFileInfo(p).isFile()) {
            if (path) *path = p;
            return true;
        }
    }
    return false;
}

// The download folder comes first, so a downloaded language file hides one of the same name in the
// program folder.
QStringList itemFolders()
{
    return {UpdaterConfig().downloadFolder, UpdaterConfig().programFolder};
}

// A file without a readable version still counts as existing; its version text then compares as
// 0.0.0.0.
QString installedLanguageVersion(const QString &name, bool *exists)
{
    QString path;
    *exists = fileIn(itemFolders(), name, &path);
    if (!*exists) return {};
    TLanguageFileHeader header;
    ReadLanguageFileHeader(path, header);
    return header.version;
}

using TVersionParts = std::array<int, 4>;

// std::array compares from the first number on, as numbers and not as text: 2.10 is newer than
// 2.9.
TVersionParts versionParts(const QString &text)
{
    TDownloadableItem v;
    v.SetVersion(text);
    return {v.MajorVersion, v.MinorVersion, v.SubMinorVersion, v.SubMinor2Version};
}

TVersionParts versionParts(const TDownloadableItem &item)
{
    return {item.MajorVersion, item.MinorVersion, item.SubMinorVersion, item.SubMinor2Version};
}

// A manual's language and version from its file name: zolt-en-2-3.pdf is the
// English manual of version 2.3. False for names of another form.
bool manualNameParts(const QString &fileName, QString *language, TVersionParts *version)
{
    static const QRegularExpression form(QStringLiteral("^zolt-([A-Za-z_]+)-(\\d+(?:-\\d+){0,3})\\.pdf$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(fileName);
    // The outputs are written only on a match. The language is put in lower case so that EN and en
    // compare equal, and "2-3" becomes "2.3" for versionParts.
    if (!m.hasMatch()) return false;
    *language = m.captured(1).toLower();
    *version = versionParts(m.captured(2).replace(u'-', u'.'));
    return true;
}

// The newest installed manual in the item's language, when its file names say.
std::optional<TVersionParts> installedManualVersion(const QString &fileName)
{
    QString language;
    TVersionParts version;
    // A name of another form gives no version, which leaves the exact file name as the only test
    // in IsAlreadyInstalled.
    if (!manualNameParts(fileName, &language, &version)) return std::nullopt;
    std::optional<TVersionParts> newest;
    for (const QString &folder : itemFolders()) {
        if (folder.isEmpty()) continue;
        for (const QString &name : QDir(folder).entryList({QStringLiteral("zolt-*.pdf")}, QDir::Files)) {
            QString l;
            TVersionParts v;
            if (manualNameParts(name, &l, &v) && l == language && (!newest || *newest < v)) newest = v;
        }
    }
    return newest;
}

// Compares plug-in versions number by number: -1, 0, 1.
int compareVersions(const TZoltPlugin &p, const TDownloadableItem &item)
{
    const int a[3] = {p.MajorVersion(), p.MinorVersion(), p.SubMinorVersion()};
    const int b[3] = {item.MajorVersion, item.MinorVersion, item.SubMinorVersion};
    for (int i = 0; i < 3; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Compares the bare file name without its folder. Null when nothing by that name is loaded or
// there is no plug-in list.
TZoltPlugin *loadedPlugin(const QString &fileName)
{
    const TPlugIns *plugins = TPlugIns::Current();
    if (!plugins) return nullptr;
    for (int i = 0; i < plugins->Count(); ++i)
        if (QFileInfo(plugins->GetPlugin(i)->DLLname()).fileName() == fileName) return plugins->GetPlugin(i);
    return nullptr;
}

// Returns false in every case, so a caller can report and give up in one statement.
bool report(const QString &why)
{
    qWarning().noquote() << "Zolt!: update failed:" << why;
    UpdaterMessage()(QStringLiteral("Update failed") + u'\n' + why, QStringLiteral("Zolt!"));
    return false;
}

} // namespace

// ------------------------------------------------------------------ items

QString TDownloadableItem::Version() const
{
    QString v = QString::number(MajorVersion) + u'.' + QString::number(MinorVersion);
    if (SubMinorVersion != 0 || SubMinor2Version != 0) v += u'.' + QString::number(SubMinorVersion);
    if (SubMinor2Version != 0) v += u'.' + QString::number(SubMinor2Version);
    return v;
}

// Takes up to four parts split at dots; missing ones are 0. A part with "beta" ends the reading
// and puts its number in the fourth place: "2.3.beta4" becomes 2, 3, 0, 4.
void TDownloadableItem::SetVersion(const QString &text)
{
    int numbers[4] = {0, 0, 0, 0};
    const QStringList parts = text.split(u'.');
    for (int i = 0; i < parts.size() && i < 4; ++i) {
        const QString &part = parts[i];
        const qsizetype beta = part.indexOf(QStringLiteral("beta"));
        if (beta >= 0) {
            numbers[i] = 0;
            numbers[3] = partNumber(part.mid(beta + 4));
            break;
        }
        numbers[i] = partNumber(part);
    }
    MajorVersion = numbers[0];
    MinorVersion = numbers[1];
    SubMinorVersion = numbers[2];
    SubMinor2Version = numbers[3];
}

bool TDownloadableItem::IsValid() const
{
    // A length of 0 also stands for one that ParseFeed could not read or found out of range.
    return !category.isEmpty() && !title.isEmpty() && !enclosure_url.isEmpty() && enclosure_length != 0;
}

bool TDownloadableItem::IsAlreadyInstalled()
{
    // Sets filename as a side effect, from the same rule that later names the installed file.
    filename = DownloadFileName(category, enclosure_url);
    // What is offered must be newer than what runs or is installed: a feed or a
    // download replayed from an older release is signed too.
    if (category == u"update" || category == u"upgrade")
        return versionParts(*this) <= versionParts(ProgramVersion);
    if (category == u"manual") {
        // The same file name is enough, whatever version the feed states. Otherwise the newest
        // manual of that language decides: with 2.3 installed, an item of version 2.2 is not
        // offered.
        if (fileIn(itemFolders(), filename, nullptr)) return true;
        const std::optional<TVersionParts> installed = installedManualVersion(filename);
        return installed && versionParts(*this) <= *installed;
    }
    if (category == u"language") {
        bool exists = false;
        const QString v = installedLanguageVersion(filename, &exists);
        return exists && versionParts(*this) <= versionParts(v);
    }
    if (category == u"plugin") {
        const TZoltPlugin *p = loadedPlugin(filename);
        return p && compareVersions(*p, *this) >= 0;
    }
    return false;
}

// Tells a newer version of something present from something new: only a language file or plug-in
// that exists in an older version gives true.
bool TDownloadableItem::IsUpdate()
{
    filename = DownloadFileName(category, enclosure_url);
    if (category == u"language") {
        bool exists = false;
        const QString v = installedLanguageVersion(filename, &exists);
        return exists && versionParts(v) < versionParts(*this);
    }
    if (category == u"plugin") {
        const TZoltPlugin *p = loadedPlugin(filename);
        return p && compareVersions(*p, *this) < 0;
    }
    return false;
}

QImage TDownloadableItem::GetIconBitmap() const
{
    return MakeFlagBitmap(icon);
}

// Gives the first match in feed order, or null. The pointer stays owned by the list and is no
// longer valid once the item is removed.
TDownloadableItem *TDownloadableList::FindByCategory(const QString &category) const
{
    for (const auto &i : FItems)
        if (i->category == category) return i.get();
    return nullptr;
}

// Finds the item by its address, not its content. Erasing invalidates the iterator, hence the
// return at once; an item not in the list is ignored.
void TDownloadableList::Remove(TDownloadableItem *item)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == item) {
            FItems.erase(it);
            return;
        }
}

// ------------------------------------------------------------------ checks

bool UpdaterConfigured()
{
    // Without a public key no download could be verified, so a feed address alone does not switch
    // the updater on.
    return !UpdaterConfig().baseUrl.isEmpty() && !UpdaterConfig().publicKey.isEmpty();
}

// Plain http is accepted for the local machine only; every other host needs https.
bool UpdateUrlAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == u"https") return true;
    if (url.scheme() != u"http") return false;
    const QString host = url.host().toLower();
    return host == u"127.0.0.1" || host == u"::1" || host == u"localhost";
}

// An unknown category gives an empty text, which makes DownloadFileName refuse the item.
QString CategoryExtension(const QString &category)
{
    if (category == u"manual") return QStringLiteral(".pdf");
    if (category == u"language") return QStringLiteral(".lng");
    if (category == u"plugin") return QStringLiteral(".so");
    if (category == u"update" || category == u"upgrade") return QStringLiteral(".run");
    return {};
}

// Gives the name a download is stored under, or an empty text for a refusal.
// "/files/zolt-en-2-3.pdf" passes as a manual but not as a language file, whose extension must be
// .lng.
QString DownloadFileName(const QString &category, const QString &url)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
    const QString ext = CategoryExtension(category);
    if (ext.isEmpty()) return {};
    // Decoded before the last slash is looked for, so an encoded slash separates too and cannot
    // end up in the name.
    const QString path = QUrl(url).path(QUrl::FullyDecoded);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (!valid.match(name).hasMatch() || !name.endsWith(ext, Qt::CaseInsensitive) || name.size() == ext.size())
        return {};
    if (name.contains(QStringLiteral(".."))) return {};
    return name;
}

// False only for a buffer that is too long or not XML; the list is then untouched. Another root
// element than rss gives true with an empty list, and unsuitable items are skipped one by one.
bool ParseFeed(const QByteArray &xml, TDownloadableList &list)
{
    if (xml.size() > kMaxFeedBytes) return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default, pugi::encoding_utf8)) return false;
    list.Clear();
    const pugi::xml_node root = doc.document_element();
    if (QLatin1String(root.name()) != QLatin1String("rss")) return true;
    int count = 0;
    for (pugi::xml_node channel : root.children("channel")) {
        for (pugi::xml_node node : channel.children("item")) {
            // Counts skipped items too. Beyond the limit the items gathered so far are kept.
            if (++count > kMaxFeedItems) return true;
            auto item = std::make_unique<TDownloadableItem>();
            for (pugi::xml_node c : node.children()) {
                if (c.type() != pugi::node_element) continue;
                QString name = QString::fromUtf8(c.name());
                if (name.startsWith(QStringLiteral("updateinfo:"))) name = name.mid(11);
                const QString text = QString::fromUtf8(c.child_value());
                if (name == u"title") item->title = text;
                else if (name == u"description") item->description = text;
                else if (name == u"category") item->category = text;
                else if (name == u"link") item->link = text;
                else if (name == u"author") item->author = text;
                else if (name == u"icon") item->icon = text;
                else if (name == u"version") {
                    // Kept beside the parsed numbers because the signature covers this text, not
                    // the one Version() would rebuild.
                    item->versionText = text.trimmed();
                    item->SetVersion(text);
                }
                else if (name == u"language") item->language = text;
                else if (name == u"signature") item->signature = text.trimmed();
                else if (name == u"enclosure") {
                    item->enclosure_url = QString::fromUtf8(c.attribute("url").value());
                    bool ok = false;
                    const qint64 length = QString::fromUtf8(c.attribute("length").value()).trimmed().toLongLong(&ok);
                    item->enclosure_length = ok && length > 0 && length <= kMaxDownloadBytes ? qint32(length) : 0;
                }
            }
            if (!item->IsValid()) continue;
            if (DownloadFileName(item->category, item->enclosure_url).isEmpty()) {
                qInfo().noquote() << "Zolt!: feed item skipped, its file name is not allowed:" << item->enclosure_url;
                continue;
            }
            // Needs the version and category, so it can only run after all child elements are
            // read; their order in the feed is free.
            if (item->IsAlreadyInstalled()) {
                qInfo().noquote() << "Zolt!: feed item not offered, it is not newer than what is installed:"
                                  << item->category << item->filename << item->versionText;
                continue;
            }
            list.Add(std::move(item));
        }
    }
    return true;
}

QUrl FeedUrl(const QString &langcode, const QString &product, const QString &version)
{
    QString base = UpdaterConfig().baseUrl;
    if (!base.endsWith(u'/')) base += u'/';
    // There are two feeds: "de" gets the German one, any other language code the English one.
    QUrl url(base + (langcode == u"de" ? QStringLiteral("de") : QStringLiteral("en")) + QStringLiteral("/updateinfo"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("product"), product);
    q.addQueryItem(QStringLiteral("version"), version);
    q.addQueryItem(QStringLiteral("format"), QStringLiteral("xml"));
    url.setQuery(q);
    return url;
}

// ------------------------------------------------------------------ fetching

void StartUpdateCheck(const QString &langcode, const QString &product, const QString &version,
                      const std::function<void()> &notify)
{
    // The notify of a dropped request is never called, nor is it when the updater is not
    // configured.
    if (g_fetch) return; // one at a time: a second request is dropped
    if (!startFetch(langcode, product, version)) return;
    g_fetchWaiters.push_back(notify);
}

// Blocks until the feed has been read or has failed. Unlike StartUpdateCheck it joins a read
// already running instead of giving up.
void FetchUpdateInfoNow(const QString &langcode, const QString &product, const QString &version)
{
    if (!startFetch(langcode, product, version)) return;
    QEventLoop loop;
    bool done = false;
    g_fetchWaiters.push_back([&] {
        done = true;
        loop.quit();
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // User input is held back while waiting, but network and timer events go on, without which the
    // transfer could not end.
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
}

bool UpdateCheckRunning()
{
    return bool(g_fetch);
}

bool DownloadRunning()
{
    return g_downloading;
}

// Returned by reference, so a caller can replace the message box with a function of its own.
std::function<void(const QString &, const QString &)> &UpdaterMessage()
{
    static std::function<void(const QString &, const QString &)> message = [](const QString &text,
                                                                               const QString &caption) {
        AppMessageBox(text, caption, QMessageBox::Ok, QMessageBox::Warning);
    };
    return message;
}

// ------------------------------------------------------------------ downloading

bool DownloadAndInstallItem(TDownloadableItem &item, QProgressBar *bar, QAbstractButton *cancel)
{
    if (g_downloading) return false; // a click while a download runs
    if (!UpdaterConfigured()) return report(GetText(36743));
    const QString name = DownloadFileName(item.category, item.enclosure_url);
    if (name.isEmpty()) return report(QStringLiteral("File name refused: ") + item.enclosure_url);
    if (item.enclosure_length <= 0) return report(QStringLiteral("No file length announced"));
    const QUrl url(item.enclosure_url);
    if (!UpdateUrlAllowed(url)) return report(QStringLiteral("Address refused: ") + item.enclosure_url);
    // The version is part of what is signed: an older item stays older.
    if (item.IsAlreadyInstalled())
        return report(QStringLiteral("Not newer than what is installed: ") + name + u' ' + item.versionText);
    item.filename = name;

    // Resets the flag on every way out, including the many early returns below.
    struct Guard {
        Guard() { g_downloading = true; }
        ~Guard() { g_downloading = false; }
    } guard;

    QString temp;
    try {
        temp = zolt::createTempFile(QStringLiteral("download-"));
    } catch (const std::exception &e) {
        return report(QString::fromUtf8(e.what()));
    }
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QFile::remove(temp);
        return report(QStringLiteral("Cannot write ") + temp);
    }
    if (bar) {
        // The bar counts in units of 1024 bytes to stay in small numbers: 5000 bytes give a
        // maximum of 4. At least 1 is used, as Qt shows a range of 0 to 0 as a busy indicator.
        bar->setRange(0, std::max(1, item.enclosure_length / 1024));
        bar->setValue(0);
        bar->show();
    }
    // Events are handled during the download, so the bar may be deleted meanwhile; the pointer
    // then turns null.
    const QPointer<QProgressBar> stepBar(bar);
    TTransfer transfer(url, item.enclosure_length, &file, [stepBar](qint64 received) {
        // Each step repaints the bar at once; the loop below handles the
        // other windows' messages between steps.
        if (QProgressBar *bar = stepBar.data(); bar && bar->value() != int(received / 1024)) {
            bar->setValue(int(received / 1024));
            bar->repaint();
        }
    });
    QEventLoop loop;
    transfer.onDone = [&loop] { loop.quit(); };
    bool cancelled = false;
    QMetaObject::Connection cancelConnection;
    if (cancel)
        cancelConnection = QObject::connect(cancel, &QAbstractButton::clicked, &transfer, [&] {
            // Kept apart from the transfer's own flag: once the transfer has ended, cancel() does
            // nothing, but a click during the digest must still stop the installation.
            cancelled = true;
            transfer.cancel();
        });
    struct WaitCursor {
        WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    };
    // Held in an optional so that fail can lift it before a message box opens. On success it stays
    // until the function returns, covering the installation too.
    std::optional<TDownloadInputGuard> inputGuard(std::in_place, cancel);
    std::optional<WaitCursor> waitCursor(std::in_place);
    transfer.start();
    loop.exec();
    // Writes out what QFile still buffers, so that the digest below reads the complete file.
    file.close();
    if (stepBar) {
        stepBar->setValue(stepBar->maximum());
        stepBar->hide();
    }
    // The common way out after the transfer: removes the temporary file and reports why. If the
    // user cancelled, the reason is ignored and no message appears.
    auto fail = [&](const QString &why) {
        // The message must be answerable.
        inputGuard.reset();
        waitCursor.reset();
        QFile::remove(temp);
        if (cancelled) {
            qInfo().noquote() << "Zolt!: download of" << name << "cancelled";
            return false;
        }
        return report(why);
    };
    if (!transfer.ok) return fail(transfer.error);
    // More bytes than announced have already failed in readSome, so only a short file is caught
    // here.
    if (transfer.received != item.enclosure_length)
        return fail(QStringLiteral("The download is shorter than announced"));

    // The check reads the private file that is then used; nobody else can
    // reach the private temporary folder in between. A large file takes a
    // while: the windows go on painting, and Cancel still counts.
    const QByteArray digest =
        zolt::signature::blake2bFile(temp, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
    if (cancelled) return fail({});
    // From here on the file is put into place as a whole.
    QObject::disconnect(cancelConnection);
    // Binds the content to its description: category, name, version text and length go in with the
    // digest, so a genuine file listed under another version does not verify.
    const QByteArray message =
        zolt::signature::downloadMessage(item.category, name, item.versionText, item.enclosure_length, digest);
    if (digest.isEmpty() || !zolt::signature::verify(message, item.signature.toLatin1(), UpdaterConfig().publicKey))
        return fail(QStringLiteral("The signature of ") + name + QStringLiteral(" is not valid"));

    QString why;
    if (item.category == u"manual" || item.category == u"language" || item.category == u"plugin") {
        const QString folder = item.category == u"plugin" ? UpdaterConfig().downloadFolder + QStringLiteral("/plugins")
                                                          : UpdaterConfig().downloadFolder;
        if (!QDir().mkpath(folder)) return fail(QStringLiteral("Cannot create ") + folder);
        const QString target = folder + u'/' + name;
        // Only plug-ins are unloaded, as the target may be a library in use. They are loaded again
        // before the result is looked at, so a failed copy does not leave the program without
        // them.
        TPlugIns *plugins = item.category == u"plugin" ? TPlugIns::Current() : nullptr;
        if (plugins) plugins->Unload();
        const bool copied = zolt::installFileCopy(temp, target, false, &why);
        if (plugins) plugins->ReLoad();
        if (!copied) return fail(why);
        QFile::remove(temp);
        // The file is in place by now, so a failed manifest entry is only logged and the item
        // still counts as installed.
        if (!zolt::install::appendToManifest(target, &why)) qWarning().noquote() << "Zolt!:" << why;
        return true;
    }
    if (item.category == u"update" || item.category == u"upgrade") {
        if (!QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return fail(QStringLiteral("Cannot make ") + temp + QStringLiteral(" executable"));
        // The downloaded file itself is started with -install, in its own folder. It is not
        // removed on success because the started program runs from it.
        if (!ProgramStarter()(temp, {QStringLiteral("-install")}, QFileInfo(temp).absolutePath()))
            return fail(QStringLiteral("Cannot start ") + temp);
        return true;
    }
    return fail(QStringLiteral("Unknown category ") + item.category);
}
