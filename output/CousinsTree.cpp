/*
 * Draws how two persons are related, from the closest family that links them. Build sets the
 * second person's generation relative to the first, then linkPerson searches upward from each of
 * them through FindLinkPath. Couples are made only while that recursion returns from a hit, so
 * families that lead nowhere get no boxes. The first person goes first, because the second search
 * ends in the frame already made for the linking family and the second person may already stand in
 * the chart. An exhausted box budget ends the searching and is reported once, at the end of Build.
 */
#include "output/CousinsTree.h"

#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesText.h"
#include "model/Language.h"
#include "output/OutputHost.h"
#include "output/PersonLists.h"

namespace
{
// Ancestor numbers stop here so that doubling never overflows a signed 64-bit value.
constexpr qint64 kNumberMax = 4611686018427387903; // 2^62 - 1
constexpr int kNoLinkFoundText = 30200;

// A result of 0 means the number no longer fits, and it stays 0 through further doublings. The
// largest v accepted, 2^62 - 1, gives 2^63 - 1 with plus 1, exactly the signed maximum.
qint64 doubled(qint64 v, int plus)
{
    return v > 0 && v <= kNumberMax ? 2 * v + plus : 0;
}

// Turns the husband's number into the wife's, 6 into 7. An overflowed 0 stays 0; adding to it
// would give 1, the number of a start person.
qint64 plusOne(qint64 v)
{
    return v > 0 && v < std::numeric_limits<qint64>::max() ? v + 1 : 0;
}

QString nameOf(const TIndividual *p)
{
    return ListPersonName(p);
}
} // namespace

TCousinsTree::TCousinsTree(TIndividual *_startindi, TIndividual *_startindi2)
    : startindi2(_startindi2)
{
    // A member of the base class, so it cannot stand in the initializer list.
    startindi = _startindi;
}

// Counts the box but does not put it in a generation row: callers do that, since the place in the
// row differs. When no box comes back, nothing is counted.
TIndiRep *TCousinsTree::newBox(TIndividual *indi, int g)
{
    TIndiRep *rep = NewPersonBox(indi, g);
    if (!rep) return nullptr;
    ++indiCount;
    UseGeneration(g);
    return rep;
}

void TCousinsTree::Build()
{
    budgetExhausted = false;
    linkPathSteps = 0;
    preparedpages = 0;
    numpages = -1;
    onPath.clear();
    deadEnds.clear();
    if (!startindi || !startindi2) return;
    genmin = 0;
    TFamily *L = nullptr;
    TIndividual *linking = nullptr;
    int distance1 = -1, distance2 = -1;
    bool inlaw1 = false, inlaw2 = false;
    startindi->FindClosestLinkingFamily(startindi2, true, L, linking, distance1, distance2, inlaw1,
                                        inlaw2);
    linkFamily = L;
    int gen1 = 0, gen2 = 0;
    bool ownLink = false;
    if (!L) {
        zolt::OutputHost().MessageBox(QString(), GetText(kNoLinkFoundText));
    } else {
        // If the linking family is a marriage of the first person, no separate box is made: the
        // person appears as a partner in that family's couple when the search from the second
        // person reaches it. Setting distance1 to -1 keeps gen2 at 0.
        for (int m = 0; m < startindi->MarriageCount(); ++m)
            if (startindi->GetMarriage(m) == L) {
                distance1 = -1;
                ownLink = true;
                break;
            }
        if (distance1 >= 0 && distance2 >= 0) {
            // Generations count upward to the ancestors. Distances 1 and 3 give -2, so the second
            // person stands two rows below the first.
            gen2 = std::clamp(distance1 - distance2, MinGeneration, MaxGeneration);
            UseGeneration(gen2);
        }
    }
    TIndiRep *X = nullptr, *Y = nullptr;
    if (!ownLink) {
        X = newBox(startindi, gen1);
        if (X) Generation(gen1).append(X);
    }
    // Without a linking family both boxes stand in generation 0, unconnected.
    if (!L) {
        Y = newBox(startindi2, gen2);
        if (Y) Generation(gen2).append(Y);
    }
    if (L) linkPerson(startindi, gen1, X, QStringLiteral("A"));
    // The first search may already have drawn the second person, for example as a partner in the
    // linking family; a new box would show that person twice.
    if (!Y) {
        Y = findintree(startindi2);
        if (!Y) {
            Y = newBox(startindi2, gen2);
            if (Y) Generation(gen2).append(Y);
        }
    }
    if (L) linkPerson(startindi2, gen2, Y, QStringLiteral("B"));
    // Waits until both searches are done, because Y may be a box that AddCouple made.
    for (TIndiRep *box : {X, Y})
        if (box) box->contents = rendersettings->IndiContents2.get();
    optionalfields = {ofGeneration, ofKekule};
    // Made last, when the range of generations is final; prepending puts each header before the
    // boxes of its row.
    if (rendersettings->CreateGenerationHeaders)
        for (int g = genmin; g <= genmax; ++g) {
            auto *h = new TSubHeaderRep(0, QString::number(g), rendersettings->SubHeaderContents.get(),
                                        this, &Generation(g));
            h->generation = g;
            h->page = 1;
            Generation(g).prepend(h);
        }
    onPath.clear();
    deadEnds.clear();
    if (budgetExhausted)
        zolt::OutputHost().MessageBox(
            caption(1), GetText(12019).replace(QStringLiteral("%d"), QString::number(boxBudget)));
}

