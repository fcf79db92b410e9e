/*
 * Lets the user edit one source record of a family tree together with the citations that point to
 * it, and holds the tree walks that find, collect and drop citations. Build fills the widgets from
 * src and scit and notes what was loaded; GetData later compares against that, writes back what
 * the user changed, and reports it to the main window when SrcChanged is set. Build does not save
 * first, so a command that must keep typed text calls GetData before it. BuildSourceCits keeps
 * citRefs in step with the visible list, and CitAlive trusts a citation pointer only if it is
 * found there. The setup flag mutes handlers while code fills widgets, and notices of ending
 * records lead to a queued rebuild or close.
 */
#include "records/EditSource.h"

#include "model/ShellServices.h"
#include "controls/AttachmentLists.h"
#include "controls/DialogFonts.h"
#include "controls/EditDate.h"
#include "controls/EventNewOrSelect.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/RecordItems.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "platform/ZoltEvents.h"
#include "records/SourceNewOrSelect.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <thread>

// The open editor, or null. The constructor sets it; closeEvent and the destructor clear it, but
// only while it still points to the form that is going.
TEditSourceForm *EditSourceForm = nullptr;
// When set, answers the delete questions in AskSourcesQuestion in place of the confirmation
// dialogs.
std::function<bool(int textId)> SourcesConfirmHook;
std::function<TSource *(QWidget *parent)> SelectSourceHook;
std::function<TRepository *(QWidget *parent)> SelectRepositoryHook;
// Stands in for the call number dialog. Number and mediatype are passed in with the present values
// and changed in place; a false result leaves the record untouched.
std::function<bool(QWidget *parent, QString &number, int &mediatype)> EditCallNumberHook;
std::function<QList<TRecordWithMMandNotesAndSources *>(QWidget *parent)> ChooseCitationTargetsHook;

// Asks for persons first and then for events of those persons, and returns the records that are to
// get a citation. A cancelled person choice goes on with an empty list of persons.
QList<TRecordWithMMandNotesAndSources *> ChooseCitationTargets(QWidget *parent)
{
    Q_UNUSED(parent);
    QList<TIndividual *> persons;
    if (MainWindow() && MainWindow()->IndividualChooser()) {
        if (const auto chosen =
                MainWindow()->SelectIndividual(TChooserRequest{TChooserMode::Select, true, GetText(3311), {}}))
            persons = *chosen;
    } else {
        // The dialog hands over a list that is freed at the end of this block, so the person
        // pointers are copied out before that.
        std::unique_ptr<TIndividuals> chosen(
            SelectIndividuals(modeSelectMulti, GetText(3311), genderDontCare, {}, nullptr));
        if (chosen)
            for (int i = 0; i < chosen->Count(); ++i) persons.append(chosen->GetItem(i));
    }
    QList<TRecordWithMMandNotesAndSources *> targets;
    // The chooser returns plain records; the cast drops those that cannot carry a citation.
    for (TRecord *rec : ChooseEventsOfPersons(persons, true, {}, true))
        if (auto *t = dynamic_cast<TRecordWithMMandNotesAndSources *>(rec)) targets.append(t);
    return targets;
}

namespace
{
// Item role under which a row keeps the raw pointer of its record as void *. Reading it back uses
// a static_cast, so the type stored and the type read must be exactly the same.
constexpr int RecordRole = Qt::UserRole + 1;
// Highest event code offered as a kind of recorded event. The display text of a code has the id
// 9100 + code, so the kinds use the ids 9101 to 9145.
constexpr int kRecordedEventCodeMax = 45;

using TCitFn =
    std::function<void(TSourceCit *, TRecordWithMMandNotesAndSources *, TCitHolder, TEventCode)>;

// Reports the citations of a name, then goes down into its romanized and phonetic variants, which
// are names themselves and may have variants again. The owner stays the person at every depth, as
// a name is not a record that can be opened.
void walkName(TName *n, TIndividual *owner, const TCitFn &fn)
{
    if (!n || !n->extension) return;
    // The loop runs over a copy, so that a callback which drops the citation from the name does
    // not disturb it.
    for (TSourceCit *c : QList<TSourceCit *>(n->extension->FSourceCits))
        fn(c, owner, TCitHolder::Name, evNONE);
    for (TNames *variants : {&n->extension->FRomanized, &n->extension->FPhonetic})
        for (TName *v : QList<TName *>(*variants))
            walkName(v, owner, fn);
}

void walkOwn(TRecordWithMMandNotesAndSources *rec, const TCitFn &fn)
{
    // The pointers are gathered before the first callback: a callback that drops a citation would
    // otherwise shift the index and make the loop skip the next one.
    QList<TSourceCit *> cits;
    for (int i = 0; i < rec->SourceCitsCount(); ++i)
        cits.append(rec->SourceCit(i));
    for (TSourceCit *c : cits)
        fn(c, rec, TCitHolder::Own, evNONE);
}

// The owner passed on is the person or family, not the event; the event shows only through its
// code. The citations of an event are copied before the callbacks, but the events are read live by
// index, so a callback must not add or remove events.
void walkEvents(TRecordWithEvents *rec, const TCitFn &fn)
{
    for (int e = 0; e < rec->EventCount(); ++e) {
        TEvent *ev = rec->Event(e);
        QList<TSourceCit *> cits;
        for (int i = 0; i < ev->SourceCitsCount(); ++i)
            cits.append(ev->SourceCit(i));
        for (TSourceCit *c : cits)
            fn(c, rec, TCitHolder::Event, ev->code);
    }
}

// Searches a name and, depth first, its variants for this very citation object. True means it was
// found and dropped, which ends the search in the callers too.
bool dropFromName(TName *n, TSourceCit *cit)
{
    if (!n || !n->extension) return false;
    if (n->extension->FSourceCits.contains(cit)) {
        n->DropSourceCit(cit);
        return true;
    }
    for (TNames *variants : {&n->extension->FRomanized, &n->extension->FPhonetic})
        for (TName *v : std::as_const(*variants))
            if (dropFromName(v, cit)) return true;
    return false;
}

bool ask(int textId)
{
    return AskSourcesQuestion(textId);
}

// Joins stored lines into the text of an edit field; splitLines is the way back.
QString lines(const QStringList &l)
{
    return l.join(QLatin1Char('\n'));
}

QStringList splitLines(const QString &text)
{
    // Splitting an empty text would give a list with one empty string. An empty field must give an
    // empty list, since code elsewhere tests the title with isEmpty().
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('\n'));
}

// A hintTag of 0 means that the button gets no tooltip.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, int hintTag = 0)
{
    auto *b = new QToolButton(parent);
    b->setAutoRaise(false);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    if (hintTag) b->setToolTip(PlainToolTip(GetText(hintTag)));
    return b;
}
} // namespace

// ------------------------------------------------------------------ walks over the tree

void ForEachSourceCit(TFamTree *tree, const TCitFn &fn)
{
    // The order is persons, families, places, and within a person own citations, names, events.
    // walkRecordCits repeats this order per record, so a change here has to be made there too.
    if (!tree) return;
    // The record lists are copied as well, so the loops hold when a callback changes the lists of
    // the tree.
    for (TIndividual *p : QList<TIndividual *>(tree->INDIviduals)) {
        walkOwn(p, fn);
        for (int i = 0; i < p->NameCount(); ++i)
            walkName(p->NameGet(i), p, fn);
        walkEvents(p, fn);
    }
    for (TFamily *f : QList<TFamily *>(tree->FAMilies)) {
        walkOwn(f, fn);
        walkEvents(f, fn);
    }
    for (TLocation *l : QList<TLocation *>(tree->Locations))
        walkOwn(l, fn);
}

namespace
{
// The citations of record i of a list of the tree (0 persons, 1 families, 2 places),
// in the order ForEachSourceCit meets them.
void walkRecordCits(TFamTree *tree, int list, qsizetype i, const TCitFn &fn)
{
    if (list == 0) {
        TIndividual *p = tree->INDIviduals.at(i);
        // An empty slot in the list counts as a record without citations.
        if (!p) return;
        walkOwn(p, fn);
        for (int n = 0; n < p->NameCount(); ++n)
            walkName(p->NameGet(n), p, fn);
        walkEvents(p, fn);
    } else if (list == 1) {
        TFamily *f = tree->FAMilies.at(i);
        if (!f) return;
        walkOwn(f, fn);
        walkEvents(f, fn);
    } else if (TLocation *l = tree->Locations.at(i)) {
        walkOwn(l, fn);
    }
}
} // namespace

