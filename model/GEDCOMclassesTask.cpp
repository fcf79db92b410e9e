#include "model/GEDCOMclassesTask.h"

TTask::~TTask()
{
    if (TFamTree *tree = CurrentTree()) tree->TASKs.RemoveItem(this);
}
