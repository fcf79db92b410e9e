/*
 * Leads the user from a choice of persons through the export options to a saved file, a mail
 * attachment or a portable copy on a removable drive, depending on the mode. The selection is not
 * held here: persons are marked in the tree itself, and the hand-picked list and the restore after
 * a failed write work from those marks. Each way of choosing ends on the options page, whose
 * radios fill one options value that the three outputs share. Only the drive copy uses a worker
 * thread, which reports back through events queued to the UI thread.
 */
#include "shell/ExportWizard.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/LanguageTexts.h"
#include "controls/PlainText.h"
#include "controls/ShellDialogs.h"
#include "controls/WizardButtons.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/Language.h"
#include "platform/MailClient.h"
#include "platform/RemovableDrives.h"
#include "platform/TempFiles.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCloseEvent>
#include <QCommandLinkButton>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

// The hand-picked persons as a model, so that a list of 100,000 shows at once:
// the texts are made only for the rows on screen.
class TExportPeopleModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    // The reset pair tells the view that every row is new; swapping the list without it would
    // leave the view with indexes into the old one. A reset also drops the view's selection.
    void SetPersons(QList<TIndividual *> list)
    {
        beginResetModel();
        persons = std::move(list);
        endResetModel();
    }
    // A row out of range gives nullptr, because QList::value returns a default value there.
    // RemovePeopleClick tests for it.
    TIndividual *Person(int row) const { return persons.value(row); }
    // The list is flat: only the invisible root has rows, so a valid parent reports none.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(persons.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= persons.size()) return {};
        return persons[index.row()]->nameanddates();
    }

private:
    QList<TIndividual *> persons;
};

// One option group: caption, link with the chosen option, toggle and the panel of radios.
struct TExportWizardForm::Group {
    // The text number of the caption is also the key by which ToggleGroup, OptionClicked and the
    // Group lookups find this group.
    int captionId = 0;
    QLabel *link = nullptr;
    QToolButton *toggle = nullptr;
    QWidget *panel = nullptr;
    QWidget *box = nullptr;
    QList<QPair<int, QRadioButton *>> radios;
    int tallDpi = 80; // expanded height in 1/96 inch
    QTimer *morph = nullptr;
};

namespace
{

// The text is escaped so that characters such as < show as themselves in the rich text label. The
// dummy target is what makes the label emit linkActivated.
QString linkHtml(const QString &text)
{
    return QStringLiteral("<a href=\"#\">%1</a>").arg(StripAmpersand(text).toHtmlEscaped());
}

// Fills the first %s with a and, if one is still there, that one with b. A text with a single
// placeholder therefore leaves b unused, which suits the callers that pass one value.
QString format(int textId, const QString &a, const QString &b = {})
{
    QString text = GetText(textId);
    ReplaceFirst(text, QStringLiteral("%s"), a);
    if (text.contains(u"%s")) ReplaceFirst(text, QStringLiteral("%s"), b);
    return text;
}

} // namespace

