/*
 * Holds one name of a person: it reads and writes the GEDCOM form with slashes, edits the
 * underscore marks around call names, builds display texts and answers info paths. The rarer parts
 * sit in a TNameExtension that ext() makes on demand, so reading code tests for it first. Notes
 * are shared and counted through their usage, while citations and variants belong to the name and
 * are freed with it. During a read AddNoteByHashId queues note ids, and XRef turns them into notes
 * once the file's notes exist. The field setters compare first and mark the tree only on a real
 * change.
 */
#include "model/GEDCOMclassesName.h"

#include "model/CodePages.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesText.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "model/StringHashTable.h"

#include <QStringList>
#include <QtDebug>
#include <atomic>
#include <iterator>
#include <type_traits>
#include <utility>

using namespace Qt::StringLiterals;

namespace
{

constexpr QChar Mark = QLatin1Char('_');

// Citations answer info paths once their class does.
template <class T> TInfoObject *asInfo(T *p)
{
    // Decided at compile time, so the conversion is not even compiled for a T without that base. T
    // must be a complete type here.
    if constexpr (std::is_base_of_v<TInfoObject, T>)
        return p;
    else
        return nullptr;
}

template <class T> TParserObjects *schemaOf()
{
    // A class without a static getProperties gives a null schema instead of a compile error.
    if constexpr (requires { T::getProperties(); })
        return T::getProperties();
    else
        return nullptr;
}

QString joinTrimmed(const QString &a, const QString &b)
{
    // Trimming the joined text covers an empty side: "" and "Berg" give "Berg", not " Berg".
    return (a + QLatin1Char(' ') + b).trimmed();
}

void setIfChanged(QByteArray &field, const QByteArray &v, bool &changed)
{
    // The flag is only ever raised, so several calls in a row can share one.
    if (field == v) return;
    field = v;
    changed = true;
}

// A character that belongs to a word for call-name matching: the mark joins
// the word it touches, so a marked word is not matched again.
bool isWordChar(QChar c)
{
    // A QChar is one UTF-16 unit, so a character outside the basic plane arrives as two
    // surrogates. Counting both as word characters keeps a match from ending beside half a letter.
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == Mark;
}

// The first place where value stands as whole words in text, or -1.
qsizetype findWholeWords(const QString &text, const QString &value)
{
    // The value must not be empty, since front() and back() are read below; FirstNamesWithCallName
    // handles the empty case before calling.
    qsizetype from = 0;
    while (true) {
        const qsizetype p = text.indexOf(value, from);
        if (p < 0) return -1;
        const qsizetype end = p + value.size();
        // Searching "Anna" in "Annabel Anna", the hit at 0 fails because "b" follows it, and the
        // hit at 8 passes. An edge of value that is no word character needs no boundary: "A."
        // matches in "A.B".
        const bool startOk = p == 0 || !isWordChar(text.at(p - 1)) || !isWordChar(value.front());
        const bool endOk =
            end == text.size() || !isWordChar(text.at(end)) || !isWordChar(value.back());
        if (startOk && endOk) return p;
        // Moves on by one character rather than past the hit, so overlapping occurrences are tried
        // as well.
        from = p + 1;
    }
}

} // namespace

int NameCodeTextId(TNameCode code)
{
    // Indexed by the enum value, so the order must follow TNameCode: namMarried is 2 and gives
    // 9212, romanPinyin is 5 and gives 9231. A code beyond the table gets the text of
    // namUnspecified.
    static constexpr int ids[] = {9210, 9211, 9212, 9213, 9214, 9231,
                                  9232, 9233, 9234, 9221, 9222, 9223};
    return code < std::size(ids) ? ids[code] : 9214;
}

TName::~TName()
{
    // Members are destroyed after this body, so the extension still exists during the
    // announcement.
    AnnounceRecordEnd(FTree, this);
}

TNameExtension::~TNameExtension()
{
    // The notes are shared records: give back this name's usage of them.
    for (TNote *n : std::as_const(FNotes))
        --n->data.usage;
    qDeleteAll(FSourceCits);
    // Each variant is a TName of its own, so deleting it also releases the notes, citations and
    // variants it holds.
    qDeleteAll(FRomanized);
    qDeleteAll(FPhonetic);
}

TNameExtension &TName::ext()
{
    if (!extension) extension = std::make_unique<TNameExtension>();
    return *extension;
}

