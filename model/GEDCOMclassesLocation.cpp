/*
 * Puts places and media objects into their tree's lists, takes them out again when they are freed,
 * and answers info paths about them. While a file is read, XREFprepare makes a place's link block,
 * XRef attaches what the queued ids name, and XREFdone drops the block, so XRef has to run before
 * XREFdone. For info paths, getProperties lists the names, InfoValue gives the text and InfoCount
 * tells how many values there are. A name added to one of the three usually needs its counterpart
 * in the others.
 */
#include "model/GEDCOMclassesLocation.h"

#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesText.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "model/StringTools.h"

#include <QSet>
#include <QtDebug>
#include <cmath>

using namespace Qt::StringLiterals;

namespace
{

// Degrees, minutes and seconds of the absolute value, then the hemisphere's text.
QString coordinateText(float value, int positiveText, int negativeText)
{
    // NotSet is assigned as is and never computed, so an exact float comparison finds it; without
    // this test an unset value would be formatted as 1000 degrees.
    if (value == TLocation::NotSet) return QString();
    return LatLonToDMS(std::fabs(value)) + u' ' + GetText(value > 0 ? positiveText : negativeText);
}

} // namespace

// Defined here because destroying the unique_ptr members needs THashList as a complete type.
// HASHself is a plain pointer and is not freed.
TLocationXREF::~TLocationXREF() = default;

// TLocation

TLocation::TLocation(TFamTree *tree) : TRecordWithMMandNotesAndSources(tree)
{
    if (tree) {
        StopBuildingAhead();
        tree->Locations.append(this);
    }
}

TLocation::~TLocation()
{
    AnnounceRecordEnd(Tree(), this);
    // HASHself lives in xrec, so this has to come before XREFdone frees the block.
    if (xrec) UnregisterImportRecord(xrec->HASHself, static_cast<TRecord *>(this));
    XREFdone();
    if (FTree && !FTree->Detached(this)) FTree->Locations.RemoveItem(this);
}

bool TLocation::Empty()
{
    if (latitude != NotSet || longitude != NotSet || !zipcode.isEmpty()) return false;
    // Alternative names count as content even though the main name does not.
    return morenames.isEmpty() && TRecordWithMMandNotesAndSources::Empty();
}

void TLocation::XREFprepare(const QByteArray &id)
{
    // A second call keeps the existing block and the ids queued in it; only HASHself is set anew.
    if (!xrec) xrec = std::make_unique<TLocationXREF>();
    if (FTree) xrec->HASHself = RegisterImportRecord(FTree->Locations.IDhashTable, id, this);
}

void TLocation::XRef()
{
    // Stands before the test so that places without a link block are covered too.
    RemoveDuplicateUserReferenceNumbers();
    if (!xrec) return;
    // Takes only the place, while notes and media are resolved from the id lists in xrec.
    XRefSourceCits(this);
    AttachResolvedNotes(this, xrec->HASHnotes);
    AttachResolvedMedia(this, xrec->HASHmultimedias);
}

void TLocation::XREFdone()
{
    xrec.reset();
}

TParserObjects *TLocation::getProperties(TOptionalFields optionalfields)
{
    auto *v = new TParserObjects;
    if (optionalfields.contains(ofLocNo))
        v->AddItem(QStringLiteral("LOCATION_NO"), vtNumeric, 8219);
    v->AddItem(QStringLiteral("NAME"), vtString, 5101);
    v->AddItem(QStringLiteral("LONGITUDE"), vtString, 5110);
    v->AddItem(QStringLiteral("LATITUDE"), vtString, 5111);
    v->AddItem(QStringLiteral("POSTALCODE"), vtString, 5124);
    // The citation's own names join once citations answer paths.
    v->AddItem(QStringLiteral("SOURCES"), vtArray, 5150);
    v->AddItem(QStringLiteral("NOTES"), vtArray, 5200, TNote::getProperties());
    v->AddItem(QStringLiteral("PICTURE"), vtNull, 8221, TMultimedia::getProperties(true));
    v->AddItem(QStringLiteral("PICTURES"), vtArray, 8220, TMultimedia::getProperties(true));
    return v;
}

