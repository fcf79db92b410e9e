/*
 * Drives the sources window on a tree read from GEDCOM text and checks both the rows shown and the
 * records behind them. A test reads its data, opens the window, selects records and calls the
 * click methods directly. Questions go to a hook that logs them and answers from a list, so no
 * dialog waits for a user. Hooks, window pointers and the form's static limits outlive a test, so
 * they have to be put back at its end.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/ShellSettings.h"
#include "records/EditRepository.h"
#include "records/EditSource.h"
#include "records/SourcesForm.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QProgressBar>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

using zolt::test::TreeTest;

namespace
{

// Sources S1 to S4 are cited 2, 2, 1 and 1 times. S1 and S3 belong to R1, and R2 has no source. S2
// and S3 have the same title, and S4 differs from them only in case. Many expected numbers below
// rest on this.
const char *kSourcesGed = "0 HEAD\n1 CHAR UTF-8\n"
                   "0 @R1@ REPO\n1 NAME Stadtarchiv\n"
                   "0 @R2@ REPO\n1 NAME archiv Bonn\n"
                   "0 @S1@ SOUR\n1 TITL Kirchenbuch Bonn\n1 ABBR KB Bonn\n1 REPO @R1@\n"
                   "0 @S2@ SOUR\n1 TITL Census 1900\n"
                   "0 @S3@ SOUR\n1 TITL Census 1900\n1 REPO @R1@\n"
                   "0 @S4@ SOUR\n1 TITL census 1900\n"
                   "0 @I1@ INDI\n1 NAME Hans /Meier/\n2 SOUR @S1@\n3 PAGE 12\n"
                   "1 SEX M\n1 SOUR @S1@\n2 PAGE 3\n"
                   "1 BIRT\n2 DATE 1600\n2 SOUR @S3@\n3 PAGE 7\n"
                   "1 FAMS @F1@\n"
                   "0 @I2@ INDI\n1 NAME Anna /Roth/\n1 SEX F\n1 SOUR @S2@\n1 FAMS @F1@\n"
                   "0 @I3@ INDI\n1 NAME Karl /Roth/\n1 SEX M\n1 SOUR @S4@\n"
                   "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 SOUR @S2@\n"
                   "0 TRLR\n";

class SourcesFormTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    // The text numbers of the questions, in the order they were asked.
    QList<int> asked;
    // Used up from the front; once the list is empty, the answer is yes.
    QList<bool> answers;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        SourcesConfirmHook = [this](int id) {
            asked.append(id);
            return answers.isEmpty() ? true : answers.takeFirst();
        };
    }
    void TearDown() override
    {
        if (SourcesForm) SourcesForm->close();
        if (EditSourceForm) EditSourceForm->close();
        // Carries out deferred deletions now, so that windows waiting for theirs are gone before
        // the base class tears down the tree.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The hook captures this fixture and must not outlive it.
        SourcesConfirmHook = nullptr;
        ChooseCitationTargetsHook = nullptr;
        TreeTest::TearDown();
    }
    void read(const QByteArray &ged)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.ged"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ged);
        f.close();
        // The whole file is read here, so the temporary folder may vanish when this method
        // returns.
        ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr));
        // Touched() then reports only what the test itself changes.
        tree->ClearModified();
    }
    TSourcesForm *open()
    {
        auto *f = OpenSourcesForm();
        f->show();
        return f;
    }
    // Indexes follow the order in the data, so src(0) is S1. They shift once a record is deleted;
    // tests that delete keep pointers instead where they need them.
    TSource *src(int i) { return tree->SOURces.GetItem(i); }
    TRepository *repo(int i) { return tree->REPOsitories.GetItem(i); }
    // The tree as "name [count]" lines, children indented.
    static QStringList outline(QTreeWidget *t)
    {
        QStringList lines;
        // The iterator visits a parent before its children, so the lines stand in the order of the
        // window.
        for (QTreeWidgetItemIterator it(t); *it; ++it) {
            QString line = ((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0);
            if (!(*it)->text(1).isEmpty()) line += QStringLiteral(" [") + (*it)->text(1) + u']';
            lines.append(line);
        }
        return lines;
    }
    static QStringList rows(QListWidget *l)
    {
        QStringList r;
        for (int i = 0; i < l->count(); ++i)
            r.append(l->item(i)->text());
        return r;
    }
    // Every record needs a node in the window, because the result of NodeOf is used unchecked. The
    // last one becomes the current item.
    void select(TSourcesForm *f, std::initializer_list<TRecord *> recs)
    {
        f->Tree->clearSelection();
        for (TRecord *r : recs) {
            // NoUpdate moves the current item without dropping the nodes selected before it.
            f->Tree->setCurrentItem(f->NodeOf(r), 0, QItemSelectionModel::NoUpdate);
            f->NodeOf(r)->setSelected(true);
        }
    }
    // Counts in the tree's records and not in the window, which makes it an independent check of
    // the number shown there.
    int liveCitationsOf(const TSource *s)
    {
        int n = 0;
        ForEachSourceCit(
            tree, [&](TSourceCit *c, auto *, TCitHolder, TEventCode) { n += c->source() == s; });
        return n;
    }
};

TEST_F(SourcesFormTest, TreeHasRepositoriesFirstThenSourcesSortedWithCitationCounts)
{
    read(kSourcesGed);
    // The constructor alone puts it into the tree; its row shows text 5133 in place of a name.
    new TRepository(tree); // no name
    auto *f = open();
    EXPECT_EQ(f->Tree->columnCount(), 2);
    // Joined into one string so that a failure prints both lists readably.
    EXPECT_EQ(outline(f->Tree).join(u'|').toStdString(),
              QStringList({
                              // Sorted by name: the empty one first.
                              GetText(5133),
                              QStringLiteral("archiv Bonn"),
                              QStringLiteral("Stadtarchiv"),
                              QStringLiteral("  Census 1900 [1]"),
                              QStringLiteral("  KB Bonn [2]"),
                              QStringLiteral("Census 1900 [2]"),
                              QStringLiteral("census 1900 [1]"),
                          })
                  .join(u'|')
                  .toStdString());
    // The first node is focused and selected; a repository node offers no "add persons".
    EXPECT_EQ(f->Tree->currentItem(), f->Tree->topLevelItem(0));
    EXPECT_TRUE(f->Persons->parentWidget()->isHidden());
    EXPECT_FALSE(f->AddPersonsButton->isEnabled());

    // The count column's width comes from the widest count, not from measuring each
    // row: it is what the rows' own measure gives, also in a font where the counts are
    // wider than the caption.
    QFont big = f->Tree->font();
    // At eight times the size the counts need more room than the caption does.
    big.setPointSize(big.pointSize() * 8);
    f->Tree->setFont(big);
    QStyleOptionViewItem option;
    option.initFrom(f->Tree->viewport());
    option.font = big;
    option.fontMetrics = QFontMetrics(big);
    option.widget = f->Tree;
    int measured = 0;
    const QAbstractItemModel *model = f->Tree->model();
    const std::function<void(const QModelIndex &)> measure = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex count = model->index(row, 1, parent);
            measured = std::max(measured, f->Tree->itemDelegate()->sizeHint(option, count).width());
            // Children hang on the index of column 0, so the recursion goes through that column
            // although column 1 is measured.
            measure(model->index(row, 0, parent));
        }
    };
    measure({});
    EXPECT_EQ(f->Tree->sizeHintForColumn(1), measured);
    QTest::qWait(20); // the header follows the font on a timer
    EXPECT_GE(f->Tree->header()->sectionSize(1), measured);
}

TEST_F(SourcesFormTest, PersonsListShowsWhoCitesTheSelection)
{
    read(kSourcesGed);
    auto *cit = new TSourceCit(tree);
    cit->SetSource(src(1));
    // The data name no place, so the location is made by this call.
    tree->Locations.GetItemByName(QStringLiteral("Bonn"))->AddSourceCit(cit);
    auto *f = open();
    // The family's citation lists husband and wife, each once.
    select(f, {src(1)});
    // S2 is cited by the wife herself and by the marriage; she is still listed once, and the
    // husband appears through the marriage alone.
    EXPECT_EQ(rows(f->Persons),
              QStringList({GetText(5101) + QStringLiteral(": Bonn"), QStringLiteral("Meier, Hans"),
                           QStringLiteral("Roth, Anna")}));
    EXPECT_TRUE(f->AddPersonsButton->isEnabled());
    // A repository lists the persons of all its sources.
    select(f, {repo(0)});
    // Both sources of R1 are cited by the same person, who gets one row.
    EXPECT_EQ(rows(f->Persons), QStringList{QStringLiteral("Meier, Hans")});
    EXPECT_FALSE(f->Persons->isHidden());
    // A person freed while the window is open is not listed by a selection made before
    // the window is built again.
    select(f, {src(1)});
    delete tree->INDIviduals.GetItem(0);
    select(f, {src(0)});
    // That person was the only one citing S1, so nothing is left to list.
    EXPECT_EQ(rows(f->Persons), QStringList());
    select(f, {src(1)});
    EXPECT_EQ(rows(f->Persons), QStringList({GetText(5101) + QStringLiteral(": Bonn"), QStringLiteral("Roth, Anna")}));
}

// A large tree's citations are gathered in parts after the window opens: the rows end
// as those built at once; a record freed meanwhile starts it again.
TEST_F(SourcesFormTest, CitationsGatheredInPartsGiveTheSameRows)
{
    read(kSourcesGed);
    // The first row is then a repository with cited sources.
    repo(1)->name = QStringLiteral("Zentralarchiv");
    auto *f = open();
    const QStringList firstCited = rows(f->Persons);
    ASSERT_FALSE(firstCited.isEmpty());
    select(f, {src(1)});
    // The reference for both passes: the rows of a window that gathered everything at once.
    const QStringList atOnce = outline(f->Tree), cited = rows(f->Persons);
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A limit of 0 sends even this small tree through the gathering in parts.
    const int limit = std::exchange(TSourcesForm::CollectAtOnceLimit, 0);
    for (bool freeOne : {false, true}) {
        f = open();
        EXPECT_TRUE(f->Collecting());
        // No half-finished rows are shown while gathering, and editing is off.
        EXPECT_EQ(f->Tree->topLevelItemCount(), 0);
        EXPECT_FALSE(f->EditButton->isEnabled());
        QStringList expected = atOnce;
        if (freeOne) {
            // Nobody cites it: the counts stay.
            delete new TIndividual(tree);
            // Freeing any record stops the running pass, even one without citations.
            EXPECT_FALSE(f->Collecting());
        }
        // Collecting() is also false between the stop and the new start, so the wait asks for rows
        // as well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Collecting() && f->Tree->topLevelItemCount() > 0; }, 5000));
        EXPECT_EQ(outline(f->Tree), expected) << freeOne;
        EXPECT_EQ(f->Tree->currentItem(), f->Tree->topLevelItem(0));
        EXPECT_TRUE(f->Progress->isHidden());
        // The persons of the first row follow in a turn of their own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows(f->Persons) == firstCited; }, 2000)) << rows(f->Persons).join(u'|').toStdString();
        select(f, {src(1)});
        EXPECT_EQ(rows(f->Persons), cited);
        f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TSourcesForm::CollectAtOnceLimit = limit;
}

// The rows of a large tree are made in parts after the gathering: repositories made in
// one part take the sources of later ones, and a source freed in between is not listed.
TEST_F(SourcesFormTest, RowsMadeInPartsGiveTheSameRows)
{
    QByteArray ged = "0 HEAD\n1 CHAR UTF-8\n";
    for (int r = 1; r <= 300; ++r)
        ged += "0 @R" + QByteArray::number(r) + "@ REPO\n1 NAME Archiv " + QByteArray::number(r) +
               "\n";
    // Every third source has no repository; the others are spread over the repositories, for
    // example source 1 goes to R2.
    for (int s = 1; s <= 700; ++s) {
        ged += "0 @S" + QByteArray::number(s) + "@ SOUR\n1 TITL Quelle " + QByteArray::number(s) +
               "\n";
        if (s % 3) ged += "1 REPO @R" + QByteArray::number(s % 300 + 1) + "@\n";
    }
    for (int i = 1; i <= 50; ++i)
        ged += "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME P /N" + QByteArray::number(i) +
               "/\n1 SOUR @S" + QByteArray::number(i * 7) + "@\n";
    read(ged + "0 TRLR\n");
    const int limit = TSourcesForm::CollectAtOnceLimit;
    // Uses the normal limit just for opening and then puts back the one in force, so it can be
    // called while the test has the limit at 0.
    auto atOnce = [&] {
        const int inParts = std::exchange(TSourcesForm::CollectAtOnceLimit, limit);
        auto *f = open();
        TSourcesForm::CollectAtOnceLimit = inParts;
        const QStringList lines = outline(f->Tree);
        f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return lines;
    };
    const QStringList before = atOnce();
    // 300 repositories and 700 sources, one row each.
    ASSERT_EQ(before.size(), 1000);

    TSourcesForm::CollectAtOnceLimit = 0;
    // A time of 0 makes the parts as short as possible, so the loop below can step in between
    // them.
    const int partMs = std::exchange(TSourcesForm::RowsPartMs, 0);
    for (bool freeOne : {false, true}) {
        auto *f = open();
        int partsWithRows = 0;
        while (f->Collecting()) {
            QCoreApplication::processEvents();
            // Turns spent on gathering citations do not count; only those in which rows are being
            // made do.
            if (!f->MakingRows()) continue;
            ++partsWithRows;
            EXPECT_EQ(f->Tree->topLevelItemCount(), 0);
            if (freeOne && partsWithRows == 2) {
                // Source 7, which the first person cites. Its deletion ends the loop because
                // Collecting() turns false; the wait after the loop covers the new start.
                DeleteSourceWithCitations(src(6));
                EXPECT_FALSE(f->Collecting());
            }
        }
        // Without a deletion, at least four turns prove that the work was really split.
        EXPECT_GE(partsWithRows, freeOne ? 2 : 4);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->Tree->topLevelItemCount() > 0; }, 5000));
        const QStringList inParts = outline(f->Tree);
        f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After the deletion the earlier list no longer fits, so a fresh one is built from the
        // changed tree. The pass without a deletion therefore has to come first.
        EXPECT_EQ(inParts.join(u'|').toStdString(),
                  (freeOne ? atOnce() : before).join(u'|').toStdString());
        EXPECT_EQ(inParts.size(), freeOne ? 999 : 1000);
    }
    TSourcesForm::CollectAtOnceLimit = limit;
    TSourcesForm::RowsPartMs = partMs;
}

TEST_F(SourcesFormTest, MergingMovesEveryCitationAndLeavesOneSource)
{
    read(kSourcesGed);
    const int live = LiveSourceCitCount();
    auto *f = open();
    TSource *kb = src(0), *census = src(2);
    // Two citations of S1 and one of S3, which gives the 3 expected at the end.
    const int before = liveCitationsOf(kb) + liveCitationsOf(census);
    // Tree order: "Census 1900" under the repository comes before "KB Bonn" and is kept.
    select(f, {kb, census});
    f->MergeClick();
    EXPECT_EQ(tree->SOURces.Count(), 3);
    EXPECT_TRUE(tree->SOURces.contains(census));
    EXPECT_EQ(liveCitationsOf(census), before);
    // The total stays the same: citations are moved, neither copied nor freed.
    EXPECT_EQ(LiveSourceCitCount(), live);
    int orphans = 0;
    ForEachSourceCit(
        tree, [&](TSourceCit *c, auto *, TCitHolder, TEventCode) { orphans += !c->source(); });
    EXPECT_EQ(orphans, 0);
    EXPECT_TRUE(tree->Touched());
    EXPECT_FALSE(f->Tree->isHidden());
    EXPECT_EQ(f->NodeOf(census)->text(1), QStringLiteral("3"));
}

TEST_F(SourcesFormTest, MergeAllComparesNamesExactly)
{
    read(kSourcesGed);
    TSource *first = src(1), *second = src(2), *third = src(3);
    auto *f = open();
    f->MergeAllClick();
    // S2 and S3 become one although only S3 has a repository. The first in the tree's list is kept
    // here, even though S3 stands higher in the window; S4 stays because of its small letter.
    EXPECT_EQ(tree->SOURces, TSources({src(0), first, third}));
    Q_UNUSED(second);
    // Two citations of its own and one taken over from S3.
    EXPECT_EQ(liveCitationsOf(first), 3);
    EXPECT_EQ(liveCitationsOf(third), 1);
}

TEST_F(SourcesFormTest, DeleteAsksOncePerKindInTreeOrderAndNoStops)
{
    read(kSourcesGed);
    auto *f = open();
    TSource *census = src(1), *lower = src(3);
    TRepository *bonn = repo(1);
    const int live = LiveSourceCitCount();
    select(f, {census, lower, bonn});
    // The first answer goes to the question about repositories, the second to the one about
    // sources.
    answers = {true, false};
    f->DeleteClick();
    // The repository comes first in the tree and goes; No to the sources keeps both.
    EXPECT_EQ(asked, QList<int>({8515, 8513}));
    EXPECT_FALSE(tree->REPOsitories.contains(bonn));
    EXPECT_TRUE(tree->SOURces.contains(census));
    EXPECT_EQ(LiveSourceCitCount(), live);

    asked.clear();
    select(f, {census, lower});
    f->DeleteClick();
    EXPECT_EQ(asked, QList<int>{8513});
    EXPECT_EQ(tree->SOURces.Count(), 2);
    // S2 takes two citations with it and S4 one. No answers were left, so the question got a yes.
    EXPECT_EQ(LiveSourceCitCount(), live - 3);
}

TEST_F(SourcesFormTest, UnusedRepositoriesGoButOneATaskUsesStays)
{
    read(kSourcesGed);
    auto *lonely = new TRepository(tree);
    lonely->name = QStringLiteral("leer");
    auto *task = new TTask(tree);
    // R2 has no source either; this reference is all that keeps it from counting as unused.
    task->Repository = repo(1);
    tree->TASKs.append(task);
    auto *f = open();
    // No to the first click keeps all three repositories; the second click finds the list empty
    // and gets a yes.
    answers = {false};
    f->DeleteUnusedRepositoriesClick();
    EXPECT_EQ(tree->REPOsitories.Count(), 3);
    f->DeleteUnusedRepositoriesClick();
    EXPECT_EQ(tree->REPOsitories, TRepositories({repo(0), repo(1)}));
    EXPECT_EQ(asked, QList<int>({8515, 8515}));

    // Deleting a repository a task uses clears the task's repository.
    DeleteRepository(repo(1));
    EXPECT_EQ(task->Repository, nullptr);
    // The reference is null by now, and NodeOf answers null for it.
    EXPECT_EQ(f->NodeOf(task->Repository), nullptr);
}

TEST_F(SourcesFormTest, DroppingASourceOnARepository)
{
    read(kSourcesGed);
    auto *f = open();
    TSource *kb = src(0);
    // A drop on the repository the source already has is refused and does not mark the tree as
    // changed.
    EXPECT_FALSE(f->DropSourceOnRepository(kb, repo(0)));
    EXPECT_FALSE(tree->Touched());
    EXPECT_TRUE(f->DropSourceOnRepository(kb, repo(1)));
    EXPECT_EQ(kb->Repository, repo(1));
    // The node moves in the open window too, not just the reference in the record.
    EXPECT_EQ(f->NodeOf(kb)->parent(), f->NodeOf(repo(1)));
    EXPECT_TRUE(tree->Touched());
}

TEST_F(SourcesFormTest, AddingAndRemovingCitationsOfPersons)
{
    read(kSourcesGed);
    auto *f = open();
    TSource *lower = src(3);
    TIndividual *hans = tree->INDIviduals.GetItem(0);
    select(f, {lower});
    // Stands in for the dialog that picks persons: the first person is new to S4, the third cites
    // it already.
    ChooseCitationTargetsHook = [&](QWidget *) {
        return QList<TRecordWithMMandNotesAndSources *>{hans, tree->INDIviduals.GetItem(2)};
    };
    f->AddPersonsClick();
    // Karl cited it already and gets no second citation.
    EXPECT_EQ(liveCitationsOf(lower), 2);
    EXPECT_EQ(f->NodeOf(lower)->text(1), QStringLiteral("2"));

    select(f, {src(1)});
    // The row is found by its text, so the name must be listed; first() needs at least one hit.
    f->Persons->setCurrentRow(f->Persons->row(
        f->Persons->findItems(QStringLiteral("Meier, Hans"), Qt::MatchExactly).first()));
    f->RemoveClick();
    // Hans' partnership cited it: removed there as well.
    EXPECT_EQ(liveCitationsOf(src(1)), 1);
}

} // namespace
