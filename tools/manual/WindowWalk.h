#pragma once

// The program's windows and dialogs by the captions they show in the current
// language: the manual's chapter on the windows is made from this, and its test
// checks the PDF against it. Each window is made and asked for its title, so a
// caption changed in a window or in the text tables reaches both.
//
// A caption that names a record ("Birth of Anton Brenneisen") is given with "%s"
// where the record's name stands; a window whose title is only a record's name
// (the person editor) has "%s" alone.

#include "controls/EditDate.h"
#include "controls/EventNewOrSelect.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/PrintLayout.h"
#include "controls/ProgressForm.h"
#include "designer/BookForm.h"
#include "designer/BookSectionOptions.h"
#include "designer/FormatConditional.h"
#include "designer/FormatFrameConditional.h"
#include "designer/FormatGradient.h"
#include "designer/FormatParagraph.h"
#include "designer/GraphContent.h"
#include "designer/GraphDistances.h"
#include "designer/GraphExport.h"
#include "designer/GraphGenerationLimits.h"
#include "designer/GraphLines.h"
#include "designer/GraphShadow.h"
#include "designer/LayoutImport.h"
#include "designer/LayoutsForm.h"
#include "designer/ListWizard.h"
#include "designer/SaveLayout.h"
#include "designer/SymbolPicker.h"
#include "model/EventCodes.h"
#include "model/Language.h"
#include "output/Bookmarks.h"
#include "people/EditEventType.h"
#include "people/EditName.h"
#include "people/EditNote.h"
#include "people/EditTask.h"
#include "people/NamesForm.h"
#include "records/EditEvent.h"
#include "records/EditLocation.h"
#include "records/EditRepository.h"
#include "records/EditSource.h"
#include "records/MediaAddWizard.h"
#include "records/MediaCheck.h"
#include "records/MediumMetadata.h"
#include "records/SourceNewOrSelect.h"
#include "shell/BookmarksForms.h"
#include "shell/ExportWizard.h"
#include "shell/HelpSelectFile.h"
#include "shell/Install.h"
#include "shell/MainForm.h"
#include "shell/SetupForm.h"
#include "shell/StatusForm.h"
#include "shell/Updates.h"

#include <QCoreApplication>
#include <QEvent>
#include <memory>

