#include "gedcom/GEDCOMfileValues.h"

#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/StringTools.h"

#include <QVarLengthArray>

namespace
{

// Whether a date has no parts yet: reading into it gives what reading into a new
// date gives (the phrase is always read afresh).
bool hasNoParts(const TDate &d)
{
    return d.relation == rel_none && d.calendar == calGregorian && d.day == 0 && d.month == 0 &&
           d.year == 0 && !d.isdouble && !d.isbc && d.day2 == 0 && d.month2 == 0 &&
           d.year2 == 0 && !d.isdouble2 && !d.isbc2;
}

// GEDStrToDate of the value's Latin-1 bytes; a change date is short and needs no
// heap copy.
double changeDateOf(QStringView value)
{
    if (value.size() > 64) {
        QByteArray bytes;
        ToLatin1Bytes(value, bytes);
        return GEDStrToDate(bytes);
    }
    char bytes[64];
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        bytes[i] = c <= 0xFF ? char(c) : '?';
    }
    return GEDStrToDate(QByteArrayView(bytes, value.size()));
}

} // namespace

TGEDCOMUIDValue ParseGEDCOMUID(QStringView value)
{
    TGEDCOMUIDValue out;
    const QStringView text = value.trimmed();
    if (text.isEmpty()) return out;
    // Every UID of a large file passes through here: one pass over the characters,
    // the digits and their values on the stack.
    QVarLengthArray<char, 48> digits;
    quint8 nibbles[36];
    const auto refuse = [&](TGEDCOMUIDValue::TResult why, qsizetype shown) {
        out.result = why;
        out.digits = QString::fromLatin1(digits.data(), shown);
        return out;
    };
    const char16_t *c = text.utf16();
    const char16_t *const end = c + text.size();
    for (; c != end; ++c) {
        const char16_t ch = *c;
        int v;
        if (ch >= u'0' && ch <= u'9')
            v = ch - u'0';
        else if (ch >= u'A' && ch <= u'F')
            v = ch - u'A' + 10;
        else if (ch >= u'a' && ch <= u'f')
            v = ch - u'a' + 10;
        else if (ch == u' ' || ch == u'-' || ch == u'.')
            continue;
        else {
            out.badCharacter = QChar(ch);
            return refuse(TGEDCOMUIDValue::BadCharacter, digits.size());
        }
        if (digits.size() < 36) nibbles[digits.size()] = quint8(v);
        digits.append(char(ch));
    }
    if (digits.size() != 32 && digits.size() != 36)
        return refuse(TGEDCOMUIDValue::BadLength, digits.size());
    for (int i = 0; i < 16; ++i)
        out.uid[i] = quint8(nibbles[2 * i] << 4 | nibbles[2 * i + 1]);
    if (digits.size() == 36) {
        // Two running byte sums, as the writer makes them; "0000" means none.
        quint8 a = 0, b = 0;
        for (const quint8 byte : out.uid) {
            a = quint8(a + byte);
            b = quint8(b + a);
        }
        const int sums[4] = {a >> 4, a & 15, b >> 4, b & 15};
        bool zero = true, match = true;
        for (int i = 0; i < 4; ++i) {
            zero = zero && nibbles[32 + i] == 0;
            match = match && nibbles[32 + i] == sums[i];
        }
        if (!zero && !match) {
            out.uid = {};
            return refuse(TGEDCOMUIDValue::BadChecksum, 32);
        }
    }
    out.result = TGEDCOMUIDValue::Valid;
    return out;
}

bool ReadsGEDCOMValueAhead(quint8 tagCode)
{
    return tagCode == tagDATE || tagCode == tag_UID || tagCode == tagNAME;
}

void ParseGEDCOMLineValue(quint8 tagCode, quint8 parentCode, QStringView value,
                          TGEDCOMParsedValue &parsed)
{
    parsed.tagCode = tagCode;
    if (tagCode == tagDATE) {
        const bool change = parentCode == tagCHAN || parentCode == tagCREA;
        parsed.hasDate = !change;
        parsed.hasChangeDate = change || parentCode == 0;
        if (parsed.hasDate) {
            parsed.date = TDate();
            if (!parsed.date.ReadWrittenGEDstr(value)) {
                QByteArray bytes;
                ToWindows1252Bytes(value, bytes);
                parsed.date.ReadGEDstr(bytes);
            }
        }
        if (parsed.hasChangeDate) parsed.changeDate = changeDateOf(value);
    } else if (tagCode == tag_UID) {
        parsed.uid = ParseGEDCOMUID(value);
    } else if (tagCode == tagNAME) {
        // Names of persons only; other records name things in their own way.
        parsed.hasName = parentCode == tagINDI || parentCode == 0;
        if (parsed.hasName) TIndividual::SplitNameValue(value, parsed.name);
    }
}

const TGEDCOMParsedValue *ParsedGEDCOMValue(const TGedReadContext &context, QStringView value)
{
    const TGEDCOMLine &line = context.line;
    // The same characters in the same place: the text the workers read.
    if (!line.parsed || value.data() != line.value.data() || value.size() != line.value.size())
        return nullptr;
    return line.parsed;
}

void ReadGEDCOMDateValue(TGedReadContext &context, QStringView value, TDate &date)
{
    const TGEDCOMParsedValue *parsed = ParsedGEDCOMValue(context, value);
    if (parsed && parsed->tagCode == tagDATE && parsed->hasDate && hasNoParts(date)) {
        // Reading a file never marks the tree modified (ReadGEDstr is quiet).
        const bool quiet = date.notreetouch;
        date = parsed->date;
        date.notreetouch = quiet;
        return;
    }
    if (!date.ReadWrittenGEDstr(value)) date.ReadGEDstr(Windows1252Bytes(context, value));
}

bool GEDCOMDateReplaced(TGedReadContext &context, QStringView value, const TDate &date)
{
    if (hasNoParts(date) && date.phrase.isEmpty()) return false;
    TDate again;
    ReadGEDCOMDateValue(context, value, again);
    return again.GetGEDstrAsRead() != date.GetGEDstrAsRead();
}

double GEDCOMChangeDateValue(TGedReadContext &context, QStringView value)
{
    const TGEDCOMParsedValue *parsed = ParsedGEDCOMValue(context, value);
    if (parsed && parsed->tagCode == tagDATE && parsed->hasChangeDate) return parsed->changeDate;
    return GEDStrToDate(Latin1Bytes(context, value));
}
