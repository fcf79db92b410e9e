/*
 * Wires up output generation in one call: expression support goes in first, then the two local
 * makers are handed over as factories for person and event boxes, then the picture loader and the
 * tree, page, chart, list and book kinds.
 */
#include "output/InstallOutput.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesIndividual.h"
#include "output/AncDescTree.h"
#include "output/AncFanChart.h"
#include "output/AncPage.h"
#include "output/CousinsTree.h"
#include "output/FrameRender.h"
#include "output/GraphBook.h"
#include "output/GraphList.h"
#include "output/GraphReps.h"
#include "templates/InfoExpressions.h"

namespace
{
TRep *makeIndiRep(TIndividual *indi, TRenderContents *contents, TGraphOutput *parentoutput,
                  TRepList *parentlist, TGraphOutput *indexedoutput)
{
    return new TIndiRep(indi, contents, parentoutput, parentlist, indexedoutput);
}

TRep *makeEventRep(TEvent *event, TRecord *belongsto, TRenderContents *contents,
                   TGraphOutput *parentoutput, TRepList *parentlist, TGraphOutput *indexedoutput)
{
    // The factory signature has the event before the record it belongs to, but the constructor
    // takes the record first, so these two change places while the rest keep their order.
    return new TEventRep(belongsto, event, contents, parentoutput, parentlist, indexedoutput);
}
} // namespace

void InstallOutput()
{
    InstallInfoExpressions();
    SetIndiRepFactory(makeIndiRep);
    SetEventRepFactory(makeEventRep);
    // Templates load their frame pictures as they are read.
    zolt::InstallFramePictureLoader();
    RegisterAncDescTrees();
    RegisterAncPage();
    RegisterCousinsTree();
    RegisterAncFanChart();
    RegisterGraphLists();
    RegisterGraphBook();
}