// Builds all pages once and adds them in the order of the Page enumeration. CurrentPage and
// ShowPage cast between that enumeration and the stack index, so a page added elsewhere in the
// sequence needs the same place in the enumeration.
TExportWizardForm::TExportWizardForm(TFamTree *tree, TExportWizardMode mode, TExportWizardServices services,
                                     QWidget *parent)
    : QDialog(parent), mode(mode), tree(tree), services(std::move(services))
{
    setObjectName(QStringLiteral("ExportWizardForm"));
    setFont(DialogFont());
    auto *outer = new QVBoxLayout(this);
    pages = new QStackedWidget(this);
    outer->addWidget(pages, 1);

    // People page: the five links.
    auto *people = new QWidget;
    auto *pl = new QVBoxLayout(people);
    // The description of a link has the text number of its caption plus 1000: link 20120 takes its
    // description from 21120. The options page numbers its explanations the same way.
    const auto link = [&](int id, void (TExportWizardForm::*slot)()) {
        auto *b = new QCommandLinkButton(people);
        b->setProperty("Tag", id);
        b->setText(GetText(id));
        b->setDescription(GetText(id + 1000));
        b->setFont(DialogFont());
        connect(b, &QCommandLinkButton::clicked, this, slot);
        pl->addWidget(b);
        return b;
    };
    SelectIndisAll = link(20120, &TExportWizardForm::SelectIndisAllClick);
    SelectIndisRelatives = link(20121, &TExportWizardForm::SelectIndisRelativesClick);
    SelectIndisAncestors = link(20122, &TExportWizardForm::SelectIndisAncestorsClick);
    SelectIndisDescendents = link(20123, &TExportWizardForm::SelectIndisDescendentsClick);
    SelectindisExtended = link(20124, &TExportWizardForm::SelectindisExtendedClick);
    pl->addStretch(1);
    pages->addWidget(people);

    // Hand-picked page.
    auto *picked = new QWidget;
    auto *hl = new QVBoxLayout(picked);
    IndiModel = new TExportPeopleModel(this);
    IndiList = new QListView(picked);
    IndiList->setModel(IndiModel);
    // With equal row heights the view measures one row instead of asking the model for the text of
    // each person, which keeps a long list quick to open.
    IndiList->setUniformItemSizes(true);
    IndiList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    hl->addWidget(IndiList, 1);
    auto *pb = new QHBoxLayout;
    AddPeople = new QPushButton(QStringLiteral("+"), picked);
    RemovePeople = new QPushButton(QStringLiteral("-"), picked);
    RemovePeople->setEnabled(false);
    pb->addStretch(1);
    pb->addWidget(AddPeople);
    pb->addWidget(RemovePeople);
    hl->addLayout(pb);
    connect(AddPeople, &QPushButton::clicked, this, &TExportWizardForm::AddPeopleClick);
    connect(RemovePeople, &QPushButton::clicked, this, &TExportWizardForm::RemovePeopleClick);
    connect(IndiList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RemovePeople->setEnabled(IndiList->selectionModel()->hasSelection()); });
    pages->addWidget(picked);

    // Options page: five groups in a scroll area, which also takes the wheel.
    PanelOptions = new QScrollArea;
    PanelOptions->setWidgetResizable(true);
    PanelOptions->setFrameShape(QFrame::NoFrame);
    PanelOptions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *il = new QVBoxLayout(inner);
    // Each entry holds the caption text, the radio texts and the expanded height in 1/96 inch. The
    // entries appear in this order, so 20170 stands above 20160. ResetExportOptions and
    // OptionClicked use the same numbers and have to change with this table.
    const struct {
        int caption;
        QList<int> radios;
        int tall;
    } defs[] = {{20140, {20141, 20142, 20143, 20144}, 157},
                {20150, {20151, 20152}, 80},
                {20170, {20171, 20172}, 80},
                {20160, {20161, 20162}, 80},
                {20180, {20181, 20182, 20183, 20184}, 157}};
    for (const auto &d : defs) {
        auto *g = new Group;
        g->captionId = d.caption;
        g->tallDpi = d.tall;
        g->box = new QWidget(inner);
        auto *gl = new QVBoxLayout(g->box);
        gl->setContentsMargins(0, 0, 0, 4);
        auto *head = new QHBoxLayout;
        auto *captionLabel = NewRichLabel(QStringLiteral("<b>%1</b>").arg(GetText(d.caption).toHtmlEscaped()), g->box);
        g->link = new QLabel(g->box);
        g->link->setTextFormat(Qt::RichText);
        g->toggle = new QToolButton(g->box);
        g->toggle->setArrowType(Qt::DownArrow);
        g->toggle->setAutoRaise(true);
        head->addWidget(captionLabel);
        head->addStretch(1);
        head->addWidget(g->link);
        head->addWidget(g->toggle);
        gl->addLayout(head);
        // Each group has a panel of its own because Qt makes radio buttons with the same parent
        // exclusive. On one shared panel a choice in one group would clear the choice in another.
        g->panel = new QWidget(g->box);
        auto *grid = new QGridLayout(g->panel);
        grid->setContentsMargins(16, 0, 0, 0);
        grid->setColumnStretch(1, 1);
        int row = 0;
        for (int id : d.radios) {
            auto *r = new QRadioButton(GetText(id), g->panel);
            r->setProperty("Tag", id);
            auto *expl = NewPlainLabel(GetText(id + 1000), g->panel);
            expl->setProperty("Tag", id + 1000);
            expl->setWordWrap(true);
            expl->setMinimumWidth(120);
            // ResetExportOptions finds the explanation of 20181 by this name in order to grey it
            // together with its radio.
            expl->setObjectName(QStringLiteral("Explanation%1").arg(id));
            grid->addWidget(r, row, 0);
            grid->addWidget(expl, row, 1);
            ++row;
            g->radios.append({id, r});
            const int caption = d.caption;
            // The clicked signal does not fire on setChecked, so OptionClicked runs for the user's
            // choices and not while ResetExportOptions sets the defaults.
            connect(r, &QRadioButton::clicked, this, [this, caption] { OptionClicked(caption); });
        }
        g->panel->hide();
        // A height of 0 is the collapsed state from which Morph starts to open the panel.
        g->panel->setMaximumHeight(0);
        gl->addWidget(g->panel);
        il->addWidget(g->box);
        const int caption = d.caption;
        connect(g->link, &QLabel::linkActivated, this, [this, caption] { ToggleGroup(caption); });
        connect(g->toggle, &QToolButton::clicked, this, [this, caption] { ToggleGroup(caption); });
        groups.append(g);
    }
    il->addStretch(1); // the filler below the groups
    PanelOptions->setWidget(inner);
    pages->addWidget(PanelOptions);

    // E-mail page.
    auto *mail = new QWidget;
    auto *ml = new QVBoxLayout(mail);
    auto *mailTitle = NewPlainLabel(GetText(20190), mail);
    mailTitle->setProperty("Tag", 20190);
    mailTitle->setFont(DialogHeadingFont());
    MailList = new QListWidget(mail);
    ml->addWidget(mailTitle);
    ml->addWidget(MailList, 1);
    pages->addWidget(mail);

    // Disk page.
    auto *disk = new QWidget;
    auto *dl = new QVBoxLayout(disk);
    auto *diskTitle = NewPlainLabel(GetText(20191), disk);
    diskTitle->setProperty("Tag", 20191);
    diskTitle->setFont(DialogHeadingFont());
    DriveList = new QListWidget(disk);
    auto *refresh = new QPushButton(GetText(3024), disk);
    refresh->setProperty("Tag", 3024);
    dl->addWidget(diskTitle);
    dl->addWidget(DriveList, 1);
    dl->addWidget(refresh, 0, Qt::AlignRight);
    connect(refresh, &QPushButton::clicked, this, &TExportWizardForm::Button1Click);
    connect(DriveList, &QListWidget::itemSelectionChanged, this, &TExportWizardForm::DriveListChange);
    pages->addWidget(disk);
    // Looks for plugged or removed drives every two seconds. ShowPage starts and stops it, so it
    // runs only while the disk page is shown.
    drivePoll = new QTimer(this);
    drivePoll->setInterval(2000);
    connect(drivePoll, &QTimer::timeout, this, &TExportWizardForm::BuildDriveList);

    // Progress page.
    auto *progress = new QWidget;
    auto *gl = new QVBoxLayout(progress);
    auto *progTitle = NewPlainLabel(GetText(5910), progress);
    progTitle->setProperty("Tag", 5910);
    progTitle->setFont(DialogHeadingFont());
    ProgressBar = new QProgressBar(progress);
    ProgressList = new QListWidget(progress);
    gl->addWidget(progTitle);
    gl->addWidget(ProgressBar);
    gl->addWidget(ProgressList, 1);
    pages->addWidget(progress);

    // Buttons below the pages.
    auto *buttons = new QHBoxLayout;
    AeroButton = new TWizardButtons(this);
    Next = new QPushButton(GetText(3026), this);
    Next->setProperty("Tag", 3026);
    Cancel = new QPushButton(GetText(3001), this);
    Cancel->setProperty("Tag", 3001);
    Done = new QPushButton(GetText(3025), this);
    Done->setProperty("Tag", 3025);
    buttons->addWidget(AeroButton);
    buttons->addStretch(1);
    buttons->addWidget(Next);
    buttons->addWidget(Cancel);
    buttons->addWidget(Done);
    outer->addLayout(buttons);
    Next->hide();
    Done->hide();
    AeroButton->SetBackEnabled(false);
    AeroButton->SetForwardEnabled(false);
    connect(Next, &QPushButton::clicked, this, &TExportWizardForm::NextClick);
    connect(Cancel, &QPushButton::clicked, this, &TExportWizardForm::CancelClick);
    connect(Done, &QPushButton::clicked, this, &TExportWizardForm::DoneClick);
    connect(AeroButton, &TWizardButtons::BackClick, this, &TExportWizardForm::BackClick);
    // The forward arrow shares the slot of Next, and SyncForward keeps its enabled state equal to
    // that of the button.
    connect(AeroButton, &TWizardButtons::ForwardClick, this, &TExportWizardForm::NextClick);
    // Push buttons in a QDialog are auto-default, so Enter pressed elsewhere in the dialog could
    // trigger them. This keeps Enter from moving on or cancelling by accident.
    Next->setAutoDefault(false);
    Cancel->setAutoDefault(false);
    resize(std::max(560, people->sizeHint().width() + 8), 460);
}

