/*
 * Keeps the state behind the feedback form and runs one send at a time. Setters compare first and
 * return without a signal when nothing changes. The two inputs of canSend(), the text and the
 * sending flag, change inside watchingCanSend(), so its signal follows them. send() hands trimmed
 * copies to the coroutine sendWith(), which writes the outcome back through the same setters.
 */
#include "family/FeedbackFormState.h"

#include "core/Detach.h"
#include "family/MorvikFeedback.h"

#include <QPointer>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace tessaly {

QStringList FeedbackFormState::kinds()
{
    return {u"要望"_s, u"不具合"_s, u"その他"_s};
}

FeedbackFormState::FeedbackFormState(MorvikFeedback& client, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_kind(kinds().constFirst())
{
}

template <typename F>
void FeedbackFormState::watchingCanSend(F change)
{
    // canSend() is computed, not stored, so it is compared around the change; canSendChanged()
    // therefore goes out before the setter's own signal.
    const bool before = canSend();
    change();
    if (canSend() != before)
        Q_EMIT canSendChanged();
}

void FeedbackFormState::setKind(const QString& kind)
{
    if (kind == m_kind || !kinds().contains(kind))
        return;
    m_kind = kind;
    Q_EMIT kindChanged();
}

void FeedbackFormState::setText(const QString& text)
{
    if (text == m_text)
        return;
    watchingCanSend([&] { m_text = text; });
    Q_EMIT textChanged();
}

void FeedbackFormState::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

bool FeedbackFormState::canSend() const
{
    return !m_sending && visibleLength(m_text.trimmed()) >= 2;
}

qsizetype FeedbackFormState::visibleLength(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and gives -1 past the end, so an empty text counts 0 and an "e" with
    // a combining accent counts 1.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

void FeedbackFormState::send()
{
    if (!canSend())
        return;
    // Set before the coroutine starts, so a second send() stops at canSend().
    setSending(true);
    setProblem(std::nullopt);
    detach(sendWith(QPointer<FeedbackFormState>(this), m_kind, m_text.trimmed(), m_name.trimmed()));
}

QCoro::Task<> FeedbackFormState::sendWith(QPointer<FeedbackFormState> self, QString kind, QString text, QString name)
{
    const std::optional<QString> problem
        = co_await self->m_client.send(std::move(kind), std::move(text), std::move(name));
    // The form may have been destroyed during the wait; nothing of it is touched before this
    // check.
    if (!self)
        co_return;
    self->setSending(false);
    if (problem) {
        self->setProblem(problem);
        co_return;
    }
    self->setName({});
    self->setDone(true);
}

void FeedbackFormState::startAnother()
{
    // Emptied first, so a listener of doneChanged() already reads an empty text.
    setText({});
    setDone(false);
}

void FeedbackFormState::finish()
{
    setDone(false);
    setText({});
}

void FeedbackFormState::setSending(bool sending)
{
    if (sending == m_sending)
        return;
    watchingCanSend([&] { m_sending = sending; });
    Q_EMIT sendingChanged();
}

void FeedbackFormState::setProblem(std::optional<QString> problem)
{
    if (problem == m_problem)
        return;
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

void FeedbackFormState::setDone(bool done)
{
    if (done == m_done)
        return;
    m_done = done;
    Q_EMIT doneChanged();
}

} // namespace tessaly
