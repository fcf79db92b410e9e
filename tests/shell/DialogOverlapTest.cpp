// No dialog of the program draws one of its labels or buttons over another, nor
// shows less than the whole text of one: every dialog it can make, at its own
// size, in English and in German. The dialogs are
// looked at whenever one shows or hides, whoever made it: the windows of the
// manual's list, and whatever the main window's commands open with a chart's and
// with a report's window active.

#include "shell/MainForm.h"

#include "ProgramFixture.h"
#include "common/TestData.h"
#include "controls/PrintLayout.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "tools/manual/WindowWalk.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QtMath>

#include <cstdio>

namespace
{

// What a widget shows of itself in its window's coordinates: its rectangle cut by
// every parent's, so that what a scroll area hides does not count.
QRect OverlapShownRect(QWidget *w, QWidget *window)
{
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r & window->rect();
}

// Parts of Qt's compound widgets (a spin box's arrows, a tab bar's scroll
// buttons, a calendar's navigation) are laid out by Qt, not by the dialog.
bool OverlapInsideQtCompound(QWidget *w, QWidget *window)
{
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QComboBox *>(p) || qobject_cast<QTabBar *>(p) ||
            qobject_cast<QCalendarWidget *>(p) || qobject_cast<QLineEdit *>(p) || qobject_cast<QScrollBar *>(p))
            return true;
    return false;
}

bool OverlapDrawsSomething(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return !l->text().isEmpty() || !l->pixmap().isNull() || l->movie();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->parentWidget() && !qobject_cast<QTabBar *>(b->parentWidget());
    return false;
}

QString OverlapWidgetName(QWidget *w)
{
    QString text;
    if (auto *l = qobject_cast<QLabel *>(w)) text = l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w)) text = b->text();
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() + QStringLiteral(" \"") +
           text.left(40) + u'"';
}

// Every pair of labels and buttons of a dialog that cover a common pixel.
QStringList OverlapsIn(QWidget *window)
{
    QList<QPair<QWidget *, QRect>> items;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !OverlapDrawsSomething(w) || OverlapInsideQtCompound(w, window)) continue;
        const QRect r = OverlapShownRect(w, window);
        if (!r.isEmpty()) items.append({w, r});
    }
    QStringList found;
    for (qsizetype i = 0; i < items.size(); ++i)
        for (qsizetype j = i + 1; j < items.size(); ++j) {
            QWidget *a = items[i].first, *b = items[j].first;
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            if (items[i].second.intersects(items[j].second))
                found.append(OverlapWidgetName(a) + QStringLiteral(" and ") + OverlapWidgetName(b));
        }
    return found;
}

// The rectangle, in the widget's own coordinates, that its text needs where the
// widget draws it; empty for a widget without text. room is where it may draw it.
QRect NeededTextRect(QWidget *w, QRect &room)
{
    const QFontMetrics fm = w->fontMetrics();
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return {};
        room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        QSize need;
        if (rich || l->wordWrap()) {
            // Wrapped text takes the width it has, needs the height it finds there, and
            // its longest word must fit.
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            if (rich)
                doc.setHtml(l->text());
            else
                doc.setPlainText(l->text());
            if (l->wordWrap()) doc.setTextWidth(room.width());
            need = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
        } else {
            need = fm.size(l->buddy() ? Qt::TextShowMnemonic : 0, l->text());
        }
        const int indent = std::max(0, l->indent());
        if (indent) room.adjust(l->alignment() & Qt::AlignLeft ? indent : 0, 0,
                                l->alignment() & Qt::AlignRight ? -indent : 0, 0);
        return QStyle::alignedRect(l->layoutDirection(), QStyle::visualAlignment(l->layoutDirection(), l->alignment()),
                                   need, room);
    }
    auto *b = qobject_cast<QAbstractButton *>(w);
    if (!b || b->text().isEmpty()) return {};
    const QSize text = fm.size(Qt::TextShowMnemonic, b->text());
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) {
        const bool check = qobject_cast<QCheckBox *>(b);
        room = b->style()->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b);
        return QStyle::alignedRect(b->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter,
                                   QSize(text.width() + icon, text.height()), room);
    }
    if (auto *t = qobject_cast<QToolButton *>(b)) {
        if (t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull()) return {};
        const int frame = t->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, t);
        room = t->rect().adjusted(frame, frame, -frame, -frame);
        return QStyle::alignedRect(t->layoutDirection(), Qt::AlignCenter, QSize(text.width() + icon, text.height()),
                                   room);
    }
    if (qobject_cast<QPushButton *>(b)) {
        room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        return QStyle::alignedRect(b->layoutDirection(), Qt::AlignCenter, QSize(text.width() + icon, text.height()),
                                   room);
    }
    return {};
}

