#pragma once

// The layout manager: the user's chart and list templates renamed and deleted, and the
// default template for charts and for lists chosen.

#include <QDialog>
#include <QImage>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TGraphForm;

// One template of a kind: built-in ones named with a leading "*" ("**Standard" first).
struct TLayoutListEntry {
    QString name;
    QImage preview; // null when the template has none
};

// The templates of a kind ("ZoltChartLayout" or "ZoltReportLayout"): the built-in ones
// and the files of the folder with that extension, each with its preview of imageres
// ("48x48" or "96x96"), sorted without regard to case. Unreadable ones are left out.
std::vector<TLayoutListEntry> ListLayouts(const QString &extension, const QString &folder, const QString &imageres);

// The preview of a template document of that size; null when it has none.
QImage LayoutPreview(const QByteArray &xml, const QString &imageres);

class TLayoutsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLayoutsForm(QWidget *parent = nullptr);
    ~TLayoutsForm() override;

    QString FileExtension; // "ZoltChartLayout" or "ZoltReportLayout": the tab shown first
    QString Section;       // the output's graph type name
    TGraphForm *GraphForm = nullptr;
    bool setup = false;
    QString Folder; // empty: the layout folder of the settings

    QTabWidget *Tab = nullptr;
    QWidget *ChartsTab = nullptr, *ListsTab = nullptr;
    QTreeWidget *ListCharts = nullptr, *ListReports = nullptr;
    QPushButton *ChartRenameButton = nullptr, *ChartDeleteButton = nullptr;
    QPushButton *ListRenameButton = nullptr, *ListDeleteButton = nullptr;
    QAction *ChartRename, *ChartDelete, *ChartSetDefault;
    QAction *ListRename, *ListDelete, *ListSetDefault;
    QLabel *ImportLink = nullptr;
    QPushButton *CloseButton = nullptr;

    // Answers; tests replace them.
    std::function<bool()> ConfirmDelete;
    std::function<void(const QString &text)> Message;
    // Runs the import wizard (the lists are refilled afterwards); unset: no link.
    std::function<void(TLayoutsForm &)> RunImport;

    void SetupLayouts();
    void EnableActions();
    // The entry of a list: its caption, and whether it is the user's own file.
    QTreeWidgetItem *FindItem(QTreeWidget *list, const QString &caption) const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    QString folder() const;
    void fill(QTreeWidget *list, const QString &extension, const QString &defaultname);
    void renameDone(QTreeWidget *list, QTreeWidgetItem *item);
    void startRename(QTreeWidget *list);
    void deleteSelected(QTreeWidget *list);
    void setDefault(QTreeWidget *list);
    void message(const QString &text);
    bool FShown = false;
};

extern std::function<int(TLayoutsForm *)> LayoutsFormRunHook;
