/*
 * Asks the user to pick one or several of a few persons and returns the picks. Setup fills the
 * list and has to come before Run; UpdateOk enables OK once something is picked, and Chosen turns
 * the picked rows back into persons. Rows and persons share one index, so their order must stay
 * the same. The mode is fixed by the constructor and decides whether selection or check marks
 * count.
 */
#include "people/CoSelect.h"

#include "controls/DialogFonts.h"
#include "controls/PlainText.h"
#include "controls/QuorListBox.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/Language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TCoSelectForm *CoSelectForm = nullptr;
std::function<int(TCoSelectForm *)> CoSelectRunHook;

TCoSelectForm::TCoSelectForm(bool multiChoice, QWidget *parent) : QDialog(parent), multi(multiChoice)
{
    setObjectName(QStringLiteral("CoSelectForm"));
    auto *top = new QVBoxLayout(this);
    Label1 = NewPlainLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    top->addWidget(Label1);
    // One choice: a list box; several: a check list box.
    if (multi) List = new TQuorCheckListBox(this);
    else List = new TQuorListBox(this);
    List->setObjectName(multi ? QStringLiteral("QuorCheckListBox1") : QStringLiteral("QuorListBox1"));
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    top->addWidget(List, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button2 = new QPushButton(GetText(3000), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);
    Button2->setEnabled(false);
    Button1 = new QPushButton(GetText(3004), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    top->addLayout(buttons);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals are needed: a new selection reports through the first, a changed check mark
    // through the second.
    connect(List, &QListWidget::itemSelectionChanged, this, &TCoSelectForm::UpdateOk);
    connect(List, &QListWidget::itemChanged, this, &TCoSelectForm::UpdateOk);
    resize(420, 260);
    CoSelectForm = this;
}

TCoSelectForm::~TCoSelectForm()
{
    // A newer dialog may have taken the pointer over, so it is cleared only while it still points
    // here.
    if (CoSelectForm == this) CoSelectForm = nullptr;
}

void TCoSelectForm::Setup(const QString &caption, int questionId, const QList<TIndividual *> &offered)
{
    setWindowTitle(PlainWindowTitle(caption));
    Label1->setText(GetText(questionId));
    persons = offered;
    // Filling the rows and setting their check states would call UpdateOk again and again; it is
    // called once at the end instead.
    const QSignalBlocker b(List);
    List->clear();
    for (TIndividual *p : offered) {
        // A null person still gets a row, with empty text, so that row i keeps matching
        // persons[i].
        auto *item = new QListWidgetItem(p ? p->nameanddates() : QString(), List);
        if (multi) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    UpdateOk();
}

void TCoSelectForm::UpdateOk()
{
    bool any = false;
    for (int i = 0; i < List->count(); ++i) {
        const QListWidgetItem *item = List->item(i);
        any |= multi ? item->checkState() == Qt::Checked : item->isSelected();
    }
    Button2->setEnabled(any);
}

QList<TIndividual *> TCoSelectForm::Chosen() const
{
    QList<TIndividual *> out;
    for (int i = 0; i < List->count() && i < persons.size(); ++i) {
        const QListWidgetItem *item = List->item(i);
        if (multi ? item->checkState() == Qt::Checked : item->isSelected()) out.append(persons[i]);
    }
    return out;
}

QList<TIndividual *> TCoSelectForm::Run()
{
    const int result = CoSelectRunHook ? CoSelectRunHook(this) : exec();
    // The hook can return Accepted with nothing picked, which the disabled OK button prevents for
    // a user, so the button's state is checked as well.
    if (result != QDialog::Accepted || !Button2->isEnabled()) return {};
    return Chosen();
}

void TCoSelectForm::showEvent(QShowEvent *e)
{
    setFont(DialogFont());
    QDialog::showEvent(e);
}
