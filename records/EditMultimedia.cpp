/*
 * Shows one medium of the tree in a sub-window of the work area or in a window of its own:
 * pictures, PDF documents and videos at a zoom, sounds and other files as an icon with the file
 * name. CreateEx builds the viewer, and setmmfile then resets it and loads whatever curmm points
 * to; a slide step changes curmm and calls setmmfile again. The zoom commands and the slider meet
 * in setscale, which also places the face regions. Full screen moves the widget Body into a second
 * window and back. The player may be shared between viewers, so playback code checks its owner and
 * file before acting on it.
 */
#include "records/EditMultimedia.h"
#include "records/Map.h"
#include "model/GEDCOMclassesTree.h"
#include "records/MediumMetadata.h"

#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorOfficeZoom.h"
#include "controls/QuorRibbon.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "records/Media.h"
#include "records/MediaPlayer.h"
#include "records/QuorMediaFuncs.h"
#include "templates/Parser.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLoggingCategory>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

// Used for documents that the built-in view cannot load.
Q_LOGGING_CATEGORY(lcViewer, "zolt.viewer")

namespace
{

// A video's size until the player knows it.
const QSize kVideoPlaceholder(640, 360);

// Frame and name-button colour of the face regions.
const QColor kRegionColor(0xC1, 0xD0, 0xE9);

// Paints the picture scaled to its own size, so that a large zoom never
// allocates a scaled copy of the picture.
class TMediumImage : public QLabel
{
public:
    using QLabel::QLabel;
    // While this is null the label paints as usual, which setmmfile uses for its error text and
    // for the icon of sounds and documents.
    QPixmap picture;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (picture.isNull()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter p(this);
        // Smooths when the picture is shrunk or shown at its own size. An enlarged picture is
        // drawn with its plain pixels.
        p.setRenderHint(QPainter::SmoothPixmapTransform, width() <= picture.width());
        p.drawPixmap(rect(), picture);
    }
};

// The record's format decides. The file's suffix is asked only when the format gives no known
// kind.
int KindOf(const TMultimedia &m)
{
    int kind = GetMediaKind(m.format);
    if (kind == mkOther) kind = GetMediaKind(QFileInfo(m.filename).suffix());
    return kind;
}

// The item holds a bare pointer, which may point to a medium that has been freed. Compare it
// freely, but look it up in the tree, as NextSlide does, before following it.
TMultimedia *ItemMedium(const QListWidgetItem *item)
{
    return item ? static_cast<TMultimedia *>(item->data(MediaItemRole).value<void *>()) : nullptr;
}

// The constructor enters a viewer and the destructor takes it out, so the pointers in the list
// stay usable. A static inside the function exists from the first call on, whatever the order in
// which globals are set up.
QList<TEditMultimediaForm *> &OpenViewers()
{
    static QList<TEditMultimediaForm *> viewers;
    return viewers;
}

} // namespace

// Held in a variable so that another function can take the place of the message box.
std::function<void(QWidget *, const QString &, const QString &)> TEditMultimediaForm::ShowMessage =
    [](QWidget *parent, const QString &text, const QString &caption) {
        PlainMessageBox(parent, QMessageBox::Critical, caption, text);
    };

TEditMultimediaForm::TEditMultimediaForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EditMultimediaForm"));
    OpenViewers().append(this);
    BuildForm();
}

// Searches from the newest viewer to the oldest and passes over those being closed, whose deletion
// is still to come. Null gives no viewer, even if one is open without a medium.
TEditMultimediaForm *TEditMultimediaForm::ViewerOf(const TMultimedia *medium)
{
    const QList<TEditMultimediaForm *> &all = OpenViewers();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (medium && (*it)->curmm == medium && !(*it)->FClosing) return *it;
    return nullptr;
}

// In the work area the sub-window is what must be activated and shown; this widget is merely its
// content.
void TEditMultimediaForm::BringToFront()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
        sub->show();
    } else {
        show();
    }
    window()->raise();
    window()->activateWindow();
}

TEditMultimediaForm::~TEditMultimediaForm()
{
    // The viewer leaves the list first, so that ViewerOf cannot find it while it is being taken
    // down.
    OpenViewers().removeAll(this);
    // Must run before the child widgets go, because the player may still draw into VideoPanel.
    // After a normal close the player has been given back already and the call returns at once.
    ReleasePlayer();
    if (MainWindow()) {
        MainWindow()->WindowClosed(this);
        if (MainWindow()->LastActiveMedium() == this) MainWindow()->SetLastActiveMedium(nullptr);
    }
    delete FFullScreenWindow;
}

// Makes a viewer, shows it and loads the medium. Loading comes after show, since Room and
// FitWindowTo measure the real window and its frame. The viewer deletes itself on closing, so the
// caller must not delete it.
TEditMultimediaForm *TEditMultimediaForm::CreateEx(QWidget *AOwner, TMultimedia *M, QListWidget *Aslideshowlist)
{
    auto *f = new TEditMultimediaForm(nullptr);
    f->curmm = M;
    f->WatchTree(M ? M->Tree() : nullptr);
    f->slideshowlist = Aslideshowlist;
    f->slideshowform = Aslideshowlist ? Aslideshowlist->window() : nullptr;
    QMdiSubWindow *sub = nullptr;
    if (QMdiArea *area = MainWindow() ? MainWindow()->WorkArea() : nullptr) {
        sub = area->addSubWindow(f);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        MainWindow()->AddMediumViewer(f);
        // With f as the context the connection ends with the viewer. The signal also comes with a
        // null sub-window when none is active, hence the test.
        connect(area, &QMdiArea::subWindowActivated, f, [f](QMdiSubWindow *w) {
            if (w && w->widget() == f) f->FormActivate();
        });
        sub->show();
    } else {
        if (AOwner) f->setParent(AOwner->window(), Qt::Window);
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->show();
    }
    f->setmmfile();
    if (sub) sub->mdiArea()->setActiveSubWindow(sub);
    f->FormActivate();
    return f;
}

