/*
 * Loads temple codes and names into one global list and writes changes back to the user's ini
 * file. Entries travel as code and name pairs: loading takes them from the first file that holds
 * some, or from the built-in table, and turns them into heap objects in TempleList. Writing goes
 * the other way: the pairs are checked, the user's file is opened, its text is changed in memory,
 * and it reaches the disk as the last step. A change to a single temple edits only the file, so
 * the caller has to keep TempleList in step.
 */
#include "model/TempleFile.h"

#include "model/CodePages.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtDebug>
#include <stdexcept>

// The list holds raw owning pointers and no lock guards it here, so loading, changing and freeing
// must not overlap between threads.
TLDSTempleList *TempleList = nullptr;

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be private to this file.
const QString TempleCodesFileName = QStringLiteral("TempleCodesLDS.ini");
const QString TempleCodesSection = QStringLiteral("LDS Temple Codes");

// The name comes first and the code second, the reverse of TTempleEntry and of the TLDSTemple
// constructor. The array size is fixed by BuildInTempleCount: too many rows fail to compile, while
// too few compile and leave null pointers at the end, so change the count together with the rows.
const BuildInRecord BuildInTemples[BuildInTempleCount] = {
    {"Aba, Nigeria", "ABA"},
    {"Accra, Ghana", "ACCRA"},
    {"Adelaide, Australia", "ADELA"},
    {"Cardston, Alberta", "ALBER"},
    {"Albuquerque, New Mexico", "ALBUQ"},
    {"Anchorage, Alaska", "ANCHO"},
    {"Asuncion, Paraguay", "ASUNC"},
    {"Apia, Samoa", "APIA"},
    {"Mesa, Arizona", "ARIZO"},
    {"Atlanta, Georgia", "ATLAN"},
    {"Buenos Aires, Argentinia", "BAIRE"},
    {"Billings, Montana", "BILLI"},
    {"Birmingham, Alabama", "BIRMI"},
    {"Bismarck North Dakota", "BISMA"},
    {"Bogota, Colombia", "BOGOT"},
    {"Boise Idaho", "BOISE"},
    {"Boston, Massachusets", "BOSTO"},
    {"Bountiful, Utah", "BOUNT"},
    {"Brisbane, Australia", "BRISB"},
    {"Baton Rouge, Louisiana", "BROUG"},
    {"Campinas, Brazil", "CAMPI"},
    {"Caracas, Venezuela", "CARAC"},
    {"Chicago Illinois", "CHICA"},
    {"Ciudad Juárez, Mexico", "CIUJU"},
    {"Cochabamba, Bolivia", "COCHA"},
    {"Colonia Juárez Chihuahua, Mexico", "COLJU"},
    {"Columbia, South Carolina", "COLSC"},
    {"Columbus, Ohio", "COLUM"},
    {"Copenhagen, Denmark", "COPEN"},
    {"Columbia River, Washington", "CRIVE"},
    {"Dallas, Texas", "DALLA"},
    {"Denver, Colorado", "DENVE"},
    {"Detroit Michigan", "DETRO"},
    {"Edmonton, Alberta", "EDMON"},
    {"Endowment House", "EHOUS"},
    {"Frankfurt, Germany", "FRANK"},
    {"Freiberg, Germany", "FREIB"},
    {"Fresno, California", "FRESN"},
    {"Fukuoka, Japan", "FUKUO"},
    {"Guadalajara, Mexico", "GUADA"},
    {"Guatemala City, Guatemala", "GUATE"},
    {"Guayaquil, Ecuador", "GUAYA"},
    {"The Hague, Netherlands", "HAGUE"},
    {"Halifax, Nova Scotia", "HALIF"},
    {"Laie, Hawaii", "HAWAI"},
    {"Helsinki, Finland", "HELSI"},
    {"Hermosillo Sonora, Mexico", "HERMO"},
    {"Hong Kong, China", "HKONG"},
    {"Houston, Texas", "HOUST"},
    {"Idaho Falls, Idaho", "IFALL"},
    {"Johannesburg, South Africa", "JOHAN"},
    {"Jordan River, Utah", "JRIVE"},
    {"Kiev, Ukraine", "KIEV"},
    {"Kona, Hawaii", "KONA"},
    {"Los Angeles, California", "LANGE"},
    {"Lima, Peru", "LIMA"},
    {"Logan, Utah", "LOGAN"},
    {"London, England", "LONDO"},
    {"Loisville, Kentucky", "LOUIS"},
    {"Lubbock, Texas", "LUBBO"},
    {"Las Vegas, Nevada", "LVEGA"},
    {"Madrid, Spain", "MADRI"},
    {"Manila, Phillipines", "MANIL"},
    {"Manti, Utah", "MANTI"},
    {"Medford, Oregon", "MEDFO"},
    {"Melbourne, Australia", "MELBO"},
    {"Memphis, Tennessee", "MEMPH"},
    {"Mérida, Mexico", "MERID"},
    {"Mexico City, Mexico", "MEXIC"},
    {"Montevideo, Uruguay", "MNTVD"},
    {"Monterrey Mexico", "MONTE"},
    {"Monticello, Utah", "MONTI"},
    {"Montreal, Quebec", "MONTR"},
    {"Mount Timpanogas, Utah", "MTIMP"},
    {"Nashville, Tennessee", "NASHV"},
    {"Nauvoo, Illinois (original)", "NAUVO"},
    {"Nauvoo, Illinois (new)", "NAUV2"},
    {"Newport Beach, California", "NBEAC"},
    {"Nuku'alofa, Tonga", "NUKUA"},
    {"New York, New York", "NYORK"},
    {"Hamilton, New Zealand", "NZEAL"},
    {"Oakland, California", "OAKLA"},
    {"Oaxaca, Mexico", "OAXAC"},
    {"Ogden, Utah", "OGDEN"},
    {"Oklahoma City, Oklahoma", "OKLAH"},
    {"Orlando, Florida", "ORLAN"},
    {"Porto Alegra, Brazil", "PALEG"},
    {"Palmyra, New York", "PALMY"},
    {"Papeete, Tahiti", "PAPEE"},
    {"Perth, Australia", "PERTH"},
    {"President's Office", "POFFI"},
    {"Portland, Oregon", "PORTL"},
    {"Preston, England", "PREST"},
    {"Provo, Utah", "PROVO"},
    {"Raleigh, North Carolina", "RALEI"},
    {"Recife, Brazil", "RECIF"},
    {"Redlands, California", "REDLA"},
    {"Regina, Saskatchewan", "REGIN"},
    {"Reno, Nevada", "RENO"},
    {"Sacramento, California", "SACRA"},
    {"Santiago, Chile", "SANTI"},
    {"San Antonio, Texas", "SANTO"},
    {"San Diego, California", "SDIEG"},
    {"Santo Domingo, Dominican Republic", "SDOMI"},
    {"Seattle, Washington ", "SEATT"},
    {"Seoul, South Korea", "SEOUL"},
    {"St. George, Utah", "SGEOR"},
    {"San Jose, Costa Rica", "SJOSE"},
    {"Salt Lake, Utah", "SLAKE"},
    {"St. Louis, Missouri", "SLOUI"},
    {"Snowflake, Arizona", "SNOWF"},
    {"São Paulo, Brazil", "SPAUL"},
    {"St. Paul, Minnesota", "SPMIN"},
    {"Spokane, Washington", "SPOKA"},
    {"Stockholm, Sweden", "STOCK"},
    {"Suva, Fiji", "SUVA"},
    {"Bern, Switzerland", "SWISS"},
    {"Sydney, Australia", "SYDNE"},
    {"Taipei, Taiwan", "TAIPE"},
    {"Tampico, Mexico", "TAMPI"},
    {"Tuxtla Gutierrez, Mexico", "TGUTI"},
    {"Tokyo, Japan", "TOKYO"},
    {"Toronto, Canada", "TORON"},
    {"Veracruz, Mexico", "VERAC"},
    {"Vernal, Utah", "VERNA"},
    {"Villahermosa Tabasco, Mexico", "VILLA"},
    {"Washington, D.C.", "WASHI"},
    {"Winter Quarters, Nebraska", "WINTE"},
};

