/*
 * Lets the user pick two persons of the current tree, lists the steps of merging them with check
 * boxes and carries out the ticked plan. Prepare is the centre: it drops persons who left the
 * tree, shows a refusal or builds a new plan. Row i of TaskList belongs to entry i of tasks, and
 * setup is true while the code itself writes the list. MergeButtonClick asks for confirmation and
 * runs the plan, while LetGo and PersonDeleted empty a plan that may name a vanishing record.
 */
#include "people/Merge.h"

#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/RecordFollower.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "people/Indi.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The one open window: the constructor sets it, closeEvent and the destructor clear it.
TMergeForm *MergeForm = nullptr;

namespace
{

// The arrow between the two person panels: from the merge person to the keep person.
QPixmap mergeArrow()
{
    QPixmap pm(40, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 130, 70));
    // The tip is at (2, 12), on the left, because the keep panel is laid out before the arrow and
    // the merge panel after it.
    const QPointF pts[] = {{38, 6}, {18, 6}, {18, 0}, {2, 12}, {18, 24}, {18, 18}, {38, 18}};
    p.drawPolygon(pts, 7);
    return pm;
}

// Takes null or a living person, since p->Tree() is read before the lookup. The lookup turns away
// a person who still names the tree but is no longer in its list.
bool inCurrentTree(const TIndividual *p)
{
    const TFamTree *tree = CurrentTree();
    return p && tree && p->Tree() == tree && tree->INDIviduals.contains(p);
}

// Why the two are not merged, for the window; empty while a side is still empty.
QString refusalText(const TIndividual *keep, const TIndividual *merge)
{
    switch (MergeRefusal(keep, merge)) {
    case TMergeRefusal::None:
    case TMergeRefusal::Missing: return {};
    case TMergeRefusal::Same: return GetText(5083);
    case TMergeRefusal::Partners: return GetText(5085).arg(keep->namefirstlast(), merge->namefirstlast());
    case TMergeRefusal::Descendant: return GetText(5086).arg(merge->namefirstlast(), keep->namefirstlast());
    case TMergeRefusal::Ancestor: return GetText(5086).arg(keep->namefirstlast(), merge->namefirstlast());
    }
    return {};
}

} // namespace

TMergeForm::TMergeForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MergeForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    follower = new TRecordFollower(this);
    follower->Follow(CurrentTree());
    follower->LetGo = [this](const void *record) { return LetGo(record); };
    follower->Refresh = [this] { Prepare(); };
    auto *top = new QVBoxLayout(this);

    auto *persons = new QHBoxLayout;
    // Label and button are references to the members, so each call both builds a panel and fills
    // KeepLabel or MergeLabel with its button.
    auto panel = [this, persons](const QString &name, QLabel *&label, QToolButton *&button) {
        auto *box = new QGroupBox(this);
        box->setObjectName(name);
        auto *row = new QHBoxLayout(box);
        label = new QLabel(QStringLiteral("-"), box);
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        label->setMinimumWidth(220);
        button = new QToolButton(box);
        button->setText(QStringLiteral("..."));
        row->addWidget(label, 1);
        row->addWidget(button);
        persons->addWidget(box, 1);
        return box;
    };
    panel(QStringLiteral("PanelKeep"), KeepLabel, ChooseKeepButton);
    auto *arrow = NewPlainLabel(this);
    arrow->setObjectName(QStringLiteral("MergeArrow"));
    arrow->setPixmap(mergeArrow());
    persons->addWidget(arrow);
    panel(QStringLiteral("PanelMerge"), MergeLabel, ChooseMergeButton);
    top->addLayout(persons);

    ReasonLabel = NewPlainLabel(this);
    ReasonLabel->setObjectName(QStringLiteral("MergeReason"));
    ReasonLabel->setWordWrap(true);
    ReasonLabel->hide();
    top->addWidget(ReasonLabel);

    TaskList = new QListWidget(this);
    TaskList->setObjectName(QStringLiteral("TaskList"));
    top->addWidget(TaskList, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    MergeButton = new QPushButton(this);
    MergeButton->setObjectName(QStringLiteral("ButtonMerge"));
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(MergeButton);
    buttons->addWidget(CancelButton);
    top->addLayout(buttons);

    connect(MergeButton, &QPushButton::clicked, this, &TMergeForm::MergeButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ChooseKeepButton, &QToolButton::clicked, this, &TMergeForm::ChooseKeepClick);
    connect(ChooseMergeButton, &QToolButton::clicked, this, &TMergeForm::ChooseMergeClick);
    connect(TaskList, &QListWidget::itemChanged, this, &TMergeForm::TaskListItemChanged);
    for (QLabel *label : {KeepLabel, MergeLabel})
        connect(label, &QLabel::linkActivated, this, [this, label] {
            TIndividual *p = label == KeepLabel ? keepindi : mergeindi;
            if (MainWindow() && inCurrentTree(p)) MainWindow()->ShowObject(p);
        });

    // Kept in a member so that the way of choosing can be replaced. The main window's chooser is
    // preferred, with the separate dialog as fallback; null means nobody was chosen.
    ChoosePerson = [](TIndividual *preselect) -> TIndividual * {
        if (MainWindow() && MainWindow()->IndividualChooser()) {
            TChooserRequest request{TChooserMode::Select, false, GetText(5010), {}};
            if (preselect) request.preselect.append(preselect);
            const auto chosen = MainWindow()->SelectIndividual(request);
            return chosen && !chosen->isEmpty() ? chosen->first() : nullptr;
        }
        return SelectIndividual(modeSelect, GetText(5010), genderDontCare, {}, {}, preselect);
    };
    resize(640, 420);
    Translate();
    RestoreFormDimensions(QStringLiteral("Merge"), this);
    MergeForm = this;
    Prepare();
}

