#pragma once

// Notes, repositories and submitters.

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesInfo.h"
#include "model/GEDCOMclassesRecord.h"
#include "model/StringHashTable.h"

#include <QStringList>

#include <memory>

class TParserObjects;

// The id a write gave a note, held apart: a read makes many notes (those of unknown
// data, many to a person), and none needs room for an id until a write gives it one.
// Once set, the id stays in its place: the writer hands out pointers to it.
class TNoteExportId
{
public:
    TNoteExportId() = default;
    TNoteExportId(const TNoteExportId &other) { *this = other.get(); }
    TNoteExportId &operator=(const TNoteExportId &other) { return *this = other.get(); }
    TNoteExportId &operator=(const QByteArray &id)
    {
        if (FId)
            *FId = id;
        else if (!id.isEmpty())
            FId = std::make_unique<QByteArray>(id);
        return *this;
    }

    const QByteArray &get() const
    {
        static const QByteArray none;
        return FId ? *FId : none;
    }
    operator const QByteArray &() const { return get(); }
    bool isEmpty() const { return !FId || FId->isEmpty(); }
    friend bool operator==(const TNoteExportId &a, QByteArrayView b) { return a.get() == b; }

private:
    std::unique_ptr<QByteArray> FId;
};

struct TNoteData {
    TRestrictionNotice restriction = resNone;
    bool export_tag = false;
    int usage = 0; // number of holder links
    TNoteExportId export_id;
};

ZOLT_COUNTED_NAME(TNote)

// A shared note; its holders count themselves in data.usage.
class TNote : public TRecord,
              public TInfoObject,
              private zolt::TInstanceCounter<zolt::counted_name::TNote>
{
public:
    // Joins its tree's note list and, while a file is read, its id trie.
    explicit TNote(const QByteArray &id = {}, TFamTree *tree = CurrentTree());
    // A note without id made while records link on several threads: in linking's notes
    // instead of the tree's list (TLinking::TakeNotes enters it).
    TNote(TFamTree *tree, TLinking &linking);
    ~TNote() override;

    // First line, with " ..." when there are more lines or it was cut to width.
    QString shorttext(const TTextWidth &textWidth = {}, int width = 0) const;
    // The lines joined by commas, a line with a blank, comma or quote quoted.
    QString CommaText() const;

    // Info interface: TEXT, all lines each ended by CR LF. The caller owns the schema.
    static TParserObjects *getProperties();
    // Every path of a note is one value.
    int GetInfoCount(const QString &Info) override;
    // TEXT replaces the lines by value as one line and marks the note modified; other
    // paths are ignored.
    void SetInfo(const QString &Info, const QString &value);

    // The id the note was made with; empty for none.
    QByteArray XrefId() const { return FXrefId ? *FXrefId : QByteArray(); }

    QStringList Text;
    TNoteData data;

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;

private:
    // A note freed during a read takes its id back from the id trie, so that later
    // references do not reach the freed note. Most notes (those made of unknown data,
    // many to a person) have none and take no room for it.
    std::unique_ptr<const QByteArray> FXrefId;
};

// Import links of a repository (model/GEDCOMclassesImport.h); exists only while a
// file is read. Owns its list, not the notes it names.
struct TRepositoryXREF {
    TRepositoryXREF() = default;
    ~TRepositoryXREF();
    TRepositoryXREF(const TRepositoryXREF &) = delete;
    TRepositoryXREF &operator=(const TRepositoryXREF &) = delete;

    QByteArray export_id;
    bool import_FTWflag = false;
    std::unique_ptr<THashList> HASHnotes; // note ids in file order
    // The entry of the repository's own id, taken back when it is freed mid-read.
    TStringHashTableEntry *HASHself = nullptr;
};

ZOLT_COUNTED_NAME(TRepository)

class TRepository : public TRecordWithNotes,
                    public TInfoObject,
                    private zolt::TInstanceCounter<zolt::counted_name::TRepository>
{
public:
    // Joins its tree's repository list; leaving it is the caller's task.
    explicit TRepository(TFamTree *tree = CurrentTree());
    ~TRepository() override;

    // Import links: registers the repository under id in the tree's repository trie.
    void XREFprepare(const QByteArray &id);
    // Attaches the queued notes in file order.
    void XRef();
    void XREFdone();

    // Info interface: NAME, ADDRESS, NOTES[n]. The caller owns the schema.
    static TParserObjects *getProperties();

    QString name;
    TAddress *address = nullptr;           // owned
    std::unique_ptr<TRepositoryXREF> xrec; // only while a file is read
    void *tempp = nullptr;
    bool export_tag = false;

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
    int InfoCount(const TInfoPath &path) override;
};

ZOLT_COUNTED_NAME(TSubmitter)

class TSubmitter : public TRecordWithMMandNotes,
                   public TInfoObject,
                   private zolt::TInstanceCounter<zolt::counted_name::TSubmitter>
{
public:
    // Joins its tree's submitter list.
    explicit TSubmitter(const QByteArray &id = {}, TFamTree *tree = CurrentTree());
    ~TSubmitter() override;

    // Attaches the queued notes whose records exist, then frees the queue.
    void XRef();

    // Info interface: NAME, ADDRESS, PHONE[n], FAX[n], EMAIL[n], WWW[n]. The caller
    // owns the schema.
    static TParserObjects *getProperties();

    QString Name;
    TAddress *address = nullptr;          // owned, made with the submitter
    QStringList *Languages = nullptr;     // owned
    std::unique_ptr<THashList> HASHnotes; // owned
    QByteArray xref_id;

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
    int InfoCount(const TInfoPath &path) override;

private:
    const QStringList *contactList(const QString &head) const;
};
