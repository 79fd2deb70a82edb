#pragma once

#include "design/OrbanaToolsDesign.h"

#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdio>

namespace tessaly::test {

// The desktop's palette for an appearance, as a desktop in that scheme
// would give it (scroll bars and text fields follow it).
inline QPalette desktopPalette(bool dark)
{
    const OrbanaToolsDesign::Palette c = OrbanaToolsDesign::palette(dark);
    QPalette p;
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::Base, c.background);
    p.setColor(QPalette::AlternateBase, c.surface);
    p.setColor(QPalette::Button, dark ? c.background.lighter(160) : c.background.darker(106));
    p.setColor(QPalette::WindowText, c.primary);
    p.setColor(QPalette::Text, c.primary);
    p.setColor(QPalette::ButtonText, c.primary);
    p.setColor(QPalette::PlaceholderText, c.muted);
    p.setColor(QPalette::Mid, c.divider);
    p.setColor(QPalette::Dark, dark ? c.background.lighter(130) : c.background.darker(130));
    p.setColor(QPalette::Light, dark ? c.background.lighter(200) : c.background);
    p.setColor(QPalette::Shadow, dark ? Qt::black : c.background.darker(160));
    return p;
}

// Saves `widget` as shown after `settleMs` to `path` and prints the path;
// `program` names the shot program in the error.
inline bool saveShot(QWidget& widget, const QString& path, const char* program, int settleMs)
{
    QTest::qWait(settleMs);
    const QPixmap shot = widget.grab();
    if (!shot.save(path)) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace tessaly::test