// Collects the citation uses in slices of time. It returns false when the budget ran out and has
// to be called again, and true when the walk is complete. Between calls the place is kept just as
// list number and index, so records added to or removed from the lists meanwhile would shift it.
bool TCitationUseCollector::Step(int budgetMs)
{
    if (!tree) return true;
    QElapsedTimer clock;
    clock.start();
    // A citation without a source is left out; the others are stored as a pair of source and
    // owning record.
    const TCitFn fn = [this](TSourceCit *c, TRecordWithMMandNotesAndSources *owner, TCitHolder, TEventCode) {
        if (c && c->source()) uses.push_back({c->source(), owner});
    };
    const qsizetype total = tree->INDIviduals.size() + tree->FAMilies.size() + tree->Locations.size();
    // Records walked before this call, needed for the estimate below. With 1000 persons, 400
    // families and 50 places, list 2 and next 10, this gives 1450 - 50 = 1400, and then 1410.
    qsizetype done = list == 0 ? 0 : list == 1 ? tree->INDIviduals.size() : total - tree->Locations.size();
    done += next;
    while (list < 3) {
        const qsizetype n = list == 0 ? tree->INDIviduals.size() : list == 1 ? tree->FAMilies.size() : tree->Locations.size();
        while (next < n) {
            walkRecordCits(tree, list, next++, fn);
            ++done;
            // The clock is read after each 128th record of a list, not after each record, so a
            // step may overrun its budget by the time those records take. The reserve below acts
            // when fewer than 1024 places are free, which is 8 citations for each of the next 128
            // records. With 15360 uses after 5120 of 100000 records, the rate is 3 per record, and
            // 3 * 100000 * 1.5 + 4096 = 454096 places are reserved.
            if ((next & 127) == 0) {
                // A large tree holds millions of citations: a list that doubles copies
                // all it holds within one step, into memory touched for the first
                // time. Room for what the records walked so far promise is made
                // ahead; pages that stay unused are never made resident.
                if (uses.size() + 128 * 8 > uses.capacity() && done >= 4096)
                    uses.reserve(size_t(double(uses.size()) / double(done) * double(total) * 1.5) + 4096);
                // List and next already point to the first record not yet walked, so the next call
                // simply goes on. This may also happen right after the last record; that next call
                // then finds nothing to do and returns true.
                if (clock.elapsed() >= budgetMs) return false;
            }
        }
        ++list;
        next = 0;
    }
    return true;
}

// Share of records walked, not of citations. With 1000 persons, 400 families and 50 places, list 1
// and next 100, it is 1100 * 100 / 1450 = 75. No tree or an empty one counts as complete.
int TCitationUseCollector::Percent() const
{
    if (!tree) return 100;
    const qsizetype counts[3] = {tree->INDIviduals.size(), tree->FAMilies.size(), tree->Locations.size()};
    const qsizetype total = counts[0] + counts[1] + counts[2];
    qsizetype done = next;
    // After the last list, list is 3; the second test keeps the index inside the array.
    for (int l = 0; l < list && l < 3; ++l) done += counts[l];
    return total > 0 ? int(std::min<qsizetype>(100, done * 100 / total)) : 100;
}

// Does in one call what TCitationUseCollector does in steps, and spreads large trees over several
// threads. The result has the same order whatever the number of threads.
std::vector<TCitationUse> CollectCitationUses(TFamTree *tree)
{
    std::vector<TCitationUse> uses;
    if (!tree) return uses;
    // Parts of the person, family and place lists, each walked in the order of
    // ForEachSourceCit into its own list; joined in part order, that order stays.
    struct TPart {
        int list; // 0 persons, 1 families, 2 places
        qsizetype from, to;
        std::vector<TCitationUse> uses;
    };
    const qsizetype counts[3] = {tree->INDIviduals.size(), tree->FAMilies.size(), tree->Locations.size()};
    // The walk is bound by memory: small trees are not worth a thread.
    const qsizetype total = counts[0] + counts[1] + counts[2];
    // The number of hardware threads may be reported as 0 when it is unknown; the clamp turns that
    // into 1 and also sets the upper limit of 6.
    const int threads = total < 20000 ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 6u));
    // Aims at about four parts per thread, so that a thread with light parts can take over more of
    // them. With 100000 records and 6 threads a part has 100000 / 24 + 1 = 4167 records; smaller
    // trees stay at the floor of 4096. A part does not reach across two lists.
    const qsizetype partSize = std::max<qsizetype>(4096, total / (threads * 4) + 1);
    std::vector<TPart> parts;
    for (int list = 0; list < 3; ++list)
        for (qsizetype from = 0; from < counts[list]; from += partSize)
            parts.push_back({list, from, std::min(counts[list], from + partSize), {}});
    // Each part writes to its own list and the tree is only read, which is why no lock is taken.
    // This holds as long as nothing changes the tree before the threads are joined.
    auto walkPart = [tree](TPart &part) {
        const TCitFn fn = [&part](TSourceCit *c, TRecordWithMMandNotesAndSources *owner, TCitHolder, TEventCode) {
            if (c && c->source()) part.uses.push_back({c->source(), owner});
        };
        for (qsizetype i = part.from; i < part.to; ++i) walkRecordCits(tree, part.list, i, fn);
    };
    if (threads <= 1 || parts.size() <= 1) {
        for (TPart &part : parts) walkPart(part);
    } else {
        // A shared counter hands out the parts: next++ gives each index to exactly one thread, and
        // a thread stops when its index lies past the end.
        std::atomic<size_t> next{0};
        auto worker = [&] {
            for (size_t k = next++; k < parts.size(); k = next++) walkPart(parts[k]);
        };
        std::vector<std::thread> pool;
        // Counting starts at 1 because the calling thread does a share of the work itself.
        for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
        worker();
        // The lists of the parts may be read only after this. The threads also refer to local
        // variables of this function, so they must end before it returns.
        for (std::thread &t : pool) t.join();
    }
    // The sizes are summed first so that the joined list is allocated once.
    size_t n = 0;
    for (const TPart &part : parts) n += part.uses.size();
    uses.reserve(n);
    for (const TPart &part : parts) uses.insert(uses.end(), part.uses.begin(), part.uses.end());
    return uses;
}

// Removes one particular citation, wherever the owner holds it: on the record itself, at one of
// its events, or at a name or name variant. The search compares pointers and ends at the first
// hit; a citation that is not found changes nothing.
void DropCitationFrom(TRecordWithMMandNotesAndSources *owner, TSourceCit *cit)
{
    if (!owner || !cit) return;
    for (int i = 0; i < owner->SourceCitsCount(); ++i)
        if (owner->SourceCit(i) == cit) return owner->DropSourceCit(cit);
    // An owner that has no events fails the cast and skips this part.
    if (auto *rec = dynamic_cast<TRecordWithEvents *>(owner))
        for (int e = 0; e < rec->EventCount(); ++e) {
            TEvent *ev = rec->Event(e);
            for (int i = 0; i < ev->SourceCitsCount(); ++i)
                if (ev->SourceCit(i) == cit) return ev->DropSourceCit(cit);
        }
    if (auto *p = dynamic_cast<TIndividual *>(owner))
        for (int i = 0; i < p->NameCount(); ++i)
            if (dropFromName(p->NameGet(i), cit)) return;
}

// Removes the citations of one source from the record, its events and its names, while
// DropCitationFrom takes out a single citation object.
void DropSourceFrom(TRecordWithMMandNotesAndSources *owner, const TSource *source)
{
    if (!owner || !source) return;
    auto dropOwn = [source](TRecordWithMMandNotesAndSources *rec) {
        // Runs backwards, because dropping an entry moves the later ones down by one.
        for (int i = rec->SourceCitsCount() - 1; i >= 0; --i)
            if (TSourceCit *c = rec->SourceCit(i); c && c->source() == source)
                rec->DropSourceCit(c);
    };
    dropOwn(owner);
    if (auto *rec = dynamic_cast<TRecordWithEvents *>(owner))
        for (int e = 0; e < rec->EventCount(); ++e)
            dropOwn(rec->Event(e));
    if (auto *p = dynamic_cast<TIndividual *>(owner))
        for (int i = 0; i < p->NameCount(); ++i)
            if (TName *n = p->NameGet(i)) n->DropSource(source);
}

// Asks the delete question that belongs to a text id. The hook, if set, decides for any id;
// without it an unknown id counts as a refusal, so nothing is deleted by mistake.
bool AskSourcesQuestion(int textId)
{
    if (SourcesConfirmHook) return SourcesConfirmHook(textId);
    switch (textId) {
    case 8513:
        return ConfirmDeleteSource();
    case 8514:
        return ConfirmDeleteSourceCit();
    case 8515:
        return ConfirmDeleteRepository();
    case 8506:
        return ConfirmDeleteNote();
    default:
        return false;
    }
}

// ------------------------------------------------------------------ opening and deleting

TEditSourceForm *NewSource()
{
    // close() runs closeEvent, which writes the typed data back and normally clears
    // EditSourceForm. The delete then acts on null and does nothing, and the old window is freed
    // by its delete-on-close attribute once the event loop runs again.
    if (EditSourceForm) {
        EditSourceForm->close();
        delete EditSourceForm;
    }
    // The constructor puts the form into EditSourceForm. Its src stays null, and a record is made
    // only when GetData or EnsureSource finds something to store.
    auto *f = new TEditSourceForm;
    if (MainWindow()) MainWindow()->OpenWindow(TShellWindowKind::SourceEditor);
    f->show();
    f->Build();
    return f;
}

// Opens the editor for an existing source, with cit as the selected citation. If cit is null or
// does not belong to this source, Build selects the first citation in the list.
TEditSourceForm *ShowSource(TSource *source, TSourceCit *cit)
{
    if (EditSourceForm) {
        EditSourceForm->close();
        delete EditSourceForm;
    }
    auto *f = new TEditSourceForm;
    if (MainWindow()) MainWindow()->OpenWindow(TShellWindowKind::SourceEditor);
    // Both must be set before Build, which takes the record and the selection from them.
    f->src = source;
    f->scit = cit;
    f->show();
    f->Build();
    f->raise();
    f->activateWindow();
    return f;
}

namespace
{
// Called before a source is freed. Closing writes the fields back into the source, which therefore
// has to exist still.
void closeEditorOf(TSource *source)
{
    if (EditSourceForm && EditSourceForm->src == source) {
        EditSourceForm->close();
        delete EditSourceForm;
    }
}
} // namespace

