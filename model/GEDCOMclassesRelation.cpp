// Relationship and ancestor-number calculations on the person graph.

#include "model/GEDCOMclassesRelation.h"

#include "model/EventCodes.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"

#include <QSet>
#include <algorithm>
#include <limits>

// Works out how two persons are related by walking up parent links from both and choosing the
// meeting point, a shared person or family, with the smallest sum of steps. TRelationSearch keeps
// one person's ancestry and matches another against it, while TRelationSearchTo keeps the ancestry
// of a fixed target and matches many persons against that. Both hand back the same seven values,
// which the relation methods turn into a degree or a German kinship word. TRelationSearchTo::Find
// has to list its candidates in the order TRelationSearch::Find would, since both take the first
// after the same sort. Direct walks for descent, ancestor numbers, siblings and the paternal line
// stand beside these searches.
int TIndiDistList::IndexOf(const TIndividual *indi) const
{
    for (int i = 0; i < size(); ++i)
        if (at(i).indi == indi) return i;
    return -1;
}

// Linear scan that gives the first entry of the family, so of repeated entries the one added
// earliest counts; -1 when there is none.
int TFamilyDistList::IndexOf(const TFamily *fam) const
{
    for (int i = 0; i < size(); ++i)
        if (at(i).fam == fam) return i;
    return -1;
}

// Relations of equal degree compare as equal, so which of them ends up first depends on the order
// of the list before sorting. Both Find methods sort with this, which is why their lists must
// agree in order and not just in content.
bool CompareRelationsByDegree(const TFamilyRelation &a, const TFamilyRelation &b)
{
    return a.degree < b.degree;
}

namespace
{

// Adoptive, foster and step links are not blood links.
bool followed(TChildRelation rel)
{
    // Checked for the father's and the mother's link separately, so a child adopted by the husband
    // alone is still followed to the wife.
    return rel == csUnknown || rel == csGenetic || rel == csUnsecured;
}

// Generations beyond this would not fit an unsigned 64-bit ancestor number.
constexpr int kMaxKekuleDepth = 63;

} // namespace

// Depth-first climb through all parent families, whatever the kind of child link. maxRecurse
// counts generations: 1 tests the parents, 2 the grandparents as well, 0 gives false. The checked
// set is shared by the whole recursion, so a person met again over another line, or over a loop in
// the data, is not climbed twice.
bool TIndividual::IsDescendentOf(const TIndividual *someone, int maxRecurse,
                                 QSet<const TIndividual *> *checked) const
{
    // The outermost call may come without a set; the local one then lives until all nested calls,
    // which get its address, have returned.
    QSet<const TIndividual *> own;
    if (!checked) checked = &own;
    if (checked->contains(this)) return false;
    checked->insert(this);
    bool found = false;
    for (const TFamily *fam : ChildOfFamilies) {
        if (maxRecurse <= 0 || found) break;
        // The parent is compared before the climb goes on, so a match counts even when that person
        // is in the checked set already.
        if (fam->Husband)
            found = fam->Husband == someone ||
                    fam->Husband->IsDescendentOf(someone, maxRecurse - 1, checked);
        if (!found && fam->wife)
            found = fam->wife == someone ||
                    fam->wife->IsDescendentOf(someone, maxRecurse - 1, checked);
    }
    return found;
}

// Ancestor number of this person as seen from reference, who is 1. It descends through the
// children until it meets reference and builds the number on the way back. The result is 0 when
// reference is not reached within maxRecurse generations.
quint64 TIndividual::GetKekule(const TIndividual *reference, int maxRecurse) const
{
    // Tested before the depth, so the last permitted step can still arrive at reference.
    if (this == reference) return 1;
    // A number at depth d is below 2^(d+1), so 63 generations stay below 2^64. The cap also ends
    // the descent when the data holds a loop, as no visited set is kept here.
    maxRecurse = std::min(maxRecurse, kMaxKekuleDepth);
    if (maxRecurse <= 0) return 0;
    quint64 best = 0;
    for (int f = 0; f < MarriageCount(); ++f) {
        const TFamily *fam = GetMarriage(f);
        for (int c = 0; c < fam->Children->count(); ++c) {
            const TIndividual *child = fam->Children->GetIndi(c);
            if (!child) continue;
            const quint64 n = child->GetKekule(reference, maxRecurse - 1);
            // An ancestor reached over several lines has several numbers; the smallest is kept,
            // and 0 means that this child does not lead to reference.
            if (n != 0 && (best == 0 || n < best)) best = n;
        }
    }
    if (best == 0) return 0;
    // The depth cap keeps this in range; the check guards the arithmetic all the same.
    if (best > (std::numeric_limits<quint64>::max() - 1) / 2) return 0;
    // A father gets twice the child's number and anyone not recorded as male twice plus one: the
    // father of 1 is 2, the mother 3, and the mother of 2 is 5.
    return Fsex == male ? 2 * best : 2 * best + 1;
}

