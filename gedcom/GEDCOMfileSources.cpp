#include "gedcom/GEDCOMfileSources.h"

#include "gedcom/GEDCOMfileEvents.h"
#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileXref.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/CodePages.h"
#include "model/DateDisplaySettings.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/Language.h"
#include "model/StringHashTable.h"
#include "platform/Clock.h"

#include <QLocale>

#include <algorithm>
#include <initializer_list>

namespace
{

// The paths of the lines of one record: the tag alone one level below the record,
// the parent's path, "." and the tag further down ("REPO.CALN.MEDI").
class TLinePaths
{
public:
    explicit TLinePaths(int recordLevel) : recordLevel(recordLevel) {}

    const QByteArray &enter(const TGEDCOMLine &line)
    {
        const int level = std::clamp(line.level, 0, kNoLevel);
        QByteArray tag = line.tag.toByteArray();
        // A long form ("TITLE", "REPOSITORY") names the same tag as its short form.
        if (line.tagCode != tagUnknown) {
            const TGEDCOMTag &row = GEDCOMTags[line.tagCode];
            if (row.alias && tag == row.alias) tag = row.tag;
        }
        paths[level] = level <= recordLevel + 1 ? tag : paths[level - 1] + '.' + tag;
        for (int i = level + 1; i <= kNoLevel; ++i)
            paths[i].clear();
        return paths[level];
    }

private:
    int recordLevel;
    QByteArray paths[kNoLevel + 1];
};

bool isOneOf(const QByteArray &path, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (path == n) return true;
    return false;
}

// Appends to the last line, or makes the first line.
void appendToLast(QStringList &lines, const QString &text)
{
    if (lines.isEmpty())
        lines.append(text);
    else
        lines.last() += text;
}

QByteArray windows1252(const QString &s)
{
    return EncodeCodePage(TCodePage::Windows1252, s);
}

int integerOr(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

TStringHashTable *repositoryIds(TFamTree *tree)
{
    return tree ? tree->REPOsitories.IDhashTable.get() : nullptr;
}

// The repository of that name, or a new one registered under id (none for no id).
// The name is trimmed, as a repository record's name is read.
TRepository *repositoryNamed(TFamTree *tree, const QString &name, const QByteArray &id)
{
    const QString trimmed = name.trimmed();
    if (tree)
        if (TRepository *found = tree->REPOsitories.Find(trimmed)) return found;
    auto *repo = new TRepository(tree);
    if (!id.isEmpty()) repo->XREFprepare(id);
    repo->name = trimmed;
    return repo;
}

// The PAF formatting notes: one shared note per value.
void attachFormatNote(TFamTree *tree, TSource *source, const QString &idPrefix,
                      const QString &linePrefix, const QString &value)
{
    const QByteArray id = (idPrefix + value).toUtf8();
    TNote *note = nullptr;
    if (tree && tree->Notes.IDhashTable)
        note = static_cast<TNote *>(tree->Notes.IDhashTable->GetPointer(id));
    if (!note) {
        note = new TNote(id, tree);
        note->Text.append(linePrefix + value);
    }
    source->AddNote(note);
}

// The date of the platform's short date format; 0 when the text is no such date.
double shortFormatDate(const QString &text)
{
    const QLocale locale = zolt::userLocale();
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QDate d = locale.toDate(text.trimmed(), format);
    // Short formats often show two-digit years; files write all four.
    if (!d.isValid() && !format.contains(QLatin1String("yyyy")))
        d = locale.toDate(text.trimmed(),
                          QString(format).replace(QLatin1String("yy"), QLatin1String("yyyy")));
    return d.isValid() ? zolt::dateToSerial(d) : 0;
}

// One line of a source record by its path; false for a path the reader does not know.
struct TSourceReader {
    TSourceReader(TGedReadContext &c, TSource *s) : context(c), source(s) {}

    TGedReadContext &context;
    TSource *source;
    TSourceCallNumber *callNumber = nullptr;
    QList<TSourceEvent *> recordedEvents; // of the last DATA.EVEN line
    QString typeTitle;
    QString location;

    bool line(const QByteArray &path, const QString &value);

private:
    bool textLine(const QByteArray &path, const QString &value);
    bool repositoryLine(const QByteArray &path, const QString &value);
    bool dataLine(const QByteArray &path, const QString &value);
    bool recordLine(const QByteArray &path, const QString &value);
    bool factLine(const QByteArray &path, const QString &value);
};

bool TSourceReader::line(const QByteArray &path, const QString &value)
{
    return textLine(path, value) || repositoryLine(path, value) || dataLine(path, value) ||
           recordLine(path, value) || factLine(path, value);
}

// Abbreviation, title, author, text and publication, with their continuations.
bool TSourceReader::textLine(const QByteArray &path, const QString &value)
{
    TSource *s = source;
    if (path == "ABBR") {
        // One abbreviation: a further, other one is unknown data.
        if (!s->Abbr.isEmpty() && s->Abbr != value) return false;
        s->Abbr = value;
    } else if (path == "ABBR.CONT") {
        s->Abbr += u' ' + value;
    } else if (path == "ABBR.CONC") {
        s->Abbr += value;
    } else if (isOneOf(path, {"TITL", "TITL.CONT"})) {
        s->title.append(value);
    } else if (path == "TITL.CONC") {
        appendToLast(s->title, value);
    } else if (isOneOf(path, {"AUTH", "AUTH.CONT"})) {
        s->Author.append(value);
    } else if (path == "AUTH.CONC") {
        appendToLast(s->Author, value);
    } else if (isOneOf(path, {"TEXT", "TEXT.CONT"})) {
        s->Text.append(value);
    } else if (path == "TEXT.CONC") {
        appendToLast(s->Text, value);
    } else if (isOneOf(path, {"PUBL", "PUBL.CONT"})) {
        s->PublicationFacts.append(value);
    } else if (path == "PUBL.CONC") {
        appendToLast(s->PublicationFacts, value);
    } else {
        return false;
    }
    return true;
}

// The repository and its call numbers.
bool TSourceReader::repositoryLine(const QByteArray &path, const QString &value)
{
    TSource *s = source;
    if (path == "REPO") {
        const QString name = value.trimmed();
        if (s->Repository || s->xrec->HASHrepository ||
            (name.startsWith(u'@') && !IsGEDCOMPointer(name))) {
            // The model holds one repository per source: a further link, or a text
            // that only begins as a link, goes back as it came, with its call numbers
            // and notes.
            ReadGEDCOMStructureInto(context, s->KeptLinesToFill());
        } else if (name.startsWith(u'@')) {
            KeepGEDCOMLinkUntilResolved(context, s, repositoryIds(context.tree), true);
            s->xrec->HASHrepository =
                RegisterImportReference(repositoryIds(context.tree), XrefKey(name));
            // Media and other programs' lines below the link have no place in the
            // model: they are kept below the link.
            context.linkLevel = LastGEDCOMLineLevel(context);
            context.linkCode = tagREPO;
            context.linkValue = name;
        } else if (!name.isEmpty())
            s->Repository = repositoryNamed(context.tree, name, QByteArray());
        else
            s->Repository = new TRepository(context.tree);
    } else if (path == "REPO.NOTE") {
        if (TRepository *repo = s->Repository) {
            if (!repo->xrec) repo->XREFprepare(QByteArray());
            repo->xrec->import_FTWflag = true;
            ReadGEDCOMNote(context, repo);
        } else if (s->xrec->HASHrepository && context.linkCode == tagREPO) {
            // Shown as the source's note, written back below the link.
            ReadGEDCOMNoteBelow(context, s, s->KeptLinesToFill(), QStringLiteral("REPO"),
                                context.linkValue);
        } else {
            ReadGEDCOMNote(context, s);
        }
    } else if (isOneOf(path, {"REPO.CALN", "CALN"})) {
        if (!s->CallNumbers) s->CallNumbers = new TSourceCallNumbers;
        callNumber = new TSourceCallNumber;
        callNumber->number = value;
        s->CallNumbers->append(callNumber);
    } else if (path == "REPO.CALN.MEDI") {
        if (callNumber) {
            // Trimmed, as the word not known is kept: else "book " would be kept as
            // "book", which the next read knows.
            callNumber->mediatype = SourceMediaTypeFromText(UpperCaseLatin1(value.trimmed()));
            if (callNumber->mediatype == smtUnknown) callNumber->mediaword = value.trimmed();
        }
    } else {
        return false;
    }
    return true;
}

// The data the source records: events with their dates and places, agency.
bool TSourceReader::dataLine(const QByteArray &path, const QString &value)
{
    TSource *s = source;
    if (path == "DATA") {
        // its lines carry the data
    } else if (isOneOf(path, {"DATA.AGNC", "AGNC"})) {
        // One agency, date and place each: a further, other one is unknown data.
        if (!s->DataAgency.isEmpty() && s->DataAgency != value) return false;
        s->DataAgency = value;
    } else if (path == "DATA.EVEN") {
        // The standard allows a list of recorded events ("BIRT, DEAT"); each gets
        // the date and place that follow.
        recordedEvents.clear();
        const QStringList kinds = value.split(u',');
        for (const QString &kind : kinds) {
            const QString k = kind.trimmed();
            if (k.isEmpty() && kinds.size() > 1) continue;
            auto *e = new TSourceEvent;
            e->eventcode = EventCodeFromTagOrAlias(k.toUtf8());
            s->DataEvents.append(e);
            recordedEvents.append(e);
        }
    } else if (path == "DATA.EVEN.DATE") {
        TDate date;
        date.ReadGEDstr(windows1252(value));
        const QByteArray text = date.GetGEDstrAsRead();
        for (const TSourceEvent *e : std::as_const(recordedEvents))
            if (const QByteArray held = e->dateperiod.GetGEDstrAsRead(); !held.isEmpty() && held != text)
                return false;
        for (TSourceEvent *e : std::as_const(recordedEvents))
            e->dateperiod = date;
    } else if (path == "DATA.EVEN.PLAC") {
        for (const TSourceEvent *e : std::as_const(recordedEvents))
            if (!e->place.name.isEmpty() && e->place.name != value.trimmed()) return false;
        for (TSourceEvent *e : std::as_const(recordedEvents))
            e->place.name = value.trimmed();
    } else {
        return false;
    }
    return true;
}

// Record id, notes, media, dates of change and the formatting notes.
bool TSourceReader::recordLine(const QByteArray &path, const QString &value)
{
    TSource *s = source;
    // The model holds one record number: a further, other one is unknown data.
    if (path == "RIN" && (s->AutomatedRecordID().isEmpty() || s->AutomatedRecordID() == value.trimmed())) {
        s->SetAutomatedRecordID(value.trimmed());
    } else if (path == "_UID") {
        ReadGEDCOMUID(context, s, value);
    } else if (path == "NOTE") {
        ReadGEDCOMNote(context, s);
    } else if (path == "OBJE") {
        TFamTree *tree = context.tree;
        AddImportReference(s->xrec->HASHmultimedias,
                           tree ? tree->Multimedias.IDhashTable.get() : nullptr,
                           ReadGEDCOMObject(context, s));
    } else if (path == "CHAN") {
        s->SetModification(ReadGEDCOMChange(context, s, s->Modification()));
    } else if (path == "CREA" || path == "_CREAT") {
        s->SetCreation(ReadGEDCOMCreation(context, s->KeptLinesToFill(), s->Creation()));
    } else if (path == "_UPD") {
        return TakeGEDCOMUpdateTime(context, *s, value);
    } else if (path == "_ITALIC") {
        attachFormatNote(context.tree, s, QStringLiteral("PAF_ITALIC_"), QStringLiteral("Italic: "),
                         value);
    } else if (path == "_PAREN") {
        attachFormatNote(context.tree, s, QStringLiteral("PAF_PAREN_"),
                         QStringLiteral("Parentheses: "), value);
    } else {
        return false;
    }
    return true;
}

// Further facts of other programs, which go to the publication facts, title, author or text.
bool TSourceReader::factLine(const QByteArray &path, const QString &value)
{
    TSource *s = source;
    if (path == "QUAY") {
        s->PublicationFacts.append(QualityNoteText(value));
    } else if (path == "REFN") {
        // Reference numbers stay reference numbers, as they are written.
        s->AddUserReferenceNumber(value.trimmed(), QString());
    } else if (path == "REFN.TYPE") {
        s->SetLastUserReferenceNumberType(value.trimmed());
    } else if (path == "MEDI") {
        s->PublicationFacts.append(value);
    } else if (path == "TYPE") {
        s->PublicationFacts.append(value);
        typeTitle = value;
    } else if (path == "OWNR") {
        if (!s->Repository && s->xrec->HASHrepository)
            s->Repository = repositoryNamed(context.tree, value, "EASYTREEREPOSITORY");
        else
            s->Text.append(QStringLiteral("Owner :") + value);
    } else if (path == "EDTN") {
        s->PublicationFacts.append(QStringLiteral("Edition: ") + value);
    } else if (path == "URL") {
        s->PublicationFacts.append(QStringLiteral("URL: ") + value);
    } else if (path == "_LEVEL") {
        s->PublicationFacts.append(QStringLiteral("Level ") + value);
    } else if (path == "VOL") {
        s->PublicationFacts.append(QStringLiteral("Volume: ") + value);
    } else if (path == "EDTR") {
        s->PublicationFacts.append(QStringLiteral("Editor: ") + value);
    } else if (path == "REGI") {
        s->PublicationFacts.append(QStringLiteral("Register: ") + value);
    } else if (isOneOf(path, {"EDTR.CONT", "REGI.CONT"})) {
        s->PublicationFacts.append(value);
    } else if (isOneOf(path, {"EDTR.CONC", "REGI.CONC"})) {
        appendToLast(s->PublicationFacts, value);
    } else if (path == "PERI") {
        s->title.append(QStringLiteral("Periodikum: ") + value);
    } else if (path == "PERI.CONT") {
        s->title.append(value);
    } else if (path == "PERI.CONC") {
        appendToLast(s->title, value);
    } else if (isOneOf(path, {"INFT", "_MAI", "CPLR", "SUBM", "INTE", "INTV"})) {
        static const struct {
            const char *path;
            const char *label;
        } authorLines[] = {{"INFT", "Informant: "},   {"_MAI", "Email: "},
                           {"CPLR", "Compiler: "},    {"SUBM", "Submitter: "},
                           {"INTE", "Interviewee: "}, {"INTV", "Interviewer: "}};
        for (const auto &a : authorLines)
            if (path == a.path) s->Author.append(QLatin1String(a.label) + value);
    } else if (isOneOf(path, {"DETA", "-DET"})) {
        s->Text.append(QStringLiteral("Detail: ") + value);
    } else if (isOneOf(path, {"DATE", "PAGE", "FILE", "FILN", "PLAC", "_JAG"})) {
        static const struct {
            const char *path;
            const char *label;
        } titleLines[] = {{"DATE", "Date: "},       {"PAGE", "Page: "},     {"FILE", "Filename: "},
                          {"FILN", "Filenumber: "}, {"PLAC", "Locality: "}, {"_JAG", "Jahrgang: "}};
        for (const auto &t : titleLines)
            if (path == t.path) s->title.append(QLatin1String(t.label) + value);
    } else if (path == "LOCA") {
        location = value.trimmed();
    } else if (isOneOf(path, {"KTIT", "_KTIT"})) {
        if (!value.contains(u'@')) s->Abbr = value;
    } else if (path == "_TYPE" && value == u"Database GenDaWin") {
        s->PublicationFacts.append(value);
    } else if (path == "TITL.NOTE" && value.trimmed().isEmpty()) {
        // an empty note of the title
    } else {
        return false;
    }
    return true;
}

} // namespace

TSource *ReadGEDCOMSource(TGedReadContext &context)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int level = std::min(first.level, kNoLevel);
    auto *source = new TSource(context.tree);
    source->XREFprepare(XrefKey(first.value));
    TSourceReader reader(context, source);
    TLinePaths paths(level);

    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= level) break;
        const QByteArray path = paths.enter(line);
        // Values the writer continues in CONC lines, and facts of one line that other
        // programs continue so, are read whole.
        const QString value =
            isOneOf(path, {"DATA.EVEN.DATE", "DATA.EVEN.PLAC", "DATA.AGNC", "AGNC", "REPO.CALN", "CALN",
                           "REPO.CALN.MEDI", "MEDI", "TYPE", "OWNR", "EDTN", "URL", "_LEVEL", "VOL",
                           "QUAY", "REFN", "REFN.TYPE", "INFT", "_MAI", "CPLR", "SUBM", "INTE",
                           "INTV", "DETA", "-DET", "DATE", "PAGE", "FILE", "FILN", "PLAC", "_JAG",
                           "LOCA", "KTIT", "_KTIT"})
                ? ReadGEDCOMConcValue(context)
                : line.value.toString();
        if (!reader.line(path, value))
            WriteImportLog(2, QStringLiteral("SOUR Tag unknown:"), GEDCOMTagText(context, path),
                           value, context, source, true);
    }

    if (source->title.isEmpty() && !reader.typeTitle.isEmpty())
        source->title.append(reader.typeTitle);
    if (!reader.location.isEmpty()) {
        if (source->Repository || source->xrec->HASHrepository)
            source->Text.append(QStringLiteral("Location of Source :") + reader.location);
        else
            source->Repository = repositoryNamed(context.tree, reader.location, "GENREPOSITORY");
    }
    if (source->Abbr.isEmpty() && !source->title.isEmpty()) source->Abbr = source->title.first();
    PushBackGEDCOMLine(context);
    return source;
}

