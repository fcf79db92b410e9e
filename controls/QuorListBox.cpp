/*
 * Draws and drives list widgets that show a centred message when empty, run assigned handlers on
 * certain keys and, in one variant, paint check boxes through a delegate. Hot keys share one
 * lookup: the press is swallowed when a handler is assigned, and the release runs it. Long lists
 * pass their texts as blocks into a small model, which the view lays out in batches; a scroll
 * asked for too early is kept and repeated from the timer that places the rows. Header rows carry
 * a private item role that painting, sizing, clicks and the state accessors consult.
 */
#include "controls/QuorListBox.h"

#include "model/Language.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace
{
// The large offset keeps this mark clear of roles that callers count up from Qt::UserRole.
constexpr int kHeaderRole = Qt::UserRole + 0x5151;
constexpr const char *kNoItemsTag = "NoItemsTag";

// An unset property converts to 0, so 0 doubles as "no tag".
int noItemsTag(const QWidget *w)
{
    return w->property(kNoItemsTag).toInt();
}

// The size of the style's check box, measured once.
QSize checkBoxSize()
{
    // The style is read at the first call and not again, so painting, size hints and hit tests all
    // work with the same box size.
    static const QSize size = [] {
        const QStyle *style = QApplication::style();
        return QSize(style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight));
    }();
    return size;
}

// A row that never had the role set yields an empty value, which reads as false; ordinary rows
// need no mark.
bool isHeader(const QModelIndex &index)
{
    return index.data(kHeaderRole).toBool();
}

