#pragma once

// The completion lists of the event fields that the person editor and the event
// editor share.

#include "model/EventCodes.h"

#include <QString>
#include <QStringList>

class TFamTree;
class TRecord;

// Type texts of other events of the code, for the suggestion list of a type field:
// for a person owner the events of all persons, for a family owner those of all
// families, beginning with search (at least 3 characters, letter case ignored);
// sorted without regard to case, each text once. 20 or more texts are too many to
// offer and give none.
QStringList CollectEventTypes(TEventCode code, const TRecord *owner, const QString &search,
                              const TFamTree *tree);
// The same for the causes of the events.
QStringList CollectEventCauses(TEventCode code, const TRecord *owner, const QString &search,
                               const TFamTree *tree);
