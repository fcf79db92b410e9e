#include "common/FailingDevice.h"
#include "common/OwnDisplay.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesTree.h"
#include "people/Indi.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"
#include "shell/StatusForm.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace
{

// The program under openbox (see OwnDisplay): windows have frames the window
// manager draws, as on a user's desktop.
class WindowPlacesTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        if (!zolt::test::OwnDisplayProblem().isEmpty())
            GTEST_SKIP() << zolt::test::OwnDisplayProblem().toStdString();
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
    }
    void TearDown() override
    {
        if (!zolt::test::OwnDisplayProblem().isEmpty()) return;
        if (IndiForm) IndiForm->close();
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
        writeFile(path, zolt::test::kSmallFamily);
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

    // Where a window was, once the window manager has framed it and it stays put.
    struct Seen {
        bool shown = false;
        QRect frame;
        QRect client;
    };
    static Seen measure(QWidget *w)
    {
        if (!w) return {};
        const bool framed = QTest::qWaitFor(
            [&] { return w->isVisible() && w->windowHandle() && !w->windowHandle()->frameMargins().isNull(); }, 5000);
        EXPECT_TRUE(framed) << "no frame around " << w->metaObject()->className();
        // Three looks alike, a tenth of a second apart.
        QRect last;
        for (int i = 0, alike = 0; i < 50 && alike < 3; ++i) {
            alike = w->frameGeometry() == last ? alike + 1 : 0;
            last = w->frameGeometry();
            QTest::qWait(100);
        }
        return {true, w->frameGeometry(), w->geometry()};
    }

    // Opens, measures and closes a window ten times: it comes back to the frame
    // place it was closed at, with its title bar on the screen.
    static void checkTenOpenings(const char *what, const std::function<Seen()> &cycle)
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QRect first;
        for (int i = 0; i < 10; ++i) {
            const Seen seen = cycle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            ASSERT_TRUE(seen.shown) << what << " did not open, opening " << i + 1;
            const QRect &frame = seen.frame;
            EXPECT_LT(frame.top(), seen.client.top()) << what << ": no title bar";
            EXPECT_TRUE(screen.contains(frame.topLeft()) && screen.contains(frame.topRight()))
                << what << ": title bar off the screen at opening " << i + 1 << ", frame at " << frame.x() << ","
                << frame.y();
            if (i == 0) first = frame;
            EXPECT_EQ(frame, first) << what << " moved from " << first.x() << "," << first.y() << " to " << frame.x()
                                    << "," << frame.y() << " at opening " << i + 1;
        }
    }

    std::unique_ptr<TMainForm> form;
};

TEST_F(WindowPlacesTest, WindowsComeBackWhereTheyWereClosedWithTheTitleBarOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(openFamily());
    // Places an earlier version saved: the chooser's client at the screen's corner
    // (where the creeping left it) and the editor beyond the screen's bottom right.
    WindowDimensions.append({QStringLiteral("IndiSelect"), 0, 0, 520, 420, {}});
    WindowDimensions.append({QStringLiteral("Indi"), 3000, 2000, 700, 560, {}});

    // The file status window opens at start in front, with the keyboard: Enter
    // presses its OK.
    TStatusForm *atStart = statusWindow();
    ASSERT_NE(atStart, nullptr);
    measure(atStart);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == atStart; }, 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusWindow() == nullptr; }, 5000));
    if (statusWindow()) statusWindow()->close();
    checkTenOpenings("status window", [&] {
        form->Action(QStringLiteral("FileStatus"))->trigger();
        QWidget *w = statusWindow();
        const Seen seen = measure(w);
        if (w) w->close();
        return seen;
    });

    // The chooser runs modal: it is measured and closed from within.
    checkTenOpenings("person chooser", [&] {
        Seen seen;
        QTimer::singleShot(0, [&] {
            QTest::qWaitFor([] { return qobject_cast<TIndiNewOrSelectForm *>(QApplication::activeModalWidget()); },
                            5000);
            if (auto *chooser = qobject_cast<TIndiNewOrSelectForm *>(QApplication::activeModalWidget())) {
                seen = measure(chooser);
                chooser->reject();
            }
        });
        form->Action(QStringLiteral("EditEditIndi"))->trigger();
        return seen;
    });

    TIndividual *ada = CurrentTree()->INDIviduals.GetItem(0);
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        f->selected = {ada};
        return int(QDialog::Accepted);
    };
    checkTenOpenings("person editor", [&] {
        form->Action(QStringLiteral("EditEditIndi"))->trigger();
        QWidget *w = IndiForm;
        const Seen seen = measure(w);
        if (w) w->close();
        return seen;
    });
}

} // namespace
