#pragma once

// Sources and the citations that link records to them.

#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesRecord.h"

#include <QStringList>

// UI text 9300 + ordinal names each kind.
enum TSourceMediaType : quint8 {
    smtUnknown,
    smtAudio,
    smtBook,
    smtCard,
    smtElectronic,
    smtFiche,
    smtFilm,
    smtMagazine,
    smtManuscript,
    smtMap,
    smtNewspaper,
    smtPhoto,
    smtTombstone,
    smtVideo
};

class TSourceCallNumber
{
public:
    QString number;
    TSourceMediaType mediatype = smtUnknown;
};

// A kind of event the source records.
class TSourceEvent
{
public:
    TEventCode eventcode = evNONE;
    TDate dateperiod;
    TPlace place;
};

ZOLT_COUNTED_NAME(TSource)

class TSource : public TRecordWithMMandNotes,
                private zolt::TInstanceCounter<zolt::counted_name::TSource>
{
public:
    // Joins the current tree's source list.
    TSource();
    ~TSource() override;

    // Abbreviation, else first title line, else the first call number, else "no title".
    QString Name() const;

    TSourceEvents DataEvents; // owned
    QString DataAgency;
    QStringList Author;
    QStringList title;
    QString Abbr;
    QStringList PublicationFacts;
    QStringList Text;
    TRepository *Repository = nullptr;
    TSourceCallNumbers *CallNumbers = nullptr; // owned
    bool export_tag = false;
};

enum TSourceCitRole : quint8 { scrOther, scrCHIL, scrHUSB, scrWIFE, scrMOTH, scrFATH, scrSPOU };

ZOLT_COUNTED_NAME(TSourceCit)

// Belongs to the record, name or note that holds it.
class TSourceCit : public TRecordWithMMandNotes,
                   private zolt::TInstanceCounter<zolt::counted_name::TSourceCit>
{
public:
    TSourceCit() = default;
    ~TSourceCit() override = default;

    TSource *source() const { return FSource; }
    void SetSource(TSource *ASource)
    {
        if (FSource != ASource) FSource = ASource;
    }
    // Source name and page, else the first quoted line; cut to width when
    // textWidth is given, with " ..." where something was left out.
    QString shorttext(const TTextWidth &textWidth = {}, int width = 0) const;

    TSource *FSource = nullptr;
    QString page;
    QStringList Text;
    int Quality = 0;
    TEventCode eventcode = evNONE;
    TDate recordingdate;
    TSourceCitRole role = scrOther;
    QString rolestring;
};

// Drops the last characters of text until text + ellipsis fits width.
QString CutToWidth(QString text, QString ellipsis, const TTextWidth &textWidth, int width);
