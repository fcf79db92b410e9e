// The output window's part in conditional formats: the selection's branch styles, the
// kind of box selected with its condition vocabulary, and laying out after a change.
#include "controls/RegistryFuncs.h"
#include "designer/Graph.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "output/GraphReps.h"
#include "templates/Layout.h"
#include "templates/ParserObjects.h"

// sel_fonts and sel_fontc run in parallel: entry k of one belongs to entry k of the other, so both
// lose the same index. The search starts again after a removal, so a font listed twice goes
// completely, and one that is not listed changes nothing. Only the pointer is compared; the font
// itself is not read.
void TGraphForm::DeselectStyle(TRenderFont *f)
{
    for (qsizetype k = sel_fonts.indexOf(f); k >= 0; k = sel_fonts.indexOf(f)) {
        sel_fonts.removeAt(k);
        sel_fontc.removeAt(k);
    }
}

// Works as for fonts, on the pair sel_frames and sel_framec, which must stay equal in length and
// order.
void TGraphForm::DeselectStyle(TRenderFrame *f)
{
    for (qsizetype k = sel_frames.indexOf(f); k >= 0; k = sel_frames.indexOf(f)) {
        sel_frames.removeAt(k);
        sel_framec.removeAt(k);
    }
}

TGraphForm::TConditionKind TGraphForm::SelectedConditionKind()
{
    // Several content names may share one kind. With "indi" and "indi2" selected the result is
    // ckPerson; with "indi" and "family" the second match differs from the first and the result is
    // ckNone.
    static const std::pair<const char *, TConditionKind> kinds[] = {{"indi", ckPerson},
                                                                    {"indi2", ckPerson},
                                                                    {"family", ckFamily},
                                                                    {"partnership", ckFamily},
                                                                    {"header", ckPage},
                                                                    {"footer", ckPage},
                                                                    {"background", ckPage},
                                                                    {"user", ckPage},
                                                                    {"subheader", ckSubheader},
                                                                    {"subheader2", ckSubheader},
                                                                    {"subheader3", ckSubheader},
                                                                    {"subheader4", ckSubheader},
                                                                    {"event", ckEvent},
                                                                    {"source", ckSource},
                                                                    {"location", ckPlace},
                                                                    {"task", ckTask},
                                                                    {"toc", ckToc}};
    TConditionKind found = ckNone;
    for (const auto &[name, kind] : kinds) {
        if (!IsContentSelected(QLatin1String(name))) continue;
        if (found != ckNone && found != kind) return ckNone;
        found = kind;
    }
    // Also ckNone when no listed name is selected, so a caller cannot tell an empty selection from
    // a mixed one.
    return found;
}

TParserObjects *TGraphForm::ConditionVocabulary(TConditionKind kind) const
{
    // Conditions may name any event, so the full set is passed for single events, whether or not
    // the tree holds them. The empty sets passed beside it are for repeated events.
    TEventCodeSet all;
    all.set();
    // Without an output the default set of optional fields is used, so a vocabulary can still be
    // built.
    const TOptionalFields optional = GraphOutput ? GraphOutput->optionalfields : TOptionalFields{};
    switch (kind) {
    case ckPerson:
        return TIndividual::getProperties(optional, all, {}, all, {}, true, true, true);
    case ckFamily:
        return TFamily::getProperties(optional, all, {}, all, {}, true, true);
    case ckPage:
        return TOutputRep::getProperties();
    case ckSubheader:
        return TSubHeaderRep::getProperties();
    case ckEvent:
        return TEvent::getProperties(all, true, all, {}, true, true);
    case ckSource:
        return TSource::getProperties();
    case ckPlace:
        return TLocation::getProperties(optional);
    case ckTask:
        return TTask::getProperties();
    case ckToc:
        return TTableOfContentsRep::getProperties();
    case ckNone:
        break;
    }
    // Null means there is no vocabulary for this kind; callers must test for it.
    return nullptr;
}

// The result points at the shared list itself, not at a copy, so what a caller changes there is
// changed for other users of that list. The caller does not own it, and ckNone gives null.
TStringObjectList *TGraphForm::SavedConditions(TConditionKind kind)
{
    switch (kind) {
    case ckPerson:
        return &SavedQueries(qlIndi);
    case ckFamily:
        return &SavedQueries(qlFam);
    case ckPage:
        return &SavedQueries(qlOutput);
    case ckSubheader:
        return &SavedQueries(qlSubheader);
    case ckEvent:
        return &SavedQueries(qlEvent);
    case ckSource:
        return &SavedQueries(qlSource);
    case ckPlace:
        return &SavedQueries(qlLocation);
    case ckTask:
        return &SavedQueries(qlTask);
    case ckToc:
        return &SavedQueries(qlToc);
    case ckNone:
        break;
    }
    return nullptr;
}

void TGraphForm::ConditionalFormatChanged()
{
    if (!GraphOutput) return;
    // The mark is set before the layouter starts, so it is already in place during the run.
    GraphOutput->LayoutModified = true;
    RunLayouter(0);
}
