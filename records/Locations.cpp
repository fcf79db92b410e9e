#include "records/Locations.h"

#include "controls/DialogFonts.h"
#include "controls/EventNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorListBox.h"
#include "controls/RecordDrag.h"
#include "controls/RecordFollower.h"
#include "controls/SearchFieldKeys.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/StringTools.h"
#include "platform/HeapGrowth.h"
#include "platform/ThreadPools.h"
#include "platform/ZoltEvents.h"
#include "templates/Parser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSplitter>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

TLocationsForm *LocationsForm = nullptr;

QString PlaceUseQuery(const QString &name)
{
    // The name is a string constant of the expression, never a piece of it.
    return QStringLiteral("(LocationUse[") + StringConstantCode(name) + QStringLiteral("]>=1)");
}

namespace
{
// The places list drags the place name of its row, with the person chooser's
// condition of the persons who have an event there.
class TPlaceListBox : public TQuorListBox
{
public:
    using TQuorListBox::TQuorListBox;
    std::function<QString(int row)> NameAt;

protected:
    QStringList mimeTypes() const override { return {QLatin1String(kRecordDragMimeType)}; }
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        if (items.isEmpty() || !NameAt) return nullptr;
        const QString name = NameAt(row(items.first()));
        return NewRecordDragData(dkPlace, nullptr, nullptr, 0, name, PlaceUseQuery(name));
    }
};

// The order of place names: by the user's language, ignoring case.
QCollator nameCollator()
{
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

// Sorts items by the text key gives, with each key made once. Long lists are
// sorted in parts on several threads, each with a collator of its own, and the
// parts merged in their order, so that equal names keep the order they had.
template <typename T, typename Key>
void sortByName(QList<T> &items, Key key)
{
    using TKeys = QList<std::pair<QCollatorSortKey, qsizetype>>;
    const auto before = [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; };
    const qsizetype n = items.size();
    const qsizetype cores = std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, 6);
    const int parts = int(std::clamp<qsizetype>(n / 8192, 1, cores));
    std::vector<TKeys> keyParts(static_cast<size_t>(parts));
    const QList<T> &source = items;
    auto make = [&](int part) {
        const QCollator collator = nameCollator();
        const qsizetype from = n * part / parts, to = n * (part + 1) / parts;
        TKeys &keys = keyParts[size_t(part)];
        keys.reserve(to - from);
        for (qsizetype i = from; i < to; ++i) keys.append({collator.sortKey(key(source.at(i))), i});
        std::stable_sort(keys.begin(), keys.end(), before);
    };
    std::vector<std::thread> threads;
    for (int part = 1; part < parts; ++part) threads.emplace_back(make, part);
    make(0);
    for (std::thread &t : threads) t.join();
    TKeys keys = std::move(keyParts[0]);
    for (int part = 1; part < parts; ++part) {
        const qsizetype middle = keys.size();
        keys.append(std::move(keyParts[size_t(part)]));
        std::inplace_merge(keys.begin(), keys.begin() + middle, keys.end(), before);
    }
    QList<T> sorted;
    sorted.reserve(n);
    for (const auto &k : keys) sorted.append(std::move(items[k.second]));
    items = std::move(sorted);
}

std::optional<QList<TEvent *>> chooseEventsDialog(const TPlaceEventChoice &choice)
{
    TEventNewOrSelectForm form(MainWindowWidget());
    const QList<TEvent *> offered = choice.offered;
    form.SetIndividual(
        choice.person, false, choice.count, choice.position - 1,
        [&offered](TRecord *rec) { return offered.contains(dynamic_cast<TEvent *>(rec)); }, true);
    if (form.Run() != 1) return std::nullopt;
    QList<TEvent *> chosen;
    for (TRecord *rec : std::as_const(form.SelectedObjects))
        if (auto *ev = dynamic_cast<TEvent *>(rec)) chosen.append(ev);
    return chosen;
}

// Restores the cursor however the work ends.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

std::function<std::optional<QList<TEvent *>>(const TPlaceEventChoice &choice)> LocationsChooseEvents =
    chooseEventsDialog;

