#include "app/MiniView.h"

#include "design/BusyIndicator.h"
#include "design/ButtonShortcut.h"
#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/ProblemBanner.h"
#include "design/SectionLabel.h"
#include "github/GitHubModel.h"
#include "model/CalendarModel.h"
#include "panels/DeadlinesPlaceholder.h"
#include "panels/EventListRow.h"
#include "panels/NextEventCard.h"
#include "week/JaFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

bool MiniView::isOver(const CalendarEvent& event, const QDateTime& now)
{
    return !event.isAllDay && event.end <= now;
}

MiniView::MiniView(CalendarModel& model, GitHubModel& github, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_github(github)
    , m_clock(model.clock())
{
    // Header.
    m_date = new QLabel;
    m_date->setTextFormat(Qt::PlainText);
    m_date->setFont(OrbanaToolsDesign::font(15, QFont::Bold));
    m_loading = new BusyIndicator(BusyIndicator::Size::Small);
    m_back = new IconButton(u"arrow.up.left.and.arrow.down.right"_s, u"いつもの画面に戻す（Ctrl+Shift+M）"_s,
                            [this] { m_model.toggleMini(); });
    ButtonShortcut::bind(m_back, QKeySequence(u"Ctrl+Shift+M"_s));
    auto* header = new QWidget;
    header->setFixedHeight(48);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(m_date, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    headerRow->addWidget(m_loading, 0, Qt::AlignVCenter);
    headerRow->addWidget(m_back, 0, Qt::AlignVCenter);

    // Today and the due items, scrolling.
    m_card = new NextEventCard(m_model.todayEvents(), m_clock, m_actions);
    auto* cardBox = new QWidget;
    auto* cardPad = new QVBoxLayout(cardBox);
    cardPad->setContentsMargins(12, 12, 12, 12);
    cardPad->addWidget(m_card);

    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    list->addWidget(cardBox);
    list->addWidget(new SectionLabel(u"今日の予定"_s));
    m_todayList = new QVBoxLayout;
    m_todayList->setSpacing(0);
    list->addLayout(m_todayList);
    m_deadlinesBox = new QVBoxLayout;
    m_deadlinesBox->setContentsMargins(0, 4, 0, 0);
    m_deadlinesBox->setSpacing(0);
    list->addLayout(m_deadlinesBox);
    list->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::ClickFocus); // it only scrolls: no Tab stop
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(header);
    m_column->addWidget(new OrbanaPanelDivider(false));
    m_column->addWidget(scroll, 1);

    const auto applyColours = [this] {
        QPalette p = m_date->palette();
        p.setColor(QPalette::WindowText, OrbanaToolsDesign::primary());
        m_date->setPalette(p);
        update();
    };
    applyColours();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, applyColours);

    connect(&m_model, &CalendarModel::loadingChanged, this, &MiniView::updateHeader);
    connect(&m_model, &CalendarModel::problemChanged, this, &MiniView::updateProblem);
    connect(&m_model, &CalendarModel::todayEventsChanged, this, &MiniView::rebuildToday);
    connect(&m_github, &GitHubModel::phaseChanged, this, &MiniView::rebuildDeadlines);
    m_minute.setSingleShot(true);
    connect(&m_minute, &QTimer::timeout, this, [this] {
        redimRows();
        scheduleMinute();
    });

    updateHeader();
    updateProblem();
    rebuildToday();
    rebuildDeadlines();
    scheduleMinute();
}

void MiniView::setDuesFactory(DuesFactory factory)
{
    m_duesFactory = std::move(factory);
    rebuildDeadlines();
}

void MiniView::setEventActions(EventActions actions)
{
    m_actions = std::move(actions);
    m_card->setActions(m_actions);
    rebuildToday();
}

ProblemBanner* MiniView::problemBanner() const
{
    return m_banner;
}

QString MiniView::dateText() const
{
    return m_date->text();
}

void MiniView::updateHeader()
{
    m_date->setText(JaFormat::day(m_clock.now()));
    m_loading->setHidden(!m_model.loading());
}

void MiniView::updateProblem()
{
    updateHeader();
    delete m_banner.data();
    if (const auto& problem = m_model.problem()) {
        m_banner = new ProblemBanner(*problem, [this] { m_model.setProblem(std::nullopt); });
        m_column->insertWidget(2, m_banner);
        m_banner->show();
    }
}

void MiniView::rebuildToday()
{
    updateHeader();
    for (EventListRow* row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const QDateTime now = m_clock.now();
    for (const CalendarEvent& e : m_model.todayEvents()) {
        auto* row = new EventListRow(e, isOver(e, now), m_actions);
        m_todayList->addWidget(row);
        row->show();
        m_rows.append(row);
    }
    m_card->setEvents(m_model.todayEvents());
}

void MiniView::redimRows()
{
    const QDateTime now = m_clock.now();
    for (EventListRow* row : std::as_const(m_rows))
        row->setDimmed(isOver(row->event(), now));
}

void MiniView::rebuildDeadlines()
{
    updateHeader();
    if (m_deadlines) {
        m_deadlines->hide();
        m_deadlines->deleteLater();
    }
    if (m_github.phase() == GitHubModel::Phase::Ready) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new SectionLabel(u"締め切り"_s));
        if (m_duesFactory) {
            if (QWidget* dues = m_duesFactory(m_github)) {
                auto* pad = new QVBoxLayout;
                pad->setContentsMargins(12, 0, 12, 12);
                pad->addWidget(dues);
                column->addLayout(pad);
            }
        }
        m_deadlines = box;
    } else {
        m_deadlines = new DeadlinesPlaceholder;
    }
    m_deadlinesBox->addWidget(m_deadlines);
    m_deadlines->show();
}

void MiniView::scheduleMinute()
{
    const QDateTime now = m_clock.now();
    const qint64 intoMinute = now.toMSecsSinceEpoch() % 60000;
    m_minute.start(int(60000 - intoMinute));
}

void MiniView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

} // namespace tessaly
