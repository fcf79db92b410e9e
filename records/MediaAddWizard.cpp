/*
 * A modal wizard adds media to the current family tree in four ways: linking a medium already in
 * the tree, picking files, scanning pictures and storing a web address. One page is shown per
 * step, and the button handlers read the current page to decide what to do. Scanning runs in a
 * worker thread that hands pictures to the form through signals, so the tree and the widgets are
 * changed only in the form's own thread. The caller sets linkto before the dialog is shown and
 * afterwards reads the media added and the editor opened, if there is one. Pictures stored before
 * a scan fails or is cancelled stay in the tree and in that result.
 */
#include "records/MediaAddWizard.h"
#include "records/BusyAnimation.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/LanguageTexts.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/RegistryFuncs.h"
#include "controls/ShellDialogs.h"
#include "controls/WizardButtons.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesRecord.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "platform/IniFile.h"
#include "platform/Scanner.h"
#include "records/EditMultimedia.h"
#include "records/Media.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// Holds the medium's address as a void pointer in the list of existing media.
constexpr int MediumRole = Qt::UserRole + 43;
// Holds a file path in the favourites tree and a device name in the scanner list. In the
// favourites tree an empty value marks the placeholder child of an unopened folder.
constexpr int PathRole = Qt::UserRole + 44;
constexpr int FolderRole = Qt::UserRole + 45;
// A shortcut file is a few lines; anything larger is not one.
constexpr qint64 MaxShortcutBytes = 64 * 1024;
// Entries shown of one favourites folder.
constexpr int MaxFavoritesPerFolder = 2000;

// QVariant stores void* without TMultimedia having to be known to the meta type system. MediumOf
// casts back to the same type, so the two must change together.
void *Ptr(TMultimedia *m)
{
    return static_cast<void *>(m);
}

// Gives null for no item, and for an item that carries no medium, so callers can pass
// currentItem() unchecked.
TMultimedia *MediumOf(const QListWidgetItem *item)
{
    return item ? static_cast<TMultimedia *>(item->data(MediumRole).value<void *>()) : nullptr;
}

} // namespace

// ------------------------------------------------------------------ scan worker

TScanWorker::TScanWorker(QString device, bool batch, QObject *parent)
    : QThread(parent), FDevice(std::move(device)), FBatch(batch)
{
}

// Runs in the worker thread. The form lives in another thread, so both signals are queued and
// arrive in the order sent: every Picture is handled before Finished.
void TScanWorker::run()
{
    const zolt::ScanResult r = zolt::Scanner().Scan(
        FDevice, FBatch,
        [this](const QImage &image) {
            // Returning false after a picture asks the scanner to stop. The same flag is also
            // passed to Scan itself, so it can be seen between pictures too.
            emit Picture(image);
            return !cancel.load();
        },
        cancel);
    // The flag is read once more, so a cancel that came after the last picture still counts as
    // cancelled.
    emit Finished(r.pictures, r.cancelled || cancel.load(), r.error);
}

// ------------------------------------------------------------------ helpers

std::function<QString(QWidget *, const QString &)> TMediaAddWizardForm::ChooseFolder =
    [](QWidget *parent, const QString &start) {
        // A blank start falls back to the start folder of the media dialogs. Cancel gives an empty
        // string, which the browse button takes as "leave the field alone".
        const QString folder = QFileDialog::getExistingDirectory(
            parent, GetText(5711), start.trimmed().isEmpty() ? DialogStartFolder(DialogFolderMedia) : start,
            QFileDialog::DontUseNativeDialog);
        RememberDialogFolder(DialogFolderMedia, folder);
        return folder;
    };

// Held in a variable so the modal run can be replaced. AddMediumWithWizard ignores the number
// returned and reads the results from the form's fields.
std::function<int(TMediaAddWizardForm &)> ExecMediaAddWizard = [](TMediaAddWizardForm &form) { return form.exec(); };

