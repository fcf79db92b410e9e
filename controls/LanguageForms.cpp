#include "controls/LanguageForms.h"

#include "controls/LanguageTexts.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorListBox.h"
#include "model/Language.h"
#include "platform/ZoltEvents.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <optional>

QList<TWindowDimension> WindowDimensions;

namespace
{

// An id the table lacks gives a blank hint, which is no hint.
QString hint(const QString &text)
{
    return text.trimmed().isEmpty() ? QString() : text;
}

QString wrappedHint(int id)
{
    return hint(WrapText60(GetHintText(id)));
}

QTabWidget *tabOfPage(QWidget *w)
{
    auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
    return stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
}

void translateAction(QAction *a, int t)
{
    if (qobject_cast<QMenu *>(a->parent())) {
        // A section header of a menu is a heading, not a command: no "...".
        const QString text = a->isSeparator() ? StripEllipsis(GetText(t)) : GetText(t);
        a->setText(ReplacePercentPlaceholders(text, QStringLiteral("(...)")));
        a->setToolTip(PlainToolTip(hint(GetHintText(t + 1000))));
        return;
    }
    if (!a->text().isEmpty()) a->setText(GetText(t));
    a->setToolTip(PlainToolTip(wrappedHint(t + 1000)));
}

void translateWidget(QWidget *w, int t)
{
    if (auto *menu = qobject_cast<QMenu *>(w)) {
        menu->setTitle(ReplacePercentPlaceholders(GetText(t), QStringLiteral("(...)")));
        menu->setToolTip(PlainToolTip(hint(GetHintText(t + 1000))));
    } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
        box->setText(GetText(t));
        const QString h = GetText(t + 1000);
        if (!h.isEmpty() && !h.startsWith(u'<')) box->setToolTip(PlainToolTip(wrappedHint(t + 1000)));
    } else if (auto *radio = qobject_cast<QRadioButton *>(w)) {
        radio->setText(GetText(t));
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        if (!button->text().isEmpty()) button->setText(GetText(t));
        button->setToolTip(PlainToolTip(wrappedHint(t + 1000)));
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        // Texts may come from a language file: shown as they stand.
        QString text = GetText(t);
        if (label->textFormat() == Qt::RichText) {
            text = HtmlEscaped(text);
            if (label->property("GradientTopLine").toBool())
                text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
        } else {
            label->setTextFormat(Qt::PlainText);
            if (label->buddy() && !qobject_cast<QCheckBox *>(label->buddy())) text += u':';
        }
        label->setText(text);
        label->setToolTip(PlainToolTip(wrappedHint(t + 1000)));
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
        group->setTitle(GetText(t));
    } else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
               qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)) {
        w->setToolTip(PlainToolTip(hint(GetHintText(t))));
    } else if (QTabWidget *tabs = tabOfPage(w)) {
        tabs->setTabText(tabs->indexOf(w), GetText(t));
    } else if (w->isWindow()) {
        w->setWindowTitle(PlainWindowTitle(GetText(t)));
    }
}

QList<QSplitter *> splittersOf(QWidget *form)
{
    return form->findChildren<QSplitter *>();
}

} // namespace

void SetHintText(QWidget *w, int id)
{
    w->setProperty("HintTag", id);
    w->setToolTip(PlainToolTip(GetText(id)));
}

void TranslateComponent(QObject *component)
{
    if (auto *w = qobject_cast<QWidget *>(component)) {
        bool hinted = false;
        const int h = w->property("HintTag").toInt(&hinted);
        if (hinted && h > 0) w->setToolTip(PlainToolTip(GetText(h)));
        TranslateNoItemsText(w);
    }
    bool ok = false;
    const int t = component->property("Tag").toInt(&ok);
    if (!ok || t < 1 || t > 65534) return;
    if (auto *a = qobject_cast<QAction *>(component))
        translateAction(a, t);
    else if (auto *w = qobject_cast<QWidget *>(component))
        translateWidget(w, t);
}

void TranslateChildren(QWidget *form)
{
    for (QObject *child : form->children()) {
        if (auto *w = qobject_cast<QWidget *>(child))
            TranslateForm(w);
        else
            TranslateComponent(child);
    }
    TranslateComponent(form);
}

void TranslateForm(QWidget *form)
{
    zolt::sendMessage(form, zolt::ZoltEvent::BeforeTranslate);
    TranslateChildren(form);
    zolt::sendMessage(form, zolt::ZoltEvent::PostLanguageChange);
}

QWidget *ControlNextToSplitter(QSplitter *splitter)
{
    for (int i = 0; i < splitter->count(); ++i) {
        QWidget *pane = splitter->widget(i);
        if (!pane->isHidden() && pane->isEnabled()) return pane;
    }
    return nullptr;
}