// The person's parents' families up to the linking family, then the partners whose
// ancestry leads there too.
void TCousinsTree::linkPerson(TIndividual *person, int gen, TIndiRep *&box, const QString &prefix)
{
    TFamily *L = linkFamily;
    for (int f = 0; f < person->ChildOfFamilies.Count(); ++f) {
        // The person counts as number 1, so the parents' couple gets 2 and 3 and lands in
        // generation gen + 1.
        TFamRep *frame = FindLinkPath(person->ChildOfFamilies.GetItem(f), L, gen, 1, 1, prefix);
        if (frame && box) {
            AddConnector(gen + 1, frame, box, ltFamilyChild, true);
            box->kekule_nr = box->kekule_internal = 1;
            box->kekule_prefix = prefix;
        }
    }
    for (int m = 0; m < person->MarriageCount(); ++m) {
        TFamily *marriage = person->GetMarriage(m);
        if (!marriage) continue;
        TIndividual *partner = marriage->Husband == person ? marriage->wife : marriage->Husband;
        if (!partner) continue;
        for (int f = 0; f < partner->ChildOfFamilies.Count(); ++f) {
            TFamRep *frame = FindLinkPath(partner->ChildOfFamilies.GetItem(f), L, gen, 1, 1, prefix);
            if (!frame) continue;
            // The partner is drawn only once a path from the partner's own parents is found, and
            // is number 1 of that path.
            TIndiRep *p = newBox(partner, gen);
            if (!p) continue;
            p->kekule_nr = p->kekule_internal = 1;
            p->kekule_prefix = prefix;
            TRepList &row = Generation(gen);
            const bool partnerLeft = (person->Fsex == female && partner->Fsex != female) ||
                                     (person->Fsex == sexunknown && partner->Fsex == male);
            // Index size - 1 is just before the last box of the row; max keeps the index at 0 when
            // the row is empty.
            if (partnerLeft) row.insert(std::max<qsizetype>(row.size() - 1, 0), p);
            else row.append(p);
            TIndiRep *husb = partnerLeft ? p : box;
            TIndiRep *wife = partnerLeft ? box : p;
            AddConnector(gen + 1, frame, p, ltFamilyChild, true);
            TFamRep *own = NewFamilyFrame(marriage, husb, wife, gen);
            if (!own) continue;
            AddConnector(gen, husb, own, ltHusbandFamily, true);
            AddConnector(gen, wife, own, ltWifeFamily, true);
        }
    }
}

