/*
 * Finds the media of the current tree whose files are missing and lets the user relocate or remove
 * them. A TCheckThread tests the paths; its result fills ListBox1, the list of media still missing
 * that the later steps work from and shorten. CheckDone then shows either the faults page, with
 * automatic search, manual choice and removal, or the page for nothing missing. The automatic
 * search runs in a TScanThread that matches file names while walking folders. Both threads work on
 * copied strings and report row numbers; the window turns these back into media through FSnapshot,
 * so FSnapshot must stay unchanged while a thread's results are still due.
 */
#include "records/MediaCheck.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/LanguageTexts.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/SetupConfirm.h"
#include "controls/ShellDialogs.h"
#include "controls/WizardButtons.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "platform/FolderWalk.h"
#include "platform/MountedVolumes.h"
#include "records/BusyAnimation.h"
#include "records/Media.h"
#include "records/QuorMediaFuncs.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QQueue>
#include <QRadioButton>
#include <QSet>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Holds the TMultimedia pointer of a ListBox1 entry as a void pointer; MediumOf reads it back with
// the same type.
constexpr int MediumRole = Qt::UserRole + 41;
// Holds the root folder of a DriveList entry, since the text shown is just the caption.
constexpr int VolumeRootRole = Qt::UserRole + 42;
// Progress reaches the window at most this often (ms).
constexpr int ProgressInterval = 50;

QString WithValue(int textId, const QString &value)
{
    QString text = GetText(textId);
    ReplaceFirst(text, QStringLiteral("%s"), value);
    return text;
}

// Gives nullptr for no item, so callers can pass currentItem() unchecked.
TMultimedia *MediumOf(const QListWidgetItem *item)
{
    return item ? static_cast<TMultimedia *>(item->data(MediumRole).value<void *>()) : nullptr;
}

// Looks for the address in the tree's list without reading through m, so it can be asked about a
// medium that was freed while a thread ran. It is false for nullptr and when no tree is open.
bool StillInTree(const TMultimedia *m)
{
    const TFamTree *tree = CurrentTree();
    return m && tree && tree->Multimedias.contains(const_cast<TMultimedia *>(m));
}

// Avoids a doubled slash at a root: "/" and "home" give "/home", not "//home". The folder walk
// compares these strings with the excluded roots, so their form matters.
QString JoinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

// ------------------------------------------------------------------ workers

TCheckThread::TCheckThread(QList<Item> items, QObject *parent) : QThread(parent), FItems(std::move(items)) {}

// Tests each item's path in turn and sends the indexes of the missing ones together at the end,
// with the summed size of the files that exist. The indexes equal the rows of FSnapshot because
// StartCheck fills both lists in one loop. A stopped run sends no Checked, so no partial list is
// taken for a result.
void TCheckThread::run()
{
    QList<int> missing;
    qint64 size = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < FItems.size(); ++i) {
        if (terminated) return;
        if (clock.elapsed() >= ProgressInterval) {
            emit Progress(i);
            clock.restart();
        }
        const Item &item = FItems[i];
        // A link has no local file: it counts neither as missing nor towards the size.
        if (item.link) continue;
        const QFileInfo info(item.path);
        // An empty path and a folder of that name both count as missing.
        if (item.path.isEmpty() || !info.isFile())
            missing.append(i);
        else
            size += info.size();
    }
    if (!terminated) emit Checked(missing, size);
}

// The names map leads from a NameKey to the rows of the media that want this file. run() erases
// from the thread's own copy, so what is left in it is what is still being looked for.
TScanThread::TScanThread(QHash<QString, QList<int>> names, QStringList start, QStringList excluded, QObject *parent)
    : QThread(parent), FNames(std::move(names)), FStart(std::move(start)), FExcluded(std::move(excluded))
{
}

// Reduces a stored path to its upper-case file name, whichever slash it was written with:
// "C:\Pics\Anna.jpg" and "pics/anna.JPG" both give "ANNA.JPG". Without a slash, lastIndexOf gives
// -1 and the whole name is kept; a path ending in a slash gives an empty key.
QString TScanThread::NameKey(const QString &storedName)
{
    QString name = storedName;
    name.replace(u'\\', u'/');
    return name.mid(name.lastIndexOf(u'/') + 1).toUpper();
}

