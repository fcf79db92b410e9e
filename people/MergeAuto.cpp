/*
 * Lists couples of persons who may be one and the same and passes them on to be merged or marked
 * as distinct. Showing the window starts a search through a zero timer; the search fills
 * mergelist, and the list widget is built from it row for row, so a row number is also the index
 * of its couple. The button handlers rely on that. Persons can go while the window is open: the
 * follower first blanks the couples that name them and then has the list built again without
 * those.
 */
#include "people/MergeAuto.h"

#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/ProgressForm.h"
#include "controls/RecordFollower.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "people/Merge.h"
#include "people/MergeTasks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

TMergeAutoForm *MergeAutoForm = nullptr;

namespace
{

// Written by FillList and read by the delegate. The values start above Qt::UserRole to keep clear
// of Qt's own roles.
enum TCoupleRole { RoleKeep = Qt::UserRole + 1, RoleMerge, RoleSimilarity, RoleMethod, RoleImage };

// The row picture: two heads, joined by "=" for a UID couple; siblings share a
// family colour.
void drawCoupleIcon(QPainter &p, const QRect &r, int image)
{
    const QColor colour = image == 81 ? QColor(60, 110, 190) : image == 83 ? QColor(210, 130, 40) : QColor(120, 120, 120);
    // The same painter goes on to draw the bar and the names, so pen, brush and antialiasing are
    // put back at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.lighter(130));
    p.drawEllipse(QRectF(r.left() + 2, r.top() + 4, 12, 12));
    p.drawRoundedRect(QRectF(r.left(), r.top() + 17, 16, 13), 5, 5);
    p.setBrush(colour);
    p.drawEllipse(QRectF(r.left() + 18, r.top() + 4, 12, 12));
    p.drawRoundedRect(QRectF(r.left() + 16, r.top() + 17, 16, 13), 5, 5);
    // The strokes run from x 11 to 21 and so cross x 16, where the two bodies meet.
    if (image == 81) {
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(r.left() + 11, r.top() + 21), QPointF(r.left() + 21, r.top() + 21));
        p.drawLine(QPointF(r.left() + 11, r.top() + 25), QPointF(r.left() + 21, r.top() + 25));
    }
    p.restore();
}

class TCoupleDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The bar under the picture ends at 35 + 6 = 41 pixels, which 44 leaves room for.
        return {option.rect.width(), 44};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
        drawCoupleIcon(*p, QRect(r.left() + 2, r.top() + 1, 32, 32), index.data(RoleImage).toInt());
        if (index.data(RoleMethod).toInt() == methodSIM) {
            const QRect bar(r.left(), r.top() + 35, 35, 6);
            p->fillRect(bar, QColor(192, 192, 192));
            p->setPen(Qt::white);
            p->drawRect(bar.adjusted(0, 0, -1, -1));
            // Inside its frame the bar is 33 pixels wide. A similarity of 100 fills 32 of them, 44
            // fills 14, and 0 or 1 fills none.
            const int filled = int(std::nearbyint(index.data(RoleSimilarity).toInt() * 0.32));
            if (filled > 0) p->fillRect(QRect(bar.left() + 1, bar.top() + 1, std::min(filled, 33), 4), QColor(0, 160, 0));
        }
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        const QFontMetrics fm(option.font);
        // The names start 41 pixels in, and 4 pixels stay free on the right.
        const int w = r.width() - 45;
        p->drawText(QPoint(r.left() + 41, r.top() + 5 + fm.ascent()),
                    fm.elidedText(index.data(RoleKeep).toString(), Qt::ElideRight, w));
        p->drawText(QPoint(r.left() + 41, r.top() + 20 + fm.ascent()),
                    fm.elidedText(index.data(RoleMerge).toString(), Qt::ElideRight, w));
    }
};

} // namespace

int MergeCoupleImageIndex(const TMergeCouple &couple)
{
    // The UID method is tested first, so it decides the picture whatever the siblings flag says.
    if (couple.method == methodGUID) return 81;
    return couple.siblings ? 83 : 82;
}