void TEditMultimediaForm::BuildForm()
{
    // Makes the actions through which buttons, shortcuts and the main window's menus work. Their
    // enabled, visible and checked flags are the viewer's command state, which MenuState reads.
    auto act = [this](const char *name, int textId, bool checkable = false) {
        auto *a = new QAction(textId ? GetText(textId) : QString(), this);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(checkable);
        addAction(a);
        return a;
    };
    ZoomIn = act("ZoomIn", 3120);
    ZoomOut = act("ZoomOut", 3121);
    ZoomFit = act("ZoomFit", 3122);
    EditMedium = act("EditMedium", 3124);
    WavPlay = act("WavPlay", 3130);
    WavPause = act("WavPause", 3131);
    WavStop = act("WavStop", 3132);
    FullScreen = act("FullScreen", 3123);
    SlideshowPrev = act("SlideshowPrev", 3144);
    SlideshowNext = act("SlideshowNext", 3145);
    SlideshowAuto = act("SlideshowAuto", 3135, true);
    ShowMetadata = act("ShowMetadata", 3126);
    ShowMap = act("ShowMap", 1135);
    ShowPersons = act("ShowPersons", 3146, true);
    ZoomIn->setShortcut(QKeySequence::ZoomIn);
    ZoomOut->setShortcut(QKeySequence::ZoomOut);
    // Limits the keys to the viewer that has the focus. With a wider context, two open viewers
    // would make the same key ambiguous.
    ZoomIn->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ZoomOut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ShowMap->setEnabled(false);
    connect(ShowMap, &QAction::triggered, this, &TEditMultimediaForm::ShowMapExecute);
    for (QAction *a : {WavPlay, WavPause, WavStop}) {
        a->setEnabled(false);
        a->setVisible(false);
    }
    connect(WavPlay, &QAction::triggered, this, &TEditMultimediaForm::WavPlayExecute);
    connect(WavPause, &QAction::triggered, this, &TEditMultimediaForm::WavPauseExecute);
    connect(WavStop, &QAction::triggered, this, &TEditMultimediaForm::WavStopExecute);
    ShowMetadata->setEnabled(false);
    connect(ShowMetadata, &QAction::triggered, this, [this] {
        if (curmm) ShowMediumMetadata(*curmm, this);
    });
    connect(ZoomIn, &QAction::triggered, this, &TEditMultimediaForm::ZoomInExecute);
    connect(ZoomOut, &QAction::triggered, this, &TEditMultimediaForm::ZoomOutExecute);
    connect(ZoomFit, &QAction::triggered, this, &TEditMultimediaForm::ZoomFitExecute);
    connect(EditMedium, &QAction::triggered, this, &TEditMultimediaForm::EditMediumExecute);
    connect(FullScreen, &QAction::triggered, this, &TEditMultimediaForm::FullScreenExecute);
    connect(SlideshowNext, &QAction::triggered, this, &TEditMultimediaForm::SlideshowNextExecute);
    connect(SlideshowPrev, &QAction::triggered, this, &TEditMultimediaForm::SlideshowPrevExecute);
    connect(SlideshowAuto, &QAction::triggered, this, &TEditMultimediaForm::SlideshowAutoExecute);
    connect(ShowPersons, &QAction::triggered, this, &TEditMultimediaForm::ShowPersonsExecute);

    Slideshow = new QTimer(this);
    Slideshow->setObjectName(QStringLiteral("Slideshow"));
    // Replaced at the first start, which passes the delay from SlideshowDelay.
    Slideshow->setInterval(5000);
    connect(Slideshow, &QTimer::timeout, this, &TEditMultimediaForm::SlideshowTimer);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // What full screen takes: the picture's scroll box, the video display and the
    // documents' open button.
    Body = new QWidget(this);
    Body->setObjectName(QStringLiteral("Body"));
    auto *bodyLayout = new QVBoxLayout(Body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    ScrollBox1 = new QScrollArea(Body);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setAlignment(Qt::AlignCenter);
    {
        // Videos and full screen sit on black; the style's shadow colour may be a grey.
        QPalette pal = ScrollBox1->palette();
        // Black is put into the Shadow role once; setmmfile and FullScreenExecute then switch
        // between black and the normal background by changing the role alone.
        pal.setColor(QPalette::Shadow, Qt::black);
        ScrollBox1->setPalette(pal);
    }
    auto *image = new TMediumImage;
    Image1 = image;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setCursor(Qt::OpenHandCursor);
    // Dragging, double clicks and moves of the picture are handled in eventFilter.
    Image1->installEventFilter(this);
    ScrollBox1->setWidget(Image1);
    // The content keeps the size that setscale gives it. A resizable widget would be stretched to
    // the viewport and the zoom would be lost.
    ScrollBox1->setWidgetResizable(false);
    bodyLayout->addWidget(ScrollBox1, 1);
    OpenDesktopButton = new QPushButton(GetText(30911), Body);
    OpenDesktopButton->setObjectName(QStringLiteral("OpenDesktopButton"));
    OpenDesktopButton->setProperty("Tag", 30911);
    OpenDesktopButton->hide();
    connect(OpenDesktopButton, &QPushButton::clicked, EditMedium, &QAction::trigger);
    bodyLayout->addWidget(OpenDesktopButton, 0, Qt::AlignHCenter);
    v->addWidget(Body, 1);

    Panel1 = new QWidget(this);
    auto *h = new QHBoxLayout(Panel1);
    h->setContentsMargins(4, 4, 4, 4);
    auto *titleLabel = NewPlainLabel(GetText(5310), Panel1);
    titleLabel->setProperty("Tag", 5310);
    TitleEdit = new QLineEdit(Panel1);
    TitleEdit->setObjectName(QStringLiteral("TitleEdit"));
    Button1 = new QPushButton(QStringLiteral("OK"), Panel1);
    h->addWidget(titleLabel);
    h->addWidget(TitleEdit, 1);
    h->addWidget(Button1);
    v->addWidget(Panel1);
    // Follows textEdited and not textChanged, so the setText in setmmfile does not write the title
    // back into the record.
    connect(TitleEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!curmm) return;
        curmm->title = text;
        setWindowTitle(PlainWindowTitle(GetText(5301) + u' ' + text));
    });
    connect(Button1, &QPushButton::clicked, this, [this] { Close(); });

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    FileLabel = NewPlainLabel(StatusBar);
    ZoomLabel = NewPlainLabel(StatusBar);
    QuorOfficeZoom1 = new TQuorOfficeZoom(StatusBar);
    QuorOfficeZoom1->setObjectName(QStringLiteral("QuorOfficeZoom1"));
    QuorOfficeZoom1->UseDefaultGlyphs();
    QuorOfficeZoom1->setFixedSize(147, 18);
    auto *reset = new QPushButton(GetText(3122), StatusBar);
    reset->setFlat(true);
    StatusBar->addWidget(FileLabel, 1);
    StatusBar->addPermanentWidget(ZoomLabel);
    StatusBar->addPermanentWidget(QuorOfficeZoom1);
    StatusBar->addPermanentWidget(reset);
    connect(reset, &QPushButton::clicked, ZoomFit, &QAction::trigger);
    // The slider works in percent: 250 becomes a scale of 2.5. setscale moves the slider in turn
    // and takes this function out for that time.
    QuorOfficeZoom1->OnPositionChanged = [this](TQuorOfficeZoom *z) {
        // A press left of the track gives less than 10; no picture is drawn at or below 0.
        scale = std::clamp(z->Position(), 10, 800) / 100.0;
        setscale();
    };
    v->addWidget(StatusBar);
}

QString TEditMultimediaForm::GetFilename() const { return curmm ? MediumFullFileName(*curmm) : QString(); }

