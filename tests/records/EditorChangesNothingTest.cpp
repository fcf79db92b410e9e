// Opening an editor on a record and leaving it without a change changes nothing:
// not the record, not another one, not its change stamp, not the tree's modified
// mark. Held over the records of the public samples, for each editor and each way
// of leaving it (Escape, closing the window, its OK/Cancel/Close buttons, showing
// the next record in the same window).

#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "common/TestData.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/ShellSettings.h"
#include "platform/Clock.h"
#include "people/EditName.h"
#include "people/EditNote.h"
#include "people/EditTask.h"
#include "people/Indi.h"
#include "people/TaskClasses.h"
#include "records/EditEvent.h"
#include "records/EditLocation.h"
#include "records/EditRepository.h"
#include "records/EditSource.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using zolt::test::TreeTest;

namespace
{

// The order is bound to the name table in editorName, which is indexed by the value. A new editor
// needs its name at the same position, and a branch in targets and open.
enum class TEditor { Person, Family, Event, Name, Source, Repository, Place, Task, Note };
// Switch stands for showing the next record in the window already open. The order must match the
// table in leaveName.
enum class TLeave { Escape, Close, OK, Cancel, CloseButton, Switch };

const char *editorName(TEditor e)
{
    static const char *const names[] = {"Person", "Family", "Event", "Name", "Source",
                                        "Repository", "Place", "Task", "Note"};
    return names[int(e)];
}

const char *leaveName(TLeave l)
{
    static const char *const names[] = {"Escape", "Close", "OK", "Cancel", "CloseButton", "Switch"};
    return names[int(l)];
}

// A file of the public samples and how densely its records are tried. A step of 30 takes records
// 0, 30, 60 and so on.
struct TSample {
    const char *file;
    // Every step-th record of each kind (1: all of them).
    int step;
};

// A record to open: the record itself, and for an event its owner.
struct TTarget {
    TRecord *rec = nullptr;
    // Set for TEditor::Event and null for the other kinds; rec is then the person or family
    // holding the event.
    TEvent *event = nullptr;
};

// Opens, leaves and saves on behalf of both the test over the samples and the single tests that
// make a real change.
class EditorChangeTest : public TreeTest
{
protected:
    // Buttons are found by their English words, so the interface has to be in English.
    zolt::test::EnglishTexts english;
    QTemporaryDir dir;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        // The header's date of a save is the clock's: two saves compare by their records.
        zolt::Clock::setSource([] { return QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)); });
        // Swallows the event editor's messages, which would otherwise need someone to answer them.
        EditEventMessage = [](const QString &) {};
    }
    void TearDown() override
    {
        // The windows go before the message hook is cleared and before the base class ends, since
        // closing can still write to the tree and give messages.
        closeAll();
        EditEventMessage = nullptr;
        TreeTest::TearDown();
    }
    // Lets the pending events run and then carries out the deferred deletions, which processEvents
    // by itself leaves waiting. After this a closed window that deletes itself is really gone.
    static void settle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void closeAll()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        // The loop above passes over hidden windows, so these two are closed by name as well.
        if (IndiForm) IndiForm->close();
        if (EditEventForm) EditEventForm->close();
        settle();
    }
    // Saves the tree over the same file each time and returns its bytes, so that two states can be
    // compared as text.
    QByteArray save()
    {
        const QString path = dir.filePath(QStringLiteral("out.ged"));
        WriteGEDCOMFile(*tree, path, nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        QFile f(path);
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that has
        // a result.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Lists what the given editor is to be opened on. An empty result means the file holds no such
    // records.
    QList<TTarget> targets(TEditor kind, int step) const
    {
        QList<TTarget> all;
        // Generic, because the tree's lists hold different record types; in a target they become
        // plain TRecord pointers.
        const auto add = [&all, step](const auto &list) {
            for (qsizetype i = 0; i < list.size(); i += step) all.append({list.at(i), nullptr});
        };
        switch (kind) {
        case TEditor::Person:
        case TEditor::Name: add(tree->INDIviduals); break;
        case TEditor::Family: add(tree->FAMilies); break;
        case TEditor::Source: add(tree->SOURces); break;
        case TEditor::Repository: add(tree->REPOsitories); break;
        case TEditor::Place: add(tree->Locations); break;
        case TEditor::Task: add(tree->TASKs); break;
        case TEditor::Note: add(tree->Notes); break;
        case TEditor::Event: {
            // The step thins out the owners and not the events: with 30, each thirtieth person and
            // family is taken with its events in full, apart from those of code evWITN.
            QList<TRecordWithEvents *> owners;
            for (qsizetype i = 0; i < tree->INDIviduals.size(); i += step) owners.append(tree->INDIviduals.at(i));
            for (qsizetype i = 0; i < tree->FAMilies.size(); i += step) owners.append(tree->FAMilies.at(i));
            for (TRecordWithEvents *o : std::as_const(owners))
                for (int i = 0; i < o->EventCount(); ++i)
                    if (o->Event(i)->code != evWITN) all.append({o, o->Event(i)});
            break;
        }
        }
        return all;
    }
    // Opens the editor on t (in the window already open when there is one) and
    // answers its window.
    static QWidget *open(TEditor kind, const TTarget &t, QWidget *current)
    {
        // A null current gives a null shell, which leads to a new window below. For sources,
        // repositories and places a shell window is given the next record instead.
        auto *shell = dynamic_cast<IShellWindow *>(current);
        switch (kind) {
        case TEditor::Person:
        case TEditor::Family:
            // OpenIndiForm serves persons and families alike and supplies the window itself, so
            // current is not needed here.
            OpenIndiForm()->ShowRecord(t.rec);
            return IndiForm;
        case TEditor::Event:
            ShowEventEditor(t.event, false, QStringLiteral("event"), t.rec, false);
            return EditEventForm;
        case TEditor::Name:
            // The cast holds as long as t comes from targets() for the same kind, which puts
            // persons under Name. The other casts below depend on their kinds in the same way.
            EditPersonNames(static_cast<TIndividual *>(t.rec));
            return EditNameForm;
        case TEditor::Source:
            if (shell) {
                shell->ShowRecord(t.rec);
                return current;
            }
            return ShowSource(static_cast<TSource *>(t.rec), nullptr);
        case TEditor::Repository: {
            if (!shell) {
                // There is no opening function to call here, so the form is made directly and then
                // handled through its shell interface like the others.
                auto *f = new TEditRepositoryForm;
                shell = f;
                current = f;
            }
            shell->ShowRecord(t.rec);
            return current;
        }
        case TEditor::Place:
            if (shell) {
                shell->ShowRecord(t.rec);
                return current;
            }
            ShowLocationEditor(static_cast<TLocation *>(t.rec));
            return EditLocationForm;
        case TEditor::Task:
            OpenTaskEditor(static_cast<TTask *>(t.rec));
            return EditTaskForm;
        case TEditor::Note:
            return EditExistingNote(static_cast<TNote *>(t.rec), QStringLiteral("note"));
        }
        return nullptr;
    }
    // Finds a button a user could press now: hidden and disabled ones are passed over. The text is
    // compared without the shortcut mark, so "&OK" matches "OK"; text() returns a copy, so the
    // button keeps its mark.
    static QPushButton *button(QWidget *w, const QString &text)
    {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->isVisible() && b->isEnabled() && b->text().remove(u'&') == text) return b;
        return nullptr;
    }
    // Leaves the editor w the given way; false when it has no such way.
    static bool leave(QWidget *w, TLeave how)
    {
        switch (how) {
        case TLeave::Escape:
            // The key goes to the focus widget, as it would for a user, and that needs an active
            // window. When the window does not become active, the answer is the same as for an
            // editor without this way.
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w)) return false;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
            return true;
        case TLeave::Close: w->close(); return true;
        case TLeave::OK:
        case TLeave::Cancel:
        case TLeave::CloseButton: {
            const QString text = how == TLeave::OK ? QStringLiteral("OK")
                                 : how == TLeave::Cancel ? QStringLiteral("Cancel")
                                                         : QStringLiteral("Close");
            QPushButton *b = button(w, text);
            // Not a failure: an editor without such a button simply has no such way, and the
            // caller passes on to the next.
            if (!b) return false;
            b->click();
            return true;
        }
        // Nothing to do here: with Switch the old record is left when open() shows the next one.
        case TLeave::Switch: return true;
        }
        return false;
    }
};

