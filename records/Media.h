#pragma once

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QListWidget;
class QWidget;
class TMultimedia;
class TRecordWithMMandNotes;
class TFamTree;

// Data role of a media list item: the TMultimedia* it shows.
constexpr int MediaItemRole = Qt::UserRole + 40;

// The 32 × 32 icons of the media kinds, at the index equal to the kind.
const QList<QIcon> &MediaKindIcons();

// Gives every item of the list a 48 × 48 icon: its medium's thumbnail, or the
// icon of its kind centred on white. Items without a medium get no icon.
void BuildMediaImages(QListWidget *list, const QList<QIcon> &kindIcons);
// The same with the media kind icons.
void SetupMediaListView(QListWidget *list);
// The look of the editors' media lists: icons with thumbnails, or rows with the
// small picture of their kind (links none).
void DecorateMediaList(QListWidget *list, bool icons);

// The one open dialog for pictures, sound and other media; tests replace it.
class IPictureOpenDialog
{
public:
    virtual ~IPictureOpenDialog() = default;
    // The existing files chosen, in the dialog's order; empty for Cancel.
    virtual QStringList Execute(QWidget *parent, const QString &barFilter) = 0;
};
IPictureOpenDialog &PictureOpenDialog();
// Puts another dialog in place and returns the one there was.
std::unique_ptr<IPictureOpenDialog>
ReplacePictureOpenDialog(std::unique_ptr<IPictureOpenDialog> dialog);

// Opens web addresses; tests replace it.
class ILinkOpener
{
public:
    virtual ~ILinkOpener() = default;
    // Asks the user whether to open the address; true for Yes.
    virtual bool Confirm(QWidget *parent, const QString &address) = 0;
    virtual bool OpenUrl(const QUrl &url) = 0;
    // Tells the user something about a medium.
    virtual void Inform(QWidget *parent, const QString &text) = 0;
};
ILinkOpener &LinkOpener();
std::unique_ptr<ILinkOpener> ReplaceLinkOpener(std::unique_ptr<ILinkOpener> opener);

// Lets the user pick files and makes a medium of each, in the tree, attached to
// record when given. Every new medium is kept by a save ("@ADDED@") and titled
// after its file. One file is announced with itself, several once with none.
// Returns the new media.
QList<TMultimedia *> AddMediaFromFiles(TFamTree &tree, TRecordWithMMandNotes *record,
                                       QWidget *parent,
                                       const std::function<void(TMultimedia *)> &mediaChanged);

// Opens local files with the desktop's program for them; tests replace it.
class IDesktopOpener;
IDesktopOpener &MediaDesktopOpener();
std::unique_ptr<IDesktopOpener> ReplaceMediaDesktopOpener(std::unique_ptr<IDesktopOpener> opener);
// Why a file is not handed to the desktop: empty when it may be. Only regular
// files that cannot run anything are: executables, scripts and desktop entries
// are refused.
QString DesktopOpenRefusal(const QString &file);
// Opens a medium's file with the desktop, or tells the user why not (a failure the
// desktop reports later, then); false when it failed at once.
bool OpenWithDesktop(const QString &file, QWidget *parent);

// What OpenMedium did.
enum class TOpenMediumResult {
    LinkOpened,   // an http or https address, after the user agreed
    LinkDeclined, // the user said no, or the opener failed
    LinkRefused,  // not an http or https address
    ViewerOpened, // the file exists: shown in a new medium viewer
    ViewerRaised, // a viewer of the medium was open already and came to the front
    FileMissing,  // the file is not there: the media check ran for it
};
// Runs the media check for one missing medium; tests replace it.
extern std::function<void(TMultimedia &medium, QWidget *parent)> CheckMissingMedium;
// Opens a medium: a link in the browser after asking, a file in a medium viewer
// (stepping through slideshowlist when given), a missing file in the media check.
TOpenMediumResult OpenMedium(TMultimedia &medium, QWidget *parent, QListWidget *slideshowlist = nullptr);
