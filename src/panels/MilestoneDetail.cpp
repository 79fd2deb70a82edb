/*
 * Shows one milestone in the detail panel and sends the user's edits of it to the model. Loads and
 * edits change a few members (the issues, the failures, the count of saves), and refresh() then
 * writes them to the widgets, so a change of state has to be followed by refresh() or
 * showIssues(). A rename or a due change goes through run() to sendEdit(), and the list comes from
 * loadIssues(). Both are static coroutines that hold guarded pointers, because the view or the
 * model may go while they wait. After each wait they check the view before touching it.
 */
#include "panels/MilestoneDetail.h"

#include "design/BusyIndicator.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/WidgetAccessible.h"
#include "design/WrapLabel.h"
#include "core/Cancel.h"
#include "core/Detach.h"
#include "core/Problem.h"
#include "github/DueMarker.h"
#include "issues/views/MarkdownView.h"
#include "panels/DetailLayout.h"
#include "panels/DetailLine.h"
#include "panels/DueLine.h"
#include "panels/FieldPalette.h"
#include "panels/GitHubLinkButton.h"
#include "panels/MilestoneIssueRow.h"
#include "panels/TitleField.h"
#include "platform/UrlOpener.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// An issue opened for TESSALY_OPEN_ISSUE in this run.
bool s_openedForCheck = false;

// A small heading with 4 pixels above it.
QWidget* section(const QString& title, WrapLabel** label = nullptr)
{
    auto* box = new QWidget;
    WrapLabel* heading = DetailLine::section(title);
    detailview::columnOf(box, 0, QMargins(0, 4, 0, 0))->addWidget(heading);
    // Hands the heading out for a caller that sets its text later, as the issues heading does.
    if (label)
        *label = heading;
    return box;
}

// The view's column stands 6 pixels further out than its text, so that the
// issue rows' hover fill can reach beyond the text: everything else is
// placed `side` pixels in from it.
constexpr int milestoneReach = 6;

// The text of the due day as the UTC formatter gives it. An empty result counts as no due day, so
// the due line is never handed an empty text.
std::optional<QString> utcDay(const GitHubMilestone& milestone)
{
    if (!milestone.dueOn)
        return std::nullopt;
    const QString day = DueMarker::utcFormatter().format(*milestone.dueOn);
    return day.isEmpty() ? std::nullopt : std::optional(day);
}

} // namespace

