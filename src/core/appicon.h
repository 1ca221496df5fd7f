#pragma once

#include <QIcon>

/// The application icon, drawn in code so that it needs no image file: a gold ring with a stone. The
/// windows, the splash, the about box and the login window all show this one.
const QIcon &AppIcon();
