#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace tessaly {

// The user's settings: a JSON file under the configuration folder, so
// integers, booleans, texts, lists and maps come back with the type they were
// stored with. Every change is signalled at once, read back at once (the
// values live here) and written atomically: at once by default, or, for a
// change made on a key press that must not wait for the disk (the shown
// tab), within SaveSoonMs with every other such change since (Save::Soon).
// What is still unwritten is written by the next change saved at once, by
// flush(), when the application quits and when the object goes; a crash
// loses at most the last SaveSoonMs of such changes.
//
// The file is written on a worker thread, never on the thread that changes a
// value: a write ends with an fsync, which on a busy disk held the click
// that changed the setting for over 100 ms. The writes go one at a time in
// the order of the changes, and a write that has not started when a newer
// one comes is left out (the newer holds all it held). flush() waits until
// the file holds every change made before it.
//
// A file that cannot be read as settings (damaged, not a JSON object, larger
// than MaxFileBytes) is renamed to "<file>.broken" when it is read, replacing
// an older one, and a warning names both; the defaults apply. So that no
// change can bring that about, a setValue() that would make the file larger
// than MaxFileBytes is refused (with a warning) and changes nothing; what
// grows with use keeps a file of its own.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
    static constexpr int SaveSoonMs = 250;

    enum class Save { Now, Soon };

    // The process-wide settings at $XDG_CONFIG_HOME/Tessaly/settings.json.
    static UserDefaults& standard();

    explicit UserDefaults(QString filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    bool contains(const QString& key) const;
    QJsonValue value(const QString& key) const;
    void setValue(const QString& key, const QJsonValue& value, Save save = Save::Now);
    void remove(const QString& key);

    // Typed reads: the fallback when the key is missing or of another type.
    std::optional<qint64> integer(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
    std::optional<QJsonObject> object(const QString& key) const;
    qint64 integer(const QString& key, qint64 fallback) const { return integer(key).value_or(fallback); }
    bool boolean(const QString& key, bool fallback) const { return boolean(key).value_or(fallback); }

    QString filePath() const { return m_path; }
    // Where a damaged settings file is kept.
    QString brokenPath() const { return m_path + QStringLiteral(".broken"); }
    // Reads the file again (for tests that simulate a restart), after
    // writing what is still unwritten.
    void reload();
    // Writes a change saved with Save::Soon now, if one is still unwritten,
    // and waits until the file holds every change made so far.
    void flush();
    // A change saved with Save::Soon waits for its write to start.
    bool hasUnwrittenChanges() const { return m_saveSoon.isActive(); }

Q_SIGNALS:
    void changed(const QString& key);

private:
    static QByteArray encode(const QJsonObject& values);
    void write(const QByteArray& bytes);
    void waitForWrites();
    void keepAside();

    struct Writes;
    QString m_path;
    std::shared_ptr<Writes> m_writes;
    QJsonObject m_values;
    QTimer m_saveSoon;
};

} // namespace tessaly
