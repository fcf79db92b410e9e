// The output window's commands on layout files and the chart dialogs on its template.
#include "controls/MainWindow.h"
#include "designer/Graph.h"
#include "designer/GraphDistances.h"
#include "designer/GraphLines.h"
#include "designer/LayoutsForm.h"
#include "designer/SaveLayout.h"
#include "templates/LayoutStyles.h"

#include <QSpinBox>

namespace
{
// The output whose template the commands change: in a book the section of the current
// page, else the output itself; nullptr when there is none.
TGraphOutput *layoutSection(TGraphForm &form)
{
    if (!form.GraphOutput) return nullptr;
    TGraphOutput *section = form.GraphOutput->PageToSection(form.curpage);
    // A section without a template counts as none, so callers that get a section may use its
    // rendersettings unchecked.
    return section && section->rendersettings ? section : nullptr;
}
} // namespace

// Hands the dialog the section's own template, not a copy, after completing its paper size and
// graph type.
void TGraphForm::SaveLayoutExecute()
{
    TGraphOutput *section = layoutSection(*this);
    if (!section) return;
    TRenderSettings &rs = *section->rendersettings;
    if (section != GraphOutput && GraphOutput->rendersettings) {
        const TRenderSettings &bookrs = *GraphOutput->rendersettings;
        // One missing dimension is enough to take both from the book: a section with width 210 and
        // height 0 gets the book's width as well, so the two never come from different papers.
        if (rs.PaperWidth == 0 || rs.PaperHeight == 0) {
            rs.PaperWidth = bookrs.PaperWidth;
            rs.PaperHeight = bookrs.PaperHeight;
        }
    }
    rs.graphtype = section->graphtype;
    TSaveLayoutForm dlg(this);
    dlg.rendersettings = &rs;
    dlg.layoutname = section->LayoutName;
    dlg.layoutsection = GraphTypeName(section->graphtype);
    const int result = SaveLayoutRunHook ? SaveLayoutRunHook(&dlg) : dlg.exec();
    // On Cancel or an empty name the section keeps its old name and its modified flag.
    if (result == QDialog::Accepted && !dlg.layoutname.isEmpty()) {
        section->LayoutName = dlg.layoutname;
        section->LayoutModified = false;
    }
}

void TGraphForm::ManageLayoutsExecute()
{
    // Takes the type of the output itself, not of the section in view; with no output the dialog
    // still opens, with gtNone.
    const TGraphType type = GraphOutput ? GraphOutput->graphtype : gtNone;
    // Books are made of list sections: they see the list templates.
    TLayoutsForm dlg(MainWindowWidget() ? MainWindowWidget() : this);
    dlg.FileExtension = IsChartGraphType(type) ? QStringLiteral("ZoltChartLayout") : QStringLiteral("ZoltReportLayout");
    dlg.Section = GraphTypeName(type);
    dlg.GraphForm = this;
    if (LayoutsFormRunHook) LayoutsFormRunHook(&dlg);
    else dlg.exec();
}

void TGraphForm::EditDistancesExecute()
{
    TGraphOutput *section = layoutSection(*this);
    if (!section) return;
    TRenderSettings &rs = *section->rendersettings;
    TGraphDistancesForm dlg(this);
    dlg.graphform = this;
    dlg.section = section;
    dlg.rendersettings = &rs;
    // Setting a spin box emits valueChanged, so the flag stays up while the boxes are filled,
    // marking these changes as not the user's.
    dlg.setup = true;
    // If the contents or their frame are absent, the boxes keep the values the dialog gave them.
    if (rs.IndiContents && rs.IndiContents->basicframe) {
        const TRenderFrame &f = *rs.IndiContents->basicframe;
        dlg.IndiMarginTop->setValue(f.MarginTop());
        dlg.IndiMarginBottom->setValue(f.MarginBottom());
        dlg.SpaceI->setValue(f.MarginLeft());
    }
    if (rs.MarriageContents && rs.MarriageContents->basicframe) {
        const TRenderFrame &f = *rs.MarriageContents->basicframe;
        dlg.MarriageMarginTop->setValue(f.MarginTop());
        dlg.MarriageMarginBottom->setValue(f.MarginBottom());
        dlg.MarriageOLeft->setValue(f.MarginLeft());
        dlg.MarriageORight->setValue(f.MarginRight());
    }
    dlg.setup = false;
    // The result is not used and nothing is copied back here, as the dialog holds pointers to the
    // section and its template.
    if (GraphDistancesRunHook) GraphDistancesRunHook(&dlg);
    else dlg.exec();
}

void TGraphForm::EditLinesExecute()
{
    TGraphOutput *section = layoutSection(*this);
    if (!section) return;
    TGraphLinesForm dlg(this);
    dlg.graphform = this;
    dlg.section = section;
    // The section keeps ownership; the dialog only borrows the template and ends with this method.
    dlg.rendersettings = section->rendersettings.get();
    if (GraphLinesRunHook) GraphLinesRunHook(&dlg);
    else dlg.exec();
}
