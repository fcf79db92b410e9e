#pragma once

// The output window: one output (chart, list, report or book) shown page by page in a
// large preview and a page strip, zoomed, paginated in idle time, printed and saved.

#include "controls/OutputWindowView.h"
#include "controls/PrintLayoutHost.h"
#include "model/RecordWatch.h"
#include "output/GraphOutput.h"
#include "platform/FileHandle.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <climits>
#include <functional>
#include <memory>

class QLabel;
class TGraphShadowForm;
class QLineEdit;
class TQuorOfficeZoom;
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
class TLayoutRep;
class TParserObjects;
class TStringObjectList;
class QAction;
class QMenu;
class QMouseEvent;
class QRubberBand;

// How one frame or font of the selection changes.
enum TToggleMode { tmOn, tmOff, tmToggle };

// The look the selected box styles share; a colour that differs is clNone.
struct TFrameSummary {
    TColor borderColor = clNone;
    double lineWidth = 0; // -1 when the widths differ
    TOutputMenuState::TFillMode fillMode = TOutputMenuState::csmNone;
    TColor fillColor = clNone;
    TColor gradientColor = clNone;
    int gradientAngle = 0;
    QString picture;
    TColor shadowColor = clNone;
    double shadowXmm = 0, shadowYmm = 0, shadowGaussMM = 0, shadowAlpha = 0;
};
TFrameSummary SummariseFrames(const QList<TRenderFrame *> &frames);

// The look the selected text styles share, over those whose item has no frame of its own.
struct TFontSummary {
    int counted = 0;
    QString name; // empty when they differ
    int size = 0; // 0 when they differ
    TColor color = clNone;
    bool bold = false, italic = false, underline = false, upperCase = false, smallCaps = false, normalCase = false,
         superscript = false, subscript = false;
    int alignment = -1; // the common TRenderAlignment of centre, right, left, float left, float right; -1 none
};
TFontSummary SummariseFonts(const QList<TRenderFont *> &fonts, const QList<TRenderContent *> &items);

// The block names the selection and the ribbon know, in the ribbon's order.
const QStringList &FrameBlockNames();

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

