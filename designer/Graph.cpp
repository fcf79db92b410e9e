/*
 * Shows a genealogical chart, list or book in a window with a main preview, a page strip and a
 * status bar, and prints it or writes it to files. RunBuilder makes the output's boxes,
 * RunLayouter places them on paper, and RenderTree draws them for screen, printer and picture
 * files. These paths share the flags setup, printing, FBusy and FStale, by which a call that comes
 * at the wrong time is skipped, put off or turned into a rebuild. When tree records end, the
 * window is marked stale and later, from the event loop, builds again or closes.
 */
#include "designer/Graph.h"
#include "designer/GraphExport.h"

#include "controls/LanguageTexts.h"
#include "controls/QuorOfficeZoom.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/PrintDocument.h"
#include "controls/PrintLayout.h"
#include "controls/PrintPreview.h"
#include "controls/Printers.h"
#include "controls/ProgressForm.h"
#include "controls/ShellDialogs.h"
#include "model/GEDCOMclassesTree.h"
#include "model/GEDCOMclassesText.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "output/Canvas.h"
#include "output/AncPage.h"
#include "output/GraphBook.h"
#include "output/GraphReps.h"
#include "output/GraphTree.h"
#include "output/OutputEscape.h"
#include "output/OutputHost.h"
#include "output/OutputSteps.h"
#include "output/PictureCache.h"
#include "platform/FileHandle.h"
#include "platform/FileReplace.h"
#include "platform/ZoltEvents.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolButton>
#include <utility>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>

using namespace zolt;

namespace
{
// Texts of this window without an id of their own elsewhere.
constexpr int txtFieldsSelected = 30100;
constexpr int txtUnknownFileType = 30101;
constexpr int txtCannotWrite = 30102;
constexpr int txtPictureTooLarge = 30103;
constexpr int txtNoPrinter = 30104;
constexpr int txtPrintFailed = 30105;
constexpr int txtNoDesktopProgram = 30912;
constexpr int txtEnhancedMetafiles = 30110;
constexpr int txtWindowsMetafiles = 30111;
constexpr int txtWebPages = 30112;
constexpr int txtPngPictures = 30113;

int RoundPx(double v)
{
    // Infinite and undefined values become 0. The limit of half the int range leaves room to add
    // two results, as printing does with minx + pw: 1e12 gives 1073741823.
    if (!std::isfinite(v)) return 0;
    v = std::nearbyint(v);
    return v > INT_MAX / 2 ? INT_MAX / 2 : v < INT_MIN / 2 ? INT_MIN / 2 : int(v);
}

QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0); }

// A canvas to measure on while the window lays out; the previews draw through their own.
struct TMeasureCanvas {
    // The order of the three members matters: each is built on the one before it and they are
    // destroyed in reverse. One pixel is enough, since the canvas only measures text and draws
    // nothing that is kept.
    QImage image{1, 1, QImage::Format_ARGB32_Premultiplied};
    QPainter painter{&image};
    TPainterCanvas canvas{&painter, 96, 96};
};
TMeasureCanvas &measureCanvas()
{
    // Made at the first call and then shared by all callers, so no two of them may rely on state
    // they left in the painter.
    static TMeasureCanvas m;
    return m;
}

// While a window writes or prints, progress and messages of output generation reach it.
class TFormHost : public TOutputHost
{
public:
    // Being the output host lasts exactly as long as this object. The destructor sets the host to
    // null and does not bring back an earlier one, so two hosts must not overlap.
    explicit TFormHost(TGraphForm &form) : f(form) { SetOutputHost(this); }
    ~TFormHost() override { SetOutputHost(nullptr); }
    void ShowProgress(const QString &) override { f.ShowProgressForm(0, 100); }
    void UpdateProgress(int percent, const QString &label) override { f.UpdateProgressForm(percent, label); }
    void HideProgress() override { f.HideProgressForm(); }
    void MessageBox(const QString &caption, const QString &text) override
    {
        if (f.Message) f.Message(caption, text);
    }

private:
    TGraphForm &f;
};

// While a chart is built and laid out: a progress window with Cancel, shown once the work
// has taken a moment, and the pending events run between the slices of the work. The
// window is modal, so that user input reaches only it; before it shows, none is taken.
class TBuildHost : public TOutputHost
{
public:
    TBuildHost(TGraphForm &form, bool &active) : f(form), flag(active)
    {
        clock.start();
        SetOutputHost(this);
        // The flag is the window's FHostActive. RunLayouter reads it to see that the builder's
        // host is still there and makes none of its own.
        flag = true;
    }
    ~TBuildHost() override
    {
        flag = false;
        SetOutputHost(nullptr);
        delete progress;
    }
    void UpdateProgress(int percent, const QString &label) override
    {
        // The clock is looked at only when progress is reported, so quick work shows no window at
        // all. After a cancel, finished keeps a second window from opening.
        if (!progress && !finished && clock.elapsed() >= TGraphForm::ProgressAfterMs) {
            progress = new TProgressForm(&f, true);
            progress->setWindowModality(Qt::ApplicationModal);
            progress->ProgressBar->setRange(0, 100);
            progress->show();
        }
        if (!progress) return;
        progress->ProgressBar->setValue(percent);
        progress->LabelProgress->setText(label);
    }
    void ProcessPendingEvents() override
    {
        // Paint events and posted calls do run here in the middle of a build, which is why
        // drawing, idle work and new builds test FBusy. Clicks and keys wait in the queue until
        // the progress window can take them.
        QCoreApplication::processEvents(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    // The press is taken once (the pacer keeps it) and the window goes: the empty sheet
    // laid out after a cancel is not cancelled again.
    bool Cancelled() override
    {
        if (!progress || !progress->CancelPressed) return false;
        delete progress;
        finished = true;
        return true;
    }
    void MessageBox(const QString &caption, const QString &text) override
    {
        if (f.Message) f.Message(caption, text);
    }

private:
    TGraphForm &f;
    bool &flag;
    QElapsedTimer clock;
    // Becomes null by itself if the form, its parent, deletes the progress window first; the
    // delete in the destructor then does nothing.
    QPointer<TProgressForm> progress;
    bool finished = false;
};

int hexValue(QChar c)
{
    // A character that is no hex digit counts as 0; lower case is accepted, so 'b' gives 11.
    const int v = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
    return v < 0 ? 0 : v;
}
} // namespace

// ------------------------------------------------------------------ helpers

TMinMargins PrinterMinMargins()
{
    TMinMargins m;
    TPrinterService &p = Printers();
    TPrinterArea a;
    // Without a printer, or with one that cannot tell its printable area, the margins keep the
    // defaults of TMinMargins. Negative edges are raised to 0 below.
    if (p.PrinterIndex() < 0 || !p.PrintableArea(a)) return m;
    m.left = std::max(0.0, a.minLeft);
    m.top = std::max(0.0, a.minTop);
    m.right = std::max(0.0, a.minRight);
    m.bottom = std::max(0.0, a.minBottom);
    return m;
}

QList<int> PrintOrder(int first, int last, int copies, bool collate)
{
    QList<int> order;
    if (first > last || copies < 1) return order;
    // Pages 1 to 2 in two copies come as 1, 2, 1, 2 when collated and as 1, 1, 2, 2 when not. An
    // empty range or a copy count below 1 has already returned an empty list.
    if (collate && copies > 1) {
        for (int c = 0; c < copies; ++c)
            for (int p = first; p <= last; ++p) order.append(p);
    } else {
        for (int p = first; p <= last; ++p)
            for (int c = 0; c < copies; ++c) order.append(p);
    }
    return order;
}

QString SafeFileNamePart(const QString &caption, const QString &fallback)
{
    // Leaves out control characters and the characters Windows forbids in file names: "a:b?"
    // becomes "ab". The fallback is returned as it is, so a caller with a doubtful fallback has to
    // pass it through here first.
    QString s;
    for (QChar c : caption) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("\"*/:<>?\\|").contains(c)) continue;
        s.append(c);
    }
    s = s.trimmed();
    while (s.startsWith(u'.')) s.remove(0, 1);
    // Removing leading dots can uncover a space, hence the second trim: ". x" becomes " x" and
    // then "x".
    s = s.trimmed();
    return s.isEmpty() ? fallback : s;
}

int WriteAllSynced(FileHandle h, const QByteArray &bytes)
{
    // Returns 0 or a system error code. One call may write only part of the bytes, so the loop
    // goes on from where the last write ended; the sync comes last so that its error is reported
    // too.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = fileWrite(h, bytes.constData() + done, bytes.size() - done);
        // A short write that moves nothing is a full disk.
        if (n <= 0) return n < 0 ? lastFileError() : ENOSPC;
        done += n;
    }
    return fileSync(h);
}

// The bytes go to a sibling file first, which takes the place of the target only after writing,
// syncing and closing have succeeded. An error before that removes the sibling and is thrown with
// the system's text, for writeGuarded to show.
void WriteFileReplacing(const QString &fileName, const QByteArray &bytes)
{
    // Layouts and exports keep no backup: a device or FIFO chosen as the file gets
    // the data written into it.
    SiblingFile f = createSiblingFile(fileName, SpecialTarget::WriteInto);
    auto fail = [&](int err) {
        fileClose(f.handle);
        fileRemove(f.path);
        throw std::runtime_error(systemErrorText(err).toStdString());
    };
    if (int err = WriteAllSynced(f.handle, bytes)) fail(err);
    // Closing can still report a failed write, so it counts as an error. The code is fetched
    // before fileRemove, which could replace it with one of its own.
    if (!fileClose(f.handle)) {
        const int err = lastFileError();
        fileRemove(f.path);
        throw std::runtime_error(systemErrorText(err).toStdString());
    }
    if (const int err = replaceBySibling(f)) {
        fileRemove(f.path);
        throw std::runtime_error(systemErrorText(err).toStdString());
    }
}

QString SelectedFieldsText(int count)
{
    return count <= 0 ? QString() : GetText(txtFieldsSelected).arg(count);
}

// ------------------------------------------------------------------ window

