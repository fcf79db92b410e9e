#pragma once

// The bookmarks of a family tree and the file they are kept in beside its GEDCOM
// file. The file is shared between users: it is read with size and count limits,
// persons are found only by valid UIDs, and what this version does not understand
// is written back as it was read.

#include "output/GraphOutput.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class TFamTree;

// Files larger than this are not read.
constexpr qint64 MaxBookmarkFileBytes = 16 * 1024 * 1024;

enum TBookmarkCategory : int { bmCharts, bmReports, bmBooks };

// What one load needs: the persons of the tree by UID (the hex form, upper case),
// made once per load.
struct TBookmarkReadContext {
    QHash<QByteArray, TIndividual *> persons;
    static TBookmarkReadContext ForTree(const TFamTree *tree);
    TIndividual *Find(const QByteArray &hexuid) const;
};

// A UID as text: 32 hex digits and the 4 of its checksum, the checksum right.
bool IsValidHexUID(const QByteArray &text);

// The graph type of a bookmark's "type" name, as the table spells it; gtNone when
// unknown.
TGraphType BookmarkGraphType(const QString &name);
// The graph types a book section may have: the lists and the ancestor page.
bool IsBookSectionType(TGraphType t);

// Gives every person without a UID one, so that a bookmark made now finds its
// persons again; marks the tree modified when it did (the GEDCOM file must be
// written again to hold the new UIDs).
void GiveBookmarkUIDs(const TIndividuals *persons);

class TBookmarks
{
public:
    TBookmarks();
    ~TBookmarks();
    TBookmarks(const TBookmarks &) = delete;
    TBookmarks &operator=(const TBookmarks &) = delete;

    int Count() const { return int(items.size()); }
    TBookmark *Items(int i) const { return items[size_t(i)].get(); }
    TBookmark *Add(std::unique_ptr<TBookmark> bookmark);
    // Removes and frees the bookmark; false when it is not in the list.
    bool Delete(TBookmark *bookmark);
    int IndexOf(const TBookmark *bookmark) const;
    // The first bookmark with exactly this caption, or nullptr.
    TBookmark *FindCaption(const QString &caption) const;
    void Clear();

    // Appends the bookmarks of the file. False (and a reason in error) when the file
    // is missing, too large or not a bookmarks document; the list is then as it was.
    bool LoadFromXMLfile(const QString &AFilename, QString *error = nullptr);
    bool LoadFromXML(const QByteArray &data, QString *error = nullptr);
    // Reads the children of the document element; persons through ctx.
    bool LoadFromXMLnode(const pugi::xml_node &node, const TBookmarkReadContext &ctx);
    // The whole file.
    QByteArray SaveToXML() const;
    // Writes a new file beside AFilename and renames it over, so that a failure
    // leaves the old file as it was. False with the system's text in error.
    bool SaveToXMLfile(const QString &AFilename, QString *error = nullptr) const;

    // The top-level part the reading stopped at (an element other than a bookmark
    // and everything after it), kept as read and written back behind the bookmarks.
    QByteArray unread;

private:
    std::vector<std::unique_ptr<TBookmark>> items;
};
