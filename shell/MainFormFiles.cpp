// The main window's file commands: new, open, save, merge, recent and dropped files.
#include "controls/LanguageTexts.h"
#include "controls/ProgressForm.h"
#include "controls/ShellWindows.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "people/MergeAutoSearch.h"
#include "platform/TempFiles.h"
#include "shell/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <memory>
#include <utility>

namespace
{
const QString kUnnamed = QStringLiteral("\\unnamed");

struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The reader's and writer's progress on the window's progress bar. A repaint
// costs more than a few thousand lines, so it happens at most every 100 ms.
class TBarProgress : public IGEDCOMProgress
{
public:
    explicit TBarProgress(QProgressBar *bar) : FBar(bar) { FSince.start(); }
    void SetGEDCOMProgress(int position, bool show) override
    {
        if (!FBar || position == FBar->value()) return;
        FBar->setValue(position);
        if (show && FBar->isHidden()) FBar->show();
        if (FSince.elapsed() >= 100 && FBar->isVisible()) {
            FBar->repaint();
            FSince.restart();
        }
    }

private:
    QProgressBar *FBar;
    QElapsedTimer FSince;
};

bool isUnnamed(const TFamTree *tree)
{
    return tree->GEDfilename == kUnnamed;
}

// The first import plug-in that accepts a file.
TZoltImportPlugin *importPluginFor(const TPlugIns *plugins, const QString &fileName)
{
    return plugins ? plugins->FindImportPlugin(fileName) : nullptr;
}

QString importFilter(const TPlugIns *plugins)
{
    return ImportFileFilter(plugins ? plugins->ImportFilters() : QList<TImportFilter>{});
}

void swapQualities(TRecordWithMMandNotesAndSources *rec)
{
    for (int i = 0; i < rec->SourceCitsCount(); ++i)
        if (TSourceCit *c = rec->SourceCit(i)) {
            if (c->Quality == 1) c->Quality = 3;
            else if (c->Quality == 3) c->Quality = 1;
        }
}

void swapEventQualities(const TRecordWithEvents *rec)
{
    for (TEvent *ev : rec->Events()) swapQualities(ev);
}
} // namespace

QString BookmarkFileName(const QString &fileName)
{
    const qsizetype slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? fileName.left(dot) : fileName;
    return stem + QStringLiteral(".ZoltBookmarks");
}

void ConvertZolt1xdata(TFamTree &tree, const QString &marriageType)
{
    for (TIndividual *p : tree.INDIviduals) {
        swapQualities(p);
        for (int n = 0; n < p->NameCount(); ++n)
            if (TName *name = p->NameGet(n); name && name->SourceCitsCount() > 0)
                for (TSourceCit *c : name->SourceCits()) {
                    if (c->Quality == 1) c->Quality = 3;
                    else if (c->Quality == 3) c->Quality = 1;
                }
        swapEventQualities(p);
    }
    for (TFamily *f : tree.FAMilies) {
        swapQualities(f);
        swapEventQualities(f);
        for (TEvent *ev : f->Events()) {
            if (ev->code == evMARC) {
                ev->code = evMARR;
                ev->eventtype = marriageType;
            } else if (ev->code == evMARS) {
                ev->code = evMARC;
            }
        }
    }
    for (TLocation *l : tree.Locations) swapQualities(l);
}

// ------------------------------------------------------------------ reading

