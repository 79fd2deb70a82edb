#include "github/PostedMemos.h"

#include "core/JsonBudget.h"
#include "platform/AppPaths.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

PostedMemos::PostedMemos(QString path)
    : m_path(std::move(path))
{
    if (m_path.isEmpty())
        return;
    AppPaths::removeLeftovers(m_path);
    QByteArray bytes;
    QString problem;
    switch (AppPaths::readOwnFile(m_path, MaxBytes, bytes, &problem)) {
    case AppPaths::OwnFile::Missing:
        return;
    case AppPaths::OwnFile::Refused:
        qWarning("tessaly: %s is not read: %s", qPrintable(m_path), qPrintable(problem));
        return;
    case AppPaths::OwnFile::Read:
        break;
    }
    const QJsonDocument document = bytes.size() > MaxBytes ? QJsonDocument() : json::document(bytes);
    if (!document.isArray()) {
        qWarning("tessaly: %s is not a list of posted memos; ignored", qPrintable(m_path));
        return;
    }
    for (const QJsonValue& value : document.array()) {
        const QString issue = value["issue"_L1].toString();
        const QString memo = value["memo"_L1].toString();
        if (!issue.isEmpty() && !memo.isEmpty())
            m_memos.append({issue, memo});
    }
    m_memos = m_memos.mid(std::max<qsizetype>(0, m_memos.size() - Limit));
}

QString PostedMemos::defaultPath()
{
    const QString folder = AppPaths::supportFolder();
    return folder.isEmpty() ? QString() : folder + u"/github-posted-memos.json"_s;
}

QString PostedMemos::digest(const QString& memo)
{
    return QString::fromLatin1(QCryptographicHash::hash(memo.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool PostedMemos::contains(const QString& issueID, const QString& memo) const
{
    const QPair<QString, QString> entry{issueID, digest(memo)};
    return m_memos.contains(entry);
}

void PostedMemos::add(const QString& issueID, const QString& memo)
{
    m_memos.removeIf([&](const auto& entry) { return entry.first == issueID; });
    m_memos.append({issueID, digest(memo)});
    while (m_memos.size() > Limit)
        m_memos.removeFirst();
    write();
}

void PostedMemos::remove(const QString& issueID)
{
    if (m_memos.removeIf([&](const auto& entry) { return entry.first == issueID; }) > 0)
        write();
}

void PostedMemos::write() const
{
    if (m_path.isEmpty())
        return;
    QJsonArray list;
    for (const auto& [issue, memo] : m_memos)
        list.append(QJsonObject{{"issue"_L1, issue}, {"memo"_L1, memo}});
    // The folder is made again when it has gone.
    if (!AppPaths::ensurePrivateFolder(QFileInfo(m_path).absolutePath())
        || !AppPaths::writeAtomically(m_path, QJsonDocument(list).toJson(QJsonDocument::Compact))) {
        qWarning("tessaly: %s could not be written", qPrintable(m_path));
    }
}

} // namespace tessaly