namespace zolt::manual
{

struct TWindowCaption
{
    QString name;    // the window, for the manual's descriptions
    QString caption; // as the title bar shows it, "%s" for a record's name
};

// The parts of a caption a reader finds in the manual: "Father of %s" gives "Father of".
inline QStringList CaptionFixedParts(const QString &caption)
{
    QStringList parts;
    for (const QString &part : caption.split(QStringLiteral("%s")))
        if (!part.trimmed().isEmpty()) parts.append(part.trimmed());
    return parts;
}

namespace detail
{
// Some windows set their caption when they are shown: each is shown, never on a
// screen, and closed again.
template <class Form, class... Args> QString TitleOf(Args &&...args)
{
    auto form = std::make_unique<Form>(std::forward<Args>(args)...);
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    // Laid out as the event loop would before painting it, for those who look at it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString title = form->windowTitle();
    form->hide();
    return title;
}
} // namespace detail

// Every window the user meets, in the order the manual lists them. The main
// window is needed: the list windows are opened as the program opens them.
inline QList<TWindowCaption> WindowCaptions(TMainForm &main, TFamTree *tree)
{
    using detail::TitleOf;
    QList<TWindowCaption> list;
    auto add = [&](const char *name, const QString &caption) {
        list.append({QLatin1String(name), caption});
    };
    auto open = [&](const char *name, TShellWindowKind kind) {
        const bool wasOpen = main.Window(kind) != nullptr;
        auto *w = dynamic_cast<QWidget *>(main.OpenWindow(kind));
        // A list window is one per process and may have been made before the last
        // change of language: its caption text, as a language change gives it.
        const int tag = w ? w->property("Tag").toInt() : 0;
        add(name, tag > 0 ? PlainWindowTitle(GetText(tag)) : w ? w->windowTitle() : QString());
        if (w && !wasOpen) w->close();
    };
    const QString record = QStringLiteral("%s");

    add("MainWindow", QStringLiteral("Zolt!"));
    open("StatusWindow", TShellWindowKind::Status);
    add("ExportWizard", TitleOf<TExportWizardForm>(tree, exportToFile, TExportWizardServices{}, &main));
    add("PortableCopy", TitleOf<TExportWizardForm>(tree, exportToGo, TExportWizardServices{}, &main));
    add("MailExport", TitleOf<TExportWizardForm>(tree, exportToMail, TExportWizardServices{}, &main));

    // Persons and what belongs to them.
    add("PersonEditor", record);
    for (const int id : {5010, 3311, 5880, 5644})
        add("PersonChooser", PlainWindowTitle(GetText(id)));
    for (const int id : {3310, 3320, 3340})
        add("PersonChooserFor", PlainWindowTitle(GetText(id) + u' ' + record));
    add("NameEditor", TitleOf<TEditNameForm>());
    add("EventEditor", PlainWindowTitle(EventEditorCaption(evBIRT, QString(), record)));
    add("EventChooser", TitleOf<TEventNewOrSelectForm>());
    add("EventType", TitleOf<TEditEventTypeForm>(evEVEN));
    add("DateDialog", TitleOf<TEditDateForm>(mmDate));
    add("NoteEditor", PlainWindowTitle(GetText(5201)));
    open("NotesList", TShellWindowKind::NotesList);
    for (int mode = 1; mode <= 12; ++mode)
        open("ValueList", ValueListKind(mode));

    // Places, sources and media.
    open("PlacesList", TShellWindowKind::PlacesList);
    add("PlaceEditor", TitleOf<TEditLocationForm>());
    open("Map", TShellWindowKind::Map);
    open("SourcesList", TShellWindowKind::SourcesList);
    add("SourceEditor", PlainWindowTitle(GetText(5151)));
    add("SourceChooser", TitleOf<TSourceNewOrSelectForm>());
    add("RepositoryChooser", TitleOf<TRepoNewOrSelectForm>());
    add("CallNumber", TitleOf<TEditCallNumberForm>());
    add("RepositoryEditor", TitleOf<TEditRepositoryForm>());
    open("MediaList", TShellWindowKind::MediaList);
    add("MediumViewer", PlainWindowTitle(GetText(5301) + u' ' + record));
    add("MediaWizard", TitleOf<TMediaAddWizardForm>());
    add("MediaCheck", TitleOf<TMediaCheckForm>());
    add("MediumMetadata", TitleOf<TMediumMetadataForm>());

    // Research and merging.
    open("TaskList", TShellWindowKind::TaskList);
    add("TaskEditor", TitleOf<TEditTaskForm>());
    open("Merge", TShellWindowKind::MergeManual);
    for (const int id : {5087, 5084})
        add("Duplicates", PlainWindowTitle(GetText(id)));

    // Outputs.
    add("OutputWindow", record);
    add("ListWizard", TitleOf<TListWizardForm>(TListWizardServices{}));
    add("ChartContent", TitleOf<TGraphContentForm>());
    add("ChartOptions", TitleOf<TGraphGenerationLimitsForm>());
    add("ChartLines", TitleOf<TGraphLinesForm>());
    add("ChartDistances", TitleOf<TGraphDistancesForm>());
    add("ChartShadow", TitleOf<TGraphShadowForm>());
    add("ChartSymbol", TitleOf<TGraphSymbolForm>());
    add("Gradient", TitleOf<TFormatGradientForm>());
    add("Paragraph", TitleOf<TFormatParagraphForm>(nullptr));
    add("ConditionalFont", TitleOf<TFormatConditionalForm>());
    add("ConditionalFrame", TitleOf<TFormatFrameConditionalForm>());
    add("ConditionEditor", PlainWindowTitle(GetText(8570)));
    add("Layouts", TitleOf<TLayoutsForm>());
    add("SaveLayout", TitleOf<TSaveLayoutForm>());
    add("LayoutImport", TitleOf<TLayoutImportForm>());
    add("BookComposer", TitleOf<TBookForm>());
    add("BookSection", TitleOf<TBookSectionOptionsForm>());
    add("SaveDiagram", TitleOf<TGraphExportForm>());
    add("PdfTiles", TitleOf<TGraphPdfTilesForm>());
    add("PageSetup", TitleOf<TPrintLayoutForm>());
    add("Progress", TitleOf<TProgressForm>());
    {
        TBookmarks bookmarks;
        add("Bookmarks", TitleOf<TBookmarksForm>(bookmarks, [] { return false; }, [] {}));
        add("BookmarkAdd", TitleOf<TBookmarkAddForm>(bookmarks, nullptr, [] { return false; }, [] {}));
    }

    // The program itself.
    add("Settings", TitleOf<TSetupForm>());
    add("ManualChooser", TitleOf<THelpSelectFileForm>());
    add("Install", TitleOf<TInstallForm>());
    add("Updates", TitleOf<TUpdatesForm>());
    return list;
}

} // namespace zolt::manual
