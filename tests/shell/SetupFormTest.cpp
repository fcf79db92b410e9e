/*
 * Drives the settings dialog through its real widgets and checks that each change reaches the
 * global settings at once, and for many of them that it survives a save and reload. The fixture
 * starts the program in temporary folders, opens a main window and replaces menus, folder dialogs
 * and messages with hooks, so that a test can answer them without a user. Tests change a control,
 * compare the global value, and where storage matters call restart. Because the settings, the
 * current tree and the task checks are global, the clean-up after each test is as important as the
 * set-up.
 */
#include "shell/SetupForm.h"

#include "SettingsFixture.h"
#include "common/FailingDevice.h"
#include "controls/ConfirmForm.h"
#include "controls/SetupConfirm.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/DateDisplaySettings.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "model/TempleFile.h"
#include "people/TaskClasses.h"
#include "platform/ZoltEvents.h"
#include "shell/MainForm.h"
#include "shell/Updater.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using zolt::test::SettingsFixture;

namespace
{

// Counts the messages 2000 a window receives.
class MessageCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Returning false lets the event travel on to the window, so counting does not change what
        // is being tested.
        if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) ++count;
        return false;
    }
    int count = 0;
};

// Runs step on the next modal window of type W that shows up.
template <class W> std::unique_ptr<QTimer> whenModal(std::function<void(W *)> step)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QTimer *t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, step] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        // Stopped before step runs, because step may spin the event loop, and the timer would then
        // call it a second time.
        t->stop();
        step(w);
    });
    t->start();
    return timer;
}

// Picks the menu entry whose Tag (or caption) is given.
std::function<QAction *(QMenu *, const QPoint &)> choose(int tag, const QString &caption = {})
{
    return [tag, caption](QMenu *menu, const QPoint &) -> QAction * {
        QList<QAction *> actions = menu->actions();
        // Walks by index because the list grows on the way: entries of a submenu are appended, so
        // they are looked at after those of the outer menu.
        for (int i = 0; i < actions.size(); ++i) {
            QAction *a = actions[i];
            if (a->menu()) {
                // The submenu is never really shown, so the signal is sent by hand for the sake of
                // menus that fill themselves just before they open.
                emit a->menu()->aboutToShow();
                actions += a->menu()->actions();
            }
            if ((tag && a->property("Tag").toInt() == tag) || (!caption.isEmpty() && a->text() == caption))
                return a;
        }
        return nullptr;
    };
}

void activate(QComboBox *combo, int index)
{
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // both steps are needed to act like a click in the list.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

class SetupFormTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        // The base class comes first: it redirects the settings and data folders, and the program
        // start after it must already find them.
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        QFile::remove(TempleCodesWritePath());
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        form->Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
        form->show();
        // The main window finishes its first run from the event loop, so the tests wait for that,
        // at most five seconds, before touching the dialog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        setup = SetupForm();
        // By default a menu picks nothing and the folder dialog is cancelled, so a test that
        // forgets to set a hook does not hang on a modal window.
        setup->PopupMenu = [](QMenu *, const QPoint &) { return nullptr; };
        setup->ChooseFolder = [](const QString &, const QString &) { return QString(); };
    }
    void TearDown() override
    {
        // Hidden while the main window still exists, because closing the dialog can run the task
        // checks through a command of that window.
        if (setup && setup->isVisible()) setup->hide();
        form.reset();
        UnlockGEDCOMFile();
        // The tree is deleted only after the main window that used it, and the global pointer is
        // then cleared so that the next test does not find a dangling one.
        delete CurrentTree();
        SetCurrentTree(nullptr);
        QFile::remove(TempleCodesWritePath());
        LoadLanguageFile(lngENGLISH, QString());
        // The list of checks is global and may be changed by a test, so it is filled with the
        // defaults again. This and the steps above run before the base class gives the real
        // folders back.
        if (TaskChecks()) {
            TaskChecks()->Clear();
            TaskChecks()->LoadDefaults();
        }
        ResetShellSettings();
        SettingsFixture::TearDown();
    }

    // Shows the dialog without blocking, as the ribbon does, on a page.
    void open(QWidget *page = nullptr)
    {
        // The page is chosen before showing, so the dialog comes up on it; null keeps the page
        // that was current.
        if (page) setup->Pages->setCurrentWidget(page);
        setup->show();
        QApplication::processEvents();
    }

    // The program ends and starts again: settings written, values reset, read back.
    void restart()
    {
        ASSERT_TRUE(SaveSettings().isEmpty());
        // Resetting between saving and loading proves that the values come from the store and were
        // not just left in memory. The main window and the dialog live on, so this renews the
        // settings and not the whole program.
        ResetShellSettings();
        LoadSettings();
    }

    std::unique_ptr<TMainForm> form;
    TSetupForm *setup = nullptr;
    QStringList messages;
};

