#include "model/GEDCOMclassesNote.h"

#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/StringHashTable.h"

// TNote

TNote::TNote(const QByteArray &id)
{
    TFamTree *tree = CurrentTree();
    if (!tree) return;
    tree->Notes.append(this);
    // Earlier pointers to the id find the note through its trie entry.
    if (tree->Notes.IDhashTable) tree->Notes.IDhashTable->AddPointer(id, this);
}

TNote::~TNote()
{
    if (TFamTree *tree = CurrentTree()) tree->Notes.RemoveItem(this);
}

QString TNote::shorttext(const TTextWidth &textWidth, int width) const
{
    return CutToWidth(Text.value(0), Text.size() > 1 ? QStringLiteral(" ...") : QString(),
                      textWidth, width);
}

QString TNote::CommaText() const
{
    QString out;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (i > 0) out += u',';
        const QString &line = Text.at(i);
        if (line.contains(u' ') || line.contains(u',') || line.contains(u'"')) {
            QString quoted = line;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            out += u'"' + quoted + u'"';
        } else {
            out += line;
        }
    }
    return out;
}

// TRepository

TRepository::TRepository()
{
    if (TFamTree *tree = CurrentTree()) tree->REPOsitories.append(this);
}

TRepository::~TRepository()
{
    delete address;
    // Nothing may keep pointing at a freed repository.
    if (TFamTree *tree = CurrentTree()) {
        tree->REPOsitories.RemoveItem(this);
        for (TSource *s : std::as_const(tree->SOURces))
            if (s->Repository == this) s->Repository = nullptr;
        for (TTask *t : std::as_const(tree->TASKs))
            if (t->Repository == this) t->Repository = nullptr;
    }
}

// TSubmitter

TSubmitter::TSubmitter(const QByteArray &id) : address(new TAddress), xref_id(id)
{
    if (TFamTree *tree = CurrentTree()) tree->SUBMitters.append(this);
}

TSubmitter::~TSubmitter()
{
    if (TFamTree *tree = CurrentTree()) {
        tree->SUBMitters.RemoveItem(this);
        if (tree->FileSubmitter == this) tree->FileSubmitter = nullptr;
    }
    delete address;
    delete Languages;
    delete HASHnotes;
}