// The worker writes through this object's copyCancel flag and its thread handle is a member, so it
// has to end before the members go. Destroying a joinable std::thread would terminate the program.
// The join waits until the file being copied is finished. Groups are plain structs without a Qt
// parent and are deleted by hand, while their widgets belong to the dialog.
TExportWizardForm::~TExportWizardForm()
{
    copyCancel = true;
    if (copyThread.joinable()) copyThread.join();
    qDeleteAll(groups);
}

TExportWizardForm::Page TExportWizardForm::CurrentPage() const
{
    return Page(pages->currentIndex());
}

QWidget *TExportWizardForm::PageWidget(Page p) const
{
    return pages->widget(int(p));
}

// Gives nullptr for an unknown number. ResetExportOptions and OptionClicked use the result
// unchecked, so the numbers they pass must stay in the table of the constructor.
QRadioButton *TExportWizardForm::Option(int textId) const
{
    for (Group *g : groups)
        for (const auto &[id, r] : g->radios)
            if (id == textId) return r;
    return nullptr;
}

// Like GroupToggle and GroupPanel, finds a group by the text number of its caption, for example
// 20140, and gives nullptr if there is none.
QLabel *TExportWizardForm::GroupLink(int groupTextId) const
{
    for (Group *g : groups)
        if (g->captionId == groupTextId) return g->link;
    return nullptr;
}