// Walks the folders breadth first from the start folders until the queue is empty, all names are
// found or the thread is told to stop. The loop conditions cover empty input too: with no usable
// start folder it goes straight to Done.
void TScanThread::run()
{
    QQueue<QString> queue;
    for (const QString &s : FStart)
        if (!s.trimmed().isEmpty()) queue.enqueue(s.trimmed());
    const QSet<QString> excluded(FExcluded.begin(), FExcluded.end());
    // Folders are remembered by identity, not by path, so one reached twice, through a link or
    // through overlapping start folders, is read once and a loop of links ends.
    QSet<zolt::FolderId> seen;
    QList<zolt::FolderEntry> entries;
    int done = 0;
    QElapsedTimer clock;
    clock.start();
    emit Progress(0);
    while (!terminated && !queue.isEmpty() && !FNames.isEmpty()) {
        const QString folder = queue.dequeue();
        if (clock.elapsed() >= ProgressInterval) {
            emit Progress(done);
            clock.restart();
        }
        // Counts folders taken from the queue, including those that turn out unreadable or already
        // seen.
        ++done;
        zolt::FolderId id;
        // A folder that vanished or cannot be read yields nothing.
        if (!zolt::ReadFolder(folder, entries, id) || seen.contains(id)) continue;
        seen.insert(id);
        for (const zolt::FolderEntry &e : std::as_const(entries)) {
            if (terminated) break;
            if (e.file) {
                // Upper-cased in the same way as NameKey; the two must change together or nothing
                // matches.
                const auto it = FNames.find(e.name.toUpper());
                if (it == FNames.end()) continue;
                const QString path = JoinPath(folder, e.name);
                emit Found(path, it.value(), QFileInfo(path).size());
                // The first hit wins. Once "ANNA.JPG" is found in one folder, a file of that name
                // in a later folder is passed over, and when the last name is gone the walk ends
                // early.
                FNames.erase(it);
                if (FNames.isEmpty()) break;
            } else if (e.folder) {
                const QString child = JoinPath(folder, e.name);
                // Only subfolders are held against the excluded roots; a start folder enters the
                // queue without this test.
                if (!excluded.contains(child)) queue.enqueue(child);
            }
        }
    }
    emit Progress(done);
    // Sent after a stop as well; the flag tells the window whether the walk ran to its end.
    emit Done(terminated);
}

// ------------------------------------------------------------------ window

std::function<bool()> TMediaCheckForm::ConfirmRemove = [] { return ConfirmDeleteMedia(); };
// This and the hooks beside it are replaceable functions, and their callers check for an empty one
// before the call.
std::function<void()> TMediaCheckForm::RemoveDone = [] { ConfirmDone(); };
// An absolute start name is offered where it points; any other is placed in the folder last used
// for media. An empty result means the user chose nothing.
std::function<QString(QWidget *, const QString &)> TMediaCheckForm::ChooseFile =
    [](QWidget *parent, const QString &startName) {
        const QString file = QFileDialog::getOpenFileName(
            parent, QString(),
            QFileInfo(startName).isAbsolute() ? startName : QDir(DialogStartFolder(DialogFolderMedia)).filePath(startName),
            QString(), nullptr, QFileDialog::DontUseNativeDialog);
        RememberDialogFolder(DialogFolderMedia, file);
        return file;
    };
// A blank start opens the folder last used for media; cancelling returns an empty string.
std::function<QString(QWidget *, const QString &)> TMediaCheckForm::ChooseFolder =
    [](QWidget *parent, const QString &start) {
        const QString folder = QFileDialog::getExistingDirectory(
            parent, GetText(20271), start.trimmed().isEmpty() ? DialogStartFolder(DialogFolderMedia) : start,
            QFileDialog::DontUseNativeDialog);
        RememberDialogFolder(DialogFolderMedia, folder);
        return folder;
    };

TMediaCheckForm::TMediaCheckForm(QWidget *parent) : QDialog(parent ? parent : MainWindowWidget())
{
    setObjectName(QStringLiteral("MediaCheckForm"));
    setWindowTitle(GetText(20200));
    setProperty("Tag", 20200);
    setModal(true);
    setFont(DialogFont());
    BuildForm();
}

// The threads are children of this window, and destroying a QThread that still runs ends the
// program, so they are stopped before the base class deletes the children.
TMediaCheckForm::~TMediaCheckForm()
{
    StopWorkers();
}