TRepository *ReadGEDCOMRepository(TGedReadContext &context)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int level = std::min(first.level, kNoLevel);
    auto *repo = new TRepository(context.tree);
    repo->XREFprepare(XrefKey(first.value));
    TLinePaths paths(level);

    auto addressOf = [repo]() {
        if (!repo->address) repo->address = new TAddress;
        return repo->address;
    };

    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= level) break;
        const QByteArray path = paths.enter(line);
        const QString value = isOneOf(path, {"EMAIL", "PHON", "FAX", "WWW"})
                                  ? ReadGEDCOMConcValue(context)
                                  : line.value.toString();
        const QString trimmed = value.trimmed();
        // One name: a further, other one is unknown data.
        if (path == "NAME" && (repo->name.isEmpty() || repo->name == value)) {
            repo->name = value;
        } else if (path == "NAME.CONC") {
            repo->name += value;
        } else if (path == "RIN" && (repo->AutomatedRecordID().isEmpty() || repo->AutomatedRecordID() == trimmed)) {
            // A further, other record number is unknown data.
            repo->SetAutomatedRecordID(trimmed);
        } else if (path == "_UID") {
            ReadGEDCOMUID(context, repo, value);
        } else if (path == "ADDR") {
            MergeGEDCOMAddress(repo->address, ReadGEDCOMAddress(context, repo));
        } else if (isOneOf(path, {"EMAIL", "PHON", "FAX", "WWW"})) {
            if (trimmed.isEmpty()) continue;
            TAddress *a = addressOf();
            if (path == "EMAIL")
                a->eMail.append(trimmed);
            else if (path == "PHON")
                a->phones.append(value);
            else if (path == "FAX")
                a->fax.append(value);
            else
                a->WebURL.append(value);
        } else if (isOneOf(path, {"NOTE", "WWW.NOTE"})) {
            ReadGEDCOMNote(context, repo);
        } else if (path == "REFN") {
            repo->AddUserReferenceNumber(trimmed, QString());
        } else if (path == "REFN.TYPE") {
            repo->SetLastUserReferenceNumberType(value);
        } else if (path == "CHAN") {
            repo->SetModification(ReadGEDCOMChange(context, repo, repo->Modification()));
        } else if (path == "CREA" || path == "_CREAT") {
            repo->SetCreation(ReadGEDCOMCreation(context, repo->KeptLinesToFill(), repo->Creation()));
        } else if (path == "_UPD" && TakeGEDCOMUpdateTime(context, *repo, value)) {
            // taken as the time of change; one that is no time is unknown data
        } else {
            WriteImportLog(2, QStringLiteral("REPO Tag unknown:"), GEDCOMTagText(context, path),
                           value, context, repo, true);
        }
    }
    repo->name = repo->name.trimmed();
    PushBackGEDCOMLine(context);
    return repo;
}