TGraphForm::TGraphForm(QWidget *parent) : QWidget(parent)
{
    // Closing hides the window and does not delete it, so the object and its output outlive
    // closeEvent.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QuorPrintDocument1 = new TQuorPrintDocument(this);
    // A4 with margins of 10 mm holds only until the first RunLayouter, which puts in the paper and
    // margins of the layout.
    QuorPrintDocument1->SetWidth(210);
    QuorPrintDocument1->SetHeight(297);
    QuorPrintDocument1->SetPaperWidth(210);
    QuorPrintDocument1->SetPaperHeight(297);
    QuorPrintDocument1->SetPageOverlap(5.0);
    QuorPrintDocument1->SetLeftMargin(10);
    QuorPrintDocument1->SetTopMargin(10);
    QuorPrintDocument1->SetRightMargin(10);
    QuorPrintDocument1->SetBottomMargin(10);
    QuorPrintDocument1->OnRender = [this](QObject *sender, QPainter *canvas, int page, QPoint offset, double h,
                                          double v, double zoom) {
        DocumentRender(sender, canvas, page, offset, h, v, zoom);
    };
    QuorPrintDocument1->OnMarginChange = [this](QObject *) { MarginChange(); };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    LeftPanel = new QWidget(Splitter1);
    auto *leftLayout = new QVBoxLayout(LeftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    QuorPrintPreview2 = new TQuorPrintPreview(LeftPanel);
    QuorPrintPreview2->setObjectName(QStringLiteral("QuorPrintPreview2"));
    QuorPrintPreview2->SetDocument(QuorPrintDocument1);
    QuorPrintPreview2->SetShowBottomPageNumbers(true);
    QuorPrintPreview2->SetShowBottomPageNumberPrefix(GetText(5635) + u' ');
    QuorPrintPreview2->SetShowCurrentPageBorder(true);
    QuorPrintPreview2->SetTileVertical(true);
    QuorPrintPreview2->SetTrackGrab(false);
    QuorPrintPreview2->SetZoom(0.14);
    leftLayout->addWidget(QuorPrintPreview2);
    LeftPanel->setMinimumWidth(80);
    QuorPrintPreview1 = new TQuorPrintPreview(Splitter1);
    QuorPrintPreview1->setObjectName(QStringLiteral("QuorPrintPreview1"));
    QuorPrintPreview1->SetDocument(QuorPrintDocument1);
    QuorPrintPreview1->SetZoom(1.0);
    QuorPrintPreview1->SetShowFullPages(true);
    QuorPrintPreview1->SetShowMarginArrows(true);
    QuorPrintPreview1->SetTrackMargins(true);
    QuorPrintPreview1->SetShowShadow(true);
    QuorPrintPreview1->SetTileVertical(true);
    QuorPrintPreview1->SetTrackGrab(true);
    QuorPrintPreview1->SetGrabCursor1(QCursor(Qt::OpenHandCursor));
    QuorPrintPreview1->SetGrabCursor2(QCursor(Qt::ClosedHandCursor));
    Splitter1->addWidget(LeftPanel);
    Splitter1->addWidget(QuorPrintPreview1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({150, 650});
    outer->addWidget(Splitter1, 1);
    // PageCheck sets the current page of both previews. The comparison with curpage ends the round
    // if that fires this handler again, and passing the sender on keeps PageCheck from scrolling
    // the preview the user is scrolling.
    QuorPrintPreview1->OnPageChange = [this](QObject *s) {
        if (QuorPrintPreview1->CurrentPage() != curpage && QuorPrintPreview1->CurrentPage() > 0) {
            curpage = QuorPrintPreview1->CurrentPage();
            PageCheck(s);
        }
    };
    QuorPrintPreview2->OnPageChange = [this](QObject *s) {
        if (QuorPrintPreview2->CurrentPage() != curpage && QuorPrintPreview2->CurrentPage() > 0) {
            curpage = QuorPrintPreview2->CurrentPage();
            PageCheck(s);
        }
    };

    PageEditBox = new QWidget(this);
    auto *pe = new QHBoxLayout(PageEditBox);
    pe->setContentsMargins(4, 2, 4, 2);
    EditPage = new QLineEdit(PageEditBox);
    EditPage->setObjectName(QStringLiteral("EditPage"));
    EditPage->setMaximumWidth(80);
    EditPage->setToolTip(PlainToolTip(GetText(5975)));
    pe->addWidget(EditPage);
    pe->addStretch();
    PageEditBox->hide();
    connect(EditPage, &QLineEdit::editingFinished, this, &TGraphForm::EditPageDone);
    outer->addWidget(PageEditBox);

    StatusBar = new QWidget(this);
    StatusBar->setObjectName(QStringLiteral("AdvOfficeStatusBar1"));
    auto *sb = new QHBoxLayout(StatusBar);
    sb->setContentsMargins(2, 1, 2, 1);
    sb->setSpacing(2);
    // The index in this list is the panel number that setStatus, PageCheck and StatusPanelClick
    // use: 2 is the page counter, 5 the sheet size, 6 the selected fields, 7 the zoom and 9 the
    // fit button. Inserting a panel means changing those numbers as well.
    const char *const glyphs[] = {"|<", "<", "", ">", ">|", "", "", "100%", "", "[ ]", ""};
    for (int i = 0; i < 11; ++i) {
        auto *b = new QToolButton(StatusBar);
        b->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        b->setAutoRaise(true);
        b->setText(QLatin1String(glyphs[i]));
        StatusPanel[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { StatusPanelClick(i); });
        // The zoom slider takes the place of panel 8. Its button is made all the same and hidden,
        // so that the numbers of the panels after it hold.
        if (i == 8) {
            QuorOfficeZoom1 = new TQuorOfficeZoom(StatusBar);
            QuorOfficeZoom1->setObjectName(QStringLiteral("QuorOfficeZoom1"));
            QuorOfficeZoom1->UseDefaultGlyphs();
            QuorOfficeZoom1->setFixedSize(147, 18);
            QuorOfficeZoom1->OnPositionChanged = [this](TQuorOfficeZoom *z) { ZoomSliderChange(z->Position()); };
            sb->addWidget(QuorOfficeZoom1);
            b->hide();
            continue;
        }
        if (i == 2) b->setMinimumWidth(140);
        if (i == 5) b->setMinimumWidth(150);
        if (i == 6) {
            sb->addWidget(b, 1);
            continue;
        }
        sb->addWidget(b);
    }
    outer->addWidget(StatusBar);
    // From here on the main preview's events pass through eventFilter before the preview sees
    // them.
    QuorPrintPreview1->installEventFilter(this);
    CreateSelectionTools();
    CreateNavigationTools();
    resize(900, 700);
}

TGraphForm::~TGraphForm()
{
    // With keepoutput on, the output belongs to someone else by now: ownership is given up without
    // deleting it.
    if (keepoutput) (void)FOwned.release();
    // Freed without closing: never leave a dangling entry in the main window's list.
    if (MainWindow()) MainWindow()->OutputWindowFreed(this);
    if (PrintLayoutForm && PrintLayoutForm->GraphForm == this) PrintLayoutForm->GraphForm = nullptr;
}

void TGraphForm::SetGraphOutput(std::unique_ptr<TGraphOutput> output)
{
    // The move deletes the former output, so GraphOutput has to be set right after it and must not
    // be read in between.
    FOwned = std::move(output);
    GraphOutput = FOwned.get();
    if (GraphOutput) GraphOutput->hints = &graphhints;
    FStale = FStartGone = false;
    // Starts from the count the output already has, so that only records lost from now on make the
    // window stale.
    FLostSeen = GraphOutput ? GraphOutput->lostrecords : 0;
    // Outputs are made from the open tree.
    WatchTree(GraphOutput ? CurrentTree() : nullptr);
}

// ------------------------------------------------------------------ record lifetime

void TGraphForm::RecordEnding(const void *record)
{
    if (!GraphOutput) return;
    // When the start record is not concerned and the count of lost records has not moved, the
    // record was in no box of this output and the window stays as it is.
    const bool startGone = GraphOutput->ForgetRecord(record);
    if (startGone || GraphOutput->lostrecords != FLostSeen) markStale(startGone);
}

void TGraphForm::TreeEnding()
{
    markStale(true);
}

void TGraphForm::markStale(bool startGone)
{
    FStale = true;
    // Once the start is gone it stays gone: later endings cannot clear the flag, only a new output
    // can.
    FStartGone = FStartGone || startGone;
    if (GraphOutput) FLostSeen = GraphOutput->lostrecords;
    // The boxes point at what is going: forget the box under the mouse and the menu's.
    mouse_rep = nullptr;
    mouse_content = nullptr;
    menu_rep = nullptr;
    hotlinkrep = nullptr;
    // One rebuild is enough however many records end before the event loop runs again: fifty
    // deleted persons post a single call.
    if (FRefreshPosted) return;
    FRefreshPosted = true;
    // Never build inside the freeing: the tree is half changed until the caller is done.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The call is bound to this window and is dropped if the window is destroyed first.
            // The flag goes off before Refresh, so that records ending from here on can post a new
            // one.
            FRefreshPosted = false;
            Refresh();
        },
        Qt::QueuedConnection);
}

void TGraphForm::Refresh()
{
    // Printing, saving and laying out call this directly as well. Whoever comes first does the
    // work, and the posted call then finds nothing stale and returns.
    if (!FStale) return;
    FStale = false;
    if (FStartGone) {
        CloseWindow();
        return;
    }
    RunBuilder(true);
}

void TGraphForm::ApplyChanges()
{
    // Both ways lead to a full rebuild, but Refresh closes the window instead when the start
    // record is gone.
    if (FStale) Refresh();
    else RunBuilder(true);
}

QWidget *TGraphForm::Widget() { return this; }

void TGraphForm::message(const QString &text)
{
    // A Message function, when set, takes the text in place of a box that waits for the user.
    if (Message) Message(QStringLiteral("Zolt!"), text);
    else PlainMessageBox(this, QMessageBox::Warning, QStringLiteral("Zolt!"), text);
}

void TGraphForm::setStatus(int panel, const QString &text)
{
    if (StatusPanel[panel]) StatusPanel[panel]->setText(text);
}