namespace
{

// The frame a window about to be shown will get: that of a window on the screen
// (a maximized window's is not: it may have no borders), none without one.
QMargins expectedFrame(const QWidget *form)
{
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w == form || !w->isVisible() || !w->windowHandle() ||
            (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            continue;
        if (const QMargins m = w->windowHandle()->frameMargins(); !m.isNull()) return m;
    }
    return {};
}

QList<QRect> monitorAreas()
{
    QList<QRect> monitors;
    for (const QScreen *screen : QGuiApplication::screens())
        monitors.append(screen->availableGeometry());
    return monitors;
}

// Where a window was asked to open and where the window manager put it: some put
// a modal window elsewhere than asked, each time by the same amount (icewm by its
// border). What is kept is the place asked plus how far the user moved the
// window since, so that it opens where it was left, every time.
class PlaceKeeper : public QObject
{
public:
    PlaceKeeper(QWidget *form, const QPoint &asked) : QObject(form), asked(asked), form(form)
    {
        setObjectName(QStringLiteral("PlaceKeeper"));
        form->installEventFilter(this);
    }

    static PlaceKeeper *of(const QWidget *form)
    {
        return form->findChild<PlaceKeeper *>(QStringLiteral("PlaceKeeper"), Qt::FindDirectChildrenOnly);
    }

    // The frame position to keep for the window as it is now; none while it has not
    // been on the screen.
    std::optional<QPoint> kept() const
    {
        const QWindow *window = form->windowHandle();
        if (!placed || !window) return std::nullopt;
        return asked + (window->framePosition() - *placed);
    }

    const QPoint asked;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The native window exists once the window is about to show.
        if (watched == form && event->type() == QEvent::Show && form->windowHandle())
            form->windowHandle()->installEventFilter(this);
        // The window manager placed and framed the window before it mapped it.
        if (!placed && event->type() == QEvent::Expose && watched == form->windowHandle() &&
            form->windowHandle()->isExposed()) {
            const QWindow *window = form->windowHandle();
            const QPoint shift = window->framePosition() - asked;
            const QMargins m = window->frameMargins();
            // Only a modal window's shift is the window manager's habit, and only
            // one within the frame's own size: otherwise the window manager chose a
            // place of its own, the window moved as it grew to its contents, or the
            // frame was not where Qt last saw it, and the frame's place is kept as
            // it is.
            const bool habit = form->isModal() && std::abs(shift.x()) <= m.left() + m.right() &&
                               std::abs(shift.y()) <= m.top() + m.bottom();
            placed = habit ? window->framePosition() : asked;
        }
        return false;
    }

private:
    QWidget *form;
    std::optional<QPoint> placed;
};

// A window without a native window is placed by its frame, by Qt and the window
// manager alike. One shown before would be placed by its client area, reckoned with
// the frame it had (Qt keeps it), which some window managers place differently
// (icewm a modal window): it gets a new native window and forgets its old frame,
// which is what setting its parent again does.
void moveFrameTo(QWidget *form, const QPoint &frame)
{
    if (form->isWindow() && !form->isVisible()) {
        if (form->testAttribute(Qt::WA_WState_Created) || form->windowHandle())
            form->setParent(form->parentWidget(), form->windowFlags());
        delete PlaceKeeper::of(form);
        new PlaceKeeper(form, frame);
    }
    form->move(frame);
}

// A window without a remembered place opens centred on the main window and below
// its menu and ribbon, which stay in reach.
void placeNew(QWidget *form)
{
    auto *main = qobject_cast<QMainWindow *>(MainWindowWidget());
    if (!main || main == form || !form->isWindow() || !main->isVisible()) return;
    const QMargins frame = expectedFrame(form);
    QRect placed(QPoint(), (form->testAttribute(Qt::WA_Resized) ? form->size() : form->sizeHint())
                               .expandedTo(form->minimumSize())
                               .grownBy(frame));
    placed.moveCenter(main->frameGeometry().center());
    if (QWidget *menu = main->menuWidget(); menu && menu->isVisible())
        placed.moveTop(std::max(placed.top(), menu->mapToGlobal(QPoint(0, menu->height())).y()));
    moveFrameTo(form, ClampToNearestMonitor(placed, monitorAreas()).topLeft());
}

} // namespace