TSubmitter *ReadGEDCOMSubmitter(TGedReadContext &context)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int level = std::min(first.level, kNoLevel);
    // Kept with its delimiters: the header's SUBM value names it that way.
    auto *subm = new TSubmitter(first.value.trimmed().toUtf8(), context.tree);
    // The record as read goes back whole while the submitter is unchanged.
    const TKeptLines asRead = PeekGEDCOMStructure(context);
    QList<TNote *> notesRead;
    TLinePaths paths(level);
    QString addressTail; // see AppendConcPart

    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= level) break;
        const QByteArray path = paths.enter(line);
        // Only the record's own notes are its notes: one below another line (an
        // address, a line of another program) stays a line of the record as read,
        // written back from there, not a note record besides.
        if ((line.tagCode == tagCOMM || line.tagCode == tagNOTE) && line.level == level + 1) {
            notesRead.append(ReadGEDCOMNote(context, subm));
            continue;
        }
        // Values the writer continues in CONC lines are read whole, the address's parts
        // too; the address is a text whose lines go on in CONC lines of their own level.
        const bool whole =
            isOneOf(path, {"NAME", "ADDR.PHON", "PHON", "ADDR.EMAIL", "EMAIL", "FAX", "WWW", "ADDR.ADR1",
                           "ADDR.ADR2", "ADDR.ADR3", "ADDR.CITY", "ADDR.STAE", "ADDR.POST", "ADDR.CTRY"});
        const QString value = whole ? ReadGEDCOMConcValue(context) : line.value.toString();
        const QString trimmed = value.trimmed();
        TAddress *a = subm->address;
        if (path != "ADDR.CONC") addressTail.clear();
        if (path == "NAME") {
            subm->Name = value == u"unknown" ? QString() : value;
        } else if (path == "ADDR.CONC") {
            if (a->postal.isEmpty()) a->postal.append(QString());
            AppendConcPart(a->postal.last(), addressTail, value);
        } else if (isOneOf(path,
                           {"ADDR", "ADDR.CONT", "ADDR.ADR1", "ADDR.ADR2", "ADDR.ADR3", "ADDR.CITY",
                            "ADDR.STAE", "ADDR.POST", "ADDR.CTRY", "RESI", "RESI.CONT"})) {
            const bool part = path.startsWith("ADDR.") && path != "ADDR.CONT";
            // A part that a line of the text holds already (as a save writes both) is
            // no further line of it.
            const bool inText = part && std::any_of(a->postal.cbegin(), a->postal.cend(), [&](const QString &l) {
                return l.compare(trimmed, Qt::CaseInsensitive) == 0;
            });
            if (!trimmed.isEmpty() && !inText) a->postal.append(trimmed);
            if (part && !trimmed.isEmpty())
                a->structure.append(GEDCOMTagText(context, path.mid(5)) + u' ' + trimmed);
            addressTail = TrailingBlanks(value);
        } else if (isOneOf(path, {"ADDR.PHON", "PHON"})) {
            a->phones.append(value);
        } else if (isOneOf(path, {"ADDR.EMAIL", "EMAIL", "EMAL", "_EMAIL"})) {
            a->eMail.append(trimmed);
        } else if (path == "FAX") {
            a->fax.append(value);
        } else if (isOneOf(path, {"URL", "WWW", "WEB", "_URL"})) {
            // Trimmed, as the WWW line of the save reads back.
            a->WebURL.append(trimmed);
        } else if (path == "WWW.CONC") {
            if (!a->WebURL.isEmpty()) a->WebURL.last() += trimmed;
        } else if (path == "LANG") {
            if (!subm->Languages) subm->Languages = new QStringList;
            subm->Languages->append(trimmed);
        } else if (path == "CHAN") {
            // Lines below it are kept below the change date, as for other records.
            subm->SetModification(ReadGEDCOMChange(context, subm, subm->Modification()));
        } else if (path == "_UID") {
            ReadGEDCOMUID(context, subm, value);
        } else if (path == "RFN" || path == "RIN") {
            const TReferenceNumberClass cls = path == "RFN" ? rnRFN : rnRIN;
            if (subm->GetReferenceNumber(cls).isEmpty())
                subm->SetReferenceNumber(cls, trimmed);
            else
                WriteImportLog(1,
                               QStringLiteral("more than one %1 in submitter (SUBM): ")
                                   .arg(QString::fromLatin1(path)),
                               GEDCOMTagText(context, path), value, context, subm, true);
        } else if (path == "@S1@") {
            // a stray reference some programs write
        } else {
            WriteImportLog(1, QStringLiteral("unknown tag in submitter (SUBM): "),
                           GEDCOMTagText(context, path), value, context, subm, true);
        }
    }
    KeepGEDCOMSubmitterAsRead(context, *subm, asRead, notesRead);
    PushBackGEDCOMLine(context);
    return subm;
}

