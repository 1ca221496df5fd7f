#pragma once

class QWidget;

namespace gui {

/// Shrinks a top-level window whose frame would run off its screen's available area to that area and
/// centres it there; a window that fits keeps its size and place.
void fitToScreen(QWidget *window);

/// Centres a top-level window, frame included, on its screen's available area.
void centreOnScreen(QWidget *window);

} // namespace gui
