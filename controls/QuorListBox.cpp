#include "controls/QuorListBox.h"

#include "model/Language.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace
{
constexpr int kHeaderRole = Qt::UserRole + 0x5151;
constexpr const char *kNoItemsTag = "NoItemsTag";

int noItemsTag(const QWidget *w)
{
    return w->property(kNoItemsTag).toInt();
}

template <class List> void setNoItemsTag(List *list, int id)
{
    list->setProperty(kNoItemsTag, id > 0 ? QVariant(id) : QVariant());
    list->SetNoItemsText(id > 0 ? GetText(id) : QString());
}

void styleHeader(QListWidgetItem *item, bool on)
{
    item->setData(kHeaderRole, on);
    QFont f = item->font();
    f.setBold(on);
    item->setFont(f);
    if (on) {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setData(Qt::CheckStateRole, QVariant());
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

void PaintNoItemsText(QAbstractItemView *view, const QString &text)
{
    QWidget *vp = view->viewport();
    QPainter p(vp);
    const QRect r = vp->rect();
    p.fillRect(r, view->palette().color(QPalette::Base));
    p.setFont(view->font());
    p.setPen(view->palette().color(QPalette::Disabled, QPalette::Text));
    // Measured word-wrapped in the band from x = 4 to width - 8, then drawn from
    // the height that centres it; "&" is shown as it is.
    const QRect band(4, 0, std::max(1, r.width() - 12), r.height());
    const QRect need = p.fontMetrics().boundingRect(band, Qt::AlignHCenter | Qt::TextWordWrap, text);
    const int top = (r.height() - need.height() - 4) / 2;
    p.drawText(QRect(band.left(), top, band.width(), need.height() + 4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               text);
}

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
    if (on) viewport()->setMouseTracking(true);
}

void TQuorListBox::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    if (count() == 0 && !FNoItemsText.isEmpty()) PaintNoItemsText(this, FNoItemsText);
}

const std::function<void(TQuorListBox *)> *TQuorListBox::Hotkey(const QKeyEvent *e) const
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = e->key();
    const bool plain = mods == Qt::NoModifier || mods == Qt::KeypadModifier;
    const std::function<void(TQuorListBox *)> *h = nullptr;
    // The main keyboard's "+" is Shift+"=" on many layouts: "=" counts as plus.
    if (plain && (key == Qt::Key_Plus || key == Qt::Key_Insert || key == Qt::Key_Equal))
        h = &OnHotkeyAdd;
    else if (plain && (key == Qt::Key_Minus || key == Qt::Key_Delete))
        h = &OnHotkeyDelete;
    else if (mods == Qt::ControlModifier && (key == Qt::Key_Return || key == Qt::Key_Enter))
        h = &OnHotkeyEdit;
    return h && *h ? h : nullptr;
}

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
        handler(this);
        return;
    }
    QListWidget::keyReleaseEvent(e);
}

bool TQuorListBox::viewportEvent(QEvent *e)
{
    if (FHintAuto && (e->type() == QEvent::MouseMove || e->type() == QEvent::ToolTip)) {
        const QPoint pos = e->type() == QEvent::ToolTip ? static_cast<QHelpEvent *>(e)->pos()
                                                        : static_cast<QMouseEvent *>(e)->position().toPoint();
        QListWidgetItem *item = itemAt(pos);
        QString hint;
        if (item && fontMetrics().horizontalAdvance(item->text()) > viewport()->width() - 4) hint = item->text();
        if (hint.isEmpty()) {
            if (!FShownHint.isEmpty()) QToolTip::hideText();
        } else if (e->type() == QEvent::ToolTip || hint != FShownHint) {
            // Shown as it stands: row texts are no markup.
            QToolTip::showText(viewport()->mapToGlobal(pos), hint.toHtmlEscaped(), viewport());
        }
        FShownHint = hint;
        if (e->type() == QEvent::ToolTip) return true;
    }
    return QListWidget::viewportEvent(e);
}

// ------------------------------------------------------------------ check list box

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

Qt::CheckState TQuorCheckListBox::State(int row) const
{
    const QListWidgetItem *i = item(row);
    return i && !Header(row) ? i->checkState() : Qt::Unchecked;
}

void TQuorCheckListBox::SetState(int row, Qt::CheckState state)
{
    if (QListWidgetItem *i = item(row); i && !Header(row)) i->setCheckState(state);
}

void TQuorCheckListBox::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    if (count() == 0 && !FNoItemsText.isEmpty()) PaintNoItemsText(this, FNoItemsText);
}
