#pragma once

// List boxes that explain themselves when empty: NoItemsText is drawn centred
// and grey, word-wrapped, in place of the rows.

#include <QListWidget>

#include <functional>

class TQuorListBox : public QListWidget
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;

    QString NoItemsText() const { return FNoItemsText; }
    void SetNoItemsText(const QString &text);
    // The empty text as a text id: kept in the property "NoItemsTag", so that
    // every translation of the window sets the text again. 0 clears both.
    int NoItemsTag() const;
    void SetNoItemsTag(int id);
    // A row whose text does not fit shows it whole as the hint.
    bool HintAuto() const { return FHintAuto; }
    void SetHintAuto(bool on);

    // Plus, Insert or "+" (no modifier): add; minus, Delete or "-": delete;
    // Ctrl+Enter: edit. Fired on the key's release; the press of an assigned one
    // goes no further (not to the window), an unassigned one is left to the list.
    std::function<void(TQuorListBox *sender)> OnHotkeyAdd;
    std::function<void(TQuorListBox *sender)> OnHotkeyDelete;
    std::function<void(TQuorListBox *sender)> OnHotkeyEdit;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The assigned handler of the key, nil for none.
    const std::function<void(TQuorListBox *)> *Hotkey(const QKeyEvent *event) const;
    QString FNoItemsText;
    bool FHintAuto = false;
    QString FShownHint;
};

// Texts of rows end to end in blocks of a fixed size: a list of a whole tree's
// persons is a few hundred blocks of memory, not one per row, and never copied
// whole to grow, so that it is made and freed fast and leaves no heap of small
// blocks behind that later allocations must sort through.
class TQuorListRows
{
public:
    void append(QStringView text);
    // Room for the rows of n texts (not for their characters).
    void reserve(qsizetype n) { FRows.reserve(n); }
    qsizetype size() const { return FRows.size(); }
    QStringView at(qsizetype row) const
    {
        const TRow &r = FRows.at(row);
        return QStringView(FBlocks.at(r.block)).mid(r.from, r.size);
    }
    // Appends the rows of more after these.
    void append(const TQuorListRows &more);
    // Puts the rows in the order given by their present positions; the texts
    // themselves stay where they are.
    void reorder(const QList<qsizetype> &order);

private:
    struct TRow {
        quint32 block, from, size;
    };
    QList<QString> FBlocks;
    QList<TRow> FRows;
};

// A list view that lays out long lists in batches between events, so that a list of
// a whole tree's persons does not hold the window while every row is placed. Until
// the last batch is laid out a row may have no place yet and the scroll bar not its
// final range: a scroll asked for meanwhile is made again once the layout is complete.
class TBatchedListView : public QListView
{
    Q_OBJECT
public:
    TBatchedListView(int batchSize, QWidget *parent);
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // Whether the last row has its place.
    bool LaidOut() const;
    QPersistentModelIndex FPendingScroll;
    ScrollHint FPendingHint = EnsureVisible;
};

// Plain text rows held in blocks (TQuorListRows), with the list box's hot keys:
// no object per row, so that a list of a whole tree's persons fills and frees fast.
class TQuorListView : public TBatchedListView
{
    Q_OBJECT
public:
    explicit TQuorListView(QWidget *parent = nullptr);

    int count() const;
    QString text(int row) const;
    void addItems(const QStringList &texts);
    void addItems(TQuorListRows &&rows);
    void clear();
    // -1 for none.
    int currentRow() const;
    void setCurrentRow(int row);

    std::function<void(TQuorListView *sender)> OnHotkeyAdd;
    std::function<void(TQuorListView *sender)> OnHotkeyDelete;
    std::function<void(TQuorListView *sender)> OnHotkeyEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    class TRows;
    TRows *FRows;
};

// A list of check boxes with the same empty text, drawing its rows itself: the
// check box in a column as wide as the style's box (at the right in right-to-left
// layouts), the text in one line beside it, disabled rows grey. Header rows are
// bold on the header colours and have no check box. A click on the box or Space
// changes it.
class TQuorCheckListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TQuorCheckListBox(QWidget *parent = nullptr);
    // The check box column of a row, in viewport coordinates; empty for a header.
    QRect CheckArea(int row) const;

    QString NoItemsText() const { return FNoItemsText; }
    void SetNoItemsText(const QString &text);
    int NoItemsTag() const;
    void SetNoItemsTag(int id);

    // A new row with a check box (unchecked), or a header row.
    QListWidgetItem *AddItem(const QString &text, bool header = false);
    bool Header(int row) const;
    void SetHeader(int row, bool on);
    Qt::CheckState State(int row) const;
    void SetState(int row, Qt::CheckState state);
    bool Checked(int row) const { return State(row) == Qt::Checked; }
    void SetChecked(int row, bool on) { SetState(row, on ? Qt::Checked : Qt::Unchecked); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FNoItemsText;
};

// Sets the empty text of either list box again from its "NoItemsTag"; false
// when w is neither or has no tag.
bool TranslateNoItemsText(QWidget *w);

// The empty-list text of both: fills the client area and draws text centred in grey.
// painted: the part being repainted; less than the whole list asks for all of it.
void PaintNoItemsText(QAbstractItemView *view, const QString &text, const QRect &painted);