void DeleteSourceWithCitations(TSource *source)
{
    if (!source) return;
    // The editor goes first: its closing writes to the source and to the selected citation, and
    // the loops below drop that citation.
    closeEditorOf(source);
    TFamTree *tree = source->Tree();
    if (tree) {
        for (TIndividual *p : QList<TIndividual *>(tree->INDIviduals))
            DropSourceFrom(p, source);
        for (TFamily *f : QList<TFamily *>(tree->FAMilies))
            DropSourceFrom(f, source);
        for (TLocation *l : QList<TLocation *>(tree->Locations))
            DropSourceFrom(l, source);
    }
    DeleteSource(source);
}

// Removes and frees the source itself and leaves its citations as they are. Use
// DeleteSourceWithCitations when they are to go as well.
void DeleteSource(TSource *source)
{
    if (!source) return;
    closeEditorOf(source);
    // Fetched now, because the source can no longer be asked for its tree after the delete.
    TFamTree *tree = source->Tree();
    if (tree) tree->SOURces.RemoveItem(source);
    // The window is told while the pointer is still valid, but after the source has left the list
    // of the tree.
    if (MainWindow()) MainWindow()->SourceChanged(source);
    delete source;
    MarkTreeModified(tree);
}

// ------------------------------------------------------------------ creation

TEditSourceForm::TEditSourceForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EditSourceForm"));
    // close() only schedules the freeing, so a closed form lives on until the event loop gets to
    // it. That is why closing is tested in handlers that may still be reached.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(640, 520);
    // The form stays bound to the tree that is current now. SourceAlive and GetData refuse to work
    // once another tree has become current.
    tree = CurrentTree();
    WatchTree(tree);

    auto *top = new QVBoxLayout(this);
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setChildrenCollapsible(false);
    top->addWidget(Splitter);

    // Upper half: the source.
    SourcePages = new QTabWidget;
    SourcePages->setObjectName(QStringLiteral("SourcePages"));
    SourcePages->setMinimumHeight(180);
    Splitter->addWidget(SourcePages);

    auto *data = new QWidget;
    auto *dataForm = new QFormLayout(data);
    Title = new QPlainTextEdit;
    Title->setObjectName(QStringLiteral("Title"));
    Abbreviation = new QLineEdit;
    Abbreviation->setObjectName(QStringLiteral("Abbreviation"));
    Author = new QPlainTextEdit;
    Author->setObjectName(QStringLiteral("Author"));
    Publication = new QPlainTextEdit;
    Publication->setObjectName(QStringLiteral("Publication"));
    for (QPlainTextEdit *e : {Title, Author, Publication})
        e->setMaximumHeight(52);
    auto label = [](int tag) {
        auto *l = NewPlainLabel(GetText(tag));
        l->setProperty("Tag", tag);
        return l;
    };
    dataForm->addRow(label(5166), Title);
    dataForm->addRow(label(5152), Abbreviation);
    dataForm->addRow(label(5167), Author);
    dataForm->addRow(label(5168), Publication);
    SourcePages->addTab(data, GetText(5040));

    SourceText = new QPlainTextEdit;
    SourceText->setObjectName(QStringLiteral("SourceText"));
    SourcePages->addTab(SourceText, GetText(5156));

    auto *repoPage = new QWidget;
    auto *repoLayout = new QVBoxLayout(repoPage);
    auto *repoRow = new QHBoxLayout;
    RepositoryLabel = NewPlainLabel();
    RepositoryLabel->setObjectName(QStringLiteral("RepositoryLabel"));
    AddRepository = toolButton(repoPage, "AddRepository", QStringLiteral("+"), 33300);
    RemoveRepository = toolButton(repoPage, "RemoveRepository", QStringLiteral("-"), 33301);
    EditRepository = toolButton(repoPage, "EditRepository", QStringLiteral("..."), 33302);
    repoRow->addWidget(RepositoryLabel, 1);
    repoRow->addWidget(AddRepository);
    repoRow->addWidget(RemoveRepository);
    repoRow->addWidget(EditRepository);
    repoLayout->addLayout(repoRow);
    CallNumbersButton = new QPushButton(GetText(3343));
    CallNumbersButton->setObjectName(QStringLiteral("CallNumbersButton"));
    CallNumbersButton->setProperty("Tag", 3343);
    repoLayout->addWidget(CallNumbersButton, 0, Qt::AlignLeft);
    auto *callRow = new QHBoxLayout;
    CallNumbers = new QListWidget;
    CallNumbers->setObjectName(QStringLiteral("CallNumbers"));
    auto *callButtons = new QVBoxLayout;
    AddCallNumber = toolButton(repoPage, "AddCallNumber", QStringLiteral("+"));
    EditCallNumber = toolButton(repoPage, "EditCallNumber", QStringLiteral("..."));
    DeleteCallNumber = toolButton(repoPage, "DeleteCallNumber", QStringLiteral("-"));
    callButtons->addWidget(AddCallNumber);
    callButtons->addWidget(EditCallNumber);
    callButtons->addWidget(DeleteCallNumber);
    callButtons->addStretch();
    callRow->addWidget(CallNumbers, 1);
    callRow->addLayout(callButtons);
    repoLayout->addLayout(callRow, 1);
    SourcePages->addTab(repoPage, GetText(5131));

    auto *eventsPage = new QWidget;
    auto *eventsLayout = new QGridLayout(eventsPage);
    RecordedEvents = new QTableWidget(0, 3);
    RecordedEvents->setObjectName(QStringLiteral("RecordedEvents"));
    RecordedEvents->setHorizontalHeaderLabels({GetText(5101), GetText(5182), GetText(5163)});
    RecordedEvents->horizontalHeader()->setStretchLastSection(true);
    RecordedEvents->verticalHeader()->hide();
    AddRecordedEvent = toolButton(eventsPage, "AddRecordedEvent", QStringLiteral("+"));
    DeleteRecordedEvent = toolButton(eventsPage, "DeleteRecordedEvent", QStringLiteral("-"));
    auto *evButtons = new QVBoxLayout;
    evButtons->addWidget(AddRecordedEvent);
    evButtons->addWidget(DeleteRecordedEvent);
    RecordedEventButton = toolButton(eventsPage, "RecordedEventButton", QStringLiteral("..."));
    evButtons->addWidget(RecordedEventButton);
    evButtons->addStretch();
    eventsLayout->addWidget(RecordedEvents, 0, 0, 1, 2);
    eventsLayout->addLayout(evButtons, 0, 2);
    Agency = new QLineEdit;
    Agency->setObjectName(QStringLiteral("Agency"));
    eventsLayout->addWidget(label(5420), 1, 0);
    eventsLayout->addWidget(Agency, 1, 1, 1, 2);
    SourcePages->addTab(eventsPage, GetText(5162));

    SourceNotes = new TNoteList;
    SourceNotes->List->setObjectName(QStringLiteral("SourceNotes"));
    SourcePages->addTab(SourceNotes, GetText(5200));
    SourceMedia = new TMediaList;
    SourceMedia->List->setObjectName(QStringLiteral("SourceMedia"));
    SourcePages->addTab(SourceMedia, GetText(5300));
    // False binds these two lists to the source; the pair on the citation side is set up with
    // true.
    SetupAttachments(SourceNotes, SourceMedia, false);

    // Lower half: the citations.
    auto *lower = new QWidget;
    auto *lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto *listSide = new QVBoxLayout;
    auto *citHead = NewPlainLabel(GetText(5171));
    citHead->setProperty("Tag", 5171);
    listSide->addWidget(citHead);
    SourceCits = new TQuorListBox;
    SourceCits->setObjectName(QStringLiteral("SourceCits"));
    SourceCits->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listSide->addWidget(SourceCits, 1);
    auto *citButtons = new QHBoxLayout;
    AddCitations = toolButton(lower, "AddCitations", QStringLiteral("+"), 33303);
    DeleteCitations = toolButton(lower, "DeleteCitations", QStringLiteral("-"), 33304);
    MoveCitation = toolButton(lower, "MoveCitation", GetText(33305), 33306);
    GoToCitation = toolButton(lower, "GoToCitation", GetText(31202));
    for (QToolButton *b : {AddCitations, DeleteCitations, MoveCitation, GoToCitation})
        citButtons->addWidget(b);
    citButtons->addStretch();
    listSide->addLayout(citButtons);
    lowerLayout->addLayout(listSide, 2);

    CitPages = new QTabWidget;
    CitPages->setObjectName(QStringLiteral("CitPages"));
    auto *citData = new QWidget;
    auto *citForm = new QFormLayout(citData);
    Page = new QLineEdit;
    Page->setObjectName(QStringLiteral("Page"));
    CitText = new QPlainTextEdit;
    CitText->setObjectName(QStringLiteral("CitText"));
    CitText->setMaximumHeight(60);
    auto *dateRow = new QHBoxLayout;
    RecordingDate = new QLineEdit;
    RecordingDate->setObjectName(QStringLiteral("RecordingDate"));
    RecordingDateButton = toolButton(citData, "RecordingDateButton", QStringLiteral("..."));
    dateRow->addWidget(RecordingDate, 1);
    dateRow->addWidget(RecordingDateButton);
    CitEventCode = new QComboBox;
    CitEventCode->setObjectName(QStringLiteral("CitEventCode"));
    auto *roleRow = new QHBoxLayout;
    Role = new QComboBox;
    Role->setObjectName(QStringLiteral("Role"));
    RoleText = new QLineEdit;
    RoleText->setObjectName(QStringLiteral("RoleText"));
    roleRow->addWidget(Role, 1);
    roleRow->addWidget(RoleText, 1);
    RoleLabel = label(5183);
    citForm->addRow(label(5176), Page);
    citForm->addRow(label(5177), CitText);
    citForm->addRow(label(5181), dateRow);
    citForm->addRow(label(5182), CitEventCode);
    citForm->addRow(RoleLabel, roleRow);
    auto *qualityBox = new QWidget;
    auto *qualityLayout = new QVBoxLayout(qualityBox);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    qualityLayout->setSpacing(0);
    Quality = new QButtonGroup(this);
    // Quality value by option: the options are listed from best to worst.
    for (auto [tag, value] : {std::pair{5191, 3}, {5192, 2}, {5193, 1}, {5194, 4}, {5195, 0}}) {
        auto *r = new QRadioButton(GetText(tag));
        r->setProperty("Tag", tag);
        r->setObjectName(QStringLiteral("Quality%1").arg(value));
        // The button id is the quality value itself, so checkedId() can be stored in the citation
        // without a table. It is -1 while no option is checked.
        Quality->addButton(r, value);
        qualityLayout->addWidget(r);
    }
    citForm->addRow(label(33307), qualityBox);
    CitPages->addTab(citData, GetText(5040));
    CitNotes = new TNoteList;
    CitNotes->List->setObjectName(QStringLiteral("CitNotes"));
    CitPages->addTab(CitNotes, GetText(5200));
    CitMedia = new TMediaList;
    CitMedia->List->setObjectName(QStringLiteral("CitMedia"));
    CitPages->addTab(CitMedia, GetText(5300));
    SetupAttachments(CitNotes, CitMedia, true);
    lowerLayout->addWidget(CitPages, 3);
    Splitter->addWidget(lower);

    FillRoles();

    // textChanged also fires when code sets the text, so the caption follows both typing and
    // Build.
    connect(Abbreviation, &QLineEdit::textChanged, this, &TEditSourceForm::UpdateCaption);
    connect(SourceCits, &QListWidget::itemSelectionChanged, this,
            &TEditSourceForm::CitationSelected);
    connect(SourceCits, &QListWidget::itemDoubleClicked, this, &TEditSourceForm::GoToCitationClick);
    connect(AddCitations, &QToolButton::clicked, this, &TEditSourceForm::AddCitationsClick);
    connect(DeleteCitations, &QToolButton::clicked, this, &TEditSourceForm::DeleteCitationsClick);
    connect(MoveCitation, &QToolButton::clicked, this, &TEditSourceForm::MoveCitationClick);
    connect(GoToCitation, &QToolButton::clicked, this, &TEditSourceForm::GoToCitationClick);
    // activated, like textEdited of the role text below, fires on user action only. Filling these
    // fields in BuildSourceCit therefore does not write to the citation.
    connect(CitEventCode, &QComboBox::activated, this, &TEditSourceForm::EventCodeActivated);
    connect(Role, &QComboBox::activated, this, &TEditSourceForm::RoleActivated);
    connect(RoleText, &QLineEdit::textEdited, this, &TEditSourceForm::RoleTextEdited);
    connect(RecordingDate, &QLineEdit::editingFinished, this, &TEditSourceForm::RecordingDateExit);
    connect(RecordingDateButton, &QToolButton::clicked, this,
            &TEditSourceForm::RecordingDateButtonClick);
    connect(AddRepository, &QToolButton::clicked, this, &TEditSourceForm::AddRepositoryClick);
    connect(RemoveRepository, &QToolButton::clicked, this, &TEditSourceForm::RemoveRepositoryClick);
    connect(EditRepository, &QToolButton::clicked, this, &TEditSourceForm::EditRepositoryClick);
    connect(CallNumbersButton, &QPushButton::clicked, this,
            &TEditSourceForm::CallNumbersButtonClick);
    connect(AddCallNumber, &QToolButton::clicked, this, &TEditSourceForm::AddCallNumberClick);
    connect(EditCallNumber, &QToolButton::clicked, this, &TEditSourceForm::EditCallNumberClick);
    connect(CallNumbers, &QListWidget::itemDoubleClicked, this,
            &TEditSourceForm::EditCallNumberClick);
    connect(DeleteCallNumber, &QToolButton::clicked, this, &TEditSourceForm::DeleteCallNumberClick);
    // Editing and deleting act on the current row, so both buttons are off while there is none.
    connect(CallNumbers, &QListWidget::itemSelectionChanged, this, [this] {
        const bool sel = CallNumbers->currentItem() != nullptr;
        EditCallNumber->setEnabled(sel);
        DeleteCallNumber->setEnabled(sel);
    });
    connect(RecordedEventButton, &QToolButton::clicked, this,
            &TEditSourceForm::RecordedEventButtonClick);
    connect(AddRecordedEvent, &QToolButton::clicked, this, &TEditSourceForm::AddRecordedEventClick);
    connect(DeleteRecordedEvent, &QToolButton::clicked, this,
            &TEditSourceForm::DeleteRecordedEventClick);
    // cellChanged fires for changes made by code too, hence the test of setup. Column 1 holds a
    // combo box that reports through RecordedEventKindActivated instead.
    connect(RecordedEvents, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!setup && column != 1) RecordedEventCellEdited(row, column);
    });

    // Like the other editors, the window closes (and keeps what was typed) with OK.
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OKButton = new QPushButton(GetText(31207), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    bottom->addWidget(OKButton);
    top->addLayout(bottom);
    // OK has no saving code of its own: closeEvent calls GetData, as it does for Escape and the
    // window's close button.
    connect(OKButton, &QPushButton::clicked, this, &QWidget::close);

    EditSourceForm = this;
    UpdateCaption();
    RestoreFormDimensions(QStringLiteral("EditSource"), this);
}

