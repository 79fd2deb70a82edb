/*
 * Builds the main window's bar and keeps it in step with the two models, the tab setting and the
 * keyboard focus. The constructor makes the controls, connects the signals and then runs the
 * update methods once. After that a click on a tab or week button only changes the setting or the
 * model, and the signal that follows refreshes the bar. Changes of tab, search text, results and
 * focus meet in updatePanel(), which decides whether the results panel shows. That panel is a
 * child of the window, not of the bar, so the bar must place, hide and delete it itself.
 */
#include "app/Toolbar.h"

#include "app/CalendarSearchField.h"
#include "app/MainTab.h"
#include "app/SearchResultsPanel.h"
#include "app/TabButton.h"
#include "app/WeekTitle.h"
#include "design/BusyIndicator.h"
#include "design/ButtonShortcut.h"
#include "design/FocusWatch.h"
#include "design/IconButton.h"
#include "design/LineLabel.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/TextButton.h"
#include "design/WidgetAccessible.h"
#include "core/Detach.h"
#include "github/GitHubModel.h"
#include "model/CalendarModel.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tessaly {

Toolbar::Toolbar(CalendarModel& model, GitHubModel& github, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_github(github)
    , m_clock(model.clock())
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The tabs.
    m_calendarTab = new TabButton(u"カレンダー"_s);
    m_githubTab = new TabButton(u"GitHub"_s);
    // A click only writes the setting; the selected look follows when UserDefaults reports the
    // change and applyTab() runs. The key "1" gives both the shortcut Ctrl+1 and the tooltip
    // "カレンダー（Ctrl+1）", so the two cannot drift apart.
    const auto setUpTab = [](TabButton* tab, const QString& value, const QString& key) {
        ButtonShortcut::bind(tab, QKeySequence(u"Ctrl+"_s + key));
        PlainToolTip::set(tab, tab->text() + u"（Ctrl+"_s + key + u"）"_s);
        connect(tab, &QAbstractButton::clicked, tab, [value] { MainTab::setValue(value); });
    };
    setUpTab(m_calendarTab, MainTab::calendar(), u"1"_s);
    setUpTab(m_githubTab, MainTab::github(), u"2"_s);
    auto* tabs = new QWidget;
    WidgetAccessible::setRole(tabs, QAccessible::PageTabList, u"タブ"_s);
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 6, 0);
    tabRow->setSpacing(0);
    tabRow->addWidget(m_calendarTab);
    tabRow->addWidget(m_githubTab);

    // Week navigation and the week's title.
    m_previous = new IconButton(u"chevron.left"_s, u"前の週（Ctrl+←）"_s, [this] { m_model.move(-1); });
    ButtonShortcut::bind(m_previous, QKeySequence(Qt::CTRL | Qt::Key_Left));
    m_today = textButton(u"今日"_s, ButtonLook::Secondary);
    ButtonShortcut::bind(m_today, QKeySequence(u"Ctrl+T"_s));
    connect(m_today, &QPushButton::clicked, this, [this] { m_model.goToday(); });
    m_next = new IconButton(u"chevron.right"_s, u"次の週（Ctrl+→）"_s, [this] { m_model.move(1); });
    ButtonShortcut::bind(m_next, QKeySequence(Qt::CTRL | Qt::Key_Right));
    // One widget around the three buttons lets applyTab() hide the whole group in a single call.
    m_weekNavigation = new QWidget;
    auto* navigation = new QHBoxLayout(m_weekNavigation);
    navigation->setContentsMargins(0, 0, 0, 0);
    navigation->setSpacing(4);
    navigation->addWidget(m_previous);
    navigation->addWidget(m_today);
    navigation->addWidget(m_next);
    m_title = new LineLabel;
    m_title->setFont(OrbanaToolsDesign::font(16, QFont::Bold));
    m_title->setColour([] { return OrbanaToolsDesign::primary(); });

    m_search = new CalendarSearchField(m_model);
    m_loading = new BusyIndicator(BusyIndicator::Size::Small);

    m_sidebar = new IconButton(u"sidebar.left"_s, u"左の欄を出す・隠す"_s,
                               [this] { m_model.setShowSidebar(!m_model.showSidebar()); });
    m_reload = new IconButton(u"arrow.clockwise"_s, u"読み直す（Ctrl+R）"_s, [this] { detach(reload()); });
    ButtonShortcut::bind(m_reload, QKeySequence(u"Ctrl+R"_s));
    m_newEvent = textButton(u"＋ 予定"_s, ButtonLook::Primary);
    // The plus is drawn; said, the button is what it makes.
    m_newEvent->setAccessibleName(u"新しい予定"_s);
    ButtonShortcut::bind(m_newEvent, QKeySequence(u"Ctrl+N"_s));
    PlainToolTip::set(m_newEvent, u"新しい予定（Ctrl+N）。週の表の空いたところをドラッグしても作れます"_s);
    connect(m_newEvent, &QPushButton::clicked, this, [this] { m_model.newEvent(); });
    m_mini = textButton(u"ミニモード"_s, ButtonLook::Secondary);
    ButtonShortcut::bind(m_mini, QKeySequence(u"Ctrl+Shift+M"_s));
    PlainToolTip::set(m_mini, u"細い窓に切り替える（Ctrl+Shift+M）"_s);
    connect(m_mini, &QPushButton::clicked, this, [this] { m_model.toggleMini(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(tabs, 0, Qt::AlignVCenter);
    row->addWidget(m_weekNavigation, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // The only item with a stretch factor: spare width collects here, which keeps the tabs and
    // title at the left and the rest at the right.
    row->addStretch(1);
    row->addWidget(m_search, 0, Qt::AlignVCenter);
    row->addWidget(m_loading, 0, Qt::AlignVCenter);
    row->addWidget(m_sidebar, 0, Qt::AlignVCenter);
    row->addWidget(m_reload, 0, Qt::AlignVCenter);
    row->addWidget(m_newEvent, 0, Qt::AlignVCenter);
    row->addWidget(m_mini, 0, Qt::AlignVCenter);

    // paintEvent() asks for its colours on each run, so a repaint is enough to take up a new
    // appearance.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));

    // The signal carries the name of the changed setting; only the tab's key matters here.
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == MainTab::key())
            applyTab();
    });
    connect(&m_model, &CalendarModel::anchorChanged, this, &Toolbar::updateWeek);
    connect(&m_model, &CalendarModel::weekStartChanged, this, &Toolbar::updateWeek);
    connect(&m_model, &CalendarModel::loadingChanged, this, &Toolbar::updateLoading);
    connect(&m_github, &GitHubModel::loadingChanged, this, &Toolbar::updateLoading);
    connect(&m_model, &CalendarModel::searchResultsChanged, this, &Toolbar::updatePanel);
    connect(m_search, &CalendarSearchField::textChanged, this, [this] {
        // New text gives the panel another chance. The flag must be cleared first, because
        // updatePanel() reads it.
        m_panelGaveWay = false;
        updatePanel();
    });
    m_search->installEventFilter(this);
    // This reports focus changes across the whole application; followFocus() sorts out the ones
    // that concern the panel.
    connect(qApp, &QApplication::focusChanged, this, &Toolbar::followFocus);
    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, &Toolbar::updateToday);
    m_minute.start();

    // The signals above report later changes only, so the present state is taken up here. The bar
    // is not visible yet, so updatePanel() builds no panel now; showEvent() runs it again.
    applyTab();
    updateWeek();
    updateLoading();
}

