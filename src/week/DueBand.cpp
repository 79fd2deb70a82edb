/*
 * Fills one column per day with due chips and, past the fourth item, a count label, and moves the
 * keyboard among the chips. New days go through refill, which hands the items to the widgets
 * already there; then placeKeys picks the Tab stop and arrange sets positions and the band's
 * height. A cell's chips vector is a pool: its first `shown` entries are on screen, and placeOf
 * finds no others. Before a focused chip is hidden, holdKeys parks the focus on the band, and
 * placeKeys gives it back once the new chips stand.
 */
#include "week/DueBand.h"

#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/RovingFocus.h"
#include "design/WidgetAccessible.h"
#include "design/PlainToolTip.h"
#include "week/BandFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr qreal overflowPixels = 11.5;

// The milestone is read unchecked, so an item that holds no issue must hold one.
QString titleOf(const Deadline& item)
{
    return item.issue() ? item.issue()->title : item.milestone()->title;
}

} // namespace

DueBand::DueBand(const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
{
    // Qt no longer erases the background, so paintEvent has to cover the whole rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(m_height));
    WidgetAccessible::setRole(this, QAccessible::Client, QStringLiteral("締め切り"));
    // The colour is written into the label's style sheet, so a repaint alone would keep the old
    // one. Hidden labels are restyled too, because refill shows them again without setting a
    // style.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, [this] {
        for (const Cell& c : m_cells) {
            if (c.overflow)
                c.overflow->setStyleSheet(u"color: %1;"_s.arg(OrbanaToolsDesign::muted().name(QColor::HexArgb)));
        }
        update();
    });
}

DueBand::~DueBand() = default;

QString DueBand::overflowText(int hidden)
{
    return u"ほか%1件"_s.arg(hidden);
}

QString DueBand::hiddenItemsText(const QList<Deadline>& items, bool spoken)
{
    // Built in one string: a busy day hides hundreds, on every week step.
    QString text;
    // Six items give two lines, for indexes 4 and 5; four or fewer give an empty string.
    for (qsizetype i = shownPerDay; i < items.size(); ++i) {
        if (i > shownPerDay)
            text += u'\n';
        text += spoken ? DueChip::spokenLabel(items[i]) : items[i].label();
        text += u' ';
        text += titleOf(items[i]);
    }
    return text;
}

void DueBand::setDays(QList<Day> days)
{
    if (days == m_days)
        return;
    m_days = std::move(days);
    refill();
}

void DueBand::setColumnWidth(qreal width)
{
    if (width == m_columnWidth)
        return;
    m_columnWidth = width;
    // Chip heights follow from the width, so a new width can change the band's height as well.
    arrange();
    updateGeometry();
    update();
}

void DueBand::setSelectedID(std::optional<QString> id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = std::move(id);
    // Hidden chips are told as well: refill shows them again without passing the selection.
    for (const Cell& c : m_cells)
        for (DueChip* chip : c.chips)
            chip->setSelectedID(m_selectedID);
}

void DueBand::setChipActions(DueChipActions actions)
{
    m_actions = std::move(actions);
    // A chip takes its actions when constructed, so new actions need new chips.
    rebuild();
}

void DueBand::setOnSelect(DueChip::OnSelect onSelect)
{
    m_onSelect = std::move(onSelect);
}

bool DueBand::hasItems() const
{
    return std::any_of(m_days.cbegin(), m_days.cend(), [](const Day& d) { return !d.items.isEmpty(); });
}

QList<DueChip*> DueBand::chips(int index) const
{
    if (index < 0 || index >= int(m_cells.size()))
        return {};
    const Cell& cell = m_cells[size_t(index)];
    return QList<DueChip*>(cell.chips.begin(), cell.chips.begin() + qsizetype(cell.shown));
}

QLabel* DueBand::overflow(int index) const
{
    if (index < 0 || index >= int(m_cells.size()))
        return nullptr;
    const Cell& cell = m_cells[size_t(index)];
    return cell.overflowShown ? cell.overflow : nullptr;
}

