/*
 * Edits where an output starts and how far it reaches: start persons, event type, generation
 * limits, contents entries and condition. GenerationLimitsRows decides from the output type which
 * controls Build shows, and layoutRows stacks the visible ones. On an open output a change is
 * written straight into it and the window is rebuilt; with graphoutput null the choices stay in
 * the form, and persons and event codes are returned after OK. FormShow has to run first, since it
 * binds the output and fills the lists. The setup flag keeps values set by the code from being
 * handled as input.
 */
#include "designer/GraphGenerationLimits.h"

#include "controls/DialogFonts.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "controls/RegistryFuncs.h"
#include "designer/BookSectionOptions.h"
#include "designer/CodeEditor.h"
#include "designer/Graph.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "output/CousinsTree.h"
#include "output/GraphList.h"
#include "output/RecordLists.h"
#include "templates/ParserObjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <algorithm>

// When set, it runs in place of exec(). Its result decides between OK and cancel before creation;
// for an open output the result is not looked at.
std::function<int(TGraphGenerationLimitsForm *)> GenerationLimitsRunHook;

namespace
{
constexpr int txtLabelStart = 32100;
constexpr int txtLabelGenerations = 32101;

// Both ends are included. The test relies on the order in which TGraphType declares its values: a
// new type placed inside a range joins every table below that uses the range.
bool between(TGraphType gt, TGraphType a, TGraphType b)
{
    return gt >= a && gt <= b;
}
bool oneOf(TGraphType gt, std::initializer_list<TGraphType> list)
{
    return std::find(list.begin(), list.end(), gt) != list.end();
}

// "%u" (or "%d") of a text replaced by the number; a text without one gets nothing.
QString withCount(const QString &text, qsizetype n)
{
    QString s = text;
    // Only the first placeholder found is replaced, with %u tried before %d. A text "%u persons"
    // with n = 3 becomes "3 persons".
    for (const char *f : {"%u", "%d"}) {
        const qsizetype at = s.indexOf(QLatin1String(f));
        if (at >= 0) return s.replace(at, 2, QString::number(n));
    }
    return s;
}

// The program's person chooser, as the main window asks it.
std::optional<QList<TIndividual *>> programChooser(const TChooserRequest &request)
{
    // Single choice: of the preselected persons just the first is used. Here and below nullopt
    // means the chooser was cancelled, which callers must keep apart from a list.
    if (!request.several) {
        TIndividual *p =
            ::SelectIndividual(modeSelect, request.caption, genderDontCare, {}, {},
                               request.preselect.isEmpty() ? nullptr : request.preselect.first());
        if (!p) return std::nullopt;
        return QList<TIndividual *>{p};
    }
    TIndividuals pre;
    for (TIndividual *p : request.preselect)
        pre.append(p);
    // The returned list belongs to this function and is freed at the end; the pointers to the
    // persons are copied out before that.
    std::unique_ptr<TIndividuals> chosen(
        ::SelectIndividuals(modeSelectMulti, request.caption, genderDontCare, {}, &pre));
    if (!chosen) return std::nullopt;
    return QList<TIndividual *>(chosen->begin(), chosen->end());
}

// The width of the start links; longer names are cut with an ellipsis, the whole text
// is the tooltip.
constexpr int LinkWidth = 270;

QString linkHtml(const QLabel *label, const QString &text, int room = LinkWidth)
{
    // At least 40 pixels remain for the name, however long the text before it. With a prefix of
    // 250 pixels the room would be 270 - 250 = 20, and 40 is used.
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 40));
    // Shortened first and escaped afterwards: the other way round the cut could fall inside an
    // entity such as &amp;. The link target is not evaluated; it is there so that the label
    // reports clicks.
    return QStringLiteral("<a href=\"start\">%1</a>").arg(shown.toHtmlEscaped());
}

// The types a book section can take from an earlier section.
bool offersBookSection(TGraphType gt)
{
    return oneOf(gt, {gtIndiList, gtEvents, gtIndiPages}) ||
           between(gt, gtBirthdaylist, gtLocations);
}
} // namespace

// ------------------------------------------------------------------ type tables

bool StartsFromOnePerson(TGraphType gt)
{
    // Tells the types that start from the output's startindi from those that use its startlist.
    // StartText and StartIndividualClick both depend on it, so the person shown is the one the
    // click replaces.
    return between(gt, gtPreview, gtRegister) || between(gt, gtTopOfLineList, gtMothersLineList) ||
           oneOf(gt, {gtRelativesList, gtBookOfAncestors, gtBookOfDescendants});
}

// StartIndividualClick asks this before StartsFromOnePerson, so a type found in both tables would
// get the chooser for several persons.
bool IsPersonListType(TGraphType gt)
{
    return between(gt, gtEvents, gtFamilyGrouplist) ||
           oneOf(gt, {gtIndiList, gtBirthdaylist, gtBookOfPersons});
}

bool IsPersonBasedType(TGraphType gt)
{
    return between(gt, gtAncestors, gtMothersLineList) ||
           between(gt, gtIndiPages, gtRelativesList) || gt == gtBirthdaylist;
}