// One case for each pair of sample and editor: four files and nine editors make 36.
class EditorChangesNothingTest : public EditorChangeTest,
                                 public ::testing::WithParamInterface<std::tuple<TSample, TEditor>>
{
};

TEST_P(EditorChangesNothingTest, OpeningAndLeavingChangesNothing)
{
    const auto [sample, kind] = GetParam();
    const QString path = zolt::test::gedcomSample(QString::fromLatin1(sample.file));
    ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr));
    if (kind == TEditor::Task) {
        // The files hold no tasks; the built-in checks make some, as at an opening.
        TTaskCheckList checks;
        checks.LoadDefaults();
        checks.RunForTree(tree);
    }
    // Reading, and making the tasks, may mark the tree, so the mark is cleared before the
    // reference save is taken.
    tree->ClearModified();
    const QByteArray before = save();
    const QList<TTarget> all = targets(kind, sample.step);
    // Skipped and not passed, so that the report shows where a sample had nothing to try.
    if (all.isEmpty()) GTEST_SKIP() << "no such records";
    for (TLeave how : {TLeave::Escape, TLeave::Close, TLeave::OK, TLeave::Cancel, TLeave::CloseButton, TLeave::Switch}) {
        SCOPED_TRACE(leaveName(how));
        // The event, name and note editors have no other record to show in the same
        // window: opening the next one closes (or leaves open) the one before.
        if (how == TLeave::Switch && (kind == TEditor::Event || kind == TEditor::Name || kind == TEditor::Note))
            continue;
        // Carries the window from one record to the next for Switch; for the other ways it is null
        // again after each record.
        QWidget *editor = nullptr;
        bool hasWay = true;
        for (qsizetype k = 0; k < all.size(); ++k) {
            const TTarget &t = all.at(k);
            editor = open(kind, t, how == TLeave::Switch ? editor : nullptr);
            ASSERT_NE(editor, nullptr);
            settle();
            if (how != TLeave::Switch) {
                // The window may delete itself on closing. The QPointer then turns null, so the
                // check below does not touch a dead widget.
                const QPointer<QWidget> left(editor);
                hasWay = leave(editor, how);
                // One record is enough to learn that the editor lacks this way. The window is
                // closed as usual and the remaining records are not tried.
                if (!hasWay) {
                    editor->close();
                    settle();
                    break;
                }
                settle();
                EXPECT_TRUE(!left || !left->isVisible()) << editorName(kind) << " stayed open";
                editor = nullptr;
            }
            // With Switch, opening record k also leaves record k - 1, so a mark found here can
            // come from either of the two.
            if (tree->Touched()) {
                const auto *indi = dynamic_cast<const TIndividual *>(t.rec);
                ADD_FAILURE() << editorName(kind) << " on record " << k << " "
                              << (indi ? indi->Fullname().toStdString() : std::string())
                              << (t.event ? " (event " + std::to_string(int(t.event->code)) + ")" : std::string())
                              << " marked the tree modified";
                // Cleared so that one record's change is not reported again for those after it.
                tree->ClearModified();
            }
        }
        // For Switch this is where the last record is left, which is why the mark is checked once
        // more below.
        closeAll();
        if (!hasWay) continue;
        EXPECT_FALSE(tree->Touched());
        const QByteArray after = save();
        // The mark alone would miss a change made without setting it, so the saved texts are
        // compared too.
        if (after != before) {
            const QList<QByteArray> a = before.split('\n'), b = after.split('\n');
            // Looks for the first line that differs. When one text is merely longer, i ends at the
            // length of the shorter, and value() gives an empty line for it.
            qsizetype i = 0;
            while (i < a.size() && i < b.size() && a.at(i) == b.at(i)) ++i;
            ADD_FAILURE() << "saved file differs at line " << i + 1 << ":\n  before: "
                          << a.value(i).toStdString() << "\n  after:  " << b.value(i).toStdString();
            // Start again from the file, so that the next way is judged alone.
            return;
        }
    }
}

