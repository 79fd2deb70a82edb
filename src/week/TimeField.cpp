#include "week/TimeField.h"

#include "week/TypedTime.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int lastMinute = 24 * 60 - 1;
// Longer than any way of writing a time: not taken as typing.
constexpr qsizetype longestText = 16;

int minuteOfDay(const QTime& time)
{
    return time.hour() * 60 + time.minute();
}

} // namespace

TimeField::TimeField(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(true);
    lineEdit()->setText(format(m_time));
    connect(this, &QAbstractSpinBox::editingFinished, this, &TimeField::finishEditing);
}

QString TimeField::format(const QTime& time)
{
    return QString::number(time.hour()) + u':' + QString::number(time.minute()).rightJustified(2, u'0');
}

void TimeField::setTime(const QTime& time)
{
    m_time = QTime(time.hour(), time.minute());
    show(m_time);
}

void TimeField::show(const QTime& time)
{
    const QString shown = format(time);
    if (lineEdit()->text() != shown)
        lineEdit()->setText(shown);
    update();
}

bool TimeField::take()
{
    const QString typed = lineEdit()->text();
    if (typed == format(m_time))
        return true;
    const std::optional<QTime> time = TypedTime::parse(typed);
    if (!time)
        return false;
    const bool changed = *time != m_time;
    m_time = *time;
    show(m_time);
    // A copy: a receiver that sets the field anew does not change what
    // the next receiver is told.
    if (changed)
        Q_EMIT timeChanged(QTime(*time));
    return true;
}

void TimeField::finishEditing()
{
    const QString typed = lineEdit()->text();
    if (take()) {
        Q_EMIT accepted();
        return;
    }
    Q_EMIT refused(typed);
    // Return leaves the text to be mended; leaving the field brings back
    // the time that is kept.
    if (hasFocus())
        selectAll();
    else
        show(m_time);
}

void TimeField::stepBy(int steps)
{
    // What was typed and reads as a time counts first; other text gives
    // way to the kept time.
    const bool typedTime = take();
    const QString shown = lineEdit()->text();
    const qsizetype colon = shown.indexOf(u':');
    const bool hours = typedTime && colon >= 0 && lineEdit()->cursorPosition() <= colon;
    const int step = hours ? 60 : 1;
    const int minutes = std::clamp(minuteOfDay(m_time) + steps * step, 0, lastMinute);
    const QTime time(minutes / 60, minutes % 60);
    const bool changed = time != m_time;
    m_time = time;
    show(m_time);
    // The cursor stays in the part that was stepped.
    lineEdit()->setCursorPosition(hours ? 0 : int(lineEdit()->text().size()));
    if (changed)
        Q_EMIT timeChanged(QTime(time));
    Q_EMIT accepted();
}

QAbstractSpinBox::StepEnabled TimeField::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (minuteOfDay(m_time) < lastMinute)
        enabled |= StepUpEnabled;
    if (minuteOfDay(m_time) > 0)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State TimeField::validate(QString& input, int&) const
{
    // Any text may be typed on the way to a time; it is judged when taken.
    if (input.size() > longestText)
        return QValidator::Invalid;
    return TypedTime::parse(input) ? QValidator::Acceptable : QValidator::Intermediate;
}

QSize TimeField::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    // The widest time, and room for the cursor.
    QSize content(metrics.horizontalAdvance(u"23:59"_s) + 2, lineEdit()->sizeHint().height());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

QSize TimeField::minimumSizeHint() const
{
    return sizeHint();
}

} // namespace tessaly
