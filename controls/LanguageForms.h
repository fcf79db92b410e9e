#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <array>

class QObject;
class QSplitter;
class QWidget;

// Translation of windows by the "Tag" property of their parts (text Tag, hint
// Tag + 1000) and the remembered places of windows.
//
// Kinds: QAction (text only when it has one; in a QMenu a menu item, whose
// "%...%" placeholders become "(...)"), QMenu (title as a menu item),
// QAbstractButton with text (push and tool buttons; check boxes and radio
// buttons always), QLabel (":" when its buddy is an input other than a check
// box; rich text labels take the text as HTML, bold when the property
// "GradientTopLine" is set), QGroupBox, a page of a QTabWidget, a window
// (its title), QLineEdit, QComboBox and the text edits (hint Tag only).
// Independent of Tag: a hint set by SetHintText and the empty text of a list
// box set by its SetNoItemsTag are set again.

// Sends BeforeTranslate, translates the widget and its parts, sends PostLanguageChange.
void TranslateForm(QWidget *form);
void TranslateChildren(QWidget *form);
void TranslateComponent(QObject *component);
// Sets w's hint to the text id and keeps the id, so that every translation sets it again
// (for controls whose caption is not a text of the tables, such as "+" buttons).
void SetHintText(QWidget *w, int id);

// The place of one window: frame position, inner size and three splitter slots (0 = none).
struct TWindowDimension {
    QString name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::array<int, 3> splitters{0, 0, 0};
};

// One entry per window name; the main window fills it at start and writes it at close.
extern QList<TWindowDimension> WindowDimensions;

void SaveFormDimensions(const QString &name, QWidget *form);
// False when no entry has the name. The window comes back with its frame where it
// was, inside the monitor nearest to that, under a window manager or without one.
bool RestoreFormDimensions(const QString &name, QWidget *form);
// The pane a splitter's first handle resizes: its first visible, enabled pane.
QWidget *ControlNextToSplitter(QSplitter *splitter);

// The client area of a window whose frame has the given margins and whose frame
// was last at dim's place, with the frame moved and cut to the nearest monitor so
// that its title bar is on the screen.
QRect RestoredClientRect(const TWindowDimension &dim, const QMargins &frame, const QList<QRect> &monitors);
// Moves rect inside the monitor nearest to it (largest overlap, else shortest
// distance); a rect wider or higher than the monitor gets its width or height.
QRect ClampToNearestMonitor(const QRect &rect, const QList<QRect> &monitors);