// The rows of the check list box: a check box in a column of its own, the
// text beside it; header rows bold on the header colours without a box.
class TCheckListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The column of the check box within a row's rectangle.
    static QRect CheckArea(const QRect &row, Qt::LayoutDirection dir)
    {
        // QRect::right() is the last column inside the rectangle, hence the + 1: for a row from 0
        // to 99 and a box 16 wide, the right-to-left column starts at 84 and ends at 99.
        const int w = checkBoxSize().width();
        return dir == Qt::RightToLeft ? QRect(row.right() - w + 1, row.top(), w, row.height())
                                      : QRect(row.left(), row.top(), w, row.height());
    }

    // The branches for header and ordinary rows only settle the text rectangle, colours and font
    // and fill the background; the text itself is drawn by shared code below them. The painter's
    // font, pen and clip change on the way, so save() and restore() must stay paired around the
    // whole body.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QWidget *view = option.widget;
        const QPalette &pal = option.palette;
        const bool rtl = option.direction == Qt::RightToLeft;
        // Both the widget and the single item must be enabled; either one alone greys the row.
        const bool enabled = (option.state & QStyle::State_Enabled) && (index.flags() & Qt::ItemIsEnabled);
        QRect textRect = option.rect;
        p->save();
        QFont font = option.font;
        QColor back, fore;
        if (isHeader(index)) {
            font.setBold(true);
            back = pal.color(QPalette::Button);
            fore = pal.color(QPalette::ButtonText);
            p->fillRect(option.rect, back);
        } else {
            const QRect area = CheckArea(option.rect, option.direction);
            textRect = rtl ? option.rect.adjusted(0, 0, -area.width(), 0) : option.rect.adjusted(area.width(), 0, 0, 0);
            p->fillRect(area, pal.color(QPalette::Base));
            // A row without the flag still keeps its empty column, so its text lines up with that
            // of its neighbours.
            if (index.flags() & Qt::ItemIsUserCheckable) {
                const QSize box = checkBoxSize();
                QStyleOptionButton check;
                check.direction = option.direction;
                // Centred in its column; the top taken from the width, as the box is square.
                check.rect = QRect(area.left() + (area.width() - box.width()) / 2,
                                   area.top() + (area.height() - box.width()) / 2, box.width(), box.height());
                const auto state = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
                check.state = state == Qt::Checked            ? QStyle::State_On
                              : state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                              : QStyle::State_Off;
                if (enabled) check.state |= QStyle::State_Enabled;
                QStyle *style = view ? view->style() : QApplication::style();
                style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, p, view);
            }
            const bool selected = option.state & QStyle::State_Selected;
            back = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
            fore = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
            // Colours set on the item give way to the selection colours, while a font set on the
            // item applies in either state.
            if (const QVariant b = index.data(Qt::BackgroundRole); b.isValid() && !selected) back = b.value<QBrush>().color();
            if (const QVariant f = index.data(Qt::ForegroundRole); f.isValid() && !selected) fore = f.value<QBrush>().color();
            if (const QVariant f = index.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
            p->fillRect(textRect, back);
        }
        // Comes after the branches so that it overrides header, selection and item colours alike.
        if (!enabled) fore = pal.color(QPalette::Disabled, QPalette::Text);
        p->setFont(font);
        p->setPen(fore);
        // One line, centred vertically, 2 pixels in from the box; "&" as it is.
        const QRect r = rtl ? textRect.adjusted(0, 0, -2, 0) : textRect.adjusted(2, 0, 0, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        // Keeps a long text from running into the check box column or out of the row; restore()
        // lifts the clip again.
        p->setClipRect(textRect);
        p->drawText(r, Qt::AlignVCenter | Qt::TextSingleLine | (rtl ? Qt::AlignRight : Qt::AlignLeft), text);
        // The frame goes round the text part alone, and the fill colour is passed along for styles
        // that pick a contrasting frame.
        if ((option.state & QStyle::State_HasFocus) && !isHeader(index)) {
            QStyleOptionFocusRect focus;
            focus.rect = textRect;
            focus.palette = pal;
            focus.state = QStyle::State_Enabled;
            focus.backgroundColor = back;
            (view ? view->style() : QApplication::style())->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, view);
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The font is settled before measuring, since bold header text is wider. With a box of 16
        // by 16, a font 15 high and a text 50 wide the result is 70 by 18: 16 + 4 + 50 across, and
        // the taller of box and font plus 2.
        QFont font = option.font;
        if (const QVariant f = index.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
        if (isHeader(index)) font.setBold(true);
        const QFontMetrics fm(font);
        const QSize box = checkBoxSize();
        return QSize(box.width() + 4 + fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()),
                     std::max(box.height(), fm.height()) + 2);
    }

    // Changes the check state on a left-button release inside the box column or on a press of
    // Space or Select. Returning false leaves the event to the view, which is how a press on the
    // box still selects the row; true means it was used up here.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const Qt::ItemFlags flags = index.flags();
        // Headers, disabled rows and rows without a check box are turned away before the event is
        // even looked at.
        if (isHeader(index) || !(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            const auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::LeftButton || !CheckArea(option.rect, option.direction).contains(me->position().toPoint()))
                return false;
            // The press selects the row as anywhere; the box changes on the
            // release, and a double click on it opens nothing.
            if (event->type() == QEvent::MouseButtonPress) return false;
            if (event->type() == QEvent::MouseButtonDblClick) return true;
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
            break;
        }
        default: return false;
        }
        const auto state = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
        // With two states a partly checked row becomes checked, like an unchecked one. A tristate
        // row instead cycles from unchecked through partly checked to checked and back.
        Qt::CheckState next = state == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        if (flags & Qt::ItemIsUserTristate)
            next = state == Qt::Unchecked ? Qt::PartiallyChecked : state == Qt::PartiallyChecked ? Qt::Checked : Qt::Unchecked;
        // The model stores the new state and its answer is passed on, so a refused change does not
        // count as handled.
        return model->setData(index, next, Qt::CheckStateRole);
    }
};

