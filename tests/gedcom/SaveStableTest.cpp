// A save is a fixed point: the file a read saves reads back into a tree that saves
// to the same bytes, and a read on several threads in small chunks saves what a read
// on one thread saves. Held over every public sample as it is and over a few hundred
// seeded mutants of the small ones (lines dropped, repeated, moved, levels and tags
// damaged), so that a failure names the file, the damage and the first line that
// differs.

#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"
#include "platform/Clock.h"

#include "common/TestData.h"
#include "gedcom/UnknownDataAnswers.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <random>

using namespace zolt::test;

namespace
{

// A file that cannot be opened gives an empty array, just as a file of no bytes does, so a caller
// that needs to know whether its files were there has to count them or test for that itself.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a saved file without the header's date and time of the save. UIDs
// that a read makes (a task's link to a person without one) are random: each is
// named by the order in which it first appears.
QList<QByteArray> comparable(const QByteArray &saved)
{
    // A run of exactly 36 upper-case hex digits: a 37th digit on either side rules the match out.
    // The second lookbehind is needed because "UID" ends in D, itself a hex digit, so digits
    // written straight after that tag would fail the first lookbehind.
    static const QRegularExpression uid(u"(?:(?<![0-9A-F])|(?<=UID))[0-9A-F]{36}(?![0-9A-F])"_qs);
    QString text = QString::fromUtf8(saved);
    QHash<QString, int> uids;
    QString named;
    qsizetype last = 0;
    // The text is rebuilt piece by piece: what lies between the last match and this one, then the
    // number in place of the digits. last holds the end of the match before, so nothing is copied
    // twice or left out.
    for (const QRegularExpressionMatch &m : uid.globalMatch(text)) {
        named += QStringView(text).mid(last, m.capturedStart() - last);
        // A UID seen before keeps its number, a new one gets the count so far. UIDs A, B, A become
        // UID#0, UID#1, UID#0, so two saves with other random digits but the same pattern of use
        // compare equal, while a link that moved to another UID still shows.
        const auto at = uids.constFind(m.captured());
        const int n = at != uids.cend() ? *at : int(uids.size());
        // n is read before this insert because the insert may rehash the table and leave the
        // iterator at invalid. For a UID already known it only writes the same number again.
        uids.insert(m.captured(), n);
        named += u"UID#"_qs + QString::number(n);
        last = m.capturedEnd();
    }
    // The rest after the last match; without a match last is still 0 and this is the whole text.
    named += QStringView(text).mid(last);
    QList<QByteArray> lines = named.toUtf8().split('\n');
    bool inHead = false;
    // i moves on only when a line is kept: a removal shifts the next line into place i, and
    // stepping on would skip it. l refers into the list, so it must not be used after removeAt.
    for (qsizetype i = 0; i < lines.size();) {
        const QByteArray &l = lines.at(i);
        // Each line of level 0 decides anew whether the header goes on, so a "1 DATE" or "2 TIME"
        // line in a later record is kept and compared.
        if (l.startsWith("0 ")) inHead = l.startsWith("0 HEAD");
        if (inHead && (l.startsWith("1 DATE") || l.startsWith("2 TIME")))
            lines.removeAt(i);
        else
            ++i;
    }
    return lines;
}

// Empty when a and b are the same saves; else the first line where they part.
std::string firstDifference(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> la = comparable(a);
    const QList<QByteArray> lb = comparable(b);
    const qsizetype n = std::min(la.size(), lb.size());
    for (qsizetype i = 0; i < n; ++i)
        if (la[i] != lb[i])
            return "line " + std::to_string(i + 1) + ":\n    " + la[i].trimmed().toStdString() +
                   "\n    " + lb[i].trimmed().toStdString();
    // Reached when one save is the beginning of the other. n is the shorter length, so the longer
    // list has a line at index n, and that is the first surplus line, which the message shows.
    if (la.size() != lb.size())
        return "line " + std::to_string(n + 1) + ": one save ends, the other has " +
               (la.size() > n ? la[n] : lb[n]).trimmed().toStdString();
    return {};
}

// A copy of text with one kind of damage at a place rng picks; what names it.
struct TMutant {
    // The whole damaged file, ready to be written and read.
    QByteArray bytes;
    // The damage in words for the failure message; its line numbers count from 1, while the
    // indexes in mutate() count from 0.
    std::string what;
};

// The level a line begins with; -1 for none.
int levelOf(const QByteArray &line)
{
    // Without a blank this is -1 and left() takes the whole line. A line "1" alone would then
    // parse as a number, which is why the return also asks for blank > 0.
    const qsizetype blank = line.indexOf(' ');
    bool ok = false;
    const int level = line.left(blank).toInt(&ok);
    // "2 DATE 1900" gives 2; "x DATE", a line that begins with a blank and a line that is empty
    // give -1. A written level of -1 gives -1 too, so callers treat it as a line without a level.
    return blank > 0 && ok ? level : -1;
}

// Splits at "\n" alone, so in a file with CR LF line ends each line still carries its "\r", which
// the kinds below take off and put back where they add to a line's end. The draws here, in
// excerpt() and in the caller come from one sequence: a further draw, a new kind or another order
// changes the later mutants of a seed.
TMutant mutate(const QByteArray &text, std::mt19937 &rng)
{
    QList<QByteArray> lines = text.split('\n');
    // With a single line there is nothing after the first line to choose from.
    if (lines.size() < 2) return {text, "too short to damage"};
    // Gives 0 to n - 1. For an n of 0 or less it gives 0 without drawing, so no remainder by zero
    // is taken.
    auto pick = [&](qsizetype n) { return n > 0 ? qsizetype(rng() % quint64(n)) : 0; };
    // Never the first line: a file without its header is another test's subject.
    const qsizetype i = 1 + pick(lines.size() - 1);
    // Built before any change, so it names the line's place and its first 40 bytes as they were in
    // the text handed in.
    const std::string at = "line " + std::to_string(i + 1) + " (" +
                           lines.value(i).trimmed().left(40).toStdString() + ")";
    // Taken from the undamaged line. It is the end of the level when above 0; -1 or 0 means that
    // there is no level to work on, and the kinds that edit the level or the tag test for that.
    const qsizetype blank = lines[i].indexOf(' ');
    std::string what;
    // The line i and the lines below it: [i, end).
    const auto subtreeEnd = [&lines](qsizetype i) {
        // A line without a level counts as -1 and so ends the range of a line above it. If line i
        // itself has none, every following line with a level counts as below it, up to the next
        // line without one.
        const int level = levelOf(lines.value(i));
        qsizetype end = i + 1;
        while (end < lines.size() && levelOf(lines[end]) > level) ++end;
        // At least i + 1, so the range always holds line i itself, also when nothing stands below
        // it.
        return end;
    };
    // Kinds 0 to 41. There is no label 7, so 7 takes the default at the end, and 16 and 17 share
    // one body, which makes that kind twice as likely. A new kind needs both a label and a higher
    // modulus.
    switch (rng() % 42) {
    case 0:
        what = "dropped " + at;
        // The lines below the dropped one stay: without its "1 BIRT" a "2 DATE 1900" follows
        // whatever line stood before, perhaps one it has no business under.
        lines.removeAt(i);
        break;
    case 1:
        what = "repeated " + at;
        // Only the line itself is doubled. The lines below it then follow the second copy, and the
        // first copy stands without any.
        lines.insert(i, lines.at(i));
        break;
    case 2: {
        // Picked from the full list, while the insert works on a list one shorter. With 5 lines,
        // to is at most 4, and after takeAt() 4 lines are left, so an insert at 4 appends.
        const qsizetype to = 1 + pick(lines.size() - 1);
        what = "moved " + at + " before line " + std::to_string(to + 1);
        const QByteArray line = lines.takeAt(i);
        lines.insert(std::min(to, lines.size()), line);
        break;
    }
    case 3: {
        static const char *levels[] = {"0", "1", "2", "3", "4", "9", "99", "-1", "x"};
        const char *level = levels[rng() % std::size(levels)];
        what = "level " + std::string(level) + " at " + at;
        // Replaces just the bytes before the first blank, so "12 DATE" becomes "99 DATE" and not
        // "992 DATE". A line without a level keeps its bytes.
        if (blank > 0) lines[i].replace(0, blank, level);
        break;
    }
    case 4: { // a bad level byte
        static const char bytes[] = {'\x01', '\x7F', '\xFF', 'A', '\0'};
        const char b = bytes[rng() % std::size(bytes)];
        // The cast to quint8 makes the message name the byte as 0 to 255; a plain char of 0xFF
        // could be printed as -1.
        what = "level byte " + std::to_string(quint8(b)) + " at " + at;
        if (!lines[i].isEmpty()) lines[i][0] = b;
        break;
    }
    case 5: { // a tag of binary bytes
        what = "binary tag at " + at;
        // The byte after the first blank. On a record line such as "0 @I1@ INDI" that is the "@"
        // of the id, so there the id is damaged and not the tag.
        const qsizetype tag = blank + 1;
        if (blank > 0 && tag < lines[i].size()) {
            // 0x80 plus 0 to 126 gives 0x80 to 0xFE, a byte outside ASCII whatever is drawn. The
            // byte after it becomes a control byte if the line has one.
            lines[i][tag] = char(0x80 + rng() % 0x7F);
            if (tag + 1 < lines[i].size()) lines[i][tag + 1] = '\x01';
        }
        break;
    }
    case 6: // a NUL in place of the blank after the level
        what = "NUL for the blank at " + at;
        if (blank > 0) lines[i][blank] = '\0';
        break;
    case 8: { // a record cut at a byte: the next record follows right on it
        QByteArray bytes = lines.join('\n');
        // The first byte of the second line, so the cut leaves the whole first line alone.
        const qsizetype from = lines.first().size() + 1;
        const qsizetype cut = from + pick(bytes.size() - from);
        // Searched from the cut, and the bytes before this "\n" go while the "\n" stays. In "0
        // HEAD\n1 CHAR X\n0 TRLR" a cut at byte 10 finds 15 and leaves "0 HEAD\n1 C\n0 TRLR". When
        // no record follows, everything from the cut to the end goes.
        qsizetype next = bytes.indexOf("\n0 ", cut);
        if (next < 0) next = bytes.size();
        what = "cut at byte " + std::to_string(cut) + " up to byte " + std::to_string(next);
        bytes.remove(cut, next - cut);
        return {bytes, what};
    }
    case 9: { // line ends of every kind
        static const char *ends[] = {"\n", "\r\n", "\r", "\n\r"};
        QByteArray bytes;
        for (QByteArray &l : lines) {
            // The old "\r" goes first, so that each line has exactly the end drawn for it. A text
            // that ends in "\n" splits into a last empty line, and that gets an end as well.
            if (l.endsWith('\r')) l.chop(1);
            bytes += l + ends[rng() % std::size(ends)];
        }
        return {bytes, "mixed line ends"};
    }
    case 10: { // a record again under its id, at another place
        // Walks up to the record line that line i belongs to. It stops at 1, so the first line is
        // not taken even when line i lies in the header.
        qsizetype start = i;
        while (start > 1 && levelOf(lines[start]) != 0) --start;
        const qsizetype end = subtreeEnd(start);
        // A copy, so the inserts below cannot disturb it. The place drawn may lie inside the
        // record itself, which then holds its own repetition.
        const QList<QByteArray> record = lines.mid(start, end - start);
        const qsizetype to = 1 + pick(lines.size() - 1);
        what = "repeated the record of " + at + " before line " + std::to_string(to + 1);
        for (qsizetype k = 0; k < record.size(); ++k) lines.insert(to + k, record[k]);
        break;
    }
    case 11: { // a line with the lines below it moved below another record's line
        const qsizetype end = subtreeEnd(i);
        // Record lines and lines without a level are left where they are. The test comes before
        // anything is removed, so the text goes back whole.
        if (levelOf(lines[i]) < 1) return {text, "unchanged " + at};
        const QList<QByteArray> tree = lines.mid(i, end - i);
        lines.remove(i, end - i);
        // Collected after the removal, so the indexes fit the shortened list. The search starts at
        // 1, which leaves out the first line as a target.
        QList<qsizetype> records;
        for (qsizetype k = 1; k < lines.size(); ++k)
            if (levelOf(lines[k]) == 0) records << k;
        if (records.isEmpty()) return {text, "unchanged " + at};
        // Right below the record line, ahead of the record's own lines. The moved lines keep their
        // levels, so a "2 DATE" put there directly follows a line of level 0 and skips a level.
        const qsizetype to = records[pick(records.size())] + 1;
        what = "moved " + at + " and " + std::to_string(tree.size() - 1) +
               " lines below it to line " + std::to_string(to + 1);
        for (qsizetype k = 0; k < tree.size(); ++k) lines.insert(to + k, tree[k]);
        break;
    }
    case 12: { // lines pushed many levels deeper
        // Half the time the lines below go along and keep their distance to the line; else the
        // line goes down alone and the lines that were below it now stand at a higher level than
        // it.
        const qsizetype end = rng() % 2 ? subtreeEnd(i) : i + 1;
        // 5 to 99 levels, so a "2 DATE" becomes at least "7 DATE" and at most "101 DATE".
        const int by = 5 + int(rng() % 95);
        what = "pushed " + at + " and " + std::to_string(end - i - 1) + " lines below it " +
               std::to_string(by) + " levels deeper";
        for (qsizetype k = i; k < end; ++k) {
            const qsizetype b = lines[k].indexOf(' ');
            bool ok = false;
            const int level = lines[k].left(b).toInt(&ok);
            // Each line is read for its own level, and one without a level stays as it is, since
            // there is no number to add to.
            if (b > 0 && ok) lines[k].replace(0, b, QByteArray::number(level + by));
        }
        break;
    }
    case 13: { // a very long value, or a very long id wherever it stands
        const int n = 250 + int(rng() % 4000);
        const qsizetype open = lines[i].indexOf('@');
        const qsizetype close = open >= 0 ? lines[i].indexOf('@', open + 1) : -1;
        // Needs at least one character between the two "@". The second half of the test draws only
        // when there is an id, so lines without one use up one draw less.
        if (close > open + 1 && rng() % 2) {
            const QByteArray id = lines[i].mid(open, close - open + 1);
            const QByteArray longId = id.left(id.size() - 1) + QByteArray(n, 'L') + '@';
            what = "id " + id.toStdString() + " made " + std::to_string(longId.size()) + " long";
            // Changed in every line, so the record and the links to it still agree and only the
            // length is new. The match includes both "@", so "@I1@" does not touch "@I12@".
            for (QByteArray &l : lines) l.replace(id, longId);
        } else {
            const bool cr = lines[i].endsWith('\r');
            if (cr) lines[i].chop(1);
            // Words numbered by the length so far, with a blank after two in three, so a place
            // where a long line is split may fall between words or inside one. The last word can
            // carry the run past n, which is why the message gives run.size().
            QByteArray run;
            while (run.size() < n) run += "word" + QByteArray::number(run.size()) + (rng() % 3 ? " " : "");
            // A line without a usable blank gets one first, so the run does not melt into it. The
            // "\r" goes back last, or it would stand in the middle of the value.
            lines[i] += (blank > 0 ? "" : " ") + run + (cr ? "\r" : "");
            what = "a value " + std::to_string(run.size()) + " longer at " + at;
        }
        break;
    }
    case 14: { // a CONT or CONC line moved elsewhere
        QList<qsizetype> continued;
        for (qsizetype k = 1; k < lines.size(); ++k) {
            const QList<QByteArray> parts = lines[k].split(' ');
            // startsWith() also takes a tag that ends its line, where the part still holds the
            // "\r". Lines with an id before the tag are not found, as parts[1] is then the id.
            if (parts.size() > 1 && (parts[1].startsWith("CONT") || parts[1].startsWith("CONC")))
                continued << k;
        }
        if (continued.isEmpty()) return {text, "no CONT or CONC line to move"};
        const qsizetype from = continued[pick(continued.size())];
        const qsizetype to = 1 + pick(lines.size() - 1);
        // Built before takeAt(), because lines[from] is another line afterwards.
        what = "moved line " + std::to_string(from + 1) + " (" + lines[from].trimmed().toStdString() +
               ") before line " + std::to_string(to + 1);
        const QByteArray line = lines.takeAt(from);
        // As with a moved line above: to comes from the longer list, so its highest value means
        // the end of the shorter one.
        lines.insert(std::min(to, lines.size()), line);
        break;
    }
    case 15: { // an ANSEL diacritic with nothing after it: at a value's end, before a CONT line or a blank
        // In ANSEL a diacritic comes before the letter it belongs to. One that ends a value, or
        // stands before a blank, has no letter to join, and a reader has to do something with it
        // that the next read repeats.
        static const char marks[] = {'\xE8', '\xE2', '\xE0', '\xFE', '\xF0'};
        const int level = levelOf(lines[i]);
        if (level < 0 || blank < 0) return {text, "unchanged " + at};
        const bool cr = lines[i].endsWith('\r');
        if (cr) lines[i].chop(1);
        QByteArray end(1, marks[rng() % std::size(marks)]);
        // One time in three a second mark follows, so that there are two in a row without a
        // letter.
        if (rng() % 3 == 0) end += marks[rng() % std::size(marks)];
        const QByteArray eol = cr ? "\r" : "";
        const int where = int(rng() % 3);
        // A line with fewer than two blanks, such as "1 BIRT", has no value yet and gets " v" to
        // carry the mark. where decides what comes after the mark: 0 the end of the line, 1 a
        // blank and an x, 2 a CONT line.
        lines[i] += (lines[i].count(' ') < 2 ? " v" : "") + end + (where == 1 ? " x" : "") + eol;
        // The CONT line ends in the same marks, so both the line and its continuation have them at
        // the end.
        if (where == 2) lines.insert(i + 1, QByteArray::number(level + 1) + " CONT y" + end + eol);
        what = "diacritics " + end.toHex().toStdString() + " at the end of " + at;
        break;
    }
    case 16:
    case 17: { // lines of the shapes other programs write, below the line
        // "+n" stands for n levels below the line's.
        static const char *shapes[] = {
            "+1 _MARNM /Smith/", "+1 _MARNM Mary /Smith/\n+2 DATE 1900", "+1 _GODP @I1@\n+2 DATE 1900",
            "+1 _GODP Karl Roth\n+2 DATE 1 JAN 1900", "+1 _UID 0A1B2C3D\n+2 CONT more\n+2 CONC text",
            "+1 TIME 10:11:12", "+1 DATE 1 JAN 1800\n+2 TIME 06:00:00",
            "+1 CHAN\n+2 DATE 1 JAN 45\n+3 TIME 18:00:00",
            "+1 ASSO Karl Roth\n+2 RELA Godfather\n+2 NOTE The uncle",
            "+1 ASSO Karl Roth\n+2 RELA Witness\n+2 AGE 30", "+1 ASSO @#DJULIAN@\n+2 AGE 30",
            "+1 _WITN\n+2 DATE 1900", "+1 _WITN\n+2 DATE 1900\n+2 CONT x", "+1 CONT more\n+1 CONC text",
            "+1 CONC x", "+1 CAUS\n+2 CONT", "+1 NOTE @N1@\n+2 CONT more\n+2 CONC text",
            "+1 _XYZ foo\n\x01 DATE 1900\n+2 PLAC Town", "+1 _XYZ foo\nX NOTE bar",
            "\xC2\xA0\xC2\xA0", "+1 CITY Paris\n+1 CITY Paris\n+1 POST 1",
            "+1 ADDR Paris\n+2 CONT 1 Rue X\n+2 CONT PARIS", "+1 OBJE\n+2 FILE a.jpg\n+3 FORM jpg\n+4 TYPE photo",
            "+1 OBJE photos/anna.jpg", "+1 FORM jpg\n+2 TYPE photo", "+1 PLAC @L9@\n+2 CONC more",
            "+1 PLAC Kiel\n+2 _LOC @L9@\n+3 CONC x", "+1 DATE 1749\n+3 CONC not the type\n+3 CONT y",
            "+1 _UID 12 34", "+1 SOUR @S9@\n+2 CONT x"};
        // A line without a level counts as level 0, so the shapes then go in at levels 1 and
        // deeper.
        const int base = std::max(0, levelOf(lines[i]));
        QList<QByteArray> add = QByteArray(shapes[rng() % std::size(shapes)]).split('\n');
        for (QByteArray &l : add)
            if (l.startsWith('+')) {
                const qsizetype b = l.indexOf(' ');
                // Only the "+n" before the blank is replaced. Below a line of level 1, "+2 DATE
                // 1900" becomes "3 DATE 1900". Lines of a shape that do not begin with "+" are
                // damaged on purpose and go in byte for byte.
                l.replace(0, b, QByteArray::number(base + l.mid(1, b - 1).toInt()));
            }
        what = "lines of another program after " + at + ": " + add.join(" | ").toStdString();
        // The added lines end in a bare "\n" also where the file has "\r\n", so line ends may be
        // mixed here as well.
        for (qsizetype k = 0; k < add.size(); ++k) lines.insert(i + 1 + k, add[k]);
        break;
    }
    case 18: { // a value cut by CONC inside a UTF-8 character, as writers that count bytes cut
        static const char *texts[] = {"Z\xC3\xBCrich", "\xE6\x9D\xB1\xE4\xBA\xAC", "Stra\xC3\x9F" "e \xF0\x9F\x8C\xB3"};
        const QByteArray text = texts[rng() % std::size(texts)];
        const int level = levelOf(lines[i]);
        if (level < 0 || blank < 0) return {text, "unchanged " + at};
        const bool cr = lines[i].endsWith('\r');
        if (cr) lines[i].chop(1);
        // Begins at 1 to size - 1, so both parts hold at least one byte, then moves on to the next
        // byte of the form 10xxxxxx, one that continues a UTF-8 character, or to the last byte. In
        // "Z\xC3\xBCrich" a cut at 1 moves to 2, between the two bytes of the u with dots.
        qsizetype cut = 1 + pick(text.size() - 1);
        while (cut < text.size() - 1 && (quint8(text[cut]) & 0xC0) != 0x80) ++cut;
        lines[i] += (lines[i].count(' ') < 2 ? " " : "") + text.left(cut) + (cr ? "\r" : "");
        // Goes directly below the line, before any lines it already had, since CONC adds to the
        // value of the line above.
        lines.insert(i + 1, QByteArray::number(level + 1) + " CONC " + text.mid(cut) + (cr ? "\r" : ""));
        what = "a value cut inside a character by CONC at " + at;
        break;
    }
    case 19: { // bytes before a line's level: a byte-order mark where files were joined, a no-break space, a stray byte
        static const char *junk[] = {"\xEF\xBB\xBF", "\xC2\xA0", "\x81", " ", "\xEF\xBB\xBF\xEF\xBB\xBF"};
        // Half the time a record's line, else a line within a record.
        const bool record = rng() % 2;
        // Holds record lines or, when record is false, the lines that are not of level 0, those
        // without a level among them.
        QList<qsizetype> records;
        for (qsizetype k = 1; k < lines.size(); ++k)
            if ((levelOf(lines[k]) == 0) == record) records << k;
        if (records.isEmpty()) return {text, "no record line"};
        const qsizetype r = records[pick(records.size())];
        const char *j = junk[rng() % std::size(junk)];
        // Put before the first byte, so the level no longer begins the line. The line's own bytes
        // are unchanged, and only a reader that skips the added bytes finds the level.
        lines[r].prepend(j);
        what = "bytes " + QByteArray(j).toHex().toStdString() + " before line " + std::to_string(r + 1);
        break;
    }
    case 20: { // an id with a blank in it, or an id of a person given to a family too
        const qsizetype open = lines[i].indexOf('@');
        const qsizetype close = open >= 0 ? lines[i].indexOf('@', open + 1) : -1;
        // At least two characters between the "@" are needed, so that the blank has one on each
        // side: "@I1@" becomes "@I 1@", while "@1@" is left alone.
        if (close <= open + 2) return {text, "no id at " + at};
        const QByteArray id = lines[i].mid(open, close - open + 1);
        if (rng() % 2) {
            const QByteArray spaced = id.left(2) + ' ' + id.mid(2);
            // The record line and the links to it change together, so they still name the same
            // thing if the blank is kept as part of the id.
            for (QByteArray &l : lines) l.replace(id, spaced);
            what = "id " + id.toStdString() + " written " + spaced.toStdString();
        } else {
            QByteArray other;
            for (const QByteArray &l : lines)
                if (levelOf(l) == 0 && l.indexOf('@') == 2 && !l.contains(id)) {
                    other = l.mid(2, l.indexOf('@', 3) - 1);
                    // Each candidate has one chance in three to end the search; if none does, the
                    // last one found is used.
                    if (rng() % 3 == 0) break;
                }
            if (other.isEmpty()) return {text, "no other id"};
            // The other record takes over this id and so do the links to it. Two records then
            // share one id, perhaps of different kinds, and a link has to be settled by what kind
            // it expects.
            for (QByteArray &l : lines) l.replace(other, id);
            what = "id " + other.toStdString() + " made " + id.toStdString();
        }
        break;
    }
    case 21: { // a line repeated in another case, or an address's line again
        const bool cr = lines[i].endsWith('\r');
        QByteArray line = lines[i];
        if (cr) line.chop(1);
        if (blank < 0) return {text, "unchanged " + at};
        // The second blank of the line, where the value of a line without an id begins. On a
        // record line it is the blank between the id and the tag.
        const qsizetype valueAt = line.indexOf(' ', blank + 1);
        if (valueAt < 0) return {text, "no value at " + at};
        // Keeps the level and tag and changes the case of the rest, so "2 PLAC Kiel" is followed
        // by "2 PLAC KIEL". The other variant below gives the same value, its case kept, as a CONT
        // line one level deeper.
        QByteArray changed = line.left(valueAt) + line.mid(valueAt).toUpper();
        if (rng() % 2) changed = QByteArray::number(levelOf(line) + 1) + " CONT" + line.mid(valueAt);
        lines.insert(i + 1, changed + (cr ? "\r" : ""));
        what = "line " + changed.left(40).toStdString() + " after " + at;
        break;
    }
    case 22: { // a long value with a blank at its end, cut by CONC before the blank
        const int level = levelOf(lines[i]);
        if (level < 0 || blank < 0) return {text, "unchanged " + at};
        const bool cr = lines[i].endsWith('\r');
        if (cr) lines[i].chop(1);
        // 40 times 7 bytes and "end" make 283 bytes, more than the 255 characters a GEDCOM line
        // may hold, so the writer has to deal with an overlong value.
        lines[i] += (lines[i].count(' ') < 2 ? " " : "") + QByteArray("Place, ").repeated(40) + "end";
        // The CONC line's value is one blank or ends in one. If a read or a save trims it, the
        // joined value changes, and a later save may cut it at another place.
        lines.insert(i + 1, QByteArray::number(level + 1) + " CONC " + (rng() % 2 ? " " : "more ") + (cr ? "\r" : ""));
        what = "a long value with a blank at its end at " + at;
        break;
    }
    case 23: { // a change date before 1899 with a time, in place of the line's date
        if (!lines[i].contains(" DATE ")) return {text, "no date at " + at};
        static const char *dates[] = {"1 JAN 1800", "29 DEC 1899", "1 JAN 45", "15 MAR 1650"};
        const bool cr = lines[i].endsWith('\r');
        // Keeps the line up to and with " DATE ", six bytes, and replaces what follows. Any DATE
        // line will do, be it of a change date or of an event.
        lines[i] = lines[i].left(lines[i].indexOf(" DATE ") + 6) + dates[rng() % std::size(dates)] + (cr ? "\r" : "");
        // The time goes one level below the date. The date line still begins with its old level,
        // so levelOf() reads it correctly after the change.
        lines.insert(i + 1, QByteArray::number(levelOf(lines[i]) + 1) + " TIME " + (rng() % 2 ? "06:00:00" : "18:30:01") + (cr ? "\r" : ""));
        what = "date and time before 1899 at " + at;
        break;
    }
    case 24: { // blanks and control bytes at a line's end or inside its value
        static const char *junk[] = {" ", "  ", "\t", "\x01", "\x7F", "\x1B", " \t ", "\x0B", "\xC2\xA0"};
        const char *j = junk[rng() % std::size(junk)];
        const bool cr = lines[i].endsWith('\r');
        if (cr) lines[i].chop(1);
        // The second blank, or -1 when the line has no value. Without a value the bytes can only
        // go to the end of the line.
        const qsizetype valueAt = blank > 0 ? lines[i].indexOf(' ', blank + 1) : -1;
        if (valueAt > 0 && rng() % 2) {
            // From just after that blank up to the end of the line, both included: pick() is given
            // size - valueAt, so its highest result leads to the index size, where insert()
            // appends.
            const qsizetype in = valueAt + 1 + pick(lines[i].size() - valueAt);
            lines[i].insert(in, j);
            what = "bytes " + QByteArray(j).toHex().toStdString() + " inside the value of " + at;
        } else {
            lines[i] += j;
            what = "bytes " + QByteArray(j).toHex().toStdString() + " at the end of " + at;
        }
        if (cr) lines[i] += '\r';
        break;
    }
    case 25: { // a date of a form other programs write, in place of the line's date or below the line
        static const char *dates[] = {
            "ABT 1900", "BET 1900 AND", "AND 1900", "1900/01", "31 FEB 1900", "0 JAN 1900", "1.2.1900",
            "1900-01-02", "FROM 1900 TO", "EST ABT 1900", "1 JAN 1900 B.C.", "@#DFRENCH R@ 1 VEND 12",
            "@#DHEBREW@ 1 TSH 5600", "@#DROMAN@ 1900", "INT 1900 (about then)", "(in the spring)",
            "AFT", "BEF BEF 1900", "JAN 1900 ABT", "12 MAR 1850 10:00", "Sept. 1900", "1 JAN 99999",
            "BET 1 JAN 1900 AND 1 JAN 1800", "CAL 1900 (x)", "ABT 1900 - 1910", "1900?", "@#DJULIAN@"};
        const char *d = dates[rng() % std::size(dates)];
        const bool cr = lines[i].endsWith('\r');
        const int level = levelOf(lines[i]);
        if (lines[i].contains(" DATE ")) {
            lines[i] = lines[i].left(lines[i].indexOf(" DATE ") + 6) + d + (cr ? "\r" : "");
            what = "date " + std::string(d) + " at " + at;
        } else {
            // The line had no date, so one goes in as the first line below it. A line without a
            // level counts as 0 and gets the date at level 1.
            lines.insert(i + 1, QByteArray::number(std::max(0, level) + 1) + " DATE " + d + (cr ? "\r" : ""));
            what = "date " + std::string(d) + " below " + at;
        }
        break;
    }
    case 26: { // another program's line some levels below the line, with a line below it
        static const char *tags[] = {"_XYZ", "_UID", "_FREL", "_PRIM", "_TYPE", "_DATE", "_PLACE", "_NOTE",
                                     "_SOUR", "_FA1", "_STAT"};
        static const char *values[] = {"", "value", "@I1@", "@N1@", "Y", "1 JAN 1900", "@@x"};
        // One to three levels below the line. With two or three the file skips a level, which a
        // tree of lines has to bear without losing the line.
        const int level = std::max(0, levelOf(lines[i])) + 1 + int(rng() % 3);
        const bool cr = lines[i].endsWith('\r');
        const QByteArray v = values[rng() % std::size(values)];
        const QByteArray line = QByteArray::number(level) + ' ' + tags[rng() % std::size(tags)] +
                                (v.isEmpty() ? "" : " " + v);
        QByteArray below;
        // One time in three each: a continuation line, a date, or nothing below the added line.
        switch (rng() % 3) {
        case 0: below = QByteArray::number(level + 1) + " CONT more"; break;
        case 1: below = QByteArray::number(level + 1) + " DATE 1900"; break;
        default: break;
        }
        lines.insert(i + 1, line + (cr ? "\r" : ""));
        // Inserted second, at i + 2, so it stands right after the added line and before the lines
        // the file already had there.
        if (!below.isEmpty()) lines.insert(i + 2, below + (cr ? "\r" : ""));
        what = "another program's line " + line.toStdString() + (below.isEmpty() ? "" : " | " + below.toStdString()) +
               " after " + at;
        break;
    }
    case 27: { // the file said to be in another character set
        static const char *sets[] = {"ANSEL", "ANSI", "ASCII", "UTF-8", "IBMPC", "MACINTOSH", "UNICODE", "LATIN1",
                                     "WINDOWS-1250", "X"};
        // Only the name of the set changes. The bytes stay as they were, so the read decodes them
        // by the wrong table or meets a name it may not know.
        const char *set = sets[rng() % std::size(sets)];
        bool found = false;
        for (QByteArray &l : lines)
            if (l.startsWith("1 CHAR")) {
                const bool cr = l.endsWith('\r');
                l = QByteArray("1 CHAR ") + set + (cr ? "\r" : "");
                found = true;
                break;
            }
        // Without a CHAR line a new one goes in right after the first line, where the header's own
        // lines stand.
        if (!found) lines.insert(1, QByteArray("1 CHAR ") + set);
        what = "character set " + std::string(set);
        break;
    }
    case 28: { // a record of a kind other programs write, before a record line
        static const char *records[] = {
            "0 @L7@ _LOC\n1 NAME Kiel\n2 DATE 1900", "0 @E1@ _EVDEF Mill\n1 TYPE x", "0 @P1@ _PLAC Town\n1 MAP",
            "0 _PLAC_DEFN Town\n1 ABBR T", "0 @G1@ _GROUP Friends\n1 INDI @I1@", "0 _PUBLISH\n1 CONT x",
            "0 @T7@ _TODO\n1 DESC d\n2 CONC e", "0 @C1@ _CITE\n1 SOUR @S1@\n2 PAGE 3", "0 @N7@ _NOTE x\n1 CONC y",
            "0 @A1@ SUBN\n1 SUBM @U1@", "0 @X1@ CSTA\n1 NAME Adopted", "0 @I7@ _WITN\n1 NAME W /X/",
            "0 EVEN\n1 DATE 1900", "0 @H1@ HEAD\n1 SOUR X"};
        // From index 1 on, so the added record cannot come before the file's first line.
        QList<qsizetype> starts;
        for (qsizetype k = 1; k < lines.size(); ++k)
            if (levelOf(lines[k]) == 0) starts << k;
        if (starts.isEmpty()) return {text, "no record line"};
        const qsizetype to = starts[pick(starts.size())];
        const QByteArray record = records[rng() % std::size(records)];
        const QList<QByteArray> add = record.split('\n');
        // to grows with k, so the lines of the record keep their order.
        for (qsizetype k = 0; k < add.size(); ++k) lines.insert(to + k, add[k]);
        what = "record " + QByteArray(record).replace('\n', " | ").toStdString() + " before line " +
               std::to_string(to + 1);
        break;
    }
    case 29: { // one pointer of the line given an odd id
        static const char *ids[] = {"@I-1@", "@i1@", "@1@", "@I1@@", "@#DX@", "@ I1@", "@I1 @", "@X:1@",
                                    "@\xC3\x9C" "1@", "@@", "@I1@ @I2@", "@N1@", "@F1@", "@S1@", "@I\t1@"};
        const qsizetype open = lines[i].indexOf('@');
        const qsizetype close = open >= 0 ? lines[i].indexOf('@', open + 1) : -1;
        if (close <= open) return {text, "no pointer at " + at};
        const char *id = ids[rng() % std::size(ids)];
        // Just this one pointer changes, unlike the kinds that rename an id throughout the file.
        // The link may then lead to nothing or to a record of another kind, and on a record line
        // the record loses the id that others link to.
        lines[i].replace(open, close - open + 1, id);
        what = "pointer " + std::string(id) + " at " + at;
        break;
    }
    case 30: { // a record split by a stray record line inside it
        static const char *starts[] = {"0", "0 ", "0 @X9@", "0 CONT more", "0 NOTE stray", "0 _X y",
                                       "0 @N9@ NOTE text", "0 DATE 1900", "0 @I1@ INDI", "0 PLAC Town"};
        // Only a line within a record can split it; before a record line the stray one would just
        // stand between two records.
        if (levelOf(lines[i]) < 1) return {text, "unchanged " + at};
        const char *s = starts[rng() % std::size(starts)];
        // The rest of the record now comes after the stray line. With "0 NOTE stray" put before a
        // "2 DATE 1900", the date no longer belongs to the event above but to the stray record, at
        // a skipped level.
        lines.insert(i, s);
        what = "line \"" + std::string(s) + "\" before " + at;
        break;
    }
    case 31: { // a line with the lines below it given again with another value
        const int level = levelOf(lines[i]);
        if (level < 1 || blank < 0) return {text, "unchanged " + at};
        // The copy goes in here, after the lines that belong to the first one, so that it stands
        // beside it at the same level and takes none of them away.
        const qsizetype end = subtreeEnd(i);
        QList<QByteArray> again = lines.mid(i, end - i);
        const bool cr = again[0].endsWith('\r');
        if (cr) again[0].chop(1);
        const qsizetype valueAt = again[0].indexOf(' ', blank + 1);
        static const char *values[] = {"", "other", "F", "1901", "@I2@", "Y"};
        const QByteArray v = values[rng() % std::size(values)];
        // Everything from the second blank on gives way to v. "1 SEX M" with the value F is
        // followed by "1 SEX F"; with an empty v the repeated line is "1 SEX". The lines below are
        // repeated unchanged.
        again[0] = (valueAt < 0 ? again[0] : again[0].left(valueAt)) + (v.isEmpty() ? "" : " " + v) +
                   (cr ? "\r" : "");
        for (qsizetype k = 0; k < again.size(); ++k) lines.insert(end + k, again[k]);
        what = "repeated " + at + " and " + std::to_string(again.size() - 1) + " lines below it with value \"" +
               v.toStdString() + "\"";
        break;
    }
    case 32: { // a character cut in pieces by several CONC lines, or an ANSEL mark cut from its letter
        static const char *texts[] = {"\xF0\x9F\x8C\xB3", "\xE6\x9D\xB1", "\xC3\xBC", "\xE8u", "\xE2\xE8" "a"};
        const QByteArray t = texts[rng() % std::size(texts)];
        const int level = levelOf(lines[i]);
        if (level < 0 || blank < 0) return {text, "unchanged " + at};
        const bool cr = lines[i].endsWith('\r');
        if (cr) lines[i].chop(1);
        const QByteArray eol = cr ? "\r" : "";
        // The first byte stays on the line and each further one gets a CONC line of its own.
        // "\xC3\xBC" leaves C3 at the end and puts BC with a "z" below; a character of four bytes
        // makes three CONC lines.
        lines[i] += (lines[i].count(' ') < 2 ? " x" : "") + t.left(1) + eol;
        // Inserting at i + k keeps the pieces in order. The "z" follows the last byte alone, so
        // that text goes on after the character once it is joined.
        for (qsizetype k = 1; k < t.size(); ++k)
            lines.insert(i + k, QByteArray::number(level + 1) + " CONC " + t.mid(k, 1) + (k + 1 == t.size() ? "z" : "") + eol);
        what = "character " + t.toHex().toStdString() + " cut at each byte by CONC after " + at;
        break;
    }
    case 33: { // a record moved before another record: what a read takes in order
        // The trailer is left out, so it is neither moved nor a target, and no record is put
        // behind it by this kind.
        QList<qsizetype> starts;
        for (qsizetype k = 1; k < lines.size(); ++k)
            if (levelOf(lines[k]) == 0 && !lines[k].startsWith("0 TRLR")) starts << k;
        if (starts.size() < 2) return {text, "no two records"};
        const qsizetype from = starts[pick(starts.size())];
        const QList<QByteArray> record = lines.mid(from, subtreeEnd(from) - from);
        // record is a copy made before the removal; its size is needed again to shift the target.
        lines.remove(from, record.size());
        qsizetype to = starts[pick(starts.size())];
        if (to > from) to -= record.size();
        to = std::clamp<qsizetype>(to, 1, lines.size());
        for (qsizetype k = 0; k < record.size(); ++k) lines.insert(to + k, record[k]);
        what = "moved the record of line " + std::to_string(from + 1) + " (" + record[0].trimmed().left(40).toStdString() +
               ") to line " + std::to_string(to + 1);
        break;
    }
    case 34: { // a byte a character set reads as a blank, a mark, an "@" or a control, in a part of a line
        static const struct {
            const char *set;
            const char *bytes[6];
        } sets[] = {
            {"ANSI", {"\xA0", "\xAD", "\x81", "\x8D", "\x9D", "\xA0\xA0"}},
            {"MACINTOSH", {"\xCA", "\xCA\xCA", "\xAD", "\xC7", "\xFF", "\x7F"}},
            {"IBMPC", {"\xFF", "\xFF\xFF", "\x07", "\x10", "\xF0", "\xB0"}},
            {"ANSEL", {"\xE8", "\xE2\xE8", "\x88", "\x8D", "\xA0", "\xFE"}},
            {"UTF-8", {"\xC2\xA0", "\xE2\x80\x8B", "\xEF\xBC\xA0", "\xE3\x80\x80", "\xEF\xBB\xBF", "\xC2\x85"}},
        };
        const auto &set = sets[rng() % std::size(sets)];
        const QByteArray b = set.bytes[rng() % std::size(set.bytes)];
        // The header names the set to which the bytes belong, so that they are read as the
        // characters meant. Without a CHAR line nothing is added and the bytes are read as the
        // file stands.
        for (QByteArray &l : lines)
            if (l.startsWith("1 CHAR")) {
                l = QByteArray("1 CHAR ") + set.set + (l.endsWith('\r') ? "\r" : "");
                break;
            }
        const bool cr = lines[i].endsWith('\r');
        if (cr) lines[i].chop(1);
        // A reference to the line in the list. It stays good because this kind neither adds nor
        // removes lines.
        QByteArray &l = lines[i];
        // Where it goes: before or after the level, inside or around an id, the tag, the
        // value, a pointer.
        static const char *parts[] = {"level", "after the level", "id", "tag", "after the tag", "value",
                                      "pointer", "end"};
        const int part = int(rng() % std::size(parts));
        // On a record line the tag comes after the id: in "0 @I1@ INDI" blank is 1, the next blank
        // 6, and the sum gives 7, the first letter of INDI. If nothing follows the id, the sum is
        // 0, which the tests for tagAt > 0 below take as no tag.
        const qsizetype tagAt = blank > 0 ? blank + 1 + (l.mid(blank + 1).startsWith('@') ? l.indexOf(' ', blank + 1) - blank : 0) : -1;
        const qsizetype valueAt = tagAt > 0 ? l.indexOf(' ', tagAt) : -1;
        const qsizetype at1 = l.indexOf('@');
        // The end of the line is the place for "end" and also for a part that this line does not
        // have.
        qsizetype where = l.size();
        switch (part) {
        // With a level of two digits the bytes go between them, else before the only digit.
        case 0: where = blank > 1 ? 1 : 0; break;
        case 1: where = blank > 0 ? blank : 0; break;
        case 2:
        // Any place from just after the first "@" to just before the second. With no second "@"
        // the difference is negative, max() makes it 1, and the place is right after the first.
        case 6: where = at1 >= 0 ? at1 + 1 + pick(std::max<qsizetype>(1, l.indexOf('@', at1 + 1) - at1)) : l.size(); break;
        // After the first letter and before the last one, or right after the letter of a tag of
        // one: for "1 BIRT", tagAt is 2, the tag ends at 6, and the places are 3 to 5.
        case 3: where = tagAt > 0 && tagAt < l.size() ? tagAt + 1 + pick(std::max<qsizetype>(1, (valueAt > 0 ? valueAt : l.size()) - tagAt - 1)) : l.size(); break;
        case 4: where = valueAt > 0 ? valueAt : l.size(); break;
        case 5: where = valueAt > 0 ? valueAt + 1 + pick(l.size() - valueAt) : l.size(); break;
        default: break;
        }
        l.insert(std::min(where, l.size()), b);
        if (cr) l += '\r';
        what = std::string(set.set) + " bytes " + b.toHex().toStdString() + " at the " + parts[part] + " of " + at;
        break;
    }
    case 35: { // the header's character set given twice, or given again after records
        static const char *sets[] = {"ANSEL", "ANSI", "UTF-8", "IBMPC", "MACINTOSH", "ASCII", ""};
        const char *set = sets[rng() % std::size(sets)];
        const QByteArray line = QByteArray("1 CHAR ") + set;
        // Index of the first CHAR line, or -1; the loop condition stops the search once it is
        // found.
        qsizetype head = -1;
        for (qsizetype k = 0; k < lines.size() && head < 0; ++k)
            if (lines[k].startsWith("1 CHAR")) head = k;
        // Three ways to give it again: right after the first one, anywhere in the file, or in a
        // second header between records. The read and the save both have to settle on one set.
        switch (rng() % 3) {
        case 0:
            lines.insert(head >= 0 ? head + 1 : 1, line);
            what = "character set given again: " + line.toStdString();
            break;
        case 1:
            lines.insert(i, line);
            what = line.toStdString() + " before " + at;
            break;
        default:
            // A second header belongs before a record line. Put within a record it would cut that
            // record in two, which another kind does.
            if (levelOf(lines[i]) != 0) return {text, "unchanged " + at};
            lines.insert(i, "0 HEAD");
            lines.insert(i + 1, line);
            what = "a header with " + line.toStdString() + " before " + at;
            break;
        }
        break;
    }
    case 36: { // a value of blanks alone, or with tabs and blanks at its end
        static const char *values[] = {" ", "   ", "\t", " \t", "\t\t"};
        const char *v = values[rng() % std::size(values)];
        const bool cr = lines[i].endsWith('\r');
        if (cr) lines[i].chop(1);
        if (blank < 0) return {text, "unchanged " + at};
        // The blank before the tag, not the tag itself: the first blank, or the one after the id
        // on a record line. From there the next blank is the one before the value.
        const qsizetype tagAt = lines[i].mid(blank + 1).startsWith('@') ? lines[i].indexOf(' ', blank + 1) : blank;
        const qsizetype valueAt = tagAt > 0 ? lines[i].indexOf(' ', tagAt + 1) : -1;
        if (valueAt > 0 && rng() % 2) {
            // Keeps the blank that separates the value, so what stands after it is v alone. With v
            // a single blank the line ends in two.
            lines[i] = lines[i].left(valueAt + 1) + v;
            what = "the value of " + at + " made \"" + std::string(v) + "\"";
        } else {
            lines[i] += rng() % 2 ? "\t\t" : " \t";
            what = "tabs at the end of " + at;
        }
        if (cr) lines[i] += '\r';
        break;
    }
    case 37: { // two records of one kind given one id
        QHash<QByteArray, QList<qsizetype>> byKind;
        for (qsizetype k = 1; k < lines.size(); ++k)
            if (levelOf(lines[k]) == 0 && lines[k].indexOf('@') == 2) {
                const qsizetype close = lines[k].indexOf('@', 3);
                if (close > 3) byKind[lines[k].mid(close + 1).trimmed()] << k;
            }
        QList<QByteArray> kinds;
        for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
            if (it->size() > 1) kinds << it.key();
        if (kinds.isEmpty()) return {text, "no two records of one kind"};
        // The order in which a QHash gives its keys can change from one run of the program to the
        // next. Without the sort the same seed would pick another kind each time, and a failure
        // could not be repeated.
        std::sort(kinds.begin(), kinds.end());
        const QList<qsizetype> &of = byKind[kinds[pick(kinds.size())]];
        const qsizetype a = of[pick(of.size())], b = of[pick(of.size())];
        // The two picks are independent and may be the same record, which cannot take its own id.
        if (a == b) return {text, "unchanged " + at};
        const QByteArray idA = lines[a].mid(2, lines[a].indexOf('@', 3) - 1);
        const QByteArray idB = lines[b].mid(2, lines[b].indexOf('@', 3) - 1);
        // Only the record line of b changes. The links to its old id stay and now lead to nothing,
        // while the links to the id of a meet two records.
        lines[b].replace(2, idB.size(), idA);
        what = "record " + idB.toStdString() + " given the id " + idA.toStdString();
        break;
    }
    case 38: { // a CONT or CONC line at an odd level below the line
        static const int by[] = {0, 2, 3, -1, 1};
        static const char *texts[] = {"more", "", " ", "@I1@", "x\t"};
        const int level = levelOf(lines[i]);
        if (level < 0) return {text, "unchanged " + at};
        const bool cr = lines[i].endsWith('\r');
        // Level plus 0, 2, 3, -1 or 1, where 1 is the proper place of a continuation line. The
        // result is kept from going below 0.
        const int to = std::max(0, level + by[rng() % std::size(by)]);
        const QByteArray t = texts[rng() % std::size(texts)];
        const QByteArray line = QByteArray::number(to) + (rng() % 2 ? " CONT" : " CONC") + (t.isEmpty() ? "" : " " + t);
        // Either after all the lines below line i, or right after line i: subtracting
        // subtreeEnd(i) - i - 1 from subtreeEnd(i) leaves i + 1.
        lines.insert(subtreeEnd(i) - (rng() % 2 ? 0 : subtreeEnd(i) - i - 1), line + (cr ? "\r" : ""));
        what = "line " + line.toStdString() + " below " + at;
        break;
    }
    case 39: { // a very long tag
        // Start of the tag, after the id if there is one. When nothing follows the id, indexOf()
        // gives -1 and the sum is 0, which the next line turns away along with lines without a
        // level.
        const qsizetype tagAt = blank > 0 ? (lines[i].mid(blank + 1).startsWith('@') ? lines[i].indexOf(' ', blank + 1) + 1 : blank + 1) : -1;
        if (tagAt <= 0) return {text, "unchanged " + at};
        const int n = 100 + int(rng() % 5000);
        const QByteArray tag = (rng() % 2 ? "_" : "") + QByteArray(n, "TAGX"[rng() % 4]);
        qsizetype end = lines[i].indexOf(' ', tagAt);
        // The tag ends the line here, so the end lies before a "\r". Otherwise the long tag would
        // swallow the line end or stand behind it.
        if (end < 0) end = lines[i].endsWith('\r') ? lines[i].size() - 1 : lines[i].size();
        // Half the time the long tag takes the place of the old one; else it is added to it, so
        // the line still begins with a tag the reader knows.
        if (rng() % 2) lines[i].replace(tagAt, end - tagAt, tag);
        else lines[i].insert(end, tag);
        what = "a tag " + std::to_string(n) + " long at " + at;
        break;
    }
    case 40: { // pointers and "@" runs inside a text
        static const char *texts[] = {"see @I1@ here", "@@", "@@@@", "x@y", "@I1@@F1@", "@", "@N1@",
                                      "@@I1@", "mail a@b.c @", "@#DJULIAN@"};
        const char *t = texts[rng() % std::size(texts)];
        const int level = levelOf(lines[i]);
        if (level < 0 || blank < 0) return {text, "unchanged " + at};
        const bool cr = lines[i].endsWith('\r');
        if (cr) lines[i].chop(1);
        const QByteArray eol = cr ? "\r" : "";
        // The text goes to the end of the line's own value, into a continuation line below it, or
        // into a note below it. The three may differ in how a leading "@" is read and written.
        switch (rng() % 3) {
        case 0: lines[i] += (lines[i].count(' ') < 2 ? " " : " ") + QByteArray(t) + eol; break;
        case 1:
            lines[i] += eol;
            lines.insert(i + 1, QByteArray::number(level + 1) + (rng() % 2 ? " CONT " : " CONC ") + t + eol);
            break;
        default:
            lines[i] += eol;
            lines.insert(i + 1, QByteArray::number(level + 1) + " NOTE " + t + eol);
            break;
        }
        what = "text \"" + std::string(t) + "\" at or below " + at;
        break;
    }
    case 41: { // an event of any kind with a date of a calendar escape or an odd phrase
        static const char *events[] = {"BIRT", "CHR",  "DEAT", "BURI", "CREM", "ADOP", "BAPM", "BARM", "BLES",
                                       "CONF", "FCOM", "ORDN", "NATU", "EMIG", "IMMI", "CENS", "PROB", "WILL",
                                       "GRAD", "RETI", "EVEN", "MARR", "DIV",  "ENGA", "MARB", "MARS", "ANUL",
                                       "RESI", "OCCU", "EDUC", "BAPL", "ENDL", "SLGC", "SLGS", "_MILT", "FACT",
                                       "EVEN x", "OCCU Smith", "_XYZ"};
        static const char *dates[] = {
            "@#DJULIAN@ 1 JAN 1700/01", "@#DGREGORIAN@ (a phrase)", "INT @#DJULIAN@ 1700 (said so)",
            "FROM @#DJULIAN@ 1700 TO @#DFRENCH R@ 1 VEND 12", "(@#DJULIAN@ 1700)", "@#DUNKNOWN@ 1900",
            "@#DJULIAN@ BET 1700 AND 1701", "@#DHEBREW@ ABT TSH 5600", "@#DJULIAN@ 1 JAN 1700 B.C.",
            "@#DJULIAN@@#DGREGORIAN@ 1700", "@#D@ 1900", "@#DROMAN@ 1 JAN 1900 (in Rome)", "ABT @#DJULIAN@",
            "@#DFRENCH R@ 1 BRUM 2 (an II)", "(1900) 1900", "BEF (before the war)", "1900 (@I1@)",
            "@#DJULIAN@ 29 FEB 1700", "@#DGREGORIAN@ 1582 @#DJULIAN@", "TO @#DJULIAN@ 5 OCT 1582"};
        // The event goes in at level 1, so line i has to be within a record. That record can be of
        // any kind, a source or the header included.
        if (levelOf(lines[i]) < 1) return {text, "unchanged " + at};
        const bool cr = lines[i].endsWith('\r');
        const QByteArray eol = cr ? "\r" : "";
        const char *e = events[rng() % std::size(events)];
        const char *d = dates[rng() % std::size(dates)];
        // Line i and what follows it now stand below the new event: a "2 PLAC" that belonged to a
        // birth becomes the place of this event.
        lines.insert(i, QByteArray("1 ") + e + eol);
        lines.insert(i + 1, QByteArray("2 DATE ") + d + eol);
        what = "event " + std::string(e) + " of date " + d + " before " + at;
        break;
    }
    default: { // the tag of another line of the file
        const QList<QByteArray> other = lines.value(1 + pick(lines.size() - 1)).split(' ');
        const QList<QByteArray> parts = lines[i].split(' ');
        // Index of the tag among the parts: 2 when the part after the level begins with "@", as an
        // id does, else 1.
        const auto tagOf = [](const QList<QByteArray> &p) {
            return p.size() > 1 && p[1].startsWith('@') ? qsizetype(2) : qsizetype(1);
        };
        if (parts.size() > tagOf(parts) && other.size() > tagOf(other)) {
            QList<QByteArray> changed = parts;
            // trimmed() matters when the tag ends its line, because the part then still holds the
            // "\r", which would land in the middle of the changed line.
            changed[tagOf(parts)] = other[tagOf(other)].trimmed();
            what = "tag " + changed[tagOf(parts)].toStdString() + " at " + at;
            lines[i] = changed.join(' ');
        } else {
            what = "unchanged " + at;
        }
        break;
    }
    }
    return {lines.join('\n'), what};
}

// At most about maxLines lines of text from a record start rng picks, after its
// header; whole when it is short.
QByteArray excerpt(const QByteArray &text, qsizetype maxLines, std::mt19937 &rng)
{
    // A text that is not longer than maxLines goes back before any draw, so short files do not use
    // up a number of the sequence.
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() <= maxLines) return text;
    qsizetype headEnd = 1;
    while (headEnd < lines.size() && !lines[headEnd].startsWith('0')) ++headEnd;
    QList<qsizetype> starts;
    // Only starts with at least maxLines lines from them to the end of the text count, so an
    // excerpt is not a few lines from the tail. If there is none, the text is used whole.
    for (qsizetype i = headEnd; i + maxLines < lines.size(); ++i)
        if (lines[i].startsWith('0')) starts << i;
    if (starts.isEmpty()) return text;
    qsizetype from = starts.at(qsizetype(rng() % quint64(starts.size())));
    // The header's lines always come along, as they name the character set the bytes of the
    // excerpt are read by. They are not counted in maxLines.
    QList<QByteArray> out = lines.mid(0, headEnd);
    qsizetype end = from + maxLines;
    while (end < lines.size() && !lines[end].startsWith('0')) ++end;
    // The range ends at a record line, so the last record is complete and the excerpt can be
    // longer than asked. Links to records outside it lead to nothing, which is one more thing the
    // read has to keep.
    out += lines.mid(from, end - from);
    // The "\r" is part of the line, the "\n" comes from join(), and the trailer itself ends
    // without a "\n".
    out += "0 TRLR\r";
    return out.join('\n');
}

