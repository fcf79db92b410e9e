/*
 * Lets the user pick persons of a family tree from a sorted, filterable list, or create a new one,
 * in a dialog run by the functions at the end. Names and dates are copied out of the tree on the
 * window's thread into a sort job, which sorts the copies there or on a worker and hands the order
 * to the filter. Each condition then only picks positions from that order, in timed steps, and the
 * finished list replaces the old one in a single swap, after which the model has to be reset.
 * Setup must run before the dialog is shown, since showing it starts the first fill. Two timers
 * drive the rest: one delays a fill while the condition is being typed, the other runs the slices
 * of preparing and filtering.
 */
#include "controls/IndiNewOrSelect.h"

#include "controls/ConditionEditor.h"
#include "controls/ConfirmForm.h"
#include "controls/DialogFonts.h"
#include "controls/LDAPfilter.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/ProgressForm.h"
#include "controls/QuorListBox.h"
#include "controls/QuorSmartEdit.h"
#include "controls/ReadableColors.h"
#include "controls/RegistryFuncs.h"
#include "controls/SearchFieldKeys.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesInfo.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/StringTools.h"
#include "platform/ThreadPools.h"
#include "templates/Parser.h"
#include "templates/ParserObjects.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <limits>
#include <numeric>
#include <condition_variable>
#include <mutex>
#include <thread>

// When set, RunChooser calls this in place of exec and takes its return value as the dialog's
// result, so it has to return QDialog::Accepted for the form's selection to count.
std::function<int(TIndiNewOrSelectForm *)> IndiSelectRunHook;

// Sorted list

TLocaleSortList::TLocaleSortList(const QCollator &collator) : Fcollator(collator) {}

// Keeps the collator's sort key and not the text, so that sorting compares finished keys. The
// entry goes to the end; the list is in order only after Sort.
void TLocaleSortList::Add(const QString &text, TIndividual *object)
{
    FList.push_back({object, Fcollator.sortKey(text)});
}

// A linear scan from the front that gives the position in the list's present order, or -1. Sort
// and Adopt make positions found earlier stale.
int TLocaleSortList::IndexOfObject(const TIndividual *object) const
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].Fobject == object) return int(i);
    return -1;
}

// Stable, so persons whose key and date both compare equal stay in the order they were added.
void TLocaleSortList::Sort()
{
    std::stable_sort(FList.begin(), FList.end(), [](const TLocaleSortNode &a, const TLocaleSortNode &b) {
        return CompareSortNodes(a, b) < 0;
    });
}

namespace
{

// Null stands alike for no record, no such event and an event with an empty date, which lets
// firstDate try one source after the other.
const TDate *datedEvent(const TRecordWithEvents *rec, TEventCode code)
{
    const TEvent *e = rec ? rec->FindPrimary(code) : nullptr;
    return e && !e->date()->Empty() ? e->date() : nullptr;
}

// Birth, else christening, else the first marriage with a date.
const TDate *firstDate(const TIndividual *indi)
{
    if (!indi) return nullptr;
    if (const TDate *d = datedEvent(indi, evBIRT)) return d;
    if (const TDate *d = datedEvent(indi, evCHR)) return d;
    // A marriage event on the person's own record is tried before those of the families.
    if (const TDate *d = datedEvent(indi, evMARR)) return d;
    // Families are tried in their stored order and the first dated one wins, even if a later one
    // has an earlier date.
    for (int i = 0; i < indi->MarriageCount(); ++i)
        if (const TDate *d = datedEvent(indi->GetMarriage(i), evMARR)) return d;
    return nullptr;
}

// What TIndividual::NameMatches looks at, each text followed by a blank (a separator
// of name words).
void appendNameWordTexts(const TIndividual *indi, QByteArray &out)
{
    // Empty texts add nothing, not even the blank, so a person without any of these texts
    // contributes zero bytes.
    const auto add = [&out](const QByteArray &text) {
        if (text.isEmpty()) return;
        out.append(text);
        out.append(' ');
    };
    for (int k = 0; k < indi->NameCount(); ++k) {
        const TName *n = indi->NameGet(k);
        add(n->FLastName);
        add(n->FFirstName);
        if (n->extension) add(n->extension->FNSFX);
    }
    for (int i = 0; i < indi->MarriageCount(); ++i) {
        // Partners contribute the last names of all their name records, children below only that
        // of their first. These texts have to cover what NameMatches looks at, or the indexed
        // search and the condition engine would list different persons.
        if (const TIndividual *partner = indi->married_to(i))
            for (int k = 0; k < partner->NameCount(); ++k) add(partner->NameGet(k)->FLastName);
        if (const TFamily *fam = indi->GetMarriage(i); fam && fam->Children)
            for (int k = 0; k < fam->Children->count(); ++k)
                if (const TIndividual *child = fam->Children->GetIndi(k); child && !child->FNames.isEmpty())
                    add(child->FNames.first()->FLastName);
    }
    for (const TEvent *ev : indi->Events())
        if (ev->code == evTITL) add(ev->eventtype.toUtf8());
}

} // namespace

// Orders by sort key first and by first date second; an undated person precedes a dated one.
// TPersonSortJob::Sort applies the same rules to its copies, so a change here belongs there too.
int CompareSortNodes(const TLocaleSortNode &a, const TLocaleSortNode &b)
{
    // Sort algorithms may compare an element with itself; the answer is known without looking up
    // any dates.
    if (&a == &b) return 0;
    if (int k = a.Fsortkey.compare(b.Fsortkey)) return k;
    const TDate *da = firstDate(a.Fobject);
    const TDate *db = firstDate(b.Fobject);
    if (!da && !db) return 0;
    if (!da) return -1;
    if (!db) return 1;
    // Strictly: a year alone equal to both fuller dates of its year is no ordering.
    return CompareDatesStrictly(da, db);
}

// No condition lets everyone pass. A condition that throws while it is evaluated rejects the
// person instead of ending the scan, and a result that is neither boolean nor numeric rejects as
// well.
bool PersonPassesCondition(TParserTree *condition, TIndividual *indi)
{
    if (!condition) return true;
    try {
        // The tree asks back for whatever it needs: values by identifier through the first
        // callback, method calls through the second. The result is then read from the tree's own
        // value fields, so one tree must not be evaluated by two threads at once.
        condition->Evaluate([indi](const QString &id) { return indi->GetInfo(id); },
                            [indi](TParserTree *call) { indi->PerformMethod(call); });
    } catch (...) {
        return false;
    }
    switch (condition->value_type) {
    case vtBoolean:
        return condition->value_boolean;
    case vtNumeric:
        return condition->value_numeric != 0;
    default:
        return false;
    }
}

// Filter

TPersonFilter::TPersonFilter() = default;

// A name search on a worker: it reads the index and its own copy of the search, and
// nothing of the tree.
struct TPersonFilter::TNameQuery {
    // Copies the search and shares the index, so the query stays usable after the filter has
    // started another one or has been destroyed.
    TNameQuery(const TNameWordSearch &search, std::shared_ptr<const TNameWordIndex> index)
        : search(search), index(std::move(index))
    {
    }
    void Run()
    {
        // The search runs outside the lock. A window waiting in takeNameQuery can then give up
        // when its budget ends instead of blocking on the mutex.
        std::vector<int> found = index->Find(search, &cancel);
        std::lock_guard<std::mutex> hold(lock);
        // Result and flag change under one lock, so whoever sees done also sees the complete
        // result.
        result = std::move(found);
        done = true;
        doneSignal.notify_all();
    }

    const TNameWordSearch search;
    const std::shared_ptr<const TNameWordIndex> index;
    // Set by the filter when the query is no longer wanted, and read by the search while it runs.
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::condition_variable doneSignal;
    bool done = false;
    std::vector<int> result;
};

// The worker is told to stop but is not waited for; it holds its own reference to the query and,
// through it, to the index.
TPersonFilter::~TPersonFilter()
{
    if (nameQuery) nameQuery->cancel = true;
    releaseLists();
}

void TPersonFilter::releaseLists()
{
    // A million sort keys, names and list entries take longer to free than an event
    // of the window may last; they belong to this list alone, so a worker frees them.
    struct TDropped {
        // The members stand in the order of the initialiser below, which fills them by position; a
        // change in one needs the same change in the other.
        std::vector<TLocaleSortNode> nodes;
        std::vector<QString> upperNames;
        QList<TIndividual *> listed, building;
        QList<int> listedAll, buildingAll;
        QHash<const TIndividual *, int> index;
        std::shared_ptr<const TNameWordIndex> nameWords;
    };
    // Every list is moved out, so the filter is empty at once, whenever the memory itself is
    // freed.
    auto *dropped = new TDropped{all.Take(),           std::exchange(upperNames, {}), std::exchange(listed, {}),
                                 std::exchange(building, {}), std::exchange(listedAll, {}), std::exchange(buildingAll, {}),
                                 std::exchange(index, {}),    std::exchange(nameWords, {})};
    // The hash of rows went with the lists; without this flag IndexOf would go on answering from
    // an empty one.
    indexDirty = true;
    // Small lists are freed on the spot, where starting a thread would cost more than it saves. So
    // is everything when no application object exists.
    if (dropped->nodes.size() < 20000 || !QCoreApplication::instance()) {
        delete dropped;
        return;
    }
    // A thread of its own rather than the pool: the hand-over is then one the thread
    // sanitizer sees, and no job of the pool waits behind the freeing.
    std::thread([dropped] { delete dropped; }).detach();
}

