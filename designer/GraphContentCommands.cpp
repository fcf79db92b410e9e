// The output window's commands that open the box content editor.
#include "designer/Graph.h"
#include "designer/GraphContent.h"

#include "output/GraphList.h"

// Opens the box content editor for one block. A null contents means the selection decides: the
// first selected frame if there is one, otherwise the block that holds the first selected text
// style. If neither gives a block, nothing opens.
void TGraphForm::ChangeContents(TRenderContents *contents)
{
    TGraphOutput *go = CurrentSection();
    if (!go || !go->rendersettings) return;
    if (!contents) {
        if (!sel_framec.isEmpty()) contents = sel_framec.first();
        else if (!sel_fontc.isEmpty())
            for (TRenderContents *block : go->UsedContentsList())
                for (int i = 0; i < block->Count() && !contents; ++i)
                    if (block->GetItem(i) == sel_fontc.first()) contents = block;
    }
    if (!contents) return;
    const TGraphType t = go->graphtype;
    // The range test relies on the order of TGraphType. Page and list types get left alignment,
    // but a background block is centred even there.
    const bool left = t == gtAncestorsPage || (t >= gtAncestorsList && t <= gtUserDefinedPage);
    TGraphContentForm form(this);
    form.contents = contents;
    form.contentsmode = contents->datamode;
    form.optionalfields = go->optionalfields;
    form.graphform = this;
    form.alignment = left && contents->datamode != cmBackground ? raLeft : raCenter;
    RunGraphContentForm(form);
}

void TGraphForm::EditContentsByName(const QString &name)
{
    TGraphOutput *go = CurrentSection();
    if (!go || !go->rendersettings) return;
    // An unknown name must stop here, because passing null on would make ChangeContents fall back
    // to the selection and open some other block.
    if (TRenderContents *block = go->rendersettings->GetContentsbyName(name)) ChangeContents(block);
}

void TGraphForm::EditSortAndGroupExecute()
{
    TGraphOutput *go = LayoutSection();
    if (!go || !go->rendersettings) return;
    TRenderSettings &rs = *go->rendersettings;
    // The settings own the list and the form only borrows the pointer, so a list created here
    // stays in the settings after the editor closes.
    if (!rs.SortList) rs.SortList = std::make_unique<TSortList>();
    TGraphContentForm form(this);
    form.sortlist = rs.SortList.get();
    switch (go->graphtype) {
    case gtFamilyList:
    case gtFamilyGroupSheets:
    case gtFamilyGrouplist: form.contentsmode = cmFam; break;
    case gtEvents:
        form.contentsmode = cmEvent;
        if (auto *list = dynamic_cast<TGraphList *>(go)) form.eventcodes = list->startcodes();
        break;
    case gtAddressList:
        // Address lists are sorted as events, narrowed to the single code evRESI.
        form.contentsmode = cmEvent;
        form.eventcodes.set(size_t(evRESI));
        break;
    case gtSources: form.contentsmode = cmSource; break;
    case gtLocations: form.contentsmode = cmLocation; break;
    case gtTasks: form.contentsmode = cmTask; break;
    case gtAncestorsList:
    case gtDescendantsList:
    case gtIndiList:
    case gtTopOfLineList:
    case gtFathersLineList:
    case gtMothersLineList:
    case gtIndiPages:
    case gtIndividualGroupList:
    case gtBirthdaylist:
    case gtOccupationsList: form.contentsmode = cmIndi; break;
    default: break;
    }
    // Numbers given while the list is built cannot be sort keys.
    TOptionalFields fields;
    // Walks the enum from ofGeneration to ofPartnerNo and keeps what the output itself offers, so
    // new fields placed between these two become sort keys too.
    for (int f = ofGeneration; f <= ofPartnerNo; ++f)
        if (f != ofIndiNo && f != ofFamNo && go->optionalfields.contains(TOptionalField(f)))
            fields << TOptionalField(f);
    form.optionalfields = fields;
    form.graphform = this;
    RunGraphContentForm(form);
}