// One common parent family is enough, whatever the child links are. Children of the same father
// from two different families do not count.
bool TIndividual::IsSiblingOf(const TIndividual *someone) const
{
    if (!someone) return false;
    for (const TFamily *fam : ChildOfFamilies)
        if (someone->ChildOfFamilies.contains(fam)) return true;
    return false;
}

// Siblings whose primary births share year and month. The day is not compared, so births on the
// 14th and 15th of one month match; without a birth event on both sides the answer is false.
bool TIndividual::IsTwinOf(const TIndividual *someone) const
{
    if (!IsSiblingOf(someone)) return false;
    const TEvent *a = FindPrimary(evBIRT);
    const TEvent *b = someone->FindPrimary(evBIRT);
    return a && b && a->FDate.year == b->FDate.year && a->FDate.month == b->FDate.month;
}

// The father, his father and so on, nearest first and without this person at the start. The caller
// owns the list.
TIndividuals *TIndividual::CreatePaternalList() const
{
    auto *list = new TIndividuals;
    // The contains test ends the walk when a father turns up a second time, which would otherwise
    // loop forever.
    for (TIndividual *f = father(); f && !list->contains(f); f = f->father())
        list->append(f);
    return list;
}

void TIndividual::FindClosestLinkingFamily(const TIndividual *other, bool allowinlaws,
                                           TFamily *&LinkingFamily, TIndividual *&LinkingIndividual,
                                           int &Distance1, int &Distance2, bool &inlaw1,
                                           bool &inlaw2) const
{
    // Chart boxes ask this once per box; the hashed search keeps each call linear in
    // the two ancestries instead of quadratic.
    if (!other || other == this) {
        // Answered before any ancestry is collected: a missing person gives distances of -1 and no
        // link, the person itself gives distance 0 and itself as the link.
        LinkingFamily = nullptr;
        LinkingIndividual = other ? const_cast<TIndividual *>(this) : nullptr;
        Distance1 = Distance2 = other ? 0 : -1;
        inlaw1 = inlaw2 = false;
        return;
    }
    TRelationSearch(this, allowinlaws)
        .Find(other, LinkingFamily, LinkingIndividual, Distance1, Distance2, inlaw1, inlaw2);
}

namespace
{

// What the search found, as FindClosestLinkingFamily gives it.
struct TLink {
    // A found link sets either fam or indi, not both; both null means no relation was found.
    TFamily *fam = nullptr;
    TIndividual *indi = nullptr;
    // Steps up from each person to the meeting point: 0 and 0 for a couple, 1 and 1 for siblings,
    // 2 and 2 for first cousins.
    int d1 = -1, d2 = -1;
    // Set when the walk on that side began at a partner instead of the person.
    bool inlaw1 = false, inlaw2 = false;
};

// Total steps over the meeting point, such as 2 for siblings and 4 for first cousins. A couple
// gives 0 like the person itself, so only a negative value means unrelated.
int linkDegree(const TLink &l)
{
    return !l.fam && !l.indi ? -1 : l.d1 + l.d2;
}

// Declared ahead because both RelationName overloads use it before its definition further down.
QString relationText(const TIndividual &self, const TIndividual *otherindi, const TLink &l);

} // namespace

int TIndividual::RelationDegree(const TIndividual *otherindi) const
{
    if (!otherindi) return -1;
    TLink l;
    FindClosestLinkingFamily(otherindi, true, l.fam, l.indi, l.d1, l.d2, l.inlaw1, l.inlaw2);
    return linkDegree(l);
}