// Takes the collator's settings and not the collator, because each sorting thread builds one of
// its own. The person pointers are collected here in tree order; a null tree gives an empty job
// that counts as sorted after Sort.
TPersonSortJob::TPersonSortJob(TFamTree *tree, const QCollator &collator)
    : locale(collator.locale()), caseSensitivity(collator.caseSensitivity()),
      numericMode(collator.numericMode()), ignorePunctuation(collator.ignorePunctuation())
{
    const int n = tree ? tree->INDIviduals.Count() : 0;
    persons.reserve(size_t(n));
    for (int i = 0; i < n; ++i) persons.push_back(tree->INDIviduals.GetItem(i));
}

// Copies what the sort needs, from where the last call stopped, and returns whether all persons
// are read. It must run on the thread that owns the tree, as this is the only stage that looks
// into the persons.
bool TPersonSortJob::ReadStep(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    // The lists of a large tree take tens of megabytes: they are filled as the persons
    // are read, not made whole in the first step, so that the memory is first touched
    // a part at a time, and on a large tree a thread of its own makes the heap's fresh
    // pages resident ahead of the parts.
    if (read == 0 && names.empty()) {
        // Reserving up front keeps the lists from being moved as they grow, which for a large tree
        // would fall into a single step.
        names.reserve(persons.size());
        dates.reserve(persons.size());
        dated.reserve(persons.size());
        wordTextEnd.reserve(persons.size());
    }
    // Only sliced reading starts the helper; a call with the largest int as its budget reads
    // everything in one go and has no slices to smooth.
    if (budgetMs < std::numeric_limits<int>::max() && persons.size() >= PrefaultFromPersons && !AllRead() &&
        !prefault)
        prefault.emplace();
    // Each turn adds one entry to every list, for a null person too, so index i means the same
    // person in persons, names, dates, dated and wordTextEnd.
    while (read < persons.size()) {
        names.emplace_back();
        dates.emplace_back();
        dated.push_back(0);
        if (const TIndividual *indi = persons[read]) {
            appendNameWordTexts(indi, wordTexts);
            names[read] = indi->name();
            if (const TDate *d = firstDate(indi)) {
                // Just the fields set here are copied; the sort compares this copy on a worker and
                // so does not touch the tree's own date.
                TDate &copy = dates[read];
                copy.year = d->year;
                copy.month = d->month;
                copy.day = d->day;
                copy.isbc = d->isbc;
                dated[read] = 1;
            }
        }
        // The end offset of this person's name texts; the start is the previous person's end. With
        // ends 12, 12 and 30 the second person has no text and the third has bytes 12 to 29.
        wordTextEnd.push_back(wordTexts.size());
        ++read;
        // The clock is read once per 64 persons, so a step overruns its budget by up to that many.
        // At 4096 persons the text size is projected: 81920 bytes so far are 20 per person, which
        // for a million persons reserves 20,000,000 times 1.25, or 25,000,000 bytes.
        if ((read & 63) == 0) {
            // Room for the name texts of all persons, as the first ones promise: a
            // text that doubles would copy all it holds within one part.
            if (read == 4096 && read < persons.size())
                wordTexts.reserve(qsizetype(double(wordTexts.size()) / double(read) * double(persons.size()) * 1.25));
            if (clock.elapsed() >= budgetMs) break;
        }
    }
    // The helper is of use only while the lists still grow.
    if (AllRead()) prefault.reset();
    return AllRead();
}

// Makes the keys and upper-case names in parallel, indexes the name words beside that, then sorts
// positions and moves everything into that order. It works on the copies from ReadStep alone and
// uses the persons as mere pointers, so all of them must have been read first.
void TPersonSortJob::Sort()
{
    const size_t n = persons.size();
    // QCollatorSortKey has no default constructor; the optional lets each thread fill its slots in
    // a vector made beforehand.
    std::vector<std::optional<QCollatorSortKey>> keys(n);
    std::vector<QString> upper(n);
    // hardware_concurrency may answer 0 when the count is unknown; the clamp turns that into 1 and
    // caps the threads for keys at 6.
    const size_t cores = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 6);
    // A part is worth a thread from 8192 persons on: 5000 persons give 0, raised to 1 part, 25000
    // give 3, and a million gives 122, cut to the number of cores.
    const size_t parts = std::clamp<size_t>(n / 8192, 1, cores);
    auto make = [&](size_t part) {
        // One collator per thread, built from the saved settings, so that none is shared.
        QCollator collator(locale);
        collator.setCaseSensitivity(caseSensitivity);
        collator.setNumericMode(numericMode);
        collator.setIgnorePunctuation(ignorePunctuation);
        // Neighbouring parts meet exactly, whatever the remainder. 25000 persons in 3 parts give 0
        // to 8333, 8333 to 16666 and 16666 to 25000, each end excluded. As the ranges do not
        // overlap, the threads write to keys and upper without a lock.
        const size_t from = n * part / parts, to = n * (part + 1) / parts;
        for (size_t i = from; i < to && !cancel; ++i) {
            keys[i].emplace(collator.sortKey(names[i]));
            upper[i] = UpperCaseLatin1(names[i]);
            // Progress is counted in blocks of 256 to keep the threads off the shared counter. A
            // last incomplete block is not counted, so keysMade can end a little below n and must
            // not serve as the sign of completion.
            if ((i & 255) == 255) keysMade += 256;
        }
    };
    // The name words are indexed meanwhile; numbered in list order once it is known.
    auto index = std::make_shared<TNameWordIndex>();
    // Cuts the joined texts back into one index entry per person by the end offsets. It is the
    // sole user of these texts during the sort, which is why it may free them at its end.
    auto indexWords = [&] {
        // If the offsets do not cover every person, all entries are left empty rather than cut at
        // wrong places.
        const bool complete = wordTextEnd.size() == n;
        qsizetype from = 0;
        for (size_t i = 0; i < n && !cancel; ++i) {
            // An entry is begun for a person without texts too; the entry numbers have to equal
            // the positions in persons for Finish to renumber them.
            index->BeginEntry();
            const qsizetype to = complete ? wordTextEnd[i] : from;
            index->AddText(QByteArrayView(wordTexts.constData() + from, to - from));
            from = to;
        }
        wordTexts = {};
        wordTextEnd = {};
    };
    std::vector<std::thread> threads;
    // With fewer than 8192 persons no thread is started at all: the indexing then runs after the
    // keys on the calling thread.
    if (n >= 8192) threads.emplace_back(indexWords);
    for (size_t part = 1; part < parts; ++part) threads.emplace_back(make, part);
    // The calling thread does the first part itself, so the loop above starts at 1.
    make(0);
    if (n < 8192) indexWords();
    // All threads are joined before the check for a cancel, because they work on local variables
    // of this call by reference.
    for (std::thread &t : threads) t.join();
    // Leaves sorted empty, by which FinishPrepare recognises a job without a result.
    if (cancel) return;
    // Equal names keep the order of the first date; an undated person comes first.
    std::vector<int> order(n);
    // Positions are sorted and not the keys, so the several lists can be brought into the same
    // order afterwards.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (int k = keys[size_t(a)]->compare(*keys[size_t(b)])) return k < 0;
        const bool da = dated[size_t(a)], db = dated[size_t(b)];
        // Answers "a before b": true when only b is dated, false when only a is dated or neither
        // is. For two undated persons both directions are false, so the stable sort keeps their
        // tree order.
        if (!da || !db) return !da && db;
        return CompareDatesStrictly(&dates[size_t(a)], &dates[size_t(b)]) < 0;
    });
    // From here on the index answers with positions in the sorted list, which is what
    // takeNameQuery looks up.
    index->Finish(order);
    nameWords = std::move(index);
    sorted.reserve(n);
    upperNames.reserve(n);
    // order holds each position once, so every key and name is moved out exactly one time. sorted
    // and upperNames are filled together and share their positions.
    for (int i : order) {
        sorted.push_back({persons[size_t(i)], std::move(*keys[size_t(i)])});
        upperNames.push_back(std::move(upper[size_t(i)]));
    }
    // Frees the copies here, on the worker if there is one, instead of leaving them to whoever
    // drops the job last.
    names = {};
    dates = {};
    dated = {};
}

// The entry for a worker. A cancelled sort returns early and is reported as finished as well, so a
// thread in Wait does not hang on it.
void TPersonSortJob::Run()
{
    Sort();
    Finished();
}

// The flag is set under the lock so that the signal cannot fall between a waiter's test and its
// sleep.
void TPersonSortJob::Finished()
{
    std::lock_guard<std::mutex> hold(lock);
    done = true;
    doneSignal.notify_all();
}

// Returns at once if the job has finished already. It is meant for a job whose Run was handed to a
// worker; when only Sort is called, nothing sets done and this would wait forever.
void TPersonSortJob::Wait()
{
    std::unique_lock<std::mutex> hold(lock);
    doneSignal.wait(hold, [this] { return done; });
}

bool TPersonSortJob::IsDone()
{
    std::lock_guard<std::mutex> hold(lock);
    return done;
}

// The whole preparation on the calling thread, with the same stages as the sliced one: begin,
// read, sort, finish. It returns when the order is ready for Start.
void TPersonFilter::Prepare(TFamTree *tree, const QCollator &collator)
{
    auto job = BeginPrepare(tree, collator);
    job->ReadStep(std::numeric_limits<int>::max());
    job->Sort();
    FinishPrepare(*job);
}

