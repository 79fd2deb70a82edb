/*
 * Shows one milestone above its issues and sends changes of its due day to GitHub. The constructor
 * builds the fixed widgets; after that refresh() copies the current state into them, and
 * setMilestone(), setIssues(), pick() and a change of appearance all go through it. The
 * description is kept apart in rebuildDescription(), which replaces its view only when the text
 * differs. A picked day runs through a detached coroutine that reports back by way of m_inFlight
 * and m_failure, and it never alters m_milestone itself.
 */
#include "github_ui/MilestoneHeader.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"
#include "core/Detach.h"
#include "core/Problem.h"
#include "github/DueMarker.h"
#include "github/GitHubModel.h"
#include "issues/views/MarkdownView.h"
#include "panels/DueLine.h"
#include "panels/GitHubLinkButton.h"
#include "platform/UrlOpener.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

// A determinate bar tinted in the accent colour, at most 220 wide.
class MilestoneHeader::Bar : public QWidget {
public:
    Bar()
    {
        setMaximumWidth(220);
        setMinimumWidth(60);
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setValue(qreal value, qreal total)
    {
        m_value = value;
        m_total = total;
        update();
    }
    QSize sizeHint() const override { return {220, 6}; }

protected:
    // Paints a pale track and, over it, the finished share. At 220 by 6 the track is 219 by 5
    // after the half-pixel inset, so 1 of 8 fills 27.375.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = track.height() / 2;
        QColor back = OrbanaToolsDesign::primary();
        back.setAlphaF(0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(back);
        painter.drawRoundedRect(track, radius, radius);
        // A total of 0, as before the first setValue(), leaves the track alone and avoids dividing
        // by zero.
        if (m_total > 0 && m_value > 0) {
            QRectF done = track;
            // The share is capped at the full track and is never narrower than the track is high,
            // so the round ends keep their shape. 1 of 100 would be 2.19 wide and is drawn 5 wide.
            done.setWidth(std::max(track.height(), track.width() * std::min(m_value / m_total, 1.0)));
            painter.setBrush(OrbanaToolsDesign::accent());
            painter.drawRoundedRect(done, radius, radius);
        }
    }

private:
    qreal m_value = 0;
    qreal m_total = 0;
};

namespace {

// The day is written in UTC, so the local time zone cannot move it. Midnight UTC would otherwise
// read as the day before anywhere west of it.
std::optional<QString> dayOf(const GitHubMilestone& milestone)
{
    if (!milestone.dueOn)
        return std::nullopt;
    return DueMarker::utcFormatter().format(*milestone.dueOn);
}

// Gives no URL for empty or malformed text. Strict mode refuses bad text that the tolerant default
// would try to mend.
std::optional<QUrl> urlOf(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

// The initialisers below read m_milestone, because the parameter has already been moved from. That
// relies on m_milestone being declared before the widgets in the class. The widgets are made
// without a parent and get one when their layouts are attached to the header.
MilestoneHeader::MilestoneHeader(GitHubModel& github, GitHubMilestone milestone,
                                 std::optional<QList<GitHubIssue>> issues, QWidget* parent)
    : QWidget(parent)
    , m_github(github)
    , m_milestone(std::move(milestone))
    , m_issues(std::move(issues))
    , m_repo(new QLabel)
    , m_link(new GitHubLinkButton(urlOf(m_milestone.url), u"GitHub で開く"_s, 15))
    , m_due(new DueLine(dayOf(m_milestone), false, [this](std::optional<QDateTime> day) { pick(std::move(day)); },
                        github.clock()))
    , m_progressRow(new QWidget)
    , m_bar(new Bar)
    , m_progressText(new QLabel)
    , m_failureLabel(new WrapLabel)
{
    m_repo->setTextFormat(Qt::PlainText);
    m_repo->setFont(OrbanaToolsDesign::font(11.5));
    QFont digits = OrbanaToolsDesign::font(11.5);
    m_progressText->setFont(digits);
    m_progressText->setTextFormat(Qt::PlainText);
    m_failureLabel->setFont(OrbanaToolsDesign::font(11.5));
    m_failureLabel->setColour([] { return OrbanaToolsDesign::red(); });

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(m_repo, 0, Qt::AlignVCenter);
    top->addStretch(1);
    top->addWidget(m_link, 0, Qt::AlignVCenter);

    auto* progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(10);
    progress->addWidget(m_bar, 1, Qt::AlignVCenter);
    progress->addWidget(m_progressText, 0, Qt::AlignVCenter);
    progress->addStretch(0);

    // The due line's hover fill reaches 4 beyond its content.
    auto* dueRow = new QHBoxLayout;
    dueRow->setContentsMargins(-4, 0, -4, 0);
    dueRow->addWidget(m_due, 0, Qt::AlignLeft);
    dueRow->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(8);
    column->addLayout(top);
    column->addLayout(dueRow);
    column->addWidget(m_progressRow);
    column->addWidget(m_failureLabel);

    // The palette colours are copies, so they have to be set again when the appearance changes.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, &MilestoneHeader::refresh);
    refresh();
    // Adds to the column layout, so it can only run once that layout is in place.
    rebuildDescription();
}

// An equal milestone changes nothing, so passing the same one in repeatedly does no work. The link
// is set here because refresh() leaves it alone.
void MilestoneHeader::setMilestone(GitHubMilestone milestone)
{
    if (milestone == m_milestone)
        return;
    m_milestone = std::move(milestone);
    m_link->setUrl(urlOf(m_milestone.url));
    refresh();
    rebuildDescription();
}

// No list means the issues are not fetched yet. Like an empty list, it hides the progress row.
void MilestoneHeader::setIssues(std::optional<QList<GitHubIssue>> issues)
{
    m_issues = std::move(issues);
    refresh();
}

int MilestoneHeader::percent(qsizetype closed, qsizetype total)
{
    // floor(100 × closed / total + ½) in whole numbers: no rounding error.
    return int((closed * 200 + total) / (total * 2));
}

// The early return also keeps a total of 0 away from percent(), which divides by it. An issue
// whose closed state is unknown counts as open.
QString MilestoneHeader::progressText() const
{
    if (!m_issues || m_issues->isEmpty())
        return {};
    const qsizetype total = m_issues->size();
    const qsizetype closed = std::count_if(m_issues->begin(), m_issues->end(),
                                           [](const GitHubIssue& issue) { return issue.closed.value_or(false); });
    return QString::number(closed) + u" / "_s + QString::number(total) + u" 件を閉じた（"_s
        + QString::number(percent(closed, total)) + u"%）"_s;
}

// Starts the change and returns at once. Picks may overlap, so a count is kept instead of a flag,
// and saving() stays true until the last one ends.
void MilestoneHeader::pick(std::optional<QDateTime> day)
{
    ++m_inFlight;
    // A new attempt takes down the message of an earlier one. Later successes do not clear it.
    m_failure.reset();
    refresh();
    QPointer<MilestoneHeader> self(this);
    QPointer<GitHubModel> github(&m_github);
    // The lambda captures nothing on purpose: parameters are moved into the coroutine's frame,
    // while captures would die with the temporary lambda at the end of this statement. The header
    // and the model are held by QPointer because either may be destroyed during the wait.
    detach([](QPointer<MilestoneHeader> self, QPointer<GitHubModel> github, GitHubMilestone milestone,
              std::optional<QDateTime> day) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            if (!github)
                co_return;
            // std::in_place wraps the day even when it is empty, so removing the due day is still
            // passed on as a change.
            co_await github->updateMilestone(std::move(milestone), std::nullopt,
                                             GitHubModel::DueChange(std::in_place, std::move(day)));
        } catch (const Cancelled&) {
            // The session ended: there is nothing to say.
        } catch (...) {
            failure = problemFrom(std::current_exception()).message;
        }
        // The header may have been destroyed while the update ran, so nothing of it is touched
        // before this check. Success, cancellation and failure all come through here to lower the
        // count.
        if (!self)
            co_return;
        --self->m_inFlight;
        if (failure)
            self->m_failure = failure;
        self->refresh();
    }(self, github, m_milestone, std::move(day)));
}

// Can be called at any time, since it derives everything from the members. The due line is set
// from m_milestone, so it gets the stored day and not one still being sent.
void MilestoneHeader::refresh()
{
    QPalette mutedText = m_repo->palette();
    mutedText.setColor(QPalette::WindowText, OrbanaToolsDesign::muted());
    m_repo->setPalette(mutedText);
    m_progressText->setPalette(mutedText);
    m_repo->setText(m_milestone.repo + u" のマイルストーン"_s);

    m_due->setDue(dayOf(m_milestone));
    m_due->setSaving(saving());

    const QString progress = progressText();
    m_progressRow->setVisible(!progress.isEmpty());
    if (!progress.isEmpty()) {
        // A progress text that isn't empty means m_issues holds at least one issue, so it can be
        // dereferenced here.
        const auto closed = std::count_if(m_issues->begin(), m_issues->end(),
                                          [](const GitHubIssue& issue) { return issue.closed.value_or(false); });
        m_bar->setValue(qreal(closed), qreal(m_issues->size()));
        m_progressText->setText(progress);
    }
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_failureLabel->setVisible(m_failure.has_value());
}

MarkdownView* MilestoneHeader::description() const
{
    return m_description;
}

// Makes, replaces or removes the description view. An empty description counts as none.
void MilestoneHeader::rebuildDescription()
{
    const std::optional<QString> text
        = m_milestone.description && !m_milestone.description->isEmpty() ? m_milestone.description : std::nullopt;
    // An unchanged text keeps its view. The second test notices a view that is wanted but has been
    // destroyed, since the QPointer is null then.
    if (text == m_shownDescription && bool(m_description) == text.has_value())
        return;
    m_shownDescription = text;
    if (m_description) {
        // deleteLater() waits for the event loop, so the old view is hidden now or it would stand
        // beside the new one until then.
        m_description->hide();
        m_description->deleteLater();
        m_description = nullptr;
    }
    if (!text)
        return;
    m_description = new MarkdownView(*text, m_milestone.repo);
    m_description->setTextSelectable(true);
    m_description->setContentsMargins(0, 4, 0, 0);
    connect(m_description, &MarkdownView::linkClicked, this, [](const QUrl& url) { UrlOpener::open(url); });
    // The cast holds because the constructor gives the header a QVBoxLayout. Being added last puts
    // the description below everything else.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_description);
}

} // namespace tessaly
