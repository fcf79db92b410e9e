/*
 * Translates hand-built forms and compares each part with the text of its tag, then checks how
 * window places, splitter positions and dialog fonts are restored. Parts are tied to the language
 * tables by the dynamic property "Tag", which TranslateForm reads on the form and on the widgets
 * and actions within it. Language, WindowDimensions and the dialog font are global state, so the
 * fixture or the test itself puts them back for the tests that follow.
 */
#include "controls/LanguageForms.h"
#include "controls/QuorListBox.h"

#include "controls/DialogFonts.h"
#include "model/Language.h"
#include "platform/ZoltEvents.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

// Makes a widget owned by its parent, with the tag set as a dynamic property. No text is set, so
// what a test finds afterwards came from the translation.
template <typename T>
T *tagged(QWidget *parent, int tag)
{
    auto *w = new T(parent);
    w->setProperty("Tag", tag);
    return w;
}

// Records the two messages a translated window receives.
class MessageLog : public QObject
{
public:
    QList<int> types;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == zolt::eventType(zolt::ZoltEvent::BeforeTranslate) ||
            e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange))
            types.append(e->type());
        // False lets the event go on to the window; the log only listens.
        return false;
    }
};

} // namespace

// Remembers the language before each test and loads it again afterwards. The remembered window
// places are emptied as well, since they would otherwise be found by the next test under the same
// form name.
class LanguageFormsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_language = CurrentLanguage; }
    void TearDown() override
    {
        LoadLanguageFile(m_language, {});
        WindowDimensions.clear();
    }
    TLanguages m_language;
};

TEST_F(LanguageFormsTest, EachKindOfPartIsTranslatedByItsTag)
{
    LoadLanguageFile(lngENGLISH, {});
    QWidget form;
    form.setProperty("Tag", 3750);
    auto *edit = tagged<QLineEdit>(&form, 3750);
    auto *boundLabel = tagged<QLabel>(&form, 5011);
    // The buddy decides on the colon: a label bound to an edit becomes "Surname:", while one
    // without a buddy or bound to a check box stays "Surname".
    boundLabel->setBuddy(edit);
    auto *freeLabel = tagged<QLabel>(&form, 5011);
    auto *box = tagged<QCheckBox>(&form, 3750);
    auto *labelOfBox = tagged<QLabel>(&form, 5011);
    labelOfBox->setBuddy(box);
    auto *htmlLabel = tagged<QLabel>(&form, 5011);
    htmlLabel->setTextFormat(Qt::RichText);
    // This property on a rich text label makes the translation wrap the text in bold tags.
    htmlLabel->setProperty("GradientTopLine", true);
    auto *button = tagged<QPushButton>(&form, 3750);
    button->setText(QStringLiteral("old"));
    auto *glyphButton = tagged<QPushButton>(&form, 3750); // no caption: keeps none
    auto *radio = tagged<QRadioButton>(&form, 3750);
    auto *group = tagged<QGroupBox>(&form, 3750);
    auto *combo = tagged<QComboBox>(group, 3750); // inside another widget
    auto *tabs = new QTabWidget(&form);
    auto *page = new QWidget;
    // A tab has no tag of its own; its caption is taken from the tag of the page behind it.
    page->setProperty("Tag", 5011);
    tabs->addTab(page, QStringLiteral("old"));
    auto *action = new QAction(QStringLiteral("old"), &form);
    action->setProperty("Tag", 3750);
    auto *emptyAction = new QAction(&form);
    emptyAction->setProperty("Tag", 3750);
    auto *menu = new QMenu(&form);
    auto *menuItem = new QAction(QStringLiteral("old"), menu);
    menuItem->setProperty("Tag", 5096);
    // Tag 0 refers to no text, so a caption set by hand has to survive the translation.
    auto *outOfRange = tagged<QLabel>(&form, 0);
    outOfRange->setText(QStringLiteral("mine"));
    MessageLog log;
    // Installed before the translation, or the first of the two messages would be missed.
    form.installEventFilter(&log);

    TranslateForm(&form);

    // Check box, buttons and action show this hint, broken by a CR LF; the edit and the combo box
    // are compared with GetHintText(3750) instead.
    const QString wrappedHint = QStringLiteral(
        "Shows the fields for the ordinances of the Church of Jesus\r\nChrist of Latter-day Saints.");
    EXPECT_EQ(form.windowTitle(), u"LDS support");
    EXPECT_EQ(boundLabel->text(), u"Surname:");
    EXPECT_EQ(freeLabel->text(), u"Surname");
    EXPECT_EQ(labelOfBox->text(), u"Surname");
    EXPECT_EQ(htmlLabel->text(), u"<b>Surname</b>");
    EXPECT_EQ(box->text(), u"LDS support");
    EXPECT_EQ(box->toolTip(), wrappedHint);
    EXPECT_EQ(button->text(), u"LDS support");
    EXPECT_EQ(button->toolTip(), wrappedHint);
    EXPECT_TRUE(glyphButton->text().isEmpty());
    EXPECT_EQ(glyphButton->toolTip(), wrappedHint);
    EXPECT_EQ(radio->text(), u"LDS support");
    EXPECT_EQ(group->title(), u"LDS support");
    EXPECT_EQ(edit->toolTip(), GetHintText(3750)); // the hint of the tag itself
    EXPECT_EQ(combo->toolTip(), GetHintText(3750));
    EXPECT_EQ(tabs->tabText(0), u"Surname");
    EXPECT_EQ(action->text(), u"LDS support");
    EXPECT_EQ(action->toolTip(), wrappedHint);
    EXPECT_TRUE(emptyAction->text().isEmpty());
    EXPECT_EQ(menuItem->text(), u"Do you also wish to link (...) as father?");
    EXPECT_EQ(outOfRange->text(), u"mine");
    // Each message arrives exactly once, the one before the translation first.
    EXPECT_EQ(log.types, (QList<int>{zolt::eventType(zolt::ZoltEvent::BeforeTranslate),
                                     zolt::eventType(zolt::ZoltEvent::PostLanguageChange)}));

    // A check box whose hint text is missing gets no hint.
    auto *plainBox = tagged<QCheckBox>(&form, 5011);
    TranslateComponent(plainBox);
    EXPECT_TRUE(plainBox->toolTip().isEmpty());

    // The other language.
    LoadLanguageFile(lngGERMAN, {});
    // The same form is translated a second time: the tags are still there, so the English texts
    // are replaced and the colon of the bound label is added anew, not doubled.
    TranslateForm(&form);
    EXPECT_EQ(boundLabel->text(), GetText(5011) + u':');
    EXPECT_EQ(button->text(), u"HLT-Unterstützung");
}