TEST_F(SetupFormTest, OpensFromTheApplicationMenuAndEverySettingTakesAtOnceAndAfterARestart)
{
    QAction *settings = form->Action(QStringLiteral("FileSettings"));
    ASSERT_TRUE(settings->isEnabled());
    bool ran = false;
    // Triggering the action blocks until the dialog closes, so the steps are queued first and run
    // inside the dialog's event loop. The flag ran catches a dialog that never opened, in which
    // case none of these expectations would be checked.
    QTimer::singleShot(0, [&] {
        ran = true;
        EXPECT_TRUE(setup->isVisible());
        EXPECT_EQ(setup->windowTitle(), QStringLiteral("Setup"));
        EXPECT_EQ(setup->Pages->count(), 6);
        EXPECT_EQ(setup->Pages->tabText(3), QStringLiteral("Tasks"));

        setup->ConfirmTaskDelete->click();
        EXPECT_TRUE(ConfirmTaskDelete);
        setup->EditPersonalFolder->clear();
        // Typed key by key and compared before the field is left, so the setting has to follow the
        // typing itself.
        QTest::keyClicks(setup->EditPersonalFolder, QStringLiteral("/tmp/trees"));
        EXPECT_EQ(PersonalDir, QStringLiteral("/tmp/trees"));
        setup->ChooseFolder = [](const QString &title, const QString &) {
            EXPECT_EQ(title, QStringLiteral("Layouts are stored in this folder:"));
            return QStringLiteral("/tmp/layouts");
        };
        setup->ButtonLayoutFolder->click();
        EXPECT_EQ(UserLayoutDir, QStringLiteral("/tmp/layouts"));
        activate(setup->ComboExceptionsToNotes, 2);
        EXPECT_EQ(ExceptionsToNotes, 2);
        // The row is looked up by the event code stored with it, so the test does not depend on
        // the order of the list.
        activate(setup->IndiEventCode[5], setup->IndiEventCode[5]->findData(int(evOCCU)));
        EXPECT_EQ(IndiQuickEvents[5], evOCCU);
        activate(setup->FamEventCode[2], setup->FamEventCode[2]->findData(int(evENGA)));
        EXPECT_EQ(FamQuickEvents[2], evENGA);
        // "-----" is no event.
        activate(setup->IndiEventCode[0], 0);
        EXPECT_EQ(IndiQuickEvents[0], evNONE);
        setup->TwoDigitYearConvert->click();
        EXPECT_FALSE(DateDisplaySettings.YearConvert);
        setup->checkLDSsupport->click();
        EXPECT_TRUE(LDSSupport);
        setup->cbUseTaskAdvisor->click();
        EXPECT_FALSE(TaskAdvisor);
        // Switching the advisor off brings up this button. isHidden asks for the button's own
        // state, whereas isVisible is also false while its page is not the current tab.
        EXPECT_FALSE(setup->TaskCheckNow->isHidden());
        setup->cbCheckTasksOnOpen->click();
        EXPECT_FALSE(TasksCheckOnOpen);
        setup->SlideSound->click();
        setup->SlideOLE->click();
        // The media share one number as bits: after the two clicks bits 1 and 2 are clear, bits 0
        // and 3 set.
        EXPECT_EQ(SlideshowMedia, 0b1001);
        setup->SlideShowDelay->setValue(9);
        EXPECT_EQ(SlideshowDelay, 9);
        setup->SlideShowTitleDisplayTime->setValue(4);
        EXPECT_EQ(SlideshowTextDelay, 4);
        setup->ButtonOK->click();
    });
    settings->trigger();
    ASSERT_TRUE(ran);
    EXPECT_FALSE(setup->isVisible());

    restart();
    EXPECT_TRUE(ConfirmTaskDelete);
    // This box was not touched and must still be off, which shows that the confirmations are
    // stored separately.
    EXPECT_FALSE(ConfirmPartnerDelete);
    EXPECT_EQ(PersonalDir, QStringLiteral("/tmp/trees"));
    EXPECT_EQ(UserLayoutDir, QStringLiteral("/tmp/layouts"));
    EXPECT_EQ(ExceptionsToNotes, 2);
    EXPECT_EQ(IndiQuickEvents[0], evNONE);
    EXPECT_EQ(IndiQuickEvents[5], evOCCU);
    EXPECT_EQ(FamQuickEvents[2], evENGA);
    EXPECT_FALSE(DateDisplaySettings.YearConvert);
    EXPECT_TRUE(LDSSupport);
    EXPECT_FALSE(TaskAdvisor);
    EXPECT_FALSE(TasksCheckOnOpen);
    EXPECT_EQ(SlideshowMedia, 0b1001);
    EXPECT_EQ(SlideshowDelay, 9);
    EXPECT_EQ(SlideshowTextDelay, 4);

    // The next showing shows the stored values.
    open();
    EXPECT_TRUE(setup->ConfirmTaskDelete->isChecked());
    EXPECT_EQ(setup->IndiEventCode[0]->currentText(), QStringLiteral("-----"));
    EXPECT_EQ(setup->ComboExceptionsToNotes->currentIndex(), 2);
    EXPECT_FALSE(setup->SlideSound->isChecked());
    EXPECT_FALSE(setup->EditLDStemples->isHidden());
}