void DueBand::refill()
{
    // The chips and counts there are take the new items: a week step
    // changes what the cells hold, seldom how many widgets they need.
    const auto drop = [](QWidget* w) {
        w->hide();
        w->deleteLater(); // later: a chip may be in one of its own handlers
    };
    // Reads m_onSelect at the time of the call, so chips made before setOnSelect follow the new
    // handler without a rebuild.
    const auto select = [this](const Deadline& item) {
        if (m_onSelect)
            m_onSelect(item);
    };
    // The keyboard's chip about to go (a week with fewer items there).
    if (const DueChip* focused = focusedChip()) {
        // placeOf has a value here, because focusedChip returns only chips it finds. m_cells still
        // describes the old days while m_days is already new, so the test asks whether the chip's
        // old place survives: index 2 of a day that now has two items does not.
        const auto [day, index] = *placeOf(focused);
        if (day >= m_days.size() || index >= std::min<qsizetype>(m_days[day].items.size(), shownPerDay))
            holdKeys();
    }
    // Cells past the new day count give up their widgets before resize drops the pointers to them.
    for (size_t d = size_t(m_days.size()); d < m_cells.size(); ++d) {
        for (DueChip* chip : m_cells[d].chips)
            drop(chip);
        if (m_cells[d].overflow)
            drop(m_cells[d].overflow);
    }
    m_cells.resize(size_t(m_days.size()));
    for (int d = 0; d < m_days.size(); ++d) {
        const QList<Deadline>& items = m_days[d].items;
        Cell& cell = m_cells[size_t(d)];
        // Chips and counts a cell does not need now are hidden, kept for
        // the next week that does.
        const size_t shown = size_t(std::min<qsizetype>(items.size(), shownPerDay));
        // Runs over the needed chips and the pooled ones. With three pooled, one shown and two
        // items now, chip 0 takes its item, chip 1 takes its item and is shown, and chip 2 is left
        // hidden as it was.
        for (size_t i = 0; i < std::max(shown, cell.chips.size()); ++i) {
            if (i >= shown) {
                if (i < cell.shown)
                    cell.chips[i]->hide();
                continue;
            }
            // Said with the chip: an overdue item stands on its day and on today.
            const QDate shownDay = m_days[d].start.date();
            if (i < cell.chips.size()) {
                cell.chips[i]->setDeadline(items[qsizetype(i)]);
                cell.chips[i]->setShownDay(shownDay);
                if (i >= cell.shown)
                    cell.chips[i]->show();
                continue;
            }
            auto* chip = new DueChip(m_actions, items[qsizetype(i)], true, false, m_selectedID, select, m_clock, this);
            chip->setShownDay(shownDay);
            chip->setFocusOnPress(true);
            chip->installEventFilter(this);
            // A child made after its parent became visible stays hidden until it is shown.
            chip->show();
            cell.chips.push_back(chip);
        }
        cell.shown = shown;
        const bool overflows = items.size() > shownPerDay;
        if (overflows) {
            if (!cell.overflow)
                cell.overflow = overflowLabel();
            cell.overflow->setText(overflowText(int(items.size() - shownPerDay)));
            // Titles come from outside: never read as markup.
            PlainToolTip::set(cell.overflow, hiddenItemsText(items));
            // Told as the tooltip's text, without the drawn flags.
            cell.overflow->setAccessibleDescription(hiddenItemsText(items, true));
            if (!cell.overflowShown)
                cell.overflow->show();
        } else if (cell.overflowShown) {
            cell.overflow->hide();
        }
        cell.overflowShown = overflows;
    }
    // Both calls read the `shown` counts just set, so they come after the loop.
    placeKeys();
    arrange();
    updateGeometry();
    update();
}

QLabel* DueBand::overflowLabel()
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(OrbanaToolsDesign::font(overflowPixels));
    label->setStyleSheet(u"color: %1;"_s.arg(OrbanaToolsDesign::muted().name(QColor::HexArgb)));
    return label;
}

