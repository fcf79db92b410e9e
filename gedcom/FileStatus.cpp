/*
 * Collects what a status view shows about the open tree and takes back what the user edits there.
 * SubmitterFields and StoreSubmitterFields form a pair: the first hands out the leading entries of
 * each contact list, the second merges the edited ones back without losing those beyond. Storing
 * the submitter or changing the home person marks the tree as modified only when something really
 * differs. ReadLogLines stands apart and reads a text file within limits on lines and memory.
 */
#include "gedcom/FileStatus.h"

#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesTree.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

QString CharacterSetName(int code)
{
    static const char *const names[] = {"unknown 8bit encoding", "ASCII", "ANSEL", "ANSI", "Mac Roman",
                                        "DOS CP850", "UCS-2, MSB first", "UCS-2, LSB first", "UTF-8"};
    // The bound must match the length of the table: 8 gives "UTF-8", while 9 or a negative code
    // gives a null string.
    return code >= 0 && code < 9 ? QLatin1String(names[code]) : QString();
}

TFileStatusFacts FileStatusFacts(const TFamTree *tree, const QString &unnamedTitle)
{
    TFileStatusFacts f;
    if (!tree) {
        f.title = QStringLiteral("< no tree >");
        return f;
    }
    f.hasTree = true;
    f.named = tree->GEDfilename != u"\\unnamed";
    if (f.named) {
        QString name = tree->GEDfilename;
        const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
        f.fileName = name.mid(cut + 1);
        f.folder = cut >= 0 ? name.left(cut) : QString();
        f.size = tree->GEDfilesize;
        f.readOnly = !IsGEDCOMFileLocked();
        // The search ignores case, so "Smith.GED" and "Smith.ged" both give the title "Smith"; a
        // name without this extension gives an empty title.
        const qsizetype ged = f.fileName.toUpper().indexOf(u".GED");
        f.title = ged >= 0 ? f.fileName.left(ged) : QString();
    } else {
        f.fileName = f.folder = QStringLiteral("-");
        f.title = unnamedTitle;
    }
    const double created = tree->FileCreationDate;
    // A value with a time of day shows date and time, one at midnight the date alone, and 0 a
    // dash.
    if (TimeToStr(created) != u"0:00:00")
        f.created = DateToDisplayStr(created) + u' ' + TimeToStr(created);
    else if (created != 0)
        f.created = DateToDisplayStr(created);
    else
        f.created = QStringLiteral("-");
    f.charset = CharacterSetName(int(tree->GEDSource.code));

    const TGedSourceInfo &src = tree->GEDSource;
    f.sourceSystem = src.Software;
    // Avoids a doubled letter: version "5.1" and version "V5.1" are both shown as " V5.1" after
    // the program name.
    if (!src.Version.isEmpty())
        f.sourceSystem += src.Version.startsWith(u'V', Qt::CaseInsensitive) ? u' ' + src.Version
                                                                             : QStringLiteral(" V") + src.Version;
    f.producerName = src.CorpInfo;
    if (const TAddress *a = src.Corpaddr) {
        // The text comes from the file and goes into HTML, so each line is escaped before the
        // markup is added.
        for (const QString &line : a->postal) f.producerHtml += line.toHtmlEscaped() + QStringLiteral("<br>");
        if (!a->WebURL.isEmpty()) {
            const QString web = a->WebURL.first();
            // An address without a scheme is not http or https and stays plain text. For a link,
            // the target is encoded and then escaped, while the visible text stays as the file has
            // it.
            const QUrl url(web.trimmed());
            // Only web addresses become links; anything else is shown as text.
            if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https"))
                f.producerHtml += QStringLiteral("<a href=\"%1\">%2</a><br>")
                                      .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), web.toHtmlEscaped());
            else
                f.producerHtml += web.toHtmlEscaped() + QStringLiteral("<br>");
        }
    }
    f.producerInfo = !f.producerName.isEmpty() || !f.producerHtml.isEmpty();
    f.counts = {int(tree->INDIviduals.size()), int(tree->FAMilies.size()),    int(tree->Notes.size()),
                int(tree->Multimedias.size()), int(tree->SOURces.size()),     int(tree->REPOsitories.size()),
                int(tree->Locations.size()),   int(tree->TASKs.size())};
    f.hasNewTasks = tree->hasnewtasks;
    return f;
}