TMergeForm::~TMergeForm()
{
    // Compared with this because closing clears the pointer while the delete comes later; a new
    // window may have taken its place by then.
    if (MergeForm == this) MergeForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

// A side given as null, or as a record that is no person, keeps the person it had.
void TMergeForm::ShowRecord(TRecord *keep, TRecord *merge)
{
    if (auto *p = dynamic_cast<TIndividual *>(keep)) keepindi = p;
    if (auto *p = dynamic_cast<TIndividual *>(merge)) mergeindi = p;
    show();
    raise();
    Prepare();
}

TMergeForm *OpenMergeForm()
{
    // The result of new is not stored, because the constructor puts the window into MergeForm
    // itself.
    if (!MergeForm) new TMergeForm;
    return MergeForm;
}

void TMergeForm::Translate()
{
    setWindowTitle(PlainWindowTitle(GetText(5080)));
    findChild<QGroupBox *>(QStringLiteral("PanelKeep"))->setTitle(GetText(5081));
    findChild<QGroupBox *>(QStringLiteral("PanelMerge"))->setTitle(GetText(5082));
    MergeButton->setText(GetText(3480));
    CancelButton->setText(GetText(3001));
}

void TMergeForm::ShowPerson(QLabel *label, TIndividual *indi)
{
    if (!indi) {
        label->setText(QStringLiteral("-"));
        label->setToolTip(QString());
        return;
    }
    label->setText(QStringLiteral("<a href=\"person\">") + indi->nameanddateshtml() + QStringLiteral("</a>"));
    QString tip = indi->InfoTip();
    // The tip is shown as preformatted HTML, so line ends are made uniform and the text is
    // escaped; otherwise a < in it would be read as markup.
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label->setToolTip(QStringLiteral("<p style=\"white-space:pre\">") + tip.toHtmlEscaped() + QStringLiteral("</p>"));
}

// Tells whether the window depended on the record and, if so, empties the plan. A null record, or
// a person already lost, counts as held without looking through the lines.
bool TMergeForm::LetGo(const void *record)
{
    bool held = keepindi.Lost() || mergeindi.Lost() || !record;
    for (const TMergeTaskLine &line : std::as_const(tasks)) {
        if (held) break;
        const TTaskInfo &i = line.info;
        const void *obj = std::visit(
            [](auto o) -> const void * {
                if constexpr (std::is_same_v<decltype(o), std::monostate>)
                    return nullptr;
                else
                    return RecordKey(o);
            },
            i.obj);
        // record is not null at this point, so a line without an object cannot match by accident.
        held = obj == record || RecordKey(i.child) == record || RecordKey(i.addto) == record;
    }
    if (held && !tasks.isEmpty()) {
        setup = true;
        TaskList->clear();
        setup = false;
        tasks.clear();
        MergeButton->setEnabled(false);
    }
    return held;
}

// Starts again from the two persons, so ticks the user changed go back to what BuildMergeTasks
// proposes. The merge button stays off unless there are two persons, no refusal and a plan.
void TMergeForm::Prepare()
{
    follower->Follow(CurrentTree());
    // A person freed or left behind with another tree is not offered any more.
    if (keepindi && !inCurrentTree(keepindi)) keepindi = nullptr;
    if (mergeindi && !inCurrentTree(mergeindi)) mergeindi = nullptr;
    // setCheckState on a row already in the list emits itemChanged; setup makes
    // TaskListItemChanged ignore it.
    setup = true;
    TaskList->clear();
    tasks.clear();
    ShowPerson(KeepLabel, keepindi);
    ShowPerson(MergeLabel, mergeindi);
    MergeButton->setEnabled(false);
    const QString reason = refusalText(keepindi, mergeindi);
    ReasonLabel->setText(reason);
    ReasonLabel->setVisible(!reason.isEmpty());
    if (reason.isEmpty() && keepindi && mergeindi && BuildMergeTasks(tasks, keepindi, mergeindi)) {
        for (const TMergeTaskLine &line : std::as_const(tasks)) {
            auto *item = new QListWidgetItem(line.text, TaskList);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(line.info.execute ? Qt::Checked : Qt::Unchecked);
        }
        MergeButton->setEnabled(true);
    }
    setup = false;
}

void TMergeForm::TaskListItemChanged(QListWidgetItem *item)
{
    if (setup || !item) return;
    const int row = TaskList->row(item);
    if (row < 0 || row >= tasks.size()) return;
    SetMergeTaskChecked(tasks, row, item->checkState() == Qt::Checked);
    setup = true;
    // One tick may alter other entries of the plan, so the boxes are written back from tasks.
    // setup keeps these writes from calling this method again.
    for (int i = 0; i < tasks.size() && i < TaskList->count(); ++i)
        TaskList->item(i)->setCheckState(tasks[i].info.execute ? Qt::Checked : Qt::Unchecked);
    setup = false;
}

void TMergeForm::MergeButtonClick()
{
    if (!keepindi || !mergeindi || !MergeButton->isEnabled()) return;
    if (!inCurrentTree(keepindi) || !inCurrentTree(mergeindi)) {
        Prepare();
        return;
    }
    for (int i = 0; i < tasks.size() && i < TaskList->count(); ++i)
        tasks[i].info.execute = TaskList->item(i)->checkState() == Qt::Checked;
    // While the question is open the window may change activation, and changeEvent would then call
    // Prepare and discard the user's ticks; busy prevents that.
    busy = true;
    const bool yes = ConfirmMergeIndividuals();
    busy = false;
    if (!yes) return;
    // The question may have let other windows change the tree.
    if (!inCurrentTree(keepindi) || !inCurrentTree(mergeindi)) {
        Prepare();
        return;
    }
    // Held in a local and cleared in the member first, so the window no longer points to the
    // person when the merge removes them.
    TIndividual *merge = mergeindi;
    mergeindi = nullptr;
    // The plan runs from a copy of its own: windows told of the deletion may plan anew.
    TMergeTasks run = std::move(tasks);
    // A moved-from container has no promised content, hence the explicit clear.
    tasks.clear();
    ExecuteMergeTasks(run, keepindi, merge);
    Prepare();
    if (MainWindow()) MainWindow()->EnableMenus(false);
}

TIndividual *TMergeForm::Choose()
{
    TIndividual *preselect = nullptr;
    if (IndiForm) {
        IndiForm->GetIndividual();
        preselect = IndiForm->currentindi;
    }
    return ChoosePerson ? ChoosePerson(preselect) : nullptr;
}

void TMergeForm::ChooseKeepClick()
{
    // Cancelling gives null and leaves the side as it was.
    if (TIndividual *p = Choose()) keepindi = p;
    Prepare();
}

void TMergeForm::ChooseMergeClick()
{
    if (TIndividual *p = Choose()) mergeindi = p;
    Prepare();
}

void TMergeForm::PersonDeleted(TIndividual *indi)
{
    if (!indi) return;
    if (indi == keepindi) keepindi = nullptr;
    if (indi == mergeindi) mergeindi = nullptr;
    // The plan may name the person in any of its lines: it goes now and is made
    // again once the person is freed.
    setup = true;
    TaskList->clear();
    setup = false;
    tasks.clear();
    MergeButton->setEnabled(false);
    // Runs from the event loop after the present call has returned, and not at all if the window
    // is destroyed first.
    QTimer::singleShot(0, this, &TMergeForm::Prepare);
}

void TMergeForm::changeEvent(QEvent *event)
{
    // Other windows may have changed the tree meanwhile, so coming back to this one makes the plan
    // anew.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !busy) Prepare();
    if (event->type() == QEvent::LanguageChange) Translate();
    QWidget::changeEvent(event);
}

void TMergeForm::showEvent(QShowEvent *event)
{
    Translate();
    QWidget::showEvent(event);
}

void TMergeForm::closeEvent(QCloseEvent *event)
{
    SaveFormDimensions(QStringLiteral("Merge"), this);
    tasks.clear();
    // Cleared at once and not left to the destructor, so that OpenMergeForm makes a new window
    // instead of returning one that is closing.
    if (MergeForm == this) MergeForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(event);
}