// ------------------------------------------------------------------ build and layout

void TGraphForm::Build()
{
    setup = true;
    RunBuilder(true);
    if (GraphOutput) {
        const QString c = StripCallNameMarks(GraphOutput->caption(1));
        if (PlainWindowTitle(c) != windowTitle()) setWindowTitle(PlainWindowTitle(c));
    }
    // A new output starts at its first page. With null as the initiator PageCheck may scroll both
    // previews there.
    curpage = 1;
    PageCheck(nullptr);
}

void TGraphForm::SetContentCaptions(TGraphOutput *goutput)
{
    if (!goutput) return;
    // A book itself gets no captions: its sections do, one by one, and a book inside a book is
    // handled by the same call.
    if (auto *book = dynamic_cast<TGraphBookBase *>(goutput)) {
        for (int i = 0; i < book->SectionCount(); ++i) SetContentCaptions(book->Section(i));
        return;
    }
    TRenderSettings *rs = goutput->rendersettings.get();
    if (!rs) return;
    // Contents the layout does not have are passed over, so the calls below need no test of their
    // own.
    auto set = [](const std::unique_ptr<TRenderContents> &c, const QString &caption, TCaptionOrientation o) {
        if (!c) return;
        c->caption = caption;
        c->captionorientation = o;
    };
    const TGraphType gt = goutput->graphtype;
    // The second contents mean something different in each kind of output, so their caption is
    // chosen by type; kinds without a case show the first caption with "(2)".
    QString second;
    switch (gt) {
    case gtCousins: second = GetText(5644); break;
    case gtAncestorsPage:
    case gtAncestorsFan: second = GetText(5686); break;
    case gtAncestorsList:
    case gtAhnentafel:
    case gtRegister:
    case gtFamilyGroupSheets:
    case gtIndividualGroupList:
    case gtFamilyGrouplist: second = GetText(5030); break;
    case gtDescendantsOutline: second = GetText(5023); break;
    case gtIndiPages: second = GetText(5023) + u'+' + GetText(5030); break;
    default: second = GetText(5684) + QStringLiteral(" (2)");
    }
    // The range test relies on the order of TGraphType: a type inserted between gtAncestors and
    // gtFullFamily counts as a chart and gets its captions on top.
    const bool tree = (gt >= gtAncestors && gt <= gtFullFamily) || gt == gtAncestorsPage || gt == gtAncestorsFan;
    const TCaptionOrientation o = tree ? coTop : coRight;
    set(rs->IndiContents, GetText(5684), o);
    set(rs->IndiContents2, second, o);
    set(rs->MarriageContents, GetText(5685), o);
    set(rs->EventContents, QString(), coRight);
    set(rs->HeaderContents, GetText(5681), coTop);
    set(rs->FooterContents, GetText(5683), coTop);
    set(rs->SubHeaderContents, GetText(5682), coRight);
    set(rs->SubHeaderContents2, GetText(5682) + QStringLiteral(" 2"), coRight);
    set(rs->SubHeaderContents3, GetText(5682) + QStringLiteral(" 3"), coRight);
    set(rs->SubHeaderContents4, GetText(5682) + QStringLiteral(" 4"), coRight);
    set(rs->SourceContents, GetText(5151), coRight);
    set(rs->LocationContents, GetText(5101), coRight);
    set(rs->TaskContents, GetText(5351), coRight);
    set(rs->BackgroundContents, GetText(5680), coRight);
    set(rs->TOCcontents, GetText(5687), coRight);
    set(rs->UserDefinedContents, GetText(5688), coRight);
}

