#pragma once

// A world for feedback client tests: the fake feedback service on
// 127.0.0.1 (MORVIK_FEEDBACK_URL points at it), a settings file and a sent
// list file of its own,
// a manual clock at 2026-12-09 09:00 Asia/Tokyo, version "0.1.0" build 7,
// and a client configured as "tessaly". Header-only, for tests/family/.

#include "fakes/FakeFeedback.h"
#include "family/MorvikFeedback.h"
#include "platform/AppInfo.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace tessaly::test {

using namespace Qt::StringLiterals;

class FeedbackWorld {
    QTemporaryDir m_dir;

public:
    FeedbackWorld()
        : defaults(std::make_unique<UserDefaults>(m_dir.filePath(u"settings.json"_s)))
    {
        listening = service.listen();
        service.exportEnvironment();
        AppInfo::setForTesting({{u"CFBundleShortVersionString"_s, u"0.1.0"_s}, {u"CFBundleVersion"_s, 7}});
    }
    ~FeedbackWorld()
    {
        m_client.reset();
        AppInfo::setForTesting({});
        qunsetenv("MORVIK_FEEDBACK_URL");
    }

    // The client, made on first use (after the test has put what it wants
    // into the settings).
    MorvikFeedback& client()
    {
        if (!m_client) {
            m_client = std::make_unique<MorvikFeedback>(*defaults, sentPath(), clock);
            m_client->configure(u"tessaly"_s, {}, u"/usr/lib/tessaly"_s);
        }
        return *m_client;
    }
    // The file of the client's sent list, beside the settings file.
    QString sentPath() const { return m_dir.filePath(u"feedback-sent.json"_s); }
    QString settingsPath() const { return m_dir.filePath(u"settings.json"_s); }

    // The client gone and made again from its files (a restart).
    MorvikFeedback& restart()
    {
        m_client.reset();
        defaults = std::make_unique<UserDefaults>(settingsPath());
        return client();
    }

    // One stored item as the settings file holds it.
    static QJsonObject stored(const QString& id, const QString& status = u"pending"_s,
                              const QJsonValue& issueURL = QJsonValue::Undefined)
    {
        QJsonObject item{{u"id"_s, id}, {u"date"_s, 818467200.25}, {u"kind"_s, u"要望"_s},
                         {u"text"_s, u"内容 "_s + id}, {u"status"_s, status}};
        if (!issueURL.isUndefined())
            item.insert(u"issueURL"_s, issueURL);
        return item;
    }
    // `count` stored items "old-0" (newest) … "old-<count-1>", each also
    // known to the service from this installation, in the sent list's file.
    void storeItems(int count)
    {
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            list.append(stored(u"old-"_s + QString::number(i)));
            knowOnService(u"old-"_s + QString::number(i));
        }
        QFile file(sentPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(QJsonDocument(list).toJson()) < 0)
            qWarning("could not write %s", qPrintable(sentPath()));
    }
    void knowOnService(const QString& id, const QString& status = u"pending"_s)
    {
        FakeFeedback::Item item;
        item.id = id;
        item.device = device;
        item.app = u"tessaly"_s;
        item.kind = u"要望"_s;
        item.text = u"内容"_s;
        item.status = status;
        service.add(item);
    }
    // The sent list as its file holds it; undefined without a file.
    QJsonValue storedList() const
    {
        QFile file(sentPath());
        if (!file.open(QIODevice::ReadOnly))
            return QJsonValue(QJsonValue::Undefined);
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(QJsonValue::Null);
    }

    // The installation's identifier, fixed so the service knows the items.
    const QString device = u"0123456789abcdef0123456789abcdef"_s;
    void fixDevice() { defaults->setValue(u"MorvikFeedback.device"_s, device); }

    FakeFeedback service;
    bool listening = false;
    ManualClock clock{QDateTime(QDate(2026, 12, 9), QTime(9, 0))};
    std::unique_ptr<UserDefaults> defaults;

private:
    std::unique_ptr<MorvikFeedback> m_client;
};

} // namespace tessaly::test
