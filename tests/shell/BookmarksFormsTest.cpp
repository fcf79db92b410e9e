/*
 * Drives the bookmark manager and the add-bookmark dialog with real clicks and key presses, then
 * checks the widgets and the bookmark list behind them. The tests share one list and one change
 * counter held by the fixture; each dialog gets the list, a callback that answers its question and
 * a callback that counts changes. The answer is a captured variable, so a test can turn a No into
 * a Yes between two clicks. Setup installs an empty current tree before a dialog is built, and the
 * rename check reads that tree's modified state.
 */
#include "SettingsFixture.h"

#include "model/GEDCOMclasses.h"
#include "shell/BookmarksForms.h"
#include "output/Bookmarks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using zolt::test::SettingsFixture;

namespace
{

// An output that answers its caption and makes a bookmark of its type.
class BookmarkableOutput : public TGraphOutput
{
public:
    explicit BookmarkableOutput(TGraphType t) { graphtype = t; }
    // The page number becomes part of the caption, so the add dialog's expected "(1)" also shows
    // that it asks for page 1.
    QString caption(int page) override { return QStringLiteral("Ancestors of Anna Müller (%1)").arg(page); }
    std::unique_ptr<TBookmark> CreateBookmark() override
    {
        auto b = std::make_unique<TGraphOutputBookmark>();
        b->graphtype = graphtype;
        b->Layout = "<html/>";
        // Counts the bookmarks made, so a test can tell a refused save that made none from one
        // that made a bookmark and dropped it.
        ++made;
        return b;
    }
    int made = 0;
};

class BookmarksFormsTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        SetCurrentTree(new TFamTree);
    }
    // Undoes SetUp in reverse: the tree is deleted while CurrentTree() still reaches it, then the
    // pointer is cleared, and the base fixture goes last.
    void TearDown() override
    {
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }

    // The list takes ownership, so the returned pointer must not be deleted. The cast relies on
    // Add handing back the object just passed in.
    TGraphOutputBookmark *addOutput(TGraphType t, const QString &caption)
    {
        auto b = std::make_unique<TGraphOutputBookmark>();
        b->graphtype = t;
        b->caption = caption;
        return static_cast<TGraphOutputBookmark *>(list.Add(std::move(b)));
    }
    static QStringList texts(QListWidget *l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }

    // The dialogs are locals of the tests and work on this list, so as a fixture member it
    // outlives them.
    TBookmarks list;
    int changes = 0;
};

