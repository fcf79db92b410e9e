/*
 * Shows the offered downloads as a scrolling column of panels and installs the one the user
 * clicks. Each show or refresh rebuilds the panels from the global DownloadableItems, and a panel
 * keeps a raw pointer to its entry there, so the panels must be rebuilt whenever that list is
 * replaced. A click passes the entry to DownloadAndInstallItem; on success an update or upgrade
 * closes the program, while other items leave the list. The hooks OpenHelp, PrepareToClose,
 * CloseProgram and Recount are optional and are tested before each call.
 */
#include "shell/Updates.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "controls/ShellDialogs.h"
#include "model/Language.h"
#include "shell/Updater.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
// Panels of ordinary items are blue, upgrades dark blue with white captions,
// installed ones green.
const char *const kBlue = "QFrame#ItemPanel { background: #dbe8fb; border: 1px solid #9bb7e0; }";
// The second rule reaches the labels inside the frame, which turns the caption and the body text
// white together.
const char *const kDarkBlue = "QFrame#ItemPanel { background: #1f3f7a; border: 1px solid #0f2550; }"
                              " QLabel { color: white; }";
const char *const kGreen = "QFrame#ItemPanel { background: #d8f0d0; border: 1px solid #8cc47c; }";

// The dialog's image list takes pictures with RGB 010101 as their transparent colour.
QImage withTransparentKey(const QImage &picture)
{
    // The loop reads each scan line as 32-bit QRgb values, so the picture must be in this format
    // first. Only fully opaque pixels of the key colour are cleared; a half-transparent 010101
    // stays as it is.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) == 255 && (line[x] & 0xFFFFFF) == 0x010101) line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

} // namespace

TUpdatesForm::TUpdatesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdatesForm"));
    setWindowTitle(QStringLiteral("Updates"));
    setModal(true);
    setFont(DialogFont());
    // Links with any other scheme are dropped silently. The member is public, so an owner can put
    // its own handler here after construction.
    OpenLink = [this](const QUrl &url) {
        if (url.scheme() == u"https") LaunchWithDesktopOrTell(url, this);
    };

    auto *band = new QWidget(this);
    // Without this the widget would not paint its own Window colour, and the palette set below
    // would have no effect.
    band->setAutoFillBackground(true);
    QPalette bp = band->palette();
    bp.setColor(QPalette::Window, QColor(0xAF, 0xD2, 0xFF));
    band->setPalette(bp);
    auto *bandLayout = new QVBoxLayout(band);
    Heading = NewPlainLabel(QStringLiteral("Updates"));
    Heading->setFont(DialogHeadingFont());
    Heading->setStyleSheet(QStringLiteral("color: #003399;"));
    VersionLabel = NewPlainLabel(QStringLiteral("Zolt! Version ") + ProgramVersion);
    bandLayout->addWidget(Heading);
    bandLayout->addWidget(VersionLabel);

    Scroll = new QScrollArea(this);
    Scroll->setWidgetResizable(true);
    PanelGroup = new QWidget;
    PanelGroup->setObjectName(QStringLiteral("PanelGroup"));
    // Passing the widget to the constructor installs the layout on it. BuildItemList and
    // AddItemPanel fetch it back with a static_cast, so it has to stay a QVBoxLayout.
    new QVBoxLayout(PanelGroup);
    // The scroll area takes ownership here, which is why PanelGroup is created without a parent.
    Scroll->setWidget(PanelGroup);

    auto *buttons = new QWidget(this);
    buttons->setAutoFillBackground(true);
    QPalette gp = buttons->palette();
    gp.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    buttons->setPalette(gp);
    auto *bl = new QHBoxLayout(buttons);
    RefreshButton = new QPushButton(GetText(3024));
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    RefreshButton->setProperty("Tag", 3024);
    Cancel = new QPushButton(GetText(3001));
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setProperty("Tag", 3001);
    bl->addWidget(RefreshButton);
    bl->addStretch(1);
    bl->addWidget(Cancel);
    connect(RefreshButton, &QPushButton::clicked, this, &TUpdatesForm::RefreshButtonClick);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(band);
    outer->addWidget(Scroll, 1);
    outer->addWidget(buttons);
    resize(480, 480);
}

void TUpdatesForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    TranslateChildren(this);
    // Building here and not in the constructor lets a caller set RestrictToCategory and the hooks
    // before the dialog is shown.
    BuildItemList();
}

QVariant TUpdatesForm::ImageResource(const QUrl &name) const
{
    // Pictures come from the image list alone; any other name is an empty
    // picture, so a panel never loads a file.
    bool ok = false;
    // For "idx:2" the path is "2" and the index 2. A path that is no number leaves ok false, and
    // another scheme gives -1, so both end at the blank picture.
    const int index = name.scheme() == u"idx" ? name.path().toInt(&ok) : -1;
    if (ok && index >= 0 && index < Images.size()) return Images.at(index);
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}

void TUpdatesForm::BuildItemList()
{
    // Panels and Images are emptied together, since the idx numbers in the panel texts are
    // positions in Images and start again at 0.
    Panels.clear();
    Images.clear();
    auto *layout = static_cast<QVBoxLayout *>(PanelGroup->layout());
    // takeAt hands the layout item to the caller but does not delete the widget it holds, so each
    // is disposed of separately.
    while (QLayoutItem *i = layout->takeAt(0)) {
        if (i->widget()) i->widget()->deleteLater();
        delete i;
    }
    NoUpdates = nullptr;
    auto wanted = [this](const char *category) {
        return RestrictToCategory.isEmpty() || RestrictToCategory == QLatin1String(category);
    };
    // At most one update and one upgrade get a panel, and they come first. Manuals follow without
    // a limit, then languages for which IsUpdate() holds. Items of other categories get no panel,
    // even when RestrictToCategory names them.
    if (wanted("update"))
        if (TDownloadableItem *i = DownloadableItems.FindByCategory(QStringLiteral("update"))) AddItemPanel(i);
    if (wanted("upgrade"))
        if (TDownloadableItem *i = DownloadableItems.FindByCategory(QStringLiteral("upgrade"))) AddItemPanel(i);
    for (int i = 0; i < DownloadableItems.Count(); ++i) {
        TDownloadableItem *item = DownloadableItems.GetItem(i);
        if (item->category == u"manual" && wanted("manual")) AddItemPanel(item);
    }
    for (int i = 0; i < DownloadableItems.Count(); ++i) {
        TDownloadableItem *item = DownloadableItems.GetItem(i);
        if (item->category == u"language" && wanted("language") && item->IsUpdate()) AddItemPanel(item);
    }
    if (Panels.isEmpty()) {
        QString text = GetText(5793);
        // A missing configuration is reported in preference to a failed fetch, so at most one
        // reason is added.
        if (!UpdaterConfigured()) text += u'\n' + GetText(36743);
        else if (UpdateInfoFailed) text += u'\n' + GetText(36744);
        NoUpdates = NewPlainLabel(text);
        NoUpdates->setObjectName(QStringLiteral("NoUpdates"));
        NoUpdates->setAlignment(Qt::AlignCenter);
        NoUpdates->setWordWrap(true);
        layout->addWidget(NoUpdates, 1);
    } else {
        // The stretch takes up the spare height and keeps the panels at the top.
        layout->addStretch(1);
    }
}

