/*
 * Checks the condition editor, which keeps one condition both as text and as a parsed tree, and
 * the modal dialog around it. Edits made through the rows change the tree and show up in the text,
 * while typed text replaces the tree once it parses. Most checks therefore compare the code
 * generated from the tree, with white space removed. The dialog tests install a global hook in
 * place of the modal run and clear it afterwards. Further tests cover saved conditions,
 * completion, parameter hints and two text helpers.
 */
#include "common/EnglishTexts.h"
#include "controls/ConditionEditor.h"
#include "designer/CodeEditor.h"
#include "model/GEDCOMclassesIndividual.h"
#include "templates/Parser.h"
#include "templates/ParserObjects.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{

// Removes all white space, including blanks inside quoted values, so expected strings have to be
// written without any. A null tree gives an empty string.
QString compact(const TParserTree *t)
{
    return t ? t->Code().remove(QRegularExpression(QStringLiteral("\\s"))) : QString();
}

class ConditionEditorTest : public ::testing::Test
{
protected:
    // Loads a condition without a catalogue and can be called several times in one test to start
    // afresh. Without a list of stored conditions the page for them is hidden.
    void setup(const QString &code, TStringObjectList *stored = nullptr)
    {
        frame.Setup(code, nullptr, stored);
    }
    // Reads the parsed tree rather than the text box, so it shows the condition in force even
    // while the typed text is broken.
    QString code() const { return compact(frame.parser); }
    // Declared before the frame, so the texts are in place when the frame is constructed and
    // outlive it on destruction.
    zolt::test::EnglishTexts texts;
    TConditionEditorFrame frame;
};

// The first addition wraps the single condition in AND; the second finds that AND and appends to
// it instead of nesting another one.
TEST_F(ConditionEditorTest, AddingConditionsWrapsOnceThenAppends)
{
    setup(QStringLiteral("NAMEMATCH(\"Doe\")"));
    frame.AddCondition();
    EXPECT_EQ(code(), QStringLiteral("AND(NAMEMATCH(\"Doe\"),FIELD=\"?\")"));
    frame.AddCondition();
    EXPECT_EQ(code(), QStringLiteral("AND(NAMEMATCH(\"Doe\"),FIELD=\"?\",FIELD=\"?\")"));
    EXPECT_EQ(compact(nullptr), QString());
    // The text box must follow a change made in the tree, apart from its layout.
    EXPECT_EQ(frame.Code->toPlainText().remove(QRegularExpression("\\s")), code());

    // With no condition to combine, the new one stands alone without an AND around it.
    setup(QString());
    frame.AddCondition();
    EXPECT_EQ(code(), QStringLiteral("FIELD=\"?\""));
}

TEST_F(ConditionEditorTest, OperatorCommandsInSequence)
{
    struct Step {
        const char *start; // empty: go on from the previous step
        int command;
        const char *expected;
    };
    // The first three rows run as a chain: SEX="M" becomes a FIND call compared with 0, and the
    // third command has to take SEX and "M" out of that call again to build SEX<"M". Later rows
    // show the value being dropped when comparing with an empty string, and "?" filled in when
    // there is no value to carry over.
    const Step steps[] = {
        {"SEX=\"M\"", 9608, "FIND(\"M\",SEX)>0"},
        {"", 9609, "FIND(\"M\",SEX)=0"},
        {"", 9604, "SEX<\"M\""},
        {"FIND(\"M\",SEX)>0", 9602, "SEX=\"\""},
        {"SEX=\"\"", 9600, "SEX=\"?\""},
        {"SEX=\"M\"", 9603, "SEX<>\"\""},
        // Values with quotes come back doubled, so the code still parses.
        {"NAME=\"a\"\"b\"", 9608, "FIND(\"a\"\"b\",NAME)>0"},
    };
    for (const Step &s : steps) {
        if (*s.start) setup(QString::fromLatin1(s.start));
        // The empty path addresses the root of the tree, here the single condition.
        frame.SetOperatorCommand(QString(), s.command);
        EXPECT_EQ(code(), QString::fromLatin1(s.expected)) << s.start << " " << s.command;
        EXPECT_FALSE(frame.HasError());
    }
}

// Values are addressed by path: /P0/R is the right side of the first parameter of AND. The first
// value tries to close the string and add an OR; its quotes must be doubled so that it stays one
// string.
TEST_F(ConditionEditorTest, TypedValuesAreSetOnNodesNotPastedIntoCode)
{
    setup(QStringLiteral("AND(SEX=\"M\",AGE>3)"));
    frame.SetValue(QStringLiteral("/P0/R"), QStringLiteral("x\") OR (\"1"));
    // Text that is not a number becomes 0 when set on a numeric value, hence AGE>0 below.
    frame.SetValue(QStringLiteral("/P1/R"), QStringLiteral("abc"));
    EXPECT_EQ(code(), QStringLiteral("AND(SEX=\"x\"\")OR(\"\"1\",AGE>0)"));
    // Parsing the generated text again shows that the doubled quotes are read back as the value
    // that was typed.
    frame.CodeToTree();
    EXPECT_FALSE(frame.HasError());
    EXPECT_EQ(frame.parser->GetNode("/P0/R")->StringValue(), QStringLiteral("x\") OR (\"1"));
}