bool TMainForm::LoadFile(const QString &fileName, int filterIndex, bool addToRecent)
{
    BusyCursor busy;
    AnimationOff();
    // An import plug-in turns another format into a temporary GEDCOM file,
    // which is read in its place and then deleted.
    TZoltImportPlugin *importer = nullptr;
    if (!fileName.endsWith(QStringLiteral(".GED"), Qt::CaseInsensitive) || filterIndex > 3)
        importer = importPluginFor(PlugIns.get(), fileName);
    QString readName = fileName;
    if (importer) {
        try {
            // Made empty and exclusively in the private temporary folder: only
            // a file the plug-in filled counts as converted.
            readName = zolt::createTempFile(QStringLiteral("import-"));
        } catch (const std::exception &e) {
            Prompts.message(GetText(36601) + fileName + u'\n' + QString::fromUtf8(e.what()),
                            GetText(36602));
            return false;
        }
        if (!CurrentTree()) {
            SetCurrentTree(new TFamTree());
            CurrentTree()->FormNotificationHandle = this;
        }
        CurrentTree()->GEDfilename.clear();
        EnableMenus(false);
        importer->Convert(fileName, readName, qApp, this);
        if (QFileInfo(readName).size() <= 0) {
            QFile::remove(readName);
            return false;
        }
        addToRecent = false;
    }

    // The file is read into a tree of its own; the open tree, its windows and its
    // held file go only when the new one was read.
    auto tree = std::make_unique<TFamTree>();
    tree->FormNotificationHandle = this;
    QString reason;
    TGEDCOMReadCheck check;
    check.RequireHeader = true;
    bool ok = false;
    {
        TBarProgress progress(ProgressBar);
        ProgressBar->setValue(0);
        try {
            ok = ReadGEDCOMFile(*tree, readName, &progress, nullptr, false, nullptr, &reason, &check);
        } catch (const std::exception &e) {
            reason = QString::fromUtf8(e.what());
        }
    }
    ProgressBar->hide();
    if (!ok) {
        tree.reset();
        if (importer) QFile::remove(readName);
        QString text;
        if (check.NotGEDCOM) {
            text = GetText(35402).arg(fileName);
        } else {
            text = GetText(36601) + fileName;
            if (!reason.isEmpty() && reason != text) text += QStringLiteral("\n") + reason;
        }
        // Without a tree the program shows an empty one, as after a read that failed.
        if (!CurrentTree()) {
            auto *empty = new TFamTree();
            empty->FormNotificationHandle = this;
            empty->GEDfilename.clear();
            SetCurrentTree(empty);
            EnableMenus(false);
        }
        Prompts.message(text, GetText(36602));
        SetTitle();
        return false;
    }

    FreeForms();
    ClearBookmarks();
    UnlockGEDCOMFile();
    FreeTreeApart(CurrentTree());
    SetCurrentTree(tree.get());
    TFamTree *opened = tree.release();
    // A file that can only be read is opened all the same and not held; a
    // converted file is a temporary one and is not held at all.
    if (!importer) HoldGEDCOMFile(fileName);
    opened->GEDfilename = fileName;
    // A backup is never saved over: its tree gets a new name. Only the file's
    // own name counts; a folder "x.backup" does not make its files backups.
    if (QFileInfo(fileName).fileName().contains(QStringLiteral(".backup"))) opened->GEDfilename = kUnnamed;
    const TGedSourceInfo &src = opened->GEDSource;
    if (src.Software.compare(QStringLiteral("ZOLT"), Qt::CaseInsensitive) == 0 && src.Version.startsWith(QStringLiteral("1.")) &&
        (src.hasQUAY1or3 || src.hasMARC || src.hasMARS)) {
        QString marriageType;
        if (src.hasMARC && CurrentLanguage == lngGERMAN && Prompts.askText)
            marriageType = Prompts.askText(GetText(5995), QString()).value_or(QString());
        ConvertZolt1xdata(*opened, marriageType);
    }
    if (addToRecent) AddFileToMRU(fileName);
    if (!importer) LoadBookmarks(fileName);
    // Opening is no change of the tree, what the program adds for its own needs
    // included; the conversion of data the reader did not know into notes is.
    ClearTreeModified();
    if (check.UnknownDataToNotes) opened->MarkModified();
    update();
    if (TasksCheckOnOpen) StartTaskChecks(opened);
    EnableMenus(false);
    if (importer) {
        QFile::remove(readName);
        opened->GEDfilename = kUnnamed;
    }
    SetTitle();
    if (TaskChecksRunning()) LabelCurrentFile->setText(GetText(36603));
    // A file that ends without its trailer was cut short: what it held is shown,
    // and the next save asks before it replaces the damaged file.
    FDamagedFile.clear();
    FDamagedRecords = 0;
    if (!check.TrailerFound) {
        FDamagedFile = QFileInfo(fileName).absoluteFilePath();
        FDamagedRecords = check.Records;
        Prompts.message(GetText(35403).arg(fileName).arg(check.Records), QStringLiteral("Zolt!"));
    }
    return true;
}

