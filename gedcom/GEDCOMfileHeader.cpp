/*
 * Reads the HEAD record of a GEDCOM file into the tree and the read context. A reader object walks
 * the lines below HEAD and remembers the tag at each level, because the meaning of VERS, DATE,
 * CONC or ADDR depends on its parent. The program named by SOUR, extended by its version, decides
 * which custom tags are registered and how later lines are treated, so the results depend on the
 * order of the lines. The schema reader fills the same two tag tables, one for individuals and one
 * for families, from the file's own SCHEMA structure.
 */
#include "gedcom/GEDCOMfileHeader.h"

#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileXref.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "platform/Clock.h"

#include <array>
#include <stdexcept>

QString OnlineServiceSourceID;

// Linear search by exact, case-sensitive tag; the first match wins. The pointer leads into items
// itself, so it must not be kept across a change to that list. Null means the tag was not
// registered.
const TSchemaTag *TSchemaTags::Find(QByteArrayView tag) const
{
    for (const auto &item : items)
        if (item.first == tag) return &item.second;
    return nullptr;
}

namespace
{

// Sizes the parents array, which is indexed by the level itself, 0 to 99.
constexpr int kLevels = 100; // levels have at most two digits

struct TDialectTag {
    const char *tag;
    const char *label;
};

// The custom tags of other programs, registered by the program's HEAD.SOUR name.
struct TDialect {
    // Compared exactly and case-sensitively with the trimmed SOUR value, before any version is
    // added to it.
    const char *source;
    QList<TDialectTag> indi;
    QList<TDialectTag> fam;
};

const QList<TDialect> &dialects()
{
    // Built on the first call and shared by every later one.
    static const QList<TDialect> table = {
        {"FTW",
         {{"_DEG", "Degree"},
          {"_ELEC", "Election"},
          {"_EXCM", "Excommunication"},
          {"_ELEC", "Elected"},
          {"_MDCL", "Medical Information"},
          {"_MILT", "Military Service"},
          {"_MISN", "Mission"},
          {"_NAMS", "Namesake"}},
         {{"_DETS", "Death of Spouse"}, {"_SEPR", "Separation"}}},
        {"FTM",
         {{"_DEG", "Degree"},
          {"_HEIG", "Height"},
          {"_MDCL", "Medical Information"},
          {"_MILT", "Military Service"},
          {"_NAMS", "Namesake"},
          {"_ORIG", "Origin"},
          {"_WEIG", "Weight"}},
         {}},
        {"EasyTree",
         {{"DEGR", "Degree"},
          {"HOBB", "Hobbies"},
          {"HONO", "Honoration"},
          {"CITN", "Citizen"},
          {"CLER", "Clergy"}},
         {{"SEPA", "Separation"}}},
        {"Reunion", {{"CITN", "Citizen"}}, {{"SEPA", "Separation"}}},
        {"MYHERITAGE", {{"_MEDICAL", "Medical Information"}}, {}},
    };
    return table;
}

void registerTags(TGedReadContext &context, const QList<TDialectTag> &indi,
                  const QList<TDialectTag> &fam)
{
    for (const TDialectTag &t : indi)
        context.IndiSchemaTags.Add(t.tag, QString::fromLatin1(t.label));
    for (const TDialectTag &t : fam)
        context.FamSchemaTags.Add(t.tag, QString::fromLatin1(t.label));
}

bool isUTF16(TCharacterSet e)
{
    return e == TCharacterSet::UnicodeHL || e == TCharacterSet::UnicodeLH;
}

// A file read as UTF-16 keeps its decoding whatever its header says: an 8-bit
// decoder would garble every following line.
// detected: the encoding the file's first bytes gave. A byte-order mark settles it:
// only a file without one is read in the set its header names (a marked UTF-8 file
// saying "UNICODE" is no ANSI file).
void setEncoding(TGedReadContext &context, TCharacterSet detected, TCharacterSet e)
{
    // The choice rests on what was detected at the start and not on context.encoding, which an
    // earlier header line may already have changed. With nothing but an 8-bit set detected, the
    // last line that names a set wins.
    if (!isUTF16(detected) && detected != TCharacterSet::UTF8) context.encoding = e;
}

TCharacterSet charsetOfCHAR(const QString &value)
{
    if (value == u"ASCII") return TCharacterSet::ASCII;
    const QString v = value.toUpper();
    if (v == u"MACINTOSH") return TCharacterSet::MACRoman;
    if (v == u"IBMPC" || v == u"IBM PC") return TCharacterSet::DOS;
    if (v == u"ANSEL") return TCharacterSet::ANSEL;
    if (v == u"UTF-8" || v == u"UTF8") return TCharacterSet::UTF8;
    // Whatever is not recognised, "UNICODE" and an empty value included, counts as ANSI. A file
    // detected as UTF-16 is not affected, since setEncoding drops the result.
    return TCharacterSet::ANSI;
}

// "12.05.2009" as a date-time value; 0 when it is no date.
double dayMonthYear(const QString &value)
{
    const QStringList parts = value.trimmed().split(u'.');
    if (parts.size() != 3) return 0;
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].trimmed().toInt(&okD);
    const int m = parts[1].trimmed().toInt(&okM);
    const int y = parts[2].trimmed().toInt(&okY);
    const QDate date(y, m, d);
    // QDate rejects impossible days, so "31.02.2009" gives 0 although all three parts are numbers.
    return okD && okM && okY && date.isValid() ? zolt::dateToSerial(date) : 0;
}

