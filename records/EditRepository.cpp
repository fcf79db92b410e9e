#include "records/EditRepository.h"

#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "records/SourcesForm.h"
#include "shell/MainForm.h"

void DeleteRepository(TRepository *repository)
{
    if (!repository) return;
    if (MainForm)
        for (IShellWindow *w : QList<IShellWindow *>(MainForm->RepositoryEditors))
            if (w->EditedRecord() == repository) w->Close();
    TFamTree *tree = repository->Tree();
    if (tree) {
        for (TSource *s : std::as_const(tree->SOURces))
            if (s->Repository == repository) s->Repository = nullptr;
        for (TTask *t : std::as_const(tree->TASKs))
            if (t->Repository == repository) t->Repository = nullptr;
        tree->REPOsitories.RemoveItem(repository);
    }
    if (MainForm) MainForm->RepositoryChanged(repository);
    delete repository;
    MarkTreeModified(tree);
    if (SourcesForm) SourcesForm->BuildSources();
}
