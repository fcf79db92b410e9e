/*
 * Builds tree charts as rows of boxes, one list per generation, with ancestors at positive numbers
 * and descendants at negative ones around the start person in row 0. Build makes the start box,
 * walks up the family links, adds siblings, walks down and puts in the headers last. Both walks
 * are recursive and obey the same implex handling, which decides whether a person met again is
 * copied, cut off or linked. The flags IsAncestor and IsDescendent mark boxes already walked, so a
 * linked box is not queued again after its turn. A new box belongs to no row until the walk
 * inserts it.
 */
#include "output/AncDescTree.h"

#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "output/OutputHost.h"
#include "output/ParallelFor.h"
#include "output/PersonLists.h"

#include <algorithm>

namespace
{
// Kekule numbers stop here so that doubling never overflows a signed 64-bit value.
constexpr qint64 kKekuleMax = 4611686018427387903; // 2^62 - 1

// Gives the father's number with plus 0 and the mother's with plus 1: 5 becomes 10 or 11. The
// largest accepted value, 2^62 - 1, gives 2^63 - 1 for a mother, which still fits. Anything above
// yields 0, and as 0 yields 0 again, the rest of that line stays without numbers.
qint64 doubled(qint64 v, int plus)
{
    return v > 0 && v <= kKekuleMax ? 2 * v + plus : 0;
}

bool walksAncestors(TAddType t)
{
    return t == atAncestors || t == atAncAndDesc || t == atSingleFamily || t == atFullFamily ||
           t == atFathersOnly || t == atMothersOnly;
}

bool walksDescendants(TAddType t)
{
    return t == atDescendants || t == atAncAndDesc || t == atSingleFamily || t == atFullFamily;
}
} // namespace

TAncDescTree::TAncDescTree(TIndividual *_startindi, TAddType typ) : starttyp(typ)
{
    startindi = _startindi;
}

// Read from the settings at each call, because Build clamps the limits, and for atSingleFamily
// overwrites them, before the walks start.
int TAncDescTree::ancLimit() const
{
    return rendersettings->GenerationLimitAncestors;
}

int TAncDescTree::descLimit() const
{
    return rendersettings->GenerationLimitDescendants;
}

TIndiRep *TAncDescTree::newIndiRep(TIndividual *indi, int g, bool unconditional)
{
    TIndiRep *rep = NewPersonBox(indi, g);
    if (!rep) return nullptr;
    // The condition takes its values from the box itself through GetInfo, so the box must exist
    // first and is deleted when refused. UseGeneration comes after this test, so a refused box
    // does not report its generation.
    if (!unconditional &&
        !CheckCondition([rep](const QString &id) { return rep->GetInfo(id, rep->parentlist); })) {
        delete rep;
        return nullptr;
    }
    UseGeneration(g);
    return rep;
}

void TAncDescTree::Build()
{
    BuildCondition();
    TRenderSettings &rs = *rendersettings;
    if (starttyp == atSingleFamily) {
        rs.GenerationLimitAncestors = 1;
        rs.GenerationLimitDescendants = 1;
    }
    // A layout text can carry any number; the generation lists end at 1000.
    rs.GenerationLimitAncestors = std::clamp(rs.GenerationLimitAncestors, 0, MaxGeneration);
    rs.GenerationLimitDescendants = std::clamp(rs.GenerationLimitDescendants, 0, MaxGeneration);
    budgetExhausted = false;
    preparedpages = 0;
    numpages = -1;
    if (!startindi) return;
    optionalfields = {ofGeneration};
    const TFamTree *tree = startindi->Tree();
    const zolt::TLargeWork large(tree && tree->INDIviduals.Count() >= AheadMinBoxes);
    // The start person is made unconditionally: without this box there is no chart to build.
    TIndiRep *start = newIndiRep(startindi, 0, true);
    if (!start) return;
    Generation(0).append(start);
    indiCount = 1;
    // kekule_internal counts from 1 whatever number the chart starts with, so it tells the place
    // in the tree; kekule_nr carries the number set by startkekule.
    start->kekule_internal = 1;
    start->kekule_nr = startkekule;
    start->saragossa_nr = startsaragossa;
    startDescendantsWalked = false;
    if (walksAncestors(starttyp)) {
        AddAncestorsOf(start, starttyp, true, false);
        optionalfields << ofKekule;
        if (rs.IncludeGeneration0Siblings || starttyp == atFullFamily) addSiblings();
    }
    if (walksDescendants(starttyp)) {
        optionalfields << ofSaragossa;
        // In the hourglass chart addSiblings may have walked down from the start person already,
        // in its turn among the children. Walking again could add its partners and children twice.
        if (!(starttyp == atAncAndDesc && startDescendantsWalked))
            AddDescendentsOf(start, starttyp);
    }
    // genmin and genmax cover the whole chart only after the walks, so the headers come last.
    if (rs.CreateGenerationHeaders) addGenerationHeaders();
    if (budgetExhausted)
        zolt::OutputHost().MessageBox(
            caption(1), GetText(12019).replace(QStringLiteral("%d"), QString::number(boxBudget)));
}

