/*
 * Shows the state of the open family tree in tabs: file facts and record counts, the submitter,
 * the import log, and memory and instance counters. Showing the window fills it and starts a
 * timer, which calls DataUpdate each second; that rewrites the facts and counters but leaves the
 * submitter's edits and the log alone. What the user types about the submitter goes back to the
 * tree through the OK button. A large log is read on a worker and handed back to the window's
 * thread. Actions outside the window go through the callbacks in services, which may be unset.
 */
#include "shell/StatusForm.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/LanguageTexts.h"
#include "controls/PlainText.h"
#include "controls/ShellDialogs.h"
#include "gedcom/FileStatus.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesTree.h"
#include "model/InstanceCounts.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "platform/FileReplace.h"
#include "platform/HeapGrowth.h"
#include "platform/MallocInfo.h"
#include "platform/ThreadPools.h"
#include "platform/ZoltEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QScrollBar>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

// The limit passed to ReadLogLines; ShowImportLog names it in the note it adds when the log was
// cut.
constexpr int kMaxLogLines = 100000;
// A larger import log is read on a worker.
constexpr qint64 kLogReadAtOnceBytes = 4 * 1024 * 1024;
// What a worker reading a large log sets aside for the lines at once.
constexpr size_t kLogHeapBytes = 24 * 1024 * 1024;

// The ampersand has to go before the text is escaped, since escaping makes entities such as &lt;
// that start with one. The target "#" leads nowhere: it only makes the label emit linkActivated.
QString linkText(int textId)
{
    return QStringLiteral("<a href=\"#\">%1</a>").arg(StripAmpersand(GetText(textId)).toHtmlEscaped());
}

