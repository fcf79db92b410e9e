/*
 * Lays out a tabbed tool ribbon in three layers: groups place their buttons, pages place groups
 * side by side, and the ribbon matches its tabs to a stack of pages. A change in a group runs
 * through its Realign; when the width comes out different, Resized makes the page move its groups
 * and decide on scrolling. FPages keeps the pages in order, each tab carries its page as tab data,
 * and TabChanged brings the stack in line with the current tab. The setters for one button's size,
 * caption or new row do no layout, so a Realign has to follow them.
 */
#include "controls/QuorRibbon.h"

#include "controls/PlainText.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
constexpr int kSmallRowHeight = 22;
constexpr int kSmallRows = 3;
constexpr int kGap = 2;
constexpr int kArrowWidth = 16;

// Gives the text as it is drawn, so that widths are measured without mnemonic marks: "Save &&
// &Close" becomes "Save & Close". The doubled ampersands are parked as \x01 first, or the removal
// of single ones would take them too.
QString plainCaption(QString text)
{
    // "&&" stays one ampersand, a single one marks the mnemonic.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Layout hides the items of a collapsed group, so isHidden() alone cannot tell them from items
// that are meant to be hidden. Buttons therefore follow their action's visibility, and controls
// the ribbonShown property set by AddControl. A control that is to stay hidden needs that property
// cleared as well, or the next placing layout shows it again.
bool itemShown(QWidget *w, QToolButton *button)
{
    if (button && button->defaultAction()) return button->defaultAction()->isVisible();
    return !w->isHidden() || w->property("ribbonShown").toBool();
}
} // namespace

// ---------------------------------------------------------------- group

TQuorRibbonGroup::TQuorRibbonGroup(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    // Exists from the start but stays hidden; Layout shows it in place of the items while the
    // variant is rgvCollapsed.
    FCollapsedButton = new QToolButton(this);
    FCollapsedButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    FCollapsedButton->setAutoRaise(true);
    FCollapsedButton->setIconSize(QSize(32, 32));
    FCollapsedButton->setPopupMode(QToolButton::InstantPopup);
    FCollapsedButton->hide();
    connect(FCollapsedButton, &QToolButton::clicked, this, &TQuorRibbonGroup::ShowPopup);
    // 70 + 18 = 88 px in each variant; only the width varies, and Realign fixes that.
    setFixedHeight(ContentHeight + CaptionHeight);
}