// Builds the pages in the order scanning, faults, automatic, manual, all found. Step() and
// ShowStep() convert between page index and TStep by a plain cast, so this order has to match the
// enum.
void TMediaCheckForm::BuildForm()
{
    auto *v = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    v->addWidget(Pages, 1);
    const auto label = [](int id, QWidget *parent) {
        QLabel *l = NewPlainLabel(GetText(id), parent);
        l->setProperty("Tag", id);
        l->setWordWrap(true);
        return l;
    };
    const auto link = [](int id, QWidget *parent) {
        // The description under a link's title is the text numbered 1000 higher: 20240 has its
        // description at 21240.
        auto *b = new QCommandLinkButton(StripAmpersand(GetText(id)), GetText(id + 1000), parent);
        return b;
    };

    // scanning
    auto *scanning = new QWidget(Pages);
    auto *sv = new QVBoxLayout(scanning);
    sv->addWidget(label(20210, scanning));
    ProgressLabel = NewPlainLabel(scanning);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    sv->addWidget(ProgressLabel);
    ProgressBar = new QProgressBar(scanning);
    sv->addWidget(ProgressBar);
    Animation = new TBusyAnimation(scanning);
    sv->addWidget(Animation, 0, Qt::AlignHCenter);
    sv->addStretch(1);
    Pages->addWidget(scanning);

    // faults
    auto *faults = new QWidget(Pages);
    auto *fv = new QVBoxLayout(faults);
    ResultText = NewPlainLabel(faults);
    ResultText->setObjectName(QStringLiteral("ResultText"));
    ResultText->setWordWrap(true);
    {
        // A file name too long to wrap is cut at the window's edge instead of
        // widening the window; the hint holds the whole text.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A newly made policy lacks this flag, and without it the layout would not give wrapped
        // text the height for its further lines.
        policy.setHeightForWidth(true);
        ResultText->setSizePolicy(policy);
    }
    fv->addWidget(ResultText);
    AutoLink = link(20240, faults);
    ManualLink = link(20250, faults);
    RemoveLink = link(20260, faults);
    for (QCommandLinkButton *b : {AutoLink, ManualLink, RemoveLink}) fv->addWidget(b);
    fv->addStretch(1);
    Pages->addWidget(faults);
    connect(AutoLink, &QCommandLinkButton::clicked, this, &TMediaCheckForm::AutomaticClick);
    connect(ManualLink, &QCommandLinkButton::clicked, this, &TMediaCheckForm::ManualClick);
    connect(RemoveLink, &QCommandLinkButton::clicked, this, &TMediaCheckForm::RemoveClick);

    // automatic search
    auto *automatic = new QWidget(Pages);
    auto *av = new QVBoxLayout(automatic);
    ScanDrives = new QRadioButton(GetText(20270), automatic);
    ScanDrives->setProperty("Tag", 20270);
    ScanDrives->setChecked(true);
    DriveList = new QListWidget(automatic);
    DriveList->setObjectName(QStringLiteral("DriveList"));
    ScanFolder = new QRadioButton(GetText(20271), automatic);
    ScanFolder->setProperty("Tag", 20271);
    auto *folderRow = new QHBoxLayout;
    FolderEdit = new QLineEdit(automatic);
    FolderEdit->setObjectName(QStringLiteral("FolderEdit"));
    auto *browse = new QToolButton(automatic);
    browse->setText(QStringLiteral("..."));
    folderRow->addWidget(FolderEdit, 1);
    folderRow->addWidget(browse);
    StartButton = new QPushButton(GetText(20241), automatic);
    StartButton->setProperty("Tag", 20241);
    av->addWidget(ScanDrives);
    av->addWidget(DriveList, 1);
    av->addWidget(ScanFolder);
    av->addLayout(folderRow);
    av->addWidget(StartButton, 0, Qt::AlignRight);
    Pages->addWidget(automatic);
    // Ticking a drive selects the drive search. Filling the list by code would fire this as well,
    // which is why AutomaticClick blocks the list's signals.
    connect(DriveList, &QListWidget::itemChanged, this, [this] { ScanDrives->setChecked(true); });
    // textEdited reports typing but not setText, so the browse button has to select the folder
    // search itself.
    connect(FolderEdit, &QLineEdit::textEdited, this, [this] { ScanFolder->setChecked(true); });
    connect(browse, &QToolButton::clicked, this, [this] {
        ScanFolder->setChecked(true);
        const QString chosen = ChooseFolder ? ChooseFolder(this, FolderEdit->text()) : QString();
        if (!chosen.isEmpty()) FolderEdit->setText(chosen);
    });
    connect(StartButton, &QPushButton::clicked, this, &TMediaCheckForm::StartScanDrives);

    // manual search
    auto *manual = new QWidget(Pages);
    auto *mv = new QVBoxLayout(manual);
    mv->addWidget(label(20280, manual));
    ListBox1 = new QListWidget(manual);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    mv->addWidget(ListBox1, 1);
    mv->addWidget(label(20281, manual));
    OldLocation = NewPlainLabel(manual);
    OldLocation->setObjectName(QStringLiteral("OldLocation"));
    // Shortened to its width, so it must not ask for the width of the full name.
    OldLocation->setMinimumWidth(60);
    OldLocation->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    OldLocation->installEventFilter(this);
    mv->addWidget(OldLocation);
    auto *newRow = new QHBoxLayout;
    newRow->addWidget(label(20282, manual), 1);
    SelectButton = new QPushButton(GetText(20283), manual);
    SelectButton->setProperty("Tag", 20283);
    newRow->addWidget(SelectButton);
    mv->addLayout(newRow);
    Pages->addWidget(manual);
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TMediaCheckForm::ManualSelectionChanged);
    connect(SelectButton, &QPushButton::clicked, this, &TMediaCheckForm::SelectClick);

    // all found
    auto *found = new QWidget(Pages);
    auto *av2 = new QVBoxLayout(found);
    av2->addWidget(label(20220, found));
    av2->addWidget(label(20221, found));
    SizeText = NewPlainLabel(found);
    SizeText->setObjectName(QStringLiteral("SizeText"));
    av2->addWidget(SizeText);
    av2->addStretch(1);
    Pages->addWidget(found);

    auto *bottom = new QHBoxLayout;
    Wizard = new TWizardButtons(this);
    // Steps go forward through the command links, so of the wizard buttons only Back is used.
    Wizard->ForwardButton()->hide();
    Wizard->SetBackEnabled(false);
    connect(Wizard, &TWizardButtons::BackClick, this, &TMediaCheckForm::BackClick);
    bottom->addWidget(Wizard);
    bottom->addStretch(1);
    OKButton = new QPushButton(StripAmpersand(GetText(3000)), this);
    // CheckDone shows OK in place of Cancel once nothing is missing.
    OKButton->hide();
    CancelButton = new QPushButton(StripAmpersand(GetText(3001)), this);
    bottom->addWidget(OKButton);
    bottom->addWidget(CancelButton);
    v->addLayout(bottom);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TMediaCheckForm::reject);
    resize(480, 360);
}

