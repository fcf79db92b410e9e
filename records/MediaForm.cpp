/*
 * Shows the media of the current tree and the records that use the selected one, and edits the
 * links between them. The free functions work on the tree alone: they filter media, gather users
 * and remove a link. The window holds raw pointers in its list items and in FUsers, and its
 * commands that change the tree call Rebuild. Rebuild refills the media list, MediaListChange then
 * refills the users, and a timer adds thumbnails in small batches. Since records can be freed
 * while the window is open, RecordEnding and TreeEnding drop the pointers to them.
 */
#include "records/MediaForm.h"

#include "controls/EventNewOrSelect.h"
#include "controls/DialogFonts.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/QuorListBox.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/RecordItems.h"
#include "controls/SearchFieldKeys.h"
#include "model/RecordWatch.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "model/StringTools.h"
#include "platform/ZoltEvents.h"
#include "records/Media.h"
#include "records/MediumMetadata.h"
#include "records/MediaAddWizard.h"
#include "records/MediaCheck.h"
#include "records/QuorMediaFuncs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

TMediaForm *MediaForm = nullptr;

std::function<bool(QWidget *, TMultimedia *)> TMediaForm::AskDeleteMedium;
std::function<QList<TIndividual *>(QWidget *)> TMediaForm::ChoosePersons;

namespace
{
constexpr int ThumbSize = 48;
constexpr int KindIconSize = 32;
// Thumbnails made per timer tick; each may decode a picture file.
constexpr int ThumbBatch = 4;
// Set on items still showing their kind icon in the icon view.
constexpr int ThumbPendingRole = MediaItemRole + 1;

// Only pictures 11 and 3126 have a fallback from the style. For another number the icon can stay
// null, and makeButton then puts a text sign on the button.
QIcon mainImage(int index)
{
    QIcon icon = MainWindow() ? MainWindow()->RibbonImage(index) : QIcon();
    if (icon.isNull() && index == 11) icon = QApplication::style()->standardIcon(QStyle::SP_ArrowForward);
    if (icon.isNull() && index == 3126) icon = QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView);
    return icon;
}

// The pointer goes through QVariant as void *, so it must be stored from a TMultimedia *, as
// Rebuild does. The item does not own the medium. A null item, or one without the data, gives
// nullptr.
TMultimedia *itemMedium(const QListWidgetItem *item)
{
    return item ? static_cast<TMultimedia *>(item->data(MediaItemRole).value<void *>()) : nullptr;
}

// The kind is the index into the icon list, so a kind outside its range gives an empty icon
// instead of a read past the end.
QIcon kindIcon(const TMultimedia *m)
{
    const QList<QIcon> &icons = MediaKindIcons();
    const int kind = GetMediaKind(m->format);
    return kind >= 0 && kind < icons.size() ? icons.at(kind) : QIcon();
}

// Captions sort by the user's language, ignoring case.
bool captionLess(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()) < 0;
}

QString sourceLine(const TSource *s)
{
    return GetText(5151) + QStringLiteral(": ") + s->Name();
}

// With only set, citations of other sources keep the medium; without it, each citation of the
// record loses it.
void dropFromCitations(TRecordWithMMandNotesAndSources *rec, TMultimedia *m, const TSource *only = nullptr)
{
    for (int i = 0; i < rec->SourceCitsCount(); ++i)
        if (TSourceCit *c = rec->SourceCit(i); c && (!only || c->source() == only)) c->DropMedium(m);
}

// Clears the record itself, its events and the citations of those events. The record's own
// citations are left as they are: MediumUsers shows them under the cited source, and unlinking
// that source clears them.
void dropFromEvents(TRecordWithEvents *rec, TMultimedia *m)
{
    rec->DropMedium(m);
    for (int i = 0; i < rec->EventCount(); ++i) {
        TEvent *ev = rec->Event(i);
        ev->DropMedium(m);
        dropFromCitations(ev, m);
    }
}

// Covers both places where MediumUsers looks for citations, the record's own and those of its
// events, so none remains to bring the source line back.
void dropSourceCitations(TRecordWithEvents *rec, TMultimedia *m, const TSource *s)
{
    dropFromCitations(rec, m, s);
    for (int i = 0; i < rec->EventCount(); ++i) dropFromCitations(rec->Event(i), m, s);
}
} // namespace

