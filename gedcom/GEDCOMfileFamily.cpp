#include "gedcom/GEDCOMfileFamily.h"
#include <algorithm>

#include "gedcom/GEDCOMfileLog.h"

QString ChildStatusTexts[10];

int ChildStatusNumber(const QString &text)
{
    if (text.size() < 3) return 0;
    bool ok = false;
    const int n = QStringView(text).mid(2, text.size() - 3).toInt(&ok);
    if (!ok) return 0;
    return std::clamp(n, 0, 9);
}

// Placeholders until the family and place readers land: the records are passed over.
void ReadGEDCOMFamily(TGedReadContext &context, TSource *)
{
    SkipGEDCOMStructure(context);
}

void ReadGEDCOMPlace(TGedReadContext &context)
{
    SkipGEDCOMStructure(context);
}
