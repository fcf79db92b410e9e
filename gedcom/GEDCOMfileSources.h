#pragma once

class TIndividual;
class TRepository;
class TSource;
class TSubmitter;
class TTask;
struct TGedReadContext;
struct TKeptLine;

// Readers of the SOUR, REPO, SUBM and task records. Each is called while the record's
// level-0 line is current, adds the new record to the current tree and pushes back the
// first line after the record.

TSource *ReadGEDCOMSource(TGedReadContext &context);
TRepository *ReadGEDCOMRepository(TGedReadContext &context);
TSubmitter *ReadGEDCOMSubmitter(TGedReadContext &context);
// A TASK, _TASK or _TODO record, or (with person) a person's _TODO structure, which
// ends with a line linking to the person.
TTask *ReadGEDCOMTask(TGedReadContext &context, TIndividual *person = nullptr);
// After the task resolved its links: the lines of its automatic check go back as read
// when the model writes no check (the record it names is not there, or none is named).
// Returns the first such line, for the import log; null for none.
const TKeptLine *SettleGEDCOMTaskCheck(TTask *task);