// A link is credited to the record a user would look for: one on a family or its events to both
// spouses, one on a citation to the cited source. For example, a medium on a person, on two of
// that person's events and on an event of the person's family gives two rows, one for each spouse.
// A null tree or medium gives an empty list.
QList<TMediumUser> MediumUsers(TFamTree *tree, TMultimedia *m)
{
    QList<TMediumUser> users;
    if (!tree || !m) return users;
    QList<TRecord *> seen;
    // The first find of a record adds its row and later ones are ignored, so a record has one row
    // however many links lead to it.
    auto add = [&](TRecord *rec, const QString &text) {
        if (!rec || seen.contains(rec)) return;
        seen.append(rec);
        users.append({text, rec});
    };
    // The name is read before add can test for null, so a family without one of the spouses has to
    // be caught here.
    auto addPerson = [&](TIndividual *p) {
        if (p) add(p, p->name());
    };
    auto addCitations = [&](const TRecordWithMMandNotesAndSources *rec) {
        for (int i = 0; i < rec->SourceCitsCount(); ++i)
            if (TSourceCit *c = rec->SourceCit(i); c && c->source() && c->HasMedium(m))
                add(c->source(), sourceLine(c->source()));
    };
    for (TIndividual *p : std::as_const(tree->INDIviduals)) {
        if (p->HasMedium(m)) addPerson(p);
        addCitations(p);
        for (int i = 0; i < p->EventCount(); ++i) {
            const TEvent *ev = p->Event(i);
            if (ev->HasMedium(m)) addPerson(p);
            addCitations(ev);
        }
    }
    for (TFamily *f : std::as_const(tree->FAMilies)) {
        auto spouses = [&] {
            addPerson(f->Husband);
            addPerson(f->wife);
        };
        if (f->HasMedium(m)) spouses();
        addCitations(f);
        for (int i = 0; i < f->EventCount(); ++i) {
            const TEvent *ev = f->Event(i);
            if (ev->HasMedium(m)) spouses();
            addCitations(ev);
        }
    }
    for (TLocation *l : std::as_const(tree->Locations))
        if (l->HasMedium(m)) add(l, GetText(5101) + QStringLiteral(": ") + l->name);
    for (TSource *s : std::as_const(tree->SOURces))
        if (s->HasMedium(m)) add(s, sourceLine(s));
    // The sort is stable, so users with equal captions, such as two persons of the same name, stay
    // in the order in which they were found.
    std::stable_sort(users.begin(), users.end(), [](const TMediumUser &a, const TMediumUser &b) {
        return captionLess(a.text, b.text);
    });
    return users;
}

// Removes the links that a row of MediumUsers stands for. For a person this reaches into the
// families, so a spouse who was listed only because of a shared family loses the row too. A null
// argument changes nothing; otherwise the tree is marked modified, even if no link was found.
void UnlinkMedium(TFamTree *tree, TMultimedia *m, TRecord *rec)
{
    if (!tree || !m || !rec) return;
    // Persons and sources are tested before the general type because their rows also stand for
    // links held by other records. The last branch drops just the record's own link.
    if (auto *p = dynamic_cast<TIndividual *>(rec)) {
        dropFromEvents(p, m);
        for (int i = 0; i < p->MarriageCount(); ++i)
            if (TFamily *f = p->GetMarriage(i)) dropFromEvents(f, m);
    } else if (auto *s = dynamic_cast<TSource *>(rec)) {
        s->DropMedium(m);
        // A source line also stands for the citations of the source that hold
        // the medium; leaving them would keep the line after the unlink.
        for (TIndividual *p : std::as_const(tree->INDIviduals)) dropSourceCitations(p, m, s);
        for (TFamily *f : std::as_const(tree->FAMilies)) dropSourceCitations(f, m, s);
    } else if (auto *r = dynamic_cast<TRecordWithMMandNotes *>(rec)) {
        r->DropMedium(m);
    }
    MarkTreeModified(tree);
}

// The result keeps the order of the tree's own list; Rebuild sorts it by caption afterwards. Media
// with the temporary id or a negative usage are left out whatever the filter.
QList<TMultimedia *> FilteredMedia(TFamTree *tree, const QString &filter)
{
    QList<TMultimedia *> media;
    if (!tree) return media;
    QString pattern = UpperCaseLatin1(filter.trimmed());
    // Stars at both ends let the text stand anywhere in the title: 1900 becomes *1900* and 19*05
    // becomes *19*05*. An empty filter becomes a single *, because once the first star is in front
    // the pattern also ends with one.
    if (!pattern.startsWith(u'*')) pattern.prepend(u'*');
    if (!pattern.endsWith(u'*')) pattern.append(u'*');
    for (TMultimedia *m : std::as_const(tree->Multimedias)) {
        if (m->xref_id == "@TEMPORARY@" || m->usage < 0) continue;
        if (!WildcardMatch(m->title, pattern)) continue;
        media.append(m);
    }
    return media;
}