// Empties the filter and makes the job for the new tree. Until FinishPrepare succeeds the filter
// holds no persons, so a fill started in between would list nobody.
std::shared_ptr<TPersonSortJob> TPersonFilter::BeginPrepare(TFamTree *tree, const QCollator &collator)
{
    releaseLists();
    all = TLocaleSortList(collator);
    // A fill under way refers to positions in the order just dropped; without this flag Step would
    // go on with it.
    running = false;
    pos = 0;
    scansSinceFill = 0;
    if (nameQuery) nameQuery->cancel = true;
    nameQuery.reset();
    return std::make_shared<TPersonSortJob>(tree, collator);
}

// Takes over the results of a complete job. One that was cancelled, only partly read or not sorted
// is ignored, and the filter stays empty.
void TPersonFilter::FinishPrepare(TPersonSortJob &job)
{
    if (job.cancel || !job.AllRead() || job.sorted.size() != job.persons.size()) return;
    // The three results are taken together, because a position has to mean the same person in the
    // order, the upper-case names and the word index.
    all.Adopt(std::move(job.sorted));
    upperNames = std::move(job.upperNames);
    nameWords = std::move(job.nameWords);
}

namespace
{
// The chooser's condition with an empty name: every person passes it.
bool passesEveryone(const QString &conditionCode)
{
    // The condition editor lays the code out on lines.
    QString code = conditionCode;
    // Removing the line breaks and indents also removes blanks between the quotes, so a search
    // text of blanks alone counts as empty too.
    code.removeIf([](QChar c) { return c.isSpace(); });
    return code == u"NAMEMATCH(\"\")" && InfoExpressionEngine();
}
} // namespace

// Begins a fill and leaves the list as it is until Step returns true. An empty condition, and one
// that does not parse, both leave condition null, which lets everyone pass. A plain name search
// goes to the word index on a thread; any other condition is evaluated person by person in Step.
void TPersonFilter::Start(const QString &conditionCode)
{
    condition.reset();
    nameSearch.reset();
    if (nameQuery) nameQuery->cancel = true;
    nameQuery.reset();
    // Recognising the empty name search here spares an evaluation for each person of the tree.
    if (!conditionCode.trimmed().isEmpty() && !passesEveryone(conditionCode)) {
        TParserErrorLines errors;
        auto tree = std::make_unique<TParserTree>(conditionCode, 0,
                                                  TParserErrorSink{&errors, ParserLogError});
        // The tree is kept only when no error was collected; otherwise it is dropped at the end of
        // this block.
        if (errors.isEmpty()) condition = std::move(tree);
    }
    // NAMEMATCH("text") as the name field of the chooser makes it.
    if (condition && InfoExpressionEngine() && condition->IsFunction() &&
        condition->FunctionName().compare(u"NAMEMATCH", Qt::CaseInsensitive) == 0 &&
        condition->ParamCount() == 1 && condition->P0()->Operator() == opConst && condition->P0()->IsStringValue())
        nameSearch.emplace(condition->P0()->StringValue());
    // Without the index of the words the engine evaluates the condition per person.
    if (nameSearch && !nameWords) nameSearch.reset();
    // What an unfinished earlier fill had collected is thrown away; only the lists under
    // construction are touched.
    building.clear();
    buildingAll.clear();
    pos = 0;
    running = true;
    if (nameSearch) {
        nameQuery = std::make_shared<TNameQuery>(*nameSearch, nameWords);
        // The thread owns a reference to its query, so it may outlive this fill and the filter. A
        // later Start drops the filter's reference, and a late result is then read by nobody.
        std::thread([query = nameQuery] { query->Run(); }).detach();
    }
}

// Waits at most budgetMs for the search and turns its positions into the new list. False means
// that it is still running and that nothing has changed.
bool TPersonFilter::takeNameQuery(int budgetMs)
{
    std::vector<int> found;
    {
        std::unique_lock<std::mutex> hold(nameQuery->lock);
        if (!nameQuery->doneSignal.wait_for(hold, std::chrono::milliseconds(std::max(budgetMs, 0)),
                                            [this] { return nameQuery->done; }))
            return false;
        found = std::move(nameQuery->result);
    }
    // The lock above ended with its block. That order matters, since this may be the last
    // reference, and the mutex must not be destroyed while it is held.
    nameQuery.reset();
    building.reserve(qsizetype(found.size()));
    buildingAll.reserve(qsizetype(found.size()));
    for (const int i : found)
        if (TIndividual *indi = all.getObject(i)) {
            // Person and position are appended as a pair, so row i of building and of buildingAll
            // describe the same person.
            building.append(indi);
            buildingAll.append(i);
        }
    // Marks the scan as complete, so that Step goes straight on to swapping the lists.
    pos = all.getCount();
    return true;
}

// Advances the fill for about budgetMs and returns true once the new list is in place, and also
// when no fill is running. After a true the rows may have changed, so the caller has to reset the
// model before the view asks for rows again.
bool TPersonFilter::Step(int budgetMs)
{
    if (!running) return true;
    QElapsedTimer clock;
    clock.start();
    const int n = all.getCount();
    if (nameQuery && !takeNameQuery(budgetMs)) return false;
    while (pos < n && !nameSearch) {
        TIndividual *indi = all.getObject(pos);
        if (indi && PersonPassesCondition(condition.get(), indi)) {
            building.append(indi);
            buildingAll.append(pos);
        }
        ++pos;
        // The clock is read after every 16 persons, so even a budget of 0 makes progress and a
        // loop over Step comes to an end.
        if ((pos & 15) == 0 && clock.elapsed() >= budgetMs) break;
    }
    if (pos < n) return false;
    // The only place where a finished fill becomes visible: the former list is swapped out and
    // cleared, and the look-up by person is declared outdated.
    listed.swap(building);
    listedAll.swap(buildingAll);
    building.clear();
    buildingAll.clear();
    running = false;
    indexDirty = true;
    scansSinceFill = 0;
    return true;
}

// The row of a person in the present list, or -1. Though const, it counts its scans and may build
// the hash, so it is not for use from several threads.
int TPersonFilter::IndexOf(const TIndividual *indi) const
{
    // The preselected persons are a few look-ups in a list of up to a million: a scan
    // each costs less than the index. Many look-ups (marking relatives) build it.
    if (indexDirty && ++scansSinceFill <= kScansBeforeIndex) return int(listed.indexOf(indi));
    if (indexDirty) {
        index.clear();
        index.reserve(listed.size());
        for (int i = 0; i < listed.size(); ++i) index.insert(listed[i], i);
        indexDirty = false;
    }
    return index.value(indi, -1);
}

// The first row from start on whose upper-case name begins with the text, or -1. With wrap and
// start 3 in a list of 5 the rows are tried in the order 3, 4, 0, 1, 2.
int TPersonFilter::FindText(const QString &text, int start, bool wrap) const
{
    const QString up = UpperCaseLatin1(text);
    const int n = int(listed.size());
    if (n == 0) return -1;
    // A start past the end becomes n: the first loop then does nothing and only the wrapped one
    // searches.
    start = std::clamp(start, 0, n);
    auto hit = [&](int i) { return UpperName(i).startsWith(up); };
    for (int i = start; i < n; ++i)
        if (hit(i)) return i;
    if (wrap)
        for (int i = 0; i < start; ++i)
            if (hit(i)) return i;
    return -1;
}

// Marking

