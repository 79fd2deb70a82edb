#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// One feedback item sent from this installation and accepted by the
// service. The list is kept as an array of objects with the members "id",
// "date" (seconds since 2001-01-01 00:00 UTC, with fraction), "kind",
// "text", "status" and, when known, "issueURL" (MorvikFeedback keeps it in
// a file of its own).
struct MorvikFeedbackSent {
    // How the list shows a status: only "approved" and "rejected" (exactly,
    // case included) are decided; everything else is still pending.
    enum class Standing { Pending, Approved, Rejected };

    QString id;                       // the service's identifier of the item
    QDateTime date;                   // when the acceptance arrived
    QString kind;                     // as sent ("要望", "不具合", "その他")
    QString text;                     // as sent
    QString status;                   // "pending" at first, then the service's word
    std::optional<QString> issueURL;  // the issue opened for it, as the service gave it

    bool operator==(const MorvikFeedbackSent&) const = default;

    Standing standing() const;
    // "受け付け中", "取り入れた" or "見送った".
    QString standingText() const;
    // The issue address when it may be opened: an https URL with a host.
    // Any other address (none, unparsable, another scheme) is not offered.
    std::optional<QUrl> issueLink() const;

    // The stored form of one item.
    QJsonObject toJson() const;
    // One stored item; empty when it cannot be read (a required member
    // missing or mistyped, an "issueURL" that is neither text nor null).
    static std::optional<MorvikFeedbackSent> fromJson(const QJsonValue& value);

    // The stored form of a whole list, in list order.
    static QJsonArray encodeList(const QList<MorvikFeedbackSent>& list);
    // A stored list: an array of items. An item that cannot be read is
    // left out on its own; anything but an array gives an empty list.
    static QList<MorvikFeedbackSent> decodeList(const QJsonValue& stored);

    // The newest items of `list` whose stored form (encodeList() as compact
    // JSON text) takes at most `maxBytes`: the oldest go first. The newest
    // item stays even when it alone is too large, keeping as much of the
    // start of its text as fits (no item stays when not even an empty text
    // would).
    static QList<MorvikFeedbackSent> fitting(QList<MorvikFeedbackSent> list, qint64 maxBytes);

    // `list` with the "items" of a status reply applied, in reply order: an
    // item names an entry by its text "id" (the first entry with that id;
    // items naming none are skipped); a text "status" replaces the entry's
    // status, and "issue_url" replaces its issue address, a missing, null or
    // non-text one clearing it. A later item for the same id wins.
    static QList<MorvikFeedbackSent> withStatus(QList<MorvikFeedbackSent> list, const QList<QJsonObject>& items);

    // 2001-01-01 00:00:00 UTC, the origin of the stored dates.
    static QDateTime referenceDate();
};

} // namespace tessaly
