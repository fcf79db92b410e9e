#pragma once

#include "model/GEDCOMclassesTree.h"

#include <QList>
#include <QString>
#include <QStringList>

class TIndividual;

// The selection of an export: the persons in export mode, the options that say
// what of their data leaves the program, and the write of the selection.

enum TExportLiving : quint8 { olRemoveIndi, olRemoveData, olRemoveDataAndName, olAll };

struct TExportOptions {
    TExportLiving OptionsLiving = olAll;
    bool OptionsWithConfidentialData = false;
    bool OptionsWithSources = true;
    bool OptionsWithNotes = true;
    TMediaExportOption OptionsWithMedia = meoAll;
    bool OptionsINcludeMedia = false;
};

// Generations below the start person that the descendants selection follows.
constexpr int kMaxDescendantDepth = 100;

// Every individual of the tree.
void SelectAllForExport(TFamTree &tree);
// The person and, through every family it is a child of, all its ancestors.
void AddAncestorsToExport(TIndividual *indi);
// The person; down to kMaxDescendantDepth generations its partners (their other
// partnerships are not followed) and the children of every partnership.
void AddDescendantsToExport(TIndividual *indi);
// The person's ancestors; then, walking the list of individuals once in order,
// the descendants of every individual in export mode when it is reached.
void AddRelativesToExport(TFamTree &tree, TIndividual *indi);
// The individuals in export mode, in list order.
QList<TIndividual *> ExportedIndividuals(const TFamTree &tree);

// The privacy arguments of the writer for an option of living persons.
struct TExportPrivacy {
    bool PrivacyForLiving = false;
    bool KeepPrivateNames = false;
};
TExportPrivacy ExportPrivacy(TExportLiving living);

// Takes living persons out of the selection when the options ask for it and sets
// the export marks of the records the selection takes along.
void PrepareSelectionForExport(TFamTree &tree, const TExportOptions &options);

// Writes the selection to fileName as UTF-8. The whole tree is written when nothing
// is filtered and everybody is selected. Throws std::runtime_error with the reason,
// also when fileName is the tree's own file (the export would replace the tree by
// the selection).
void WriteExportFile(TFamTree &tree, const QString &fileName, const TExportOptions &options);

// True when both names lead to the same file (or the same place, for a new file).
bool SameFile(const QString &a, const QString &b);

// The tree's file name without folder and extension ("unnamed" for a tree without
// a file); names from files may use "\" as well as "/".
QString TreeBaseName(const TFamTree &tree);

// One entry per e-mail address of a person's residence: "first last (address)",
// sorted by text.
QStringList FillMailRecipients(const TFamTree &tree);
// tempFolder + base name + "-export.ged".
QString MailExportFileName(const TFamTree &tree, const QString &tempFolder);
