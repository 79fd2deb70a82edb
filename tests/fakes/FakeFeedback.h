#pragma once

#include "fakes/FakeHttpServer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly::test {

// The maker's feedback service on 127.0.0.1.
//
// "POST /v1/feedback" takes one item, a JSON object whose members "app",
// "version", "os", "kind", "text", "name" and "device" are all text ("app",
// "kind", "text" and "device" not empty), keeps it with the status
// "pending" and answers 200 {"id": "fb-1"}; anything else gets a 4xx with
// {"error": "…"} in Japanese. "GET /v1/feedback/status?device=…&ids=a,b"
// (at most 100 comma-separated, each percent-encoded) answers 200
// {"items": [{"id", "status", "issue_url"}, …]} for the ids it knows from
// that device, in the order asked; "issue_url" is null until an issue is
// filed (setStatus()).
//
//   FakeFeedback feedback;
//   feedback.listen();
//   feedback.exportEnvironment();                 // MORVIK_FEEDBACK_URL
//   feedback.script(u"/v1/feedback"_s, {.status = 500});
//   feedback.setStatus(u"fb-1"_s, u"approved"_s, u"https://github.com/o/r/issues/7"_s);
class FakeFeedback : public FakeHttpServer {
    Q_OBJECT
public:
    static constexpr qsizetype MaxIds = 100;
    static constexpr qsizetype MaxTextLength = 10000;

    struct Item {
        QString id;
        QString device;
        QString app;
        QString version;
        QString os;
        QString kind;
        QString text;
        QString name;
        QString status = QStringLiteral("pending");
        std::optional<QString> issueUrl;
    };

    explicit FakeFeedback(QObject* parent = nullptr);

    QString name() const override { return QStringLiteral("feedback"); }
    QList<QPair<QByteArray, QByteArray>> environment() const override;

    // Every item taken, oldest first.
    const QList<Item>& items() const { return m_items; }
    const Item* find(const QString& id) const;
    // Puts an item in place as if it had been posted earlier (its id kept).
    void add(Item item);
    // What the maker decided; false when the id is unknown.
    bool setStatus(const QString& id, const QString& status, std::optional<QString> issueUrl = std::nullopt);

    // The ids of a status request, split at the commas and decoded.
    static QStringList idsOf(const FakeRequest& request);

protected:
    FakeResponse handle(const FakeRequest& request) override;
    FakeResponse errorFor(int status, const FakeRequest& request) override;

private:
    FakeResponse post(const FakeRequest& request);
    FakeResponse status(const FakeRequest& request) const;
    Item* findItem(const QString& id);

    QList<Item> m_items;
    int m_nextNumber = 1;
};

} // namespace tessaly::test
