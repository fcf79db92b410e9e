/*
 * Edits the conditional fonts of the selected text items as numbered rows, one per condition,
 * followed by an otherwise row for the basic fonts. The base form keeps the row controls and
 * condition texts; the derived form supplies branches and style controls through virtual methods.
 * Opening runs GatherContents, CreateControls and SetupControls in that order: read the branches,
 * match the number of control rows, fill them. Edits go straight into the template's objects and
 * then to LaidOut, so closing has nothing left to store. While setup is true the edit handlers
 * return at once, so filling controls writes nothing back.
 */
#include "designer/FormatConditional.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "designer/CodeEditor.h"
#include "designer/ColorPicker.h"
#include "designer/ConditionalRows.h"
#include "designer/Graph.h"
#include "model/Language.h"
#include "templates/Layout.h"
#include "templates/Parser.h"
#include "templates/ParserObjects.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

std::function<int(TFormatConditionalForm &)> FormatConditionalRunHook;

namespace
{
constexpr int txtConditionRefused = 32900;
// SetFontSize cuts larger numbers down to this.
constexpr int kMaxFontSize = 1638; // as the ribbon's size box: no giant runs

QLabel *tagged(int id, QWidget *parent)
{
    auto *l = NewPlainLabel(GetText(id), parent);
    l->setProperty("Tag", id);
    return l;
}

// The copy hint: its "here" (or the whole text) as the link.
QString copyHintHtml()
{
    const QString text = GetText(5565);
    // The word boundaries keep "where" from matching. The three parts are escaped one by one,
    // because escaping the joined string would turn the link itself into visible text.
    static const QRegularExpression here(QStringLiteral("\\b(here|hier)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = here.match(text);
    if (!m.hasMatch()) return QStringLiteral("<a href=\"#copy\">%1</a>").arg(text.toHtmlEscaped());
    return text.left(m.capturedStart()).toHtmlEscaped() + QStringLiteral("<a href=\"#copy\">") +
           m.captured().toHtmlEscaped() + QStringLiteral("</a>") +
           text.mid(m.capturedEnd()).toHtmlEscaped();
}

// Shown in the combo for a row whose condition is empty. comboEdited compares against the same
// string, so leaving the field untouched does not store the hint as a condition.
QString placeholder()
{
    return QStringLiteral("(") + GetText(5564) + QStringLiteral(")");
}
} // namespace

// Parses the condition only to collect what the parser logs; an empty result means it logged
// nothing. Only the first error is reported, with its position in brackets when that is above 0:
// an error at position 5 ends in "(5)".
QString ConditionTextError(const QString &condition)
{
    TParserErrorLines errors;
    {
        // The tree is needed only for its error messages, so it lives in a block of its own and is
        // gone before they are read.
        TParserTree probe(condition, 0, TParserErrorSink{&errors, ParserLogError});
    }
    if (errors.isEmpty()) return QString();
    const TParserErrorLine &e = errors.first();
    if (e.error && e.error->pos > 0) return QStringLiteral("%1 (%2)").arg(e.text).arg(e.error->pos);
    return e.text;
}

// ------------------------------------------------------------------ rows

TConditionalRowsForm::TConditionalRowsForm(QWidget *parent) : QDialog(parent)
{
    setFont(DialogFont());
    resize(760, 300);
    auto *outer = new QVBoxLayout(this);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    // One grid for all rows, so that the style controls line up in one column.
    RowsGrid = new QGridLayout;
    RowsGrid->setVerticalSpacing(10);
    RowsGrid->setHorizontalSpacing(6);
    // Column 6 takes the spare width, which keeps columns 0 to 5 close together.
    RowsGrid->setColumnStretch(6, 1);
    v->addLayout(RowsGrid);
    v->addStretch();
    OtherwiseLabel = NewPlainLabel(QStringLiteral("1"), content);
    OtherwiseLabel->setProperty("RowTag", 0);
    OtherwiseText = tagged(5562, content);
    OtherwiseText->setProperty("RowTag", 0);
    // The panel stays empty here: a virtual call from this constructor would not reach the derived
    // class, so that class fills it in its own constructor.
    OtherwiseStylePanel = new QWidget(content);
    OtherwiseStylePanel->setObjectName(QStringLiteral("OtherwiseStylePanel"));
    OtherwiseStylePanel->setProperty("RowTag", 0);
    RowsGrid->addWidget(OtherwiseLabel, 0, 0);
    RowsGrid->addWidget(OtherwiseText, 0, 1);
    RowsGrid->addWidget(OtherwiseStylePanel, 0, 5);
    ScrollBox->setWidget(content);
    outer->addWidget(ScrollBox, 1);
    auto *buttons = new QHBoxLayout;
    MoreConditions = new QPushButton(GetText(3570), this);
    MoreConditions->setObjectName(QStringLiteral("MoreConditions"));
    MoreConditions->setProperty("Tag", 3570);
    // Push buttons in a dialog are auto-default, so with the focus here Enter would add a row
    // instead of confirming.
    MoreConditions->setAutoDefault(false);
    buttons->addWidget(MoreConditions);
    buttons->addStretch();
    OK = new QPushButton(GetText(3000), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setProperty("Tag", 3000);
    OK->setDefault(true);
    buttons->addWidget(OK);
    outer->addLayout(buttons);
    connect(MoreConditions, &QPushButton::clicked, this, [this] { ConditionAddClick(); });
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
}

TConditionalRowsForm::~TConditionalRowsForm() = default;

void TConditionalRowsForm::reject()
{
    // Escape and the close box close as OK does: every change is in the template already.
    accept();
}

// Must run before the form is used: the controls are counted from Conditions, which GatherContents
// fills, and SetupControls expects a control row for each condition.
void TConditionalRowsForm::FormShow()
{
    GatherContents();
    CreateControls();
    SetupControls();
}

// Finds the row by climbing from a control to the first ancestor with a RowTag, since style
// buttons carry none themselves. Tags are -(row + 1): row 0 has -1 and gives 1 - 1 = 0, while the
// otherwise row has 0 and gives -1. A control without a tagged ancestor gives -1 too.
int TConditionalRowsForm::RowOf(const QObject *control)
{
    for (const QObject *o = control; o; o = o->parent()) {
        const QVariant t = o->property("RowTag");
        if (t.isValid()) return std::abs(t.toInt()) - 1;
    }
    return -1;
}

// A negative row means the otherwise row, as RowOf returns it; a row past the end gives null,
// which callers check for.
QWidget *TConditionalRowsForm::StylePanelOf(int row) const
{
    if (row < 0) return OtherwiseStylePanel;
    return row < ConditionStylePanel.size() ? ConditionStylePanel[row] : nullptr;
}

void TConditionalRowsForm::addRowControls()
{
    // The count before adding is the new row's index, grid row and tag base at once. With two rows
    // present the new one is index 2 in grid row 2 with tag -3, and the otherwise row goes to grid
    // row 3.
    const int n = FNumberOfConditions;
    QWidget *content = ScrollBox->widget();
    const QVariant tag = -(n + 1);
    auto *number = NewPlainLabel(content);
    auto *ifLabel = NewPlainLabel(content);
    auto *combo = new QComboBox(content);
    combo->setObjectName(QStringLiteral("ConditionCombo"));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFixedWidth(240);
    auto *edit = new QLineEdit(content);
    // This field stays hidden and out of the grid. It carries the accepted condition: a change of
    // its text is what runs ConditionEditChange.
    edit->setObjectName(QStringLiteral("ConditionEdit"));
    edit->hide();
    auto *editButton = new QToolButton(content);
    editButton->setObjectName(QStringLiteral("ConditionEditButton"));
    editButton->setText(QStringLiteral("…"));
    editButton->setToolTip(PlainToolTip(GetText(8570)));
    auto *remove = new QToolButton(content);
    remove->setObjectName(QStringLiteral("ConditionRemove"));
    remove->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
    if (remove->icon().isNull()) remove->setText(QStringLiteral("✕"));
    remove->setToolTip(PlainToolTip(GetText(4571)));
    auto *count = new QLabel(content);
    count->setObjectName(QStringLiteral("ConditionCount"));
    count->setTextFormat(Qt::RichText);
    count->setWordWrap(true);
    count->hide();
    auto *style = new QWidget(content);
    style->setObjectName(QStringLiteral("ConditionStylePanel"));
    for (QWidget *w : std::initializer_list<QWidget *>{number, ifLabel, combo, edit, editButton,
                                                       remove, count, style})
        w->setProperty("RowTag", tag);
    CreateStyleControls(style);
    // The otherwise row moves down one grid row.
    for (QWidget *w : {static_cast<QWidget *>(OtherwiseLabel),
                       static_cast<QWidget *>(OtherwiseText), OtherwiseStylePanel})
        RowsGrid->removeWidget(w);
    RowsGrid->addWidget(number, n, 0);
    RowsGrid->addWidget(ifLabel, n, 1);
    RowsGrid->addWidget(combo, n, 2);
    RowsGrid->addWidget(editButton, n, 3);
    RowsGrid->addWidget(remove, n, 4);
    RowsGrid->addWidget(style, n, 5, Qt::AlignLeft);
    // Shares its cell with the style panel and also spans column 6; SetupControls shows just one
    // of the two.
    RowsGrid->addWidget(count, n, 5, 1, 2);
    RowsGrid->addWidget(OtherwiseLabel, n + 1, 0);
    RowsGrid->addWidget(OtherwiseText, n + 1, 1);
    RowsGrid->addWidget(OtherwiseStylePanel, n + 1, 5, Qt::AlignLeft);

    // activated comes only from the user's choice, not from setCurrentIndex. The handlers look up
    // the row when they run instead of capturing a number.
    connect(combo, &QComboBox::activated, this,
            [this, combo](int index) { ConditionComboChange(RowOf(combo), index); });
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this,
            [this, combo] { comboEdited(RowOf(combo)); });
    connect(edit, &QLineEdit::textChanged, this,
            [this, edit] { ConditionEditChange(RowOf(edit)); });
    connect(editButton, &QToolButton::clicked, this,
            [this, editButton] { FirstEditButtonClick(RowOf(editButton)); });
    connect(remove, &QToolButton::clicked, this,
            [this, remove] { ConditionRemoveExecute(RowOf(remove)); });
    connect(count, &QLabel::linkActivated, this,
            [this, count] { ConditionCopyClick(RowOf(count)); });

    // These lists run in parallel: index i in each belongs to row i, and FNumberOfConditions is
    // their common length. A control added to the row needs its place here and in
    // dropLastRowControls.
    ConditionLabels.append(number);
    ConditionIfLabels.append(ifLabel);
    ConditionCombos.append(combo);
    ConditionEdits.append(edit);
    ConditionEditButtons.append(editButton);
    ConditionRemoveButtons.append(remove);
    ConditionCounts.append(count);
    ConditionStylePanel.append(style);
    ++FNumberOfConditions;
}

// Takes away the last row's controls whichever condition was removed, so the tags of the others
// stay right. If the first of three conditions goes, the third row's controls are dropped and
// SetupControls shows the later conditions one row higher.
void TConditionalRowsForm::dropLastRowControls()
{
    const QList<QWidget *> row = {
        ConditionLabels.takeLast(),      ConditionIfLabels.takeLast(),
        ConditionCombos.takeLast(),      ConditionEdits.takeLast(),
        ConditionEditButtons.takeLast(), ConditionRemoveButtons.takeLast(),
        ConditionCounts.takeLast(),      ConditionStylePanel.takeLast()};
    --FNumberOfConditions;
    // A handler of this row may be running: its controls go when it has returned.
    for (QWidget *w : row) {
        RowsGrid->removeWidget(w);
        // deleteLater waits for the event loop, so the controls are hidden to vanish at once.
        w->hide();
        w->deleteLater();
    }
    const int n = FNumberOfConditions;
    for (QWidget *w : {static_cast<QWidget *>(OtherwiseLabel),
                       static_cast<QWidget *>(OtherwiseText), OtherwiseStylePanel})
        RowsGrid->removeWidget(w);
    RowsGrid->addWidget(OtherwiseLabel, n, 0);
    RowsGrid->addWidget(OtherwiseText, n, 1);
    RowsGrid->addWidget(OtherwiseStylePanel, n, 5, Qt::AlignLeft);
}

void TConditionalRowsForm::fitToRows()
{
    // Wide and high enough for the rows, within the screen's reach.
    QWidget *content = ScrollBox->widget();
    content->adjustSize();
    const QSize need =
        content->sizeHint() + QSize(2 * ScrollBox->frameWidth() + 30, 2 * ScrollBox->frameWidth());
    // Takes the larger of the present and the needed size, up to 1400 by 800. A form 760 wide with
    // a need of 900 becomes 924; beyond the caps the scroll area has to do.
    const int w = std::min(std::max(width(), need.width() + 24), 1400);
    const int h = std::min(std::max(height(), need.height() + 70), 800);
    if (w != width() || h != height()) resize(w, h);
}

// Brings the number of control rows in line with Conditions by adding or dropping at the end, and
// keeps the rows that already exist. It sets only numbers and captions; SetupControls must follow
// to show conditions and styles.
void TConditionalRowsForm::CreateControls()
{
    ScrollBox->hide();
    while (FNumberOfConditions < Conditions.size())
        addRowControls();
    while (FNumberOfConditions > Conditions.size())
        dropLastRowControls();
    for (int i = 0; i < FNumberOfConditions; ++i) {
        ConditionLabels[i]->setText(QString::number(i + 1));
        // The first row has a caption of its own; the later ones share another.
        const int id = i == 0 ? 5560 : 5561;
        ConditionIfLabels[i]->setText(GetText(id));
        ConditionIfLabels[i]->setProperty("Tag", id);
    }
    OtherwiseLabel->setText(QString::number(FNumberOfConditions + 1));
    ScrollBox->show();
    fitToRows();
}

// Rebuilds the combo from the stored conditions and shows the row's condition: by the stored name
// when its code is the same, letter case included, else as plain text. The caller must pass a
// valid row.
void TConditionalRowsForm::showCondition(int row)
{
    QComboBox *combo = ConditionCombos[row];
    const QString condition = Conditions[row];
    // The old value is put back at the end instead of false, because SetupControls calls this with
    // setup already true and still has controls to fill.
    const bool was = setup;
    setup = true;
    combo->clear();
    int match = -1;
    if (StoredConditions) {
        for (int i = 0; i < StoredConditions->Count(); ++i) {
            const TStringObject *o = StoredConditions->Objects(i);
            const QString code = o ? o->Astring : QString();
            combo->addItem(StoredConditions->Strings(i), code);
            // The first equal entry wins when several names share the same code.
            if (match < 0 && o && code == condition) match = i;
        }
    }
    // With -1 nothing is selected, so the text set next does not pass for a stored entry.
    combo->setCurrentIndex(match);
    if (match < 0) combo->setEditText(condition.isEmpty() ? placeholder() : condition);
    combo->setToolTip(PlainToolTip(condition));
    setup = was;
}

void TConditionalRowsForm::SetupControls()
{
    const bool was = setup;
    setup = true;
    const int contents = ContentCount();
    for (int r = 0; r < FNumberOfConditions && r < Conditions.size(); ++r) {
        showCondition(r);
        ConditionEdits[r]->setText(Conditions[r]);
        // With three selected items and a row of two branches the row is incomplete: its condition
        // controls are disabled and the copy hint takes the place of the style panel, until
        // ConditionCopyClick has added the third branch.
        const bool complete = RowBranchCount(r) >= contents;
        ConditionCombos[r]->setEnabled(complete);
        ConditionEdits[r]->setEnabled(complete);
        ConditionEditButtons[r]->setEnabled(complete);
        ConditionStylePanel[r]->setVisible(complete);
        ConditionCounts[r]->setVisible(!complete);
        ConditionCounts[r]->setText(complete ? QString() : copyHintHtml());
        SetupStyleControls(r, ConditionStylePanel[r]);
    }
    SetupStyleControls(-1, OtherwiseStylePanel);
    setup = was;
}

// Writes the text to the row's branches and to Conditions, which have to stay equal, and then has
// the layout redone. The setup test keeps SetupControls from causing this when it fills the field.
void TConditionalRowsForm::ConditionEditChange(int row)
{
    if (setup || row < 0 || row >= Conditions.size()) return;
    const QString text = ConditionEdits[row]->text();
    SetRowBranchConditions(row, text);
    Conditions[row] = text;
    LaidOut();
}

// Takes a new condition only if it parses. A refused text changes no branch: the error is shown,
// through Message if that is set, and the combo goes back to the old condition.
bool TConditionalRowsForm::SetConditionText(int row, const QString &text)
{
    if (row < 0 || row >= Conditions.size()) return false;
    const QString error = ConditionTextError(text);
    if (!error.isEmpty()) {
        const QString message = GetText(txtConditionRefused).replace(QStringLiteral("%s"), error);
        if (Message)
            Message(message);
        else
            PlainMessageBox(this, QMessageBox::Warning, windowTitle(), message);
        showCondition(row);
        return false;
    }
    // Setting a line edit to the text it already has emits no textChanged, so this case has to
    // call ConditionEditChange itself; in the other case the signal does it.
    if (ConditionEdits[row]->text() == text) {
        // The field holds it already; the branches may still differ in letter case.
        if (Conditions[row] != text) ConditionEditChange(row);
    } else {
        ConditionEdits[row]->setText(text);
    }
    // Shows the stored name if the new text is the code of a stored condition.
    showCondition(row);
    return true;
}

void TConditionalRowsForm::ConditionComboChange(int row, int index)
{
    if (setup || row < 0 || row >= Conditions.size() || index < 0) return;
    const QString code = ConditionCombos[row]->itemData(index).toString();
    if (code == Conditions[row]) return;
    // A message box for a refused condition takes the focus from the combo, and its line edit then
    // emits editingFinished. The flag makes comboEdited ignore that, so the text is not handled
    // twice.
    changing = true;
    SetConditionText(row, code);
    changing = false;
}

void TConditionalRowsForm::comboEdited(int row)
{
    if (setup || changing || row < 0 || row >= Conditions.size()) return;
    QComboBox *combo = ConditionCombos[row];
    const QString text = combo->currentText().trimmed();
    if (text == placeholder()) return;
    QString code = text;
    // Typed text that equals a stored name, letter case included, stands for that condition's
    // code; anything else is taken as the code itself.
    const int saved = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (saved >= 0) code = combo->itemData(saved).toString();
    if (code == Conditions[row]) return;
    changing = true;
    SetConditionText(row, code);
    changing = false;
}

bool TConditionalRowsForm::FirstEditButtonClick(int row)
{
    if (row < 0 || row >= Conditions.size()) return false;
    // An empty condition opens the editor with a small comparison to start from; it is stored only
    // if the dialog is confirmed.
    QString code = Conditions[row].isEmpty() ? QStringLiteral("FIELD=\" \"") : Conditions[row];
    if (!EditConditionCode(code, ParserProperties.get(), StoredConditions)) return false;
    const bool taken = SetConditionText(row, code.trimmed());
    // Refills all rows whether or not the text was taken; the return value tells which it was.
    SetupControls();
    return taken;
}

// Sets up what the condition editor and the combos need for the kind of item selected.
// ParserProperties owns its object, so the earlier one is deleted here, while StoredConditions is
// a plain pointer that this form does not delete. Without a graph both stay null, and
// showCondition then lists no stored names.
void TConditionalRowsForm::ChooseVocabulary()
{
    ParserProperties.reset();
    StoredConditions = nullptr;
    if (!GraphForm) return;
    const TGraphForm::TConditionKind kind = GraphForm->SelectedConditionKind();
    ParserProperties.reset(GraphForm->ConditionVocabulary(kind));
    StoredConditions = TGraphForm::SavedConditions(kind);
}

void TConditionalRowsForm::LaidOut()
{
    if (GraphForm) GraphForm->ConditionalFormatChanged();
}

// ------------------------------------------------------------------ fonts

TFormatConditionalForm::TFormatConditionalForm(QWidget *parent) : TConditionalRowsForm(parent)
{
    setObjectName(QStringLiteral("FormatConditionalForm"));
    setWindowTitle(PlainWindowTitle(GetText(5571)));
    setProperty("Tag", 5571);
    CaseMenu = new QMenu(this);
    CaseMenu->setObjectName(QStringLiteral("CaseMenu"));
    // Both arrays go by the same index: entry i's caption and object name belong to conversion i.
    const std::pair<const char *, int> items[] = {
        {"FontNormalCase", 1971}, {"FontUpperCase", 1970}, {"FontSmallCaps", 32601}};
    const TCaseConversion cases[] = {ccNormal, ccUpperCase, ccSmallCaps};
    for (int i = 0; i < 3; ++i) {
        QAction *a = CaseMenu->addAction(GetText(items[i].second));
        a->setObjectName(QLatin1String(items[i].first));
        a->setProperty("Tag", items[i].second);
        const TCaseConversion cc = cases[i];
        // One menu serves all rows, so the row is read from currenttag when an entry is chosen.
        connect(a, &QAction::triggered, this, [this, cc] { SetCase(currenttag, cc); });
    }
    // Row panels get their controls in addRowControls; the otherwise panel exists once and gets
    // them here.
    CreateStyleControls(OtherwiseStylePanel);
    TranslateForm(this);
}

void TFormatConditionalForm::GatherContents()
{
    // The helper holds references to the form's own lists, so Gather fills Contents, Conditions
    // and ConditionBranches directly. Without a graph it gets an empty selection and clears all
    // three.
    TConditionalRows<TFontBranchTraits> rows{Contents, Conditions, ConditionBranches, GraphForm};
    rows.Gather(GraphForm ? GraphForm->sel_fontc : QList<TRenderContent *>());
    // Has to come before SetupControls, which lists StoredConditions in the combos.
    ChooseVocabulary();
}

int TFormatConditionalForm::RowBranchCount(int row) const
{
    return row >= 0 && row < ConditionBranches.size() ? int(ConditionBranches[row].size()) : 0;
}

// Does not check the row; ConditionEditChange has done so against Conditions, which is as long as
// ConditionBranches.
void TFormatConditionalForm::SetRowBranchConditions(int row, const QString &text)
{
    for (TConditionalRenderfont *b : ConditionBranches[row])
        b->condition = text;
}

void TFormatConditionalForm::ConditionAddClick()
{
    TConditionalRows<TFontBranchTraits> rows{Contents, Conditions, ConditionBranches, GraphForm};
    // Each selected item gets its branch now, with a copy of its basic font, so the new row is
    // complete and can be edited at once.
    rows.AddRow();
    CreateControls();
    SetupControls();
}

void TFormatConditionalForm::ConditionCopyClick(int row)
{
    if (row < 0 || row >= Conditions.size()) return;
    TConditionalRows<TFontBranchTraits> rows{Contents, Conditions, ConditionBranches, GraphForm};
    // Adds branches to an existing row only, so the number of rows stays the same and
    // CreateControls is not needed.
    rows.CopyRow(row);
    SetupControls();
    LaidOut();
}

void TFormatConditionalForm::ConditionRemoveExecute(int row)
{
    if (row < 0 || row >= Conditions.size()) return;
    TConditionalRows<TFontBranchTraits> rows{Contents, Conditions, ConditionBranches, GraphForm};
    // Deletes the branches and takes their pointers out of ConditionBranches. The controls are
    // matched and refilled before the layout runs, so no control still stands for a removed
    // condition.
    rows.RemoveRow(row);
    CreateControls();
    SetupControls();
    LaidOut();
}

// The fonts a row stands for: the items' basic fonts for a negative row, else those of its
// branches. The pointers lead to the template's own fonts, so a setter that writes through them
// changes the template at once; they must not be kept after a branch is deleted.
QList<TRenderFont *> TFormatConditionalForm::RowFonts(int row) const
{
    QList<TRenderFont *> fonts;
    if (row < 0) {
        for (TRenderContent *c : Contents)
            fonts.append(c->basicfont.get());
    } else if (row < ConditionBranches.size()) {
        for (TConditionalRenderfont *b : ConditionBranches[row])
            fonts.append(b->renderfont.get());
    }
    return fonts;
}

void TFormatConditionalForm::changed()
{
    LaidOut();
}

void TFormatConditionalForm::SetStyle(int row, TFontStyle style, bool on)
{
    if (setup) return;
    // A mixed row shows its button unchecked, so the first click turns the style on for all its
    // fonts.
    for (TRenderFont *f : RowFonts(row))
        f->Set(style, on);
    changed();
}

void TFormatConditionalForm::SetScript(int row, TFontScript script, bool on)
{
    if (setup) return;
    // Switching either button off gives normal script, whichever of the two was set before.
    for (TRenderFont *f : RowFonts(row))
        f->script = on ? script : normalscript;
    changed();
    // Sub- and superscript exclude each other: the other button follows.
    const bool was = setup;
    setup = true;
    if (QWidget *panel = StylePanelOf(row)) SetupStyleControls(row, panel);
    setup = was;
}

void TFormatConditionalForm::SetCase(int row, TCaseConversion cc)
{
    if (setup) return;
    for (TRenderFont *f : RowFonts(row))
        f->caseconversion = cc;
    changed();
}

void TFormatConditionalForm::SetFontName(int row, const QString &name)
{
    // A mixed row shows no name; leaving its box empty changes nothing.
    if (setup || name.trimmed().isEmpty()) return;
    for (TRenderFont *f : RowFonts(row))
        f->name = name.trimmed();
    changed();
}

void TFormatConditionalForm::SetFontSize(int row, const QString &size)
{
    if (setup) return;
    bool ok = false;
    const int points = size.trimmed().toInt(&ok);
    // "12" gives 12 and "5000" is cut to 1638, while "0", "10.5" or an empty text gives 9.
    const int value = ok && points > 0 ? std::min(points, kMaxFontSize) : 9;
    for (TRenderFont *f : RowFonts(row))
        f->size = value;
    changed();
}

void TFormatConditionalForm::FontColorClick(int row)
{
    if (setup) return;
    const std::optional<TColor> c = AskColor(0, this);
    if (!c) return;
    for (TRenderFont *f : RowFonts(row))
        f->color = *c;
    changed();
    // The colour buttons show the colour in their icons, which have to be painted again.
    SetupControls();
}

void TFormatConditionalForm::CaseButtonClick(int row)
{
    // Set before the menu opens, since popup returns at once and the chosen entry reads the row
    // later.
    currenttag = row;
    QToolButton *b = StyleButton(row, QStringLiteral("Case"));
    CaseMenu->popup(b ? b->mapToGlobal(QPoint(0, b->height())) : QCursor::pos());
}

QToolButton *TFormatConditionalForm::StyleButton(int row, const QString &name) const
{
    QWidget *panel = StylePanelOf(row);
    // The names repeat in each row, so the search starts at the row's panel; it also reaches
    // buttons nested in the inner StylePanel.
    return panel ? panel->findChild<QToolButton *>(name) : nullptr;
}

QComboBox *TFormatConditionalForm::StyleBox(int row, const QString &name) const
{
    QWidget *panel = StylePanelOf(row);
    return panel ? panel->findChild<QComboBox *>(name) : nullptr;
}

// Builds the same set of controls for each condition row and for the otherwise row. The object
// names set here are the keys by which StyleBox, StyleButton and SetupStyleControls find them, so
// a renamed control must be renamed there too.
void TFormatConditionalForm::CreateStyleControls(QWidget *panel)
{
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    auto *face = new QFontComboBox(panel);
    face->setObjectName(QStringLiteral("FontFace"));
    face->setEditable(true);
    face->setInsertPolicy(QComboBox::NoInsert);
    face->setMaximumWidth(160);
    h->addWidget(face);
    auto *size = new QComboBox(panel);
    size->setObjectName(QStringLiteral("FontSize"));
    size->setEditable(true);
    size->setInsertPolicy(QComboBox::NoInsert);
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        size->addItem(QString::number(s));
    size->setMaximumWidth(60);
    h->addWidget(size);
    connect(face, &QComboBox::activated, this,
            [this, face] { SetFontName(RowOf(face), face->currentText()); });
    connect(size, &QComboBox::activated, this,
            [this, size] { SetFontSize(RowOf(size), size->currentText()); });

    auto *styles = new QWidget(panel);
    styles->setObjectName(QStringLiteral("StylePanel"));
    auto *sh = new QHBoxLayout(styles);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(1);
    auto button = [&](const char *name, const QString &caption, int hintId, bool checkable) {
        auto *b = new QToolButton(styles);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(PlainToolTip(GetText(hintId)));
        b->setCheckable(checkable);
        b->setAutoRaise(true);
        b->setFixedSize(24, 24);
        sh->addWidget(b);
        return b;
    };
    QToolButton *bold = button("Bold", QStringLiteral("B"), 5611, true);
    QFont bf = bold->font();
    bf.setBold(true);
    bold->setFont(bf);
    QToolButton *italic = button("Italic", QStringLiteral("I"), 5612, true);
    QFont itf = italic->font();
    itf.setItalic(true);
    italic->setFont(itf);
    QToolButton *underline = button("Underline", QStringLiteral("U"), 5613, true);
    QFont uf = underline->font();
    uf.setUnderline(true);
    underline->setFont(uf);
    QToolButton *sub = button("Subscript", QStringLiteral("x₂"), 5617, true);
    QToolButton *super = button("Superscript", QStringLiteral("x²"), 5618, true);
    QToolButton *caseButton = button("Case", QStringLiteral("Aa"), 5614, false);
    QToolButton *color = button("Color", QString(), 5670, false);
    color->setIconSize(QSize(16, 16));
    h->addWidget(styles);

    // clicked passes the new checked state and is not emitted by setChecked, so SetupStyleControls
    // can set the buttons without changing fonts.
    connect(bold, &QToolButton::clicked, this,
            [this, bold](bool on) { SetStyle(RowOf(bold), fsBold, on); });
    connect(italic, &QToolButton::clicked, this,
            [this, italic](bool on) { SetStyle(RowOf(italic), fsItalic, on); });
    connect(underline, &QToolButton::clicked, this,
            [this, underline](bool on) { SetStyle(RowOf(underline), fsUnderline, on); });
    connect(sub, &QToolButton::clicked, this,
            [this, sub](bool on) { SetScript(RowOf(sub), subscript, on); });
    connect(super, &QToolButton::clicked, this,
            [this, super](bool on) { SetScript(RowOf(super), superscript, on); });
    connect(caseButton, &QToolButton::clicked, this,
            [this, caseButton] { CaseButtonClick(RowOf(caseButton)); });
    connect(color, &QToolButton::clicked, this, [this, color] { FontColorClick(RowOf(color)); });
}

namespace
{
// The colour button's picture: a letter over a band in the colour (none: no band).
QIcon colorBandIcon(TColor color)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, QStringLiteral("A"));
    // The letter has the upper 12 pixels and the band the lower 4.
    if (color != clNone) p.fillRect(QRect(0, 12, 16, 4), ToQColor(color));
    return QIcon(pm);
}
} // namespace

