#pragma once

#include <QString>

namespace tessaly::DesktopMotion {

// Whether the desktop asks applications to keep still: GNOME's "アニメーション"
// switch off (org.gnome.desktop.interface enable-animations), or KDE Plasma's
// animation speed set to instant (AnimationDurationFactor 0 in kdeglobals).
// Read when asked; either desktop saying so is enough.
bool reduced();

// The two readings, apart, for tests. `kdeglobals` is the path of KDE's file.
bool gnomeAnimationsOff();
bool kdeAnimationsOff(const QString& kdeglobals);

} // namespace tessaly::DesktopMotion
