#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>

class QCheckBox;
class QComboBox;
class QCommandLinkButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEditMultimediaForm;
class TMultimedia;
class TRecordWithMMandNotes;
class TWizardButtons;

// Runs one scan on the scanner interface; pictures and the end come back queued.
class TScanWorker : public QThread
{
    Q_OBJECT
public:
    TScanWorker(QString device, bool batch, QObject *parent);
    std::atomic<bool> cancel{false};
signals:
    void Picture(const QImage &image);
    void Finished(int pictures, bool cancelled, const QString &error);

protected:
    void run() override;

private:
    const QString FDevice;
    const bool FBatch;
};

// The wizard behind every "add a medium": link a medium of this tree, add files,
// scan pictures, or link a web address (a favourite or a typed one).
class TMediaAddWizardForm : public QDialog
{
    Q_OBJECT
public:
    enum TStep { stStart, stLinkOnly, stSource, stFolder, stWebLink };

    explicit TMediaAddWizardForm(QWidget *parent = nullptr);
    ~TMediaAddWizardForm() override;

    // The folder of the web-link favourites (.url files); from the settings.
    QString FavoritesFolder;
    // The record new or chosen media are attached to; may be nil.
    TRecordWithMMandNotes *linkto = nullptr;
    // The viewer opened for a new medium, or nil.
    QPointer<TEditMultimediaForm> newform;
    // The media this run added or linked, in order.
    QList<TMultimedia *> Added;

    void Prepare();
    TStep Step() const;
    bool Scanning() const { return FWorker != nullptr; }

    // The file a scanned picture is saved as: the first free name of title,
    // "title (n)" and so on in folder (see the body). exists tells which are taken.
    static QString ScanFileName(const QString &folder, const QString &title, int count, bool single,
                                const std::function<bool(const QString &)> &exists);
    // A title made safe for a file name: no "/", "\" or control characters, no leading ".".
    static QString SafeFileTitle(const QString &title);
    // The address of a web shortcut file ([InternetShortcut] URL=); empty when the
    // file is large, binary or has none.
    static QString ReadShortcutUrl(const QString &file);
    // True for an http or https address with a host.
    static bool IsWebAddress(const QString &text);

    // The folder chooser of the scan step; tests replace it.
    static std::function<QString(QWidget *parent, const QString &start)> ChooseFolder;

    QCommandLinkButton *LinkTree = nullptr, *LinkFile = nullptr, *LinkScanner = nullptr, *LinkWeb = nullptr;
    QListWidget *MediaTitles = nullptr;
    QListWidget *Sources = nullptr;
    QLabel *NoDevice = nullptr, *ScanMessage = nullptr;
    QLineEdit *ScanTitle = nullptr;
    QComboBox *ScanFolder = nullptr;
    QCheckBox *FeederBox = nullptr;
    QTreeWidget *Favorites = nullptr;
    QLineEdit *WebTitle = nullptr, *WebUrl = nullptr;
    QPushButton *DoneButton = nullptr, *NextButton = nullptr, *Next2Button = nullptr, *RefreshButton = nullptr,
                *CancelButton = nullptr;
    TWizardButtons *Wizard = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildForm();
    void ShowStep(TStep step);
    void TreeClick();
    void FileClick();
    void ScannerClick();
    void WebClick();
    void DoneClick();
    void NextClick();
    void Next2Click();
    void BackClick();
    void FillSources();
    void FillFavorites(QTreeWidgetItem *parent, const QString &folder);
    void FavoriteSelected();
    void UpdateDone();
    void PictureAcquired(const QImage &image);
    void ScanFinished(int pictures, bool cancelled, const QString &error);
    void BackToStart();
    void AddedMedium(TMultimedia *m);

    QStackedWidget *Pages = nullptr;
    QPointer<TScanWorker> FWorker;
    QString twaintitle, twainfolder;
    int twaincount = 0;
    bool FSingle = true;
    bool FHasFeeder = false;
    TMultimedia *LastTwainMedium = nullptr;
    bool FPrepared = false;
};

// Runs the wizard modally for record (nil: media without a record). Returns the
// viewer it left open, brought to the front, or nil; added receives the media
// the run added or linked.
TEditMultimediaForm *AddMediumWithWizard(TRecordWithMMandNotes *record, QWidget *parent,
                                         QList<TMultimedia *> *added = nullptr);
// How the wizard is shown; tests replace it to drive the window.
extern std::function<int(TMediaAddWizardForm &)> ExecMediaAddWizard;
