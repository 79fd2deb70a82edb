#include "platform/UserDefaults.h"

#include "core/JsonBudget.h"
#include "core/WorkPool.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QStandardPaths>
#include <QWaitCondition>

namespace tessaly {

// The writes of one file: the newest bytes not yet taken, and whether a
// worker is writing (it takes the newest bytes until there are none).
struct UserDefaults::Writes {
    QString path;
    QMutex mutex;
    QWaitCondition idle;
    std::optional<QByteArray> next;
    bool running = false;

    // One line of writes a file, shared by every object that reads and
    // writes it in this process: one that reads the file again reads it
    // after every change made through any of them.
    static std::shared_ptr<Writes> of(const QString& path)
    {
        static QMutex mutex;
        static QHash<QString, std::weak_ptr<Writes>> lines;
        QMutexLocker lock(&mutex);
        if (std::shared_ptr<Writes> line = lines.value(path).lock())
            return line;
        auto line = std::make_shared<Writes>();
        line->path = path;
        lines.insert(path, line);
        return line;
    }
};

UserDefaults& UserDefaults::standard()
{
    static UserDefaults* defaults = [] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Tessaly");
        return new UserDefaults(folder + QStringLiteral("/settings.json"));
    }();
    return *defaults;
}

UserDefaults::UserDefaults(QString filePath, QObject* parent)
    : QObject(parent)
    , m_path(std::move(filePath))
    , m_writes(Writes::of(m_path))
{
    m_saveSoon.setSingleShot(true);
    m_saveSoon.setInterval(SaveSoonMs);
    connect(&m_saveSoon, &QTimer::timeout, this, [this] { write(encode(m_values)); });
    // A clean quit loses nothing: the process-wide settings are never
    // destroyed, so they are written as the event loop ends.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &UserDefaults::flush);
    AppPaths::removeLeftovers(m_path);
    reload();
}

UserDefaults::~UserDefaults()
{
    flush();
}

void UserDefaults::flush()
{
    if (m_saveSoon.isActive()) {
        m_saveSoon.stop();
        write(encode(m_values));
    }
    waitForWrites();
}

void UserDefaults::reload()
{
    flush();
    m_values = {};
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        if (file.size() == 0)
            return; // nothing was ever written into it
        if (file.size() <= MaxFileBytes) {
            const QJsonDocument doc = json::document(file.readAll());
            if (doc.isObject()) {
                m_values = doc.object();
                return;
            }
        }
        file.close();
    }
    // A damaged file is not fatal: the defaults apply. But the next write
    // would replace it, and every setting in it would be lost; it is kept
    // aside for the user (or a support request) instead.
    keepAside();
}

void UserDefaults::keepAside()
{
    const QString aside = brokenPath();
    QFile::remove(aside);
    if (QFile::rename(m_path, aside)) {
        qWarning("tessaly: the settings file %s could not be read (damaged or larger than %lld bytes); "
                 "it was kept as %s and the defaults apply",
                 qPrintable(m_path), static_cast<long long>(MaxFileBytes), qPrintable(aside));
    } else {
        qWarning("tessaly: the settings file %s could not be read, nor kept aside as %s; "
                 "the defaults apply and the next change replaces it",
                 qPrintable(m_path), qPrintable(aside));
    }
}

bool UserDefaults::contains(const QString& key) const
{
    return m_values.contains(key);
}

QJsonValue UserDefaults::value(const QString& key) const
{
    return m_values.value(key);
}

void UserDefaults::setValue(const QString& key, const QJsonValue& value, Save save)
{
    if (value.isUndefined()) {
        remove(key);
        return;
    }
    QJsonObject next = m_values;
    next.insert(key, value);
    const QByteArray bytes = encode(next);
    if (bytes.size() > MaxFileBytes) {
        // Written, the file could not be read back, and every setting would
        // be lost at the next start: this one change is refused instead.
        qWarning("tessaly: the setting %s was not changed: the settings file %s would grow beyond %lld bytes",
                 qPrintable(key), qPrintable(m_path), static_cast<long long>(MaxFileBytes));
        return;
    }
    m_values = std::move(next);
    if (save == Save::Soon) {
        // Later changes within the interval share the one write.
        if (!m_saveSoon.isActive())
            m_saveSoon.start();
    } else {
        write(bytes);
    }
    Q_EMIT changed(key);
}

void UserDefaults::remove(const QString& key)
{
    m_values.remove(key);
    write(encode(m_values));
    Q_EMIT changed(key);
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toInteger();
}

std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> UserDefaults::stringList(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

std::optional<QJsonObject> UserDefaults::object(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

QByteArray UserDefaults::encode(const QJsonObject& values)
{
    return QJsonDocument(values).toJson(QJsonDocument::Indented);
}

void UserDefaults::write(const QByteArray& bytes)
{
    // Whatever was waiting is in these bytes too.
    m_saveSoon.stop();
    {
        QMutexLocker lock(&m_writes->mutex);
        m_writes->next = bytes;
        if (m_writes->running)
            return; // the worker takes them after the write it is in
        m_writes->running = true;
    }
    runAside([writes = m_writes] {
        for (;;) {
            QByteArray newest;
            {
                QMutexLocker lock(&writes->mutex);
                if (!writes->next) {
                    writes->running = false;
                    writes->idle.wakeAll();
                    return;
                }
                newest = std::move(*writes->next);
                writes->next.reset();
            }
            const QFileInfo info(writes->path);
            AppPaths::ensurePrivateFolder(info.absolutePath());
            if (!AppPaths::writeAtomically(writes->path, newest))
                qWarning("tessaly: the settings file %s could not be written", qPrintable(writes->path));
        }
    });
}

void UserDefaults::waitForWrites()
{
    QMutexLocker lock(&m_writes->mutex);
    while (m_writes->running)
        m_writes->idle.wait(&m_writes->mutex);
}

} // namespace tessaly
