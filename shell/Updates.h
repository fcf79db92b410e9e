#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TDownloadableItem;

// The list of what the update feed offers, one panel per item with its
// install button.
class TUpdatesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TUpdatesForm(QWidget *parent = nullptr);

    // When not empty, only that category is shown.
    QString RestrictToCategory;

    QLabel *Heading = nullptr, *VersionLabel = nullptr, *NoUpdates = nullptr;
    QScrollArea *Scroll = nullptr;
    QWidget *PanelGroup = nullptr;
    QPushButton *RefreshButton = nullptr, *Cancel = nullptr;

    struct TItemPanel {
        QWidget *panel = nullptr;
        QLabel *caption = nullptr;
        QLabel *body = nullptr;
        QPushButton *button = nullptr;
        QProgressBar *bar = nullptr;
        TDownloadableItem *item = nullptr;
        bool installed = false;
    };
    QList<TItemPanel> Panels;

    // Opens the help after a manual was installed; the main window sets it.
    std::function<void()> OpenHelp;
    // Prepares the main window to close before a program update; false when the
    // user cancelled. Run after a successful update: closes the main window.
    std::function<bool()> PrepareToClose;
    std::function<void()> CloseProgram;
    // Lets the main window recount the offered items.
    std::function<void()> Recount;
    // Opens a link of a panel (https only).
    std::function<void(const QUrl &url)> OpenLink;

    void BuildItemList();
    void RefreshButtonClick();
    void NormalUpdateClick(int index);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void AddItemPanel(TDownloadableItem *item);
};
