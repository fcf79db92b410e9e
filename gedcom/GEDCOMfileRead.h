#pragma once

#include <QString>

#include <functional>
#include <memory>

class IGEDCOMProgress;
class QIODevice;
class TFamTree;
class TSource;

// Reads the GEDCOM file fileName into the current tree (made when there is none),
// beside the records it already holds, and resolves the file's cross-references
// among the records read from it. Every person and family read cites
// MergeSource; without one, the source the header describes, if any.
// With KeepLocked the file is held against other writers afterwards (when it can
// be opened for writing).
// False, with the reason in errorMessage, when the file cannot be opened or reading
// it fails midway (the records read up to the failure stay, linked among
// themselves); true otherwise, also when faulty records were logged.
bool ReadGEDCOMFile(const QString &FileName, IGEDCOMProgress *ProgressControl,
                    IGEDCOMProgress *ProgressTaskbar, bool KeepLocked, TSource *MergeSource,
                    QString *errorMessage = nullptr);
// The same into the given tree, current or not (the current one is made first when
// there is none, above).
bool ReadGEDCOMFile(TFamTree &tree, const QString &FileName, IGEDCOMProgress *ProgressControl,
                    IGEDCOMProgress *ProgressTaskbar, bool KeepLocked, TSource *MergeSource,
                    QString *errorMessage = nullptr);

// Opens the file a read takes its lines from; replaceable so that tests can make
// reading fail midway. The default opens a QFile for reading.
using TGEDCOMReadOpener = std::function<std::unique_ptr<QIODevice>(const QString &fileName)>;
void SetGEDCOMReadOpener(TGEDCOMReadOpener opener);

// Groups the tree's repositories by name: those of one name with equal postal
// addresses become one; the others of the name get " (2)", " (3)" ... appended.
void MergeSameNameRepositories(TFamTree &tree);