// The postal lines are handed out whole, the other lists only up to kShownSubmitterEntries; the
// store function relies on the same split. No submitter gives empty fields.
TSubmitterFields SubmitterFields(const TSubmitter *s)
{
    TSubmitterFields f;
    if (!s) return f;
    f.name = s->Name;
    if (const TAddress *a = s->address) {
        f.postal = a->postal;
        f.phones = a->phones.mid(0, kShownSubmitterEntries);
        f.fax = a->fax.mid(0, kShownSubmitterEntries);
        f.eMail = a->eMail.mid(0, kShownSubmitterEntries);
        f.web = a->WebURL.mid(0, kShownSubmitterEntries);
    }
    return f;
}

bool StoreSubmitterFields(TFamTree &tree, const TSubmitterFields &f)
{
    const auto nonEmpty = [](const QStringList &l) {
        QStringList r;
        for (const QString &v : l)
            if (!v.isEmpty()) r.append(v);
        return r;
    };
    if (!tree.FileSubmitter) {
        // The record alone is no change: only what the fields bring to it is.
        const bool wasModified = tree.Touched();
        tree.FileSubmitter = new TSubmitter(QByteArrayLiteral("SUBM1"), &tree);
        // Takes back a mark that creating the record may have set, but only when the tree was
        // unmodified before, so earlier changes are not forgotten.
        if (!wasModified) tree.ClearModified();
    }
    TSubmitter *s = tree.FileSubmitter;
    bool changed = false;
    if (s->Name != f.name) {
        s->Name = f.name;
        changed = true;
    }
    if (!s->address) s->address = new TAddress;
    // The fields show the first entries of each list (SubmitterFields): entries the
    // user left as shown stay as they are, with the ones beyond.
    const auto store = [&](QStringList &target, const QStringList &edited, qsizetype shown) {
        // With three shown, a target of a, b, c, d and edited fields a, empty, c differ from a, b,
        // c and give a, c, d.
        QStringList before = target.mid(0, shown);
        while (before.size() < edited.size()) before.append(QString());
        if (before == edited) return;
        // Padding the old entries with empty strings makes one stored entry equal to that entry
        // followed by two empty fields, so unused fields are no change. Only past that test are
        // empty fields dropped and the hidden entries put back behind.
        target = nonEmpty(edited) + target.mid(shown);
        changed = true;
    };
    // Compared and replaced as a whole, since SubmitterFields shows all postal lines.
    if (s->address->postal != f.postal) {
        s->address->postal = f.postal;
        changed = true;
    }
    store(s->address->phones, f.phones, kShownSubmitterEntries);
    store(s->address->fax, f.fax, kShownSubmitterEntries);
    store(s->address->eMail, f.eMail, kShownSubmitterEntries);
    store(s->address->WebURL, f.web, kShownSubmitterEntries);
    if (changed) tree.MarkModified();
    return changed;
}

bool ChangeHomePerson(TFamTree &tree, TIndividual *indi)
{
    // Choosing the present home person again must not mark the tree as modified.
    if (tree.HomeIndividual == indi) return false;
    tree.SetHomeIndividual(indi);
    tree.MarkModified();
    return true;
}

QStringList ReadLogLines(const QString &fileName, int maxLines, bool *truncated)
{
    QStringList lines;
    // Set first, so a file that cannot be opened reports an empty list that is not truncated.
    if (truncated) *truncated = false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return lines;
    // A line is cut at 64 KiB so one endless line cannot fill the memory. One buffer
    // serves every line: a block of that size per line costs a mapping of its own
    // under some allocators.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    while (!f.atEnd()) {
        // Tested only while data remains: a file of exactly maxLines lines is complete, and one
        // more line makes it truncated.
        if (lines.size() >= maxLines) {
            if (truncated) *truncated = true;
            break;
        }
        // Reads at most 65535 bytes, as one byte of the buffer goes to the terminating zero. The
        // rest of a longer line becomes the next entry and counts towards maxLines.
        qint64 length = f.readLine(buffer.data(), buffer.size());
        if (length < 0) break;
        const char *line = buffer.constData();
        // Removes LF as well as CR LF; a blank line stays in the list as an empty string.
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            --length;
        lines.append(QString::fromUtf8(line, length));
    }
    return lines;
}