void TGraphForm::RunBuilder(bool clearlog)
{
    // A chart's build lets events run, and one of them may ask for a build again. The wish is only
    // noted here, and runPendingBuild carries it out when the present build is through.
    if (FBusy) {
        FBuildPending = true;
        return;
    }
    if (clearlog) Log.clear();
    log(QStringLiteral("RunBuilder"));
    if (!GraphOutput) return;
    // Nothing can be built without the start record. Refresh closes the window if it is still
    // marked stale and otherwise does nothing.
    if (FStartGone) return Refresh();
    FStale = false;
    // While the preview tracks the mouse the wait cursor is left out, so the cursor does not
    // change in the middle of a drag. The same condition decides about restoring it, which keeps
    // the override calls in pairs.
    const bool cursor = !QuorPrintPreview1->IsTracking();
    if (cursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    SetContentCaptions(GraphOutput);
    QElapsedTimer total, step;
    total.start();
    step.start();
    // The old boxes have to go before Build, which fills the emptied output anew.
    GraphOutput->Throw();
    log(QStringLiteral("RunBuilder-Throw. Time=") + seconds(step.restart()) + u's');
    auto *tree = dynamic_cast<TGraphTree *>(GraphOutput);
    BuildCancelled = false;
    {
        // A chart builds in slices with its progress window; other outputs at once.
        std::unique_ptr<TBuildHost> host;
        if (tree) {
            // The host lives until the end of this block, beyond the RunLayouter call. Build and
            // layout therefore share one progress window and one Cancel, and RunLayouter changes
            // only the label.
            host = std::make_unique<TBuildHost>(*this, FHostActive);
            tree->pacer.Reset();
            tree->pacer.Start(GetText(12061));
        }
        FBusy = true;
        GraphOutput->Build();
        // Must be off again before RunLayouter, which would otherwise take itself for a nested
        // call, note a pending build and return.
        FBusy = false;
        log(QStringLiteral("RunBuilder-Build. Time=") + seconds(step.restart()) + u's');
        if (tree && tree->pacer.Cancelled()) {
            cancelChart();
            if (cursor) QApplication::restoreOverrideCursor();
            // Even after a cancel the layout runs: on the emptied output it gives the sheet the
            // window is to show.
            RunLayouter(double(total.elapsed()) / 1000.0);
            setup = false;
            return;
        }
        log(QStringLiteral("RunBuilder done. Time=") + seconds(total.elapsed()) + u's');
        log(QStringLiteral("RunBuilder created ") + QString::number(LiveRepCount()) + QStringLiteral(" render proxies"));
        if (cursor) QApplication::restoreOverrideCursor();
        RunLayouter(double(total.elapsed()) / 1000.0);
    }
    setup = false;
    runPendingBuild();
}

void TGraphForm::cancelChart()
{
    // What was made so far is no chart: the window shows an empty sheet until the user
    // builds again (with lower generation limits, say).
    GraphOutput->Throw();
    BuildCancelled = true;
    // The pacer remembers a cancel until it is reset. Under the builder's host RunLayouter does
    // not reset it, so the layout of the empty sheet would count as cancelled too.
    if (auto *tree = dynamic_cast<TGraphTree *>(GraphOutput)) tree->pacer.Reset();
    log(QStringLiteral("RunBuilder cancelled"));
}

void TGraphForm::runPendingBuild()
{
    // Any number of requests made during a build end in one more build. It is posted and not
    // called, so the present RunBuilder returns first.
    if (!FBuildPending) return;
    FBuildPending = false;
    QMetaObject::invokeMethod(this, [this] { RunBuilder(true); }, Qt::QueuedConnection);
}

void TGraphForm::CheckPrintSettings()
{
    // Needs an output with render settings; RunLayouter has tested both before it calls.
    TRenderSettings &rs = *GraphOutput->rendersettings;
    rs.PaperWidth = 210;
    rs.PaperHeight = 297;
    TPrinterService &p = Printers();
    TPrinterArea a;
    // The printer's paper replaces A4 only when its size is usable. Margins are then raised to
    // what the printer can reach: 3 mm becomes 4.2 mm if the printer needs that much.
    if (p.PrinterIndex() >= 0 && p.PrintableArea(a) && a.paperWidth > 1 && a.paperHeight > 1) {
        rs.PaperWidth = a.paperWidth;
        rs.PaperHeight = a.paperHeight;
        rs.LeftMargin = std::max(rs.LeftMargin, a.minLeft);
        rs.RightMargin = std::max(rs.RightMargin, a.minRight);
        rs.TopMargin = std::max(rs.TopMargin, a.minTop);
        rs.BottomMargin = std::max(rs.BottomMargin, a.minBottom);
    }
    // Margins that leave no paper to print on would make the builders page forever:
    // keep at least 1 mm, as the print document does.
    auto clampPair = [](double &a, double &b, double paper) {
        // The first margin takes what it wants and the second gets the rest: on 210 mm paper 150
        // and 100 become 150 and 59, which leaves 1 mm. Values that are not finite count as 0.
        a = std::clamp(std::isfinite(a) ? a : 0.0, 0.0, std::max(0.0, paper - 1));
        b = std::clamp(std::isfinite(b) ? b : 0.0, 0.0, std::max(0.0, paper - a - 1));
    };
    clampPair(rs.LeftMargin, rs.RightMargin, rs.PaperWidth);
    clampPair(rs.TopMargin, rs.BottomMargin, rs.PaperHeight);
    // What remains between the margins: 210 mm with 10 mm on each side leaves 190.
    rs.PrintWidth = rs.PaperWidth - rs.LeftMargin - rs.RightMargin;
    rs.PrintHeight = rs.PaperHeight - rs.TopMargin - rs.BottomMargin;
}

void TGraphForm::RunLayouter(double tbuild)
{
    Q_UNUSED(tbuild);
    if (FBusy) {
        FBuildPending = true;
        return;
    }
    log(QStringLiteral("RunLayouter"));
    if (!GraphOutput || !GraphOutput->rendersettings) return;
    // Laying out reads every box: build first when boxes lost their records.
    if (FStale) return Refresh();
    const bool tracking = QuorPrintPreview1->IsTracking();
    if (!tracking) QApplication::setOverrideCursor(Qt::WaitCursor);
    // Setting margins on the document below fires MarginChange, which would start a layout inside
    // this one; with setup on it returns at once.
    setup = true;
    TRenderSettings &rs = *GraphOutput->rendersettings;
    TQuorPrintDocument &doc = *QuorPrintDocument1;
    QElapsedTimer all;
    all.start();
    int pass = 0;
    // One pass is the normal case. A chart with automatic orientation runs again when turning the
    // paper saves sheets.
    for (;;) {
        QElapsedTimer step;
        step.start();
        // Asked for in each pass, because the edges a printer cannot reach may differ once the
        // paper is turned.
        if (rs.AutoMinMargins) {
            const TMinMargins m = PrinterMinMargins();
            rs.LeftMargin = m.left;
            rs.RightMargin = m.right;
            rs.TopMargin = m.top;
            rs.BottomMargin = m.bottom;
        }
        CheckPrintSettings();
        doc.SetPaperWidth(rs.PaperWidth);
        doc.SetPaperHeight(rs.PaperHeight);
        doc.SetTopMargin(rs.TopMargin);
        doc.SetLeftMargin(rs.LeftMargin);
        doc.SetBottomMargin(rs.BottomMargin);
        doc.SetRightMargin(rs.RightMargin);
        doc.SetPageOverlap(rs.Overlap);
        QuorPrintPreview2->SetZoom(QuorPrintPreview2->ZoomFactorPageWidthFit(1) * 0.95);
        GraphOutput->ThrowDisplayLists();
        GraphOutput->starttime = 0;
        GraphOutput->hints = &graphhints;
        log(QStringLiteral("RunLayouter-Setup. Time=") + seconds(step.restart()) + u's');
        TMeasureCanvas &m = measureCanvas();
        {
            // A chart lays out in slices with its progress window (the builder's, when
            // it comes from there).
            auto *tree = dynamic_cast<TGraphTree *>(GraphOutput);
            std::unique_ptr<TBuildHost> host;
            if (tree) {
                if (!FHostActive) {
                    // A layout that runs by itself, after a margin was dragged for instance,
                    // brings its own host. It ends with this block, before a further pass can make
                    // another.
                    host = std::make_unique<TBuildHost>(*this, FHostActive);
                    tree->pacer.Reset();
                    tree->pacer.Start(GetText(12062));
                } else {
                    tree->pacer.SetLabel(GetText(12062));
                }
            }
            FBusy = true;
            LayoutOutput(*GraphOutput, &m.canvas, 96, 96);
            // Only the pages up to the one shown are made here. IdleHandler adds the rest one at a
            // time, and PrepareAllPages makes them in one go when printing or saving needs them.
            if (GraphOutput->preparedpages < curpage && !(tree && tree->pacer.Cancelled()))
                GraphOutput->PreparePage(curpage);
            FBusy = false;
            if (tree && tree->pacer.Cancelled()) {
                cancelChart();
                // The output was emptied by the cancel; laying it out again makes the sizes and
                // page numbers read below those of the empty sheet.
                LayoutOutput(*GraphOutput, &m.canvas, 96, 96);
            }
        }
        logPhases(step.elapsed());
        doc.SetNumPages(GraphOutput->preparedpages);
        // The page strip is of no use for a single page; while the count is still unknown (-1) it
        // stays. During a margin drag it is left alone, since showing or hiding it would move the
        // preview under the mouse.
        if (!QuorPrintPreview1->IsMarginTracking()) LeftPanel->setVisible(GraphOutput->numpages != 1);
        doc.SetWidth(GraphOutput->width);
        doc.SetHeight(GraphOutput->height);
        if (!IsTreeGraph() || !rs.AutoOrientation || tracking || BuildCancelled) break;
        // The document's paper is turned only to count sheets and then put back. If 3 x 2 = 6
        // sheets upright compare with 2 x 2 = 4 turned, the paper is turned; with equal counts it
        // stays.
        const int first = doc.PagesWide() * doc.PagesHigh();
        doc.SetPaperWidth(rs.PaperHeight);
        doc.SetPaperHeight(rs.PaperWidth);
        const int second = doc.PagesWide() * doc.PagesHigh();
        doc.SetPaperWidth(rs.PaperWidth);
        doc.SetPaperHeight(rs.PaperHeight);
        if (second >= first) break;
        // At most two turns, so three passes: new margins could make either orientation look
        // better in turn without end. Without a printer CheckPrintSettings sets A4 upright again
        // each time, so turning would change nothing.
        if (pass > 1 || Printers().PrinterIndex() < 0) break;
        // The turn goes into the printer settings, from which CheckPrintSettings reads the new
        // paper size in the next pass.
        SetPageOrientation(GetPageOrientation() == 2 ? 1 : 2);
        ++pass;
    }
    setup = false;
    QElapsedTimer closing;
    closing.start();
    PageCheck(nullptr);
    QuorPrintPreview2->SetZoom(QuorPrintPreview2->ZoomFactorPageWidthFit(1) * 0.95);
    QuorPrintPreview1->update();
    QuorPrintPreview2->update();
    setStatus(5, QStringLiteral("%1 x %2 mm").arg(RoundPx(doc.Width())).arg(RoundPx(doc.Height())));
    log(QStringLiteral("RunLayouter-Final. Time=") + seconds(closing.elapsed()) + u's');
    log(QStringLiteral("RunLayouter done. Time=") + seconds(all.elapsed()) + u's');
    if (!tracking) QApplication::restoreOverrideCursor();
}

// The phase times the output kept while it prepared the pages; balancing only for charts
// that balance.
void TGraphForm::logPhases(qint64 totalMs)
{
    const TGraphOutput &o = *GraphOutput;
    // The output keeps its times as parts of a day: 0.0001 is 8.64 seconds.
    auto secs = [](zolt::TDateTime days) { return QString::number(days * 24 * 60 * 60) + u's'; };
    log(QStringLiteral("RunLayouter-PreparePage (up to ") + QString::number(curpage) + u')');
    log(QStringLiteral("RunLayouter-PreparePage-Layout: ") + secs(o.time_layouter));
    if (const auto *t = dynamic_cast<const TGraphTree *>(&o)) {
        log(QStringLiteral("RunLayouter-PreparePage-Balance: ") + secs(o.time_balancer));
        log(QStringLiteral("RunLayouter-PreparePage-Balance-Runs: ") + QString::number(t->balancingCount));
        log(QStringLiteral("RunLayouter-PreparePage-Balance-Fam: ") + secs(o.time_famsum));
        log(QStringLiteral("RunLayouter-PreparePage-Balance-Indi: ") + secs(o.time_indisum));
    }
    log(QStringLiteral("RunLayouter-PreparePage-Router: ") + secs(o.time_router));
    log(QStringLiteral("RunLayouter-PreparePage Total: ") + seconds(totalMs) + u's');
}

// Decided by size and not by type: a sheet that differs from the paper is a tree, one of exactly
// the paper's size is treated as pages. The answer means something only after a layout has set
// width and height.
bool TGraphForm::IsTreeGraph() const
{
    if (!GraphOutput || !GraphOutput->rendersettings) return false;
    const TRenderSettings &rs = *GraphOutput->rendersettings;
    return GraphOutput->width != rs.PaperWidth || GraphOutput->height != rs.PaperHeight;
}

double TGraphForm::PageStartX(int pageno) const
{
    if (!IsTreeGraph()) return GraphOutput && GraphOutput->rendersettings ? GraphOutput->rendersettings->LeftMargin : 0;
    // Sheets are numbered from 1, row by row. With three across, sheet 5 lies in column (5 - 1) %
    // 3 = 1 and row (5 - 1) / 3 = 1, both counted from 0. The lower limit of 1 prevents a division
    // by zero.
    const int pw = std::max(1, QuorPrintDocument1->PagesWide());
    return QuorPrintDocument1->TileStartX((pageno - 1) % pw);
}

double TGraphForm::PageStartY(int pageno) const
{
    if (!IsTreeGraph()) return GraphOutput && GraphOutput->rendersettings ? GraphOutput->rendersettings->TopMargin : 0;
    const int pw = std::max(1, QuorPrintDocument1->PagesWide());
    return QuorPrintDocument1->TileStartY((pageno - 1) / pw);
}

// For a tree this counts the sheets of paper, otherwise the pages of the output. A list still
// being prepared gives -1, which callers must take as unknown and not as empty.
int TGraphForm::PageTotal() const
{
    if (!GraphOutput) return 0;
    if (IsTreeGraph()) return QuorPrintDocument1->PagesWide() * QuorPrintDocument1->PagesHigh();
    return GraphOutput->numpages;
}

namespace
{
// The page counter counts the document's pages, as printing a list and saving
// any output as PDF make them: a tree sheet is one page, and when it is printed
// on several sheets of paper the counter adds which of them is shown.
QString pageCounterText(int curpage, int outputPages, bool tree, int sheets)
{
    // A tree on 6 sheets with the third one shown counts as page 1 of 1, with 3 and 6 in the added
    // text. A list that is not finished shows "?" as its total.
    const int pages = tree ? 1 : outputPages;
    QString text = GetText(5635) + u' ' + QString::number(tree ? 1 : curpage) + u' ' + GetText(8200) + u' ' +
                   (pages >= 0 ? QString::number(pages) : QStringLiteral("?"));
    if (tree && sheets > 1)
        text += GetText(36600)
                    .replace(QStringLiteral("%1"), QString::number(std::clamp(curpage, 1, sheets)))
                    .replace(QStringLiteral("%2"), QString::number(sheets));
    return text;
}
} // namespace

void TGraphForm::PageCheck(QObject *AInitiator)
{
    if (!GraphOutput) return;
    const bool tree = IsTreeGraph();
    const int count = PageTotal();
    // A page beyond the end falls back to the last one, and an empty output still shows page 1.
    // With the total unknown the wished page stands.
    if (count >= 0 && count < curpage) curpage = count;
    curpage = std::max(curpage, 1);
    QString c = StripCallNameMarks(GraphOutput->caption(curpage));
    // An output with no layout name of its own (a book) shows no empty brackets.
    if (!GraphOutput->LayoutName.isEmpty() || GraphOutput->LayoutModified)
        c += QStringLiteral(" (") + GraphOutput->LayoutName +
             (GraphOutput->LayoutModified ? QStringLiteral("*") : QString()) + u')';
    if (PlainWindowTitle(c) != windowTitle()) setWindowTitle(PlainWindowTitle(c));
    const bool known = count >= 0;
    StatusPanel[0]->setVisible(!tree);
    StatusPanel[1]->setVisible(!tree);
    StatusPanel[3]->setVisible(!tree);
    StatusPanel[4]->setVisible(!tree);
    StatusPanel[0]->setEnabled(curpage > 1);
    StatusPanel[1]->setEnabled(curpage > 1);
    // As long as the total is unknown there may be a further page, so forward and last stay
    // enabled.
    StatusPanel[3]->setEnabled(curpage < count || !known);
    StatusPanel[4]->setEnabled(curpage < count || !known);
    setStatus(2, pageCounterText(curpage, GraphOutput->numpages, tree, count));
    StatusPanel[2]->setEnabled(!tree && count != 1);
    EditPage->setVisible(!tree);
    EditPage->setText(QString::number(curpage));
    QuorPrintDocument1->SetNumPages(GraphOutput->preparedpages);
    QuorPrintPreview2->SetCurrentPage(curpage);
    // The preview the change came from is not scrolled, or it would jump under the user's hand.
    // The main preview also stays where it is when part of the page can already be seen.
    if (AInitiator != QuorPrintPreview2) QuorPrintPreview2->ScrollToViewFullPage(curpage);
    QuorPrintPreview1->SetCurrentPage(curpage);
    if (AInitiator != QuorPrintPreview1 && !QuorPrintPreview1->PartialPageVisible(curpage))
        QuorPrintPreview1->ScrollToViewFullPage(curpage);
    if (MainWindow() && MainWindow()->OutputWindows().contains(this)) MainWindow()->EnableMenus(false);
}

bool TGraphForm::IdleHandler()
{
    // True means there is nothing to do now, false that the next idle moment should call again.
    // One page is made per call, so the window keeps answering while a long list grows. numpages
    // stays -1 until the last page is made.
    if (!GraphOutput || FStale || GraphOutput->numpages != -1 || setup || printing || FBusy) return true;
    GraphOutput->destcanvas = &measureCanvas().canvas;
    GraphOutput->PreparePage(GraphOutput->preparedpages + 1);
    QuorPrintDocument1->SetNumPages(GraphOutput->preparedpages);
    const QString page = GetText(5635) + u' ' + QString::number(curpage) + u' ' + GetText(8200) + u' ';
    setStatus(2, page + QString::number(GraphOutput->preparedpages) + QStringLiteral(" ..."));
    if (GraphOutput->numpages != -1) {
        setStatus(2, page + QString::number(GraphOutput->numpages));
        LeftPanel->setVisible(GraphOutput->numpages != 1);
        QuorPrintPreview1->update();
        QuorPrintPreview2->update();
        // The print dialog opened before the end was known gets its highest page now.
        if (PrintLayoutForm && PrintLayoutForm->GraphForm == this) PrintLayoutForm->SetMaxPage();
        PageCheck(nullptr);
    }
    return GraphOutput->numpages != -1;
}

void TGraphForm::RenderTree(TCanvas *canvas, int render_page, int render_minx, int render_miny, int render_maxx,
                            int render_maxy, int offx, int offy, double horzdpmm, double vertdpmm, double zoom,
                            bool showselection, bool hideshadows)
{
    // Written as "not above 0" so that undefined numbers are refused too, before they are divided
    // by below.
    if (!GraphOutput || FStale || FBusy || !(horzdpmm > 0) || !(vertdpmm > 0) || !(zoom > 0)) return;
    TGraphOutput &o = *GraphOutput;
    o.destcanvas = canvas;
    o.destHorzDpmm = horzdpmm;
    o.destVertDpmm = vertdpmm;
    // The limits come in pixels at the given zoom and become mm, with 5 mm added on each side: 960
    // pixels at 96 dpi and zoom 2 are 127 mm, so maxx is 132.
    o.minx = render_minx / zoom / horzdpmm - 5;
    o.maxx = render_maxx / zoom / horzdpmm + 5;
    o.miny = render_miny / zoom / vertdpmm - 5;
    o.maxy = render_maxy / zoom / vertdpmm + 5;
    o.offx = offx;
    o.offy = offy;
    if (IsTreeGraph()) {
        // A tree is a single page to the output. Which sheet of it appears is decided by the
        // limits and the offset alone.
        o.destpage = 1;
    } else {
        o.destpage = render_page;
        if (o.preparedpages < render_page) o.PreparePage(render_page);
    }
    o.Render(zoom, showselection, hideshadows);
}

void TGraphForm::DocumentRender(QObject *sender, QPainter *painter, int render_page, QPoint offset, double horzdpmm,
                                double vertdpmm, double zoom)
{
    // All drawing sets the target fields of the one output, so a paint event must not come between
    // while it is printed, built or laid out.
    if (printing || setup || FBusy || !GraphOutput) return;
    // A sender that is no widget has no visible size and gets no practical limit; half the int
    // range keeps the subtraction of the offset from overflowing.
    int w = INT_MAX / 2, h = INT_MAX / 2;
    if (auto *wd = qobject_cast<QWidget *>(sender)) {
        w = wd->width();
        h = wd->height();
    }
    TPainterCanvas canvas(painter, horzdpmm * 25.4, vertdpmm * 25.4);
    // The offset is where the page starts in the widget. Scrolled by 300 pixels it is -300, and a
    // widget 800 wide then asks for 300 to 1100. Selection marks appear in the main preview only,
    // and the hand tool turns them and the shadows off.
    RenderTree(&canvas, render_page, -offset.x(), -offset.y(), w - offset.x(), h - offset.y(), offset.x(), offset.y(),
               horzdpmm, vertdpmm, zoom, sender == QuorPrintPreview1 && !HandMode, HandMode);
    if (HandMode && sender == QuorPrintPreview1)
        RenderButtons(&canvas, render_page, GraphOutput, offset, horzdpmm, vertdpmm, zoom, 0, 0, w, h);
    setStatus(6, SelectedFieldsText(int(sel_fonts.size())));
}

void TGraphForm::PrepareAllPages()
{
    // Boxes without their records cannot be laid out, so a stale output is built first. That may
    // close the window, hence the test after it.
    Refresh();
    if (!GraphOutput || FStale || GraphOutput->numpages != -1) return;
    GraphOutput->destcanvas = &measureCanvas().canvas;
    zolt::PrepareAllPages(*GraphOutput);
    QuorPrintDocument1->SetNumPages(GraphOutput->preparedpages);
    QuorPrintPreview1->update();
    QuorPrintPreview2->update();
}

void TGraphForm::PrepareAllDisplayLists()
{
    PrepareAllPages();
    if (!GraphOutput) return;
    QImage scratch(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&scratch);
    TPainterCanvas canvas(&p, 96, 96);
    // The limits passed below are so wide that no box is left out, and the scratch picture is
    // dropped. RenderTree does not test printing, so this also works inside a print job, where
    // DocumentRender would return.
    const int pages = IsTreeGraph() ? 1 : std::max(1, GraphOutput->numpages);
    for (int i = 1; i <= pages; ++i)
        RenderTree(&canvas, i, INT_MIN / 4, INT_MIN / 4, INT_MAX / 4, INT_MAX / 4, 0, 0, 96 / 25.4, 96 / 25.4, 1,
                   false, false);
}

void TGraphForm::SelectIndi(TIndividual *newindi)
{
    if (!GraphOutput || GraphOutput->selectedindi == newindi) return;
    GraphOutput->SelectIndi(newindi);
    QuorPrintPreview1->update();
}

// 1 is upright, 2 is landscape. The choice lives in the printer settings and not in the layout;
// without settings this does nothing and GetPageOrientation answers 1.
void TGraphForm::SetPageOrientation(int orient)
{
    TPrinterService &p = Printers();
    if (p.HasSettings()) p.SetOrientation(orient);
}

int TGraphForm::GetPageOrientation() const
{
    TPrinterService &p = Printers();
    return p.HasSettings() ? p.Orientation() : 1;
}

// ------------------------------------------------------------------ progress

void TGraphForm::ShowProgressForm(int min, int max)
{
    // A window already open is kept with its range, so a second call from inside an export does no
    // harm to the first.
    if (CurrentProgressForm) return;
    CurrentProgressForm = new TProgressForm(this);
    CurrentProgressForm->ProgressBar->setRange(min, max);
    CurrentProgressForm->ProgressBar->setValue(min);
    CurrentProgressForm->show();
}

void TGraphForm::UpdateProgressForm(int pos, const QString &labeltext)
{
    if (!CurrentProgressForm) return;
    CurrentProgressForm->ProgressBar->setValue(pos);
    CurrentProgressForm->LabelProgress->setText(labeltext);
    // The work does not return to the event loop, so the bar has to be painted at once to be seen
    // moving.
    CurrentProgressForm->repaint();
}

void TGraphForm::HideProgressForm()
{
    // The pointer is cleared first, so whatever runs during the delete finds no progress window.
    // Calling this without one is allowed.
    TProgressForm *f = CurrentProgressForm;
    CurrentProgressForm = nullptr;
    delete f;
}

// ------------------------------------------------------------------ commands

void TGraphForm::setZoom(double zoom)
{
    QuorPrintPreview1->SetZoom(zoom);
    // The slider follows without setting the zoom to its whole percent.
    const auto changed = std::exchange(QuorOfficeZoom1->OnPositionChanged, nullptr);
    QuorOfficeZoom1->SetPosition(RoundPx(zoom * 100));
    QuorOfficeZoom1->OnPositionChanged = changed;
    setStatus(7, QString::number(RoundPx(zoom * 100)) + u'%');
}

double TGraphForm::PreviewZoom() const { return QuorPrintPreview1->Zoom(); }
void TGraphForm::SetPreviewZoom(double zoom) { QuorPrintPreview1->SetZoom(zoom); }

// Two steps double the zoom, since 1.414 x 1.414 is about 2; the ends are 0.01 and 10.
void TGraphForm::PreviewZoomIn() { setZoom(std::min(QuorPrintPreview1->Zoom() * 1.414, 10.0)); }
void TGraphForm::PreviewZoomOut() { setZoom(std::max(QuorPrintPreview1->Zoom() / 1.414, 0.01)); }
void TGraphForm::PreviewZoomFit() { setZoom(QuorPrintPreview1->ZoomFactorPageFit(1, 1)); }

void TGraphForm::ZoomSliderChange(int position)
{
    position = std::clamp(position, 10, 500);
    setStatus(7, QString::number(position) + u'%');
    QuorPrintPreview1->SetZoom(position / 100.0);
}

void TGraphForm::PreviewShowBorders()
{
    showborders = !showborders;
    QuorPrintPreview1->SetShowMargins(showborders);
    QuorPrintPreview1->SetShowBackgroundPageNumbers(showborders);
    if (MainWindow() && MainWindow()->OutputWindows().contains(this)) MainWindow()->EnableMenus(false);
}

void TGraphForm::PreviewBordersMinimize()
{
    if (!GraphOutput) return;
    GraphOutput->rendersettings->AutoMinMargins = true;
    ApplyChanges();
}

void TGraphForm::PreviewPageFirst()
{
    curpage = 1;
    // The page box as initiator is neither of the previews, so both of them may scroll to the new
    // page.
    PageCheck(EditPage);
}

void TGraphForm::PreviewPagePrev()
{
    if (curpage < 2) return;
    --curpage;
    PageCheck(EditPage);
}

void TGraphForm::PreviewPageNext()
{
    if (!GraphOutput) return;
    const int count = PageTotal();
    // A negative count means that pages are still being made, so going on is allowed.
    if (curpage < count || count < 0) {
        ++curpage;
        PageCheck(EditPage);
    }
}

void TGraphForm::PreviewPageLast()
{
    if (!GraphOutput) return;
    // The last page is known only once all pages are made, which can take a while for a long list.
    PrepareAllPages();
    curpage = std::max(1, PageTotal());
    PageCheck(EditPage);
}

void TGraphForm::PageLandscape()
{
    if (!GraphOutput) return;
    // Has to go off first: with automatic orientation on, the layout could turn a chart's paper
    // back again.
    GraphOutput->rendersettings->AutoOrientation = false;
    SetPageOrientation(2);
    ApplyChanges();
}

void TGraphForm::PagePortrait()
{
    if (!GraphOutput) return;
    GraphOutput->rendersettings->AutoOrientation = false;
    SetPageOrientation(1);
    ApplyChanges();
}

void TGraphForm::EditPageDone()
{
    bool ok = false;
    const int page = EditPage->text().trimmed().toInt(&ok);
    // Text that is no number, and numbers below 1, leave the page alone, and the box gets the old
    // number back. A number beyond a known end is brought down by PageCheck.
    if (ok && page >= 1 && page != curpage) {
        curpage = page;
        PageCheck(EditPage);
        QuorPrintPreview1->update();
    }
    EditPage->setText(QString::number(curpage));
    PageEditBox->hide();
}

void TGraphForm::StatusPanelClick(int panel)
{
    switch (panel) {
    case 0: PreviewPageFirst(); break;
    case 1: PreviewPagePrev(); break;
    case 3: PreviewPageNext(); break;
    case 4: PreviewPageLast(); break;
    case 9: PreviewZoomFit(); break;
    case 2:
        // The page box moves between pages of the document, not sheets of a tree.
        if (GraphOutput && !IsTreeGraph() && PageTotal() >= 2) {
            PageEditBox->show();
            EditPage->setFocus();
            EditPage->selectAll();
        }
        break;
    default: break;
    }
}

void TGraphForm::MarginChange()
{
    // The layout sets margins too, with setup on; only changes from outside of it go further.
    if (setup || !GraphOutput) return;
    TRenderSettings &rs = *GraphOutput->rendersettings;
    TQuorPrintDocument &d = *QuorPrintDocument1;
    if (Printers().PrinterIndex() < 0) {
        rs.PaperWidth = 210;
        rs.PaperHeight = 297;
    }
    const TMinMargins m = PrinterMinMargins();
    setup = true; // the raises below fire this handler again
    if (d.LeftMargin() < m.left) d.SetLeftMargin(m.left);
    if (d.RightMargin() < m.right) d.SetRightMargin(m.right);
    if (d.TopMargin() < m.top) d.SetTopMargin(m.top);
    if (d.BottomMargin() < m.bottom) d.SetBottomMargin(m.bottom);
    setup = false;
    // Setting AutoMinMargins off is what makes the dragged margins last, as the layout would
    // otherwise put the printer's smallest ones back. The boxes stay as they are, so a layout is
    // enough and no build is needed.
    if (d.LeftMargin() != rs.LeftMargin || d.RightMargin() != rs.RightMargin || d.TopMargin() != rs.TopMargin ||
        d.BottomMargin() != rs.BottomMargin) {
        rs.AutoMinMargins = false;
        rs.LeftMargin = d.LeftMargin();
        rs.RightMargin = d.RightMargin();
        rs.TopMargin = d.TopMargin();
        rs.BottomMargin = d.BottomMargin();
        RunLayouter(0);
    }
}

// ------------------------------------------------------------------ events

void TGraphForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The former value is put back rather than false, since the window can be shown while setup is
    // already on.
    const bool was = setup;
    setup = true;
    QuorPrintPreview2->SetZoom(QuorPrintPreview2->ZoomFactorPageWidthFit(1) * 0.95);
    setup = was;
}

void TGraphForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int strip = LeftPanel->isVisible() ? LeftPanel->width() : 0;
    // The main preview needs more than 20 pixels beside the strip: with a strip of 150 it goes at
    // a width of 170 or less.
    QuorPrintPreview1->setVisible(isVisible() ? width() > 20 + strip : true);
}

bool TGraphForm::event(QEvent *e)
{
    // After a language change the contents' captions and the page texts are in the new
    // language only once the output is built again.
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        QuorPrintPreview2->SetShowBottomPageNumberPrefix(GetText(5635) + u' ');
        if (GraphOutput) RunBuilder(true);
        EditPage->setToolTip(PlainToolTip(GetText(5975)));
        QuorPrintPreview2->update();
        return true;
    }
    return QWidget::event(e);
}

bool TGraphForm::eventFilter(QObject *watched, QEvent *event)
{
    // Taken completely: passed on, the preview would scroll by itself in addition to what
    // wheelEvent does.
    if (watched == QuorPrintPreview1 && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    if (watched == QuorPrintPreview1 && FStale &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::ContextMenu))
        return true; // no box is hit until the output is built again
    if (watched == QuorPrintPreview1 && (event->type() == QEvent::MouseButtonPress ||
                                         event->type() == QEvent::MouseMove ||
                                         event->type() == QEvent::MouseButtonRelease ||
                                         event->type() == QEvent::MouseButtonDblClick ||
                                         event->type() == QEvent::ContextMenu)) {
        // Navigation (hand tool, double clicks, context menu) first, then selection.
        if (NavigationMouseEvent(event)) return true;
        // A context menu event is no QMouseEvent, so it must not reach the cast below. Both kinds
        // go on to the preview when navigation did not take them.
        if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::ContextMenu) return false;
        return PreviewMouseEvent(static_cast<QMouseEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void TGraphForm::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // A usual wheel notch is 120: zoom 1 becomes 1.12 forwards and 0.88 backwards. The clamp also
    // catches a large backward turn, whose factor would be negative. Lists scroll by the same
    // number in place of zooming.
    const int delta = event->angleDelta().y();
    if (IsTreeGraph()) {
        setZoom(std::clamp((1 + delta * 0.001) * QuorPrintPreview1->Zoom(), 0.01, 10.0));
    } else {
        QuorPrintPreview1->SetScrollVPosition(QuorPrintPreview1->ScrollVPosition() - delta);
    }
}

bool TGraphForm::LayoutChanged() const
{
    if (!GraphOutput) return false;
    // In a book the change may be in the section's layout and not in the book's own.
    const TGraphOutput *section = LayoutSection();
    return GraphOutput->LayoutModified || (section && section->LayoutModified);
}

void TGraphForm::CloseWindow()
{
    // Inside an MDI area the frame is closed, and it passes the close on to this window.
    if (QWidget *p = parentWidget(); p && qobject_cast<QMdiSubWindow *>(p)) p->close();
    else close();
}

void TGraphForm::closeEvent(QCloseEvent *event)
{
    // Asking and signing off happen once, even if a second close event follows. The event is
    // accepted in any case, so the question decides about saving and cannot keep the window open.
    if (!FClosed) {
        FClosed = true;
        // A changed layout is offered for saving before the window goes.
        if (LayoutChanged() && ConfirmYesNo(8527)) SaveLayoutExecute();
        if (MainWindow()) {
            MainWindow()->RemoveGraphForm(this);
            MainWindow()->ShowRibbonPage(TRibbonPageKind::Start);
            MainWindow()->EnableMenus(false);
        }
    }
    event->accept();
}

// ------------------------------------------------------------------ menu state and page set-up

TOutputMenuState TGraphForm::MenuState() const
{
    // Each pair holds whether the command is enabled and whether it is checked. The hand tool
    // disables printing and saving, and the text form needs an output that is no tree.
    TOutputMenuState s;
    const bool has = GraphOutput != nullptr;
    s.hasOutput = has;
    s.print = {has && !HandMode, false};
    s.saveToPDF = {has && !HandMode, false};
    s.savePrintout = {has && !HandMode, false};
    s.saveToWord = {has && !IsTreeGraph() && !HandMode, false};
    s.showBorders = {has, showborders};
    s.minimiseBorders = {has, false};
    s.handTool = {has, HandMode};
    const int o = GetPageOrientation();
    s.portrait = {has, o == 1};
    s.landscape = {has, o == 2};
    if (has) {
        s.graphType = int(GraphOutput->graphtype);
        s.isTree = IsTreeGraph();
        s.isBook = dynamic_cast<const TGraphBookBase *>(GraphOutput) != nullptr;
        s.autoOrientation = GraphOutput->rendersettings && GraphOutput->rendersettings->AutoOrientation;
        SelectionMenuState(s);
        LayoutMenuState(s);
    }
    return s;
}

TPrintRenderSettings TGraphForm::RenderSettings() const
{
    // The paper size is not among these values, because CheckPrintSettings works it out anew for
    // each layout.
    TPrintRenderSettings s;
    if (!GraphOutput || !GraphOutput->rendersettings) return s;
    const TRenderSettings &rs = *GraphOutput->rendersettings;
    s.LeftMargin = rs.LeftMargin;
    s.TopMargin = rs.TopMargin;
    s.RightMargin = rs.RightMargin;
    s.BottomMargin = rs.BottomMargin;
    s.Overlap = rs.Overlap;
    s.AutoOrientation = rs.AutoOrientation;
    s.AutoMinMargins = rs.AutoMinMargins;
    return s;
}

void TGraphForm::SetRenderSettings(const TPrintRenderSettings &s)
{
    if (!GraphOutput || !GraphOutput->rendersettings) return;
    // Only stores the values. They take effect with the next RunLayouter, which may still raise
    // the margins to the printer's limits.
    TRenderSettings &rs = *GraphOutput->rendersettings;
    rs.LeftMargin = s.LeftMargin;
    rs.TopMargin = s.TopMargin;
    rs.RightMargin = s.RightMargin;
    rs.BottomMargin = s.BottomMargin;
    rs.Overlap = s.Overlap;
    rs.AutoOrientation = s.AutoOrientation;
    rs.AutoMinMargins = s.AutoMinMargins;
}

// A count still unknown (-1) is given as 0 here, unlike in PageTotal.
int TGraphForm::PageCount() const { return GraphOutput && GraphOutput->numpages > 0 ? GraphOutput->numpages : 0; }

QPixmap TGraphForm::OrientationPicture(bool landscape) const
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(landscape ? QRect(4, 12, 40, 28) : QRect(10, 4, 28, 40));
    return pm;
}