// Loads curmm, in three steps: release what the former medium used, reset the view, then show the
// new medium by its kind. At the start style still belongs to the former medium, so the video has
// to be stopped before style is set again. The early returns for no medium, no file name and a
// missing file leave the commands that need a file disabled.
void TEditMultimediaForm::setmmfile()
{
    // A video does not play on behind the next medium; a sound may (background sound).
    if (style == mfsVideo && mediaplayer && mediaplayer->Owner() == this) {
        mediaplayer->SetDisplay(nullptr);
        mediaplayer->Stop();
        mediaplayer->Close();
        mediaplayer->Detach(this);
    }
    // The player may hold the panel without belonging to this viewer any longer; it must let go
    // before the panel is hidden.
    if (VideoPanel && mediaplayer && mediaplayer->Display() == VideoPanel) mediaplayer->SetDisplay(nullptr);
    ShowInScrollBox(Image1);
    ScrollBox1->show();
    ScrollBox1->setBackgroundRole(IsFullscreen() ? QPalette::Shadow : QPalette::Button);
    if (OleContainer1) OleContainer1->hide();
    if (FDocument) FDocument->close();
    OpenDesktopButton->hide();
    // Both handles are cleared, because they share the pixel data and the memory is freed when the
    // last one lets go.
    FPicture = QPixmap();
    static_cast<TMediumImage *>(Image1)->picture = QPixmap();
    Image1->clear();
    // The frames and name buttons carry positions in the list of regions, so they go before
    // Metadata is cleared.
    qDeleteAll(FRegionWidgets);
    FRegionWidgets.clear();
    Metadata.Clear();
    // The value for no position; it also fails the range test that enables ShowMap.
    MapLatitude = MapLongitude = -1000;
    OrigWidth = OrigHeight = 0;
    ShowPersons->setChecked(false);
    ShowPersons->setEnabled(false);
    ShowMap->setEnabled(false);
    if (!curmm) {
        RefreshMenus();
        return;
    }
    setWindowTitle(PlainWindowTitle(GetText(5301) + u' ' + curmm->title));
    TitleEdit->setText(curmm->title);
    TitleEdit->setPlaceholderText(GetText(8110));
    FileLabel->setToolTip(PlainToolTip(curmm->filename));
    LayoutStatusBar();
    // The kind number is taken over as the form style unchanged, so the two sets of values have to
    // agree.
    style = TMediaFormStyle(KindOf(*curmm));
    UpdateSlideshowActions();
    const bool picture = style == mfsPicture;
    const bool playable = style == mfsSound || style == mfsVideo;
    for (QAction *a : {WavPlay, WavPause, WavStop}) a->setVisible(playable);
    SetPlayButtons();
    SetZoomVisible(picture || style == mfsVideo);
    // Disabled here for all kinds and enabled again further down, so that the early returns need
    // no clean-up.
    FullScreen->setEnabled(false);
    EditMedium->setEnabled(false);
    ShowMetadata->setEnabled(false);
    ZoomIn->setEnabled(false);
    ZoomOut->setEnabled(false);
    ZoomFit->setEnabled(false);
    if (curmm->filename.isEmpty()) {
        RefreshMenus();
        return;
    }
    const QString file = GetFilename();
    // Tested before the wait cursor is set, so that this return leaves no cursor behind. The path
    // stays readable in the picture area after the message is closed.
    if (!QFileInfo(file).isFile()) {
        Image1->setText(GetText(33800) + u'\n' + QDir::toNativeSeparators(file));
        Image1->adjustSize();
        ShowMessage(this, GetText(33800), GetText(33801));
        RefreshMenus();
        return;
    }
    // Override cursors stack, so each branch below restores this one exactly once, before it fits
    // the window or starts the player. A new branch has to do the same.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FullScreen->setEnabled(true);
    EditMedium->setEnabled(true);
    if (picture) {
        ShowMetadata->setEnabled(true);
        QImageReader reader(file);
        // Turns the picture as its orientation mark says. Width and height are taken after that
        // and so belong to the picture as shown.
        reader.setAutoTransform(true);
        QImage img = reader.read(); // a read error leaves the picture empty
        OrigWidth = img.width();
        OrigHeight = img.height();
        // Moved, so that a large picture is not held twice while it becomes a pixmap.
        FPicture = QPixmap::fromImage(std::move(img));
        static_cast<TMediumImage *>(Image1)->picture = FPicture;
        // The metadata is read from the beginning of the file, up to ReadSize bytes, without
        // loading the file a second time.
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray head = f.read(TMetadata::ReadSize);
            try {
                Metadata.ReadJpeg(head);
            } catch (...) {
                // Broken metadata leaves what was read before.
            }
        }
        // Reads a number and gives it a sign from the hemisphere letter: 12.5 with a reference
        // starting with S becomes -12.5. A missing or unreadable number gives -1000.
        const auto coordinate = [this](const char *key, const char *refKey, QChar negative) {
            bool ok = false;
            double v = Metadata.Values(QLatin1String(key)).trimmed().toDouble(&ok);
            if (!ok) return -1000.0;
            if (Metadata.Values(QLatin1String(refKey)).trimmed().startsWith(negative, Qt::CaseInsensitive)) v = -v;
            return v;
        };
        MapLatitude = coordinate("Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", u'S');
        MapLongitude = coordinate("Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", u'W');
        // Both hemispheres named and both numbers on the globe: a position the map can show.
        ShowMap->setEnabled(!Metadata.Values(QStringLiteral("Exif.GPSInfo.GPSLatitudeRef")).trimmed().isEmpty() &&
                            !Metadata.Values(QStringLiteral("Exif.GPSInfo.GPSLongitudeRef")).trimmed().isEmpty() &&
                            std::abs(MapLatitude) <= 90 && std::abs(MapLongitude) <= 180);
        const bool regions = !Metadata.regions().isEmpty();
        ShowPersons->setEnabled(regions);
        // Sets the mark without running ShowPersonsExecute, since setChecked does not send
        // triggered. The regions appear by way of ZoomFitExecute and setscale below.
        ShowPersons->setChecked(regions);
        ScrollBox1->setBackgroundRole(IsFullscreen() ? QPalette::Shadow : QPalette::Button);
        QApplication::restoreOverrideCursor();
        ZoomFitExecute();
    } else if (style == mfsVideo) {
        MakeVideoPanel();
        ShowInScrollBox(VideoPanel);
        ScrollBox1->setBackgroundRole(QPalette::Shadow);
        // A size to start with, so that the window can be laid out before the file is open.
        // AdoptVideoSize puts the real one in its place and fits again.
        OrigWidth = kVideoPlaceholder.width();
        OrigHeight = kVideoPlaceholder.height();
        QApplication::restoreOverrideCursor();
        ZoomFitExecute();
        WavPlayExecute();
    } else if (style == mfsOLE && LoadDocument(file)) {
        ScrollBox1->hide();
        // The view has to be shown before ZoomFitExecute, because DocumentShown then steers
        // setscale and ContentSize to the document. A document that LoadDocument turns down ends
        // in the branch below.
        OleContainer1->show();
        SetZoomVisible(true);
        QApplication::restoreOverrideCursor();
        ZoomFitExecute();
    } else {
        // Sound and documents: the kind's icon and the file name.
        const QList<QIcon> &icons = MediaKindIcons();
        // The style serves as the index into the icons; one beyond the list gets an empty icon.
        const QIcon icon = style < icons.size() ? icons[style] : QIcon();
        // A fixed drawing of 200 by 96 pixels. The icon of 32 pixels starts at 84, which centres
        // it at 100, and the name has the lower part to wrap in.
        QPixmap pm(200, 96);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            icon.paint(&p, QRect(84, 8, 32, 32));
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QRect(0, 48, 200, 44), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                       QFileInfo(file).fileName());
        }
        Image1->setPixmap(pm);
        Image1->resize(pm.size());
        OrigWidth = pm.width();
        OrigHeight = pm.height();
        QApplication::restoreOverrideCursor();
        SetZoomVisible(false);
        FitWindowTo(Image1->size());
        // Frees the label, in which a sound's playing time is shown next.
        ZoomLabel->clear();
        if (style == mfsSound) {
            WavPlayExecute();
            // In a running slide show the next picture follows while the sound plays on.
            if (Slideshow->isActive() && !IsFullscreen()) QTimer::singleShot(0, this, [this] { SlideshowTimer(); });
        } else {
            OpenDesktopButton->show();
        }
    }
    update();
    RefreshMenus();
}

// The largest area the content may take. In the work area it reaches from the sub-window's present
// corner to the far edges, less the frame and the bars. A window of its own gets four fifths of
// the screen: 1920 by 1080 gives 1536 by 864, less the bars. In a tiny work area the result can be
// negative.
QSize TEditMultimediaForm::Room() const
{
    if (IsFullscreen()) return FFullScreenWindow->screen()->size();
    const int bars = StatusBar->sizeHint().height() + Panel1->sizeHint().height() + 3;
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (sub && sub->mdiArea()) {
        const QSize frame = sub->size() - size();
        const QSize area = sub->mdiArea()->viewport()->size();
        return QSize(area.width() - qMax(0, sub->x()) - frame.width() - 4,
                     area.height() - qMax(0, sub->y()) - frame.height() - bars - 4);
    }
    const QRect avail = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    return QSize(avail.width() * 4 / 5, avail.height() * 4 / 5 - bars);
}

