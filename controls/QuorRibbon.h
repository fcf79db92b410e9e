#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TQuorRibbon;
class TQuorRibbonPage;

// The sizes a ribbon group can show its buttons in.
enum TRibbonGroupVariant { rgvCollapsed, rgvSmall, rgvMedium, rgvLarge };
enum TRibbonButtonSize { bsSmall, bsLarge };

// One group of a ribbon page: buttons on actions laid out in columns, a
// caption at the bottom and an optional dialog launcher. Large buttons show a
// 32 px icon over the text; small ones a 16 px icon with the text beside it
// (or none), three to a column. Collapsed, the group is one button that opens
// the group's buttons as a popup.
class TQuorRibbonGroup : public QWidget
{
    Q_OBJECT
public:
    explicit TQuorRibbonGroup(const QString &name, QWidget *parent = nullptr);

    // Adds a button for action. With a menu the button is a drop-down
    // (popupMode InstantPopup) or a split button (MenuButtonPopup).
    QToolButton *AddButton(QAction *action, TRibbonButtonSize size = bsSmall, QMenu *menu = nullptr,
                           bool split = false);
    // Adds a control (a gallery, a selector) as a column of its own.
    void AddControl(QWidget *control);
    // The small arrow button at the caption's right edge.
    void SetLauncher(QAction *action);
    QAction *Launcher() const { return FLauncher; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    TRibbonGroupVariant Variant() const { return FVariant; }
    void SetVariant(TRibbonGroupVariant variant);

    // Per button: size and caption as the current variant shows them.
    void SetButtonSize(QToolButton *button, TRibbonButtonSize size);
    void SetButtonCaption(QToolButton *button, bool show);
    bool ButtonCaption(QToolButton *button) const;
    TRibbonButtonSize ButtonSize(QToolButton *button) const;
    // The button starts a new column of small buttons.
    void SetButtonNewRow(QToolButton *button, bool newRow);

    QList<QToolButton *> Buttons() const;
    QList<QWidget *> Controls() const;
    void RemoveButton(QToolButton *button);
    bool IsEmpty() const { return FItems.isEmpty(); }

    // The width the group needs in its current variant.
    int RequiredWidth() const;
    // Lays the buttons out again (after a control changed its width).
    void Realign();

    TQuorRibbonPage *Page() const;

    static constexpr int ContentHeight = 70;
    static constexpr int CaptionHeight = 18;

signals:
    void Resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Showing or hiding the group moves the groups after it.
    bool event(QEvent *event) override;

private:
    struct Item {
        QWidget *widget = nullptr;
        QToolButton *button = nullptr; // nullptr for a control
        TRibbonButtonSize size = bsSmall;
        bool caption = true;
        bool newRow = false;
    };
    int Layout(bool place) const;
    void ApplyButtonStyle(const Item &item) const;
    void ShowPopup();
    Item *Find(QToolButton *button);
    const Item *Find(QToolButton *button) const;

    QString FCaption;
    QList<Item> FItems;
    QAction *FLauncher = nullptr;
    QToolButton *FLauncherButton = nullptr;
    QToolButton *FCollapsedButton = nullptr;
    TRibbonGroupVariant FVariant = rgvLarge;
};

// One page of the ribbon: its groups side by side. A page wider than the
// ribbon scrolls with two arrow buttons.
class TQuorRibbonPage : public QWidget
{
    Q_OBJECT
public:
    explicit TQuorRibbonPage(const QString &name, QWidget *parent = nullptr);

    TQuorRibbonGroup *AddGroup(const QString &name);
    void InsertGroup(int index, TQuorRibbonGroup *group);
    QList<TQuorRibbonGroup *> Groups() const;
    void RemoveGroup(TQuorRibbonGroup *group);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption) { FCaption = caption; }
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }
    // Contextual pages have a tab only while they are to be seen.
    bool PageVisible() const { return FPageVisible; }
    void SetPageVisible(bool visible) { FPageVisible = visible; }

    // Places the groups; the scroll arrows show when they do not fit.
    void Realign();
    int ContentWidth() const;
    int ScrollOffset() const { return FOffset; }
    void ScrollBy(int dx);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *FStrip;
    QToolButton *FLeft;
    QToolButton *FRight;
    QString FCaption;
    int FTag = 0;
    bool FPageVisible = true;
    int FOffset = 0;
};

// The ribbon: the application button with its menu, the quick-access bar,
// the tabs of the pages, the document name, and the active page below.
// Keys: Alt+letter on a tab, F10 to the tabs, arrows between tabs, Tab into
// the page, Escape back to where the focus was.
class TQuorRibbon : public QWidget
{
    Q_OBJECT
public:
    explicit TQuorRibbon(QWidget *parent = nullptr);

    TQuorRibbonPage *AddPage(const QString &name, const QString &caption);
    QList<TQuorRibbonPage *> Pages() const { return FPages; }
    TQuorRibbonPage *PageByName(const QString &name) const;

    // Tabs: pages with a tab, in tab order.
    bool HasTab(TQuorRibbonPage *page) const;
    void ShowTab(TQuorRibbonPage *page);
    void HideTab(TQuorRibbonPage *page);
    QList<TQuorRibbonPage *> TabPages() const;
    void RecaptionTabs();
    TQuorRibbonPage *ActivePage() const;
    void SetActivePage(TQuorRibbonPage *page);

    QMenu *ApplicationMenu() const { return FAppMenu; }
    QToolButton *ApplicationButton() const { return FAppButton; }
    void SetApplicationCaption(const QString &caption);
    void AddQuickAccess(QAction *action);
    QTabBar *TabBar() const { return FTabs; }

    // The document name at the right of the tabs; false when it was unchanged.
    bool SetDocumentName(const QString &name);
    QString DocumentName() const { return FDocumentName; }

    // Puts the focus on the tabs, remembering where it was for Escape.
    void FocusTabs();

signals:
    void ActivePageChanged(TQuorRibbonPage *page);

protected:
    // The ribbon's own context menu is suppressed.
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TabChanged(int index);

    QToolButton *FAppButton;
    QMenu *FAppMenu;
    QWidget *FQuickBar;
    QTabBar *FTabs;
    QLabel *FDocLabel;
    QStackedWidget *FStack;
    QList<TQuorRibbonPage *> FPages;
    QString FDocumentName;
    QPointer<QWidget> FFocusBefore;
};