TMediaCheckForm::TStep TMediaCheckForm::Step() const
{
    return TStep(Pages->currentIndex());
}

void TMediaCheckForm::ShowStep(TStep step)
{
    Pages->setCurrentIndex(int(step));
}

// The result follows the list's order, and RemoveClick and StartScanDrives take it as a copy
// before the list changes.
QList<TMultimedia *> TMediaCheckForm::MissingMedia() const
{
    QList<TMultimedia *> media;
    for (int i = 0; i < ListBox1->count(); ++i) media.append(MediumOf(ListBox1->item(i)));
    return media;
}

QListWidgetItem *TMediaCheckForm::ItemOf(TMultimedia *m) const
{
    for (int i = 0; i < ListBox1->count(); ++i)
        if (MediumOf(ListBox1->item(i)) == m) return ListBox1->item(i);
    return nullptr;
}

// Starts the check on the first showing only. StartCheck and SingleFile set FStarted themselves,
// so a window prepared by either before it is shown keeps that result.
void TMediaCheckForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FStarted) return;
    FStarted = true;
    TranslateForm(this);
    if (ListBox1->count() == 0) StartCheck();
}

// Starts a fresh check of the whole tree. A running worker is stopped first, because clearing the
// list and refilling FSnapshot would change what its row numbers mean.
void TMediaCheckForm::StartCheck()
{
    FStarted = true;
    StopWorkers();
    ListBox1->clear();
    ProgressBar->setValue(0);
    Size = 0;
    ShowStep(stScanning);
    FSnapshot.clear();
    QList<TCheckThread::Item> items;
    if (TFamTree *tree = CurrentTree())
        for (TMultimedia *m : std::as_const(tree->Multimedias)) {
            FSnapshot.append(m);
            // Path and kind are worked out here, so the thread never touches the tree or its
            // media.
            items.append({MediumFullFileName(*m), GetMediaKind(m->format) == mkLink});
        }
    // With a maximum of 0 Qt would show a busy bar, so an empty tree gets a maximum of 1.
    ProgressBar->setMaximum(qMax(1, int(items.size())));
    // An earlier automatic search may have hidden the bar.
    ProgressBar->show();
    ProgressLabel->clear();
    CancelButton->setFocus();
    Animation->Start();
    auto *thread = new TCheckThread(std::move(items), this);
    CheckThread = thread;
    connect(thread, &TCheckThread::Progress, this, [this](int done) { ProgressBar->setValue(done); });
    connect(thread, &TCheckThread::Checked, this, [this](const QList<int> &missing, qint64 size) {
        Size += size;
        for (int row : missing) {
            TMultimedia *m = FSnapshot.value(row);
            // The tree can change while the check runs; a medium that has left it is skipped
            // before anything is read from it.
            if (!StillInTree(m)) continue;
            auto *item = new QListWidgetItem(m->title.isEmpty() ? m->filename : m->title, ListBox1);
            item->setData(MediumRole, QVariant::fromValue<void *>(m));
            item->setToolTip(PlainToolTip(m->filename));
        }
        CheckDone();
    });
    connect(thread, &QThread::finished, this, [this, thread] {
        // A later check may already have put its own thread here, which must not be cleared.
        if (CheckThread == thread) CheckThread = nullptr;
        thread->deleteLater();
    });
    thread->start();
}