// The characters are checked by hand because toLongLong() alone would also accept blanks around
// the number: "+12" gives 12, while " 12" and "12a" give none.
std::optional<qint64> MilestoneDetail::openIssueNumber(const QString& value)
{
    // An optional sign, then at least one ASCII digit and nothing else.
    const qsizetype start = value.startsWith(u'+') || value.startsWith(u'-') ? 1 : 0;
    // No digit follows: an empty value has size 0 and start 0, a lone "-" has size 1 and start 1.
    if (value.size() == start)
        return std::nullopt;
    for (qsizetype i = start; i < value.size(); ++i) {
        if (value[i] < u'0' || value[i] > u'9')
            return std::nullopt;
    }
    // With the form already checked, only a number outside the 64-bit range fails here, such as
    // 9223372036854775808.
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

bool MilestoneDetail::openedForCheck()
{
    return s_openedForCheck;
}

void MilestoneDetail::rearmForTesting()
{
    s_openedForCheck = false;
}

// Members are initialised in the order the class declares them, so m_list has to stay declared
// before m_listColumn, which is made from it. m_issuesHeading stays null until section() fills it
// in below, which must happen before the first refresh().
MilestoneDetail::MilestoneDetail(GitHubModel& github, GitHubMilestone milestone, Open open, QWidget* parent)
    : QWidget(parent)
    , m_github(&github)
    , m_milestone(std::move(milestone))
    , m_open(std::move(open))
    , m_title(new TitleField)
    , m_repo(new DetailLine(u"flag"_s, QString()))
    , m_dueLine(new DueLine(std::nullopt, false, [this](std::optional<QDateTime> day) { setDue(std::move(day)); },
                            github.clock()))
    , m_counts(new DetailLine(u"circle.dashed"_s, QString()))
    , m_link(new GitHubLinkButton(std::nullopt, u"GitHub で開く"_s, 15))
    , m_progress(new BusyIndicator(BusyIndicator::Size::Small))
    , m_failureLabel(detailview::label(QString(), 11.5, QFont::Normal, [] { return OrbanaToolsDesign::red(); }))
    , m_description(new QWidget)
    , m_issuesHeading(nullptr)
    , m_list(new QWidget)
    , m_listColumn(detailview::columnOf(m_list, 0))
    , m_empty(detailview::label(u"このマイルストーンにイシューはありません"_s, 13, QFont::Normal,
                    [] { return OrbanaToolsDesign::muted(); }))
    , m_loadFailureLabel(detailview::label(QString(), 11.5, QFont::Normal, [] { return OrbanaToolsDesign::red(); }))
    , m_loading(new BusyIndicator(BusyIndicator::Size::Small))
{
    m_title->setFont(OrbanaToolsDesign::font(18, QFont::Bold));
    m_title->setPlaceholderText(u"題名"_s);
    m_title->setAccessibleName(u"題名"_s);
    PlainToolTip::set(m_title, u"押すと題名を直せます（Enter か欄を離れたら GitHub に送ります）"_s);
    m_title->setText(current().title);
    // The filter reports when the field loses the focus; see eventFilter().
    m_title->installEventFilter(this);
    connect(m_title, &TitleField::submitted, this, &MilestoneDetail::commitTitle);

    auto* facts = new QWidget;
    auto* factsColumn = detailview::columnOf(facts, 6);
    factsColumn->addLayout(detailview::inset(m_repo, milestoneReach));
    // The due line's own fill reaches 4 beyond its symbol.
    factsColumn->addLayout(detailview::inset(m_dueLine, milestoneReach - 4));
    factsColumn->addLayout(detailview::inset(m_counts, milestoneReach));

    auto* linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(milestoneReach, 0, milestoneReach, 0);
    linkRow->setSpacing(8);
    linkRow->addWidget(m_link, 0, Qt::AlignVCenter);
    linkRow->addWidget(m_progress, 0, Qt::AlignVCenter);
    linkRow->addStretch(1);

    detailview::columnOf(m_description, 14)->addWidget(section(u"説明"_s));

    // The rows' own inset of 6 lines their text up with the rest.
    m_listColumn->addLayout(detailview::inset(m_empty, milestoneReach));

    // The outer margin is 14 - 6 = 8, and the inset of 6 brings the text back to 14 from the edge.
    // The list is added without the inset, so its rows start at 8.
    auto* column = detailview::columnOf(this, 14, QMargins(14 - milestoneReach, 14, 14 - milestoneReach, 14));
    column->addLayout(detailview::inset(m_title, milestoneReach));
    column->addWidget(facts);
    column->addLayout(linkRow);
    column->addLayout(detailview::inset(m_failureLabel, milestoneReach));
    column->addLayout(detailview::inset(m_description, milestoneReach));
    column->addLayout(detailview::inset(section(QString(), &m_issuesHeading), milestoneReach));
    column->addWidget(m_list);
    column->addLayout(detailview::inset(m_loadFailureLabel, milestoneReach));
    auto* loadingRow = detailview::inset(m_loading, milestoneReach);
    loadingRow->addStretch(1);
    column->addLayout(loadingRow);
    column->addStretch(1);

    auto recolour = [this] { applyFieldPalette(m_title, false); };
    recolour();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, recolour);
    // refresh() does not write to the title field, so a change in the store leaves half-typed text
    // alone.
    connect(&github, &GitHubModel::milestonesChanged, this, &MilestoneDetail::refresh);
    // A close or a due change of one of its issues, made anywhere.
    connect(&github, &GitHubModel::milestoneIssuesChanged, this, [this](const QString& id) {
        if (id != m_milestone.id || !m_issues || !m_github)
            return;
        // Takes the model's stored list without a new request. Before this view has a list the
        // signal is ignored, as loadIssues() brings the first one.
        if (std::optional<QList<GitHubIssue>> stored = m_github->cachedIssues(m_milestone)) {
            m_issues = std::move(stored);
            showIssues();
        }
    });

    refresh();
    // The coroutine runs at once up to its first wait, so a remembered list is already on show
    // when the constructor returns. All widgets must exist by now.
    detach(loadIssues(this, m_github, m_milestone));
}

// With the filter gone, a loss of focus during the teardown cannot commit the title a second time.
MilestoneDetail::~MilestoneDetail()
{
    // A title still being typed goes out before the view does.
    m_title->removeEventFilter(this);
    // Set before commitTitle(), so that an empty field is not refilled and the refresh() inside
    // run() returns at once.
    m_leaving = true;
    // The edit can finish without the view: sendEdit() has its own copies of the milestone and the
    // title.
    commitTitle();
}