TEditSourceForm::~TEditSourceForm()
{
    // By the time a closed form is freed, a newer form may already be registered here; the test
    // keeps its pointer intact. It also covers a form that is destroyed without having been
    // closed.
    if (EditSourceForm == this) EditSourceForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

// Fills the role list in the order of the translated texts. As that order changes with the
// language, the selection is carried over by role value and not by row.
void TEditSourceForm::FillRoles()
{
    const int current = Role->currentIndex() >= 0 ? Role->currentData().toInt() : -1;
    // Row 0 is the blank entry. It carries the same value as the entry for scrOther, so only the
    // row number tells "no role" from "other role".
    const bool hadSelection = Role->currentIndex() > 0;
    Role->clear();
    QList<std::pair<QString, int>> rows = {{GetText(9200), scrOther}, {GetText(5031), scrCHIL},
                                           {GetText(5000), scrFATH},  {GetText(5001), scrMOTH},
                                           {GetText(5021), scrHUSB},  {GetText(5022), scrWIFE},
                                           {GetText(5023), scrSPOU}};
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    // Added after the sort so that it stays in row 0, on which RoleActivated and
    // UpdateRoleControls rely.
    Role->addItem(QString(), int(scrOther));
    for (const auto &[text, role] : rows)
        Role->addItem(text, role);
    if (hadSelection)
        for (int i = 1; i < Role->count(); ++i)
            if (Role->itemData(i).toInt() == current) Role->setCurrentIndex(i);
}

// ------------------------------------------------------------------ record checks

void TEditSourceForm::RecordEnding(const void *record)
{
    // A closing window shows nothing any more and must not post a rebuild.
    if (closing) return;
    // The guards of the source, the citation and the rows are nil already; the lists
    // must not offer what goes, and the rest is built again after the freeing.
    int rows = 0;
    // The rows are counted here because a rebuild is needed only if the ending record was on
    // display somewhere in this window.
    rows += ForgetRecordInItems(CallNumbers, RecordRole, record);
    for (TAttachmentList *list : std::initializer_list<TAttachmentList *>{SourceNotes, SourceMedia, CitNotes, CitMedia})
        if (list->HasRowFor(record)) ++rows;
    bool citationGone = false;
    for (const TSourceCitRef &r : std::as_const(citRefs))
        if (r.scit.Lost() || r.obj.Lost()) citationGone = true;
    // Lost() tells a guard whose record has gone from one that held none, so an editor for a new
    // source is not taken for one that lost its source.
    if (src.Lost() || citationGone || scit.Lost() || rows > 0) followLater();
}

void TEditSourceForm::TreeEnding()
{
    // With tree null, the posted call closes the window instead of rebuilding it.
    tree = nullptr;
    followLater();
}

// Posts one rebuild to the event loop, however many records end before it runs. Freeing a person
// with many citations would otherwise rebuild the window once per citation, while the records are
// half gone.
void TEditSourceForm::followLater()
{
    if (followPosted) return;
    followPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the work, so that a notice arriving during Build or close can post
            // again.
            followPosted = false;
            if (closing) return;
            // Without its source the editor has nothing to show.
            if (src.Lost() || !tree) {
                // Makes the GetData call in closeEvent return at once, as there is no source left
                // to write to.
                loaded = false;
                close();
                return;
            }
            Build();
        },
        Qt::QueuedConnection);
}

// The source counts as alive only if it is still listed in this form's tree and that tree is still
// the current one.
bool TEditSourceForm::SourceAlive() const
{
    return src && tree && CurrentTree() == tree && tree->SOURces.contains(src);
}

// Compares the pointer with the guarded ones in citRefs and does not follow it, so it may be
// called with a pointer to a freed citation. The owner must exist too. The answer is only as fresh
// as the last BuildSourceCits.
bool TEditSourceForm::CitAlive(const TSourceCit *cit) const
{
    if (!cit) return false;
    for (const TSourceCitRef &r : citRefs)
        if (r.scit.get() == cit && r.obj) return true;
    return false;
}

