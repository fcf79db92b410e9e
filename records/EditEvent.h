#pragma once

// Services of the event editor that other windows share.

#include "model/EventCodes.h"

#include <QString>
#include <QStringList>

class TFamTree;
class TRecord;

// Type texts of other events of the code, for the suggestion list of a type field:
// for a person owner the events of all persons, for a family owner those of all
// families, beginning with search (at least 3 characters, letter case ignored);
// sorted without regard to case, each text once. The scan stops after the record
// that brought the list above 20 texts.
QStringList CollectEventTypes(TEventCode code, const TRecord *owner, const QString &search,
                              const TFamTree *tree);