// The tests all come down to readAndSave(), one read into a new tree and one save. check()
// compares three such passes, checkEachAnswer() runs check() for each answer about unknown data,
// and checkEachFile() does that for a folder. The passes share the tree, the input path and the
// saved file, so they cannot run at the same time within one process.
class SaveStableTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        // The thread settings outlive a test, and readAndSave() changes them in every pass, so
        // they are kept here to be put back in TearDown().
        savedRead = GEDCOMReadThreads();
        savedWrite = GEDCOMWriteThreads();
        // A clock that stands still: what a read or a save takes from it is the same in every
        // pass, and a check that runs over the turn of a second or a day shows no false
        // difference.
        zolt::Clock::setSource([] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); });
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // The order mirrors SetUp(), with the base class last. The question handler and
        // ExceptionsToNotes are cleared too, so that a later test in the same process does not
        // inherit what was left here.
        SetGEDCOMReadThreads(savedRead);
        SetGEDCOMWriteThreads(savedWrite);
        SetConfirmYesNoHandler({});
        zolt::Clock::setSource({});
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }

    // Reads path into a fresh tree (threads 1: the calling thread alone; else in
    // chunks of a few dozen bytes with records built ahead) and saves it in UTF-8.
    QByteArray readAndSave(const QString &path, int threads)
    {
        // Apart from Threads, the settings are the same in every pass, so a difference between two
        // reads of the same bytes can only come from the number of threads.
        TGEDCOMReadThreads settings;
        settings.Threads = threads;
        settings.MinimumBytes = 0;
        settings.ChunkBytes = 40;
        settings.PieceBytes = 300;
        settings.BuildRecords = true;
        SetGEDCOMReadThreads(settings);
        // The writer is set the same for every pass, so that a difference found is not one between
        // two ways of writing.
        SetGEDCOMWriteThreads({1, 1, 1});
        // The tree of the pass before goes before the new one is made. SetCurrentTree() has to
        // follow before the read, since a current tree set by an earlier pass has just been
        // deleted.
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr);
        // The writer gives persons without a UID a random one; these get fixed ones.
        for (int i = 0; i < tree->INDIviduals.Count(); ++i) {
            TIndividual *person = tree->INDIviduals.at(i);
            // Persons whose UID came from the file keep it. In the second read that holds for the
            // ones given here too, if the first save wrote them.
            if (person->UIDCount() > 0) continue;
            TGedUID uid{};
            // The place in the list is the UID, low byte first: person 300 gets 0x2C and 0x01.
            // Reads that build the persons in the same order thus give the same UIDs, and the
            // first 65,536 persons each get one of their own.
            uid[0] = quint8(i);
            uid[1] = quint8(i >> 8);
            uid[2] = 0x5A;
            person->AddUID(uid);
        }
        const QString out = dir.filePath(u"saved.ged"_qs);
        WriteGEDCOMFile(*tree, out, nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        // Each pass writes to the same path, so the bytes are read back at once; the next save
        // overwrites the file.
        return fileBytes(out);
    }

    // A file of the given bytes under a name of its own (the import log is named
    // after the file, and test programs run side by side).
    QString put(const QByteArray &bytes)
    {
        const QString path = dir.filePath(
            QStringLiteral("input-%1.ged").arg(QCoreApplication::applicationPid()));
        // The path is the same for every call in this process, so each call replaces the input
        // before it. The file is closed, and its bytes written out, when f goes at the end of the
        // function, before the caller reads it.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // The failures of bytes in one answer about unknown data: the save of its save
    // differs from its save, or the parallel read saves other bytes than the read on
    // one thread. first: the save.
    std::string check(const QByteArray &bytes, QByteArray &first)
    {
        // The save of one thread is the measure for both comparisons. It also goes back to the
        // caller, which compares it with the saves of other answers.
        first = readAndSave(put(bytes), 1);
        const QByteArray parallel = readAndSave(put(bytes), 4);
        // Reads the save and not the input, so this is the save of a save. It comes last because
        // put() overwrites the input that the parallel read needs.
        const QByteArray second = readAndSave(put(first), 1);
        std::string failures;
        // Both comparisons are made even when the first finds something, so the message tells
        // whether the saving, the threads or both are at fault.
        if (const std::string d = firstDifference(first, second); !d.empty())
            failures += "the second save differs from the first at " + d + "\n";
        if (const std::string d = firstDifference(first, parallel); !d.empty())
            failures += "the parallel read saves otherwise at " + d + "\n";
        return failures;
    }

    // The same in every answer, each named; and an answer to the question saves what
    // its setting saves.
    std::string checkEachAnswer(const QByteArray &bytes)
    {
        std::string failures;
        // The first save of each answer, by its index in UnknownDataAnswers, kept until the end
        // because a later answer may name an earlier one in sameAs.
        QByteArray saves[std::size(UnknownDataAnswers)];
        for (size_t a = 0; a < std::size(UnknownDataAnswers); ++a) {
            const TUnknownDataAnswer &answer = UnknownDataAnswers[a];
            UseUnknownDataAnswer(answer);
            std::string f = check(bytes, saves[a]);
            // A negative sameAs means there is nothing to compare with. Otherwise it has to be the
            // index of an answer earlier in the table: the save of a later one is still empty at
            // this point.
            if (answer.sameAs >= 0)
                if (const std::string d = firstDifference(saves[answer.sameAs], saves[a]); !d.empty())
                    f += std::string("it saves otherwise than ") + UnknownDataAnswers[answer.sameAs].name +
                         " at " + d + "\n";
            // Each failing answer is named, and the loop goes on, so one run shows whether a file
            // fails in one answer or in several.
            if (!f.empty()) failures += std::string("(unknown data: ") + answer.name + ") " + f;
        }
        return failures;
    }

    // Every file of it, in every answer; gives the number of files.
    int checkEachFile(QDirIterator &it)
    {
        // The count goes back so that a caller can insist on a number. A folder that is missing or
        // empty gives no failure by itself, just 0.
        int files = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            const std::string failures = checkEachAnswer(fileBytes(path));
            // EXPECT and not ASSERT, so that the files after a failing one are still checked.
            EXPECT_TRUE(failures.empty()) << path.toStdString() << ": " << failures;
            ++files;
        }
        return files;
    }

    // In memory where there is such a folder: every save waits for its bytes to reach
    // the disk, which there costs nothing.
    QTemporaryDir dir{QFileInfo(u"/dev/shm"_qs).isWritable() ? u"/dev/shm/zolt-stable-XXXXXX"_qs
                                                              : QDir::tempPath() + u"/zolt-stable-XXXXXX"_qs};
    TGEDCOMReadThreads savedRead;
    TGEDCOMWriteThreads savedWrite;
};

} // namespace