// Text, icon and visibility come from the action, and split has no effect without a menu.
// QToolButton::setMenu does not take ownership, so the menu must outlive the button; this also
// lets ShowPopup put the same menu on a second button.
QToolButton *TQuorRibbonGroup::AddButton(QAction *action, TRibbonButtonSize size, QMenu *menu, bool split)
{
    auto *b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setDefaultAction(action);
    b->setObjectName(action->objectName() + QStringLiteral("Button"));
    if (menu) {
        b->setMenu(menu);
        b->setPopupMode(split ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    }
    // Tied to the button, so that a removed button leaves no connection behind.
    connect(action, &QAction::changed, b, [this] { Realign(); });
    Item item;
    item.widget = b;
    item.button = b;
    item.size = size;
    FItems.append(item);
    ApplyButtonStyle(FItems.last());
    Realign();
    return b;
}

// The group becomes the parent and so deletes the control with itself. An item whose button is
// null is what marks a control in Layout, Controls and ShowPopup.
void TQuorRibbonGroup::AddControl(QWidget *control)
{
    control->setParent(this);
    control->setProperty("ribbonShown", true);
    Item item;
    item.widget = control;
    FItems.append(item);
    Realign();
}

void TQuorRibbonGroup::SetLauncher(QAction *action)
{
    FLauncher = action;
    // The button is made on the first call; later calls only give it another action.
    if (!FLauncherButton) {
        FLauncherButton = new QToolButton(this);
        FLauncherButton->setAutoRaise(true);
        FLauncherButton->setArrowType(Qt::DownArrow);
        FLauncherButton->setFixedSize(14, 14);
    }
    FLauncherButton->setDefaultAction(action);
    FLauncherButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FLauncherButton->setArrowType(Qt::DownArrow);
    Realign();
}

void TQuorRibbonGroup::SetCaption(const QString &caption)
{
    if (FCaption == caption) return;
    FCaption = caption;
    FCollapsedButton->setText(caption);
    // The caption sets a lower bound for the group's width, so a new one can move the groups that
    // follow.
    Realign();
    update();
}

// Only rgvCollapsed changes what Layout does. Between the other variants the look differs through
// the sizes and captions set per button.
void TQuorRibbonGroup::SetVariant(TRibbonGroupVariant variant)
{
    if (FVariant == variant) return;
    FVariant = variant;
    Realign();
}

TQuorRibbonGroup::Item *TQuorRibbonGroup::Find(QToolButton *button)
{
    for (Item &i : FItems)
        if (i.button == button) return &i;
    return nullptr;
}

const TQuorRibbonGroup::Item *TQuorRibbonGroup::Find(QToolButton *button) const
{
    for (const Item &i : FItems)
        if (i.button == button) return &i;
    return nullptr;
}

// Restyles the button but leaves its geometry alone, so that a caller can change several buttons
// and pay for one Realign at the end. A button of another group is ignored.
void TQuorRibbonGroup::SetButtonSize(QToolButton *button, TRibbonButtonSize size)
{
    if (Item *i = Find(button); i && i->size != size) {
        i->size = size;
        ApplyButtonStyle(*i);
    }
}

void TQuorRibbonGroup::SetButtonCaption(QToolButton *button, bool show)
{
    if (Item *i = Find(button); i && i->caption != show) {
        i->caption = show;
        ApplyButtonStyle(*i);
    }
}

bool TQuorRibbonGroup::ButtonCaption(QToolButton *button) const
{
    const Item *i = Find(button);
    return i && i->caption;
}

// A button that is not in this group reads as bsSmall, and ButtonCaption gives false for it.
TRibbonButtonSize TQuorRibbonGroup::ButtonSize(QToolButton *button) const
{
    const Item *i = Find(button);
    return i ? i->size : bsSmall;
}

// Matters for small buttons only, since a large one closes the open column anyway. It takes effect
// at the next Realign.
void TQuorRibbonGroup::SetButtonNewRow(QToolButton *button, bool newRow)
{
    if (Item *i = Find(button)) i->newRow = newRow;
}

QList<QToolButton *> TQuorRibbonGroup::Buttons() const
{
    QList<QToolButton *> r;
    for (const Item &i : FItems)
        if (i.button) r.append(i.button);
    return r;
}

QList<QWidget *> TQuorRibbonGroup::Controls() const
{
    QList<QWidget *> r;
    for (const Item &i : FItems)
        if (!i.button) r.append(i.widget);
    return r;
}

void TQuorRibbonGroup::RemoveButton(QToolButton *button)
{
    for (int k = 0; k < FItems.size(); ++k)
        if (FItems[k].button == button) {
            // The item goes first, so the Realign below no longer places the button. deleteLater
            // keeps the object alive until control returns to the event loop, which allows a call
            // from one of the button's own signals.
            FItems.removeAt(k);
            button->deleteLater();
            break;
        }
    Realign();
}

void TQuorRibbonGroup::ApplyButtonStyle(const Item &item) const
{
    QToolButton *b = item.button;
    if (!b) return;
    if (item.size == bsLarge) {
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(item.caption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    } else {
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(item.caption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
}

// Places (when place is set) the items and returns the group's width.
int TQuorRibbonGroup::Layout(bool place) const
{
    // One pass serves both measuring and placing, so the width RequiredWidth reports is the one
    // Realign applies. With place unset no widget is moved, shown or hidden.
    const QFontMetrics fm(font());
    // 16 px of air around the caption and another 16 for the launcher, if there is one.
    int captionWidth = fm.horizontalAdvance(FCaption) + 16 + (FLauncherButton ? 16 : 0);
    if (FVariant == rgvCollapsed) {
        // A caption 30 px wide gives 44 and is raised to 52; one of 60 px gives 74.
        int w = qMax(52, fm.horizontalAdvance(FCaption) + 14);
        if (place) {
            for (const Item &i : FItems) i.widget->hide();
            FCollapsedButton->setGeometry(2, 2, w - 4, ContentHeight + CaptionHeight - 6);
            FCollapsedButton->show();
            if (FLauncherButton) FLauncherButton->hide();
        }
        return w;
    }
    if (place) FCollapsedButton->hide();
    int x = 4;
    int colWidth = 0;
    int row = 0;
    // Ends a column of small buttons and moves x past its widest one: widths 60, 80 and 70
    // starting at x = 4 put the next column at 4 + 80 + 2 = 86. With no open column x stays put,
    // so calling it twice does no harm.
    auto closeColumn = [&] {
        if (row > 0) x += colWidth + kGap;
        colWidth = 0;
        row = 0;
    };
    for (const Item &i : FItems) {
        const bool shown = itemShown(i.widget, i.button);
        // Visibility is set before the skip below, so that an item whose action has just become
        // invisible disappears and gives up its space.
        if (place) i.widget->setVisible(shown);
        if (!shown) continue;
        if (!i.button) {
            closeColumn();
            // The control's own width wins, so a control that resized itself keeps its size after
            // a Realign; sizeHint is used only when the width is 0.
            int w = i.widget->width() > 0 ? i.widget->width() : i.widget->sizeHint().width();
            if (place) i.widget->setGeometry(x, 2, w, ContentHeight - 4);
            x += w + kGap;
            continue;
        }
        const QString text = plainCaption(i.button->text());
        const int menuExtra = i.button->menu() ? 14 : 0;
        if (i.size == bsLarge) {
            closeColumn();
            // A 50 px caption gives 50 + 12 = 62 px, with a menu 66; below 32 px of text the
            // minimum of 44 applies.
            int w = i.caption ? qMax(44, fm.horizontalAdvance(text) + 12) : 44;
            w += i.button->menu() ? 4 : 0;
            if (place) i.button->setGeometry(x, 2, w, ContentHeight - 4);
            x += w + kGap;
            continue;
        }
        // A fourth small button opens a new column. Rows start at y = 2, 24 and 46, so the third
        // ends at 68, inside the 70 px of content.
        if (i.newRow || row == kSmallRows) closeColumn();
        // 24 px for the icon, 14 for a menu arrow, and the text plus 8: a 40 px caption with a
        // menu takes 24 + 14 + 48 = 86 px.
        int w = 24 + menuExtra + (i.caption ? fm.horizontalAdvance(text) + 8 : 0);
        if (place) i.button->setGeometry(x, 2 + row * kSmallRowHeight, w, kSmallRowHeight);
        colWidth = qMax(colWidth, w);
        ++row;
    }
    // The last column may hold fewer than three buttons and has not been added to x yet.
    closeColumn();
    int width = qMax(x + 2, captionWidth);
    if (place && FLauncherButton) {
        // Collapsing hid the launcher, so it is shown again here. Being 14 px wide and placed at
        // width - 16, it leaves 2 px to the right edge.
        FLauncherButton->show();
        FLauncherButton->move(width - 16, ContentHeight + 1);
    }
    return width;
}

int TQuorRibbonGroup::RequiredWidth() const
{
    return Layout(false);
}

// Resized is emitted only when the width really changes. The page answers by moving groups, not by
// resizing them, so the signal does not come back here in a loop.
void TQuorRibbonGroup::Realign()
{
    const int w = Layout(true);
    if (w != width()) {
        setFixedWidth(w);
        emit Resized();
    }
    update();
}

// Climbs the parents, because a group sits on the page's inner strip and not on the page itself.
// The copy in a popup finds the page too, as its frame is a child of the collapsed group. Null for
// a group outside a page, for instance after RemoveGroup.
TQuorRibbonPage *TQuorRibbonGroup::Page() const
{
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *page = qobject_cast<TQuorRibbonPage *>(p)) return page;
    return nullptr;
}

void TQuorRibbonGroup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(pal.color(QPalette::Mid));
    p.setBrush(pal.color(QPalette::Base).darker(102));
    p.drawRoundedRect(r, 3, 3);
    // The collapsed button already carries the caption.
    if (FVariant == rgvCollapsed) return;
    QRect cap(0, ContentHeight, width() - (FLauncherButton ? 16 : 0), CaptionHeight);
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(3, ContentHeight, width() - 4, ContentHeight);
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(cap, Qt::AlignCenter, FCaption);
}

bool TQuorRibbonGroup::event(QEvent *event)
{
    // The base class goes first, so the visible state is up to date when the page reacts to
    // Resized and skips hidden groups.
    const bool r = QWidget::event(event);
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) emit Resized();
    return r;
}

// Builds a second, uncollapsed group in a popup frame that deletes itself on closing. Its buttons
// share the actions and menus of the originals, so enabled and checked states agree. Controls are
// left out: a widget can have only one parent, and the group needs its own back when it expands.
void TQuorRibbonGroup::ShowPopup()
{
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto *clone = new TQuorRibbonGroup(objectName() + QStringLiteral("Popup"), popup);
    clone->SetCaption(FCaption);
    for (const Item &i : FItems) {
        if (!i.button || !i.button->defaultAction()) continue;
        QToolButton *b = clone->AddButton(i.button->defaultAction(), i.size, i.button->menu(),
                                          i.button->popupMode() == QToolButton::MenuButtonPopup);
        clone->SetButtonCaption(b, i.caption);
        // Closes the popup once a command has been chosen.
        connect(b, &QToolButton::triggered, popup, &QWidget::close);
    }
    auto *lay = new QVBoxLayout(popup);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->addWidget(clone);
    popup->adjustSize();
    // The group's lower left corner in screen coordinates, as a popup is a window of its own.
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
}

// ---------------------------------------------------------------- page

TQuorRibbonPage::TQuorRibbonPage(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    // The groups sit on a strip that slides under the page; the arrows are children of the page,
    // so they stay in place while the strip moves.
    FStrip = new QWidget(this);
    FLeft = new QToolButton(this);
    FLeft->setArrowType(Qt::LeftArrow);
    // Holding the button down keeps scrolling, 60 px per repeat.
    FLeft->setAutoRepeat(true);
    FRight = new QToolButton(this);
    FRight->setArrowType(Qt::RightArrow);
    FRight->setAutoRepeat(true);
    FLeft->hide();
    FRight->hide();
    connect(FLeft, &QToolButton::clicked, this, [this] { ScrollBy(-60); });
    connect(FRight, &QToolButton::clicked, this, [this] { ScrollBy(60); });
}

TQuorRibbonGroup *TQuorRibbonPage::AddGroup(const QString &name)
{
    auto *g = new TQuorRibbonGroup(name, FStrip);
    InsertGroup(-1, g);
    return g;
}

// The index counts the other groups, since the group itself is taken out of the list first. With
// A, B, C present, inserting C at 0 gives C, A, B with ribbonOrder 0, 1, 2. An index below 0 or
// past the end appends.
void TQuorRibbonPage::InsertGroup(int index, TQuorRibbonGroup *group)
{
    group->setParent(FStrip);
    QList<TQuorRibbonGroup *> gs = Groups();
    gs.removeAll(group);
    if (index < 0 || index > gs.size()) index = gs.size();
    gs.insert(index, group);
    for (int k = 0; k < gs.size(); ++k) gs[k]->setProperty("ribbonOrder", k);
    // A group moved within its page comes through here again; the unique connection keeps Realign
    // from running twice per signal.
    connect(group, &TQuorRibbonGroup::Resized, this, &TQuorRibbonPage::Realign, Qt::UniqueConnection);
    // setParent hides a widget whose parent changes, so it has to be shown again.
    group->show();
    Realign();
}

QList<TQuorRibbonGroup *> TQuorRibbonPage::Groups() const
{
    // Direct children only, or the copy that an open popup holds below its group would count as a
    // group of the page. The order comes from ribbonOrder, because the child list follows
    // parenting and stacking instead.
    QList<TQuorRibbonGroup *> gs = FStrip->findChildren<TQuorRibbonGroup *>(Qt::FindDirectChildrenOnly);
    std::stable_sort(gs.begin(), gs.end(), [](TQuorRibbonGroup *a, TQuorRibbonGroup *b) {
        return a->property("ribbonOrder").toInt() < b->property("ribbonOrder").toInt();
    });
    return gs;
}

// Leaves the group without a parent, so the caller owns it from here on. The gap in ribbonOrder is
// harmless, as only the relative order counts.
void TQuorRibbonPage::RemoveGroup(TQuorRibbonGroup *group)
{
    group->hide();
    group->setParent(nullptr);
    Realign();
}

// Sums up just as Realign does: groups of 100 and 150 px need 2 + 102 + 152 = 256.
int TQuorRibbonPage::ContentWidth() const
{
    int x = kGap;
    for (TQuorRibbonGroup *g : Groups())
        if (!g->isHidden()) x += g->width() + kGap;
    return x;
}

void TQuorRibbonPage::Realign()
{
    int x = kGap;
    for (TQuorRibbonGroup *g : Groups()) {
        if (g->isHidden()) continue;
        g->move(x, 2);
        x += g->width() + kGap;
    }
    const bool scroll = x > width();
    FLeft->setVisible(scroll);
    FRight->setVisible(scroll);
    // With 256 px of content on a page 200 px wide, the arrows leave 168 px of room and FOffset
    // may run from 0 to 88. At 88 the strip starts at 16 - 88 = -72 and ends at 184, exactly where
    // the right arrow begins.
    const int room = scroll ? width() - 2 * kArrowWidth : width();
    // The offset is clamped on each pass, so growing the page pulls the content back, and it
    // returns to 0 once everything fits.
    FOffset = scroll ? qBound(0, FOffset, x - room) : 0;
    FStrip->setGeometry((scroll ? kArrowWidth : 0) - FOffset, 0, qMax(x, room), height());
    FLeft->setGeometry(0, 0, kArrowWidth, height());
    FRight->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
    FLeft->setEnabled(FOffset > 0);
    FRight->setEnabled(FOffset < x - room);
    // The strip reaches under both arrows while scrolled and would otherwise cover them.
    FLeft->raise();
    FRight->raise();
}

// Needs no range check, because Realign clamps: 40 - 60 = -20 becomes 0.
void TQuorRibbonPage::ScrollBy(int dx)
{
    FOffset += dx;
    Realign();
}

void TQuorRibbonPage::resizeEvent(QResizeEvent *)
{
    Realign();
}

// ---------------------------------------------------------------- ribbon

TQuorRibbon::TQuorRibbon(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Ribbon1"));
    auto *top = new QHBoxLayout;
    top->setContentsMargins(2, 2, 2, 0);
    top->setSpacing(4);
    FAppButton = new QToolButton(this);
    FAppButton->setObjectName(QStringLiteral("ApplicationButton"));
    FAppButton->setPopupMode(QToolButton::InstantPopup);
    FAppButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FAppMenu = new QMenu(FAppButton);
    FAppMenu->setObjectName(QStringLiteral("RibbonApplicationMenuBar1"));
    FAppButton->setMenu(FAppMenu);
    FQuickBar = new QWidget(this);
    auto *ql = new QHBoxLayout(FQuickBar);
    ql->setContentsMargins(0, 0, 0, 0);
    ql->setSpacing(0);
    FTabs = new QTabBar(this);
    FTabs->setObjectName(QStringLiteral("RibbonTabs"));
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    FTabs->setFocusPolicy(Qt::StrongFocus);
    FDocLabel = NewPlainLabel(this);
    top->addWidget(FAppButton);
    top->addWidget(FQuickBar);
    top->addWidget(FTabs);
    top->addStretch(1);
    top->addWidget(FDocLabel);
    FStack = new QStackedWidget(this);
    // 88 px of group plus 6 for the margins; Realign puts the groups at y = 2.
    FStack->setFixedHeight(TQuorRibbonGroup::ContentHeight + TQuorRibbonGroup::CaptionHeight + 6);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addLayout(top);
    v->addWidget(FStack);
    connect(FTabs, &QTabBar::currentChanged, this, &TQuorRibbon::TabChanged);
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // F10 works wherever the focus is in the window, not just inside the ribbon.
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &TQuorRibbon::FocusTabs);
}