class THeaderReader
{
public:
    THeaderReader(TGedReadContext &c, TSource *&src)
        : context(c), importSource(src), detected(c.encoding), tree(c.tree)
    {
    }

    void read()
    {
        // The current line is pushed back and read again to learn the level of HEAD, which bounds
        // the loop below.
        PushBackGEDCOMLine(context);
        const int headLevel = ReadGEDCOMLine(context).level;
        parents.fill(0);
        for (;;) {
            const TGEDCOMLine &line = ReadGEDCOMLine(context);
            if (line.level <= headLevel) break;
            if (line.tag.isEmpty()) continue;
            const int level = line.level;
            // A line that gets here is deeper than HEAD, so level is at least 1 and the index is
            // valid. Slot 0 stays 0, which gives lines at level 1 the parent 0; so does a skipped
            // level, as when level 3 directly follows level 1.
            const quint8 parent = parents[level - 1];
            // Lines deeper than this one get a fresh parent chain.
            for (int l = level; l < kLevels; ++l)
                parents[l] = 0;
            // Set before handle, so that the next line finds its parent. For "1 SOUR", "2 CORP",
            // "3 ADDR" the slots 1 and 2 hold tagSOUR and tagCORP, and ADDR gets tagCORP as its
            // parent; a following "2 VERS" gets tagSOUR again.
            parents[level] = line.tagCode;
            handle(line, level, parent);
        }
        // The line that ended the loop belongs to the next record and has to be read again by
        // whoever continues.
        PushBackGEDCOMLine(context);
    }

private:
    // Logged, and kept to be written back when it stands directly below HEAD; a
    // line below a line the save makes anew has no place to go back to.
    void log(int severity, const QString &message, const TGEDCOMLine &line)
    {
        WriteImportLog(severity, message, line, context, nullptr, false);
        if (line.level == 1)
            KeepGEDCOMHeaderStructure(context);
        else
            SkipGEDCOMStructure(context);
    }

    // Creates the address on first use, so that a phone or mail line works without an ADDR line
    // before it. The address belongs to the tree's source info; readADDR deletes it when it puts
    // another in its place.
    TAddress *corpAddress()
    {
        if (!info().Corpaddr) info().Corpaddr = new TAddress;
        return info().Corpaddr;
    }

    TGedSourceInfo &info() { return tree->GEDSource; }

    // Creates the source only when a DATA line, or a DATE below one, needs it. importSource refers
    // to the caller's pointer, so the caller receives the new source, and a source passed in is
    // used further instead of being replaced.
    TSource *source()
    {
        if (!importSource) {
            importSource = new TSource(context.tree);
            importSource->XREFprepare(QByteArray());
        }
        return importSource;
    }

