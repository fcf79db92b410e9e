/*
 * Runs three modal dialogs: two choosers that return a record picked from a list or made from
 * typed text, and one that edits a call number and its media type. The choosers share their
 * widgets and default-button rules through buildChooser, and their rows carry pointers to the
 * current tree's records. A click handler sets the result field and then calls accept(); done()
 * clears the field for other outcomes, so the wrapper functions can return it as it is. The
 * wrappers start the form through run(), where a hook may answer in place of exec().
 */
#include "records/SourceNewOrSelect.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "controls/SearchFieldKeys.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

std::function<int(QDialog *dialog)> SourceChooserRunHook;

namespace
{
constexpr int RecordRole = Qt::UserRole + 1;

int run(QDialog *d)
{
    return SourceChooserRunHook ? SourceChooserRunHook(d) : d->exec();
}

// List, text field and the three buttons of both choosers.
void buildChooser(QDialog *d, TQuorListBox *&list, QLineEdit *&edit, QPushButton *&select,
                  QPushButton *&create, int fieldTag)
{
    auto *layout = new QVBoxLayout(d);
    list = new TQuorListBox(d);
    list->setObjectName(QStringLiteral("List"));
    layout->addWidget(list, 1);
    auto *row = new QHBoxLayout;
    edit = new QLineEdit(d);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setPlaceholderText(GetText(fieldTag));
    row->addWidget(edit, 1);
    create = new QPushButton(GetText(33308), d);
    create->setObjectName(QStringLiteral("CreateButton"));
    row->addWidget(create);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    select = new QPushButton(GetText(3163), d);
    select->setObjectName(QStringLiteral("SelectButton"));
    auto *cancel = new QPushButton(GetText(33309), d);
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    // The lambdas copy the pointers behind the reference parameters, so they are connected once
    // the widgets exist. A current row makes Enter select it; without one Enter creates.
    QObject::connect(list, &QListWidget::currentRowChanged, d, [list, select, create] {
        const bool any = list->currentRow() >= 0;
        select->setEnabled(any);
        select->setDefault(any);
        create->setDefault(!any);
    });
    // textEdited reports typing but not setText(). The row stays current and the select button
    // enabled; just the meaning of Enter changes.
    QObject::connect(edit, &QLineEdit::textEdited, d, [select, create] {
        select->setDefault(false);
        create->setDefault(true);
    });
    // Up, Down and the page keys in the field move the list's selection; from
    // then on Enter takes the row they reached, until the next typing.
    new TSearchFieldKeys(edit, list, [list, select, create] {
        // Without rows there is nothing to select, so Enter goes on creating.
        if (list->count() == 0) return;
        select->setDefault(true);
        create->setDefault(false);
    });
    d->resize(380, 420);
}

// Setting the row emits currentRowChanged, which enables the select button and makes it the
// default. An empty list emits nothing, which is why the constructors set the button's state once
// more after this call.
void sortAndSelectFirst(QListWidget *list)
{
    list->sortItems();
    if (list->count() > 0) list->setCurrentRow(0);
}
} // namespace

// ------------------------------------------------------------------ sources

TSourceNewOrSelectForm::TSourceNewOrSelectForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SourceNewOrSelectForm"));
    setWindowTitle(PlainWindowTitle(GetText(5151)));
    buildChooser(this, List, TitleEdit, SelectButton, CreateButton, 5166);
    connect(SelectButton, &QPushButton::clicked, this, &TSourceNewOrSelectForm::SelectClick);
    connect(List, &QListWidget::itemDoubleClicked, this, &TSourceNewOrSelectForm::SelectClick);
    connect(CreateButton, &QPushButton::clicked, this, &TSourceNewOrSelectForm::CreateClick);
    if (TFamTree *tree = CurrentTree())
        for (TSource *s : std::as_const(tree->SOURces)) {
            // With List as parent the item is appended at once and owned by the list.
            auto *item = new QListWidgetItem(s->Name(), List);
            item->setData(RecordRole, QVariant::fromValue<void *>(s));
        }
    sortAndSelectFirst(List);
    SelectButton->setEnabled(List->currentRow() >= 0);
    RestoreFormDimensions(QStringLiteral("SelectSource"), this);
}

void TSourceNewOrSelectForm::showEvent(QShowEvent *e)
{
    setFont(DialogFont());
    TranslateForm(this);
    if (List->count() > 0)
        List->setFocus();
    else
        TitleEdit->setFocus();
    QDialog::showEvent(e);
}

// accept(), reject(), Esc and the close box end here alike, so the size is saved even when the
// choice is cancelled.
void TSourceNewOrSelectForm::done(int r)
{
    if (r != Accepted) source = nullptr;
    SaveFormDimensions(QStringLiteral("SelectSource"), this);
    QDialog::done(r);
}

void TSourceNewOrSelectForm::SelectClick()
{
    QListWidgetItem *item = List->currentItem();
    if (!item) return;
    // The constructor stored a TSource * as void *, so the cast must go back to exactly that type.
    source = static_cast<TSource *>(item->data(RecordRole).value<void *>());
    accept();
}