// Every label and button of a dialog whose text does not fit where it is drawn:
// wider or taller than the widget's room for it, or cut by a parent.
QStringList ClippedIn(QWidget *window)
{
    QStringList found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !OverlapDrawsSomething(w) || OverlapInsideQtCompound(w, window)) continue;
        QRect room;
        const QRect need = NeededTextRect(w, room);
        if (need.isEmpty()) continue;
        // Wholly hidden, as a row scrolled out of its view: nothing shows to be cut.
        const QRect shown = OverlapShownRect(w, window).translated(-w->mapTo(window, QPoint(0, 0)));
        if (shown.isEmpty()) continue;
        // A pixel of a line's leading may go: the glyphs stay whole.
        const QRect glyphs = need.adjusted(0, 1, 0, -1);
        if (need.width() > room.width() || glyphs.height() > room.height() || !shown.contains(glyphs))
            found.append(OverlapWidgetName(w) + QStringLiteral(" needs %1x%2, has %3x%4")
                                                    .arg(need.width())
                                                    .arg(need.height())
                                                    .arg((room & shown).width())
                                                    .arg((room & shown).height()));
    }
    return found;
}

class DialogOverlapTest : public zolt::test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        watcher.test = this;
        qApp->installEventFilter(&watcher);
        QObject::connect(&modalWatch, &QTimer::timeout, [this] { CancelModal(); });
        modalWatch.start(40);
    }
    void TearDown() override
    {
        modalWatch.stop();
        qApp->removeEventFilter(&watcher);
        ProgramFixture::TearDown();
    }

    void Look(QWidget *window)
    {
        if (!qobject_cast<QDialog *>(window)) return;
        // As it is painted: after its layouts took the texts and fonts its show handling set.
        if (window->isVisible()) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString name = language + u' ' + QString::fromLatin1(window->metaObject()->className()) + u' ' +
                             window->objectName();
        looked.insert(name);
        if (auto *setup = dynamic_cast<TPrintLayoutForm *>(window); setup && setup->OverlapGroup->isVisibleTo(setup))
            looked.insert(name + QStringLiteral(" tiled"));
        for (const QString &pair : OverlapsIn(window)) found.insert(name + QStringLiteral(": ") + pair);
        for (const QString &cut : ClippedIn(window)) found.insert(name + QStringLiteral(": ") + cut);
    }

    struct Watcher : QObject {
        DialogOverlapTest *test = nullptr;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || !w->isWindow()) return false;
            if (e->type() == QEvent::Hide) {
                test->Look(w);
            } else if (e->type() == QEvent::Show) {
                // Once the dialog's own show handling has placed its controls.
                QTimer::singleShot(0, w, [t = test, p = QPointer<QWidget>(w)] {
                    if (p && p->isVisible()) t->Look(p);
                });
            }
            return false;
        }
    } watcher;

    // A dialog or menu in its own loop: looked at, then cancelled.
    void CancelModal()
    {
        QWidget *modal = QApplication::activePopupWidget();
        if (!modal) modal = QApplication::activeModalWidget();
        if (!modal) return;
        Look(modal);
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->reject();
        else
            modal->close();
    }

    void Start(TLanguages l, const char *name)
    {
        language = QLatin1String(name);
        LoadLanguageFile(l, QString());
        ASSERT_NO_FATAL_FAILURE(OpenMainWindow(CopyOfSampleFamily(QStringLiteral("sample-family-%1.ged").arg(language)),
                                               [](TMainForm &f) {
                                                   f.OpenUrl = [](const QUrl &) { return true; };
                                                   f.resize(1300, 850);
                                               }));
        ASSERT_GT(CurrentTree()->INDIviduals.Count(), 1);
    }

    // Every command of the main window once, closing what it opened.
    void RunCommands()
    {
        const QStringList skipped = {"FileNew", "FileExit", "HelpHelp", "HelpUpdate", "HelpUpdate2", "FileExportToMail",
                                     "MediaSlidePlay", "MediaSlideFullscreen", "LayoutDelete", "LayoutRename",
                                     "FileClose"};
        QStringList names;
        for (QAction *a : form->Actions())
            if (!a->property("GraphType").isValid() && !skipped.contains(a->objectName())) names.append(a->objectName());
        names.sort();
        for (const QString &name : std::as_const(names)) {
            QAction *a = form->Action(name);
            if (!a || !a->isEnabled()) continue;
            if (qEnvironmentVariableIsSet("ZOLT_TEST_TRACE")) std::fprintf(stderr, "command %s\n", qPrintable(name));
            a->trigger();
            QTest::qWait(20);
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != form.get() && w->isVisible() && !w->inherits("QMdiSubWindow")) w->close();
            QApplication::processEvents();
        }
    }

    QString language;
    QSet<QString> looked, found;
    QTimer modalWatch;
};

} // namespace