// On a large tree the checks take seconds: they run in parts of about 10 ms, so the
// window answers keys and clicks meanwhile.
void TMainForm::StartTaskChecks(TFamTree *tree)
{
    TTaskCheckRunner *checks = TaskCheckRunner();
    if (!checks || !tree) return;
    checks->BeginTreeRun(tree);
    TaskCheckSlice();
}

bool TMainForm::TaskChecksRunning() const
{
    return TaskCheckTimer && TaskCheckTimer->isActive();
}

void TMainForm::TaskCheckSlice()
{
    TTaskCheckRunner *checks = TaskCheckRunner();
    // The checks run after opening: the tasks they make are no edit of the user's.
    TFamTree *tree = CurrentTree();
    const bool wasModified = tree && tree->Touched();
    const bool done = !checks || checks->StepTreeRun(TaskCheckPartMs);
    if (tree && !wasModified) tree->ClearModified();
    if (!done) {
        if (!TaskCheckTimer->isActive()) TaskCheckTimer->start();
        if (LabelCurrentFile->text() != GetText(36603)) LabelCurrentFile->setText(GetText(36603));
        SetProgressLater(ProgressBar, checks->TreeRunPercent());
        ProgressBar->show();
        return;
    }
    const bool wasRunning = TaskCheckTimer->isActive();
    TaskCheckTimer->stop();
    if (!wasRunning) return; // done within the first part: the opening finishes as ever
    ProgressBar->hide();
    EnableMenus(false);
    SetTitle();
    // The counts and the new-tasks mark of the status window.
    if (IShellWindow *status = Window(TShellWindowKind::Status)) status->Rebuild(rbAll);
}

void TMainForm::WarnWhenNotHeld()
{
    TFamTree *tree = CurrentTree();
    if (tree && !tree->GEDfilename.isEmpty() && !isUnnamed(tree) && !IsGEDCOMFileLocked())
        Prompts.message(WrapText60(GetText(5780)), QStringLiteral("Zolt!"));
}

void TMainForm::FileNewExecute()
{
    if (!AskToSaveGEDCOM()) return;
    {
        BusyCursor busy;
        AnimationOff();
        UnlockGEDCOMFile();
        FreeForms();
        FreeTreeApart(CurrentTree());
        ClearBookmarks();
        auto *tree = new TFamTree();
        SetCurrentTree(tree);
        tree->FormNotificationHandle = this;
        tree->GEDfilename = kUnnamed;
        FDamagedFile.clear();
        FDamagedRecords = 0;
        SetTitle();
        EnableMenus(false);
    }
    EditNewIndiExecute();
}

void TMainForm::FileOpenExecute()
{
    if (!AskToSaveGEDCOM()) return;
    const std::optional<TFileChoice> choice =
        FileDialogs->Open(this, importFilter(PlugIns.get()), DialogStartFolder(DialogFolderTree));
    if (!choice) return;
    RememberDialogFolder(DialogFolderTree, choice->fileName);
    AnimationOff();
    if (!LoadFile(choice->fileName, choice->filterIndex, true)) return;
    WarnWhenNotHeld();
    FileStatusExecute();
}

void TMainForm::FileOpenMRU01Execute(int tag)
{
    if (tag < 1 || tag > MRUfiles.size()) return;
    const QString file = MRUfiles[tag - 1];
    if (!AskToSaveGEDCOM()) return;
    AnimationOff();
    if (!LoadFile(file, 0, true)) return;
    WarnWhenNotHeld();
    FileStatusExecute();
}

// ------------------------------------------------------------------ writing