// A list that got its empty text by tag changes it with the language; one that got a literal text
// keeps it. One list sits inside a panel, so the translation must also reach widgets further down.
TEST_F(LanguageFormsTest, EmptyListTextsFollowTheLanguage)
{
    LoadLanguageFile(lngENGLISH, {});
    QWidget form;
    auto *panel = new QWidget(&form);
    auto *list = new TQuorListBox(panel);
    auto *checks = new TQuorCheckListBox(&form);
    auto *own = new TQuorListBox(&form);
    list->SetNoItemsTag(5209);
    checks->SetNoItemsTag(5408);
    own->SetNoItemsText(QStringLiteral("not from the tables"));
    EXPECT_EQ(list->NoItemsTag(), 5209);
    EXPECT_EQ(list->NoItemsText(), u"no notes - click on + to add a note");
    // Kept because the text is overwritten by the translation; comparing with it proves that the
    // German text really differs.
    const QString englishChecks = checks->NoItemsText();

    LoadLanguageFile(lngGERMAN, {});
    TranslateForm(&form);
    EXPECT_EQ(list->NoItemsText(), GetBuiltInText(lngGERMAN, 5209, false));
    EXPECT_NE(list->NoItemsText(), u"no notes - click on + to add a note");
    EXPECT_EQ(checks->NoItemsText(), GetBuiltInText(lngGERMAN, 5408, false));
    EXPECT_NE(checks->NoItemsText(), englishChecks);
    EXPECT_EQ(own->NoItemsText(), u"not from the tables");

    // Tag 0 clears the text, and a translation brings none back.
    list->SetNoItemsTag(0);
    TranslateForm(&form);
    EXPECT_TRUE(list->NoItemsText().isEmpty());
    EXPECT_EQ(list->NoItemsTag(), 0);
}

