#include "controls/LanguageForms.h"

#include "controls/LanguageTexts.h"
#include "controls/PlainText.h"
#include "controls/QuorListBox.h"
#include "model/Language.h"
#include "platform/ZoltEvents.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>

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

void SaveFormDimensions(const QString &name, QWidget *form)
{
    auto it = std::find_if(WindowDimensions.begin(), WindowDimensions.end(),
                           [&](const TWindowDimension &d) { return d.name == name; });
    if (it == WindowDimensions.end()) {
        WindowDimensions.append(TWindowDimension{name});
        it = WindowDimensions.end() - 1;
    }
    it->left = form->x();
    it->top = form->y();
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

namespace
{

// The frame the window manager gave a window, null while it has none (not yet
// shown, or no window manager).
QMargins frameOf(const QWidget *form)
{
    const QWindow *window = form->windowHandle();
    return window && form->isVisible() ? window->frameMargins() : QMargins();
}

QMargins &lastFrameSeen()
{
    static QMargins seen;
    return seen;
}

// A window about to be shown has no frame yet; the frame of a window already on
// the screen is the best guess of the one it will get (a maximized window's is
// not: it may have no borders).
QMargins expectedFrame(const QWidget *form)
{
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w == form || !w->isVisible() || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            continue;
        if (const QMargins m = frameOf(w); !m.isNull()) return lastFrameSeen() = m;
    }
    return lastFrameSeen();
}

QList<QRect> monitorAreas()
{
    QList<QRect> monitors;
    for (const QScreen *screen : QGuiApplication::screens())
        monitors.append(screen->availableGeometry());
    return monitors;
}

// The place of a window, its size no smaller than the window can be.
TWindowDimension placeOf(const TWindowDimension &saved, const QWidget *form)
{
    TWindowDimension dim = saved;
    QSize least = form->minimumSize();
    if (form->layout()) least = least.expandedTo(form->minimumSizeHint());
    dim.width = std::max(dim.width, least.width());
    dim.height = std::max(dim.height, least.height());
    return dim;
}

// Places a window that is being shown once the window manager has put a frame
// around it: the frame guessed before may differ, a window placed before it has
// one is taken for its client area, and the window manager may place it anew
// and finish its frame while it maps it. Done when the frame has stayed where it
// belongs for a few looks, at the latest two seconds after the frame came; after
// ten seconds without a frame there is nothing to mend (no window manager, or
// one that draws no frame).
class FramePlacer : public QObject
{
public:
    FramePlacer(QWidget *form, const TWindowDimension &dim) : QObject(form), form(form), dim(dim)
    {
        clock.start();
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { check(); });
        timer.start();
    }

private:
    void check()
    {
        const QMargins frame = frameOf(form);
        if (steady >= 5 || clock.elapsed() > (framedAt < 0 ? 10000 : framedAt + 2000)) {
            timer.stop();
            deleteLater();
            return;
        }
        if (frame.isNull()) return;
        lastFrameSeen() = frame;
        if (framedAt < 0) {
            framedAt = clock.elapsed();
            // The size the window took (no smaller than it can be).
            dim.width = form->width();
            dim.height = form->height();
        }
        const QRect client = RestoredClientRect(dim, frame, monitorAreas());
        if (client.size() != form->size()) form->resize(client.size());
        const QPoint target = client.topLeft() - QPoint(frame.left(), frame.top());
        if (form->frameGeometry().topLeft() == target) {
            ++steady;
        } else {
            steady = 0;
            form->move(target);
        }
    }

    QWidget *form;
    TWindowDimension dim;
    qint64 framedAt = -1;
    int steady = 0;
    QElapsedTimer clock;
    QTimer timer;
};

} // namespace

bool RestoreFormDimensions(const QString &name, QWidget *form)
{
    const auto it = std::find_if(WindowDimensions.cbegin(), WindowDimensions.cend(),
                                 [&](const TWindowDimension &d) { return d.name == name; });
    if (it == WindowDimensions.cend()) return false;
    // The saved place is the frame's. Before the window has a native window Qt takes
    // a position as the frame's itself; once it has one, as the client's until the
    // window manager has framed it.
    const TWindowDimension dim = placeOf(*it, form);
    const QMargins known = frameOf(form);
    const QMargins frame = known.isNull() ? expectedFrame(form) : known;
    const QRect client = RestoredClientRect(dim, frame, monitorAreas());
    form->resize(client.size());
    if (form->testAttribute(Qt::WA_WState_Created) && known.isNull()) {
        form->move(client.topLeft());
        for (QObject *old : form->children())
            if (dynamic_cast<FramePlacer *>(old)) delete old;
        // The platforms without a screen of their own (the tests') frame nothing.
        const QString platform = QGuiApplication::platformName();
        if (platform != u"offscreen" && platform != u"minimal") new FramePlacer(form, dim);
    } else {
        form->move(client.topLeft() - QPoint(frame.left(), frame.top()));
    }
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