QToolButton *TExportWizardForm::GroupToggle(int groupTextId) const
{
    for (Group *g : groups)
        if (g->captionId == groupTextId) return g->toggle;
    return nullptr;
}

QWidget *TExportWizardForm::GroupPanel(int groupTextId) const
{
    for (Group *g : groups)
        if (g->captionId == groupTextId) return g->panel;
    return nullptr;
}

void TExportWizardForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored. They must not restart the wizard.
    if (event->spontaneous()) return;
    TranslateForm(this);
    Next->hide();
    Done->hide();
    Cancel->setFocus();
    // A dialog shown again on the people or progress page starts over with an empty selection. On
    // the options page it must not, because ExportToFile hides and shows the dialog there and the
    // marked persons have to survive.
    if (CurrentPage() == pgPeople || CurrentPage() == pgProgress) ShowPeoplePage();
    const int captionId = mode == exportToFile ? 1021 : mode == exportToGo ? 1022 : 1030;
    setWindowTitle(PlainWindowTitle(StripAmpersand(StripEllipsis(GetText(captionId)))));
}

// Page changes go through here so that the drive poll follows the page. Switching the stack
// directly would leave the timer running on other pages or idle on the disk page.
void TExportWizardForm::ShowPage(Page p)
{
    pages->setCurrentIndex(int(p));
    if (p == pgDisk)
        drivePoll->start();
    else
        drivePoll->stop();
}

void TExportWizardForm::SyncForward()
{
    // isHidden reports only an explicit hide. isVisible would also be false while the dialog
    // itself is not on screen, and the arrow would then be disabled although Next is available.
    AeroButton->SetForwardEnabled(Next->isEnabled() && !Next->isHidden());
}

// Returning here discards the selection, so each link on this page starts from a tree without
// export marks. The number of persons is put into the caption of the first link, with 0 when no
// tree is set.
void TExportWizardForm::ShowPeoplePage()
{
    if (tree) tree->ClearAllTagsForExport();
    QString text = GetText(20120);
    ReplaceFirst(text, QStringLiteral("%s"), QString::number(tree ? tree->INDIviduals.Count() : 0));
    SelectIndisAll->setText(text);
    AeroButton->SetBackEnabled(false);
    Next->hide();
    ShowPage(pgPeople);
    SyncForward();
}

// Entered after a choice of persons and sets all options back to their defaults. The ways back
// from a later page use ShowPage or ReturnToOptions instead, which leave the options alone.
void TExportWizardForm::ShowOptionsPage()
{
    ResetExportOptions();
    ShowPage(pgOptions);
    PanelOptions->setFocus();
    Next->show();
    SyncForward();
}

void TExportWizardForm::ReturnToOptions()
{
    // The selection and the options as they were.
    ShowPage(pgOptions);
    Next->show();
    Next->setEnabled(true);
    // SendExportByMail hides the bar, so it is shown again for a later attempt.
    ProgressBar->show();
    AeroButton->SetBackEnabled(true);
    SyncForward();
}

void TExportWizardForm::RestoreSelection(const QList<TIndividual *> &selection)
{
    // A failed write has ended the export modes; the user keeps the choice.
    for (TIndividual *indi : selection) indi->PrepareForExport();
}

// Without a chooser the result is empty, which the callers treat like a cancelled choice.
QList<TIndividual *> TExportWizardForm::Choose(bool several)
{
    return services.choose ? services.choose(several) : QList<TIndividual *>{};
}

void TExportWizardForm::SelectIndisAllClick()
{
    if (!tree) return;
    // BackClick reads this flag on the options page to decide between the people page and the
    // hand-picked list, so each of the five links sets it.
    extendedindiselect = false;
    SelectAllForExport(*tree);
    ShowOptionsPage();
}

void TExportWizardForm::SelectIndisRelativesClick()
{
    const QList<TIndividual *> chosen = Choose(false);
    // Nothing has been changed up to here, so an empty answer leaves the people page as it was.
    if (chosen.isEmpty() || !tree) return;
    extendedindiselect = false;
    AddRelativesToExport(*tree, chosen.first());
    ShowOptionsPage();
}

