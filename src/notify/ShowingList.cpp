/*
 * Keeps a small JSON file of the reminders in the middle of being shown, so that the next run can
 * learn of them. take reads and deletes what an earlier run left, and set replaces the file when
 * the identifiers change. take has to come before the first set, which could otherwise overwrite
 * the earlier run's entries.
 */
#include "notify/ShowingList.h"

#include "core/JsonBudget.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {
// Enough of a title to tell the reminder in a log line.
constexpr qsizetype TitleChars = 80;
} // namespace

ShowingList::ShowingList(QString path)
    : m_path(std::move(path))
{
}

QString ShowingList::defaultPath()
{
    const QString folder = AppPaths::supportFolder();
    return folder.isEmpty() ? QString() : folder + u"/reminders-showing.json"_s;
}

QList<ShowingList::Entry> ShowingList::take()
{
    if (m_path.isEmpty())
        return {};
    AppPaths::removeLeftovers(m_path);
    QByteArray bytes;
    const AppPaths::OwnFile read = AppPaths::readOwnFile(m_path, MaxBytes, bytes);
    if (read == AppPaths::OwnFile::Missing)
        return {};
    // Removal comes before parsing, so that a damaged or oversized file goes too and is not met
    // again at the next start.
    QFile::remove(m_path);
    // With the file gone, the same identifiers must count as new, or set would skip writing them.
    m_written.clear();
    QList<Entry> entries;
    if (read != AppPaths::OwnFile::Read || bytes.size() > MaxBytes)
        return entries;
    const QJsonDocument document = json::document(bytes);
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        if (!object.value(u"identifier"_s).isString())
            continue;
        // Lengths are clipped on reading too: 320 characters for an identifier, 80 for a title.
        entries.append({object.value(u"identifier"_s).toString().left(TitleChars * 4),
                        object.value(u"title"_s).toString().left(TitleChars)});
        if (entries.size() >= MaxEntries)
            break;
    }
    return entries;
}

void ShowingList::set(const QList<NotificationRequest>& showing)
{
    if (m_path.isEmpty())
        return;
    QStringList identifiers;
    QJsonArray array;
    for (const NotificationRequest& request : showing) {
        if (identifiers.contains(request.identifier))
            continue;
        identifiers << request.identifier;
        array.append(QJsonObject{{u"identifier"_s, request.identifier}, {u"title"_s, request.title.left(TitleChars)}});
        if (identifiers.size() >= MaxEntries)
            break;
    }
    // Compared by identifier and order; the titles take no part.
    if (identifiers == m_written)
        return;
    m_written = identifiers;
    // A missing file stands for nothing pending; take answers it with an empty list.
    if (identifiers.isEmpty()) {
        QFile::remove(m_path);
        return;
    }
    if (!AppPaths::ensurePrivateFolder(QFileInfo(m_path).absolutePath())
        || !AppPaths::writeAtomically(m_path, QJsonDocument(array).toJson(QJsonDocument::Compact),
                                      AppPaths::Lasting::ProgramEnd))
        qWarning("tessaly-reminders: could not note the reminders being shown in %s", qPrintable(m_path));
}

} // namespace tessaly