// Applies scale to whatever is shown. The zoom commands and the slider end here, so that the
// label, slider, content size, enabled commands and regions agree with each other.
void TEditMultimediaForm::setscale()
{
    if (scale == 0) scale = 1;
    const int percent = int(std::lround(scale * 100));
    ZoomLabel->setText(QString::number(percent) + u'%');
    {
        // The callback is taken out while the slider is set. Otherwise it could come back with a
        // rounded and clamped value: a scale of 0.0625 shows as 6 percent, which the callback
        // would raise to 10.
        const auto changed = std::exchange(QuorOfficeZoom1->OnPositionChanged, nullptr);
        QuorOfficeZoom1->SetPosition(percent);
        QuorOfficeZoom1->OnPositionChanged = changed;
    }
    const QSize shown(int(std::lround(OrigWidth * scale)), int(std::lround(OrigHeight * scale)));
    bool zoomable = false;
    if (style == mfsPicture) {
        Image1->resize(shown);
        Image1->update();
        zoomable = !FPicture.isNull();
    } else if (style == mfsVideo && VideoPanel) {
        VideoPanel->resize(shown);
        zoomable = true;
    } else if (DocumentShown()) {
        OleContainer1->setZoomFactor(scale);
        zoomable = true;
    }
    // The zoom takes the status panel that a playing time may have hidden.
    if (zoomable) ZoomLabel->show();
    // The limits are tested before the step, not after it: content 1499 pixels wide may still be
    // doubled to 2998, and content 51 pixels wide may still be halved.
    ZoomIn->setEnabled(zoomable && shown.width() <= 1499 && scale < 8);
    ZoomOut->setEnabled(zoomable && shown.width() >= 51 && scale > 0.125);
    ZoomFit->setEnabled(zoomable);
    // The regions are placed in pixels of the present zoom, so they are made anew after each
    // change of scale.
    UpdateRegions();
}

// Sizes the window so that content fits into the scroll area's viewport. Full screen and maximised
// windows keep their size, and the result does not go below 360 by 200 or the layout's own
// minimum.
void TEditMultimediaForm::FitWindowTo(QSize content)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (IsFullscreen() || (sub ? sub->isMaximized() : isMaximized())) return;
    // Widgets may just have been shown or hidden. Until the layout has run, the viewport still has
    // its old size and the difference below would be wrong.
    if (layout()) layout()->activate();
    const QSize extra = size() - ShownArea()->viewport()->size();
    QSize want = (content + QSize(4, 4) + extra).expandedTo(minimumSizeHint()).expandedTo(QSize(360, 200));
    // The sub-window needs room for its own frame and title in addition to this widget.
    if (sub) sub->resize(want + (sub->size() - size()));
    else resize(want);
}

// Finds a scale at which the whole content is visible. Full screen fits it exactly and may
// enlarge: 640 by 360 on 1920 by 1080 gives 3. A window halves from full size: 4000 by 3000 in a
// room of 1500 by 900 goes through 0.5 to 0.25, which is 1000 by 750.
void TEditMultimediaForm::ZoomFitExecute()
{
    scale = 1;
    QSize size(OrigWidth, OrigHeight);
    const QSize screenSize = screen() ? screen()->size() : QSize(1024, 768);
    // An unreadable picture has no size; the screen's size stands in, which avoids a division by
    // zero below.
    if (size.width() <= 0 || size.height() <= 0) size = screenSize;
    if (IsFullscreen()) {
        const QSize s = FFullScreenWindow->size();
        scale = qMin(double(s.width()) / size.width(), double(s.height()) / size.height());
    } else {
        const QSize room = Room();
        // Halving never enlarges and keeps the picture sharp at common zooms.
        while ((size.width() * scale > room.width() || size.height() * scale > room.height()) && scale > 1e-3)
            scale /= 2;
    }
    setscale();
    FitWindowTo(ContentSize());
}

// Doubles the scale and keeps the middle of the view in place. The scroll positions and the
// viewport size are read first, because setscale and the resizing of the window change them.
void TEditMultimediaForm::ZoomInExecute()
{
    if (!ZoomIn->isEnabled()) return;
    QAbstractScrollArea *area = ShownArea();
    QScrollBar *hb = area->horizontalScrollBar(), *vb = area->verticalScrollBar();
    const int hp = hb->value(), vp = vb->value();
    const QSize visible = area->viewport()->size();
    scale *= 2;
    setscale();
    const QSize content = ContentSize();
    if (content.width() > visible.width() || content.height() > visible.height())
        FitWindowTo((content + QSize(12, 12)).boundedTo(Room()));
    const QSize now = area->viewport()->size();
    // With an unchanged viewport of 400 pixels and a position of 100, the middle lies at 300 and
    // moves to 600; the position then has to be 400, which is 2 * 100 + 200.
    hb->setValue(2 * hp + now.width() / 2);
    vb->setValue(2 * vp + now.height() / 2);
}

// The reverse of ZoomInExecute. At position 400 in a viewport of 400, the middle at 600 moves to
// 300, which needs position 100. Scroll bars keep a value within their range, so a negative result
// ends at the start.
void TEditMultimediaForm::ZoomOutExecute()
{
    if (!ZoomOut->isEnabled()) return;
    QAbstractScrollArea *area = ShownArea();
    QScrollBar *hb = area->horizontalScrollBar(), *vb = area->verticalScrollBar();
    const int hp = hb->value(), vp = vb->value();
    const QSize visible = area->viewport()->size();
    scale /= 2;
    setscale();
    hb->setValue((hp + visible.width() / 2) / 2 - visible.width() / 2);
    vb->setValue((vp + visible.height() / 2) / 2 - visible.height() / 2);
    const QSize content = ContentSize();
    // The window shrinks only when at least 4 pixels are free in both directions, so content that
    // still fills one side leaves it alone.
    if (visible.width() - content.width() >= 4 && visible.height() - content.height() >= 4) FitWindowTo(content);
}

