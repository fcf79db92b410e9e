#pragma once

// The web face of the map window: a browser view showing the program's own
// map page from the resources, with a page that refuses every navigation after
// its first load, opens no windows and reads no local files, and the bridge
// the page calls back through. Script calls into the page carry numbers only.

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

class IMapPageHost;
class QMimeData;
class QWebEngineProfile;
class TMapBridge;

// The tile address template the page uses when the setting is missing or unusable.
extern const char *const DefaultMapTileTemplate;

// The origin a tile address template loads from, in the form a content
// security policy names it ("https://*.tile.example.org", "http://127.0.0.1:8080");
// empty when the template is no http or https address with {z}, {x} and {y}.
QString MapTileOrigin(const QString &tileTemplate);

// Whether a request of the page may go out: its own resources and tiles of the origin.
bool MapRequestAllowed(const QUrl &url, const QString &tileOrigin);

class TMapWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    TMapWebPage(QWebEngineProfile *profile, QObject *parent);

    // Where refused http and https links go after the user agreed; tests replace it.
    std::function<bool(const QUrl &url)> AskAndOpen;
    // Whether the page had its first load; every navigation after it is refused.
    bool FirstLoadDone() const { return FFirstLoad; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    bool FFirstLoad = false;
    bool FAsking = false;
};

class TMapWebView : public QWebEngineView
{
    Q_OBJECT
public:
    // tileTemplate: the setting; an unusable one is replaced by the default.
    TMapWebView(IMapPageHost *host, const QString &tileTemplate, QWidget *parent = nullptr);
    ~TMapWebView() override;

    TMapWebPage *MapPage() const { return FPage; }
    TMapBridge *Bridge() const { return FBridge; }
    QString TileTemplate() const { return FTiles; }

    // Loads the page from the resources (once).
    void LoadMapPage();
    // The page's script calls, numbers only; nothing happens before the page
    // has loaded, and errors inside the page are its own.
    void SetBounds(double latmin, double lonmin, double latmax, double lonmax);
    void SetZoom(double zoom);
    void SetMouse(int x, int y);
    void SetMode(int mode);
    // The geographic position of a pixel of the view; done(ok, lat, lng) runs
    // when the page answered (ok false when it could not).
    void PositionAt(QPoint at, std::function<void(bool ok, double lat, double lng)> done);

    // A place name dragged over or dropped on the map; the window sets these.
    std::function<bool(const QMimeData *data)> AcceptsDrag;
    std::function<void(const QMimeData *data, QPoint at)> DragMovedTo;
    std::function<void(const QMimeData *data, QPoint at)> Dropped;

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *e) override;

private:
    void run(const QString &script);
    bool handleDrag(QEvent *event);
    QWebEngineProfile *FProfile = nullptr;
    TMapWebPage *FPage = nullptr;
    TMapBridge *FBridge = nullptr;
    QString FTiles;
    QString FOrigin;
    bool FLoadStarted = false;
};
