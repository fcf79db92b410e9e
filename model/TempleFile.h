#pragma once

// The process-wide list of LDS temples (code and name) that the event editor
// offers and the settings dialog edits, kept in "TempleCodesLDS.ini".
//
// The file is looked for in the user's data folder and then beside the program;
// the first one whose temple section holds entries is used, else the built-in
// temples. Changes are written to the user's data folder only: the program's
// folder is read-only once installed, and the user's copy must win over it on
// the next start or the changes would be lost.

#include <QList>
#include <QString>
#include <QStringList>

class TLDSTemple
{
public:
    TLDSTemple() = default;
    TLDSTemple(const QString &code, const QString &templeName) : abbr(code), name(templeName) {}

    QString abbr; // the temple code (GEDCOM TEMP)
    QString name;
};

// Owns its temples: removing one from the list leaves it to the remover.
class TLDSTempleList : public QList<TLDSTemple *>
{
public:
    TLDSTempleList() = default;
    ~TLDSTempleList();
    TLDSTempleList(const TLDSTempleList &) = delete;
    TLDSTempleList &operator=(const TLDSTempleList &) = delete;
};

struct BuildInRecord {
    const char *xname; // UTF-8
    const char *abbr;
};

inline constexpr int BuildInTempleCount = 128;
extern const BuildInRecord BuildInTemples[BuildInTempleCount];

// None before LoadTempleCodes and after FreeTempleCodes.
extern TLDSTempleList *TempleList;

// "TempleCodesLDS.ini" and its section "LDS Temple Codes".
extern const QString TempleCodesFileName;
extern const QString TempleCodesSection;

// Where the file is looked for, in order: the user's data folder, the program folder.
QStringList TempleCodesReadPaths();
// The user's copy, which every change is written to.
QString TempleCodesWritePath();

// Makes TempleList when missing and appends the temples of the file, or the
// built-in temples when no file has any.
void LoadTempleCodes();
// Writes every temple of TempleList into the file's section, or writes the file
// anew (header and section) when it has no temples yet.
[[nodiscard]] bool SaveTempleCodes(QString *error = nullptr);
// Writes newCode=name into the file, deleting oldCode first when it is given and
// differs. The caller changes TempleList itself.
[[nodiscard]] bool SetTempleCode(const QString &oldCode, const QString &newCode,
                                 const QString &name, QString *error = nullptr);
[[nodiscard]] bool DeleteTempleCode(const QString &code, QString *error = nullptr);
// Frees every temple and the list.
void FreeTempleCodes();