TEST_F(BookmarksFormsTest, ManagerShowsPagesRenamesInPlaceAndDeletesAfterTheQuestion)
{
    addOutput(gtAncestors, QStringLiteral("Vorfahren & Söhne"));
    addOutput(gtAncestorsList, QStringLiteral("Liste"));
    // This type belongs to none of the three pages, yet it counts in the list: five bookmarks are
    // stored and four are shown.
    addOutput(gtBookOfAncestors, QStringLiteral("never shown"));
    auto book = std::make_unique<TGraphBookBookmark>();
    book->caption = QStringLiteral("Buch");
    list.Add(std::move(book));
    addOutput(gtAncestorsPage, QStringLiteral("Seite"));

    bool answer = false;
    int asked = 0;
    TBookmarksForm form(list, [&] { ++asked; return answer; }, [&] { ++changes; });
    // Set before show(), the category decides which page is in front when the window opens.
    form.Category = bmReports;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Bookmarks"));
    EXPECT_EQ(form.Tab->currentWidget(), form.ListsTab);
    // Pages keep the list's order but skip other kinds: "Seite" is row 1 here and index 4 in the
    // list, so a row must not be used as a list index.
    EXPECT_EQ(texts(form.ListCharts), QStringList({QStringLiteral("Vorfahren & Söhne"), QStringLiteral("Seite")}));
    EXPECT_EQ(texts(form.ListReports), QStringList({QStringLiteral("Liste")}));
    EXPECT_EQ(texts(form.ListBooks), QStringList({QStringLiteral("Buch")}));
    EXPECT_FALSE(form.ButtonChartRename->isEnabled());
    EXPECT_FALSE(form.ButtonChartDelete->isEnabled());

    // Rename in place.
    form.Tab->setCurrentWidget(form.ChartsTab);
    form.ListCharts->setCurrentRow(0);
    EXPECT_TRUE(form.ButtonChartRename->isEnabled());
    EXPECT_FALSE(form.ButtonReportRename->isEnabled());
    // Cleared first, so that a touched tree afterwards can only come from the rename.
    CurrentTree()->ClearModified();
    QTest::mouseClick(form.ButtonChartRename, Qt::LeftButton);
    QLineEdit *editor = nullptr;
    // The item view creates its editor as a child of the viewport, perhaps not at once, so the
    // lookup is repeated until it finds one.
    QTRY_VERIFY((editor = form.ListCharts->viewport()->findChild<QLineEdit *>()) != nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Großeltern"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(list.Items(0)->caption, QStringLiteral("Großeltern"));
    EXPECT_TRUE(CurrentTree()->Touched());
    EXPECT_EQ(changes, 1);

    // Delete: No keeps it, Yes removes it from the page and the list.
    form.ListCharts->setCurrentRow(0);
    QTest::mouseClick(form.ButtonChartDelete, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(list.Count(), 5);
    answer = true;
    QTest::mouseClick(form.ButtonChartDelete, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(texts(form.ListCharts), QStringList({QStringLiteral("Seite")}));
    // Two changes so far, the rename and the confirmed delete; the refused delete reports nothing.
    EXPECT_EQ(changes, 2);
    form.Tab->setCurrentWidget(form.BooksTab);
    form.ListBooks->setCurrentRow(0);
    QTest::mouseClick(form.ButtonBookDelete, Qt::LeftButton);
    EXPECT_TRUE(texts(form.ListBooks).isEmpty());
    EXPECT_EQ(list.Count(), 3);

    QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // The total is rename 1, chart delete 1, book delete 1 and close 1.
    EXPECT_EQ(changes, 4); // the book and the close
}

TEST_F(BookmarksFormsTest, AddingUnderAnExistingNameAsksAndNoKeepsBoth)
{
    // The existing bookmark has another type than the output, so the clash is found by name alone.
    addOutput(gtAncestorsList, QStringLiteral("Mine"));
    BookmarkableOutput output(gtAncestors);
    bool answer = false;
    int asked = 0;
    TBookmarkAddForm form(list, &output, [&] { ++asked; return answer; }, [&] { ++changes; });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Bookmark"));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("Ancestors of Anna Müller (1)"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Ancestors"));
    EXPECT_FALSE(form.Label1->text().isEmpty());

    form.Edit1->setText(QStringLiteral("Mine"));
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(list.Count(), 1);
    // The question comes before the bookmark is made, so a No costs nothing and leaves the dialog
    // open for another name.
    EXPECT_EQ(output.made, 0);

    answer = true;
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Yes replaces the old entry: the count stays 1, while the type below has changed from
    // gtAncestorsList to gtAncestors.
    ASSERT_EQ(list.Count(), 1);
    auto *b = dynamic_cast<TGraphOutputBookmark *>(list.Items(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->graphtype, gtAncestors);
    EXPECT_EQ(b->caption, QStringLiteral("Mine"));
    EXPECT_EQ(changes, 1);

    // A new name is added without a question; Escape closes without adding.
    TBookmarkAddForm second(list, &output, [&] { ++asked; return false; }, [&] { ++changes; });
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    QTest::keyClick(second.Edit1, Qt::Key_Escape);
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(list.Count(), 1);
    TBookmarkAddForm third(list, &output, [&] { ++asked; return false; }, [&] { ++changes; });
    third.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&third));
    third.Edit1->setText(QStringLiteral("Other"));
    QTest::keyClick(third.Edit1, Qt::Key_Return);
    EXPECT_EQ(list.Count(), 2);
    // Both questions came from the first dialog; "Other" matches no existing name and is added by
    // Return alone.
    EXPECT_EQ(asked, 2);
}

} // namespace