QLabel *valueLabel(QWidget *parent)
{
    auto *l = NewPlainLabel(parent);
    l->setTextFormat(Qt::PlainText); // names from files are shown as they are
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

// Divides without rounding up, and each limit still belongs to the smaller unit: 1024 gives "1024
// Bytes", 1025 gives "1 kBytes", 1048576 gives "1024 kBytes" and 1572864 gives "1 MBytes".
QString MemorySizeText(qint64 bytes)
{
    if (bytes <= 1024) return QStringLiteral("%1 Bytes").arg(bytes);
    if (bytes <= 1048576) return QStringLiteral("%1 kBytes").arg(bytes / 1024);
    return QStringLiteral("%1 MBytes").arg(bytes / 1048576);
}

// Builds all pages but adds only the main and submitter tabs. The log page gets its tab in
// ShowImportLog when there are lines, the debug page in ShowDebugPage.
TStatusForm::TStatusForm(TStatusServices services, QWidget *parent)
    : QDialog(parent), services(std::move(services))
{
    setObjectName(QStringLiteral("StatusForm"));
    // Closing frees the form, so anything needed from its controls must be read before close() is
    // called.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(DialogFont());
    auto *outer = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    outer->addWidget(Pages, 1);

    // Main page.
    auto *main = new QWidget;
    auto *ml = new QVBoxLayout(main);
    Title = valueLabel(main);
    QFont big = DialogHeadingFont();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    Title->setFont(big);
    ml->addWidget(Title);
    auto *details = NewRichLabel(QStringLiteral("<b>%1</b>").arg(GetText(5881).toHtmlEscaped()), main);
    // BoldTag and LinkTag mark labels whose text is HTML; event() makes them again after a
    // language change. Plain captions carry Tag instead.
    details->setProperty("BoldTag", 5881);
    ml->addWidget(details);
    auto *grid = new QGridLayout;
    int row = 0;
    // Adds a row with a caption and an empty value label, stores the label in the given member and
    // moves row on. A picture that belongs to the row just added therefore goes to row - 1.
    const auto fact = [&](int id, QLabel *&value) {
        auto *caption = NewPlainLabel(GetText(id), main);
        caption->setProperty("Tag", id);
        value = valueLabel(main);
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    };
    fact(5882, FileName);
    ReadOnlyPicture = NewPlainLabel(main);
    ReadOnlyPicture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    ReadOnlyPicture->setToolTip(GetText(36607));
    grid->addWidget(ReadOnlyPicture, row - 1, 2);
    fact(5883, Folder);
    fact(5884, FileSize);
    fact(5886, FileDate);
    fact(5885, Charset);
    fact(5916, SourceSystem);
    InfoButton = new QToolButton(main);
    InfoButton->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    InfoButton->setAutoRaise(true);
    grid->addWidget(InfoButton, row - 1, 2);
    Manufacturer = new QLabel(main);
    Manufacturer->setTextFormat(Qt::RichText); // built from escaped texts
    Manufacturer->setFrameShape(QFrame::StyledPanel);
    Manufacturer->setOpenExternalLinks(false);
    Manufacturer->hide();
    grid->addWidget(Manufacturer, row, 1, 1, 2);
    ++row;
    connect(InfoButton, &QToolButton::clicked, this, [this] { Manufacturer->setVisible(!Manufacturer->isVisible()); });
    // The link comes from the producer's text, so only http and https addresses are passed on, and
    // a click on any other scheme does nothing.
    connect(Manufacturer, &QLabel::linkActivated, this, [this](const QString &link) {
        const QUrl url(link);
        if ((url.scheme() == u"http" || url.scheme() == u"https") && this->services.openUrl) this->services.openUrl(url);
    });
    grid->setColumnStretch(1, 1);
    ml->addLayout(grid);

    // Counts with links.
    auto *counts = new QGridLayout;
    // The order of these rows is the order of the counts in the file facts: DataUpdate writes
    // count i into Counts[i]. A new kind needs its place in both. An entry without an action gets
    // a plain caption instead of a link.
    const struct {
        int id;
        const char *action;
    } kinds[] = {{5821, "EditEditIndi"}, {5020, nullptr},          {5200, "EditNotes"},
                 {5300, "EditMedia"},    {5150, "EditSources"},    {5130, nullptr},
                 {5100, "EditLocations"}, {5350, "EditTasks"}};
    row = 0;
    for (const auto &k : kinds) {
        auto *caption = k.action ? NewRichLabel(QString(), main) : NewPlainLabel(main);
        if (k.action) {
            caption->setProperty("LinkTag", k.id);
            caption->setText(linkText(k.id));
            const QString action = QLatin1String(k.action);
            connect(caption, &QLabel::linkActivated, this, [this, action] {
                if (this->services.runCommand) this->services.runCommand(action);
            });
        } else {
            caption->setProperty("Tag", k.id);
            caption->setText(GetText(k.id));
        }
        auto *value = valueLabel(main);
        value->setAlignment(Qt::AlignRight);
        counts->addWidget(caption, row, 0);
        counts->addWidget(value, row, 1);
        CountLinks.append(caption);
        Counts.append(value);
        // The row is hidden rather than left out, so the later labels keep their index in Counts.
        if (k.id == 5100) {
            caption->hide(); // places have their own window
            value->hide();
        }
        ++row;
    }
    NewTasksPicture = NewPlainLabel(main);
    NewTasksPicture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    // After the loop row - 1 is the last row, the one of the tasks, so the warning stands beside
    // their count.
    counts->addWidget(NewTasksPicture, row - 1, 2);
    counts->setColumnStretch(3, 1);
    ml->addLayout(counts);

    // Home person.
    auto *homeCaption = NewPlainLabel(GetText(5880), main);
    homeCaption->setProperty("Tag", 5880);
    QFont bold = DialogFont();
    bold.setBold(true);
    homeCaption->setFont(bold);
    ml->addWidget(homeCaption);
    auto *home = new QHBoxLayout;
    HomeIndiButton = new QToolButton(main);
    HomeIndiButton->setIconSize(QSize(32, 32));
    HomeIndiButton->setPopupMode(QToolButton::InstantPopup);
    HomeIndividual = new QLabel(main);
    HomeIndividual->setTextFormat(Qt::RichText);
    // The tree and its home person are looked up at the click, since either may have changed after
    // the label was written.
    connect(HomeIndividual, &QLabel::linkActivated, this, [this] {
        if (TFamTree *tree = CurrentTree(); tree && tree->HomeIndividual && this->services.showPerson)
            this->services.showPerson(tree->HomeIndividual);
    });
    auto *menu = new QMenu(HomeIndiButton);
    QAction *change = menu->addAction(GetText(1938));
    QAction *nobody = menu->addAction(GetText(1939));
    change->setProperty("Tag", 1938);
    nobody->setProperty("Tag", 1939);
    connect(change, &QAction::triggered, this, &TStatusForm::SelectHomeIndividualClick);
    connect(nobody, &QAction::triggered, this, &TStatusForm::DeleteHomeIndividualClick);
    // The menu is parked in a property and not yet set on the button. DataUpdate attaches it while
    // there is a home person and detaches it otherwise.
    HomeIndiButton->setProperty("Menu", QVariant::fromValue<QObject *>(menu));
    connect(HomeIndiButton, &QToolButton::clicked, this, [this] {
        // Without a menu there is no home person to replace or remove, so a click goes straight to
        // the choice.
        if (!HomeIndiButton->menu()) SelectHomeIndividualClick();
    });
    home->addWidget(HomeIndiButton);
    home->addWidget(HomeIndividual, 1);
    ml->addLayout(home);
    ml->addStretch(1);
    Pages->addTab(main, StripAmpersand(GetText(1006)));

    // Submitter page.
    auto *subm = new QWidget;
    auto *sl = new QGridLayout(subm);
    // Captions carry their text ids, so a language switch translates them.
    const auto caption = [subm](int id) {
        QLabel *l = NewPlainLabel(GetText(id), subm);
        l->setProperty("Tag", id);
        return l;
    };
    sl->addWidget(caption(5851), 0, 0);
    SubmitterName = new QLineEdit(subm);
    sl->addWidget(SubmitterName, 0, 1, 1, 2);
    sl->addWidget(caption(5852), 1, 0, Qt::AlignTop);
    SubmitterAddress = new QPlainTextEdit(subm);
    sl->addWidget(SubmitterAddress, 1, 1, 1, 2);
    int srow = 2;
    // Each kind takes three grid rows starting at 2, so kind 2 has the caption 5855 and the rows 8
    // to 10. ProgressiveDisplay computes the same rows and has to follow a change made here. The
    // kinds are phone, fax, e-mail and web, as in FillSubmitter and GetSubmitter.
    for (int kind = 0; kind < 4; ++kind) {
        sl->addWidget(caption(5853 + kind), srow, 0);
        for (int i = 0; i < 3; ++i) {
            auto *e = new QLineEdit(subm);
            SubmitterEdits[kind].append(e);
            sl->addWidget(e, srow + i, 1);
            connect(e, &QLineEdit::textChanged, this, &TStatusForm::ProgressiveDisplay);
        }
        MoreLinks[kind] = NewRichLabel(linkText(5857), subm);
        MoreLinks[kind]->setProperty("LinkTag", 5857);
        sl->addWidget(MoreLinks[kind], srow, 2);
        connect(MoreLinks[kind], &QLabel::linkActivated, this, [this, kind] {
            // Reveals the first hidden edit of the kind and stops there, so each click adds one
            // line.
            for (QLineEdit *e : SubmitterEdits[kind])
                if (e->isHidden()) {
                    e->show();
                    e->setFocus();
                    break;
                }
            ProgressiveDisplay();
        });
        srow += 3;
    }
    sl->setColumnStretch(1, 1);
    Pages->addTab(subm, GetText(5850));

    // Import log page.
    importPage = new QWidget;
    auto *il = new QVBoxLayout(importPage);
    ImportLog = new QListView(importPage);
    // Equal heights spare the view from measuring each line, which matters with up to 100000 of
    // them.
    ImportLog->setUniformItemSizes(true);
    ImportLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ImportLogLines = new QStringListModel(ImportLog);
    ImportLog->setModel(ImportLogLines);
    auto *save = new QPushButton(GetText(3190), importPage);
    save->setProperty("Tag", 3190);
    il->addWidget(ImportLog, 1);
    il->addWidget(save, 0, Qt::AlignRight);
    connect(save, &QPushButton::clicked, this, &TStatusForm::SaveLogToFileClick);

    // Debug page, shown by F12.
    debugPage = new QWidget;
    auto *dl = new QVBoxLayout(debugPage);
    MemoryText = NewPlainLabel(debugPage);
    DebugCounters = new QListWidget(debugPage);
    auto *db = new QHBoxLayout;
    auto *purge = new QPushButton(GetText(30606), debugPage);
    auto *check = new QPushButton(GetText(30607), debugPage);
    auto *zero = new QPushButton(GetText(30608), debugPage);
    db->addWidget(purge);
    db->addWidget(check);
    db->addWidget(zero);
    dl->addWidget(MemoryText);
    dl->addWidget(DebugCounters, 1);
    dl->addLayout(db);
    connect(purge, &QPushButton::clicked, this, [] { zolt::trimMemory(); });
    connect(check, &QPushButton::clicked, this, [this] {
        // Runs the task checks for the current tree at once; without a runner or a tree only the
        // display is updated.
        if (TTaskCheckRunner *runner = TaskCheckRunner(); runner && CurrentTree()) runner->RunForTree(CurrentTree());
        DataUpdate();
    });
    // Takes the present use as the zero point of the figure in brackets. The value is capped
    // because memoryignore is an int while the byte count has 64 bits.
    connect(zero, &QPushButton::clicked, this, [this] { memoryignore = int(std::min<qint64>(zolt::allocatedMemoryBytes(), INT_MAX)); });

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    outer->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &TStatusForm::OKButtonClick);
    connect(Pages, &QTabWidget::currentChanged, this, [this] { Manufacturer->hide(); });

    // Only set up here; showEvent starts it and Finish stops it.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TStatusForm::DataUpdate);
    resize(520, 560);
    // Comes after resize, so that the default size does not replace the stored one. The key is the
    // same one Finish saves under.
    RestoreFormDimensions(QStringLiteral("Status"), this);
}