// The result points into citRefs and becomes invalid with the next BuildSourceCits, which clears
// that list.
TSourceCitRef *TEditSourceForm::CurrentRef()
{
    for (TSourceCitRef &r : citRefs)
        if (r.scit == scit) return &r;
    return nullptr;
}

// Creates the record of a new editor when it is first needed, in the tree that is current at that
// moment. Later calls return the same source. SrcChanged is set so that the next GetData reports
// the new record.
TSource *TEditSourceForm::EnsureSource()
{
    if (!src) {
        tree = CurrentTree();
        WatchTree(tree);
        src = new TSource(tree);
        SrcChanged = true;
    }
    return src;
}

TRecord *TEditSourceForm::EditedRecord() const
{
    return src;
}

// Switches the open window to another source. A record of another type gives a null src and
// thereby an empty editor.
void TEditSourceForm::ShowRecord(TRecord *rec, TRecord *selected)
{
    // The fields still belong to the old source and must be written before src changes. After that
    // loaded is false, so no call in between can write the old texts into the new source.
    GetData();
    loaded = false;
    src = dynamic_cast<TSource *>(rec);
    scit = dynamic_cast<TSourceCit *>(selected);
    tree = CurrentTree();
    WatchTree(tree);
    SrcChanged = false;
    Build();
    show();
}

void TEditSourceForm::Rebuild(unsigned parts)
{
    if (closing) return;
    // A full build includes the four lists below, so the single bits need no look.
    if (parts & rbAll) return Build();
    if (parts & rbNotes) BuildNotes();
    if (parts & rbMedia) BuildMedia();
    if (parts & rbCitationNotes) BuildCitNotes();
    if (parts & rbCitationMedia) BuildCitMedia();
}

// ------------------------------------------------------------------ building

void TEditSourceForm::Build()
{
    // A source that has left the tree is let go, and the form turns into an empty editor instead
    // of showing a stale record.
    if (src && !SourceAlive()) src = nullptr, scit = nullptr;
    // From here on, cell and selection signals caused by the filling are ignored.
    setup = true;
    BuildNotes();
    BuildMedia();
    // Has to come before the uses of CitAlive below, directly and in BuildCitEventCode, since it
    // renews the citRefs they look into.
    BuildSourceCits();
    RepositoryLabel->setText(GetText(5132));
    RecordedEvents->setRowCount(0);
    CallNumbers->clear();
    if (!src) {
        for (QPlainTextEdit *e : {Title, Author, SourceText, Publication})
            e->setPlainText(QString());
        Abbreviation->clear();
        Agency->clear();
    } else {
        SourceText->setPlainText(lines(src->Text));
        Author->setPlainText(lines(src->Author));
        Publication->setPlainText(lines(src->PublicationFacts));
        Title->setPlainText(lines(src->title));
        Abbreviation->setText(src->Abbr);
        // This sorts the list in the record itself, not a copy for display.
        SortSourceEventsByLocationEventDate(src->DataEvents);
        RecordedEvents->setRowCount(src->DataEvents.Count());
        for (int r = 0; r < src->DataEvents.Count(); ++r) {
            TSourceEvent *ev = src->DataEvents.GetItem(r);
            auto *place = new QTableWidgetItem(ev->place.name);
            // The row carries the event pointer, so edits find their event without relying on the
            // row number.
            place->setData(RecordRole, QVariant::fromValue<void *>(ev));
            RecordedEvents->setItem(r, 0, place);
            auto *kinds = new QComboBox;
            QList<std::pair<QString, int>> rows;
            // The kinds are sorted by their translated text, so the position says nothing about
            // the code; the code travels as item data.
            for (int c = 1; c <= kRecordedEventCodeMax; ++c)
                rows.append({GetText(9100 + c), c});
            std::sort(rows.begin(), rows.end(),
                      [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &[text, code] : rows)
                kinds->addItem(text, code);
            // A code outside 1 to 45 is not found and leaves the box without a selection; the code
            // in the record stays as it is.
            kinds->setCurrentIndex(kinds->findData(int(ev->eventcode)));
            // The item is captured instead of the row number: after a row above is removed,
            // place->row() still gives the right row.
            connect(kinds, &QComboBox::activated, this,
                    [this, place] { RecordedEventKindActivated(place->row()); });
            RecordedEvents->setCellWidget(r, 1, kinds);
            RecordedEvents->setItem(r, 2, new QTableWidgetItem(ev->dateperiod.Str()));
        }
        BuildCitEventCode();
        Agency->setText(src->DataAgency);
        // Display only: with an empty abbreviation and the title lines "Parish book" and "Volume
        // 2", the field shows "Parish book". The record gets it in GetData, once something else
        // has changed.
        if (src->Abbr.isEmpty() && !src->title.isEmpty()) Abbreviation->setText(src->title.first());
        if (src->Repository)
            RepositoryLabel->setText(src->Repository->name.isEmpty() ? GetText(5133)
                                                                     : src->Repository->name);
    }
    const bool hasRepo = src && src->Repository;
    RemoveRepository->setEnabled(hasRepo);
    EditRepository->setEnabled(hasRepo);

    if (src && src->CallNumbers)
        for (TSourceCallNumber *n : std::as_const(*src->CallNumbers)) {
            auto *item = new QListWidgetItem(GetText(9300 + int(n->mediatype)) + u' ' + n->number,
                                             CallNumbers);
            item->setData(RecordRole, QVariant::fromValue<void *>(n));
        }
    // Call numbers are shown only with a repository. With a repository but no call number yet, the
    // button takes the place of the list.
    const bool listShown = hasRepo && CallNumbers->count() > 0;
    CallNumbers->setVisible(listShown);
    CallNumbersButton->setVisible(hasRepo && !listShown);
    for (QToolButton *b : {AddCallNumber, EditCallNumber, DeleteCallNumber})
        b->setVisible(listShown);
    EditCallNumber->setEnabled(CallNumbers->currentItem());
    DeleteCallNumber->setEnabled(CallNumbers->currentItem());

    // Keeps the selected citation if it is still in the list, else falls back to the first one.
    // With no citations at all scit stays null.
    if (!CitAlive(scit)) scit = nullptr;
    if (!scit && !citRefs.isEmpty()) scit = citRefs.first().scit;
    SourceCits->clearSelection();
    for (int i = 0; i < SourceCits->count(); ++i)
        if (citRefs.value(i).scit == scit) {
            SourceCits->setCurrentRow(i);
            break;
        }
    setup = false;
    // From now on GetData may write, because the fields hold the contents of this record.
    loaded = true;
    // Taken after the filling, so that what was just shown does not count as typed by the user.
    TakeSourceFields();
    BuildSourceCit();
    UpdateCaption();
}

// Makes the present contents the base that fields.Edited compares with. It has to run after each
// filling and after each writing back, or old edits would count again.
void TEditSourceForm::TakeSourceFields()
{
    fields.Take({Title, Author, Publication, SourceText, Abbreviation, Agency});
}

void TEditSourceForm::TakeCitFields()
{
    fields.Take({Page, CitText, RecordingDate, CitEventCode});
    // The quality is spread over a group of buttons, so its base is kept apart from the field
    // snapshot.
    loadedQuality = Quality->checkedId();
}

void TEditSourceForm::BuildNotes()
{
    SourceNotes->Build();
}

void TEditSourceForm::BuildMedia()
{
    SourceMedia->Build();
}

void TEditSourceForm::BuildCitNotes()
{
    CitNotes->Build();
}

void TEditSourceForm::BuildCitMedia()
{
    CitMedia->Build();
}

// Walks the whole tree for citations of src and lists them by text. Row i of SourceCits and entry
// i of citRefs describe the same citation; selection and deletion depend on that.
void TEditSourceForm::BuildSourceCits()
{
    // Runs inside Build as well as alone, so the flag is put back to its former value and not
    // simply cleared.
    const bool wasSetup = setup;
    setup = true;
    SourceCits->clear();
    citRefs.clear();
    if (SourceAlive()) {
        struct Row {
            QString text;
            TSourceCitRef ref;
        };
        QList<Row> rows;
        ForEachSourceCit(tree, [&](TSourceCit *c, TRecordWithMMandNotesAndSources *owner,
                                   TCitHolder holder, TEventCode code) {
            if (c->source() != src) return;
            QString text;
            if (auto *p = dynamic_cast<TIndividual *>(owner))
                text = p->name();
            else if (auto *f = dynamic_cast<TFamily *>(owner))
                text = f->Names();
            else if (auto *l = dynamic_cast<TLocation *>(owner))
                text = l->name;
            // The text is made of owner, place of the citation and page. A citation at an event
            // with page 12 reads "owner - event (12)"; one on the record itself has no middle
            // part.
            if (holder == TCitHolder::Name)
                text += QStringLiteral(" - ") + GetText(5520);
            else if (holder == TCitHolder::Event)
                text += QStringLiteral(" - ") + GetText(9100 + int(code));
            if (!c->page.isEmpty()) text += QStringLiteral(" (") + c->page + u')';
            rows.append({text, {c, owner}});
        });
        // Equal texts keep the order of the tree walk, so they do not change places from one
        // rebuild to the next.
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
        });
        for (const Row &r : rows) {
            SourceCits->addItem(r.text);
            citRefs.append(r.ref);
        }
    }
    const bool any = !citRefs.isEmpty();
    for (QWidget *w :
         {static_cast<QWidget *>(CitPages), static_cast<QWidget *>(SourceCits),
          static_cast<QWidget *>(GoToCitation), static_cast<QWidget *>(DeleteCitations),
          static_cast<QWidget *>(MoveCitation)})
        w->setEnabled(any);
    if (!any) {
        CitPages->setCurrentIndex(0);
        Page->clear();
        CitText->setPlainText(QString());
    }
    // Needs a source but no citation; an editor whose source has not been made yet cannot add any.
    AddCitations->setEnabled(src != nullptr);
    setup = wasSetup;
}

