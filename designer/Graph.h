#pragma once

// The output window: one output (chart, list, report or book) shown page by page in a
// large preview and a page strip, zoomed, paginated in idle time, printed and saved.

#include "controls/PrintLayoutHost.h"
#include "output/GraphOutput.h"
#include "platform/FileHandle.h"
#include "shell/MenuStates.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QSlider;
class QSplitter;
class QToolButton;
class TQuorPrintDocument;
class TQuorPrintPreview;
class TPrintLayoutForm;
class IDesktopOpener;
namespace zolt
{
class TCanvas;
}

class TRenderFrame;
class TRenderFont;
class TRenderContents;
class TRenderContent;

// How one frame or font of the selection changes.
enum TToggleMode { tmOn, tmOff, tmToggle };

// The printer's paper and its edges it cannot print on, in mm; all 0 without a printer
// or when it cannot be asked.
struct TMinMargins {
    double left = 0, top = 0, right = 0, bottom = 0;
};
TMinMargins PrinterMinMargins();

// What the print set-up dialog answered: print or not, the pages and copies.
struct TPrintRequest {
    bool print = false;
    bool all = true;
    int from = 1, to = 1;
    int copies = 1;
    bool collate = false;
};
// The printer pages in the order they are printed.
QList<int> PrintOrder(int first, int last, int copies, bool collate);

// Save to Word / PDF: the caption with characters no file name may hold removed
// (also control characters and leading dots); the fallback when nothing is left.
QString SafeFileNamePart(const QString &caption, const QString &fallback);

// The status text of a selection of text items: empty for none.
QString SelectedFieldsText(int count);

// Writes all bytes and forces them to the disk; 0 or the system's error code.
int WriteAllSynced(zolt::FileHandle h, const QByteArray &bytes);

// Writes bytes into a new file beside the target and renames it into place; an older
// file stays as it was on failure. Throws std::runtime_error naming file and reason.
void WriteFileReplacing(const QString &fileName, const QByteArray &bytes);

class TGraphForm : public QWidget, public TOutputWindowView, public TPrintLayoutHost
{
    Q_OBJECT
public:
    explicit TGraphForm(QWidget *parent = nullptr);
    ~TGraphForm() override;

    // Takes the output (the window frees it unless keepoutput).
    void SetGraphOutput(std::unique_ptr<TGraphOutput> output);
    TGraphOutput *GraphOutput = nullptr;
    bool keepoutput = false;
    THintList graphhints;
    int curpage = 1;
    bool showborders = false;
    bool HandMode = false;
    bool setup = true;
    bool printing = false;
    QStringList Log; // build and layout steps with their times, never shown

    // The selection: template styles, not records. Kept in pairs index for index:
    // a frame with the block it belongs to, a font with its text item.
    QList<TRenderFrame *> sel_frames;
    QList<TRenderContents *> sel_framec;
    QList<TRenderFont *> sel_fonts;
    QList<TRenderContent *> sel_fontc;

    TQuorPrintDocument *QuorPrintDocument1 = nullptr;
    TQuorPrintPreview *QuorPrintPreview1 = nullptr;
    TQuorPrintPreview *QuorPrintPreview2 = nullptr;
    QWidget *LeftPanel = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *StatusBar = nullptr;
    QToolButton *StatusPanel[11] = {};
    QSlider *QuorOfficeZoom1 = nullptr;
    QWidget *PageEditBox = nullptr;
    QLineEdit *EditPage = nullptr;

    // Answers and services; tests replace them.
    std::function<TPrintRequest(TGraphForm &)> AskPrint;
    std::function<QString(const QString &filter, const QString &folder)> AskSaveFile;
    std::function<void(const QString &caption, const QString &text)> Message;
    IDesktopOpener *Desktop = nullptr; // not owned; none: files are not opened
    QString PersonalDir;               // the output folder; empty: the setting

