#pragma once

// The toggle state of the Insert key. Linux keeps none for it, so the program
// keeps its own: every press of Insert alone that reaches the focused widget
// (not a repeat while the key is held) flips it, whichever widget that is.
// Shift+Insert and Ctrl+Insert are paste and copy here and leave it. It starts
// off.
namespace zolt {

bool InsertKeyToggled();
// Watches the application's key presses from now on; runs once, later calls
// do nothing. Needs a QGuiApplication.
void WatchKeyToggles();

} // namespace zolt