// Switches full screen on or off by moving Body, with whatever it shows, to the other window. The
// viewer itself stays open underneath. Each direction must set the frame shape and background that
// the other one changed.
void TEditMultimediaForm::FullScreenExecute()
{
    const bool video = style == mfsVideo;
    if (video) {
        // The video stops here and plays again, from the start, in a display
        // made where the medium is shown next.
        if (mediaplayer && mediaplayer->Owner() == this) {
            mediaplayer->SetDisplay(nullptr);
            mediaplayer->Stop();
            mediaplayer->Close();
            mediaplayer->Detach(this);
        }
        DropVideoPanel();
    }
    if (!IsFullscreen()) {
        FFullScreenWindow = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
        FFullScreenWindow->setObjectName(QStringLiteral("MediumFullScreen"));
        FFullScreenWindow->setWindowTitle(windowTitle());
        QPalette pal = FFullScreenWindow->palette();
        pal.setColor(QPalette::Window, Qt::black);
        FFullScreenWindow->setPalette(pal);
        FFullScreenWindow->setAutoFillBackground(true);
        auto *l = new QVBoxLayout(FFullScreenWindow);
        l->setContentsMargins(0, 0, 0, 0);
        Body->setParent(FFullScreenWindow);
        ScrollBox1->setFrameShape(QFrame::NoFrame);
        ScrollBox1->setBackgroundRole(QPalette::Shadow);
        l->addWidget(Body);
        // Both keys belong to this window and disappear with it.
        auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), FFullScreenWindow);
        connect(esc, &QShortcut::activated, FullScreen, &QAction::trigger);
        auto *space = new QShortcut(QKeySequence(Qt::Key_Space), FFullScreenWindow);
        connect(space, &QShortcut::activated, SlideshowAuto, &QAction::trigger);
        // Closing the full-screen window by other means leaves full screen too.
        FFullScreenWindow->installEventFilter(this);
        const QRect geo = (screen() ? screen() : QGuiApplication::primaryScreen())->geometry();
        FFullScreenWindow->setGeometry(geo);
        FFullScreenWindow->showFullScreen();
        // ZoomFitExecute measures this window before the window system may have answered, so the
        // final size is set here and not waited for.
        FFullScreenWindow->resize(geo.size());
        FFullScreenWindow->activateWindow();
    } else {
        QWidget *w = FFullScreenWindow;
        // Cleared before Body moves, so that code run by the move no longer works with the window
        // that is going away.
        FFullScreenWindow = nullptr;
        Body->setParent(this);
        ScrollBox1->setFrameShape(QFrame::StyledPanel);
        ScrollBox1->setBackgroundRole(QPalette::Button);
        // Back to the top of the layout with the stretch it got in BuildForm, above the title line
        // and the status bar.
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, Body, 1);
        // Changing the parent hides a widget, and since this window is already visible, nothing
        // else would show Body again.
        Body->show();
        w->removeEventFilter(this);
        // Not deleted at once, because the call may come from a shortcut that belongs to this very
        // window.
        w->deleteLater();
    }
    if (video) {
        // Once the move has settled: a display made while its window changes
        // shows no picture until it is resized.
        QTimer::singleShot(0, this, [this] {
            // By the time this runs, another medium may have been loaded or the viewer may be
            // closing.
            if (style != mfsVideo || FClosing) return;
            MakeVideoPanel();
            ShowInScrollBox(VideoPanel);
            ScrollBox1->setBackgroundRole(QPalette::Shadow);
            ZoomFitExecute();
            WavPlayExecute();
        });
    }
    if (style == mfsPicture || DocumentShown()) ZoomFitExecute();
    if (style == mfsSound && mediaplayer && !mediaplayer->Running()) WavPlayExecute();
    RefreshMenus();
}

void TEditMultimediaForm::SetZoomVisible(bool visible)
{
    for (QAction *a : {ZoomIn, ZoomOut, ZoomFit}) a->setVisible(visible);
    QuorOfficeZoom1->setVisible(visible);
    ZoomLabel->setVisible(visible);
}

// Asks for hidden and not for visible, so the answer is right even while the viewer itself is not
// on the screen.
bool TEditMultimediaForm::DocumentShown() const { return OleContainer1 && !OleContainer1->isHidden(); }

QAbstractScrollArea *TEditMultimediaForm::ShownArea() const
{
    if (DocumentShown()) return OleContainer1;
    return ScrollBox1;
}

QSize TEditMultimediaForm::ContentSize() const
{
    if (DocumentShown()) {
        // The first page at this zoom with the view's margins around it.
        const QMargins m = OleContainer1->documentMargins();
        return QSize(int(std::lround(OrigWidth * scale)) + m.left() + m.right(),
                     int(std::lround(OrigHeight * scale)) + m.top() + m.bottom());
    }
    if (VideoPanel && ScrollBox1->widget() == VideoPanel) return VideoPanel->size();
    return Image1->size();
}

// Changes the content of the scroll box without losing the former one. It must be taken out first,
// because setWidget deletes the widget it replaces, and Image1 and VideoPanel are used again.
void TEditMultimediaForm::ShowInScrollBox(QWidget *content)
{
    if (!content || ScrollBox1->widget() == content) return;
    if (QWidget *old = ScrollBox1->takeWidget()) {
        // Kept hidden until it is shown again.
        old->hide();
        old->setParent(Body);
    }
    ScrollBox1->setWidget(content);
    content->show();
}

// The display is made by the player, so a player is needed first. An existing panel is kept, and
// without a player VideoPanel stays null, which ShowInScrollBox accepts.
void TEditMultimediaForm::MakeVideoPanel()
{
    EnsurePlayer();
    if (VideoPanel || !mediaplayer) return;
    VideoPanel = mediaplayer->MakeDisplay(Body);
    VideoPanel->setObjectName(QStringLiteral("VideoPanel"));
    QPalette pal = VideoPanel->palette();
    pal.setColor(QPalette::Window, Qt::black);
    VideoPanel->setPalette(pal);
    VideoPanel->setAutoFillBackground(true);
    VideoPanel->hide();
}

void TEditMultimediaForm::DropVideoPanel()
{
    if (!VideoPanel) return;
    // The player may still point at it after the video ended or passed to another viewer.
    if (mediaplayer && mediaplayer->Display() == VideoPanel) mediaplayer->SetDisplay(nullptr);
    ShowInScrollBox(Image1);
    // The member is null before the panel is deleted, so nothing called meanwhile finds a dying
    // widget there.
    delete std::exchange(VideoPanel, nullptr);
}

// Takes over the size that the player reports. It is called at each change of the player, so an
// unchanged size returns early; fitting again would undo a zoom the user has chosen.
void TEditMultimediaForm::AdoptVideoSize()
{
    if (style != mfsVideo || !OwnsPlayer()) return;
    const QSize natural = mediaplayer->NaturalSize();
    if (natural.isEmpty() || natural == QSize(OrigWidth, OrigHeight)) return;
    OrigWidth = natural.width();
    OrigHeight = natural.height();
    ZoomFitExecute();
}

// Loads a PDF into the view and sets the size of its first page as the content size. False means
// that nothing is shown and setmmfile falls back to the icon and the open button. The view is made
// once, stays hidden here and is used again for later documents.
bool TEditMultimediaForm::LoadDocument(const QString &file)
{
    // Embedded are the documents the platform can draw: PDF.
    if (QFileInfo(file).suffix().compare(u"pdf", Qt::CaseInsensitive) != 0 &&
        curmm->format.compare(u"pdf", Qt::CaseInsensitive) != 0)
        return false;
    if (!FDocument) {
        FDocument = new QPdfDocument(this);
        OleContainer1 = new QPdfView(Body);
        OleContainer1->setObjectName(QStringLiteral("OleContainer1"));
        OleContainer1->setDocument(FDocument);
        OleContainer1->setPageMode(QPdfView::PageMode::MultiPage);
        OleContainer1->setZoomMode(QPdfView::ZoomMode::Custom);
        // The pages are drawn in the viewport, which is therefore the object that gets the double
        // click.
        OleContainer1->viewport()->installEventFilter(this);
        OleContainer1->hide();
        static_cast<QVBoxLayout *>(Body->layout())->insertWidget(1, OleContainer1, 1);
    }
    const QPdfDocument::Error error = FDocument->load(file);
    if (error != QPdfDocument::Error::None || FDocument->pageCount() <= 0) {
        // Damaged or locked: the document is still there to open with the desktop.
        qCWarning(lcViewer) << "document not shown:" << file << "error" << int(error);
        FDocument->close();
        return false;
    }
    // The view draws a point as the primary screen's logical resolution says.
    const QScreen *primary = QGuiApplication::primaryScreen();
    // A point is 1/72 inch. At 96 dots per inch that is 1.333 pixels, so a page of 595 by 842
    // points becomes 793 by 1123.
    const double pixelsPerPoint = (primary ? primary->logicalDotsPerInch() : 96.0) / 72.0;
    const QSizeF page = FDocument->pagePointSize(0) * pixelsPerPoint;
    OrigWidth = int(std::lround(page.width()));
    OrigHeight = int(std::lround(page.height()));
    if (OrigWidth <= 0 || OrigHeight <= 0) {
        FDocument->close();
        return false;
    }
    return true;
}

void TEditMultimediaForm::EditMediumExecute()
{
    const QString file = GetFilename();
    if (file.isEmpty() || !QFileInfo(file).isFile()) return;
    OpenWithDesktop(file, this);
}

