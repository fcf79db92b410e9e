#pragma once

// Notes, repositories and submitters.

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesRecord.h"

#include <QStringList>

class THashList;

struct TNoteData {
    TRestrictionNotice restriction = resNone;
    bool export_tag = false;
    int usage = 0; // number of holder links
    QByteArray export_id;
};

ZOLT_COUNTED_NAME(TNote)

// A shared note; its holders count themselves in data.usage.
class TNote : public TRecord, private zolt::TInstanceCounter<zolt::counted_name::TNote>
{
public:
    // Joins the current tree's note list and, while a file is read, its id trie.
    explicit TNote(const QByteArray &id = {});
    ~TNote() override;

    // First line, with " ..." when there are more lines or it was cut to width.
    QString shorttext(const TTextWidth &textWidth = {}, int width = 0) const;
    // The lines joined by commas, a line with a blank, comma or quote quoted.
    QString CommaText() const;

    QStringList Text;
    TNoteData data;
};

ZOLT_COUNTED_NAME(TRepository)

class TRepository : public TRecordWithNotes,
                    private zolt::TInstanceCounter<zolt::counted_name::TRepository>
{
public:
    // Joins the current tree's repository list; leaving it is the caller's task.
    TRepository();
    ~TRepository() override;

    QString name;
    TAddress *address = nullptr; // owned
    void *tempp = nullptr;
    bool export_tag = false;
};

ZOLT_COUNTED_NAME(TSubmitter)

class TSubmitter : public TRecordWithMMandNotes,
                   private zolt::TInstanceCounter<zolt::counted_name::TSubmitter>
{
public:
    // Joins the current tree's submitter list.
    explicit TSubmitter(const QByteArray &id = {});
    ~TSubmitter() override;

    QString Name;
    TAddress *address = nullptr;      // owned, made with the submitter
    QStringList *Languages = nullptr; // owned
    THashList *HASHnotes = nullptr;   // owned
    QByteArray xref_id;
};