TEST_F(SetupFormTest, AnAskOnceChoiceOfAnEarlierRunAsksNothingAndANoStillTicksTheBox)
{
    // The choice of an earlier run, the dialog never opened since.
    ConfirmPartnerDelete = true;
    restart();
    int questions = 0;
    {
        // The watcher counts and rejects a question if one appears. It lives only in this block,
        // so that it cannot catch the window meant for the next watcher.
        const auto watch = whenModal<TConfirmForm>([&](TConfirmForm *f) {
            ++questions;
            f->reject();
        });
        EXPECT_TRUE(ConfirmDeletePartner());
        // Four timer intervals, enough for the watcher to notice a window that opened without
        // blocking.
        QTest::qWait(20);
    }
    EXPECT_EQ(questions, 0);

    // Never ask again, answered No.
    const auto answer = whenModal<TConfirmForm>([](TConfirmForm *f) {
        // The tick and the answer are separate: No makes this call return false, while the tick is
        // stored and shows up in the dialog's box below.
        f->CheckBox1->setChecked(true);
        QTest::mouseClick(f->Button2, Qt::LeftButton);
    });
    EXPECT_FALSE(ConfirmDeleteSource());
    open(setup->PageAppearance);
    EXPECT_TRUE(setup->ConfirmSourceDelete->isChecked());
    EXPECT_FALSE(setup->ConfirmSourceCitDelete->isChecked());
    // Unticking the box asks again.
    setup->ConfirmSourceDelete->click();
    EXPECT_FALSE(ConfirmSourceDelete);
}

