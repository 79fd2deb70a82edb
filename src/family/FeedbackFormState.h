#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

class MorvikFeedback;

// What the feedback form holds between its window's showings: the chosen
// kind, the text and name typed, whether a send is under way, the message of
// the last failed send, and whether the last send went through (the
// thank-you page). The form's window only shows and edits this; it survives
// the window being closed, so a send still under way lands here.
//
//   editing ──send()──▶ sending ──reply──▶ editing with problem(), or done
//   done ──startAnother() / finish()──▶ editing with an empty text
//
// Main thread only. Setters signal only real changes.
class FeedbackFormState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool done READ done NOTIFY doneChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
public:
    // The kinds offered, in order: "要望", "不具合", "その他".
    static QStringList kinds();

    explicit FeedbackFormState(MorvikFeedback& client, QObject* parent = nullptr);

    QString kind() const { return m_kind; }
    // Takes only one of kinds(); anything else is ignored.
    void setKind(const QString& kind);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QString name() const { return m_name; }
    void setName(const QString& name);

    bool sending() const { return m_sending; }
    // The message of the last failed send, exactly as the client gave it
    // (from outside: show it as plain text). Cleared when the next send
    // starts.
    std::optional<QString> problem() const { return m_problem; }
    bool done() const { return m_done; }
    // False while sending, and while the text trimmed of white space and
    // line breaks has fewer than two characters as the user sees them.
    bool canSend() const;

    // The send button: sends the kind, and the text and name trimmed at
    // both ends, and returns at once. Nothing happens when canSend() is
    // false.
    void send();
    // "もう1つ送る": the form again, with an empty text and the same kind.
    void startAnother();
    // "閉じる" on the thank-you page: the same, before the window closes.
    void finish();

    // The number of characters as the user sees them (grapheme clusters).
    static qsizetype visibleLength(const QString& text);

Q_SIGNALS:
    void kindChanged();
    void textChanged();
    void nameChanged();
    void sendingChanged();
    void problemChanged();
    void doneChanged();
    void canSendChanged();

private:
    static QCoro::Task<> sendWith(QPointer<FeedbackFormState> self, QString kind, QString text, QString name);
    void setSending(bool sending);
    void setProblem(std::optional<QString> problem);
    void setDone(bool done);
    // Runs `change` and signals canSendChanged() when it changed canSend().
    template <typename F>
    void watchingCanSend(F change);

    MorvikFeedback& m_client;
    QString m_kind;
    QString m_text;
    QString m_name;
    bool m_sending = false;
    std::optional<QString> m_problem;
    bool m_done = false;
};

} // namespace tessaly