void MarkRelatives(TIndividual *start, bool up, bool attendees, bool familyOfAncestors,
                   bool descendant, std::vector<quint8> &flags,
                   const std::function<int(const TIndividual *)> &indexOf)
{
    // Each call runs in phases, in the order a recursive walk would take them:
    // attendees, parents, partners and children, own mark. A phase pushes its
    // continuation first and its sub-calls above it, last first.
    struct Task {
        // One person with the options of the walk at that point; the phase tells where to resume.
        // The options are carried along because parents, partners and children each continue with
        // different ones.
        TIndividual *indi;
        bool up, att, foa, desc;
        int phase;      // 0 attendees, 1 parents, 2 families, 3 own mark, 4 attendee bit
    };
    // A stack on the heap in place of recursion, so a long line of ancestors cannot exhaust the
    // call stack.
    std::vector<Task> work;
    work.push_back({start, up, attendees, familyOfAncestors, descendant, 0});
    // Null for a null person and for one that is not in the list. The walk stops at such a person,
    // so relatives reachable only through somebody unlisted are not marked.
    auto flagOf = [&](const TIndividual *indi) -> quint8 * {
        const int i = indi ? indexOf(indi) : -1;
        return i >= 0 && size_t(i) < flags.size() ? &flags[size_t(i)] : nullptr;
    };
    while (!work.empty()) {
        // A copy and not a reference, because the pushes below may move the vector's storage.
        const Task t = work.back();
        work.pop_back();
        quint8 *f = flagOf(t.indi);
        if (!f) continue;
        switch (t.phase) {
        case 0: {
            work.push_back({t.indi, t.up, t.att, t.foa, t.desc, 1});
            if (!t.att) break;
            std::vector<Task> sub;
            for (int e = 0; e < t.indi->EventCount(); ++e) {
                const TEvent *ev = t.indi->Event(e);
                if (!ev || !ev->attendants()) continue;
                for (int a = 0; a < ev->attendants()->Count(); ++a) {
                    const TWitnessRecord *w = ev->attendants()->GetItem(a);
                    if (!w || !w->indi) continue;
                    // An attendee is walked with all options off, which marks the person alone and
                    // none of the relatives; the second task then adds the attendee bit.
                    sub.push_back({w->indi, false, false, false, false, 0});
                    sub.push_back({w->indi, false, false, false, false, 4});
                }
            }
            // Pushed in reverse so that the first task is popped first, and the whole group before
            // the continuation pushed above.
            for (auto it = sub.rbegin(); it != sub.rend(); ++it) work.push_back(*it);
            break;
        }
        case 1: {
            work.push_back({t.indi, t.up, t.att, t.foa, t.desc, 2});
            // The bit lets each person's parents be walked once. It ends the walk on faulty trees
            // where somebody is their own ancestor, and spares repeated work where lines meet or
            // several start persons share ancestors.
            if (!t.up || (*f & mkUpDone)) break;
            *f |= mkUpDone;
            std::vector<Task> sub;
            for (int i = 0; i < t.indi->ChildOfFamilies.Count(); ++i) {
                const TFamily *fam = t.indi->ChildOfFamilies.GetItem(i);
                if (!fam) continue;
                // Parents inherit the upward options but start with desc off; their families are
                // entered only when familyOfAncestors is set.
                if (fam->Husband) sub.push_back({fam->Husband, t.up, t.att, t.foa, false, 0});
                if (fam->wife) sub.push_back({fam->wife, t.up, t.att, t.foa, false, 0});
            }
            for (auto it = sub.rbegin(); it != sub.rend(); ++it) work.push_back(*it);
            break;
        }
        case 2: {
            work.push_back({t.indi, t.up, t.att, t.foa, t.desc, 3});
            // As with the parents, once per person, whether reached as an ancestor or as a
            // descendant.
            if (!(t.foa || t.desc) || (*f & mkDownDone)) break;
            *f |= mkDownDone;
            std::vector<Task> sub;
            for (int m = 0; m < t.indi->MarriageCount(); ++m) {
                const TFamily *fam = t.indi->GetMarriage(m);
                if (!fam) continue;
                // A partner is marked without going on to the partner's own parents or children,
                // while the children below continue downwards with desc set.
                if (TIndividual *partner = t.indi->married_to(m))
                    sub.push_back({partner, false, t.att, false, false, 0});
                if (!fam->Children) continue;
                for (int c = 0; c < fam->Children->count(); ++c)
                    if (TIndividual *child = fam->Children->GetIndi(c))
                        sub.push_back({child, false, t.att, false, true, 0});
            }
            for (auto it = sub.rbegin(); it != sub.rend(); ++it) work.push_back(*it);
            break;
        }
        case 3:
            // Only persons walked with no direction, such as partners and attendees, get this bit.
            // The others already carry the done bit of their direction, and MarkFamily takes any
            // flag that is not zero as a mark.
            if (!t.up && !t.desc && !t.foa) *f |= mkMarked;
            break;
        case 4:
            *f |= mkAttendee;
            break;
        }
    }
}

// Up to 19 different last names that begin with the text, sorted without regard to case. Texts of
// one or two characters give none.
QStringList BuildLastNameSuggestions(TFamTree *tree, const QString &text)
{
    QStringList names;
    if (!tree || text.size() <= 2) return {};
    const QString up = UpperCaseLatin1(text);
    // Runs per keystroke over the whole tree: an ASCII search text is compared on
    // the stored bytes first, and only names that may match are decoded.
    const qsizetype n = up.size();
    bool ascii = true;
    for (QChar c : up) ascii &= c.unicode() < 0x80;
    const QByteArray upBytes = ascii ? up.toLatin1() : QByteArray();
    // Ends as soon as 21 names are found, since the outcome is then settled: 20 or more give no
    // suggestions.
    for (int i = 0; i < tree->INDIviduals.Count() && names.size() <= 20; ++i) {
        const TIndividual *indi = tree->INDIviduals.GetItem(i);
        if (!indi || indi->FNames.isEmpty()) continue;
        if (ascii) {
            const QByteArray &raw = indi->FNames.first()->FLastName;
            if (raw.size() < n) continue; // fewer bytes, fewer characters
            bool differs = false;
            for (qsizetype k = 0; k < n; ++k) {
                const char c = raw[k];
                // Leaves the loop with differs still false, so a name with other than ASCII bytes
                // goes on to the decoded comparison below instead of being rejected here.
                if (c & 0x80) break; // not plain ASCII: decided on the decoded name
                // Lower-case ASCII letters lie 32 above their capitals, so 'm' (109) is compared
                // as 'M' (77).
                if ((c >= 'a' && c <= 'z' ? char(c - 32) : c) != upBytes[k]) {
                    differs = true;
                    break;
                }
            }
            if (differs) continue;
        }
        const QString last = indi->GetLastName();
        // The deciding test for every candidate; the byte comparison above only sorts out names
        // that cannot match.
        if (UpperCaseLatin1(last.left(up.size())) != up) continue;
        if (!names.contains(last, Qt::CaseInsensitive)) names.append(last);
    }
    // A long list would not help the typing, so from 20 names on nothing is offered until more
    // letters narrow it down.
    if (names.isEmpty() || names.size() >= 20) return {};
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Counts the events of the person and of the person's marriages at this place. The whole name has
// to agree, apart from case and outer blanks. Somebody born and married there counts 2, and the
// marriage counts for the partner as well. An empty place gives 0.
int LocationUseCount(const TIndividual *indi, const QString &place)
{
    const QString wanted = place.trimmed();
    if (!indi || wanted.isEmpty()) return 0;
    int n = 0;
    // A missing marriage record is caught by the loop condition and adds nothing.
    auto count = [&](const TRecordWithEvents *rec) {
        for (int e = 0; rec && e < rec->EventCount(); ++e) {
            const TEvent *ev = rec->Event(e);
            if (ev && ev->place.name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) ++n;
        }
    };
    count(indi);
    for (int m = 0; m < indi->MarriageCount(); ++m) count(indi->GetMarriage(m));
    return n;
}

QList<TIndividual *> PersonsAtLocation(const QList<TIndividual *> &persons, const QString &place)
{
    QList<TIndividual *> result;
    for (TIndividual *indi : persons)
        if (LocationUseCount(indi, place) > 0) result.append(indi);
    return result;
}

// Evaluates the filter by descending through its and, or and not nodes; the leaves compare
// LOCATIONUSE[place] with a whole number. Anything it does not know, by operator, attribute or
// value, does not match.
bool LocationFilterMatches(const TFilter &f, const TIndividual *indi)
{
    switch (f.filtercomp) {
    case fcAND:
        for (int i = 0; i < f.filterlist.Count(); ++i)
            if (!LocationFilterMatches(*f.filterlist.Item(i), indi)) return false;
        // An "and" without parts matches nobody, although the loop above found nothing against it.
        return f.filterlist.Count() > 0;
    case fcOR:
        for (int i = 0; i < f.filterlist.Count(); ++i)
            if (LocationFilterMatches(*f.filterlist.Item(i), indi)) return true;
        return false;
    // Only the first part of a "not" is looked at, and one without parts matches nobody.
    case fcNOT: return f.filterlist.Count() > 0 && !LocationFilterMatches(*f.filterlist.Item(0), indi);
    case fcEQUALS:
    case fcAPPROXIMATE:
    case fcLESSOREQUAL:
    case fcGREATEROREQUAL: {
        const QString &a = f.simple_attributetype;
        static const QLatin1String kUse("LOCATIONUSE[");
        if (!a.startsWith(kUse, Qt::CaseInsensitive) || !a.endsWith(u']')) return false;
        bool ok = false;
        const int v = f.simple_attributevalue.trimmed().toInt(&ok);
        if (!ok) return false;
        // Cuts the place out between the brackets. "LOCATIONUSE[Rome]" has 17 characters and the
        // prefix 12, so 17 - 12 - 1 = 4 characters are taken from position 12: "Rome".
        const int n = LocationUseCount(indi, a.mid(kUse.size(), a.size() - kUse.size() - 1));
        if (f.filtercomp == fcLESSOREQUAL) return n <= v;
        if (f.filtercomp == fcGREATEROREQUAL) return n >= v;
        // Reached by the approximate comparison too, which is treated as equality here.
        return n == v;
    }
    default: return false;
    }
}

// Changes the tree itself and marks it modified, whether or not the dialog is accepted later. A
// null tree or person does nothing.
void SetHomePerson(TFamTree *tree, TIndividual *indi)
{
    if (!tree || !indi) return;
    tree->SetHomeIndividual(indi);
    tree->MarkModified();
}

// The list

class TPersonListModel : public QAbstractListModel
{
public:
    // Owns nothing: the rows are read from the filter on every call. The tree is passed by the
    // address of the form's pointer, so its value is looked up when the home person is asked for.
    TPersonListModel(TPersonFilter *filter, TFamTree **tree, QObject *parent)
        : QAbstractListModel(parent), filter(filter), tree(tree)
    {
    }
    static constexpr int HtmlRole = PersonListHtmlRole;
    static constexpr int HomeRole = Qt::UserRole + 11;

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(filter->Listed().size());
    }
    // As the base class answers, without its calls that ask for the counts: the view
    // lays out a million rows by asking for each row's index.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override
    {
        return row >= 0 && column == 0 && !parent.isValid() && row < filter->Listed().size()
                   ? createIndex(row, column)
                   : QModelIndex();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The row is checked against the filter's present list, which can already be shorter than
        // the one the view last laid out.
        if (!index.isValid() || index.row() >= filter->Listed().size()) return {};
        TIndividual *indi = filter->Listed()[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return indi->nameanddates();
        case HtmlRole:
            return indi->nameanddateslastfirsthtml();
        case Qt::ToolTipRole:
            return PlainToolTip(indi->InfoTip());
        case HomeRole:
            return *tree && (*tree)->HomeIndividual == indi;
        default:
            return {};
        }
    }
    // To be called after the filter has swapped in a new list. The reset makes the view forget its
    // rows, the selection and the current row, so whatever should be selected has to be set again
    // afterwards.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    TPersonFilter *filter;
    TFamTree **tree;
};