// Offers the kinds found among the recorded events of the source, a blank entry, and the
// citation's own kind if it is not among them. With recorded codes 3 and 7 and a citation of code
// 12, the list holds blank, 3, 7 and 12, sorted by text.
void TEditSourceForm::BuildCitEventCode()
{
    CitEventCode->clear();
    QList<std::pair<QString, int>> rows;
    QSet<int> codes;
    if (src)
        for (TSourceEvent *ev : std::as_const(src->DataEvents))
            if (int(ev->eventcode) <= 55) codes.insert(int(ev->eventcode));
    for (int c = 1; c <= kRecordedEventCodeMax; ++c)
        if (codes.contains(c)) rows.append({GetText(9100 + c), c});
    rows.append({QStringLiteral(" "), int(evNONE)});
    const bool hasCit = CitAlive(scit);
    if (hasCit && scit->eventcode != evNONE) {
        bool listed = false;
        for (const auto &r : rows)
            listed = listed || r.second == int(scit->eventcode);
        // Without this entry findData would return -1 and the box would show no kind for a
        // citation that has one.
        if (!listed) rows.append({GetText(9100 + int(scit->eventcode)), int(scit->eventcode)});
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[text, code] : rows)
        CitEventCode->addItem(text, code);
    // A citation without a kind gets index -1 and not the blank row; GetCitData reads both as
    // evNONE.
    CitEventCode->setCurrentIndex(
        hasCit && scit->eventcode != evNONE ? CitEventCode->findData(int(scit->eventcode)) : -1);
}

// A role makes sense only with an event kind. The free text field appears only for scrOther and a
// row above 0, so the blank entry, which has the same role value, does not show it.
void TEditSourceForm::UpdateRoleControls()
{
    const bool hasCode =
        CitEventCode->currentIndex() >= 0 && CitEventCode->currentData().toInt() != evNONE;
    Role->setEnabled(hasCode);
    RoleLabel->setEnabled(hasCode);
    const bool other = scit && scit->role == scrOther;
    RoleText->setVisible(hasCode && other && Role->currentIndex() > 0);
}

// Fills the citation side from scit, or empties and disables it when there is none. It does not
// save what the fields held, so a caller that changes scit calls GetCitData first.
void TEditSourceForm::BuildSourceCit()
{
    const bool had = setup;
    setup = true;
    BuildCitNotes();
    BuildCitMedia();
    const bool hasCit = CitAlive(scit);
    for (int i = 0; i < CitPages->count(); ++i)
        CitPages->setTabEnabled(i, hasCit);
    if (!hasCit) {
        Page->clear();
        CitText->setPlainText(QString());
        RecordingDate->clear();
        CitPages->setCurrentIndex(0);
        Role->setCurrentIndex(-1);
        RoleText->clear();
        RoleText->hide();
        if (QAbstractButton *b = Quality->checkedButton()) {
            // An exclusive group does not let its checked button be unchecked, so the rule is
            // lifted for a moment.
            Quality->setExclusive(false);
            b->setChecked(false);
            Quality->setExclusive(true);
        }
        BuildCitEventCode();
        // The emptied fields become the base as well, so the clearing is not taken for an edit.
        TakeCitFields();
        setup = had;
        return;
    }
    Page->setText(scit->page);
    CitText->setPlainText(lines(scit->Text));
    RecordingDate->setText(scit->recordingdate().Str());
    BuildCitEventCode();
    Role->setCurrentIndex(-1);
    // scrOther with an empty role text means that no role was given, and the box stays unselected.
    // The search starts at row 1 to pass over the blank entry.
    if (scit->eventcode != evNONE && (scit->role != scrOther || !scit->rolestring().isEmpty()))
        for (int i = 1; i < Role->count(); ++i)
            if (Role->itemData(i).toInt() == int(scit->role)) {
                Role->setCurrentIndex(i);
                break;
            }
    RoleText->setText(scit->rolestring());
    UpdateRoleControls();
    // A value outside 0 to 4 is shown as 0. A stored 7 checks the button for 0, and loadedQuality
    // becomes 0, so the 7 remains in the record unless the user picks another option.
    if (QAbstractButton *b =
            Quality->button(scit->Quality >= 0 && scit->Quality <= 4 ? scit->Quality : 0))
        b->setChecked(true);
    TakeCitFields();
    setup = had;
}

// ------------------------------------------------------------------ writing back

void TEditSourceForm::GetData()
{
    // Fields that were never filled from the source hold nothing to write.
    if (!loaded) return;
    // A source freed elsewhere is neither written nor made anew.
    if (src.Lost() || (src && !SourceAlive())) return;
    // Another tree has become current; the typed text is not written into a tree that is no longer
    // the one being edited.
    if (tree && CurrentTree() != tree) return;
    if (!src) {
        // A new editor left empty makes no record.
        bool empty = Abbreviation->text().isEmpty() && Agency->text().isEmpty();
        for (QPlainTextEdit *e : {Title, Author, Publication, SourceText})
            empty = empty && e->toPlainText().isEmpty();
        if (empty) return;
    }
    // Reached without a source only when some field holds text, so this is where a new editor gets
    // its record.
    EnsureSource();
    // Comes before the report at the end, so that citation changes are announced together with
    // those of the source.
    GetCitData();
    // Only fields the user changed are written (the abbreviation shown from the
    // title stays unwritten while it is not changed).
    auto setLines = [this](QStringList &target, QPlainTextEdit *edit) {
        // Two tests: the user must have edited the field, and the text must differ from the
        // record. Text that was changed and then typed back does not mark the tree as modified.
        if (fields.Edited(edit) && lines(target) != edit->toPlainText()) {
            target = splitLines(edit->toPlainText());
            SrcChanged = true;
        }
    };
    setLines(src->title, Title);
    setLines(src->Author, Author);
    setLines(src->PublicationFacts, Publication);
    setLines(src->Text, SourceText);
    if (fields.Edited(Abbreviation) && src->Abbr != Abbreviation->text()) {
        src->Abbr = Abbreviation->text();
        SrcChanged = true;
    }
    if (fields.Edited(Agency) && src->DataAgency != Agency->text()) {
        src->DataAgency = Agency->text();
        SrcChanged = true;
    }
    // The abbreviation shown from the title is stored with a change of the source.
    if (SrcChanged && src->Abbr.isEmpty() && !Abbreviation->text().isEmpty()) src->Abbr = Abbreviation->text();
    // The written texts become the new base, so a second call right after finds nothing to do.
    TakeSourceFields();
    if (SrcChanged) {
        // Cleared before the report, so a GetData call reached from there would not report the
        // same change again.
        SrcChanged = false;
        MarkTreeModified(tree);
        if (MainWindow()) MainWindow()->SourceChanged(src);
    }
}

// Writes the citation fields into scit and raises SrcChanged, but reports nothing. After a call on
// its own, as in CitationSelected, the report waits for the next GetData.
void TEditSourceForm::GetCitData()
{
    if (!CitAlive(scit)) return;
    if (fields.Edited(Page) && scit->page != Page->text()) {
        scit->page = Page->text();
        SrcChanged = true;
    }
    if (fields.Edited(CitText) && lines(scit->Text) != CitText->toPlainText()) {
        scit->Text = splitLines(CitText->toPlainText());
        SrcChanged = true;
    }
    const TEventCode code = CitEventCode->currentIndex() >= 0
                                ? TEventCode(CitEventCode->currentData().toInt())
                                : evNONE;
    if (fields.Edited(CitEventCode) && scit->eventcode != code) {
        scit->eventcode = code;
        SrcChanged = true;
    }
    if (fields.Edited(RecordingDate) && scit->recordingdate().Str() != RecordingDate->text()) {
        // Compares the stored forms before and after parsing. Another spelling that gives the same
        // date is no change.
        const QByteArray before = scit->recordingdate().GetGEDstr();
        scit->RecordingDateToFill().SetStrQuietly(RecordingDate->text());
        if (scit->recordingdate().GetGEDstr() != before) SrcChanged = true;
    }
    const int q = Quality->checkedId() >= 0 ? Quality->checkedId() : 0;
    if (Quality->checkedId() != loadedQuality && scit->Quality != q) {
        scit->Quality = q;
        // Quality 0 counts as not given.
        scit->QualityGiven = q != 0;
        SrcChanged = true;
    }
    TakeCitFields();
}

// ------------------------------------------------------------------ citation fields

void TEditSourceForm::CitationSelected()
{
    if (setup) return;
    const int row = SourceCits->currentRow();
    // With extended selection the current row can be unselected, for instance after a Ctrl click.
    // Such a row gives null, and the fields stay with the citation shown so far.
    TSourceCit *next =
        row >= 0 && SourceCits->currentItem() && SourceCits->currentItem()->isSelected()
            ? citRefs.value(row).scit
            : nullptr;
    if (!next || next == scit) return;
    // The fields belong to the old citation until scit changes, so they are written first.
    GetCitData();
    scit = next;
    BuildSourceCit();
}

// Stores the kind at once instead of waiting for GetCitData, and then adapts the role controls,
// which depend on it. The report is left to the next GetData.
void TEditSourceForm::EventCodeActivated()
{
    if (setup || !CitAlive(scit)) return;
    const TEventCode code = TEventCode(CitEventCode->currentData().toInt());
    if (scit->eventcode != code) {
        scit->eventcode = code;
        SrcChanged = true;
    }
    UpdateRoleControls();
}

