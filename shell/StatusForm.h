#pragma once

#include "controls/ShellWindows.h"

#include <QDialog>
#include <array>
#include <functional>

class IDesktopOpener;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStringListModel;
class QTabWidget;
class QTimer;
class QToolButton;
class QUrl;
class TFamTree;
class TIndividual;
class IShellFileDialogs;
class TStatusForm;

// What the status window asks of the program; the shell fills it.
struct TStatusServices {
    // Runs a command of the main window by its action name ("EditNotes").
    std::function<void(const QString &action)> runCommand;
    std::function<void(TIndividual *indi)> showPerson;
    // The person chooser for the home person; nil for Cancel.
    std::function<TIndividual *()> chooseHomePerson;
    // Opens a web address (http and https only are passed).
    std::function<bool(const QUrl &url)> openUrl;
    IShellFileDialogs *files = nullptr;
    // The shell's images by index (138, 141-143 large, 234 small).
    std::function<QIcon(int index)> image;
    // Told when the window closes (it frees itself).
    std::function<void(TStatusForm *form)> closed;
};

// The facts of the open family tree, its submitter and the import log.
class TStatusForm : public QDialog, public IShellWindow
{
    Q_OBJECT
public:
    explicit TStatusForm(TStatusServices services, QWidget *parent = nullptr);
    ~TStatusForm() override;

    // IShellWindow
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned) override { DataUpdate(); }
    void Close() override;
    QWidget *Widget() override { return this; }

    void DataUpdate();
    void FillSubmitter();
    void GetSubmitter();
    // Lists the import log of the tree; a large log is read on a worker and its page
    // follows when the lines are there.
    void FillImportLog();
    void OKButtonClick();
    void SelectHomeIndividualClick();
    void DeleteHomeIndividualClick();
    void ShowDebugPage();

    int memoryignore = 0;
    QTabWidget *Pages = nullptr;
    QLabel *Title = nullptr, *FileName = nullptr, *Folder = nullptr, *FileSize = nullptr, *FileDate = nullptr,
           *Charset = nullptr, *SourceSystem = nullptr, *ReadOnlyPicture = nullptr, *HomeIndividual = nullptr,
           *Manufacturer = nullptr, *NewTasksPicture = nullptr;
    QToolButton *InfoButton = nullptr, *HomeIndiButton = nullptr;
    QList<QLabel *> Counts;      // persons ... tasks, locations
    QList<QLabel *> CountLinks;  // their captions
    QLineEdit *SubmitterName = nullptr;
    QPlainTextEdit *SubmitterAddress = nullptr;
    // Phone, fax, e-mail, web: three edits each, and a "more..." link per kind.
    QList<QLineEdit *> SubmitterEdits[4];
    QLabel *MoreLinks[4] = {};
    // The log's lines as one list: a widget item per line made a large log slow to
    // show and to free.
    QListView *ImportLog = nullptr;
    QStringListModel *ImportLogLines = nullptr;
    QListWidget *DebugCounters = nullptr;
    QLabel *MemoryText = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void Finish();
    void ShowImportLog(QStringList lines, bool truncated);
    // The picture and images the home person's button was last given.
    std::array<qint64, 3> homeIconKey{-1, -1, -1};
    int logRequest = 0; // the newest log read: an older one that answers late is dropped
    bool finished = false;
    void ProgressiveDisplay();
    void SaveLogToFileClick();
    TStatusServices services;
    QTimer *Timer1 = nullptr;
    QWidget *importPage = nullptr, *debugPage = nullptr;
};

// "2000 Bytes", "12 kBytes", "3 MBytes".
QString MemorySizeText(qint64 bytes);