namespace
{
// A log of tens of thousands of lines takes longer to free than an event may last; the
// list is the model's alone once it lets go of it, so a worker frees it.
void releaseLogLines(QStringListModel *model, QStringList next)
{
    // This copy shares its data with the model. It has to be taken before setStringList, or the
    // model would drop the last reference and free the lines right there.
    QStringList old = model->stringList();
    model->setStringList(next);
    // Moving the list into the task leaves the worker with this function's reference, and the
    // lambda is mutable so that it can empty it. A list of up to 10000 lines is freed on return
    // instead.
    if (old.size() > 10000) zolt::WorkPool()->start([old = std::move(old)]() mutable { old = {}; });
}
} // namespace

TStatusForm::~TStatusForm()
{
    // The model still exists here, because Qt deletes child objects in the base class destructor,
    // after this body.
    releaseLogLines(ImportLogLines, {});
}

void TStatusForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored. Filling the pages again then would overwrite submitter text not yet stored.
    if (event->spontaneous()) return;
    if (parentWidget()) setWindowIcon(parentWidget()->windowIcon());
    TranslateForm(this);
    setWindowTitle(PlainWindowTitle(StripAmpersand(GetText(1006))));
    DataUpdate();
    FillSubmitter();
    FillImportLog();
    memoryignore = 0;
    OKButton->setFocus();
    Timer1->start();
}

