#include "panels/DetailPanel.h"

#include "design/IconButton.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"
#include "github/GitHubModel.h"
#include "model/CalendarModel.h"
#include "panels/EventDetail.h"
#include "panels/IssueDetail.h"
#include "panels/MilestoneDetail.h"
#include "platform/Pasteboard.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The id of a selection: the event's, or the issue's or milestone's.
QString idOf(const Selected& selected)
{
    if (const CalendarEvent* event = selected.event())
        return event->id;
    return selected.deadline()->id();
}

} // namespace

QString DetailPanel::headingFor(const Selected& selected)
{
    if (selected.event())
        return u"予定"_s;
    const Deadline& deadline = *selected.deadline();
    if (const GitHubIssue* issue = deadline.issue())
        return issue->due ? u"締め切り"_s : u"イシュー"_s;
    return u"マイルストーン"_s;
}

QString DetailPanel::backHelp()
{
    return u"マイルストーンに戻る（Ctrl+[）"_s;
}

DetailPanel::DetailPanel(CalendarModel& model, GitHubModel& github, QWidget* parent)
    : DetailPanel(model, github, EventActions(), parent)
{
}

DetailPanel::DetailPanel(CalendarModel& model, GitHubModel& github, EventActions actions, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_github(github)
    , m_actions(std::move(actions))
    , m_back(new IconButton(u"chevron.left"_s, backHelp(), [this] { back(); }))
    , m_heading(new WrapLabel)
    , m_close(new IconButton(u"xmark"_s, u"閉じる（Esc）"_s, [this] { close(); }))
    , m_scroll(new QScrollArea)
{
    m_heading->setFont(OrbanaToolsDesign::font(12, QFont::DemiBold));
    m_heading->setColour([] { return OrbanaToolsDesign::muted(); });

    auto* headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(14, 8, 8, 0);
    headingRow->setSpacing(2);
    m_back->hide();
    headingRow->addWidget(m_back, 0, Qt::AlignVCenter);
    headingRow->addWidget(m_heading, 1, Qt::AlignVCenter);
    m_headingRow = headingRow;
    headingRow->addWidget(m_close, 0, Qt::AlignVCenter);

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::ClickFocus); // it only scrolls: no Tab stop
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(headingRow);
    column->addWidget(m_scroll, 1);

    // Escape anywhere in the window, as the close button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &DetailPanel::close);
    // Ctrl+[ as the back button, while there is a way back.
    auto* backKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), this);
    backKey->setContext(Qt::WindowShortcut);
    connect(backKey, &QShortcut::activated, this, &DetailPanel::back);

    connect(&m_model, &CalendarModel::selectedChanged, this, &DetailPanel::showSelection);
    connect(&m_model, &CalendarModel::editFailed, this, &DetailPanel::keepUnsaved);
    connect(&m_model, &CalendarModel::eventGone, this, &DetailPanel::handOverGone);
    // Another account, or none: what was kept was typed for the last one.
    connect(&m_model, &CalendarModel::accountChanged, this, [this] {
        m_unsaved.clear();
        m_unsavedBases.clear();
    });
    connect(&m_model, &CalendarModel::phaseChanged, this, [this] {
        m_unsaved.clear();
        m_unsavedBases.clear();
    });
    showSelection();
}

DetailPanel::~DetailPanel()
{
    // The editor goes while the panel is still whole: it commits its fields.
    delete m_content;
}

void DetailPanel::setEventActions(EventActions actions)
{
    m_actions = std::move(actions);
}

QString DetailPanel::heading() const
{
    return m_heading->text();
}

EventDetail* DetailPanel::eventDetail() const
{
    return qobject_cast<EventDetail*>(m_content.data());
}

IssueDetail* DetailPanel::issueDetail() const
{
    return qobject_cast<IssueDetail*>(m_content.data());
}

MilestoneDetail* DetailPanel::milestoneDetail() const
{
    return qobject_cast<MilestoneDetail*>(m_content.data());
}

void DetailPanel::close()
{
    m_model.setSelected(std::nullopt);
}

void DetailPanel::showSelection()
{
    const std::optional<Selected>& selected = m_model.selected();
    if (!selected) {
        m_shownId.reset();
        m_shownKind.reset();
        m_openedIssue.reset();
        m_heading->setText(QString());
        m_back->hide();
        m_headingRow->setContentsMargins(14, 8, 8, 0);
        showContent(nullptr);
        return;
    }
    const QString id = idOf(*selected);
    const bool same = m_shownId == id && m_shownKind == selected->kind();
    if (same) {
        // A newer version of what is shown; the issue and milestone views
        // follow the GitHub store themselves.
        if (EventDetail* detail = eventDetail(); detail && selected->event())
            detail->setEvent(*selected->event());
        showHeading(*selected);
        return;
    }
    m_shownId = id;
    m_shownKind = selected->kind();
    m_openedIssue.reset();
    showHeading(*selected);
    if (const CalendarEvent* event = selected->event()) {
        auto* detail = new EventDetail(m_model, *event, m_actions);
        showContent(detail);
        if (const auto kept = m_unsaved.constFind(event->id); kept != m_unsaved.cend()) {
            // The editor holds it now, and sends it again when committed
            // (unless a later change that went out holds it already).
            detail->restoreUnsaved(*kept, m_unsavedBases.value(event->id));
            m_unsaved.erase(kept);
            m_unsavedBases.remove(event->id);
        }
    } else
        showDeadline(*selected->deadline());
}