// ------------------------------------------------------------------ the list

QString TPlaceNameList::SearchPattern(const QString &text)
{
    QString p = UpperCaseLatin1(text.trimmed());
    qsizetype stars = 0;
    while (stars < p.size() && p.at(stars) == u'*') ++stars;
    p.remove(0, stars);
    if (p.isEmpty()) return p;
    p.prepend(u'*');
    if (!p.endsWith(u'*')) p.append(u'*');
    return p;
}

void TPlaceNameList::Clear()
{
    FBuild.reset();
    FEntries.clear();
    FIndex.clear();
}

void TPlaceNameList::ForgetPersons()
{
    for (TLocationEntry &e : FEntries) {
        e.persons.clear();
        e.members.clear();
    }
}

int TPlaceNameList::EntryOf(const QString &s)
{
    const QString key = s.toCaseFolded();
    auto it = FIndex.constFind(key);
    if (it != FIndex.constEnd()) return it.value();
    const int i = int(FEntries.size());
    FEntries.append(TLocationEntry{s, {}, {}});
    FIndex.insert(key, i);
    return i;
}

void TPlaceNameList::AddPerson(int entry, TIndividual *indi)
{
    TLocationEntry &e = FEntries[entry];
    if (indi && e.members.insert(indi)) e.persons.append(indi);
}

void TPlaceNameList::AddPlace(TIndividual *indi, const QString &s, const QString &pattern)
{
    if (!pattern.isEmpty() && !WildcardMatch(s, pattern)) return;
    AddPerson(EntryOf(s), indi);
}

// Most trees name few places many times: each spelling is matched and folded once,
// then found by its exact text (-1: left out by the pattern). A text shared with the
// one before is not even hashed.
struct TPlaceNameList::TBuild {
    const TFamTree *tree = nullptr;
    QString pattern;
    QHash<QString, int> spellings;
    const QChar *lastData = nullptr;
    qsizetype lastSize = -1;
    int lastEntry = -1;
    int phase = 0; // persons, their look-up sets, families, place records, sorting
    int next = 0;
    qsizetype inner = 0; // the next person of the entry whose look-up set is being made
    // A build in parts on a large tree grows the heap by many megabytes: fresh pages
    // are made resident ahead by a thread of their own, not by the first write of a
    // part (on a virtual machine a trip through the host each).
    std::optional<zolt::THeapPrefault> prefault;
};

TPlaceNameList::TPlaceNameList() = default;
TPlaceNameList::~TPlaceNameList() = default;

void TPlaceNameList::Build(const TFamTree *tree, const QString &pattern)
{
    BeginBuild(tree, pattern);
    while (!BuildStep(std::numeric_limits<int>::max())) {}
}

void TPlaceNameList::BeginBuild(const TFamTree *tree, const QString &pattern)
{
    Clear();
    if (!tree) return;
    FBuild = std::make_unique<TBuild>();
    FBuild->tree = tree;
    FBuild->pattern = pattern;
}

