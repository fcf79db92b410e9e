#include "gedcom/GEDCOMfileNotes.h"

#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileXref.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/StringTools.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>
#include <utility>

TSourceCit *TNoteSourceLink::CitationForHolder()
{
    if (!sourcecit) return nullptr;
    return holders++ == 0 ? sourcecit : sourcecit->Clone();
}

void FreeNoteSourceLinks(TGedReadContext &context)
{
    for (const TNoteSourceLink &link : std::as_const(context.NoteSourceLinks))
        if (link.holders == 0) delete link.sourcecit;
    context.NoteSourceLinks.clear();
}

namespace
{

// Whether r's own type is one of the kinds that own notes. None of them derives
// from another, and all hold notes: for these, comparing the type tells what a
// search of the class tree would, which every note of a file would otherwise pay.
bool ownerKindExactly(const TRecord *r)
{
    const std::type_info &type = typeid(*r);
    return type == typeid(TIndividual) || type == typeid(TFamily) || type == typeid(TEvent) ||
           type == typeid(TSourceCit) || type == typeid(TSource) || type == typeid(TRepository) ||
           type == typeid(TSubmitter) || type == typeid(TTask) || type == typeid(TLocation);
}

// r as a T; exact tells that r is of one of the owners' kinds.
template <class T> T *ownerAs(TRecord *r, bool exact)
{
    if (exact) return typeid(*r) == typeid(T) ? static_cast<T *>(r) : nullptr;
    return dynamic_cast<T *>(r);
}

TRecordWithNotes *notesHolder(TRecord *r)
{
    if (r && ownerKindExactly(r)) return static_cast<TRecordWithNotes *>(r);
    return dynamic_cast<TRecordWithNotes *>(r);
}

// Enters id in the notes' id trie and queues the entry with the owner, in the
// import links its kind keeps. Owners of other kinds get nothing.
void queueNoteLink(TFamTree *tree, const TNoteOwner &owner, const QByteArray &id)
{
    if (!tree || id.isEmpty()) return;
    TStringHashTable *trie = tree->Notes.IDhashTable;
    if (owner.name) {
        owner.name->Notes(); // makes the extension that keeps the queue
        AddImportReference(owner.name->extension->FIDhashNotes, trie, id);
        return;
    }
    TRecord *r = owner.record;
    if (!r) return;
    const bool exact = ownerKindExactly(r);
    std::unique_ptr<THashList> *list = nullptr;
    if (auto *indi = ownerAs<TIndividual>(r, exact)) {
        if (TIndividualTempImport *imp = indi->TempImport()) list = &imp->HASHnotes;
    } else if (auto *fam = ownerAs<TFamily>(r, exact)) {
        if (fam->xrec) list = &fam->xrec->HASHnotes;
    } else if (auto *ev = ownerAs<TEvent>(r, exact)) {
        if (ev->xrec()) {
            ev->XREFprepare(); // an event read lazily gets its links now
            list = &ev->xrec()->HASHnotes;
        }
    } else if (auto *cit = ownerAs<TSourceCit>(r, exact)) {
        if (cit->xrec) list = &cit->xrec->HASHnotes;
    } else if (auto *src = ownerAs<TSource>(r, exact)) {
        if (src->xrec) list = &src->xrec->HASHnotes;
    } else if (auto *repo = ownerAs<TRepository>(r, exact)) {
        if (repo->xrec) list = &repo->xrec->HASHnotes;
    } else if (auto *subm = ownerAs<TSubmitter>(r, exact)) {
        list = &subm->HASHnotes;
    } else if (auto *task = ownerAs<TTask>(r, exact)) {
        if (task->xrec) list = &task->xrec->HASHnotes;
    } else if (auto *place = ownerAs<TLocation>(r, exact)) {
        if (place->xrec) list = &place->xrec->HASHnotes;
    }
    if (list) AddImportReference(*list, trie, id);
}

void attachNote(const TNoteOwner &owner, TNote *note)
{
    if (owner.name)
        owner.name->AddNote(note);
    else if (TRecordWithNotes *rec = notesHolder(owner.record))
        rec->AddNote(note);
}

void detachNote(const TNoteOwner &owner, TNote *note)
{
    if (owner.name)
        owner.name->DropNote(note);
    else if (TRecordWithNotes *rec = notesHolder(owner.record))
        rec->DropNote(note);
}

// The text after the tag word of a record line's tag text ("NOTE first line").
QByteArrayView textAfterTagWord(QByteArrayView tag)
{
    const qsizetype blank = tag.indexOf(' ');
    return blank < 0 ? QByteArrayView() : tag.sliced(blank + 1);
}

bool isBlankLine(const QString &s)
{
    return s.trimmed().isEmpty();
}

// Frees a note that ended up empty. Citations collected for it go first: nothing
// may keep pointing at the freed note.
void discardNote(TGedReadContext &context, const TNoteOwner &owner, TNote *note,
                 const QByteArray &id)
{
    QList<TNoteSourceLink> &links = context.NoteSourceLinks;
    if (TRecordBuiltAhead *ahead = RecordBuildingAhead; context.feed && ahead) {
        // The log line of a citation inside names the citation's line in the file,
        // which only the reading thread knows: it reads such a record itself.
        for (const TNoteSourceLink &link : std::as_const(links))
            if (link.note == note) throw TBuildAheadStop();
        // Freed by the reading thread, which may be searching the tree's lists: until
        // then, gone from what the build made, and from its holder.
        const auto made = std::find(ahead->made.rbegin(), ahead->made.rend(), note);
        if (made == ahead->made.rend()) throw TBuildAheadStop();
        *made = nullptr;
        context.ahead.freedNotes.append(note);
        ForgetKeptTargets(note->KeptLines());
        detachNote(owner, note);
        return;
    }
    for (qsizetype i = links.size() - 1; i >= 0; --i) {
        const TNoteSourceLink &link = links.at(i);
        if (link.note != note) continue;
        WriteImportLog(2,
                       QStringLiteral("Could not resolve SOURce to NOTE from line #") +
                           QString::number(link.lineno),
                       QString(), QString(), context, nullptr, false);
        if (link.sourcecit) ForgetKeptTargets(link.sourcecit->KeptLines());
        delete link.sourcecit;
        links.removeAt(i);
    }
    ForgetKeptTargets(note->KeptLines());
    detachNote(owner, note);
    if (TFamTree *tree = context.tree) {
        // Unknown data waiting for the answer goes after the tree's notes that were
        // there when it was read, as the answer "always" makes its note then; this one
        // goes, so it is not among them. The counts grow in file order.
        const qsizetype at = context.PendingUnknownNotes.isEmpty() ? -1 : tree->Notes.lastIndexOf(note);
        if (at >= 0)
            for (qsizetype i = context.PendingUnknownNotes.size(); i-- > 0;) {
                int &notes = context.PendingUnknownNotes[i].treeNotes;
                if (notes <= at) break;
                --notes;
            }
        if (tree->Notes.IDhashTable && !id.isEmpty())
            UnregisterImportRecord(tree->Notes.IDhashTable->Add(id, 0), note);
    }
    delete note;
}

void readNoteCitation(TGedReadContext &context, const TNoteOwner &owner, TNote *note,
                      bool record, const QString &pointer)
{
    if (record && note) {
        // The note record's citation stays the note's: its lines go back below the
        // record, and the records that use the note do not cite the source themselves.
        ReadGEDCOMStructureInto(context, note->KeptLinesToFill());
        // Without a citation: only a note found empty logs its loss (discardNote).
        context.NoteSourceLinks.append({note, nullptr, context.GEDCOMLineNumber - 1, 0});
        return;
    }
    auto *holder = dynamic_cast<TRecordWithMMandNotesAndSources *>(owner.record);
    if (const auto *below = context.unknownBelow;
        !holder && !note && below && context.line.level == below->level) {
        // Below a note pointer of a name: no record here takes the citation, which goes
        // back as read below the pointer.
        TKeptLines lines;
        ReadGEDCOMStructureInto(context, lines);
        if (!below->anchorTag.isEmpty())
            AppendKeptAnchor(context, *below->into, below->anchorTag, below->anchorValue);
        for (TKeptLine &l : lines) {
            l.level += below->keptLevel - 1;
            below->into->append(std::move(l));
        }
        return;
    }
    if (!holder && note) {
        // Below a note of a holder that takes no citations (a name, a source, a
        // repository, a citation): the note keeps the citation as read, as a note
        // record does, and goes back with it.
        ReadGEDCOMStructureInto(context, note->KeptLinesToFill());
        context.NoteSourceLinks.append({note, nullptr, context.GEDCOMLineNumber - 1, 0});
        return;
    }
    if (!holder && !note && owner.record && IsGEDCOMPointer(pointer.trimmed()) &&
        context.line.level == 2) {
        // Below a note reference of a record that takes no citations (a source, a
        // repository): the citation goes back as read below the reference.
        KeepGEDCOMStructureBelow(context, owner.record->KeptLinesToFill(), QStringLiteral("NOTE"),
                                 pointer.trimmed());
        return;
    }
    TSourceCit *cit = ReadSourceCitation(context);
    if (holder && cit) {
        // Shown with the holder's citations; the writer puts it back below the note.
        MarkGEDCOMCitationOfNote(context, cit, note, pointer);
        holder->AddSourceCit(cit);
        return;
    }
    const int lineno = context.GEDCOMLineNumber - 1;
    if (note) {
        context.NoteSourceLinks.append({note, cit, lineno, 0, record});
        return;
    }
    // Below a note reference with a holder that takes no citations.
    WriteImportLog(
        2, QStringLiteral("Could not resolve SOURce to NOTE from line #") + QString::number(lineno),
        QString(), QString(), context, nullptr, false);
    if (cit) ForgetKeptTargets(cit->KeptLines());
    delete cit;
}

} // namespace

