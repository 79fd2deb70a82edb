#pragma once

#include <QObject>

typedef struct _GSettings GSettings;

namespace tessaly {

// Whether the desktop asks for a dark or a light style. GNOME keeps it in
// its interface settings, the key color-scheme ("prefer-dark",
// "prefer-light" or "default"), which Qt 6.4 does not read. The key is
// followed while the application runs (GSettings' change notice, delivered
// by the GLib main loop under Qt's event loop); changed() follows every
// change of preference(). Without GNOME's settings there is no preference.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Preference { None, Dark, Light };
    Q_ENUM(Preference)

    // Lives as long as the application object; made on first use.
    static DesktopColorScheme* instance();
    ~DesktopColorScheme() override;

    Preference preference() const { return m_preference; }

    // The preference a value of GNOME's key stands for.
    static Preference fromGnome(const char* value);

Q_SIGNALS:
    void changed();

private:
    DesktopColorScheme();
    void read();
    static void gnomeChanged(GSettings* settings, const char* key, void* self);

    GSettings* m_settings = nullptr;
    unsigned long m_handler = 0;
    Preference m_preference = Preference::None;
};

} // namespace tessaly