void TEditSourceForm::RoleActivated()
{
    if (setup || !CitAlive(scit)) return;
    const int i = Role->currentIndex();
    // The blank row and the row of the "other" role both give scrOther. They differ below: the
    // blank row also clears the role text, the other one keeps it.
    const TSourceCitRole role = i <= 0 ? scrOther : TSourceCitRole(Role->itemData(i).toInt());
    if (scit->role != role) {
        scit->role = role;
        SrcChanged = true;
    }
    if (i == 0 && !scit->rolestring().isEmpty()) {
        scit->SetRolestring(QString());
        RoleText->clear();
        SrcChanged = true;
    }
    // Must follow the changes above, since it reads both the stored role and the chosen row.
    UpdateRoleControls();
}

void TEditSourceForm::RoleTextEdited()
{
    if (setup || !CitAlive(scit)) return;
    scit->SetRolestring(RoleText->text());
    SrcChanged = true;
}

// Puts the typed date through the parser and shows it in its normal form. The citation is not
// touched here; GetCitData stores the text later.
void TEditSourceForm::RecordingDateExit()
{
    if (RecordingDate->text().isEmpty()) return;
    TDate d;
    d.SetStrQuietly(RecordingDate->text());
    RecordingDate->setText(d.Str());
}

void TEditSourceForm::RecordingDateButtonClick()
{
    // The dialog returns 1 when it was accepted and leaves its text in the global EditDateResult.
    // Only the field changes here.
    if (EditDateDialog(RecordingDate->text()) == 1) RecordingDate->setText(EditDateResult);
}

// ------------------------------------------------------------------ citation commands

void TEditSourceForm::AddCitationsClick()
{
    // May create the source of a new editor. If the editor is empty none is made, and the next
    // test ends the command.
    GetData();
    if (!SourceAlive()) return;
    const QList<TRecordWithMMandNotesAndSources *> targets =
        ChooseCitationTargetsHook ? ChooseCitationTargetsHook(this) : ChooseCitationTargets(this);
    if (targets.isEmpty()) return;
    for (TRecordWithMMandNotesAndSources *rec : targets) {
        auto *c = new TSourceCit(tree);
        c->SetSource(src);
        rec->AddSourceCit(c);
        // The loop leaves scit at the citation added last, which Build then selects.
        scit = c;
    }
    MarkTreeModified(tree);
    BuildSourceCits();
    Build();
    if (MainWindow()) MainWindow()->SourceChanged(src);
}

// Deletes the selected rows, which may be more than the one citation shown in the fields.
void TEditSourceForm::DeleteCitationsClick()
{
    QList<TSourceCitRef> chosen;
    QStringList shown;
    for (int i = 0; i < SourceCits->count(); ++i)
        if (SourceCits->item(i)->isSelected()) {
            // Guarded references are kept instead of row numbers, because GetData below reports to
            // the main window before the deletion starts.
            chosen.append(citRefs.value(i));
            shown.append(SourceCits->item(i)->text());
        }
    if (chosen.isEmpty()) return;
    const TConfirmSubjectScope about(shown.join(u'\n'));
    if (!ask(8514)) return;
    GetData();
    for (const TSourceCitRef &r : chosen) {
        // The form lets go of its citation before that is dropped, so nothing writes to it
        // afterwards.
        if (r.scit == scit) scit = nullptr;
        DropCitationFrom(r.obj, r.scit);
    }
    MarkTreeModified(tree);
    Build();
    if (MainWindow()) MainWindow()->SourceChanged(src);
}

// Moves only the citation shown in the fields to another source, even if more rows are selected.
// The citation object stays with its owner.
void TEditSourceForm::MoveCitationClick()
{
    if (!CitAlive(scit)) return;
    GetData();
    TSource *other = SelectSourceHook ? SelectSourceHook(this) : SelectSourceDialog(this);
    // Tested again because the choice of a source may take a while and the citation may have gone
    // in the meantime. Choosing the same source changes nothing.
    if (!other || other == src || !CitAlive(scit)) return;
    scit->SetSource(other);
    // The citation no longer belongs to this source; Build selects the first of those that remain.
    scit = nullptr;
    MarkTreeModified(tree);
    if (MainWindow()) {
        // Both sources have changed: one lost a citation, the other gained one.
        MainWindow()->SourceChanged(src);
        MainWindow()->SourceChanged(other);
    }
    Build();
}

// Opens the record that owns the selected citation, after saving the citation fields. For a
// citation at a name or an event this is the person or family.
void TEditSourceForm::GoToCitationClick()
{
    TSourceCitRef *ref = CurrentRef();
    if (!ref) return;
    GetCitData();
    if (MainWindow()) MainWindow()->ShowObject(ref->obj);
}

// ------------------------------------------------------------------ repository and call numbers

void TEditSourceForm::AddRepositoryClick()
{
    GetData();
    TRepository *repo =
        SelectRepositoryHook ? SelectRepositoryHook(this) : SelectRepositoryDialog(this);
    if (!repo || !SourceAlive()) return;
    src->Repository = repo;
    // The commands below share this pattern: change the record, set SrcChanged, let GetData report
    // it, then refill the window with Build.
    SrcChanged = true;
    GetData();
    Build();
}

void TEditSourceForm::RemoveRepositoryClick()
{
    GetData();
    if (!SourceAlive() || !src->Repository) return;
    // Only the link is cut. The repository record remains, and so do the call numbers in the
    // source, though Build hides them while no repository is set.
    src->Repository = nullptr;
    SrcChanged = true;
    GetData();
    Build();
}

void TEditSourceForm::EditRepositoryClick()
{
    if (SourceAlive() && src->Repository && MainWindow()) MainWindow()->ShowObject(src->Repository);
}

// Shows the empty list and its buttons so that a first call number can be added. Nothing is
// stored, and the next Build hides them again if none was.
void TEditSourceForm::CallNumbersButtonClick()
{
    CallNumbersButton->hide();
    CallNumbers->show();
    for (QToolButton *b : {AddCallNumber, EditCallNumber, DeleteCallNumber})
        b->show();
}

namespace
{
bool runCallNumberDialog(QWidget *parent, QString &number, int &type)
{
    return EditCallNumberHook ? EditCallNumberHook(parent, number, type)
                              : EditCallNumberDialog(parent, number, type);
}
} // namespace

void TEditSourceForm::AddCallNumberClick()
{
    QString number;
    int type = smtUnknown;
    // The dialog runs before anything is created, so cancelling leaves no empty entry behind.
    if (!runCallNumberDialog(this, number, type)) return;
    GetData();
    if (!SourceAlive()) return;
    // A source without call numbers has no list at all; it is made with the first entry.
    if (!src->CallNumbers) src->CallNumbers = new TSourceCallNumbers;
    auto *n = new TSourceCallNumber;
    n->number = number;
    // The type comes back as a plain int and is brought into the range 0 to smtVideo before it
    // becomes an enum value.
    n->mediatype = TSourceMediaType(std::clamp(type, 0, int(smtVideo)));
    src->CallNumbers->append(n);
    SrcChanged = true;
    GetData();
    Build();
}

void TEditSourceForm::EditCallNumberClick()
{
    QListWidgetItem *item = CallNumbers->currentItem();
    if (!item || !SourceAlive() || !src->CallNumbers) return;
    auto *n = static_cast<TSourceCallNumber *>(item->data(RecordRole).value<void *>());
    // The pointer comes from the row and may be out of date; it is followed only after it was
    // found in the source's list.
    if (!src->CallNumbers->contains(n)) return;
    QString number = n->number;
    int type = n->mediatype;
    if (!runCallNumberDialog(this, number, type)) return;
    n->number = number;
    n->mediatype = TSourceMediaType(std::clamp(type, 0, int(smtVideo)));
    SrcChanged = true;
    GetData();
    Build();
}

void TEditSourceForm::DeleteCallNumberClick()
{
    QListWidgetItem *item = CallNumbers->currentItem();
    if (!item || !SourceAlive() || !src->CallNumbers) return;
    GetData();
    auto *n = static_cast<TSourceCallNumber *>(item->data(RecordRole).value<void *>());
    // The entry is freed only if it really was in the list. RemoveItem takes it out, and the
    // delete below frees it.
    if (!src->CallNumbers->RemoveItem(n)) return;
    delete n;
    SrcChanged = true;
    GetData();
    Build();
}

// ------------------------------------------------------------------ recorded events

void TEditSourceForm::AddRecordedEventClick()
{
    // Adds a row on the screen only. The event record is made when a cell gets text or a kind is
    // picked; until then the row carries no pointer.
    const bool had = setup;
    setup = true;
    const int row = RecordedEvents->rowCount();
    RecordedEvents->insertRow(row);
    auto *place = new QTableWidgetItem;
    RecordedEvents->setItem(row, 0, place);
    RecordedEvents->setItem(row, 2, new QTableWidgetItem);
    auto *kinds = new QComboBox;
    QList<std::pair<QString, int>> rows;
    for (int c = 1; c <= kRecordedEventCodeMax; ++c)
        rows.append({GetText(9100 + c), c});
    std::sort(rows.begin(), rows.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[text, code] : rows)
        kinds->addItem(text, code);
    kinds->setCurrentIndex(-1);
    connect(kinds, &QComboBox::activated, this,
            [this, place] { RecordedEventKindActivated(place->row()); });
    RecordedEvents->setCellWidget(row, 1, kinds);
    setup = had;
}

