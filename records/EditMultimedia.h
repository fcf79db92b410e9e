#pragma once

#include "controls/OutputWindowView.h"
#include "controls/ShellWindows.h"
#include "model/RecordWatch.h"
#include "records/MediumMetadataReader.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class TQuorOfficeZoom;
class QStatusBar;
class QTimer;
class TMultimedia;

// How a viewer shows its medium: the media kind.
enum TMediaFormStyle : int { mfsPicture = 0, mfsSound = 1, mfsOLE = 2, mfsVideo = 3, mfsURL = 4 };

class IMediaPlayer;

// The viewer of one medium, a sub-window of the main window's work area (a
// window of its own without one). Pictures are zoomed, panned, shown full
// screen and tagged with the persons of their face regions; sound and video
// play through the main window's shared player; documents show their kind and
// name and open with the desktop.
class TEditMultimediaForm : public QWidget, public IShellWindow, private TRecordWatcher
{
    Q_OBJECT

public:
    // Opens a viewer on M. With a list of media (items carrying the medium in
    // MediaItemRole) the viewer steps through it while the list's window is open.
    static TEditMultimediaForm *CreateEx(QWidget *AOwner, TMultimedia *M, QListWidget *Aslideshowlist = nullptr);
    ~TEditMultimediaForm() override;
    // The open viewer of a medium (the last opened one), or nil.
    static TEditMultimediaForm *ViewerOf(const TMultimedia *medium);
    void BringToFront();

    // Tells the user something ("File not found"); tests replace it.
    static std::function<void(QWidget *parent, const QString &text, const QString &caption)> ShowMessage;

    // Guarded: the viewer closes when its medium is freed, wherever that happens.
    TRecordRef<TMultimedia> curmm;
    TMediaFormStyle style = mfsPicture;
    double scale = 1;
    double MapLatitude = -1000, MapLongitude = -1000;
    int OrigWidth = 0, OrigHeight = 0;
    int DownX = 0, DownY = 0, DownMode = 0;
    TMetadata Metadata;
    QPointer<QListWidget> slideshowlist;
    QPointer<QWidget> slideshowform;

    QAction *ZoomIn, *ZoomOut, *ZoomFit, *EditMedium, *WavPlay, *WavPause, *WavStop, *FullScreen, *SlideshowPrev,
        *SlideshowNext, *SlideshowAuto, *ShowMetadata, *ShowMap, *ShowPersons;
    QTimer *Slideshow;
    QLineEdit *TitleEdit;
    // The player: the main window's, or one of the viewer's own without one.
    QPointer<IMediaPlayer> mediaplayer;
    // The video display (the player's widget) and the documents' open button.
    QWidget *VideoPanel = nullptr;
    QPushButton *OpenDesktopButton = nullptr;

    // Makes the player hold this viewer's file and call this viewer back.
    void PrepareMediaplayer();
    // The player holds this viewer's file and this viewer owns it.
    bool OwnsPlayer() const;
    void WavPlayExecute();
    void WavPauseExecute();
    void WavStopExecute();
    // The player stopped by itself or was taken over.
    void MediaPlayerNotify();
    // The playing time in the status bar.
    QString PlayingTimeShown() const;

    void setmmfile();
    QString GetFilename() const;
    bool IsFullscreen() const { return FFullScreenWindow != nullptr; }
    void setscale();
    // The room the window may take, for ZoomFit and ZoomIn.
    QSize Room() const;
    // Slide show: position of curmm in the list and the number of items, -1
    // both when the list is gone or empty or curmm is not in it.
    void GetSlideshowState(int &idx, int &count);
    // The next (or previous) slide of a kind the slide show takes.
    TMultimedia *NextSlide(bool forward);
    void SlideshowTimer();
    // The region frames and name buttons now shown.
    QList<QWidget *> RegionWidgets() const { return FRegionWidgets; }
    // The status bar's file name text and zoom text.
    QString FileNameText() const;
    QString ZoomText() const;
    // The picture shown, or the kind's icon and file name for other media.
    QLabel *Image1 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;

    // Shortens a path with "..." before its last separator until it fits width.
    static QString ShortenFileName(const QString &name, const QFontMetrics &fm, int width);

    // The person chooser's condition for a region's name.
    static QString RegionQuery(const QString &name);

    TMediumMenuState MenuState() const;
    // The picture's position on the map: opens the map, stores the title field
    // into the medium and zooms to the medium's marker.
    void ShowMapExecute();

    // IShellWindow
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override { Q_UNUSED(parts); }
    void Close() override;
    QWidget *Widget() override { return this; }
    TMultimedia *Medium() const override { return curmm; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit TEditMultimediaForm(QWidget *parent);
    void RecordEnding(const void *record) override;
    void TreeEnding() override;
    void closeLater();
    bool FClosePosted = false;
    void BuildForm();
    void ZoomFitExecute();
    void ZoomInExecute();
    void ZoomOutExecute();
    void FullScreenExecute();
    void SlideshowNextExecute();
    void SlideshowPrevExecute();
    void SlideshowAutoExecute();
    void EditMediumExecute();
    void ShowPersonsExecute();
    void UpdateRegions();
    void RegionClick(int index);
    // Keeps the region widgets on the picture when it moves in the scroll box.
    void PlaceRegions();
    void FormActivate();
    void LayoutStatusBar();
    void UpdateSlideshowActions();
    void RefreshMenus();
    // Resizes the surrounding window so that the scroll box holds size.
    void FitWindowTo(QSize content);
    void SetPlayButtons();
    void EnsurePlayer();
    void ReleasePlayer();
    void ShowPlayingTime();
    QWidget *Body = nullptr;
    std::unique_ptr<IMediaPlayer> FOwnPlayer;

    QPixmap FPicture;
    QStatusBar *StatusBar = nullptr;
    QLabel *FileLabel = nullptr, *ZoomLabel = nullptr;
    TQuorOfficeZoom *QuorOfficeZoom1 = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *Button1 = nullptr;
    QWidget *FFullScreenWindow = nullptr;
    QList<QWidget *> FRegionWidgets;
    QPoint FRegionOrigin;
    bool FClosing = false;
};
