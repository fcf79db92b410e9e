#pragma once

#include <QDialog>

#include <functional>

// Kept free of the output headers: their names clash with the window side's in
// the moc unit.
class TBookmark;
class TBookmarks;
class TGraphOutput;
enum TBookmarkCategory : int;

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QWidget;

// The bookmark manager: the bookmarks of the open tree on three pages (charts,
// lists, books), renamed in place and deleted after a question.
class TBookmarksForm : public QDialog
{
    Q_OBJECT
public:
    // confirmDelete asks whether a bookmark may go (true: yes); changed runs
    // whenever the list or a caption changed, and when the dialog closes.
    TBookmarksForm(TBookmarks &bookmarks, std::function<bool()> confirmDelete, std::function<void()> changed,
                   QWidget *parent = nullptr);

    TBookmarkCategory Category = TBookmarkCategory(0); // bmCharts
    bool setup = false;

    QTabWidget *Tab;
    QWidget *ChartsTab, *ListsTab, *BooksTab;
    QListWidget *ListCharts, *ListReports, *ListBooks;
    QPushButton *ButtonChartRename, *ButtonChartDelete;
    QPushButton *ButtonReportRename, *ButtonReportDelete;
    QPushButton *ButtonBookRename, *ButtonBookDelete;
    QPushButton *CloseButton;
    QAction *ChartRename, *ChartDelete, *ListRename, *ListDelete, *BookDelete;

    // The bookmark an item carries.
    static TBookmark *ItemBookmark(const QListWidgetItem *item);

public slots:
    void SetupBookmarks();
    void EnableButtons();
    void ChartRenameExecute();
    void ListRenameExecute();
    void ButtonBookRenameClick();
    void ChartDeleteExecute();
    void ListDeleteExecute();
    void BookDeleteExecute();
    void CloseButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;

private:
    void renameSelected(QListWidget *list);
    void deleteSelected(QListWidget *list);
    void itemEdited(QListWidgetItem *item);
    void formClose();

    TBookmarks &FBookmarks;
    std::function<bool()> FConfirmDelete;
    std::function<void()> FChanged;
    bool FFilling = false;
    bool FClosed = false;
};

// Names a new bookmark of an output and adds it to the list.
class TBookmarkAddForm : public QDialog
{
    Q_OBJECT
public:
    // confirmOverwrite asks whether a bookmark with the same caption may be
    // replaced (true: yes); changed runs after the bookmark was added.
    TBookmarkAddForm(TBookmarks &bookmarks, TGraphOutput *output, std::function<bool()> confirmOverwrite,
                     std::function<void()> changed, QWidget *parent = nullptr);

    TGraphOutput *graphoutput;
    bool setup = false;
    QLabel *Label1, *Label4;
    QLineEdit *Edit1;
    QPushButton *Button1;

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TBookmarks &FBookmarks;
    std::function<bool()> FConfirmOverwrite;
    std::function<void()> FChanged;
};