    void handle(const TGEDCOMLine &line, int level, quint8 parent)
    {
        // A copy of its own, since several cases below read on from the context.
        const QString value = line.value.toString();
        switch (line.tagCode) {
        case tagSOUR:
            readSOUR(value.trimmed());
            return;
        case tagVER:
        case tagVERS:
            // Three kinds of version arrive here: that of the character set, where only "MacOS
            // Roman" matters, that of the writing program, and that of the GEDCOM standard below
            // GEDC, which is passed over. Any other is skipped with its sublines and without a log
            // entry.
            if (parent == tagCHAR) {
                if (value.trimmed().toUpper() == u"MACOS ROMAN")
                    setEncoding(context, detected, TCharacterSet::MACRoman);
            } else if (parent == tagSOUR) {
                readVERS(value.trimmed());
            } else if (parent != tagGEDC) {
                SkipGEDCOMStructure(context);
            }
            return;
        case tagNAME:
            // readSOUR has already set internal, so it is empty here when the SOUR line had no
            // value; the program's name then stands in for it.
            if (parent == tagSOUR && info().internal.isEmpty()) info().internal = value;
            if (value == u"MacFamilyTree")
                registerTags(context, {{"DEED", "Deed"}, {"MISE", "Military Service"}}, {});
            return;
        case tagCORP:
            info().CorpInfo = value;
            return;
        case tagCONC:
            if (parent == tagCORP)
                info().CorpInfo += value;
            else if (parent == tagCOPR)
                appendPublicationFacts(value);
            else
                log(1, QStringLiteral("HEAD: CONC tag not supported in this context:"), line);
            return;
        case tagCONT:
            if (parent == tagCORP)
                info().CorpInfo += QStringLiteral("\r\n") + value;
            else if (parent == tagCOPR) {
                // CONT starts a new entry while CONC extends the last one: COPR "A", CONC "B",
                // CONT "C" give the entries "AB" and "C".
                if (importSource) importSource->PublicationFacts.append(value);
            } else
                log(1, QStringLiteral("HEAD: CONT tag not supported in this context:"), line);
            return;
        case tagADDR:
            readADDR(parent == tagCORP);
            return;
        case tagPHON:
            if (parent == tagCORP) corpAddress()->phones.append(value);
            return;
        case tagEMAIL:
        case tagEMAL:
        case tag_EML:
            if (parent == tagCORP) corpAddress()->eMail.append(value.trimmed());
            return;
        case tagFAX:
            if (parent == tagCORP) corpAddress()->fax.append(value.trimmed());
            return;
        case tagWWW:
        case tag_WWW:
            if (parent == tagCORP) corpAddress()->WebURL.append(value.trimmed());
            return;
        case tagCNTC:
        case tagCTRY:
            corpAddress()->postal.append(value);
            return;
        case tagCOMM:
            corpAddress()->phones.append(value);
            return;
        case tagPUBR: {
            // The publisher's name ends at the first comma and the rest is postal address: "Press,
            // Main Street 5" gives "Press" and " Main Street 5", with the leading blank kept.
            const qsizetype comma = value.indexOf(u',');
            if (comma >= 0) {
                info().CorpInfo = value.left(comma);
                corpAddress()->postal.append(value.mid(comma + 1));
            } else {
                info().CorpInfo = value;
            }
            return;
        }
        case tagDATA:
            source()->title.append(value);
            return;
        case tagCOPR:
            if (parent == tagDATA && importSource) importSource->PublicationFacts.append(value);
            // The copyright of the file's data goes back as it came.
            if (level == 1) KeepGEDCOMHeaderStructure(context);
            return;
        case tagDATE:
            readDATE(line, level, parent, value);
            return;
        case tagTIME:
            // The time is added to the date already stored, so the DATE line must have been read
            // before. Being directly below a DATE at level 1 is what level 2 with this parent
            // means.
            if (level == 2 && parent == tagDATE)
                tree->FileCreationDate = DateAtTime(tree->FileCreationDate,
                                                    TimeOfDay(tree->FileCreationDate) + StrToTimeValue(value));
            else
                log(1, QStringLiteral("HEAD: TIME tag not supported in this context:"), line);
            return;
        case tagCHAR:
            setEncoding(context, detected, charsetOfCHAR(value.trimmed()));
            // The name compared is the SOUR value joined to its version by a hyphen, so SOUR and
            // its VERS must come before CHAR for this to apply. A file detected as UTF-8 or UTF-16
            // does not get here with ANSEL, because setEncoding left its encoding alone.
            if (info().internal == u"Ahnenforscher-2000" &&
                context.encoding == TCharacterSet::ANSEL)
                context.encoding = TCharacterSet::ANSI;
            return;
        case tagSUBM: {
            if (context.HeaderSubmitter.isEmpty()) context.HeaderSubmitter = value.trimmed();
            const QByteArray id = value.trimmed().toUtf8();
            // The tree keeps the submitter it already has, for instance when a file is read into a
            // filled tree; the new one is then stored as the merge submitter. HeaderSubmitter is
            // separate and holds the first one met in this read.
            if (tree->IDSubmitter.isEmpty())
                tree->IDSubmitter = id;
            else
                tree->IDMergeSubmitter = id;
            return;
        }
        case tag_HOME:
            setHome(value);
            return;
        case tag_NAVM:
            navm = value.trimmed().toInt();
            return;
        case tag_NAVI:
            // _NAVI names the home individual only after a _NAVM line with the value 2. Text that
            // is no number reads as 0 and so does not qualify.
            if (navm == 2)
                setHome(value);
            else
                log(1, QStringLiteral("unknown tag in HEAD :"), line);
            return;
        case tagNOTE:
            ReadGEDCOMNote(context);
            return;
        case tagSCHEMA:
            ReadGEDCOMSchema(context);
            return;
        case tagLANG:
        case tagSUBN:
            // Nothing here holds them; a save writes them back as they came.
            if (level == 1) KeepGEDCOMHeaderStructure(context);
            return;
        case tagDEST:
        case tagFILE:
        case tagFORM:
        case tagGEDC:
        // Only the line itself is passed over; its sublines still come through handle one by one,
        // which is why VERS checks for GEDC as parent.
        case tagLineage_Linked:
            return;
        default:
            break;
        }
        if (line.tag == "_EXTENDED_LOCATIONS" || line.tag == "_RTLSAVE" || line.tag == "_RINS" ||
            line.tag == "_DESCRIPTION_AWARE" || (line.tagCode == tagTYPE && value == u"FULL"))
            return;
        if (line.tag == "Char" && value == u"ANSI") {
            setEncoding(context, detected, TCharacterSet::ANSI);
            return;
        }
        // User-defined tags begin with an underscore and are expected to be unknown, so they are
        // logged with severity 0 and others with 1.
        log(line.tag.startsWith('_') ? 0 : 1, QStringLiteral("unknown tag in HEAD :"), line);
    }