// Rewrites everything that can change while the window is open, and copes with no tree by emptying
// the fields. It runs each second and after changes made here, so it must stay cheap and must not
// touch the edits.
void TStatusForm::DataUpdate()
{
    TFamTree *tree = CurrentTree();
    const TFileStatusFacts f = FileStatusFacts(tree, GetText(5090));
    Title->setText(f.title);
    FileName->setText(f.hasTree ? f.fileName : QString());
    Folder->setText(f.hasTree ? f.folder : QString());
    // A negative size means that there is none to show and gives a dash.
    FileSize->setText(!f.hasTree ? QString() : f.size < 0 ? QStringLiteral("-") : FileSizeText(f.size));
    FileDate->setText(f.hasTree ? f.created : QString());
    Charset->setText(f.hasTree ? f.charset : QString());
    SourceSystem->setText(f.sourceSystem);
    ReadOnlyPicture->setVisible(f.named && f.readOnly);
    InfoButton->setVisible(f.producerInfo);
    // The name is plain text and is escaped here, while producerHtml goes in as markup and has to
    // arrive already escaped.
    Manufacturer->setText(QStringLiteral("<b>%1</b><br>%2").arg(f.producerName.toHtmlEscaped(), f.producerHtml));
    // With producer information the panel stays as the user left it, open or closed; only its
    // absence forces it shut.
    if (!f.producerInfo) Manufacturer->hide();
    static const int order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 8; ++i) Counts[i]->setText(f.hasTree ? QString::number(f.counts[order[i]]) : QString());
    NewTasksPicture->setVisible(f.hasNewTasks);

    TIndividual *home = tree ? tree->HomeIndividual : nullptr;
    HomeIndiButton->setEnabled(tree != nullptr);
    const auto image = [this](int index) { return services.image ? services.image(index) : QIcon(); };
    // A new icon has the whole window laid out and painted again, and the facts are
    // updated at each person the person editor shows: the icon is made only when its
    // picture or the images differ from the last time.
    const int picture = !home ? 138 : home->sex() == u"M" ? 141 : home->sex() == u"F" ? 142 : 143;
    const QIcon base = image(picture);
    const QIcon mark = home ? image(234) : QIcon();
    // The key joins the picture number with the cache keys of both icons. This spares work only if
    // services.image returns the same icon for the same index, since a newly built icon has a new
    // cache key.
    const std::array<qint64, 3> iconKey{picture, base.cacheKey(), mark.cacheKey()};
    const bool newIcon = iconKey != homeIconKey;
    homeIconKey = iconKey;
    if (home) {
        HomeIndividual->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(home->nameanddates().toHtmlEscaped()));
        if (newIcon) {
            QPixmap pm = base.pixmap(32, 32);
            // A painter cannot draw on a null pixmap, so a missing picture is replaced by a
            // transparent one of the same size.
            if (pm.isNull()) pm = QPixmap(32, 32), pm.fill(Qt::transparent);
            QPainter p(&pm);
            // Draws the mark at 16 x 16 into the lower right quarter of the 32 x 32 picture.
            p.drawPixmap(16, 16, mark.pixmap(16, 16));
            // Painting has to end before the pixmap is copied into the icon.
            p.end();
            HomeIndiButton->setIcon(QIcon(pm));
        }
        HomeIndiButton->setMenu(qobject_cast<QMenu *>(HomeIndiButton->property("Menu").value<QObject *>()));
    } else {
        HomeIndividual->setText(tree ? GetText(5892).toHtmlEscaped() : QString());
        if (newIcon) HomeIndiButton->setIcon(base);
        HomeIndiButton->setMenu(nullptr);
    }

    // The counters are gathered only while the debug page has a tab, so the timer does not pay for
    // them otherwise.
    if (debugPage && Pages->indexOf(debugPage) >= 0) {
        const qint64 used = zolt::allocatedMemoryBytes();
        MemoryText->setText(QStringLiteral("%1: %2   (%3)")
                                .arg(GetText(30609), MemorySizeText(used), QString::number(used - memoryignore)));
        // Clearing the list loses the scroll position, and that would happen each second; it is
        // kept here and set again after the list is refilled.
        const int scroll = DebugCounters->verticalScrollBar()->value();
        DebugCounters->clear();
        const auto heading = [&](const char *h) { DebugCounters->addItem(QLatin1String(h)); };
        const auto counted = [&](std::initializer_list<const char *> names) {
            for (const char *n : names)
                DebugCounters->addItem(QStringLiteral("%1 %2").arg(QLatin1String(n)).arg(
                    zolt::InstanceCounts::count(QLatin1String(n))));
        };
        heading("__ previewer types __");
        counted({"TRep", "TConnectorRep", "TRenderContent", "TRenderContents", "TRenderFont", "TRenderFrame",
                 "TConditionalRenderFont", "TConditionalRenderFonts", "TConditionalRenderFrame",
                 "TConditionalRenderFrames", "TRenderList", "TRenderListEntry", "TRenderSettings", "TCSSDeclaration",
                 "TCSSDeclarations", "TCSSRuleset", "TCSSStyleSheet", "TParserTree"});
        heading("__ abstract data types __");
        counted({"TRecord", "TRecordWithNotes", "TRecordWithMMandNotesAndSources", "TRecordWithEvents"});
        heading("__ data types __");
        counted({"TAddress", "TChildren", "TEvent", "TLocation", "TNote", "TSourceCit", "TTask"});
        DebugCounters->verticalScrollBar()->setValue(scroll);
    }
}