void SaveFormDimensions(const QString &name, QWidget *form)
{
    auto it = std::find_if(WindowDimensions.begin(), WindowDimensions.end(),
                           [&](const TWindowDimension &d) { return d.name == name; });
    const bool added = it == WindowDimensions.end();
    if (added) {
        WindowDimensions.append(TWindowDimension{name});
        it = WindowDimensions.end() - 1;
    }
    // A window that has not been on the screen since it was given its place keeps
    // the place it had.
    const QWindow *window = form->windowHandle();
    const PlaceKeeper *keeper = form->isWindow() ? PlaceKeeper::of(form) : nullptr;
    std::optional<QPoint> place = keeper ? keeper->kept() : std::nullopt;
    if (!keeper) place = window ? window->framePosition() : form->pos();
    else if (!place && added) place = keeper->asked;
    if (place) {
        it->left = place->x();
        it->top = place->y();
    }
    it->width = form->width();
    it->height = form->height();
    int k = 0;
    for (QSplitter *s : splittersOf(form)) {
        if (k >= 3) break;
        if (QWidget *pane = ControlNextToSplitter(s)) it->splitters[k] = s->sizes().at(s->indexOf(pane));
        ++k;
    }
}

QRect ClampToNearestMonitor(const QRect &rect, const QList<QRect> &monitors)
{
    if (monitors.isEmpty()) return rect;
    const auto overlap = [&](const QRect &m) {
        const QRect i = m.intersected(rect);
        return i.isEmpty() ? 0LL : qint64(i.width()) * i.height();
    };
    const auto distance = [&](const QRect &m) {
        const qint64 dx = std::max({qint64(0), qint64(m.left()) - rect.right(),
                                    qint64(rect.left()) - m.right()});
        const qint64 dy = std::max({qint64(0), qint64(m.top()) - rect.bottom(),
                                    qint64(rect.top()) - m.bottom()});
        return dx * dx + dy * dy;
    };
    QRect best = monitors.first();
    for (const QRect &m : monitors) {
        const qint64 a = overlap(m), b = overlap(best);
        if (a > b || (a == 0 && b == 0 && distance(m) < distance(best))) best = m;
    }
    // Along one axis: start inside, end inside, and at most the monitor's extent.
    const auto fit = [](int start, int size, int mStart, int mSize, int &outStart, int &outSize) {
        if (start < mStart) start = mStart;
        if (qint64(start) + size > qint64(mStart) + mSize) {
            start = mStart + mSize - size;
            if (start < mStart) {
                start = mStart;
                size = mSize;
            }
        }
        outStart = start;
        outSize = size;
    };
    int x, w, y, h;
    fit(rect.x(), rect.width(), best.x(), best.width(), x, w);
    fit(rect.y(), rect.height(), best.y(), best.height(), y, h);
    return QRect(x, y, w, h);
}

QRect RestoredClientRect(const TWindowDimension &dim, const QMargins &frame, const QList<QRect> &monitors)
{
    const QRect saved(dim.left, dim.top, dim.width + frame.left() + frame.right(),
                      dim.height + frame.top() + frame.bottom());
    const QRect placed = ClampToNearestMonitor(saved, monitors);
    return QRect(placed.left() + frame.left(), placed.top() + frame.top(),
                 std::max(1, placed.width() - frame.left() - frame.right()),
                 std::max(1, placed.height() - frame.top() - frame.bottom()));
}

bool RestoreFormDimensions(const QString &name, QWidget *form)
{
    const auto it = std::find_if(WindowDimensions.cbegin(), WindowDimensions.cend(),
                                 [&](const TWindowDimension &d) { return d.name == name; });
    if (it == WindowDimensions.cend()) {
        placeNew(form);
        return false;
    }
    TWindowDimension dim = *it;
    QSize least = form->minimumSize();
    if (form->layout()) least = least.expandedTo(form->minimumSizeHint());
    dim.width = std::max(dim.width, least.width());
    dim.height = std::max(dim.height, least.height());
    const QWindow *window = form->windowHandle();
    const QMargins frame = window && window->isVisible() ? window->frameMargins() : expectedFrame(form);
    const QRect client = RestoredClientRect(dim, frame, monitorAreas());
    form->resize(client.size());
    moveFrameTo(form, client.topLeft() - QPoint(frame.left(), frame.top()));
    int k = 0;
    for (QSplitter *s : splittersOf(form)) {
        if (k >= 3) break;
        QWidget *pane = ControlNextToSplitter(s);
        const int slot = it->splitters[k++];
        if (slot <= 0 || !pane) continue;
        QList<int> sizes = s->sizes();
        const int index = s->indexOf(pane);
        int total = 0;
        for (int v : sizes)
            total += v;
        sizes[index] = slot;
        // The pane after it takes up the difference so the splitter keeps its size.
        if (index + 1 < sizes.size() && total > 0) {
            int others = 0;
            for (int i = 0; i < sizes.size(); ++i)
                if (i != index + 1) others += sizes[i];
            sizes[index + 1] = std::max(0, total - others);
        }
        s->setSizes(sizes);
    }
    return true;
}
