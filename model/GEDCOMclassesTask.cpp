/*
 * Keeps a genealogy tree's tasks: it frees them, resolves their links after a file is read,
 * answers queries about them by path and creates them for persons or couples. While reading, a
 * task holds its references in xrec; XRef turns these into pointers and description lines, and
 * XREFdone drops them. Descriptions are stored as lines of HTML with person links, which InfoValue
 * turns back into plain text. The creators append each new task to the tree's TASKs, and the
 * destructor takes it out again.
 */
#include "model/GEDCOMclassesTask.h"

#include "model/DateDisplaySettings.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesText.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "model/StringHashTable.h"
#include "platform/Clock.h"

#include <QLocale>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace
{

// First names without call-name marks and last name.
QString firstLastName(const TIndividual *indi)
{
    return indi->NameCount() > 0 ? indi->NameGet(0)->FullnamePlain() : QString();
}

// Last name, ", ", first names without call-name marks.
QString lastFirstName(const TIndividual *indi)
{
    return indi->GetLastName() + QStringLiteral(", ") + StripCallNameMarks(indi->GetFirstName());
}

// Both partners, text 8100 ("unknown") for a missing one.
QString familyNames(const TFamily *fam)
{
    const auto partner = [](const TIndividual *p) { return p ? lastFirstName(p) : GetText(8100); };
    return partner(fam->Husband) + QStringLiteral(" & ") + partner(fam->wife);
}

// "Birth of", "Marriage of" ...
QString eventOf(TEventCode evcode)
{
    return EventTypeName(evcode) + u' ' + GetText(8200);
}

// Person names are escaped in the links, so the plain text takes the entities back.
QString unescapeEntities(const QString &s)
{
    // One pass from left to right, and replaced text is not scanned again, so the order of the
    // table does not matter: &amp;lt; becomes &lt; and not a bare less-than sign.
    static const struct {
        QLatin1StringView entity;
        QChar ch;
    } entities[] = {{QLatin1StringView("&amp;"), u'&'},
                    {QLatin1StringView("&lt;"), u'<'},
                    {QLatin1StringView("&gt;"), u'>'},
                    {QLatin1StringView("&quot;"), u'"'}};
    if (!s.contains(u'&')) return s;
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        bool replaced = false;
        if (s.at(i) == u'&') {
            for (const auto &e : entities) {
                if (QStringView(s).mid(i).startsWith(e.entity)) {
                    r += e.ch;
                    i += e.entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) r += s.at(i++);
    }
    return r;
}

// Fixed-point with the currency's decimals after rounding to 10 significant
// digits; amounts too large for that go to exponent form.
QString expensesText(double v)
{
    QLocale locale = zolt::userLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Infinities and NaN leave here too, so the round trip through buf sees only finite values
    // below 1e10 in size.
    if (!std::isfinite(v) || std::fabs(v) >= 1e10) return locale.toString(v, 'g', 10);
    char buf[64];
    // The text is not null-terminated; written.ptr marks its end for from_chars. Both calls ignore
    // the locale, so the decimal point reads back. For example 0.30000000000000004 is written as
    // 0.3 and read back as 0.3.
    const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    double rounded = v;
    std::from_chars(buf, written.ptr, rounded);
    return locale.toString(rounded, 'f', CurrencyDecimals());
}

} // namespace

// TTaskXREF

TTaskXREF::~TTaskXREF() = default;

// TTask

TTask::~TTask()
{
    AnnounceRecordEnd(Tree(), this);
    XREFdone();
    // The list must not keep a pointer to a freed task; the removal is skipped for a task without
    // a tree or one the tree reports as detached.
    if (FTree && !FTree->Detached(this)) FTree->TASKs.RemoveItem(this);
}

// The id is ignored, so a task is not registered under it here. A repeated call keeps the links
// already collected.
void TTask::XREFprepare(const QByteArray &)
{
    if (!xrec) xrec = std::make_unique<TTaskXREF>();
}

// Run it once, after the persons, families, notes and repositories can be looked up: a second run
// before XREFdone would append the person links to Description again.
void TTask::XRef()
{
    RemoveDuplicateUserReferenceNumbers();
    if (!xrec) return;
    if (xrec->HASHrepository) Repository = ResolvedRecord<TRepository>(xrec->HASHrepository);

    // An automatic task is found again by its record, so one that names no record, or one that
    // cannot be found, becomes an ordinary task.
    if (xrec->IDAutocheckRec.isEmpty()) {
        automatic = false;
    } else {
        // The person and family tries hold TRecord pointers.
        TRecord *found = nullptr;
        // Persons are searched before families, so an id present in both gives the person. Either
        // trie may be missing.
        if (TFamTree *tree = FTree) {
            if (tree->INDIviduals.IDhashTable)
                found = static_cast<TRecord *>(
                    tree->INDIviduals.IDhashTable->GetPointer(xrec->IDAutocheckRec));
            if (!found && tree->FAMilies.IDhashTable)
                found = static_cast<TRecord *>(
                    tree->FAMilies.IDhashTable->GetPointer(xrec->IDAutocheckRec));
        }
        autocheckrec = found;
        if (!found) automatic = false;
    }

    AttachResolvedNotes(this, xrec->HASHnotes);
    // Each reference that resolves adds a description line of its own; the others are skipped.
    if (xrec->HASHreferencedIndividuals)
        for (const TStringHashTableEntry *e : std::as_const(*xrec->HASHreferencedIndividuals))
            if (TIndividual *indi = ResolvedRecord<TIndividual>(e))
                Description.append(TaskPersonLink(indi));
}

void TTask::XREFdone()
{
    xrec.reset();
}

// The names must match those InfoValue compares with, since it answers an unknown name with an
// empty string. Numbers and the date are declared as strings because InfoValue returns them
// formatted.
TParserObjects *TTask::getProperties()
{
    auto *v = new TParserObjects;
    v->AddItem(QStringLiteral("TITLE"), vtString, 5351);
    v->AddItem(QStringLiteral("TEXT"), vtString, 5355);
    v->AddItem(QStringLiteral("PRIORITY"), vtString, 5361);
    v->AddItem(QStringLiteral("PROGRESS"), vtString, 5363);
    v->AddItem(QStringLiteral("DATE"), vtString, 5362);
    v->AddItem(QStringLiteral("EXPENSES"), vtString, 5367);
    v->AddItem(QStringLiteral("REPOSITORY"), vtNull, 5131, TRepository::getProperties());
    v->AddItem(QStringLiteral("NOTES"), vtArray, 5200, TNote::getProperties());
    return v;
}

// Newline and quoted heads are literals and are answered before any field name is looked at.
QString TTask::GetInfo(const QString &Info, TRepList *parentlist)
{
    const TInfoPath path(Info);
    if (path.IsNewline()) return path.head;
    if (path.IsQuoted()) return path.QuotedText();
    return InfoValue(path, parentlist);
}

QString TTask::InfoValue(const TInfoPath &path, TRepList *parentlist)
{
    const QString &head = path.head;
    if (head == "TITLE"_L1) return title;
    if (head == "TEXT"_L1) {
        // Line by line, so that a stray "<" cannot swallow the lines after it.
        QString text;
        // Tags are stripped before entities are decoded; the other way round, an escaped "<" in a
        // person's name would look like the start of a tag. Every line ends with a line break, the
        // last one too.
        for (const QString &line : std::as_const(Description))
            text += unescapeEntities(HTMLToPlainText(line)) + QStringLiteral("\r\n");
        return text;
    }
    if (head == "PRIORITY"_L1) return QString::number(priority);
    if (head == "PROGRESS"_L1) return QString::number(progress);
    // A date of 0 means that none was given and yields empty text.
    if (head == "DATE"_L1)
        return date == 0
                   ? QString()
                   : zolt::userLocale().toString(zolt::serialToDate(date), QLocale::ShortFormat);
    if (head == "EXPENSES"_L1) return expensesText(expenses);
    if (head == "REPOSITORY"_L1) return SubInfo(Repository, path.rest, parentlist);
    if (head == "NOTES"_L1)
        return ListInfo(
            path, NotesCount(), [this](int i) { return Note(i); }, parentlist);
    return QString();
}

// TEXT counts as one value however many lines Description has, because InfoValue joins them.
int TTask::GetInfoCount(const QString &Info)
{
    const TInfoPath path(Info);
    if (path.IsNewline() || path.head == "TEXT"_L1) return 1;
    if (path.head == "NOTES"_L1)
        return ListCount(path, NotesCount(), [this](int i) { return Note(i); });
    return 0;
}

// Creators

QString TaskPersonLink(TIndividual *indi)
{
    // The target is "UID" followed by the person's hex UID. The name is escaped to keep the markup
    // intact, which unescapeEntities reverses for plain text.
    if (!indi) return QString();
    return QStringLiteral("<A HREF=\"UID") + QString::fromLatin1(indi->NeedUIDHex()) +
           QStringLiteral("\">") + EscapeHTML(firstLastName(indi)) + QStringLiteral("</A>");
}

// The title gets the plain name and Description the same wording with a link, as in "Birth of John
// Smith". With evNONE both hold the name alone.
TTask *CreateIndiTask(TIndividual *indi, TEventCode evcode)
{
    if (!indi) return nullptr;
    auto *task = new TTask(indi->Tree());
    if (TFamTree *tree = task->Tree()) tree->TASKs.append(task);
    const QString name = firstLastName(indi);
    const QString link = TaskPersonLink(indi);
    if (evcode != evNONE) {
        const QString of = eventOf(evcode);
        task->title = of + u' ' + name;
        task->Description.append(of + u' ' + link);
    } else {
        task->title = name;
        task->Description.append(link);
    }
    return task;
}

// The title puts last names first and names a missing partner as unknown, as in "Marriage of
// Smith, John & unknown", while Description links only the partners that exist.
TTask *CreateFamilyTask(TFamily *fam, TEventCode evcode)
{
    if (!fam) return nullptr;
    auto *task = new TTask(fam->Tree());
    if (TFamTree *tree = task->Tree()) tree->TASKs.append(task);
    const QString names = familyNames(fam);
    QString line;
    if (evcode != evNONE) {
        const QString of = eventOf(evcode);
        task->title = of + u' ' + names;
        line = of;
    } else {
        task->title = names;
    }
    if (fam->Husband) line += u' ' + TaskPersonLink(fam->Husband) + u' ';
    // The plus sign stands only between two links, so a single partner gets none.
    if (fam->Husband && fam->wife) line += u'+';
    if (fam->wife) line += u' ' + TaskPersonLink(fam->wife) + u' ';
    task->Description.append(line);
    return task;
}

// Returns the first match in list order, or null. Records are compared by address, so rec must be
// the same object that autocheckrec points to, not an equal copy.
TTask *FindAutoTask(const TTasks &tasks, int AutoCheckNumber, const TRecord *rec)
{
    for (TTask *t : tasks)
        if (t && t->automatic && t->autochecknum == AutoCheckNumber && t->autocheckrec == rec)
            return t;
    return nullptr;
}