TMergeAutoForm::TMergeAutoForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MergeAutoForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    follower = new TRecordFollower(this);
    follower->Follow(CurrentTree());
    // LetGo only blanks couples and hides rows, which keeps rows and mergelist in step until
    // Refresh removes the blanked ones.
    follower->LetGo = [this](const void *record) { return LetGo(record); };
    follower->Refresh = [this] { DropLostCouples(); };
    auto *top = new QVBoxLayout(this);
    TitleLabel = NewPlainLabel(this);
    TitleLabel->setObjectName(QStringLiteral("LabelTitle"));
    QFont f = TitleLabel->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    TitleLabel->setFont(f);
    top->addWidget(TitleLabel);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("MergeList"));
    List->setItemDelegate(new TCoupleDelegate(List));
    List->setUniformItemSizes(true);
    top->addWidget(List, 1);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("ProgressBar"));
    Progress->hide();
    top->addWidget(Progress);
    auto *buttons = new QHBoxLayout;
    EditMergeButton = new QPushButton(this);
    EditMergeButton->setObjectName(QStringLiteral("ButtonEditMerge"));
    MergeAllButton = new QPushButton(this);
    MergeAllButton->setObjectName(QStringLiteral("ButtonMergeAll"));
    HideButton = new QPushButton(this);
    HideButton->setObjectName(QStringLiteral("ButtonHide"));
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(EditMergeButton);
    buttons->addWidget(MergeAllButton);
    buttons->addWidget(HideButton);
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);
    top->addLayout(buttons);

    connect(EditMergeButton, &QPushButton::clicked, this, &TMergeAutoForm::EditMergeClick);
    connect(List, &QListWidget::itemDoubleClicked, this, &TMergeAutoForm::EditMergeClick);
    connect(HideButton, &QPushButton::clicked, this, &TMergeAutoForm::HideClick);
    connect(MergeAllButton, &QPushButton::clicked, this, &TMergeAutoForm::MergeAllClick);
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        mergelist.clear();
        close();
    });
    connect(List, &QListWidget::currentRowChanged, this, &TMergeAutoForm::UpdateButtons);
    ShowDone = [] { ConfirmDone(); };
    resize(520, 480);
    Translate();
    RestoreFormDimensions(QStringLiteral("MergeAuto"), this);
    MergeAutoForm = this;
}

TMergeAutoForm::~TMergeAutoForm()
{
    // After a close the pointer may already name a newer window, because Qt deletes a closed one
    // later. Only the own entry is cleared.
    if (MergeAutoForm == this) MergeAutoForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

TMergeAutoForm *OpenMergeAutoForm()
{
    // The constructor enters the window in MergeAutoForm, so the result of new need not be kept;
    // WA_DeleteOnClose frees it.
    if (!MergeAutoForm) new TMergeAutoForm;
    return MergeAutoForm;
}

void TMergeAutoForm::Translate()
{
    // The title depends on foundUIDs, which is why StartSearch calls Translate again once the
    // result is known.
    const QString title = GetText(foundUIDs ? 5084 : 5087);
    setWindowTitle(PlainWindowTitle(title));
    TitleLabel->setText(title);
    EditMergeButton->setText(GetText(3484));
    MergeAllButton->setText(GetText(3483));
    HideButton->setText(GetText(3485));
    CancelButton->setText(GetText(3001));
}

void TMergeAutoForm::StartSearch()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cleared before the widget: clearing the rows can signal a change of the current row, and
    // UpdateButtons then finds no couple.
    mergelist.clear();
    List->clear();
    TFamTree *tree = CurrentTree();
    follower->Follow(tree);
    FindIdenticalUIDs(mergelist, tree);
    foundUIDs = !mergelist.isEmpty();
    // Merging all at once is offered for UID couples alone. Marking as distinct is offered for
    // similar ones, since the UID search does not look at that mark.
    MergeAllButton->setVisible(foundUIDs);
    HideButton->setVisible(!foundUIDs);
    if (!foundUIDs) {
        auto progress = std::make_unique<TProgressForm>(this);
        progress->ProgressBar->setRange(0, 100);
        progress->show();
        CurrentProgressForm = progress.get();
        FindSimilarPersons(mergelist, tree, [&progress](int pos) {
            progress->ProgressBar->setValue(pos);
            // The search runs without returning to the event loop, so the windows are painted
            // directly here.
            progress->repaint();
            if (QWidget *main = MainWindowWidget()) main->repaint();
        });
        // Reset before the end of the block, where progress frees the form.
        CurrentProgressForm = nullptr;
    }
    Translate();
    SortMergeCouples(mergelist);
    FillList();
    QApplication::restoreOverrideCursor();
}

