#pragma once

#include <QSizeGrip>

// The grip in the bottom-right corner of a resizable window: dragging it resizes
// the window. It keeps to its parent's corner. On a parent in the button colour
// it looks like the style's grip; on any other colour it draws three ridges of
// white and of the parent's colour darkened by half.
class TSizeGrip : public QSizeGrip
{
    Q_OBJECT
public:
    explicit TSizeGrip(QWidget *parent);
    // Moves the grip to the bottom-right corner of the parent.
    void DoAlign();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
