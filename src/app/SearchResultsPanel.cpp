/*
 * Shows the events a search found as a drop-down under the search field. The results are split at
 * the present moment into those still to end and a limited number already over, and a row is built
 * for each one shown. One rebuild serves new results, the minute's tick and a fresh show, so
 * groups, focus, highlight and height change together. A click on a row sends its event to the
 * calendar model, and the model's selection signal lights the matching row. Closing is left to a
 * callback the owner gives.
 */
#include "app/SearchResultsPanel.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/SectionLabel.h"
#include "core/Clock.h"
#include "google/EventTexts.h"
#include "model/CalendarModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Both the height a row asks for and its painting use these two sizes. A size changed in one place
// alone would cut the second line or leave a gap.
constexpr qreal titlePixels = 12.5;
constexpr qreal whenPixels = 11.5;
constexpr qreal panelRadius = 6;

// A width below zero, as in a row squeezed narrower than its margins, counts as zero.
QString elided(const QFont& font, const QString& text, int width)
{
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

} // namespace

// Rows --------------------------------------------------------------------

SearchResultRow::SearchResultRow(CalendarEvent event, QString when, QWidget* parent)
    : QAbstractButton(parent)
    , m_event(std::move(event))
    , m_when(std::move(when))
{
    setText(m_event.title);
    // The drawn title may be elided, so the tip carries the whole of it.
    PlainToolTip::set(this, m_event.title);
    // The title and the drawn line under it: "朝会、3月9日(月) 9:30・仕事".
    setAccessibleName(m_event.title + u"、"_s + m_when);
    // A mouse click leaves the keyboard where it was, usually in the search field. Tab and the
    // arrow keys, which set the focus themselves, still reach the row.
    setFocusPolicy(Qt::TabFocus);
    FocusWatch::install();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// markSelection() calls this on the whole list at every change, so a row whose state stays the
// same skips the repaint.
void SearchResultRow::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

// An event whose colour is missing or cannot be read gets the accent colour, so the bar is drawn
// in either case.
QColor SearchResultRow::barColour() const
{
    return colorFromHex(m_event.colorHex).value_or(OrbanaToolsDesign::accent());
}

QSize SearchResultRow::sizeHint() const
{
    const QFontMetricsF title(OrbanaToolsDesign::font(titlePixels, QFont::Medium));
    const QFontMetricsF when(OrbanaToolsDesign::font(whenPixels));
    // The same sums as in paintEvent(): 6 pixels above and below, 2 between the lines. Rounded up,
    // since font heights may be fractions.
    return {SearchResultsPanel::panelWidth, int(std::ceil(6 + title.height() + 2 + when.height() + 6))};
}

void SearchResultRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The tint means that the model has this event selected. Keyboard focus is separate and has
    // its own ring, so a row can show both.
    if (m_highlighted) {
        QColor tint = OrbanaToolsDesign::accent();
        tint.setAlphaF(0.08f);
        painter.fillRect(rect(), tint);
    }
    const QRect inner = rect().adjusted(12, 6, -12, -6);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(inner.left(), inner.top(), 3, inner.height()), 1.5, 1.5);
    painter.fillPath(bar, barColour());

    const int textLeft = inner.left() + 3 + 10;
    // QRect::right() is the last pixel inside, hence the + 1. In a row 400 wide, inner runs from
    // 12 to 387, the text starts at 25 and has 388 - 25 = 363 pixels.
    const int textWidth = inner.right() + 1 - textLeft;
    const QFont titleFont = OrbanaToolsDesign::font(titlePixels, QFont::Medium);
    const QFont whenFont = OrbanaToolsDesign::font(whenPixels);
    const int titleHeight = int(std::ceil(QFontMetricsF(titleFont).height()));
    painter.setFont(titleFont);
    painter.setPen(OrbanaToolsDesign::primary());
    painter.drawText(QRect(textLeft, inner.top(), textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(titleFont, m_event.title, textWidth));
    painter.setFont(whenFont);
    painter.setPen(OrbanaToolsDesign::muted());
    painter.drawText(QRect(textLeft, inner.top() + titleHeight + 2, textWidth, inner.bottom() + 1 - titleHeight - 2
                                                                                   - inner.top()),
                     Qt::AlignLeft | Qt::AlignTop, elided(whenFont, m_when, textWidth));
    if (FocusRing::shown(this))
        FocusRing::paint(painter, QRectF(rect()).adjusted(4, 0, -4, 0), 4);
}