// The chart holds the ancestry of the other person, yet d1 still belongs to this person and d2 to
// the chart's target, as in the overload above.
int TIndividual::RelationDegree(const TRelationSearchTo &chart) const
{
    if (!chart.Target()) return -1;
    TLink l;
    chart.Find(this, l.fam, l.indi, l.d1, l.d2, l.inlaw1, l.inlaw2);
    return linkDegree(l);
}

// The word says what this person is to otherindi: with d1 = 0 and d2 = 1 this person is the father
// or mother.
QString TIndividual::RelationName(const TIndividual *otherindi) const
{
    if (!otherindi) return {};
    TLink l;
    FindClosestLinkingFamily(otherindi, true, l.fam, l.indi, l.d1, l.d2, l.inlaw1, l.inlaw2);
    return relationText(*this, otherindi, l);
}

QString TIndividual::RelationName(const TRelationSearchTo &chart) const
{
    if (!chart.Target()) return {};
    TLink l;
    chart.Find(this, l.fam, l.indi, l.d1, l.d2, l.inlaw1, l.inlaw2);
    return relationText(*this, chart.Target(), l);
}

namespace
{

// Callers pass the generations beyond the plain word: 0 gives nothing, 1 gives "Ur" and 3 gives
// "Ur(x3)-". The words put behind it are therefore written in lower case.
QString RelationRepeatPrefix(int k)
{
    if (k <= 0) return {};
    if (k == 1) return QStringLiteral("Ur");
    return QStringLiteral("Ur(x") + QString::number(k) + QStringLiteral(")-");
}

// The prefix goes once in front of the chosen word.
QString RelationWordBySex(TGender sex, const QString &prefix, const QString &m, const QString &f,
                          const QString &n = {})
{
    // When the sex is neither male nor female the neutral word is used, or, where none is given,
    // both forms as in "Onkel/Tante".
    if (sex == male) return prefix + m;
    if (sex == female) return prefix + f;
    if (!n.isEmpty()) return prefix + n;
    return prefix + m + u'/' + f;
}

// Grade 1 stays unmarked: first cousins come in with 1 and give "Cousin", second cousins with 2
// and give "Cousin 2. Grades".
QString RelationWordWithGrade(const QString &word, int g)
{
    if (g > 1) return word + u' ' + QString::number(g) + QStringLiteral(". Grades");
    return word;
}

// The branches run from special to general and rely on that order: once the in-law, couple,
// direct-line and sibling cases are gone, the last branch can go by the difference of generations
// alone.
QString relationText(const TIndividual &person, const TIndividual *otherindi, const TLink &l)
{
    TFamily *const fam = l.fam;
    TIndividual *const indi = l.indi;
    const int d1 = l.d1, d2 = l.d2;
    const bool inlaw1 = l.inlaw1, inlaw2 = l.inlaw2;
    if (!fam && !indi) return {};

    const TGender sx = person.Fsex;
    const bool self = otherindi == &person;
    const auto word = [sx](const QString &m, const QString &f, const QString &n = {},
                           const QString &prefix = {}) {
        return RelationWordBySex(sx, prefix, m, f, n);
    };
    QString w;
    // The other person's side started at a partner. Combinations not listed here leave the word
    // empty, and the result then holds just the bracketed distances.
    if (inlaw2) {
        if (d1 == 0 && d2 == 1 && fam)
            w = word(QStringLiteral("Schwiegervater"), QStringLiteral("Schwiegermutter"),
                     QStringLiteral("Schwiegerelternteil"));
        else if (d1 == 1 && d2 == 1)
            w = sx == male     ? QStringLiteral("Schwager")
                : sx == female ? QStringLiteral("Schwägerin")
                               : QString();
        else if (d1 == 1 && d2 == 0 && inlaw1)
            w = word(QStringLiteral("Schwiegersohn"), QStringLiteral("Schwiegertochter"),
                     QStringLiteral("Schwiegerkind"));
        else if (d1 == 1 && d2 == 0)
            // A child of the other's partner only, met at that partner: a stepchild.
            w = word(QStringLiteral("Stiefsohn"), QStringLiteral("Stieftochter"),
                     QStringLiteral("Stiefkind"));
    } else if (d1 == 0 && d2 == 0) {
        // Both at distance 0 is either the same person or a couple met at a common marriage, where
        // the marriage status decides between spouse and partner.
        if (self)
            w = QStringLiteral("selbst");
        else if (fam && (fam->MarriageStatus == msUnknown || fam->MarriageStatus == msMarried ||
                         fam->MarriageStatus == msDivorced))
            w = word(QStringLiteral("Ehemann"), QStringLiteral("Ehefrau"),
                     QStringLiteral("Ehepartner"));
        else if (fam)
            w = word(QStringLiteral("Partner"), QStringLiteral("Partnerin"),
                     QStringLiteral("Partner"));
        // Meeting at 0 and 0 through a person has no word.
    } else if (d1 == 0 && d2 == 1) {
        // With inlaw1 the parent of the other is this person's partner, hence a step-parent.
        w = inlaw1 ? word(QStringLiteral("Stiefvater"), QStringLiteral("Stiefmutter"),
                          QStringLiteral("Stiefelternteil"))
                   : word(QStringLiteral("Vater"), QStringLiteral("Mutter"),
                          QStringLiteral("Elternteil"));
    } else if (d1 == 0 && d2 == 2) {
        w = inlaw1 ? word(QStringLiteral("Stiefgroßvater"), QStringLiteral("Stiefgroßmutter"),
                          QStringLiteral("Stiefgroßelternteil"))
                   : word(QStringLiteral("Großvater"), QStringLiteral("Großmutter"),
                          QStringLiteral("Großelternteil"));
    } else if (d1 == 0) {
        // From d2 = 3 on: a great-grandfather has d2 - 2 = 1 and becomes "Urgroßvater".
        w = word(QStringLiteral("großvater"), QStringLiteral("großmutter"),
                 QStringLiteral("großelternteil"), RelationRepeatPrefix(d2 - 2));
    } else if (d1 == 1 && d2 == 0) {
        // Reached through the own partner, a child of the other is a child-in-law.
        w = inlaw1 ? word(QStringLiteral("Schwiegersohn"), QStringLiteral("Schwiegertochter"),
                          QStringLiteral("Schwiegerkind"))
                   : word(QStringLiteral("Sohn"), QStringLiteral("Tochter"), QStringLiteral("Kind"));
    } else if (d1 == 2 && d2 == 0) {
        w = word(QStringLiteral("Enkelsohn"), QStringLiteral("Enkeltochter"),
                 QStringLiteral("Enkelkind"));
    } else if (d2 == 0) {
        // Great-grandchildren and further down: a line of descent, not a nephew.
        w = word(QStringLiteral("enkelsohn"), QStringLiteral("enkeltochter"),
                 QStringLiteral("enkelkind"), RelationRepeatPrefix(d1 - 2));
    } else if (d1 == 1 && d2 == 1 && fam && !inlaw1) {
        // Meeting at a family means that both parents are shared. Half-siblings meet at a single
        // person and fall through to the branch for indi below.
        w = word(QStringLiteral("Bruder"), QStringLiteral("Schwester"),
                 QStringLiteral("Geschwisterkind"));
    } else if (d1 == 1 && d2 == 1 && inlaw1) {
        w = word(QStringLiteral("Schwager"), QStringLiteral("Schwägerin"));
    } else if (d1 == 1 && d2 == 1 && indi) {
        w = word(QStringLiteral("Halbbruder"), QStringLiteral("Halbschwester"),
                 QStringLiteral("Halbgeschwisterkind"));
    } else {
        // Generations by which this person stands nearer to the meeting point. Positive is the
        // uncle side, graded by d1; negative is the nephew side, graded by d2. For example d1 = 1
        // and d2 = 4 give D = 3 and "Urgroßonkel", while d1 = 2 and d2 = 3 give "Onkel 2. Grades".
        const int D = d2 - d1;
        if (D >= 3)
            w = RelationWordWithGrade(word(QStringLiteral("großonkel"), QStringLiteral("großtante"),
                                           {}, RelationRepeatPrefix(D - 2)),
                                      d1);
        else if (D == 2)
            w = RelationWordWithGrade(
                word(QStringLiteral("Großonkel"), QStringLiteral("Großtante")), d1);
        else if (D == 1)
            w = RelationWordWithGrade(word(QStringLiteral("Onkel"), QStringLiteral("Tante")), d1);
        else if (D == 0)
            w = RelationWordWithGrade(word(QStringLiteral("Cousin"), QStringLiteral("Cousine")),
                                      d1 - 1);
        else if (D == -1)
            w = RelationWordWithGrade(word(QStringLiteral("Neffe"), QStringLiteral("Nichte")), d2);
        else if (D == -2)
            w = RelationWordWithGrade(
                word(QStringLiteral("Großneffe"), QStringLiteral("Großnichte")), d2);
        else
            w = RelationWordWithGrade(word(QStringLiteral("großneffe"),
                                           QStringLiteral("großnichte"), {},
                                           RelationRepeatPrefix(d1 - d2 - 2)),
                                      d2);
    }

    const QString i1 = inlaw1 ? QStringLiteral("i") : QString();
    const QString i2 = inlaw2 ? QStringLiteral("i") : QString();
    // The bracket shows the raw result: both distances, each with an "i" if reached through a
    // partner, then the sex. "-HALF" is added when the meeting point is a single person, except
    // for the person itself.
    return w + QStringLiteral(" [") + QString::number(d1) + i1 + u'-' + QString::number(d2) + i2 +
           u'-' + person.sex() + (!fam && !self ? QStringLiteral("-HALF") : QString()) + u']';
}

} // namespace