// ---- plain fields

void TName::SetFirstname(const QString &s)
{
    const QByteArray v = s.toUtf8();
    if (FFirstName == v) return;
    FFirstName = v;
    MarkTreeModified(FTree);
}

void TName::SetLastname(const QString &s)
{
    const QByteArray v = s.toUtf8();
    if (FLastName == v) return;
    FLastName = v;
    MarkTreeModified(FTree);
}

void TName::SetCulturalOrder(TNameCulturalOrder o)
{
    if (FCulturalOrder == o) return;
    FCulturalOrder = o;
    MarkTreeModified(FTree);
}

void TName::SetCode(TNameCode c)
{
    if (FCode == c) return;
    FCode = c;
    MarkTreeModified(FTree);
}

// ---- affixes

QString TName::NamePrefix() const
{
    return extension ? QString::fromUtf8(extension->FNPFX) : QString();
}

QString TName::SurnamePrefix() const
{
    return extension ? QString::fromUtf8(extension->FSPFX) : QString();
}

QString TName::NameSuffix() const
{
    return extension ? QString::fromUtf8(extension->FNSFX) : QString();
}

// Shared by the three affixes; field selects which one. Once an extension exists, an empty text
// passes the first test and clears the field.
void TName::setAffix(QByteArray TNameExtension::*field, const QString &s)
{
    const QByteArray v = s.toUtf8();
    if (!extension && v.isEmpty()) return;
    QByteArray &f = ext().*field;
    if (f == v) return;
    f = v;
    MarkTreeModified(FTree);
}

void TName::SetNamePrefix(const QString &s)
{
    setAffix(&TNameExtension::FNPFX, s);
}

void TName::SetSurnamePrefix(const QString &s)
{
    setAffix(&TNameExtension::FSPFX, s);
}

void TName::SetNameSuffix(const QString &s)
{
    setAffix(&TNameExtension::FNSFX, s);
}

// ---- lists

TNotes &TName::Notes()
{
    // Entries added through this reference do not raise the note's usage, yet DropNote and the
    // destructor lower it once per entry. AddNote keeps the two in step.
    return ext().FNotes;
}

TSourceCits &TName::SourceCits()
{
    return ext().FSourceCits;
}

TNames &TName::Romanized()
{
    return ext().FRomanized;
}

TNames &TName::Phonetic()
{
    return ext().FPhonetic;
}

bool TName::HasNote(const TNote *n) const
{
    return extension && extension->FNotes.contains(n);
}

bool TName::HasSource(const TSource *s) const
{
    if (!extension) return false;
    for (const TSourceCit *cit : std::as_const(extension->FSourceCits))
        if (cit->source() == s) return true;
    // Each variant runs the same check, so variants of variants are searched too.
    for (const TNames *variants : {&extension->FRomanized, &extension->FPhonetic})
        for (const TName *v : *variants)
            if (v->HasSource(s)) return true;
    return false;
}

// Usage must count every holder for the shortcut to hold: at 0 no list can contain the note, above
// 0 the holder may be someone else and HasNote decides.
void TName::AddNote(TNote *n)
{
    // A note that no name or record holds (one just read) needs no search: a file
    // may give a name many thousand notes.
    if (!n || (std::atomic_ref(n->data.usage).load(std::memory_order_relaxed) > 0 && HasNote(n)))
        return;
    // Only the usage counter is atomic. The list is changed without protection, so two threads
    // must not add to the same name at once.
    ext().FNotes.append(n);
    // Linking after a read counts a shared note's holders on several threads.
    std::atomic_ref(n->data.usage).fetch_add(1, std::memory_order_relaxed);
    MarkTreeModified(FTree);
}

void TName::DropNote(TNote *n)
{
    if (!n || !extension) return;
    TNotes &notes = extension->FNotes;
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (qsizetype i = notes.size() - 1; i >= 0; --i)
        if (notes.at(i) == n) {
            notes.removeAt(i);
            // A plain decrement, unlike the atomic add in AddNote, so it must not overlap with
            // linking on other threads.
            --n->data.usage;
        }
}

void TName::AddSourceCit(TSourceCit *s)
{
    // A second entry for the same citation would be freed twice by the extension's destructor.
    if (!s || (extension && extension->FSourceCits.contains(s))) return;
    ext().FSourceCits.append(s);
    MarkTreeModified(FTree);
}

