#pragma once

#include <QObject>
#include <QPalette>

#include <functional>
#include <optional>

namespace tessaly {

// Which of the two appearances the interface is drawn in. It follows the
// desktop's colour scheme: where the desktop states a preference (GNOME's
// dark or light style, DesktopColorScheme) that decides; otherwise, as Qt
// 6.4 has no colour-scheme hint, the desktop's palette does (dark when its
// window colour's lightness is below the middle). Both are followed while
// the application runs. A fixed appearance can be forced, for screenshots
// and tests. Views read the colour tokens while painting; `changed()` tells
// them to repaint when the appearance flips.
//
// The application may hand the stock controls a palette of its own for each
// appearance (setApplicationPalette). The appearance then installs it at
// once and again at every flip, before `changed()`, and keeps telling the
// desktop's palette from its own: a palette someone else installs counts
// as the desktop's (and is covered by the application's again), and when
// the desktop's theme changes its palette is read anew.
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

    // The palette the application's controls get in each appearance; empty
    // leaves the desktop's palette in place from the next change on.
    void setApplicationPalette(std::function<QPalette(Mode)> palette);

    // The appearance a palette stands for.
    static Mode modeOfPalette(const QPalette& palette);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OrbanaAppearance();
    void update();
    void installPalette();
    void rereadDesktopPalette();
    QPalette desktopPalette() const;

    Mode m_mode = Mode::Dark;
    std::optional<Mode> m_forced;
    std::function<QPalette(Mode)> m_applicationPalette;
    // The desktop's palette while the application's own is installed.
    std::optional<QPalette> m_desktopPalette;
    bool m_installing = false;
    bool m_rereadPending = false;
};

} // namespace tessaly