// Opens the window's result for one medium without checking the disk: the medium is taken as
// missing and the faults page appears. With nullptr the list stays empty, which leads to the
// all-found page.
void TMediaCheckForm::SingleFile(TMultimedia *medium)
{
    FStarted = true;
    StopWorkers();
    ListBox1->clear();
    Size = 0;
    if (medium) {
        auto *item = new QListWidgetItem(medium->title.isEmpty() ? medium->filename : medium->title, ListBox1);
        item->setData(MediumRole, QVariant::fromValue<void *>(medium));
    }
    CheckDone();
}

// Chooses the page from what is left in ListBox1. It is reached after the check, after a completed
// search and after the last manual choice, so the same rule decides each time.
void TMediaCheckForm::CheckDone()
{
    Animation->Stop();
    if (ScanThread) {
        ScanThread->terminated = true;
        ScanThread->wait();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        ScanThread = nullptr;
    }
    const int missing = ListBox1->count();
    if (missing > 0) {
        // One missing medium is named by its file; for more, the text gives their number.
        if (missing == 1)
            ResultText->setText(WithValue(20231, MediumOf(ListBox1->item(0))->filename));
        else
            ResultText->setText(WithValue(20230, QString::number(missing)));
        ResultText->setToolTip(PlainToolTip(ResultText->text()));
        ShowStep(stFaults);
        Wizard->SetBackEnabled(false);
        Wizard->show();
        CancelButton->show();
        OKButton->hide();
        AutoLink->setFocus();
    } else {
        // Size is the sum from the check plus the files relocated since.
        SizeText->setText(FileSizeText(Size));
        ShowStep(stAllFound);
        Wizard->hide();
        CancelButton->hide();
        OKButton->show();
        OKButton->setDefault(true);
        OKButton->setFocus();
    }
}

// Rebuilt each time the automatic page opens, so volumes mounted or removed in the meantime are
// reflected.
void TMediaCheckForm::BuildDriveList()
{
    DriveList->clear();
    QStyle *st = style();
    for (const zolt::MountedVolume &v : zolt::MountedVolumes::list()) {
        auto *item = new QListWidgetItem(v.caption, DriveList);
        item->setData(VolumeRootRole, v.root);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        QStyle::StandardPixmap icon = QStyle::SP_DriveHDIcon;
        switch (v.kind) {
        case zolt::MountedVolume::Removable:
            icon = QStyle::SP_DriveFDIcon;
            break;
        case zolt::MountedVolume::Optical:
            icon = QStyle::SP_DriveCDIcon;
            break;
        case zolt::MountedVolume::Network:
            icon = QStyle::SP_DriveNetIcon;
            break;
        case zolt::MountedVolume::Local:
            break;
        }
        item->setIcon(st->standardIcon(icon));
        // Only local disks are searched unless the user asks for more.
        item->setCheckState(v.kind == zolt::MountedVolume::Local ? Qt::Checked : Qt::Unchecked);
    }
}

