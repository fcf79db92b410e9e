/*
 * Checks the question and text dialogs and the progress window by operating them as a user would.
 * The question functions return only when their dialog closes, so a test first creates a
 * DialogDriver; its timer fires while the dialog waits and runs the next scripted step on it. Each
 * step must close its dialog, or the call under test would not return. Language, shell settings
 * and the yes/no handler are global, so the fixture restores them after each test.
 */
#include "controls/ConfirmForm.h"

#include "controls/ProgressForm.h"
#include "controls/SetupConfirm.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Answers the question dialogs of one test: each time a dialog is shown the
// next step runs on it.
class DialogDriver
{
public:
    using Step = std::function<void(TConfirmForm *)>;
    // Steps are used in the order the dialogs appear, one per dialog. The driver must exist before
    // the first question is asked and live until the last one is answered.
    explicit DialogDriver(QList<Step> steps) : m_steps(std::move(steps))
    {
        // The lambda holds a bare this pointer, which is fine because the timer is a member and
        // stops with the driver.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }
    int shown = 0;

private:
    void poll()
    {
        auto *form = qobject_cast<TConfirmForm *>(QApplication::activeModalWidget());
        // The timer keeps ticking while a dialog is open, so the property marks a dialog already
        // served; otherwise one dialog could use up several steps. On a new dialog the property is
        // unset and reads as false.
        if (!form || form->property("driven").toBool() || !form->isVisible()) return;
        if (shown >= m_steps.size()) return; // left to a later driver
        form->setProperty("driven", true);
        // The counter goes up before the step runs, so a dialog opened from within a step would
        // get the following step.
        m_steps[shown++](form);
    }
    QList<Step> m_steps;
    QTimer m_timer;
};

void press(TConfirmForm *form, int key)
{
    // Keys go to the focused child, as real typing would, and to the dialog itself when nothing
    // has the focus.
    QTest::keyClick(form->focusWidget() ? form->focusWidget() : form, Qt::Key(key));
}

} // namespace

class ConfirmFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before a test loads another language, so that TearDown can load it again.
        m_language = CurrentLanguage;
        InstallConfirmDialogs();
    }
    void TearDown() override
    {
        SetConfirmYesNoHandler({});
        LoadLanguageFile(m_language, {});
        ResetShellSettings();
    }
    TLanguages m_language;
};

TEST_F(ConfirmFormTest, YesNoQuestionAnswersWithTheKeyboard)
{
    for (const TLanguages language : {lngENGLISH, lngGERMAN}) {
        LoadLanguageFile(language, {});
        QString caption, question, yes, no;
        // Starts as true, so the later check for false also proves that the step really looked at
        // the box.
        bool boxShown = true;
        DialogDriver driver({[&](TConfirmForm *f) {
                                 caption = f->windowTitle();
                                 question = f->Label1->text();
                                 yes = f->Button1->text();
                                 no = f->Button2->text();
                                 boxShown = f->CheckBox1->isVisible();
                                 press(f, Qt::Key_Return);
                             },
                             [](TConfirmForm *f) { press(f, Qt::Key_Escape); }});
        EXPECT_TRUE(ConfirmYesNo(8506)); // through the record model's hook
        EXPECT_FALSE(ConfirmDeleteNote());
        EXPECT_EQ(driver.shown, 2);
        // Expected texts are looked up by number in the language just loaded, so the same checks
        // hold for English and German.
        EXPECT_EQ(caption, GetText(8500));
        EXPECT_EQ(question, GetText(8506));
        EXPECT_EQ(yes, GetText(3003));
        EXPECT_EQ(no, GetText(3004));
        EXPECT_FALSE(boxShown);
    }
}

