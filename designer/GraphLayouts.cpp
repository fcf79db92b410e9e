// The output window's layout commands: loading a template into the output in view,
// the simple template options, book sections and bookmarks.
#include "controls/MainWindow.h"
#include "controls/PrintPreview.h"
#include "designer/Graph.h"
#include "designer/LayoutGallery.h"
#include "model/Language.h"
#include "model/ShellSettings.h"

#include <QApplication>
#include <QDir>

namespace
{
constexpr int txtLayoutNotRead = 32400;

// Pages a book section has so far.
int sectionPages(const TGraphOutput &s)
{
    return s.numpages >= 0 ? s.numpages : s.preparedpages;
}

bool isChart(TGraphType t) { return t >= gtPreview && t <= gtAncestorsFan; }
bool isReport(TGraphType t) { return t >= gtAncestorsList && t <= gtUserDefinedPage; }

// Loads a template into the output in view, from the layout folder or built in.
void loadLayout(TGraphForm &form, const QString &name, bool builtIn)
{
    TGraphOutput *section = form.LayoutSection();
    if (!section || !section->rendersettings) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TGraphType type = section->graphtype;
    QString error;
    const bool ok = form.ReplaceTemplate([&] {
        if (!isChart(type) && !isReport(type)) return true;
        const QString ext = isChart(type) ? QStringLiteral("ZoltChartLayout") : QStringLiteral("ZoltReportLayout");
        const QString source = builtIn ? BuiltInLayoutResourceName(name, ext)
                                       : QDir(LayoutFolder()).filePath(name + u'.' + ext);
        // The reader picks the options of the template's graph type.
        section->rendersettings->graphtype = type;
        return builtIn ? section->rendersettings->LoadFromXMLResource(source, &error)
                       : section->rendersettings->LoadFromXMLFile(source, &error);
    });
    if (!ok) {
        // The template stays as it was, and so does its name.
        QApplication::restoreOverrideCursor();
        const QString text = GetText(txtLayoutNotRead).arg(name, error);
        if (form.Message) form.Message(QStringLiteral("Zolt!"), text);
        else if (MainWindow()) MainWindow()->Message(text, QStringLiteral("Zolt!"));
        return;
    }
    form.setup = true;
    section->LayoutName = name;
    section->LayoutModified = false;
    form.HandMode = false;
    form.RunBuilder(true);
    form.SetPanels();
    QApplication::restoreOverrideCursor();
    form.setup = false;
    if (form.QuorPrintPreview1) form.QuorPrintPreview1->setFocus();
}

// Switches an option of the template in view and builds the output again.
void toggleOption(TGraphForm &form, const std::function<void(TGraphOutput &)> &toggle)
{
    TGraphOutput *section = form.LayoutSection();
    if (!section || !section->rendersettings) return;
    toggle(*section);
    section->LayoutModified = true;
    form.RunBuilder(true);
}

bool firstKeyMakesSubheaders(const TRenderSettings &rs)
{
    return rs.SortList && rs.SortList->Count() > 0 && rs.SortList->GetItem(0)->createsubheader;
}
} // namespace

TGraphOutput *TGraphForm::LayoutSection() const
{
    if (!GraphOutput) return nullptr;
    auto *book = dynamic_cast<TGraphBookBase *>(GraphOutput);
    if (!book) return GraphOutput;
    if (book->SectionCount() == 0) return nullptr;
    // By the pages known so far, without preparing more: the ribbon asks this after
    // every command, also before the book is laid out. A section still being paged
    // holds every later page; a page outside all sections belongs to the last one.
    if (curpage < 2) return book->Section(0);
    int page = curpage;
    for (int i = 0; i < book->SectionCount(); ++i) {
        TGraphOutput *s = book->Section(i);
        if (s->numpages < 0 || page <= s->numpages) return s;
        page -= s->numpages;
    }
    return book->Section(book->SectionCount() - 1);
}

void TGraphForm::LoadLayoutFromFile(const QString &LayoutName)
{
    loadLayout(*this, LayoutName, false);
}

void TGraphForm::LoadLayoutFromResource(const QString &LayoutName)
{
    loadLayout(*this, LayoutName, true);
}

void TGraphForm::EditGenerationHeadersExecute()
{
    toggleOption(*this, [](TGraphOutput &s) {
        s.rendersettings->CreateGenerationHeaders = !s.rendersettings->CreateGenerationHeaders;
    });
}

void TGraphForm::EditCreateFamilyFramesExecute()
{
    toggleOption(*this, [](TGraphOutput &s) {
        s.rendersettings->CreateFamilyFrames = !s.rendersettings->CreateFamilyFrames;
    });
}

void TGraphForm::EditSortHeadersExecute()
{
    toggleOption(*this, [](TGraphOutput &s) {
        TRenderSettings &rs = *s.rendersettings;
        const bool checked = !firstKeyMakesSubheaders(rs);
        if (rs.SortList && rs.SortList->Count() > 0) rs.SortList->GetItem(0)->createsubheader = checked;
    });
}

void TGraphForm::AddBookmarkExecute()
{
    if (GraphOutput && MainWindow()) MainWindow()->AddBookmark(GraphOutput);
}

void TGraphForm::JumpToSection(int sectionno)
{
    auto *book = dynamic_cast<TGraphBookBase *>(GraphOutput);
    if (!book || sectionno < 0 || sectionno >= book->SectionCount()) return;
    // The page counts of the sections before it must be known.
    if (book->numpages < 0) PrepareAllPages();
    int page = 1;
    for (int i = 0; i < sectionno; ++i) page += sectionPages(*book->Section(i));
    curpage = page;
    PageCheck(nullptr);
    SetPanels();
}

void TGraphForm::LayoutMenuState(TOutputMenuState &s) const
{
    const TGraphOutput *section = LayoutSection();
    s.hasOutput = section != nullptr;
    s.graphType = section ? int(section->graphtype) : 0;
    if (!section || !section->rendersettings) return;
    const TRenderSettings &rs = *section->rendersettings;
    const int t = s.graphType;
    const bool listType = t == 10 || t == 11 || (t >= 13 && t <= 21) || (t >= 23 && t <= 32);
    s.generationHeaders = {t >= 2 && t <= 9, rs.CreateGenerationHeaders};
    s.sortHeaders = {listType, firstKeyMakesSubheaders(rs)};
    s.famFrames = {t == gtAncestorsPage || t == gtAncestorsList, rs.CreateFamilyFrames};
    s.minimiseBorders.checked = rs.AutoMinMargins;
    s.layoutName = section->LayoutName;
    s.layoutModified = section->LayoutModified;
}