TEST_F(SaveStableTest, EverySampleSavesToAFixedPoint)
{
    QDirIterator it(QStringLiteral(ZOLT_TESTDATA_DIR), {u"*.ged"_qs, u"*.GED"_qs}, QDir::Files,
                    QDirIterator::Subdirectories);
    const int files = checkEachFile(it);
    // A floor and not an exact number, so further samples can be added freely, while a wrong path,
    // which would check nothing, fails.
    EXPECT_GE(files, 30) << "the public test files were not found in " << ZOLT_TESTDATA_DIR;
}

TEST_F(SaveStableTest, ProjectFixturesSaveToAFixedPoint)
{
    // Looks in the folder itself, not in folders below it.
    QDirIterator it(fixture(u"gedcom"_qs), {u"*.ged"_qs}, QDir::Files);
    const int files = checkEachFile(it);
    EXPECT_GE(files, 20) << "the project's fixtures were not found";
}

// Small files each of a shape that a save once changed.
TEST_F(SaveStableTest, ShapesOnceChangedBySaving)
{
    // "|" stands for a NUL.
    const QByteArray head = "0 HEAD\n1 CHAR UTF-8\n";
    // A QByteArray made from a string literal ends at the first NUL, so a NUL cannot be written in
    // these bodies directly and "|" has to stand in for it. A body must therefore not use "|" as
    // text.
    const struct {
        const char *what;
        QByteArray body;
    } rows[] = {
        {"events without a date among dated ones",
         "0 @I1@ INDI\n1 NAME Anna /Roth/\n1 BIRT\n2 DATE 1520\n1 CHR\n1 DEAT\n"
         "2 DATE 28 JAN 1546/47\n1 EVEN\n2 TYPE One\n1 EVEN\n2 TYPE Two\n1 EVEN\n"
         "2 TYPE Dated\n2 DATE 28 JAN 1547\n1 RELI a\n1 RELI b\n2 DATE 1530\n1 RELI c\n"
         "1 RELI d\n2 DATE MAR 1546\n1 RELI e\n1 RESI\n2 PLAC Town\n1 EVEN\n2 TYPE Three\n"
         "1 EVEN\n2 TYPE Four\n2 DATE 1547\n"},
        {"a NUL in place of the blank after the level",
         "0 @I1@ INDI\n1|NAME Joe/Williams/\n1 BIRT\n2|DATE 1900\n2 PLAC Town\n"},
        {"lines without a level",
         "0 @I1@ INDI\n1 NAME Joe /Williams/\n\x01 SEX M\n1 BIRT\nx DATE 1900\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n\xFF MARR\n"},
        {"a record line without the blank",
         "0|@I2@ INDI\n1 NAME Lost /Line/\n0 @I1@ INDI\n1 NAME A /B/\n"},
        {"a submitter's unknown lines, one below its change date",
         "0 @U1@ SUBM\n1 NAME Sub /Mitter/\n1 CHAN\n2 DATE 1 JAN 2000\n2 NOTE A note\n"
         "3 CONT more\n1 _MYOWNTAG mine\n"},
        {"a fact read as an event", "0 @I1@ INDI\n1 NAME A /B/\n1 FACT Blue\n2 TYPE Eyes\n"},
        {"a note text that begins with @",
         "0 @I1@ INDI\n1 NAME A /B/\n1 @I7@ INDI\n1 NOTE @@ at the start\n"},
        {"a family's links to nothing, a child's twice",
         "0 @F1@ FAM\n1 HUSB @I7@\n1 WIFE @I6@\n1 CHIL @I9@\n1 CHIL @I8@\n1 CHIL @I8@\n"},
        {"a child's link to nothing twice, the second with its relation",
         "0 @F1@ FAM\n1 HUSB @I7@\n1 WIFE @I6@\n1 CHIL @I9@\n1 CHIL @I9@\n2 _FREL Natural\n"
         "2 _MREL Natural\n"},
        {"a child's link to nothing twice at a deeper level",
         "0 @F1@ FAM\n1 HUSB @I7@\n1 CHIL @I1@\n4 CHIL @I9@\n4 CHIL @I9@\n1 CHIL @I2@\n"},
        {"a marriage link to nothing twice at a deeper level",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F7@\n1 SEX M\n3 FAMS @F8@\n3 FAMS @F8@\n1 FAMS @F9@\n"
         "0 @F9@ FAM\n1 HUSB @I1@\n"},
        {"a person's links to nothing, a family's twice",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F7@\n1 FAMS @F8@\n1 FAMS @F8@\n1 FAMC @F9@\n"
         "1 FAMC @F6@\n1 FAMC @F6@\n"},
        {"a damaged tag before a pointer to nothing",
         "0 @I1@ INDI\n1 NAME A /B/\n1 \x80\x01MS @I2@\n0 @F1@ FAM\n1 \xAD\x01IL @I3@\n"},
        {"a child that only its own FAMC names, born between the family's children",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 1490\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME C /B/\n"
         "1 BIRT\n2 DATE 1500\n1 FAMC @F1@\n0 @I3@ INDI\n1 NAME D /B/\n1 BIRT\n2 DATE 1495\n"
         "1 FAMC @F1@\n0 @F1@ FAM\n1 CHIL @I1@\n1 CHIL @I2@\n"},
        {"a woman named husband beside a wife's link to nothing",
         "0 @I1@ INDI\n1 NAME A /B/\n1 SEX F\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n"},
        {"a man's family link beside a husband of no sex",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME C /D/\n1 SEX M\n"
         "1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n"},
        {"partners only their own family links give, the woman first",
         "0 @F1@ FAM\n1 MARR\n0 @I1@ INDI\n1 NAME A /B/\n1 SEX F\n1 FAMS @F1@\n0 @I2@ INDI\n"
         "1 NAME C /D/\n1 SEX M\n1 FAMS @F1@\n"},
        {"a person's task among task records",
         "0 @T1@ _TODO\n1 TITL First\n0 @I1@ INDI\n1 NAME A /B/\n1 _TODO\n2 TITL Mine\n"
         "0 @T2@ _TODO\n1 TITL Last\n"},
        {"a change date given again without a date, a change date with two dates",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 CHAN\n2 DATE 26 APR 1753\n"
         "2 DATE 9 SEP 2011\n3 TIME 14:40:26\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHAN\n"
         "2 DATE 26 MAR 2016\n3 TIME 00:05:02\n1 CHAN\n"},
        {"a NAME without name parts twice, and before a given name outside it",
         "0 @I1@ INDI\n1 NAME\n1 NAME\n1 SEX M\n0 @I2@ INDI\n1 NAME\n1 GIVN F\n"},
        {"an event's quality with its continuation lines",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 DEAT\n2 _WITN John\n3 CONT more\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 CENS\n2 PLAC The place\n2 QUAY A note\n"
         "3 CONT continued. The word TE\n3 CONC ST is whole\n"},
        {"lines below levels the file skipped",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F7@\n1 CHAN\n2 DATE 1 JAN 2000\n0 @I2@ INDI\n"
         "2 DATE 1795\n1 NAME C /D/\n1 FAMS @F8@\n1 FAMS @F9@\n1 DEAT\n2 DATE 1749\n"
         "4 FAMC @F3@\n4 CONC not the type\n1 CHAN\n2 DATE 1 JAN 2000\n"
         "3 _UPD 1 JAN 2000 10:00:00\n0 @F7@ FAM\n1 HUSB @I1@\n0 @F8@ FAM\n1 HUSB @I2@\n"
         "0 @F9@ FAM\n1 HUSB @I2@\n0 @S1@ SOUR\n1 TITL T\n1 REPO @R9@\n2 CALN 1\n"
         "4 _SHELF 3\n0 @R9@ REPO\n1 NAME Library\n"},
        {"pointers in unknown and damaged lines, citations of sources not in the file",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _XY @S1@\n1 S\x01UR @S2@\n1 SOUR @S5@\n1 SOUR @S6@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 _XY @S3@\n2 _Z @S4@\n1 SOUR @S5@\n"},
        {"lines that skip a level after the record line, the record before ending in a change date",
         "0 @F1@ FAM\n1 CHAN\n2 DATE 1 JAN 2000\n3 TIME 10:00:00\n0 @I1@ INDI\n2 DATE 23 JAN 2016\n"
         "1 NAME A /B/\n1 CHAN\n2 DATE 2 FEB 2001\n"
         "0 @S2@ SOUR\n2 DATE 25 MAR 2018\n1 TEXT t\n1 CHAN\n2 DATE 8 SEP 2020\n"},
        {"a submitter's address beside a long line",
         "0 @U1@ SUBM\n1 NAME Sub /Mitter/\n1 ADDR Main Street 1\n2 ADR2 Back door\n2 CITY Town\n"
         "2 POST 12345\n0 @I1@ INDI\n1 NAME A /B/\n1 NOTE LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\n"},
        {"address parts longer than a line",
         "0 @I1@ INDI\n1 NAME A /B/\n1 RESI\n2 ADDR\n3 CITY Leiden word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11 word12 word13 word14 word15 word16 word17 word18 word19 word20 word21 word22 word23 word24 word25 word26 word27 word28 word29 word30 word31 word32 word33 word34 word35 word36 word37 word38 word39 word40 word41 word42 word43 wo\n"
         "3 POST 123\n0 @R1@ REPO\n1 NAME R\n1 ADDR Street\n2 CITY rd44 word45 word46 word47 word48 word49 word50 word51 word52 word53 word54 word55 word56 word57 word58 word59 word60 word61 word62 word63 word64 word65 word66 word67 word68 word69 word70 word71 word72 word73 word74 word75 word76 word77 word78 word79\n"},
        {"continuation lines after a note pointer in an ordinance",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BAPL\n2 NOTE @N1@\n3 CONT more\n"
         "3 CONC text\n0 @F1@ FAM\n1 HUSB @I1@\n1 SLGS\n2 DATE 1900\n2 NOTE @N1@\n3 CONT more\n"
         "3 CONC text\n2 TEMP SLAKE\n0 @N1@ NOTE Note\n"},
        {"a name of a suffix only",
         "0 @I1@ INDI\n1 NAME\n2 NSFX Jr.\n0 @I2@ INDI\n1 NAME\n2 NPFX Dr.\n2 NSFX Jr.\n"},
        {"lines kept below an event's place between lines read",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Town\n3 _X a\n3 FORM City\n3 _Y b\n"
         "3 MAP\n4 LATI N1\n4 LONG E2\n3 _Z c\n2 DATE 1900\n"},
        {"a note beginning with a blank line, a long place ending in a blank",
         "0 @I1@ INDI\n1 NAME A /B/\n1 NOTE\n2 CONT second line\n1 BIRT\n2 PLAC Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, Place, end \n"
         "0 @N1@ NOTE\n1 CONT after a blank\n"},
        {"a person's record again, with its families in another order",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 FAMS @F2@\n0 @I1@ INDI\n1 NAME A /C/\n"
         "1 FAMS @F2@\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n0 @F2@ FAM\n1 HUSB @I1@\n"},
        {"a submitter's note at the level below its lines",
         "0 @U1@ SUBM\n1 NAME Sub\n2 NOTE A note\n1 ADDR Street\n2 NOTE Other\n3 CONT more\n"},
        {"a place record's type before its coordinates, with a line below it",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Berlin\n0 @L2@ PLAC\n1 NAME Berlin\n"
         "1 TYPE DEGREE\n2 CONT more\n1 MAP 52.5N 13.4E\n0 @L3@ _LOC\n1 NAME Bonn\n1 TYPE DEGREE\n"
         "1 MAP\n2 LATI N50.7\n"},
        {"a repository link to nothing with a blank after the pointer",
         "0 @S1@ SOUR\n1 TITL T\n1 REPO @R1@ \n2 NOTE Shelf 3\n2 CALN 7\n0 @S2@ SOUR\n1 TITL U\n"
         "1 REPO  @R2@\n2 NOTE Box 1\n0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F9@ \n2 NOTE Wed\n"},
        {"a repository's address twice, repositories without a name",
         "0 @R1@ REPO\n1 NAME Lib\n1 ADDR Main Street 1\n1 ADDR Main Street 1\n0 @R2@ REPO\n"
         "0 @R3@ REPO\n0 @R4@ REPO\n1 NAME\n0 @I1@ INDI\n1 NAME A /B/\n1 RESI\n2 ADDR Lane 2\n2 ADDR lane 2\n0 @S1@ SOUR\n1 TITL T\n1 REPO @R2@\n"},
        {"one attendee linked three times to an event",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 ASSO @I2@\n2 ASSO @I2@\n2 ASSO @I2@\n1 DEAT\n"
         "2 ASSO @I9@\n2 ASSO @I9@\n3 RELA Friend\n2 ASSO @I9@\n3 _X y\n0 @I2@ INDI\n1 NAME C /D/\n"},
        {"a line of a level alone with a line below it",
         "0 @I1@ INDI\n1 NAME A /B/\n1\n2 DATE 10 NOV 1518\n1 BIRT\n2 DATE 1500\n"},
        {"a submitter's note with continuation lines at a level the file skipped",
         "0 HEAD\n1 CHAR UTF-8\n1 SUBM @U1@\n0 @U1@ SUBM\n3 NOTE A note\n4 CONT more\n"
         "4 CONC text\n1 NAME Sub\n2 NOTE Other\n3 CONT and\n"},
        {"a submitter's empty notes, one at a level the file skipped",
         "0 HEAD\n1 CHAR UTF-8\n1 SUBM @U1@\n0 @U1@ SUBM\n2 NOTE\n1 NAME Sub\n1 NOTE\n1 NOTE @N1@\n"
         "0 @N1@ NOTE n\n"},
        {"a line below a person's address, read on workers building records ahead",
         "0 @I2@ INDI\n0 @I3@ INDI\n1 NAME Joe /Williams/\n1 ADDR\n2 DATE 11 Jun 1861\n"},
        {"lines no reader takes below a repository link to nothing",
         "0 @S1@ SOUR\n1 TITL T\n1 REPO @R9@\n2 CALN 1\n3 _X y\n2 NOTE a note\n2 _FOO bar\n"
         "A @R9@ REPO\n1 NAME Library\n1 _BAR x\n2 _Q q\n1 DATA\n2 _Z z\n"},
        {"a NUL or another control byte before or in a line's level, id or tag",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n|2 DATE 1900\n2 PLAC Town\n| 1 DEAT\n"
         "\x01|0 @I2@ INDI\n1 NAME C /D/\n1\t\x1E"
         "EDUC School\n1 _X\x1F"
         "1 y\n0 |@I3@ I\x1B"
         "NDI\n"},
        {"blank lines and lines of control bytes in another program's record and after a "
         "trailer",
         "0 @U1@ _CUSTOM\n1 _A a\n\x01\x1B\n   \n2 _B b\n0 @I1@ INDI\n1 NAME A /B/\n0 TRLR\n"
         "\x01\n"},
        {"a photo link to a missing medium", "0 @I1@ INDI\n1 NAME A /B/\n1 _PHOTO @M9@\n"},
        {"a change date with a time and no date",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHAN\n2 TIME 10:11:12\n0 @M1@ OBJE\n1 FILE a.jpg\n"
         "1 CHAN\n2 TIME 10:11:12\n"},
        {"change dates with a time before 30 DEC 1899, one of a two-digit year",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHAN\n2 DATE 1 JAN 1800\n3 TIME 06:00:00\n0 @I2@ INDI\n"
         "1 CHAN\n2 DATE 1 JAN 45\n3 TIME 6:00:00\n0 @F1@ FAM\n1 CHAN\n2 DATE 29 DEC 1899\n"
         "3 TIME 23:59:59\n"},
        {"continuation lines below lines read into fields or below a skipped level",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 1900\n2 RIN 7\n3 CONT more\n3 CONC text\n"
         "1 DEAT\n2 _PRI Y\n3 CONC x\n1 BURI\n2 DATE 1749\n4 CONT y\n1 CHR\n2 TEMP SLAKE\n"
         "3 CONT z\n1 BAPL\n2 NOTE @N1@\n3 CONT more\n2 _UID 12\n3 CONC u\n0 @N1@ NOTE n\n"},
        {"dates below attendees, an empty witness, an attendee spelled like a calendar escape",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 _WITN\n3 DATE 1900\n3 CONT x\n1 DEAT\n2 DATE 1950\n"
         "2 _WITN Hans\n3 DATE 1951\n1 BURI\n2 ASSO @I9@\n3 DATE 1960\n1 CHR\n2 _GODP Karl\n"
         "3 DATE 1890\n1 CREM\n2 _ASSO @#DJULIAN@\n3 AGE 30\n1 ENDL\n2 _WITN\n3 DATE 1900\n"},
        {"lines of no-break spaces alone in an event, in a family, after the trailer",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n\xC2\xA0\xC2\xA0\n2 DATE 1900\n1 FAMS @F1@\n0 @F1@ FAM\n"
         "\xC2\xA0 \xC2\xA0\n1 HUSB @I1@\n0 TRLR\n\xC2\xA0\xC2\xA0\n"},
        {"a type of continuation lines, then an empty type",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 CONC x\n2 TYPE\n1 DEAT\n2 TYPE t\n2 TYPE \n1 OCCU Smith\n"
         "2 TYPE Work\n2 TYPE\n"},
        {"lines below a place's link to a place record not in the file",
         "0 @I1@ INDI\n1 NAME A /B/\n1 DEAT\n2 PLAC Kiel\n3 _LOC @L9@\n4 CONC x\n1 BIRT\n2 PLAC Bonn\n"
         "3 _LOC @L8@\n4 _X y\n5 _Z z\n1 BURI\n2 PLAC @L7@\n3 CONC more\n"},
        {"continuation lines of a blank alone below lines without a value",
         "0 @I1@ INDI\n1 NAME A /B/\n1 DEAT\n2 CONC  \n1 OCCU\n2 CONC  \n1 EVEN\n2 CONC  \n"
         "2 TYPE t\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 DIV \n2 CONC  \n"},
        {"a place's link to nothing with a line below, named like a place record of the save",
         "0 @I1@ INDI\n1 NAME A /B/\n1 DEAT\n2 PLAC Kiel\n3 _LOC @L2@\n4 CONC x\n1 BIRT\n"
         "2 PLAC Bonn\n3 MAP\n4 LATI N50.7\n1 BURI\n2 PLAC Ulm\n3 MAP\n4 LATI N48.4\n"},
        {"unknown lines below a family's events on a person's lines, after unknown data before",
         "0 @F1@ FAM\n1 NAME x\n0 @I2@ INDI\n1 MARR\n2 GIVN John\n1 ENGA\n2 _X y\n1 DIV\n"},
        {"a stray byte after a record's level", "0\xC3 @I24@ INDI\n1 NAME E /F/\n"},
        {"ANSEL diacritics at the end of values, before CONT lines and before blanks",
         "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Hans /Roth/ Z\xE8\n1 TITL Dr\xE2\n1 BIRT\n"
         "2 PLAC K\xE8\n3 CONT x\n2 NOTE Br\xE8\n3 CONT und\xE0\n3 CONT Z\xE8 y\n1 OCCU Smith\xE8\xE2\n"
         "2 TYPE t\xE8\n1 SOUR @S1@\n2 PAGE 5\xE8\n0 @N1@ NOTE Text\xE8\n1 CONC more\xFE\n1 CONT \xE8\n"
         "0 @S1@ SOUR\n1 TITL Book\xE1\n1 TEXT Te\xE1\n2 CONC xt\xE1\n"},
        {"unknown lines of events that go back under their own tag, built ahead after unknown "
         "data of the header",
         "0 HEAD\n1 CHAR UTF-8\n3 ADDR\n4 FORM jpg\n5 TYPE photo\n0 @I1@ INDI\n1 NAME A /B/\n"
         "1 FAMS @F1@\n1 MARR\n2 GIVN Steven\n2 _X y\n0 @F1@ FAM\n1 HUSB @I1@\n1 NCHI 2\n2 _Y z\n"},
        {"a person's place and address lines with blanks at their ends, one below a skipped level",
         "0 @I1@ INDI\n1 NAME A /B/\n1 PLAC  Amsterdam, \n1 ADR1 x \n1 ADR2  y\n1 PHON 1 \n"
         "0 @I2@ INDI\n2 PLAC Kiel \n"},
        {"continuation lines of blanks alone below events and attributes",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BIRT\n2 CONC  \n1 DEAT\n2 CONC \n2 CONC  \n"
         "1 OCCU\n2 CONC  \n0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 CONC  \n"},
        {"lines below places' links to place records not in the file, among more place records "
         "than their ids",
         "0 @I1@ INDI\n1 NAME A /B/\n" +
             [] {
                 QByteArray events;
                 // Ten places with coordinates of their own, E1 to E10, before two links to @L9@
                 // and @L4@ that no record answers. Both numbers lie within ten, so ids that a
                 // save numbers from 1 could run into them.
                 for (int i = 1; i <= 10; ++i)
                     events += "1 CENS\n2 PLAC Town" + QByteArray::number(i) + "\n3 MAP\n4 LONG E" +
                               QByteArray::number(i) + "\n";
                 return events;
             }() +
             "1 RESI\n2 PLAC Kiel\n3 _LOC @L9@\n4 CONC x\n1 RESI\n3 _LOC @L4@\n4 CONC y\n2 PLAC Ulm\n"},
        {"a source of an abbreviation longer than a line and no title",
         "0 @S1@ SOUR\n1 ABBR Records" + QByteArray("Place, ").repeated(40) + "end\n"},
        {"godparents by name, with roles, notes and lines below",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHR\n2 DATE 1901\n2 _GODP Eva Roth\n3 RELA Godmother\n"
         "3 NOTE n\n1 _GODP Karl Roth\n2 RELA Godfather\n2 NOTE The uncle\n3 CONT more\n"
         "2 DATE 1 JAN 1900\n2 _X y\n1 _GODF Fritz\n2 CONT Bauer\n2 CONC s\n0 @I2@ INDI\n"
         "1 NAME C /D/\n1 _CWITN Otto\n2 ROLE Witness\n2 _UID 12\n"},
        {"damaged lines right below unknown lines of a person, a family, an event, a source",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 _XYZ foo\n\x01 DATE 1900\n2 PLAC Town\n"
         "1 BIRT\n2 DATE 1901\n2 _XYZ foo\nX NOTE bar\n3 PLAC Town\n1 DEAT\n2 DATE 1950\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 _XYZ foo\n\x01 DATE 1900\n2 PLAC Town\n\x01 DATE 1\n"
         "3 DATE 2\n2 TYPE t\n1 MARR\n2 DATE 1920\n1 DIV\n2 DATE 1930\n0 @S1@ SOUR\n1 TITL T\n"
         "1 _XYZ foo\n\xFF\x01IL x\n2 PLAC Town\n"},
        {"a link to nothing with an id of 3,000 characters",
         "0 @F1@ FAM\n1 CHIL @I2" + QByteArray(2998, 'x') + "@\n1 _KIN @I3" +
             QByteArray(2998, 'y') + "@\n"},
        {"a family's member links with text after the pointer, one longer than a line",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@word0 more\n"
         "1 WIFE @I2@ and\n2 _X below\n1 CHIL @I3@" + QByteArray("word ").repeated(400) + " w\n1 CHIL @I4\n"},
        {"a person's family links with text after the pointer, one longer than a line, and of words",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@ the first\n1 FAMC @F2@x\n2 PEDI birth\n"
         "1 FAMS @F3@" + QByteArray("word ").repeated(400) + " w\n2 GIVN Anna Maria\n"
         "1 FAMS Anna Maria Bach\n0 @F1@ FAM\n1 HUSB @I1@\n0 @F2@ FAM\n1 CHIL @I1@\n"
         "1 WIFE Maria  /Bach/\n"},
        {"a medium's format longer than a line, and one continued",
         "0 @I1@ INDI\n1 NAME A /B/\n1 OBJE\n2 FILE x.jpg\n3 FORM " + QByteArray("jpeg ").repeated(70) +
             "end\n2 TITL Photo\n1 OBJE\n2 FILE y.jpg\n3 FORM jp\n4 CONC eg\n2 TITL Other\n"
             "0 @M1@ OBJE\n1 FILE z.jpg\n2 FORM " + QByteArray("png ").repeated(80) + "end\n"
             "2 TITL Record\n0 @M2@ OBJE\n1 FILE w.gif\n1 FORM gi\n2 CONC f\n1 TITL Old\n"},
        {"a family's witnesses by name and by a pointer with text after it, with roles",
         "0 @F1@ FAM\n1 MARR\n1 _WITN Karl Roth\n2 RELA Best man\n1 _WITN @I9@ x\n1 _MWITN @I8@ y\n"
         "2 TYPE t\n0 @F2@ FAM\n1 _RWITN Eva\n2 ROLE r\n1 _WITN @I1@\n0 @I1@ INDI\n1 NAME A /B/\n"},
        {"values longer than a line of events that keep their own tag, a schema's among them",
         "0 HEAD\n1 SOUR FTM\n1 CHAR ANSI\n0 @I1@ INDI\n1 NAME A /B/\n1 _MILT Infanterie" +
             QByteArray("Place, ").repeated(40) + "end\n1 FACT " + QByteArray("Fact, ").repeated(50) +
             "end\n2 TYPE t\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 CLAW " +
             QByteArray("Law ").repeated(70) + "end\n"},
        {"marriage and divorce lines of \"Y\" whose type gives the status against it",
         "0 @F1@ FAM\n1 MARR Y\n2 DATE 1900\n2 TYPE NOT MARRIED\n0 @F2@ FAM\n1 DIV Y\n2 TYPE N\n"
         "2 DATE 1910\n0 @F3@ FAM\n1 DIV Y\n2 TYPE N\n"},
        {"a submitter's web address with blanks before it, in a record too long to go back as read",
         "0 @U1@ SUBM\n1 NAME S\n1 PHON 0421 " + QByteArray("Place, ").repeated(40) +
             "end\n1 _URL  http://b.test\n"},
        {"places of other programs' residence tags with blanks at their ends, one longer than a line",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _LEBENSORT Hamburg" + QByteArray("word ").repeated(60) +
             "\n1 _BUERGERORT  Basel \n"},
        {"continuation lines of blanks alone after the values of attributes and titles",
         "0 @I1@ INDI\n1 NAME A /B/\n1 OCCU Smith\n2 CONC  \n1 TITL Dr\n2 CONC  \n1 _TITL2 Graf\n"
         "2 CONC  \n1 _TITL3 von\n2 CONC  x \n"},
        {"divorce lines of \"Y\" or \"N\" that stay as events before a line saying the family never married",
         "0 @F1@ FAM\n1 DIV Y\n2 DATE 1920\n1 MARR NOT MARRIED\n0 @F2@ FAM\n1 DIV N\n2 NOTE n\n"
         "1 MARR NOT MARRIED\n0 @F3@ FAM\n1 _STAT NOT MARRIED\n1 DIV Y\n"},
        {"persons built ahead whose labelled notes become events and sources, some of them whole",
         "0 HEAD\n1 SOUR GEN-Master\n2 VERS 3.0\n1 CHAR ANSI\n" + [] {
             QByteArray people;
             // Six pairs of persons, I1 to I6 and I11 to I16. The + 10 keeps the ids apart, and
             // the two notes of a pair bear different labels.
             for (int i = 1; i <= 6; ++i)
                 people += "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME A /B/\n"
                           "1 NOTE  Todesursache: Fieber Grabnr.: 17  in  Friedhof Ost\n0 @I" +
                           QByteArray::number(i + 10) + "@ INDI\n1 NAME C /D/\n1 NOTE Born. "
                           "Geburtsname: Meyer Registriernummer Geburtsurkunde: 12  in  Amt Nord\n";
             return people;
         }()},
        {"event values that CONC lines begin with blanks",
         "0 @I1@ INDI\n1 NAME A /B/\n1 EVEN\n2 CONC  incididunt sed\n2 TYPE Military\n1 EVEN\n"
         "2 CONC  \n2 CONC  alone\n1 OCCU\n2 CONC  Smith\n"},
        {"marriages and divorces whose value a status type pushed aside",
         "0 @F1@ FAM\n1 MARR civil\n2 DATE 1899\n2 TYPE NOT MARRIED\n0 @F2@ FAM\n1 DIV civil\n"
         "2 DATE 1899\n2 TYPE N\n0 @F3@ FAM\n1 DIV x\n2 TYPE Y\n2 NOTE n\n"},
        {"continuation lines at the level of note links of a person, an event, a family, a source",
         "0 @N1@ NOTE First\n0 @I1@ INDI\n1 NAME A /B/\n1 NOTE @N1@\n1 CONT more\n1 CONT and more\n"
         "1 BIRT\n2 NOTE @N1@\n2 CONT ev\n2 DATE 1900\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n"
         "1 NOTE @N1@\n1 CONT fam\n1 MARR\n0 @S1@ SOUR\n1 NOTE @N1@\n1 CONT src\n1 TITL T\n"},
        {"a further role below attendees' links, a godparent's among them",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHR\n2 _GODP @I2@\n3 RELA Taufpatin\n2 _GODP @I9@\n"
         "3 RELA Taufpate\n2 ASSO @I2@\n3 RELA Friend\n3 RELA Neighbour\n0 @I2@ INDI\n1 NAME C /D/\n"},
        {"blank continuation lines at the end of godparents', witnesses' and qualities' notes",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHR\n2 _GODP Hans\n3 CONT \n3 CONT \n2 _GODP Eva\n3 CONT x\n"
         "3 CONT \n2 QUAY 3\n3 CONT \n2 _WITN Karl\n3 CONT \n2 _WITN\n1 BAPM\n2 _WITN Otto\n"
         "3 CONT \n0 @I2@ INDI\n2 _GODP Hans Meyer\n3 CONT \n1 _GODP Karl\n2 CONT \n"},
        {"place records with a further name line after an abbreviation of the first, an empty name",
         "0 @L1@ _LOC\n1 NAME Berlin\n1 ABBR Berlin\n1 PLAC Hamburg\n2 _X y\n0 @L2@ _LOC\n1 NAME\n"
         "1 PLAC Kiel\n0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Berlin\n"},
        {"lines below an event's label and comment notes",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 LABL a label\n3 _X y\n2 DATE 1900\n1 DEAT\n2 COMM b\n"
         "3 ASSO @#DJULIAN@\n"},
        {"other programs' events whose date, place or type lines are empty",
         "0 @F1@ FAM\n1 _HOCHZEIT\n2 DATE\n0 @F2@ FAM\n1 _HOCHZEIT\n2 PLAC \n2 NOTE n\n0 @I1@ INDI\n"
         "1 NAME A /B/\n1 _X\n2 TYPE\n1 _Y\n2 DATE 1900\n"},
        {"note records of the confidential mark alone, on a line of its own",
         "0 @N1@ NOTE ~\n0 @N2@ NOTE ~\n1 CONT text\n0 @N3@ NOTE ~x\n0 @I1@ INDI\n1 NAME A /B/\n"
         "1 NOTE @N1@\n1 NOTE @N2@\n"},
        {"continuation lines below an event's date and place after a skipped level",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 12 MAR 1850\n99 PLAC Brem\n3 CONC en\n1 DEAT\n"
         "2 PLAC Kiel\n9 _X y\n3 CONT z\n"},
        {"counties of other programs, empty and with blanks around them, added to places",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Brem\n2 _COU\n1 DEAT\n2 _COU  Kreis \n2 PLAC Kiel\n"
         "3 _COU x \n"},
        {"values written as texts that begin with \"@\", of events, notes and another program's line",
         "0 @N1@ NOTE n\n0 @I1@ INDI\n1 NAME A /B/\n1 OCCU @@N1@\n1 EVEN @@N1@\n2 TYPE t\n"
         "1 NOTE @@N1@\n1 MILI @@N1@\n1 BIRT @@N1@\n2 NOTE @@N1@\n1 _MILT Navy\n1 DEAT @N9@\n"},
    };
    for (const auto &row : rows) {
        // A row of a header of its own gives it whole.
        const QByteArray body = QByteArray(row.body).replace('|', '\0');
        // The trailer added here is seven bytes, "0 TRLR\n", and the loop below inserts at size()
        // - 7, just before it. The extra records so keep their order and the trailer stays last;
        // changing the trailer's text means changing the 7 as well.
        QByteArray file = (body.startsWith("0 HEAD") ? QByteArray() : head) + body + "0 TRLR\n";
        // Enough records for the workers to build some ahead.
        for (int i = 0; i < 30; ++i)
            file.insert(file.size() - 7, "0 @X" + QByteArray::number(i) + "@ INDI\n1 NAME X /Y/\n");
        const std::string failures = checkEachAnswer(file);
        EXPECT_TRUE(failures.empty()) << row.what << ": " << failures;
    }
}

// UTF-16 files, in either byte order, with surrogate pairs cut by CONC lines wherever
// a text goes on: a value, a record line's text, another program's line, a CONC line.
TEST_F(SaveStableTest, Utf16FilesWithCutPairsSaveToAFixedPoint)
{
    // The two halves of one character outside the first 65,536, U+1F600. Each line that ends in
    // high is followed by a CONC line that begins with low, apart from the _Q line, where the half
    // stays alone.
    const QChar high(0xD83D), low(0xDE00);
    const QString text = u"0 HEAD\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n1 NAME A /B"_qs + high +
                         u"\r\n2 CONC "_qs + low + u"/\r\n1 NOTE x"_qs + high + u"\r\n2 CONC "_qs + low +
                         u"y"_qs + high + u"\r\n2 CONC "_qs + low + u"\r\n1 _XYZ a"_qs + high +
                         u"\r\n2 CONC "_qs + low + u"b\r\n2 _Q "_qs + high + u"\r\n1 BIRT\r\n2 PLAC K"_qs +
                         high + u"\r\n3 CONC "_qs + low + u"ln\r\n0 @N1@ NOTE T"_qs + high +
                         u"\r\n1 CONC "_qs + low + u"z\r\n0 TRLR\r\n"_qs;
    for (const bool bigEndian : {false, true}) {
        // The byte-order mark U+FEFF in the order of the file: FE FF for big-endian, FF FE for
        // little-endian.
        QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const QChar c : text) {
            // Each UTF-16 unit is split into its two bytes by hand, so the halves go out as they
            // are and no encoder can join or replace them. The unit D83D becomes D8 3D in
            // big-endian and 3D D8 in little-endian order.
            const char h = char(c.unicode() >> 8), l = char(c.unicode() & 0xFF);
            bytes.append(bigEndian ? h : l).append(bigEndian ? l : h);
        }
        const std::string failures = checkEachAnswer(bytes);
        EXPECT_TRUE(failures.empty()) << (bigEndian ? "big-endian: " : "little-endian: ") << failures;
    }
}