Toolbar::~Toolbar()
{
    // The children go before QObject's own teardown would cut this
    // connection, and each may hand the focus on as it goes: by then this is
    // no longer a Toolbar.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The panel belongs to the window, which may outlive the bar.
    delete m_panel.data();
}

QString Toolbar::title() const
{
    return m_title->text();
}

QString Toolbar::searchText() const
{
    return m_search->text();
}

void Toolbar::setSearchText(const QString& text)
{
    m_search->setText(text);
}

// isHidden() reads the panel's own hidden state, so the answer does not depend on whether the
// window is on screen.
SearchResultsPanel* Toolbar::resultsPanel() const
{
    return m_panel && !m_panel->isHidden() ? m_panel.data() : nullptr;
}

QCoro::Task<> Toolbar::reload()
{
    // Either model may be destroyed while the coroutine is suspended. It holds guarded pointers in
    // its own frame and uses no member after the first wait, so it does not need the bar to live
    // on either.
    QPointer<CalendarModel> model(&m_model);
    QPointer<GitHubModel> github(&m_github);
    if (MainTab::isCalendar()) {
        co_await model->reload(true, true);
        // Checked again after the wait: the pointer is null if the GitHub model went meanwhile.
        if (!github)
            co_return;
    }
    co_await github->reload();
}

void Toolbar::applyTab()
{
    const bool calendar = MainTab::isCalendar();
    m_calendarTab->setSelected(calendar);
    m_githubTab->setSelected(!calendar);
    // These belong to the calendar alone. The search field is hidden before updatePanel() runs,
    // which then sees that it cannot take the focus.
    for (QWidget* w : {m_weekNavigation, static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_search),
                       static_cast<QWidget*>(m_newEvent)})
        w->setHidden(!calendar);
    updatePanel();
}

void Toolbar::updateWeek()
{
    m_title->setText(weekTitle(m_model.weekRange()));
    updateToday();
}

void Toolbar::updateToday()
{
    // Enabled only while the current time lies outside the shown week. With 5 to 11 January shown,
    // the button is disabled on the 11th and the minute timer enables it within a minute of the
    // 12th beginning.
    m_today->setEnabled(!m_model.inWeek(m_clock.now()));
}

void Toolbar::updateLoading()
{
    // One indicator serves both models, so it stays until the later of the two has finished.
    m_loading->setHidden(!(m_model.loading() || m_github.loading()));
}