TNote *ReadGEDCOMNote(TGedReadContext &context, TNoteOwner owner)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int level = first.level;
    const quint8 firstCode = first.tagCode;
    TNote *note = nullptr;
    QByteArray recordId;
    QString pointer; // the id of a note linked to

    const bool recordLine =
        level == 0 && (firstCode == tagNOTE || firstCode == tagCOMM || firstCode == tag_COM ||
                       firstCode == tag_COMM || firstCode == tagLABL);
    if (recordLine) {
        owner = {};
        if (first.value.trimmed().startsWith(u'@')) {
            recordId = XrefKey(first.value);
            note = new TNote(recordId, context.tree);
            QByteArrayView text = textAfterTagWord(first.tag);
            // As in any value, a text that begins with "@" is written with it doubled.
            if (text.startsWith("@@")) text = text.sliced(1);
            if (!text.isEmpty()) note->Text.append(DecodeGEDCOMText(context.encoding, text));
        } else {
            // "0 NOTE text": a record without id, whose text is the value.
            note = new TNote({}, context.tree);
            if (!first.value.isEmpty()) note->Text.append(first.value.toString());
        }
    } else if (const QStringView v = first.value.trimmed(); IsGEDCOMPointer(v) && !first.escaped) {
        // A pointer; a text that begins with "@" (written "@@") is a note of its own.
        // A submitter's lines go back as read anyway.
        if (context.keepNoteLinks && context.tree && owner.record &&
            !ownerAs<TSubmitter>(owner.record, ownerKindExactly(owner.record)))
            KeepGEDCOMLinkUntilResolved(
                context, owner.record, context.tree->Notes.IDhashTable.get(), false,
                (firstCode == tagNOTE || firstCode == tagCOMM || firstCode == tag_COM || firstCode == tag_COMM)
                    ? QStringView()
                    : QStringView(u"NOTE"));
        queueNoteLink(context.tree, owner, XrefKey(first.value));
        pointer = v.toString();
    } else {
        note = new TNote({}, context.tree);
        attachNote(owner, note);
        if (!first.value.isEmpty()) note->Text.append(first.value.toString());
    }

    // Lines below a pointer that no note takes are kept below an anchor for it, to go
    // back below the same link; the link before is the current one again afterwards.
    struct TLinkScope {
        TGedReadContext &context;
        int level;
        quint8 code;
        QString value;
        ~TLinkScope()
        {
            context.linkLevel = level;
            context.linkCode = code;
            context.linkValue = std::move(value);
        }
    } linkScope{context, context.linkLevel, context.linkCode, context.linkValue};
    if (!pointer.isEmpty()) {
        context.linkLevel = level;
        context.linkCode = tagNOTE;
        context.linkValue = pointer;
    }

    const QString &internal = context.tree ? context.tree->GEDSource.internal : QString();
    const bool familiendatei = internal == u"Familiendatei-V1.0";
    const bool genMaster = internal == u"GEN-Master-3.0";
    TRecordWithNotes *unknownHolder = notesHolder(owner.record);
    bool refnRead = false;
    // A note record holds no notes: a line of it that nothing here takes goes back below
    // it as read, whatever the answer about unknown data, and keeps the note though it
    // has no text.
    const auto unknownLine = [&](const TGEDCOMLine &line) {
        if (recordLine && note) {
            WriteImportLog(1, QStringLiteral("NOTE-Tag unknown:"), line, context, nullptr, false);
            ReadGEDCOMStructureInto(context, note->KeptLinesToFill());
        } else {
            WriteImportLog(1, QStringLiteral("NOTE-Tag unknown:"), line, context, unknownHolder,
                           true);
        }
    };

    // A link has no text to go on with: a continuation line at the level of a person's
    // link is the person's own, which the person's reader reads as a note wherever
    // it stands (kept as read here, a save would write it after the events).
    const bool personLink = !pointer.isEmpty() && level == 1 &&
                            ownerAs<TIndividual>(owner.record, ownerKindExactly(owner.record));
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        quint8 code = line.tagCode;
        if (line.level <= level + 1 && code != tagREFN) refnRead = false;
        if (familiendatei && (code == tagNOTE || (code == tagMEDI && firstCode == tagMEDI)))
            code = tagCONT;
        if (genMaster && code == tagCONT) code = tagCONC;
        // Several programs write continuation lines at the level of the NOTE line. A
        // level-0 line always begins a new record.
        const bool sameLevelCont = line.level == level && level > 0 &&
                                   (line.tagCode == tagCONT || code == tagCONT) && !personLink;
        if (line.level <= level && !sameLevelCont) break;

        if (line.tag.isEmpty() && line.level == kNoLevel) { // a line without level
            if (note) note->Text.append(line.value.toString());
            continue;
        }
        if (line.tag == "_PRIV" && line.value == u"Y") {
            if (note) note->data.restriction = resConfidential;
            continue;
        }
        switch (code) {
        case tagCHAN: {
            const double t = ReadGEDCOMChange(context, note, note ? note->Modification() : 0);
            if (note) note->SetModification(t);
            break;
        }
        case tagCREA:
        case tag_CREAT:
            if (note && line.level == level + 1)
                note->SetCreation(ReadGEDCOMCreation(context, note->KeptLinesToFill(), note->Creation()));
            else
                unknownLine(line);
            break;
        case tagCONC:
            if (!note) {
                WriteImportLog(1, QStringLiteral("NOTE-Tag unknown:"), line, context,
                               unknownHolder, true);
                break;
            }
            if (note->Text.isEmpty())
                note->Text.append(line.value.toString());
            else
                note->Text.last() += line.value;
            break;
        case tagCONT:
        case tagNOTE:
            if (note) {
                note->Text.append(line.value.toString());
                break;
            }
            // Below a pointer no text continues: the line goes back below it.
            WriteImportLog(1, QStringLiteral("NOTE-Tag unknown:"), line, context, unknownHolder,
                           true);
            break;
        case tagRIN:
            // The model holds one: a further, other one is unknown data of the note.
            if (note && (note->AutomatedRecordID().isEmpty() ||
                         note->AutomatedRecordID() == line.value.trimmed()))
                note->SetAutomatedRecordID(line.value.trimmed().toString());
            else
                unknownLine(line);
            break;
        case tagREFN:
            if (note && line.level == level + 1) {
                note->AddUserReferenceNumber(line.value.trimmed().toString(), QString());
                refnRead = true;
            }
            break;
        case tagTYPE:
            // The type of the reference number above; else unknown.
            if (note && refnRead && line.level == level + 2)
                note->SetLastUserReferenceNumberType(line.value.trimmed().toString());
            else
                unknownLine(line);
            break;
        case tagSOUR:
            readNoteCitation(context, owner, note, recordLine, pointer);
            break;
        case tagTITL:
            if (note) note->Text.prepend(line.value.toString());
            break;
        case tag_UID:
            if (note) ReadGEDCOMUID(context, note, line.value);
            break;
        default:
            unknownLine(line);
            break;
        }
    }

    if (note) {
        const auto trimBlankLines = [note] {
            while (!note->Text.isEmpty() && isBlankLine(note->Text.first()))
                note->Text.removeFirst();
            while (!note->Text.isEmpty() && isBlankLine(note->Text.last()))
                note->Text.removeLast();
        };
        trimBlankLines();
        if (!note->Text.isEmpty() && note->Text.first().startsWith(u'~')) {
            note->data.restriction = resConfidential;
            note->Text.first().remove(0, 1);
            // A mark alone on its line leaves a blank line, which the next read drops.
            trimBlankLines();
        }
        // A note without text that holds lines kept as read (a citation, another
        // program's marks) stays: they would go with it.
        if (note->Text.isEmpty() && !(note->KeptLines() && !note->KeptLines()->isEmpty())) {
            discardNote(context, owner, note, recordId);
            note = nullptr;
        } else {
            // Lines joined from CONC parts keep the slack of their growth; a large
            // file holds tens of thousands of such notes.
            for (QString &text : note->Text)
                if (text.capacity() > text.size()) text.squeeze();
        }
    }
    PushBackGEDCOMLine(context);
    return note;
}