// Builds one row for each couple, in the order of mergelist. Both persons are used unchecked, so
// couples blanked by LetGo have to be removed beforehand.
void TMergeAutoForm::FillList()
{
    List->clear();
    for (const TMergeCouple &c : std::as_const(mergelist)) {
        auto *item = new QListWidgetItem(List);
        item->setData(RoleKeep, c.keepindi->nameanddates());
        item->setData(RoleMerge, c.mergeindi->nameanddates());
        item->setData(RoleSimilarity, c.similarity);
        item->setData(RoleMethod, int(c.method));
        item->setData(RoleImage, MergeCoupleImageIndex(c));
        // The delegate paints from the roles above; this text serves what Qt does with an item's
        // text, such as finding a row by typing.
        item->setText(c.keepindi->nameanddates() + QLatin1Char('\n') + c.mergeindi->nameanddates());
    }
    if (List->count() > 0) List->setCurrentRow(0);
    // Called directly too, because an empty list sets no current row and so may signal nothing.
    UpdateButtons();
}

void TMergeAutoForm::UpdateButtons()
{
    const bool current = CurrentCouple() != nullptr;
    EditMergeButton->setEnabled(current);
    HideButton->setEnabled(current);
    MergeAllButton->setEnabled(!mergelist.isEmpty());
}

const TMergeCouple *TMergeAutoForm::CurrentCouple() const
{
    const int row = List->currentRow();
    // LetGo blanks both persons together, so testing one is enough. The pointer leads into
    // mergelist and holds only until that list changes.
    return row >= 0 && row < mergelist.size() && mergelist[row].keepindi ? &mergelist[row]
                                                                         : nullptr;
}

bool TMergeAutoForm::LetGo(const void *record)
{
    const QSignalBlocker block(List);
    bool held = false;
    for (int i = 0; i < mergelist.size(); ++i) {
        TMergeCouple &c = mergelist[i];
        if (!c.keepindi) continue;
        // A null record matches every couple that is still filled, so all of them are let go.
        if (record && RecordKey(c.keepindi) != record && RecordKey(c.mergeindi) != record) continue;
        c.keepindi = c.mergeindi = nullptr;
        if (QListWidgetItem *item = List->item(i)) item->setHidden(true);
        held = true;
    }
    return held;
}

void TMergeAutoForm::DropLostCouples()
{
    // Read first, because FillList goes back to row 0. The row number is kept, not the couple: row
    // 4 of 5 becomes row 3 when one couple goes.
    const int row = List->currentRow();
    mergelist.removeIf([](const TMergeCouple &c) { return !c.keepindi || !c.mergeindi; });
    FillList();
    if (row >= 0 && List->count() > 0) List->setCurrentRow(std::min(row, List->count() - 1));
}

bool TMergeAutoForm::StillThere(int row)
{
    const TFamTree *tree = CurrentTree();
    if (row < 0 || row >= mergelist.size()) return false;
    const TMergeCouple &c = mergelist[row];
    // The persons are looked up by pointer and not dereferenced, so the test also works for one
    // who is gone.
    if (tree && tree->INDIviduals.contains(c.keepindi) && tree->INDIviduals.contains(c.mergeindi)) return true;
    mergelist.removeAt(row);
    FillList();
    return false;
}

