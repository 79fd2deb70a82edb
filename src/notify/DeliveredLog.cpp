/*
 * Keeps a bounded list of identifiers in memory and writes it to a JSON array on disk that more
 * than one process may share. claim() does the main work: under a lock file it reads the list
 * again, looks for the identifier, and only then appends it and writes the whole list back. With
 * an empty path, file and lock are both skipped and the list lives as long as the object.
 */
#include "notify/DeliveredLog.h"

#include "core/JsonBudget.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace tessaly {

DeliveredLog::DeliveredLog(QString path)
    : m_path(std::move(path))
{
    if (!m_path.isEmpty())
        AppPaths::removeLeftovers(m_path);
    readFile();
}

QString DeliveredLog::defaultPath()
{
    const QString folder = AppPaths::supportFolder();
    return folder.isEmpty() ? QString() : folder + u"/reminders-delivered.json"_s;
}

void DeliveredLog::reload()
{
    readFile();
}

void DeliveredLog::readFile()
{
    if (m_path.isEmpty())
        return;
    const QFileInfo info(m_path);
    if (!info.exists()) {
        m_ids.clear();
        return;
    }
    QFile file(m_path);
    // The size is checked before opening; the read below is bounded as well, since the file may
    // grow in between.
    if (!info.isFile() || info.size() > MaxBytes || !file.open(QIODevice::ReadOnly)) {
        qWarning("tessaly: %s is not a list of shown reminders (not a file, unreadable or over %lld "
                 "bytes); ignored",
                 qPrintable(m_path), MaxBytes);
        m_ids.clear();
        return;
    }
    const QJsonDocument document = json::document(file.read(MaxBytes + 1));
    QStringList ids;
    if (document.isArray()) {
        for (const QJsonValue& value : document.array())
            if (value.isString())
                ids << value.toString();
    } else {
        qWarning("tessaly: %s is not a list of shown reminders; ignored", qPrintable(m_path));
    }
    // The newest stand last, so the cut is at the front: of 503 identifiers the first three go.
    m_ids = ids.mid(std::max<qsizetype>(0, ids.size() - Limit));
}

bool DeliveredLog::add(const QString& identifier)
{
    // An identifier noted earlier counts as success too.
    return claim(identifier) != Claim::Unrecorded;
}

DeliveredLog::Claim DeliveredLog::claim(const QString& identifier)
{
    const auto note = [&] {
        m_ids.removeAll(identifier);
        m_ids << identifier;
        while (m_ids.size() > Limit)
            m_ids.removeFirst();
    };
    if (m_path.isEmpty()) {
        if (m_ids.contains(identifier))
            return Claim::AlreadyShown;
        note();
        return Claim::Claimed;
    }
    AppPaths::ensurePrivateFolder(QFileInfo(m_path).absolutePath());
    QLockFile lock(m_path + u".lock"_s);
    lock.setStaleLockTime(10000);
    const bool locked = lock.tryLock(2000);
    // Takes in what the other process wrote since; without this the write below would drop its
    // identifiers. On the early return, the destructor of QLockFile releases the lock.
    readFile();
    if (m_ids.contains(identifier))
        return Claim::AlreadyShown;
    note();
    const bool written = AppPaths::writeAtomically(m_path, QJsonDocument(QJsonArray::fromStringList(m_ids)).toJson());
    if (locked)
        lock.unlock();
    return written ? Claim::Claimed : Claim::Unrecorded;
}

} // namespace tessaly
