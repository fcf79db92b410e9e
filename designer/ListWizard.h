#pragma once

// The wizard that creates a chart, a list or a book: the kind of output with its
// options on a carousel, then the layout template; and its layout page alone, which
// gives an existing output another layout.

#include "controls/MainWindow.h"
#include "model/EventCodes.h"
#include "templates/Layout.h"

#include <QDialog>
#include <QList>
#include <QPixmap>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class TGraphForm;
class TGraphOutput;
class TIndividuals;
class TQuorCarousel;
class TWizardButtons;

enum TListWizardCategory { charts, reports, books };

// One template of the layout page: its name as listed (built-in names begin with "*",
// the standard one with "**") and its preview.
struct TListWizardLayout {
    QString name;
    QPixmap preview;
};

// What the wizard asks of the program; the main window fills it, tests replace parts.
struct TListWizardServices {
    TSelectIndividualFunc choose;
    // The templates of a kind ("ZoltChartLayout", "ZoltReportLayout") with previews of
    // 96 x 96; none lists those of layoutFolder and the built-in ones.
    std::function<QList<TListWizardLayout>(const QString &extension)> listLayouts;
    QString layoutFolder;
    // The main window's command of a name, for the carousel's captions; none: the texts.
    std::function<QAction *(const QString &name)> action;
    std::function<void(const QString &text, const QString &caption)> message;
    // The ribbon's picture of an output kind; none or a null picture: a drawn one.
    std::function<QPixmap(int graphtype, int size)> picture;
};

// The services as the installed main window gives them; only the layout folder without one.
TListWizardServices MainWindowListWizardServices();

// The graph type of carousel item i of a category; gtNone past the end.
TGraphType ListWizardGraphType(TListWizardCategory category, int index);
int ListWizardItemCount(TListWizardCategory category);
// The key of a listed template: built-in names keep one "*" and have blanks and points
// made "_"; a user template's key is its name.
QString ListWizardLayoutKey(const QString &listedName);
// The caption of a listed template: its name without the leading stars.
QString ListWizardLayoutCaption(const QString &listedName);
// Loads a template by its key into an output (a book: into each list section) after
// the standard template of the output's kind; LayoutName becomes caption. False when
// the chosen template could not be loaded (the standard one stays).
bool ListWizardLoadLayout(TGraphOutput *output, const QString &key, const QString &caption,
                          const QString &layoutFolder);

class TListWizardForm : public QDialog
{
    Q_OBJECT
public:
    explicit TListWizardForm(TListWizardServices services, QWidget *parent = nullptr);
    ~TListWizardForm() override;

    TListWizardCategory category = charts;
    TGraphType gtype = gtNone;
    std::unique_ptr<TIndividuals> startindis;
    TEventCode evcode = evOCCU;
    TCreateAssociatedElements OptionAssociatedElements = caeIndividuals;
    // The output window: created on finishing, or the one SelectLayoutOnly was given.
    TGraphForm *graphform = nullptr;
    TGraphOutput *graphoutput = nullptr;

    TQuorCarousel *QuorCarousel1 = nullptr;
    QLabel *LabelTitle = nullptr;
    QStackedWidget *Pages = nullptr;
    QWidget *PageType = nullptr, *PageLayout = nullptr;
    QPushButton *ButtonStartPerson = nullptr, *ButtonPersons = nullptr;
    QComboBox *EventTypes = nullptr;
    QCheckBox *CheckLivingOnly = nullptr, *CheckCurrentTasks = nullptr;
    QLabel *LabelInclude = nullptr;
    QComboBox *AssociatedElements = nullptr;
    QListWidget *LayoutList = nullptr;
    QLabel *LayoutDescription = nullptr;
    TWizardButtons *AeroButtons = nullptr;
    QPushButton *ButtonContinue = nullptr, *ButtonCancel = nullptr;

    // Fills the carousel and shows the first page (or the layout page after
    // SelectLayoutOnly); showing the wizard runs it once.
    void FormShow();
    void MakeDescriptions();
    void QuorCarousel1Change();
    void ButtonStartPersonClick();
    void ButtonPersonsClick();
    void EventTypesChange(int index);
    void AssociatedElementsChange(int index);
    void ContinueClick();
    void BackClick();
    bool OnLayoutPage() const;
    // Selects the template of that caption on the layout page; false when not listed.
    bool SelectLayout(const QString &caption);
    QString SelectedLayoutCaption() const;

    // Gives an existing output the layout the user chooses on the layout page; false
    // when the user cancelled or there is no output.
    bool SelectLayoutOnly(TGraphForm *form, TGraphOutput *output);

    // Runs the wizard modally; tests replace it to answer without an event loop.
    static std::function<int(TListWizardForm &)> ExecHook;
    int RunModal();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowTypePage();
    void ShowLayoutPage();
    void FillLayoutList();
    void Finish();
    bool NeedsStartPerson() const;
    bool HasStartPerson() const;
    QString DescriptionOf(int item) const;

    TListWizardServices services;
    QList<QPixmap> itemImages;
    QPixmap groupBitmaps[3];
    QStringList descriptions;
    bool shown = false;
    bool layoutOnly = false;
};
