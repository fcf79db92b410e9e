// The output window's metafile and XHTML writers and the resolution of pictures.
#include "designer/Graph.h"
#include "designer/GraphExport.h"

#include "controls/ProgressForm.h"
#include "model/GEDCOMclassesText.h"
#include "model/Language.h"
#include "output/GraphOutput.h"
#include "output/OutputEscape.h"
#include "output/OutputSteps.h"

#include <QBuffer>
#include <QFileInfo>

#include <algorithm>

namespace
{
constexpr int txtWmfCharsReplaced = 30117;
} // namespace

double TGraphForm::AskExportDpi(const QString &filename)
{
    // Zero stands for both no output and a cancelled dialog, so callers must treat it as "do not
    // export".
    if (!GraphOutput) return 0;
    TGraphExportForm dlg(this);
    dlg.widthmm = GraphOutput->width;
    dlg.heightmm = GraphOutput->height;
    dlg.filename = filename;
    // A set hook replaces the modal dialog; it has to return Accepted and leave the resolution in
    // dlg.dpi.
    const int result = GraphExportRunHook ? GraphExportRunHook(&dlg) : dlg.exec();
    return result == QDialog::Accepted ? dlg.dpi : 0;
}

bool TGraphForm::SaveAsWMF(const QString &filename)
{
    if (!GraphOutput) return false;
    // The file's extension decides: office programs and converters read a ".wmf" as the
    // old format and refuse anything else in it.
    const bool wmf = QFileInfo(filename).suffix().compare(QStringLiteral("wmf"), Qt::CaseInsensitive) == 0;
    ShowProgressForm(0, std::max(1, GraphOutput->numpages));
    int replaced = 0;
    const bool ok = writeGuarded(filename, [&] {
        // One metafile holds one page: a tree counts as page 1, other outputs save the page
        // currently shown.
        const int page = IsTreeGraph() ? 1 : curpage;
        return zolt::RenderMetafile(*GraphOutput, page, wmf ? zolt::TMetafileKind::Wmf : zolt::TMetafileKind::Emf,
                                    StripCallNameMarks(GraphOutput->caption(page)), &replaced);
    });
    // Hidden on failure too, and before the message, so the two windows do not overlap.
    HideProgressForm();
    if (ok && replaced > 0)
        message(GetText(txtWmfCharsReplaced).arg(replaced));
    return ok;
}

QByteArray TGraphForm::HtmlDocument()
{
    // GraphOutput is used without a test, so callers have to check it first, as SaveAsHTML does.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>"
                     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                     "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
                     "<html><head><title>";
    // The caption is plain text and may contain characters such as & or <, so it is escaped before
    // it goes into the markup.
    out += XmlText(GraphOutput->caption(0));
    out += "</title></head><body>";
    // RenderHTML writes to a device, so the body is collected in memory and then placed between
    // head and closing tags.
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    GraphOutput->RenderHTML(body);
    out += body.data();
    out += "</body></html>";
    return out;
}

bool TGraphForm::SaveAsHTML(const QString &filename)
{
    if (!GraphOutput) return false;
    ShowProgressForm(0, std::max(1, GraphOutput->numpages));
    // The document is built inside the callback, while the progress window is already showing.
    const bool ok = writeGuarded(filename, [this] { return HtmlDocument(); });
    HideProgressForm();
    return ok;
}
