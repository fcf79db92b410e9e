#pragma once

// Helpers shared by the date and age units; not for other code.

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace zolt::datedetail
{

// The whole text (leading blanks allowed) as a non-negative number; nothing
// when it is none or does not fit.
std::optional<qint64> readNumber(QByteArrayView text);
std::optional<qint64> readNumber(const QString &text);
// A number as a 16-bit date part; 0 when absent or out of range.
quint16 toPart(std::optional<qint64> n);
// A UI text, with "-" meaning the empty text.
QString uiText(int id);
// Gregorian rule.
bool isLeapYear(int year);

} // namespace zolt::datedetail