// Depth-first search through the parents of both partners. depth is the generation of the child,
// so F belongs in depth + 1. Called with number 1, it searches the husband's parents with 2, who
// become 4 and 5, and the wife's with 3, who become 6 and 7.
TFamRep *TCousinsTree::FindLinkPath(TFamily *F, TFamily *L, int depth, qint64 k_int, qint64 k_nr,
                                    const QString &prefix)
{
    ++linkPathSteps;
    if (!F || !L || budgetExhausted) return nullptr;
    if (F == L) {
        // A frame already in the chart keeps the generation and numbers of the path that made it.
        if (TFamRep *frame = findfamintree(L)) return frame;
        return AddCouple(L, depth + 1, nullptr, doubled(k_int, 0), doubled(k_nr, 0), prefix,
                         husbandSide);
    }
    if (deadEnds.contains(F)) return nullptr;
    // A family already on the path (a person his own ancestor) or a path past the last
    // generation ends here; such an end depends on the path, so it is not remembered.
    if (onPath.contains(F) || depth + 1 > MaxGeneration) {
        pathCut = true;
        return nullptr;
    }
    onPath.insert(F);
    // Cleared to learn whether the search above this family alone is cut; the earlier value is
    // merged back below, so that callers see either cut.
    const bool cutBefore = pathCut;
    pathCut = false;
    TFamRep *r = nullptr;
    bool found = false;
    if (F->Husband)
        for (int i = 0; i < F->Husband->ChildOfFamilies.Count(); ++i)
            if (TFamRep *H = FindLinkPath(F->Husband->ChildOfFamilies.GetItem(i), L, depth + 1,
                                          doubled(k_int, 0), doubled(k_nr, 0), prefix)) {
                // Set even when AddCouple returns nothing, since F does lead to L and must not
                // count as a dead end.
                found = true;
                if (TFamRep *c = AddCouple(F, depth + 1, H, doubled(k_int, 0), doubled(k_nr, 0),
                                           prefix, husbandSide))
                    r = c;
            }
    if (F->wife)
        for (int i = 0; i < F->wife->ChildOfFamilies.Count(); ++i)
            if (TFamRep *H = FindLinkPath(F->wife->ChildOfFamilies.GetItem(i), L, depth + 1,
                                          doubled(k_int, 1), doubled(k_nr, 1), prefix)) {
                found = true;
                // The numbers are the husband's here too; only the side differs, which picks the
                // box that H is connected to.
                if (TFamRep *c = AddCouple(F, depth + 1, H, doubled(k_int, 0), doubled(k_nr, 0),
                                           prefix, wifeSide))
                    r = c;
            }
    onPath.remove(F);
    if (!found && !pathCut) deadEnds.insert(F);
    pathCut = pathCut || cutBefore;
    return r;
}

// k_int and k_nr are the husband's numbers, and the wife gets the next ones. A missing partner is
// passed to the frame as null. H is null for the linking family itself, where the path ends.
TFamRep *TCousinsTree::AddCouple(TFamily *F, int g, TFamRep *H, qint64 k_int, qint64 k_nr,
                                 const QString &prefix, TSide side)
{
    if (!F || !ValidGeneration(g) || budgetExhausted) return nullptr;
    UseGeneration(g);
    TIndiRep *husb = nullptr, *wife = nullptr;
    if (F->Husband && (husb = newBox(F->Husband, g))) {
        husb->kekule_nr = k_nr;
        husb->kekule_internal = k_int;
        husb->kekule_prefix = prefix;
        Generation(g).append(husb);
    }
    if (F->wife && (wife = newBox(F->wife, g))) {
        wife->kekule_nr = plusOne(k_nr);
        wife->kekule_internal = plusOne(k_int);
        wife->kekule_prefix = prefix;
        Generation(g).append(wife);
    }
    TFamRep *frame = NewFamilyFrame(F, husb, wife, g);
    if (!frame) return nullptr;
    if (husb) AddConnector(g, husb, frame, ltHusbandFamily, true);
    if (wife) AddConnector(g, wife, frame, ltWifeFamily, true);
    if (H) AddConnector(g + 1, H, side == husbandSide ? husb : wife, ltFamilyChild, true);
    return frame;
}

QString TCousinsTree::caption(int page)
{
    (void)page;
    return GetText(10010) + u' ' + nameOf(startindi) + u' ' + GetText(10011) + u' ' +
           nameOf(startindi2) + u' ' + GetText(10012);
}

QList<TRenderContents *> TCousinsTree::UsedContentsList()
{
    QList<TRenderContents *> l = TGraphTree::UsedContentsList();
    // Build gives the boxes of the two start persons these contents, so they count as used.
    l.append(rendersettings->IndiContents2.get());
    return l;
}

std::unique_ptr<TBookmark> TCousinsTree::CreateBookmark()
{
    std::unique_ptr<TBookmark> bm = TGraphTree::CreateBookmark();
    // A null bookmark fails the cast as well, so no separate test is needed.
    if (auto *g = dynamic_cast<TGraphOutputBookmark *>(bm.get()); g && startindi2)
        g->graphindis->append(startindi2);
    return bm;
}

void RegisterCousinsTree()
{
    SetGraphOutputCreator(gtCousins, [](const TGraphOutputArgs &args) {
        return std::unique_ptr<TGraphOutput>(new TCousinsTree(args.startindi, args.secondindi));
    });
}
