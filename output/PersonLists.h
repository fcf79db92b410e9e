#pragma once

// The lists and reports whose entries are persons: individual and birthday lists, the
// relatives, the descendant outline, the ancestor and descendant lists (with
// Ahnentafel, register, father's and mother's line), top of line, person pages and the
// individual group list.

#include "output/AncDescTree.h"
#include "output/GraphList.h"

#include <QHash>
#include <QSet>

class TIndiList : public TGraphList
{
public:
    TIndiList(std::unique_ptr<TIndividuals> _startindis, TGraphOutput *aindexto);
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;

protected:
    // The persons of the list: of the indexed output, else the start list, else all.
    QList<TIndividual *> listPersons();
};

class TBirthdayList : public TIndiList
{
public:
    using TIndiList::TIndiList;
    QString caption(int page) override;
};

class TRelativesList : public TGraphList
{
public:
    explicit TRelativesList(TIndividual *_startindi);
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
};

class TDescOutline : public TGraphList
{
public:
    explicit TDescOutline(TIndividual *_startindi);
    void Build() override;
    void PreparePage(int PreparePage) override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
    TAddType starttyp = atDescendants;

private:
    void Add(int gen, const QString &saragossa, TIndividual *indi);
    int limit = 0;
};

class TAncList : public TGraphList
{
public:
    // A walk that would make more person boxes than this stops (deep implex copied out
    // in full grows as 2^generations).
    static constexpr int DefaultRepBudget = 250000;
    // Ancestor numbers beyond this become 0 (unknown); doubling must not overflow.
    static constexpr qint64 MaxKekule = (qint64(1) << 62) - 1;

    TAncList(TIndividual *_startindi, TAddType typ, bool IsAhnentafelOrRegister);
    ~TAncList() override;
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;

    TAddType starttyp;
    bool startAhnentafelOrRegister;
    int repBudget = DefaultRepBudget;
    bool budgetExhausted = false;

protected:
    TIndiRep *addAncestor(TIndividual *indi, int depth, qint64 internal, qint64 kekule);
    TIndiRep *addDescendant(TIndividual *indi, int g, const QString &saragossa, TIndiRep *father,
                            TIndiRep *mother);
    void setParent(TIndiRep *child, TIndiRep *parent, bool isfather);
    // Takes the box out of its parents' lists of children.
    void unlink(TIndiRep *rep);
    void companions();
    bool newRepAllowed();

    std::vector<TIndiRep *> work;              // nullptr where a box was replaced
    QHash<TIndividual *, TIndiRep *> workOf;   // the person's box in work
    QHash<TIndiRep *, QList<TIndiRep *>> childrenOf; // boxes whose father/mother is the key
    QSet<TIndividual *> onPath;
    int ancLimit = 0, descLimit = 0;
    int repsMade = 0;
};

class TTopOfLineList : public TAncList
{
public:
    explicit TTopOfLineList(TIndividual *_startindi);
    void Build() override;
    QString caption(int page) override;
};

class TIndiPages : public TIndiList
{
public:
    TIndiPages(TIndividuals *iList, TGraphOutput *aindexto);
    void Build() override;
    void Throw() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;

private:
    // The boxes of the list's persons, and the name a page before any of them shows.
    TPagedBoxes captionboxes;
    QString firstname;
};

class TIndividualGroupList : public TGraphList
{
public:
    explicit TIndividualGroupList(TIndividuals *iList);
    void Build() override;
    QString caption(int) override;
    QList<TRenderContents *> UsedContentsList() override;
};

// "First names Last name Suffix" without call-name marks, as titles name a person.
QString ListPersonName(const TIndividual *indi);
// A copy of the persons (an empty list for nullptr).
std::unique_ptr<TIndividuals> CopyIndividuals(const TIndividuals *l);

void RegisterPersonLists();
