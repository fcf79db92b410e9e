/*
 * Decides which individuals of a tree go into an export and writes them to a file. The selection
 * is not a list but the export mode of each individual, so the selecting functions only add to
 * what is already marked and can be combined. After selecting, WriteExportFile refuses the tree's
 * own file, lets PrepareSelectionForExport apply the options and passes the result to the GEDCOM
 * writer. The remaining helpers derive file names and mail entries from the tree.
 */
#include "gedcom/ExportSelection.h"

#include "gedcom/GEDCOMfileWrite.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>

void SelectAllForExport(TFamTree &tree)
{
    for (TIndividual *indi : std::as_const(tree.INDIviduals)) indi->PrepareForExport();
}

void AddAncestorsToExport(TIndividual *indi)
{
    if (!indi) return;
    // A worklist in place of recursion: thousands of generations in a damaged or
    // generated file must not exhaust the stack. The export mode stops cycles.
    indi->PrepareForExport();
    QList<TIndividual *> pending{indi};
    while (!pending.isEmpty()) {
        // The order of the walk does not matter, since its only result is the marks; taking from
        // the end is the cheapest.
        TIndividual *p = pending.takeLast();
        for (TFamily *fam : std::as_const(p->ChildOfFamilies)) {
            if (!fam) continue;
            for (TIndividual *parent : {fam->Husband, fam->wife})
                if (parent && !parent->IsExporting()) {
                    // Marked before it is queued, so a parent reached through two children enters
                    // the list once.
                    parent->PrepareForExport();
                    pending.append(parent);
                }
        }
    }
}

namespace
{

// Expands from start at depth 0. expanded holds, for every person whose partners
// and children were taken along, the smallest depth it was expanded at; a person
// reached again at that depth or deeper adds nothing new.
void addDescendants(TIndividual *start, QHash<TIndividual *, int> &expanded)
{
    start->PrepareForExport();
    // Breadth first, so each person is first reached at its smallest depth.
    QList<QPair<TIndividual *, int>> queue{{start, 0}};
    // Walks by index, and copies the pair out of the list, because append() below can move the
    // list's storage while an entry is in use.
    for (qsizetype q = 0; q < queue.size(); ++q) {
        const auto [indi, depth] = queue[q];
        indi->PrepareForExport();
        // A person at depth 100 has been marked just above, but its partners and children are not
        // taken along.
        if (depth >= kMaxDescendantDepth) continue;
        const auto seen = expanded.constFind(indi);
        // A person expanded at depth 5 and reached again at 7 is skipped; reached at 2 it is
        // expanded again, because three more generations now fit below the limit. This also ends
        // cycles, where a person turns up again deeper under itself.
        if (seen != expanded.cend() && *seen <= depth) continue;
        expanded.insert(indi, depth);
        for (int m = 0; m < indi->MarriageCount(); ++m) {
            TFamily *fam = indi->GetMarriage(m);
            if (!fam) continue;
            // Partners are marked but not queued, so their other partnerships are not followed.
            if (TIndividual *partner = indi->married_to(m)) partner->PrepareForExport();
            if (!fam->Children) continue;
            for (int c = 0; c < fam->Children->count(); ++c)
                if (TIndividual *child = fam->Children->GetIndi(c)) queue.append({child, depth + 1});
        }
    }
}

} // namespace

void AddDescendantsToExport(TIndividual *indi)
{
    if (!indi) return;
    QHash<TIndividual *, int> expanded;
    addDescendants(indi, expanded);
}

void AddRelativesToExport(TFamTree &tree, TIndividual *indi)
{
    if (!indi) return;
    AddAncestorsToExport(indi);
    // Shared by all starts of the loop, so branches already walked at the same or a smaller depth
    // are not walked again for each relative.
    QHash<TIndividual *, int> expanded;
    // The test sees marks set during this same loop: a partner marked by an earlier start becomes
    // a start itself when it stands later in the list.
    for (TIndividual *p : std::as_const(tree.INDIviduals))
        if (p->IsExporting()) addDescendants(p, expanded);
}

QList<TIndividual *> ExportedIndividuals(const TFamTree &tree)
{
    QList<TIndividual *> list;
    for (TIndividual *indi : tree.INDIviduals)
        if (indi->IsExporting()) list.append(indi);
    return list;
}