// ------------------------------------------------------------------ printing

void TGraphForm::PrintExecute()
{
    Refresh();
    if (!GraphOutput || FStale) return;
    TRenderSettings &rs = *GraphOutput->rendersettings;
    // The document's margins are what the window shows, so they become the settings before the
    // print dialog reads them.
    rs.LeftMargin = QuorPrintDocument1->LeftMargin();
    rs.RightMargin = QuorPrintDocument1->RightMargin();
    rs.TopMargin = QuorPrintDocument1->TopMargin();
    rs.BottomMargin = QuorPrintDocument1->BottomMargin();
    TPrintRequest r;
    if (AskPrint) {
        r = AskPrint(*this);
    } else {
        TPrintLayoutForm dlg(window());
        dlg.GraphForm = this;
        const int result = dlg.exec();
        r.print = result == mrYes;
        r.all = dlg.PrintAllPages();
        r.from = dlg.RangeFrom();
        r.to = dlg.RangeTo();
        r.copies = dlg.CopyCount();
        r.collate = dlg.CollateCopies();
    }
    if (!r.print || r.copies <= 0) return;
    if (Printers().PrinterIndex() < 0) {
        message(GetText(txtNoPrinter));
        return;
    }
    ClearPictureCache();
    PrepareAllPages();
    // Stops the previews and IdleHandler, which would set the output's canvas and limits to their
    // own in the middle of a page.
    printing = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool tree = IsTreeGraph();
    const int total = std::max(1, tree ? QuorPrintDocument1->PagesWide() * QuorPrintDocument1->PagesHigh()
                                       : GraphOutput->numpages);
    int first = 1, last = total;
    if (!r.all) {
        // With 5 pages, 3 to 99 prints 3 to 5. A range the wrong way round, 4 to 2, prints page 4
        // alone.
        first = std::clamp(r.from, 1, total);
        last = std::clamp(r.to < r.from ? r.from : r.to, first, total);
    }
    PrepareAllDisplayLists();
    ShowProgressForm(first - 1, last);
    // From here on each return has to pass through this, or the wait cursor and the printing flag
    // stay on and the previews no longer draw.
    auto finish = [&] {
        QApplication::restoreOverrideCursor();
        printing = false;
        HideProgressForm();
        ClearPictureCache();
        QuorPrintPreview1->update();
    };
    std::unique_ptr<QPrinter> printer = Printers().CreateJobPrinter();
    if (!printer) {
        finish();
        message(GetText(txtNoPrinter));
        return;
    }
    TPrintJob job(std::move(printer));
    if (!job.Begin(StripCallNameMarks(GraphOutput->caption(1)))) {
        finish();
        message(GetText(txtPrintFailed));
        return;
    }
    const double hd = job.HorzDpmm(), vd = job.VertDpmm();
    QPainter *painter = job.Canvas();
    TPainterCanvas canvas(painter, hd * 25.4, vd * 25.4);
    const int pw = painter->device()->width(), ph = painter->device()->height();
    const QList<int> order = PrintOrder(first, last, r.copies, r.collate);
    bool failed = false;
    for (int i = 0; i < order.size(); ++i) {
        const int p = order[i];
        // The first page is open after Begin, so a new one is started only from the second on.
        if (i > 0 && !job.NewPage()) {
            failed = true;
            break;
        }
        // Keeps the margins white, where the neighbouring part of a large chart would otherwise
        // appear. A margin of 10 mm at 300 dpi (11.81 dots per mm) is 118 dots.
        painter->setClipRect(QRect(QPoint(RoundPx(rs.LeftMargin * hd), RoundPx(rs.TopMargin * vd)),
                                   QPoint(RoundPx((rs.LeftMargin + rs.PrintWidth) * hd),
                                          RoundPx((rs.TopMargin + rs.PrintHeight) * vd))));
        // Takes from the chart the part that belongs to sheet p and moves it to where sheet 1
        // begins: if sheet 2 starts at 195 mm and sheet 1 at 10, the drawing moves left by 185.
        // Pages of a list all start at the margin, so they do not move.
        const int minx = RoundPx(PageStartX(p) * hd), miny = RoundPx(PageStartY(p) * vd);
        RenderTree(&canvas, tree ? 1 : p, minx, miny, minx + pw, miny + ph,
                   -RoundPx((PageStartX(p) - PageStartX(1)) * hd), -RoundPx((PageStartY(p) - PageStartY(1)) * vd), hd,
                   vd, 1, false, false);
        painter->setClipping(false);
        UpdateProgressForm(p, QString());
    }
    job.End();
    // Comes before the message, so the box does not open under a wait cursor with the progress
    // window still there.
    finish();
    if (failed) message(GetText(txtPrintFailed));
}