TEST_F(LanguageFormsTest, WindowsComeBackInsideTheNearestMonitor)
{
    // Two monitors side by side with different heights; the second spans x from 1920 to 3200.
    const QList<QRect> monitors{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        const char *name;
        // A window is moved first and cut only when it is larger than the monitor. At x 2800 with
        // width 800 it would end at 3600, so it moves to 3200 - 800 = 2400. The one at 1500 has
        // 420 of its 600 pixels on the first monitor and goes to 1920 - 600 = 1320.
        QRect saved, expected;
    } const cases[] = {
        {"inside stays", {100, 100, 800, 600}, {100, 100, 800, 600}},
        {"left of the first", {-300, 50, 800, 600}, {0, 50, 800, 600}},
        {"above the top", {100, -40, 800, 600}, {100, 0, 800, 600}},
        {"over the right edge of the second", {2800, 100, 800, 600}, {2400, 100, 800, 600}},
        {"monitor gone, nearest is the second", {5000, 200, 800, 600}, {2400, 200, 800, 600}},
        {"wider and higher than the monitor", {1900, 0, 3000, 2000}, {1920, 0, 1280, 1024}},
        {"mostly on the first", {1500, 100, 600, 400}, {1320, 100, 600, 400}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClampToNearestMonitor(c.saved, monitors), c.expected) << c.name;
}

// The saved place is the frame's: the client goes below the title bar, and the
// frame, title bar first, is moved and cut onto the monitor.
TEST_F(LanguageFormsTest, ClientGoesBelowTheFrameThatLandsOnTheMonitor)
{
    const QList<QRect> monitors{QRect(0, 0, 1280, 1024)};
    // Left 2, top 24, right 2, bottom 2: a client of 500 by 400 has a frame of 504 by 426. Beyond
    // the bottom right the frame lands at 776, 598 and the client at 778, 622. A client 1100 high
    // is cut to 1024 - 26 = 998, so that title bar and lower edge both fit.
    const QMargins frame(2, 24, 2, 2);
    struct Case {
        const char *name;
        TWindowDimension saved;
        QRect client;
    } const cases[] = {
        {"frame where it was", {{}, 100, 80, 500, 400}, {102, 104, 500, 400}},
        {"client at the corner, as creeping windows left it", {{}, 0, 0, 500, 400}, {2, 24, 500, 400}},
        {"title bar above the screen", {{}, 100, -30, 500, 400}, {102, 24, 500, 400}},
        {"beyond the bottom right", {{}, 3000, 2000, 500, 400}, {1280 - 502, 1024 - 402, 500, 400}},
        {"higher than the screen", {{}, 10, 10, 500, 1100}, {12, 24, 500, 1024 - 26}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RestoredClientRect(c.saved, frame, monitors), c.client) << c.name;
    // Without a frame (no window manager) the client is the frame.
    EXPECT_EQ(RestoredClientRect({{}, 100, 80, 500, 400}, {}, monitors), QRect(100, 80, 500, 400));
}

TEST_F(LanguageFormsTest, PlacesAndSplittersAreRemembered)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    QSplitter *splitters[2];
    for (QSplitter *&s : splitters) {
        s = new QSplitter(Qt::Vertical, &form);
        s->addWidget(new QWidget);
        s->addWidget(new QWidget);
        layout->addWidget(s);
    }
    form.resize(400, 500); // fits the offscreen screen
    form.show();
    // Lets the layout give the splitters their real sizes; they are read and compared below.
    QApplication::processEvents();
    // Nothing is stored under this name yet, so the call reports false.
    EXPECT_FALSE(RestoreFormDimensions(QStringLiteral("Form"), &form));

    const QList<int> firstBefore = splitters[0]->sizes();
    // The last list holds one position per splitter, in the order they were made: 0 means none
    // stored, 150 is the size of the second splitter's first part. The third slot has no splitter
    // here.
    WindowDimensions.append({QStringLiteral("Form"), 20, 30, 400, 500, {0, 150, 0}});
    EXPECT_TRUE(RestoreFormDimensions(QStringLiteral("Form"), &form));
    EXPECT_EQ(form.size(), QSize(400, 500));
    EXPECT_EQ(splitters[0]->sizes(), firstBefore); // slot 0: left alone
    EXPECT_EQ(splitters[1]->sizes().first(), 150);

    splitters[0]->setSizes({60, 1000});
    // QSplitter fits the requested sizes to the space it has, so the test reads back what came of
    // 60 and expects that value to be saved.
    const int first = splitters[0]->sizes().first();
    EXPECT_LT(first, firstBefore.first());
    SaveFormDimensions(QStringLiteral("Form"), &form);
    // Saving under a known name replaces the entry; a second one would leave two places for one
    // form.
    ASSERT_EQ(WindowDimensions.size(), 1);
    EXPECT_EQ(WindowDimensions[0].splitters[0], first);
    EXPECT_EQ(WindowDimensions[0].splitters[1], 150);
    EXPECT_EQ(WindowDimensions[0].width, 400);
}

TEST_F(LanguageFormsTest, DialogFonts)
{
    // The fixture does not cover the dialog font, so it is kept here and put back at the end. The
    // checks in between do not abort the test, so the last lines are reached even when one fails.
    const QString name = DialogFontName;
    const int height = DialogFontHeight;
    DialogFontName = QStringLiteral("Segoe UI");
    // A negative height counts pixels of the character height, at 96 to the inch: 11 * 72 / 96
    // gives the 8.25 points expected below.
    DialogFontHeight = -11;
    EXPECT_FALSE(DialogHeadingFont().bold());
    EXPECT_EQ(DialogHeadingFont().pointSize(), 12);
    EXPECT_DOUBLE_EQ(DialogFont().pointSizeF(), 8.25);
    DialogFontName = QStringLiteral("DejaVu Sans");
    // The heading's weight depends on the family: bold with DejaVu Sans, not bold with Segoe UI.
    EXPECT_TRUE(DialogHeadingFont().bold());
    // Which font is picked depends on the machine, so only a name and a negative height are
    // required.
    InitDialogFonts();
    EXPECT_FALSE(DialogFontName.isEmpty());
    EXPECT_LT(DialogFontHeight, 0);
    DialogFontName = name;
    DialogFontHeight = height;
}
