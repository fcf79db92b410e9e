#pragma once

// Places and media objects.

#include "model/GEDCOMclassesInfo.h"
#include "model/GEDCOMclassesRecord.h"
#include "model/GEDCOMclassesSource.h"
#include "model/StringHashTable.h"

#include <QStringList>

class TParserObjects;

// Import links of a place (model/GEDCOMclassesImport.h); exists only while a file is
// read. Owns its lists, not the records they name.
struct TLocationXREF {
    TLocationXREF() = default;
    ~TLocationXREF();
    TLocationXREF(const TLocationXREF &) = delete;
    TLocationXREF &operator=(const TLocationXREF &) = delete;

    QByteArray export_id;
    std::unique_ptr<THashList> HASHnotes;       // note ids in file order
    std::unique_ptr<THashList> HASHmultimedias; // media ids in file order
    // The entry of the place's own id, taken back when it is freed mid-read.
    TStringHashTableEntry *HASHself = nullptr;
};

ZOLT_COUNTED_NAME(TLocation)

class TLocation : public TRecordWithMMandNotesAndSources,
                  public TInfoObject,
                  private zolt::TInstanceCounter<zolt::counted_name::TLocation>
{
public:
    static constexpr float NotSet = -1000.0f;

    // Joins its tree's place list with an empty name.
    explicit TLocation(TFamTree *tree = CurrentTree());
    ~TLocation() override;

    // Coordinates and postal code count, the name does not.
    bool Empty() override;

    // Import links: registers the place under id in the tree's place trie.
    void XREFprepare(const QByteArray &id);
    // Attaches the queued notes, then the queued media, in file order.
    void XRef();
    void XREFdone();

    // Info interface: NAME, LATITUDE, LONGITUDE, POSTALCODE, SOURCES[n], NOTES[n],
    // PICTURE, PICTURES[n]; LOCATION_NO only with ofLocNo (the place's box answers it).
    // The caller owns the schema.
    static TParserObjects *getProperties(TOptionalFields optionalfields = {});

    QString name;
    QStringList morenames;
    QString zipcode;
    float latitude = NotSet;
    float longitude = NotSet;
    std::unique_ptr<TLocationXREF> xrec; // only while a file is read
    bool usageflag = false;
    bool export_tag = false;

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
    int InfoCount(const TInfoPath &path) override;
};

ZOLT_COUNTED_NAME(TMultimedia)

// A media object: one file that records refer to. Not a record.
//
// Its info name PICTURE answers "@" + filename + "@", the marker by which an output
// draws the picture instead of text (files rely on this form). The marker is a picture
// request, nothing more: an output resolves the name against the tree file's folder
// and loads it only through the image decoder, with a limit on the decoded size; what
// does not decode as a picture is left out. An output never copies the bytes of the
// named file into what it writes, so neither a media record nor a "@...@" text in a
// layout can smuggle an arbitrary file into an output.
class TMultimedia : public TInfoObject,
                    private zolt::TInstanceCounter<zolt::counted_name::TMultimedia>
{
public:
    // Joins the tree's media list and, while a file is read, its id trie.
    explicit TMultimedia(const QByteArray &id = {}, TFamTree *tree = CurrentTree());
    ~TMultimedia() override;

    // The tree the object belongs to; nil for one made without a tree.
    TFamTree *Tree() const { return FTree; }

    // The format is one of the 26 picture types (exact, upper case).
    bool IsPicture() const;

    // Info interface: PICTURE (only when printable), TITLE, FORMAT, FILENAME. The caller
    // owns the schema.
    static TParserObjects *getProperties(bool printable = false);
    // Takes the whole path as one name.
    QString GetInfo(const QString &Info, TRepList *parentlist = nullptr) override;
    // Every path of a media object is one value.
    int GetInfoCount(const QString &Info) override;

    QByteArray thumbnail;
    QString format;
    QString filename;
    QString title;
    QByteArray xref_id;
    std::unique_ptr<TReferenceNumbers> ReferenceNumbers;
    TFamTree *const FTree;
    double Creation = 0;
    double Modification = 0;
    TSourceMediaType mediatype = smtUnknown;
    int usage = 0; // number of holder links
    QString exportfilename;
    bool export_tag = false;
    // Lines of a read file below the object that the model does not hold (another
    // program's date or text, a note, a reference number), written back as they came.
    TKeptLines KeptLines;
};

// A media object for a file, in tree: format from the extension (upper case, no dot),
// title from the file name without folder and extension. Folders may be separated by
// "/" or "\". The list argument names the media list the object joins, which is
// normally the tree's.
TMultimedia *AddFromFile(TMultimedias &media, const QString &filename,
                         TFamTree *tree = CurrentTree());