// Loads the edits from the tree's submitter, or from a null one when no tree is open. Text typed
// but not stored is replaced.
void TStatusForm::FillSubmitter()
{
    TFamTree *tree = CurrentTree();
    const TSubmitterFields f = SubmitterFields(tree ? tree->FileSubmitter : nullptr);
    SubmitterName->setText(f.name);
    SubmitterAddress->setPlainText(f.postal.join(u'\n'));
    const QStringList *lists[4] = {&f.phones, &f.fax, &f.eMail, &f.web};
    for (int kind = 0; kind < 4; ++kind)
        for (int i = 0; i < 3; ++i) {
            QLineEdit *e = SubmitterEdits[kind][i];
            // value(i) gives an empty string past the end of the list. With one phone number the
            // first edit shows it, and the other two are empty and hidden; the first edit of a
            // kind always shows.
            e->setText(lists[kind]->value(i));
            e->setVisible(i == 0 || !e->text().isEmpty());
        }
    // Setting a text has already triggered this through textChanged, but before the visibility of
    // that edit was settled, so the last word is needed here.
    ProgressiveDisplay();
}

void TStatusForm::ProgressiveDisplay()
{
    // A kind's "more..." stands while its last visible edit holds text and another is hidden.
    for (int kind = 0; kind < 4; ++kind) {
        const QList<QLineEdit *> &edits = SubmitterEdits[kind];
        int lastVisible = 0;
        // isHidden tells whether an edit was hidden itself. Visibility on screen would not do,
        // because the edits also count while another tab is in front.
        for (int i = 0; i < 3; ++i)
            if (edits[i]->isVisibleTo(this) || !edits[i]->isHidden()) lastVisible = i;
        const bool more = lastVisible < 2 && !edits[lastVisible]->text().isEmpty();
        MoreLinks[kind]->setVisible(more);
        if (auto *grid = qobject_cast<QGridLayout *>(MoreLinks[kind]->parentWidget()->layout())) {
            // Puts the link beside the last visible edit. For kind 1 with two edits shown,
            // lastVisible is 1 and the row is 2 + 3 + 1 = 6.
            const int row = 2 + kind * 3 + lastVisible;
            grid->removeWidget(MoreLinks[kind]);
            grid->addWidget(MoreLinks[kind], row, 2);
        }
    }
}

