#pragma once

#include <QIcon>

#include <functional>
#include <vector>

class QPixmap;

namespace gui {

/// An icon drawn in code in square images of `sizes`, each drawn by `draw` when first asked for rather than
/// all at once. It shows exactly what an icon holding every one of those images would.
QIcon drawnIcon(std::vector<int> sizes, std::function<QPixmap(int size)> draw);

} // namespace gui