// The handler of list assigned to the key of e, nil for none: plus, Insert or "+"
// (no modifier) add; minus, Delete or "-" delete; Ctrl+Enter edits.
template <class List> const std::function<void(List *)> *hotkeyHandler(const List *list, const QKeyEvent *e)
{
    // The mask drops the keypad flag, so plus, minus and Enter on the numeric pad match just as
    // the main keys do.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = e->key();
    const bool plain = mods == Qt::NoModifier || mods == Qt::KeypadModifier;
    const std::function<void(List *)> *h = nullptr;
    // The main keyboard's "+" is Shift+"=" on many layouts: "=" counts as plus.
    if (plain && (key == Qt::Key_Plus || key == Qt::Key_Insert || key == Qt::Key_Equal))
        h = &list->OnHotkeyAdd;
    else if (plain && (key == Qt::Key_Minus || key == Qt::Key_Delete))
        h = &list->OnHotkeyDelete;
    else if (mods == Qt::ControlModifier && (key == Qt::Key_Return || key == Qt::Key_Enter))
        h = &list->OnHotkeyEdit;
    // A known key whose handler is empty counts as no hot key; callers then hand the event to the
    // base class.
    return h && *h ? h : nullptr;
}

// An invalid QVariant removes a dynamic property, so an id of 0 or below takes the tag away and
// empties the text in one go. The text is looked up at once, and again by TranslateNoItemsText.
template <class List> void setNoItemsTag(List *list, int id)
{
    list->setProperty(kNoItemsTag, id > 0 ? QVariant(id) : QVariant());
    list->SetNoItemsText(id > 0 ? GetText(id) : QString());
}

// Switches a row between header and check box row. The earlier check state is not remembered: a
// row switched to ordinary starts unchecked and without colours of its own, even if it was
// ordinary before.
void styleHeader(QListWidgetItem *item, bool on)
{
    item->setData(kHeaderRole, on);
    QFont f = item->font();
    f.setBold(on);
    item->setFont(f);
    if (on) {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        // Qt takes an item to have a check box when this role holds a value, so the value is
        // emptied rather than set to unchecked.
        item->setData(Qt::CheckStateRole, QVariant());
        // An item not yet in a list has no palette to ask, so the default one stands in.
        const QPalette pal = item->listWidget() ? item->listWidget()->palette() : QPalette();
        item->setBackground(pal.color(QPalette::Button));
        item->setForeground(pal.color(QPalette::ButtonText));
    } else {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::BackgroundRole, QVariant());
        item->setData(Qt::ForegroundRole, QVariant());
    }
}
} // namespace

