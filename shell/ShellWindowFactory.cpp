#include "shell/ShellWindowFactory.h"

#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "designer/GraphGenerationLimits.h"
#include "people/Indi.h"
#include "people/IndiNewOrSelect.h"
#include "people/Merge.h"
#include "people/MergeAuto.h"
#include "shell/MainForm.h"

#include <QAction>
#include <memory>

namespace
{
std::optional<QList<TIndividual *>> chooseIndividuals(const TChooserRequest &request)
{
    if (request.mode == TChooserMode::New) {
        TIndividual *p = SelectIndividual(modeNew, request.caption, genderDontCare, {}, {}, nullptr);
        if (!p) return std::nullopt;
        return QList<TIndividual *>{p};
    }
    if (!request.several) {
        TIndividual *p = SelectIndividual(modeSelect, request.caption, genderDontCare, {}, {},
                                          request.preselect.isEmpty() ? nullptr : request.preselect.first());
        if (!p) return std::nullopt;
        return QList<TIndividual *>{p};
    }
    TIndividuals pre;
    for (TIndividual *p : request.preselect) pre.append(p);
    std::unique_ptr<TIndividuals> chosen(
        SelectIndividuals(modeSelectMulti, request.caption, genderDontCare, {}, &pre));
    if (!chosen) return std::nullopt;
    QList<TIndividual *> list;
    for (int i = 0; i < chosen->Count(); ++i) list.append(chosen->GetItem(i));
    return list;
}
} // namespace

void InstallShellWindows(TMainForm *form)
{
    form->SelectIndividual = chooseIndividuals;
    form->GenerationLimits = [](int graphType, const TEventCodeSet &preset) {
        return GenerationLimitsBeforeCreation(graphType, preset);
    };
    form->WindowFactory = [](TShellWindowKind kind) -> IShellWindow * {
        switch (kind) {
        case TShellWindowKind::PersonEditor: return OpenIndiForm();
        case TShellWindowKind::MergeManual: return OpenMergeForm();
        case TShellWindowKind::MergeAuto: return OpenMergeAutoForm();
        default: return nullptr;
        }
    };
    if (QAction *a = form->Action(QStringLiteral("EditNewIndi")))
        QObject::connect(a, &QAction::triggered, form, &TMainForm::EditNewIndiExecute);
    if (QAction *a = form->Action(QStringLiteral("EditEditIndi")))
        QObject::connect(a, &QAction::triggered, form, &TMainForm::EditEditIndiExecute);
}