// Goes through the parent families of the start person, makes boxes in row 0 for children that
// have none and joins them to the family's frame. It must run after the walk upwards, which makes
// those frames. A frame needs both partners, so a family with one known parent adds nobody.
void TAncDescTree::addSiblings()
{
    TIndiRep *start = nullptr;
    for (TRep *r : Generation(0))
        if (auto *ir = dynamic_cast<TIndiRep *>(r); ir && ir->indi == startindi) {
            start = ir;
            break;
        }
    if (!start) return;
    QList<TIndiRep *> handled;
    for (int f = 0; f < startindi->ChildOfFamilies.Count(); ++f) {
        TFamily *F = startindi->ChildOfFamilies.GetItem(f);
        TFamRep *frame = F ? findfamintree(F) : nullptr;
        if (!frame || !F->Children) continue;
        const int startIndex = F->Children->IndexOf(startindi);
        for (int c = 0; c < F->Children->count(); ++c) {
            TIndividual *child = F->Children->GetIndi(c);
            if (!child) continue;
            TIndiRep *box = findintree(child);
            if (!box) {
                box = newIndiRep(child, 0, true);
                if (!box) continue;
                box->kekule_nr = box->kekule_internal = startkekule;
                TRepList &row = Generation(0);
                // Children listed before the start person go directly to its left, later ones to
                // the end of the row. For A, B, start, C the index of start is looked up afresh
                // each time, so A and then B land before it in that order.
                if (c < startIndex) row.insert(row.indexOf(start), box);
                else row.append(box);
                ++indiCount;
                AddConnector(frame->generation, frame, box, ltFamilyChild, false);
            }
            if (starttyp == atAncAndDesc) {
                if (box == start) startDescendantsWalked = true;
                AddDescendentsOf(box, starttyp);
            }
            // Letters follow the order of handling, start person included: three children get a, b
            // and c. The count runs on across several parent families.
            box->kekule_suffix = QString(QChar(char16_t(u'a' + handled.size())));
            handled.append(box);
        }
    }
    // The letter tells siblings apart, so a lone child loses it.
    if (handled.size() == 1) handled.first()->kekule_suffix.clear();
}