// Must be called from the viewport's own paint event, after the base class has painted, because it
// opens a painter on the viewport and fills over everything there.
void PaintNoItemsText(QAbstractItemView *view, const QString &text, const QRect &painted)
{
    QWidget *vp = view->viewport();
    // The last row going repaints only its own place; the text in the middle
    // needs the whole list.
    if (!painted.contains(vp->rect())) {
        // Only queued: the text is drawn when the paint event for the whole viewport arrives and
        // passes the test above.
        vp->update();
        return;
    }
    QPainter p(vp);
    const QRect r = vp->rect();
    p.fillRect(r, view->palette().color(QPalette::Base));
    p.setFont(view->font());
    p.setPen(view->palette().color(QPalette::Disabled, QPalette::Text));
    // Measured word-wrapped in the band from x = 4 to width - 8, then drawn from
    // the height that centres it; "&" is shown as it is.
    const QRect band(4, 0, std::max(1, r.width() - 12), r.height());
    // Only the height of the result is used; the width stays that of the band, so that the lines
    // wrap the same way when drawn.
    const QRect need = p.fontMetrics().boundingRect(band, Qt::AlignHCenter | Qt::TextWordWrap, text);
    // The 4 spare pixels are counted into the centring: a viewport 100 high and a text 30 high
    // give (100 - 34) / 2 = 33. A text taller than the viewport gets a negative top and loses
    // lines at both ends.
    const int top = (r.height() - need.height() - 4) / 2;
    p.drawText(QRect(band.left(), top, band.width(), need.height() + 4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               text);
}

// Renews the text through the ordinary setter, which leaves the tag in place for the next change
// of language. The two list classes have no common base with that setter, so each is tried in
// turn.
bool TranslateNoItemsText(QWidget *w)
{
    const int id = noItemsTag(w);
    if (id <= 0) return false;
    if (auto *list = qobject_cast<TQuorListBox *>(w))
        list->SetNoItemsText(GetText(id));
    else if (auto *check = qobject_cast<TQuorCheckListBox *>(w))
        check->SetNoItemsText(GetText(id));
    else
        return false;
    return true;
}

// ------------------------------------------------------------------ list box

void TQuorListBox::SetNoItemsText(const QString &text)
{
    // Setting the same text again costs no repaint.
    if (text == FNoItemsText) return;
    FNoItemsText = text;
    viewport()->update();
}

int TQuorListBox::NoItemsTag() const
{
    return noItemsTag(this);
}

void TQuorListBox::SetNoItemsTag(int id)
{
    setNoItemsTag(this, id);
}

void TQuorListBox::SetHintAuto(bool on)
{
    FHintAuto = on;
    // Without tracking, moves would arrive only while a mouse button is held, and the hint could
    // not follow the pointer.
    if (on) viewport()->setMouseTracking(true);
}

void TQuorListBox::paintEvent(QPaintEvent *event)
{
    // The base class goes first, as the message is painted over its empty background.
    QListWidget::paintEvent(event);
    if (count() == 0 && !FNoItemsText.isEmpty()) PaintNoItemsText(this, FNoItemsText, event->rect());
}

const std::function<void(TQuorListBox *)> *TQuorListBox::Hotkey(const QKeyEvent *e) const
{
    return hotkeyHandler(this, e);
}

// Looks the handler up without running it; accepting the press keeps the key from travelling on to
// the parent widgets before the release comes.
void TQuorListBox::keyPressEvent(QKeyEvent *e)
{
    if (Hotkey(e)) {
        e->accept();
        return;
    }
    QListWidget::keyPressEvent(e);
}

void TQuorListBox::keyReleaseEvent(QKeyEvent *e)
{
    if (const auto *h = Hotkey(e)) {
        // A copy: the handler may replace or free what it was called from.
        const auto handler = *h;
        // No member is touched after this call. Keep it so, since the handler may tear down what
        // it was called from.
        handler(this);
        return;
    }
    QListWidget::keyReleaseEvent(e);
}

// Serves moves and tool tip requests with the same test and remembers the last hint in FShownHint.
// A move shows a hint only when the text differs from the remembered one, while a tool tip request
// shows it again even if unchanged, for instance after it timed out.
bool TQuorListBox::viewportEvent(QEvent *e)
{
    if (FHintAuto && (e->type() == QEvent::MouseMove || e->type() == QEvent::ToolTip)) {
        const QPoint pos = e->type() == QEvent::ToolTip ? static_cast<QHelpEvent *>(e)->pos()
                                                        : static_cast<QMouseEvent *>(e)->position().toPoint();
        QListWidgetItem *item = itemAt(pos);
        QString hint;
        // In a viewport 200 wide a text must measure more than 196 in the list's own font to count
        // as cut off.
        if (item && fontMetrics().horizontalAdvance(item->text()) > viewport()->width() - 4) hint = item->text();
        if (hint.isEmpty()) {
            // Hides only a hint shown from here, so that tool tips of other widgets are left
            // alone.
            if (!FShownHint.isEmpty()) QToolTip::hideText();
        } else if (e->type() == QEvent::ToolTip || hint != FShownHint) {
            // Shown as it stands: row texts are no markup.
            QToolTip::showText(viewport()->mapToGlobal(pos), hint.toHtmlEscaped(), viewport());
        }
        FShownHint = hint;
        // Tool tip requests end here, with or without a hint; moves go on to the base class, which
        // needs them for its own tracking.
        if (e->type() == QEvent::ToolTip) return true;
    }
    return QListWidget::viewportEvent(e);
}

// ------------------------------------------------------------------ list view

void TQuorListRows::append(QStringView text)
{
    // Counted in characters. A block is filled only up to its reserved capacity, so its text never
    // has to move to make room. At a capacity of 32768, a block holding 32760 still takes a text
    // of 8, but one of 9 opens a new block and the rest stays unused.
    constexpr qsizetype kBlock = 32768;
    if (FBlocks.isEmpty() || FBlocks.constLast().size() + text.size() > FBlocks.constLast().capacity()) {
        // A text longer than a block has one of its own.
        FBlocks.append(QString());
        FBlocks.last().reserve(std::max(kBlock, text.size()));
    }
    QString &block = FBlocks.last();
    // Recorded before the text is added, because the block's present size is where the text will
    // start.
    FRows.append({quint32(FBlocks.size() - 1), quint32(block.size()), quint32(text.size())});
    block += text;
}

// Order {2, 0, 1} turns A, B, C into C, A, B. The new list is built from the given positions
// alone, so a position left out drops its row, and each must lie within the present rows.
void TQuorListRows::reorder(const QList<qsizetype> &order)
{
    QList<TRow> rows;
    rows.reserve(order.size());
    for (qsizetype i : order) rows.append(FRows.at(i));
    FRows = std::move(rows);
}

void TQuorListRows::append(const TQuorListRows &more)
{
    // Taken before the blocks are joined: with 3 blocks here, a row in block 1 of the other list
    // moves to block 4. Its start and length within the block stay valid.
    const quint32 offset = quint32(FBlocks.size());
    FBlocks += more.FBlocks;
    FRows.reserve(FRows.size() + more.FRows.size());
    for (TRow r : more.FRows) {
        r.block += offset;
        FRows.append(r);
    }
}

// Presents the text blocks to the view as a flat, read-only model. Rows are added at the end or
// dropped all together, and each change is bracketed by the begin and end calls that keep the view
// in step.
class TQuorListView::TRows : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows.size()) return {};
        // Makes a string only for a row that is asked for; the stored texts stay in their blocks.
        return rows.at(index.row()).toString();
    }
    void append(const QStringList &more)
    {
        // Inserting nothing would announce a range that ends before it starts, such as 5 to 4.
        if (more.isEmpty()) return;
        // The range is inclusive: 3 texts added to 5 rows are announced as 5 to 7.
        beginInsertRows({}, int(rows.size()), int(rows.size() + more.size() - 1));
        rows.reserve(rows.size() + more.size());
        for (const QString &text : more) rows.append(text);
        endInsertRows();
    }
    void append(TQuorListRows &&more)
    {
        if (more.size() == 0) return;
        // The size of the new rows is read here, before they may be moved away below.
        beginInsertRows({}, int(rows.size()), int(rows.size() + more.size() - 1));
        // The first fill takes the blocks over whole; later ones are joined on behind with their
        // block numbers shifted.
        if (rows.size() == 0)
            rows = std::move(more);
        else
            rows.append(std::as_const(more));
        endInsertRows();
    }
    void clear()
    {
        // A reset also invalidates persistent indexes, so a scroll still pending in the view is
        // dropped along with the rows.
        beginResetModel();
        rows = {};
        endResetModel();
    }
    TQuorListRows rows;
};