// Collects the whole ancestry of start breadth-first. p1 is both the result and the queue, and
// p1at and f1at give the index of a person or family without a scan.
TRelationSearch::TRelationSearch(const TIndividual *start, bool allowinlaws)
    : start(start), allowinlaws(allowinlaws)
{
    if (!start) return;
    // Partners are added unchecked and may repeat, so the index keeps the first entry. As the
    // queue runs in order of distance, that is also the nearest one.
    auto addP = [&](const TIndividual *indi, int dist, bool inlaw) {
        p1.Add(indi, dist, inlaw);
        if (!p1at.contains(indi)) p1at.insert(indi, int(p1.size()) - 1);
    };
    auto addF = [&](const TFamily *fam, int dist, bool inlaw) {
        f1.Add(fam, dist, inlaw);
        if (!f1at.contains(fam)) f1at.insert(fam, int(f1.size()) - 1);
    };
    // The person goes in ahead of the partners, so an ancestor shared at the same distance is
    // recorded without the in-law mark.
    addP(start, 0, false);
    // Own marriages sit at distance 0 and the parents' family at 1. They are recorded even when
    // in-laws are not allowed.
    for (int i = 0; i < start->MarriageCount(); ++i) addF(start->GetMarriage(i), 0, false);
    if (allowinlaws)
        for (int i = 0; i < start->MarriageCount(); ++i)
            if (const TIndividual *partner = start->married_to(i)) addP(partner, 0, true);
    for (int k = 0; k < p1.size(); ++k) {
        // A copy, because addP appends to p1 inside the loop and may move its entries.
        const TIndiDist e = p1.at(k);
        for (int i = 0; i < e.indi->ChildOfFamilies.size(); ++i) {
            const TFamily *fam = e.indi->ChildOfFamilies.at(i);
            const bool fl = followed(e.indi->GetFatherRel(i));
            const bool ml = followed(e.indi->GetMotherRel(i));
            // A family is a meeting point only if both child links are followed. With one of them,
            // just that parent is taken up, so relatives through it meet at the person instead.
            if (fl && ml) addF(fam, e.dist + 1, e.inlaw);
            if (fam->Husband && fl && !p1at.contains(fam->Husband)) addP(fam->Husband, e.dist + 1, e.inlaw);
            if (fam->wife && ml && !p1at.contains(fam->wife)) addP(fam->wife, e.dist + 1, e.inlaw);
        }
    }
}

