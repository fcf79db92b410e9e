// The context menu of the output window's main preview and the records that double
// clicks and the go-to commands open.
#include "designer/Graph.h"

#include "controls/MainWindow.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "output/GraphReps.h"

#include <QAction>

namespace
{
void showObject(TRecord *rec)
{
    // Accepts null, so callers may pass a rep's record without checking whether it is set.
    if (MainWindow() && rec) MainWindow()->ShowObject(rec);
}
} // namespace

void TGraphForm::ShowRepRecord(TLayoutRep *rep)
{
    // The rep's type decides which record opens. Other kinds, events and sources among them, do
    // nothing here and are reached through the go-to commands instead.
    if (auto *r = dynamic_cast<TIndiRep *>(rep)) showObject(r->indi);
    else if (auto *r = dynamic_cast<TFamRep *>(rep)) showObject(r->fam);
    else if (auto *r = dynamic_cast<TLocationRep *>(rep)) showObject(r->location);
}

// ------------------------------------------------------------------ context menu

void TGraphForm::PopupMenu1Popup()
{
    // Relies on the caller having just run the hit test; mouse_rep may be null, which leaves the
    // person commands greyed and the others hidden.
    menu_rep = mouse_rep;
    // In navigation mode the selection is neither shown nor changed.
    if (!HandMode && !IsEditing(mouse_rep)) {
        ClearSelection();
        SelectMouse(mouse_rep, mouse_content, false);
    }
    // Forgets a pending press, so the release after the menu is not taken for a click.
    downmode = 0;
    TLayoutRep *r = menu_rep;
    const bool person = dynamic_cast<TIndiRep *>(r) != nullptr;
    const bool place = dynamic_cast<TLocationRep *>(r) != nullptr;
    const bool source = dynamic_cast<TSourceRep *>(r) != nullptr;
    const bool task = dynamic_cast<TTaskRep *>(r) != nullptr;
    // The default entry stays visible and is only greyed, while the place, source and task entries
    // vanish when they do not fit the box.
    GotoPerson->setEnabled(person || dynamic_cast<TFamRep *>(r) || dynamic_cast<TEventRep *>(r));
    GotoLocation->setVisible(place);
    GotoLocation->setEnabled(place);
    GotoSource->setVisible(source);
    GotoSource->setEnabled(source);
    GotoTask->setVisible(task);
    GotoTask->setEnabled(task);
    mark1->setEnabled(person);
    mark2->setEnabled(person);
}

namespace
{
// menu_rep while it is still the box at the point where the menu opened; a rebuild
// in between frees the boxes.
template <typename T> T *menuRep(TGraphForm &f)
{
    // Compares pointers only; menu_rep is not dereferenced until the lookup has returned the same
    // address. The cast must therefore stay behind this test, as it reads the object.
    if (!f.menu_rep || !f.GraphOutput || f.GraphOutput->RepAt(f.menu_page, f.menu_x, f.menu_y) != f.menu_rep)
        return nullptr;
    return dynamic_cast<T *>(f.menu_rep);
}
} // namespace

void TGraphForm::GotoPersonExecute()
{
    // At most one branch fits. For a family box the command opens the family, for an event the
    // record it belongs to.
    if (auto *r = menuRep<TIndiRep>(*this)) showObject(r->indi);
    else if (auto *r = menuRep<TFamRep>(*this)) showObject(r->fam);
    else if (auto *r = menuRep<TEventRep>(*this)) showObject(r->belongsto);
}

void TGraphForm::GotoLocationExecute()
{
    auto *r = menuRep<TLocationRep>(*this);
    if (!r) return;
    TLocation *loc = r->location;
    // The rep may carry just a place name, which is then looked up in the current tree. If that
    // finds nothing either, showObject ignores the null.
    if (!loc && CurrentTree()) loc = CurrentTree()->Locations.Find(r->locationname);
    showObject(loc);
}

void TGraphForm::GotoSourceExecute()
{
    if (auto *r = menuRep<TSourceRep>(*this)) showObject(r->source);
}

void TGraphForm::GotoTaskExecute()
{
    if (auto *r = menuRep<TTaskRep>(*this)) showObject(r->task);
}

void TGraphForm::MarkForMergeExecute(bool keep)
{
    auto *r = menuRep<TIndiRep>(*this);
    if (!r || !r->indi) return;
    IShellWindow *merge = MainWindow() ? MainWindow()->OpenWindow(TShellWindowKind::MergeManual) : nullptr;
    if (!merge) return;
    // The argument's position picks the side of the merge window: mark1 fills the first, mark2 the
    // second, and null stands for the side not being set.
    if (keep) merge->ShowRecord(r->indi, nullptr);
    else merge->ShowRecord(nullptr, r->indi);
    update();
}
