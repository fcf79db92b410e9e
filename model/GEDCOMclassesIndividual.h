#pragma once

// The person record.

#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesRecord.h"

#include <QByteArray>

class TIndiRep;
class THashList;

enum TGender : quint8 { female, male, sexunknown };

enum TTempMode : quint8 { tmNone, tmImporting, tmExporting, tmProcessing };

class TAssoTemp;

// Import links of a person (model/GEDCOMclassesImport.h); exists only while a
// file is read.
struct TIndividualTempImport {
    TIndividualTempImport();
    ~TIndividualTempImport();
    TIndividualTempImport(const TIndividualTempImport &) = delete;
    TIndividualTempImport &operator=(const TIndividualTempImport &) = delete;

    TStringHashTableEntry *HASHfirstparents = nullptr;
    THashList *HASHmoreparents = nullptr;
    THashList *HASHmarriages = nullptr;
    THashList *HASHnotes = nullptr;
    THashList *HASHmultimedias = nullptr;
    QList<TAssoTemp *> *Asso = nullptr;
    // The entry of the person's own id, taken back when the person is freed mid-read.
    TStringHashTableEntry *HASHself = nullptr;
};

// Scratch record of the writer and of processing code.
struct TIndividualTempExport {
    QByteArray xref_id;
    qint16 estimatedbirthyearmin = 0;
    qint16 estimatedbirthyearmax = 0;
    qint32 processid = 0;
};

ZOLT_COUNTED_NAME(TIndividual)

class TIndividual : public TRecordWithEvents,
                    private zolt::TInstanceCounter<zolt::counted_name::TIndividual>
{
public:
    // Joins the current tree's person list.
    TIndividual();
    ~TIndividual() override;

    // Names
    int NameCount() const { return FNames.Count(); }
    TName *NameGet(int i) const { return FNames.GetItem(i); }
    int IndexOfName(const TName *name) const { return int(FNames.indexOf(name)); }
    QString GetLastName() const;
    QString GetFirstName() const;
    // "/" becomes a blank, the text is trimmed; the primary name is made when missing.
    void SetLastName(const QString &s);
    void SetFirstName(const QString &s);

    // Sex
    TGender sex_code() const { return Fsex; }
    // "F", "M" or "-".
    QString sex() const;
    // By the first character: "F" female, "M" male, else unknown; touches on change.
    void SetSex(const QString &val);
    void SetSexFast(const QString &val);

    // Parents and partnerships
    TIndividual *father() const;
    TIndividual *mother() const;
    // The family becomes the main parent family.
    void AddParents(TFamily *fam);
    void AddMarriage(TFamily *fam);
    void RemoveMarriage(TFamily *fam);
    int MarriageCount() const { return FMarriages ? FMarriages->Count() : 0; }
    TFamily *GetMarriage(int i) const { return FMarriages ? FMarriages->GetItem(i) : nullptr; }
    void SetDistinctFrom(TIndividual *other);
    const TIndividuals *DistinctFrom() const { return FDistinctFrom; }

    // Scratch modes
    void PrepareForImport(const QByteArray &id);
    void PrepareForExport();
    void PrepareForProcessing();
    void FinishImport();
    void FinishExport();
    void FinishProcessing();
    bool IsImporting() const { return tempmode == tmImporting; }
    bool IsExporting() const { return tempmode == tmExporting; }
    bool IsProcessing() const { return tempmode == tmProcessing || tempmode == tmExporting; }
    TIndividualTempImport *TempImport() const;
    TIndividualTempExport *TempExport() const;
    TIndividualTempExport *TempProcessing() const;

    // After the whole file is read: makes the links of the import record and
    // releases it; the mode stays tmImporting until FinishImport.
    void XRef();
    // After the families resolved theirs: the person's side of parent and own
    // families is made to agree with the families' side.
    void XREFpostfamily();

    // Living unless the estimated birth is over 110 years ago or a death or
    // burial is recorded; living when there is no estimate.
    bool living() const;
    // Years; -9999 and 9999 mean open.
    void EstimateBirthRange(const TIndividual *callfrom, int &min_year, int &max_year) const;
    // 0 when either bound is open.
    int EstimateBirthYear(const TIndividual *callfrom) const;

    QList<TIndiRep *> *Freps = nullptr;
    TNames FNames; // owned; the first is the primary name
    TFamilies *FMarriages = nullptr;
    void *tempptr = nullptr;
    TTempMode tempmode = tmNone;
    TGender Fsex = sexunknown;
    TFamilies ChildOfFamilies; // the first is the main parent family
    TIndividuals *FDistinctFrom = nullptr;

private:
    void releaseTemp();
    TName *primaryNameForWrite();
};
