/*
 * Shows the map page from the resources in a browser view and limits its requests to qrc, data and
 * one tile origin. MapTileOrigin derives that origin from the tile template; the request filter
 * compares requests with it, and LoadMapPage writes it into the page's policy. After construction
 * the caller runs LoadMapPage; the setters and PositionAt then reach the page by script, while the
 * page calls back through the bridge on a web channel. Drags over the view or its child widgets
 * end in handleDrag, which asks the callbacks set from outside.
 */
#include "records/MapPage.h"

#include "platform/BrowserSandbox.h"
#include "records/MapBridge.h"

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <algorithm>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcMapPage)

// The page's resource lives in this static library: registered before its first use.
static void initWebMapResource()
{
    // The macro declares a function of the global namespace, so this wrapper has to stay outside
    // any namespace or the link fails.
    Q_INIT_RESOURCE(webmap);
}

// Has to pass MapTileOrigin itself: when the view falls back to it, the resulting origin is not
// checked again.
const char *const DefaultMapTileTemplate = "https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png";

namespace
{
const char *const kPageUrl = "qrc:/map/web/map.html";

// A number as script text: finite, "." as the decimal separator.
QString jsNumber(double v)
{
    // NaN and infinities become 0, because their text form is no number in script. Very small
    // values come out like 1e-05, which script reads as well.
    return QString::number(std::isfinite(v) ? v : 0.0, 'g', 15);
}

class TMapRequestFilter : public QWebEngineUrlRequestInterceptor
{
public:
    // The origin is copied here and has no setter, so another tile template needs a new view.
    TMapRequestFilter(const QString &origin, QObject *parent) : QWebEngineUrlRequestInterceptor(parent), FOrigin(origin) {}
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (MapRequestAllowed(info.requestUrl(), FOrigin)) return;
        qCWarning(lcMapPage) << "map page request blocked:" << info.requestUrl().toDisplayString().left(200);
        info.block(true);
    }

private:
    QString FOrigin;
};
} // namespace

QString MapTileOrigin(const QString &tileTemplate)
{
    if (tileTemplate.size() > 2000) return {};
    for (const char *part : {"{z}", "{x}", "{y}"})
        if (!tileTemplate.contains(QLatin1String(part))) return {};
    // Placeholders out of the way of the URL parser; a subdomain placeholder
    // stands for one label of letters and digits.
    QString probe = tileTemplate;
    // The filler must be lower case and without dots: QUrl lowers the host, and the search below
    // looks for exactly these five characters.
    probe.replace(QLatin1String("{s}"), QLatin1String("zsubz"));
    for (const char *part : {"{z}", "{x}", "{y}", "{r}"}) probe.replace(QLatin1String(part), QLatin1String("0"));
    const QUrl url(probe, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || !url.userInfo().isEmpty()) return {};
    QString host = url.host(QUrl::FullyEncoded);
    // LoadMapPage pastes the origin into the policy text, so nothing that could end or extend an
    // entry there, such as a space or a semicolon, may get through. A numeric IPv6 host is refused
    // too, because of its colons.
    static const QRegularExpression hostChars(QStringLiteral("^[a-z0-9.-]+$"));
    if (host.isEmpty() || !hostChars.match(host).hasMatch()) return {};
    const qsizetype sub = host.indexOf(QLatin1String("zsubz"));
    // The size test comes before at(5) and keeps it in range; 7 is "zsubz." plus one character. A
    // host like "x-{s}.example.org" fails because the filler is found at 2.
    if (sub >= 0) {
        // Only a whole first label: "{s}.tile.example.org".
        if (sub != 0 || host.size() < 7 || host.at(5) != u'.' || host.indexOf(QLatin1String("zsubz"), 5) >= 0) return {};
        host = QLatin1String("*") + host.mid(5);
    }
    QString origin = scheme + QLatin1String("://") + host;
    // port() is -1 when the address names none, so the origin then has no port part.
    if (url.port() > 0) origin += u':' + QString::number(url.port());
    return origin;
}

// Works on text: the request's origin must equal tileOrigin or fit its wildcard form. With an
// empty tileOrigin no http or https request passes, but qrc and data still do.
bool MapRequestAllowed(const QUrl &url, const QString &tileOrigin)
{
    const QString scheme = url.scheme();
    if (scheme == u"qrc" || scheme == u"data") return true;
    if (scheme != u"http" && scheme != u"https") return false;
    if (tileOrigin.isEmpty()) return false;
    // Built in the same way as in MapTileOrigin, fully encoded host and optional port; the two
    // must change together or the comparison fails.
    QString origin = scheme + QLatin1String("://") + url.host(QUrl::FullyEncoded);
    if (url.port() > 0) origin += u':' + QString::number(url.port());
    if (origin == tileOrigin) return true;
    // "https://*.host": one label of letters, digits and hyphens before host.
    const qsizetype star = tileOrigin.indexOf(QLatin1String("://*."));
    if (star < 0) return false;
    const QString prefix = tileOrigin.left(star + 3), rest = tileOrigin.mid(star + 4);
    if (!origin.startsWith(prefix) || !origin.endsWith(rest)) return false;
    const QString label = origin.mid(prefix.size(), origin.size() - prefix.size() - rest.size());
    // No dot is allowed, which limits the wildcard to a single label: "a.tile.example.org" passes,
    // "a.b.tile.example.org" does not. An empty label fails as well.
    static const QRegularExpression labelChars(QStringLiteral("^[a-z0-9-]+$"));
    return labelChars.match(label).hasMatch();
}

