#include "model/GEDCOMclassesLocation.h"

#include "model/StringHashTable.h"

#include <QSet>

// TLocation

TLocation::TLocation()
{
    if (TFamTree *tree = CurrentTree()) tree->Locations.append(this);
}

TLocation::~TLocation()
{
    if (TFamTree *tree = CurrentTree()) tree->Locations.RemoveItem(this);
}

bool TLocation::Empty()
{
    if (latitude != NotSet || longitude != NotSet || !zipcode.isEmpty()) return false;
    return morenames.isEmpty() && TRecordWithMMandNotesAndSources::Empty();
}

// TMultimedia

TMultimedia::TMultimedia(const QByteArray &id) : xref_id(id)
{
    TFamTree *tree = CurrentTree();
    if (!tree) return;
    tree->Multimedias.append(this);
    if (tree->Multimedias.IDhashTable) tree->Multimedias.IDhashTable->AddPointer(id, this);
    MarkTreeModified();
}

TMultimedia::~TMultimedia()
{
    if (TFamTree *tree = CurrentTree()) tree->Multimedias.RemoveItem(this);
    if (ReferenceNumbers) {
        qDeleteAll(*ReferenceNumbers);
        delete ReferenceNumbers;
    }
    MarkTreeModified();
}

bool TMultimedia::IsPicture() const
{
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