// ------------------------------------------------------------------ playback

bool TEditMultimediaForm::OwnsPlayer() const
{
    // Owning the player is not enough. A sound may play on behind the next medium, and then this
    // viewer is still the owner while the open file is a different one.
    return mediaplayer && mediaplayer->Owner() == this && !GetFilename().isEmpty() &&
           mediaplayer->FileName() == GetFilename();
}

// Takes the shared player and makes one of its own only when there is none.
void TEditMultimediaForm::EnsurePlayer()
{
    if (mediaplayer) return;
    // Taken when first needed: pictures and documents never start the framework.
    mediaplayer = SharedMediaPlayer();
    if (!mediaplayer) {
        FOwnPlayer = MakeMediaPlayer(this);
        mediaplayer = FOwnPlayer.get();
    }
    // A shared player sends this signal to each viewer connected to it, so a viewer drops the ones
    // that do not concern its medium. ReleasePlayer ends the connection.
    connect(mediaplayer.data(), &IMediaPlayer::Changed, this, [this] {
        if (!OwnsPlayer()) return;
        AdoptVideoSize();
        ShowPlayingTime();
    });
}

// Gets the player ready for this viewer's file. If the file is open already it is not opened
// again, so a paused sound goes on where it was, even when another viewer started it.
void TEditMultimediaForm::PrepareMediaplayer()
{
    EnsurePlayer();
    if (!mediaplayer) return;
    const QString file = GetFilename();
    if (mediaplayer->FileName() != file) {
        if (!mediaplayer->FileName().isEmpty()) {
            if (mediaplayer->Running()) {
                mediaplayer->Stop();
                // The viewer that used it switches its buttons back.
                if (mediaplayer->Owner() != this) mediaplayer->NotifyOwner();
            }
            mediaplayer->Close();
        }
        // The former owner is removed before the new file is opened, so that it gets no calls
        // about a file that is not its own.
        mediaplayer->SetOwner(nullptr, nullptr);
        mediaplayer->Open(file); // an error shows as a player that does not run
    }
    if (style == mfsVideo) mediaplayer->SetDisplay(VideoPanel);
    // Set after opening; from here on the player reports to this viewer.
    mediaplayer->SetOwner(this, [this] { MediaPlayerNotify(); });
    AdoptVideoSize();
}

// Derives the three buttons from the player's state. A player that is busy with another viewer or
// file counts as not running, so Play stays available for an existing file.
void TEditMultimediaForm::SetPlayButtons()
{
    const bool running = OwnsPlayer() && mediaplayer->Running();
    const bool playable = style == mfsSound || style == mfsVideo;
    const bool exists = playable && curmm && QFileInfo(GetFilename()).isFile();
    // A paused sound can still be stopped and so rewound.
    const bool paused = OwnsPlayer() && mediaplayer->State() == IMediaPlayer::Mode::Paused;
    WavPlay->setEnabled(exists && !running);
    WavPause->setEnabled(exists && running);
    WavStop->setEnabled(exists && (running || paused));
}

// The playing time uses the label that shows the zoom for pictures. An empty text hides it, and
// the next setscale with something to zoom shows it again.
void TEditMultimediaForm::ShowPlayingTime()
{
    if (style != mfsSound && style != mfsVideo) return;
    ZoomLabel->setText(PlayingTimeText(mediaplayer ? mediaplayer->Length() : 0));
    ZoomLabel->setVisible(!ZoomLabel->text().isEmpty());
    SetPlayButtons();
    RefreshMenus();
}

QString TEditMultimediaForm::PlayingTimeShown() const { return ZoomLabel->text(); }

void TEditMultimediaForm::WavPlayExecute()
{
    if ((style != mfsSound && style != mfsVideo) || !QFileInfo(GetFilename()).isFile()) return;
    PrepareMediaplayer();
    // Already running means that the same file was started earlier, here or in another viewer.
    // Preparing has made this viewer the owner, and it must not start over.
    if (!mediaplayer || mediaplayer->Running()) {
        SetPlayButtons();
        return;
    }
    // At the end of the file Stop rewinds first; Play would otherwise have nothing left to play.
    if (mediaplayer->Length() > 0 && mediaplayer->Position() >= mediaplayer->Length()) mediaplayer->Stop();
    ShowPlayingTime();
    mediaplayer->Play();
    SetPlayButtons();
    RefreshMenus();
}

// Does nothing while the player works for another viewer or another file.
void TEditMultimediaForm::WavPauseExecute()
{
    if (!OwnsPlayer()) return;
    mediaplayer->Pause();
    SetPlayButtons();
    RefreshMenus();
}

void TEditMultimediaForm::WavStopExecute()
{
    if (!OwnsPlayer()) return;
    mediaplayer->Stop();
    SetPlayButtons();
    RefreshMenus();
}

// Called by the player for its owner. Once playing has ended the viewer lets go of the player, and
// a running slide show moves on.
void TEditMultimediaForm::MediaPlayerNotify()
{
    if (mediaplayer && !mediaplayer->Running()) {
        mediaplayer->Detach(this);
        SetPlayButtons();
        // Queued: the step may load a medium that takes the player again.
        if (Slideshow->isActive()) QTimer::singleShot(0, this, [this] { SlideshowTimer(); });
    }
    RefreshMenus();
}

// Gives the player back before the viewer goes. The file name is tested too, because
// MediaPlayerNotify may already have given up the ownership while this file is still open.
void TEditMultimediaForm::ReleasePlayer()
{
    if (!mediaplayer) return;
    if (VideoPanel && mediaplayer->Display() == VideoPanel) mediaplayer->SetDisplay(nullptr);
    // Whatever this viewer started ends with it, playing or paused.
    if (mediaplayer->Owner() == this || (!GetFilename().isEmpty() && mediaplayer->FileName() == GetFilename())) {
        mediaplayer->SetDisplay(nullptr);
        mediaplayer->Stop();
        mediaplayer->Close();
        mediaplayer->Detach(this);
    }
    // The player may live longer than this viewer. The null set below makes a second call, from
    // the destructor after closeEvent, return at once.
    disconnect(mediaplayer.data(), nullptr, this, nullptr);
    mediaplayer = nullptr;
}

void TEditMultimediaForm::ShowPersonsExecute()
{
    UpdateRegions();
    RefreshMenus();
}

// Removes all frames and name buttons and makes them anew for the present zoom. The regions are
// fractions of the picture: with a width of 2000, an x of 0.25 and a scale of 0.5, a frame starts
// 250 pixels right of the picture's edge.
void TEditMultimediaForm::UpdateRegions()
{
    qDeleteAll(FRegionWidgets);
    FRegionWidgets.clear();
    if (!ShowPersons->isChecked() || style != mfsPicture) return;
    // On the scroll box's viewport, so that a name may reach below the picture.
    QWidget *host = ScrollBox1->viewport();
    // Relative to the viewport, so it already contains the scrolling and becomes negative for a
    // scrolled picture.
    const QPoint origin = Image1->pos();
    const TRegionList &regions = Metadata.regions();
    for (int i = 0; i < regions.size(); ++i) {
        const TRegion &r = regions[i];
        auto *frame = new QFrame(host);
        frame->setObjectName(QStringLiteral("Region%1").arg(i));
        // Tells eventFilter which region a click on a plain frame belongs to; the name button has
        // a connection of its own.
        frame->setProperty("regionIndex", i);
        frame->setCursor(Qt::PointingHandCursor);
        frame->setToolTip(PlainToolTip(r.name));
        frame->setStyleSheet(QStringLiteral("QFrame { border: 2px solid %1; background: transparent; }")
                                 .arg(kRegionColor.name()));
        frame->setGeometry(origin.x() + int(std::lround(OrigWidth * r.x * scale)),
                           origin.y() + int(std::lround(OrigHeight * r.y * scale)),
                           int(std::lround(OrigWidth * r.dx * scale)), int(std::lround(OrigHeight * r.dy * scale)));
        frame->installEventFilter(this);
        frame->show();
        auto *button = new QPushButton(r.name, host);
        button->setObjectName(QStringLiteral("RegionName%1").arg(i));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoFillBackground(true);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: black; border: none; }").arg(kRegionColor.name()));
        button->setGeometry(frame->x(), frame->y() + frame->height() + 2, frame->width(),
                            button->fontMetrics().height() + 8);
        connect(button, &QPushButton::clicked, this, [this, i] { RegionClick(i); });
        button->show();
        FRegionWidgets << frame << button;
    }
    // The picture position these widgets were placed for. PlaceRegions measures its shift from
    // here.
    FRegionOrigin = origin;
}