// Makes or finds the parents of rep, family by family, and then climbs on from the boxes collected
// in next. With an ancestor limit of 3, a box in generation 2 still gets parents and one in
// generation 3 gets none.
void TAncDescTree::AddAncestorsOf(TIndiRep *rep, TAddType typ, bool createFamilyFrames,
                                  bool primaryFamilyOnly)
{
    if (!rep || !rep->indi) return;
    if (hints && hints->HasHint(hideAncestorsHint, rep->indi)) return;
    const int g = rep->generation;
    rep->IsAncestor = true;
    QList<TIndiRep *> next;
    const TImplexHandling ih = rendersettings->ImplexHandling;
    if (g < ancLimit()) {
        int n = 0;
        const int families = primaryFamilyOnly ? std::min(1, rep->indi->ChildOfFamilies.Count())
                                               : rep->indi->ChildOfFamilies.Count();
        for (int f = 0; f < families; ++f) {
            TFamily *F = rep->indi->ChildOfFamilies.GetItem(f);
            if (!F) continue;
            TIndiRep *fatherRep = nullptr, *motherRep = nullptr;
            TFamRep *frame = nullptr;
            // With ihCopy nothing is looked up, so a person met twice gets a second box with its
            // own ancestors.
            if (ih != ihCopy) {
                fatherRep = findintree(F->Husband);
                motherRep = findintree(F->wife);
                frame = findfamintree(F);
            }
            // The father's (mother's) line leaves the other parent out.
            const bool withFather = typ != atMothersOnly, withMother = typ != atFathersOnly;
            if (!withFather || !withMother) {
                if (!withFather) fatherRep = nullptr;
                if (!withMother) motherRep = nullptr;
                frame = nullptr;
            }
            int pg = g + 1;
            // A linked parent keeps its row and the other parent joins it there. If a child in
            // generation 2 has a mother already standing in row 1, a new father goes to row 1 and
            // not to row 3.
            if (ih == ihLink) {
                if (fatherRep && motherRep) pg = std::min(fatherRep->generation, motherRep->generation);
                else if (fatherRep) pg = fatherRep->generation;
                else if (motherRep) pg = motherRep->generation;
            }
            bool fatherNew = false, motherNew = false;
            // A linked box keeps the number it got first; just a missing one is filled in. A box
            // made a moment ago passes through here too, but next already holds it, so it is not
            // queued twice.
            auto linkNumbers = [&](TIndiRep *parent, int plus) {
                if (!parent->kekule_nr) parent->kekule_nr = doubled(rep->kekule_nr, plus);
                if (!parent->kekule_internal)
                    parent->kekule_internal = doubled(rep->kekule_internal, plus);
                if (!next.contains(parent) && !parent->IsAncestor) next.append(parent);
            };
            if (withFather && F->Husband && !(ih == ihLink && fatherRep)) {
                TIndiRep *nr = newIndiRep(F->Husband, pg);
                // The frame found above joins older boxes, so a new box needs a frame of its own.
                frame = nullptr;
                if (nr) {
                    nr->kekule_nr = doubled(rep->kekule_nr, 0);
                    nr->kekule_internal = doubled(rep->kekule_internal, 0);
                    TRepList &row = Generation(pg);
                    const qsizetype at = ih == ihLink && motherRep ? row.indexOf(motherRep) : -1;
                    if (at >= 0) row.insert(at, nr);
                    else row.append(nr);
                    // fatherRep still names the box found earlier. Outside ihCopy a father met
                    // again is therefore drawn again, but his ancestors are not walked from the
                    // second box.
                    if (ih == ihCopy || !fatherRep) next.append(nr);
                    ++indiCount;
                    fatherNew = true;
                }
                fatherRep = nr;
            }
            if (ih == ihLink && fatherRep) linkNumbers(fatherRep, 0);
            if (withMother && F->wife && !(ih == ihLink && motherRep)) {
                TIndiRep *nr = newIndiRep(F->wife, pg);
                frame = nullptr;
                if (nr) {
                    nr->kekule_nr = doubled(rep->kekule_nr, 1);
                    nr->kekule_internal = doubled(rep->kekule_internal, 1);
                    TRepList &row = Generation(pg);
                    const qsizetype father = ih == ihLink && fatherRep ? row.indexOf(fatherRep) : -1;
                    // n counts the mothers placed beside a father in this call, so a second wife
                    // of the same father goes to father + 2, behind the first.
                    if (father >= 0 && father + 1 + n <= row.size()) row.insert(father + 1 + n, nr);
                    else row.append(nr);
                    if (father >= 0) ++n;
                    if (ih == ihCopy || !motherRep) next.append(nr);
                    ++indiCount;
                    motherNew = true;
                }
                motherRep = nr;
            }
            if (ih == ihLink && motherRep) linkNumbers(motherRep, 1);
            bool frameNew = false;
            if (!frame && fatherRep && motherRep && createFamilyFrames) {
                frame = NewFamilyFrame(F, fatherRep, motherRep, pg);
                if (frame) {
                    frameNew = true;
                    // The parents' lines are made together with the frame. Another child that
                    // finds the same frame adds just the line from the frame to itself.
                    AddConnector(pg, fatherRep, frame, ltHusbandFamily, false);
                    AddConnector(pg, motherRep, frame, ltWifeFamily, false);
                }
            }
            if (frame) {
                AddConnector(pg, frame, rep, ltFamilyChild, !frameNew);
            } else {
                if (fatherRep) AddConnector(pg, fatherRep, rep, ltFatherChild, !fatherNew);
                if (motherRep) AddConnector(pg, motherRep, rep, ltMotherChild, !motherNew);
            }
        }
    }
    // Walking down from the ancestors is what brings aunts, uncles and cousins into the full
    // family.
    if (typ == atFullFamily) AddDescendentsOf(rep, typ);
    // Climbing waits until the parents from all of rep's families are placed, so they stand in
    // their row before any grandparent is added.
    if (g < ancLimit())
        for (TIndiRep *r : next) AddAncestorsOf(r, typ, createFamilyFrames, primaryFamilyOnly);
}

