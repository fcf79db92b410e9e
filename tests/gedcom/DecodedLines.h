#pragma once

// The lines of a GEDCOM file as the program's own line reader decodes them: in the
// character set its first bytes give, or for an 8-bit file the one its header's CHAR
// line names, up to its trailer.

#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"

#include <QFile>

namespace zolt::test
{

struct TDecodedLine {
    int level;
    QString tag;   // as read, in its case
    QString id;    // of a record line ("@I1@")
    QString value; // of a record line "0 @N1@ NOTE text" the text
};

// joinConc: CONC lines joined to the line they continue, blanks at the end of a part
// kept between it and the next.
inline QList<TDecodedLine> DecodedGEDCOMLines(const QString &path, bool joinConc)
{
    QList<TDecodedLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return lines;
    TGedReadContext context;
    BeginGEDCOMRead(context, &file);
    const TCharacterSet detected = context.encoding;
    bool inHeader = false;
    bool inSource = false; // in the header's SOUR structure
    QString writer;        // "program-version", as that structure gives it
    QString tail; // the blanks at the end of the last line's value, for its CONC lines
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (context.trailerMadeUp) break;
        TDecodedLine out{line.level, GEDCOMTagText(context, line.tag), QString(), line.value.toString()};
        // A CONC line goes on with the line above it, or with the CONT line beside it.
        if (joinConc && line.tagCode == tagCONC && !lines.isEmpty() &&
            (line.level == lines.last().level + 1 ||
             (line.level == lines.last().level && lines.last().tag.compare(u"CONT", Qt::CaseInsensitive) == 0))) {
            AppendConcPart(lines.last().value, tail, line.value);
            continue;
        }
        if (joinConc && !lines.isEmpty()) lines.last().value += tail;
        if (line.level == 0 && out.value.startsWith(u'@')) { // "0 @I1@ NOTE text"
            const qsizetype blank = out.tag.indexOf(u' ');
            out.id = out.value.trimmed();
            out.value = blank < 0 ? QString() : out.tag.mid(blank + 1);
            out.tag = blank < 0 ? out.tag : out.tag.left(blank);
        }
        if (joinConc) {
            tail = TrailingBlanks(out.value);
            out.value.chop(tail.size());
        }
        if (line.level == 0) inHeader = out.tag.compare(u"HEAD", Qt::CaseInsensitive) == 0;
        if (inHeader && line.level == 1)
            inSource = out.tag.compare(u"SOUR", Qt::CaseInsensitive) == 0;
        if (inSource && line.level == 1) writer = out.value.trimmed();
        if (inSource && line.level == 2 && out.tag.compare(u"VERS", Qt::CaseInsensitive) == 0)
            writer += u'-' + out.value.trimmed();
        // The header reader switches an 8-bit file to the set its CHAR line names.
        if (inHeader && line.level == 1 && out.tag.compare(u"CHAR", Qt::CaseInsensitive) == 0 &&
            detected != TCharacterSet::UTF8 && detected != TCharacterSet::UnicodeHL &&
            detected != TCharacterSet::UnicodeLH) {
            const QString v = out.value.trimmed().toUpper();
            context.encoding = v == u"ANSEL"                     ? TCharacterSet::ANSEL
                               : v == u"UTF-8" || v == u"UTF8"   ? TCharacterSet::UTF8
                               : v == u"ASCII"                   ? TCharacterSet::ASCII
                               : v == u"IBMPC" || v == u"IBM PC" ? TCharacterSet::DOS
                               : v == u"MACINTOSH"               ? TCharacterSet::MACRoman
                                                                 : TCharacterSet::ANSI;
            // A program that names ANSEL and writes ANSI.
            if (writer == u"Ahnenforscher-2000" && context.encoding == TCharacterSet::ANSEL)
                context.encoding = TCharacterSet::ANSI;
        }
        if (line.level == 0 && out.tag.compare(u"TRLR", Qt::CaseInsensitive) == 0) break;
        lines.append(std::move(out));
    }
    if (joinConc && !lines.isEmpty()) lines.last().value += tail;
    return lines;
}

} // namespace zolt::test