bool TPlaceNameList::BuildStep(int budgetMs)
{
    if (!FBuild) return true;
    TBuild &b = *FBuild;
    const TFamTree *tree = b.tree;
    QElapsedTimer clock;
    clock.start();
    if (budgetMs < std::numeric_limits<int>::max() && !b.prefault) b.prefault.emplace();
    // A text freed between two steps may leave a new one at its address.
    b.lastData = nullptr;
    auto entryOf = [&](const QString &s) {
        if (s.constData() == b.lastData && s.size() == b.lastSize) return b.lastEntry;
        auto it = b.spellings.constFind(s);
        int entry;
        if (it != b.spellings.constEnd()) {
            entry = it.value();
        } else {
            entry = b.pattern.isEmpty() || WildcardMatch(s, b.pattern) ? EntryOf(s) : -1;
            b.spellings.insert(s, entry);
        }
        b.lastData = s.constData();
        b.lastSize = s.size();
        b.lastEntry = entry;
        return entry;
    };
    auto spent = [&] { return (b.next & 255) == 0 && clock.elapsed() >= budgetMs; };
    auto nextPhase = [&] {
        ++b.phase;
        b.next = 0;
    };
    if (b.phase == 0) {
        const int n = tree->INDIviduals.Count();
        while (b.next < n) {
            TIndividual *p = tree->INDIviduals.GetItem(b.next++);
            if (p)
                for (int e = 0; e < p->EventCount(); ++e)
                    if (const TEvent *ev = p->Event(e))
                        if (const int entry = entryOf(ev->place.name); entry >= 0) {
                            // A person's events come together: it is listed already
                            // only when it came last.
                            QList<TIndividual *> &persons = FEntries[entry].persons;
                            if (persons.isEmpty() || persons.constLast() != p) persons.append(p);
                        }
            if (spent()) return false;
        }
        nextPhase();
    }
    if (b.phase == 1) {
        // The persons of the families may be listed already: the look-up sets are
        // made for what the persons gave, in one go per entry.
        // A place of a large tree has hundreds of thousands of persons: its set is
        // made over several steps.
        while (b.next < FEntries.size()) {
            TLocationEntry &e = FEntries[b.next];
            if (b.inner == 0) {
                e.members.clear();
                e.members.reserve(e.persons.size());
            }
            while (b.inner < e.persons.size()) {
                e.members.insert(e.persons.at(b.inner++));
                if ((b.inner & 4095) == 0 && clock.elapsed() >= budgetMs) return false;
            }
            b.inner = 0;
            ++b.next;
            if (clock.elapsed() >= budgetMs) return false;
        }
        nextPhase();
    }
    if (b.phase == 2) {
        const int n = tree->FAMilies.Count();
        while (b.next < n) {
            if (const TFamily *f = tree->FAMilies.GetItem(b.next++))
                for (int e = 0; e < f->EventCount(); ++e) {
                    const TEvent *ev = f->Event(e);
                    if (!ev) continue;
                    const int entry = entryOf(ev->place.name);
                    if (entry < 0) continue;
                    AddPerson(entry, f->Husband);
                    AddPerson(entry, f->wife);
                }
            if (spent()) return false;
        }
        nextPhase();
    }
    if (b.phase == 3) {
        const int n = tree->Locations.Count();
        while (b.next < n) {
            if (const TLocation *l = tree->Locations.GetItem(b.next++)) entryOf(l->name);
            if (spent()) return false;
        }
        nextPhase();
        if (clock.elapsed() >= budgetMs) return false;
    }
    Sort();
    FBuild.reset();
    return true;
}

void TPlaceNameList::Sort()
{
    sortByName(FEntries, [](const TLocationEntry &e) -> const QString & { return e.name; });
    FIndex.clear();
    for (int i = 0; i < FEntries.size(); ++i) FIndex.insert(FEntries.at(i).name.toCaseFolded(), i);
}

QStringList TPlaceNameList::Names() const
{
    QStringList names;
    names.reserve(FEntries.size());
    for (const TLocationEntry &e : FEntries) names.append(e.name);
    return names;
}

int TPlaceNameList::IndexOf(const QString &name) const
{
    return FIndex.value(name.toCaseFolded(), -1);
}

// ------------------------------------------------------------------ the window