namespace
{

// A citation answers paths once its kind derives from TInfoObject; until then none.
TInfoObject *citationInfo(const TLocation *place, int i)
{
    // The index starts at 0 here, so InfoValue passes n - 1. The result is null for a citation
    // that is no TInfoObject.
    return dynamic_cast<TInfoObject *>(place->SourceCit(i));
}

} // namespace

QString TLocation::InfoValue(const TInfoPath &path, TRepList *parentlist)
{
    const QString &head = path.head;
    if (head == "NAME"_L1) return PlaceDisplayText(name);
    if (head == "LONGITUDE"_L1) return coordinateText(longitude, 5120, 5121);
    if (head == "LATITUDE"_L1) return coordinateText(latitude, 5122, 5123);
    if (head == "POSTALCODE"_L1) return zipcode;
    if (head == "SOURCES"_L1) {
        const int n = path.Number();
        // Path numbers start at 1: with two citations, 1 and 2 pass, while 0 and 3 give an empty
        // text.
        if (n < 1 || n > SourceCitsCount()) return QString();
        // Needs no citation object, so it is answered before citationInfo can yield null.
        if (path.rest == "INDEX"_L1) return path.index;
        return SubInfo(citationInfo(this, n - 1), path.rest, parentlist);
    }
    if (head == "NOTES"_L1)
        return ListInfo(
            path, NotesCount(), [this](int i) { return Note(i); }, parentlist);
    if (head == "PICTURE"_L1) return SubInfo(Picture(0), path.rest, parentlist);
    if (head == "PICTURES"_L1)
        return ListInfo(
            path, PictureCount(), [this](int i) { return Picture(i); }, parentlist);
    return QString();
}

int TLocation::InfoCount(const TInfoPath &path)
{
    const QString &head = path.head;
    if (head == "NAME"_L1) return 1;
    if (head == "LONGITUDE"_L1) return longitude != NotSet ? 1 : 0;
    if (head == "LATITUDE"_L1) return latitude != NotSet ? 1 : 0;
    if (head == "POSTALCODE"_L1) return zipcode.isEmpty() ? 0 : 1;
    if (head == "SOURCES"_L1) {
        // One numbered INDEX is a single value that exists when the number is in range: with three
        // citations, number 3 counts 1 and number 4 counts 0. Paths for all entries or without an
        // index go on to ListCount.
        if (path.rest == "INDEX"_L1 && !path.IsAll() && !path.index.isEmpty()) {
            const int n = path.Number();
            return n >= 1 && n <= SourceCitsCount() ? 1 : 0;
        }
        return ListCount(path, SourceCitsCount(), [this](int i) { return citationInfo(this, i); });
    }
    if (head == "NOTES"_L1) return ListCount(path, NotesCount(), [this](int i) { return Note(i); });
    if (head == "PICTURE"_L1) return SubCount(Picture(0), path.rest);
    if (head == "PICTURES"_L1)
        return ListCount(path, PictureCount(), [this](int i) { return Picture(i); });
    return 0;
}

// TMultimedia

TMultimedia::TMultimedia(const QByteArray &id, TFamTree *tree) : xref_id(id), FTree(tree)
{
    if (!tree) return;
    // While a record is built ahead, the object is only noted in its media list; the tree's list,
    // id table and modified mark stay untouched here.
    if (TRecordBuiltAhead *ahead = RecordBuildingAhead) {
        ahead->media.push_back(this);
        return;
    }
    tree->Multimedias.append(this);
    if (tree->Multimedias.IDhashTable && !id.isEmpty())
        tree->Multimedias.IDhashTable->AddPointer(id, this);
    tree->MarkModified();
}

TMultimedia::~TMultimedia()
{
    AnnounceRecordEnd(Tree(), this);
    if (FTree) {
        // List and id table are handled apart: a detached object skips the list but still clears
        // its id. The comparison with this keeps an entry that now names another object.
        if (!FTree->Detached(this)) FTree->Multimedias.RemoveItem(this);
        // Freed during a read: its id no longer names it.
        if (TStringHashTable *ids = FTree->Multimedias.IDhashTable;
            ids && !xref_id.isEmpty() && ids->GetPointer(xref_id) == this)
            ids->SetNull(xref_id);
    }
    MarkTreeModified(FTree);
}