namespace
{

// Reads one task structure; its lines go by their tag as written, then by tag code.
class TTaskReader
{
public:
    explicit TTaskReader(TGedReadContext &c) : context(c), tree(c.tree) {}

    TTask *read(TIndividual *person)
    {
        PushBackGEDCOMLine(context);
        level = std::min(ReadGEDCOMLine(context).level, kNoLevel);
        // In the list from the start, so that an error while reading cannot lose it;
        // built ahead, the reading thread enters it in the list, in file order.
        task = new TTask(context.tree);
        if (tree && !KeepMadeAhead(task)) tree->TASKs.append(task);
        task->XREFprepare(QByteArray());
        x = task->xrec.get();

        for (;;) {
            const TGEDCOMLine &line = ReadGEDCOMLine(context);
            if (line.level <= level) break;
            // A line of one value is read whole: CONC lines below it continue it (a
            // title, a check's line, a line kept as read that a save wrote in pieces),
            // those of the text and its CONT lines the description.
            if (line.level == level + 1 && line.tagCode != tagTEXT && line.tagCode != tagCONT &&
                line.tagCode != tagCONC && line.tagCode != tagNOTE && line.tag != "DESC")
                JoinGEDCOMConcLines(context);
            const QString value = line.value.toString();
            if (!namedLine(line, value)) codedLine(line, value);
        }

        if (person) task->Description.append(TaskPersonLink(person));
        PushBackGEDCOMLine(context);
        return task;
    }

private:
    void logUnknown(const TGEDCOMLine &line, const QString &message = unknownTag())
    {
        WriteImportLog(2, message, line, context, task, true);
    }
    static QString unknownTag() { return QStringLiteral("Task Tag unknown:"); }

