#pragma once

#include "core/Cancel.h"
#include "family/MorvikFeedbackSent.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

class Clock;
class FeedbackFormState;
class UserDefaults;

// The feedback client of the Morvik tool family: sends a wish or a problem
// report to the maker's feedback service, keeps the list of items sent from
// this installation (the newest 100) and asks the service what became of
// them.
//
// The list grows with every text sent, so it lives in a file of its own,
// "feedback-sent.json" in the application's data folder (written
// atomically, 0600), never in the settings file, and the file is bounded:
// at most MaxSentFileBytes, the oldest items going first (fitting()). A list
// that an earlier version kept in the settings under "MorvikFeedback.sent"
// moves into the file once, at the first start, and leaves the settings.
//
// One process-wide instance, shared(); main thread only. The windows live on
// the view side: showForm() and showList() only ask for them through
// formRequested() and listRequested(), which the window owner connects.
class MorvikFeedback : public QObject {
    Q_OBJECT
public:
    using Sent = MorvikFeedbackSent;

    // The one client, made on first use from the standard settings and the
    // system clock; lives as long as the process.
    static MorvikFeedback& shared();

    // The most bytes the sent list's file holds.
    static constexpr qint64 MaxSentFileBytes = 1024 * 1024;
    // "feedback-sent.json" in the application's data folder; empty when the
    // folder cannot be made.
    static QString defaultSentPath();

    // A client on the given settings and clock, keeping its sent list in
    // `sentPath` (the default one in the first form); the list is read once,
    // here.
    MorvikFeedback(UserDefaults& defaults, Clock& clock, QObject* parent = nullptr);
    MorvikFeedback(UserDefaults& defaults, QString sentPath, Clock& clock, QObject* parent = nullptr);
    ~MorvikFeedback() override;

    // Given to configure(); empty until then, and every send fails.
    QString appID() const { return m_appID; }
    // The file of the sent list.
    QString sentPath() const { return m_sentPath; }
    // Newest first, at most 100, within MaxSentFileBytes once stored. Every
    // change is stored and signalled.
    const QList<Sent>& sent() const { return m_sent; }
    // The state of the one feedback form (kind, text, name, sending,
    // problem, done); it outlives the form's window.
    FeedbackFormState& form() { return *m_form; }

    // Stores the application identifier. In a development build (the
    // executable under a "/.build/" folder) with MORVIK_FEEDBACK_TEST set,
    // also sends that variable's text as a test item, logs the outcome, and
    // a second later shows the list and then the form.
    void configure(const QString& appID);
    void configure(const QString& appID, const QProcessEnvironment& environment, const QString& executableFolder);

    // Sends one item. Empty on success (the item then stands first in
    // sent()); otherwise the Japanese sentence for the user. The arguments
    // go as given (the form trims them).
    QCoro::Task<std::optional<QString>> send(QString kind, QString text, QString name);
    // Asks the service for the status of the newest 100 items and applies
    // the answer when it comes; returns at once. Nothing is reported.
    void refresh();
    // The same, ending when the answer has been applied (or dropped).
    QCoro::Task<> fetchStatus();
    // Asks for the form window.
    void showForm();
    // refresh(), then asks for the list window.
    void showList();
    // Opens the item's issue in the browser when it has an https address.
    static bool openIssue(const Sent& item);

    // The application's name, "Tessaly".
    static QString appName();
    // "0.1.0（12）".
    static QString version();
    // "Linux Debian GNU/Linux 12 (bookworm)".
    static QString osVersion();

    // The installation's identifier, sent with every item and status
    // request: the stored "MorvikFeedback.device" when it is exactly 32
    // characters long, else 32 new random lower-case hex digits, stored.
    static QString deviceIdentifier(UserDefaults& defaults);

Q_SIGNALS:
    void sentChanged();
    void formRequested();
    void listRequested();

private:
    void setSent(QList<Sent> sent);
    // The list from the file, or moved there from the settings.
    QList<Sent> loadSent();
    bool writeSent(const QByteArray& bytes) const;
    static QCoro::Task<std::optional<QString>> sendWith(QPointer<MorvikFeedback> self, QUrl url, QJsonObject item,
                                                        QString kind, QString text, CancelFlag cancel);
    static QCoro::Task<> refreshWith(QPointer<MorvikFeedback> self, std::optional<QUrl> url, CancelFlag cancel);
    static QCoro::Task<> runTestHook(QPointer<MorvikFeedback> self, QString text);

    UserDefaults& m_defaults;
    QString m_sentPath;
    Clock& m_clock;
    QString m_appID;
    QList<Sent> m_sent;
    FeedbackFormState* m_form;
    // Fired when the client goes: requests in flight are aborted.
    CancelFlag m_lifetime;
};

} // namespace tessaly
