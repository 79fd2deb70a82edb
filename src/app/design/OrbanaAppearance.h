#pragma once

#include <QObject>

#include <optional>

namespace tessaly {

// Which of the two appearances the interface is drawn in. It follows the
// desktop's colour scheme: where the desktop states a preference (GNOME's
// dark or light style, DesktopColorScheme) that decides; otherwise, as Qt
// 6.4 has no colour-scheme hint, the application palette's window colour
// does (dark when its lightness is below the middle). Both are followed
// while the application runs. A fixed appearance can be forced, for
// screenshots and tests. Views read the colour tokens while painting;
// `changed()` tells them to repaint when the appearance flips.
class OrbanaAppearance : public QObject {
    Q_OBJECT
public:
    enum class Mode { Dark, Light };

    static OrbanaAppearance* instance();

    Mode mode() const { return m_mode; }
    bool isDark() const { return m_mode == Mode::Dark; }

    // Forces one appearance; empty follows the desktop again.
    void setForced(std::optional<Mode> mode);
    std::optional<Mode> forced() const { return m_forced; }

    // The appearance a palette stands for.
    static Mode modeOfPalette(const QPalette& palette);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OrbanaAppearance();
    void update();

    Mode m_mode = Mode::Dark;
    std::optional<Mode> m_forced;
};

} // namespace tessaly