TEST_F(SetupFormTest, ALanguageSwitchTranslatesTheMainWindowItsRibbonAndTheDialog)
{
    MessageCounter counter;
    form->installEventFilter(&counter);
    open();
    ASSERT_GE(setup->LangList->count(), 2);
    EXPECT_EQ(setup->LangList->itemText(0), QStringLiteral("Deutsch"));
    EXPECT_EQ(setup->LangList->currentText(), QStringLiteral("English"));
    activate(setup->LangList, 0);
    EXPECT_EQ(CurrentLanguage, lngGERMAN);
    // GetText already answers in the new language here, so these lines compare the captions with
    // the German texts without spelling them out.
    EXPECT_EQ(form->Action(QStringLiteral("FileOpen"))->text(), GetText(1002));
    EXPECT_EQ(form->PageStart->Caption(), GetText(1080));
    EXPECT_EQ(setup->Pages->tabText(0), QStringLiteral("Darstellung"));
    EXPECT_EQ(setup->windowTitle(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(setup->ComboExceptionsToNotes->itemText(2), QStringLiteral("Nie"));
    EXPECT_EQ(setup->LangList->currentText(), QStringLiteral("Deutsch"));
    EXPECT_EQ(counter.count, 1);

    // An event column change re-lays out every window.
    activate(setup->IndiEventCode[7], setup->IndiEventCode[7]->findData(int(evRELI)));
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(IndiQuickEvents[7], evRELI);
    // A change of the system's settings translates every window again, once.
    for (QEvent::Type t : {QEvent::LocaleChange, QEvent::ThemeChange}) {
        QEvent change(t);
        QApplication::sendEvent(setup, &change);
    }
    // Both events arrive before the queue is run, and together they may cost only one message: the
    // count goes from 2 to 3, not to 4.
    QApplication::processEvents();
    EXPECT_EQ(counter.count, 3);
    EXPECT_EQ(CurrentLanguage, lngGERMAN);
    restart();
    EXPECT_EQ(CurrentLanguage, lngGERMAN);
}

TEST_F(SetupFormTest, LanguageFilesAreListedWithTheirFlagsAndDamagedOnesDoNoHarm)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // A flag is 15 by 9 pixels with one character for each, hence 135.
    const QString flag = QString(135, u'C');
    // Keys 1, 3 and 5 come back below as name, author and version, and 1080 is the caption of the
    // start page. The escaped bytes are the UTF-8 form of ñ.
    writeFile(dir + QStringLiteral("/zz-good.lng"),
              "[Customizer]\nEncoding=UTF-8\n1=Espa\xc3\xb1ol\n3=Ana\n5=1.2\n1080=Inicio\n[Flag]\nPixels=" +
                  flag.toLatin1() + "\n");
    writeFile(dir + QStringLiteral("/zz-nocustomizer.lng"), "[Other]\n1=x\n");
    // Damaged in two ways: the name holds bytes that are not valid UTF-8, and the flag has 5
    // characters instead of 135.
    writeFile(dir + QStringLiteral("/zz-broken.lng"),
              "[Customizer]\nEncoding=UTF-8\n1=Bad\xff\xfe\n[Flag]\nPixels=12345\n");
    // A guard rather than code at the end, because a failed ASSERT leaves the test early and the
    // files must go then too.
    const auto cleanup = qScopeGuard([&] {
        for (const char *n : {"zz-good.lng", "zz-nocustomizer.lng", "zz-broken.lng"})
            QFile::remove(dir + u'/' + QLatin1String(n));
    });
    open();
    const auto &langs = setup->Languages();
    const auto find = [&](const QString &file) -> const TLanguageInfo * {
        for (const auto &l : langs)
            if (l->filename == file) return l.get();
        return nullptr;
    };
    const TLanguageInfo *good = find(QStringLiteral("zz-good.lng"));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->name, QStringLiteral("Español"));
    EXPECT_EQ(good->author, QStringLiteral("Ana"));
    EXPECT_EQ(good->version, QStringLiteral("1.2"));
    EXPECT_EQ(good->bitmap.size(), QSize(15, 9));
    const TLanguageInfo *none = find(QStringLiteral("zz-nocustomizer.lng"));
    ASSERT_NE(none, nullptr);
    // A file without the Customizer section is still listed, only with an empty name and no flag.
    EXPECT_TRUE(none->name.isEmpty());
    EXPECT_TRUE(none->bitmap.isNull());
    const TLanguageInfo *broken = find(QStringLiteral("zz-broken.lng"));
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->bitmap.isNull());

    // The position in Languages() serves as the row of the combo box, so both must keep the same
    // order.
    const int index = int(std::find_if(langs.begin(), langs.end(), [&](const auto &l) { return l.get() == good; }) -
                          langs.begin());
    activate(setup->LangList, index);
    EXPECT_EQ(CurrentLanguage, lngEXTERNAL);
    // The language value only says that an external file is in use; the file name says which one,
    // so the two belong together.
    EXPECT_EQ(LanguageFileName, QStringLiteral("zz-good.lng"));
    EXPECT_EQ(form->PageStart->Caption(), QStringLiteral("Inicio"));
    EXPECT_EQ(setup->LangList->currentText(), QStringLiteral("Español"));
    // The damaged files can be chosen too; their texts fall back to English.
    activate(setup->LangList, int(std::find_if(langs.begin(), langs.end(),
                                               [&](const auto &l) { return l->filename == u"zz-broken.lng"; }) -
                                  langs.begin()));
    EXPECT_EQ(form->PageStart->Caption(), QStringLiteral("Start"));
}

