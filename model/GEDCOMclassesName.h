#pragma once

// One name of a person: first names with call-name marks, last name, affixes,
// type and order, romanized and phonetic variants, notes and citations.
// Texts are kept as UTF-8 and handed out as UTF-16.

#include "model/GEDCOMclassesInfo.h"
#include "model/GEDCOMclassesTree.h"
#include "model/InstanceCounts.h"

#include <QByteArray>
#include <QString>
#include <memory>

class THashList;
class TParserObjects;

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

// The UI text id that names a name type.
int NameCodeTextId(TNameCode code);
// The first names with callName marked: its words where they occur as whole words,
// else put in front. An empty call name removes every mark.
QString FirstNamesWithCallName(const QString &first, const QString &callName);

enum TNameCulturalOrder : quint8 { namFirstLast, namLastFirst };

class TName;

// Does not free its names; the holder does.
class TNames : public TTypedList<TName>
{
public:
    using TTypedList::TTypedList;
};

// The rarely used parts of a name. Freeing it frees the citations and variants
// and gives back this name's usage of the notes.
struct TNameExtension {
    TNameExtension() = default;
    ~TNameExtension();
    TNameExtension(const TNameExtension &) = delete;
    TNameExtension &operator=(const TNameExtension &) = delete;

    QByteArray FNPFX;
    QByteArray FNSFX;
    QByteArray FSPFX;
    TNotes FNotes;           // referred to
    TSourceCits FSourceCits; // owned
    TNames FRomanized;       // owned
    TNames FPhonetic;        // owned
    // Note ids met under the name while a file is read; owned, gone after XRef.
    std::unique_ptr<THashList> FIDhashNotes;
};

ZOLT_COUNTED_NAME(TName)

class TName : public TInfoObject, private zolt::TInstanceCounter<zolt::counted_name::TName>
{
public:
    explicit TName(TFamTree *tree = CurrentTree()) : FTree(tree) {}
    ~TName() override;

    // The tree whose modified flag the setters mark; nil for none.
    TFamTree *Tree() const { return FTree; }

    QByteArray FFirstName;
    QByteArray FLastName;
    std::unique_ptr<TNameExtension> extension;
    TFamTree *const FTree;
    TNameCulturalOrder FCulturalOrder = namFirstLast;
    TNameCode FCode = namCalled;
    // Read from a _MARNM line: while it stays a married surname alone, it is written
    // back as one below the name before it.
    bool FMarriedNameLine = false;
    // Read from a NICK line below a name: while it stays a given name alone of a call
    // name, it is written back as one below the name before it.
    bool FNickLine = false;

    // The setters mark the tree modified when the value changes.
    QString Firstname() const { return QString::fromUtf8(FFirstName); }
    void SetFirstname(const QString &s);
    QString Lastname() const { return QString::fromUtf8(FLastName); }
    void SetLastname(const QString &s);
    TNameCulturalOrder CulturalOrder() const { return FCulturalOrder; }
    void SetCulturalOrder(TNameCulturalOrder o);
    TNameCode code() const { return FCode; }
    void SetCode(TNameCode c);
    bool IsRomanized() const { return FCode >= romanPinyin && FCode <= romanOther; }
    bool IsPhonetic() const { return FCode >= phonHangul && FCode <= phonOther; }

    // Empty without an extension; writing an empty text makes none.
    QString NamePrefix() const;
    void SetNamePrefix(const QString &s);
    QString SurnamePrefix() const;
    void SetSurnamePrefix(const QString &s);
    QString NameSuffix() const;
    void SetNameSuffix(const QString &s);

    // These create the extension on first access.
    TNotes &Notes();
    TSourceCits &SourceCits();
    TNames &Romanized();
    TNames &Phonetic();

    // These never create anything.
    bool HasRomanized() const { return extension && !extension->FRomanized.isEmpty(); }
    bool HasPhonetic() const { return extension && !extension->FPhonetic.isEmpty(); }
    bool HasNotes() const { return NoteCount() > 0; }
    bool HasSources() const { return SourceCitsCount() > 0; }
    int NoteCount() const { return extension ? extension->FNotes.Count() : 0; }
    int SourceCitsCount() const { return extension ? extension->FSourceCits.Count() : 0; }
    bool HasNote(const TNote *n) const;
    // A citation of this name or of one of its variants cites s.
    bool HasSource(const TSource *s) const;

    // Appends when not yet present, raising the note's usage; marks the tree.
    void AddNote(TNote *n);
    // Removes every occurrence, one usage count each.
    void DropNote(TNote *n);
    // Takes ownership; appends when not yet present; marks the tree.
    void AddSourceCit(TSourceCit *s);
    // Removes and frees s when it is one of this name's citations.
    void DropSourceCit(TSourceCit *s);
    // Removes and frees every citation of s, here and in the variants.
    void DropSource(const TSource *s);

    // A NOTE pointer read under the name: queued as an entry of the tree's note
    // id trie until XRef.
    void AddNoteByHashId(const QString &aid);
    // After the file is read: adds the notes the queued ids name, frees the queue.
    void XRef();

    // The GEDCOM NAME form: first names, the last name between slashes, a suffix.
    QString GEDname() const;
    // Parses a NAME value. Text after the closing slash becomes the name suffix
    // (an NSFX line read later replaces it), or the first names when there are
    // none before the slashes.
    void SetGEDname(const QString &s);

    // The marked call-name parts of the first names, joined by blanks.
    QString Rufname() const;
    // Marks value as a whole word (or words) of the first names, or puts it
    // marked in front; marks already present stay. Empty clears every mark.
    void SetRufname(const QString &value);

    QString FirstNamePlain() const;
    QString Fullname() const;
    QString FullnamePlain() const;
    // Call names underlined, surname prefix and last name bold, all else escaped.
    QString FullnameHTML() const;
    // The type with the name, as lists of names show it.
    QString Description() const;

    // Info interface. The caller owns the schema.
    static TParserObjects *getProperties();

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
    int InfoCount(const TInfoPath &path) override;

private:
    TNameExtension &ext();
    void setAffix(QByteArray TNameExtension::*field, const QString &s);
    QString fullname(const QString &first) const;
};
