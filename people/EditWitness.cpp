/*
 * Runs the modal dialog that edits one attendee of an event. EditWitness copies the record into
 * the members witness, witnessindi, witnesscode and evcode, lets Translate build the role rows
 * from them and RoleChanged turn the selected row back into a code, then waits for the user. Only
 * result 1 copies the members and the role text back into the record. A follower watches the
 * records meanwhile, since they can go while the dialog is open. CollectWitnessRoles feeds the
 * role field with texts already used in the tree.
 */
#include "people/EditWitness.h"

#include "controls/DialogFonts.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RecordFollower.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/StringTools.h"
#include "people/Indi.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

std::function<int(TEditWitnessForm &form)> EditWitnessRunHook;

QStringList CollectWitnessRoles(const TFamTree *tree, const QString &text)
{
    if (!tree || text.size() < 3) return {};
    const QString typed = UpperCaseLatin1(text);
    QStringList list; // sorted without regard to case, each once
    for (TIndividual *p : tree->INDIviduals) {
        // A list past 20 is thrown away below, so scanning further people would be wasted.
        if (list.size() > 20) break;
        if (!p) continue;
        for (int i = 0; i < p->EventCount(); ++i) {
            const TEvent *ev = p->Event(i);
            if (!ev || ev->code != evWITN) continue;
            const TWitnessRecord *w = ev->FindWitnessRec();
            // These two codes have rows of their own in the dialog, so their texts are not offered
            // as free roles.
            if (!w || w->code == wiGodParent || w->code == wiMarriageWitness) continue;
            if (!UpperCaseLatin1(w->witnesstype).startsWith(typed)) continue;
            // The search uses the order the list is kept in, so an equal text can only sit at the
            // found place. With "Usher" listed, "usher" lands on it and is skipped: the spelling
            // met first stays.
            auto it = std::lower_bound(list.begin(), list.end(), w->witnesstype, [](const QString &a, const QString &b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
            if (it != list.end() && it->compare(w->witnesstype, Qt::CaseInsensitive) == 0) continue;
            list.insert(it, w->witnesstype);
        }
    }
    if (list.size() >= 20) return {};
    return list;
}

TEditWitnessForm::TEditWitnessForm(QWidget *parent) : QDialog(parent)
{
    setFont(DialogFont());
    follower = new TRecordFollower(this);
    follower->Orphaned = [this] { return witness.Lost(); };
    // A person chosen who went is shown as none.
    follower->LetGo = [this](const void *) { return witnessindi.Lost(); };
    follower->Refresh = [this] {
        if (!witnessindi) {
            NameLabel->setText(GetText(8100));
            GoToButton->setEnabled(false);
        }
    };
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(NewPlainLabel(GetText(33605), this), 0, 0);
    NameLabel = NewPlainLabel(this);
    grid->addWidget(NameLabel, 0, 1);
    GoToButton = new QPushButton(GetText(33604), this);
    grid->addWidget(GoToButton, 0, 2);
    grid->addWidget(NewPlainLabel(GetText(33603), this), 1, 0);
    EditFunc = new QComboBox(this);
    grid->addWidget(EditFunc, 1, 1, 1, 2);
    EditType = new TQuorSmartEdit(this);
    EditType->setMaxLength(240);
    grid->addWidget(EditType, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKButton = new QPushButton(GetText(3000), this);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(GetText(3001), this);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());

    connect(EditFunc, &QComboBox::currentIndexChanged, this, [this] { RoleChanged(); });
    connect(GoToButton, &QPushButton::clicked, this, [this] { GoToPersonClick(); });
    // EditWitness writes back on 1 alone. Escape ends the dialog with Qt's own 0, which writes
    // nothing either.
    connect(OKButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
    EditType->OnBuildItems = [this](TQuorSmartEdit *sender, const QString &search) {
        sender->Items = CollectWitnessRoles(witnessindi ? witnessindi->Tree() : CurrentTree(), search);
    };
}

void TEditWitnessForm::Translate()
{
    // Both values must be read before clear() empties the box.
    const int selected = EditFunc->currentIndex();
    const bool hadSeveral = EditFunc->count() > 1;
    {
        // Without the block, clearing and filling would run RoleChanged on a half-built list and
        // overwrite witnesscode.
        const QSignalBlocker block(EditFunc);
        EditFunc->clear();
        EditFunc->addItem(GetText(9200));
        if (evcode == evBAPM || evcode == evCHR || evcode == evCHRA)
            EditFunc->addItem(GetText(witnessindi && witnessindi->sex() == QStringLiteral("F") ? 9202 : 9201));
        if (evcode == evMARR) EditFunc->addItem(GetText(9203));
        // Qt selects the first item added to an empty box by itself, so "no choice" has to be set
        // as -1. Going from one row to two gives -1, because the old row 0 was not a choice; going
        // from two to two keeps the row.
        if (EditFunc->count() == 1)
            EditFunc->setCurrentIndex(0);
        else if (hadSeveral && selected >= 0 && selected < EditFunc->count())
            EditFunc->setCurrentIndex(selected);
        else
            EditFunc->setCurrentIndex(-1);
    }
    EditFunc->setEnabled(EditFunc->count() > 1);
}

// Derives witnesscode from the row: row 0 is the free role and the only one that shows the text
// field. Row 1 is told apart by its label. With no row selected the text field is hidden and the
// code stays as it was.
void TEditWitnessForm::RoleChanged()
{
    const int row = EditFunc->currentIndex();
    EditType->setVisible(row >= 0 && EditFunc->itemText(row) == GetText(9200));
    if (row < 0) return;
    if (row == 0)
        witnesscode = wiOther;
    else
        witnesscode = EditFunc->itemText(row) == GetText(9203) ? wiMarriageWitness : wiGodParent;
}

void TEditWitnessForm::GoToPersonClick()
{
    if (!witnessindi) return;
    // Through the main window, so that it knows the editor is open.
    IShellWindow *editor = MainWindow() ? MainWindow()->OpenWindow(TShellWindowKind::PersonEditor)
                                        : static_cast<IShellWindow *>(OpenIndiForm());
    if (editor) editor->ShowRecord(witnessindi, nullptr);
}

int TEditWitnessForm::EditWitness(TWitnessRecord *w, TEventCode code, const QColor &col, const QString &cap)
{
    Q_UNUSED(col);
    if (!w) return 2;
    witness = w;
    follower->Follow(RecordTreeOf(w));
    setWindowTitle(PlainWindowTitle(cap));
    NameLabel->setText(w->indi ? w->indi->name() : GetText(8100));
    GoToButton->setEnabled(true);
    EditType->setText(w->witnesstype);
    witnessindi = w->indi;
    witnesscode = w->code;
    evcode = code;
    // Needs evcode and witnessindi set first, as they decide which rows exist and how the
    // godparent row is worded.
    Translate();
    // A new attendee starts in the event's particular role; a code without its
    // row (a godparent moved to a burial) keeps the row the rebuild chose.
    int row = EditFunc->currentIndex();
    bool fits = true;
    switch (witnesscode) {
    // The last row: 1 for a marriage, which has two rows, and 0 for a burial, which has one.
    case wiNone: row = EditFunc->count() - 1; break;
    case wiGodParent:
    case wiMarriageWitness:
        fits = EditFunc->count() > 1;
        if (fits) row = 1;
        break;
    case wiOther: row = 0; break;
    }
    if (row < 0) row = 0;
    {
        const QSignalBlocker block(EditFunc);
        EditFunc->setCurrentIndex(row);
    }
    const TWitnessCode kept = witnesscode;
    // Called by hand because the signal was blocked; it also sets whether the text field shows.
    RoleChanged();
    // Only a choice of the user changes a role the list cannot show.
    if (!fits) witnesscode = kept;
    const int result = EditWitnessRunHook ? EditWitnessRunHook(*this) : exec();
    // An attendee freed meanwhile is not written.
    if (result == 1 && witness) {
        w->code = witnesscode;
        w->indi = witnessindi;
        // Written for the other roles too: the hidden field still holds the text it was loaded
        // with.
        w->witnesstype = EditType->text();
    }
    return result;
}