// ------------------------------------------------------------------ window

TMediaForm::TMediaForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("MediaForm"));
    // Closing the window also deletes it, so whoever opened it must not delete it. The deletion
    // comes after closeEvent, which therefore gives up the global pointer and the list contents
    // itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(PlainWindowTitle(GetText(5300)));
    setProperty("Tag", 5300);
    setMinimumSize(275, 320);
    resize(420, 600);

    auto *top = new QVBoxLayout(this);
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setChildrenCollapsible(false);
    top->addWidget(Splitter, 1);

    // The text number is kept in HintTag so that PostLanguageChange can fetch the tooltip again in
    // the new language. A hint of 0 means no tooltip and no property.
    auto makeButton = [](QWidget *parent, const char *name, int image, int hint) {
        auto *b = new QToolButton(parent);
        b->setObjectName(QLatin1String(name));
        b->setIcon(mainImage(image));
        // Without the main window's pictures the buttons still say what they do.
        if (b->icon().isNull()) b->setText(image == 16 ? QStringLiteral("+") : image == 17 ? QStringLiteral("\u2212") : QStringLiteral("\u2026"));
        b->setAutoRaise(true);
        if (hint) {
            b->setToolTip(PlainToolTip(GetText(hint)));
            b->setProperty("HintTag", hint);
        }
        return b;
    };

    auto *upper = new QWidget(Splitter);
    upper->setMinimumHeight(129);
    auto *uv = new QVBoxLayout(upper);
    uv->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    TitleLabel = NewPlainLabel(GetText(5300), upper);
    TitleLabel->setProperty("Tag", 5300);
    TitleLabel->setFont(DialogHeadingFont());
    CheckButton = new QToolButton(upper);
    CheckButton->setObjectName(QStringLiteral("CheckButton"));
    CheckButton->setText(GetText(20200));
    CheckButton->setProperty("Tag", 20200);
    // The check is modal and can relocate or remove media, so the list is built again however the
    // dialog was left.
    connect(CheckButton, &QToolButton::clicked, this, [this] {
        TMediaCheckForm form(this);
        form.exec();
        Rebuild();
    });
    SearchEdit = new QLineEdit(upper);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(GetText(5599));
    SearchEdit->setClearButtonEnabled(true);
    head->addWidget(TitleLabel);
    head->addWidget(CheckButton);
    head->addStretch(1);
    head->addWidget(SearchEdit, 1);
    uv->addLayout(head);
    auto *ub = new QHBoxLayout;
    MediaList = new QListWidget(upper);
    MediaList->setObjectName(QStringLiteral("MediaList"));
    MediaList->setSelectionBehavior(QAbstractItemView::SelectRows);
    MediaList->setContextMenuPolicy(Qt::DefaultContextMenu);
    MediaList->installEventFilter(this);
    ub->addWidget(MediaList, 1);
    auto *ubuttons = new QVBoxLayout;
    AddButton = makeButton(upper, "AddButton", 16, 4280);
    OpenButton = makeButton(upper, "OpenButton", 20, 4281);
    DeleteButton = makeButton(upper, "DeleteButton", 17, 4282);
    InfoButton = makeButton(upper, "InfoButton", 3126, 3126);
    ubuttons->addWidget(AddButton);
    ubuttons->addStretch(1);
    ubuttons->addWidget(OpenButton);
    ubuttons->addWidget(InfoButton);
    ubuttons->addStretch(1);
    ubuttons->addWidget(DeleteButton);
    ub->addLayout(ubuttons);
    uv->addLayout(ub, 1);

    auto *lower = new QWidget(Splitter);
    lower->setMinimumHeight(129);
    auto *lv = new QVBoxLayout(lower);
    lv->setContentsMargins(0, 0, 0, 0);
    UsersLabel = NewPlainLabel(GetText(5900), lower);
    UsersLabel->setProperty("Tag", 5900);
    UsersLabel->setFont(DialogHeadingFont());
    lv->addWidget(UsersLabel);
    auto *lb = new QHBoxLayout;
    People = new TQuorListBox(lower);
    People->setObjectName(QStringLiteral("People"));
    People->OnHotkeyAdd = [this](TQuorListBox *) { LinkClick(); };
    People->OnHotkeyDelete = [this](TQuorListBox *) { UnlinkClick(); };
    People->OnHotkeyEdit = [this](TQuorListBox *) { GoToClick(); };
    lb->addWidget(People, 1);
    auto *lbuttons = new QVBoxLayout;
    GoToButton = makeButton(lower, "GoToButton", 11, 4200);
    LinkButton = makeButton(lower, "LinkButton", 16, 33701);
    UnlinkButton = makeButton(lower, "UnlinkButton", 17, 33702);
    lbuttons->addWidget(GoToButton);
    lbuttons->addWidget(LinkButton);
    lbuttons->addWidget(UnlinkButton);
    lbuttons->addStretch(1);
    lb->addLayout(lbuttons);
    lv->addLayout(lb, 1);

    PopupMenu = new QMenu(this);
    PopupMenu->addAction(GetText(4280), this, [this] { AddClick(); });
    PopupMenu->addAction(GetText(4281), this, [this] { OpenClick(); });
    PopupMenu->addAction(GetText(3126), this, [this] { ShowMetadataClick(); });
    PopupMenu->addAction(GetText(4282), this, [this] { DeleteClick(); });
    PopupMenu->addSeparator();
    PopupMenu->addAction(GetText(1928), this, [this] { SetIconView(false); });
    PopupMenu->addAction(GetText(1929), this, [this] { SetIconView(true); });

    // Single shot and started anew by each edit, so the list is rebuilt once, 300 ms after the
    // last keystroke, and not for each letter.
    FillTimer = new QTimer(this);
    FillTimer->setInterval(300);
    FillTimer->setSingleShot(true);
    // An interval of 0 fires as soon as the event loop has handled its waiting events, so the
    // window stays usable between two batches of thumbnails.
    ThumbTimer = new QTimer(this);
    ThumbTimer->setInterval(0);

    connect(AddButton, &QToolButton::clicked, this, &TMediaForm::AddClick);
    connect(OpenButton, &QToolButton::clicked, this, &TMediaForm::OpenClick);
    connect(DeleteButton, &QToolButton::clicked, this, &TMediaForm::DeleteClick);
    connect(InfoButton, &QToolButton::clicked, this, &TMediaForm::ShowMetadataClick);
    connect(GoToButton, &QToolButton::clicked, this, &TMediaForm::GoToClick);
    connect(LinkButton, &QToolButton::clicked, this, &TMediaForm::LinkClick);
    connect(UnlinkButton, &QToolButton::clicked, this, &TMediaForm::UnlinkClick);
    connect(MediaList, &QListWidget::itemDoubleClicked, this, [this] { OpenClick(); });
    // While setup is set, code is filling or emptying the list and the current row is not final.
    // Reacting then would search the whole tree for users on each change.
    connect(MediaList, &QListWidget::currentRowChanged, this, [this] {
        if (!setup) MediaListChange();
    });
    connect(People, &QListWidget::itemDoubleClicked, this, [this] { GoToClick(); });
    connect(People, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // textEdited reports typing but not setText, so a text set by code starts no timer and needs
    // its own Rebuild.
    connect(SearchEdit, &QLineEdit::textEdited, FillTimer, qOverload<>(&QTimer::start));
    connect(FillTimer, &QTimer::timeout, this, [this] { Rebuild(); });
    new TSearchFieldKeys(SearchEdit, MediaList, [this] { ApplyTypedSearch(); }, [this] { OpenClick(); });
    connect(ThumbTimer, &QTimer::timeout, this, [this] { MakeThumbnails(ThumbBatch); });
    // Scrolling brings other items into view; they get their thumbnails first.
    connect(MediaList->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (FPending > 0) ThumbTimer->start();
    });

    // Set in the constructor, so OpenMediaForm can ignore the result of new and return the global.
    MediaForm = this;
    // Comes after the default size above, which thus holds only where no stored one replaces it.
    // The key must be the one closeEvent saves under.
    RestoreFormDimensions(QStringLiteral("Media"), this);
}

