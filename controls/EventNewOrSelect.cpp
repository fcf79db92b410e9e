/*
 * Builds a modal dialog that offers one person's existing events for ticking or creates a new
 * event, and leaves the outcome in SelectedObjects. ChooseEventsOfPersons makes a fresh dialog per
 * person, fills it with SetIndividual and then calls Run; a result of 1 means SelectedObjects
 * holds the answer. List rows and owner entries carry plain pointers to records, so the records
 * must outlive the dialog. A change of owner refills the code list, and ticks and combo changes
 * end in UpdateButtons, which decides what can be pressed.
 */
#include "controls/EventNewOrSelect.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorListBox.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "platform/Clock.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

std::function<int(TEventNewOrSelectForm &form)> EventChooserRunHook;

namespace
{
// AddRow fills the first role and AddHeading the second. Every loop over the list must test
// IsHeading, because both kinds of row stand in the same list.
constexpr int RecordRole = Qt::UserRole;
constexpr int HeadingRole = Qt::UserRole + 1;
} // namespace

TEventNewOrSelectForm::TEventNewOrSelectForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(PlainWindowTitle(GetText(5400)));
    setFont(DialogFont());
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *chooseHeading = NewPlainLabel(GetText(33600), this);
    top->addWidget(chooseHeading, 1);
    CounterLabel = NewPlainLabel(this);
    CounterLabel->hide();
    top->addWidget(CounterLabel);
    layout->addLayout(top);

    CheckList = new TQuorCheckListBox(this);
    CheckList->setObjectName(QStringLiteral("CheckList"));
    CheckList->setMinimumSize(360, 220);
    CheckList->SetNoItemsTag(5408);
    layout->addWidget(CheckList, 1);
    // itemChanged also reports changes other than ticks, so UpdateButtons counts afresh from the
    // list instead of relying on what changed.
    connect(CheckList, &QListWidget::itemChanged, this, [this] { UpdateButtons(); });

    auto *selectRow = new QHBoxLayout;
    selectRow->addStretch(1);
    SelectButton = new QPushButton(GetText(3011), this);
    SelectButton->setDefault(true);
    selectRow->addWidget(SelectButton);
    layout->addLayout(selectRow);
    connect(SelectButton, &QPushButton::clicked, this, [this] { SelectClick(); });

    auto *ownerHeading = NewPlainLabel(GetText(33601), this);
    layout->addWidget(ownerHeading);
    OwnerList = new QComboBox(this);
    layout->addWidget(OwnerList);
    auto *codeHeading = NewPlainLabel(GetText(33602), this);
    layout->addWidget(codeHeading);
    auto *createRow = new QHBoxLayout;
    CodeList = new QComboBox(this);
    CodeList->setMaxVisibleItems(16);
    createRow->addWidget(CodeList, 1);
    CreateButton = new QPushButton(GetText(3010), this);
    createRow->addWidget(CreateButton);
    layout->addLayout(createRow);
    connect(OwnerList, &QComboBox::currentIndexChanged, this, [this] { OwnerChanged(); });
    connect(CodeList, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
    connect(CreateButton, &QPushButton::clicked, this, [this] { CreateClick(); });

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    CancelButton = new QPushButton(GetText(3001), this);
    bottom->addWidget(CancelButton);
    layout->addLayout(bottom);
    // ChooseEventsOfPersons accepts only 1, so this 2 and the 0 that Escape gives both mean that
    // nothing was chosen.
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });

    headings = {chooseHeading, ownerHeading, codeHeading};
    for (QLabel *h : headings) h->setFont(DialogHeadingFont());
    UpdateButtons();
}

TEventNewOrSelectForm::~TEventNewOrSelectForm() = default;

TRecord *TEventNewOrSelectForm::RowRecord(const QListWidgetItem *item)
{
    return item ? static_cast<TRecord *>(item->data(RecordRole).value<void *>()) : nullptr;
}

bool TEventNewOrSelectForm::IsHeading(const QListWidgetItem *item)
{
    return item && item->data(HeadingRole).toBool();
}

void TEventNewOrSelectForm::AddHeading(const QString &text)
{
    QListWidgetItem *item = CheckList->AddItem(text, true);
    // Neither checkable nor selectable: the user cannot tick a heading, but it still looks
    // enabled.
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(HeadingRole, true);
}