// A real change is written, and only then the record gets a new change stamp: a
// date typed into the death row of a person whose death the file records without
// date or place, and a place typed into a marriage row.
TEST_F(EditorChangeTest, TypedDeathDateIsWrittenAndStamped)
{
    ASSERT_TRUE(ReadGEDCOMFile(*tree, zolt::test::gedcomSample(QStringLiteral("samples/kennedy.ged")), nullptr,
                               nullptr, false, nullptr));
    tree->ClearModified();
    TIndividual *fred = nullptr;
    for (TIndividual *p : std::as_const(tree->INDIviduals))
        if (p->Fullname().contains(u"Frederick") && p->GetLastName() == u"Caulfield") fred = p;
    ASSERT_NE(fred, nullptr);
    TEvent *death = fred->FindPrimary(evDEAT);
    ASSERT_NE(death, nullptr);
    // The death has to be empty at first, since the test is about filling in an event that is
    // already there.
    ASSERT_TRUE(death->Empty());
    // Kept from before the window opens, to show that merely looking leaves the stamp alone.
    const double stamp = fred->Modification();
    // Differs from the date set in SetUp, so a stamp of 6 May 2030 can only come from the edit
    // made after this point.
    zolt::Clock::setSource([] { return QDateTime(QDate(2030, 5, 6), QTime(7, 8, 9)); });

    TIndiForm *form = OpenIndiForm();
    form->ShowRecord(fred);
    settle();
    int row = -1;
    // Searches the eight quick rows for the death; the same index then picks the row's fields in
    // IndiEventEditors.
    for (int n = 0; n < 8; ++n)
        if (IndiQuickEvents[size_t(n)] == evDEAT) row = n;
    ASSERT_GE(row, 0);
    // Shown and left alone: nothing changes.
    form->GetIndividual();
    EXPECT_EQ(fred->FindPrimary(evDEAT), death);
    EXPECT_EQ(fred->Modification(), stamp);
    EXPECT_FALSE(tree->Touched());

    form->IndiEventEditors[size_t(row)].Date->setText(QStringLiteral("1950"));
    form->close();
    settle();
    // The date belongs in the existing event; a second death or a replaced object would fail here.
    ASSERT_EQ(fred->FindPrimary(evDEAT), death);
    EXPECT_EQ(death->date()->Str(), QStringLiteral("1950"));
    EXPECT_EQ(fred->Modification(), zolt::dateTimeToSerial(QDateTime(QDate(2030, 5, 6), QTime(7, 8, 9))));
    EXPECT_TRUE(tree->Touched());
    // Line ends are brought to a bare line feed, which the searches below expect.
    const QByteArray saved = save().replace("\r\n", "\n");
    const qsizetype at = saved.indexOf("1 NAME Frederick /Caulfield/");
    ASSERT_GE(at, 0);
    // Cuts out the one record, from its name line up to the next line of level 0, so that a DEAT
    // or CHAN line of another person cannot satisfy the checks.
    const QByteArray record = saved.mid(at, saved.indexOf("\n0 ", at) - at);
    EXPECT_TRUE(record.contains("1 DEAT\n2 DATE 1950\n")) << record.toStdString();
    EXPECT_TRUE(record.contains("1 CHAN\n2 DATE 6 MAY 2030\n")) << record.toStdString();
}