// Moves the existing widgets along when the picture scrolls or is centred anew. Scrolling right by
// 30 pixels moves the picture by -30, and the regions follow by the same amount. A changed zoom
// goes through UpdateRegions instead.
void TEditMultimediaForm::PlaceRegions()
{
    if (FRegionWidgets.isEmpty()) return;
    const QPoint delta = Image1->pos() - FRegionOrigin;
    if (delta.isNull()) return;
    for (QWidget *w : std::as_const(FRegionWidgets)) w->move(w->pos() + delta);
    FRegionOrigin = Image1->pos();
}

QString TEditMultimediaForm::RegionQuery(const QString &name)
{
    // The name comes from the picture: quoted as the parser reads strings, it
    // never leaves the text, and a quote in it is still matched.
    return QStringLiteral("NAMEMATCH(%1)").arg(StringConstantCode(name));
}

// Opens the chooser of persons, filtered by the region's name, and shows the person picked. An
// index outside the list leaves the query unset and so opens the chooser without a filter.
void TEditMultimediaForm::RegionClick(int index)
{
    if (!MainWindow() || !MainWindow()->IndividualChooser()) return;
    TChooserRequest request;
    request.mode = TChooserMode::Select;
    request.caption = GetText(5010);
    if (index >= 0 && index < Metadata.regions().size()) request.query = RegionQuery(Metadata.regions()[index].name);
    const auto chosen = MainWindow()->SelectIndividual(request);
    if (chosen && !chosen->isEmpty()) MainWindow()->ShowObject(chosen->first());
}

// Handles events of four kinds of objects: the full-screen window, the viewport of the document
// view, the picture and the region frames. Returning true keeps an event from its target.
bool TEditMultimediaForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FFullScreenWindow && event->type() == QEvent::Close) {
        // The window must not close by itself, since Body is inside it. The close is refused and
        // the normal way out of full screen is queued, which moves Body back first.
        event->ignore();
        QTimer::singleShot(0, FullScreen, &QAction::trigger);
        return true;
    }
    if (OleContainer1 && watched == OleContainer1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (EditMedium->isEnabled()) EditMedium->trigger();
        return true;
    }
    // The event is not used up here; Image1 still needs it to take its new place and size.
    if (watched == Image1 && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) PlaceRegions();
    if (watched != Image1) {
        if (event->type() == QEvent::MouseButtonRelease && watched->property("regionIndex").isValid())
            RegionClick(watched->property("regionIndex").toInt());
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (EditMedium->isEnabled()) EditMedium->trigger();
        return true;
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton) break;
        Image1->setCursor(Qt::ClosedHandCursor);
        // Global positions, because the picture moves under the pointer while it is dragged and
        // positions relative to it would shift along.
        DownX = int(me->globalPosition().x());
        DownY = int(me->globalPosition().y());
        // The states are 0 for no button, 1 for pressed and 2 for dragging. More than 4 pixels
        // lead from 1 to 2, so a slightly shaky click does not scroll.
        DownMode = 1;
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        const int x = int(me->globalPosition().x()), y = int(me->globalPosition().y());
        // The release may have gone to another window; without the button held, the drag is over.
        if (DownMode == 2 && !(me->buttons() & Qt::LeftButton)) DownMode = 0;
        if (DownMode == 1 && (qAbs(x - DownX) > 4 || qAbs(y - DownY) > 4)) DownMode = 2;
        if (DownMode == 2) {
            // The bar moves against the pointer: from 100 to 90 it advances by 10, and the picture
            // follows the hand to the left.
            ScrollBox1->horizontalScrollBar()->setValue(ScrollBox1->horizontalScrollBar()->value() + DownX - x);
            ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->value() + DownY - y);
            DownX = x;
            DownY = y;
        }
        return DownMode != 0;
    }
    case QEvent::MouseButtonRelease:
        Image1->setCursor(Qt::OpenHandCursor);
        DownMode = 0;
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ slide show

void TEditMultimediaForm::GetSlideshowState(int &idx, int &count)
{
    // Both stay -1 when there is no usable list and also when curmm is not in it. In the second
    // case the commands remain enabled, so callers must test the numbers as well.
    idx = count = -1;
    // The list and its window count as one: if either is gone, the slide show is over.
    if (!slideshowform || !slideshowlist) slideshowform = nullptr;
    const bool enabled = slideshowform && slideshowlist && slideshowlist->count() > 0;
    for (QAction *a : {SlideshowNext, SlideshowPrev, SlideshowAuto}) a->setEnabled(enabled);
    if (!enabled) {
        if (Slideshow->isActive()) Slideshow->stop();
        SlideshowAuto->setChecked(false);
        return;
    }
    for (int i = 0; i < slideshowlist->count(); ++i)
        if (ItemMedium(slideshowlist->item(i)) == curmm) {
            idx = i;
            count = slideshowlist->count();
            return;
        }
}

// Finds the next medium in the given direction that the slide show includes, going round at the
// ends, or returns curmm if there is no other. It tries count - 1 steps and so does not come back
// to the start.
TMultimedia *TEditMultimediaForm::NextSlide(bool forward)
{
    int idx, count;
    GetSlideshowState(idx, count);
    if (idx < 0 || count < 0) return curmm;
    for (int step = 1; step < count; ++step) {
        // The second addition keeps the index from being negative: from 0 backwards in a list of
        // 5, -1 % 5 is -1 and becomes 4.
        const int i = ((forward ? idx + step : idx - step) % count + count) % count;
        TMultimedia *m = ItemMedium(slideshowlist->item(i));
        // The list's window may not have caught up with a medium freed since.
        if (!m || !CurrentTree() || !CurrentTree()->Multimedias.contains(m)) continue;
        const int kind = KindOf(*m);
        // SlideshowMedia has one bit for each kind from 0 to 3; a value of 5, for example, lets
        // kinds 0 and 2 through. Links are left out whatever the bits say.
        if (kind != mkLink && kind < 4 && (SlideshowMedia >> kind) & 1) return m;
    }
    return curmm;
}

void TEditMultimediaForm::UpdateSlideshowActions()
{
    const bool has = slideshowlist && slideshowform;
    for (QAction *a : {SlideshowNext, SlideshowPrev, SlideshowAuto}) a->setVisible(has);
    int idx, count;
    // Called for its effect on the actions; the two numbers are not needed here.
    GetSlideshowState(idx, count);
}

void TEditMultimediaForm::SlideshowNextExecute()
{
    curmm = NextSlide(true);
    setmmfile();
    // Starts the full delay again, so that a slide reached by hand just before the timeout is not
    // replaced at once. The test comes after setmmfile, which stops the timer if the list is gone.
    if (Slideshow->isActive()) Slideshow->start(qMax(1, SlideshowDelay) * 1000);
    RefreshMenus();
}