// The pair is PrivacyForLiving, then KeepPrivateNames: olRemoveData hides the data of the living
// but keeps their names, olRemoveDataAndName hides both.
TExportPrivacy ExportPrivacy(TExportLiving living)
{
    switch (living) {
    case olRemoveData:
        return {true, true};
    case olRemoveDataAndName:
        return {true, false};
    case olAll:
    // Needs no privacy in the writer, because PrepareSelectionForExport has already taken the
    // living out.
    case olRemoveIndi:
        break;
    }
    return {false, false};
}

void PrepareSelectionForExport(TFamTree &tree, const TExportOptions &o)
{
    // Done before the tree sets its marks, so these follow from the final selection. The removed
    // persons stay out of export mode after the call.
    if (o.OptionsLiving == olRemoveIndi)
        for (TIndividual *indi : std::as_const(tree.INDIviduals))
            if (indi->IsExporting() && indi->living()) indi->FinishExport();
    tree.PrepareForExport(o.OptionsLiving == olAll, o.OptionsWithSources, o.OptionsWithNotes,
                          o.OptionsWithMedia, o.OptionsWithConfidentialData);
}

bool SameFile(const QString &a, const QString &b)
{
    // canonicalFilePath() is empty for a missing file, so for a new file only the folder's links
    // are resolved and the name is appended. If the folder is missing too, the plain absolute path
    // is compared.
    const auto canonical = [](const QString &name) {
        const QFileInfo fi(name);
        // A file that does not exist yet: its folder's real path and its name.
        if (!fi.exists()) {
            const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
            return folder.isEmpty() ? fi.absoluteFilePath() : folder + u'/' + fi.fileName();
        }
        return fi.canonicalFilePath();
    };
    if (a.isEmpty() || b.isEmpty()) return false;
    return canonical(a) == canonical(b);
}

void WriteExportFile(TFamTree &tree, const QString &fileName, const TExportOptions &o)
{
    // File locks are advisory here, so nothing else stops an export from
    // replacing the open tree's file with a part of it.
    if (tree.GEDfilename != u"\\unnamed" && SameFile(fileName, tree.GEDfilename))
        throw std::runtime_error(
            QStringLiteral("%1 is the file of the open family tree; an export must go to another file.")
                .arg(QDir::toNativeSeparators(fileName))
                .toStdString());
    // Follows the check above, so a refused export leaves the selection as it was, and precedes
    // the count, which must not include living persons taken out here.
    PrepareSelectionForExport(tree, o);
    int exporting = 0;
    for (TIndividual *indi : std::as_const(tree.INDIviduals))
        if (indi->IsExporting()) ++exporting;
    // A single filter or one unselected person makes this false. With the default options it is
    // false as well, since confidential data is off there.
    const bool whole = o.OptionsLiving == olAll && o.OptionsWithConfidentialData && o.OptionsWithSources &&
                       o.OptionsWithNotes && o.OptionsWithMedia == meoAll &&
                       exporting == tree.INDIviduals.Count();
    const TExportPrivacy privacy = whole ? TExportPrivacy{} : ExportPrivacy(o.OptionsLiving);
    WriteGEDCOMFile(tree, fileName, nullptr, nullptr, whole, privacy.PrivacyForLiving, privacy.KeepPrivateNames,
                    o.OptionsINcludeMedia, false, TCharacterSet::UTF8);
}

QString TreeBaseName(const TFamTree &tree)
{
    QString name = tree.GEDfilename;
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place is kept, so a file called ".ged" does not end up with an empty name.
    if (dot > 0) name.truncate(dot);
    return name.isEmpty() ? QStringLiteral("unnamed") : name;
}

QStringList FillMailRecipients(const TFamTree &tree)
{
    QStringList entries;
    for (TIndividual *indi : tree.INDIviduals) {
        // Only the primary residence counts; a person with two mail addresses there gets two
        // entries.
        const TEvent *resi = indi->FindPrimary(evRESI);
        if (!resi || !resi->address()) continue;
        for (const QString &mail : resi->address()->eMail)
            if (!mail.trimmed().isEmpty())
                entries.append(indi->namefirstlast() + QStringLiteral(" (") + mail.trimmed() + u')');
    }
    QCollator collator;
    // Compares by the rules of the locale; entries it regards as equal keep the order of the tree.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return entries;
}

QString MailExportFileName(const TFamTree &tree, const QString &tempFolder)
{
    return QDir(tempFolder).filePath(TreeBaseName(tree) + QStringLiteral("-export.ged"));
}