// A pure function of its arguments, so the rows can be determined without a dialog. Membership in
// a book affects the start row and the contents list, an existing output affects the condition;
// the other rows follow from the type alone.
TGenerationLimitsRows GenerationLimitsRows(TGraphType gt, bool inBook, bool onOutput)
{
    TGenerationLimitsRows r;
    // In a book the start row is given to all types but the listed exceptions, outside it only to
    // the listed types. A newly added type therefore gets the row in a book unless it is excluded
    // here.
    if (inBook)
        r.startIndividual = !oneOf(gt, {gtNone, gtFamilyList, gtAddressList}) &&
                            !between(gt, gtTasks, gtUserDefinedPage);
    else
        r.startIndividual = between(gt, gtPreview, gtIndiList) ||
                            between(gt, gtTopOfLineList, gtRelativesList) || gt == gtBirthdaylist ||
                            between(gt, gtBookOfAncestors, gtBookOfPersons);
    r.startIndividual2 = gt == gtCousins;
    r.siblings = oneOf(gt, {gtAncestors, gtAncestorsAndDescendants, gtSingleFamily, gtAncestorsList,
                            gtAhnentafel});
    r.kekule = oneOf(gt, {gtAncestors, gtAncestorsAndDescendants, gtFullFamily, gtAncestorsPage,
                          gtAncestorsFan, gtAncestorsList, gtAhnentafel, gtTopOfLineList});
    r.event = gt == gtEvents;
    r.associated = gt == gtLocations;
    // The limit for ancestors appears for exactly the types that have a Kekule number; a change to
    // that list changes both rows.
    r.generationsAnc = r.kekule;
    r.generationsDesc = oneOf(gt, {gtDescendants, gtAncestorsAndDescendants, gtDescendantsOutline,
                                   gtDescendantsList, gtRegister});
    r.generationsPerPage = gt == gtAncestorsPage;
    r.indent = gt == gtDescendantsOutline;
    r.familyFrames = oneOf(gt, {gtAncestorsPage, gtAncestorsList});
    r.implex = between(gt, gtAncestors, gtSingleFamily);
    r.tocSections = gt == gtTableOfContents && inBook;
    // The condition is stored in the output's render settings, so the row needs an existing
    // output.
    r.condition = onOutput && (between(gt, gtAncestors, gtFullFamily) || gt == gtAncestorsPage ||
                               between(gt, gtAncestorsList, gtTasks));
    return r;
}

// Creates the fields a condition may use for this type of output. The result belongs to the
// caller; null means the type has no condition. The branches must stay in step with
// ConditionSavedList, or saved conditions would be offered that use fields missing from the
// catalogue.
TParserObjects *ConditionCatalogue(TGraphType gt, const TEventCodeSet &eventcodes)
{
    if (gt == gtNone || oneOf(gt, {gtPreview, gtCousins, gtAncestorsFan}) ||
        gt >= gtTableOfContents)
        return nullptr;
    TEventCodeSet all;
    all.set();
    if (oneOf(gt, {gtFamilyList, gtFamilyGroupSheets, gtFamilyGrouplist}))
        return TFamily::getProperties({}, all, {}, all, {}, true, true);
    // An empty set of event codes counts as all events, so the catalogue does not shrink to
    // nothing when no type has been chosen.
    if (oneOf(gt, {gtEvents, gtAddressList, gtOccupationsList, gtCauseOfDeathList}))
        return TEvent::getProperties(eventcodes.any() ? eventcodes : all, true, all, {}, true,
                                     true);
    if (gt == gtSources) return TSource::getProperties();
    if (gt == gtLocations) return TLocation::getProperties();
    if (gt == gtTasks) return TTask::getProperties();
    // Every type not caught above is treated as listing persons.
    return TIndividual::getProperties({}, all, {}, all, {}, true, true, true);
}

// Picks the list of saved conditions that fits the catalogue of the same type. The pointer refers
// to the program's own list, so changes made through it last, and the caller must not delete it.
TStringObjectList *ConditionSavedList(TGraphType gt)
{
    if (gt == gtNone || oneOf(gt, {gtPreview, gtCousins, gtAncestorsFan}) ||
        gt >= gtTableOfContents)
        return nullptr;
    // Family outputs keep family conditions: a saved person condition reads fields a
    // family does not have.
    if (oneOf(gt, {gtFamilyList, gtFamilyGroupSheets, gtFamilyGrouplist}))
        return &SavedQueries(qlFam);
    if (oneOf(gt, {gtEvents, gtAddressList, gtOccupationsList, gtCauseOfDeathList}))
        return &SavedQueries(qlEvent);
    if (gt == gtSources) return &SavedQueries(qlSource);
    if (gt == gtLocations) return &SavedQueries(qlLocation);
    if (gt == gtTasks) return &SavedQueries(qlTask);
    return &SavedQueries(qlIndi);
}

QList<TEventCode> EventListCodes()
{
    QList<TEventCode> codes;
    // Two separate ranges of codes, both ends included; codes lying between them are not offered.
    for (int c = evEVEN; c <= evTITL; ++c)
        codes.append(TEventCode(c));
    for (int c = evBAPL; c <= evSLGC; ++c)
        codes.append(TEventCode(c));
    // Sorted by displayed name under the rules of the user's locale and without regard to case.
    // The position in the list therefore says nothing about the code, which the combo box carries
    // as item data. The stable sort keeps equal names in code order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(codes.begin(), codes.end(), [&](TEventCode a, TEventCode b) {
        return collator.compare(EventTypeName(a), EventTypeName(b)) < 0;
    });
    return codes;
}

// ------------------------------------------------------------------ the dialog