void DueBand::rebuild()
{
    // Has to run while m_cells still lists the chips; once they are cleared, focusedChip finds
    // none. The hold then lasts until placeKeys at the end of refill.
    if (focusedChip())
        holdKeys();
    for (Cell& c : m_cells) {
        for (DueChip* chip : c.chips) {
            chip->hide(); // its ring frame hides with it
            chip->deleteLater(); // later: a chip may be in one of its own handlers
        }
        if (c.overflow) {
            c.overflow->hide();
            c.overflow->deleteLater();
        }
    }
    m_cells.clear();
    refill();
}

void DueBand::arrange()
{
    const qreal p = BandFrame::cellPadding;
    // Rounded down, and kept at 1 or more for a column narrower than its padding.
    const int width = std::max(int(std::floor(m_columnWidth - 2 * p)), 1);
    qreal tallest = BandFrame::minimumCellHeight;
    for (int d = 0; d < int(m_cells.size()); ++d) {
        const Cell& cell = m_cells[size_t(d)];
        const int x = int(std::round(BandFrame::cellRect(d, m_columnWidth, 0).left() + p));
        qreal y = p;
        qreal used = 0;
        int count = 0;
        // Stacks one widget below the last, with spacing only between two: chips of 20 and 20
        // pixels make `used` 40 plus one chipSpacing.
        const auto place = [&](QWidget* w, int h) {
            if (count > 0) {
                y += BandFrame::chipSpacing;
                used += BandFrame::chipSpacing;
            }
            w->setGeometry(x, int(std::round(y)), width, h);
            y += h;
            used += h;
            ++count;
        };
        for (size_t i = 0; i < cell.shown; ++i)
            place(cell.chips[i], cell.chips[i]->heightForWidth(width));
        if (cell.overflowShown)
            place(cell.overflow, cell.overflow->sizeHint().height());
        tallest = std::max(tallest, std::max(2 * p + used, BandFrame::minimumCellHeight));
    }
    m_height = std::ceil(tallest);
    setFixedHeight(int(m_height));
}

// ---------------------------------------------------------------- keyboard

DueChip* DueBand::focusedChip() const
{
    auto* chip = qobject_cast<DueChip*>(QApplication::focusWidget());
    // The focus may lie on a chip outside this band, which placeOf does not find.
    return chip && placeOf(chip) ? chip : nullptr;
}

// Compares pointers only and skips pooled chips that are not shown, so a hidden or replaced chip
// has no place.
std::optional<std::pair<int, int>> DueBand::placeOf(const DueChip* chip) const
{
    for (size_t d = 0; d < m_cells.size(); ++d) {
        const Cell& cell = m_cells[d];
        for (size_t i = 0; i < cell.shown; ++i)
            if (cell.chips[i] == chip)
                return std::pair{int(d), int(i)};
    }
    return std::nullopt;
}

DueChip* DueBand::keyTarget(const DueChip* chip, int key) const
{
    const auto place = placeOf(chip);
    if (!place)
        return nullptr;
    const auto [day, index] = *place;
    const auto shown = [this](int d) { return int(m_cells[size_t(d)].shown); };
    const auto at = [this](int d, int i) { return m_cells[size_t(d)].chips[size_t(i)]; };
    const int days = int(m_cells.size());
    switch (RovingFocus::Key(key)) {
    case RovingFocus::Key::Up:
        return index > 0 ? at(day, index - 1) : nullptr;
    case RovingFocus::Key::Down:
        return index + 1 < shown(day) ? at(day, index + 1) : nullptr;
    case RovingFocus::Key::Left:
    case RovingFocus::Key::Right: {
        const int step = RovingFocus::Key(key) == RovingFocus::Key::Left ? -1 : 1;
        // Passes over days without chips. From index 2, a neighbour with two chips gives min(2,
        // 1), its second chip.
        for (int d = day + step; d >= 0 && d < days; d += step)
            if (shown(d) > 0)
                return at(d, std::min(index, shown(d) - 1));
        return nullptr;
    }
    // From the first chip itself this returns that same chip, not null.
    case RovingFocus::Key::Home:
        for (int d = 0; d < days; ++d)
            if (shown(d) > 0)
                return at(d, 0);
        return nullptr;
    case RovingFocus::Key::End:
        for (int d = days - 1; d >= 0; --d)
            if (shown(d) > 0)
                return at(d, shown(d) - 1);
        return nullptr;
    default:
        return nullptr;
    }
}