bool TMultimedia::IsPicture() const
{
    // Built once, on the first call. "jpg" in lower case is not found, which is why the
    // upper-casing in AddFromFile matters.
    static const QSet<QString> pictureFormats = {
        QStringLiteral("BMP"),  QStringLiteral("JPEG"), QStringLiteral("JPG"),
        QStringLiteral("EMF"),  QStringLiteral("WMF"),  QStringLiteral("TIF"),
        QStringLiteral("TIFF"), QStringLiteral("PIC"),  QStringLiteral("PICT"),
        QStringLiteral("GIF"),  QStringLiteral("CUT"),  QStringLiteral("EPS"),
        QStringLiteral("FAX"),  QStringLiteral("PCD"),  QStringLiteral("RGB"),
        QStringLiteral("RGBA"), QStringLiteral("BW"),   QStringLiteral("SGI"),
        QStringLiteral("TGA"),  QStringLiteral("PSP"),  QStringLiteral("PSD"),
        QStringLiteral("PBM"),  QStringLiteral("PPM"),  QStringLiteral("PGM"),
        QStringLiteral("PNG"),  QStringLiteral("PCX")};
    return pictureFormats.contains(format);
}

TParserObjects *TMultimedia::getProperties(bool printable)
{
    auto *v = new TParserObjects;
    // Controls the schema only; GetInfo answers PICTURE either way.
    if (printable) v->AddItem(QStringLiteral("PICTURE"), vtString, 5603);
    v->AddItem(QStringLiteral("TITLE"), vtString, 5310);
    v->AddItem(QStringLiteral("FORMAT"), vtString, 5311);
    v->AddItem(QStringLiteral("FILENAME"), vtString, 5312);
    return v;
}

QString TMultimedia::GetInfo(const QString &Info, TRepList *parentlist)
{
    if (Info == "<NEWLINE>"_L1 || Info.startsWith(u'"'))
        return TInfoObject::GetInfo(Info, parentlist);
    if (Info == "PICTURE"_L1) return u'@' + filename + u'@';
    if (Info == "FILENAME"_L1) return filename;
    if (Info == "FORMAT"_L1) return format;
    if (Info == "TITLE"_L1) return title;
    return QString();
}

int TMultimedia::GetInfoCount(const QString &)
{
    return 1;
}

TMultimedia *AddFromFile(TMultimedias &media, const QString &filename, TFamTree *tree)
{
    // The constructor may already have put the object into the tree's list, so the check below
    // prevents a second entry when media is that list.
    auto *m = new TMultimedia(QByteArrayLiteral("@TEMPORARY@"), tree);
    // Without a tree (or for another list) the object would belong to nobody.
    if (!media.contains(m)) media.append(m);
    m->filename = filename;
    // The later separator wins: "photos\2001/anna.may.jpg" gives the base "anna.may.jpg", format
    // "JPG" and title "anna.may". With no separator both searches give -1 and the whole name is
    // the base.
    const qsizetype slash = std::max(filename.lastIndexOf(u'/'), filename.lastIndexOf(u'\\'));
    const QString base = filename.mid(slash + 1);
    // Searched in the base, so a dot in a folder name does not count: "v1.2/scan" gets an empty
    // format and the title "scan".
    const qsizetype dot = base.lastIndexOf(u'.');
    QString extension = dot < 0 ? QString() : UpperCaseLatin1(base.mid(dot + 1));
    constexpr qsizetype maxFormat = 255;
    // Only the format is cut; filename keeps the full text.
    if (extension.size() > maxFormat) {
        qWarning("Media file extension longer than %d characters cut: %s", int(maxFormat),
                 qUtf8Printable(filename));
        extension.truncate(maxFormat);
    }
    m->format = extension;
    m->title = dot < 0 ? base : base.left(dot);
    return m;
}