TMediaForm::~TMediaForm()
{
    // After a close this object can outlive its place as the media window, and the global may
    // already name a newer one. FClosed keeps the main window from being told of the same closing
    // twice.
    if (MediaForm == this) MediaForm = nullptr;
    if (MainWindow() && !FClosed) MainWindow()->WindowClosed(this);
}

// Returns the window without showing it. A new one stays empty until it is shown, because Rebuild
// does nothing for an invisible window.
TMediaForm *OpenMediaForm()
{
    if (!MediaForm) new TMediaForm;
    return MediaForm;
}

TMultimedia *TMediaForm::SelectedMedium() const
{
    return itemMedium(MediaList->currentItem());
}

// A medium that the filter hides has no row; the selection then stays as it was.
void TMediaForm::SelectMedium(TMultimedia *medium)
{
    for (int i = 0; i < MediaList->count(); ++i)
        if (itemMedium(MediaList->item(i)) == medium) {
            MediaList->setCurrentRow(i);
            return;
        }
}

QList<TMultimedia *> TMediaForm::ListedMedia() const
{
    QList<TMultimedia *> media;
    for (int i = 0; i < MediaList->count(); ++i) media.append(itemMedium(MediaList->item(i)));
    return media;
}

// The record is being freed, so it arrives as a bare address that is compared and never read. Its
// rows are neutralized at once, while the rebuild waits until the freeing is over.
void TMediaForm::RecordEnding(const void *record)
{
    int rows = ForgetRecordInItems(MediaList, MediaItemRole, record);
    const QSignalBlocker block(People);
    for (int i = 0; i < FUsers.size(); ++i)
        if (FUsers[i].rec && static_cast<const void *>(FUsers[i].rec) == record) {
            // The row is hidden and not removed, because row numbers in People must keep matching
            // the indexes of FUsers. The null pointer makes the commands refuse the row until the
            // rebuild.
            FUsers[i].rec = nullptr;
            if (QListWidgetItem *item = People->item(i)) item->setHidden(true);
            ++rows;
        }
    // One rebuild serves a whole series: if 50 listed records are freed in a row, the first posts
    // it and the other 49 find the flag set.
    if (rows == 0 || FRebuildPosted) return;
    FRebuildPosted = true;
    // The queued call runs from the event loop, after the current call chain has ended. With this
    // window as its context, it is discarded if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRebuildPosted = false;
            Rebuild();
        },
        Qt::QueuedConnection);
}