TLocationsForm::TLocationsForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("LocationsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(PlainWindowTitle(GetText(5100)));
    setFont(DialogFont());
    tree = CurrentTree();
    // Any record that goes may take a place name or a listed person with it: the
    // lists let go of their persons at once and are built again after the freeing.
    follower = new TRecordFollower(this);
    follower->Follow(tree);
    follower->CloseWithTree = false;
    follower->LetGo = [this](const void *) {
        const bool held = LocationList.Count() > 0 || !PeopleRows.isEmpty() || Filling();
        // A list under way holds records too: it is made again.
        if (LocationList.Building()) LocationList.Clear();
        BuildTimer->stop();
        peopleFill.reset();
        PeopleTimer->stop();
        LocationList.ForgetPersons();
        for (int row = 0; row < PeopleRows.size(); ++row)
            People->setRowHidden(row, true);
        PeopleRows.clear();
        dorebuild = true;
        return held;
    };
    follower->Refresh = [this] { Rebuild(); };

    auto *outer = new QVBoxLayout(this);
    auto *search = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(GetText(5599));
    Edit1->setClearButtonEnabled(true);
    SearchButton = new QToolButton(this);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    SearchButton->setText(QStringLiteral("\u2315"));
    search->addWidget(Edit1, 1);
    search->addWidget(SearchButton);
    outer->addLayout(search);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    auto *upper = new QWidget(Splitter1);
    auto *up = new QHBoxLayout(upper);
    up->setContentsMargins(0, 0, 0, 0);
    auto *listColumn = new QVBoxLayout;
    auto *places = new TPlaceListBox(upper);
    places->NameAt = [this](int row) { return row >= 0 && row < LocationList.Count() ? LocationList.At(row).name : QString(); };
    Listbox = places;
    Listbox->setObjectName(QStringLiteral("Listbox"));
    // Place names are dragged from here onto the map.
    Listbox->setProperty("Tag", 1);
    Listbox->setDragEnabled(true);
    Listbox->setDragDropMode(QAbstractItemView::DragOnly);
    Listbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    Listbox->setUniformItemSizes(true);
    Listbox->OnHotkeyEdit = [this](TQuorListBox *) { EditLocationClick(); };
    SetEmptyText();
    listColumn->addWidget(Listbox, 1);
    up->addLayout(listColumn, 1);
    ButtonEditLocation = new QToolButton(upper);
    ButtonEditLocation->setObjectName(QStringLiteral("ButtonEditLocation"));
    ButtonEditLocation->setText(QStringLiteral("\u270e"));
    ButtonEditLocation->setToolTip(PlainToolTip(GetText(5101)));
    up->addWidget(ButtonEditLocation, 0, Qt::AlignVCenter);

    auto *lower = new QWidget(Splitter1);
    auto *low = new QHBoxLayout(lower);
    low->setContentsMargins(0, 0, 0, 0);
    People = new TQuorListView(lower);
    People->setObjectName(QStringLiteral("People"));
    People->setEditTriggers(QAbstractItemView::NoEditTriggers);
    People->setSelectionMode(QAbstractItemView::SingleSelection);
    People->setUniformItemSizes(true);
    People->viewport()->installEventFilter(this);
    People->OnHotkeyAdd = [this](TQuorListView *) { AddPeopleClick(); };
    People->OnHotkeyDelete = [this](TQuorListView *) { DeletePeopleClick(); };
    People->OnHotkeyEdit = [this](TQuorListView *) { GotoPersonClick(); };
    low->addWidget(People, 1);
    auto *buttons = new QVBoxLayout;
    auto tool = [lower](const char *name, const char *glyph) {
        auto *b = new QToolButton(lower);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(glyph));
        return b;
    };
    ButtonGotoPerson = tool("ButtonGotoPerson", "\u2192");
    ButtonAddPeople = tool("ButtonAddPeople", "+");
    ButtonDeletePeople = tool("ButtonDeletePeople", "\u2212");
    buttons->addWidget(ButtonGotoPerson);
    buttons->addWidget(ButtonAddPeople);
    buttons->addWidget(ButtonDeletePeople);
    buttons->addStretch(1);
    low->addLayout(buttons);
    Splitter1->addWidget(upper);
    Splitter1->addWidget(lower);
    outer->addWidget(Splitter1, 1);

    FillTimer = new QTimer(this);
    FillTimer->setSingleShot(true);
    FillTimer->setInterval(500);
    BuildTimer = new QTimer(this);
    BuildTimer->setInterval(0);
    connect(BuildTimer, &QTimer::timeout, this, &TLocationsForm::BuildSlice);
    PeopleTimer = new QTimer(this);
    PeopleTimer->setInterval(0);
    connect(PeopleTimer, &QTimer::timeout, this, &TLocationsForm::PeopleSlice);

    connect(FillTimer, &QTimer::timeout, this, [this] {
        FillTimer->stop();
        Rebuild();
    });
    connect(Edit1, &QLineEdit::textChanged, this, &TLocationsForm::SearchChanged);
    new TSearchFieldKeys(Edit1, Listbox, [this] { ApplyTypedSearch(); }, [this] { EditLocationClick(); });
    connect(SearchButton, &QToolButton::clicked, this, [this] { Rebuild(); });
    connect(Listbox->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!filling) ListboxClick();
    });
    connect(Listbox, &QListWidget::itemActivated, this, [this] { EditLocationClick(); });
    connect(ButtonEditLocation, &QToolButton::clicked, this, &TLocationsForm::EditLocationClick);
    connect(People->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { PeopleClick(); });
    connect(People, &QListView::activated, this, [this] { GotoPersonClick(); });
    connect(ButtonGotoPerson, &QToolButton::clicked, this, &TLocationsForm::GotoPersonClick);
    connect(ButtonAddPeople, &QToolButton::clicked, this, &TLocationsForm::AddPeopleClick);
    connect(ButtonDeletePeople, &QToolButton::clicked, this, &TLocationsForm::DeletePeopleClick);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    resize(360, 520);
    LocationsForm = this;
    ListboxClick();
    RestoreFormDimensions(QStringLiteral("Locations"), this);
}