void Toolbar::updatePanel()
{
    const auto& results = m_model.searchResults();
    // Every condition must hold. The results only have to be present: a search that ended with an
    // empty result still shows the panel, while no result at all does not.
    const bool show = isVisible() && MainTab::isCalendar() && !m_search->text().isEmpty() && results.has_value()
        && !m_panelGaveWay;
    if (!show) {
        if (m_panel) {
            // The focus in the results goes back to the field, not on to
            // whatever comes next.
            QWidget* focus = QApplication::focusWidget();
            // This has to come before hide(), while the focus is still inside the panel. On the
            // GitHub tab the field is hidden and is passed over.
            if (focus && (focus == m_panel || m_panel->isAncestorOf(focus)) && m_search->isVisible())
                m_search->lineEdit()->setFocus(Qt::OtherFocusReason);
            m_panel->hide();
        }
        return;
    }
    QWidget* host = window();
    // The bar may have moved to another window since the panel was made. Deleting the panel clears
    // the guarded pointer, so the next branch builds one in the new window.
    if (m_panel && m_panel->parentWidget() != host)
        delete m_panel.data();
    if (!m_panel) {
        // The callback empties the field, which makes `show` false and so closes the panel. It
        // captures the bar, and stays valid because the destructor deletes the panel.
        m_panel = new SearchResultsPanel(m_model, *results, [this] { m_search->setText(QString()); }, host);
        m_panel->setField(m_search->lineEdit());
        // Tab goes from the field into the results; what they cover takes
        // no focus meanwhile.
        FocusWatch::setPopup(m_panel, m_search);
    } else if (m_panel->results() != *results) {
        m_panel->setResults(*results);
    }
    // The filter sits on one window at a time; without the removal, a former window would go on
    // calling eventFilter().
    if (m_watchedWindow != host) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = host;
        host->installEventFilter(this);
    }
    // Placed before it is shown, so it does not appear at an old position, then raised above the
    // sibling widgets it overlaps.
    placePanel();
    m_panel->show();
    m_panel->raise();
}

// Handles two moves of the focus: back into the field, which restores a panel that gave way, and
// onto a widget beneath the panel, which makes it give way. m_panelGaveWay carries that decision
// over to updatePanel().
void Toolbar::followFocus(QWidget*, QWidget* now)
{
    if (now == m_search->lineEdit() && m_panelGaveWay) {
        // Back in the field: the results are back too.
        m_panelGaveWay = false;
        updatePanel();
        return;
    }
    // Nothing to do when the focus left the application, no panel is shown, the focus is in
    // another window (a dialog, say), or the focused widget is not covered.
    if (!now || !resultsPanel() || now->window() != m_panel->window() || !FocusWatch::covered(now))
        return;
    // The work went on under the results (a new event's title; the keys
    // never take the focus there): they give way, with the text kept, until
    // the field has the focus again.
    m_panelGaveWay = true;
    updatePanel();
}

void Toolbar::placePanel()
{
    if (!m_panel || m_panel->parentWidget() == nullptr)
        return;
    // The panel's own right edge (inside its shadow margin) on the field's.
    const QPoint fieldTopRight = m_search->mapTo(m_panel->parentWidget(), QPoint(m_search->width(), 0));
    const int margin = SearchResultsPanel::shadowMargin;
    // With the field's top right at (900, 8), a panel 400 wide and a margin of 20, the panel goes
    // to (520, 24). Its visible right edge is then 520 + 400 - 20 = 900 and its visible top 24 +
    // 20 = 44, which is 36 below the field's top.
    m_panel->move(fieldTopRight.x() - (m_panel->width() - margin), fieldTopRight.y() + panelOffset - margin);
}

bool Toolbar::eventFilter(QObject* watched, QEvent* event)
{
    // The layout can move the field without moving the bar, and the window can change size on its
    // own, so the bar's own move and resize events are not enough. The events are only observed,
    // not consumed.
    if ((watched == m_search && event->type() == QEvent::Move)
        || (watched == m_watchedWindow && event->type() == QEvent::Resize))
        placePanel();
    return QWidget::eventFilter(watched, event);
}

void Toolbar::showEvent(QShowEvent*)
{
    // The minute timer may not have fired since the time last mattered, so the button is checked
    // afresh. The panel can appear from here on, as isVisible() is now true.
    updateToday();
    updatePanel();
}

void Toolbar::hideEvent(QHideEvent*)
{
    // As a child of the window, the panel would stay on screen when only the bar is hidden.
    // m_panelGaveWay is left alone, so showEvent() restores the panel only if it was due.
    if (m_panel)
        m_panel->hide();
}

void Toolbar::moveEvent(QMoveEvent*)
{
    placePanel();
}

void Toolbar::resizeEvent(QResizeEvent*)
{
    placePanel();
}

void Toolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
    // The hairline is the bar's last pixel row: y = 47 at a height of 48.
    painter.fillRect(QRect(0, height() - 1, width(), 1), OrbanaToolsDesign::divider());
}

} // namespace tessaly