TGraphGenerationLimitsForm::TGraphGenerationLimitsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphGenerationLimitsForm"));
    // Set before the child widgets are created, which take their font from the dialog; the row
    // widths are measured with it later.
    setFont(DialogFont());
    setWindowTitle(PlainWindowTitle(GetText(5649)));
    setProperty("Tag", 5649);
    // A replaceable member, so that another chooser can stand in for the program's dialogs. It has
    // to return nullopt on cancel.
    SelectIndividual = programChooser;

    auto label = [this](int tag, const char *name) {
        auto *l = NewPlainLabel(GetText(tag), this);
        l->setObjectName(QLatin1String(name));
        l->setProperty("Tag", tag);
        return l;
    };
    auto link = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        // Rich text, so that the anchor made by linkHtml works as a link, by mouse and by
        // keyboard.
        l->setTextFormat(Qt::RichText);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        return l;
    };
    auto number = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        // At most 18 digits, so typed numbers fit into 64 bits. An empty field and a lone minus
        // sign also pass, and the change handlers have to cope with both. The validator restricts
        // typing, not setText.
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("-?[0-9]{0,18}")), e));
        return e;
    };
    auto check = [this](int tag, const char *name) {
        auto *c = new QCheckBox(GetText(tag), this);
        c->setObjectName(QLatin1String(name));
        c->setProperty("Tag", tag);
        return c;
    };
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };

    LabelStartIndi = label(txtLabelStart, "LabelStartIndi");
    StartIndividual = link("StartIndividual");
    LabelStartIndividual2 = label(5644, "LabelStartIndividual2");
    StartIndividual2 = link("StartIndividual2");
    Generation0Siblings = check(5654, "Generation0Siblings");
    LabelGeneration0Kekule = label(5657, "LabelGeneration0Kekule");
    Generation0Kekule = number("Generation0Kekule");
    LabelSelectEvent = label(5401, "LabelSelectEvent");
    SelectEvent = combo("SelectEvent");
    LabelCreateAssociatedElements = label(20370, "LabelCreateAssociatedElements");
    CreateAssociatedElementsSelect = combo("CreateAssociatedElementsSelect");
    LabelGenerations = label(txtLabelGenerations, "LabelGenerations");
    LabelGenerationLimitAnc = label(5651, "LabelGenerationLimitAnc");
    GenerationLimitAnc = number("GenerationLimitAnc");
    LabelGenerationLimitDesc = label(5652, "LabelGenerationLimitDesc");
    GenerationLimitDesc = number("GenerationLimitDesc");
    LabelGenerationLimit = label(5650, "LabelGenerationLimit");
    GenerationLimit = number("GenerationLimit");
    LabelGenerationIndent = label(5643, "LabelGenerationIndent");
    GenerationIndent = number("GenerationIndent");
    CreateFamilyFrames = check(5655, "CreateFamilyFrames");
    LabelImplexhandling = label(5895, "LabelImplexhandling");
    Implexhandling = combo("Implexhandling");
    LabelTOC = label(5646, "LabelTOC");
    TOCsections = new QListWidget(this);
    TOCsections->setObjectName(QStringLiteral("TOCsections"));
    LabelCondition = label(5647, "LabelCondition");
    EditCondition = new QLineEdit(this);
    EditCondition->setObjectName(QStringLiteral("EditCondition"));
    ConditionButton = new QToolButton(this);
    ConditionButton->setObjectName(QStringLiteral("ConditionButton"));
    ConditionButton->setText(QStringLiteral("..."));
    OKButton = new QPushButton(GetText(3000), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(GetText(3001), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    for (QLabel *l : {LabelStartIndi, LabelGenerations, LabelTOC, LabelCondition}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }

    connect(StartIndividual, &QLabel::linkActivated, this, [this] { StartIndividualClick(); });
    connect(StartIndividual2, &QLabel::linkActivated, this, [this] { StartIndividual2Click(); });
    // activated is sent for a choice by the user and not for setCurrentIndex, so Build can set the
    // combo boxes without calling the handlers.
    connect(SelectEvent, &QComboBox::activated, this,
            &TGraphGenerationLimitsForm::SelectEventChange);
    connect(CreateAssociatedElementsSelect, &QComboBox::activated, this,
            &TGraphGenerationLimitsForm::AssociatedElementsChange);
    connect(Implexhandling, &QComboBox::activated, this,
            &TGraphGenerationLimitsForm::ImplexhandlingChange);
    connect(Generation0Siblings, &QCheckBox::clicked, this,
            &TGraphGenerationLimitsForm::Generation0SiblingsClick);
    connect(CreateFamilyFrames, &QCheckBox::clicked, this,
            &TGraphGenerationLimitsForm::CreateFamilyFramesClick);
    // textChanged is sent for setText as well. When Build fills the number fields it is the setup
    // flag that stops these handlers from storing and rebuilding.
    connect(Generation0Kekule, &QLineEdit::textChanged, this,
            &TGraphGenerationLimitsForm::Generation0KekuleChange);
    connect(GenerationLimitAnc, &QLineEdit::textChanged, this,
            &TGraphGenerationLimitsForm::GenerationLimitAncChange);
    connect(GenerationLimitDesc, &QLineEdit::textChanged, this,
            &TGraphGenerationLimitsForm::GenerationLimitDescChange);
    connect(GenerationLimit, &QLineEdit::textChanged, this,
            &TGraphGenerationLimitsForm::GenerationLimitChange);
    connect(GenerationIndent, &QLineEdit::textChanged, this,
            &TGraphGenerationLimitsForm::GenerationIndentChange);
    // A field left shows the value it stored (a clamped number, 1 for a Kekule text).
    for (QLineEdit *e : {Generation0Kekule, GenerationLimitAnc, GenerationLimitDesc,
                         GenerationLimit, GenerationIndent})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            // Build rewrites all the number fields from the output, so a field that was emptied
            // gets its stored number back too.
            if (!setup) Build();
        });
    // textEdited reports typing only. Code that sets the text itself must call EditConditionChange
    // afterwards, as ConditionButtonClick does.
    connect(EditCondition, &QLineEdit::textEdited, this,
            &TGraphGenerationLimitsForm::EditConditionChange);
    connect(ConditionButton, &QToolButton::clicked, this,
            &TGraphGenerationLimitsForm::ConditionButtonClick);
    // Sent for every change to an item, also while Build fills the list; TOCsectionsClick sorts
    // those out.
    connect(TOCsections, &QListWidget::itemChanged, this,
            [this](QListWidgetItem *item) { TOCsectionsClick(TOCsections->row(item)); });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TGraphGenerationLimitsForm::~TGraphGenerationLimitsForm() = default;

