/*
 * A chip showing a time, whose popover offers a field for typing one and a list of choices.
 * makeContent() builds both anew at each opening, opened() scrolls the list to the row nearest the
 * current time, and closed() drops the pointers. Typed text goes through applyTyped() and rows
 * through choose(); both emit picked and close the popover, and neither changes the chip's own
 * time, which is set by setTime(). An event filter on both controls moves the keyboard between
 * them.
 */
#include "week/TimeChip.h"

#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/RovingFocus.h"
#include "week/JaFormat.h"
#include "week/TimeChoices.h"
#include "week/TimeRowDelegate.h"
#include "week/TypedTime.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int listWidth = 200;
constexpr int listHeight = 300;
constexpr int fieldInset = 8;

} // namespace

TimeChip::TimeChip(const QDateTime& time, QList<QDateTime> choices, std::optional<QString> note, QWidget* parent)
    : PopoverChip(JaFormat::time(time), std::move(note), parent)
    , m_time(time)
    , m_choices(std::move(choices))
{
}

// Keeps the caption and the accessible name in step. Rows already in an open list keep the current
// mark fillList() gave them; the next opening works it out from the new time.
void TimeChip::setTime(const QDateTime& time)
{
    m_time = time;
    setText(JaFormat::time(time));
    setAccessibleName(text());
}

void TimeChip::setChoices(QList<QDateTime> choices)
{
    m_choices = std::move(choices);
}

QLineEdit* TimeChip::field() const
{
    return isOpen() ? m_field : nullptr;
}

QListWidget* TimeChip::list() const
{
    return isOpen() ? m_list : nullptr;
}

QWidget* TimeChip::makeContent()
{
    auto* content = new QWidget;
    content->setFixedSize(listWidth, listHeight);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_field = new QLineEdit(content);
    m_field->setPlaceholderText(u"10:30 のように入れる"_s);
    m_field->setFont(OrbanaToolsDesign::font(13));
    // Brings back text left from an earlier opening that was closed without applying it. It is set
    // before textChanged is connected, so it is not written back to m_typed.
    m_field->setText(m_typed);
    m_field->setAccessibleName(u"時刻を入れる"_s);
    m_field->installEventFilter(this);
    auto* fieldBox = new QVBoxLayout;
    fieldBox->setContentsMargins(fieldInset, fieldInset, fieldInset, fieldInset);
    fieldBox->addWidget(m_field);
    layout->addLayout(fieldBox);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { m_typed = text; });
    connect(m_field, &QLineEdit::returnPressed, this, &TimeChip::applyTyped);

    layout->addWidget(new OrbanaPanelDivider(false, content));

    m_list = new QListWidget(content);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new TimeRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by the keys from the field; a click picks and leaves the
    // keyboard where it was.
    m_list->setFocusPolicy(Qt::TabFocus);
    m_list->setAccessibleName(u"時刻を選ぶ"_s);
    m_list->installEventFilter(this);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->setAutoFillBackground(false);
    // The viewport is the receiver, so the connection ends with it and does not pile up over
    // repeated openings.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, m_list->viewport(),
            qOverload<>(&QWidget::update));
    layout->addWidget(m_list, 1);
    fillList();
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        choose(item->data(TimeRowDelegate::MomentRole).toDateTime());
    });
    return content;
}

void TimeChip::closed()
{
    // The controls are deleted with the popover, so the pointers must not be used past this point.
    m_field = nullptr;
    m_list = nullptr;
}

QWidget* TimeChip::keyboardTarget() const
{
    // Asked for by setOpen() after makeContent(), so the field exists by then.
    return m_field;
}

int TimeChip::nearestRow() const
{
    // Gives -1 when there are no choices; callers have to allow for that.
    return int(m_choices.indexOf(TimeChoices::nearest(m_choices, m_time)));
}

void TimeChip::opened()
{
    // Centre the list on the row nearest the current time. No row is the
    // list's current one until the keys enter it: a screen reader would
    // take it for focused while the field has the keyboard (and the list
    // would start at its first row).
    m_list->setCurrentIndex(QModelIndex());
    const int row = nearestRow();
    if (row >= 0)
        m_list->scrollToItem(m_list->item(row), QAbstractItemView::PositionAtCenter);
}