// ------------------------------------------------------------------ the page

TMapWebPage::TMapWebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

bool TMapWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The first request is the program's own page load and is let through whatever its address is.
    // The flag also opens the way for script calls, through FirstLoadDone.
    if (!FFirstLoad) {
        FFirstLoad = true;
        return true;
    }
    const QString scheme = url.scheme();
    qCInfo(lcMapPage) << "map page navigation refused:" << url.toDisplayString().left(200);
    // Links the user clicked (the attribution) may go to the browser; the
    // question waits for the event loop, one at a time.
    if (type == NavigationTypeLinkClicked && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
        !FAsking && AskAndOpen) {
        // Set before the timer starts and cleared after AskAndOpen returns, so clicks made while
        // the question is open are refused without a second one. With this as the context, the
        // timer does nothing once the page is gone.
        FAsking = true;
        QTimer::singleShot(0, this, [this, url] {
            AskAndOpen(url);
            FAsking = false;
        });
    }
    Q_UNUSED(isMainFrame);
    return false;
}

QWebEnginePage *TMapWebPage::createWindow(WebWindowType)
{
    // Without a page to show it in, a link or script that wants a new window gets none.
    return nullptr;
}

void TMapWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                           const QString &sourceID)
{
    // Lower levels are dropped, and texts from the page are cut so that it cannot flood the log
    // with one message.
    if (level == ErrorMessageLevel)
        qCWarning(lcMapPage).noquote() << "map page:" << message.left(500) << sourceID.left(200) << lineNumber;
}

// ------------------------------------------------------------------ the view

TMapWebView::TMapWebView(IMapPageHost *host, const QString &tileTemplate, QWidget *parent) : QWebEngineView(parent)
{
    FTiles = tileTemplate;
    // FTiles and FOrigin belong together: the page loads from the one and the filter checks
    // against the other, so the fallback replaces both. An empty setting falls back without a
    // warning.
    FOrigin = MapTileOrigin(FTiles);
    if (FOrigin.isEmpty()) {
        if (!tileTemplate.isEmpty()) qCWarning(lcMapPage) << "unusable tile address, the default is used:" << tileTemplate.left(200);
        FTiles = QString::fromLatin1(DefaultMapTileTemplate);
        FOrigin = MapTileOrigin(FTiles);
    }
    zolt::PrepareBrowserSandbox();
    // A profile of its own and in memory only: no cookies, cache or storage on disk.
    FProfile = new QWebEngineProfile(this);
    // Installed before the page exists, so that its first request is already filtered.
    FProfile->setUrlRequestInterceptor(new TMapRequestFilter(FOrigin, FProfile));
    FProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    FProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // Settings of the profile are the defaults of its pages, so they are made before FPage is
    // created.
    QWebEngineSettings *s = FProfile->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    s->setAttribute(QWebEngineSettings::XSSAuditingEnabled, true);

    FPage = new TMapWebPage(FProfile, this);
    // Gets FTiles, not the raw parameter, so that the bridge works with the template FOrigin was
    // derived from.
    FBridge = new TMapBridge(host, FTiles, this);
    auto *channel = new QWebChannel(FPage);
    // The script in the page finds the bridge under this name; it can be changed only in both
    // places. The channel belongs to the page and goes with it.
    channel->registerObject(QStringLiteral("zolt"), FBridge);
    FPage->setWebChannel(channel);
    setPage(FPage);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(true);
}

TMapWebView::~TMapWebView()
{
    // The page goes before its profile.
    FBridge->SetHost(nullptr);
    // Left to the parent, the children would go in the order of their creation, the profile first,
    // while the page still uses it.
    delete FPage;
    FPage = nullptr;
    delete FProfile;
    FProfile = nullptr;
}