// Null before an output exists. The handlers that store settings test for this and then do
// nothing.
TRenderSettings *TGraphGenerationLimitsForm::settings() const
{
    return graphoutput ? graphoutput->rendersettings.get() : nullptr;
}

bool TGraphGenerationLimitsForm::inBook() const
{
    return graphbook != nullptr;
}

void TGraphGenerationLimitsForm::showEvent(QShowEvent *event)
{
    // The callers have run FormShow already, because a test hook may never show the dialog.
    // Running it again is harmless: the lists are cleared before they are filled.
    FormShow();
    QDialog::showEvent(event);
    TranslateForm(this);
    layoutRows(); // to the translated labels' widths
}

// With a window set, output, book, type and index section are taken from it; without one, the
// values the caller put into the form stand. It must run before the first use of the form, since
// Build can only select entries the combo boxes already hold.
void TGraphGenerationLimitsForm::FormShow()
{
    if (graphform && graphform->GraphOutput) {
        TGraphOutput *whole = graphform->GraphOutput;
        // In a book the section holding the current page is edited; when no section is found for
        // the page, the whole output is.
        graphoutput = whole->PageToSection(graphform->curpage);
        if (!graphoutput) graphoutput = whole;
        graphbook = graphoutput->book;
        graphtype = graphoutput->graphtype;
        graphindexto = graphoutput->indexto;
    }
    // Switched on before the lists are cleared and filled; Build switches it off again at its end.
    setup = true;
    SelectEvent->clear();
    for (TEventCode c : EventListCodes())
        SelectEvent->addItem(EventTypeName(c), int(c));
    CreateAssociatedElementsSelect->clear();
    CreateAssociatedElementsSelect->addItem(GetText(20371), int(caeIndividuals));
    CreateAssociatedElementsSelect->addItem(GetText(20372), int(caeEvents));
    CreateAssociatedElementsSelect->addItem(GetText(20373), int(caeNone));
    Implexhandling->clear();
    Implexhandling->addItem(GetText(5896), int(ihLink));
    Implexhandling->addItem(GetText(5897), int(ihCutOff));
    Implexhandling->addItem(GetText(5898), int(ihCopy));
    Build();
}

// Returns a copy of the pointers, from the output or, before creation, from the form's own list. A
// missing list and an empty one look the same to the caller.
QList<TIndividual *> TGraphGenerationLimitsForm::currentList() const
{
    const TIndividuals *l = graphoutput ? graphoutput->startlist.get() : graphlist.get();
    return l ? QList<TIndividual *>(l->begin(), l->end()) : QList<TIndividual *>();
}

void TGraphGenerationLimitsForm::setList(const QList<TIndividual *> &persons)
{
    auto list = std::make_unique<TIndividuals>();
    for (TIndividual *p : persons)
        list->append(p);
    // An open output always gets a list object, even an empty one. Before creation an empty choice
    // is stored as null, and the result then carries no persons.
    if (graphoutput)
        graphoutput->startlist = std::move(list);
    else
        graphlist = persons.isEmpty() ? nullptr : std::move(list);
}

// The order of the tests matters: an index section outranks the persons, then comes the single
// start person, then the list. On an output a list of one is shown by name; before creation it is
// shown as a count of 1.
QString TGraphGenerationLimitsForm::StartText() const
{
    TGraphOutput *ix = graphoutput ? graphoutput->indexto : graphindexto;
    if (ix) return GetText(5627) + u' ' + StripCallNameMarks(ix->caption(1));
    if (graphoutput && StartsFromOnePerson(graphtype))
        return graphoutput->startindi ? graphoutput->startindi->nameanddates() : GetText(5892);
    const QList<TIndividual *> persons = currentList();
    if (graphoutput && persons.size() == 1) return persons.first()->nameanddates();
    return persons.isEmpty() ? GetText(5890) : withCount(GetText(5891), persons.size());
}

QString TGraphGenerationLimitsForm::StartText2() const
{
    // The cast of a null or different output gives null, so both end at the text for no person.
    auto *cousins = dynamic_cast<TCousinsTree *>(graphoutput);
    TIndividual *p = cousins ? cousins->startindi2 : nullptr;
    return p ? p->nameanddates() : GetText(5892);
}