TEST_F(ConditionEditorTest, CodeErrorsKeepTheLastValidCondition)
{
    setup(QStringLiteral("SEX=\"M\""));
    QSignalSpy update(&frame, &TConditionEditorFrame::Update);
    // Setting the text parses it at once. This one breaks off after the last equals sign, so the
    // error is reported while the tree and the listeners are left alone.
    frame.Code->setPlainText(QStringLiteral("SEX=\"M\" AND\nSEX="));
    EXPECT_TRUE(frame.HasError());
    EXPECT_FALSE(frame.errortext.isEmpty());
    EXPECT_EQ(code(), QStringLiteral("SEX=\"M\""));
    EXPECT_EQ(update.count(), 0);
    frame.Code->setPlainText(QStringLiteral("SEX=\"F\""));
    EXPECT_FALSE(frame.HasError());
    EXPECT_EQ(code(), QStringLiteral("SEX=\"F\""));
    // One signal in total: the valid text sent it and the broken one did not.
    EXPECT_EQ(update.count(), 1);
}

TEST_F(ConditionEditorTest, DeleteButtonsAndAndOrSwitch)
{
    // Counts the tool buttons among the rows, one for each condition that can be deleted.
    auto deleteButtons = [this] {
        return int(frame.RowsHost->findChildren<QToolButton *>().size());
    };
    setup(QStringLiteral("OR(SEX=\"M\")"));
    // The sole condition inside an OR gets no delete button; with two conditions, both have one.
    EXPECT_EQ(deleteButtons(), 0);
    setup(QStringLiteral("OR(SEX=\"M\",SEX=\"F\")"));
    EXPECT_EQ(deleteButtons(), 2);
    EXPECT_TRUE(frame.queryOR->isChecked());
    frame.SetAndOr(true);
    EXPECT_EQ(code(), QStringLiteral("AND(SEX=\"M\",SEX=\"F\")"));
    // Deleting by path leaves the AND in place around the one remaining condition.
    frame.DeleteParameter(QStringLiteral("/P0"));
    EXPECT_EQ(code(), QStringLiteral("AND(SEX=\"F\")"));
}

TEST_F(ConditionEditorTest, SavedConditions)
{
    setup(QStringLiteral("SEX=\"M\""));
    EXPECT_FALSE(frame.Pages->isTabVisible(1));

    TStringObjectList stored;
    setup(QStringLiteral("SEX=\"M\""), &stored);
    EXPECT_TRUE(frame.Pages->isTabVisible(1));
    frame.SaveQueryAs(QStringLiteral("men"));
    frame.SaveQueryAs(QStringLiteral("all"));
    // The condition changes before "men" is saved again, so the stored code tells whether the
    // second save replaced the first. The empty name after it stores nothing, which leaves two
    // entries.
    frame.SetConditionCode(QStringLiteral("SEX=\"F\""));
    frame.SaveQueryAs(QStringLiteral("men"));
    frame.SaveQueryAs(QString());
    ASSERT_EQ(stored.Count(), 2);
    EXPECT_EQ(stored.Objects(stored.IndexOf("men"))->Astring.remove(u' '), QStringLiteral("SEX=\"F\""));
    QStringList shown;
    for (int i = 0; i < frame.ListStoredQueries->count(); ++i) shown << frame.ListStoredQueries->item(i)->text();
    // The names are shown in alphabetical order, although "men" was saved first.
    EXPECT_EQ(shown, (QStringList{"all", "men"}));

    QSignalSpy now(&frame, &TConditionEditorFrame::UpdateNow);
    // Row 0 is "all", saved while the condition was SEX="M". Loading it must bring that code back
    // and send UpdateNow once.
    frame.ListStoredQueries->setCurrentRow(0);
    frame.LoadSelectedQuery();
    EXPECT_EQ(code(), QStringLiteral("SEX=\"M\""));
    EXPECT_EQ(now.count(), 1);
    // A damaged saved condition shows its error and keeps the condition in force.
    auto *junk = new TStringObject;
    junk->Astring = QStringLiteral("AND(SEX=,\"");
    stored.AddObject(QStringLiteral("broken"), junk);
    // The entry was put into the store directly, past the frame, so its line in the list has to be
    // added by hand.
    frame.ListStoredQueries->addItem(QStringLiteral("broken"));
    frame.ListStoredQueries->setCurrentItem(frame.ListStoredQueries->findItems("broken", Qt::MatchExactly).first());
    frame.LoadSelectedQuery();
    EXPECT_TRUE(frame.HasError());
    EXPECT_EQ(code(), QStringLiteral("SEX=\"M\""));
    // The damaged entry is still current and goes first, then row 0, "all". Of three entries "men"
    // is left, in the store as well as in the list.
    frame.DeleteSelectedQuery(true);
    frame.ListStoredQueries->setCurrentRow(0);
    frame.DeleteSelectedQuery(true);
    EXPECT_EQ(stored.Count(), 1);
    EXPECT_EQ(frame.ListStoredQueries->count(), 1);
}