void TMediaCheckForm::AutomaticClick()
{
    const QSignalBlocker block(DriveList);
    BuildDriveList();
    ShowStep(stAutomatic);
    Wizard->SetBackEnabled(true);
    StartButton->setDefault(true);
}

// Starts the folder walk for the media still missing. With no drive ticked or a blank folder the
// thread has nothing to walk and ends at once, and CheckDone returns to the faults page.
void TMediaCheckForm::StartScanDrives()
{
    QStringList start;
    if (ScanDrives->isChecked()) {
        for (int i = 0; i < DriveList->count(); ++i)
            if (DriveList->item(i)->checkState() == Qt::Checked)
                start.append(DriveList->item(i)->data(VolumeRootRole).toString());
    } else {
        start.append(QDir::fromNativeSeparators(FolderEdit->text().trimmed()));
    }
    // Taken anew from the list, because rows found or chosen earlier are gone and the thread's row
    // numbers must fit the present state.
    FSnapshot = MissingMedia();
    QHash<QString, QList<int>> names;
    // Media sharing a file name share one entry: "a/img1.jpg" in row 0 and "b/IMG1.JPG" in row 2
    // give "IMG1.JPG" with rows 0 and 2, and one found file serves both.
    for (int row = 0; row < FSnapshot.size(); ++row)
        names[TScanThread::NameKey(FSnapshot[row]->filename)].append(row);
    QStringList excluded = zolt::MountedVolumes::excludedRoots();
    // A start folder the user chose is walked even when it is a left-out mount.
    for (const QString &s : std::as_const(start)) excluded.removeAll(s);

    ShowStep(stScanning);
    ProgressBar->hide();
    Wizard->SetBackEnabled(false);
    ProgressLabel->setText(WithValue(30917, QString::number(FSnapshot.size())));
    Animation->Start();
    auto *thread = new TScanThread(std::move(names), start, excluded, this);
    ScanThread = thread;
    connect(thread, &TScanThread::Progress, this, [this](int done) {
        ProgressLabel->setText(done == 0 ? GetText(30914) : WithValue(30916, QString::number(done)));
    });
    connect(thread, &TScanThread::Found, this, [this](const QString &path, const QList<int> &rows, qint64 size) {
        // Rows are looked up in FSnapshot and not in ListBox1, whose rows move up as Relocate
        // deletes entries.
        for (int row : rows) Relocate(FSnapshot.value(row), path, size);
    });
    // Arrives after the Found signals sent before it, since queued signals from one thread to one
    // receiver keep their order. So the list is up to date when CheckDone counts it.
    connect(thread, &TScanThread::Done, this, [this, thread](bool terminated) {
        ProgressLabel->setText(GetText(30915));
        Animation->Stop();
        // Ignores the end of a search this window no longer tracks.
        if (ScanThread != thread) return;
        // Done is sent from inside run(), so the thread may still be finishing; it has to end
        // before it is deleted.
        thread->wait();
        ScanThread = nullptr;
        thread->deleteLater();
        // After a stop, the code that asked for it decides what happens next.
        if (!terminated) CheckDone();
    });
    thread->start();
}

// Points a medium to its new file, marks its tree modified and adds the size. Deleting the list
// item also takes it out of ListBox1, which is how a medium stops counting as missing; with no
// item the delete does nothing.
void TMediaCheckForm::Relocate(TMultimedia *m, const QString &path, qint64 size)
{
    if (!StillInTree(m)) return;
    m->filename = QDir::fromNativeSeparators(path);
    MarkTreeModified(m->Tree());
    Size += size;
    delete ItemOf(m);
}

void TMediaCheckForm::ManualClick()
{
    ShowStep(stManual);
    Wizard->SetBackEnabled(true);
    ListBox1->setCurrentRow(ListBox1->count() > 0 ? 0 : -1);
    // Called directly because setCurrentRow sends no signal when row 0 was already current.
    ManualSelectionChanged();
    SelectButton->setFocus();
}

void TMediaCheckForm::ManualSelectionChanged()
{
    TMultimedia *m = MediumOf(ListBox1->currentItem());
    SelectButton->setEnabled(m != nullptr);
    ShowOldLocation();
}

