/*
 * Checks the repository editor: loading a TRepository into the fields, writing it back, creating
 * one, detaching notes and opening links. The fixture replaces two global hooks, so that links and
 * questions end up in the opened and asked lists and no browser or dialog appears. Each question
 * gets the reply held in answer, which tests switch between two clicks. Editing reaches the record
 * on Save() or close().
 */
#include "model/TreeFixture.h"

#include "controls/AttachmentLists.h"
#include "common/EnglishTexts.h"
#include "model/ShellSettings.h"
#include "records/EditRepository.h"
#include "records/EditSource.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QUrl>

using zolt::test::TreeTest;

namespace
{

class EditRepositoryTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    QList<QUrl> opened;
    // Ids of the questions put, in order, so a test can prove both which one came and that none
    // did.
    QList<int> asked;
    bool answer = true;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        // The hooks capture this, and every test has its own fixture object, so TearDown must
        // clear them before the object goes.
        RepositoryOpenUrl = [this](const QUrl &u) {
            opened.append(u);
            return true;
        };
        SourcesConfirmHook = [this](int id) {
            asked.append(id);
            return answer;
        };
    }
    void TearDown() override
    {
        // Open forms write to their records on closing, so this has to happen while the tree still
        // exists, before TreeTest::TearDown().
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TEditRepositoryForm *>(w)) f->close();
        // No event loop runs between tests, so widgets waiting for deleteLater() would stay alive;
        // this deletes them now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RepositoryOpenUrl = nullptr;
        SourcesConfirmHook = nullptr;
        TreeTest::TearDown();
    }
    // The caller does not delete the form; TearDown closes any that a test leaves open, for
    // example after a failed ASSERT.
    TEditRepositoryForm *open(TRepository *r)
    {
        auto *f = new TEditRepositoryForm;
        f->ShowRecord(r);
        return f;
    }
};

TEST_F(EditRepositoryTest, FieldsComeFromTheAddressAndGoBackIntoIt)
{
    auto *r = new TRepository(tree);
    r->name = QStringLiteral("Stadtarchiv");
    r->address = new TAddress;
    r->address->postal = {QStringLiteral("Markt 1"), QStringLiteral("53111 Bonn")};
    r->address->phones = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                          QStringLiteral("4")};
    r->address->eMail = {QStringLiteral("a@b.de")};
    // Building the record may mark the tree, so the mark is cleared before the form opens; the
    // check after Save() then concerns the form alone.
    tree->ClearModified();
    auto *f = open(r);
    EXPECT_EQ(f->Name->text(), QStringLiteral("Stadtarchiv"));
    EXPECT_EQ(f->Address->toPlainText(), QStringLiteral("Markt 1\n53111 Bonn"));
    EXPECT_EQ(f->Phones[2]->text(), QStringLiteral("3"));
    EXPECT_EQ(f->eMail->text(), QStringLiteral("a@b.de"));

    // Looked at only: nothing changes.
    f->Save();
    EXPECT_FALSE(tree->Touched());

    f->Phones[0]->clear();
    f->WebURL->setText(QStringLiteral("www.archiv.de"));
    f->Name->setText(QStringLiteral("Archiv"));
    f->close();
    EXPECT_EQ(r->name, QStringLiteral("Archiv"));
    // Empty phone fields are left out; the fourth phone, not shown, is kept.
    EXPECT_EQ(r->address->phones,
              QStringList({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_EQ(r->address->WebURL, QStringList{QStringLiteral("www.archiv.de")});
    EXPECT_TRUE(tree->Touched());
    // Taken out of the tree's list before it is deleted, so the list keeps no pointer to freed
    // memory.
    tree->REPOsitories.RemoveItem(r);
    delete r;
}

TEST_F(EditRepositoryTest, NewRepositoryIsMadeOnlyWithContent)
{
    // Closing the untouched form must not leave an empty record behind.
    NewRepository()->close();
    EXPECT_EQ(tree->REPOsitories.Count(), 0);
    auto *f = NewRepository();
    f->Name->setText(QStringLiteral("Pfarramt"));
    f->close();
    ASSERT_EQ(tree->REPOsitories.Count(), 1);
    EXPECT_EQ(tree->REPOsitories.first()->name, QStringLiteral("Pfarramt"));
    delete tree->REPOsitories.takeFirst();
}

TEST_F(EditRepositoryTest, RemovingTheLastUseOfANoteAsksBeforeFreeingIt)
{
    auto *r = new TRepository(tree);
    auto *shared = new TNote({}, tree);
    shared->Text = {QStringLiteral("geteilt")};
    auto *own = new TNote({}, tree);
    own->Text = {QStringLiteral("eigen")};
    r->AddNote(shared);
    r->AddNote(own);
    auto *src = new TSource(tree);
    // Gives the shared note a second user, so detaching it from the repository is not its last
    // use.
    src->AddNote(shared);
    auto *f = open(r);
    ASSERT_EQ(f->Notes->List->count(), 2);

    // Still used by the source: detached without a question.
    f->Notes->List->setCurrentRow(0);
    f->Notes->DeleteClick();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(tree->Notes.contains(shared));
    // No changes nothing: the note stays, still attached.
    answer = false;
    // Own has moved up to row 0 now that the shared note is gone.
    f->Notes->List->setCurrentRow(0);
    f->Notes->DeleteClick();
    EXPECT_EQ(asked, QList<int>{8506});
    EXPECT_TRUE(tree->Notes.contains(own));
    EXPECT_EQ(r->NotesCount(), 1);
    // Yes frees it.
    answer = true;
    // No row is chosen again: after the refusal the note is still listed and selected.
    f->Notes->DeleteClick();
    EXPECT_FALSE(tree->Notes.contains(own));
    EXPECT_EQ(r->NotesCount(), 0);
    EXPECT_EQ(f->Notes->List->count(), 0);
    f->close();
    tree->REPOsitories.RemoveItem(r);
    delete r;
}

TEST_F(EditRepositoryTest, LinksAreOpenedAsWebAndMailAddresses)
{
    auto *r = new TRepository(tree);
    auto *f = open(r);
    struct Case {
        const char *typed;
        const char *opened; // none: refused
    } cases[] = {
        {"www.archiv.de", "http://www.archiv.de"},
        {"http://archiv.de/a", "http://archiv.de/a"},
        {"https://archiv.de", "https://archiv.de"},
        {"file:///etc/passwd", nullptr},
    };
    for (const Case &c : cases) {
        opened.clear();
        f->WebURL->setText(QString::fromUtf8(c.typed));
        f->WebClick();
        if (c.opened) {
            // Stops the test when nothing was opened, since first() must not be called on an empty
            // list.
            ASSERT_EQ(opened.size(), 1) << c.typed;
            EXPECT_EQ(opened.first().toString(), QString::fromUtf8(c.opened));
        } else {
            EXPECT_TRUE(opened.isEmpty()) << c.typed;
        }
    }
    opened.clear();
    f->eMail->setText(QStringLiteral("info@archiv.de"));
    f->EMailClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(), QStringLiteral("mailto:info@archiv.de"));
    f->close();
    tree->REPOsitories.RemoveItem(r);
    delete r->address;
    r->address = nullptr;
    delete r;
}

} // namespace
