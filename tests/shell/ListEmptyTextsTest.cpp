// The lists of the windows are the program's list boxes: each shows the
// empty-list text of its table id, in English and, after a switch, in German.

#include "shell/MainForm.h"

#include "ProgramFixture.h"
#include "controls/EventNewOrSelect.h"
#include "controls/QuorListBox.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "people/EditName.h"
#include "records/EditEvent.h"
#include "shell/SetupForm.h"

#include <QApplication>
#include <QTest>

namespace
{

class ListEmptyTextsTest : public zolt::test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            OpenMainWindow(CopyOfSampleFamily(), [](TMainForm &f) { f.OpenUrl = [](const QUrl &) { return true; }; }));
    }
    void TearDown() override
    {
        chooser.reset();
        ProgramFixture::TearDown();
    }

    // Every list box of the open windows and of the chooser: "window/list" and
    // its text.
    QMap<QString, QString> Lists() const
    {
        QWidgetList tops = QApplication::topLevelWidgets();
        if (chooser) tops.append(chooser.get());
        QMap<QString, QString> found;
        for (QWidget *top : std::as_const(tops)) {
            if (top != chooser.get() && !top->isVisible()) continue;
            for (QWidget *w : top->findChildren<QWidget *>()) {
                // Editors and index windows are windows of their own inside the main window.
                if (!w->window()->isVisible() && w->window() != chooser.get()) continue;
                const QString key = QString::fromLatin1(w->window()->metaObject()->className()) + u'/' + w->objectName();
                if (auto *l = qobject_cast<TQuorListBox *>(w)) found.insert(key, l->NoItemsText());
                if (auto *l = qobject_cast<TQuorCheckListBox *>(w)) found.insert(key, l->NoItemsText());
            }
        }
        return found;
    }

    std::unique_ptr<TEventNewOrSelectForm> chooser;
};

} // namespace

TEST_F(ListEmptyTextsTest, EveryWindowsListsInEnglishAndGerman)
{
    TFamTree *tree = CurrentTree();
    TIndividual *first = tree->INDIviduals.GetItem(0);
    ASSERT_GT(first->EventCount(), 0);
    auto *source = new TSource(tree);
    auto *repository = new TRepository(tree);
    // In the tree: a task list that rebuilds lets go of an editor whose task is not.
    auto *task = new TTask(tree);
    tree->TASKs.append(task);
    using K = TShellWindowKind;
    // Editors (not modal) and index windows; the event chooser is a dialog made here
    // and never run, so that nothing waits for a modal loop.
    form->ShowObject(first);
    EditPersonNames(first);
    ShowEventEditor(first->Event(0), false, QStringLiteral("event"), first, false);
    form->ShowObject(tree->Locations.GetItemByName(QStringLiteral("Bonn"), tree));
    form->ShowObject(source);
    form->ShowObject(repository);
    form->ShowObject(task);
    // One value list: they are one window class with one list name.
    for (K kind : {K::NotesList, K::MediaList, K::SourcesList, K::PlacesList, K::TaskList, K::LastNamesList})
    {
        IShellWindow *w = form->OpenWindow(kind);
        ASSERT_TRUE(w && w->Widget()) << int(kind);
        // Index windows are made hidden; the commands show them.
        w->Widget()->show();
    }
    chooser = std::make_unique<TEventNewOrSelectForm>();
    QApplication::processEvents();
    if (IShellWindow *places = form->Window(K::PlacesList)) places->Rebuild(rbAll);

    // window/list and the text id of its empty text; 0: the list has none.
    const QMap<QString, int> expected = {
        {"TIndiForm/Marriages", 5029},
        {"TIndiForm/Children", 5039},
        {"TIndiForm/OtherParents", 0},
        {"TIndiForm/IndiEvents", 5409},
        {"TIndiForm/MarriageEvents", 5409},
        {"TEditNameForm/NameList", 0},
        {"TEditNameForm/NameSources", 5159},
        {"TEditNameForm/NameNotes", 5209},
        {"TEditEventForm/Witnesses", 5509},
        {"TEditEventForm/SourceCits", 5159},
        {"TEditEventForm/Notes", 5209},
        {"TEditEventForm/Documents", 0},
        {"TEditLocationForm/SourceCits", 5159},
        {"TEditLocationForm/Notes", 5209},
        {"TEditLocationForm/Documents", 0},
        {"TEditRepositoryForm/Notes", 5209},
        {"TEditSourceForm/SourceCits", 0},
        {"TEditSourceForm/SourceNotes", 5209},
        {"TEditSourceForm/SourceMedia", 0},
        {"TEditSourceForm/CitNotes", 5209},
        {"TEditSourceForm/CitMedia", 0},
        {"TEditTaskForm/Notes", 5209},
        {"TIndiForm/IndiSources", 5159},
        {"TIndiForm/IndiNotes", 5209},
        {"TIndiForm/IndiDocuments", 0},
        {"TIndiForm/MarrSources", 5159},
        {"TIndiForm/MarriageNotes", 5209},
        {"TIndiForm/MarriageDocuments", 0},
        {"TNotesForm/NotesList", 5209},
        {"TNamesForm/ValueList", 5530},
        {"TMediaForm/People", 0},
        {"TSourcesForm/Persons", 0},
        {"TLocationsForm/Listbox", 5109},
        {"TEventNewOrSelectForm/CheckList", 5408},
    };
    const QMap<QString, QString> english = Lists();
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_TRUE(english.contains(it.key())) << QStringList(english.keys()).join(u' ').toStdString();
        EXPECT_EQ(english.value(it.key()).toStdString(),
                  (it.value() ? GetBuiltInText(lngENGLISH, it.value(), false) : QString()).toStdString());
    }

    TSetupForm::PreLanguage();
    TSetupForm::PostLanguage(lngGERMAN, QString());
    ASSERT_EQ(CurrentLanguage, lngGERMAN);
    QApplication::processEvents();
    const QMap<QString, QString> german = Lists();
    EXPECT_EQ(german.keys(), english.keys());
    for (auto it = english.begin(); it != english.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (it.value().isEmpty()) {
            EXPECT_TRUE(german.value(it.key()).isEmpty());
            continue;
        }
        // Every text from the tables says the same in German, under the same id.
        const int id = expected.value(it.key(), -1);
        ASSERT_GT(id, 0) << "a list with an empty text the table above does not name";
        EXPECT_EQ(german.value(it.key()).toStdString(), GetBuiltInText(lngGERMAN, id, false).toStdString());
        EXPECT_NE(german.value(it.key()), it.value());
    }
}