TEST_F(SetupFormTest, FlagPicturesComeFromTheSixteenColours)
{
    const QImage german = MakeFlagBitmap(QLatin1String(LanguageFlags[0]));
    ASSERT_EQ(german.size(), QSize(15, 9));
    // The three samples lie in the top, middle and bottom rows, one in each stripe of black, red
    // and yellow.
    EXPECT_EQ(german.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(german.pixel(7, 4), qRgb(255, 0, 0));
    EXPECT_EQ(german.pixel(14, 8), qRgb(255, 255, 0));
    // The character D leaves a pixel clear. Characters run row by row, so index 1 is the pixel at
    // x 1, y 0.
    QString pixels(135, u'D');
    pixels[1] = u'x'; // anything else is black
    const QImage f = MakeFlagBitmap(pixels);
    EXPECT_EQ(qAlpha(f.pixel(0, 0)), 0);
    EXPECT_EQ(f.pixel(1, 0), qRgb(0, 0, 0));
    // One character short of 135 gives a null image, not a partly filled one.
    EXPECT_TRUE(MakeFlagBitmap(QString(134, u'0')).isNull());
    EXPECT_TRUE(MakeFlagBitmap(QString()).isNull());
}

TEST_F(SetupFormTest, ATypedDateFormatIsReadInTheLettersOfTheLanguageAndMustHaveAllThreeParts)
{
    // Switches the language with the dialog class's own pair of calls, one before and one after
    // the change, instead of using the list.
    TSetupForm::PreLanguage();
    TSetupForm::PostLanguage(lngGERMAN, QString());
    open(setup->PagePerson);
    EXPECT_FALSE(setup->EditDateFormat->isEnabled());
    setup->OverrideSystemDateF->click();
    EXPECT_TRUE(DateOverrideSystemFormat);
    ASSERT_TRUE(setup->EditDateFormat->isEnabled());
    MessageCounter counter;
    form->installEventFilter(&counter);

    // The setting is stored with the letters d, M and y whatever the language, while the field
    // goes on showing the German T, M and J. editingFinished is emitted by hand because setText
    // does not send it.
    setup->EditDateFormat->setText(QStringLiteral("TT.MM.JJJJ"));
    emit setup->EditDateFormat->editingFinished();
    EXPECT_EQ(DateDisplaySettings.Setting, QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(setup->EditDateFormat->text(), QStringLiteral("TT.MM.JJJJ"));

    // Small letters are accepted as well, and the month is still stored as a capital M.
    setup->EditDateFormat->setText(QStringLiteral("j/m/t"));
    emit setup->EditDateFormat->editingFinished();
    EXPECT_EQ(DateDisplaySettings.Setting, QStringLiteral("y/M/d"));
    EXPECT_EQ(counter.count, 2);

    // A format without a day, a month or a year is refused.
    for (const char *bad : {"MM.JJJJ", "TT.JJJJ", "TT.MM", ""}) {
        // A refused text leaves the setting alone, puts the last good format back into the field
        // and sends no message, so the counter stays at the 2 of the accepted changes.
        setup->EditDateFormat->setText(QLatin1String(bad));
        emit setup->EditDateFormat->editingFinished();
        EXPECT_EQ(DateDisplaySettings.Setting, QStringLiteral("y/M/d")) << bad;
        EXPECT_EQ(setup->EditDateFormat->text(), DateDisplaySettings.Show) << bad;
    }
    EXPECT_EQ(counter.count, 2);
    restart();
    EXPECT_EQ(DateDisplaySettings.Setting, QStringLiteral("y/M/d"));
}

TEST_F(SetupFormTest, TheTempleEditorAddsNumberedTemplesAndRefusesCodesThatWouldBreakTheFile)
{
    // Set before opening, because the dialog takes over the settings when it is shown.
    LDSSupport = true;
    open(setup->PagePerson);
    setup->EditLDStemples->click();
    ASSERT_EQ(setup->EventArea->currentWidget(), setup->LDSPanel);
    // The length is remembered rather than written as a number, so the test holds for a temple
    // list of whatever size.
    const int before = int(TempleList->size());
    EXPECT_EQ(setup->LDSTempleList->count(), before);

    setup->LDSTempleAdd->click();
    EXPECT_EQ(setup->LDStempleAbbr->text(), QStringLiteral("TEMP1"));
    setup->LDSTempleAdd->click();
    EXPECT_EQ(setup->LDStempleAbbr->text(), QStringLiteral("TEMP2"));
    EXPECT_EQ(int(TempleList->size()), before + 2);

    // Renaming keeps the temple selected in the sorted list and reaches the file when left.
    setup->LDSTempleName->clear();
    // The list sorts itself again while the name is typed, and the selection has to move with the
    // entry; this name is meant to end up last.
    QTest::keyClicks(setup->LDSTempleName, QStringLiteral("Zzz Temple"));
    EXPECT_EQ(setup->LDSTempleList->currentItem()->text(), QStringLiteral("Zzz Temple"));
    EXPECT_EQ(setup->LDSTempleList->currentRow(), setup->LDSTempleList->count() - 1);
    emit setup->LDSTempleName->editingFinished();
    EXPECT_TRUE(QString::fromUtf8(readFile(TempleCodesWritePath())).contains(QStringLiteral("TEMP2=Zzz Temple")));

    // Codes that are taken or would corrupt the file are reverted.
    const QString taken = QStringLiteral("TEMP1");
    // A temple is stored as code=name on one line, so an equals sign inside the code would blur
    // where the code ends. An empty code or one already in use could not identify a temple.
    for (const QString &bad : {QString(), taken, QStringLiteral("A=B"), QStringLiteral("[X"), QStringLiteral("X]"),
                               QStringLiteral("X;Y"), QStringLiteral(" XY"), QStringLiteral("XY ")}) {
        setup->LDStempleAbbr->setText(bad);
        emit setup->LDStempleAbbr->editingFinished();
        EXPECT_EQ(setup->LDStempleAbbr->text(), QStringLiteral("TEMP2")) << bad.toStdString();
    }
    // A valid code replaces the old line in the file instead of adding a second one for the same
    // temple.
    setup->LDStempleAbbr->setText(QStringLiteral("ZZT"));
    emit setup->LDStempleAbbr->editingFinished();
    const QString file = QString::fromUtf8(readFile(TempleCodesWritePath()));
    EXPECT_TRUE(file.contains(QStringLiteral("ZZT=Zzz Temple")));
    EXPECT_FALSE(file.contains(QStringLiteral("TEMP2=")));

    // Deleting selects the entry at the same place, else the last.
    setup->LDSTempleDelete->click();
    EXPECT_EQ(int(TempleList->size()), before + 1);
    EXPECT_EQ(setup->LDSTempleList->currentRow(), setup->LDSTempleList->count() - 1);
    EXPECT_FALSE(QString::fromUtf8(readFile(TempleCodesWritePath())).contains(QStringLiteral("ZZT=")));

    // A temple file that cannot be written is reported.
    QFile::remove(TempleCodesWritePath());
    // A folder in the place of the file makes writing fail even for a user who may write
    // everywhere. The guard has to remove it, since QFile::remove in the clean-up deletes files
    // only.
    ASSERT_TRUE(QDir().mkpath(TempleCodesWritePath()));
    const auto cleanup = qScopeGuard([] { QDir(TempleCodesWritePath()).removeRecursively(); });
    QString reported;
    // Set up before the click, which does not return until the message box is closed.
    const auto close = whenModal<QMessageBox>([&](QMessageBox *box) {
        reported = box->text();
        box->accept();
    });
    setup->LDSTempleAdd->click();
    EXPECT_TRUE(reported.startsWith(QStringLiteral("The LDS temple list could not be saved"))) << reported.toStdString();
}

TEST_F(SetupFormTest, TheSlideDelayStaysAboveTheTitleTime)
{
    open(setup->PageSlideshow);
    ASSERT_TRUE(setup->SlideShowShowTitle->isChecked());
    EXPECT_EQ(setup->SlideShowDelay->value(), 5);
    EXPECT_EQ(setup->SlideShowTitleDisplayTime->value(), 3);
    // The title may last at most one second less than the slide: a delay of 3 pulls the title from
    // 3 down to 2, and a title of 6 pushes the delay up to 7.
    setup->SlideShowDelay->setValue(3);
    EXPECT_EQ(SlideshowTextDelay, 2);
    EXPECT_EQ(setup->SlideShowTitleDisplayTime->value(), 2);
    setup->SlideShowTitleDisplayTime->setValue(6);
    EXPECT_EQ(SlideshowDelay, 7);
    setup->SlideShowTitleDisplayTime->setValue(1);
    // A delay of 1 leaves no whole second for a title, so the title is switched off and stored as
    // 0. The field keeps its 1, which ticking the box again brings back.
    setup->SlideShowDelay->setValue(1);
    EXPECT_FALSE(setup->SlideShowShowTitle->isChecked());
    EXPECT_FALSE(setup->SlideShowTitleDisplayTime->isEnabled());
    EXPECT_EQ(SlideshowTextDelay, 0);
    EXPECT_EQ(SlideshowDelay, 1);
    // Ticking the title again stores its time and lifts the delay above it.
    setup->SlideShowShowTitle->click();
    EXPECT_EQ(SlideshowTextDelay, 1);
    EXPECT_EQ(SlideshowDelay, 2);
    // Hidden before the values are changed, because the dialog reads them when it is shown.
    setup->hide();
    // A stored 0 shows an unticked title of 3 seconds.
    SlideshowTextDelay = 0;
    SlideshowDelay = 5;
    open();
    EXPECT_FALSE(setup->SlideShowShowTitle->isChecked());
    EXPECT_EQ(setup->SlideShowTitleDisplayTime->value(), 3);
}

TEST_F(SetupFormTest, TaskCheckLinksChangeComparisonSpanUnitsAndDates)
{
    ASSERT_NE(TaskChecks(), nullptr);
    TTaskCheckList &checks = *TaskChecks();
    open(setup->PageTasks);
    ASSERT_EQ(setup->TaskChecksListbox->count(), checks.Count());
    const int i = 0;
    TTaskCheck *c = checks.Item(i);
    // A known starting point, so that the expected values do not depend on how the default check
    // looks.
    c->date2add = {2, 0, 0};
    c->checktype = ctDateCompare;
    c->severe = true;

    struct Case {
        int menuTag;
        TTaskCheckType kind;
        bool severe;
        TTaskCheckOffset expected;
    };
    // "at least" turns a span after into one before; "after" clears it; an
    // empty span takes the sign as years.
    const Case cases[] = {{8412, ctDateCompare, true, {-2, 0, 0}},
                          {8410, ctDateCompare, true, {0, 0, 0}},
                          {8415, ctDateCompare, false, {1, 0, 0}},
                          {8413, ctDateCompare, false, {-1, 0, 0}},
                          {8418, ctBiologicalFatherIsMale, true, {0, 0, 0}},
                          {8409, ctSameNameSibling, false, {0, 0, 0}},
                          {8416, ctAgeCompare, false, {0, 0, 0}}};
    for (const Case &k : cases) {
        setup->PopupMenu = choose(k.menuTag);
        setup->TaskCheckLinkClick(i, QStringLiteral("COMPARISON"));
        EXPECT_EQ(c->checktype, k.kind) << k.menuTag;
        EXPECT_EQ(c->severe, k.severe) << k.menuTag;
        EXPECT_EQ(c->date2add.years, k.expected.years) << k.menuTag;
        EXPECT_EQ(c->date2add.months, k.expected.months) << k.menuTag;
    }
    EXPECT_TRUE(checks.Modified());
    // Modified belongs to the list, whereas RunTaskChecks is the dialog's own note that the checks
    // are due when it closes.
    EXPECT_TRUE(setup->RunTaskChecks);

    // Units move the amount.
    c->checktype = ctDateCompare;
    // Set again because the table above ended with another kind and an empty span.
    c->date2add = {-3, 0, 0};
    setup->PopupMenu = choose(5924);
    setup->TaskCheckLinkClick(i, QStringLiteral("TIMEUNITS"));
    // Only the unit changes: -3 years become -3 months, not -36, and the old unit is emptied.
    EXPECT_EQ(c->date2add.months, -3);
    EXPECT_EQ(c->date2add.years, 0);

    // The span field keeps the sign; a text that is no number gives 1; a span of
    // nothing takes the number as years.
    const std::tuple<TTaskCheckOffset, QString, TTaskCheckOffset> spans[] = {
        {{0, -3, 0}, QStringLiteral("7"), {0, -7, 0}},
        {{0, 0, 5}, QStringLiteral("x"), {0, 0, 1}},
        {{0, 0, 0}, QStringLiteral("4"), {4, 0, 0}}};
    for (const auto &[start, typed, expected] : spans) {
        c->date2add = start;
        // The click opens an edit field and Return applies it and takes it away, so the pointer is
        // fetched anew each round. For the first row, typing 7 over -3 months gives -7 months.
        setup->TaskCheckLinkClick(i, QStringLiteral("TIMESPAN"));
        ASSERT_NE(setup->TimeSpanEdit(), nullptr);
        setup->TimeSpanEdit()->setText(typed);
        QTest::keyClick(setup->TimeSpanEdit(), Qt::Key_Return);
        EXPECT_EQ(setup->TimeSpanEdit(), nullptr);
        EXPECT_EQ(c->date2add.years, expected.years) << typed.toStdString();
        EXPECT_EQ(c->date2add.months, expected.months) << typed.toStdString();
        EXPECT_EQ(c->date2add.days, expected.days) << typed.toStdString();
    }

    // The date menu, with the events submenu.
    setup->PopupMenu = choose(8301);
    setup->TaskCheckLinkClick(i, QStringLiteral("DATE1"));
    EXPECT_EQ(c->date1, cdMothersDeath);
    // A date that is not an event also clears the event code, so that the two fields agree.
    EXPECT_EQ(c->date1eventcode, evNONE);
    // Tag 0 makes the search go by caption, and the entry is found in the submenu that choose
    // opens up.
    setup->PopupMenu = choose(0, EventTypeName(evGRAD));
    setup->TaskCheckLinkClick(i, QStringLiteral("DATE2"));
    EXPECT_EQ(c->date2, cdIndiEvent);
    EXPECT_EQ(c->date2eventcode, evGRAD);
    EXPECT_TRUE(setup->TaskChecksListbox->item(i)->text().contains(EventTypeName(evGRAD)));
    // Changes are stored.
    restart();
    // Fetched from the list again, because c points to an item from before the reload.
    EXPECT_EQ(TaskChecks()->Item(0)->date2eventcode, evGRAD);
}

TEST_F(SetupFormTest, TaskChecksAreAddedDeletedResetAndRunWhenTheDialogCloses)
{
    TTaskCheckList &checks = *TaskChecks();
    const QString path = m_dir.filePath(QStringLiteral("family.ged"));
    writeFile(path, zolt::test::kSmallFamily);
    // The checks need a loaded tree to run on. The messages of loading are dropped afterwards, so
    // that only those of the checks are counted.
    ASSERT_TRUE(form->LoadFile(path, 0, true));
    messages.clear();
    const int count = checks.Count();

    bool ran = false;
    // ShowSetupTasks blocks while the dialog is open, so these steps are queued beforehand and end
    // by closing it.
    QTimer::singleShot(0, [&] {
        ran = true;
        EXPECT_EQ(setup->Pages->currentWidget(), setup->PageTasks);
        // The dialog was asked for the check with the id of item 3 and must come up with that row
        // selected.
        EXPECT_EQ(setup->TaskChecksListbox->currentRow(), 3);
        setup->TaskCheckAdd->click();
        EXPECT_EQ(checks.Count(), count + 1);
        // Checks added by the user are numbered from 2000 upwards.
        EXPECT_EQ(checks.Item(count)->id, 2000);
        EXPECT_EQ(setup->TaskChecksListbox->currentRow(), count);
        setup->TaskCheckAdd->click();
        EXPECT_EQ(checks.Item(count + 1)->id, 2001);
        setup->TaskCheckDelete->click();
        EXPECT_EQ(checks.Count(), count + 1);
        setup->accept();
    });
    ShowSetupTasks(checks.Item(3)->id);
    ASSERT_TRUE(ran);
    // Closing ran the checks through the main window's command.
    EXPECT_EQ(messages.size(), 1);

    open(setup->PageTasks);
    setup->TaskCheckReset->click();
    // Resetting brings back the original count and also counts as a change, so hiding the dialog
    // runs the checks a second time.
    EXPECT_EQ(checks.Count(), count);
    setup->hide();
    EXPECT_EQ(messages.size(), 2);
    // Closing without a change runs nothing.
    open(setup->PageTasks);
    setup->hide();
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(SetupFormTest, ALinkOfTheTaskListIsClickedWithTheMouse)
{
    TTaskCheckList &checks = *TaskChecks();
    open(setup->PageTasks);
    // A fixed size and a finished layout come before asking for the links, since their positions
    // depend on how the text wraps.
    setup->resize(700, 560);
    QApplication::processEvents();
    const QList<TTaskCheckLink> links = setup->TaskCheckLinks(0);
    ASSERT_FALSE(links.isEmpty());
    EXPECT_EQ(links.front().href, QStringLiteral("COMPARISON"));
    const auto date1 = std::find_if(links.begin(), links.end(), [](const auto &l) { return l.href == u"DATE1"; });
    ASSERT_NE(date1, links.end());
    QMenu *shown = nullptr;
    // Keeps the menu for the check below and still picks an entry from it.
    setup->PopupMenu = [&](QMenu *menu, const QPoint &) {
        shown = menu;
        return choose(8308)(menu, {});
    };
    const QRect item = setup->TaskChecksListbox->visualRect(setup->TaskChecksListbox->model()->index(0, 0));
    // The height worked out next fits only the first line of text, so the link has to start there.
    ASSERT_EQ(date1->startline, 0);
    // Link positions count from the start of the text, which lies 3 pixels inside the row. The
    // point is the middle of the link across and 5 pixels down into the line.
    const QPoint at(item.left() + 3 + (date1->startx + date1->endx) / 2, item.top() + 3 + 5);
    // Sent by hand with no button held, because the hand cursor must show on hovering alone,
    // before the click.
    QMouseEvent move(QEvent::MouseMove, at, setup->TaskChecksListbox->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(setup->TaskChecksListbox->viewport(), &move);
    EXPECT_EQ(setup->TaskChecksListbox->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(setup->TaskChecksListbox->viewport(), Qt::LeftButton, {}, at);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(checks.Item(0)->date1, cdIndiFirstKnownDate);
}

// The row that fetches more languages is offered only where there is a server
// to fetch them from.
TEST_F(SetupFormTest, MoreLanguagesOnlyWithAnUpdateServer)
{
    // Taken as a copy, because the configuration is global and is not restored by the fixture.
    const TUpdaterConfig saved = UpdaterConfig();
    const bool loaded = std::exchange(UpdateInfoLoaded, false);
    // Counts the entries marked noInfo, which stand for the offer to fetch and not for a language.
    auto fetchRows = [] {
        int n = 0;
        for (const auto &l : BuildLanguageList()) n += l->noInfo ? 1 : 0;
        return n;
    };
    UpdaterConfig().baseUrl.clear();
    EXPECT_EQ(fetchRows(), 0);
    UpdaterConfig().baseUrl = QStringLiteral("https://updates.example.org/");
    UpdaterConfig().publicKey = QByteArray("a2V5");
    EXPECT_EQ(fetchRows(), 1);
    // Reached even if a check above fails, because EXPECT goes on where ASSERT would leave the
    // test.
    UpdaterConfig() = saved;
    UpdateInfoLoaded = loaded;
}
