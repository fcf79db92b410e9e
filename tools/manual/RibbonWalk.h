/*
 * Flattens the ribbon's buttons, menus and galleries into lists of plain captions. RibbonCommands
 * goes through pages and groups and hands each button's menu to AddMenuCommands, which descends
 * into submenus; ApplicationMenuCommands uses the same walk for a single menu. Captions of actions
 * pass through PlainCaption, so that lists can be compared as shown text. The ribbon is only read,
 * and the results are copies of its text.
 */
#pragma once

// The commands a user reaches from the ribbon, page by page and group by group,
// with their captions as the current language shows them: the manual's reference
// chapter is made from this, and its test checks the PDF against it.

#include "controls/QuorRibbon.h"
#include "controls/QuorRibbonGallery.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace zolt::manual
{

struct TRibbonGroupCommands
{
    QString caption;
    QStringList commands;
};

// The name is an identifier, the page's objectName or a fixed text, while the caption is what the
// user sees.
struct TRibbonPageCommands
{
    QString name, caption;
    QList<TRibbonGroupCommands> groups;
};

// "&Charts" shows as "Charts"; "&&" is an ampersand.
inline QString PlainCaption(QString text)
{
    // The doubled ampersand is parked as a control character while single ones are removed: "R&&D
    // &Tools" ends as "R&D Tools".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text.simplified();
}

// Appends to one flat list, a submenu's own caption before its commands. A null menu ends the
// call, so callers can pass a->menu() unchecked; depths 0 to 4 are read.
inline void AddMenuCommands(const QMenu *menu, QStringList *out, int depth = 0)
{
    if (!menu || depth > 4) return;
    for (QAction *a : menu->actions()) {
        // The recent files are the user's, not commands.
        if (!a->isVisible() || a->isSeparator() || a->objectName().startsWith(QStringLiteral("FileOpenMRU"))) continue;
        // A widget action shows its widget, not its text, so only a gallery inside it adds
        // captions.
        if (auto *holder = qobject_cast<QWidgetAction *>(a)) {
            if (auto *gallery = qobject_cast<TQuorRibbonGallery *>(holder->defaultWidget()))
                for (const TGalleryItem &item : gallery->Items())
                    if (item.action && item.action->isVisible())
                        out->append(PlainCaption(item.caption.isEmpty() ? item.action->text() : item.caption));
            continue;
        }
        const QString caption = PlainCaption(a->text());
        if (!caption.isEmpty() && caption != QStringLiteral("-") && !out->contains(caption)) out->append(caption);
        // The submenu is walked even when its own caption was left out as empty or repeated.
        AddMenuCommands(a->menu(), out, depth + 1);
    }
}

inline QList<TRibbonPageCommands> RibbonCommands(const TQuorRibbon *ribbon)
{
    QList<TRibbonPageCommands> pages;
    for (TQuorRibbonPage *page : ribbon->Pages()) {
        TRibbonPageCommands p{page->objectName(), PlainCaption(page->Caption()), {}};
        for (TQuorRibbonGroup *group : page->Groups()) {
            TRibbonGroupCommands g{PlainCaption(group->Caption()), {}};
            // Keeps the first occurrence of a caption within the group; the same command may still
            // appear in another group.
            auto add = [&](const QString &caption) {
                if (!caption.isEmpty() && caption != QStringLiteral("-") && !g.commands.contains(caption))
                    g.commands.append(caption);
            };
            for (QToolButton *button : group->Buttons()) {
                if (QAction *a = button->defaultAction(); a && a->isVisible()) add(PlainCaption(a->text()));
                // Collected apart and then passed through add, since gallery items in a menu are
                // appended without a test for repeats.
                QStringList fromMenu;
                AddMenuCommands(button->menu() ? button->menu()
                                               : (button->defaultAction() ? button->defaultAction()->menu() : nullptr),
                                &fromMenu);
                for (const QString &c : std::as_const(fromMenu)) add(c);
            }
            for (QWidget *control : group->Controls())
                if (auto *gallery = qobject_cast<TQuorRibbonGallery *>(control))
                    for (const TGalleryItem &item : gallery->Items())
                        if (item.action && item.action->isVisible())
                            add(PlainCaption(item.caption.isEmpty() ? item.action->text() : item.caption));
            if (QAction *launcher = group->Launcher()) add(PlainCaption(launcher->text()));
            // Groups without commands are dropped, and so are pages left without groups.
            if (!g.commands.isEmpty()) p.groups.append(g);
        }
        if (!p.groups.isEmpty()) pages.append(p);
    }
    return pages;
}

// The application button's menu, as a page of its own.
inline TRibbonPageCommands ApplicationMenuCommands(const TQuorRibbon *ribbon, const QString &caption)
{
    // The caption is used as passed, and the single group has none. Without commands the page is
    // still returned, with no groups.
    TRibbonPageCommands p{QStringLiteral("ApplicationMenu"), caption, {}};
    TRibbonGroupCommands g;
    AddMenuCommands(ribbon->ApplicationMenu(), &g.commands);
    if (!g.commands.isEmpty()) p.groups.append(g);
    return p;
}

} // namespace zolt::manual
