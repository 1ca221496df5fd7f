#pragma once

namespace gui {

/// Makes Qt read files named "*.png" with its own PNG decoder straight away. Without this, the first image
/// read of the process (an icon of the style or the icon theme) loads every image format plugin to ask each
/// whether it knows the file. A file so named that holds no PNG is read as before, by whichever reader knows
/// it. Needs a QGuiApplication; calling it again changes nothing.
void readPngByName();

} // namespace gui