TEST_F(SaveStableTest, DamagedFilesSaveToAFixedPoint)
{
    // Small files whole and excerpts of larger ones, in 8-bit encodings so that the
    // parallel read takes them.
    const QStringList files = {
        u"gedcom555/555SAMPLE.GED"_qs, u"gedcom555/REMARR.GED"_qs, u"gedcom555/SSMARR.GED"_qs,
        u"samples/bach.ged"_qs,        u"samples/allged.ged"_qs,   u"samples/kennedy.ged"_qs,
        u"samples/bourbon.ged"_qs,     u"samples/washington.ged"_qs,
        u"samples/royal92.ged"_qs,     u"torture/TGC55C.ged"_qs,
    };
    // texts and names run side by side: which picks a text and names its file in the message, so
    // whatever adds to one has to add to the other.
    QList<QByteArray> texts;
    for (const QString &f : files)
        texts << fileBytes(gedcomSample(f));
    // And the project's fixtures, which hold other programs' shapes the samples lack
    // (family witnesses, labelled notes, custom tags, submitters).
    // In the order of their names, so that a seed gives the same mutants everywhere.
    QStringList names = files;
    const QDir fixtures(fixture(u"gedcom"_qs));
    for (const QString &f : fixtures.entryList({u"*.ged"_qs}, QDir::Files, QDir::Name)) {
        names << fixtures.filePath(f);
        texts << fileBytes(names.last());
    }
    // Without the fixtures the draws would be made from fewer texts, and a seed would give other
    // mutants than elsewhere, so the test stops here.
    ASSERT_GT(texts.size(), files.size()) << "the project's fixtures were not found";
    // A campaign sets more mutants and another seed in the environment.
    const int mutants = qEnvironmentVariableIsSet("ZOLT_STABLE_MUTANTS")
                            ? qEnvironmentVariableIntValue("ZOLT_STABLE_MUTANTS")
                            : 300;
    // The value is read as a signed number and turned into an unsigned one. The seed stands in
    // every failure message, so the run can be repeated by setting it here.
    const quint32 seed = qEnvironmentVariableIsSet("ZOLT_STABLE_SEED")
                             ? quint32(qEnvironmentVariableIntValue("ZOLT_STABLE_SEED"))
                             : 20261217u;
    // The numbers of mt19937 are fixed by the C++ standard, but those of the library's
    // distributions are not. The draws take remainders with %; a distribution in their place could
    // give other mutants with another library.
    std::mt19937 rng(seed);
    int failed = 0;
    // The mutant under way stays behind when the read crashes or hangs.
    const QString current = QStringLiteral("%1/current-%2.ged")
                                .arg(qEnvironmentVariable("ZOLT_STABLE_KEEP")).arg(seed);
    for (int m = 0; m < mutants; ++m) {
        // One sequence runs through the whole loop, so mutant 57 depends on all the draws before
        // it. It cannot be made alone from its number; a run has to come up to it again, or the
        // kept file has to be used.
        const qsizetype which = qsizetype(rng() % quint64(texts.size()));
        const QByteArray base = excerpt(texts.at(which), 160, rng);
        TMutant mutant = mutate(base, rng);
        // One mutant in three is damaged twice. The second damage works on the bytes of the first,
        // so its line numbers count in the text already damaged, and mutate() has to cope with
        // lines that have no level.
        if (rng() % 3 == 0) {
            const TMutant more = mutate(mutant.bytes, rng);
            mutant.bytes = more.bytes;
            mutant.what += ", then " + more.what;
        }
        if (qEnvironmentVariableIsSet("ZOLT_STABLE_KEEP")) {
            // Closed at the end of this block, before the check starts, so the bytes are in the
            // file even if the process dies during the read.
            QFile keep(current);
            if (keep.open(QIODevice::WriteOnly)) keep.write(mutant.bytes);
        }
        // Every mutant goes through each answer with three reads and saves apiece, so the number
        // of mutants sets the running time of the test almost alone.
        const std::string failures = checkEachAnswer(mutant.bytes);
        EXPECT_TRUE(failures.empty()) << "mutant " << m << " (seed " << seed << ") of "
                                      << QFileInfo(names.at(which)).fileName().toStdString() << ": " << mutant.what
                                      << "\n" << failures;
        if (!failures.empty() && qEnvironmentVariableIsSet("ZOLT_STABLE_KEEP")) {
            // The mutant itself, to be read again by hand.
            QFile keep(QStringLiteral("%1/mutant-%2-%3.ged")
                           .arg(qEnvironmentVariable("ZOLT_STABLE_KEEP")).arg(seed).arg(m));
            if (keep.open(QIODevice::WriteOnly)) keep.write(mutant.bytes);
        }
        failed += !failures.empty();
    }
    if (qEnvironmentVariableIsSet("ZOLT_STABLE_KEEP")) QFile::remove(current);
    // Google Test puts these two numbers in its XML report, where a campaign can read them without
    // going through the messages.
    RecordProperty("mutants", mutants);
    RecordProperty("failed", failed);
}