    // Percent: a value outside 0..100 is brought into range and logged.
    void setProgress(const TGEDCOMLine &line, int percent)
    {
        task->progress = std::clamp(percent, 0, 100);
        if (task->progress != percent)
            WriteImportLog(2, QStringLiteral("Task progress out of range:"), line, context, task,
                           false);
    }

    // The tags of other programs, compared as written; false for any other tag.
    bool namedLine(const TGEDCOMLine &line, const QString &value)
    {
        const QByteArrayView tag = line.tag;
        const QString trimmed = value.trimmed();
        if (tag == "DUE_DATE") {
            task->date = shortFormatDate(value);
        } else if (tag == "EXPENSES") {
            bool ok = false;
            const double v = zolt::userLocale().toDouble(trimmed, &ok);
            task->expenses = ok ? v : 0;
        } else if (tag == "DESC") {
            task->Description.append(value);
        } else if (tag == "PROGRESS") {
            setProgress(line, integerOr(value, 0));
        } else if (tag == "PRIORITY") {
            const int p = integerOr(value, 1);
            if (p == 0 || p == 1)
                task->priority = 0;
            else if (p == 2)
                task->priority = 1;
            else if (p == 3 || p == 4)
                task->priority = 2;
        } else if (tag == "PRTY") {
            const int p = integerOr(value, 1);
            task->priority = p == 1 ? 2 : p == 8 ? 0 : 1;
        } else if (tag == "PRIO") {
            if (trimmed == u"HIGH")
                task->priority = 2;
            else if (trimmed == u"REGULAR")
                task->priority = 1;
            else if (trimmed == u"LOW")
                task->priority = 0;
            else
                logUnknown(line, QStringLiteral("Task priority unknown:"));
        } else if (tag == "COMPLETE") {
            if (value == u"Yes")
                task->progress = 100;
            else if (value == u"No")
                task->progress = 0;
            else
                logUnknown(line);
        } else if (tag == "REF") {
            AddImportReference(x->HASHreferencedIndividuals,
                               tree ? tree->INDIviduals.IDhashTable.get() : nullptr,
                               XrefKey(value));
        } else if (tag == "_CAT") {
            task->title = value;
        } else if (tag == "LOCA") {
            task->Description.append(GetText(5101) + QStringLiteral(": ") + value);
        } else {
            return false;
        }
        return true;
    }