void TSourceNewOrSelectForm::CreateClick()
{
    // The typed text serves as title and abbreviation alike, taken as it stands without trimming.
    source = new TSource(CurrentTree());
    source->title = QStringList{TitleEdit->text()};
    source->Abbr = TitleEdit->text();
    MarkTreeModified();
    accept();
}

TSource *SelectSourceDialog(QWidget *parent)
{
    TSourceNewOrSelectForm f(parent);
    run(&f);
    return f.source;
}

// ------------------------------------------------------------------ repositories

TRepoNewOrSelectForm::TRepoNewOrSelectForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RepoNewOrSelectForm"));
    setWindowTitle(PlainWindowTitle(GetText(5131)));
    buildChooser(this, List, NameEdit, SelectButton, CreateButton, 5134);
    connect(SelectButton, &QPushButton::clicked, this, &TRepoNewOrSelectForm::SelectClick);
    connect(List, &QListWidget::itemDoubleClicked, this, &TRepoNewOrSelectForm::SelectClick);
    connect(CreateButton, &QPushButton::clicked, this, &TRepoNewOrSelectForm::CreateClick);
    if (TFamTree *tree = CurrentTree())
        for (TRepository *r : std::as_const(tree->REPOsitories)) {
            // Only the row shows the substitute text 5133; the record's name stays empty.
            auto *item = new QListWidgetItem(r->name.isEmpty() ? GetText(5133) : r->name, List);
            item->setData(RecordRole, QVariant::fromValue<void *>(r));
        }
    sortAndSelectFirst(List);
    SelectButton->setEnabled(List->currentRow() >= 0);
    RestoreFormDimensions(QStringLiteral("SelectRepository"), this);
}

// The name field gets the focus even when a row is selected: Enter then takes the first row, and
// once something is typed it creates instead.
void TRepoNewOrSelectForm::showEvent(QShowEvent *e)
{
    setFont(DialogFont());
    TranslateForm(this);
    NameEdit->setFocus();
    QDialog::showEvent(e);
}

void TRepoNewOrSelectForm::done(int r)
{
    if (r != Accepted) repository = nullptr;
    SaveFormDimensions(QStringLiteral("SelectRepository"), this);
    QDialog::done(r);
}

void TRepoNewOrSelectForm::SelectClick()
{
    QListWidgetItem *item = List->currentItem();
    if (!item) return;
    repository = static_cast<TRepository *>(item->data(RecordRole).value<void *>());
    accept();
}

void TRepoNewOrSelectForm::CreateClick()
{
    repository = new TRepository(CurrentTree());
    repository->name = NameEdit->text();
    MarkTreeModified();
    accept();
}

TRepository *SelectRepositoryDialog(QWidget *parent)
{
    TRepoNewOrSelectForm f(parent);
    run(&f);
    return f.repository;
}

// ------------------------------------------------------------------ call numbers

TEditCallNumberForm::TEditCallNumberForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditCallNumberForm"));
    setWindowTitle(PlainWindowTitle(GetText(5153)));
    auto *layout = new QFormLayout(this);
    Title = new QLineEdit(this);
    Title->setObjectName(QStringLiteral("Title"));
    MediaType = new QComboBox(this);
    MediaType->setObjectName(QStringLiteral("MediaType"));
    QList<std::pair<QString, int>> rows;
    // Types 0 to 13 take their texts from 9300 to 9313. The rows are sorted by text, so a row's
    // index says nothing about its type; the type travels as item data.
    for (int v = 0; v <= 13; ++v)
        rows.append({GetText(9300 + v), v});
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto &[text, v] : rows)
        MediaType->addItem(text, v);
    setMediaType(0);
    layout->addRow(NewPlainLabel(GetText(5153)), Title);
    layout->addRow(NewPlainLabel(GetText(5154)), MediaType);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    layout->addRow(ok);
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    setFont(DialogFont());
}

// QDialog would turn Esc into reject() and lose the edits; done(1) equals Accepted, the value
// EditCallNumberDialog tests for.
void TEditCallNumberForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) return done(1);
    QDialog::keyPressEvent(e);
}

int TEditCallNumberForm::mediaType() const
{
    // A type outside 0 to 13 is not found, findData() gives -1 and the box shows no row, which
    // reads as 0 here. A type of 20 passed in thus comes back as 0 on OK unless the user picks
    // another.
    return MediaType->currentIndex() >= 0 ? MediaType->currentData().toInt() : 0;
}

void TEditCallNumberForm::setMediaType(int type)
{
    MediaType->setCurrentIndex(MediaType->findData(type));
}

// number and type are written after OK only; on cancel the caller's values stay as they were.
bool EditCallNumberDialog(QWidget *parent, QString &number, int &type)
{
    TEditCallNumberForm f(parent);
    f.Title->setText(number);
    f.setMediaType(type);
    if (run(&f) != 1) return false;
    number = f.Title->text();
    type = f.mediaType();
    return true;
}