namespace
{

class TPersonDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the background itself and the name as a small HTML document above it, made anew for
    // each visible row.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        painter->save();
        const bool sel = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, sel ? option.palette.highlight() : option.palette.base());
        TSafeTextDocument doc; // the names are escaped; still, nothing is loaded
        doc.setDefaultFont(option.font);
        doc.setDocumentMargin(1);
        const QString html = index.data(TPersonListModel::HtmlRole).toString();
        doc.setHtml(sel ? HtmlReadableOn(html, option.palette.highlightedText().color(), option.palette.highlight().color())
                        : html);
        painter->translate(option.rect.topLeft());
        // The text stops 34 pixels before the right edge, which keeps the home icon, drawn from 32
        // pixels before it, free of text.
        doc.drawContents(painter, QRectF(0, 0, option.rect.width() - 34, option.rect.height()));
        // Undoes the translation first, because the icon's place is given in the coordinates of
        // the view.
        painter->restore();
        if (index.data(TPersonListModel::HomeRole).toBool() && MainWindow()) {
            const QIcon icon = MainWindow()->RibbonImage(234);
            icon.paint(painter, QRect(option.rect.right() - 32, option.rect.top(), 16, 16));
        }
    }
    // Answers from the font alone, without the row's data. The list is set to uniform sizes, so
    // this height has to fit every row.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(200, option.fontMetrics.height() + 4);
    }
};

// A whole tree's rows at once would hold the window for tens of ms at a million.
class TPersonListView : public TBatchedListView
{
public:
    TPersonListView(TPersonFilter *filter, QWidget *parent)
        : TBatchedListView(100000, parent), filter(filter)
    {
    }
    // Replaces the view's own search, which would go through the display texts, by the filter's
    // upper-case names. Keys typed in quick succession add up to one text; a pause longer than the
    // system's typing interval begins a new one.
    void keyboardSearch(const QString &search) override
    {
        if (typed.isValid() && typed.elapsed() > QApplication::keyboardInputInterval()) text.clear();
        typed.start();
        // Starts at the current row itself and not the one after it, so that a further letter
        // which still fits keeps the row. Without a hit the current row stays.
        const int start = currentIndex().isValid() ? currentIndex().row() : 0;
        text += search;
        const int hit = filter->FindText(text, start, true);
        if (hit >= 0) setCurrentIndex(model()->index(hit, 0));
    }

protected:
    bool viewportEvent(QEvent *event) override
    {
        // Person hints are long; they stay four times as long as other hints.
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QModelIndex index = indexAt(help->pos());
            const QString tip = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
            // Moving onto a row without a hint, or onto no row, has to take the old hint away,
            // which could otherwise stay for its 40 seconds.
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index), 40000);
            // Reported as handled, so the base class does not show the hint again with its own
            // duration.
            return true;
        }
        return QListView::viewportEvent(event);
    }

private:
    TPersonFilter *filter;
    QString text;
    QElapsedTimer typed;
};

// What a condition may name of a person. Its entries are sorted by their texts, so
// it is built again for another language; otherwise every chooser shares it.
std::unique_ptr<TParserObjects> catalogue;
// The language key for which the finished catalogue was built; any other current key makes it
// outdated.
QString catalogueFor;
// A catalogue being made ahead, a part per turn of the event loop.
std::unique_ptr<TIndividualPropertiesBuilder> pendingCatalogue;
QString pendingFor;
// True while a chain of timer steps is under way, so that no second chain is started beside it.
bool preparing = false;

// A key for comparing only. Language number 3 with a file name x and 10 external texts gives
// "3|x|10".
QString catalogueLanguage()
{
    return QString::number(int(CurrentLanguage)) + u'|' + LanguageFileName + u'|' + QString::number(ExternalTexts.size());
}

// Starts a catalogue for language unless one for it is under way.
TIndividualPropertiesBuilder &catalogueBuilder(const QString &language)
{
    // A builder for another language is dropped with all its progress, because its entries are
    // sorted by that language's texts.
    if (!pendingCatalogue || pendingFor != language) {
        TEventCodeSet single;
        single.set();
        pendingCatalogue = std::make_unique<TIndividualPropertiesBuilder>(TOptionalFields{}, single, TEventCodeSet{}, single,
                                                                          TEventCodeSet{}, true, true, true);
        pendingFor = language;
    }
    return *pendingCatalogue;
}

// Only to be called once the builder's Step has returned true. The previous catalogue is deleted
// here, so pointers that personCatalogue handed out earlier end with it.
void takeCatalogue()
{
    catalogue.reset(pendingCatalogue->Take());
    catalogueFor = pendingFor;
    pendingCatalogue.reset();
}

// The catalogue for the current language, finished on the spot if need be. Work already done ahead
// is continued and not begun anew. The catalogue stays owned here.
TParserObjects *personCatalogue()
{
    const QString language = catalogueLanguage();
    if (!catalogue || catalogueFor != language) {
        TIndividualPropertiesBuilder &builder = catalogueBuilder(language);
        while (!builder.Step()) {
        }
        takeCatalogue();
    }
    return catalogue.get();
}

void prepareCatalogueStep()
{
    const QString language = catalogueLanguage();
    // A chooser opened in the meantime may have finished the catalogue itself; the chain then ends
    // here.
    if (catalogue && catalogueFor == language) {
        pendingCatalogue.reset();
        preparing = false;
        return;
    }
    if (catalogueBuilder(language).Step()) {
        takeCatalogue();
        preparing = false;
        return;
    }
    // Comes back through the event loop, so input and painting get their turn between two parts.
    QTimer::singleShot(0, QCoreApplication::instance(), prepareCatalogueStep);
}

} // namespace

// Builds the catalogue ahead of the first chooser so that its opening need not wait for it. Calls
// during a running preparation do nothing.
void PreparePersonCatalogue()
{
    // Without an application object there is no event loop to carry the steps, so it is built at
    // once.
    if (!QCoreApplication::instance()) {
        personCatalogue();
        return;
    }
    if (std::exchange(preparing, true)) return;
    QTimer::singleShot(0, QCoreApplication::instance(), prepareCatalogueStep);
}

