#include "common/FailingDevice.h"
#include "common/OwnDisplay.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "people/Indi.h"
#include "records/EditSource.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"
#include "shell/SetupForm.h"
#include "shell/StatusForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <string>

namespace
{

std::string text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The program on a display of its own (see OwnDisplay) under each window manager
// in turn, and under none: windows have frames the window manager draws, as on a
// user's desktop.
class WindowPlacesTest : public zolt::test::SettingsFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        if (!zolt::test::OwnDisplayProblem().isEmpty())
            GTEST_SKIP() << zolt::test::OwnDisplayProblem().toStdString();
        if (!zolt::test::OwnDisplay::UseWindowManager(QString::fromLatin1(GetParam())))
            GTEST_SKIP() << GetParam() << " is not installed (tools/install-deps.sh installs it)";
        framed = *GetParam() != 0;
        // The window manager just started manages the screen once it frames a window
        // (one mapped before it came up included).
        QWidget probe;
        probe.show();
        const bool managing =
            !framed || QTest::qWaitFor([&] { return !probe.windowHandle()->frameMargins().isNull(); }, 30000);
        ASSERT_TRUE(managing) << GetParam() << " framed no window";
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
    }
    void TearDown() override
    {
        if (IsSkipped()) return;
        if (IndiForm) IndiForm->close();
        if (EditSourceForm) EditSourceForm->close();
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        IndiSelectRunHook = nullptr;
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }

    void openFamily()
    {
        const QString path = m_dir.filePath(QStringLiteral("family.ged"));
        writeFile(path, QByteArray(zolt::test::kSmallFamily).replace("0 TRLR", "0 @S1@ SOUR\n1 TITL Parish book\n0 TRLR"));
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 10000));
    }

    static TStatusForm *statusWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TStatusForm *>(w); s && s->isVisible()) return s;
        return nullptr;
    }

    // Where a window is once it is shown, framed (under a window manager) and has kept
    // its place and size for a while. The native window's frame is the current one
    // (the widget's may lag behind).
    struct Seen {
        bool shown = false;
        QRect frame;
        QRect client;
    };
    Seen settle(QWidget *w) const
    {
        if (!w) return {};
        const auto ready = [&] {
            const QWindow *h = w->windowHandle();
            return w->isVisible() && h && h->isExposed() && (!framed || !h->frameMargins().isNull());
        };
        if (!QTest::qWaitFor(ready, 10000)) {
            ADD_FAILURE() << w->metaObject()->className() << " not shown" << (framed ? " with a frame" : "");
            return {};
        }
        const QWindow *h = w->windowHandle();
        QRect last = h->frameGeometry();
        QElapsedTimer still;
        still.start();
        const bool steady = QTest::qWaitFor(
            [&] {
                if (h->frameGeometry() != last) {
                    last = h->frameGeometry();
                    still.restart();
                }
                return still.elapsed() >= 400;
            },
            10000);
        EXPECT_TRUE(steady) << w->metaObject()->className() << " kept moving, last at " << text(last);
        return {true, h->frameGeometry(), h->geometry()};
    }

    // Opens, measures and closes a window ten times: its frame comes back where and
    // as large as it was, with its title bar on the screen.
    void checkTenOpenings(const char *what, const std::function<Seen()> &cycle) const
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QRect first;
        int right = 0;
        for (int i = 0; i < 10; ++i) {
            const Seen seen = cycle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            ASSERT_TRUE(seen.shown) << what << " did not open, opening " << i + 1;
            const QRect &frame = seen.frame;
            if (framed) EXPECT_LT(frame.top(), seen.client.top()) << what << ": no title bar, frame " << text(frame);
            EXPECT_TRUE(screen.contains(frame.topLeft()) && screen.contains(frame.topRight()))
                << what << ": title bar off the screen at opening " << i + 1 << ", frame " << text(frame);
            if (i == 0) first = frame;
            EXPECT_EQ(frame, first) << what << " was " << text(first) << " and is " << text(frame) << " at opening "
                                    << i + 1;
            right += frame == first;
        }
        std::printf("[ %s ] %s: %d of 10 openings at %s\n", GetParam(), what, right, text(first).c_str());
    }

    // A modal window, measured (and handled) from within and closed by close.
    template <class Form>
    Seen modal(const std::function<void()> &open, const std::function<void(Form *, Seen &)> &inside) const
    {
        Seen seen;
        QTimer::singleShot(0, [&] {
            QTest::qWaitFor([] { return qobject_cast<Form *>(QApplication::activeModalWidget()); }, 10000);
            if (auto *w = qobject_cast<Form *>(QApplication::activeModalWidget())) {
                seen = settle(w);
                inside(w, seen);
            }
        });
        open();
        return seen;
    }

    // Where a user's drag puts the frame: the client follows with the frame's margins.
    static void dragFrameTo(QWidget *w, const QPoint &to)
    {
        QWindow *h = w->windowHandle();
        const QMargins m = h->frameMargins();
        h->setPosition(to + QPoint(m.left(), m.top()));
    }

    Seen openEditor()
    {
        form->Action(QStringLiteral("EditEditIndi"))->trigger();
        return settle(IndiForm);
    }

    std::unique_ptr<TMainForm> form;
    bool framed = true;
};

