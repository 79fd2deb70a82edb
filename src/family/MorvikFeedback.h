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
// this installation (the newest 100, in the settings under
// "MorvikFeedback.sent") and asks the service what became of them.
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

    // A client on the given settings and clock; `sent` is read from the
    // settings once, here.
    MorvikFeedback(UserDefaults& defaults, Clock& clock, QObject* parent = nullptr);
    ~MorvikFeedback() override;

    // Given to configure(); empty until then, and every send fails.
    QString appID() const { return m_appID; }
    // Newest first, at most 100. Every change is stored and signalled.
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
    static QCoro::Task<std::optional<QString>> sendWith(QPointer<MorvikFeedback> self, QUrl url, QJsonObject item,
                                                        QString kind, QString text, CancelFlag cancel);
    static QCoro::Task<> refreshWith(QPointer<MorvikFeedback> self, std::optional<QUrl> url, CancelFlag cancel);
    static QCoro::Task<> runTestHook(QPointer<MorvikFeedback> self, QString text);

    UserDefaults& m_defaults;
    Clock& m_clock;
    QString m_appID;
    QList<Sent> m_sent;
    FeedbackFormState* m_form;
    // Fired when the client goes: requests in flight are aborted.
    CancelFlag m_lifetime;
};

} // namespace tessaly