TQuorRibbonPage *TQuorRibbon::AddPage(const QString &name, const QString &caption)
{
    auto *page = new TQuorRibbonPage(name, FStack);
    page->SetCaption(caption);
    // The page must be in FPages and in the stack before ShowTab, which takes the tab's position
    // from the first and switches the second.
    FPages.append(page);
    FStack->addWidget(page);
    ShowTab(page);
    return page;
}

TQuorRibbonPage *TQuorRibbon::PageByName(const QString &name) const
{
    for (TQuorRibbonPage *p : FPages)
        if (p->objectName() == name) return p;
    return nullptr;
}

QList<TQuorRibbonPage *> TQuorRibbon::TabPages() const
{
    QList<TQuorRibbonPage *> r;
    for (int k = 0; k < FTabs->count(); ++k) r.append(FTabs->tabData(k).value<TQuorRibbonPage *>());
    return r;
}

bool TQuorRibbon::HasTab(TQuorRibbonPage *page) const
{
    return TabPages().contains(page);
}

void TQuorRibbon::ShowTab(TQuorRibbonPage *page)
{
    if (HasTab(page)) return;
    // Tabs keep the order of the pages.
    int index = 0;
    for (TQuorRibbonPage *p : FPages) {
        if (p == page) break;
        if (HasTab(p)) ++index;
    }
    // insertTab can change the current tab before the new one has its page as data. With the
    // signals blocked TabChanged does not see that state and is called directly below.
    const QSignalBlocker block(FTabs);
    TQuorRibbonPage *active = ActivePage();
    FTabs->insertTab(index, page->Caption());
    FTabs->setTabData(index, QVariant::fromValue(page));
    // Selected again by page and not by index, since a tab inserted further left shifts the
    // indexes.
    if (active) SetActivePage(active);
    else TabChanged(FTabs->currentIndex());
    RecaptionTabs();
}