// The panel ----------------------------------------------------------------

QList<CalendarEvent> SearchResultsPanel::upcoming(const QList<CalendarEvent>& results, const QDateTime& now)
{
    // Keeps the order of the results. An event under way, or ending exactly now, still counts as
    // upcoming; past() tests the strict opposite, so no event is in both groups.
    QList<CalendarEvent> out;
    for (const CalendarEvent& e : results)
        if (e.end >= now)
            out.append(e);
    return out;
}

QList<CalendarEvent> SearchResultsPanel::past(const QList<CalendarEvent>& results, const QDateTime& now)
{
    // Walks from the back, so with results in rising order of time the latest past event comes
    // first and the oldest are the ones dropped beyond maxPast.
    QList<CalendarEvent> out;
    for (auto it = results.crbegin(); it != results.crend() && out.size() < maxPast; ++it)
        if (it->end < now)
            out.append(*it);
    return out;
}

// The count is of all results, so it can exceed the rows shown when past() has left some out.
QString SearchResultsPanel::countText(qsizetype count)
{
    if (count == 0)
        return u"見つかりませんでした"_s;
    return QString::number(count) + u"件（前後1年・表示しているカレンダー）"_s;
}

QString SearchResultsPanel::whenText(const CalendarEvent& event, const QDateTime& now)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // The day and both years are taken in local time, so that an event near midnight or New Year
    // is dated as the user sees it. The year is written only when it differs: on 5 January 2026,
    // an all-day event of 30 December reads "2025年12月30日(火) 終日・仕事".
    const QDate day = event.start.toLocalTime().date();
    const bool thisYear = day.year() == now.toLocalTime().date().year();
    const QString date = japanese.toString(day, thisYear ? u"M月d日(ddd)"_s : u"yyyy年M月d日(ddd)"_s);
    const QString time = event.isAllDay ? u"終日"_s : shortTime(event.start);
    return date + u" "_s + time + u"・"_s + event.calendarName;
}

SearchResultsPanel::SearchResultsPanel(CalendarModel& model, QList<CalendarEvent> results,
                                       std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_results(std::move(results))
    , m_closeAction(std::move(close))
    , m_clock(model.clock())
{
    // The widget is wider than the visible panel by the shadow on both sides. contentRect() gives
    // the panel without it.
    setFixedWidth(panelWidth + 2 * shadowMargin);

    m_header = new QLabel;
    m_header->setTextFormat(Qt::PlainText);
    m_header->setFont(OrbanaToolsDesign::font(11.5));
    m_close = new IconButton(u"xmark"_s, u"閉じる（esc）"_s, [this] {
        if (m_closeAction)
            m_closeAction();
    });
    // Escape and the arrows work from the button as they do from the rows, which get the same
    // filter in rebuild().
    m_close->installEventFilter(this);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(12, 6, 12, 6);
    headerRow->addWidget(m_header, 1);
    headerRow->addWidget(m_close);

    m_divider = new OrbanaPanelDivider(false);

    auto* listBox = new QWidget;
    m_list = new QVBoxLayout(listBox);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::ClickFocus); // it only scrolls: no Tab stop
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(listBox);
    // Must follow setWidget(), which turns the automatic background on. With it off here and on
    // the viewport, the background painted by the panel shows through.
    listBox->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
    column->setSpacing(0);
    column->addLayout(headerRow);
    column->addWidget(m_divider);
    column->addWidget(m_scroll);

    // The header keeps its colour in a palette and needs it set again when the appearance changes.
    // What paintEvent() draws asks for its colours afresh, so update() is enough there.
    const auto applyColours = [this] {
        QPalette p = m_header->palette();
        p.setColor(QPalette::WindowText, OrbanaToolsDesign::muted());
        m_header->setPalette(p);
        update();
    };
    applyColours();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, applyColours);
    connect(&m_model, &CalendarModel::selectedChanged, this, &SearchResultsPanel::markSelection);
    // Which results are past moves with the clock: re-sorted each minute
    // while the panel is shown (and once when it is shown again).
    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, &SearchResultsPanel::rebuild);

    // Gives the panel its rows and height before it is first shown.
    rebuild();
}

void SearchResultsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event can come again while the timer runs; the rows are then at most a minute old and
    // stay as they are.
    if (m_minute.isActive())
        return;
    rebuild();
    m_minute.start();
}

void SearchResultsPanel::hideEvent(QHideEvent* event)
{
    m_minute.stop();
    QWidget::hideEvent(event);
}

void SearchResultsPanel::setResults(QList<CalendarEvent> results)
{
    m_results = std::move(results);
    rebuild();
}

// The field takes the keyboard on Escape, on Up from the first row, and when the focused row
// disappears in a rebuild. Without one, those moves leave the focus alone.
void SearchResultsPanel::setField(QWidget* field)
{
    m_field = field;
}

bool SearchResultsPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys may carry the keypad modifier, so it is ignored; with Shift, Ctrl or Alt the
        // key is left to others.
        const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
        if (plain && key->key() == Qt::Key_Escape) {
            // Before the window's own Escape (the detail panel under the
            // results) sees it.
            event->accept();
            // Escape arrives twice: first as ShortcutOverride, which is accepted so that no
            // shortcut takes the key, then as the KeyPress that closes.
            if (type == QEvent::KeyPress)
                close();
            return true;
        }
        if (type == QEvent::KeyPress && plain && navigate(static_cast<QWidget*>(watched), key->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool SearchResultsPanel::navigate(QWidget* from, int key)
{
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    if (!forward && key != Qt::Key_Up && key != Qt::Key_Left)
        return false;
    // The cast serves the pointer comparison alone: `from` may be the close button, which gives
    // -1. Down then goes to the first row, or nowhere when there is none, and Up goes to the
    // field.
    const qsizetype at = m_rows.indexOf(static_cast<SearchResultRow*>(from));
    QWidget* to = nullptr;
    // Down stops at the end: on the last of three rows, min(2 + 1, 2) stays at 2.
    if (forward)
        to = at < 0 ? m_rows.value(0) : m_rows.value(std::min(at + 1, m_rows.size() - 1));
    else
        to = at > 0 ? m_rows[at - 1] : m_field.data();
    if (to)
        FocusWatch::focusByKey(to);
    // Arrows are consumed even when there is nowhere to go, otherwise the button's own arrow
    // handling would move the focus in its own order.
    return true;
}

void SearchResultsPanel::close()
{
    // The panel goes with the text: the keyboard goes back to the field.
    if (m_field)
        FocusWatch::focusByKey(m_field);
    // Runs after the focus has moved, since the owner may take the panel away here.
    if (m_closeAction)
        m_closeAction();
}

QRect SearchResultsPanel::contentRect() const
{
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

QString SearchResultsPanel::headerText() const
{
    return m_header->text();
}

QStringList SearchResultsPanel::groupTitles() const
{
    return m_groups;
}

QList<SearchResultRow*> SearchResultsPanel::rows() const
{
    return m_rows;
}

void SearchResultsPanel::rebuild()
{
    // Read once, so that both groups and the date texts are judged by the same instant.
    const QDateTime now = m_clock.now();
    m_header->setText(countText(m_results.size()));

    // The focus stays with its event's row; meanwhile the panel keeps it,
    // so that it lands on nothing the panel covers.
    QString focusedID;
    for (const SearchResultRow* row : std::as_const(m_rows))
        if (row->hasFocus())
            focusedID = row->event().id;
    if (!focusedID.isEmpty())
        setFocus(Qt::OtherFocusReason);

    // Rows go later: this may run from a row's own click.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which is deleted here; the widget it held is
        // separate and goes with deleteLater().
        delete item;
    }
    // Cleared at once: the old rows are about to be deleted, and the loops below must not meet
    // them.
    m_rows.clear();
    m_groups.clear();

    const auto addGroup = [&](const QString& title, const QList<CalendarEvent>& events) {
        if (events.isEmpty())
            return;
        m_groups.append(title);
        auto* label = new SectionLabel(title);
        label->setContentsMargins(12, 10, 12, 4);
        m_list->addWidget(label);
        // A layout leaves hidden widgets out of its size. Labels and rows are shown now so that
        // the height measured below includes them.
        label->show();
        for (const CalendarEvent& e : events) {
            auto* row = new SearchResultRow(e, whenText(e, now));
            row->installEventFilter(this);
            // The event is captured by copy, since the lists it comes from are gone by the time of
            // the click. The row does not light itself: that comes back through selectedChanged.
            connect(row, &QAbstractButton::clicked, this, [this, event = e] {
                m_model.go(event.start);
                m_model.setSelected(Selected(event));
            });
            m_list->addWidget(row);
            row->show();
            m_rows.append(row);
        }
    };
    addGroup(u"これから"_s, upcoming(m_results, now));
    addGroup(u"過ぎた予定"_s, past(m_results, now));
    if (!focusedID.isEmpty()) {
        // The field is the fallback when the event has no row any more. An event that has just
        // ended keeps the focus in its new place among the past ones.
        QWidget* to = m_field.data();
        for (SearchResultRow* row : std::as_const(m_rows))
            if (row->event().id == focusedID)
                to = row;
        if (to)
            to->setFocus(Qt::OtherFocusReason);
    }

    const bool any = !m_results.isEmpty();
    m_divider->setVisible(any);
    m_scroll->setVisible(any);
    if (any) {
        // The layout is brought up to date first, so that the size hint is that of the new rows. A
        // list higher than maxListHeight scrolls.
        m_list->activate();
        const int content = m_scroll->widget()->sizeHint().height();
        m_scroll->setFixedHeight(std::min(content, maxListHeight));
    }
    markSelection();
    // Always the panel's own width, however short the header alone is; as
    // high as what it holds.
    setFixedHeight(layout()->sizeHint().height());
}

void SearchResultsPanel::markSelection()
{
    // The selection may be empty or hold something other than an event; then no row is lit. Rows
    // are matched by id, so a refreshed copy of the event still finds its row.
    const auto& selected = m_model.selected();
    const CalendarEvent* chosen = selected ? selected->event() : nullptr;
    for (SearchResultRow* row : std::as_const(m_rows))
        row->setHighlighted(chosen && chosen->id == row->event().id);
}

void SearchResultsPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = QRectF(contentRect());

    // A soft shadow, 4 pixels down, fading out over about 12 pixels.
    constexpr int layers = 12;
    // The rings overlap, so their faint alphas add up towards the panel. Each alpha is cut to a
    // whole number: 7 of 255 at spread 1, 1 at spread 11 and 0 at spread 12.
    for (int i = layers; i >= 1; --i) {
        const qreal spread = i;
        QPainterPath ring;
        ring.addRoundedRect(box.translated(0, 4).adjusted(-spread, -spread, spread, spread), panelRadius + spread,
                            panelRadius + spread);
        painter.fillPath(ring, QColor(0, 0, 0, int(0.12 * 255 * (1.0 - qreal(i) / (layers + 1)) / 4)));
    }

    // Drawn after the rings, which also fill the inside of the box. The half-pixel inset puts the
    // 1-pixel outline on pixel centres, so it stays sharp.
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), panelRadius, panelRadius);
    painter.fillPath(shape, OrbanaToolsDesign::background());
    painter.setPen(QPen(OrbanaToolsDesign::divider(), 1));
    painter.drawPath(shape);
}

} // namespace tessaly