qsizetype TAncDescTree::placeInRow(const TRepList &row, const TRep *rep)
{
    qsizetype &from = lastPlaces[&row];
    const qsizetype n = row.size();
    // The remembered index may lie past the end of the row, so it is capped first. From 40 in a
    // row of 100 the search tries 40 to 99 and then 0 to 39; a miss returns -1 and keeps the
    // index.
    from = std::min(from, n);
    for (qsizetype k = from; k < n; ++k)
        if (row.at(k) == rep) return from = k;
    for (qsizetype k = 0; k < from; ++k)
        if (row.at(k) == rep) return from = k;
    return -1;
}

// Places the partners of rep beside it, marriage by marriage, then their children one row below,
// and goes on from the children once all marriages are done.
void TAncDescTree::AddDescendentsOf(TIndiRep *rep, TAddType typ)
{
    (void)typ;
    if (!rep || !rep->indi) return;
    if (hints && hints->HasHint(hideDescendentsHint, rep->indi)) return;
    const int g = rep->generation;
    // Boxes above the limit are not walked down: with a limit of 2, an ancestor in generation 3
    // gets neither partners nor children here.
    if (descLimit() < g) return;
    rep->IsDescendent = true;
    TIndividual *indi = rep->indi;
    const TImplexHandling ih = rendersettings->ImplexHandling;
    // Both counters run across all marriages: c numbers the children, w is the offset of the next
    // wife to the right of her husband.
    int c = 0, w = 0;
    QList<TIndiRep *> next;
    for (int m = 0; m < indi->MarriageCount(); ++m) {
        TFamily *F = indi->GetMarriage(m);
        if (!F) continue;
        const bool isHusband = F->Husband == indi;
        TIndividual *P = isHusband ? F->wife : F->Husband;
        int fg = g;
        TIndiRep *partnerRep = nullptr;
        if (P) {
            // Copies are never looked up: with thousands of copies of one person each
            // lookup would cost as much as the whole chart.
            partnerRep = ih == ihCopy ? nullptr : findintree(P);
            if (!(ih == ihLink && partnerRep)) {
                TIndiRep *existing = partnerRep;
                partnerRep = newIndiRep(P, g);
                if (partnerRep) {
                    if (existing) partnerRep->saragossa_nr = existing->saragossa_nr;
                    TRepList &row = Generation(g);
                    const qsizetype pos = placeInRow(row, rep);
                    if (isHusband) {
                        if (pos >= 0 && pos + 1 + w <= row.size()) row.insert(pos + 1 + w, partnerRep);
                        else row.append(partnerRep);
                        ++w;
                    } else {
                        // A husband goes directly left of his wife. Her place is looked up for
                        // each marriage, so two husbands end up as first, second, wife.
                        row.insert(std::max<qsizetype>(pos, 0), partnerRep);
                    }
                    ++indiCount;
                }
            } else {
                ++w;
            }
            if (partnerRep) fg = std::max(g, partnerRep->generation);
        }
        TFamRep *frame = ih == ihCopy ? nullptr : findfamintree(F);
        bool cut = false;
        // Outside ihLink a known frame is not reused; cut just remembers that the family was drawn
        // before. With ihCutOff its children are then left out below.
        if (ih != ihLink) {
            cut = frame != nullptr;
            frame = nullptr;
        }
        if (!frame && partnerRep) {
            frame = isHusband ? NewFamilyFrame(F, rep, partnerRep, fg) : NewFamilyFrame(F, partnerRep, rep, fg);
            if (frame) {
                AddConnector(g, rep, frame, isHusband ? ltHusbandFamily : ltWifeFamily, true);
                AddConnector(partnerRep->generation, partnerRep, frame,
                             isHusband ? ltWifeFamily : ltHusbandFamily, true);
            }
        }
        if (fg > -descLimit() && !(ih == ihCutOff && cut) && F->Children) {
            for (int k = 0; k < F->Children->count(); ++k) {
                TIndividual *child = F->Children->GetIndi(k);
                if (!child) continue;
                // Counted before the box is made, so a child refused by the condition uses up its
                // number and the next one keeps its true rank.
                ++c;
                // The third child of 1.2 becomes 1.2.3. Without a number on rep the children get
                // none either.
                const QString number =
                    rep->saragossa_nr.isEmpty() ? QString()
                                                : rep->saragossa_nr + u'.' + QString::number(c);
                TIndiRep *existing = ih == ihCopy ? nullptr : findintree(child);
                if (existing && existing->saragossa_nr.isEmpty()) existing->saragossa_nr = number;
                TIndiRep *childRep = nullptr;
                if (!(ih == ihLink && existing)) {
                    childRep = newIndiRep(child, fg - 1);
                    if (childRep) {
                        childRep->saragossa_nr = number;
                        Generation(fg - 1).append(childRep);
                        next.append(childRep);
                        ++indiCount;
                    }
                } else {
                    childRep = existing;
                    // A linked child is walked later unless that has happened or it is waiting
                    // already.
                    if (!existing->IsDescendent && !next.contains(existing)) next.append(existing);
                }
                if (!childRep) continue;
                if (frame) AddConnector(fg, frame, childRep, ltFamilyChild, true);
                else AddConnector(g, rep, childRep, isHusband ? ltFatherChild : ltMotherChild, true);
            }
        }
    }
    for (TIndiRep *r : next) AddDescendentsOf(r, atDescendants);
}