// Brings every control in line with the stored state, and is called after changes as well as at
// the start. Order matters: values first, then visibility, then layoutRows, which places only what
// is visible. It always leaves setup off, even if the caller had it on.
void TGraphGenerationLimitsForm::Build()
{
    setup = true;
    const TGenerationLimitsRows rows =
        GenerationLimitsRows(graphtype, inBook(), graphoutput != nullptr);
    TGraphOutput *ix = graphoutput ? graphoutput->indexto : graphindexto;
    if (ix) {
        // The prefix stands outside the link and is escaped on its own; the link gets the width
        // that remains beside it.
        const QString prefix = GetText(5627) + u' ';
        StartIndividual->setText(
            prefix.toHtmlEscaped() +
            linkHtml(StartIndividual, StripCallNameMarks(ix->caption(1)),
                     LinkWidth - StartIndividual->fontMetrics().horizontalAdvance(prefix)));
    } else {
        StartIndividual->setText(linkHtml(StartIndividual, StartText()));
    }
    StartIndividual->setToolTip(PlainToolTip(StartText()));
    StartIndividual2->setText(linkHtml(StartIndividual2, StartText2()));
    StartIndividual2->setToolTip(PlainToolTip(StartText2()));

    TEventCodeSet codes = grapheventcodes;
    if (auto *list = dynamic_cast<TGraphList *>(graphoutput)) codes = list->startcodes();
    // The combo box can show one event, while the set may hold several: the highest code wins,
    // wherever its name sorts. With codes 3 and 17 set, 17 is shown. An empty set leaves the index
    // at -1 and nothing selected.
    int eventIndex = -1, best = -1;
    for (int i = 0; i < SelectEvent->count(); ++i) {
        const int c = SelectEvent->itemData(i).toInt();
        if (c < int(codes.size()) && codes.test(size_t(c)) && c > best) {
            best = c;
            eventIndex = i;
        }
    }
    SelectEvent->setCurrentIndex(eventIndex);

    if (const TRenderSettings *rs = settings()) {
        Generation0Siblings->setChecked(rs->IncludeGeneration0Siblings);
        CreateFamilyFrames->setChecked(rs->CreateFamilyFrames);
        GenerationLimitAnc->setText(QString::number(rs->GenerationLimitAncestors));
        GenerationLimitDesc->setText(QString::number(rs->GenerationLimitDescendants));
        GenerationLimit->setText(QString::number(rs->GenerationLimitPerPage));
        GenerationIndent->setText(QString::number(rs->IndentGenerations));
        Implexhandling->setCurrentIndex(Implexhandling->findData(int(rs->ImplexHandling)));
        CreateAssociatedElementsSelect->setCurrentIndex(
            CreateAssociatedElementsSelect->findData(int(rs->CreateAssociatedElements)));
        // Set only when different, because setText moves the cursor to the end and clears the undo
        // history.
        if (EditCondition->text() != rs->Condition) EditCondition->setText(rs->Condition);
    }
    if (graphoutput) Generation0Kekule->setText(QString::number(graphoutput->startkekule));

    TOCsections->clear();
    // tocSections is true only inside a book, so graphbook is not null here.
    if (rows.tocSections)
        for (int i = 0; i < graphbook->SectionCount(); ++i) {
            TGraphOutput *s = graphbook->Section(i);
            // The item adds itself to the list, which then owns it. Row numbers must equal section
            // numbers, because TOCsectionsClick uses the row to find the section.
            auto *item = new QListWidgetItem(StripCallNameMarks(s->caption(1)), TOCsections);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(s->bookincludeintoc ? Qt::Checked : Qt::Unchecked);
        }

    LabelStartIndi->setVisible(rows.startIndividual);
    StartIndividual->setVisible(rows.startIndividual);
    LabelStartIndividual2->setVisible(rows.startIndividual2);
    StartIndividual2->setVisible(rows.startIndividual2);
    Generation0Siblings->setVisible(rows.siblings);
    LabelGeneration0Kekule->setVisible(rows.kekule);
    Generation0Kekule->setVisible(rows.kekule);
    LabelSelectEvent->setVisible(rows.event);
    SelectEvent->setVisible(rows.event);
    LabelCreateAssociatedElements->setVisible(rows.associated);
    CreateAssociatedElementsSelect->setVisible(rows.associated);
    // The heading appears as soon as at least one of the rows about generations does.
    LabelGenerations->setVisible(rows.generationsAnc || rows.generationsDesc ||
                                 rows.generationsPerPage || rows.indent || rows.siblings ||
                                 rows.kekule || rows.familyFrames || rows.implex);
    LabelGenerationLimitAnc->setVisible(rows.generationsAnc);
    GenerationLimitAnc->setVisible(rows.generationsAnc);
    LabelGenerationLimitDesc->setVisible(rows.generationsDesc);
    GenerationLimitDesc->setVisible(rows.generationsDesc);
    LabelGenerationLimit->setVisible(rows.generationsPerPage);
    GenerationLimit->setVisible(rows.generationsPerPage);
    LabelGenerationIndent->setVisible(rows.indent);
    GenerationIndent->setVisible(rows.indent);
    CreateFamilyFrames->setVisible(rows.familyFrames);
    LabelImplexhandling->setVisible(rows.implex);
    Implexhandling->setVisible(rows.implex);
    LabelTOC->setVisible(rows.tocSections);
    TOCsections->setVisible(rows.tocSections);
    LabelCondition->setVisible(rows.condition);
    EditCondition->setVisible(rows.condition);
    ConditionButton->setVisible(rows.condition);
    // On an open output every change is made at once: there is nothing to cancel.
    CancelButton->setVisible(!graphoutput);
    layoutRows();
    setup = false;
}