TBatchedListView::TBatchedListView(int batchSize, QWidget *parent) : QListView(parent)
{
    setLayoutMode(QListView::Batched);
    setBatchSize(batchSize);
}

// Rows are placed in order, so a valid place for the last one means that all have theirs. A
// missing or empty model counts as complete.
bool TBatchedListView::LaidOut() const
{
    const int rows = model() ? model()->rowCount() : 0;
    return rows == 0 || visualRect(model()->index(rows - 1, 0)).isValid();
}

void TBatchedListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Scrolls at once as far as the layout allows, then notes the target only if rows are still
    // unplaced. Each call replaces the earlier note, so the latest request wins.
    QListView::scrollTo(index, hint);
    FPendingScroll =
        index.isValid() && !LaidOut() ? QPersistentModelIndex(index) : QPersistentModelIndex();
    FPendingHint = hint;
}

void TBatchedListView::timerEvent(QTimerEvent *e)
{
    // The base class places its next batch from this timer, so it has to run before the layout is
    // tested.
    QListView::timerEvent(e);
    if (FPendingScroll.isValid() && LaidOut()) {
        // The note is cleared before scrolling, and the base version is called directly, so the
        // repeat happens once and leaves no new note.
        const QModelIndex index = std::exchange(FPendingScroll, QPersistentModelIndex());
        QListView::scrollTo(index, FPendingHint);
    }
}