// Turns a typed title into a single file name without extension. Separators and control characters
// become underscores, so the title cannot name another folder: "a/b" gives "a_b". A leading dot is
// replaced too, so ".x" gives "_x" and the file is not hidden. A blank title gives "Scan".
QString TMediaAddWizardForm::SafeFileTitle(const QString &title)
{
    QString safe = title.trimmed();
    for (QChar &c : safe)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c == QChar(0x7F)) c = u'_';
    if (safe.startsWith(u'.')) safe[0] = u'_';
    // Room for " (n).bmp" within the usual 255-byte name limit.
    while (safe.toUtf8().size() > 200) safe.chop(1);
    return safe.isEmpty() ? QStringLiteral("Scan") : safe;
}

// Finds the first free name, counting up from count. For the title "Scan", a single picture with
// count 1 tries "Scan.bmp", then "Scan (2).bmp"; in a batch the same count starts at "Scan
// (1).bmp". The exists function decides what is taken. The result is empty when 100000 names in a
// row are.
QString TMediaAddWizardForm::ScanFileName(const QString &folder, const QString &title, int count, bool single,
                                          const std::function<bool(const QString &)> &exists)
{
    const QString base = SafeFileTitle(title);
    for (int k = 0; k < 100000; ++k) {
        const int n = k + count;
        const QString name = n == 1 && single ? base : base + QStringLiteral(" (") + QString::number(n) + u')';
        const QString path = QDir(folder).filePath(name + QStringLiteral(".bmp"));
        if (!exists(path)) return path;
    }
    return {};
}

// Reads the URL entry of the InternetShortcut section. Anything that does not look like a small
// text file gives an empty string, as does an address of more than 8192 characters. The address
// itself is not checked here; IsWebAddress does that once it is in the edit field.
QString TMediaAddWizardForm::ReadShortcutUrl(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > MaxShortcutBytes) return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The read is bounded as well, because the file may have grown since its size was taken.
    const QByteArray bytes = f.read(MaxShortcutBytes);
    // A zero byte means binary data or a two-byte encoding, neither of which is parsed.
    if (bytes.contains('\0')) return {};
    zolt::IniFile ini;
    ini.setBytes(bytes);
    const QString url = ini.value(QStringLiteral("InternetShortcut"), QStringLiteral("URL")).trimmed();
    return url.size() > 8192 ? QString() : url;
}

// Needs a strictly valid URL with an http or https scheme and a host. A bare host name typed
// without a scheme is therefore refused, and so is a scheme with nothing behind it.
bool TMediaAddWizardForm::IsWebAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// ------------------------------------------------------------------ window

TMediaAddWizardForm::TMediaAddWizardForm(QWidget *parent) : QDialog(parent ? parent : MainWindowWidget())
{
    setObjectName(QStringLiteral("MediaAddWizardForm"));
    setWindowTitle(GetText(20001));
    setProperty("Tag", 20001);
    setModal(true);
    setFont(DialogFont());
    BuildForm();
}

// The worker is a child of this form and would be deleted with it, and Qt aborts the program when
// a running QThread is destroyed. So the scan is told to stop and waited for first, which can
// block until the scanner gives way.
TMediaAddWizardForm::~TMediaAddWizardForm()
{
    if (FWorker) {
        FWorker->cancel = true;
        FWorker->wait();
    }
}

// Builds the pages and the button row once. The order of the addWidget calls on Pages must match
// the values of TStep, because Step and ShowStep convert directly between page index and step.
void TMediaAddWizardForm::BuildForm()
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

    // start
    auto *start = new QWidget(Pages);
    auto *sv = new QVBoxLayout(start);
    // The description of a command link has the id of its caption plus 1000: 20010 is explained by
    // 21010.
    const auto link = [start, sv](int id, const char *name) {
        auto *b = new QCommandLinkButton(GetText(id), GetText(id + 1000), start);
        b->setObjectName(QLatin1String(name));
        sv->addWidget(b);
        return b;
    };
    LinkTree = link(20010, "LinkTree");
    LinkFile = link(20011, "LinkFile");
    LinkScanner = link(20012, "LinkScanner");
    LinkWeb = link(20013, "LinkWeb");
    ScanMessage = NewPlainLabel(start);
    ScanMessage->setObjectName(QStringLiteral("ScanMessage"));
    ScanMessage->setWordWrap(true);
    ScanMessage->hide();
    sv->addWidget(ScanMessage);
    sv->addStretch(1);
    Pages->addWidget(start);
    connect(LinkTree, &QCommandLinkButton::clicked, this, &TMediaAddWizardForm::TreeClick);
    connect(LinkFile, &QCommandLinkButton::clicked, this, &TMediaAddWizardForm::FileClick);
    connect(LinkScanner, &QCommandLinkButton::clicked, this, &TMediaAddWizardForm::ScannerClick);
    connect(LinkWeb, &QCommandLinkButton::clicked, this, &TMediaAddWizardForm::WebClick);

    // link only
    auto *linkOnly = new QWidget(Pages);
    auto *lv = new QVBoxLayout(linkOnly);
    lv->addWidget(label(20020, linkOnly));
    MediaTitles = new QListWidget(linkOnly);
    MediaTitles->setObjectName(QStringLiteral("MediaTitles"));
    lv->addWidget(MediaTitles, 1);
    lv->addWidget(label(20021, linkOnly));
    Pages->addWidget(linkOnly);
    connect(MediaTitles, &QListWidget::currentRowChanged, this, &TMediaAddWizardForm::UpdateDone);
    connect(MediaTitles, &QListWidget::itemDoubleClicked, this, &TMediaAddWizardForm::DoneClick);

    // source
    auto *source = new QWidget(Pages);
    auto *srcv = new QVBoxLayout(source);
    srcv->addWidget(label(20030, source));
    Sources = new QListWidget(source);
    Sources->setObjectName(QStringLiteral("Sources"));
    srcv->addWidget(Sources, 1);
    NoDevice = label(20031, source);
    srcv->addWidget(NoDevice);
    RefreshButton = new QPushButton(GetText(3024), source);
    RefreshButton->setProperty("Tag", 3024);
    srcv->addWidget(RefreshButton, 0, Qt::AlignLeft);
    Pages->addWidget(source);
    connect(RefreshButton, &QPushButton::clicked, this, &TMediaAddWizardForm::FillSources);
    connect(Sources, &QListWidget::itemDoubleClicked, this, &TMediaAddWizardForm::NextClick);

    // folder
    auto *folder = new QWidget(Pages);
    auto *fv = new QVBoxLayout(folder);
    fv->addWidget(label(20032, folder));
    ScanTitle = new QLineEdit(folder);
    ScanTitle->setObjectName(QStringLiteral("ScanTitle"));
    fv->addWidget(ScanTitle);
    fv->addWidget(label(20033, folder));
    auto *folderRow = new QHBoxLayout;
    ScanFolder = new QComboBox(folder);
    ScanFolder->setObjectName(QStringLiteral("ScanFolder"));
    ScanFolder->setEditable(true);
    auto *browse = new QToolButton(folder);
    browse->setText(QStringLiteral("..."));
    folderRow->addWidget(ScanFolder, 1);
    folderRow->addWidget(browse);
    fv->addLayout(folderRow);
    FeederBox = new QCheckBox(GetText(30919), folder);
    FeederBox->setProperty("Tag", 30919);
    fv->addWidget(FeederBox);
    ScanAnimation = new TBusyAnimation(folder);
    fv->addWidget(ScanAnimation, 0, Qt::AlignHCenter);
    fv->addStretch(1);
    Pages->addWidget(folder);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString chosen = ChooseFolder ? ChooseFolder(this, ScanFolder->currentText()) : QString();
        if (!chosen.isEmpty()) ScanFolder->setEditText(chosen);
    });

    // web link
    auto *web = new QWidget(Pages);
    auto *wv = new QVBoxLayout(web);
    wv->addWidget(label(20040, web));
    Favorites = new QTreeWidget(web);
    Favorites->setObjectName(QStringLiteral("Favorites"));
    Favorites->setHeaderHidden(true);
    wv->addWidget(Favorites, 1);
    wv->addWidget(label(20041, web));
    WebTitle = new QLineEdit(web);
    WebTitle->setObjectName(QStringLiteral("WebTitle"));
    wv->addWidget(WebTitle);
    wv->addWidget(label(20042, web));
    WebUrl = new QLineEdit(web);
    WebUrl->setObjectName(QStringLiteral("WebUrl"));
    wv->addWidget(WebUrl);
    Pages->addWidget(web);
    // Folders are filled on first opening. A single child with an empty path is the placeholder;
    // it is deleted and the real entries are read. Real entries have a path, so a folder holding
    // just one file is not read again when it is reopened.
    connect(Favorites, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (item->childCount() == 1 && item->child(0)->data(0, PathRole).toString().isEmpty()) {
            delete item->child(0);
            FillFavorites(item, item->data(0, PathRole).toString());
        }
    });
    connect(Favorites, &QTreeWidget::currentItemChanged, this, &TMediaAddWizardForm::FavoriteSelected);
    connect(WebTitle, &QLineEdit::textChanged, this, &TMediaAddWizardForm::UpdateDone);
    connect(WebUrl, &QLineEdit::textChanged, this, &TMediaAddWizardForm::UpdateDone);

    auto *bottom = new QHBoxLayout;
    Wizard = new TWizardButtons(this);
    // The form moves forward with its own buttons: NextButton on the source page and Next2Button
    // on the folder page. They share a caption but do different work, and ShowStep shows at most
    // one of them.
    Wizard->ForwardButton()->hide();
    connect(Wizard, &TWizardButtons::BackClick, this, &TMediaAddWizardForm::BackClick);
    bottom->addWidget(Wizard);
    bottom->addStretch(1);
    DoneButton = new QPushButton(GetText(3025), this);
    DoneButton->setObjectName(QStringLiteral("DoneButton"));
    NextButton = new QPushButton(GetText(30913), this);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    NextButton->setProperty("Tag", 30913);
    Next2Button = new QPushButton(GetText(30913), this);
    Next2Button->setObjectName(QStringLiteral("Next2Button"));
    Next2Button->setProperty("Tag", 30913);
    CancelButton = new QPushButton(StripAmpersand(GetText(3001)), this);
    for (QPushButton *b : {DoneButton, NextButton, Next2Button, CancelButton}) bottom->addWidget(b);
    v->addLayout(bottom);
    connect(DoneButton, &QPushButton::clicked, this, &TMediaAddWizardForm::DoneClick);
    connect(NextButton, &QPushButton::clicked, this, &TMediaAddWizardForm::NextClick);
    connect(Next2Button, &QPushButton::clicked, this, &TMediaAddWizardForm::Next2Click);
    connect(CancelButton, &QPushButton::clicked, this, &TMediaAddWizardForm::reject);
    resize(520, 420);
}

// Preparation waits for the first showing because it depends on linkto, which the caller sets
// after construction. Showing the form again does not reset it.
void TMediaAddWizardForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FPrepared) Prepare();
}

void TMediaAddWizardForm::Prepare()
{
    FPrepared = true;
    FavoritesFolder = ReadSettingString(QString(), QStringLiteral("FavoritesFolder"), QString());
    TranslateForm(this);
    ShowStep(stStart);
    bool hasMedia = false;
    // The same test as in TreeClick, so the link is enabled only when that list would have an
    // entry. Without a record to attach to, linking an existing medium would do nothing, hence the
    // check of linkto.
    if (TFamTree *tree = CurrentTree())
        hasMedia = std::any_of(tree->Multimedias.begin(), tree->Multimedias.end(),
                               [](const TMultimedia *m) { return m->xref_id != "@TEMPORARY@" && m->usage >= 0; });
    LinkTree->setEnabled(hasMedia && linkto);
    CancelButton->setFocus();
}

TMediaAddWizardForm::TStep TMediaAddWizardForm::Step() const
{
    return TStep(Pages->currentIndex());
}

// Each step change goes through here, so button visibility and the Back button follow from the
// step alone. UpdateDone comes last because it looks at the page now current.
void TMediaAddWizardForm::ShowStep(TStep step)
{
    Pages->setCurrentIndex(int(step));
    DoneButton->setVisible(step == stLinkOnly || step == stWebLink);
    NextButton->setVisible(step == stSource);
    Next2Button->setVisible(step == stFolder);
    Wizard->SetBackEnabled(step != stStart);
    UpdateDone();
}

// Enables Done for the two pages that have it: a row must be selected, or both a title and a web
// address given. On other pages the button is hidden and its state is left as it was.
void TMediaAddWizardForm::UpdateDone()
{
    if (Step() == stLinkOnly)
        DoneButton->setEnabled(MediaTitles->currentRow() >= 0);
    else if (Step() == stWebLink)
        DoneButton->setEnabled(!WebTitle->text().trimmed().isEmpty() && IsWebAddress(WebUrl->text()));
}

// Common ending for a medium linked from the tree, a web link and a scanned picture: record it for
// the caller, mark its tree modified and tell the main window. Attaching it to linkto is done
// beforehand by the caller.
void TMediaAddWizardForm::AddedMedium(TMultimedia *m)
{
    Added.append(m);
    if (TFamTree *tree = m->Tree()) tree->MarkModified();
    if (MainWindow()) MainWindow()->MediaChanged(m);
}

// Lists the media afresh at each click. The items hold plain pointers into the tree, so they are
// good only as long as those media exist.
void TMediaAddWizardForm::TreeClick()
{
    MediaTitles->clear();
    if (TFamTree *tree = CurrentTree())
        for (TMultimedia *m : std::as_const(tree->Multimedias)) {
            if (m->xref_id == "@TEMPORARY@" || m->usage < 0) continue;
            auto *item = new QListWidgetItem(m->title.isEmpty() ? GetText(8110) : m->title, MediaTitles);
            item->setData(MediumRole, QVariant::fromValue(Ptr(m)));
        }
    // Sorting comes before selecting, so the first title in the alphabet is preselected and Done
    // is usable at once.
    MediaTitles->sortItems();
    if (MediaTitles->count() > 0) MediaTitles->setCurrentRow(0);
    ShowStep(stLinkOnly);
}

// Hands the work to AddMediaFromFiles and then closes the wizard, even when no file was picked.
// The wizard is hidden meanwhile, so its parent serves as the parent of the file dialog.
void TMediaAddWizardForm::FileClick()
{
    TFamTree *tree = CurrentTree();
    if (!tree) return;
    hide();
    const QList<TMultimedia *> files = AddMediaFromFiles(*tree, linkto, parentWidget(), [](TMultimedia *m) {
        if (MainWindow()) MainWindow()->MediaChanged(m);
    });
    // AddedMedium is not used here: AddMediaFromFiles announces the media itself through the
    // callback, once for a whole selection, and a call for each would repeat that.
    Added += files;
    // An editor opens for exactly one new file; with several, newform stays as it was.
    if (files.size() == 1) newform = TEditMultimediaForm::CreateEx(MainWindowWidget(), files.first());
    accept();
}

// Starts with empty fields each time. Without a usable favourites folder the tree stays empty and
// the address can still be typed.
void TMediaAddWizardForm::WebClick()
{
    Favorites->clear();
    if (!FavoritesFolder.isEmpty() && QFileInfo(FavoritesFolder).isDir())
        FillFavorites(nullptr, FavoritesFolder);
    WebTitle->clear();
    WebUrl->clear();
    ShowStep(stWebLink);
}

// Adds the entries of one folder, below parent or at the top level when parent is null. Subfolders
// are not read here but get a placeholder, so a deep folder tree costs nothing until it is opened.
void TMediaAddWizardForm::FillFavorites(QTreeWidgetItem *parent, const QString &folder)
{
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name);
    int shown = 0;
    for (const QFileInfo &e : entries) {
        // Skipped folder links count towards the limit too, which bounds the work and not just the
        // rows.
        if (++shown > MaxFavoritesPerFolder) break;
        // A link to a folder could lead back up: folders are entered only as themselves.
        if (e.isDir() && e.isSymLink()) continue;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Favorites);
        item->setData(0, PathRole, e.filePath());
        if (e.isDir()) {
            item->setText(0, e.fileName());
            item->setData(0, FolderRole, true);
            item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
            new QTreeWidgetItem(item); // filled when first expanded
        } else {
            item->setText(0, e.completeBaseName());
            item->setIcon(0, style()->standardIcon(QStyle::SP_FileLinkIcon));
        }
    }
}

// Copies a favourite into the edit fields. Folders and placeholders leave them untouched. A file
// that yields no address empties the address field, and the textChanged signal then disables Done.
void TMediaAddWizardForm::FavoriteSelected()
{
    QTreeWidgetItem *item = Favorites->currentItem();
    if (!item || item->data(0, FolderRole).toBool() || item->data(0, PathRole).toString().isEmpty()) return;
    WebTitle->setText(item->text(0));
    WebUrl->setText(ReadShortcutUrl(item->data(0, PathRole).toString()));
}

// Also reached by double-clicking a medium, so the list branch checks the selection itself rather
// than relying on the button.
void TMediaAddWizardForm::DoneClick()
{
    if (Step() == stLinkOnly) {
        TMultimedia *m = MediumOf(MediaTitles->currentItem());
        if (!linkto || !m) return;
        linkto->AddMedium(m);
        AddedMedium(m);
        accept();
        return;
    }
    // The button's state stands for the checks made in UpdateDone, which runs at every change of
    // the two fields.
    if (Step() != stWebLink || !DoneButton->isEnabled()) return;
    TFamTree *tree = CurrentTree();
    if (!tree) return;
    auto *m = new TMultimedia(QByteArrayLiteral("@TEMP@"), tree);
    m->title = WebTitle->text().trimmed();
    m->filename = WebUrl->text().trimmed();
    m->format = QStringLiteral("URL");
    // A web link needs no record: without linkto the medium is created in the tree but not
    // attached to anything.
    if (linkto) linkto->AddMedium(m);
    accept();
    AddedMedium(m);
}

// ------------------------------------------------------------------ scanning

void TMediaAddWizardForm::ScannerClick()
{
    ScanMessage->hide();
    FillSources();
    ShowStep(stSource);
}

// Asks for the devices while the form waits, under a wait cursor. A failure is only logged; the
// user sees the same "no device" page as for an empty list, and can refresh.
void TMediaAddWizardForm::FillSources()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const QList<zolt::ScanDevice> devices = zolt::Scanner().Devices(&error);
    QApplication::restoreOverrideCursor();
    Sources->clear();
    for (const zolt::ScanDevice &d : devices) {
        QString second = d.vendor.trimmed();
        if (second == u"Standard") second.clear();
        auto *item = new QListWidgetItem(Sources);
        // Two lines for each device: the model, or the name if there is none, then vendor and
        // name. Vendor "V", model "M" and name "d0" give "M" over "V d0"; the vendor "Standard" is
        // left out, giving "M" over "d0".
        item->setText((d.model.isEmpty() ? d.name : d.model) + u'\n' + (second + u' ' + d.name).trimmed());
        item->setData(PathRole, d.name);
    }
    if (!error.isEmpty()) qWarning("scanner list failed: %s", qPrintable(error));
    const bool any = Sources->count() > 0;
    Sources->setVisible(any);
    NoDevice->setVisible(!any);
    if (any) Sources->setCurrentRow(0);
    NextButton->setEnabled(any);
}

// Prepares the folder page from the selected source, whether by button or double click.
void TMediaAddWizardForm::NextClick()
{
    if (!Sources->currentItem()) return;
    ScanFolder->clear();
    ScanFolder->addItems(MRUmediaFolders);
    // A new account often has no documents folder yet: the tree's folder serves
    // then; without one the documents folder is made when the scan starts.
    QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(start).isDir())
        if (const TFamTree *tree = CurrentTree(); tree && QDir::isAbsolutePath(tree->GEDfilename))
            if (const QString folder = QFileInfo(tree->GEDfilename).absolutePath(); QFileInfo(folder).isDir())
                start = folder;
    // Set after the recent folders are added, because filling an empty combo box selects its first
    // entry and would replace the text.
    ScanFolder->setEditText(start);
    ScanTitle->setText(QStringLiteral("Scan"));
    const QString device = Sources->currentItem()->data(PathRole).toString();
    FeederBox->setChecked(false);
    FHasFeeder = zolt::Scanner().HasFeeder(device);
    FeederBox->setVisible(FHasFeeder);
    ShowStep(stFolder);
    // Next2Click disables this button and BackToStart does not enable it again, so a second scan
    // depends on this line.
    Next2Button->setEnabled(true);
}

// Checks the folder, locks the page and starts the worker. The existence of FWorker means "a scan
// is running" for the whole form: a second start and Back are ignored, and reject only asks for a
// stop.
void TMediaAddWizardForm::Next2Click()
{
    if (FWorker || !Sources->currentItem()) return;
    const QString folder = ScanFolder->currentText().trimmed();
    QString refusal;
    // An empty name is refused, then a path that exists but is no folder. A missing folder is
    // created, and refused only when that fails.
    if (folder.isEmpty()) refusal = GetText(36799).arg(folder);
    else if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir()) refusal = GetText(36799).arg(folder);
    else if (!QFileInfo(folder).exists() && !QDir().mkpath(folder)) refusal = GetText(36798).arg(folder);
    if (!refusal.isEmpty()) {
        ScanMessage->setText(GetText(30918) + u' ' + refusal);
        BackToStart();
        return;
    }
    Wizard->SetBackEnabled(false);
    ScanTitle->setEnabled(false);
    ScanFolder->setEnabled(false);
    Next2Button->setEnabled(false);
    FeederBox->setEnabled(false);
    twaincount = 0;
    // Kept apart from the edit field, which PictureAcquired overwrites with each saved name.
    // Numbering from the field would turn "Scan (1)" into "Scan (1) (2)".
    twaintitle = ScanTitle->text();
    twainfolder = folder;
    // A batch needs both a feeder and the tick, since the box is merely hidden for devices without
    // one.
    FSingle = !(FHasFeeder && FeederBox->isChecked());
    LastTwainMedium = nullptr;
    // Moves the folder to the front without a duplicate. Ten entries and a new folder make eleven,
    // and the oldest is dropped.
    MRUmediaFolders.removeAll(folder);
    MRUmediaFolders.prepend(folder);
    while (MRUmediaFolders.size() > 10) MRUmediaFolders.removeLast();
    auto *worker = new TScanWorker(Sources->currentItem()->data(PathRole).toString(), !FSingle, this);
    FWorker = worker;
    // Connected before start(), so not even a quick failure can go unheard. The cursor and the
    // animation set below are undone in ScanFinished.
    connect(worker, &TScanWorker::Picture, this, &TMediaAddWizardForm::PictureAcquired);
    connect(worker, &TScanWorker::Finished, this, &TMediaAddWizardForm::ScanFinished);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ScanAnimation->Start();
    worker->start();
}

// Saves one picture and makes a medium of it. Null images are not counted. In a batch the second
// picture starts at "Scan (2).bmp"; if that is taken it becomes "Scan (3).bmp", and the third
// picture then finds 3 in use and gets 4.
void TMediaAddWizardForm::PictureAcquired(const QImage &image)
{
    TFamTree *tree = CurrentTree();
    if (!tree || image.isNull()) return;
    ++twaincount;
    // Created exclusively: a file that appears meanwhile is never overwritten.
    QString path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = ScanFileName(twainfolder, twaintitle, twaincount, FSingle,
                            [](const QString &p) { return QFileInfo::exists(p); });
        if (path.isEmpty()) return;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Another program took the name between the check and the opening. The next round sees
            // that file and moves on to a higher number; any other failure ends the attempt.
            if (QFileInfo::exists(path)) continue;
            qWarning("scan not saved: %s: %s", qPrintable(path), qPrintable(file.errorString()));
            ScanMessage->setText(GetText(30918) + u' ' + path + QStringLiteral(": ") + file.errorString());
            return;
        }
        if (!image.save(&file, "BMP")) {
            // Read before remove(), which can reset the file's error. The half-written file is
            // deleted so that it does not take up the name.
            const QString why = file.errorString();
            file.remove();
            ScanMessage->setText(GetText(30918) + u' ' + path + QStringLiteral(": ") + why);
            return;
        }
        break;
    }
    const QString name = QFileInfo(path).completeBaseName();
    ScanTitle->setText(name);
    auto *m = new TMultimedia(QByteArrayLiteral("@TEMP@"), tree);
    m->title = name;
    m->filename = path;
    m->format = QStringLiteral("BMP");
    if (linkto) linkto->AddMedium(m);
    AddedMedium(m);
    LastTwainMedium = m;
}

// Ends every scan, whether it succeeded, failed or was cancelled. The cursor, animation and worker
// are cleared up first, because the returns below leave early and the form counts as busy while
// FWorker is set.
void TMediaAddWizardForm::ScanFinished(int pictures, bool cancelled, const QString &error)
{
    QApplication::restoreOverrideCursor();
    ScanAnimation->Stop();
    if (FWorker) {
        // The signal is sent from inside run(), so the thread may still be finishing. Waiting
        // makes sure that it has ended before it is deleted.
        FWorker->wait();
        FWorker->deleteLater();
        FWorker = nullptr;
    }
    if (!error.isEmpty()) {
        ScanMessage->setText(GetText(30918) + u' ' + error);
        BackToStart();
        return;
    }
    if (cancelled || pictures == 0) {
        BackToStart();
        return;
    }
    // The editor opens for a single picture only. The pointer is looked up in the tree before use,
    // since the medium could have been removed in the meantime.
    if (twaincount == 1 && LastTwainMedium && CurrentTree() &&
        CurrentTree()->Multimedias.contains(LastTwainMedium))
        newform = TEditMultimediaForm::CreateEx(MainWindowWidget(), LastTwainMedium);
    accept();
}

// Unlocks the fields that Next2Click locked and shows the stored message, if there is one, on the
// start page. ShowStep sets the buttons.
void TMediaAddWizardForm::BackToStart()
{
    ScanTitle->setEnabled(true);
    ScanFolder->setEnabled(true);
    FeederBox->setEnabled(true);
    ScanMessage->setVisible(!ScanMessage->text().isEmpty());
    ShowStep(stStart);
    raise();
}

// The folder page goes back to the source list; the other pages go back to the start.
void TMediaAddWizardForm::BackClick()
{
    if (FWorker) return;
    if (Step() == stFolder)
        ShowStep(stSource);
    else if (Step() != stStart)
        ShowStep(stStart);
}

// Reached by Cancel, Escape and closing the window. During a scan it only sets the flag and the
// dialog stays open; ScanFinished later brings back the start page, where a second Cancel closes
// it.
void TMediaAddWizardForm::reject()
{
    if (FWorker) {
        // A running scan is cancelled; the wizard returns to its start.
        FWorker->cancel = true;
        return;
    }
    QDialog::reject();
}

// Runs the wizard and returns the editor it opened, or null when there is none. The list in added
// is replaced even after Cancel, so it also names pictures kept from a stopped scan.
TEditMultimediaForm *AddMediumWithWizard(TRecordWithMMandNotes *record, QWidget *parent, QList<TMultimedia *> *added)
{
    TMediaAddWizardForm wizard(parent);
    wizard.linkto = record;
    ExecMediaAddWizard(wizard);
    if (added) *added = wizard.Added;
    TEditMultimediaForm *viewer = wizard.newform;
    // Done after the modal run has ended. The editor was created on the main window's widget, not
    // on the wizard, so it outlives this function's local form.
    if (viewer) viewer->BringToFront();
    return viewer;
}