TLocationsForm::~TLocationsForm()
{
    if (LocationsForm == this) LocationsForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

bool TLocationsForm::event(QEvent *e)
{
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        setWindowTitle(PlainWindowTitle(GetText(5100)));
        Edit1->setPlaceholderText(GetText(5599));
        SetEmptyText();
        ButtonEditLocation->setToolTip(PlainToolTip(GetText(5101)));
        return true;
    }
    if (e->type() == QEvent::WindowActivate && dorebuild && !LocationList.Building()) Rebuild();
    return QWidget::event(e);
}

void TLocationsForm::showEvent(QShowEvent *e)
{
    if (!e->spontaneous()) Listbox->setFocus();
    QWidget::showEvent(e);
    // Activation may not come on every platform; the list must not stay stale.
    if (dorebuild) QTimer::singleShot(0, this, [this] {
            if (dorebuild && isVisible() && !LocationList.Building()) Rebuild();
        });
}

void TLocationsForm::closeEvent(QCloseEvent *e)
{
    FillTimer->stop();
    BuildTimer->stop();
    StopPeopleFill();
    SaveFormDimensions(QStringLiteral("Locations"), this);
    LocationList.Clear();
    People->clear();
    PeopleRows.clear();
    if (LocationsForm == this) LocationsForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}

bool TLocationsForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == People->viewport() && e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const QModelIndex index = People->indexAt(help->pos());
        TIndividual *indi = index.isValid() && index.row() < PeopleRows.size() ? PeopleRows.at(index.row()) : nullptr;
        QString tip = indi && PersonAlive(indi) ? indi->InfoTip() : QString();
        tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        while (tip.endsWith(u'\n')) tip.chop(1);
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            // Plain text: record texts are never taken as markup.
            QToolTip::showText(help->globalPos(), tip.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")),
                               People);
        }
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

bool TLocationsForm::PersonAlive(TIndividual *indi) const
{
    return indi && tree && CurrentTree() == tree && tree->INDIviduals.indexOf(indi) >= 0;
}

void TLocationsForm::Rebuild()
{
    TWaitCursor wait;
    dorebuild = true;
    searchpattern = TPlaceNameList::SearchPattern(Edit1->text());
    tree = CurrentTree();
    follower->Follow(tree);
    if (!tree) return;
    if (!isVisible()) return;
    // A build under way keeps the selection it was to restore.
    if (!LocationList.Building()) {
        pendingHadSelection = HasSelection();
        pendingRemembered = SelectedName();
    }
    filling = true;
    BuildTimer->stop();
    StopPeopleFill();
    LocationList.Clear();
    People->clear();
    PeopleRows.clear();
    Listbox->clear();
    if (tree->INDIviduals.Count() + tree->FAMilies.Count() > BuildAtOnceLimit) {
        LocationList.BeginBuild(tree, searchpattern);
        filling = false;
        Listbox->SetNoItemsTag(0);
        ListboxClick();
        BuildTimer->start();
        return;
    }
    LocationList.Build(tree, searchpattern);
    RebuildDone();
}