void TExportWizardForm::SelectIndisAncestorsClick()
{
    const QList<TIndividual *> chosen = Choose(false);
    if (chosen.isEmpty()) return;
    extendedindiselect = false;
    AddAncestorsToExport(chosen.first());
    ShowOptionsPage();
}

void TExportWizardForm::SelectIndisDescendentsClick()
{
    const QList<TIndividual *> chosen = Choose(false);
    if (chosen.isEmpty()) return;
    extendedindiselect = false;
    AddDescendantsToExport(chosen.first());
    ShowOptionsPage();
}

// The list is filled and shown before the chooser opens. If the user cancels the chooser, the
// wizard stays on an empty list with Next disabled, and more persons can be added with the plus
// button.
void TExportWizardForm::SelectindisExtendedClick()
{
    extendedindiselect = true;
    FillExportPeopleList();
    ShowPage(pgHandPicked);
    AeroButton->SetBackEnabled(true);
    AddPeopleClick();
}

// A person is added by marking it in the tree, and the list is then read back from the marks.
// There is no second list that could differ from what is exported.
void TExportWizardForm::AddPeopleClick()
{
    for (TIndividual *indi : Choose(true))
        if (indi) indi->PrepareForExport();
    FillExportPeopleList();
}

void TExportWizardForm::RemovePeopleClick()
{
    // The loop only clears marks and leaves the model alone, so the row numbers stay valid until
    // the refill below.
    for (const QModelIndex &i : IndiList->selectionModel()->selectedRows())
        if (TIndividual *indi = IndiModel->Person(i.row())) indi->FinishExport();
    FillExportPeopleList();
}

void TExportWizardForm::FillExportPeopleList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    IndiModel->SetPersons(tree ? ExportedIndividuals(*tree) : QList<TIndividual *>{});
    // A model reset clears the selection without emitting selectionChanged, so the connected
    // handler does not run and the button has to be disabled here.
    RemovePeople->setEnabled(false);
    QApplication::restoreOverrideCursor();
    Next->show();
    // At least one person is needed to go on; removing the last one disables Next and, through
    // SyncForward, the arrow.
    Next->setEnabled(IndiModel->rowCount() > 0);
    SyncForward();
}

void TExportWizardForm::ResetExportOptions()
{
    options = TExportOptions{};
    const bool toGo = mode == exportToGo;
    // This choice exists only for the portable copy; in the other modes it stays visible but grey.
    Option(20181)->setEnabled(toGo);
    if (QLabel *expl = findChild<QLabel *>(QStringLiteral("Explanation20181"))) expl->setEnabled(toGo);
    // One default for each group. Because setChecked does not reach OptionClicked, these radios
    // have to agree with the defaults of TExportOptions, or the page would show something other
    // than what is exported.
    for (int id : {20141, 20152, 20171, 20161, 20182}) Option(id)->setChecked(true);
    for (Group *g : groups)
        for (const auto &[id, r] : g->radios)
            if (r->isChecked()) g->link->setText(linkHtml(r->text()));
    Next->setEnabled(true);
    AeroButton->SetBackEnabled(true);
    SyncForward();
}

// Reads the state of the radios again instead of relying on which one was clicked, and writes only
// the options of the given group.
void TExportWizardForm::OptionClicked(int caption)
{
    const auto checked = [&](int id) { return Option(id)->isChecked(); };
    switch (caption) {
    case 20140:
        // The radios are tested from the last to the second, and the first is what remains: 20143
        // gives olRemoveDataAndName, 20141 gives olAll.
        options.OptionsLiving = checked(20144)   ? olRemoveIndi
                                : checked(20143) ? olRemoveDataAndName
                                : checked(20142) ? olRemoveData
                                                 : olAll;
        break;
    case 20150:
        options.OptionsWithConfidentialData = checked(20151);
        break;
    case 20170:
        options.OptionsWithNotes = checked(20171);
        break;
    case 20160:
        options.OptionsWithSources = checked(20161);
        break;
    case 20180:
        // Cleared first because 20181 and 20182 both store meoAll and differ only in this flag.
        // Without the reset, a change from 20181 to another radio would keep it set.
        options.OptionsINcludeMedia = false;
        if (checked(20181)) {
            options.OptionsWithMedia = meoAll;
            options.OptionsINcludeMedia = true;
        } else if (checked(20182)) {
            options.OptionsWithMedia = meoAll;
        } else if (checked(20183)) {
            options.OptionsWithMedia = meoURLs;
        } else {
            options.OptionsWithMedia = meoNone;
        }
        break;
    }
    for (Group *g : groups)
        if (g->captionId == caption)
            for (const auto &[id, r] : g->radios)
                if (r->isChecked()) g->link->setText(linkHtml(r->text()));
}

