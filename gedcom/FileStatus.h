#pragma once

#include <QString>
#include <QStringList>

#include <array>

class TFamTree;
class TIndividual;
class TSubmitter;

// The facts the file status window shows, worked out without widgets.
struct TFileStatusFacts {
    bool hasTree = false;
    bool named = false;
    QString title;      // "< no tree >", the file name up to ".GED" or the unnamed text given
    QString fileName;   // "-" for an unnamed tree
    QString folder;     // "-" likewise
    qint64 size = -1;   // -1 for an unnamed tree
    bool readOnly = false; // the program does not hold the file
    QString created;    // date and time, the date alone, or "-"
    QString charset;
    QString sourceSystem;
    QString producerName;
    QString producerHtml; // postal lines and the web address, escaped, as simple HTML
    bool producerInfo = false;
    // Persons, families, notes, media, sources, repositories, places, tasks.
    std::array<int, 8> counts{};
    bool hasNewTasks = false;
};

TFileStatusFacts FileStatusFacts(const TFamTree *tree, const QString &unnamedTitle);
QString CharacterSetName(int code);

// The submitter page's fields.
struct TSubmitterFields {
    QString name;
    QStringList postal, phones, fax, eMail, web;
};
// The fields of a submitter (empty for none); of each list at most the first three.
// The submitter's fields, of each list of phones, faxes, e-mail and web addresses
// the first kShownSubmitterEntries.
inline constexpr qsizetype kShownSubmitterEntries = 3;
TSubmitterFields SubmitterFields(const TSubmitter *submitter);
// Writes fields into the tree's file submitter, creating "SUBM1" when there is none;
// the tree is marked modified when the name or a list changed, not for the new
// record itself. A list as shown stays as it was, entries beyond the shown ones too;
// otherwise its empty entries are dropped. True when something changed.
bool StoreSubmitterFields(TFamTree &tree, const TSubmitterFields &fields);

// Makes indi the home person; nothing (and false) when it already is. Marks the tree modified.
bool ChangeHomePerson(TFamTree &tree, TIndividual *indi);

// Lines of a text file, at most maxLines; *truncated tells whether there were more.
QStringList ReadLogLines(const QString &fileName, int maxLines, bool *truncated);