bool TMainForm::WriteTree(const QString &fileName, TCharacterSet encoding)
{
    TFamTree *tree = CurrentTree();
    if (!tree) return false;
    BusyCursor busy;
    TBarProgress progress(ProgressBar);
    ProgressBar->setValue(0);
    // A character ANSI or ANSEL lacks would be written as "?": the user chooses
    // UTF-8 or nothing. A value too long for its tag would be cut: the user
    // chooses to save all the same or not. Both before the file is replaced.
    bool toUtf8 = false;
    const TGEDCOMWriteConfirm confirm = [&](const TGEDCOMWriteReport &report) {
        struct TNormalCursor {
            TNormalCursor() { QApplication::restoreOverrideCursor(); }
            ~TNormalCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        } normal;
        if (report.Unencodable > 0) {
            const QString set = encoding == TCharacterSet::ANSEL ? QStringLiteral("ANSEL") : QStringLiteral("ANSI");
            toUtf8 = Prompts.askUtf8Instead &&
                     Prompts.askUtf8Instead(GetText(35400)
                                                .arg(set)
                                                .arg(report.Unencodable)
                                                .arg(report.FirstUnencodable, report.FirstUnencodableRecord));
            return false;
        }
        return Prompts.askYesNo &&
               Prompts.askYesNo(GetText(35408)
                                    .arg(report.Cut)
                                    .arg(report.FirstCutTag, report.FirstCutRecord)
                                    .arg(report.FirstCutKept));
    };
    try {
        TGEDCOMFileHold hold =
            WriteGEDCOMFile(*tree, fileName, &progress, nullptr, true, false, true, false, true, encoding, nullptr, confirm);
        if (hold == TGEDCOMFileHold::Cancelled && toUtf8) {
            hold = WriteGEDCOMFile(*tree, fileName, &progress, nullptr, true, false, true, false, true,
                                   TCharacterSet::UTF8, nullptr, confirm);
            // The file is UTF-8 now; the next Save keeps it so.
            if (hold != TGEDCOMFileHold::Cancelled) tree->GEDSource.code = TCharacterSet::UTF8;
        }
        if (hold == TGEDCOMFileHold::Cancelled) {
            ProgressBar->hide();
            return false;
        }
    } catch (const std::exception &e) {
        ProgressBar->hide();
        // Nothing counts as saved: the name and the modified mark stay.
        Prompts.message(GetText(36604) + fileName + QStringLiteral("\n") +
                            QString::fromUtf8(e.what()),
                        GetText(36602));
        return false;
    }
    ProgressBar->hide();
    if (QFileInfo(fileName).absoluteFilePath() == FDamagedFile) FDamagedFile.clear();
    return true;
}

bool TMainForm::MayOverwriteDamaged(const QString &fileName)
{
    if (FDamagedFile.isEmpty() || QFileInfo(fileName).absoluteFilePath() != FDamagedFile) return true;
    return Prompts.askYesNo && Prompts.askYesNo(GetText(35404).arg(fileName).arg(FDamagedRecords));
}

bool TMainForm::AskToSaveGEDCOM()
{
    WriteBackEditors();
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    TFamTree *tree = CurrentTree();
    if (tree && !tree->GEDfilename.isEmpty() && tree->Touched()) {
        answer = Prompts.askSave();
        QString target = tree->GEDfilename;
        if (answer == QMessageBox::Yes &&
            (isUnnamed(tree) || !IsGEDCOMFileLocked() || !MayOverwriteDamaged(tree->GEDfilename))) {
            const QString name = Prompts.saveFileName();
            if (name.isEmpty()) answer = QMessageBox::Cancel;
            else target = name;
        }
        if (answer == QMessageBox::Yes && target != kUnnamed) {
            // The question writes UTF-8 whatever the file was.
            if (WriteTree(target, TCharacterSet::UTF8)) {
                tree->GEDfilename = target;
                // Bookmarks that could not be written keep the tree modified.
                if (SaveBookmarks(target)) ClearTreeModified();
                SetTitle();
                WarnWhenNotHeld();
            } else {
                answer = QMessageBox::Cancel;
            }
        }
    }
    SetTitle();
    return answer != QMessageBox::Cancel;
}

bool TMainForm::FileSaveExecute()
{
    TFamTree *tree = CurrentTree();
    if (!tree || tree->GEDfilename.isEmpty()) return false;
    WriteBackEditors();
    if (isUnnamed(tree) || !IsGEDCOMFileLocked()) return FileSaveAsExecute();
    QString path = tree->GEDfilename;
    if (!path.contains(QLatin1Char('/'))) path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + path;
    if (!MayOverwriteDamaged(path)) return FileSaveAsExecute();
    const TCharacterSet code = tree->GEDSource.code;
    const TCharacterSet encoding =
        code == TCharacterSet::ANSEL || code == TCharacterSet::ANSI ? code : TCharacterSet::UTF8;
    if (!WriteTree(path, encoding)) return false;
    if (SaveBookmarks(path)) ClearTreeModified();
    SetTitle();
    WarnWhenNotHeld();
    AddFileToMRU(tree->GEDfilename);
    EnableMenus(false);
    return true;
}