// Places the visible rows from top to bottom and fits the dialog to them. It asks isVisibleTo
// instead of isVisible, because before the dialog is shown the latter is false for every child.
void TGraphGenerationLimitsForm::layoutRows()
{
    // The fields stand right of the widest label shown beside one.
    int labelRoom = 0;
    for (QWidget *l : {static_cast<QWidget *>(LabelStartIndi), static_cast<QWidget *>(LabelStartIndividual2),
                       static_cast<QWidget *>(LabelSelectEvent), static_cast<QWidget *>(LabelCreateAssociatedElements),
                       static_cast<QWidget *>(LabelGenerationLimitAnc), static_cast<QWidget *>(LabelGenerationLimitDesc),
                       static_cast<QWidget *>(LabelGenerationLimit), static_cast<QWidget *>(LabelGeneration0Kekule),
                       static_cast<QWidget *>(LabelGenerationIndent), static_cast<QWidget *>(LabelImplexhandling)})
        if (l->isVisibleTo(this)) labelRoom = std::max(labelRoom, l->sizeHint().width());
    // Fields begin at 200 or further right. A widest label of 150 gives 10 + 150 + 8 = 168, so 200
    // is used and the dialog is 480 wide; a label of 230 gives 248 and a width of 528.
    const int labelX = 10, fieldX = std::max(200, labelX + labelRoom + 8), fieldW = LinkWidth,
              width = fieldX + fieldW + 10;
    // 42 is the top margin of 10 plus one row of 32, taken by the start row when it is shown.
    int y = LabelStartIndi->isVisibleTo(this) ? 42 : 10;
    if (LabelStartIndi->isVisibleTo(this)) {
        LabelStartIndi->setGeometry(labelX, 10, fieldX - labelX - 8, 24);
        StartIndividual->setGeometry(fieldX, 10, fieldW, 24);
    }
    auto row = [&](QWidget *left, QWidget *right) {
        // The field decides whether the row exists, or the left widget when it stands alone. A
        // hidden row takes no height, so the rows below move up.
        if (!(right ? right : left)->isVisibleTo(this)) return;
        if (right) {
            left->setGeometry(labelX, y, fieldX - labelX - 8, 24);
            right->setGeometry(fieldX, y, fieldW, 24);
        } else {
            left->setGeometry(labelX, y, width - 2 * labelX, 24);
        }
        y += 32;
    };
    row(LabelStartIndividual2, StartIndividual2);
    row(LabelSelectEvent, SelectEvent);
    row(LabelCreateAssociatedElements, CreateAssociatedElementsSelect);
    row(LabelGenerations, nullptr);
    row(LabelGenerationLimitAnc, GenerationLimitAnc);
    row(LabelGenerationLimitDesc, GenerationLimitDesc);
    row(LabelGenerationLimit, GenerationLimit);
    row(LabelGeneration0Kekule, Generation0Kekule);
    row(Generation0Siblings, nullptr);
    row(CreateFamilyFrames, nullptr);
    row(LabelGenerationIndent, GenerationIndent);
    row(LabelImplexhandling, Implexhandling);
    if (TOCsections->isVisibleTo(this)) {
        row(LabelTOC, nullptr);
        // Room for at least 3 and at most 10 entries; longer lists scroll. With 14 sections and a
        // font height of 15 that is 10 * (15 + 6) = 210.
        const int h = std::clamp(TOCsections->count(), 3, 10) * (fontMetrics().height() + 6);
        TOCsections->setGeometry(labelX, y, width - 2 * labelX, h);
        y += h + 16;
    }
    if (EditCondition->isVisibleTo(this)) {
        row(LabelCondition, nullptr);
        EditCondition->setGeometry(labelX, y, width - 2 * labelX - 34, 24);
        const int bh = 26;
        // The button is higher than the field and is centred on it: (24 - 26) / 2 = -1 places it
        // one pixel above the field's top.
        ConditionButton->setGeometry(width - labelX - 30, y + (24 - bh) / 2, 30, bh);
        y += 32;
    }
    const int okTop = y + 10;
    // Without Cancel, OK moves into the right corner.
    if (CancelButton->isVisibleTo(this)) {
        CancelButton->setGeometry(width - labelX - 90, okTop, 90, 28);
        OKButton->setGeometry(width - labelX - 90 - 8 - 90, okTop, 90, 28);
    } else {
        OKButton->setGeometry(width - labelX - 90, okTop, 90, 28);
    }
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the margin. The
    // size is fixed anew on each call, so the dialog grows and shrinks with its rows.
    setFixedSize(width, OKButton->geometry().bottom() + 1 + 40);
}

// Passes a change on to the output window. With layout the layout is marked as modified first;
// apply chooses ApplyChanges, as the number fields do, instead of a run of the builder. Before
// creation there is nothing to update, and without a window only the mark is set.
void TGraphGenerationLimitsForm::changed(bool layout, bool apply)
{
    if (!graphoutput) return;
    if (layout) graphoutput->LayoutModified = true;
    if (!graphform) return;
    if (apply)
        graphform->ApplyChanges();
    else
        graphform->RunBuilder(true);
    // A new start person or event type changes the output's caption.
    if (TGraphOutput *whole = graphform->GraphOutput) {
        // The title belongs to the whole output, not to the section being edited, and is set only
        // when its text differs.
        const QString caption = StripCallNameMarks(whole->caption(1));
        if (PlainWindowTitle(caption) != graphform->windowTitle()) graphform->setWindowTitle(PlainWindowTitle(caption));
    }
}

// ------------------------------------------------------------------ start persons