class TGraphForm : public QWidget,
                   public TOutputWindowView,
                   public TPrintLayoutHost,
                   private TRecordWatcher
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
    TQuorOfficeZoom *QuorOfficeZoom1 = nullptr;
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
    // The last build or layout of a chart was cancelled by the user; the chart was
    // emptied.
    bool BuildCancelled = false;
    // A chart's progress window shows once building and laying out took this long.
    inline static int ProgressAfterMs = 300;
    // A record the output shows was freed: its boxes are not drawn, laid out or
    // clicked until the output is built again (at the next turn of the event loop,
    // or at once by Refresh). Without its start person the window closes instead.
    bool Stale() const { return FStale; }
    void Refresh();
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
    // Everything of the window that points into the template (block: into that block's
    // items only) lets go of it: the selection, the box and item under the mouse, the
    // menu's box. Call it before any part of a template is freed.
    void ForgetTemplate(const TRenderContents *block = nullptr);
    // The one way to replace the template of an output in this window (gallery, list
    // wizard, book composer, layout files): forgets the old one, then runs load. The
    // caller builds the output again. False when load failed.
    bool ReplaceTemplate(const std::function<bool()> &load);
    void SetPanels();
    void SelectFrame(TRenderFrame *f, TRenderContents *c, TToggleMode ToggleMode);
    void SelectFont(TRenderFont *f, TRenderContent *c, TToggleMode ToggleMode);
    void SelectContents(TRenderContents *rc, bool togglemode);
    void SelectMouse(TLayoutRep *rep, TRenderContent *content, bool togglemode);
    void SelectFrameByName(const QString &name, bool togglemode);
    bool HasContent(const QString &name);
    bool IsContentSelected(const QString &name);
    bool IsEditing(TLayoutRep *rep) const;
    void SetFrameDialog();
    void SetFontDialog();
    // The output of the current page: the section for a book; none without output.
    TGraphOutput *CurrentSection();
    // The name of a block of the current section ("indi", "family", ...); empty for none.
    QString ContentsName(const TRenderContents *contents);
    // The box and text item under a point of the main preview.
    void MouseHitTest(int x, int y);
    // Mouse gestures of the arrow tool on the main preview; false: the preview goes on.
    bool PreviewMouseEvent(QMouseEvent *event);
    // The selection's part of MenuState.
    void SelectionMenuState(TOutputMenuState &s) const;
    void CreateSelectionTools();
    QAction *PreviewSexSelect = nullptr;
    TLayoutRep *mouse_rep = nullptr;
    TRenderContent *mouse_content = nullptr;
    int downmode = 0, downx = -1, downy = -1, lastx = INT_MAX, lasty = -1;
    QRubberBand *RubberBand = nullptr;
    // Navigation mode (hand tool): person boxes and cross-link circles become buttons
    // that open the person or scroll to the other end; the main preview's context menu.
    void CreateNavigationTools();
    void PreviewToolHandExecute();
    void PreviewToolArrowExecute();
    // minx..maxy: the visible area in the canvas's pixels.
    void RenderButtons(zolt::TCanvas *canvas, int render_page, TGraphOutput *AGraphOutput, QPoint offset,
                       double horzdpmm, double vertdpmm, double zoom, int minx, int miny, int maxx, int maxy);
    void RenderButton(zolt::TCanvas *canvas, TLayoutRep *rep, QPoint offset, double horzdpmm, double vertdpmm,
                      double zoom, int minx, int miny, int maxx, int maxy);
    // Mouse gestures of the hand tool, double clicks and the context menu; true: handled.
    bool NavigationMouseEvent(QEvent *event);
    // Opens the record of the box under the mouse, or scrolls to the other end of a cross-link.
    void QuorPrintPreview1DblClick();
    // A person box opens its person, a partnership its family, a place its place.
    void ShowRepRecord(TLayoutRep *rep);
    // Sets menu_rep and the states of the context menu's entries.
    void PopupMenu1Popup();
    void GotoPersonExecute();
    void GotoLocationExecute();
    void GotoSourceExecute();
    void GotoTaskExecute();
    // Puts the person of the menu's box into the merge window: kept (left) or merged into it.
    void MarkForMergeExecute(bool keep);
    QAction *PreviewToolHand = nullptr, *PreviewToolArrow = nullptr, *GotoPerson = nullptr, *GotoLocation = nullptr,
            *GotoSource = nullptr, *GotoTask = nullptr, *mark1 = nullptr, *mark2 = nullptr;
    QMenu *AdvPopupMenu1 = nullptr;
    TLayoutRep *hotlinkrep = nullptr; // compared only; the box may be gone after a rebuild
    bool hotlinkpushed = false, hotlinkxrefstart = false;
    TLayoutRep *menu_rep = nullptr;
    int menu_page = 0;
    double menu_x = 0, menu_y = 0;
    // The selection summary (SetFrameDialog, SetFontDialog).
    QString SelectionFontName;
    int SelectionFontSize = 0;
    TColor SelectionFontColor = clNone, SelectionBorderColor = clNone, SelectionFillColor = clNone,
           SelectionGradientColor = clNone, SelectionShadowColor = clNone;
    double SelectionLineWidth = 0;
    TOutputMenuState::TFillMode SelectionFillMode = TOutputMenuState::csmNone;
    int SelectionGradientAngle = 0;
    QString SelectionPicture;
    double SelectionShadowXmm = 0, SelectionShadowYmm = 0, SelectionShadowGaussMM = 0, SelectionShadowAlpha = 0;
    // Content presets of a block of the current section.
    void ContentPresetByName(const QString &name, const QString &preset);
    void ContentPresetIndi(TRenderContents *contents, const QString &preset, TRenderAlignment align);
    void ContentPresetMarriage(TGraphOutput *go, TRenderContents *contents, const QString &preset,
                               TRenderAlignment align);
    void ContentPresetHeader(TRenderContents *contents, const QString &preset, TRenderAlignment align);
    void ContentPresetFooter(TRenderContents *contents, const QString &preset, TRenderAlignment align);
    void ContentPresetSubheader(TGraphOutput *go, TRenderContents *contents, const QString &preset,
                                TRenderAlignment align);
    void ContentPresetBackground(TGraphOutput *go, TRenderContents *contents, const QString &preset,
                                 TRenderAlignment align);
    // The one-line text question of the title and footer presets; false for Cancel.
    std::function<bool(int textId, QString &text)> AskText;
    // Design dialogs and book commands.
    void EditGenerationLimitsExecute();
    void LayoutBookChaptersExecute();
    void JumpToSection(int sectionno);
    // Layout files and the chart dialogs; each acts on the output, or in a book on the
    // section of the current page.
    void SaveLayoutExecute();
    // The layout of the output, or of the current page's section, changed since it
    // was loaded or saved.
    bool LayoutChanged() const;
    void ManageLayoutsExecute();
    void EditDistancesExecute();
    void EditLinesExecute();
    // Layouts and template options of the output in view: in a book the section of the
    // current page (none in an empty book), else the output itself.
    TGraphOutput *LayoutSection() const;
    void LoadLayoutFromFile(const QString &LayoutName);
    void LoadLayoutFromResource(const QString &LayoutName);
    void EditGenerationHeadersExecute();
    void EditCreateFamilyFramesExecute();
    void EditSortHeadersExecute();
    // The box content editor: on a block (none: the first selected one), on a block of
    // the current section by name, and on the sort keys of the list in view.
    void ChangeContents(TRenderContents *contents = nullptr);
    void EditContentsByName(const QString &name);
    void EditSortAndGroupExecute();
    void AddBookmarkExecute();
    // The layout and option states of the output in view, for the ribbon.
    void LayoutMenuState(TOutputMenuState &s) const;
    void SetPageOrientation(int orient) override;
    int GetPageOrientation() const;
    void CheckPrintSettings();

    // In-place formatting of the selected styles (sel_frames, sel_fonts): each change
    // marks the layout modified and lays the output out again, unless noted.
    void SetFontName(const QString &AFontname);
    void SetFontSize(int AFontsize); // 0 or less changes nothing
    void SetFontColor(TColor AColor);
    // checked: the state of the window's toggling command after the click.
    void FontBoldExecute(bool checked);
    void FontItalicExecute(bool checked);
    void FontUnderlineExecute(bool checked);
    void FontUppercaseExecute(bool checked);
    void FontSmallcapsExecute(bool checked); // the selected fonts only, not their variants
    void FontNormalCaseExecute();            // likewise
    void FontSuperscriptExecute(bool checked);
    void FontSubscriptExecute(bool checked);
    void FontLeftJustifyExecute();
    void FontCenterJustifyExecute();
    void FontRightJustifyExecute();
    void FontLeftFloatExecute(); // items with an own frame only
    void FontRightFloatExecute();
    void FontLeftTabExecute();
    void FontRightTabExecute();
    // Aligns the lines of the selected items; no layout.
    void SetParagraphAlignment(TRenderAlignment ra);
    void SetFrameBorderColor(TColor AColor);
    void SetFrameBorderWidth(double AWidth);
    void SetFrameFillColor(TColor AColor);
    void SetFrameGradient(TColor AColor, double AAngle);
    void SetFrameStylePreset(const TFrameStylePreset &AFrameStylePreset);
    void SetFrameShadowColor(TColor AColor);
    void SetFrameShadowPreset(TColor AColor, double Xmm, double Ymm, double Gaussmm, double alpha);
    // Empty: the picture goes. A picture that cannot be read is reported and changes nothing.
    void SetFrameBackgroundImage(const QString &AFilename);
    // Paragraph values of the selected frames: -1 (indent -1000, page break pbbUnknown)
    // where they differ or nothing is selected. The setters do not lay out, except
    // SetIndent outside setup.
    void GetBorderState(int &b_top, int &b_bottom, int &b_left, int &b_right) const;
    void SetBorders(int b_top, int b_bottom, int b_left, int b_right);
    TPageBreakBefore GetPageBreakBefore() const;
    void SetPageBreakBefore(TPageBreakBefore pagebreakbefore);
    double GetIndent() const;
    void SetIndent(double AIndent);
    // The shadow dialog on the selection; tests answer it through RunShadowDialog.
    void FrameShadowDetailExecute();
    std::function<void(TGraphShadowForm &dialog)> RunShadowDialog;
    void ApplyBoxPreset(const TFrameStylePreset &preset) override { SetFrameStylePreset(preset); }
    // Conditional formats (GraphConditional.cpp). A branch style leaves the selection
    // wherever it stands in it. The kind of box in the frame selection picks the
    // condition vocabulary (the caller owns it) and the saved conditions; none for
    // no kind or several. A change of branches lays the output out again.
    enum TConditionKind { ckNone, ckPerson, ckFamily, ckPage, ckSubheader, ckEvent, ckSource, ckPlace, ckTask, ckToc };
    void DeselectStyle(TRenderFont *f);
    void DeselectStyle(TRenderFrame *f);
    TConditionKind SelectedConditionKind();
    TParserObjects *ConditionVocabulary(TConditionKind kind) const;
    static TStringObjectList *SavedConditions(TConditionKind kind);
    void ConditionalFormatChanged();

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
    // BMP, PNG or JPEG by the file's extension.
    bool SaveAsPicture(const QString &filename, double dpi);
    // The page shown as a metafile: a placeable WMF for ".wmf", else an EMF.
    bool SaveAsWMF(const QString &filename);
    // The XHTML page of the output.
    bool SaveAsHTML(const QString &filename);
    QByteArray HtmlDocument();
    // Asks the resolution of a picture of the page; 0 when the user cancels.
    double AskExportDpi(const QString &filename);
    // The export filter of this output: exactly the formats it writes.
    QString ExportFilter() const;
    // The output has an RTF and a plain-text form; it has an SVG picture.
    bool WritesText() const;
    bool WritesSVG() const;
    // The RTF document of the output.
    QByteArray RtfDocument();
    // The file name Save to Word / PDF write (ext "RTF" or "PDF").
    QString PersonalFileName(const QString &ext) const;

    // TOutputWindowView
    TOutputMenuState MenuState() const override;
    bool IdleStep() override { return IdleHandler(); }
    void CloseWindow() override;
    void SelectIndividual(TIndividual *indi) override { SelectIndi(indi); }
    void ApplyChanges() override;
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
    // Shows a file just written with the desktop's program, or says that none could.
    void openWritten(const QString &file);
    QString personalDir() const;
    bool writeGuarded(const QString &filename, const std::function<QByteArray()> &make);
    // Marks the layout modified and lays out again.
    void formatChanged();

    // TRecordWatcher
    void RecordEnding(const void *record) override;
    void TreeEnding() override;
    void markStale(bool startGone);

    std::unique_ptr<TGraphOutput> FOwned;
    QString FCaption;
    bool FClosed = false;
    bool FStale = false;
    bool FStartGone = false;
    bool FRefreshPosted = false;
    // A chart is being built or laid out with pending events running in between: the
    // output is not drawn, paged or built again meanwhile (a build asked for then
    // follows once this one is done).
    bool FBusy = false;
    bool FBuildPending = false;
    bool FHostActive = false; // a chart's progress host is installed
    void cancelChart();
    void runPendingBuild();
    int FLostSeen = 0;
};