void TMediaForm::TreeEnding()
{
    // With signals on, clearing the media list would run MediaListChange, which searches the tree
    // for users while that tree is going away.
    const QSignalBlocker blockMedia(MediaList), blockPeople(People);
    ThumbTimer->stop();
    FPending = 0;
    MediaList->clear();
    People->clear();
    FUsers.clear();
}

void TMediaForm::ApplyTypedSearch()
{
    // A running timer is the sign that typed text has not reached the list yet. Without one the
    // list already matches the field, and a rebuild would be wasted.
    if (!FillTimer->isActive()) return;
    FillTimer->stop();
    Rebuild();
}

void TMediaForm::Rebuild()
{
    TFamTree *tree = CurrentTree();
    // Stands before the early return, so a hidden window follows a change of tree too.
    WatchTree(tree);
    if (!tree || !isVisible()) return;
    // Taken before the list is cleared. It is only compared with the new entries below and not
    // read through.
    TMultimedia *selected = SelectedMedium();
    setup = true;
    ThumbTimer->stop();
    FPending = 0;
    FNextRow = 0;
    MediaList->clear();
    People->clear();
    FUsers.clear();

    const bool icons = ShowMediaIcons;
    MediaList->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
    MediaList->setIconSize(icons ? QSize(ThumbSize, ThumbSize) : QSize(16, 16));
    MediaList->setResizeMode(QListView::Adjust);
    MediaList->setMovement(QListView::Static);
    MediaList->setWordWrap(icons);
    // Uniform sizes would take the first item's, whatever its icon.
    MediaList->setUniformItemSizes(!icons);
    // In the icon view each cell is 104 by 92 pixels (48 + 56 and 48 + 44), which leaves room
    // around the picture for a wrapped caption. The empty size turns the grid off again for the
    // list view.
    if (icons) MediaList->setGridSize(QSize(ThumbSize + 56, ThumbSize + 44));
    else MediaList->setGridSize(QSize());

    QList<std::pair<QString, TMultimedia *>> entries;
    // An untitled medium gets a general caption here. The filter has already run on the title
    // itself, so typing that caption does not find it.
    for (TMultimedia *m : FilteredMedia(tree, SearchEdit->text()))
        entries.append({m->title.isEmpty() ? GetText(8110) : m->title, m});
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return captionLess(a.first, b.first);
    });
    // The first row is the default; the loop replaces it if the medium selected before is still
    // listed. With no entries it stays -1 and nothing is selected.
    int selectRow = entries.isEmpty() ? -1 : 0;
    for (const auto &[caption, m] : entries) {
        auto *item = new QListWidgetItem(caption, MediaList);
        item->setData(MediaItemRole, QVariant::fromValue<void *>(m));
        item->setIcon(kindIcon(m));
        if (m == selected) selectRow = MediaList->count() - 1;
        // Thumbnails decode picture files; they come later, a few at a time.
        if (icons && GetMediaKind(m->format) != mkLink) {
            item->setData(ThumbPendingRole, true);
            ++FPending;
        }
    }
    if (selectRow >= 0) {
        MediaList->setCurrentRow(selectRow);
        MediaList->scrollToItem(MediaList->currentItem());
    }
    CheckButton->setEnabled(MediaList->count() > 0);
    setup = false;
    // Held back by setup while the rows were added; this one call fills the users for the final
    // selection, or empties them if there is none.
    MediaListChange();
    StartThumbnails();
}

