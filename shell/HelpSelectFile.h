#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QListWidget;
class QPushButton;
class QToolButton;

// Chooses one of the installed manuals (zolt-*.pdf), adds one through the
// update feed or deletes one.
class THelpSelectFileForm : public QDialog
{
    Q_OBJECT
public:
    explicit THelpSelectFileForm(QWidget *parent = nullptr);

    // The folders searched, in order; a name found in an earlier folder wins.
    QStringList Folders;
    // The manual chosen (full path); empty after Cancel.
    QString HelpFileName;

    QListWidget *List = nullptr;
    QToolButton *AddButton = nullptr, *DeleteButton = nullptr;
    QPushButton *OKButton = nullptr, *CancelButton = nullptr;

    // Runs the manual download; the list is built again afterwards.
    std::function<void()> DownloadManual;
    // Asks before deleting; tests replace it.
    std::function<bool()> ConfirmDelete;

    void Build();
    void DeleteClick();
    void AddClick();

protected:
    void accept() override;
    void reject() override;

private:
    QStringList FFiles;
};