// Shows what the row's fonts have in common. Name, size and colour are taken from the first font
// and fall back to an empty name, 0 or clNone once another differs; the styles are counted. The
// controls are found through the row number, so the panel must be in ConditionStylePanel already.
void TFormatConditionalForm::SetupStyleControls(int row, QWidget *panel)
{
    Q_UNUSED(panel);
    const QList<TRenderFont *> fonts = RowFonts(row);
    QString name;
    int size = 0;
    TColor color = clNone;
    int bold = 0, italic = 0, underline = 0, sub = 0, super = 0;
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        const TRenderFont *f = fonts[i];
        if (i == 0) {
            name = f->name;
            size = f->size;
            color = f->color;
        } else {
            if (f->name != name) name.clear();
            // Sizes 9, 12 and 9 give 9, then 0, and stay 0 because the last 9 differs from 0 too;
            // the box is then left empty.
            if (f->size != size) size = 0;
            if (f->color != color) color = clNone;
        }
        bold += f->Has(fsBold);
        italic += f->Has(fsItalic);
        underline += f->Has(fsUnderline);
        sub += f->script == subscript;
        super += f->script == superscript;
    }
    const bool was = setup;
    setup = true;
    const int n = int(fonts.size());
    if (QComboBox *face = StyleBox(row, QStringLiteral("FontFace"))) {
        // Drops the selected face before the text is emptied, so a mixed row has no current entry
        // left.
        if (name.isEmpty()) face->setCurrentIndex(-1);
        face->setEditText(name);
    }
    if (QComboBox *box = StyleBox(row, QStringLiteral("FontSize")))
        box->setEditText(size > 0 ? QString::number(size) : QString());
    const std::pair<const char *, int> counts[] = {{"Bold", bold},
                                                   {"Italic", italic},
                                                   {"Underline", underline},
                                                   {"Subscript", sub},
                                                   {"Superscript", super}};
    for (const auto &[button, count] : counts)
        if (QToolButton *b = StyleButton(row, QLatin1String(button)))
            b->setChecked(n > 0 && count == n);
    if (QToolButton *b = StyleButton(row, QStringLiteral("Color")))
        b->setIcon(colorBandIcon(color));
    setup = was;
}