void TimeChip::enterList()
{
    // With no rows the keyboard stays in the field.
    if (m_list->count() == 0)
        return;
    FocusWatch::focusByKey(m_list);
    // The focus change may also queue this call from eventFilter(); the second run finds a current
    // item and returns.
    showKeyRow();
}

void TimeChip::showKeyRow()
{
    // After the list's own focus is told, its row: a screen reader ends on it.
    if (!m_list || !m_list->hasFocus() || m_list->currentItem() || m_list->count() == 0)
        return;
    // A nearest row of -1 becomes row 0. NoUpdate makes the row current without selecting it.
    m_list->setCurrentRow(std::max(nearestRow(), 0), QItemSelectionModel::NoUpdate);
    m_list->scrollToItem(m_list->currentItem());
}

bool TimeChip::eventFilter(QObject* watched, QEvent* event)
{
    // False while makeContent() is still running and once the popover has closed, so events from
    // those moments take the base class's path.
    if (!isOpen() || (watched != m_field && watched != m_list))
        return PopoverChip::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Tab into the list: its row once Qt has told of the list.
        if (watched == m_list && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            QMetaObject::invokeMethod(this, &TimeChip::showKeyRow, Qt::QueuedConnection);
        break;
    case QEvent::FocusOut: {
        // The keyboard left the list for the field: no row stays focused.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A popup or a switch to another window takes the focus only for a while, so the row is
        // kept for the return.
        if (watched == m_list && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            m_list->setCurrentIndex(QModelIndex());
        break;
    }
    case QEvent::KeyPress:
        if (keyPressed(watched, RovingFocus::of(static_cast<QKeyEvent*>(event))))
            return true;
        break;
    default:
        break;
    }
    return PopoverChip::eventFilter(watched, event);
}

bool TimeChip::keyPressed(QObject* watched, RovingFocus::Key key)
{
    if (watched == m_field && key == RovingFocus::Key::Down) {
        enterList();
        return true;
    }
    if (watched != m_list)
        return false;
    // currentRow() is -1 without a current row, so Up leaves the list from there as well as from
    // row 0.
    if (key == RovingFocus::Key::Up && m_list->currentRow() <= 0) {
        FocusWatch::focusByKey(m_field);
        return true;
    }
    if (key == RovingFocus::Key::Press && m_list->currentItem()) {
        choose(m_list->currentItem()->data(TimeRowDelegate::MomentRole).toDateTime());
        return true;
    }
    // Other keys go on to the list itself, which moves its current row on Up and Down.
    return false;
}

void TimeChip::fillList()
{
    for (const QDateTime& choice : m_choices) {
        // Constructed with the list as parent, the item appends itself, so row numbers equal
        // positions in m_choices; nearestRow() relies on this.
        auto* item = new QListWidgetItem(JaFormat::time(choice), m_list);
        item->setData(TimeRowDelegate::MomentRole, choice);
        item->setData(TimeRowDelegate::CurrentRole, TimeChoices::isCurrent(choice, m_time));
        // Lengths are shown only for a chip that carries a note, and only on rows for which
        // rowLength() gives one.
        if (note()) {
            if (const auto length = TimeChoices::rowLength(m_choices, choice)) {
                item->setData(TimeRowDelegate::LengthRole, *length);
                // Read as drawn: the time, then the length.
                item->setData(Qt::AccessibleTextRole, item->text() + u"、"_s + *length);
            }
        }
    }
}

void TimeChip::applyTyped()
{
    const std::optional<QDateTime> time = TypedTime::resolve(m_typed, m_choices);
    // Text that does not resolve stays in the field with the popover open, so it can be corrected.
    if (!time)
        return;
    // A slot connected to picked may delete the chip; the guarded pointer turns null then, and no
    // member is touched afterwards.
    const QPointer<TimeChip> alive(this);
    Q_EMIT picked(*time);
    if (!alive)
        return;
    // Once applied, the text is forgotten and the next opening starts with an empty field.
    // choose() does not do this, so half-typed text survives picking a row.
    m_typed.clear();
    setOpen(false);
}

void TimeChip::choose(const QDateTime& time)
{
    const QPointer<TimeChip> alive(this);
    Q_EMIT picked(time);
    if (alive)
        setOpen(false);
}

} // namespace tessaly