TEST_F(DialogOverlapTest, NoLabelOrButtonOfAnyDialogCoversAnotherOrIsCut)
{
    for (const auto &[l, name] : {std::pair{lngENGLISH, "English"}, std::pair{lngGERMAN, "German"}}) {
        SCOPED_TRACE(name);
        Start(l, name);
        zolt::manual::WindowCaptions(*form, CurrentTree());
        // Every command, with a chart's and with a report's window active.
        TIndividual *first = CurrentTree()->INDIviduals.GetItem(0);
        form->SelectIndividual = [first](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            return QList<TIndividual *>{first};
        };
        for (const char *output : {"ChartDescendants", "ReportListOfPersons"}) {
            QAction *a = form->Action(QLatin1String(output));
            ASSERT_NE(a, nullptr) << output;
            a->trigger();
            QApplication::processEvents();
            RunCommands();
        }
        // Page set-up of a chart wider than the paper shows its tiling controls too.
        const QString wide = m_dir.filePath(QStringLiteral("kennedy-%1.ged").arg(language));
        QFile::remove(wide);
        ASSERT_TRUE(QFile::copy(zolt::test::gedcomSample(QStringLiteral("samples/kennedy.ged")), wide));
        ASSERT_TRUE(form->LoadFile(wide, 0, false));
        TIndividual *root = nullptr;
        for (TIndividual *p : CurrentTree()->INDIviduals)
            if (p->namefirstlast() == u"Joseph Patrick Kennedy") root = p;
        ASSERT_NE(root, nullptr);
        form->SelectIndividual = [root](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            return QList<TIndividual *>{root};
        };
        form->Action(QStringLiteral("ChartDescendants"))->trigger();
        QApplication::processEvents();
        form->Action(QStringLiteral("LayoutPrint"))->trigger();
        QApplication::processEvents();
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
    }
    // Both languages' page set-up among them, from a chart, also with the controls of tiling.
    EXPECT_TRUE(looked.contains(QStringLiteral("German TPrintLayoutForm PrintLayoutForm")));
    EXPECT_TRUE(looked.contains(QStringLiteral("German TPrintLayoutForm PrintLayoutForm tiled")));
    EXPECT_GT(looked.size(), 80) << QStringList(looked.values()).join(u'\n').toStdString();
    QStringList list(found.values());
    list.sort();
    EXPECT_TRUE(list.isEmpty()) << list.size() << " overlaps or cut texts:\n" << list.join(u'\n').toStdString();
}
