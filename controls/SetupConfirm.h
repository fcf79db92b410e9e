#pragma once

#include <QString>

// The program's confirmation questions. Those bound to a never-ask-again
// choice (ShellSettings.h) answer Yes at once while it is set, and otherwise
// offer to set it; the others always ask. All return true for Yes.
bool ConfirmDeleteIndividual(const QString &name);
bool ConfirmDeleteIndiMulti(int count);
bool ConfirmDeleteFather();
bool ConfirmDeleteMother();
bool ConfirmDeleteParents();
bool ConfirmDeleteChild();
bool ConfirmDeletePartner();
bool ConfirmUnknownSex();
bool ConfirmDeleteSource();
bool ConfirmDeleteSourceCit();
bool ConfirmDeleteRepository();
bool ConfirmDeleteTask();
bool ConfirmDeleteNote();
bool ConfirmDeleteMedia();
bool ConfirmDeleteMassInfo();
bool ConfirmMergeIndividuals();
bool ConfirmMergeMulti();
bool ConfirmEventChange();
bool ConfirmLocationChange(const QString &name);
bool ConfirmDeleteLayout();
bool ConfirmOverwriteLayout();
bool ConfirmDeleteBookmark();
bool ConfirmOverwriteBookmark();
bool ConfirmDeleteManual();
bool ConfirmManualDownload();
// Asks nothing.
bool ConfirmDeleteName();
// Tells that an operation is done.
bool ConfirmDone();