void TExportWizardForm::ToggleGroup(int caption)
{
    for (Group *g : groups)
        if (g->captionId == caption) {
            const qreal dpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
            const bool open = g->panel->isVisible() && g->panel->maximumHeight() > 0;
            // Scales the height to the screen: a tall value of 157 stays 157 pixels at 96 dpi and
            // becomes 236 at 144 dpi, where the exact result is 235.5.
            const int target = open ? 0 : int(std::lround(dpi * g->tallDpi / 96.0));
            g->toggle->setArrowType(open ? Qt::DownArrow : Qt::UpArrow);
            // When opening, the size hint wins if it is larger, so that long translated texts are
            // not cut off. When closing, both values are 0.
            Morph(g->panel, std::max(target, open ? 0 : g->panel->sizeHint().height()));
        }
}

// Animates the height limit of a panel from its present value to target. The timer is a child of
// the panel and the panel is the context of the connection, so both end with it.
void TExportWizardForm::Morph(QWidget *panel, int target)
{
    const int start = panel->isVisible() ? panel->maximumHeight() : 0;
    // One step for each 20 pixels, but at least 8. A change of 157 pixels takes 8 steps or about
    // 240 ms, one of 300 pixels 15 steps or about 450 ms.
    const int steps = std::max(8, int(std::lround(std::abs(target - start) / 20.0)));
    auto *timer = new QTimer(panel);
    timer->setInterval(30);
    auto step = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, panel, [this, panel, timer, step, steps, start, target] {
        const int b = ++*step;
        // Blends start and target linearly. From 0 to 157 in 8 steps, step 4 gives 78.5, rounded
        // to 79, and the last step gives exactly target.
        const int h = int(std::lround(double(steps - b) * start / steps + double(target) * b / steps));
        panel->setMaximumHeight(h);
        // Hides the panel once a closing run reaches 0, which ToggleGroup later reads as closed.
        panel->setVisible(h > 0);
        PanelOptions->ensureWidgetVisible(panel, 0, 0);
        if (b >= steps) timer->deleteLater();
        if (b >= steps) timer->stop();
    });
    timer->start();
}

// Returns true only when the file was written and the dialog accepted. After a cancelled choice or
// a failed write the user is back on the options page with persons and options unchanged.
bool TExportWizardForm::ExportToFile()
{
    if (!services.files) return false;
    hide();
    const std::optional<TFileChoice> choice =
        services.files->Save(parentWidget(), GEDCOMSaveFilter(), DialogStartFolder(DialogFolderTree),
                             QStringLiteral("ged"));
    if (!choice) {
        // show comes before ReturnToOptions because showEvent hides Next, which ReturnToOptions
        // then brings back. The other order would leave the page without a way forward.
        show();
        ReturnToOptions();
        return false;
    }
    RememberDialogFolder(DialogFolderTree, choice->fileName);
    // Taken before the write, since afterwards the marks can no longer tell who was selected.
    const QList<TIndividual *> selection = ExportedIndividuals(*tree);
    try {
        // Always UTF-8, whichever filter was chosen.
        WriteExportFile(*tree, choice->fileName, options);
    } catch (const std::exception &e) {
        RestoreSelection(selection);
        show();
        ReturnToOptions();
        if (services.message) services.message(format(30600, QString::fromStdString(e.what())));
        return false;
    }
    accept();
    return true;
}

void TExportWizardForm::NextClick()
{
    if (!Next->isEnabled() && CurrentPage() != pgMail) return;
    switch (CurrentPage()) {
    case pgHandPicked:
        ShowOptionsPage();
        break;
    case pgOptions:
        if (mode == exportToMail) {
            FillMailRecipientsPage();
            // With no recipients to list there is nothing to show on the mail page, so the export
            // is sent at once.
            if (MailList->count() == 0) SendExportByMail();
        } else if (mode == exportToFile) {
            ExportToFile();
        } else {
            // The page change starts the poll, and the direct call fills the list without waiting
            // two seconds for the first tick.
            ShowPage(pgDisk);
            BuildDriveList();
        }
        break;
    case pgMail:
        SendExportByMail();
        break;
    case pgDisk:
        StartCopy();
        break;
    default:
        break;
    }
}

void TExportWizardForm::BackClick()
{
    switch (CurrentPage()) {
    case pgHandPicked:
        ShowPeoplePage();
        break;
    case pgOptions:
        // A hand-picked selection is kept and listed again. After the other links the step back
        // leads to the people page, which clears the marks.
        if (extendedindiselect) {
            FillExportPeopleList();
            ShowPage(pgHandPicked);
        } else {
            ShowPeoplePage();
        }
        break;
    case pgMail:
        ShowPage(pgOptions);
        break;
    case pgDisk:
        ShowPage(pgOptions);
        // The disk page disables Next while no drive is selected; the options page can always go
        // on.
        Next->setEnabled(true);
        break;
    default:
        break;
    }
    SyncForward();
}

