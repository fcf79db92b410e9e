// No dialog of the program draws one of its labels or buttons over another: every
// dialog it can make, at its own size, in English and in German. The dialogs are
// looked at whenever one shows or hides, whoever made it: the windows of the
// manual's list, and whatever the main window's commands open with a chart's and
// with a report's window active.

#include "shell/MainForm.h"

#include "SettingsFixture.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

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

class DialogOverlapTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isWindow()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StartProgramAsMainDoes();
        watcher.test = this;
        qApp->installEventFilter(&watcher);
        QObject::connect(&modalWatch, &QTimer::timeout, [this] { CancelModal(); });
        modalWatch.start(40);
    }
    void TearDown() override
    {
        modalWatch.stop();
        qApp->removeEventFilter(&watcher);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != form.get() && w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        LoadLanguageFile(lngENGLISH, QString());
        SettingsFixture::TearDown();
    }

    void Look(QWidget *window)
    {
        if (!qobject_cast<QDialog *>(window)) return;
        const QString name = language + u' ' + QString::fromLatin1(window->metaObject()->className()) + u' ' +
                             window->objectName();
        looked.insert(name);
        for (const QString &pair : OverlapsIn(window)) found.insert(name + QStringLiteral(": ") + pair);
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
        const QString file = m_dir.filePath(QStringLiteral("sample-family-%1.ged").arg(language));
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged"), file));
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), file});
        form->OpenUrl = [](const QUrl &) { return true; };
        form->resize(1300, 850);
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        ASSERT_NE(CurrentTree(), nullptr);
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

    std::unique_ptr<TMainForm> form;
    QString language;
    QSet<QString> looked, found;
    QTimer modalWatch;
};

} // namespace

TEST_F(DialogOverlapTest, NoLabelOrButtonOfAnyDialogCoversAnother)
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
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
    }
    // Both languages' page set-up among them, from a chart.
    EXPECT_TRUE(looked.contains(QStringLiteral("German TPrintLayoutForm PrintLayoutForm")));
    EXPECT_GT(looked.size(), 80) << QStringList(looked.values()).join(u'\n').toStdString();
    QStringList list(found.values());
    list.sort();
    EXPECT_TRUE(list.isEmpty()) << list.size() << " overlaps:\n" << list.join(u'\n').toStdString();
}