QByteArray NextInlineObjectId(TGedReadContext &context, const char *prefix)
{
    if (!context.feed) return prefix + QByteArray::number(context.InlineObjectNumber++);
    // Trimmed ids never begin with a blank.
    static std::atomic<quint64> serial{0};
    QByteArray key = " ahead" + QByteArray::number(serial.fetch_add(1, std::memory_order_relaxed));
    context.ahead.inlineObjectIds.append({QByteArray(prefix), key});
    return key;
}

QByteArray ReadGEDCOMObject(TGedReadContext &context, TRecord *holder)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int level = first.level;
    TMultimedia *object = nullptr;
    QByteArray id;
    if (level == 0 && first.tagCode == tagOBJE) {
        id = XrefKey(first.value);
        object = new TMultimedia(id, context.tree);
    } else if (first.value.trimmed().startsWith(u'@')) {
        id = XrefKey(first.value);
    } else {
        id = NextInlineObjectId(context, "INLINEOBJECT");
        object = new TMultimedia(id, context.tree);
        // Some programs give the file's name as the link's value ("1 OBJE photos/a.jpg").
        if (const QStringView name = first.value.trimmed(); !name.isEmpty())
            object->filename = name.toString();
    }

    if (!object && holder && !id.isEmpty()) {
        if (context.tree)
            KeepGEDCOMLinkUntilResolved(context, holder, context.tree->Multimedias.IDhashTable.get());
        // Lines below the link are kept below it; a link alone is the pending link.
        TKeptLines below;
        if (!GEDCOMNothingBelow(context)) ReadGEDCOMStructureInto(context, below);
        if (below.size() > 1) {
            TKeptLines &kept = holder->KeptLinesToFill();
            kept.append(MakeKeptLine(context, 1, QStringLiteral("OBJE"), below.first().value, true));
            for (qsizetype i = 1; i < below.size(); ++i)
                kept.append(below.at(i));
        }
    }
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= level) break;
        if (!object) {
            WriteImportLog(2, QStringLiteral("OBJE-Tag without corresponding object:"), line,
                           context, nullptr, true);
            continue;
        }
        // A long file name, format or title goes on in CONC lines.
        if (line.tagCode == tagFILE || line.tagCode == tagFORM || line.tagCode == tagTITL)
            JoinGEDCOMConcLines(context);
        const QString value = line.value.toString();
        switch (line.tagCode) {
        case tagCHAN:
            object->Modification =
                ReadGEDCOMChange(context, nullptr, object->Modification, &object->KeptLines);
            break;
        case tagFILE:
            if (!object->filename.isEmpty()) {
                // The object's further files are kept with it and go back after the first.
                WriteImportLog(2, QStringLiteral("only one FILE per OBJEct supported"), line,
                               context, nullptr, false);
                ReadGEDCOMStructureInto(context, object->KeptLines);
            } else if (!value.isEmpty() && !value.contains(QStringLiteral("\\\\"))) {
                object->filename = value;
            } else if (!value.isEmpty()) {
                // The first character stays, so a network path keeps its leading "\\".
                QString rest = value.mid(1);
                rest.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
                object->filename = value.left(1) + rest;
            }
            break;
        case tagFORM:
            if (!object->format.isEmpty() && object->format != UpperCaseLatin1(value.trimmed())) {
                // One format and title: a further, other one is kept with the object.
                WriteImportLog(2, QStringLiteral("OBJE-Tag unknown:"), line, context, nullptr, false);
                ReadGEDCOMStructureInto(context, object->KeptLines);
                break;
            }
            // Few formats among many objects: one text each.
            object->format = context.sharedTexts.get(UpperCaseLatin1(value.trimmed()));
            break;
        case tagMEDI:
            object->mediatype = SourceMediaTypeFromText(UpperCaseLatin1(value.trimmed()));
            // No line of an object's own gives its medium back: it goes back as read.
            if (line.level == level + 1) ReadGEDCOMStructureInto(context, object->KeptLines);
            break;
        case tagTITL:
            if (!object->title.isEmpty() && object->title != value) {
                WriteImportLog(2, QStringLiteral("OBJE-Tag unknown:"), line, context, nullptr, false);
                ReadGEDCOMStructureInto(context, object->KeptLines);
                break;
            }
            object->title = value;
            break;
        case tagTYPE:
        case tag_TYPE: {
            if (line.level > level + 1 && context.levelTagCodes[line.level - 1] == tagFORM) {
                // The kind of medium below its format ("photo"): kept, to go back there.
                WriteImportLog(2, QStringLiteral("OBJE-Tag unknown:"), line, context, nullptr,
                               false);
                KeepGEDCOMStructureBelow(context, object->KeptLines, QStringLiteral("FORM"),
                                         QString());
                break;
            }
            const QString type = UpperCaseLatin1(value.trimmed());
            const bool photo = type == u"PHOTO" || type == u"PHOTO DOCUMENT";
            if (line.level == level + 1) {
                // Kept with the object, as the model has no kind of medium.
                if (!photo)
                    WriteImportLog(2, QStringLiteral("OBJE-Tag unknown:"), line, context, nullptr, false);
                ReadGEDCOMStructureInto(context, object->KeptLines);
            } else if (!photo) {
                WriteImportLog(2, QStringLiteral("OBJE-Tag unknown:"), line, context, nullptr, true);
            }
            break;
        }
        case tagCREA:
        case tag_CREAT:
            if (line.level == level + 1) {
                object->Creation = ReadGEDCOMCreation(context, object->KeptLines, object->Creation);
                break;
            }
            [[fallthrough]];
        default:
            // Kept with the object, below its line or below its FILE line.
            if (line.level == level + 1) {
                // Another program's record numbers are kept without a word in the log.
                if (line.tagCode != tagRIN && line.tag != "_PHOTO_RIN")
                    WriteImportLog(2, QStringLiteral("OBJE-Tag unknown:"), line, context, nullptr, false);
                ReadGEDCOMStructureInto(context, object->KeptLines);
            } else if (line.level == level + 2 && context.levelTagCodes[level + 1] == tagFILE) {
                WriteImportLog(2, QStringLiteral("OBJE-Tag unknown:"), line, context, nullptr, false);
                KeepGEDCOMStructureBelow(context, object->KeptLines, QStringLiteral("FILE"), QString());
            } else {
                WriteImportLog(2, QStringLiteral("OBJE-Tag unknown:"), line, context, nullptr, true);
            }
            break;
        }
    }

    if (object) {
        if (object->format.isEmpty()) {
            // The extension of the file name, wherever its folders are separated.
            const QString &name = object->filename;
            const qsizetype dot = name.lastIndexOf(u'.');
            const qsizetype folder = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
            // Trimmed, as a FORM line is read: a name ending in a blank gives the same
            // format again when its save is read.
            if (dot > folder) object->format = UpperCaseLatin1(name.mid(dot + 1).trimmed());
        }
        if (object->format == u"JPEG") object->format = QStringLiteral("JPG");
    }
    PushBackGEDCOMLine(context);
    return id;
}

void ReadTitledEntries(TGedReadContext &context, TIndividual *person)
{
    PushBackGEDCOMLine(context);
    const int level = ReadGEDCOMLine(context).level;
    TEvent *event = nullptr;
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= level) break;
        if (line.level != level + 1) continue;
        if (line.tagCode == tagTITL && line.tag == "TITL") {
            // A long title goes on in CONC lines.
            JoinGEDCOMConcLines(context);
            event = new TEvent(context.tree);
            event->code = evEVEN;
            event->eventtype = context.line.value.toString();
            // Without blanks at its end, as the type the save writes reads back.
            ChopTrailingBlanks(event->eventtype);
            event->XREFprepare();
            if (person)
                person->AddEvent(event);
            else
                delete std::exchange(event, nullptr);
        } else if (line.tagCode == tagNOTE && event && !line.value.trimmed().isEmpty()) {
            ReadGEDCOMNote(context, event);
        } else if (line.tagCode != tagNOTE) {
            // Another line (a date) is no part of the entries: kept, not dropped.
            WriteImportLog(2, QStringLiteral("_DIVERSES Tag unknown:"), line, context,
                           event ? static_cast<TRecordWithNotes *>(event) : person, true);
        }
    }
    PushBackGEDCOMLine(context);
}