void TGraphGenerationLimitsForm::StartIndividualClick()
{
    // In a book an earlier section with persons can supply the start. Nothing is stored until
    // every dialog has been confirmed, so cancelling the person chooser also drops the choice made
    // in the section dialog.
    if (offersBookSection(graphtype) && HasEarlierPersonSection(graphbook, graphoutput)) {
        TGraphOutput *ix = graphoutput ? graphoutput->indexto : graphindexto;
        bool all = false;
        if (!SelectBookSection(graphbook, graphoutput, ix, all, graphtype)) return;
        QList<TIndividual *> persons;
        // Neither a section nor all persons: the persons have to be picked. For all, persons stays
        // empty, and the empty list stored below carries that choice.
        if (!ix && !all) {
            const auto chosen = SelectIndividual(
                TChooserRequest{TChooserMode::Select, true, GetText(5010), currentList()});
            if (!chosen || chosen->isEmpty()) return;
            persons = *chosen;
        }
        if (graphoutput)
            graphoutput->indexto = ix;
        else
            graphindexto = ix;
        // A chosen section leaves the person list alone; indexto takes precedence over it in
        // StartText.
        if (!ix) setList(persons);
    } else if (!graphoutput || IsPersonListType(graphtype)) {
        // A list of persons; before creation always (the event list).
        const auto chosen = SelectIndividual(
            TChooserRequest{TChooserMode::Select, true, GetText(5010), currentList()});
        if (!chosen || chosen->isEmpty()) return;
        setList(*chosen);
    } else if (StartsFromOnePerson(graphtype)) {
        QList<TIndividual *> pre;
        // An output exists here, since the branch above takes every case without one. The present
        // start person is preselected.
        if (graphoutput->startindi) pre.append(graphoutput->startindi);
        const auto chosen =
            SelectIndividual(TChooserRequest{TChooserMode::Select, false, GetText(5010), pre});
        if (!chosen || chosen->isEmpty()) return;
        graphoutput->startindi = chosen->first();
    } else {
        return;
    }
    // The link is refreshed before the output is rebuilt.
    Build();
    changed(false, false);
}

void TGraphGenerationLimitsForm::StartIndividual2Click()
{
    auto *cousins = dynamic_cast<TCousinsTree *>(graphoutput);
    // Only a cousins tree has a second start person; for other outputs and before creation the
    // click has no effect.
    if (!cousins) return;
    QList<TIndividual *> pre;
    if (cousins->startindi2) pre.append(cousins->startindi2);
    const auto chosen =
        SelectIndividual(TChooserRequest{TChooserMode::Select, false, GetText(5644), pre});
    if (!chosen || chosen->isEmpty()) return;
    cousins->startindi2 = chosen->first();
    Build();
    changed(false, false);
}

// ------------------------------------------------------------------ lists and boxes

void TGraphGenerationLimitsForm::SelectEventChange(int index)
{
    if (setup || index < 0 || index >= SelectEvent->count()) return;
    // Starts from an empty set, so the choice replaces all codes selected before instead of adding
    // to them. The code comes from the item data, as the entries are sorted by name.
    TEventCodeSet codes;
    codes.set(size_t(SelectEvent->itemData(index).toInt()));
    if (auto *events = dynamic_cast<TListOfEvents *>(graphoutput)) {
        events->fstartcodes = codes;
        changed(true, false);
    } else if (!graphoutput) {
        // Before creation the set is kept in the form and read from there by
        // GenerationLimitsBeforeCreation.
        grapheventcodes = codes;
    }
}

void TGraphGenerationLimitsForm::AssociatedElementsChange(int index)
{
    TRenderSettings *rs = settings();
    // Changes made by the code, a missing output and an empty selection are ignored. The handlers
    // below follow the same course: store the value, let Build show what was stored, then mark the
    // layout and rebuild.
    if (setup || !rs || index < 0) return;
    rs->CreateAssociatedElements =
        TCreateAssociatedElements(CreateAssociatedElementsSelect->itemData(index).toInt());
    Build();
    changed(true, false);
}

void TGraphGenerationLimitsForm::ImplexhandlingChange(int index)
{
    TRenderSettings *rs = settings();
    if (setup || !rs || index < 0) return;
    rs->ImplexHandling = TImplexHandling(Implexhandling->itemData(index).toInt());
    Build();
    changed(true, false);
}

void TGraphGenerationLimitsForm::Generation0SiblingsClick()
{
    TRenderSettings *rs = settings();
    if (setup || !rs) return;
    rs->IncludeGeneration0Siblings = Generation0Siblings->isChecked();
    Build();
    changed(true, false);
}

void TGraphGenerationLimitsForm::CreateFamilyFramesClick()
{
    TRenderSettings *rs = settings();
    if (setup || !rs) return;
    rs->CreateFamilyFrames = CreateFamilyFrames->isChecked();
    Build();
    changed(true, false);
}

void TGraphGenerationLimitsForm::EditConditionChange()
{
    TRenderSettings *rs = settings();
    // An unchanged text is not stored again, which saves a rebuild when the condition editor
    // returns the same code.
    if (setup || !rs || rs->Condition == EditCondition->text()) return;
    rs->Condition = EditCondition->text();
    changed(true, false);
}

void TGraphGenerationLimitsForm::TOCsectionsClick(int row)
{
    // The row is -1 when the list does not know the item, and section numbers end at SectionCount.
    if (setup || !graphbook || row < 0 || row >= graphbook->SectionCount()) return;
    const bool on = TOCsections->item(row)->checkState() == Qt::Checked;
    TGraphOutput *s = graphbook->Section(row);
    // The signal also comes for changes other than the check mark; only a real change of the flag
    // is worth a rebuild.
    if (s->bookincludeintoc == on) return;
    s->bookincludeintoc = on;
    changed(false, false);
}