bool TMainForm::FileSaveAsExecute()
{
    TFamTree *tree = CurrentTree();
    if (!tree || tree->GEDfilename.isEmpty()) return false;
    WriteBackEditors();
    const std::optional<TFileChoice> choice =
        FileDialogs->Save(this, GEDCOMSaveFilter(), DialogStartFolder(DialogFolderTree), QStringLiteral("ged"));
    if (!choice) return false;
    RememberDialogFolder(DialogFolderTree, choice->fileName);
    const TCharacterSet encoding = choice->filterIndex == 2   ? TCharacterSet::ANSI
                                   : choice->filterIndex == 3 ? TCharacterSet::ANSEL
                                                              : TCharacterSet::UTF8;
    const bool ok = WriteTree(choice->fileName, encoding);
    if (ok) {
        tree->GEDfilename = choice->fileName;
        const bool marks = SaveBookmarks(choice->fileName);
        AddFileToMRU(choice->fileName);
        if (marks) ClearTreeModified();
        SetTitle();
        WarnWhenNotHeld();
    }
    EnableMenus(false);
    return ok;
}

// ------------------------------------------------------------------ merging

// Records belong to the tree they were made in, so a merge cannot read into a tree
// of its own and hand the records over. The file is read once into a scratch tree
// instead: only a file that reads completely, from its header to its trailer, is
// merged; any other leaves the open tree as it was and says why.
bool TMainForm::TryMergeFile(const QString &fileName)
{
    QString reason;
    TGEDCOMReadCheck check;
    check.RequireHeader = true;
    bool ok = false;
    {
        BusyCursor busy;
        TFamTree scratch;
        // Unknown elements are asked about in the real read, not here.
        const quint8 exceptions = std::exchange(ExceptionsToNotes, quint8(2));
        TBarProgress progress(ProgressBar);
        ProgressBar->setValue(0);
        try {
            ok = ReadGEDCOMFile(scratch, fileName, &progress, nullptr, false, nullptr, &reason, &check);
        } catch (const std::exception &e) {
            reason = QString::fromUtf8(e.what());
        }
        ExceptionsToNotes = exceptions;
        ProgressBar->hide();
    }
    QString text;
    if (ok && !check.TrailerFound)
        text = GetText(35406).arg(fileName).arg(check.Records);
    else if (!ok && check.NotGEDCOM)
        text = GetText(35405).arg(fileName);
    else if (!ok)
        text = GetText(35407).arg(fileName, reason.isEmpty() ? GetText(36601) + fileName : reason);
    if (text.isEmpty()) return true;
    Prompts.message(text, GetText(36602));
    return false;
}