    // A line of an automatic check, which the model writes only while the check has its
    // record: kept in the meantime as a line the writer leaves out, until the record
    // is known (SettleGEDCOMTaskCheck).
    void keepCheckLine(const TGEDCOMLine &line, const QString &value)
    {
        task->KeptLinesToFill().append(
            MakeKeptLine(context, line.level - level, GEDCOMTagText(context, line.tag), value, true));
    }

    void codedLine(const TGEDCOMLine &line, const QString &value)
    {
        const QString trimmed = value.trimmed();
        switch (line.tagCode) {
        case tag_AUTO:
            task->automatic = true;
            task->autochecknum = integerOr(value, 0);
            keepCheckLine(line, value);
            break;
        case tag_AUTODELETE:
            task->autodelete = true;
            keepCheckLine(line, value);
            break;
        case tag_AUTOTEXT:
            task->autotext = true;
            keepCheckLine(line, value);
            break;
        case tagTEXT:
        case tagCONT:
            task->Description.append(value);
            break;
        case tagCONC:
            appendToLast(task->Description, value);
            break;
        case tagDATE:
            task->date = GEDStrToDate(windows1252(value));
            break;
        case tag_EXP:
            task->expenses = ParseGEDCOMDecimal(value);
            break;
        case tagNOTE:
            ReadGEDCOMNote(context, task);
            break;
        case tag_PERC:
            setProgress(line, integerOr(value, 0));
            break;
        case tag_PRIO: {
            // Priorities other than low, regular and high have no meaning here.
            const int p = integerOr(value, 1);
            if (p >= 0 && p <= 2)
                task->priority = p;
            else
                logUnknown(line, QStringLiteral("Task priority unknown:"));
            break;
        }
        case tagSTAT:
            if (trimmed == u"COMPLETED" || trimmed == u"COMPLETE")
                task->progress = 100;
            else if (trimmed == u"IN_PROGRESS")
                task->progress = 50;
            else if (trimmed == u"NOT_STARTED")
                task->progress = 0;
            else
                logUnknown(line);
            break;
        case tag_REC:
            task->automatic = true;
            x->IDAutocheckRec = XrefKey(value);
            keepCheckLine(line, value);
            break;
        case tagREPO:
            x->HASHrepository = RegisterImportReference(repositoryIds(tree), XrefKey(value));
            break;
        case tagTITL:
            task->title = value;
            break;
        case tag_UID:
            ReadGEDCOMUID(context, task, value);
            break;
        case tagCREA:
        case tag_CREAT:
            if (line.level == level + 1)
                task->SetCreation(ReadGEDCOMCreation(context, task->KeptLinesToFill(), task->Creation()));
            else
                logUnknown(line);
            break;
        default:
            logUnknown(line);
            break;
        }
    }