void TStatusForm::GetSubmitter()
{
    TFamTree *tree = CurrentTree();
    if (!tree) return;
    TSubmitterFields f;
    f.name = SubmitterName->text();
    const QString address = SubmitterAddress->toPlainText();
    // Splitting an empty text gives one empty line, so an empty address is turned into an empty
    // list explicitly.
    f.postal = address.isEmpty() ? QStringList() : address.split(u'\n');
    QStringList *lists[4] = {&f.phones, &f.fax, &f.eMail, &f.web};
    // Hidden and empty edits are read too, so each list has three entries, with empty strings
    // among them where nothing was typed.
    for (int kind = 0; kind < 4; ++kind)
        for (QLineEdit *e : SubmitterEdits[kind]) lists[kind]->append(e->text());
    StoreSubmitterFields(*tree, f);
}

// Reads the tree's log at once or, above 4 MB, on a worker; both ways end in ShowImportLog. A
// missing file has size 0, takes the direct way and yields no lines, which removes the page.
void TStatusForm::FillImportLog()
{
    TFamTree *tree = CurrentTree();
    const QString name = tree ? tree->LOGfilename : QString();
    // Numbers each reading. If the window is filled again while reading 1 still runs, logRequest
    // becomes 2 and the late result of 1 is dropped.
    const int request = ++logRequest;
    if (!name.isEmpty() && QFileInfo(name).size() > kLogReadAtOnceBytes) {
        // The log of a large file has up to a million lines: its first lines are read
        // on a worker (only the file is read there), so that the window shows at once;
        // the page follows.
        QPointer<TStatusForm> self(this);
        zolt::WorkPool()->start([self, name, request] {
            // The lines (up to about 20 MB) would grow the worker's heap a page at a
            // time, each step a change of the process's memory map that stalls the
            // window's own thread on a virtual machine: the heap grows once instead.
            zolt::reserveThreadHeap(kLogHeapBytes, false);
            bool truncated = false;
            QStringList lines = ReadLogLines(name, kMaxLogLines, &truncated);
            // The result is posted to the application object, since the window may be gone by
            // then. The pointer is tested on the window's own thread, where the window is also
            // destroyed, so it cannot vanish between the test and the call.
            QMetaObject::invokeMethod(
                qApp,
                [self, request, lines = std::move(lines), truncated]() mutable {
                    if (self && self->logRequest == request) self->ShowImportLog(std::move(lines), truncated);
                },
                Qt::QueuedConnection);
        });
        return;
    }
    QStringList lines;
    bool truncated = false;
    if (!name.isEmpty() && QFile::exists(name)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        lines = ReadLogLines(name, kMaxLogLines, &truncated);
        QApplication::restoreOverrideCursor();
    }
    ShowImportLog(std::move(lines), truncated);
}