void TLocationsForm::BuildSlice()
{
    if (!LocationList.Building() || !tree || CurrentTree() != tree) {
        BuildTimer->stop();
        return;
    }
    if (!LocationList.BuildStep(10)) return;
    BuildTimer->stop();
    RebuildDone();
}

void TLocationsForm::RebuildDone()
{
    filling = true;
    // Rows show the name without its empty parts; where that differs from the
    // stored name, the stored name is the row's tooltip. All rows in one go:
    // trees can hold many places.
    const QStringList names = LocationList.Names();
    QStringList shown;
    shown.reserve(names.size());
    for (const QString &name : names) shown.append(PlaceDisplayText(name));
    Listbox->addItems(shown);
    for (int i = 0; i < names.size(); ++i)
        if (shown.at(i) != names.at(i)) Listbox->item(i)->setToolTip(PlainToolTip(names.at(i)));
    int row = pendingHadSelection ? LocationList.IndexOf(pendingRemembered) : -1;
    if (!pendingHadSelection && LocationList.Count() > 0) row = 0;
    if (row >= 0) Listbox->setCurrentRow(row);
    filling = false;
    SetEmptyText();
    ListboxClick();
    dorebuild = false;
}

bool TLocationsForm::Filling() const
{
    return LocationList.Building() || peopleFill != nullptr;
}

QString TLocationsForm::EmptyText() const
{
    return Listbox->NoItemsText();
}

void TLocationsForm::SetEmptyText()
{
    // The hint to add places is for an empty tree, not for a search without hits.
    Listbox->SetNoItemsTag(searchpattern.isEmpty() ? 5109 : 0);
}

bool TLocationsForm::HasSelection() const
{
    const int row = Listbox->currentRow();
    return row >= 0 && row < LocationList.Count() && Listbox->count() == LocationList.Count();
}

QString TLocationsForm::SelectedName() const
{
    return HasSelection() ? LocationList.At(Listbox->currentRow()).name : QString();
}

bool TLocationsForm::SelectName(const QString &name)
{
    const int row = LocationList.IndexOf(name);
    if (row < 0 || row >= Listbox->count()) return false;
    Listbox->setCurrentRow(row);
    return true;
}

TIndividual *TLocationsForm::SelectedPerson() const
{
    const int row = People->currentRow();
    TIndividual *indi = row >= 0 && row < PeopleRows.size() ? PeopleRows.at(row) : nullptr;
    return PersonAlive(indi) ? indi : nullptr;
}

// The person list of a place with many persons, made in parts: the look-up set of
// the living persons and the rows' texts on the UI thread, the sort on a worker (it
// only reorders the rows, the texts stay where they are), then the rows handed to
// the list in one go (it lays them out in batches).
struct TLocationsForm::TPeopleFill {
    QList<TIndividual *> persons;
    TPersonSet alive;
    TQuorListRows texts; // of the living persons, as met; then sorted
    QList<TIndividual *> rowPersons; // of each of texts
    int phase = 0; // living persons, texts, sorting
    qsizetype next = 0;
    std::atomic<bool> sorted{false};
    // The texts of hundreds of thousands of persons: see TPlaceNameList::TBuild.
    zolt::THeapPrefault prefault;
};

void TLocationsForm::StopPeopleFill()
{
    PeopleTimer->stop();
    // What a large place's fill holds takes longer to let go of than an event may
    // last: a worker frees it.
    if (peopleFill && peopleFill->texts.size() + peopleFill->persons.size() > 20000)
        zolt::WorkPool()->start([fill = std::move(peopleFill)]() mutable { fill.reset(); });
    peopleFill.reset();
}