// Cuts the end of a name that is too wide and adds the marker, keeping at least one character.
// With letters 10 wide, a marker 40 wide, 10 letters and a width of 90: mid 5 fits (90), mid 7 and
// mid 6 do not, so 5 letters remain.
QString TMediaCheckForm::ShortenOldLocation(const QString &name, const QFontMetrics &fm, int width)
{
    if (fm.horizontalAdvance(name) <= width) return name;
    // The longest front that fits with the marker; halving keeps a name of
    // thousands of characters quick.
    const QString marker = QStringLiteral(" ...");
    qsizetype lo = 0, hi = name.size() - 1;
    while (lo < hi) {
        // Rounded up on purpose: with lo 5 and hi 6, rounding down would give 5 again and the loop
        // would never end.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(name.left(mid) + marker) <= width) lo = mid;
        else hi = mid - 1;
    }
    return name.left(qMax<qsizetype>(1, lo)) + marker;
}

void TMediaCheckForm::ShowOldLocation()
{
    TMultimedia *m = MediumOf(ListBox1->currentItem());
    if (!m) {
        OldLocation->clear();
        OldLocation->setToolTip(QString());
        return;
    }
    OldLocation->setText(ShortenOldLocation(m->filename, OldLocation->fontMetrics(), OldLocation->contentsRect().width()));
    OldLocation->setToolTip(PlainToolTip(m->filename));
}

bool TMediaCheckForm::eventFilter(QObject *watched, QEvent *event)
{
    // The label gets its real width only once its step is laid out.
    if (watched == OldLocation && event->type() == QEvent::Resize) ShowOldLocation();
    return QDialog::eventFilter(watched, event);
}

// Relocates the selected medium to a file the user picks, whose name may differ from the old one.
// The next missing medium is then selected, or CheckDone closes the search when none is left.
void TMediaCheckForm::SelectClick()
{
    TMultimedia *m = MediumOf(ListBox1->currentItem());
    if (!m || !ChooseFile) return;
    const QString chosen = ChooseFile(this, TScanThread::NameKey(m->filename).isEmpty()
                                                ? QString()
                                                : QDir::fromNativeSeparators(m->filename).section(u'/', -1));
    if (chosen.isEmpty()) return;
    Relocate(m, chosen, QFileInfo(chosen).size());
    if (ListBox1->count() > 0) {
        ListBox1->setCurrentRow(0);
        ManualSelectionChanged();
    } else {
        CheckDone();
    }
}

// Removes the media still listed from the tree, after a confirmation, and closes the window as
// accepted.
void TMediaCheckForm::RemoveClick()
{
    if (!ConfirmRemove || !ConfirmRemove()) return;
    hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFamTree *tree = CurrentTree();
    const QList<TMultimedia *> media = MissingMedia();
    // The entries hold bare pointers, so they go before the media are freed; the copy in media
    // drives the loop.
    ListBox1->clear();
    // Freeing a medium announces its end: its viewers and lists let go of it first.
    for (TMultimedia *m : media)
        if (tree && StillInTree(m)) tree->DropMedium(m);
    if (tree && !media.isEmpty()) tree->MarkModified();
    QApplication::restoreOverrideCursor();
    // Sent once after the whole loop, not per medium.
    if (MainWindow()) MainWindow()->MediaChanged(nullptr);
    if (RemoveDone) RemoveDone();
    accept();
}

void TMediaCheckForm::BackClick()
{
    // Only the two search pages lead back to the faults page; elsewhere the call has no effect.
    if (Step() == stAutomatic || Step() == stManual) {
        ShowStep(stFaults);
        Wizard->SetBackEnabled(false);
    }
}

// Asks each thread to stop and waits for it to end, so the window pauses until the current file or
// folder is done. It does nothing for a worker that is not running.
void TMediaCheckForm::StopWorkers()
{
    Animation->Stop();
    if (CheckThread) {
        CheckThread->terminated = true;
        CheckThread->wait();
        CheckThread = nullptr;
    }
    if (ScanThread) {
        ScanThread->terminated = true;
        ScanThread->wait();
        // Files found before the stop are relocated all the same.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        // Cleared after the queued signals are delivered: the Done handler frees the thread only
        // while ScanThread still points to it.
        ScanThread = nullptr;
    }
}

// Cancel, Escape and closing the window all come through here, so no worker outlives the dialog's
// use; media already relocated keep their new paths.
void TMediaCheckForm::reject()
{
    StopWorkers();
    QDialog::reject();
}
