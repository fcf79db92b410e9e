#pragma once

#include <QRect>

class QWidget;

// Keeps the program's windows where a user expects them, for every window at
// once (an application-wide event filter):
// - an editor or list window without a parent stays in front of the main
//   window: when the main window comes to the front, they are raised above it
//   again, so that a window opening inside the main window never hides them;
// - a window that a modal dialog (chooser, file dialog, question) returns to
//   is raised and activated again when the dialog closes, so that the window
//   manager does not hand the focus to the main window instead;
// - a window comes up wholly on the screen that shows its owner.
void InstallWindowKeeper();

// The rectangle moved (and shrunk where it must be) so that it lies wholly
// inside area: a window sticking out on one side moves back, one larger than
// the area gets the area's size at its left or top edge.
QRect FitRectIntoArea(const QRect &rect, const QRect &area);

// The window whose screen a window belongs on: its parent's window, else the
// main window; nil when it has neither.
QWidget *OwnerWindowOf(const QWidget *window);

// Fits a shown or about to be shown window wholly onto its owner's screen
// (the available area, without panels); its frame counts once it has one.
// Without mayMove only its size is fitted: a window the program never placed
// is left to the window manager's placement until it is on the screen.
void PlaceOnOwnerScreen(QWidget *window, bool mayMove = true);