// Looks the milestone up by id on each call and returns a copy, which stays valid when the store's
// list changes. The copy given to the constructor serves when the store has no such id or the
// model is gone.
GitHubMilestone MilestoneDetail::current() const
{
    if (m_github) {
        for (const GitHubMilestone& it : m_github->milestones())
            if (it.id == m_milestone.id)
                return it;
    }
    return m_milestone;
}

QString MilestoneDetail::title() const
{
    return m_title->text();
}

QList<MilestoneIssueRow*> MilestoneDetail::rows() const
{
    return m_list->findChildren<MilestoneIssueRow*>(Qt::FindDirectChildrenOnly);
}

QString MilestoneDetail::countsText() const
{
    if (!m_issues)
        return u"開いているイシュー "_s + QString::number(current().openIssues) + u"件"_s;
    qsizetype closed = 0;
    // An issue without a closed state counts as open. Five issues with two closed give 3 open and
    // 2 closed.
    for (const GitHubIssue& issue : *m_issues)
        closed += issue.closed.value_or(false);
    return u"開いている "_s + QString::number(m_issues->size() - closed) + u"件・閉じた "_s + QString::number(closed)
        + u"件"_s;
}

// The number takes in closed issues too: 3 open and 2 closed give 5.
QString MilestoneDetail::issuesHeading() const
{
    if (!m_issues)
        return u"イシュー"_s;
    return u"イシュー（"_s + QString::number(m_issues->size()) + u"）"_s;
}

void MilestoneDetail::refresh()
{
    if (m_leaving)
        return;
    const GitHubMilestone now = current();
    m_repo->setValue(u"マイルストーン・"_s + now.repo);
    m_dueLine->setDue(utcDay(now));
    m_dueLine->setSaving(saving());
    m_counts->setValue(countsText());
    m_link->setUrl(detailview::webAddress(now.url));
    m_progress->setVisible(saving());
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_failureLabel->setVisible(m_failure.has_value());
    m_issuesHeading->setText(issuesHeading());
    // One of three shows: the list when there is one, else the load failure, else the spinner. A
    // failed reload therefore stays hidden behind a remembered list.
    m_list->setVisible(m_issues.has_value());
    m_loadFailureLabel->setText(m_loadFailure.value_or(QString()));
    m_loadFailureLabel->setVisible(!m_issues && m_loadFailure);
    m_loading->setVisible(!m_issues && !m_loadFailure);
    showDescription();
}

void MilestoneDetail::showDescription()
{
    const QString text = current().description.value_or(QString());
    m_description->setVisible(!text.isEmpty());
    // refresh() runs on every save and store change, so the Markdown view is rebuilt only for a
    // new text. The remembered text starts as none, which differs even from an empty description.
    if (m_shownDescription == text)
        return;
    m_shownDescription = text;
    delete m_descriptionView;
    m_descriptionView = nullptr;
    if (text.isEmpty())
        return;
    m_descriptionView = new MarkdownView(text, current().repo);
    WidgetAccessible::setRole(m_descriptionView, QAccessible::Section, u"説明"_s);
    connect(m_descriptionView, &MarkdownView::linkClicked, this, [](const QUrl& url) {
        // The description can hold links of any kind; those with another scheme, such as file, do
        // nothing when clicked.
        const QString scheme = url.scheme().toLower();
        if (scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s)
            UrlOpener::open(url);
    });
    m_description->layout()->addWidget(m_descriptionView);
}

void MilestoneDetail::showIssues()
{
    // rows() returns a list of its own, so deleting the widgets does not disturb the loop.
    for (MilestoneIssueRow* old : rows())
        delete old;
    if (m_issues) {
        m_empty->setVisible(m_issues->isEmpty());
        // Open issues first, then closed ones, each in the order loaded.
        QList<GitHubIssue> ordered;
        // Two passes keep the loaded order within each group: 1 closed, 2 open, 3 closed, 4 open
        // becomes 2, 4, 1, 3.
        for (const bool closed : {false, true}) {
            for (const GitHubIssue& issue : *m_issues)
                if (issue.closed.value_or(false) == closed)
                    ordered.append(issue);
        }
        for (const GitHubIssue& issue : ordered) {
            auto* row = new MilestoneIssueRow(issue, m_github->clock());
            // The issue is captured by copy, so the click does not depend on m_issues, which a
            // later load replaces.
            connect(row, &QAbstractButton::clicked, this, [this, issue] {
                if (m_open)
                    m_open(issue);
            });
            m_listColumn->addWidget(row);
        }
    }
    // The heading, the counts and the list's visibility all depend on m_issues.
    refresh();
}

