/*
 * Completes what the user types from a list the owner supplies, and only for edits made by a
 * printable key. A key press sets a flag, the base class changes the text and emits textEdited
 * within that call, and the handler rebuilds the list and may insert its first entry. The optional
 * buttons share one setup routine.
 */
#include "controls/QuorSmartEdit.h"

#include <QAction>
#include <QKeyEvent>

TQuorSmartEdit::TQuorSmartEdit(QWidget *parent) : QLineEdit(parent)
{
    // Connected first, so owners that follow textEdited see the completed text.
    connect(this, &QLineEdit::textEdited, this, [this] { TextEdited(); });
}

void TQuorSmartEdit::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    FLastKeyTyped = !t.isEmpty() && t.at(0).isPrint() && e->key() != Qt::Key_Backspace &&
                    e->key() != Qt::Key_Delete && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    // The base call emits textEdited before it returns, so TextEdited sees the flag; clearing it
    // afterwards keeps a menu paste from completing.
    QLineEdit::keyPressEvent(e);
    FLastKeyTyped = false;
}

void TQuorSmartEdit::BuildItems()
{
    if (!OnBuildItems) return;
    const QString t = text();
    if (t == FLastSearchString) return;
    Items.clear();
    OnBuildItems(this, t);
    FLastSearchString = t;
}

void TQuorSmartEdit::TextEdited()
{
    if (!OnBuildItems) return;
    const int p = cursorPosition();
    BuildItems();
    if (!AutoComplete || Items.isEmpty() || !FLastKeyTyped) return;
    const QString typed = text();
    const QString &first = Items.first();
    // Only a suggestion that continues what was typed, typed at the end, completes it.
    if (p != typed.size() || first.size() <= typed.size() || !first.startsWith(typed, Qt::CaseInsensitive)) return;
    // setText does not emit textEdited, so the handler is not re-entered. With "an" typed and
    // "Anna" first, the field takes the list's capitals and setSelection(4, -2) selects "na",
    // caret at 2.
    setText(first);
    // Selected from the end back to the caret, so that the next key replaces it.
    setSelection(int(first.size()), p - int(first.size()));
}

void TQuorSmartEdit::SetButton(QAction *&button, const QIcon &icon, const QString &tooltip, bool right)
{
    if (button) {
        removeAction(button);
        delete button;
        button = nullptr;
    }
    if (icon.isNull()) return;
    button = addAction(icon, right ? QLineEdit::TrailingPosition : QLineEdit::LeadingPosition);
    button->setToolTip(tooltip);
    // The handler is looked up at each click, so the owner may assign it later.
    connect(button, &QAction::triggered, this, [this, right] {
        const auto &click = right ? OnRightButtonClick : OnLeftButtonClick;
        if (click) click();
    });
}

void TQuorSmartEdit::SetLeftButton(const QIcon &icon, const QString &tooltip)
{
    SetButton(FLeftButton, icon, tooltip, false);
}

void TQuorSmartEdit::SetRightButton(const QIcon &icon, const QString &tooltip)
{
    SetButton(FRightButton, icon, tooltip, true);
}