namespace
{
// Event of a row, or null for a row that was added but not filled in yet, as its item has no data
// under RecordRole.
TSourceEvent *rowEvent(QTableWidget *t, int row)
{
    QTableWidgetItem *item = t->item(row, 0);
    return item ? static_cast<TSourceEvent *>(item->data(RecordRole).value<void *>()) : nullptr;
}
} // namespace

// Runs for text typed into the place or date column. The first text in a new row creates the
// event, and the source too if the editor has none yet.
void TEditSourceForm::RecordedEventCellEdited(int row, int column)
{
    QTableWidgetItem *cell = RecordedEvents->item(row, column);
    const QString text = cell ? cell->text() : QString();
    TSourceEvent *ev = rowEvent(RecordedEvents, row);
    // Leaving a cell of a new row empty creates no event.
    if (!ev && text.isEmpty()) return;
    if (!ev) {
        EnsureSource();
        ev = new TSourceEvent;
        // An event started from its place or date gets evEVEN as kind, and the box in the row is
        // set to match.
        ev->eventcode = evEVEN;
        src->DataEvents.append(ev);
        // setData would fire cellChanged and lead back here. A plain false afterwards is enough,
        // because this method is entered only while setup is false.
        setup = true;
        if (!RecordedEvents->item(row, 0)) RecordedEvents->setItem(row, 0, new QTableWidgetItem);
        RecordedEvents->item(row, 0)->setData(RecordRole, QVariant::fromValue<void *>(ev));
        if (auto *kinds = qobject_cast<QComboBox *>(RecordedEvents->cellWidget(row, 1)))
            kinds->setCurrentIndex(kinds->findData(int(evEVEN)));
        setup = false;
        BuildCitEventCode();
    }
    if (column == 0) {
        ev->place.name = text;
    } else if (column == 2) {
        ev->dateperiod.SetStrQuietly(text);
        setup = true;
        // The cell shows the date as it was understood, in its normal form.
        cell->setText(ev->dateperiod.Str());
        setup = false;
    }
    SrcChanged = true;
}

// Stores the kind picked in a row and creates the event if the row has none yet, so a kind without
// place or date is enough for an event.
void TEditSourceForm::RecordedEventKindActivated(int row)
{
    auto *kinds = qobject_cast<QComboBox *>(RecordedEvents->cellWidget(row, 1));
    if (!kinds || kinds->currentIndex() < 0) return;
    TSourceEvent *ev = rowEvent(RecordedEvents, row);
    if (!ev) {
        EnsureSource();
        ev = new TSourceEvent;
        src->DataEvents.append(ev);
        setup = true;
        if (!RecordedEvents->item(row, 0)) RecordedEvents->setItem(row, 0, new QTableWidgetItem);
        RecordedEvents->item(row, 0)->setData(RecordRole, QVariant::fromValue<void *>(ev));
        setup = false;
    }
    ev->eventcode = TEventCode(kinds->currentData().toInt());
    SrcChanged = true;
    // The kinds offered for the citation come from the recorded events, so that list has to
    // follow.
    BuildCitEventCode();
    if (CitAlive(scit) && scit->eventcode != evNONE)
        CitEventCode->setCurrentIndex(CitEventCode->findData(int(scit->eventcode)));
}

// What the button does depends on the current cell: a place name opens that place, the date column
// opens the date range dialog, and the kind column does nothing.
void TEditSourceForm::RecordedEventButtonClick()
{
    const int row = RecordedEvents->currentRow(), column = RecordedEvents->currentColumn();
    if (row < 0) return;
    QTableWidgetItem *cell = RecordedEvents->item(row, column);
    if (column == 0 && cell && !cell->text().isEmpty() && tree) {
        // Opened once this click is over, as the map does; an unknown name opens nothing.
        if (TLocation *place = tree->Locations.Find(cell->text()); place && MainWindow())
            MainWindow()->PostShowObject(place);
    } else if (column == 2) {
        if (!cell) RecordedEvents->setItem(row, 2, cell = new QTableWidgetItem);
        // setText fires cellChanged, and RecordedEventCellEdited then stores the date in the
        // event.
        if (EditTimeRangeDialog(cell->text()) == 1) cell->setText(EditDateResult);
    }
}

void TEditSourceForm::DeleteRecordedEventClick()
{
    const int row = RecordedEvents->currentRow();
    if (row < 0) return;
    // Read before the row is removed, since the pointer lives in an item of that row.
    TSourceEvent *ev = rowEvent(RecordedEvents, row);
    setup = true;
    RecordedEvents->removeRow(row);
    setup = false;
    // A row without an event just disappears. An event is freed only if it was still in the
    // source's list.
    if (ev && src && src->DataEvents.RemoveItem(ev)) {
        delete ev;
        SrcChanged = true;
    }
    BuildCitEventCode();
}

// ------------------------------------------------------------------ notes and media

void TEditSourceForm::SetupAttachments(TNoteList *notes, TMediaList *media, bool cit)
{
    // Connects a notes list and a media list to either the source or the selected citation. The
    // lists get functions and not a fixed record, so they follow a change of src or scit without
    // being set up again.
    auto caption = [this] { return windowTitle(); };
    // Before a change: the fields are written back; a new source is made first.
    auto writeBack = [this, cit](bool create) {
        GetData();
        // Only a source can be made on demand; notes and media of a citation need a citation that
        // exists.
        if (create && !cit) EnsureSource();
    };
    notes->holder = [this, cit]() -> TRecordWithNotes * {
        // Null tells the list that there is no record to show or to change at the moment.
        if (cit) return CitAlive(scit) ? scit.get() : nullptr;
        return SourceAlive() ? src.get() : nullptr;
    };
    media->holder = [this, cit]() -> TRecordWithMMandNotes * {
        if (cit) return CitAlive(scit) ? scit.get() : nullptr;
        return SourceAlive() ? src.get() : nullptr;
    };
    notes->confirmDelete = [] { return ask(8506); };
    for (TAttachmentList *l : std::initializer_list<TAttachmentList *>{notes, media}) {
        l->host.caption = caption;
        l->host.writeBack = writeBack;
    }
}

// ------------------------------------------------------------------ window

void TEditSourceForm::UpdateCaption()
{
    QString caption = GetText(5151);
    // An empty abbreviation leaves the plain title; with "Parish book" the title text is followed
    // by ": Parish book".
    if (!Abbreviation->text().isEmpty()) caption += QStringLiteral(": ") + Abbreviation->text();
    setWindowTitle(PlainWindowTitle(caption));
}

void TEditSourceForm::Translate()
{
    // The role list must be in the new language before Build, which selects the role of the
    // citation in it.
    FillRoles();
    Build();
    UpdateCaption();
}

// A change of language comes as two events. The first saves the typed text, the second refills the
// window; without the first, Translate would overwrite the text.
bool TEditSourceForm::event(QEvent *e)
{
    if (e->type() == zolt::eventType(zolt::ZoltEvent::BeforeTranslate)) {
        GetData();
        return true;
    }
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        Translate();
        return true;
    }
    return QWidget::event(e);
}

void TEditSourceForm::showEvent(QShowEvent *e)
{
    closing = false;
    // Font and translation are applied on the first showing only; the property remembers that
    // across hiding and showing again.
    if (!property("restored").toBool()) {
        setProperty("restored", true);
        setFont(DialogFont());
        TranslateForm(this);
    }
    QWidget::showEvent(e);
}

// Saves when the window loses the focus and rebuilds when it gets it back, so other windows see
// the typed data and this one sees their changes.
void TEditSourceForm::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::ActivationChange && !closing) {
        if (!isActiveWindow())
            GetData();
        else if (SourceAlive())
            BuildSourceCits(), Build();
    }
    QWidget::changeEvent(e);
}

void TEditSourceForm::resizeEvent(QResizeEvent *e)
{
    // The source half keeps its share of the height.
    const int h = height();
    QList<int> sizes = Splitter->sizes();
    if (sizes.size() == 2 && h > 0) {
        // At 600 pixels with 300 for the source, growing to 800 gives 300 * 800 / 600 = 400.
        // Shrinking from 600 to 450 with 200 gives 150, which is raised to the minimum of 180.
        // Without an earlier height the window is split in half.
        const int upper = oldheight > 0 ? sizes[0] * h / oldheight : h / 2;
        const int top = std::max(180, upper);
        Splitter->setSizes({top, std::max(0, sizes[0] + sizes[1] - top)});
    }
    oldheight = h;
    QWidget::resizeEvent(e);
}

void TEditSourceForm::keyPressEvent(QKeyEvent *e)
{
    // Escape closes the window and thereby saves; it does not discard what was typed.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TEditSourceForm::closeEvent(QCloseEvent *e)
{
    // The writing needs the source, the citation and citRefs, so it comes before they are let go.
    // Then closing is set, so that records ending from here on post no rebuild.
    GetData();
    closing = true;
    // Recorded events that never got a kind are dropped.
    if (SourceAlive())
        for (qsizetype i = src->DataEvents.size() - 1; i >= 0; --i)
            if (src->DataEvents.at(i)->eventcode == evNONE) delete src->DataEvents.takeAt(i);
    // Drops the guarded references. Clearing the list below may signal a changed selection, but
    // CitationSelected then finds no citation and returns.
    citRefs.clear();
    SourceCits->clear();
    SaveFormDimensions(QStringLiteral("EditSource"), this);
    // Cleared now and not only in the destructor, so that code which opens a source next does not
    // take this closed form for the open one.
    if (EditSourceForm == this) EditSourceForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}
