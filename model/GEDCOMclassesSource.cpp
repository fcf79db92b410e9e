#include "model/GEDCOMclassesSource.h"

#include "model/Language.h"

TSource::TSource()
{
    if (TFamTree *tree = CurrentTree()) tree->SOURces.append(this);
}

TSource::~TSource()
{
    if (TFamTree *tree = CurrentTree()) tree->SOURces.RemoveItem(this);
    qDeleteAll(DataEvents);
    if (CallNumbers) {
        qDeleteAll(*CallNumbers);
        delete CallNumbers;
    }
}

QString TSource::Name() const
{
    if (!Abbr.isEmpty()) return Abbr;
    if (!title.isEmpty()) return title.first();
    if (CallNumbers && !CallNumbers->isEmpty()) {
        const TSourceCallNumber *c = CallNumbers->first();
        return GetText(9300 + c->mediatype) + u' ' + c->number;
    }
    return GetText(8110);
}

QString CutToWidth(QString text, QString ellipsis, const TTextWidth &textWidth, int width)
{
    if (!textWidth || text.isEmpty() || textWidth(text + ellipsis) <= width) return text + ellipsis;
    // The longest head that fits with " ..." behind it; widths grow with the
    // length, so a binary search finds what dropping one character at a time would.
    static const QString dots = QStringLiteral(" ...");
    qsizetype lo = 0, hi = text.size() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (textWidth(text.left(mid) + dots) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Never split a surrogate pair.
    if (lo > 0 && text.at(lo - 1).isHighSurrogate()) --lo;
    return text.left(lo) + dots;
}

QString TSourceCit::shorttext(const TTextWidth &textWidth, int width) const
{
    QString text;
    QString ellipsis;
    const QString name = FSource ? FSource->Name() : QString();
    if (!name.isEmpty()) {
        text = name;
        if (!page.isEmpty()) text += QStringLiteral(", ") + page;
    } else {
        text = Text.value(0);
        if (Text.size() > 1) ellipsis = QStringLiteral(" ...");
    }
    return CutToWidth(text, ellipsis, textWidth, width);
}
