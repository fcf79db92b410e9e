#pragma once

// One name of a person. Texts are kept as UTF-8 and handed out as UTF-16.

#include "model/GEDCOMclassesTree.h"
#include "model/InstanceCounts.h"

#include <QByteArray>
#include <QString>

enum TNameCode : quint8 {
    namCalled,
    namAlias,
    namMarried,
    namWrittenVersion,
    namUnspecified,
    romanPinyin,
    romanRomaji,
    romanWadegiles,
    romanOther,
    phonHangul,
    phonKana,
    phonOther
};

enum TNameCulturalOrder : quint8 { namFirstLast, namLastFirst };

class TName;

// Does not free its names; the holder does.
class TNames : public TTypedList<TName>
{
public:
    using TTypedList::TTypedList;
};

// The rarely used parts of a name.
struct TNameExtension {
    QByteArray FNPFX;
    QByteArray FNSFX;
    QByteArray FSPFX;
    TNotes FNotes;           // referred to
    TSourceCits FSourceCits; // owned
    TNames FRomanized;       // owned
    TNames FPhonetic;        // owned
};

ZOLT_COUNTED_NAME(TName)

class TName : private zolt::TInstanceCounter<zolt::counted_name::TName>
{
public:
    TName() = default;
    ~TName();
    TName(const TName &) = delete;
    TName &operator=(const TName &) = delete;

    QByteArray FFirstName;
    QByteArray FLastName;
    TNameExtension *extension = nullptr;
    TNameCulturalOrder FCulturalOrder = namFirstLast;
    TNameCode FCode = namCalled;

    // Read and write the fields directly; the tree is not marked.
    QString Firstname() const { return QString::fromUtf8(FFirstName); }
    void SetFirstname(const QString &s) { FFirstName = s.toUtf8(); }
    QString Lastname() const { return QString::fromUtf8(FLastName); }
    void SetLastname(const QString &s) { FLastName = s.toUtf8(); }
    TNameCulturalOrder CulturalOrder() const { return FCulturalOrder; }
    void SetCulturalOrder(TNameCulturalOrder o) { FCulturalOrder = o; }
    TNameCode code() const { return FCode; }
    void SetCode(TNameCode c) { FCode = c; }

    // These create the extension on first access.
    TNotes &Notes();
    TSourceCits &SourceCits();
    TNames &Romanized();
    TNames &Phonetic();

    bool HasNotes() const { return NoteCount() > 0; }
    bool HasSources() const { return SourceCitsCount() > 0; }
    int NoteCount() const { return extension ? extension->FNotes.Count() : 0; }
    int SourceCitsCount() const { return extension ? extension->FSourceCits.Count() : 0; }
    bool HasNote(const TNote *n) const;

    // Appends when not yet present, raising the note's usage; marks the tree.
    void AddNote(TNote *n);
    // Removes every occurrence, one usage count each.
    void DropNote(TNote *n);
    // Takes ownership; appends when not yet present; marks the tree.
    void AddSourceCit(TSourceCit *s);
    // Removes and frees s when it is one of this name's citations.
    void DropSourceCit(TSourceCit *s);

private:
    TNameExtension &ext();
};