TEST_F(ConfirmFormTest, NeverAskAgainBoxIsKeptWhateverTheAnswer)
{
    bool boxShown = false;
    DialogDriver driver({[&](TConfirmForm *f) {
        boxShown = f->CheckBox1->isVisible();
        f->CheckBox1->setChecked(true);
        f->Button2->click(); // No
    }});
    EXPECT_FALSE(ConfirmDeleteSource());
    EXPECT_TRUE(boxShown);
    // True means the question is no longer asked. The next call then returns true without a
    // dialog, even though the box was ticked together with a No.
    EXPECT_TRUE(ConfirmSourceDelete);
    EXPECT_TRUE(ConfirmDeleteSource()); // asked no more
    EXPECT_EQ(driver.shown, 1);

    // The four parent and child questions share one choice.
    ConfirmParentChildDelete = true;
    // Each call must return true for the next to run, so this line covers all four questions; the
    // unchanged count below shows that none opened a dialog.
    EXPECT_TRUE(ConfirmDeleteFather() && ConfirmDeleteMother() && ConfirmDeleteParents() && ConfirmDeleteChild());
    EXPECT_EQ(driver.shown, 1);

    // Without the box ticked, No leaves the choice alone.
    DialogDriver again({[](TConfirmForm *f) { press(f, Qt::Key_Escape); }});
    // The first driver is still ticking but has no steps left, so it passes this dialog over
    // unmarked and the second driver serves it.
    EXPECT_FALSE(ConfirmDeleteTask());
    EXPECT_FALSE(ConfirmTaskDelete);
}

// The questions show a question sign that really draws something (the program's own
// where the theme has none); the delete question names the person; the text
// dialogs ask nothing and show no sign.
TEST_F(ConfirmFormTest, QuestionsShowTheQuestionSignAndNameTheirSubject)
{
    // Counts the pixels that are more than half opaque. A label without a pixmap gives an empty
    // image and so 0.
    auto drawn = [](const QLabel *l) {
        const QImage image = l->pixmap().toImage();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
        return opaque;
    };
    // The choices are cleared because a true one would skip its dialog and shift all later steps
    // and list indexes.
    ConfirmIndividualDelete = false;
    ConfirmParentChildDelete = false;
    ConfirmSourceDelete = false;
    QList<int> signs;
    QStringList questions;
    QList<QRect> signRects, textRects;
    auto look = [&](TConfirmForm *f) {
        // A hidden sign counts as 0, the same as one that draws nothing.
        signs.append(f->Image1->isVisible() ? drawn(f->Image1) : 0);
        questions.append(f->Label1->text());
        signRects.append(f->Image1->geometry());
        textRects.append(f->Label1->geometry());
        press(f, Qt::Key_Escape);
    };
    DialogDriver driver({look, look, look, look, look});
    EXPECT_FALSE(ConfirmDeleteIndividual(QStringLiteral("John Fitzgerald Kennedy Jr.")));
    EXPECT_FALSE(ConfirmDeleteFather());
    EXPECT_FALSE(ConfirmYesNo(8530)); // unrecognised elements, through the record model's hook
    QString text = QStringLiteral("x");
    EXPECT_FALSE(QueryText(8531, text));
    // A question about many things, or a long one, names the first of them and stays small.
    QStringList many;
    // Thirty names of 49 or 50 characters joined by line breaks make 1520 characters, far above
    // the 420 allowed beyond the question below.
    for (int i = 1; i <= 30; ++i) many << QStringLiteral("Source %1 ").arg(i) + QString(40, u'x');
    {
        // The subject applies while this object lives; the inner block ends it, and
        // ConfirmSubject() is empty again afterwards.
        const TConfirmSubjectScope about(many.join(u'\n'));
        EXPECT_FALSE(ConfirmDeleteSource());
    }
    EXPECT_TRUE(ConfirmSubject().isEmpty());
    ASSERT_EQ(driver.shown, 5);
    EXPECT_TRUE(questions[4].startsWith(GetText(8513) + QStringLiteral("\n\nSource 1 x")));
    EXPECT_TRUE(questions[4].endsWith(QStringLiteral(" ..."))) << questions[4].toStdString();
    EXPECT_LT(questions[4].size(), GetText(8513).size() + 420);
    // Indexes 0 to 2 are the yes/no questions; index 3 is the text dialog, which must have no
    // sign.
    for (int i = 0; i < 3; ++i) {
        // The limit is 256 pixels, a quarter of a 32 by 32 image, which a blank or nearly empty
        // icon would miss.
        EXPECT_GT(signs[i], 32 * 32 / 4) << i;
        EXPECT_FALSE(signRects[i].intersects(textRects[i])) << i;
    }
    EXPECT_EQ(signs[3], 0);
    EXPECT_EQ(questions[0], GetText(8507) + QStringLiteral("\n\nJohn Fitzgerald Kennedy Jr."));
    // An exact match: the person named in the question before must not linger in this one.
    EXPECT_EQ(questions[1], GetText(8501));
}