void TMainForm::FileMergeExecute()
{
    TFamTree *tree = CurrentTree();
    if (!tree || tree->GEDfilename.isEmpty()) return;
    const std::optional<TFileChoice> choice =
        FileDialogs->Open(this, importFilter(PlugIns.get()), DialogStartFolder(DialogFolderTree));
    if (!choice) return;
    RememberDialogFolder(DialogFolderTree, choice->fileName);
    const QString fileName = choice->fileName;
    if (!TryMergeFile(fileName)) return;
    bool added = false;
    {
        BusyCursor busy;
        const bool wasTouched = tree->Touched();
        auto *source = new TSource(tree);
        source->title = QStringList{fileName};
        source->Abbr = QFileInfo(fileName).fileName();
        const int submitters = tree->SUBMitters.Count();
        // The header facts are the open file's; the merged file's header must not
        // replace them. Its company address is kept aside so that a header read
        // into the tree cannot free it.
        TGedSourceInfo header = tree->GEDSource;
        tree->GEDSource.Corpaddr = nullptr;
        const qint32 fileSize = tree->GEDfilesize;
        const double created = tree->FileCreationDate;
        const qsizetype before = tree->INDIviduals.size() + tree->FAMilies.size() + tree->SOURces.size() +
                                 tree->REPOsitories.size() + tree->Notes.size() + tree->Multimedias.size() +
                                 tree->TASKs.size() + tree->Locations.size() + tree->SUBMitters.size();
        QString reason;
        bool ok = false;
        {
            TBarProgress progress(ProgressBar);
            ProgressBar->setValue(0);
            try {
                ok = ReadGEDCOMFile(*tree, fileName, &progress, nullptr, false, source, &reason);
            } catch (const std::exception &e) {
                reason = QString::fromUtf8(e.what());
            }
        }
        if (!ok) {
            // The file changed since the trial read and failed this time.
            QString text = GetText(36601) + fileName;
            if (!reason.isEmpty()) text += QStringLiteral("\n") + reason;
            Prompts.message(text, GetText(36602));
        }
        for (int i = submitters; i < tree->SUBMitters.Count(); ++i) {
            TSubmitter *s = tree->SUBMitters.GetItem(i);
            if (!s) continue;
            if (!s->Name.isEmpty()) source->Author.append(s->Name);
            if (const TAddress *a = s->address)
                source->Author << a->postal << a->phones << a->fax << a->eMail << a->WebURL;
            source->Author.append(QString());
        }
        delete tree->GEDSource.Corpaddr;
        tree->GEDSource = header;
        tree->GEDfilesize = fileSize;
        tree->FileCreationDate = created;
        ProgressBar->hide();
        const qsizetype after = tree->INDIviduals.size() + tree->FAMilies.size() + tree->SOURces.size() +
                                tree->REPOsitories.size() + tree->Notes.size() + tree->Multimedias.size() +
                                tree->TASKs.size() + tree->Locations.size() + tree->SUBMitters.size();
        // A file that gave nothing leaves the tree as it was, without the new
        // source (counted in both) and without a modified mark.
        added = after > before;
        if (!added) {
            delete source;
            if (!wasTouched) ClearTreeModified();
        } else {
            // Only a file that gave records brings its bookmarks along.
            LoadBookmarks(fileName);
            tree->MarkModified();
        }
    }
    if (added) {
        // Persons the two files share by id are offered for merging at once.
        TMergeCouples couples;
        FindIdenticalUIDs(couples, tree);
        if (!couples.isEmpty())
            EditFindDuplicatesExecute();
        else
            Prompts.message(GetText(8521), QStringLiteral("Zolt!"));
    }
    EnableMenus(false);
}

// ------------------------------------------------------------------ dropping

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime || !mime->hasUrls()) return;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
}

void TMainForm::dropEvent(QDropEvent *event)
{
    QStringList files;
    if (const QMimeData *mime = event->mimeData())
        for (const QUrl &url : mime->urls())
            if (url.isLocalFile()) files.append(url.toLocalFile());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    // Handled after the drop ended, so that a long read does not keep the
    // source of the drag waiting.
    QMetaObject::invokeMethod(this, [this, files] { DropFiles(files); }, Qt::QueuedConnection);
}

void TMainForm::DropFiles(const QStringList &files)
{
    for (const QString &dropped : files) {
        const QFileInfo info(dropped);
        const QString file = info.absoluteFilePath();
        if (info.isDir() || !info.exists()) {
            Prompts.message(GetText(36601) + file, GetText(36602));
            continue;
        }
        if (file.endsWith(QStringLiteral(".GED"), Qt::CaseInsensitive) || importPluginFor(PlugIns.get(), file)) {
            if (!AskToSaveGEDCOM()) return;
            AnimationOff();
            if (LoadFile(file, -1, true)) {
                WarnWhenNotHeld();
                FileStatusExecute();
            }
            return;
        }
        TFamTree *tree = CurrentTree();
        if (!tree || tree->GEDfilename.isEmpty()) continue;
        // Without the medium editor every dropped medium is added as one of several.
        TMultimedia *m = AddFromFile(tree->Multimedias, file, tree);
        m->xref_id = QByteArrayLiteral("@ADDED@");
        tree->MarkModified();
        MediaChanged(m);
    }
}