// The page stays in FPages and in the stack and can get its tab back through ShowTab. An active
// page first hands over to the first page; if that one has no tab or is the page itself, the tab
// bar picks the successor on removal and TabChanged follows it.
void TQuorRibbon::HideTab(TQuorRibbonPage *page)
{
    const int index = TabPages().indexOf(page);
    if (index < 0) return;
    if (ActivePage() == page && !FPages.isEmpty()) SetActivePage(FPages.first());
    const QSignalBlocker block(FTabs);
    FTabs->removeTab(index);
    TabChanged(FTabs->currentIndex());
}

// Alt plus the first letter no other tab uses selects a tab.
void TQuorRibbon::RecaptionTabs()
{
    QString used;
    const QList<TQuorRibbonPage *> pages = TabPages();
    for (int k = 0; k < pages.size(); ++k) {
        QString text = plainCaption(pages[k]->Caption());
        int at = -1;
        // "Home" and "Help" become "&Home" and "H&elp", as h is taken by then. Comparing in lower
        // case fits Alt keys, which ignore case. A caption whose letters are all taken gets no
        // mnemonic.
        for (int i = 0; i < text.size(); ++i)
            if (text[i].isLetterOrNumber() && !used.contains(text[i].toLower())) {
                at = i;
                break;
            }
        if (at >= 0) {
            used += text[at].toLower();
            text.insert(at, QLatin1Char('&'));
        }
        text.replace(QStringLiteral("&&"), QStringLiteral("&&&"));
        if (FTabs->tabText(k) != text) FTabs->setTabText(k, text);
    }
}

