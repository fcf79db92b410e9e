// The program switched to German speaks German in every window and dialog it
// opens: no widget shows an English table text whose id the German table has
// in other words, and Qt's own buttons and dialogs are translated too.

#include "shell/MainForm.h"

#include "ProgramFixture.h"
#include "controls/QuorListBox.h"
#include "controls/QuorRibbon.h"
#include "controls/ShellDialogs.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/QtTranslations.h"
#include "people/EditName.h"
#include "records/EditEvent.h"
#include "records/Locations.h"
#include "shell/SetupForm.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

namespace
{

// The form a text is compared in: without its mnemonic "&", a trailing ":" or
// "..." and surrounding blanks.
QString Normal(QString s)
{
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(u'&');
    s.replace(u'\x01', u'&');
    s = s.simplified();
    for (bool again = true; again;) {
        again = false;
        for (const QString &tail : {QStringLiteral("..."), QStringLiteral("\u2026"), QStringLiteral(":")})
            if (s.endsWith(tail)) {
                s.chop(tail.size());
                s = s.trimmed();
                again = true;
            }
    }
    return s;
}

bool Telling(const QString &s)
{
    int letters = 0;
    for (QChar c : s) letters += c.isLetter();
    return letters >= 3;
}

// English texts that must not show in German: the English table's texts whose
// id the German table words otherwise, and Qt's own English button and file
// dialog texts; less every text that is German too ("Name", "Status", "OK").
QSet<QString> EnglishOnlyTexts()
{
    QSet<QString> english, german;
    // From 7 on: 0 to 6 name the languages themselves, which the language list shows.
    for (int id = 7; id < 40000; ++id) {
        const QString de = GetBuiltInText(lngGERMAN, id, false);
        if (de == u" ") continue;
        german.insert(Normal(de));
        const QString en = GetBuiltInText(lngENGLISH, id, false);
        if (en != u" " && Normal(en) != Normal(de)) english.insert(Normal(en));
    }
    for (const char *qt : {"Cancel", "Open", "Save", "Close", "Yes", "No", "Apply", "Discard", "Look in",
                           "File name", "Files of type", "Directory", "Detail View", "List View", "Back",
                           "Forward", "Parent Directory", "Create New Folder", "Print", "Properties"})
        english.insert(QLatin1String(qt));
    english.subtract(german);
    QSet<QString> telling;
    for (const QString &s : std::as_const(english))
        if (Telling(s)) telling.insert(s);
    return telling;
}

// Qt's standard button and file dialog texts in English, which a missing
// translation would leave.
bool IsQtEnglishButton(const QString &text)
{
    static const QStringList english = {"Cancel", "Open", "Save", "Choose", "Close", "Yes", "No", "Apply"};
    return english.contains(Normal(text));
}

class GermanTextsTest : public zolt::test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        englishOnly = EnglishOnlyTexts();
        ASSERT_GT(englishOnly.size(), 500);
        // A copy: the commands walked include saving.
        ASSERT_NO_FATAL_FAILURE(OpenMainWindow(CopyOfSampleFamily(), [](TMainForm &f) {
            f.OpenUrl = [](const QUrl &) { return true; };
            f.resize(1300, 850);
        }));
        ASSERT_GT(CurrentTree()->INDIviduals.Count(), 1);
        // Every dialog that runs its own loop is looked at and cancelled.
        QObject::connect(&modalWatch, &QTimer::timeout, [this] { CheckAndCancelModal(); });
        modalWatch.start(40);
    }
    void TearDown() override
    {
        modalWatch.stop();
        ProgramFixture::TearDown();
    }

    void Check(const QString &text, const QString &where)
    {
        // Before the switch (a progress window shown while the first outputs are
        // made, on a slow machine) English is right.
        if (CurrentLanguage != lngGERMAN) return;
        const QStringList lines = text.split(u'\n');
        for (const QString &line : lines) {
            const QString n = Normal(line);
            if (englishOnly.contains(n)) found.insert(where + QStringLiteral(": \"") + n + u'"');
        }
    }
    void CheckRich(const QString &text, const QString &where)
    {
        Check(Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text, where);
    }

    void WalkWidget(QWidget *w)
    {
        QString where = QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
        if (QWidget *window = w->window(); window != w)
            where += QStringLiteral(" in ") + QString::fromLatin1(window->metaObject()->className()) + u' ' +
                     window->objectName();
        where = step + QStringLiteral(" / ") + where;
        if (w->isWindow()) Check(w->windowTitle(), where + QStringLiteral(" title"));
        CheckRich(w->toolTip(), where + QStringLiteral(" tooltip"));
        if (auto *l = qobject_cast<QLabel *>(w)) CheckRich(l->text(), where);
        if (auto *b = qobject_cast<QAbstractButton *>(w)) Check(b->text(), where);
        if (auto *g = qobject_cast<QGroupBox *>(w)) Check(g->title(), where);
        if (auto *e = qobject_cast<QLineEdit *>(w)) Check(e->placeholderText(), where + QStringLiteral(" placeholder"));
        if (auto *g = qobject_cast<TQuorRibbonGroup *>(w)) Check(g->Caption(), where);
        if (auto *l = qobject_cast<TQuorListBox *>(w)) Check(l->NoItemsText(), where + QStringLiteral(" empty text"));
        if (auto *l = qobject_cast<TQuorCheckListBox *>(w)) Check(l->NoItemsText(), where + QStringLiteral(" empty text"));
        if (auto *t = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i) {
                Check(t->tabText(i), where);
                CheckRich(t->tabToolTip(i), where + QStringLiteral(" tab tooltip"));
            }
        if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < std::min(c->count(), 100); ++i) Check(c->itemText(i), where + QStringLiteral(" item"));
        if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->model()) {
            const QAbstractItemModel *m = v->model();
            for (int c = 0; c < std::min(m->columnCount(), 30); ++c)
                Check(m->headerData(c, Qt::Horizontal).toString(), where + QStringLiteral(" header"));
            for (int r = 0; r < std::min(m->rowCount(), 100); ++r)
                for (int c = 0; c < std::min(m->columnCount(), 10); ++c)
                    Check(m->index(r, c).data().toString(), where + QStringLiteral(" row"));
        }
        for (QAction *a : w->actions()) {
            Check(a->text(), where + QStringLiteral(" action"));
            CheckRich(a->toolTip(), where + QStringLiteral(" action tooltip"));
        }
        if (auto *m = qobject_cast<QMenu *>(w)) Check(m->title(), where + QStringLiteral(" menu"));
    }

    void WalkWindow(QWidget *top)
    {
        WalkWidget(top);
        for (QWidget *w : top->findChildren<QWidget *>()) WalkWidget(w);
    }

    void WalkAllWindows()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible()) WalkWindow(top);
    }

    // A dialog in its own loop: its texts, Qt's buttons in it, then Cancel.
    void CheckAndCancelModal()
    {
        QWidget *modal = QApplication::activePopupWidget();
        if (!modal) modal = QApplication::activeModalWidget();
        if (!modal || inModal) return;
        inModal = true;
        const QString name = QString::fromLatin1(modal->metaObject()->className());
        modals.append(name);
        WalkWindow(modal);
        for (QDialogButtonBox *box : modal->findChildren<QDialogButtonBox *>())
            for (QAbstractButton *b : box->buttons()) {
                qtButtons.insert(Normal(b->text()));
                if (IsQtEnglishButton(b->text()))
                    found.insert(step + QStringLiteral(" / ") + name + QStringLiteral(" button \"") + b->text() + u'"');
            }
        if (auto *fd = qobject_cast<QFileDialog *>(modal)) fileDialogs.append(fd->acceptMode());
        if (auto *d = qobject_cast<QDialog *>(modal)) d->reject();
        else modal->close();
        inModal = false;
    }

    // Runs one command of the main window and looks at what it opened.
    void Run(const QString &action)
    {
        QAction *a = form->Action(action);
        if (!a || !a->isEnabled()) {
            notRun.append(action);
            return;
        }
        step = action;
        a->trigger();
        QTest::qWait(20);
        QApplication::processEvents();
        WalkAllWindows();
    }

    QStringList notRun; // commands that are missing or disabled
    QSet<QString> englishOnly;
    QSet<QString> found;
    QSet<QString> qtButtons;
    QList<QFileDialog::AcceptMode> fileDialogs;
    QStringList modals;
    QString step;
    QTimer modalWatch;
    bool inModal = false;
};

} // namespace