void DueBand::keyPressEvent(QKeyEvent* event)
{
    // The keys a chip leaves to its band.
    const RovingFocus::Key key = RovingFocus::of(event);
    // Keys that name no move, and Press and the page keys, fall through to QWidget, which ignores
    // them so that the parent gets them.
    if (const DueChip* chip = focusedChip()) {
        if (DueChip* target = keyTarget(chip, int(key))) {
            event->accept();
            FocusWatch::focusByKey(target);
            return;
        }
        // The band's ends: the keys stay on the chip.
        if (key != RovingFocus::Key::None && key != RovingFocus::Key::Press && key != RovingFocus::Key::PageUp
            && key != RovingFocus::Key::PageDown) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool DueBand::eventFilter(QObject* watched, QEvent* event)
{
    // The chip that takes the keyboard (by the keys, a click, a press)
    // is where Tab comes back to.
    if (event->type() == QEvent::FocusIn) {
        // The check against m_keyChip also ends the round trip from placeKeys: it stores the chip
        // before focusing it, so the resulting FocusIn changes nothing here.
        if (auto* chip = qobject_cast<DueChip*>(watched); chip && placeOf(chip) && chip != m_keyChip) {
            m_keyChip = chip;
            placeKeys();
        }
    }
    // The event is only watched; the chip still receives it.
    return QWidget::eventFilter(watched, event);
}

void DueBand::holdKeys()
{
    // Qt would hand the keyboard of a hidden chip on as if Tab had been
    // pressed, out of the band.
    m_holdingKeys = true;
    setFocus(Qt::OtherFocusReason);
}

void DueBand::placeKeys()
{
    // Order of choice: the last keyboard chip if still shown, then the first selected chip, then
    // the first chip of the first day that has one. The later loops do nothing once `key` is set.
    DueChip* key = m_keyChip && placeOf(m_keyChip) ? m_keyChip.data() : nullptr;
    for (size_t d = 0; d < m_cells.size() && !key; ++d) {
        const Cell& cell = m_cells[d];
        for (size_t i = 0; i < cell.shown && !key; ++i)
            if (cell.chips[i]->isSelected())
                key = cell.chips[i];
    }
    for (size_t d = 0; d < m_cells.size() && !key; ++d)
        if (m_cells[d].shown > 0)
            key = m_cells[d].chips[0];
    m_keyChip = key;
    // Pooled chips are included, so one shown again later is not a second Tab stop.
    for (const Cell& c : m_cells)
        for (DueChip* chip : c.chips)
            chip->setFocusPolicy(chip == key ? Qt::TabFocus : Qt::ClickFocus); // focusable, no Tab stop
    // The flag is cleared in either case, but the focus moves only if the band still has it, so a
    // widget that took it meanwhile keeps it. With no chip left, the focus goes on to the next
    // widget.
    if (std::exchange(m_holdingKeys, false) && hasFocus()) {
        if (key)
            key->setFocus(Qt::OtherFocusReason);
        else
            focusNextChild();
    }
}

QSize DueBand::sizeHint() const
{
    // Seven days of 100 pixels ask for gutterWidth + 700, rounded up.
    return QSize(int(std::ceil(BandFrame::gutterWidth + m_days.size() * m_columnWidth)), int(m_height));
}

QSize DueBand::minimumSizeHint() const
{
    return QSize(int(BandFrame::minimumWidth), int(m_height));
}

void DueBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Takes the column width that arrange passes to BandFrame::cellRect, so the frame and the
    // chips share one geometry.
    BandFrame::paint(painter, rect(), u"締め切り"_s, int(m_days.size()), m_columnWidth);
}

} // namespace tessaly