void TName::DropSourceCit(TSourceCit *s)
{
    // A citation that is not in this list stays with its holder, because the delete depends on
    // RemoveItem having found it.
    if (s && extension && extension->FSourceCits.RemoveItem(s)) delete s;
}

void TName::DropSource(const TSource *s)
{
    if (!extension) return;
    TSourceCits &cits = extension->FSourceCits;
    // takeAt removes the entry before the delete, so the list never holds a freed pointer.
    for (qsizetype i = cits.size() - 1; i >= 0; --i)
        if (cits.at(i)->source() == s) delete cits.takeAt(i);
    for (TNames *variants : {&extension->FRomanized, &extension->FPhonetic})
        for (TName *v : std::as_const(*variants))
            v->DropSource(s);
}

void TName::AddNoteByHashId(const QString &aid)
{
    TFamTree *tree = FTree;
    if (!tree || !tree->Notes.IDhashTable) {
        qWarning("Note pointer under a name ignored: no file is being read");
        return;
    }
    // The bytes must equal those under which the note itself is registered, or the pointer would
    // lead to a different entry.
    const QByteArray id = EncodeCodePage(TCodePage::Windows1252, aid.trimmed());
    TNameExtension &e = ext();
    if (!e.FIDhashNotes) e.FIDhashNotes = std::make_unique<THashList>();
    // Queues the table entry rather than the note, so a pointer may come before the note it names.
    e.FIDhashNotes->append(tree->Notes.IDhashTable->Add(id, 0));
}

void TName::XRef()
{
    if (!extension || !extension->FIDhashNotes) return;
    // Moving the queue out leaves the member empty: a second call does nothing, and the queue is
    // freed on return.
    const std::unique_ptr<THashList> queue = std::move(extension->FIDhashNotes);
    // An entry whose id never got a note holds null, which AddNote ignores; it also drops repeated
    // notes.
    for (const pStringHashTableEntry entry : std::as_const(*queue))
        if (entry) AddNote(static_cast<TNote *>(entry->ptr()));
}

// ---- the GEDCOM name form

QString TName::GEDname() const
{
    // Call-name marks are left out of the written form.
    const QString first = FirstNamePlain();
    const QString surname = joinTrimmed(SurnamePrefix(), Lastname());
    const QString prefix = NamePrefix().trimmed();
    // Prefix "Dr.", first name "Anna", surname prefix "von", last name "Berg" and suffix "jun."
    // give "Dr. Anna /von Berg/ jun.".
    if (FCulturalOrder == namFirstLast)
        return joinTrimmed(prefix, first) + QLatin1String(" /") + surname + QLatin1String("/ ") +
               NameSuffix().trimmed();
    // With the last name first, the first names follow the slashes, as in "/Li/ Wei". The empty
    // part before the slash is what tells SetGEDname the order.
    const QString tail = joinTrimmed(first, NameSuffix());
    if (!prefix.isEmpty())
        return prefix + QLatin1String(" /") + surname + QLatin1String("/ ") + tail;
    return QLatin1Char('/') + surname + QLatin1String("/ ") + tail;
}

