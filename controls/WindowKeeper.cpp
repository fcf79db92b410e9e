#include "controls/WindowKeeper.h"

#include "controls/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

QRect FitRectIntoArea(const QRect &rect, const QRect &area)
{
    if (!area.isValid()) return rect;
    const int w = std::min(rect.width(), area.width());
    const int h = std::min(rect.height(), area.height());
    int x = rect.x();
    int y = rect.y();
    if (x + w > area.x() + area.width()) x = area.x() + area.width() - w;
    if (x < area.x()) x = area.x();
    if (y + h > area.y() + area.height()) y = area.y() + area.height() - h;
    if (y < area.y()) y = area.y();
    return QRect(x, y, w, h);
}

QWidget *OwnerWindowOf(const QWidget *window)
{
    if (!window) return nullptr;
    if (QWidget *parent = window->parentWidget()) return parent->window();
    QWidget *main = MainWindowWidget();
    return main && main != window ? main : nullptr;
}

namespace
{

// The frame the window manager puts around a window: the window's own once it
// has been shown, else that of its owner (the best guess before the first
// showing), else none.
QMargins frameMarginsOf(const QWidget *window, const QWidget *owner)
{
    auto margins = [](const QWidget *w) {
        const QRect f = w->frameGeometry();
        const QRect g = w->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    };
    const QMargins own = margins(window);
    if (!own.isNull() || !owner || !owner->isVisible()) return own;
    if (window->windowFlags() & Qt::FramelessWindowHint) return own;
    return margins(owner);
}

bool keptWindow(const QWidget *w)
{
    if (!w->isWindow()) return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow: return false;
    default: return true;
    }
}

class TWindowKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowActivate) {
            if (auto *w = qobject_cast<QWidget *>(watched); w && w->isWindow()) Activated(w);
            return false;
        }
        if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous()) return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !keptWindow(w)) return false;
        if (type == QEvent::Show) Shown(w);
        else Hidden(w);
        return false;
    }

private:
    // Modal windows and the window that was active when each came up.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> returns;
    // The editor and list windows, the one active last at the end.
    std::vector<QPointer<QWidget>> owned;
    bool raising = false;

    static bool isOwned(const QWidget *w)
    {
        const QWidget *main = MainWindowWidget();
        return w->windowType() == Qt::Window && !w->parentWidget() && main && main != w;
    }

    // The editors belong to the main window: whenever it comes to the front
    // (a click into it, a medium opening in its work area) they are put back
    // above it, in the order they were used. The window manager keeps only
    // dialogs above their owner by itself.
    void Activated(QWidget *w)
    {
        std::erase_if(owned, [w](const QPointer<QWidget> &o) { return !o || o == w; });
        if (isOwned(w)) {
            owned.emplace_back(w);
            return;
        }
        if (w != MainWindowWidget() || raising) return;
        raising = true;
        for (const QPointer<QWidget> &o : std::vector<QPointer<QWidget>>(owned))
            if (o && o->isVisible() && !o->isMinimized()) o->raise();
        raising = false;
    }

    void Shown(QWidget *w)
    {
        std::erase_if(returns, [w](const auto &r) { return !r.first || r.first == w; });
        if (w->isModal()) {
            QWidget *active = QApplication::activeWindow();
            if (active && active != w) returns.emplace_back(w, active);
        }
        if (isOwned(w)) {
            std::erase_if(owned, [w](const QPointer<QWidget> &o) { return !o || o == w; });
            owned.emplace_back(w);
        }
        PlaceOnOwnerScreen(w, w->testAttribute(Qt::WA_Moved));
        // The frame and the window manager's placement are known only once the
        // window is on the screen.
        QTimer::singleShot(250, w, [p = QPointer<QWidget>(w)] {
            if (p && p->isVisible()) PlaceOnOwnerScreen(p, true);
        });
    }

    void Hidden(QWidget *w)
    {
        const auto it = std::find_if(returns.begin(), returns.end(), [w](const auto &r) { return r.first == w; });
        if (it == returns.end()) return;
        const QPointer<QWidget> back = it->second;
        returns.erase(it);
        if (!back) return;
        // After the dialog's own clean-up: the window manager would otherwise
        // activate whatever it likes, often the main window.
        QTimer::singleShot(0, back, [back] {
            if (!back || !back->isVisible() || back->isMinimized()) return;
            QWidget *active = QApplication::activeWindow();
            if (active && active != back && active->isModal()) return; // another dialog took over
            back->raise();
            back->activateWindow();
        });
    }
};

} // namespace

void PlaceOnOwnerScreen(QWidget *window, bool mayMove)
{
    if (!window || !window->isWindow() || window->isMaximized() || window->isFullScreen()) return;
    const QWidget *owner = OwnerWindowOf(window);
    QScreen *screen = owner && owner->isVisible() ? owner->screen() : window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameMarginsOf(window, owner);
    const QRect geometry = window->geometry();
    const QRect outer = geometry.marginsAdded(frame);
    QRect fitted = FitRectIntoArea(outer, area);
    // A window cannot become smaller than its minimum: it then starts at the
    // area's top left and leaves the rest off the screen.
    const QSize minimum = window->minimumSize().grownBy(frame);
    if (fitted.width() < minimum.width()) fitted.setWidth(minimum.width());
    if (fitted.height() < minimum.height()) fitted.setHeight(minimum.height());
    const QRect inner = fitted.marginsRemoved(frame);
    if (inner == geometry) return;
    if (inner.size() != geometry.size()) window->resize(inner.size());
    if (mayMove && inner.topLeft() != geometry.topLeft()) window->move(fitted.topLeft());
}

void InstallWindowKeeper()
{
    static QPointer<TWindowKeeper> keeper;
    if (keeper || !qApp) return;
    keeper = new TWindowKeeper(qApp);
    qApp->installEventFilter(keeper);
}
