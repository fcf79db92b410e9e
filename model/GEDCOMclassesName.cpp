#include "model/GEDCOMclassesName.h"

#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"

TName::~TName()
{
    if (!extension) return;
    // The notes are shared records: give back this name's usage of them.
    for (TNote *n : std::as_const(extension->FNotes))
        --n->data.usage;
    qDeleteAll(extension->FSourceCits);
    qDeleteAll(extension->FRomanized);
    qDeleteAll(extension->FPhonetic);
    delete extension;
}

TNameExtension &TName::ext()
{
    if (!extension) extension = new TNameExtension;
    return *extension;
}

TNotes &TName::Notes()
{
    return ext().FNotes;
}
TSourceCits &TName::SourceCits()
{
    return ext().FSourceCits;
}
TNames &TName::Romanized()
{
    return ext().FRomanized;
}
TNames &TName::Phonetic()
{
    return ext().FPhonetic;
}

bool TName::HasNote(const TNote *n) const
{
    return extension && extension->FNotes.contains(n);
}

void TName::AddNote(TNote *n)
{
    if (!n || HasNote(n)) return;
    ext().FNotes.append(n);
    ++n->data.usage;
    MarkTreeModified();
}

void TName::DropNote(TNote *n)
{
    if (!n || !extension) return;
    TNotes &notes = extension->FNotes;
    for (qsizetype i = notes.size() - 1; i >= 0; --i)
        if (notes.at(i) == n) {
            notes.removeAt(i);
            --n->data.usage;
        }
}

void TName::AddSourceCit(TSourceCit *s)
{
    if (!s || (extension && extension->FSourceCits.contains(s))) return;
    ext().FSourceCits.append(s);
    MarkTreeModified();
}

void TName::DropSourceCit(TSourceCit *s)
{
    if (s && extension && extension->FSourceCits.RemoveItem(s)) delete s;
}