void TName::SetGEDname(const QString &s)
{
    QString firstPart, lastPart, tail;
    // In "Anna /Berg/ jun." the slashes stand at 5 and 10, so the last name is the four characters
    // from 6 on.
    const qsizetype a = s.indexOf(u'/');
    if (a < 0) {
        firstPart = s;
    } else {
        firstPart = s.left(a);
        const qsizetype b = s.indexOf(u'/', a + 1);
        // Without a closing slash the rest is the last name, not something to drop.
        lastPart = b < 0 ? s.mid(a + 1) : s.mid(a + 1, b - a - 1);
        if (b >= 0) tail = s.mid(b + 1);
    }
    // Underscores have a meaning only in first names, so the last name gets blanks instead.
    lastPart = UnderscoresToBlanks(lastPart);
    // Rufname reads marks in pairs, so a lone one is blanked. The second trim removes the blank
    // this may leave at an edge. The tail gets the same treatment because it can become the first
    // names.
    firstPart = BlankUnpairedCallNameMark(firstPart.trimmed()).trimmed();
    tail = BlankUnpairedCallNameMark(tail.trimmed()).trimmed();

    // The tail is the suffix, or the first names when there are none before
    // the slashes (the order of many East Asian names).
    QString first = firstPart;
    // Starting from the present suffix keeps it when the value has no tail.
    QString suffix = NameSuffix();
    TNameCulturalOrder order = namFirstLast;
    if (!tail.isEmpty()) {
        // "/Li/ Wei" has nothing before the slash, so "Wei" becomes the first name and the order
        // namLastFirst; in "Anna /Berg/ jun." the tail is the suffix.
        if (first.isEmpty()) {
            first = tail;
            order = namLastFirst;
        } else {
            suffix = tail;
        }
    }
    bool changed = false;
    setIfChanged(FLastName, lastPart.toUtf8(), changed);
    setIfChanged(FFirstName, first.toUtf8(), changed);
    // Compared before ext() is called, so a name without a suffix gets no extension.
    if (suffix != NameSuffix()) {
        ext().FNSFX = suffix.toUtf8();
        changed = true;
    }
    if (FCulturalOrder != order) {
        FCulturalOrder = order;
        changed = true;
    }
    if (changed) MarkTreeModified(FTree);
}

// ---- call names

QString TName::Rufname() const
{
    const QString first = Firstname();
    QStringList parts;
    // Position of an opening mark still waiting for its partner, or -1. In "Anna _Maria_ Eva" the
    // marks at 5 and 11 enclose "Maria"; a mark that is never closed adds nothing.
    qsizetype open = -1;
    for (qsizetype i = 0; i < first.size(); ++i) {
        if (first.at(i) != Mark) continue;
        if (open < 0) {
            open = i;
            continue;
        }
        const QString part = first.mid(open + 1, i - open - 1).trimmed();
        if (!part.isEmpty()) parts.append(part);
        open = -1;
    }
    return parts.join(QLatin1Char(' '));
}

QString FirstNamesWithCallName(const QString &first, const QString &callName)
{
    // Marks in the value would pair up with the marks around it.
    const QString v = StripCallNameMarks(callName).trimmed();
    // With the first names "Anna Maria", the call name "Maria" gives "Anna _Maria_", while "Eva"
    // is not found and gives "_Eva_ Anna Maria".
    QString result;
    if (v.isEmpty()) {
        result = StripCallNameMarks(first);
    } else if (const qsizetype p = findWholeWords(first, v); p >= 0) {
        result = first.left(p) + Mark + v + Mark + first.mid(p + v.size());
    } else {
        result = Mark + v + Mark + QLatin1Char(' ') + first;
    }
    return result.trimmed();
}

void TName::SetRufname(const QString &value)
{
    // Needed for more than speed: a word already marked is not matched by findWholeWords, so
    // setting the same call name again would put a second copy in front.
    if (Rufname() == StripCallNameMarks(value).trimmed()) return;
    SetFirstname(FirstNamesWithCallName(Firstname(), value));
}

// ---- display texts

QString TName::FirstNamePlain() const
{
    return StripCallNameMarks(Firstname());
}

// The caller chooses marked or plain first names. Empty parts add no blank, so none are doubled,
// and the order setting moves only the first names: prefix and suffix keep their places.
QString TName::fullname(const QString &first) const
{
    QString r;
    const auto add = [&r](const QString &part) {
        if (!part.isEmpty()) r += part + QLatin1Char(' ');
    };
    add(NamePrefix());
    if (FCulturalOrder == namFirstLast) add(first);
    add(SurnamePrefix());
    add(Lastname());
    if (FCulturalOrder == namLastFirst) add(first);
    r += NameSuffix();
    return r.trimmed();
}

QString TName::Fullname() const
{
    return fullname(Firstname());
}

QString TName::FullnamePlain() const
{
    return fullname(FirstNamePlain());
}

QString TName::FullnameHTML() const
{
    QString r;
    const auto add = [&r](const QString &part) {
        if (!part.isEmpty()) r += part + QLatin1Char(' ');
    };
    // Contains tags, so it is not passed to EscapeHTML like the other parts; that would show the
    // tags as text.
    const QString first = CallNameMarksToHTML(Firstname());
    add(EscapeHTML(NamePrefix()));
    if (FCulturalOrder == namFirstLast) add(first);
    const QString surname = joinTrimmed(SurnamePrefix(), Lastname());
    if (!surname.isEmpty())
        r += QLatin1String("<b>") + EscapeHTML(surname) + QLatin1String("</b> ");
    if (FCulturalOrder == namLastFirst) add(first);
    r += EscapeHTML(NameSuffix());
    return r.trimmed();
}