// The mutants a campaign kept (ZOLT_STABLE_KEEP), read again from the folder named in
// ZOLT_STABLE_RECHECK: the check of a mend against the failures it is meant for.
TEST_F(SaveStableTest, KeptMutantsSaveToAFixedPoint)
{
    // GTEST_SKIP() leaves the test here, so an ordinary run reports it as skipped rather than
    // passed.
    if (!qEnvironmentVariableIsSet("ZOLT_STABLE_RECHECK"))
        GTEST_SKIP() << "no folder of kept mutants in ZOLT_STABLE_RECHECK";
    QDirIterator it(qEnvironmentVariable("ZOLT_STABLE_RECHECK"), {u"*.ged"_qs}, QDir::Files);
    // The count is not tested, as the folder can hold any number of files. A file "current-*.ged"
    // that a broken run left there matches the filter and is read as well.
    checkEachFile(it);
}


// A value that only begins as a pointer ("@I1@ and more") links to nothing and loses
// nothing: every word of it is in the save, no "@" is added to it, and the save is a
// fixed point, in every answer.
TEST_F(SaveStableTest, TextAfterAPointerIsKept)
{
    // Each word t01 to t16 follows a pointer of another kind of line, some after a blank and some
    // directly after the "@". The last CHIL line has a pointer that is never closed.
    const QByteArray file =
        "0 HEAD\n1 CHAR UTF-8\n1 SUBM @U1@ t01\n0 @U1@ SUBM\n1 NAME Sub\n0 @I1@ INDI\n"
        "1 NAME A /B/\n1 FAMS @F1@ t02\n1 FAMC @F1@t03\n1 ASSO @I2@ t04\n2 RELA Friend\n"
        "1 ALIA @I2@t05\n1 OBJE @M1@ t06\n1 _PHOTO @M1@t07\n1 SOUR @S1@ t08\n1 NOTE @N1@ t09\n"
        "1 BIRT @N1@ t10\n2 ASSO @I2@t11\n2 SOUR @S1@t12\n0 @F1@ FAM\n1 HUSB @I1@t13 more\n"
        "1 WIFE @I2@ t14\n2 _X below\n1 CHIL @I2@ t15 x\n1 CHIL @I2\n0 @I2@ INDI\n1 NAME C /D/\n"
        "0 @M1@ OBJE\n1 FILE a.jpg\n0 @S1@ SOUR\n1 TITL T\n1 REPO @R1@ t16\n2 CALN 7\n"
        "0 @R1@ REPO\n1 NAME Lib\n0 @N1@ NOTE n\n0 TRLR\n";
    const std::string failures = checkEachAnswer(file);
    EXPECT_TRUE(failures.empty()) << failures;
    // checkEachAnswer() compares saves with each other and would not notice a word that the first
    // read already lost, since it would be missing from all of them. So the save is searched here
    // for the words themselves.
    for (const auto &answer : UnknownDataAnswers) {
        UseUnknownDataAnswer(answer);
        const QByteArray saved = readAndSave(put(file), 1);
        for (int i = 1; i <= 16; ++i) {
            // The 0 in front keeps the words the same length: "t1" would also be found in "t10" to
            // "t16", and its loss would go unseen.
            const QByteArray word = QByteArray("t") + (i < 10 ? "0" : "") + QByteArray::number(i);
            EXPECT_TRUE(saved.contains(word)) << answer.name << ": " << word.constData() << " lost";
            // An "@" right after the word would mean that the text had been closed as though it
            // were part of a pointer.
            EXPECT_FALSE(saved.contains(word + '@')) << answer.name << ": " << word.constData();
        }
        // The unclosed pointer may come back as it was or with its "@" doubled, the way GEDCOM
        // writes an "@" that is text. The line end in the pattern keeps the other CHIL lines,
        // which go on after "@I2", from matching.
        EXPECT_TRUE(saved.contains("1 CHIL @@I2\r\n") || saved.contains("CHIL @I2\r\n"))
            << answer.name;
    }
}