void TMediaForm::StartThumbnails()
{
    if (FPending > 0) ThumbTimer->start();
}

void TMediaForm::MakeThumbnail(QListWidgetItem *item)
{
    TMultimedia *m = itemMedium(item);
    if (!m || !item->data(ThumbPendingRole).toBool()) return;
    // The mark and the counter change before the picture is decoded, so an item counts as done
    // even if decoding fails and is not tried again on each tick.
    item->setData(ThumbPendingRole, QVariant());
    --FPending;
    QImage image = MakeMediumThumbnail(*m, ThumbSize, ThumbSize);
    if (image.isNull()) {
        image = QImage(ThumbSize, ThumbSize, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Centres the kind icon on the white square: (48 - 32) / 2 leaves 8 pixels on each side.
        const int at = (ThumbSize - KindIconSize) / 2;
        kindIcon(m).paint(&painter, QRect(at, at, KindIconSize, KindIconSize));
    }
    item->setIcon(QIcon(QPixmap::fromImage(image)));
}

// Spends count first on waiting items in view, then on the rest from FNextRow on. FNextRow moves
// past a row only when that row has its thumbnail or needs none, so the search never has to go
// back. With 10 items waiting and 4 per tick, the ticks make 4, 4 and 2, and the last one stops
// the timer.
void TMediaForm::MakeThumbnails(int count)
{
    // Items in view first: they follow each other from the top left one.
    const QRect view = MediaList->viewport()->rect();
    // The point may lie between items, where indexAt finds nothing; the search then starts at row
    // 0.
    const QModelIndex first = MediaList->indexAt(view.topLeft() + QPoint(2, 2));
    for (int row = first.isValid() ? first.row() : 0; row < MediaList->count() && count > 0 && FPending > 0; ++row) {
        QListWidgetItem *item = MediaList->item(row);
        const QRect r = MediaList->visualItemRect(item);
        // Items follow each other downwards, so the first one that starts below the view ends this
        // pass.
        if (r.top() > view.bottom()) break;
        if (!item->data(ThumbPendingRole).toBool()) continue;
        MakeThumbnail(item);
        --count;
    }
    // Then the rest in list order.
    for (; FNextRow < MediaList->count() && count > 0 && FPending > 0; ++FNextRow) {
        QListWidgetItem *item = MediaList->item(FNextRow);
        if (!item->data(ThumbPendingRole).toBool()) continue;
        MakeThumbnail(item);
        --count;
    }
    if (FPending <= 0 || FNextRow >= MediaList->count()) {
        FPending = 0;
        ThumbTimer->stop();
    }
}

// FUsers and the rows of People are filled in the same order, and the commands use a row number as
// index into FUsers. Anything that adds, removes or sorts rows in one must do so in the other.
void TMediaForm::MediaListChange()
{
    People->clear();
    TMultimedia *m = SelectedMedium();
    FUsers = MediumUsers(CurrentTree(), m);
    for (const TMediumUser &u : std::as_const(FUsers)) {
        auto *item = new QListWidgetItem(u.text, People);
        if (auto *p = dynamic_cast<TIndividual *>(u.rec)) item->setToolTip(PlainToolTip(p->InfoTip()));
    }
    People->setVisible(m != nullptr);
    if (People->count()) People->setCurrentRow(0);
    UpdateButtons();
}

void TMediaForm::UpdateButtons()
{
    const bool medium = SelectedMedium() != nullptr;
    const bool user = medium && People->currentRow() >= 0;
    OpenButton->setEnabled(medium);
    DeleteButton->setEnabled(medium);
    LinkButton->setEnabled(medium);
    // The format is read only if a medium is selected, as && stops before the second
    // SelectedMedium() call.
    InfoButton->setEnabled(medium && GetMediaKind(SelectedMedium()->format) == mkPicture);
    GoToButton->setEnabled(user);
    UnlinkButton->setEnabled(user);
}

// ------------------------------------------------------------------ commands

void TMediaForm::AddClick()
{
    TFamTree *tree = CurrentTree();
    if (!tree) return;
    QList<TMultimedia *> added;
    AddMediumWithWizard(nullptr, this, &added);
    // An empty list means that the wizard added nothing, so the window stays untouched.
    if (added.isEmpty()) return;
    Rebuild();
    // If the current filter hides the new medium, it has no row and the selection made by Rebuild
    // stands.
    SelectMedium(added.first());
}

void TMediaForm::OpenClick()
{
    // A picture opens in the viewer, which steps through this list as its slide show.
    if (TMultimedia *m = SelectedMedium()) OpenMedium(*m, this, MediaList);
}

void TMediaForm::ShowMetadataClick()
{
    if (TMultimedia *m = SelectedMedium()) ShowMediumMetadata(*m, this);
}

void TMediaForm::DeleteClick()
{
    TMultimedia *m = SelectedMedium();
    TFamTree *tree = CurrentTree();
    if (!m || !tree) return;
    const bool yes = AskDeleteMedium ? AskDeleteMedium(this, m)
                                     : PlainMessageBox(this, QMessageBox::Question, QStringLiteral("Zolt!"),
                                                       GetText(33700).replace(QStringLiteral("%s"), m->title),
                                                       QMessageBox::Yes | QMessageBox::No) ==
                                           QMessageBox::Yes;
    if (!yes) return;
    const int row = MediaList->currentRow();
    // Chooses what to select afterwards, as a medium and not as a row, because the rebuild refills
    // the list. Of rows 0 to 4, deleting row 2 selects the medium of row 3, and deleting row 4
    // that of row 3. For row 0 it stays null, and the new first row is selected.
    TMultimedia *neighbour = nullptr;
    if (row > 0) neighbour = itemMedium(MediaList->item(row + 1 < MediaList->count() ? row + 1 : row - 1));
    // The list must not keep the freed medium while the broadcasts run.
    setup = true;
    ThumbTimer->stop();
    FPending = 0;
    delete MediaList->takeItem(row);
    setup = false;
    tree->DropMedium(m);
    MarkTreeModified(tree);
    // The medium is gone by now, so the message names none.
    if (MainWindow()) MainWindow()->MediaChanged(nullptr);
    Rebuild();
    if (neighbour) SelectMedium(neighbour);
    else if (MediaList->count()) MediaList->setCurrentRow(0);
    if (MediaList->currentItem()) MediaList->scrollToItem(MediaList->currentItem());
}

void TMediaForm::GoToClick()
{
    const int row = People->currentRow();
    // A row hidden by RecordEnding still exists with a null record until the rebuild, so the
    // pointer is tested as well as the range.
    if (row < 0 || row >= FUsers.size() || !FUsers[row].rec || !MainWindow()) return;
    MainWindow()->ShowObject(FUsers[row].rec);
}

void TMediaForm::LinkClick()
{
    TMultimedia *m = SelectedMedium();
    TFamTree *tree = CurrentTree();
    if (!m || !tree) return;
    QList<TIndividual *> chosen;
    if (ChoosePersons) {
        chosen = ChoosePersons(this);
    } else {
        // The returned list is owned here and freed at the end of the block; only the pointers to
        // the persons are copied out of it.
        std::unique_ptr<TIndividuals> list(SelectIndividuals(modeSelectMulti, QString(), genderDontCare, {}, nullptr));
        if (list)
            for (TIndividual *p : std::as_const(*list)) chosen.append(p);
    }
    if (chosen.isEmpty()) return;
    // Each person's events, partnerships or the person itself, in the event chooser;
    // only records that can carry media and do not have this one yet are offered.
    QPointer<TMediaForm> self(this);
    TRecordRef<TMultimedia> guard(m);
    const QList<TRecord *> records = ChooseEventsOfPersons(
        chosen, true,
        [guard](TRecord *rec) {
            auto *holder = dynamic_cast<TRecordWithMMandNotes *>(rec);
            return holder && guard && !holder->HasMedium(guard);
        },
        true);
    // The choosers ran the event loop: the medium and the tree are looked at again.
    if (!self || !guard || CurrentTree() != tree) return;
    // HasMedium is asked again for each record, so one that appears twice in the result or got the
    // medium meanwhile is not linked a second time.
    for (TRecord *rec : records)
        if (auto *holder = dynamic_cast<TRecordWithMMandNotes *>(rec); holder && !holder->HasMedium(m)) {
            holder->AddMedium(m);
            holder->Touch();
        }
    MarkTreeModified(tree);
    Rebuild();
    if (MainWindow()) MainWindow()->MediaChanged(m);
}

void TMediaForm::UnlinkClick()
{
    TMultimedia *m = SelectedMedium();
    const int row = People->currentRow();
    if (!m || row < 0 || row >= FUsers.size() || !FUsers[row].rec) return;
    // The record must be taken from FUsers before the rebuild below, which clears that list.
    UnlinkMedium(CurrentTree(), m, FUsers[row].rec);
    if (MainWindow()) MainWindow()->MediaChanged(m);
    Rebuild();
}

void TMediaForm::SetIconView(bool icons)
{
    if (icons) QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowMediaIcons = icons;
    // Every media list follows the one flag.
    if (MainWindow()) MainWindow()->MediaChanged(nullptr);
    else Rebuild();
    if (icons) QApplication::restoreOverrideCursor();
}

// ------------------------------------------------------------------ events

void TMediaForm::PostLanguageChange()
{
    // Icons are fetched anew, and tooltips are looked up by the number makeButton left in HintTag.
    // A button without one gives 0 and is skipped.
    AddButton->setIcon(mainImage(16));
    OpenButton->setIcon(mainImage(20));
    DeleteButton->setIcon(mainImage(17));
    LinkButton->setIcon(mainImage(16));
    UnlinkButton->setIcon(mainImage(17));
    GoToButton->setIcon(mainImage(11));
    SearchEdit->setPlaceholderText(GetText(5599));
    for (QToolButton *b : {AddButton, OpenButton, DeleteButton, InfoButton, GoToButton, LinkButton, UnlinkButton})
        if (const int hint = b->property("HintTag").toInt()) b->setToolTip(PlainToolTip(GetText(hint)));
}

bool TMediaForm::event(QEvent *e)
{
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        PostLanguageChange();
        return true;
    }
    return QWidget::event(e);
}