namespace
{

// Clears the answer of a relationship search between a and b; true when that is
// already the answer: one of them missing (none), or both the same (distance 0).
bool answeredAtOnce(const TIndividual *a, const TIndividual *b, TFamily *&LinkingFamily,
                    TIndividual *&LinkingIndividual, int &Distance1, int &Distance2, bool &inlaw1,
                    bool &inlaw2)
{
    // Cleared first, so the callers can return at any point with a complete answer of no relation.
    LinkingFamily = nullptr;
    LinkingIndividual = nullptr;
    Distance1 = Distance2 = -1;
    inlaw1 = inlaw2 = false;
    if (!a || !b) return true;
    if (a != b) return false;
    LinkingIndividual = const_cast<TIndividual *>(a);
    Distance1 = Distance2 = 0;
    return true;
}

} // namespace

// Walks up from other and collects every place where it touches the stored ancestry. Nothing
// stored is changed, so one search can serve many calls.
void TRelationSearch::Find(const TIndividual *other, TFamily *&LinkingFamily,
                           TIndividual *&LinkingIndividual, int &Distance1, int &Distance2,
                           bool &inlaw1, bool &inlaw2) const
{
    if (answeredAtOnce(start, other, LinkingFamily, LinkingIndividual, Distance1, Distance2, inlaw1,
                       inlaw2))
        return;
    TIndiDistList p2;
    QSet<const TIndividual *> inP2;
    auto addP2 = [&](const TIndividual *indi, int dist, bool inlaw) {
        p2.Add(indi, dist, inlaw);
        inP2.insert(indi);
    };
    addP2(other, 0, false);
    if (allowinlaws)
        for (int i = 0; i < other->MarriageCount(); ++i)
            if (const TIndividual *partner = other->married_to(i)) addP2(partner, 0, true);

    TFamilyRelationList c;
    // Marriages of other that lie in the stored ancestry cover couples and direct ancestors: if
    // other is the father, the parents' family is found with distances 1 and 0. A hit here makes
    // the walk below unnecessary.
    for (int i = 0; i < other->MarriageCount(); ++i) {
        TFamily *g = other->GetMarriage(i);
        if (auto it = f1at.constFind(g); it != f1at.cend())
            c.Add(g, nullptr, f1.at(*it).dist, 0, f1.at(*it).inlaw, false);
    }
    if (c.isEmpty()) {
        for (int k = 0; k < p2.size(); ++k) {
            const TIndiDist e = p2.at(k);
            if (auto it = p1at.constFind(e.indi); it != p1at.cend()) {
                c.Add(nullptr, const_cast<TIndividual *>(e.indi), p1.at(*it).dist, e.dist,
                      p1.at(*it).inlaw, e.inlaw);
                // Nothing above a shared person is queued from here, since those ancestors are
                // shared too and lie farther away.
                continue;
            }
            for (int i = 0; i < e.indi->ChildOfFamilies.size(); ++i) {
                TFamily *fam = e.indi->ChildOfFamilies.at(i);
                const bool fl = followed(e.indi->GetFatherRel(i));
                const bool ml = followed(e.indi->GetMotherRel(i));
                if (fl && ml) {
                    if (auto it = f1at.constFind(fam); it != f1at.cend()) {
                        // The entry is a child of this family, hence the extra step: for siblings
                        // both sides come to 1. Skipping the parents afterwards keeps full
                        // siblings from also meeting at each parent, as half-siblings do.
                        c.Add(fam, nullptr, f1.at(*it).dist, e.dist + 1, f1.at(*it).inlaw, e.inlaw);
                        continue;
                    }
                }
                if (fam->Husband && fl && !inP2.contains(fam->Husband)) addP2(fam->Husband, e.dist + 1, e.inlaw);
                if (fam->wife && ml && !inP2.contains(fam->wife)) addP2(fam->wife, e.dist + 1, e.inlaw);
            }
        }
    }
    if (c.isEmpty()) return;
    // The smallest sum of steps wins, so a cousin link of degree 4 goes before a second-cousin
    // link of degree 6.
    std::sort(c.begin(), c.end(), CompareRelationsByDegree);
    const TFamilyRelation &best = c.first();
    LinkingFamily = best.fam;
    LinkingIndividual = best.indi;
    Distance1 = best.dist1;
    Distance2 = best.dist2;
    inlaw1 = best.inlaw1;
    inlaw2 = best.inlaw2;
}