QString TName::Description() const
{
    const QString first = Firstname();
    const QString last = Lastname();
    QString base;
    if (!last.isEmpty() && !first.isEmpty())
        base = last + QLatin1String(", ") + first;
    else
        base = last.isEmpty() ? first : last;
    // A married name shows its type and the last name alone. Types not listed here, the romanized
    // and phonetic ones included, show the bare "Berg, Anna" form.
    switch (FCode) {
    case namCalled:
    case namAlias:
    case namWrittenVersion:
        return GetText(NameCodeTextId(FCode)) + QLatin1Char(' ') + base;
    case namMarried:
        return GetText(NameCodeTextId(FCode)) + QLatin1Char(' ') + last;
    default:
        return base;
    }
}

// ---- info interface

TParserObjects *TName::getProperties()
{
    auto *v = new TParserObjects;
    v->AddItem(QStringLiteral("TYPE"), vtString, 8190);
    v->AddItem(QStringLiteral("FULLNAME"), vtString, 5015);
    v->AddItem(QStringLiteral("PREFIX"), vtString, 5071);
    v->AddItem(QStringLiteral("FIRSTNAMES"), vtString, 5012);
    v->AddItem(QStringLiteral("SPREFIX"), vtString, 5072);
    v->AddItem(QStringLiteral("LASTNAME"), vtString, 5011);
    v->AddItem(QStringLiteral("SUFFIX"), vtString, 5073);
    v->AddItem(QStringLiteral("SOURCES"), vtArray, 5150, schemaOf<TSourceCit>());
    v->AddItem(QStringLiteral("NOTES"), vtArray, 5200, TNote::getProperties());
    return v;
}

QString TName::InfoValue(const TInfoPath &path, TRepList *parentlist)
{
    const QString &h = path.head;
    if (h == "FULLNAME"_L1) return Fullname();
    if (h == "FIRSTNAMES"_L1 || h == "FIRSTNAME"_L1) return Firstname();
    if (h == "LASTNAME"_L1) return Lastname();
    if (h == "SUFFIX"_L1) return NameSuffix();
    if (h == "PREFIX"_L1) return NamePrefix();
    if (h == "SPREFIX"_L1) return SurnamePrefix();
    // An unspecified type gives an empty text, which makes InfoCount report 0 for it.
    if (h == "TYPE"_L1) return FCode == namUnspecified ? QString() : GetText(NameCodeTextId(FCode));
    if (h == "NOTES"_L1)
        return ListInfo(
            path, NoteCount(), [this](int i) { return extension->FNotes.at(i); }, parentlist);
    if (h == "SOURCES"_L1) {
        const int n = path.Number();
        // Also covers a missing extension: the count is then 0, so every number is turned away
        // before extension is dereferenced.
        if (n < 1 || n > SourceCitsCount()) return QString();
        if (path.rest == "INDEX"_L1) return QString::number(n);
        return SubInfo(asInfo(extension->FSourceCits.at(n - 1)), path.rest, parentlist);
    }
    return QString();
}

int TName::InfoCount(const TInfoPath &path)
{
    const QString &h = path.head;
    if (h == "NOTES"_L1)
        return ListCount(path, NoteCount(), [this](int i) { return extension->FNotes.at(i); });
    if (h == "SOURCES"_L1)
        return ListCount(path, SourceCitsCount(),
                         [this](int i) { return asInfo(extension->FSourceCits.at(i)); });
    // A single value counts when it is there.
    static const QStringList single = {QStringLiteral("FULLNAME"),  QStringLiteral("FIRSTNAMES"),
                                       QStringLiteral("FIRSTNAME"), QStringLiteral("LASTNAME"),
                                       QStringLiteral("SUFFIX"),    QStringLiteral("PREFIX"),
                                       QStringLiteral("SPREFIX"),   QStringLiteral("TYPE")};
    // Asks InfoValue itself, so the count agrees with the text; a name added there must also join
    // the list above.
    if (single.contains(h)) return InfoValue(path, nullptr).isEmpty() ? 0 : 1;
    return 0;
}