TEST_F(ConfirmFormTest, QueryTextKeepsTheTextUnlessOk)
{
    QString ok, cancel;
    // The four steps are Escape, the Cancel button, OK with an emptied field, and OK after adding
    // text.
    DialogDriver driver({[](TConfirmForm *f) { press(f, Qt::Key_Escape); },
                         [](TConfirmForm *f) { f->Button2->click(); },
                         [&](TConfirmForm *f) {
                             ok = f->Button1->text();
                             cancel = f->Button2->text();
                             EXPECT_EQ(f->focusWidget(), f->Edit1);
                             f->Edit1->clear();
                             press(f, Qt::Key_Return);
                         },
                         [](TConfirmForm *f) {
                             // End drops the selection, so typing appends and "some" becomes "some
                             // more" instead of being replaced.
                             QTest::keyClick(f->Edit1, Qt::Key_End); // the text comes selected
                             QTest::keyClicks(f->Edit1, QStringLiteral(" more"));
                             press(f, Qt::Key_Return);
                         }});
    QString text = QStringLiteral("kept");
    EXPECT_FALSE(QueryText(5011, text));
    EXPECT_FALSE(QueryText(5011, text));
    EXPECT_EQ(text, u"kept");
    EXPECT_TRUE(QueryText(5011, text));
    // An empty text is a valid answer, so callers must tell a cancel by the return value and not
    // by the text.
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(ok, GetText(3000));
    EXPECT_EQ(cancel, GetText(3001));
    text = QStringLiteral("some");
    EXPECT_TRUE(QueryText(5011, text));
    EXPECT_EQ(text, u"some more");
}

TEST_F(ConfirmFormTest, TextForCopyHasOneOkButtonAndHandsTheTextBack)
{
    QStringList visibleButtons;
    DialogDriver driver({[&](TConfirmForm *f) {
        // Only visible buttons are collected, so the single expected entry proves that the second
        // button is hidden.
        for (QPushButton *b : {f->Button1, f->Button2})
            if (b->isVisible()) visibleButtons << b->text();
        f->Edit1->setText(QStringLiteral("edited"));
        press(f, Qt::Key_Return);
    }});
    QString text = QStringLiteral("copy me");
    ShowTextForCopy(5011, text);
    EXPECT_EQ(visibleButtons, QStringList{GetText(3000)});
    EXPECT_EQ(text, u"edited");
}

TEST_F(ConfirmFormTest, LongQuestionsGrowTheDialogAndPushTheBoxDown)
{
    TConfirmForm shortForm, longForm;
    shortForm.SetQuestion(8506);
    // Replacing nine letters at a time turns 1000 letters into 111 words and one leftover x, 556
    // characters with spaces where the label can wrap. The last line serves as a marker for cut
    // text.
    longForm.Label1->setText(QString(1000, u'x').replace(QStringLiteral("xxxxxxxxx"), QStringLiteral("word ")) +
                             QStringLiteral("\nlast line"));
    for (TConfirmForm *f : {&shortForm, &longForm}) {
        f->CheckBox1->show();
        f->show();
        // Pending layout events must be handled first, or the positions read below might not be
        // final.
        QApplication::processEvents();
    }
    // Not higher than 84 pixels from the top, below a long question.
    EXPECT_GE(shortForm.CheckBox1->geometry().top(), 84);
    // The long dialog is measured against the short one, which keeps the check independent of the
    // exact font height.
    EXPECT_GT(longForm.CheckBox1->geometry().top(), shortForm.CheckBox1->geometry().top() + 50);
    EXPECT_GT(longForm.height(), shortForm.height() + 50);
    EXPECT_GE(longForm.CheckBox1->geometry().top(), longForm.Label1->geometry().bottom());
    // The whole question is there: messages are not cut.
    EXPECT_TRUE(longForm.Label1->text().endsWith(QStringLiteral("last line")));
}

TEST_F(ConfirmFormTest, ProgressWindowIsTranslatedAndCannotBeClosedWithEscape)
{
    // Loaded before the window is built, so the title can come from the German texts.
    LoadLanguageFile(lngGERMAN, {});
    TProgressForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), GetText(5910));
    // Escape closes an ordinary QDialog, so the window staying visible shows that the key is held
    // back here.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
}