// Walks the target's ancestry once and records, besides the persons, over which child links each
// parent and family can be reached. Find needs these records to tell where the walk would have
// stopped for a particular person.
TRelationSearchTo::TRelationSearchTo(const TIndividual *target) : target(target)
{
    if (!target) return;
    QSet<const TIndividual *> seen;
    // from is the entry whose parents were being read and slot the position within it, so ordering
    // by the pair gives the order of queueing. Target and partners have from = -1 and their own
    // index as slot.
    auto add = [&](const TIndividual *indi, int dist, bool inlaw, int from, int slot) {
        entries.append({indi, dist, inlaw, from, slot});
        seen.insert(indi);
    };
    // The target and its partners as the single search starts: partners unchecked.
    add(target, 0, false, -1, 0);
    for (int i = 0; i < target->MarriageCount(); ++i) {
        targetMarriages.append(target->GetMarriage(i));
        if (const TIndividual *partner = target->married_to(i))
            add(partner, 0, true, -1, int(entries.size()));
    }
    // Entries below this index are the target and its partners; Find handles them separately.
    seeds = int(entries.size());
    // Unlike the single search, every entry is walked on: where a person's side cuts
    // the walk short is worked out per person in Find.
    for (int k = 0; k < entries.size(); ++k) {
        const TEntry e = entries.at(k);
        for (int i = 0; i < e.indi->ChildOfFamilies.size(); ++i) {
            const TFamily *fam = e.indi->ChildOfFamilies.at(i);
            const bool fl = followed(e.indi->GetFatherRel(i));
            const bool ml = followed(e.indi->GetMotherRel(i));
            // Kept for families that can be a meeting point, that is with both links followed.
            if (fl && ml) childOf[fam].append({k, i});
            if (fam->Husband && fl) {
                // Recorded even when the husband is queued already: for some persons the first
                // route is cut off and a later one counts. The slots 2 * i and 2 * i + 1 put the
                // husband before the wife within family i.
                parentOf[fam->Husband].append({k, i, 2 * i, fl && ml, fam});
                if (!seen.contains(fam->Husband)) add(fam->Husband, e.dist + 1, e.inlaw, k, 2 * i);
            }
            if (fam->wife && ml) {
                parentOf[fam->wife].append({k, i, 2 * i + 1, fl && ml, fam});
                if (!seen.contains(fam->wife)) add(fam->wife, e.dist + 1, e.inlaw, k, 2 * i + 1);
            }
        }
    }
}