void TMapWebView::LoadMapPage()
{
    if (FLoadStarted) return;
    // Set before the resource is read: a missing page is reported once and not tried again.
    FLoadStarted = true;
    // The initialiser of a static runs once for the whole program, however many views load their
    // page.
    static const bool registered = (initWebMapResource(), true);
    Q_UNUSED(registered);
    QFile f(QStringLiteral(":/map/web/map.html"));
    QString html;
    if (f.open(QIODevice::ReadOnly)) html = QString::fromUtf8(f.readAll());
    if (html.isEmpty()) {
        qCWarning(lcMapPage) << "the map page is missing from the resources";
        return;
    }
    // The policy names the one tile origin, checked by MapTileOrigin.
    html.replace(QLatin1String("TILE-ORIGIN"), FOrigin);
    // With this base address, relative links in the page resolve to qrc resources, which
    // MapRequestAllowed lets through.
    FPage->setHtml(html, QUrl(QString::fromLatin1(kPageUrl)));
}

void TMapWebView::run(const QString &script)
{
    // Calls made too early are dropped, not queued; the caller has to repeat them later.
    if (FPage && FPage->FirstLoadDone()) FPage->runJavaScript(script);
}

void TMapWebView::SetBounds(double latmin, double lonmin, double latmax, double lonmax)
{
    run(QStringLiteral("setBounds(%1,%2,%3,%4)")
            .arg(jsNumber(latmin), jsNumber(lonmin), jsNumber(latmax), jsNumber(lonmax)));
}

void TMapWebView::SetZoom(double zoom)
{
    // A NaN passes through clamp unchanged and is turned into 0 by jsNumber.
    run(QStringLiteral("setZoom(%1)").arg(jsNumber(std::clamp(zoom, 0.0, MaxWebMapZoom))));
}

void TMapWebView::SetMouse(int x, int y)
{
    run(QStringLiteral("setMouse(%1,%2)").arg(x).arg(y));
}

void TMapWebView::SetMode(int mode)
{
    run(QStringLiteral("setMode(%1)").arg(mode));
}

void TMapWebView::PositionAt(QPoint at, std::function<void(bool, double, double)> done)
{
    // Here done runs before PositionAt returns, otherwise later from the event loop; callers must
    // cope with both. It must not be empty.
    if (!FPage || !FPage->FirstLoadDone()) {
        done(false, 0, 0);
        return;
    }
    FPage->runJavaScript(QStringLiteral("positionAt(%1,%2)").arg(at.x()).arg(at.y()),
                         [done](const QVariant &v) {
                             const QVariantList l = v.toList();
                             // A script error or any answer that is no list gives an empty list,
                             // so it ends here as a failure.
                             if (l.size() != 2) return done(false, 0, 0);
                             const QJsonValue lat = QJsonValue::fromVariant(l[0]), lng = QJsonValue::fromVariant(l[1]);
                             double a, o;
                             // The answer comes from the page, so its values are checked before
                             // use; a and o are read only after this has succeeded.
                             if (!CheckPagePosition(lat, lng, a, o)) return done(false, 0, 0);
                             done(true, a, o);
                         });
}

// Returns true for the four drag events, accepted or not, so that eventFilter keeps them from the
// browser's child widget.
bool TMapWebView::handleDrag(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *d = static_cast<QDragMoveEvent *>(event);
        if (AcceptsDrag && AcceptsDrag(d->mimeData())) {
            d->acceptProposedAction();
            if (DragMovedTo) DragMovedTo(d->mimeData(), d->position().toPoint());
        } else {
            d->ignore();
        }
        return true;
    }
    case QEvent::DragLeave: return true;
    case QEvent::Drop: {
        auto *d = static_cast<QDropEvent *>(event);
        // Asked again on the drop, since the answer given while moving is not kept.
        if (!AcceptsDrag || !AcceptsDrag(d->mimeData())) {
            d->ignore();
            return true;
        }
        d->acceptProposedAction();
        if (Dropped) Dropped(d->mimeData(), d->position().toPoint());
        return true;
    }
    default: return false;
    }
}

void TMapWebView::dragEnterEvent(QDragEnterEvent *e)
{
    handleDrag(e);
}

void TMapWebView::dragMoveEvent(QDragMoveEvent *e)
{
    handleDrag(e);
}

void TMapWebView::dropEvent(QDropEvent *e)
{
    handleDrag(e);
}

// The browser draws into a child widget that takes drags itself: they are
// handled here instead, so that no drop reaches the page.
void TMapWebView::childEvent(QChildEvent *e)
{
    QWebEngineView::childEvent(e);
    // The browser may create its drawing widget at any time, so children are caught as they are
    // added.
    if (e->added() && e->child()->isWidgetType()) e->child()->installEventFilter(this);
}

bool TMapWebView::eventFilter(QObject *watched, QEvent *event)
{
    // Limited to direct child widgets: the view's own events arrive through the overrides above.
    if (watched != this && watched->isWidgetType() && watched->parent() == this) {
        const QEvent::Type t = event->type();
        if (t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::DragLeave || t == QEvent::Drop) {
            // Positions of the child are the view's: it fills the view.
            return handleDrag(event);
        }
    }
    return QWebEngineView::eventFilter(watched, event);
}
