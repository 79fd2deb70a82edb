#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tessaly {

// The user's settings: a JSON file under the configuration folder, so
// integers, booleans, texts, lists and maps come back with the type they were
// stored with. Every change is written at once (atomically) and signalled.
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

    // The process-wide settings at $XDG_CONFIG_HOME/Tessaly/settings.json.
    static UserDefaults& standard();

    explicit UserDefaults(QString filePath, QObject* parent = nullptr);

    bool contains(const QString& key) const;
    QJsonValue value(const QString& key) const;
    void setValue(const QString& key, const QJsonValue& value);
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
    // Reads the file again (for tests that simulate a restart).
    void reload();

Q_SIGNALS:
    void changed(const QString& key);

private:
    static QByteArray encode(const QJsonObject& values);
    void write(const QByteArray& bytes);
    void keepAside();

    QString m_path;
    QJsonObject m_values;
};

} // namespace tessaly