// Why the candidates match those of the single search from the target: the person's
// side (p1 persons, f1 families) holds every followed parent of its persons and both
// parents of its families. The single search stops only at p1 persons and f1 families,
// so all it leaves out are p1 persons; every other person it reaches comes at the same
// place, distance and in-law mark as in the full walk here. A p1 person enters that
// walk at the first slot of a reached non-p1 person whose family there does not meet;
// the target and its partners enter first. Sorting the candidates by their place in
// that walk gives the single search's list, which is then sorted by degree the same way.
void TRelationSearchTo::Find(const TIndividual *person, TFamily *&LinkingFamily,
                             TIndividual *&LinkingIndividual, int &Distance1, int &Distance2,
                             bool &inlaw1, bool &inlaw2) const
{
    if (answeredAtOnce(target, person, LinkingFamily, LinkingIndividual, Distance1, Distance2,
                       inlaw1, inlaw2))
        return;
    // The person's ancestry is built anew in each call, with in-laws allowed; the target's side is
    // reused as it stands.
    const TRelationSearch side(person, true);
    TFamilyRelationList c;
    // As in the single search, a marriage of the target on the person's side settles the matter
    // before any ancestors are compared.
    for (TFamily *g : targetMarriages)
        if (auto it = side.f1at.constFind(g); it != side.f1at.cend())
            c.Add(g, nullptr, side.f1.at(*it).dist, 0, side.f1.at(*it).inlaw, false);
    if (c.isEmpty()) {
        // A family of the person's own whose spouses are not both on the person's side
        // (broken links) could stop the single search at someone else: ask it.
        for (int i = 0; i < person->MarriageCount(); ++i) {
            const TFamily *fam = person->GetMarriage(i);
            if (fam && ((fam->Husband && !side.p1at.contains(fam->Husband)) ||
                        (fam->wife && !side.p1at.contains(fam->wife)))) {
                side.Find(target, LinkingFamily, LinkingIndividual, Distance1, Distance2, inlaw1,
                          inlaw2);
                return;
            }
        }
        struct TPlaced {
            // The place in the target's walk: queueing entry, slot, and the number of the parent
            // family for entries that meet in more than one.
            int from, slot, fam;
            TFamilyRelation rel;
        };
        std::vector<TPlaced> placed;
        auto onSide = [&](const TIndividual *indi) { return side.p1at.contains(indi); };
        // Shared seeds come first through from = -1, at distance 0 on the target's side.
        for (int k = 0; k < seeds; ++k)
            if (auto it = side.p1at.constFind(entries.at(k).indi); it != side.p1at.cend())
                placed.push_back({-1, k, 0,
                                  {nullptr, const_cast<TIndividual *>(entries.at(k).indi),
                                   side.p1.at(*it).dist, 0, side.p1.at(*it).dist,
                                   side.p1.at(*it).inlaw, entries.at(k).inlaw}});
        // Meetings at a family. The hash is read in no particular order, so each candidate carries
        // the place of the child entry it was met from.
        for (auto f = side.f1at.cbegin(); f != side.f1at.cend(); ++f) {
            const auto kids = childOf.constFind(f.key());
            if (kids == childOf.cend()) continue;
            const TFamilyDist &fd = side.f1.at(f.value());
            for (const TChildOf &k : *kids) {
                const TEntry &e = entries.at(k.entry);
                if (onSide(e.indi)) continue; // the search stops at such a person itself
                placed.push_back({e.from, e.slot, k.fam,
                                  {const_cast<TFamily *>(f.key()), nullptr, fd.dist, e.dist + 1,
                                   fd.dist + e.dist + 1, fd.inlaw, e.inlaw}});
            }
        }
        for (auto p = side.p1at.cbegin(); p != side.p1at.cend(); ++p) {
            const auto where = parentOf.constFind(p.key());
            if (where == parentOf.cend()) continue;
            bool seed = false;
            // Seeds were placed above; a second candidate for the same person would break the
            // match with the single search.
            for (int k = 0; k < seeds && !seed; ++k) seed = entries.at(k).indi == p.key();
            if (seed) continue;
            const TParentOf *first = nullptr;
            for (const TParentOf &s : *where) {
                // A route through a person on the side does not exist in the single search, which
                // does not climb past such a person.
                if (onSide(entries.at(s.entry).indi)) continue;
                // The single search meets at this family and leaves its parents out, so the family
                // hides this route to them.
                if (s.blockable && side.f1at.contains(s.family)) continue;
                // Of the routes left, the earliest in queue order is the one by which the single
                // search would have reached the person.
                if (!first || s.entry < first->entry ||
                    (s.entry == first->entry && s.slot < first->slot))
                    first = &s;
            }
            // Every route is cut off, so the single search would not meet at this person and no
            // candidate is made.
            if (!first) continue;
            const TEntry &e = entries.at(first->entry);
            const TIndiDist &pd = side.p1.at(p.value());
            placed.push_back({first->entry, first->slot, 0,
                              {nullptr, const_cast<TIndividual *>(p.key()), pd.dist, e.dist + 1,
                               pd.dist + e.dist + 1, pd.inlaw, e.inlaw}});
        }
        // Restores the order of discovery that reading the hashes lost; the sort by degree below
        // depends on it for relations of equal degree.
        std::sort(placed.begin(), placed.end(), [](const TPlaced &a, const TPlaced &b) {
            return std::tie(a.from, a.slot, a.fam) < std::tie(b.from, b.slot, b.fam);
        });
        c.reserve(qsizetype(placed.size()));
        for (const TPlaced &p : placed) c.append(p.rel);
    }
    if (c.isEmpty()) return;
    std::sort(c.begin(), c.end(), CompareRelationsByDegree);
    const TFamilyRelation &best = c.first();
    LinkingFamily = best.fam;
    LinkingIndividual = best.indi;
    Distance1 = best.dist1;
    Distance2 = best.dist2;
    inlaw1 = best.inlaw1;
    inlaw2 = best.inlaw2;
}