TLDSTempleList::~TLDSTempleList()
{
    // Deletes the temples but leaves their pointers in the list, which the base class then drops
    // without using them. A temple that stood in the list twice would be deleted twice.
    qDeleteAll(*this);
}

namespace
{

using TTempleEntry = QPair<QString, QString>; // code, name
using TTempleEntries = QList<TTempleEntry>;

// Older files were written in the Windows code page; ours are UTF-8.
QString decodeValue(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8(bytes);
    // The error flag is set while the bytes are converted, so it can be tested only after s is
    // built. Example: "São" in Windows-1252 has the byte E3 followed by "o" (6F), which is no
    // UTF-8 continuation byte, so the name is decoded again with the code page.
    if (!utf8.hasError()) return s;
    return DecodeCodePage(TCodePage::Windows1252, bytes);
}

TTempleEntries builtInEntries()
{
    TTempleEntries out;
    out.reserve(BuildInTempleCount);
    // Swaps each row into code, name order. The names need fromUtf8 because some hold accented
    // letters, such as "Mérida, Mexico".
    for (const BuildInRecord &r : BuildInTemples)
        out.append({QString::fromLatin1(r.abbr), QString::fromUtf8(r.xname)});
    return out;
}

TTempleEntries sectionEntries(const zolt::IniFile &ini)
{
    TTempleEntries out;
    for (const auto &[code, value] : ini.sectionValues(TempleCodesSection))
        out.append({code, decodeValue(value)});
    return out;
}

// What LoadTempleCodes would read: the first file whose section holds temples,
// else the built-in temples.
TTempleEntries storedEntries()
{
    for (const QString &path : TempleCodesReadPaths()) {
        if (!QFileInfo::exists(path)) continue;
        zolt::IniFile ini;
        QString error;
        // A file that fails to load is only logged, and the search goes on to the next path, so
        // loading always ends with some list of temples.
        if (!ini.load(path, &error)) {
            qWarning("LDS temple file skipped: %s", qPrintable(error));
            continue;
        }
        TTempleEntries entries = sectionEntries(ini);
        if (!entries.isEmpty()) return entries;
    }
    return builtInEntries();
}

TTempleEntries listEntries()
{
    TTempleEntries out;
    // Without a list the result is empty, the same as for an empty list; a caller that must tell
    // the two apart tests TempleList itself, as seedWhenEmpty does.
    if (!TempleList) return out;
    out.reserve(TempleList->size());
    for (const TLDSTemple *t : std::as_const(*TempleList))
        if (t) out.append({t->abbr, t->name});
    return out;
}

// Always returns false, so a caller can log, report and leave in one return statement. The message
// is logged even when the caller passes no error string.
bool fail(QString *error, const QString &message)
{
    qWarning("LDS temple list not written: %s", qPrintable(message));
    if (error) *error = message;
    return false;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// A code that would not read back as the same key is refused rather than
// written changed: blanks at its ends, "=", a line break, or a first character
// that makes the line a comment or a section.
bool checkEntry(const QString &code, const QString &name, QString *error)
{
    const bool badCode = code.isEmpty() || code.trimmed() != code || code.contains(u'=') ||
                         hasLineBreak(code) || code.startsWith(u';') || code.startsWith(u'#') ||
                         code.startsWith(u'[');
    if (badCode) return fail(error, QStringLiteral("invalid temple code \"%1\"").arg(code));
    // A line break would end the entry's line early, and the rest of the name would be read as a
    // line of its own. Blanks or quotes at the ends of a name are no reason to refuse it, since
    // valueText takes care of them.
    if (hasLineBreak(name))
        return fail(error, QStringLiteral("the name of temple %1 holds a line break").arg(code));
    return true;
}

bool checkEntries(const TTempleEntries &entries, QString *error)
{
    for (const TTempleEntry &e : entries)
        if (!checkEntry(e.first, e.second, error)) return false;
    return true;
}

// Quoted when the reader would otherwise trim or unquote the name.
QByteArray valueText(const QString &name)
{
    const QByteArray v = name.toUtf8();
    if (v.isEmpty()) return v;
    // This looks at single bytes, and the uchar cast keeps those above 7F from turning negative
    // where char is signed. The built-in "Seattle, Washington " ends in a blank and is therefore
    // written in quotes. A name ending in "à" has A0 as its last byte, which counts as a no-break
    // space, so it is quoted too.
    const bool blanks = QChar::isSpace(uchar(v.front())) || QChar::isSpace(uchar(v.back()));
    // The size test keeps a name that is one lone quote mark from matching itself as both opening
    // and closing quote. A name that is itself "A" in quotes gets a second pair, so that taking
    // off one pair gives the name back.
    const bool quoted =
        v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    return blanks || quoted ? '"' + v + '"' : v;
}

QByteArray lineEnd(const QByteArray &text)
{
    // One CRLF anywhere decides for CRLF; text without any, including empty text, gets LF.
    return text.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// The file with its section replaced by entries. A file whose section holds
// temples keeps everything else; any other file is written anew with a header.
QByteArray fileWithSection(zolt::IniFile &ini, bool exists, const TTempleEntries &entries)
{
    QByteArray text;
    QByteArray nl = "\n";
    // This branch changes ini as well as returning text: the old section is taken out first, and
    // the callers then put the returned text back with setBytes.
    if (exists && !ini.sectionValues(TempleCodesSection).isEmpty()) {
        ini.removeSection(TempleCodesSection);
        text = ini.bytes();
        nl = lineEnd(text);
        // Without a closing line end, the section header below would be glued to the last line of
        // the kept text.
        if (!text.isEmpty() && !text.endsWith('\n')) text += nl;
    } else {
        text = "; LDS temple codes and names, one temple a line: CODE=Name" + nl +
               "; Written by Zolt!; the settings dialog edits this list." + nl;
    }
    // The section goes to the end of the text, wherever it stood before, so the entries appended
    // below cannot run into another section.
    text += '[' + TempleCodesSection.toUtf8() + ']' + nl;
    // Written line by line: a code that repeats keeps every line, as the list does.
    for (const TTempleEntry &e : entries)
        text += e.first.toUtf8() + '=' + valueText(e.second) + nl;
    return text;
}

// The user's copy; a file that exists but cannot be read is not overwritten.
bool openUserFile(zolt::IniFile &ini, bool &exists, QString *error)
{
    const QString path = TempleCodesWritePath();
    exists = QFileInfo::exists(path);
    QString reason;
    // A missing file is no error: the function succeeds with exists false and ini still empty, and
    // the callers pass exists on so that a new file is built.
    if (exists && !ini.load(path, &reason)) return fail(error, reason);
    return true;
}

bool writeUserFile(const zolt::IniFile &ini, QString *error)
{
    const QString path = TempleCodesWritePath();
    const QString folder = QFileInfo(path).absolutePath();
    // On a first save the data folder may not exist yet; mkpath makes the missing parents too and
    // also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("Cannot create the folder %1").arg(folder));
    QString reason;
    if (!ini.save(path, &reason)) return fail(error, reason);
    return true;
}

// A single change made to a file without temples would leave only that one
// temple on the next start; the file first gets the whole list.
bool seedWhenEmpty(zolt::IniFile &ini, bool exists, QString *error)
{
    if (exists && !ini.sectionValues(TempleCodesSection).isEmpty()) return true;
    // The list in memory comes first because it is what the user sees; without one, the seed is
    // what LoadTempleCodes would have read. The seed is set in ini only, and the caller's own
    // change and writeUserFile must follow.
    const TTempleEntries seed = TempleList ? listEntries() : storedEntries();
    if (!checkEntries(seed, error)) return false;
    ini.setBytes(fileWithSection(ini, exists, seed));
    return true;
}

} // namespace

QStringList TempleCodesReadPaths()
{
    // The order matters, since storedEntries stops at the first file with temples.
    return {TempleCodesWritePath(),
            QDir(QCoreApplication::applicationDirPath()).filePath(TempleCodesFileName)};
}

QString TempleCodesWritePath()
{
    // Qt derives this folder from the organization and application names, so they must be set
    // before the first call, and changing them makes the program look elsewhere.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(TempleCodesFileName);
}

void LoadTempleCodes()
{
    if (!TempleList) TempleList = new TLDSTempleList;
    const TTempleEntries entries = storedEntries();
    // reserve takes the total capacity, hence the sum: 128 temples present and 128 read make 256.
    // Entries are appended without a search for duplicates, so a second load without
    // FreeTempleCodes in between doubles the list.
    TempleList->reserve(TempleList->size() + entries.size());
    for (const TTempleEntry &e : entries)
        TempleList->append(new TLDSTemple(e.first, e.second));
}

bool SaveTempleCodes(QString *error)
{
    const TTempleEntries entries = listEntries();
    // The check comes before the file is opened, so one bad entry stops the save and leaves the
    // file as it was.
    if (!checkEntries(entries, error)) return false;
    zolt::IniFile ini;
    bool exists = false;
    if (!openUserFile(ini, exists, error)) return false;
    // The whole section is rebuilt from the list, so temples removed from TempleList disappear
    // from the file as well.
    ini.setBytes(fileWithSection(ini, exists, entries));
    return writeUserFile(ini, error);
}

bool SetTempleCode(const QString &oldCode, const QString &newCode, const QString &name,
                   QString *error)
{
    if (!checkEntry(newCode, name, error)) return false;
    zolt::IniFile ini;
    bool exists = false;
    if (!openUserFile(ini, exists, error)) return false;
    if (!seedWhenEmpty(ini, exists, error)) return false;
    try {
        // Renaming SWISS to BERN must remove the old key, or both codes would stay in the file. An
        // empty oldCode means a new temple, and an unchanged code skips the removal so that only
        // its name is set.
        if (!oldCode.isEmpty() && oldCode != newCode) ini.removeKey(TempleCodesSection, oldCode);
        ini.setValue(TempleCodesSection, newCode, name);
    } catch (const std::runtime_error &e) {
        // An exception becomes an ordinary failure here, before writeUserFile, so a half-made
        // change stays in memory and the file is not touched.
        return fail(error, QString::fromUtf8(e.what()));
    }
    return writeUserFile(ini, error);
}

bool DeleteTempleCode(const QString &code, QString *error)
{
    zolt::IniFile ini;
    bool exists = false;
    if (!openUserFile(ini, exists, error)) return false;
    // Seeding comes before the removal: deleting one of the 128 built-in temples when no file
    // exists yet writes the other 127. Once the last temple is deleted the section counts as
    // empty, and the next load falls back to the program folder's file or the built-in temples.
    if (!seedWhenEmpty(ini, exists, error)) return false;
    ini.removeKey(TempleCodesSection, code);
    return writeUserFile(ini, error);
}

void FreeTempleCodes()
{
    delete TempleList;
    // The null lets LoadTempleCodes start a new list and makes a second call harmless. Temple
    // pointers kept elsewhere are invalid from here on.
    TempleList = nullptr;
}
