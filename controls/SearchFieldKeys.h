#pragma once

#include <QObject>
#include <functional>

class QAbstractItemView;
class QLineEdit;
class QWidget;

// Lets the search field of a window steer the list below it. Up, Down, Page Up
// and Page Down pressed in the field move the list's selection while the typing
// stays in the field; Enter takes the list's selected row where the window gives
// a way to take it. A filter that waits for the typing to pause is applied first,
// so that both act on the list as typed, never on the list it replaces.
class TSearchFieldKeys : public QObject
{
public:
    // watched: the field itself, or a widget every line edit inside of which is a
    // field (it then sees the keys its fields leave alone). prepare runs before a
    // key acts: it applies a waiting filter at once. take takes the selected row
    // (none: Enter is left to the window, a dialog's default button say).
    TSearchFieldKeys(QWidget *watched, QAbstractItemView *list, std::function<void()> prepare,
                     std::function<void()> take = {});

    // Off while it answers false (a chooser in a mode without a list to steer).
    std::function<bool()> Enabled;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *FieldWithFocus() const;

    QWidget *FWatched;
    QAbstractItemView *FList;
    std::function<void()> FPrepare;
    std::function<void()> FTake;
};
