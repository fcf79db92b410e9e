#pragma once

// The rows of the conditional format dialogs: branches of the edited items (text items'
// fonts or blocks' frames) grouped by condition. Both dialogs keep the same bookkeeping;
// only the style kind differs, which Traits supplies.

#include "designer/Graph.h"
#include "templates/Layout.h"

#include <QList>
#include <QStringList>

#include <memory>

struct TFontBranchTraits {
    using Item = TRenderContent;
    using Branch = TConditionalRenderfont;
    using Style = TRenderFont;
    using Branches = TConditionalRenderFonts;
    static std::unique_ptr<Branches> &list(Item *i) { return i->conditionalfonts; }
    static Style *basic(Item *i) { return i->basicfont.get(); }
    static Style *style(Branch *b) { return b->renderfont.get(); }
    static void select(TGraphForm *g, Style *s, Item *i) { g->SelectFont(s, i, tmOn); }
};

struct TFrameBranchTraits {
    using Item = TRenderContents;
    using Branch = TConditionalRenderFrame;
    using Style = TRenderFrame;
    using Branches = TConditionalRenderFrames;
    static std::unique_ptr<Branches> &list(Item *i) { return i->conditionalframes; }
    static Style *basic(Item *i) { return i->basicframe.get(); }
    static Style *style(Branch *b) { return b->renderframe.get(); }
    static void select(TGraphForm *g, Style *s, Item *i) { g->SelectFrame(s, i, tmOn); }
};

template <class Traits>
struct TConditionalRows {
    using Item = typename Traits::Item;
    using Branch = typename Traits::Branch;

    QList<Item *> &items;
    QStringList &conditions;
    QList<QList<Branch *>> &rows;
    TGraphForm *graph;

    // One row per condition, compared without case, in the order first met.
    void Gather(const QList<Item *> &selected)
    {
        rows.clear();
        conditions.clear();
        items.clear();
        for (Item *i : selected)
            if (i && !items.contains(i)) items.append(i);
        for (Item *item : items) {
            if (!Traits::list(item)) continue;
            for (int k = 0; k < Traits::list(item)->Count(); ++k) {
                Branch *branch = Traits::list(item)->GetItem(k);
                qsizetype row = -1;
                for (qsizetype r = 0; r < conditions.size() && row < 0; ++r)
                    if (conditions[r].compare(branch->condition, Qt::CaseInsensitive) == 0) row = r;
                if (row < 0) {
                    conditions.append(branch->condition);
                    rows.append(QList<Branch *>());
                    row = conditions.size() - 1;
                }
                rows[row].append(branch);
            }
        }
    }

    // A branch with the condition for an item, a copy of its basic style, selected.
    Branch *AddBranch(Item *item, const QString &condition)
    {
        if (!Traits::list(item)) Traits::list(item) = std::make_unique<typename Traits::Branches>();
        auto s = std::make_unique<typename Traits::Style>();
        s->Assign(*Traits::basic(item));
        typename Traits::Style *raw = s.get();
        Branch *b = Traits::list(item)->Add(condition, std::move(s));
        if (graph) Traits::select(graph, raw, item);
        return b;
    }

    // A new row without condition: one branch per item.
    void AddRow()
    {
        QList<Branch *> branches;
        for (Item *item : items) branches.append(AddBranch(item, QString()));
        rows.append(branches);
        conditions.append(QString());
    }

    // Gives the row's condition to the items that have no branch of the row yet.
    void CopyRow(int row)
    {
        for (Item *item : items) {
            bool has = false;
            if (Traits::list(item))
                for (int k = 0; k < Traits::list(item)->Count() && !has; ++k)
                    has = rows[row].contains(Traits::list(item)->GetItem(k));
            if (!has) rows[row].append(AddBranch(item, conditions[row]));
        }
    }

    // Deletes the row's branches; an item left without branches drops its empty list.
    void RemoveRow(int row)
    {
        const QList<Branch *> branches = rows[row];
        for (Item *item : items) {
            if (!Traits::list(item)) continue;
            for (int k = Traits::list(item)->Count() - 1; k >= 0; --k) {
                Branch *b = Traits::list(item)->GetItem(k);
                if (!branches.contains(b)) continue;
                if (graph) graph->DeselectStyle(Traits::style(b));
                Traits::list(item)->Delete(k);
            }
            if (Traits::list(item)->Count() == 0) item->ClearConditionals();
        }
        rows.removeAt(row);
        conditions.removeAt(row);
    }
};