QCoro::Task<> MilestoneDetail::loadIssues(QPointer<MilestoneDetail> self, QPointer<GitHubModel> github,
                                          GitHubMilestone milestone)
{
    if (!self || !github)
        co_return;
    self->m_issues = github->cachedIssues(milestone);
    self->showIssues();
    std::optional<QList<GitHubIssue>> fresh;
    std::optional<QString> failure;
    try {
        fresh = co_await github->issues(milestone);
    } catch (const Cancelled&) {
        co_return;
    } catch (...) {
        failure = problemFrom(std::current_exception()).message;
    }
    // The view went, or shows another milestone now: nothing to publish.
    if (!self || self->m_leaving || self->m_milestone.id != milestone.id)
        co_return;
    if (fresh) {
        self->m_issues = std::move(fresh);
        self->showIssues();
    } else {
        // m_issues is left as it was, so a remembered list stays on show.
        self->m_loadFailure = failure;
        self->refresh();
    }
    // Also reached after a failed load, since a remembered list may hold the issue.
    self->openFromEnvironment();
}

void MilestoneDetail::openFromEnvironment()
{
    const std::optional<qint64> number = openIssueNumber(qEnvironmentVariable("TESSALY_OPEN_ISSUE"));
    if (!number || s_openedForCheck || !m_issues)
        return;
    for (const GitHubIssue& issue : *m_issues) {
        if (issue.number == *number) {
            // Marked before the call, so a view made by m_open cannot open it again. When the
            // number is not in this milestone the mark stays unset, and another milestone's view
            // can still find it.
            s_openedForCheck = true;
            if (m_open)
                m_open(issue);
            return;
        }
    }
}

// Edits ---------------------------------------------------------------------------------

void MilestoneDetail::commitTitle()
{
    // Both checks below use the trimmed text, so " v1 " for a milestone titled "v1" sends nothing.
    const QString typed = m_title->text().trimmed();
    const GitHubMilestone now = current();
    if (typed.isEmpty()) {
        if (!m_leaving)
            m_title->setText(now.title);
        return;
    }
    if (typed == now.title)
        return;
    run(typed, std::nullopt);
}

void MilestoneDetail::setDue(std::optional<QDateTime> day)
{
    // The day is wrapped in a DueChange so that an empty day still counts as a change, the
    // removal. commitTitle() passes no change at all, which leaves the due day alone.
    run(std::nullopt, GitHubModel::DueChange(std::move(day)));
}

void MilestoneDetail::run(std::optional<QString> title, GitHubModel::DueChange due)
{
    // A count rather than a flag, because edits may overlap: with two on their way, the first to
    // end leaves 1 and saving() still holds.
    ++m_saves;
    m_failure.reset();
    refresh();
    detach(sendEdit(this, m_github, current(), std::move(title), std::move(due)));
}

QCoro::Task<> MilestoneDetail::sendEdit(QPointer<MilestoneDetail> self, QPointer<GitHubModel> github,
                                        GitHubMilestone milestone, std::optional<QString> title,
                                        GitHubModel::DueChange due)
{
    std::optional<QString> failure;
    try {
        // Thrown inside the try, so a missing model takes the same path as a cancelled request.
        if (!github)
            throw Cancelled();
        co_await github->updateMilestone(milestone, title, due);
    } catch (const Cancelled&) {
        // An empty text marks an end without a message. Returning here, as loadIssues() does,
        // would leave m_saves too high and the spinner on.
        failure = QString();
    } catch (...) {
        failure = problemFrom(std::current_exception()).message;
    }
    if (!self || self->m_leaving)
        co_return;
    // Must come before refresh(), which reads saving() for the spinner and the due line.
    --self->m_saves;
    if (failure && !failure->isEmpty()) {
        self->m_failure = failure;
        // A refused rename shows the milestone's title again, unless the
        // field holds other text by now; a refused due change leaves the
        // field alone.
        if (title && self->m_title->text().trimmed() == *title)
            self->m_title->setText(self->current().title);
    }
    self->refresh();
}

bool MilestoneDetail::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_title && event->type() == QEvent::FocusOut) {
        // Switching to another window or opening a popup, such as the field's context menu, does
        // not count as leaving the field, so a half-typed title is not sent then.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            commitTitle();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessaly
