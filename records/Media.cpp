/*
 * Picks media files for the tree, fills the icons of media lists and opens media. OpenMedium is
 * the main path: a link goes to the link opener after a question, an open viewer is raised, an
 * existing file gets a viewer and a missing one goes to CheckMissingMedium. OpenWithDesktop is a
 * separate path that hands a file on when DesktopOpenRefusal names no objection. The file dialog,
 * the desktop opener and the link opener sit in slots that are filled on first use and can be
 * swapped, so the code here reaches them through accessors.
 */
#include "records/Media.h"

#include "controls/LanguageTexts.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/ShellDialogs.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesRecord.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "records/EditMultimedia.h"
#include "records/MediaCheck.h"
#include "records/QuorMediaFuncs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>

#include <memory>

namespace
{

constexpr int ThumbSize = 48;
constexpr int KindIconSize = 32;

// A file dialog with a small preview of the picture under the cursor.
class TQtPictureOpenDialog : public IPictureOpenDialog
{
public:
    QStringList Execute(QWidget *parent, const QString &barFilter) override
    {
        QFileDialog dialog(parent, QString(), DialogStartFolder(DialogFolderMedia));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(QString());
        dialog.setNameFilters(QtFileFilter(barFilter).split(QStringLiteral(";;")));
        // The preview needs Qt's own dialog: a native one has no layout to put a label into.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto *preview = NewPlainLabel(&dialog);
        preview->setFixedSize(160, 160);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameShape(QFrame::StyledPanel);
        // Adds a column at the right edge, from the second row down. Should the layout be no grid,
        // the dialog still works without a visible preview.
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
        QObject::connect(
            &dialog, &QFileDialog::currentChanged, preview, [preview](const QString &path) {
                QImage thumb;
                if (QFileInfo(path).isFile()) {
                    // A temporary medium without a tree, made because MakeMediumThumbnail takes a
                    // medium; it ends with this block. The kind is derived from the extension, and
                    // files of other kinds leave the preview empty.
                    TMultimedia probe(QByteArray(), nullptr);
                    probe.filename = path;
                    probe.format = QFileInfo(path).suffix().toUpper();
                    if (GetMediaKind(probe.format) == mkPicture)
                        thumb = MakeMediumThumbnail(probe, 160, 160);
                }
                preview->setPixmap(thumb.isNull() ? QPixmap() : QPixmap::fromImage(thumb));
            });
        // A cancelled dialog gives an empty list and leaves the remembered folder as it was.
        if (dialog.exec() != QDialog::Accepted) return {};
        QStringList files;
        for (const QString &f : dialog.selectedFiles())
            if (QFileInfo(f).isFile()) files.append(f);
        if (!files.isEmpty()) RememberDialogFolder(DialogFolderMedia, files.first());
        return files;
    }
};

class TQtLinkOpener : public ILinkOpener
{
public:
    bool Confirm(QWidget *parent, const QString &address) override
    {
        QString text = GetText(30902);
        text.replace(QStringLiteral("%s"), address);
        return PlainMessageBox(parent, QMessageBox::Question, QStringLiteral("Zolt!"), text,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    bool OpenUrl(const QUrl &url) override { return LaunchWithDesktopOrTell(url, QApplication::activeWindow()); }
    void Inform(QWidget *parent, const QString &text) override
    {
        // Plain text, because the message can contain file names and addresses from the data,
        // which must not be read as markup.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Zolt!"), text, QMessageBox::Ok,
                        parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
};

// Returns the pointer by reference so that the Replace function can swap it in place. The static
// inside is created on the first call, which avoids any dependence on the start-up order of other
// files.
std::unique_ptr<IPictureOpenDialog> &PictureDialogSlot()
{
    static std::unique_ptr<IPictureOpenDialog> dialog = std::make_unique<TQtPictureOpenDialog>();
    return dialog;
}

std::unique_ptr<IDesktopOpener> &DesktopOpenerSlot()
{
    static std::unique_ptr<IDesktopOpener> opener = std::make_unique<TQtDesktopOpener>();
    return opener;
}

std::unique_ptr<ILinkOpener> &LinkOpenerSlot()
{
    static std::unique_ptr<ILinkOpener> opener = std::make_unique<TQtLinkOpener>();
    return opener;
}

QIcon KindIconFile(const char *name)
{
    QIcon icon;
    for (int size : {16, 32}) {
        const QString path = QStringLiteral(":/icons/%1/%2.png").arg(size).arg(QLatin1String(name));
        // Sizes that are not in the resources are left out; with neither present the icon is null.
        if (QFileInfo::exists(path)) icon.addFile(path, QSize(size, size));
    }
    return icon;
}

TMultimedia *ItemMedium(const QListWidgetItem *item)
{
    // The item holds a plain pointer and does not own the medium, which must outlive it. An item
    // without data gives null.
    return static_cast<TMultimedia *>(item->data(MediaItemRole).value<void *>());
}

// Puts name in place of the first "%s". A text without one gets the name appended after a space,
// so the message names the file in any case.
QString WithName(int textId, const QString &name)
{
    QString text = GetText(textId);
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, name);
    else
        text += u' ' + name;
    return text;
}

} // namespace

static void InitIconResources()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, which is why this function stands
    // outside the unnamed one.
    Q_INIT_RESOURCE(icons);
}

const QList<QIcon> &MediaKindIcons()
{
    // Picture, sound, other, video, link.
    static const QList<QIcon> icons = [] {
        // Has to run before KindIconFile, which looks for the files in these resources. The order
        // of the list is the numbering of GetMediaKind, which serves as the index.
        InitIconResources();
        return QList<QIcon>{KindIconFile("image-x-generic"), KindIconFile("media-playback-start"),
                            KindIconFile("text-x-generic"), KindIconFile("view-fullscreen"),
                            KindIconFile("internet-web-browser")};
    }();
    return icons;
}

void BuildMediaImages(QListWidget *list, const QList<QIcon> &kindIcons)
{
    if (!list) return;
    list->setIconSize(QSize(ThumbSize, ThumbSize));
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        TMultimedia *medium = ItemMedium(item);
        if (!medium) {
            // Clears an icon left from an earlier run, as lists are filled again in place.
            item->setIcon(QIcon());
            continue;
        }
        QImage image = MakeMediumThumbnail(*medium, ThumbSize, ThumbSize);
        if (image.isNull()) {
            // Without a thumbnail the kind's icon is painted on a white square. A new QImage has
            // undefined pixels, so it is filled first; the icon starts at (48 - 32) / 2 = 8 and
            // leaves an equal margin all round.
            image = QImage(ThumbSize, ThumbSize, QImage::Format_RGB32);
            image.fill(Qt::white);
            const int kind = GetMediaKind(medium->format);
            if (kind >= 0 && kind < kindIcons.size()) {
                QPainter painter(&image);
                const int at = (ThumbSize - KindIconSize) / 2;
                kindIcons.at(kind).paint(&painter, QRect(at, at, KindIconSize, KindIconSize));
            }
        }
        item->setIcon(QIcon(QPixmap::fromImage(image)));
    }
}

void SetupMediaListView(QListWidget *list)
{
    BuildMediaImages(list, MediaKindIcons());
}

void DecorateMediaList(QListWidget *list, bool icons)
{
    list->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
    // Icon mode builds thumbnails, which may mean reading the files; list mode below needs just
    // the kind icons.
    if (icons) {
        list->setIconSize(QSize(48, 48));
        list->setResizeMode(QListView::Adjust);
        SetupMediaListView(list);
        return;
    }
    list->setIconSize(QSize(16, 16));
    const QList<QIcon> &kinds = MediaKindIcons();
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        const auto *m = static_cast<const TMultimedia *>(item->data(MediaItemRole).value<void *>());
        // Links get no picture.
        const bool link = m && (m->filename.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                                m->filename.startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
        // -1 stands for no medium or a link. The address decides before the format does, so a link
        // with a picture's format gets no picture icon either.
        const int kind = m && !link ? GetMediaKind(m->format) : -1;
        item->setIcon(kind >= 0 && kind < mkLink && kind < kinds.size() ? kinds[kind] : QIcon());
    }
}

IPictureOpenDialog &PictureOpenDialog()
{
    return *PictureDialogSlot();
}

// Returns the former dialog, so the caller can put it back later. The new one must not be null, as
// PictureOpenDialog dereferences the slot unchecked; references fetched earlier end with the
// former object.
std::unique_ptr<IPictureOpenDialog>
ReplacePictureOpenDialog(std::unique_ptr<IPictureOpenDialog> dialog)
{
    std::swap(PictureDialogSlot(), dialog);
    return dialog;
}

ILinkOpener &LinkOpener()
{
    return *LinkOpenerSlot();
}

std::unique_ptr<ILinkOpener> ReplaceLinkOpener(std::unique_ptr<ILinkOpener> opener)
{
    std::swap(LinkOpenerSlot(), opener);
    return opener;
}

// Adds the chosen files to the tree and, when record is not null, to that record. The returned
// media belong to the tree. After a cancelled dialog nothing is marked as modified and
// mediaChanged is not called.
QList<TMultimedia *> AddMediaFromFiles(TFamTree &tree, TRecordWithMMandNotes *record,
                                       QWidget *parent,
                                       const std::function<void(TMultimedia *)> &mediaChanged)
{
    const QStringList files = PictureOpenDialog().Execute(parent, PictureFileFilter());
    QList<TMultimedia *> added;
    for (const QString &file : files) {
        TMultimedia *m = AddFromFile(tree.Multimedias, file, &tree);
        // "@TEMPORARY@" media are left out of a save; these are kept.
        m->xref_id = QByteArrayLiteral("@ADDED@");
        if (record) record->AddMedium(m);
        added.append(m);
    }
    if (added.isEmpty()) return added;
    tree.MarkModified();
    // Names the medium when there is exactly one; null stands for several, and one call covers
    // them together.
    if (mediaChanged) mediaChanged(added.size() == 1 ? added.first() : nullptr);
    return added;
}

IDesktopOpener &MediaDesktopOpener()
{
    return *DesktopOpenerSlot();
}

std::unique_ptr<IDesktopOpener> ReplaceMediaDesktopOpener(std::unique_ptr<IDesktopOpener> opener)
{
    std::swap(DesktopOpenerSlot(), opener);
    return opener;
}

// Returns the reason not to hand a file to the desktop, or an empty string when none was found.
// The tests go from file attributes through the extension to the first bytes, and the first hit
// decides.
QString DesktopOpenRefusal(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile()) return QStringLiteral("not a regular file");
    if (info.isExecutable()) return QStringLiteral("executable");
    // Handed to the desktop, these could run a program even without the executable bit.
    static const QStringList running = {
        QStringLiteral("desktop"), QStringLiteral("sh"),   QStringLiteral("bash"), QStringLiteral("csh"),
        QStringLiteral("zsh"),     QStringLiteral("py"),   QStringLiteral("pl"),   QStringLiteral("rb"),
        QStringLiteral("php"),     QStringLiteral("js"),   QStringLiteral("jar"),  QStringLiteral("exe"),
        QStringLiteral("com"),     QStringLiteral("bat"),  QStringLiteral("cmd"),  QStringLiteral("msi"),
        QStringLiteral("vbs"),     QStringLiteral("ps1"),  QStringLiteral("appimage"), QStringLiteral("run"),
        QStringLiteral("bin"),     QStringLiteral("deb"),  QStringLiteral("rpm"),  QStringLiteral("flatpakref"),
    };
    // suffix() is what follows the last dot, so "photo.jpg.SH" is compared as "sh".
    if (running.contains(info.suffix().toLower())) return QStringLiteral("a program or script by its extension");
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(64);
        // Tested without trimming, since "#!" works only at the very start of a file; the desktop
        // entry header below may follow blank space.
        if (head.startsWith("#!")) return QStringLiteral("a script");
        if (head.trimmed().startsWith("[Desktop Entry]")) return QStringLiteral("a desktop entry");
        // The literal is split because E is a hex digit: in one piece, the escape would run on
        // into the letter.
        if (head.startsWith("\x7f" "ELF")) return QStringLiteral("a program");
    }
    return {};
}

// Returns false for a refusal or for a failure reported while Open is still running. A failure
// reported later can no longer change the result and just shows its message.
bool OpenWithDesktop(const QString &file, QWidget *parent)
{
    if (const QString why = DesktopOpenRefusal(file); !why.isEmpty()) {
        qWarning("not opened with the desktop (%s): %s", qPrintable(why), qPrintable(file));
        LinkOpener().Inform(parent, WithName(30910, QDir::toNativeSeparators(file)));
        return false;
    }
    // The desktop may tell only later that no program could show the file.
    auto opening = std::make_shared<bool>(true);
    // Both flags are shared because the callback may run after this function has returned. The
    // widget is held by a QPointer for the same reason: if it is gone by then, the message appears
    // without a parent.
    auto failedAtOnce = std::make_shared<bool>(false);
    MediaDesktopOpener().Open(file, [opening, failedAtOnce, owner = QPointer<QWidget>(parent),
                                     shown = QDir::toNativeSeparators(file)] {
        // Still true while Open runs, so a callback from inside it marks the immediate failure; it
        // is set to false right after the call.
        if (*opening) *failedAtOnce = true;
        LinkOpener().Inform(owner, WithName(30912, shown));
    });
    *opening = false;
    return !*failedAtOnce;
}

// A variable, so that the modal form can be replaced by another function; OpenMedium also accepts
// an empty one and then skips the check.
std::function<void(TMultimedia &, QWidget *)> CheckMissingMedium = [](TMultimedia &medium, QWidget *parent) {
    TMediaCheckForm form(parent);
    form.SingleFile(&medium);
    form.exec();
};

TOpenMediumResult OpenMedium(TMultimedia &medium, QWidget *parent, QListWidget *slideshowlist)
{
    ILinkOpener &opener = LinkOpener();
    // Tested first, since a link's filename is an address and must not reach the file checks
    // below.
    if (GetMediaKind(medium.format) == mkLink) {
        const QUrl url(medium.filename.trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
            opener.Inform(parent, WithName(30903, medium.filename));
            return TOpenMediumResult::LinkRefused;
        }
        // Shows the parsed address, the same one that OpenUrl gets, rather than the raw text of
        // the medium.
        if (!opener.Confirm(parent, url.toString())) return TOpenMediumResult::LinkDeclined;
        // LinkDeclined thus covers two cases: the user said no, or OpenUrl reported failure.
        return opener.OpenUrl(url) ? TOpenMediumResult::LinkOpened
                                   : TOpenMediumResult::LinkDeclined;
    }
    // Comes before the file test, so a medium has its open viewer raised even when its file has
    // vanished meanwhile, and gets no second one.
    if (TEditMultimediaForm *open = TEditMultimediaForm::ViewerOf(&medium)) {
        open->BringToFront();
        return TOpenMediumResult::ViewerRaised;
    }
    const QString file = MediumFullFileName(medium);
    if (QFileInfo(file).isFile()) {
        TEditMultimediaForm::CreateEx(parent, &medium, slideshowlist);
        return TOpenMediumResult::ViewerOpened;
    }
    if (CheckMissingMedium) CheckMissingMedium(medium, parent);
    // A relocated or removed medium shows at once in every media list and editor.
    if (MainWindow()) MainWindow()->MediaChanged(nullptr);
    return TOpenMediumResult::FileMissing;
}