TQuorRibbonPage *TQuorRibbon::ActivePage() const
{
    const int k = FTabs->currentIndex();
    return k >= 0 ? FTabs->tabData(k).value<TQuorRibbonPage *>() : nullptr;
}

// Ignores a page without a tab. TabChanged is called directly because ShowTab and HideTab may hold
// the tab bar's signals blocked.
void TQuorRibbon::SetActivePage(TQuorRibbonPage *page)
{
    const int k = TabPages().indexOf(page);
    if (k >= 0) {
        FTabs->setCurrentIndex(k);
        TabChanged(k);
    }
}

// May run twice for one switch, by signal and by direct call; the comparison with the stack's
// current page keeps ActivePageChanged to one emission. With index -1, no tab left, the stack
// stays as it is.
void TQuorRibbon::TabChanged(int index)
{
    TQuorRibbonPage *page = index >= 0 ? FTabs->tabData(index).value<TQuorRibbonPage *>() : nullptr;
    if (page && FStack->currentWidget() != page) {
        FStack->setCurrentWidget(page);
        emit ActivePageChanged(page);
    }
}

void TQuorRibbon::SetApplicationCaption(const QString &caption)
{
    FAppButton->setText(caption);
}

void TQuorRibbon::AddQuickAccess(QAction *action)
{
    auto *b = new QToolButton(FQuickBar);
    b->setAutoRaise(true);
    b->setDefaultAction(action);
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FQuickBar->layout()->addWidget(b);
}

bool TQuorRibbon::SetDocumentName(const QString &name)
{
    if (FDocumentName == name) return false;
    FDocumentName = name;
    FDocLabel->setText(name);
    return true;
}

void TQuorRibbon::FocusTabs()
{
    QWidget *f = QApplication::focusWidget();
    // Only a widget outside the ribbon is remembered, so a second F10 on the tabs does not
    // overwrite the place Escape returns to.
    if (f && !isAncestorOf(f)) FFocusBefore = f;
    FTabs->setFocus(Qt::ShortcutFocusReason);
}

void TQuorRibbon::contextMenuEvent(QContextMenuEvent *event)
{
    // An ignored event would travel on to the parent widgets and could open their menu.
    event->accept();
}

void TQuorRibbon::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // FFocusBefore turns null when its widget is destroyed, and then the window takes the
        // focus.
        if (FFocusBefore) FFocusBefore->setFocus(Qt::OtherFocusReason);
        else if (QWidget *w = window()) w->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
