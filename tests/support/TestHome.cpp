#include "support/TestHome.h"

#include "platform/Keychain.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;

namespace tessaly::test {

TestHome::TestHome(Keyring keyring, const QByteArray& tz)
    : m_dir(QDir::tempPath() + QStringLiteral("/tessaly-test-XXXXXX"))
{
    const QString root = m_dir.path();
    const auto set = [&](const char* name, const QString& sub) {
        const QString p = root + QLatin1Char('/') + sub;
        QDir().mkpath(p);
        qputenv(name, QFile::encodeName(p));
    };
    set("HOME", QStringLiteral("home"));
    set("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    set("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    set("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    set("XDG_STATE_HOME", QStringLiteral("home/.local/state"));
    if (keyring == Keyring::Memory) {
        // The real keyring test keeps the session's runtime folder, where
        // the D-Bus session and the keyring daemon live.
        set("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Keychain::setStore(std::make_unique<MemorySecretStore>());
        // The session bus is the user's desktop: tests reach none unless
        // they run on a private bus of their own.
        if (!qEnvironmentVariableIsSet("TESSALY_PRIVATE_BUS"))
            qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(u"unix:path="_s + root + u"/no-bus"_s));
    }
    qputenv("TZ", tz);
    tzset();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "C.UTF-8");
    // The desktop's settings (GNOME's style, animations) are kept in memory:
    // nothing of the user's own desktop is read or written.
    qputenv("GSETTINGS_BACKEND", "memory");
    // Service overrides from the caller's shell never leak into a test.
    for (const char* name : {"TESSALY_GOOGLE_AUTH_URL", "TESSALY_GOOGLE_TOKEN_URL", "TESSALY_GOOGLE_API_URL",
                             "TESSALY_GITHUB_URL", "TESSALY_GITHUB_API_URL", "TESSALY_ZOOM_URL",
                             "TESSALY_ZOOM_API_URL", "MORVIK_FEEDBACK_URL", "MORVIK_UPDATE_FEED",
                             "TESSALY_PERF", "TESSALY_BENCH"})
        qunsetenv(name);
}

TestHome::~TestHome() = default;

} // namespace tessaly::test