namespace
{
QToolButton *sexButton(int textId, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(GetText(textId));
    b->setCheckable(true);
    // Exclusive among the buttons with the same parent, so all the sex buttons have to be made on
    // one panel.
    b->setAutoExclusive(true);
    return b;
}

QLabel *panelTitle(int textId, QWidget *parent)
{
    auto *l = NewPlainLabel(GetText(textId), parent);
    QFont f = DialogHeadingFont();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// The form

TIndiNewOrSelectForm::TIndiNewOrSelectForm(TSelectMode amode, QWidget *parent)
    : QDialog(parent), mode(amode)
{
    setObjectName(QStringLiteral("IndiNewOrSelectForm"));
    setFont(DialogFont());
    // Taken once, when the form is made; the list, the suggestions and a created person all use
    // this tree.
    tree = CurrentTree();

    auto *outer = new QVBoxLayout(this);

    CreatePanel = new QWidget(this);
    auto *cl = new QGridLayout(CreatePanel);
    cl->addWidget(panelTitle(5810, CreatePanel), 0, 0, 1, 4);
    LastName = new TQuorSmartEdit(CreatePanel);
    LastName->setObjectName(QStringLiteral("LastName"));
    LastName->setMaxLength(120);
    LastName->OnBuildItems = [this](TQuorSmartEdit *e, const QString &text) {
        e->Items = BuildLastNameSuggestions(tree, text);
    };
    FirstNames = new QLineEdit(CreatePanel);
    FirstNames->setMaxLength(120);
    auto *l1 = NewPlainLabel(GetText(5011), CreatePanel);
    l1->setBuddy(LastName);
    auto *l2 = NewPlainLabel(GetText(5012), CreatePanel);
    l2->setBuddy(FirstNames);
    cl->addWidget(l1, 1, 0);
    cl->addWidget(LastName, 1, 1);
    cl->addWidget(l2, 2, 0);
    cl->addWidget(FirstNames, 2, 1);
    auto *sexRow = new QHBoxLayout;
    MaleButton = sexButton(3207, CreatePanel);
    FemaleButton = sexButton(3208, CreatePanel);
    UnknownButton = sexButton(3209, CreatePanel);
    sexRow->addWidget(MaleButton);
    sexRow->addWidget(FemaleButton);
    sexRow->addWidget(UnknownButton);
    cl->addLayout(sexRow, 1, 2, 2, 1);
    CreateButton = new QPushButton(GetText(3010), CreatePanel);
    cl->addWidget(CreateButton, 2, 3);
    cl->setColumnStretch(1, 1);
    // The name fields keep room for a whole name however long the sex buttons'
    // texts are in a language; the dialog grows instead.
    const int nameWidth = QFontMetrics(DialogFont()).horizontalAdvance(QLatin1Char('x')) * 24;
    LastName->setMinimumWidth(nameWidth);
    FirstNames->setMinimumWidth(nameWidth);
    outer->addWidget(CreatePanel);


    SearchPanel = new QWidget(this);
    auto *sl = new QGridLayout(SearchPanel);
    sl->addWidget(panelTitle(5820, SearchPanel), 0, 0, 1, 2);
    Frame = new TConditionEditorFrame(SearchPanel);
    sl->addWidget(Frame, 1, 0, 1, 2);
    List = new TPersonListView(&filter, SearchPanel);
    ListModel = new TPersonListModel(&filter, &tree, this);
    List->setModel(ListModel);
    List->setItemDelegate(new TPersonDelegate(List));
    List->setUniformItemSizes(true);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    sl->addWidget(List, 2, 0, 3, 1);
    // The name fields are made and remade inside the rows' host; the keys they
    // leave alone reach it before the scroll area around the rows would take them.
    // Enter stays with the default button, which takes the row as typed.
    auto *keys = new TSearchFieldKeys(Frame->RowsHost, List, [this] { ApplyTypedCondition(); });
    // Asked at each key, so the handling follows the mode and is off where there is no list.
    keys->Enabled = [this] { return mode != modeNew; };
    SelectButton = new QPushButton(GetText(3011), SearchPanel);
    MarkButton = new QPushButton(GetText(3014), SearchPanel);
    Progress = new QProgressBar(SearchPanel);
    Progress->setRange(0, 100);
    Progress->setMaximumWidth(SelectButton->sizeHint().width());
    auto *side = new QVBoxLayout;
    side->addWidget(SelectButton);
    side->addWidget(MarkButton);
    side->addWidget(Progress);
    side->addStretch();
    sl->addLayout(side, 2, 1);
    auto *countRow = new QHBoxLayout;
    countRow->addStretch();
    CountLabel = NewPlainLabel(SearchPanel);
    countRow->addWidget(CountLabel);
    countRow->addSpacing(10);
    countRow->addWidget(NewPlainLabel(GetText(5821), SearchPanel));
    sl->addLayout(countRow, 5, 0, 1, 2);
    sl->setRowStretch(1, 1);
    sl->setRowStretch(2, 2);
    outer->addWidget(SearchPanel, 1);
    // Takes its height in ApplyModeSize, where the mode is known.
    BelowSearch = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    outer->addSpacerItem(BelowSearch);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    CancelButton = new QPushButton(GetText(3001), this);
    bottom->addWidget(CancelButton);
    outer->addLayout(bottom);

    MarkMenu = new QMenu(this);
    const int markTexts[] = {1930, 1931, 1932, 1933, 1935, 1936, 1934};
    for (int id : markTexts) {
        QAction *a = MarkMenu->addAction(GetText(id));
        connect(a, &QAction::triggered, this, [this, id] {
            switch (id) {
            case 1930: MarkAll(); break;
            case 1931: MarkFamily(0); break;
            case 1932: MarkFamily(1); break;
            case 1933: MarkFamily(2); break;
            case 1935: MarkFamily(3); break;
            case 1934: InvertSelection(); break;
            case 1936: {
                QString place;
                if (QueryText(1937, place)) MarkByLocation(place);
                break;
            }
            }
        });
    }
    connect(MarkButton, &QPushButton::clicked, this,
            [this] { MarkMenu->popup(MarkButton->mapToGlobal(QPoint(0, MarkButton->height()))); });

    FillTimer = new QTimer(this);
    FillTimer->setInterval(500);
    // A fill normally follows 500 ms after the last change. While isfirst is set, one tick is
    // passed over and the timer runs on, so the fill comes an interval later.
    connect(FillTimer, &QTimer::timeout, this, [this] {
        if (isfirst) {
            isfirst = false;
            FillTimer->setInterval(500);
            return;
        }
        FillListBox();
    });
    sliceTimer = new QTimer(this);
    // An interval of 0 fires whenever the event loop is otherwise idle; PrepareSlice raises it
    // while it waits for the worker.
    sliceTimer->setInterval(0);
    connect(sliceTimer, &QTimer::timeout, this, &TIndiNewOrSelectForm::FillSlice);

    // Stopping and starting again begins the delay anew with each change, so quick typing leads to
    // one fill and not to one per key.
    connect(Frame, &TConditionEditorFrame::Update, this, [this] {
        FillTimer->stop();
        FillTimer->start();
    });
    connect(Frame, &TConditionEditorFrame::UpdateNow, this, [this] {
        FillTimer->stop();
        isfirst = false;
        FillListBox();
    });
    connect(SelectButton, &QPushButton::clicked, this, &TIndiNewOrSelectForm::ChooseSelected);
    connect(List, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        // The row clicked counts only when the condition as typed lists it too.
        const TIndividual *clicked = index.row() < filter.Listed().size() ? filter.Listed()[index.row()] : nullptr;
        // This may replace the whole list, so the person clicked was remembered by pointer and the
        // row is looked up again afterwards.
        ApplyTypedCondition();
        const int row = filter.IndexOf(clicked);
        if (row < 0) return;
        List->selectionModel()->setCurrentIndex(ListModel->index(row), QItemSelectionModel::ClearAndSelect);
        ChooseSelected();
    });
    connect(CreateButton, &QPushButton::clicked, this, &TIndiNewOrSelectForm::CreatePerson);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TIndiNewOrSelectForm::SelectionChanged);
    connect(List, &QListView::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu menu;
        QAction *home = menu.addAction(GetText(1925));
        if (menu.exec(List->viewport()->mapToGlobal(p)) == home) SetAsHome();
    });
    // Typing a name turns Enter towards creating. It hangs on textEdited, which Qt sends for the
    // user's typing but not for setText, so a last name filled in by Setup leaves the default
    // button alone.
    auto typedName = [this] {
        CreateButton->setDefault(true);
        SelectButton->setDefault(false);
    };
    connect(LastName, &QLineEdit::textEdited, this, typedName);
    connect(FirstNames, &QLineEdit::textEdited, this, typedName);
    connect(MaleButton, &QToolButton::clicked, this, [this] { genderstore = QStringLiteral("M"); });
    connect(FemaleButton, &QToolButton::clicked, this, [this] { genderstore = QStringLiteral("F"); });
    connect(UnknownButton, &QToolButton::clicked, this, [this] { genderstore = QStringLiteral("?"); });
}

// RunChooser has called Done already, so on the usual way it runs twice and has to bear that.
TIndiNewOrSelectForm::~TIndiNewOrSelectForm()
{
    Done();
}

// Sets the stored letter as well, because checking a button from code does not send clicked, on
// which the stored letter otherwise depends. Anything but M and F checks the button for unknown.
void TIndiNewOrSelectForm::SetSexButton(const QString &sex)
{
    genderstore = sex;
    (sex == u"M" ? MaleButton : sex == u"F" ? FemaleButton : UnknownButton)->setChecked(true);
}

void TIndiNewOrSelectForm::Setup(const QString &caption, TNewGender sex, const QString &query,
                                 const QString &lastname, const QList<TIndividual *> &preselected)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    selected.clear();
    // A list that starts with a null person counts as no preselection.
    if (!preselected.isEmpty() && preselected.first()) selected = preselected;
    newgender = sex;
    setWindowTitle(PlainWindowTitle(caption));
    SetSexButton(sex == genderMale ? QStringLiteral("M")
                 : sex == genderFemale ? QStringLiteral("F")
                                       : QStringLiteral("?"));
    LastName->clear();
    FirstNames->clear();
    Frame->Setup(query.isEmpty() ? QStringLiteral("NAMEMATCH(\"\")") : query, personCatalogue(),
                 &SavedQueries(qlSearchIndi));
    if (!lastname.isEmpty()) LastName->setText(lastname);
    // The whole tree is sorted once; each fill only filters that order. A large tree
    // is read in slices once the window shows and sorted on a worker meanwhile.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A form that only creates has no list; the null tree gives an empty preparation.
    TFamTree *sorted = mode == modeNew ? nullptr : tree;
    // A worker still busy with an earlier job sees the flag and stops by itself; it keeps the job
    // alive until then.
    if (sortJob) sortJob->cancel = true;
    sortJob.reset();
    if (sorted && sorted->INDIviduals.Count() > PrepareAtOnceLimit) {
        sortJob = filter.BeginPrepare(sorted, collator);
        // Nothing is read or sorted yet here; PrepareSlice does so once showEvent has started the
        // timer.
        sortStarted = false;
    } else {
        filter.Prepare(sorted, collator);
    }
    QApplication::restoreOverrideCursor();
}

// Stops what may still run for this form without waiting for a worker. The persons in selected are
// left as they are.
void TIndiNewOrSelectForm::Done()
{
    if (sortJob) sortJob->cancel = true;
    sortJob.reset();
    if (sliceTimer) sliceTimer->stop();
    if (Frame) Frame->Done();
}

