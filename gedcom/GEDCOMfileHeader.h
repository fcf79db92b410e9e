#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

class TSource;
struct TGedReadContext;

// A custom tag known for this read, with the name under which its events show.
struct TSchemaTag {
    explicit TSchemaTag(const QString &label = {}) : taglabel(label) {}
    QString taglabel;
};

// Custom tags in the order they were registered; a tag may repeat, a lookup
// finds the first.
class TSchemaTags
{
public:
    void Add(const QByteArray &tag, const QString &label)
    {
        items.append({tag, TSchemaTag(label)});
    }
    const TSchemaTag *Find(QByteArrayView tag) const;
    int Count() const { return int(items.size()); }
    void Clear() { items.clear(); }

    QList<std::pair<QByteArray, TSchemaTag>> items;
};

// The custom tags of persons and families for this read; the reader driver
// empties them before and after each read.
extern TSchemaTags IndiSchemaTags;
extern TSchemaTags FamSchemaTags;

// The HEAD.SOUR identifier of the GEDCOM export of the online family-tree
// service whose custom tags the reader knows; empty disables that dialect.
extern QString OnlineServiceSourceID;

// Reads the HEAD record whose line is current: the character set of the rest of
// the file, the writing program (CurrentTree()->GEDSource), the file's date,
// submitter and home person, the custom tags of the writing program. Data-source
// lines go to importSource, which is created when it is none.
void ReadGEDCOMHeader(TGedReadContext &context, TSource *&importSource);
// Reads a _SCHEMA structure whose line is current into the custom tags.
void ReadGEDCOMSchema(TGedReadContext &context);