    void readSOUR(const QString &value)
    {
        // Both start out equal. readVERS later changes them separately: Software may become a
        // readable name, while internal gains the version and serves for comparisons.
        info().Software = value;
        info().internal = value;
        for (const TDialect &d : dialects())
            if (value == QLatin1StringView(d.source)) registerTags(context, d.indi, d.fam);
        // An empty ID is ruled out first, as it would equal a SOUR line without a value.
        if (!OnlineServiceSourceID.isEmpty() && value == OnlineServiceSourceID)
            registerTags(context, {{"_MILT", "Military Service"}}, {});
        if (value == u"GEN-Master") setEncoding(context, detected, TCharacterSet::ANSI);
    }

    void readVERS(const QString &value)
    {
        TGedSourceInfo &si = info();
        si.Version = value;
        if (si.internal == u"FTM" && value.startsWith(u"Family Tree Maker")) {
            si.Software = QStringLiteral("Family Tree Maker");
            // "Family Tree Maker (16.0.350)": the version inside the parentheses.
            QString version = value.mid(19).trimmed();
            if (version.endsWith(u')')) version.chop(1);
            si.Version = version.trimmed();
        }
        // "AHNENWIN" with version "4.0" becomes "AHNENWIN-4.0", the form readDATE tests for. FTW
        // keeps its bare name whatever its version.
        if (si.internal != u"FTW") si.internal += u'-' + value;
    }