void TEventNewOrSelectForm::AddRow(const QString &text, TRecord *rec)
{
    // Passing the list to the constructor appends the row and makes the list its owner.
    auto *item = new QListWidgetItem(text, CheckList);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
    item->setData(RecordRole, QVariant::fromValue(static_cast<void *>(rec)));
}

// Works in three passes: add all rows, remove those the filter refuses, then remove headings with
// no row below them. A null indi leaves both lists empty, and OwnerChanged then disables Create.
void TEventNewOrSelectForm::SetIndividual(TIndividual *indi, bool allowjustperson, int count, int pos,
                                          const TEventChooserFilter &allowfilter, bool allowfamilyevents)
{
    // Without the blocker each added row would emit itemChanged and rescan the list; the
    // OwnerChanged call at the end updates the buttons once.
    const QSignalBlocker block(CheckList);
    CheckList->clear();
    OwnerList->clear();
    SelectedObjects.clear();
    // pos counts from 0, so pos 1 of 5 persons shows "2/5".
    CounterLabel->setText(QString::number(pos + 1) + u'/' + QString::number(count));
    CounterLabel->setVisible(count > 1);
    if (indi) {
        OwnerList->addItem(indi->namefirstlast(), QVariant::fromValue(static_cast<void *>(indi)));
        AddHeading(indi->name());
        if (allowjustperson) AddRow(GetText(5406), indi);
        // Events coded evWITN get no row here; the family loop below makes no such exception.
        for (int i = 0; i < indi->EventCount(); ++i)
            if (TEvent *ev = indi->Event(i); ev && ev->code != evWITN) AddRow(ev->Description(), ev);
        if (allowfamilyevents) {
            for (int m = 0; m < indi->MarriageCount(); ++m) {
                TFamily *fam = indi->GetMarriage(m);
                if (!fam) continue;
                // The partner is the spouse who is not indi. A partnership without one gets no
                // owner entry, no heading and no rows.
                TIndividual *partner = fam->Husband == indi ? fam->wife : fam->Husband;
                if (!partner) continue;
                const QString text = indi->namefirstlast() + QStringLiteral(" & ") + partner->namefirstlast();
                OwnerList->addItem(text, QVariant::fromValue(static_cast<void *>(fam)));
                AddHeading(text);
                if (allowjustperson) AddRow(GetText(5407), fam);
                for (int i = 0; i < fam->EventCount(); ++i)
                    if (TEvent *ev = fam->Event(i)) AddRow(ev->Description(), ev);
            }
        }
    }
    // The filter also judges the rows for the person and the partnerships themselves. Going
    // backwards keeps the unvisited indexes valid, and takeItem hands over ownership, so the row
    // is deleted here.
    if (allowfilter)
        for (int i = CheckList->count() - 1; i >= 0; --i) {
            QListWidgetItem *item = CheckList->item(i);
            if (!IsHeading(item) && !allowfilter(RowRecord(item))) delete CheckList->takeItem(i);
        }
    // Groups left without rows go.
    for (int i = CheckList->count() - 1; i >= 0; --i)
        if (IsHeading(CheckList->item(i)) && (i == CheckList->count() - 1 || IsHeading(CheckList->item(i + 1))))
            delete CheckList->takeItem(i);
    OwnerList->setCurrentIndex(OwnerList->count() ? 0 : -1);
    // Called directly because the index is usually 0 already, set by the first addItem, and then
    // setCurrentIndex emits nothing.
    OwnerChanged();
}

void TEventNewOrSelectForm::OwnerChanged()
{
    const QSignalBlocker block(CodeList);
    CodeList->clear();
    auto *owner = static_cast<TRecord *>(OwnerList->currentData().value<void *>());
    if (owner) {
        // These two codes are offered to both kinds of owner. The others are the unbroken run of
        // enum values from first to last, so reordering the enum changes what is offered here.
        QList<int> codes{evEVEN, evCENS};
        const bool family = dynamic_cast<TFamily *>(owner) != nullptr;
        const int first = family ? evANUL : evADOP;
        const int last = family ? evMARS : evTITL;
        for (int c = first; c <= last; ++c) codes.append(c);
        if (LDSSupport) {
            if (family) {
                codes.append(evSLGS);
            } else {
                for (int c = evBAPL; c <= evSLGC; ++c) codes.append(c);
            }
        }
        QList<std::pair<QString, int>> rows;
        for (int c : codes) rows.append({GetText(9100 + c), c});
        // Captions depend on the language, so the order is made at run time; codes with equal
        // captions keep the order in which they were gathered.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto &a, const auto &b) { return a.first.localeAwareCompare(b.first) < 0; });
        for (const auto &[text, code] : rows) CodeList->addItem(text, code);
        // Looked up by code, because the sort may have put evEVEN at any row.
        CodeList->setCurrentIndex(CodeList->findData(int(evEVEN)));
    }
    UpdateButtons();
}