void TMergeAutoForm::PersonDeleted(TIndividual *indi)
{
    const qsizetype before = mergelist.size();
    DropCouplesWith(mergelist, indi);
    // Nothing was dropped, so the list is not built again and the selection stays.
    if (mergelist.size() == before) return;
    const int row = List->currentRow();
    FillList();
    if (row >= 0 && List->count() > 0) List->setCurrentRow(std::min(row, List->count() - 1));
}

void TMergeAutoForm::EditMergeClick()
{
    const int row = List->currentRow();
    if (!StillThere(row)) return;
    // A copy, because opening the other window may change mergelist and leave a reference
    // dangling.
    const TMergeCouple c = mergelist[row];
    TMergeForm *form = MainWindow() ? dynamic_cast<TMergeForm *>(MainWindow()->OpenWindow(TShellWindowKind::MergeManual))
                                : nullptr;
    // Used when there is no main window or it gives back no merge form.
    if (!form) form = OpenMergeForm();
    form->keepindi = c.keepindi;
    form->mergeindi = c.mergeindi;
    form->Prepare();
    form->show();
    form->raise();
    form->activateWindow();
}

void TMergeAutoForm::HideClick()
{
    const int row = List->currentRow();
    if (!StillThere(row)) return;
    const TMergeCouple c = mergelist[row];
    // Marked on both sides. Scoring gives 0 when either person names the other, so the search
    // below leaves this couple out.
    c.keepindi->SetDistinctFrom(c.mergeindi);
    c.mergeindi->SetDistinctFrom(c.keepindi);
    if (TFamTree *tree = CurrentTree()) tree->MarkModified();
    StartSearch();
}

void TMergeAutoForm::MergeAllClick()
{
    if (mergelist.isEmpty() || !ConfirmMergeMulti()) return;
    TFamTree *tree = CurrentTree();
    if (!tree) return;
    List->hide();
    Progress->setRange(0, int(mergelist.size()));
    Progress->setValue(0);
    Progress->show();
    // The merges tell this window of every deletion, which shortens mergelist: work
    // on a copy and keep account of who is gone.
    const TMergeCouples couples = mergelist;
    // Persons are only compared by pointer here, so one already freed by a merge does no harm in a
    // later couple.
    QSet<const TIndividual *> alive(tree->INDIviduals.cbegin(), tree->INDIviduals.cend());
    int done = 0;
    // Goes from the last couple to the first. With couples B-A and C-A, A is merged into C, and
    // B-A is then skipped because A is no longer alive.
    for (qsizetype i = couples.size() - 1; i >= 0; --i) {
        const TMergeCouple &c = couples[i];
        if (alive.contains(c.keepindi) && alive.contains(c.mergeindi)) {
            TMergeTasks tasks;
            // Without a plan the couple is passed over and both persons stay available to the
            // remaining couples.
            if (BuildMergeTasks(tasks, c.keepindi, c.mergeindi)) {
                alive.remove(c.mergeindi);
                ExecuteMergeTasks(tasks, c.keepindi, c.mergeindi);
            }
        }
        // Counts skipped couples too, so the bar reaches its end.
        Progress->setValue(++done);
        Progress->repaint();
    }
    mergelist.clear();
    List->clear();
    Progress->hide();
    if (MainWindow()) MainWindow()->EnableMenus(false);
    if (ShowDone) ShowDone();
    close();
}

void TMergeAutoForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) return; // restored from the task bar: the list stays
    // Searched once the window is on the screen.
    QTimer::singleShot(0, this, [this] {
        // The window may have been hidden again before the timer fires. If it was deleted, Qt
        // drops the call, because this is the timer's context.
        if (isVisible()) StartSearch();
    });
}

void TMergeAutoForm::closeEvent(QCloseEvent *event)
{
    SaveFormDimensions(QStringLiteral("MergeAuto"), this);
    mergelist.clear();
    // Cleared now and not only in the destructor, so that OpenMergeAutoForm makes a new window
    // while this one waits for deletion.
    if (MergeAutoForm == this) MergeAutoForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(event);
}