TEST_P(WindowPlacesTest, WindowsComeBackWhereTheyWereClosedWithTheTitleBarOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(openFamily());
    // Places an earlier version saved: the chooser inside the screen and the editor
    // beyond the screen's bottom right.
    WindowDimensions.append({QStringLiteral("IndiSelect"), 211, 173, 520, 420, {}});
    WindowDimensions.append({QStringLiteral("Indi"), 3000, 2000, 700, 560, {}});

    // The file status window opens at start in front, with the keyboard: Enter
    // presses its OK.
    TStatusForm *atStart = statusWindow();
    ASSERT_NE(atStart, nullptr);
    settle(atStart);
    // A busy machine can take seconds to hand over the keyboard.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == atStart; }, 15000));
    if (QWidget *focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusWindow() == nullptr; }, 5000));
    if (statusWindow()) statusWindow()->close();
    checkTenOpenings("status window", [&] {
        form->Action(QStringLiteral("FileStatus"))->trigger();
        QWidget *w = statusWindow();
        const Seen seen = settle(w);
        if (w) w->close();
        return seen;
    });
    checkTenOpenings("person chooser", [&] {
        return modal<TIndiNewOrSelectForm>([&] { form->Action(QStringLiteral("EditEditIndi"))->trigger(); },
                                           [](TIndiNewOrSelectForm *chooser, Seen &) { chooser->reject(); });
    });
    checkTenOpenings("settings", [&] {
        return modal<TSetupForm>([] { SetupForm()->ShowSetup(); }, [](TSetupForm *w, Seen &) { w->reject(); });
    });

    TIndividual *ada = CurrentTree()->INDIviduals.GetItem(0);
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        f->selected = {ada};
        return int(QDialog::Accepted);
    };
    checkTenOpenings("person editor", [&] {
        const Seen seen = openEditor();
        if (IndiForm) IndiForm->close();
        return seen;
    });
    checkTenOpenings("source editor", [&] {
        form->ShowObject(CurrentTree()->SOURces.GetItem(0));
        const Seen seen = settle(EditSourceForm);
        if (EditSourceForm) EditSourceForm->close();
        return seen;
    });
}

// A window opened for the first time stays clear of the main window's menu and
// ribbon; one moved, also right after it opened, stays where it was put and comes
// back there, the settings closed with OK or with Cancel alike.
TEST_P(WindowPlacesTest, FirstPlacesLeaveTheRibbonFreeAndMovedWindowsStayWhereTheyWerePut)
{
    ASSERT_NO_FATAL_FAILURE(openFamily());
    if (TStatusForm *atStart = statusWindow()) {
        settle(atStart);
        atStart->close();
    }
    QWidget *ribbon = form->menuWidget();
    ASSERT_NE(ribbon, nullptr);
    const QRect ribbonArea(ribbon->mapToGlobal(QPoint()), ribbon->size());
    TIndividual *ada = CurrentTree()->INDIviduals.GetItem(0);
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        f->selected = {ada};
        return int(QDialog::Accepted);
    };
    const Seen first = openEditor();
    ASSERT_TRUE(first.shown);
    EXPECT_FALSE(first.frame.intersects(ribbonArea))
        << "the person editor at " << text(first.frame) << " covers the ribbon at " << text(ribbonArea);

    // Moved as soon as it is framed, before anything could have placed it again.
    const QPoint put = first.frame.topLeft() + QPoint(37, 23);
    IndiForm->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form->Action(QStringLiteral("EditEditIndi"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return IndiForm && IndiForm->windowHandle() && IndiForm->windowHandle()->isExposed() &&
                   (!framed || !IndiForm->windowHandle()->frameMargins().isNull());
        },
        10000));
    dragFrameTo(IndiForm, put);
    const Seen moved = settle(IndiForm);
    EXPECT_EQ(moved.frame.topLeft(), put) << "the person editor moved to " << put.x() << "," << put.y() << " is at "
                                          << text(moved.frame);
    IndiForm->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openEditor().frame, moved.frame);
    IndiForm->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    Seen settings = modal<TSetupForm>([] { SetupForm()->ShowSetup(); },
                                      [](TSetupForm *w, Seen &) { w->accept(); });
    ASSERT_TRUE(settings.shown);
    EXPECT_FALSE(settings.frame.intersects(ribbonArea))
        << "the settings at " << text(settings.frame) << " cover the ribbon at " << text(ribbonArea);
    for (const bool ok : {true, false}) {
        const QPoint to = settings.frame.topLeft() + QPoint(41, 29);
        Seen left;
        modal<TSetupForm>([] { SetupForm()->ShowSetup(); },
                          [&](TSetupForm *w, Seen &) {
                              dragFrameTo(w, to);
                              left = settle(w);
                              ok ? w->accept() : w->reject();
                          });
        EXPECT_EQ(left.frame.topLeft(), to) << "the settings moved to " << to.x() << "," << to.y() << " are at "
                                            << text(left.frame);
        settings = modal<TSetupForm>([] { SetupForm()->ShowSetup(); }, [](TSetupForm *w, Seen &) { w->reject(); });
        EXPECT_EQ(settings.frame, left.frame) << "the settings closed with " << (ok ? "OK" : "Cancel") << " at "
                                              << text(left.frame) << " came back at " << text(settings.frame);
    }
}

// No manager before icewm: once icewm has ended, a window this process shows with no
// manager does not get the keyboard, which no user's session meets.
INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowPlacesTest, ::testing::Values("openbox", "", "icewm"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(*info.param ? info.param : "none");
                         });

} // namespace