// A field the user changes is written; what the editor does not show stays: the
// cause of an ordinance, which the event editor has no field for.
TEST_F(EditorChangeTest, ChangedFieldIsWrittenAndWhatIsNotShownStays)
{
    const QString path = dir.filePath(QStringLiteral("in.ged"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Hans /Meier/\n"
            "1 BAPL\n2 DATE 1900\n0 TRLR\n");
    f.close();
    ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr));
    tree->ClearModified();
    TIndividual *hans = tree->INDIviduals.value(0);
    ASSERT_NE(hans, nullptr);
    TEvent *bapl = hans->FindPrimary(evBAPL);
    ASSERT_NE(bapl, nullptr);
    // The cause is put in by code, as the file has none, and the mark is cleared again so that the
    // first pass starts from an unmodified tree.
    bapl->SetCauseQuietly(QStringLiteral("Taufe nachgeholt"));
    tree->ClearModified();
    // The pass without typing has to come first: it expects an empty agency and an unmarked tree,
    // and the second pass changes both.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed);
        ShowEventEditor(bapl, false, QStringLiteral("Hans"), hans, false);
        ASSERT_NE(EditEventForm, nullptr);
        if (typed) EditEventForm->Agency->setText(QStringLiteral("Pfarramt"));
        EditEventForm->close();
        settle();
        EXPECT_EQ(bapl->Cause(), QStringLiteral("Taufe nachgeholt"));
        EXPECT_EQ(bapl->Agency(), typed ? QStringLiteral("Pfarramt") : QString());
        // Ties the mark to the typing: unset after the first pass, set after the second.
        EXPECT_EQ(tree->Touched(), typed);
    }
}

// Names a case after the file and the editor: "samples/royal92.ged" loses its folder and ending
// and gives "royal92_Person". GoogleTest accepts letters, digits and underscores in such names and
// needs them to be unique, so two samples must not share a base name.
std::string caseName(const ::testing::TestParamInfo<std::tuple<TSample, TEditor>> &info)
{
    QString file = QString::fromLatin1(std::get<0>(info.param).file).section(u'/', -1).section(u'.', 0, 0);
    return file.toStdString() + "_" + editorName(std::get<1>(info.param));
}

// Every record of kennedy and the torture files; every thirtieth of royal92.
INSTANTIATE_TEST_SUITE_P(Samples, EditorChangesNothingTest,
                         ::testing::Combine(::testing::Values(TSample{"samples/kennedy.ged", 1},
                                                              TSample{"torture/TGC55C.ged", 1},
                                                              TSample{"torture/TGC55CLF.ged", 1},
                                                              TSample{"samples/royal92.ged", 30}),
                                            ::testing::Values(TEditor::Person, TEditor::Family, TEditor::Event,
                                                              TEditor::Name, TEditor::Source, TEditor::Repository,
                                                              TEditor::Place, TEditor::Task, TEditor::Note)),
                         caseName);

} // namespace