// The view places every row each time rows come: in batches, not all at once.
TQuorListView::TQuorListView(QWidget *parent)
    : TBatchedListView(20000, parent), FRows(new TRows(this))
{
    // setModel() takes no ownership; the model is freed with the view because it was created as
    // its child.
    setModel(FRows);
}

int TQuorListView::count() const
{
    return int(FRows->rows.size());
}

QString TQuorListView::text(int row) const
{
    // A row out of range gives an empty string, which callers cannot tell from a row with an empty
    // text.
    return row >= 0 && row < FRows->rows.size() ? FRows->rows.at(row).toString() : QString();
}

void TQuorListView::addItems(const QStringList &texts)
{
    FRows->append(texts);
}

void TQuorListView::addItems(TQuorListRows &&rows)
{
    FRows->append(std::move(rows));
}

void TQuorListView::clear()
{
    FRows->clear();
}

int TQuorListView::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TQuorListView::setCurrentRow(int row)
{
    // A row out of range, such as -1, yields an invalid index and so leaves no current row.
    setCurrentIndex(FRows->index(row, 0));
}

// Follows the same press and release rule as TQuorListBox through the shared template, as the two
// classes have different bases.
void TQuorListView::keyPressEvent(QKeyEvent *e)
{
    if (hotkeyHandler(this, e)) {
        e->accept();
        return;
    }
    QListView::keyPressEvent(e);
}

void TQuorListView::keyReleaseEvent(QKeyEvent *e)
{
    if (const auto *h = hotkeyHandler(this, e)) {
        // A copy: the handler may replace or free what it was called from.
        const auto handler = *h;
        handler(this);
        return;
    }
    QListView::keyReleaseEvent(e);
}

// ------------------------------------------------------------------ check list box

TQuorCheckListBox::TQuorCheckListBox(QWidget *parent) : QListWidget(parent)
{
    // The view does not own its delegate, so the parent given here is what frees it.
    setItemDelegate(new TCheckListDelegate(this));
}

// Uses the delegate's own geometry, so the result matches the column that is painted and clicked.
QRect TQuorCheckListBox::CheckArea(int row) const
{
    const QListWidgetItem *i = item(row);
    if (!i || Header(row)) return {};
    return TCheckListDelegate::CheckArea(visualItemRect(i), layoutDirection());
}

void TQuorCheckListBox::SetNoItemsText(const QString &text)
{
    if (text == FNoItemsText) return;
    FNoItemsText = text;
    viewport()->update();
}

int TQuorCheckListBox::NoItemsTag() const
{
    return noItemsTag(this);
}

void TQuorCheckListBox::SetNoItemsTag(int id)
{
    setNoItemsTag(this, id);
}

QListWidgetItem *TQuorCheckListBox::AddItem(const QString &text, bool header)
{
    // Creating the item with the list as parent appends it and gives it to the list. That comes
    // before the styling, which reads the list's palette.
    auto *item = new QListWidgetItem(text, this);
    styleHeader(item, header);
    return item;
}

bool TQuorCheckListBox::Header(int row) const
{
    const QListWidgetItem *i = item(row);
    return i && i->data(kHeaderRole).toBool();
}

void TQuorCheckListBox::SetHeader(int row, bool on)
{
    if (QListWidgetItem *i = item(row)) styleHeader(i, on);
}

// Headers and rows that do not exist read as unchecked.
Qt::CheckState TQuorCheckListBox::State(int row) const
{
    const QListWidgetItem *i = item(row);
    return i && !Header(row) ? i->checkState() : Qt::Unchecked;
}

void TQuorCheckListBox::SetState(int row, Qt::CheckState state)
{
    // Headers are skipped, as storing a state would give them back the value that styleHeader()
    // removed.
    if (QListWidgetItem *i = item(row); i && !Header(row)) i->setCheckState(state);
}

void TQuorCheckListBox::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    // Header rows count as rows, so a list of headers alone does not show the message.
    if (count() == 0 && !FNoItemsText.isEmpty()) PaintNoItemsText(this, FNoItemsText, event->rect());
}
