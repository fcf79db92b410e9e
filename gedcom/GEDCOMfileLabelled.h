#pragma once

class TFamTree;
class TIndividual;
class TNote;

// Files that name themselves "GEN-Master-3.0" keep register facts of a person as
// labelled phrases in the person's note ("Geburtsname: ", "Registriernummer
// Geburtsurkunde: " ...). Turns them into a married name, events, sources with
// citations and repositories (a repository of that name in tree, the tree being
// read, is reused). note holds the note just read for person (or none) and
// afterwards what is left of it: none when nothing is, in which case the note was
// taken off the person and freed.
void ConvertCodedPersonNote(TFamTree &tree, TIndividual *person, TNote *&note);