    void Build();
    void RunBuilder(bool clearlog);
    void RunLayouter(double tbuild);
    void SetContentCaptions(TGraphOutput *goutput);
    void PageCheck(QObject *AInitiator);
    bool IdleHandler();
    bool IsTreeGraph() const override;
    double PageStartX(int pageno) const;
    double PageStartY(int pageno) const;
    // Pages of a tree sheet (tiles) or of the output; -1 while not known.
    int PageTotal() const;
    void RenderTree(zolt::TCanvas *canvas, int render_page, int render_minx, int render_miny, int render_maxx,
                    int render_maxy, int offx, int offy, double horzdpmm, double vertdpmm, double zoom,
                    bool showselection, bool hideshadows);
    void PrepareAllPages();
    void PrepareAllDisplayLists();
    void SelectIndi(TIndividual *newindi);
    // Selection and the action states that follow it.
    void ClearSelection();
    void SetPanels();
    // Design dialogs and book commands.
    void EditGenerationLimitsExecute();
    void LayoutBookChaptersExecute();
    void JumpToSection(int sectionno);
    // Layouts and template options of the output in view: in a book the section of the
    // current page (none in an empty book), else the output itself.
    TGraphOutput *LayoutSection() const;
    void LoadLayoutFromFile(const QString &LayoutName);
    void LoadLayoutFromResource(const QString &LayoutName);
    void EditGenerationHeadersExecute();
    void EditCreateFamilyFramesExecute();
    void EditSortHeadersExecute();
    void AddBookmarkExecute();
    // The layout and option states of the output in view, for the ribbon.
    void LayoutMenuState(TOutputMenuState &s) const;
    void SetPageOrientation(int orient) override;
    int GetPageOrientation() const;
    void CheckPrintSettings();

    void ShowProgressForm(int min, int max);
    void UpdateProgressForm(int pos, const QString &labeltext);
    void HideProgressForm();

    // Commands.
    // The main preview's zoom.
    double PreviewZoom() const;
    void SetPreviewZoom(double zoom);
    void PreviewZoomIn();
    void PreviewZoomOut();
    void PreviewZoomFit();
    void PreviewShowBorders();
    void PreviewBordersMinimize();
    void PreviewPageFirst();
    void PreviewPagePrev();
    void PreviewPageNext();
    void PreviewPageLast();
    void PageLandscape();
    void PagePortrait();
    void ZoomSliderChange(int position);
    void EditPageDone();
    void StatusPanelClick(int panel);
    void MarginChange();

    void PrintExecute();
    // The file chosen in the save dialog, or the one given.
    void SavePrintoutExecute(const QString &chosen = QString());
    void SaveToWordExecute();
    void SaveToPDFExecute();
    // The writers; each returns false after telling the user why.
    bool SaveAsRTF(const QString &filename);
    bool SaveAsTXT(const QString &filename);
    bool SaveAsPDF(const QString &filename);
    bool SaveAsSVG(const QString &filename);
    // BMP or JPEG by the file's extension.
    bool SaveAsPicture(const QString &filename, int dpi);
    // The export filter of this output: only formats that are written.
    QString ExportFilter() const;
    // The RTF document of the output.
    QByteArray RtfDocument();
    // The file name Save to Word / PDF write (ext "RTF" or "PDF").
    QString PersonalFileName(const QString &ext) const;

    // TOutputWindowView
    TOutputMenuState MenuState() const override;
    bool IdleStep() override { return IdleHandler(); }
    void CloseWindow() override;
    void SelectIndividual(TIndividual *indi) override { SelectIndi(indi); }
    void ApplyChanges() override { RunBuilder(true); }
    QWidget *Widget() override;

    // TPrintLayoutHost
    TPrintRenderSettings RenderSettings() const override;
    void SetRenderSettings(const TPrintRenderSettings &settings) override;
    int PageCount() const override;
    TQuorPrintDocument *PrintDocument() override { return QuorPrintDocument1; }
    QPixmap OrientationPicture(bool landscape) const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DocumentRender(QObject *sender, QPainter *canvas, int render_page, QPoint offset, double horzdpmm,
                        double vertdpmm, double zoom);
    void setStatus(int panel, const QString &text);
    void setZoom(double zoom);
    void log(const QString &line) { Log.append(line); }
    void logPhases(qint64 totalMs);
    void message(const QString &text);
    QString personalDir() const;
    bool writeGuarded(const QString &filename, const std::function<QByteArray()> &make);

    std::unique_ptr<TGraphOutput> FOwned;
    QString FCaption;
    bool FClosed = false;
};
