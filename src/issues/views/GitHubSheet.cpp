/*
 * Runs a sheet's GitHub write and keeps its widgets in step with it. startWrite marks the sheet as
 * saving, clears the last failure and detaches writeWith, which awaits the write and then either
 * closes the sheet or hands it the failure. m_saving and m_failure are the shared state, and the
 * refresh methods run after they change. The coroutine can outlive the sheet, so it reaches it
 * through a QPointer.
 */
#include "issues/views/GitHubSheet.h"

#include "design/BusyIndicator.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WidgetAccessible.h"
#include "design/WrapLabel.h"
#include "core/Cancel.h"
#include "core/Detach.h"
#include "core/Problem.h"
#include "github/GitHubModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <stdexcept>

namespace tessaly {

GitHubSheet::GitHubSheet(GitHubModel& github, QWidget* parent)
    : QWidget(parent)
    , m_github(github)
    , m_failureLabel(sheetLabel(QString(), 11.5, QFont::Normal, [] { return OrbanaToolsDesign::red(); }))
    , m_progress(new BusyIndicator(BusyIndicator::Size::Small))
{
    m_failureLabel->hide();
    m_progress->hide();
    CloseKeys::install(this);
    // Read by a screen reader as the dialog it is (named by its title).
    WidgetAccessible::setRole(this, QAccessible::Dialog);
}

WrapLabel* GitHubSheet::sheetLabel(const QString& text, qreal pixels, QFont::Weight weight,
                                   std::function<QColor()> colour)
{
    auto* l = new WrapLabel(text);
    l->setFont(OrbanaToolsDesign::font(pixels, weight));
    l->setColour(std::move(colour));
    return l;
}

QHBoxLayout* GitHubSheet::buttonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (QPushButton* button : buttons)
        row->addWidget(button, 0, Qt::AlignVCenter);
    // m_progress is a single widget that can sit in one row, so a sheet builds its button row
    // once.
    row->addWidget(m_progress, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

void GitHubSheet::refreshFooter()
{
    m_progress->setVisible(m_saving);
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_failureLabel->setVisible(bool(m_failure));
}

QString GitHubSheet::sessionEndedText()
{
    return QStringLiteral("GitHub への接続が切り替わったため、途中でやめました。GitHub で確かめてから、もう一度試してください。");
}

void GitHubSheet::startWrite(std::function<QCoro::Task<>(GitHubModel&)> write, Unseen unseen)
{
    if (m_saving)
        return;
    // Set before the refreshes, so that refreshButtons() already sees saving() as true.
    m_saving = true;
    m_failure.reset();
    refreshButtons();
    refreshFooter();
    detach(writeWith(this, &m_github, std::move(write), std::move(unseen)));
}

// Static, with its arguments by value: they live in the coroutine frame, while a `this` could be
// gone after the await.
QCoro::Task<> GitHubSheet::writeWith(QPointer<GitHubSheet> self, QPointer<GitHubModel> github,
                                     std::function<QCoro::Task<>(GitHubModel&)> write, Unseen unseen)
{
    std::optional<QString> failure;
    std::optional<Problem> problem;
    try {
        if (!github)
            throw std::runtime_error("no GitHub store");
        co_await write(*github);
    } catch (const Cancelled&) {
        // The session ended: what it started stopped; that is no failure
        // of GitHub's to report elsewhere.
        failure = sessionEndedText();
    } catch (...) {
        problem = problemFrom(std::current_exception());
        failure = problem->message;
    }
    // Closed meanwhile: the write went on; only its failure is left to tell.
    if (!self || (failure && !self->isVisible())) {
        // A cancelled write leaves `problem` empty, so `unseen` does not hear of it. A sheet that
        // is hidden but still alive goes on below and keeps the failure.
        if (problem && unseen)
            unseen(*problem);
        if (!self)
            co_return;
    }
    if (!failure) {
        self->close();
        // Handlers run by close() may delete the sheet, so `self` is tested again. m_saving stays
        // set, which keeps a second write from starting.
        if (self)
            self->written();
        co_return;
    }
    self->m_saving = false;
    self->m_failure = failure;
    self->refreshButtons();
    self->refreshFooter();
}

void GitHubSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

} // namespace tessaly