void TLocationsForm::ListboxClick()
{
    FillTimer->stop();
    StopPeopleFill();
    People->clear();
    PeopleRows.clear();
    const bool sel = HasSelection();
    ButtonEditLocation->setEnabled(sel);
    if (sel) {
        const TLocationEntry &e = LocationList.At(Listbox->currentRow());
        if (e.persons.size() > PeopleAtOnceLimit) {
            peopleFill = std::make_shared<TPeopleFill>();
            peopleFill->persons = e.persons;
            PeopleTimer->setInterval(0);
            PeopleTimer->start();
            PeopleClick();
            return;
        }
        // Which of the few persons are still in the tree: one walk of the tree
        // against a look-up set of them, not a search of the tree per person nor a
        // set of the whole tree.
        TPersonSet listed, alive;
        listed.reserve(e.persons.size());
        for (TIndividual *p : e.persons) listed.insert(p);
        if (tree && CurrentTree() == tree)
            for (TIndividual *p : tree->INDIviduals)
                if (listed.contains(p)) alive.insert(p);
        QList<std::pair<QString, TIndividual *>> persons;
        persons.reserve(e.persons.size());
        for (TIndividual *p : e.persons)
            if (alive.contains(p)) persons.append({p->nameanddates(), p});
        sortByName(persons, [](const auto &p) -> const QString & { return p.first; });
        QStringList texts;
        texts.reserve(persons.size());
        for (const auto &[text, p] : persons) {
            texts.append(text);
            PeopleRows.append(p);
        }
        People->addItems(texts);
        if (!PeopleRows.isEmpty()) People->setCurrentRow(0);
    }
    PeopleClick();
}

void TLocationsForm::PeopleSlice()
{
    if (!peopleFill || !tree || CurrentTree() != tree) {
        StopPeopleFill();
        return;
    }
    TPeopleFill &f = *peopleFill;
    QElapsedTimer clock;
    clock.start();
    constexpr int budgetMs = 10;
    if (f.phase == 0) {
        const int n = tree->INDIviduals.Count();
        if (f.next == 0) f.alive.reserve(n);
        while (f.next < n) {
            f.alive.insert(tree->INDIviduals.GetItem(f.next++));
            if ((f.next & 1023) == 0 && clock.elapsed() >= budgetMs) return;
        }
        f.phase = 1;
        f.next = 0;
        f.texts.reserve(f.persons.size());
        f.rowPersons.reserve(f.persons.size());
    }
    if (f.phase == 1) {
        while (f.next < f.persons.size()) {
            TIndividual *p = f.persons.at(f.next++);
            if (f.alive.contains(p)) {
                f.texts.append(p->nameanddates());
                f.rowPersons.append(p);
            }
            // A person's text with its dates is not cheap: the clock is read often.
            if ((f.next & 31) == 0 && clock.elapsed() >= budgetMs) return;
        }
        f.phase = 2;
        f.next = 0;
        // A whole tree's look-up set is freed by the worker as well.
        zolt::WorkPool()->start([fill = peopleFill, alive = std::exchange(f.alive, {})]() mutable {
            alive = {};
            QList<qsizetype> order(fill->texts.size());
            std::iota(order.begin(), order.end(), qsizetype(0));
            sortByName(order, [&texts = fill->texts](qsizetype i) { return texts.at(i).toString(); });
            fill->texts.reorder(order);
            QList<TIndividual *> persons;
            persons.reserve(order.size());
            for (qsizetype i : std::as_const(order))
                persons.append(fill->rowPersons.at(i));
            fill->rowPersons = std::move(persons);
            fill->sorted = true;
        });
        PeopleTimer->setInterval(10);
        return;
    }
    if (!f.sorted) return;
    PeopleRows = std::move(f.rowPersons);
    People->addItems(std::move(f.texts));
    if (!PeopleRows.isEmpty()) People->setCurrentRow(0);
    StopPeopleFill();
    PeopleClick();
}

void TLocationsForm::PeopleClick()
{
    const bool sel = People->isVisible() && People->currentRow() >= 0;
    ButtonGotoPerson->setEnabled(sel);
    ButtonDeletePeople->setEnabled(sel);
    ButtonAddPeople->setEnabled(HasSelection());
}

void TLocationsForm::EditLocationClick()
{
    if (!HasSelection() || !tree || CurrentTree() != tree || !MainWindow()) return;
    // An empty name would make a nameless place.
    if (SelectedName().trimmed().isEmpty()) return;
    MainWindow()->ShowObject(tree->Locations.GetItemByName(SelectedName(), tree));
}