void TExportWizardForm::FillMailRecipientsPage()
{
    MailList->clear();
    for (const QString &entry : FillMailRecipients(*tree)) {
        auto *item = new QListWidgetItem(entry, MailList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    ShowPage(pgMail);
}

void TExportWizardForm::Log(const QString &line)
{
    ProgressList->addItem(line);
    ProgressList->scrollToBottom();
}

// The end state after mailing or copying, also when it failed: Done is the only button left, and
// neither arrow leads back to the earlier pages.
void TExportWizardForm::ShowDone()
{
    Cancel->hide();
    Done->show();
    Next->hide();
    AeroButton->SetBackEnabled(false);
    AeroButton->SetForwardEnabled(false);
    Done->setFocus();
}

// Writes the export to the temporary folder, makes a copy named send.ged for the attachment and
// passes that to the mail service. A failed write returns to the options page. A failed copy or
// send still ends with Done, because the written file exists and the user can attach it by hand.
void TExportWizardForm::SendExportByMail()
{
    ShowPage(pgProgress);
    Next->hide();
    ProgressBar->hide();
    QString file;
    const QList<TIndividual *> selection = ExportedIndividuals(*tree);
    try {
        file = MailExportFileName(*tree, zolt::userTempDir());
        Log(QStringLiteral("creating... ") + QFileInfo(file).fileName());
        WriteExportFile(*tree, file, options);
    } catch (const std::exception &e) {
        RestoreSelection(selection);
        const QString reason = QString::fromStdString(e.what());
        Log(QStringLiteral("... failed (%1)").arg(reason));
        ReturnToOptions();
        if (services.message) services.message(format(30600, reason));
        return;
    }
    QString error;
    const QString attachment = zolt::PrivateAttachmentCopy(file, QStringLiteral("send.ged"), &error);
    bool sent = false;
    // sent stays false when the copy failed or no mail service is set, so both cases take the
    // manual way below.
    if (!attachment.isEmpty() && services.mail) sent = services.mail->SendAttachment(attachment, &error);
    // Names the file the user is to attach: the copy, or the original export if no copy could be
    // made.
    const QString shown = attachment.isEmpty() ? file : attachment;
    if (sent) {
        Log(GetText(30611));
    } else {
        // Without a mail program that takes attachments: an empty message and the file's folder.
        Log(QStringLiteral("... failed (%1)").arg(error));
        if (services.openUrl) {
            services.openUrl(QUrl(QStringLiteral("mailto:")));
            services.openUrl(QUrl::fromLocalFile(QFileInfo(shown).absolutePath()));
        }
        if (services.message) services.message(format(30601, error, QDir::toNativeSeparators(shown)));
    }
    ShowDone();
}

void TExportWizardForm::Button1Click()
{
    BuildDriveList();
}

void TExportWizardForm::BuildDriveList()
{
    AeroButton->SetBackEnabled(true);
    Next->show();
    const QList<zolt::RemovableDrive> drives = zolt::RemovableDrives::list();
    // The poll rebuilds only when something changed, so a choice is not lost.
    QStringList roots;
    for (const zolt::RemovableDrive &d : drives) roots << d.root;
    QStringList shown;
    for (int i = 0; i < DriveList->count(); ++i) shown << DriveList->item(i)->data(Qt::UserRole).toString();
    // Compares the root paths in order. With one drive shown and a second one plugged in, the
    // lists differ and the rows are built again; the row for no drives carries an empty root,
    // which also differs from an empty list.
    if (roots != shown || DriveList->count() == 0) {
        // Read before clear, which deletes the items.
        const QString selected =
            DriveList->currentItem() ? DriveList->currentItem()->data(Qt::UserRole).toString() : QString();
        DriveList->clear();
        for (const zolt::RemovableDrive &d : drives) {
            auto *item = new QListWidgetItem(d.caption, DriveList);
            item->setData(Qt::UserRole, d.root);
            item->setToolTip(PlainToolTip(d.root));
            item->setIcon(style()->standardIcon(d.image == 0 ? QStyle::SP_DriveFDIcon : QStyle::SP_DriveHDIcon));
            if (d.root == selected) item->setSelected(true);
        }
        if (drives.isEmpty()) {
            auto *item = new QListWidgetItem(GetText(30610), DriveList);
            // The row that says there are no drives cannot be selected, so it never enables Next.
            item->setFlags(Qt::NoItemFlags);
        }
    }
    // Next has to match the list after each call, also when the rows were left as they are.
    DriveListChange();
}

void TExportWizardForm::DriveListChange()
{
    const QList<QListWidgetItem *> sel = DriveList->selectedItems();
    Next->setEnabled(!sel.isEmpty() && !sel.first()->data(Qt::UserRole).toString().isEmpty());
    SyncForward();
}

// Prepares the portable copy on the UI thread and then copies the files on a worker. The progress
// steps and the final result come back as queued calls, and CopyFinished ends the run.
void TExportWizardForm::StartCopy()
{
    const QList<QListWidgetItem *> sel = DriveList->selectedItems();
    if (sel.isEmpty() || copying) return;
    const QString root = sel.first()->data(Qt::UserRole).toString();
    ShowPage(pgProgress);
    Next->hide();
    AeroButton->SetBackEnabled(false);
    AeroButton->SetForwardEnabled(false);
    TPortablePlan plan;
    try {
        const TPortableSources sources = services.sources ? services.sources() : RunningProgramSources({});
        // The plan holds the log lines and the copy steps. An exception here comes before copying
        // is set and before a thread exists, so the run can end at once through ShowDone.
        plan = WritePortableCopy(*tree, root, QStringLiteral("ZoltToGo/"), options, sources, services.freeSpace);
    } catch (const std::exception &e) {
        const QString reason = QString::fromStdString(e.what());
        Log(QStringLiteral("... failed (%1)").arg(reason));
        ShowDone();
        if (services.message) services.message(format(30604, reason));
        return;
    }
    for (const QString &line : std::as_const(plan.log)) Log(line);
    // Kept after the worker has its own copy, because CopyFinished needs the total to count what
    // was not copied.
    copySteps = plan.steps;
    ProgressBar->setRange(0, int(copySteps.size()));
    ProgressBar->setValue(0);
    // Set before the thread starts, so that Cancel, Escape and closing already ask the worker to
    // stop instead of closing the dialog.
    copying = true;
    copyCancel = false;
    // The files are copied off the UI thread; Cancel stays usable and stops after the current file.
    QPointer<TExportWizardForm> self(this);
    copyThread = std::thread([this, self, steps = copySteps] {
        const TCopyResult result = CopyPortableFiles(
            steps,
            [self](int step, const QString &line) {
                // Widgets may be used only on the UI thread, so the call is queued to the
                // application object, which outlives the dialog. The guarded pointer is empty once
                // the dialog is gone, and the call then does nothing.
                QMetaObject::invokeMethod(
                    qApp,
                    [self, step, line] {
                        if (!self) return;
                        self->Log(line);
                        // Steps count from 0 and the bar shows finished ones: after step 0 it
                        // stands at 1.
                        self->ProgressBar->setValue(step + 1);
                    },
                    Qt::QueuedConnection);
            },
            &copyCancel);
        // Queued after all progress calls to the same receiver, so the last log line appears
        // before the result.
        QMetaObject::invokeMethod(
            qApp,
            [self, result] {
                if (self) self->CopyFinished(result);
            },
            Qt::QueuedConnection);
    });
}

void TExportWizardForm::CopyFinished(const TCopyResult &result)
{
    // The worker queues this call as its last action, so the join is short. It has to come before
    // copying is cleared, because a new thread may not be assigned over one that is still
    // joinable.
    if (copyThread.joinable()) copyThread.join();
    copying = false;
    ProgressBar->setValue(ProgressBar->maximum());
    // A cancelled run counts as incomplete even without failures. With 10 steps and 7 files
    // copied, the message names 3.
    const QString text = result.failures.isEmpty() && !result.cancelled
                             ? GetText(30602)
                             : format(30603, QString::number(copySteps.size() - result.copied));
    Log(text);
    ShowDone();
    if (services.message) services.message(text);
}

// Handles events while it waits, because copying is cleared by CopyFinished, which itself arrives
// as a queued event. Blocking this thread instead would never end.
void TExportWizardForm::WaitForCopy()
{
    while (copying) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// During a copy this only asks the worker to stop. The dialog stays open until CopyFinished has
// reported the result and shown Done.
void TExportWizardForm::CancelClick()
{
    if (copying) {
        copyCancel = true;
        return;
    }
    reject();
}

void TExportWizardForm::DoneClick()
{
    accept();
}

// Escape arrives here without passing CancelClick, so the check for a running copy is repeated.
// Otherwise the export marks are removed, so a cancelled wizard leaves no selection behind in the
// tree.
void TExportWizardForm::reject()
{
    if (copying) {
        copyCancel = true;
        return;
    }
    if (tree) tree->ClearAllTagsForExport();
    QDialog::reject();
}

void TExportWizardForm::closeEvent(QCloseEvent *event)
{
    if (copying) {
        copyCancel = true;
        // Keeps the window open until the worker has stopped. Without a running copy, QDialog
        // turns closing into reject, which clears the marks.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