TEST_F(ConditionEditorTest, DialogRefusesOkWhileTheCodeDoesNotParse)
{
    struct Case {
        const char *typed;
        bool byCloseBox;
        bool expectOk;
        const char *expectCode;
    };
    // Valid code that is confirmed is taken over. Broken code is refused and the old code stays.
    // Valid code is dropped when the dialog is closed by its box.
    const Case cases[] = {
        {"SEX=\"F\"", false, true, "SEX=\"F\""},
        {"SEX=", false, false, "SEX=\"M\""},
        {"SEX=\"F\"", true, false, "SEX=\"M\""},
    };
    for (const Case &c : cases) {
        CodeEditorRunHook = [&](TCodeEditorForm *form) {
            form->show();
            form->Frame->Code->setPlainText(QString::fromLatin1(c.typed));
            if (c.byCloseBox) {
                form->close();
                return form->result();
            }
            form->reject(); // Escape confirms like Enter
            // Being still visible means the dialog refused to close. It is then closed by its box,
            // which gives up the edit.
            if (form->isVisible()) {
                EXPECT_TRUE(form->Frame->HasError());
                form->close();
            }
            return form->result();
        };
        QString code = QStringLiteral("SEX=\"M\"");
        EXPECT_EQ(EditConditionCode(code, nullptr, nullptr), c.expectOk) << c.typed;
        EXPECT_EQ(code.trimmed(), QString::fromLatin1(c.expectCode)) << c.typed;
    }
    // The hook refers to locals of this test, so it must not stay installed.
    CodeEditorRunHook = nullptr;
}

TEST_F(ConditionEditorTest, CompletionListsTheCatalogueLevelBeforeTheDot)
{
    TEventCodeSet single;
    single.set();
    // The frame is handed a plain pointer, so the catalogue has to live until the last completion
    // has been asked for.
    std::unique_ptr<TParserObjects> catalogue(
        TIndividual::getProperties({}, single, {}, single, {}, true, true, true));
    frame.Setup(QStringLiteral("SEX=\"M\""), catalogue.get(), nullptr);
    // The name before the dot is found despite its lower case and the function call it is typed
    // in.
    const QStringList birth = frame.CompletionsAt(QStringLiteral("NAMEMATCH(birt."));
    EXPECT_TRUE(std::any_of(birth.begin(), birth.end(),
                            [](const QString &e) { return e.startsWith(QStringLiteral("DATE | ")); }));
    EXPECT_TRUE(std::is_sorted(birth.begin(), birth.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));
    // A dot with nothing before it still gives a list; a name without a dot, or an unknown name,
    // gives none.
    EXPECT_FALSE(frame.CompletionsAt(QStringLiteral(".")).isEmpty());
    EXPECT_TRUE(frame.CompletionsAt(QStringLiteral("BIRT")).isEmpty());
    EXPECT_TRUE(frame.CompletionsAt(QStringLiteral("NOSUCH.")).isEmpty());
}

} // namespace