void TEventNewOrSelectForm::UpdateButtons()
{
    bool ticked = false;
    for (int i = 0; i < CheckList->count() && !ticked; ++i)
        ticked = CheckList->item(i)->checkState() == Qt::Checked && !IsHeading(CheckList->item(i));
    SelectButton->setEnabled(ticked);
    CreateButton->setEnabled(CodeList->currentIndex() >= 0 && OwnerList->currentIndex() >= 0);
}

void TEventNewOrSelectForm::SelectClick()
{
    SelectedObjects.clear();
    for (int i = 0; i < CheckList->count(); ++i) {
        QListWidgetItem *item = CheckList->item(i);
        if (!IsHeading(item) && item->checkState() == Qt::Checked)
            if (TRecord *rec = RowRecord(item)) SelectedObjects.append(rec);
    }
    // With nothing ticked the dialog stays open.
    if (SelectedObjects.isEmpty()) return;
    done(1);
}

void TEventNewOrSelectForm::CreateClick()
{
    auto *owner = dynamic_cast<TRecordWithEvents *>(static_cast<TRecord *>(OwnerList->currentData().value<void *>()));
    if (!owner || CodeList->currentIndex() < 0) return;
    TEvent *ev = NewEventOf(owner, TEventCode(CodeList->currentData().toInt()));
    // NewEventOf leaves the event unattached, so it joins its owner here. From then on it is part
    // of the owner's events, whatever the caller does with the result.
    owner->AddEvent(ev);
    // Ticks made in the list do not count when a new event is created.
    SelectedObjects.clear();
    SelectedObjects.append(ev);
    done(1);
}

void TEventNewOrSelectForm::done(int r)
{
    // Must precede QDialog::done, which hides the window. Under the run hook the dialog may never
    // have been shown, and then no size is stored.
    if (isVisible()) SaveFormDimensions(QStringLiteral("EventSelect"), this);
    QDialog::done(r);
}

int TEventNewOrSelectForm::Run()
{
    RestoreFormDimensions(QStringLiteral("EventSelect"), this);
    if (EventChooserRunHook) return EventChooserRunHook(*this);
    return exec();
}

QList<TRecord *> ChooseEventsOfPersons(const QList<TIndividual *> &persons, bool allowjustperson,
                                       const TEventChooserFilter &allowfilter, bool allowfamilyevents)
{
    QList<TRecord *> chosen;
    const int count = int(persons.size());
    for (int i = 0; i < count; ++i) {
        // A null person is skipped but still counts towards the total in the counter.
        if (!persons.at(i)) continue;
        TEventNewOrSelectForm form(MainWindowWidget());
        form.SetIndividual(persons.at(i), allowjustperson, count, i, allowfilter, allowfamilyevents);
        if (form.Run() != 1) continue;
        // When both partners are among the persons, each dialog can offer the same family event;
        // the test keeps it once, at its first place.
        for (TRecord *rec : std::as_const(form.SelectedObjects))
            if (!chosen.contains(rec)) chosen.append(rec);
    }
    return chosen;
}

TEvent *NewEventOf(TRecordWithEvents *owner, TEventCode code)
{
    // Numbers may have gaps or be out of order, so the highest counts, not the number of events:
    // 1, 4, 2 gives 5, and an owner without events gives 1. The owner must not be null.
    int highest = 0;
    for (int i = 0; i < owner->EventCount(); ++i)
        if (const TEvent *ev = owner->Event(i)) highest = std::max(highest, ev->entrynum);
    TFamTree *tree = owner->Tree();
    // Change tracking paused: an event made for the editor and freed again unused
    // is no change to the tree.
    const bool was = tree && tree->isloading;
    // The earlier value is put back afterwards, so a tree that was already loading stays in that
    // state.
    if (tree) tree->isloading = true;
    auto *ev = new TEvent(tree);
    if (tree) tree->isloading = was;
    ev->SetCreation(zolt::Clock::now());
    ev->code = code;
    ev->entrynum = highest + 1;
    return ev;
}