void TIndiNewOrSelectForm::showEvent(QShowEvent *event)
{
    // The base class comes first; the sizes, the texts and the first fill follow from the mode set
    // in the constructor.
    QDialog::showEvent(event);
    const bool canCreate = mode == modeBoth || mode == modeNew || mode == modeBothMulti;
    CreatePanel->setVisible(canCreate);
    SearchPanel->setVisible(mode != modeNew);
    CreateButton->setEnabled(tree != nullptr);
    List->setSelectionMode(MultiSelect() ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
    MarkButton->setVisible(MultiSelect());
    CountLabel->clear();
    ApplyModeSize();
    TranslateForm(this);
    if (Preparing()) {
        ProgressPercent = 0;
        Progress->setValue(0);
        Progress->show();
        // A large tree is still to be read, so the window appears at once with an empty list and
        // the slices fill it.
        sliceTimer->start();
    } else {
        if (mode != modeNew) FillListBox(true);
        Progress->hide();
    }
    if (canCreate) {
        LastName->setFocus();
    } else if (auto *name = Frame->RowsHost ? Frame->RowsHost->findChild<QLineEdit *>() : nullptr) {
        // Choosing only: the typing goes into the name to search for, not into the list.
        name->setFocus();
    }
    // Set after the fill, because PreselectIndividuals clears it. The timer is stopped too, as
    // filling in the condition may have started it.
    isfirst = true;
    FillTimer->stop();
}

// Sets height and default button by mode. A size restored from the last use is kept, apart from
// the minimum; placed must therefore be set before the form is shown.
void TIndiNewOrSelectForm::ApplyModeSize()
{
    const bool canCreate = mode == modeBoth || mode == modeNew || mode == modeBothMulti;
    const int create = CreatePanel->sizeHint().height();
    const int search = SearchPanel->sizeHint().height();
    const int searchMin = SearchPanel->minimumSizeHint().height();
    const int cancel = CancelButton->sizeHint().height();
    BelowSearch->changeSize(0, canCreate ? 0 : 40, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The layout caches its sizes; without this the minimum asked for below would still contain
    // the old spacer.
    layout()->invalidate();
    layout()->activate();
    // Never below what the visible parts need, so nothing is squeezed.
    const int least = layout()->minimumSize().height();
    if (mode == modeNew) {
        CreateButton->setDefault(true);
        SelectButton->setDefault(false);
        setFixedHeight(std::max(create + cancel + 20, least));
    } else if (canCreate) {
        CreateButton->setDefault(false);
        SelectButton->setDefault(false);
        setMinimumHeight(std::max(searchMin + create + 85, least));
        if (!placed) resize(width(), std::max(create + search + cancel + 20, minimumHeight()));
    } else {
        CreateButton->setDefault(false);
        SelectButton->setDefault(true);
        setMinimumHeight(std::max(searchMin + 80, least));
        if (!placed) resize(width(), std::max(search + cancel + 20, minimumHeight()));
    }
}

void TIndiNewOrSelectForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Activated();
}

// Makes the topmost selected row the current one when the window becomes active. NoUpdate leaves
// the selection itself as it is.
void TIndiNewOrSelectForm::Activated()
{
    if (QItemSelectionModel *sm = List->selectionModel()) {
        QModelIndexList rows = sm->selectedRows();
        if (!rows.isEmpty()) {
            std::sort(rows.begin(), rows.end(),
                      [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
            sm->setCurrentIndex(rows.first(), QItemSelectionModel::NoUpdate);
        }
    }
    // Done once, so a later return to the window does not take the focus from the field in use.
    if (mode == modeNew && DoFocus) {
        DoFocus = false;
        LastName->setFocus();
    }
}

void TIndiNewOrSelectForm::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
}

void TIndiNewOrSelectForm::done(int r)
{
    // Before the base class hides the window, as only the size of a visible form is stored. The
    // form for creating alone has a fixed height and would spoil the size stored for the list.
    if (mode != modeNew && isVisible()) SaveFormDimensions(QStringLiteral("IndiSelect"), this);
    QDialog::done(r);
}

void TIndiNewOrSelectForm::keyPressEvent(QKeyEvent *event)
{
    // Before the base class, which presses the default button on Enter: the button then acts on
    // the list for the condition as typed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) ApplyTypedCondition();
    QDialog::keyPressEvent(event);
}

// Starts a fill for the condition as it is now. With now set, it is complete on return, including
// a preparation still under way; otherwise the slices complete it and the old list stays until
// then.
void TIndiNewOrSelectForm::FillListBox(bool now)
{
    FillTimer->stop();
    if (Preparing()) {
        // The fill follows the preparation with the condition as it is then.
        if (!now) return;
        FinishPreparingNow();
    }
    sliceTimer->stop();
    ProgressPercent = 0;
    Progress->setValue(0);
    // The bar appears only for fills in slices of more than 1000 persons; shorter ones would just
    // make it flash.
    Progress->setVisible(filter.AllCount() > 1000 && !now);
    if (filter.AllCount() == 0) {
        // Goes through the filter even for no persons, so that an earlier list is replaced by an
        // empty one and not merely hidden.
        filter.Start(QString());
        filter.Step(1);
        CountLabel->setText(QStringLiteral("0"));
        ListModel->Reset();
        SelectButton->setEnabled(false);
        return;
    }
    filter.Start(Frame->parser ? Frame->parser->Code() : QString());
    if (now) {
        while (!filter.Step(1000)) {}
        FillListBoxDone();
    } else {
        sliceTimer->start();
    }
}

// One turn of preparing a large tree: reading, handing over to a worker, polling it, and finally
// starting the fill. Reading fills the bar to 40 and the keys take it to 90: 250000 of a million
// read show 10, and 500000 keys made show 65.
void TIndiNewOrSelectForm::PrepareSlice()
{
    TPersonSortJob &job = *sortJob;
    const int n = std::max<int>(1, int(job.persons.size()));
    if (!job.AllRead()) {
        job.ReadStep(10);
        ProgressPercent = int(qint64(job.read) * 40 / n);
    } else if (!sortStarted) {
        sortStarted = true;
        // The worker holds the job; a window closed meanwhile only sets its cancel flag.
        zolt::WorkPool()->start([job = sortJob] { job->Run(); });
        // From here on there is only waiting to do; polling every 10 ms keeps the idle loop from
        // spinning.
        sliceTimer->setInterval(10);
    } else if (!job.IsDone()) {
        ProgressPercent = 40 + int(qint64(job.keysMade) * 50 / n);
    } else {
        // The job may be destroyed by this call, so the reference above must not be used after it,
        // hence the return.
        FinishPreparingNow();
        FillListBox();
        return;
    }
    SetProgressLater(Progress, std::min(ProgressPercent, 90));
}

// Brings the preparation to its end in this call, blocking for whatever is left. Without a job it
// does nothing.
void TIndiNewOrSelectForm::FinishPreparingNow()
{
    if (!sortJob) return;
    // Taken out of the member first, so that the form no longer holds a job while the result is
    // adopted.
    std::shared_ptr<TPersonSortJob> job = std::move(sortJob);
    sliceTimer->stop();
    sliceTimer->setInterval(0);
    // Once the worker has started, the job is its own and can only be waited for; reading or
    // sorting here as well would have two threads write the same lists.
    if (sortStarted) {
        job->Wait();
    } else {
        job->ReadStep(std::numeric_limits<int>::max());
        job->Sort();
    }
    filter.FinishPrepare(*job);
}

void TIndiNewOrSelectForm::FillSlice()
{
    if (Preparing()) {
        PrepareSlice();
        return;
    }
    // About 10 ms per slice keeps typing in the condition responsive while a large
    // tree is filtered; the old list stays until the new one is complete.
    if (filter.Step(10)) {
        sliceTimer->stop();
        FillListBoxDone();
        return;
    }
    // The largest of 1 and the count avoids a division by zero.
    ProgressPercent = int(qint64(filter.Examined()) * 100 / std::max(1, filter.AllCount()));
    SetProgressLater(Progress, ProgressPercent);
}

// The model is reset before the preselection, as the reset clears every selection and the rows to
// be selected exist only after it.
void TIndiNewOrSelectForm::FillListBoxDone()
{
    Progress->hide();
    ListModel->Reset();
    CountLabel->setText(QString::number(filter.Listed().size()));
    SelectButton->setEnabled(List->currentIndex().isValid());
    PreselectIndividuals();
}

void TIndiNewOrSelectForm::PreselectIndividuals()
{
    QItemSelectionModel *sm = List->selectionModel();
    // Selects the first match, so that Enter can take it. If the list is empty or the caller's
    // test refuses that person, nothing is selected.
    const auto selectFirstRow = [&] {
        if (!filter.Listed().isEmpty() && !(refused && refused(filter.Listed().first())))
            sm->setCurrentIndex(ListModel->index(0), QItemSelectionModel::ClearAndSelect);
        else
            sm->clearSelection();
    };
    if (!selected.isEmpty()) {
        if (MultiSelect()) {
            QItemSelection sel;
            for (TIndividual *indi : selected) {
                // Persons whom the condition leaves out have no row and are skipped, so the marks
                // can be fewer than the preselected persons.
                const int i = filter.IndexOf(indi);
                if (i >= 0) sel.select(ListModel->index(i), ListModel->index(i));
            }
            sm->select(sel, QItemSelectionModel::ClearAndSelect);
            const int first = filter.IndexOf(selected.first());
            if (first > 0) {
                // NoUpdate moves only the current row; the several marks just set would otherwise
                // shrink to this one.
                sm->setCurrentIndex(ListModel->index(first), QItemSelectionModel::NoUpdate);
                List->scrollTo(ListModel->index(first));
            }
        } else if (const int first = filter.IndexOf(selected.first()); first >= 0) {
            sm->setCurrentIndex(ListModel->index(first), QItemSelectionModel::ClearAndSelect);
            List->scrollTo(ListModel->index(first));
        } else {
            // The condition typed leaves the preselected person out: its first match
            // is the one to take, as without a preselection.
            selectFirstRow();
        }
    } else {
        selectFirstRow();
    }
    isfirst = false;
    // Called directly, because an unchanged selection sends no signal while the count shown may
    // still have changed.
    SelectionChanged();
}

// A selection makes Select the default button, so Enter chooses instead of creating. The label
// shows selected and listed persons, such as "2 / 150".
void TIndiNewOrSelectForm::SelectionChanged()
{
    const int count = int(List->selectionModel()->selectedRows().size());
    if (count > 0) {
        SelectButton->setDefault(true);
        CreateButton->setDefault(false);
    }
    SelectButton->setEnabled(count > 0);
    CountLabel->setText(QString::number(count) + QStringLiteral(" / ") + QString::number(filter.Listed().size()));
}

QList<TIndividual *> TIndiNewOrSelectForm::SelectedInList() const
{
    QList<int> rows;
    for (const QModelIndex &i : List->selectionModel()->selectedRows()) rows.append(i.row());
    // The selection model reports rows in the order of its ranges; sorting gives the persons in
    // list order, so the first chosen is the topmost.
    std::sort(rows.begin(), rows.end());
    QList<TIndividual *> result;
    for (int r : rows)
        if (r < filter.Listed().size()) result.append(filter.Listed()[r]);
    return result;
}

// Completes a fill that is due or under way, which either timer running tells. Otherwise it does
// nothing, and in particular keeps the selection, which a new fill would reset.
void TIndiNewOrSelectForm::ApplyTypedCondition()
{
    if (FillTimer->isActive() || sliceTimer->isActive()) FillListBox(true);
}

// The common end of the button and the double click. With nothing selected after the pending fill,
// the dialog stays open.
void TIndiNewOrSelectForm::ChooseSelected()
{
    ApplyTypedCondition();
    const QList<TIndividual *> chosen = SelectedInList();
    if (chosen.isEmpty()) return;
    selected = MultiSelect() ? chosen : QList<TIndividual *>{chosen.first()};
    accept();
}

// Makes the person from the fields and returns it through selected, just as a chosen one. The tree
// is changed and marked modified before the dialog closes.
void TIndiNewOrSelectForm::CreatePerson()
{
    if (!tree) return;
    // Declining the question leaves the dialog open and nothing created.
    if (genderstore == u"?" && !ConfirmUnknownSex()) return;
    auto *indi = new TIndividual(tree);
    indi->SetLastName(LastName->text());
    indi->SetFirstName(FirstNames->text());
    indi->SetSex(genderstore);
    tree->MarkModified();
    selected = {indi};
    accept();
}

void TIndiNewOrSelectForm::MarkAll()
{
    if (!MultiSelect()) return;
    // Marks what the condition as typed lists: a fill that completes later would
    // drop marks made in the list it replaces.
    ApplyTypedCondition();
    List->selectAll();
}

// A pending fill is completed first, for the same reason as in MarkAll. The rows are toggled as
// one range, so a long list does not need an entry per row.
void TIndiNewOrSelectForm::InvertSelection()
{
    ApplyTypedCondition();
    const int n = int(filter.Listed().size());
    if (n == 0) return;
    List->selectionModel()->select(QItemSelection(ListModel->index(0), ListModel->index(n - 1)),
                                   QItemSelectionModel::Toggle);
}

// Marks the relatives of the selected persons: kind 0 takes the ancestors, 1 the descendants, 2
// the ancestors with their families, and 3 the same as 2 with the attendees of events.
void TIndiNewOrSelectForm::MarkFamily(int kind)
{
    // Read before the refill below, which replaces both the list and the selection.
    const QList<TIndividual *> starts = SelectedInList();
    // Relatives need not fit the condition typed so far, so everyone is listed first;
    // MarkRelatives stops at persons without a row.
    Frame->SetConditionCode(QStringLiteral("NAMEMATCH(\"\")"));
    FillListBox(true);
    const int n = int(filter.Listed().size());
    // One flag per row, shared by all start persons, so a branch already walked for one is not
    // walked again for the next.
    std::vector<quint8> flags(size_t(n), 0);
    auto indexOf = [this](const TIndividual *indi) { return filter.IndexOf(indi); };
    const bool up = kind != 1;
    const bool desc = kind == 1;
    const bool foa = kind >= 2;
    const bool att = kind == 3;
    for (TIndividual *p : starts) MarkRelatives(p, up, att, foa, desc, flags, indexOf);
    QItemSelection sel;
    for (int i = 0; i < n; ++i) {
        // Adjoining marked rows are joined into one range: flags 0, 1, 1, 0, 1 give the rows 1 to
        // 2 and 4 to 4. The selection stays small even when most of a large tree is marked.
        if (!flags[size_t(i)]) continue;
        int j = i;
        while (j + 1 < n && flags[size_t(j + 1)]) ++j;
        sel.select(ListModel->index(i), ListModel->index(j));
        i = j;
    }
    List->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

// Marks the listed persons with at least one event at the place and keeps the condition as it is.
// If the filter text cannot be parsed, the selection stays unchanged.
void TIndiNewOrSelectForm::MarkByLocation(const QString &place)
{
    TFilter location;
    LocationSQL.clear();
    // The name is escaped, so that "=", "<=" or parentheses in it are part of the name.
    if (!location.SetAsString(QStringLiteral("(LOCATIONUSE[") + FilterEscape(place.trimmed()) + QStringLiteral("]>=1)")))
        return;
    // Kept for reading only; the marks come from LocationFilterMatches on the persons in memory.
    LocationSQL = location.GetAsSQL();
    // The hits are looked for in the list as typed, so a pending fill has to come first.
    ApplyTypedCondition();
    QList<TIndividual *> hits;
    for (TIndividual *indi : filter.Listed())
        if (LocationFilterMatches(location, indi)) hits.append(indi);
    QItemSelection sel;
    for (TIndividual *indi : hits) {
        const int i = filter.IndexOf(indi);
        sel.select(ListModel->index(i), ListModel->index(i));
    }
    List->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    if (!hits.isEmpty()) List->scrollTo(ListModel->index(filter.IndexOf(hits.first())));
}

// Works on the current row and not on the whole selection, so with several marked persons the one
// last clicked becomes the home person.
void TIndiNewOrSelectForm::SetAsHome()
{
    const QModelIndex cur = List->currentIndex();
    if (!cur.isValid() || cur.row() >= filter.Listed().size()) return;
    SetHomePerson(tree, filter.Listed()[cur.row()]);
    // The model does not announce this change; repainting all visible rows moves the icon from the
    // old home person to the new one.
    List->viewport()->update();
}

// Entry points

namespace
{

// Runs one dialog from Setup to Done and returns the chosen persons, or an empty list when it was
// not accepted.
QList<TIndividual *> RunChooser(TSelectMode mode, const QString &caption, TNewGender sex,
                                const QString &query, const QString &lastname,
                                const QList<TIndividual *> &preselected,
                                const std::function<bool(const TIndividual *)> &refused = {})
{
    TIndiNewOrSelectForm form(mode, QApplication::activeWindow());
    form.refused = refused;
    form.Setup(caption, sex, query, lastname, preselected);
    // Between Setup and showing: the form looks at placed when it is shown, to decide whether it
    // may choose its own height.
    form.placed = RestoreFormDimensions(QStringLiteral("IndiSelect"), &form);
    const int result = IndiSelectRunHook ? IndiSelectRunHook(&form) : form.exec();
    QList<TIndividual *> chosen;
    // Looked at only when accepted, because selected holds the preselection until then and a
    // cancelled dialog would return it as a choice.
    if (result == QDialog::Accepted) chosen = form.selected;
    form.Done();
    return chosen;
}

} // namespace

// Returns null when the dialog is cancelled. A null preselection is left out of the list, so the
// first match is selected instead.
TIndividual *SelectIndividual(TSelectMode mode, const QString &caption, TNewGender sex,
                              const QString &query, const QString &lastname,
                              TIndividual *preselected,
                              const std::function<bool(const TIndividual *)> &refused)
{
    QList<TIndividual *> pre;
    if (preselected) pre.append(preselected);
    const QList<TIndividual *> chosen = RunChooser(mode, caption, sex, query, lastname, pre, refused);
    return chosen.isEmpty() ? nullptr : chosen.first();
}

TIndividuals *SelectIndividuals(TSelectMode mode, const QString &caption, TNewGender sex,
                                const QString &lastname, TIndividuals *preselected)
{
    // The single modes are raised to their multiple counterparts; the other modes pass unchanged.
    if (mode == modeSelect) mode = modeSelectMulti;
    if (mode == modeBoth) mode = modeBothMulti;
    QList<TIndividual *> pre;
    if (preselected)
        for (TIndividual *indi : *preselected) pre.append(indi);
    // A new list for every call, empty after a cancel and not null; the caller takes it over.
    auto *result = new TIndividuals;
    for (TIndividual *indi : RunChooser(mode, caption, sex, QString(), lastname, pre))
        result->append(indi);
    return result;
}