void DetailPanel::showHeading(const Selected& selected)
{
    m_heading->setText(m_openedIssue ? u"イシュー"_s : headingFor(selected));
    m_back->setVisible(m_openedIssue.has_value());
    // The back button stands 8 pixels further out than the heading would.
    m_headingRow->setContentsMargins(m_openedIssue ? 14 - 8 : 14, 8, 8, 0);
}

void DetailPanel::showDeadline(const Deadline& deadline)
{
    // The views call back while handling their own events: what they ask
    // for is done once they are out of them, and only while they are shown.
    const QString id = deadline.id();
    if (const GitHubIssue* issue = deadline.issue()) {
        showContent(new IssueDetail(m_github, *issue, [this, id] {
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    if (m_shownId == id && !m_openedIssue)
                        close();
                },
                Qt::QueuedConnection);
        }));
        return;
    }
    if (m_openedIssue) {
        const QString issueId = m_openedIssue->id;
        showContent(new IssueDetail(m_github, *m_openedIssue, [this, issueId] {
            QMetaObject::invokeMethod(
                this,
                [this, issueId] {
                    if (m_openedIssue && m_openedIssue->id == issueId)
                        back();
                },
                Qt::QueuedConnection);
        }));
        return;
    }
    showContent(new MilestoneDetail(m_github, *deadline.milestone(), [this, id](const GitHubIssue& issue) {
        QMetaObject::invokeMethod(this, [this, id, issue] { open(id, issue); }, Qt::QueuedConnection);
    }));
}

void DetailPanel::open(const QString& milestoneId, const GitHubIssue& issue)
{
    const std::optional<Selected>& selected = m_model.selected();
    if (!selected || !selected->deadline() || !selected->deadline()->milestone() || m_shownId != milestoneId
        || m_openedIssue)
        return;
    m_openedIssue = issue;
    showHeading(*selected);
    showDeadline(*selected->deadline());
}

void DetailPanel::back()
{
    const std::optional<Selected>& selected = m_model.selected();
    if (!m_openedIssue || !selected || !selected->deadline())
        return;
    m_openedIssue.reset();
    showHeading(*selected);
    showDeadline(*selected->deadline());
}

void DetailPanel::keepUnsaved(const CalendarEvent& event, const QJsonObject& body)
{
    QJsonObject texts;
    for (const QString& key : {u"summary"_s, u"location"_s, u"description"_s})
        if (body.value(key).isString())
            texts.insert(key, body.value(key));
    if (texts.isEmpty())
        return;
    // An editor of the event still open holds what was typed: it only says so.
    if (EventDetail* detail = eventDetail(); detail && detail->event().id == event.id) {
        detail->markUnsaved(texts);
        return;
    }
    QJsonObject& kept = m_unsaved[event.id];
    QJsonObject& bases = m_unsavedBases[event.id];
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        kept.insert(it.key(), it.value());
        // What the field showed when the user typed it: the event as it was sent against.
        if (!bases.contains(it.key()))
            bases.insert(it.key(), EventDetail::textOf(event, it.key()));
    }
    if (m_model.isGone(event.id))
        handOverGone(event.id);
}

void DetailPanel::handOverGone(const QString& id)
{
    if (EventDetail* detail = eventDetail(); detail && detail->event().id == id)
        return;
    const auto kept = m_unsaved.constFind(id);
    if (kept == m_unsaved.cend())
        return;
    QStringList texts;
    for (const QString& key : {u"summary"_s, u"location"_s, u"description"_s})
        if (kept->value(key).isString())
            texts.append(kept->value(key).toString());
    m_unsaved.erase(kept);
    m_unsavedBases.remove(id);
    Pasteboard::setText(texts.join(u"\n\n"_s));
    std::optional<Problem> problem = m_model.problem();
    if (problem) {
        problem->message += u"入力した内容はクリップボードにコピーしてあります。"_s;
        m_model.setProblem(problem);
    }
}

void DetailPanel::showContent(QWidget* content)
{
    // The old view goes first, so an editor commits before the next one
    // reads the event.
    delete m_scroll->takeWidget();
    m_content = content;
    if (content) {
        m_scroll->setWidget(content);
        // The scroll area would fill it with the desktop palette's window
        // colour; the panel's own background (light or dark) shows instead.
        content->setAutoFillBackground(false);
    }
}

} // namespace tessaly
