#include "model/Language.h"

// Placeholder until the text tables arrive: every id is unknown.
QString GetText(int id) { return QStringLiteral("<%1>").arg(id); }
