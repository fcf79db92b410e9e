#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

class QCommandLinkButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TMultimedia;
class TWizardButtons;

// Checks which files of a snapshot exist, off the user-interface thread.
class TCheckThread : public QThread
{
    Q_OBJECT
public:
    struct Item {
        QString path;
        bool link = false; // a web link: has no file, never missing
    };
    TCheckThread(QList<Item> items, QObject *parent);
    std::atomic<bool> terminated{false};

signals:
    void Progress(int done);
    // The rows whose files are missing and the total size of the others.
    void Checked(const QList<int> &missing, qint64 size);

protected:
    void run() override;

private:
    const QList<Item> FItems;
};

// Looks for files by name below start folders, breadth first. Follows no
// symbolic link into a folder, enters no folder twice (device and inode) and
// none of the excluded mount points.
class TScanThread : public QThread
{
    Q_OBJECT
public:
    // names: upper-case file names and the rows that wait for each.
    TScanThread(QHash<QString, QList<int>> names, QStringList start, QStringList excluded, QObject *parent);
    std::atomic<bool> terminated{false};
    // Upper-case name of a stored file name: no folder ("/" and "\" both split).
    static QString NameKey(const QString &storedName);

signals:
    void Progress(int foldersDone);
    // A file was found for rows: its full path (with "/") and size.
    void Found(const QString &path, const QList<int> &rows, qint64 size);
    void Done(bool terminated);

protected:
    void run() override;

private:
    QHash<QString, QList<int>> FNames;
    const QStringList FStart;
    const QStringList FExcluded;
};

// The media check: finds the media whose files are missing and relocates them
// by an automatic search, by hand, or removes them. Modal; its workers get
// snapshots and answer by queued signals, and only this window touches media.
class TMediaCheckForm : public QDialog
{
    Q_OBJECT
public:
    enum TStep { stScanning, stFaults, stAutomatic, stManual, stAllFound };

    explicit TMediaCheckForm(QWidget *parent = nullptr);
    ~TMediaCheckForm() override;

    void StartCheck();
    // Prepares the window for one medium known to be missing: no check runs.
    void SingleFile(TMultimedia *medium);
    void CheckDone();
    void StartScanDrives();

    TStep Step() const;
    QList<TMultimedia *> MissingMedia() const;
    bool Busy() const { return CheckThread || ScanThread; }
    qint64 Size = 0;

    // The questions and choosers the window asks; tests replace them.
    static std::function<bool()> ConfirmRemove;
    static std::function<void()> RemoveDone;
    static std::function<QString(QWidget *parent, const QString &startName)> ChooseFile;
    static std::function<QString(QWidget *parent, const QString &startFolder)> ChooseFolder;

    QListWidget *ListBox1 = nullptr;
    QListWidget *DriveList = nullptr;
    QLabel *ResultText = nullptr, *SizeText = nullptr, *ProgressLabel = nullptr, *OldLocation = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QCommandLinkButton *AutoLink = nullptr, *ManualLink = nullptr, *RemoveLink = nullptr;
    QRadioButton *ScanDrives = nullptr, *ScanFolder = nullptr;
    QLineEdit *FolderEdit = nullptr;
    QPushButton *StartButton = nullptr, *SelectButton = nullptr, *CancelButton = nullptr, *OKButton = nullptr;
    TWizardButtons *Wizard = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildForm();
    void ShowStep(TStep step);
    void AutomaticClick();
    void ManualClick();
    void RemoveClick();
    void SelectClick();
    void ManualSelectionChanged();
    void BackClick();
    void BuildDriveList();
    void Relocate(TMultimedia *m, const QString &path, qint64 size);
    void StopWorkers();
    QListWidgetItem *ItemOf(TMultimedia *m) const;

    QStackedWidget *Pages = nullptr;
    QPointer<TCheckThread> CheckThread;
    QPointer<TScanThread> ScanThread;
    // The media of the running worker's snapshot, by row.
    QList<TMultimedia *> FSnapshot;
    bool FStarted = false;
};