namespace
{

TEST(ConditionEditorTextsTest, SharedImagesBecomePictureResources)
{
    struct Case {
        const char *html;
        const char *picture; // expected resource, or none
    };
    const Case cases[] = {
        {"<a href=\"#addcond\"><img src=\"idx:16\">Add</a>", ":/icons/16/list-add.png"},
        {"<img src=\"idx:6\">Options", ":/icons/16/preferences-system.png"},
        {"<img src=\"idx:999\">Unknown", nullptr},
        {"no image", nullptr},
    };
    for (const Case &c : cases) {
        const QString out = ResolveSharedImages(QString::fromLatin1(c.html));
        EXPECT_FALSE(out.contains(QStringLiteral("idx:"))) << c.html;
        if (c.picture) {
            EXPECT_TRUE(out.contains(QString::fromLatin1(c.picture))) << c.html;
            // Loading the image proves that the resource exists, not just that its name was put
            // into the text.
            EXPECT_FALSE(QImage(QString::fromLatin1(c.picture)).isNull()) << c.picture;
        } else {
            // An image number without a picture loses its whole tag, so no broken image appears.
            EXPECT_FALSE(out.contains(QStringLiteral("<img"))) << c.html;
        }
    }
    // With two images in one string, each must be replaced separately and the text between them
    // must survive.
    EXPECT_TRUE(ResolveSharedImages(QStringLiteral("a<img src=\"idx:16\">b<img src=\"idx:6\">c"))
                    .contains(QStringLiteral("b<img src=\":/icons/16/preferences-system.png\"")));
}

TEST(ConditionEditorTextsTest, TrailingBlanksTrimmedLineByLine)
{
    struct Case {
        const char *in, *out;
    };
    // Blanks and tabs go at the end of each line, not just of the whole text, while the indent
    // before C=3 stays. In X="a  " the blanks are followed by a quote, so they belong to the value
    // and are kept.
    const Case cases[] = {
        {"SEX=\"M\"   ", "SEX=\"M\""},
        {"A=1 \t\nOR B=2  \n  C=3", "A=1\nOR B=2\n  C=3"},
        {"X=\"a  \"", "X=\"a  \""},
        {"   ", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrimTrailingBlanks(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST_F(ConditionEditorTest, RowsShowTheirImagesAndStoredButtonsHavePictures)
{
    setup(QStringLiteral("SEX=\"M\""));
    bool found = false;
    // One label with the picture is enough; the search does not depend on where in the rows it
    // sits.
    for (QLabel *l : frame.RowsHost->findChildren<QLabel *>())
        found = found || l->text().contains(QStringLiteral(":/icons/16/list-add.png"));
    EXPECT_TRUE(found);
    for (QPushButton *b : {frame.SaveQuery, frame.LoadQuery, frame.DeleteQuery})
        EXPECT_FALSE(b->icon().isNull());
    EXPECT_FALSE(frame.LoadQuery->toolTip().isEmpty());
}

TEST_F(ConditionEditorTest, ParameterHintOfTheInnermostOpenFunction)
{
    setup(QStringLiteral("SEX=\"M\""));
    struct Case {
        const char *before;
        const char *hintStart; // nullptr: no hint
    };
    // The hint belongs to the last function whose bracket is still open. In ABS(ATAN2(1, 2), the
    // inner call is closed, so ABS applies again. A bracket inside a string does not count, names
    // match in either case, and a blank may precede the bracket. A bare bracket or an unknown name
    // gives no hint.
    const Case cases[] = {
        {"ATAN2(", "ATAN2(x_num"},
        {"atan2 (1", "ATAN2("},
        {"ABS(\"(\", ", "ABS("},
        {"ABS(ATAN2(1, 2), ", "ABS("},
        {"ABS(ATAN2(", "ATAN2("},
        {"ABS(1) AND ", nullptr},
        {"NOSUCHFUNCTION(", nullptr},
        {"(", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const QString hint = frame.ParameterHintAt(QString::fromLatin1(c.before));
        if (c.hintStart)
            EXPECT_TRUE(hint.startsWith(QString::fromLatin1(c.hintStart))) << c.before << " -> " << hint.toStdString();
        else
            EXPECT_TRUE(hint.isEmpty()) << c.before << " -> " << hint.toStdString();
    }
    // Functions of the caller's catalogue come after the built-in ones.
    TEventCodeSet single;
    single.set();
    std::unique_ptr<TParserObjects> catalogue(
        TIndividual::getProperties({}, single, {}, single, {}, true, true, true));
    frame.Setup(QStringLiteral("SEX=\"M\""), catalogue.get(), nullptr);
    // NAMEMATCH comes from the catalogue, so the hint shows that its functions are searched too,
    // and that text before the open call does not disturb the search.
    EXPECT_TRUE(frame.ParameterHintAt(QStringLiteral("SEX=\"M\" AND NAMEMATCH(")).startsWith(QStringLiteral("NAMEMATCH(")));
}

TEST_F(ConditionEditorTest, DialogKeepsTheCodeWithoutTrailingBlanks)
{
    // Accepts without showing the dialog, which is enough to test what happens to the text on the
    // way out.
    CodeEditorRunHook = [](TCodeEditorForm *form) {
        form->Frame->Code->setPlainText(QStringLiteral("SEX=\"F\"   \n"));
        return int(QDialog::Accepted);
    };
    QString code = QStringLiteral("SEX=\"M\"");
    EXPECT_TRUE(EditConditionCode(code, nullptr, nullptr));
    // The blanks before the line break are cut, but the line break itself stays in the returned
    // code.
    EXPECT_EQ(code, QStringLiteral("SEX=\"F\"\n"));
    CodeEditorRunHook = nullptr;
}

} // namespace