TEST_F(GermanTextsTest, EveryWindowAndDialogSpeaksGermanAfterTheSwitch)
{
    // Windows open in English before the switch: they follow it.
    TIndividual *first = CurrentTree()->INDIviduals.GetItem(0);
    form->SelectIndividual = [first](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{first};
    };
    form->ShowObject(first);
    for (const char *output : {"ChartDescendants", "ReportListOfPersons"}) form->Action(QLatin1String(output))->trigger();
    ASSERT_EQ(form->GraphList.size(), 2);
    form->OpenWindow(TShellWindowKind::PlacesList);
    form->OpenWindow(TShellWindowKind::SourcesList);
    QApplication::processEvents();

    TSetupForm::PreLanguage();
    TSetupForm::PostLanguage(lngGERMAN, QString());
    ASSERT_EQ(CurrentLanguage, lngGERMAN);
    QTest::qWait(50);
    step = QStringLiteral("after the switch");
    WalkAllWindows();

    // The person chooser is looked at too from here on.
    form->SelectIndividual = nullptr;
    const QStringList skipped = {"FileNew", "FileExit", "HelpHelp", "HelpUpdate", "HelpUpdate2", "FileExportToMail",
                                 "MediaSlidePlay", "MediaSlideFullscreen", "LayoutDelete", "LayoutRename"};
    QStringList names;
    for (QAction *a : form->Actions())
        if (!a->property("GraphType").isValid() && !skipped.contains(a->objectName())) names.append(a->objectName());
    names.sort();
    for (const QString &name : std::as_const(names)) {
        Run(name);
        // Editors and lists opened by a command close again before the next.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != form.get() && w->isVisible() && !w->inherits("QMdiSubWindow")) w->close();
        QApplication::processEvents();
    }
    // Only commands that need an output window, a medium or an open editor are left
    // disabled here, each of them named: a new command is looked at or added here.
    const QStringList stayDisabled = {
        u"EditDeathCauses"_qs, u"EditMarriageTypes"_qs, u"EditWitnessRoles"_qs,
        u"FormatBoxDarkGradient5dummy"_qs, u"FormatBoxHardShadow5dummy"_qs, u"FormatBoxLightGradient5dummy"_qs,
        u"FormatConditionalByLineage2"_qs, u"FormatConditionalByLineage4"_qs,
        u"FormatConditionalByLineage8"_qs, u"FormatConditionalByLivingBorderStyle"_qs,
        u"FormatConditionalByLivingFillColor"_qs, u"FormatConditionalByLivingTextStyle"_qs,
        u"FormatConditionalBySexBorderStyle"_qs, u"FormatConditionalBySexFillColor"_qs,
        u"FormatConditionalBySexTextColor"_qs, u"FormatContentsSubheader2Edit"_qs,
        u"FormatContentsSubheader3Edit"_qs, u"FormatContentsSubheader4Edit"_qs,
        u"FormatContentsSubheaderGenerationname"_qs, u"FormatFontSmallCaps"_qs,
        u"FrameSelectEvent"_qs, u"FrameSelectFam"_qs, u"FrameSelectIndi2"_qs, u"FrameSelectLocation"_qs,
        u"FrameSelectSource"_qs, u"FrameSelectSubheader2"_qs, u"FrameSelectSubheader3"_qs,
        u"FrameSelectSubheader4"_qs, u"FrameSelectTOCentry"_qs, u"FrameSelectTask"_qs,
        u"FrameSelectUserDefined"_qs,
        u"LayoutBookChapters"_qs, u"LayoutDistances"_qs, u"LayoutFamFrames"_qs, u"LayoutGenerationHeaders"_qs,
        u"LayoutLines"_qs, u"LayoutOptions"_qs, u"LayoutPageOrientationAuto"_qs, u"LayoutPrint"_qs,
        u"LayoutSortAndGroup"_qs, u"LayoutSortHeaders"_qs,
        u"MediaEditMedium"_qs, u"MediaMetadata"_qs, u"MediaPause"_qs, u"MediaPlay"_qs, u"MediaShowPersons"_qs,
        u"MediaSlideNext"_qs, u"MediaSlidePrev"_qs, u"MediaStop"_qs, u"MediatoMap"_qs,
        u"OutputBookBookmarks"_qs, u"OutputChartBookmarks"_qs, u"OutputListBookmarks"_qs,
    };
    EXPECT_EQ(notRun, stayDisabled) << "not looked at: " << notRun.join(u", ").toStdString();
    EXPECT_GT(names.size() - notRun.size(), notRun.size()) << notRun.join(u", ").toStdString();
    for (TShellWindowKind kind : {TShellWindowKind::NotesList, TShellWindowKind::MediaList,
                                  TShellWindowKind::TaskList, TShellWindowKind::Status,
                                  TShellWindowKind::MergeAuto, TShellWindowKind::LastNamesList,
                                  TShellWindowKind::EventTypesList}) {
        step = QStringLiteral("window %1").arg(int(kind));
        form->OpenWindow(kind);
        QApplication::processEvents();
        WalkAllWindows();
    }
    step = QStringLiteral("person editor");
    form->ShowObject(first);
    QApplication::processEvents();
    WalkAllWindows();

    EXPECT_TRUE(found.isEmpty()) << found.size() << " English texts:\n"
                                 << QStringList(found.values()).join(u'\n').toStdString();
    // The file dialogs were among them, and Qt's buttons speak German.
    EXPECT_TRUE(fileDialogs.contains(QFileDialog::AcceptOpen)) << modals.join(u' ').toStdString();
    EXPECT_TRUE(fileDialogs.contains(QFileDialog::AcceptSave)) << modals.join(u' ').toStdString();
    for (const char *german : {"Abbrechen", "Öffnen", "Speichern"})
        EXPECT_TRUE(qtButtons.contains(QString::fromUtf8(german)))
            << german << " not among " << QStringList(qtButtons.values()).join(u", ").toStdString();
}