void TStatusForm::ShowImportLog(QStringList lines, bool truncated)
{
    // The note becomes the last line of the list, so it is also written when the log is saved.
    if (truncated) {
        QString note = GetText(30605);
        ReplaceFirst(note, QStringLiteral("%s"), QString::number(kMaxLogLines));
        lines.append(note);
    }
    // Has to be asked before the lines are moved away in the next step.
    const bool any = !lines.isEmpty();
    releaseLogLines(ImportLogLines, std::move(lines));
    const int index = Pages->indexOf(importPage);
    // Place 2 is right after the main and submitter tabs and before the debug page, if that is
    // shown. removeTab does not delete the page, so it can be inserted again later.
    if (any && index < 0)
        Pages->insertTab(2, importPage, StripAmpersand(GetText(1005)));
    else if (!any && index >= 0)
        Pages->removeTab(index);
}

// Writes the lines as the list holds them, in UTF-8 with CR LF endings, not the log file itself; a
// log cut at the limit is saved cut.
void TStatusForm::SaveLogToFileClick()
{
    if (!services.files) return;
    const std::optional<TFileChoice> choice =
        services.files->Save(this, QStringLiteral("Text|*.txt"), DialogStartFolder(DialogFolderExport),
                             QStringLiteral("txt"));
    if (!choice) return;
    // The folder is remembered even if the writing then fails.
    RememberDialogFolder(DialogFolderExport, choice->fileName);
    QByteArray text;
    for (const QString &line : ImportLogLines->stringList()) text += (line + QStringLiteral("\r\n")).toUtf8();
    QString error;
    if (zolt::writeFileSafely(choice->fileName, text, zolt::SpecialTarget::WriteInto, &error)) return;
    PlainMessageBox(this, QMessageBox::Warning, GetText(3190), error);
}