void TUpdatesForm::AddItemPanel(TDownloadableItem *item)
{
    TItemPanel p;
    p.item = item;
    auto *frame = new QFrame;
    // The style sheets select QFrame#ItemPanel, so the colours depend on this name.
    frame->setObjectName(QStringLiteral("ItemPanel"));
    frame->setStyleSheet(QLatin1String(item->category == u"upgrade" ? kDarkBlue : kBlue));
    auto *v = new QVBoxLayout(frame);
    p.panel = frame;
    p.caption = NewPlainLabel(item->title);
    QFont bold = p.caption->font();
    bold.setBold(true);
    p.caption->setFont(bold);
    v->addWidget(p.caption);
    QString html = SafeMiniHtml(item->description);
    if (!item->link.isEmpty())
        html += QStringLiteral("<br/><a href=\"") + HtmlEscaped(item->link) + QStringLiteral("\">") +
                HtmlEscaped(GetText(5798)) + QStringLiteral("</a>");
    if (const QImage icon = item->GetIconBitmap(); !icon.isNull()) {
        // The picture is appended first, so its number is the new size minus one: the first icon
        // becomes idx:0. Items without an icon take no number.
        Images.append(withTransparentKey(icon));
        html += QStringLiteral("<br/><img src=\"idx:%1\"/>").arg(Images.size() - 1);
    }
    p.body = new QLabel;
    p.body->setResourceProvider([this](const QUrl &name) { return ImageResource(name); });
    p.body->setTextFormat(Qt::RichText);
    p.body->setWordWrap(true);
    p.body->setText(html);
    // With this off, QLabel emits linkActivated instead of opening the link itself, so clicks go
    // through OpenLink.
    p.body->setOpenExternalLinks(false);
    connect(p.body, &QLabel::linkActivated, this, [this](const QString &link) {
        if (OpenLink) OpenLink(QUrl(link));
    });
    v->addWidget(p.body);
    p.bar = new QProgressBar;
    p.bar->hide();
    v->addWidget(p.bar);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    p.button = new QPushButton(GetText(3022));
    p.button->setObjectName(QStringLiteral("InstallItem"));
    p.button->setFixedWidth(90);
    row->addWidget(p.button);
    v->addLayout(row);
    // Taken before the append, this is the panel's own position. It stays right because panels are
    // only ever cleared as a whole, even when an entry leaves DownloadableItems.
    const int index = int(Panels.size());
    connect(p.button, &QPushButton::clicked, this, [this, index] { NormalUpdateClick(index); });
    static_cast<QVBoxLayout *>(PanelGroup->layout())->addWidget(frame);
    Panels.append(p);
}

void TUpdatesForm::RefreshButtonClick()
{
    if (DownloadRunning()) return;
    FetchUpdateInfoNow(GetText(6), QStringLiteral("zolt"), ProgramVersion);
    if (Recount) Recount();
    // Must follow the fetch, as the old panels may point to entries that the new list no longer
    // holds.
    BuildItemList();
}

void TUpdatesForm::NormalUpdateClick(int index)
{
    if (index < 0 || index >= Panels.size() || DownloadRunning()) return;
    // This reference is used until the end of the method, so Panels must not be rebuilt or grow
    // while the download runs.
    TItemPanel &p = Panels[index];
    if (p.installed) {
        // A manual that was just installed: its button opens the help.
        accept();
        if (OpenHelp) OpenHelp();
        return;
    }
    TDownloadableItem *item = p.item;
    const bool program = item->category == u"update" || item->category == u"upgrade";
    // Keeps the full HTML, so the text can be put back after the body is cleared. Its idx pictures
    // still resolve because Images is untouched.
    const QString text = p.body->text();
    auto restore = [&] {
        p.bar->hide();
        p.button->show();
        p.body->setText(text);
    };
    p.button->hide();
    p.body->clear();
    // Asked before the download, so a user who cancels has fetched nothing. Without a hook the
    // install simply goes on.
    if (program && PrepareToClose && !PrepareToClose()) {
        restore();
        return;
    }
    // Nothing else may start while the download runs; Cancel stops it and
    // closes the dialog.
    RefreshButton->setEnabled(false);
    for (TItemPanel &o : Panels) o.button->setEnabled(false);
    const bool ok = DownloadAndInstallItem(*item, p.bar, Cancel);
    RefreshButton->setEnabled(true);
    for (TItemPanel &o : Panels) o.button->setEnabled(true);
    if (!ok) {
        restore();
        return;
    }
    p.panel->setStyleSheet(QLatin1String(kGreen));
    p.body->setText(text);
    // A program update stays in DownloadableItems and skips Recount, because the dialog and the
    // program are closing.
    if (program) {
        if (CloseProgram) CloseProgram();
        accept();
        return;
    }
    if (item->category == u"manual") {
        p.installed = true;
        p.button->setText(GetText(1820));
        p.button->show();
        // The list owns the entry, so the panel's pointer is cleared before Remove and item is not
        // used afterwards. Later clicks take the installed branch and never reach the null
        // pointer.
        p.item = nullptr;
        DownloadableItems.Remove(item);
    } else {
        // The button stays hidden here, so this panel, now without an item, cannot be clicked
        // again.
        p.item = nullptr;
        DownloadableItems.Remove(item);
    }
    if (Recount) Recount();
}