// ------------------------------------------------------------------ saving

QString TGraphForm::personalDir() const
{
    // The folder set for this window comes first, then the program's, and the system's documents
    // folder when both are empty.
    QString dir = PersonalDir.isEmpty() ? ::PersonalDir : PersonalDir;
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return dir;
}

bool TGraphForm::WritesText() const
{
    // A book's sections are lists: it has their text forms.
    return GraphOutput && (GraphOutput->hasRTF || dynamic_cast<const TGraphBook *>(GraphOutput));
}

bool TGraphForm::WritesSVG() const
{
    // One picture: a chart's sheet, or the page of ancestor pages shown. A list or
    // book has no drawing of its own to write.
    return dynamic_cast<const TGraphTree *>(GraphOutput) || dynamic_cast<const TAncPage *>(GraphOutput);
}

QString TGraphForm::ExportFilter() const
{
    // Each entry is a caption and its patterns with a bar between. The text and picture forms
    // depend on the same tests that SavePrintoutExecute applies to a typed extension.
    QStringList f{QStringLiteral("PDF (*.pdf)|*.pdf")};
    if (WritesText()) f << GetText(8625) + QStringLiteral("|*.rtf") << QStringLiteral("TXT (*.txt)|*.txt");
    if (WritesSVG()) f << QStringLiteral("Scalable Vector Graphics (*.svg)|*.svg");
    f << GetText(txtEnhancedMetafiles) + QStringLiteral("|*.emf") << GetText(txtWindowsMetafiles) + QStringLiteral("|*.wmf")
      << GetText(txtWebPages) + QStringLiteral("|*.html;*.htm") << GetText(txtPngPictures) + QStringLiteral("|*.png")
      << GetText(8622) + QStringLiteral("|*.jpg;*.jpeg") << GetText(8621) + QStringLiteral("|*.bmp");
    return f.join(u'|');
}

bool TGraphForm::writeGuarded(const QString &filename, const std::function<QByteArray()> &make)
{
    Refresh();
    if (!GraphOutput || FStale) return false;
    try {
        // make runs after the refresh, so its bytes come from current boxes, and before the file
        // is opened: an exception in it leaves the target untouched and ends in the same message
        // as a failed write.
        WriteFileReplacing(filename, make());
        return true;
    } catch (const std::exception &e) {
        message(GetText(txtCannotWrite).arg(QDir::toNativeSeparators(filename), QString::fromUtf8(e.what())));
        return false;
    }
}

void TGraphForm::SavePrintoutExecute(const QString &chosen)
{
    if (!GraphOutput) return;
    PrepareAllPages();
    QString filename = chosen;
    if (filename.isEmpty()) {
        if (AskSaveFile) {
            filename = AskSaveFile(ExportFilter(), personalDir());
        } else {
            // The chosen type completes a name typed without one.
            TQtFileDialogs own;
            IShellFileDialogs *dialogs =
                MainWindow() && MainWindow()->FileDialogs() ? MainWindow()->FileDialogs() : &own;
            const auto c = dialogs->Save(this, ExportFilter(), personalDir(), QStringLiteral("pdf"));
            if (c) filename = c->fileName;
        }
    }
    if (filename.isEmpty()) return;
    // Only the part after the last dot counts, in capitals: "tree.final.pdf" gives ".PDF".
    const QString ext = u'.' + QFileInfo(filename).suffix().toUpper();
    double dpi = 96;
    const bool picture = ext == u".BMP" || ext == u".JPG" || ext == u".JPEG" || ext == u".PNG";
    if (picture) {
        dpi = AskExportDpi(filename);
        if (!(dpi > 0)) return; // cancelled: nothing is written
    }
    const bool rtf = WritesText();
    printing = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // By the typed extension, whatever the output; RTF and plain text need a text
    // report (a chart has no text form and would give an empty file).
    if (ext == u".PDF") SaveAsPDF(filename);
    else if (rtf && ext == u".RTF") SaveAsRTF(filename);
    else if (rtf && ext == u".TXT") SaveAsTXT(filename);
    else if (picture) SaveAsPicture(filename, dpi);
    else if (ext == u".EMF" || ext == u".WMF") SaveAsWMF(filename);
    else if (ext == u".SVG" && WritesSVG()) SaveAsSVG(filename);
    else if (ext == u".HTM" || ext == u".HTML") SaveAsHTML(filename);
    else message(GetText(txtUnknownFileType).arg(ext));
    printing = false;
    QApplication::restoreOverrideCursor();
}