void TAncDescTree::addGenerationHeaders()
{
    for (int g = genmin; g <= genmax; ++g) {
        auto *h = new TSubHeaderRep(0, QString::number(g), rendersettings->SubHeaderContents.get(),
                                    this, &Generation(g));
        h->generation = g;
        h->page = 1;
        Generation(g).prepend(h);
    }
}

QString TAncDescTree::caption(int page)
{
    (void)page;
    QString name;
    if (startindi)
        name = ListPersonName(startindi);
    if (starttyp == atAncestors && graphtype == gtPreview) return QStringLiteral("Title");
    // The text before the name has this id and the text after it the next one, such as 10002 and
    // 10003 for descendants. 10008 serves the full family and the one-parent lines.
    int id = 10008;
    switch (starttyp) {
    case atAncestors: id = 10000; break;
    case atDescendants: id = 10002; break;
    case atAncAndDesc: id = 10004; break;
    case atSingleFamily: id = 10006; break;
    default: break;
    }
    return (GetText(id) + u' ' + name + u' ' + GetText(id + 1)).trimmed();
}

void RegisterAncDescTrees()
{
    const struct {
        TGraphType graphtype;
        TAddType addtype;
    } kinds[] = {
        {gtPreview, atAncestors},       {gtAncestors, atAncestors},
        {gtDescendants, atDescendants}, {gtAncestorsAndDescendants, atAncAndDesc},
        {gtSingleFamily, atSingleFamily}, {gtFullFamily, atFullFamily},
    };
    for (const auto &k : kinds) {
        // The lambda copies this value, because it outlives the local table.
        const TAddType t = k.addtype;
        SetGraphOutputCreator(k.graphtype, [t](const TGraphOutputArgs &args) {
            return std::unique_ptr<TGraphOutput>(new TAncDescTree(args.startindi, t));
        });
    }
}
