/*
 * Appends a bookmark tree to a finished PDF: the old bytes stay in front, and new objects, a
 * cross-reference section and a trailer follow them. TReader notes where objects lie and flattens
 * the page tree into a list whose index is the page number from 0; readXref has to run first,
 * since the lookups depend on the offsets it stores. AddPdfOutline then numbers the new objects
 * from the old /Size upward, records each one's offset as it writes, and builds the new section
 * from those records. A failed check gives an empty array instead of a partial file.
 */
#include "PdfOutline.h"

#include <QMap>
#include <QRegularExpression>

namespace
{
QByteArray textString(const QString &s)
{
    // UTF-16BE with its byte-order mark, as hex: umlauts and brackets need no escapes.
    QByteArray hex("<FEFF");
    // Each UTF-16 unit becomes four digits: "A" is 41 in hex and is padded to 0041. A character
    // beyond U+FFFF is two QChars and comes out as its surrogate pair.
    for (const QChar ch : s) hex += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

struct TReader
{
    // Held by reference, so the caller's array must outlive the reader.
    const QByteArray &pdf;
    // Object number to byte offset, for entries marked in use; object() returns an empty array for
    // a number that is not here.
    QMap<int, qsizetype> offsets;
    QString error;

    bool readXref(qsizetype at)
    {
        if (!pdf.mid(at, 4).startsWith("xref")) return false;
        qsizetype pos = pdf.indexOf('\n', at) + 1;
        static const QRegularExpression section(QStringLiteral("^(\\d+) (\\d+)\\s*$"));
        // A missing line end makes indexOf give -1, so pos becomes 0 and the loop stops.
        while (pos > 0 && pos < pdf.size()) {
            const qsizetype end = pdf.indexOf('\n', pos);
            const QString line = QString::fromLatin1(pdf.mid(pos, end - pos));
            const auto m = section.match(line);
            // The line "trailer" is not a pair of numbers, which is how the table's end is found.
            if (!m.hasMatch()) break;
            const int first = m.captured(1).toInt(), count = m.captured(2).toInt();
            pos = end + 1;
            // Entries have a fixed width of 20 bytes with their line end: ten digits of offset, a
            // space, five of generation, a space, then the letter at index 17. Eighteen bytes are
            // therefore enough to read one.
            for (int i = 0; i < count; ++i, pos += 20) {
                const QByteArray entry = pdf.mid(pos, 20);
                if (entry.size() < 18) return false;
                if (entry[17] == 'n') offsets.insert(first + i, entry.left(10).toLongLong());
            }
        }
        return true;
    }

    // Gives the text from the object's header up to, but without, the first "endobj" after it.
    QByteArray object(int number) const
    {
        const qsizetype at = offsets.value(number, -1);
        if (at < 0) return {};
        const qsizetype end = pdf.indexOf("endobj", at);
        return end < 0 ? QByteArray() : pdf.mid(at, end - at);
    }

    // Page objects in reading order, through nested page trees.
    bool pages(int node, QList<int> *out, int depth = 0) const
    {
        const QByteArray obj = object(node);
        // The depth limit ends the walk when /Kids leads back to a node above it; the false passes
        // up through every level.
        if (obj.isEmpty() || depth > 32) return false;
        // Only the part before stream data is searched, so bytes in a stream cannot pass for
        // dictionary keys.
        const qsizetype streamAt = obj.indexOf("stream");
        const QByteArray dict = streamAt >= 0 ? obj.left(streamAt) : obj;
        if (!dict.contains("/Type /Pages") && !dict.contains("/Type/Pages")) {
            out->append(node);
            return true;
        }
        static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
        const auto m = kids.match(QString::fromLatin1(dict));
        if (!m.hasMatch()) return false;
        // "5 0 R 8 0 R" yields 5, then 8; the recursion keeps that order.
        static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+\\d+\\s+R"));
        for (auto it = ref.globalMatch(m.captured(1)); it.hasNext();)
            if (!pages(it.next().captured(1).toInt(), out, depth + 1)) return false;
        return true;
    }
};
} // namespace

QByteArray AddPdfOutline(const QByteArray &pdf, const QList<TOutlineEntry> &entries, QString *error)
{
    auto failed = [&](const char *why) {
        if (error) *error = QString::fromLatin1(why);
        return QByteArray();
    };
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0) return failed("no startxref");
    // Skips the nine letters of the keyword. From "\n1234\n%%EOF" the trim removes the leading
    // line break and the split leaves 1234.
    const qsizetype xrefAt = pdf.mid(startxref + 9, 24).trimmed().split('\n').first().trimmed().toLongLong();
    TReader reader{pdf, {}, {}};
    if (!reader.readXref(xrefAt)) return failed("no classic cross-reference table");
    const qsizetype trailerAt = pdf.indexOf("trailer", xrefAt);
    if (trailerAt < 0 || trailerAt > startxref) return failed("no trailer");
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startxref - trailerAt));
    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression infoRe(QStringLiteral("/Info\\s+\\d+\\s+0\\s+R"));
    static const QRegularExpression idRe(QStringLiteral("/ID\\s*\\[[^\\]]*\\]"));
    const auto size = sizeRe.match(trailer), root = rootRe.match(trailer);
    if (!size.hasMatch() || !root.hasMatch()) return failed("trailer without /Size or /Root");
    const int rootNumber = root.captured(1).toInt();
    QByteArray catalog = reader.object(rootNumber);
    // The closing ">>" is left off, so that more keys can be appended below. Searching for the
    // last one keeps nested dictionaries whole.
    const qsizetype dictStart = catalog.indexOf("<<"), dictEnd = catalog.lastIndexOf(">>");
    if (dictStart < 0 || dictEnd < dictStart) return failed("catalog unreadable");
    catalog = catalog.mid(dictStart, dictEnd - dictStart);
    if (catalog.contains("/Outlines")) return failed("the file has bookmarks already");
    static const QRegularExpression pagesRe(QStringLiteral("/Pages\\s+(\\d+)\\s+0\\s+R"));
    const auto pagesRef = pagesRe.match(QString::fromLatin1(catalog));
    QList<int> pageObjects;
    if (!pagesRef.hasMatch() || !reader.pages(pagesRef.captured(1).toInt(), &pageObjects))
        return failed("page tree unreadable");

    // Objects: the outline's root, then one per entry.
    const int first = size.captured(1).toInt();
    const int rootOutline = first;
    // /Size is one above the highest object number in use. With /Size 12 and two entries, the
    // outline's root is 12, the entries are 13 and 14, and number(n) gives 15, the new /Size.
    auto number = [&](qsizetype i) { return first + 1 + int(i); };
    const qsizetype n = entries.size();
    // Index of the nearest earlier entry with a lower level, or -1 for the top. Levels 1, 2, 2, 1
    // give -1, 0, 0, -1; a section with no chapter before it stays at the top.
    QList<qsizetype> parent(n, -1);
    for (qsizetype i = 0; i < n; ++i)
        if (entries[i].level > 1)
            for (qsizetype j = i - 1; j >= 0; --j)
                if (entries[j].level < entries[i].level) {
                    parent[i] = j;
                    break;
                }
    auto siblings = [&](qsizetype p) {
        QList<qsizetype> list;
        for (qsizetype i = 0; i < n; ++i)
            if (parent[i] == p) list.append(i);
        return list;
    };

    QByteArray out = pdf;
    if (!out.endsWith('\n')) out += '\n';
    // Sorted by object number, which the grouping into runs below relies on.
    QMap<int, qsizetype> written;
    const QList<qsizetype> top = siblings(-1);
    // The offset is taken before the object is appended, because the table must point at its
    // header.
    written.insert(rootOutline, out.size());
    out += QByteArray::number(rootOutline) + " 0 obj\n<< /Type /Outlines";
    if (!top.isEmpty())
        out += " /First " + QByteArray::number(number(top.first())) + " 0 R /Last " +
               QByteArray::number(number(top.last())) + " 0 R /Count " + QByteArray::number(top.size());
    out += " >>\nendobj\n";
    for (qsizetype i = 0; i < n; ++i) {
        const TOutlineEntry &e = entries[i];
        if (e.page < 0 || e.page >= pageObjects.size()) return failed("bookmark beyond the last page");
        const QList<qsizetype> same = siblings(parent[i]);
        const qsizetype at = same.indexOf(i);
        const QList<qsizetype> kids = siblings(i);
        written.insert(number(i), out.size());
        out += QByteArray::number(number(i)) + " 0 obj\n<< /Title " + textString(e.title) + " /Parent " +
               QByteArray::number(parent[i] < 0 ? rootOutline : number(parent[i])) + " 0 R";
        if (at > 0) out += " /Prev " + QByteArray::number(number(same[at - 1])) + " 0 R";
        if (at + 1 < same.size()) out += " /Next " + QByteArray::number(number(same[at + 1])) + " 0 R";
        if (!kids.isEmpty())
            // Negative: chapters open closed, showing their sections on a click.
            out += " /First " + QByteArray::number(number(kids.first())) + " 0 R /Last " +
                   QByteArray::number(number(kids.last())) + " 0 R /Count -" + QByteArray::number(kids.size());
        out += " /Dest [" + QByteArray::number(pageObjects[e.page]) + " 0 R /XYZ 0 " +
               QByteArray::number(e.top, 'f', 1) + " null] >>\nendobj\n";
    }
    // The catalog is written again under its old number; the newer table entry replaces the older
    // one, and /Root can stay the same.
    written.insert(rootNumber, out.size());
    out += QByteArray::number(rootNumber) + " 0 obj\n" + catalog + " /Outlines " + QByteArray::number(rootOutline) +
           " 0 R /PageMode /UseOutlines >>\nendobj\n";

    const qsizetype newXref = out.size();
    out += "xref\n0 1\n0000000000 65535 f \n";
    // Consecutive numbers share one subsection: objects 1, 12, 13 and 14 give the headings "1 1"
    // and "12 3".
    for (auto it = written.cbegin(); it != written.cend();) {
        auto run = it;
        int count = 0;
        while (run != written.cend() && run.key() == it.key() + count) ++run, ++count;
        out += QByteArray::number(it.key()) + ' ' + QByteArray::number(count) + '\n';
        for (; it != run; ++it) out += QByteArray::number(it.value()).rightJustified(10, '0') + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + QByteArray::number(number(n)) + " /Root " + QByteArray::number(rootNumber) + " 0 R";
    // Readers start from the newest trailer, so /Info and /ID are carried over into it.
    if (const auto info = infoRe.match(trailer); info.hasMatch()) out += ' ' + info.captured(0).toLatin1();
    if (const auto id = idRe.match(trailer); id.hasMatch()) out += ' ' + id.captured(0).toLatin1();
    // /Prev leads to the old table, where the untouched objects are still found.
    out += " /Prev " + QByteArray::number(xrefAt) + " >>\nstartxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    return out;
}