    TGedReadContext &context;
    TFamTree *const tree;
    TTask *task = nullptr;
    TTaskXREF *x = nullptr;
    int level = 0; // of the task's line
};

bool isCheckTag(QStringView tag)
{
    return tag == u"_AUTO" || tag == u"_AUTODELETE" || tag == u"_AUTOTEXT" || tag == u"_REC";
}

} // namespace

const TKeptLine *SettleGEDCOMTaskCheck(TTask *task)
{
    TKeptLines *lines = task->KeptLines() ? &task->KeptLinesToFill() : nullptr;
    if (!lines) return nullptr;
    const bool written = task->automatic && task->autocheckrec;
    qsizetype first = -1;
    for (qsizetype i = 0; i < lines->size();) {
        TKeptLine &line = (*lines)[i];
        if (!IsKeptAnchor(line) || !isCheckTag(KeptLineTag(line))) {
            ++i;
            continue;
        }
        if (written) {
            lines->removeAt(i);
            continue;
        }
        line.tag.remove(0, 1); // the anchor's mark: the line goes back as read
        if (first < 0) first = i;
        ++i;
    }
    return first < 0 ? nullptr : &lines->at(first);
}

TTask *ReadGEDCOMTask(TGedReadContext &context, TIndividual *person)
{
    return TTaskReader(context).read(person);
}
