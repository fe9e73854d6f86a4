// Placing a window in the middle of its screen.
#pragma once

class QWidget;

namespace ui {

// Centres `window` on the screen it opens on, once, when it is first shown
// by the program; later showings keep wherever it was left. A dialog would
// otherwise centre itself over its parent window, which for the module's
// forms is the hidden application window.
void centreOnFirstShow(QWidget* window);

}  // namespace ui