QByteArray TGraphForm::RtfDocument()
{
    // The tables come before the body because the body names fonts and colours by their position
    // in them. RenderRTF gets the same two lists for that reason, and their order must not change
    // in between.
    QByteArray out = "{\\rtf1\\ansi\\deff0";
    const QStringList fonts = GraphOutput->EnumFontNames(false);
    out += "{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil " + RtfText(fonts[i]) + ";}";
    out += "}\r\n";
    const QStringList colors = GraphOutput->EnumColors();
    // The lone semicolon is entry 0, the automatic colour, so the first colour of the list has
    // number 1.
    out += "{\\colortbl;";
    for (const QString &c : colors) {
        // Reads two hex digits from position i: "FF8000" gives 255, 128 and 0. Positions beyond a
        // short text give 0.
        auto part = [&](int i) { return c.size() >= i + 2 ? hexValue(c[i]) * 16 + hexValue(c[i + 1]) : 0; };
        out += "\\red" + QByteArray::number(part(0)) + "\\green" + QByteArray::number(part(2)) + "\\blue" +
               QByteArray::number(part(4)) + ";";
    }
    out += "}\r\n";
    const TRenderSettings &rs = *GraphOutput->rendersettings;
    // RTF measures in twentieths of a point, 1440 to the inch: 210 mm become 11906.
    auto tw = [](double mm) { return QByteArray::number(RoundPx(mm * 1440 / 25.4)); };
    // The top margin goes in twice so that the page header fits above the text: with 10 mm the
    // header starts at 10 and the text at 20.
    out += "\\paperw" + tw(GraphOutput->width) + "\\paperh" + tw(GraphOutput->height) + "\\margl" +
           tw(rs.LeftMargin) + "\\margr" + tw(rs.RightMargin) + "\\margt" + tw(2 * rs.TopMargin) + "\\headery" +
           tw(rs.TopMargin) + "\\margb" + tw(rs.BottomMargin) + "\\footery" + tw(rs.BottomMargin) + "\\deftab1000";
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    GraphOutput->RenderRTF(body, fonts, colors);
    out += body.data();
    out += "}";
    return out;
}

bool TGraphForm::SaveAsRTF(const QString &filename)
{
    if (!GraphOutput) return false;
    return writeGuarded(filename, [this] { return RtfDocument(); });
}

bool TGraphForm::SaveAsTXT(const QString &filename)
{
    if (!GraphOutput) return false;
    return writeGuarded(filename, [this] {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        GraphOutput->RenderTXT(b);
        return b.data();
    });
}

bool TGraphForm::SaveAsPDF(const QString &filename)
{
    if (!GraphOutput) return false;
    // Registered until the function returns, so progress and messages of the export reach this
    // window.
    TFormHost host(*this);
    GraphOutput->destcanvas = &measureCanvas().canvas;
    // A chart too large for one PDF page goes on pages of paper as printing cuts it;
    // the user sees how many and may choose a smaller scale.
    std::optional<zolt::TPDFTiles> tiles;
    PrepareAllPages();
    if (zolt::PDFSheetTooLarge(GraphOutput->width, GraphOutput->height)) {
        TGraphPdfTilesForm dlg(this);
        dlg.widthmm = GraphOutput->width;
        dlg.heightmm = GraphOutput->height;
        // The layout's paper and margins, which printing uses too, with its overlap.
        dlg.tiles = zolt::PDFPaperTiles(*GraphOutput);
        dlg.tiles.overlap = QuorPrintDocument1->PageOverlap();
        dlg.ComboScaleChange();
        const int result = GraphPdfTilesRunHook ? GraphPdfTilesRunHook(&dlg) : dlg.exec();
        // Cancelling leaves before any file is touched.
        if (result != QDialog::Accepted) return false;
        tiles = dlg.tiles;
    }
    bool ok = false;
    try {
        // Null for the tiles means that the sheet goes into the PDF in its own size.
        ok = zolt::SaveAsPDF(*GraphOutput, filename, tiles ? &*tiles : nullptr);
    } catch (const std::exception &e) {
        // An export that stops with an exception can leave its progress window open, so it is
        // closed before the message appears.
        HideProgressForm();
        message(GetText(txtCannotWrite).arg(QDir::toNativeSeparators(filename), QString::fromUtf8(e.what())));
        return false;
    }
    HideProgressForm();
    return ok;
}

bool TGraphForm::SaveAsSVG(const QString &filename)
{
    if (!GraphOutput) return false;
    Refresh();
    if (!GraphOutput || FStale) return false;
    ShowProgressForm(0, std::max(1, GraphOutput->numpages));
    // The page the window shows, not the one the page strip drew last.
    GraphOutput->destpage = IsTreeGraph() ? 1 : curpage;
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    // Drawn into memory first, so that an output without a drawing is noticed before the file is
    // touched.
    GraphOutput->RenderSVG(b);
    // Lists have no drawing of their own: no empty file in place of one.
    if (b.data().isEmpty()) {
        HideProgressForm();
        message(GetText(txtUnknownFileType).arg(QStringLiteral(".SVG")));
        return false;
    }
    const bool ok = writeGuarded(filename, [&] { return b.data(); });
    HideProgressForm();
    return ok;
}

bool TGraphForm::SaveAsPicture(const QString &filename, double dpi)
{
    if (!GraphOutput || !(dpi > 0) || !std::isfinite(dpi)) return false;
    const QString ext = QFileInfo(filename).suffix().toLower();
    const QByteArray format = ext == u"bmp" ? QByteArray("BMP") : ext == u"png" ? QByteArray("PNG") : QByteArray("JPG");
    // Width by height, from the output's size in mm.
    const double w = std::nearbyint(GraphOutput->width * dpi / 25.4);
    const double h = std::nearbyint(GraphOutput->height * dpi / 25.4);
    // Uses Qt's own limit for loading images, or 256 MB when that is switched off, at 4 bytes a
    // pixel. A4 at 300 dpi is 2480 x 3508 pixels, about 33 MB. Reckoned in double, because the
    // product can exceed an int.
    const int limitMB = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit() : 256;
    if (!(w >= 1 && h >= 1) || w * h * 4 > double(limitMB) * 1024 * 1024) {
        message(GetText(txtPictureTooLarge).arg(qint64(w)).arg(qint64(h)));
        return false;
    }
    ShowProgressForm(0, std::max(1, GraphOutput->numpages));
    QImage image(int(w), int(h), QImage::Format_RGB32);
    bool ok = false;
    if (image.isNull()) {
        message(GetText(txtPictureTooLarge).arg(qint64(w)).arg(qint64(h)));
    } else {
        image.fill(Qt::white);
        {
            QPainter p(&image);
            TPainterCanvas canvas(&p, 96, 96);
            // The resolution goes in as zoom over a canvas of 96 dpi: 300 dpi is zoom 3.125, which
            // makes 210 mm 2480 pixels wide, the width of the image. For a list this writes the
            // current page only.
            RenderTree(&canvas, curpage, 0, 0, INT_MAX / 2, INT_MAX / 2, 0, 0, 96 / 25.4, 96 / 25.4, dpi / 96.0,
                       false, false);
        }
        ok = writeGuarded(filename, [&] {
            QBuffer b;
            b.open(QIODevice::WriteOnly);
            QImageWriter writer(&b, format);
            if (!writer.write(image)) throw std::runtime_error(writer.errorString().toStdString());
            return b.data();
        });
    }
    HideProgressForm();
    return ok;
}

QString TGraphForm::PersonalFileName(const QString &ext) const
{
    // The window title gives the name, and the asterisk of a changed layout drops out of it. If
    // nothing usable is left, the name of the output's type is taken, cleaned the same way, and
    // the fixed word last.
    QString fallback = QStringLiteral("Zolt");
    if (GraphOutput && GraphOutput->graphtype < GraphTypeCount && GraphTypeTable[GraphOutput->graphtype].textid)
        fallback = GetText(GraphTypeTable[GraphOutput->graphtype].textid);
    return QDir(personalDir()).filePath(SafeFileNamePart(windowTitle(), SafeFileNamePart(fallback, QStringLiteral("Zolt"))) +
                                        u'.' + ext);
}

void TGraphForm::openWritten(const QString &file)
{
    if (!Desktop) return;
    // The answer may come after the window is gone; the guarded pointer is null then and no
    // message is shown.
    Desktop->Open(file, [form = QPointer<TGraphForm>(this), file] {
        if (form)
            form->message(GetText(txtNoDesktopProgram).replace(QStringLiteral("%s"), QDir::toNativeSeparators(file)));
    });
}

void TGraphForm::SaveToWordExecute()
{
    if (!GraphOutput) return;
    const QString file = PersonalFileName(QStringLiteral("RTF"));
    // The folder may not exist yet, and writing the file would fail without it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    PrepareAllPages();
    PrepareAllDisplayLists();
    printing = true;
    const bool ok = SaveAsRTF(file);
    printing = false;
    // Opened only when the file was really written; the reason for a failure has already been
    // shown.
    if (ok) openWritten(file);
}

void TGraphForm::SaveToPDFExecute()
{
    if (!GraphOutput) return;
    const QString file = PersonalFileName(QStringLiteral("PDF"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    PrepareAllPages();
    PrepareAllDisplayLists();
    // Writing a PDF can open a dialog, whose event loop would otherwise let previews and idle work
    // use the output at the same time.
    printing = true;
    const bool ok = SaveAsPDF(file);
    printing = false;
    if (ok) openWritten(file);
}