// Null from the chooser leaves the home person alone, and the display is updated only if
// ChangeHomePerson reports a change.
void TStatusForm::SelectHomeIndividualClick()
{
    TFamTree *tree = CurrentTree();
    if (!tree || !services.chooseHomePerson) return;
    if (TIndividual *indi = services.chooseHomePerson()) {
        if (ChangeHomePerson(*tree, indi)) DataUpdate();
    }
}

void TStatusForm::DeleteHomeIndividualClick()
{
    TFamTree *tree = CurrentTree();
    if (tree && tree->HomeIndividual && ChangeHomePerson(*tree, nullptr)) DataUpdate();
}

// Adds the tab on the first call and just selects it on later ones. The update fills it at once
// instead of at the next timer tick.
void TStatusForm::ShowDebugPage()
{
    if (Pages->indexOf(debugPage) < 0) Pages->addTab(debugPage, QStringLiteral("Debug"));
    Pages->setCurrentWidget(debugPage);
    DataUpdate();
}

bool TStatusForm::event(QEvent *e)
{
    if (e->type() == QEvent::Type(zolt::ZoltEvent::PostLanguageChange)) {
        // Links and the bold header are HTML the translation does not make.
        for (QLabel *l : findChildren<QLabel *>()) {
            // A label without the property gives 0 and is passed over.
            if (const int tag = l->property("LinkTag").toInt()) l->setText(linkText(tag));
            if (const int tag = l->property("BoldTag").toInt())
                l->setText(QStringLiteral("<b>%1</b>").arg(GetText(tag).toHtmlEscaped()));
        }
        Pages->setTabText(0, StripAmpersand(GetText(1006)));
        Pages->setTabText(1, GetText(5850));
        // The first two tabs have fixed places, but the log tab comes and goes and has to be
        // looked up.
        if (const int log = Pages->indexOf(importPage); log >= 0) Pages->setTabText(log, StripAmpersand(GetText(1005)));
        setWindowTitle(PlainWindowTitle(StripAmpersand(GetText(1006))));
        ReadOnlyPicture->setToolTip(GetText(36607));
        // Texts made in DataUpdate, such as the one shown when there is no home person, change
        // their language here.
        DataUpdate();
        return true;
    }
    return QDialog::event(e);
}

void TStatusForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F12) {
        ShowDebugPage();
        return;
    }
    // Other keys keep their meaning in a dialog, among them Escape, which ends in reject().
    QDialog::keyPressEvent(event);
}

void TStatusForm::OKButtonClick()
{
    // Stores the submitter before closing, as the edits go away with the form. Closing by Escape
    // or the window frame passes through Finish alone, which does not store them.
    GetSubmitter();
    close();
}

void TStatusForm::Close()
{
    close();
}

// Runs once however the window closes. QDialog's closeEvent itself calls reject() for a visible
// dialog, so one close reaches this twice, and without the flag services.closed would be called
// twice. The form still exists during that call.
void TStatusForm::Finish()
{
    if (finished) return;
    finished = true;
    Timer1->stop();
    SaveFormDimensions(QStringLiteral("Status"), this);
    if (services.closed) services.closed(this);
}

void TStatusForm::closeEvent(QCloseEvent *event)
{
    Finish();
    QDialog::closeEvent(event);
}

// Escape comes here without a close event, so Finish has to be called on this way as well.
void TStatusForm::reject()
{
    Finish();
    QDialog::reject();
}