void TEditMultimediaForm::SlideshowPrevExecute()
{
    int idx, count;
    GetSlideshowState(idx, count);
    if (idx < 0 || count < 0) return;
    curmm = NextSlide(false);
    setmmfile();
    RefreshMenus();
}

// Starts or stops the automatic slide show, going by the timer and not by the action's mark, which
// the click has already changed. The mark is then set to agree with the timer.
void TEditMultimediaForm::SlideshowAutoExecute()
{
    // Sender is the checkable action: its checked state is the new state.
    if (Slideshow->isActive()) {
        Slideshow->stop();
        SlideshowAuto->setChecked(false);
    } else {
        int idx, count;
        GetSlideshowState(idx, count);
        // GetSlideshowState has just brought this flag up to date, and it is false without a list
        // or with an empty one.
        if (!SlideshowAuto->isEnabled()) {
            SlideshowAuto->setChecked(false);
            return;
        }
        SlideshowAuto->setChecked(true);
        // A damaged delay below one second counts as one.
        Slideshow->start(qMax(1, SlideshowDelay) * 1000);
        // A sound that is not yet playing is started first and gets its turn. In the other cases
        // the show steps on right away.
        if (style != mfsSound || (mediaplayer && mediaplayer->Running()))
            SlideshowNextExecute();
        else
            WavPlayExecute(); // the next slide follows when the sound ends
    }
    RefreshMenus();
}

// Decides whether the show may step on now. A video of this viewer plays to its end. A sound plays
// on behind pictures, but if the next medium needs the player for another file, the step waits.
// MediaPlayerNotify comes here again when the playing ends.
void TEditMultimediaForm::SlideshowTimer()
{
    TMultimedia *next = NextSlide(true);
    if (mediaplayer && mediaplayer->Running() && mediaplayer->Owner() == this) {
        if (style == mfsVideo) return;
        const int kind = next ? KindOf(*next) : mkOther;
        if ((kind == mkSound || kind == mkVideo) && next != curmm && MediumFullFileName(*next) != mediaplayer->FileName())
            return;
    }
    SlideshowNextExecute();
}

// ------------------------------------------------------------------ window

QString TEditMultimediaForm::ShortenFileName(const QString &name, const QFontMetrics &fm, int width)
{
    // Shortens the folder part and keeps the file name whole: /media/photos/trip/lake.jpg may
    // become /media/ph.../lake.jpg. If the name alone is too wide, the front is used up and the
    // result stays wider than asked. A name without a separator loses its beginning instead.
    if (fm.horizontalAdvance(name) <= width) return name;
    qsizetype sep = -1;
    for (QChar c : {u':', u'/', u'\\'}) sep = qMax(sep, name.lastIndexOf(c));
    if (sep < 0) return fm.elidedText(name, Qt::ElideLeft, width);
    QString front = name.left(sep);
    const QString back = QStringLiteral("...") + name.mid(sep);
    while (!front.isEmpty() && fm.horizontalAdvance(front + back) > width) front.chop(1);
    return front + back;
}

// Gives the file name the width that the visible zoom controls leave, with 20 pixels for the gaps,
// but not less than 40.
void TEditMultimediaForm::LayoutStatusBar()
{
    if (!curmm) return;
    int others = 20;
    for (QWidget *w : {static_cast<QWidget *>(ZoomLabel), static_cast<QWidget *>(QuorOfficeZoom1)})
        if (w->isVisible()) others += w->width();
    FileLabel->setText(ShortenFileName(curmm->filename, FileLabel->fontMetrics(), qMax(40, StatusBar->width() - others)));
}

QString TEditMultimediaForm::FileNameText() const { return FileLabel->text(); }
QString TEditMultimediaForm::ZoomText() const { return ZoomLabel->text(); }

void TEditMultimediaForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutStatusBar();
}

// A command that is hidden counts as disabled in the menus, even if its action is enabled.
TMediumMenuState TEditMultimediaForm::MenuState() const
{
    TMediumMenuState s;
    auto st = [](const QAction *a) { return TOutputActionState{a->isEnabled() && a->isVisible(), a->isChecked()}; };
    s.slidePrev = st(SlideshowPrev);
    s.slideNext = st(SlideshowNext);
    s.slidePlay = st(SlideshowAuto);
    s.slideFullscreen = st(FullScreen);
    s.play = st(WavPlay);
    s.pause = st(WavPause);
    s.stop = st(WavStop);
    s.edit = st(EditMedium);
    s.metadata = st(ShowMetadata);
    s.toMap = st(ShowMap);
    s.showPersons = st(ShowPersons);
    s.hasMedium = curmm != nullptr;
    s.kind = style;
    return s;
}

void TEditMultimediaForm::ShowMapExecute()
{
    TMultimedia *mm = curmm;
    if (!mm || !ShowMap->isEnabled()) return;
    // Position and title are copied before the map opens, so that the call below uses what was
    // shown at the click.
    const double lat = MapLatitude, lon = MapLongitude;
    const QString title = TitleEdit->text();
    TMapForm *map = ShowMapWindow();
    if (!map) return;
    if (title != mm->title) {
        mm->title = title;
        MarkTreeModified(mm->Tree());
    }
    map->ShowMedium(mm, lat, lon);
}

void TEditMultimediaForm::RefreshMenus()
{
    // Left out while closing; closeEvent refreshes the menus itself after the viewer has been
    // signed off.
    if (MainWindow() && !FClosing) MainWindow()->EnableMenus(false);
}

// Makes this viewer the one the main window's medium commands refer to. The menus are refreshed
// after it has been registered, and then the ribbon page is shown.
void TEditMultimediaForm::FormActivate()
{
    if (!MainWindow() || FClosing) return;
    MainWindow()->SetLastActiveMedium(this);
    MainWindow()->EnableMenus(false);
    MainWindow()->ShowRibbonPage(TRibbonPageKind::Medium);
}

void TEditMultimediaForm::RecordEnding(const void *)
{
    // The notice may concern some other record; the viewer closes only if its own medium is gone.
    if (curmm.Lost()) closeLater();
}

void TEditMultimediaForm::TreeEnding()
{
    closeLater();
}

// Closes after the current event, because the caller is still busy taking the record or tree down.
// The timer stops at once, so that no slide is loaded in between, and the flag keeps several
// notices from queueing more than one close.
void TEditMultimediaForm::closeLater()
{
    Slideshow->stop();
    if (FClosePosted) return;
    FClosePosted = true;
    QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::QueuedConnection);
}

// In the work area the sub-window has to be closed, or its empty frame would remain.
void TEditMultimediaForm::Close()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) sub->close();
    else close();
}

void TEditMultimediaForm::closeEvent(QCloseEvent *event)
{
    // Set first: from here on ViewerOf passes over this viewer, and RefreshMenus and FormActivate
    // do nothing.
    FClosing = true;
    Slideshow->stop();
    ReleasePlayer();
    if (IsFullscreen()) {
        QWidget *w = FFullScreenWindow;
        FFullScreenWindow = nullptr;
        w->removeEventFilter(this);
        // Body is still inside this window and is deleted with it, so no medium may be loaded into
        // the viewer after this point.
        w->deleteLater();
    }
    QWidget::closeEvent(event);
    if (!MainWindow()) return;
    // The viewer is signed off before the menus are refreshed, so that they no longer take their
    // state from it.
    MainWindow()->WindowClosed(this);
    if (MainWindow()->LastActiveMedium() == this) MainWindow()->SetLastActiveMedium(nullptr);
    if (curmm) MainWindow()->MediaChanged(curmm);
    MainWindow()->EnableMenus(false);
}