void TLocationsForm::GotoPersonClick()
{
    if (TIndividual *p = SelectedPerson(); p && MainWindow()) MainWindow()->ShowObject(p);
}

void TLocationsForm::SearchChanged()
{
    FillTimer->start();
}

void TLocationsForm::ApplyTypedSearch()
{
    if (FillTimer->isActive()) {
        FillTimer->stop();
        Rebuild();
    }
    if (!LocationList.Building() || !BuildTimer->isActive() || !tree || CurrentTree() != tree) return;
    TWaitCursor wait;
    while (!LocationList.BuildStep(std::numeric_limits<int>::max())) {}
    BuildTimer->stop();
    RebuildDone();
}

void TLocationsForm::Notify()
{
    // The editor wrote its fields back before the change; it only shows again.
    if (IShellWindow *editor = ShellWindow(TShellWindowKind::PersonEditor)) editor->Reload();
    if (MainWindow()) MainWindow()->DataChangedForLayout();
}

void TLocationsForm::AddPeopleClick()
{
    if (!HasSelection() || !tree || CurrentTree() != tree || !MainWindow() || !MainWindow()->IndividualChooser()) return;
    const QString place = SelectedName();
    // The person editor's fields must not later overwrite what is set here.
    if (IShellWindow *editor = ShellWindow(TShellWindowKind::PersonEditor)) editor->WriteBack();
    const std::optional<QList<TIndividual *>> chosen =
        MainWindow()->SelectIndividual(TChooserRequest{TChooserMode::Select, true, GetText(3311), {}});
    if (!chosen || chosen->isEmpty()) return;
    const int count = int(chosen->size());
    for (int i = 0; i < count; ++i) {
        TIndividual *p = chosen->at(i);
        if (!PersonAlive(p)) continue;
        TPlaceEventChoice choice{p, i + 1, count, place, {}};
        auto offer = [&](const TRecordWithEvents *rec) {
            for (int e = 0; e < rec->EventCount(); ++e)
                if (TEvent *ev = rec->Event(e); ev && ev->place.name != place) choice.offered.append(ev);
        };
        offer(p);
        for (int m = 0; m < p->MarriageCount(); ++m)
            if (TFamily *f = p->GetMarriage(m)) offer(f);
        if (!LocationsChooseEvents) continue;
        const std::optional<QList<TEvent *>> events = LocationsChooseEvents(choice);
        if (!events) continue;
        // Only events of the person and its partnerships (what was offered, or
        // made in the chooser): the chooser hands back no other pointer.
        QList<TEvent *> own;
        auto collect = [&own](const TRecordWithEvents *rec) {
            for (int e = 0; e < rec->EventCount(); ++e) own.append(rec->Event(e));
        };
        collect(p);
        for (int m = 0; m < p->MarriageCount(); ++m)
            if (TFamily *f = p->GetMarriage(m)) collect(f);
        for (TEvent *ev : *events) {
            if (!ev || !own.contains(ev) || ev->place.name == place || ev->code == evWITN) continue;
            ev->place.name = place;
            ev->Touch();
        }
    }
    Notify();
    Rebuild();
}

void TLocationsForm::DeletePeopleClick()
{
    TIndividual *p = SelectedPerson();
    if (!HasSelection() || !p) return;
    const QString place = SelectedName();
    if (IShellWindow *editor = ShellWindow(TShellWindowKind::PersonEditor)) editor->WriteBack();
    auto detach = [&](TRecordWithEvents *rec) {
        for (int e = 0; e < rec->EventCount(); ++e)
            if (TEvent *ev = rec->Event(e); ev && ev->place.name == place) {
                ev->place.name.clear();
                ev->Touch();
            }
    };
    detach(p);
    for (int m = 0; m < p->MarriageCount(); ++m)
        if (TFamily *f = p->GetMarriage(m)) detach(f);
    Notify();
    Rebuild();
}

TLocationsForm *OpenLocationsForm()
{
    if (!LocationsForm) new TLocationsForm(MainWindowWidget());
    return LocationsForm;
}