    void readADDR(bool ofCORP)
    {
        // The address read is owned here: each branch below either stores it in the source info or
        // deletes it. One below CORP replaces the address held, while one found elsewhere is
        // stored only if it has content and none is held yet.
        TAddress *address = ReadGEDCOMAddress(context);
        TGedSourceInfo &si = info();
        if (ofCORP) {
            delete si.Corpaddr;
            si.Corpaddr = address;
        } else if (!address->Empty() && !si.Corpaddr) {
            si.Corpaddr = address;
        } else {
            delete address;
        }
    }

    void readDATE(const TGEDCOMLine &line, int level, quint8 parent, const QString &value)
    {
        if (parent == tagDATA) {
            source()->title.append(value);
        } else if (level == 1) {
            tree->FileCreationDate = GEDStrToDate(value.toLatin1());
        } else if (level == 2 && info().internal == u"AHNENWIN-4.0") {
            // This program's date is written with dots and stands one level deeper, so it has its
            // own parser; a value that is no date sets 0.
            tree->FileCreationDate = dayMonthYear(value);
        } else {
            log(1, QStringLiteral("HEAD: DATE tag not supported in this context:"), line);
        }
    }

    void appendPublicationFacts(const QString &value)
    {
        if (!importSource) return;
        if (importSource->PublicationFacts.isEmpty())
            importSource->PublicationFacts.append(value);
        else
            importSource->PublicationFacts.last() += value;
    }

    void setHome(const QString &value)
    {
        // The home individual is held as a registered reference and not as a person, since
        // individual records follow HEAD in the file.
        tree->HASHhomeIndividual =
            RegisterImportReference(tree->INDIviduals.IDhashTable, XrefKey(value));
    }

    TGedReadContext &context;
    TSource *&importSource;
    const TCharacterSet detected;
    TFamTree *const tree;
    std::array<quint8, kLevels> parents{};
    // Value of the last _NAVM line, needed by the _NAVI line after it.
    int navm = 0;
};

} // namespace

void ReadGEDCOMHeader(TGedReadContext &context, TSource *&importSource)
{
    // Checked before the reader is built, since it uses the tree without testing it again.
    if (!context.tree) throw std::runtime_error("No family tree to read the header into");
    THeaderReader(context, importSource).read();
}

void ReadGEDCOMSchema(TGedReadContext &context)
{
    // Same push back and re-read as for HEAD, here to learn the level of SCHEMA.
    PushBackGEDCOMLine(context);
    const int level = ReadGEDCOMLine(context).level;
    TSchemaTags *section = nullptr;
    bool famSection = false;
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= level) break;
        // Levels are absolute, with SCHEMA expected at 1: level 2 selects the table and level 3
        // defines a tag in it. After "2 FAM", a line "3 _XYZ" is added to the family tags.
        if (line.level == 2) {
            if (line.tagCode == tagINDI) {
                section = &context.IndiSchemaTags;
                famSection = false;
            } else if (line.tagCode == tagFAM) {
                section = &context.FamSchemaTags;
                famSection = true;
            } else {
                // Without a section, level 3 lines are ignored until the next INDI or FAM.
                section = nullptr;
                WriteImportLog(0, QStringLiteral("unknown tag in SCHEMA :"), line, context, nullptr,
                               false);
                SkipGEDCOMStructure(context);
            }
        } else if (line.level == 3 && section) {
            const QByteArray tag = line.tag.toByteArray();
            // These two are left out of the family table only; below INDI they are registered like
            // other tags.
            if (famSection && (tag == "_NAME" || tag == "_UID")) continue;
            section->Add(tag, GEDCOMTagText(context, line.tag));
        }
    }
    PushBackGEDCOMLine(context);
}