void TMediaForm::showEvent(QShowEvent *e)
{
    // Font, translation and the equal split are set at the first show only, so showing the window
    // again keeps the user's splitter position.
    if (!property("restored").toBool()) {
        setProperty("restored", true);
        setup = true;
        setFont(DialogFont());
        TranslateForm(this);
        Splitter->setSizes({height() / 2, height() / 2});
        setup = false;
    }
    QWidget::showEvent(e);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Calls to Rebuild while the window was hidden did nothing, so the list may be out of date at
    // each show.
    Rebuild();
    QApplication::restoreOverrideCursor();
}

void TMediaForm::closeEvent(QCloseEvent *e)
{
    // Saved first, while the window still has its size on screen. The lists are emptied next
    // because the object lives on until its deferred deletion and must not keep pointers to
    // records. With the global cleared, OpenMediaForm makes a new window instead of returning this
    // one.
    SaveFormDimensions(QStringLiteral("Media"), this);
    ThumbTimer->stop();
    FPending = 0;
    FUsers.clear();
    MediaList->clear();
    People->clear();
    if (MediaForm == this) MediaForm = nullptr;
    // Set before the main window is told, so the destructor does not report the closing again.
    FClosed = true;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}

bool TMediaForm::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::ContextMenu && watched == MediaList) {
        PopupMenu->popup(static_cast<QContextMenuEvent *>(e)->globalPos());
        return true;
    }
    if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, e);
    auto *k = static_cast<QKeyEvent *>(e);
    // The keypad flag is ignored so that plus and minus on the number pad work too; with Shift,
    // Ctrl or Alt held, the key does not count as plain.
    const bool plain = !(k->modifiers() & ~Qt::KeypadModifier);
    if (watched == MediaList) {
        if (plain && (k->key() == Qt::Key_Plus || k->key() == Qt::Key_Insert)) {
            AddClick();
            return true;
        }
        if (plain && (k->key() == Qt::Key_Minus || k->key() == Qt::Key_Delete)) {
            DeleteClick();
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
            OpenClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TMediaForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}
