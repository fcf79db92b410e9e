#pragma once

// Converting layout files of the program's first version (INI files "*.layout" in the
// layout folder) into templates of the current format.

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TWizardButtons;

// Converts the old file name + ".layout" of folder into templates in the same folder and
// returns its log line: the name, then " done." for a file of one report, or one "." per
// converted report and " done.", and " failed." for each report that cannot be converted.
QString ImportOldLayout(const QString &folder, const QString &name);

class TLayoutImportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLayoutImportForm(QWidget *parent = nullptr, const QString &folder = QString());

    QWidget *PanelLayouts = nullptr;
    QListWidget *ListOldLayouts = nullptr;
    QLabel *SelectAll = nullptr;
    QWidget *PanelProgress = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QListWidget *CopyList = nullptr;
    TWizardButtons *WizardButton = nullptr;
    QPushButton *Next = nullptr, *Done = nullptr, *Cancel = nullptr;

    void SelectAllClick();
    void NextClick();
    void BackClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ticked();
    QString FFolder;
};

extern std::function<int(TLayoutImportForm *)> LayoutImportRunHook;
