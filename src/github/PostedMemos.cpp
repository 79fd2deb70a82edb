/*
 * Keeps the records in a list in memory and mirrors them to one JSON array on disk. The
 * constructor loads the array once; from then on lookups read the list, and a change to it
 * rewrites the whole file. For one memo the order is sending() before it goes out, answered() when
 * the reply comes and remove() at the end, with issue and account together as the key. An empty
 * path switches the file off and leaves the rest working.
 */
#include "github/PostedMemos.h"

#include "core/IsoDate.h"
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
    // A file of more than MaxBytes (65536) bytes becomes a null document, which is not an array,
    // so it leaves by the same branch as a file with the wrong top level.
    const QJsonDocument document = bytes.size() > MaxBytes ? QJsonDocument() : json::document(bytes);
    if (!document.isArray()) {
        qWarning("tessaly: %s is not a list of posted memos; ignored", qPrintable(m_path));
        return;
    }
    for (const QJsonValue& value : document.array()) {
        Record record;
        // An entry that is no object, or a field that is no text, reads as an empty string here
        // and is dropped by the test below.
        record.issue = value["issue"_L1].toString();
        record.account = value["account"_L1].toString();
        record.digest = value["memo"_L1].toString();
        record.at = IsoDate::parse(value["at"_L1].toString()).value_or(QDateTime());
        // Only the exact text "posted" counts as an answer; a missing or unknown one leaves the
        // record unanswered.
        record.answered = value["answer"_L1].toString() == "posted"_L1;
        if (!record.issue.isEmpty() && !record.account.isEmpty() && !record.digest.isEmpty() && record.at.isValid())
            m_records.append(std::move(record));
    }
    // The newest are at the end, so the cut is at the front: 103 records start from index 3, 80
    // from max(0, -20) = 0.
    m_records = m_records.mid(std::max<qsizetype>(0, m_records.size() - Limit));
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

std::optional<PostedMemos::Record> PostedMemos::find(const QString& issueID, const QString& account) const
{
    for (const Record& record : m_records) {
        if (record.issue == issueID && record.account == account)
            return record;
    }
    return std::nullopt;
}

void PostedMemos::sending(const QString& issueID, const QString& account, const QString& memo, const QDateTime& at)
{
    // Removing before appending keeps one record for each pair and moves it to the end, where the
    // trim below reaches it last. A memo sent again starts as unanswered.
    m_records.removeIf([&](const Record& r) { return r.issue == issueID && r.account == account; });
    m_records.append(Record{issueID, account, digest(memo), at.toUTC(), false});
    while (m_records.size() > Limit)
        m_records.removeFirst();
    write();
}

void PostedMemos::answered(const QString& issueID, const QString& account)
{
    for (Record& record : m_records) {
        if (record.issue == issueID && record.account == account && !record.answered) {
            record.answered = true;
            write();
        }
    }
}

void PostedMemos::remove(const QString& issueID, const QString& account)
{
    // The file is rewritten only when a record really went.
    if (m_records.removeIf([&](const Record& r) { return r.issue == issueID && r.account == account; }) > 0)
        write();
}

void PostedMemos::write() const
{
    if (m_path.isEmpty())
        return;
    QJsonArray list;
    for (const Record& record : m_records)
        list.append(QJsonObject{{"issue"_L1, record.issue},
                                {"account"_L1, record.account},
                                {"memo"_L1, record.digest},
                                {"at"_L1, IsoDate::format(record.at)},
                                {"answer"_L1, record.answered ? u"posted"_s : u"unknown"_s}});
    // The folder is made again when it has gone.
    if (!AppPaths::ensurePrivateFolder(QFileInfo(m_path).absolutePath())
        || !AppPaths::writeAtomically(m_path, QJsonDocument(list).toJson(QJsonDocument::Compact))) {
        // The list in memory stays as it is, so the next write that succeeds carries this change
        // too.
        qWarning("tessaly: %s could not be written", qPrintable(m_path));
    }
}

} // namespace tessaly
