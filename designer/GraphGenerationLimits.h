#pragma once

// The options of an output: start persons, generations, Kekule number, implex, the
// event type of an event list, the associated records of a places list, family frames,
// indent, the sections a table of contents lists and an additional condition. On an
// open output every change goes into the output or its template at once and the output
// is rebuilt; before an output exists the dialog only collects the event type and the
// persons of an event list.

#include "controls/MainWindow.h"
#include "model/EventCodes.h"
#include "templates/Layout.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TGraphBookBase;
class TGraphForm;
class TGraphOutput;
class TIndividual;
class TIndividuals;
class TParserObjects;
class TStringObjectList;

// The controls a graph type shows. inBook: the output is a section of a book; onOutput:
// the dialog edits an open output (the condition is offered only then).
struct TGenerationLimitsRows {
    bool startIndividual = false, startIndividual2 = false, siblings = false, kekule = false,
         event = false, associated = false, generationsAnc = false, generationsDesc = false,
         generationsPerPage = false, indent = false, familyFrames = false, implex = false,
         tocSections = false, condition = false;
};
TGenerationLimitsRows GenerationLimitsRows(TGraphType gt, bool inBook, bool onOutput);

// Outputs that start from one person, and those made of a list of persons.
bool StartsFromOnePerson(TGraphType gt);
bool IsPersonListType(TGraphType gt);
// Outputs whose persons a later book section may take over.
bool IsPersonBasedType(TGraphType gt);

// The condition editor's vocabulary for the output's records (nullptr where the type
// has no condition; the caller owns it) and the saved conditions offered with it.
TParserObjects *ConditionCatalogue(TGraphType gt, const TEventCodeSet &eventcodes);
TStringObjectList *ConditionSavedList(TGraphType gt);

// The event codes an event list offers, sorted by their names.
QList<TEventCode> EventListCodes();

class TGraphGenerationLimitsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGraphGenerationLimitsForm(QWidget *parent = nullptr);
    ~TGraphGenerationLimitsForm() override;

    TGraphForm *graphform = nullptr;     // absent before creation
    TGraphOutput *graphoutput = nullptr; // for a book, the section of the current page
    TGraphType graphtype = gtNone;
    TEventCodeSet grapheventcodes;
    TGraphOutput *graphindexto = nullptr;
    TGraphBookBase *graphbook = nullptr;
    std::unique_ptr<TIndividuals> graphlist; // absent: all persons
    bool setup = false;

    // The person chooser; tests replace it. Defaults to the program's chooser.
    TSelectIndividualFunc SelectIndividual;

    QLabel *LabelStartIndi = nullptr;
    QLabel *StartIndividual = nullptr;
    QLabel *LabelStartIndividual2 = nullptr;
    QLabel *StartIndividual2 = nullptr;
    QCheckBox *Generation0Siblings = nullptr;
    QLabel *LabelGeneration0Kekule = nullptr;
    QLineEdit *Generation0Kekule = nullptr;
    QLabel *LabelSelectEvent = nullptr;
    QComboBox *SelectEvent = nullptr;
    QLabel *LabelCreateAssociatedElements = nullptr;
    QComboBox *CreateAssociatedElementsSelect = nullptr;
    QLabel *LabelGenerations = nullptr;
    QLabel *LabelGenerationLimitAnc = nullptr;
    QLineEdit *GenerationLimitAnc = nullptr;
    QLabel *LabelGenerationLimitDesc = nullptr;
    QLineEdit *GenerationLimitDesc = nullptr;
    QLabel *LabelGenerationLimit = nullptr;
    QLineEdit *GenerationLimit = nullptr;
    QLabel *LabelGenerationIndent = nullptr;
    QLineEdit *GenerationIndent = nullptr;
    QCheckBox *CreateFamilyFrames = nullptr;
    QLabel *LabelImplexhandling = nullptr;
    QComboBox *Implexhandling = nullptr;
    QLabel *LabelTOC = nullptr;
    QListWidget *TOCsections = nullptr;
    QLabel *LabelCondition = nullptr;
    QLineEdit *EditCondition = nullptr;
    QToolButton *ConditionButton = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr; // before creation only

    // Takes the output of the window (the section of the current page for a book),
    // fills the lists and builds; what showing the dialog does.
    void FormShow();
    // Fills the controls from the output or the fields and lays them out.
    void Build();
    // The start person's link text (plain, no markup).
    QString StartText() const;
    QString StartText2() const;

    // Handlers, also for the tests.
    void StartIndividualClick();
    void StartIndividual2Click();
    void SelectEventChange(int index);
    void AssociatedElementsChange(int index);
    void ImplexhandlingChange(int index);
    void Generation0SiblingsClick();
    void CreateFamilyFramesClick();
    void Generation0KekuleChange();
    void GenerationLimitAncChange();
    void GenerationLimitDescChange();
    void GenerationLimitChange();
    void GenerationIndentChange();
    void EditConditionChange();
    void ConditionButtonClick();
    void TOCsectionsClick(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TRenderSettings *settings() const;
    bool inBook() const;
    // Flags the layout as modified and rebuilds (ApplyChanges: numbers; RunBuilder:
    // the rest) when editing an open output.
    void changed(bool layout, bool apply);
    void numberChange(QLineEdit *edit, int min, int max, int TRenderSettings::*field);
    void layoutRows();
    QList<TIndividual *> currentList() const;
    void setList(const QList<TIndividual *> &persons);
};

// Runs the dialog modally, or hands it to this hook (tests) which answers in its place.
extern std::function<int(TGraphGenerationLimitsForm *)> GenerationLimitsRunHook;

// The dialog before an event list is made: the event codes and persons chosen, none on
// Cancel. An empty person list means all persons.
std::optional<TGenerationLimitsResult>
GenerationLimitsBeforeCreation(int graphType, const TEventCodeSet &preset,
                               TGraphBookBase *book = nullptr);
