#pragma once

// Places and media objects.

#include "model/GEDCOMclassesRecord.h"
#include "model/GEDCOMclassesSource.h"

#include <QStringList>

ZOLT_COUNTED_NAME(TLocation)

class TLocation : public TRecordWithMMandNotesAndSources,
                  private zolt::TInstanceCounter<zolt::counted_name::TLocation>
{
public:
    static constexpr float NotSet = -1000.0f;

    // Joins the current tree's place list with an empty name.
    TLocation();
    ~TLocation() override;

    // Coordinates and postal code count, the name does not.
    bool Empty() override;

    QString name;
    QStringList morenames;
    QString zipcode;
    float latitude = NotSet;
    float longitude = NotSet;
    bool usageflag = false;
    bool export_tag = false;
};

ZOLT_COUNTED_NAME(TMultimedia)

// A media object: one file that records refer to. Not a record.
class TMultimedia : private zolt::TInstanceCounter<zolt::counted_name::TMultimedia>
{
public:
    // Joins the current tree's media list and, while a file is read, its id trie.
    explicit TMultimedia(const QByteArray &id = {});
    ~TMultimedia();
    TMultimedia(const TMultimedia &) = delete;
    TMultimedia &operator=(const TMultimedia &) = delete;

    // The format is one of the 26 picture types (exact, upper case).
    bool IsPicture() const;

    QByteArray thumbnail;
    QString format;
    QString filename;
    QString title;
    QByteArray xref_id;
    TReferenceNumbers *ReferenceNumbers = nullptr; // owned
    double Creation = 0;
    double Modification = 0;
    TSourceMediaType mediatype = smtUnknown;
    int usage = 0; // number of holder links
    QString exportfilename;
    bool export_tag = false;
};