// ------------------------------------------------------------------ numbers

void TGraphGenerationLimitsForm::numberChange(QLineEdit *edit, int min, int max,
                                              int TRenderSettings::*field)
{
    // The limits share this routine; the member pointer says which setting is meant. The number is
    // brought into min to max before it is stored, while the field keeps the typed text until it
    // is left.
    TRenderSettings *rs = settings();
    const QString text = edit->text().trimmed();
    // An empty field is a state on the way to a new number, so the old value remains in force.
    if (setup || !rs || text.isEmpty()) return;
    bool ok = false;
    // With bounds 3 and 9, typing 12 first stores 3 for the 1 and then 9 for the 12. A lone minus
    // sign does not parse and gives the lower bound.
    const qint64 v = text.toLongLong(&ok);
    // Digits beyond any range: the nearer bound.
    const int value = ok ? int(std::clamp<qint64>(v, min, max)) : text.startsWith(u'-') ? min : max;
    // Compared after clamping: going from 12 to 120 stays at 9 and does not update the output
    // again.
    if (rs->*field == value) return;
    rs->*field = value;
    changed(true, true);
}

void TGraphGenerationLimitsForm::GenerationLimitAncChange()
{
    numberChange(GenerationLimitAnc, 0, 1000, &TRenderSettings::GenerationLimitAncestors);
}

void TGraphGenerationLimitsForm::GenerationLimitDescChange()
{
    numberChange(GenerationLimitDesc, 0, 1000, &TRenderSettings::GenerationLimitDescendants);
}

void TGraphGenerationLimitsForm::GenerationLimitChange()
{
    numberChange(GenerationLimit, 3, 9, &TRenderSettings::GenerationLimitPerPage);
}

void TGraphGenerationLimitsForm::GenerationIndentChange()
{
    numberChange(GenerationIndent, 0, 99, &TRenderSettings::IndentGenerations);
}

void TGraphGenerationLimitsForm::Generation0KekuleChange()
{
    const QString text = Generation0Kekule->text().trimmed();
    if (setup || !graphoutput || text.isEmpty()) return;
    bool ok = false;
    // Read as 64 bits, because the numbers double with each generation: 2, 4, 8 and so on, beyond
    // 32 bits from the 32nd on. There is no clamping as in numberChange; text that does not parse,
    // such as a lone minus sign, gives 1.
    qint64 k = text.toLongLong(&ok);
    if (!ok) k = 1;
    if (graphoutput->startkekule == k) return;
    graphoutput->startkekule = k;
    if (graphform) graphform->ApplyChanges();
}

// ------------------------------------------------------------------ condition

void TGraphGenerationLimitsForm::ConditionButtonClick()
{
    // Stays empty when the output is not a list, and ConditionCatalogue then offers all events.
    TEventCodeSet codes;
    if (auto *list = dynamic_cast<TGraphList *>(graphoutput)) codes = list->startcodes();
    // The catalogue is owned here and has to outlive the editor, which works on the bare pointer.
    // The saved list is only borrowed.
    std::unique_ptr<TParserObjects> catalogue(ConditionCatalogue(graphtype, codes));
    TStringObjectList *saved = ConditionSavedList(graphtype);
    if (!catalogue || !saved) return;
    QString code = EditCondition->text();
    // An empty condition opens as a bare comparison to be filled in. It reaches the output only if
    // the editor is confirmed.
    if (code.trimmed().isEmpty()) code = QStringLiteral("FIELD=\" \"");
    if (!EditConditionCode(code, catalogue.get(), saved)) return;
    EditCondition->setText(code);
    // setText does not send textEdited, so the new condition is stored by this direct call.
    EditConditionChange();
}

// ------------------------------------------------------------------ before creation

std::optional<TGenerationLimitsResult>
GenerationLimitsBeforeCreation(int graphType, const TEventCodeSet &preset, TGraphBookBase *book)
{
    // No window is set, so FormShow keeps the type, codes and book given here, and graphoutput
    // stays null: the form collects choices without touching an output.
    TGraphGenerationLimitsForm form(QApplication::activeWindow());
    form.graphtype = TGraphType(graphType);
    form.grapheventcodes = preset;
    form.graphbook = book;
    form.FormShow();
    const int result = GenerationLimitsRunHook ? GenerationLimitsRunHook(&form) : form.exec();
    if (result != QDialog::Accepted) return std::nullopt;
    TGenerationLimitsResult r;
    // These are the preset codes unless another event was picked in the dialog.
    r.eventCodes = form.grapheventcodes;
    // The pointers are copied out because the list dies with the form. Without a choice persons
    // stays empty.
    if (form.graphlist)
        r.persons = QList<TIndividual *>(form.graphlist->begin(), form.graphlist->end());
    return r;
}

// ------------------------------------------------------------------ the output window

void TGraphForm::EditGenerationLimitsExecute()
{
    if (!GraphOutput) return;
    TGraphGenerationLimitsForm form(this);
    form.setup = true;
    // Must be set before FormShow, which takes the output and its section from this window.
    form.graphform = this;
    form.FormShow();
    // The result is ignored: on an open output the changes were made while the dialog was up, so
    // closing it has nothing left to apply or undo.
    if (GenerationLimitsRunHook)
        GenerationLimitsRunHook(&form);
    else
        form.exec();
}