// Back in English, Qt's own texts are English again; a language file names
// the Qt catalogue by its code.
TEST_F(GermanTextsTest, QtTranslationFollowsTheLanguage)
{
    LoadLanguageFile(lngGERMAN, QString());
    EXPECT_EQ(QtTranslationCode(), QStringLiteral("de"));
    EXPECT_EQ(Normal(QDialogButtonBox(QDialogButtonBox::Cancel).buttons().first()->text()), QStringLiteral("Abbrechen"));
    LoadLanguageFile(lngENGLISH, QString());
    EXPECT_EQ(QtTranslationCode(), QString());
    EXPECT_EQ(Normal(QDialogButtonBox(QDialogButtonBox::Cancel).buttons().first()->text()), QStringLiteral("Cancel"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    writeFile(QDir(folder).filePath(QStringLiteral("german.lng")), "[Customizer]\nEncoding=UTF-8\n6=de\n");
    writeFile(QDir(folder).filePath(QStringLiteral("odd.lng")), "[Customizer]\nEncoding=UTF-8\n6=../x\n");
    ASSERT_TRUE(LoadLanguageFile(lngEXTERNAL, QStringLiteral("german.lng")));
    EXPECT_EQ(QtTranslationCode(), QStringLiteral("de"));
    EXPECT_EQ(Normal(QDialogButtonBox(QDialogButtonBox::Save).buttons().first()->text()), QStringLiteral("Speichern"));
    // A code that is no plain language code names no file: Qt stays English.
    ASSERT_TRUE(LoadLanguageFile(lngEXTERNAL, QStringLiteral("odd.lng")));
    EXPECT_EQ(QtTranslationCode(), QString());
    EXPECT_EQ(Normal(QDialogButtonBox(QDialogButtonBox::Save).buttons().first()->text()), QStringLiteral("Save"));
}

// The messages of the file commands come from the tables as well.
TEST_F(GermanTextsTest, FileMessagesInGerman)
{
    LoadLanguageFile(lngGERMAN, QString());
    QStringList texts, captions;
    form->Prompts.message = [&](const QString &text, const QString &caption) {
        texts << text;
        captions << caption;
    };
    const QString missing = m_dir.filePath(QStringLiteral("gone.ged"));
    EXPECT_FALSE(form->LoadFile(missing, 0, false));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Öffnen nicht möglich: ") + missing)) << texts.first().toStdString();
    EXPECT_EQ(captions.first(), QStringLiteral("Fehler"));
    // The tree that was open stays.
    EXPECT_GT(CurrentTree()->INDIviduals.Count(), 1);
}

