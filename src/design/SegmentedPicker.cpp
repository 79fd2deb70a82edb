/*
 * Builds a row of checkable buttons that look like one joined control and lets a button group keep
 * the choice. The group's ids are the segments' values, so reading and setting the value go
 * through the group alone. Clicks leave as chosen(), while a segment switched on by whatever means
 * also moves the single Tab stop to it.
 */
#include "design/SegmentedPicker.h"

#include "design/AccessibleControl.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/TextButtonStyle.h"
#include "design/WidgetAccessible.h"

#include <QAbstractButton>
#include <QAccessibleEvent>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessaly {

namespace {

// A screen reader reads a segment as a radio button of its picker.
class Segment : public QAbstractButton, public AccessibleControl {
public:
    // The two flags tell which ends are outer ones, to be rounded; a lone segment is both first
    // and last.
    Segment(const QString& text, bool first, bool last)
        : m_first(first)
        , m_last(last)
    {
        setText(text);
        setCheckable(true);
        setFont(OrbanaToolsDesign::font(12));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        FocusWatch::install();
        // The state in the event names what changed, not its new value, so checked is set even
        // when the segment was switched off; the new value comes from addAccessibleState().
        connect(this, &QAbstractButton::toggled, this, [this] {
            if (!accessibilityActive())
                return;
            QAccessible::State state;
            state.checked = true;
            QAccessibleStateChangeEvent event(this, state);
            tellAccessibility(&event);
        });
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    void addAccessibleState(QAccessible::State& state) const override
    {
        state.checkable = true;
        state.checked = isChecked();
    }
    void doAccessibleAction(const QString& action) override
    {
        Q_UNUSED(action); // pressing chooses the segment
        click();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        // Rounded up so that the text is not cut, plus 12 pixels on either side: a text 30.2 wide
        // gives 31 + 24 = 55.
        return {int(std::ceil(fm.horizontalAdvance(text()))) + 24, 24};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (!isEnabled())
            painter.setOpacity(TextButtonStyle::disabledOpacity);
        // The half pixel puts the 1-pixel outline wholly inside the widget. Inner sides stay flush
        // with the edge, so neighbours meet without a gap.
        const QRectF box = QRectF(rect()).adjusted(m_first ? 0.5 : 0, 0.5, m_last ? -0.5 : 0, -0.5);
        QPainterPath shape;
        // An inner side is pushed 6 pixels out, more than the corner radius of 5, so its round
        // corners fall outside the widget and the clip leaves a straight edge. A middle segment 40
        // wide runs from -6 to 46, with its corners ending at -1 and 41.
        shape.addRoundedRect(box.adjusted(m_first ? 0 : -6, 0, m_last ? 0 : 6, 0), 5, 5);
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        shape = shape.intersected(clip);
        painter.fillPath(shape, isChecked() ? OrbanaToolsDesign::accent() : OrbanaToolsDesign::surface());
        painter.setPen(QPen(OrbanaToolsDesign::divider(), 1));
        painter.drawPath(shape);
        painter.setPen(isChecked() ? OrbanaToolsDesign::background() : OrbanaToolsDesign::primary());
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (FocusRing::shown(this))
            FocusRing::paint(painter, QRectF(rect()), 5);
    }

private:
    bool m_first;
    bool m_last;
};

} // namespace

SegmentedPicker::SegmentedPicker(const QList<QPair<QString, int>>& segments, QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        auto* segment = new Segment(segments[i].first, i == 0, i == segments.size() - 1);
        m_group->addButton(segment, segments[i].second);
        row->addWidget(segment);
        connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, segment, qOverload<>(&QWidget::update));
    }
    // Clicks raise idClicked, including the click() made for a screen reader; setChecked() in
    // setValue() raises only idToggled, which keeps chosen() silent for values set by code.
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedPicker::chosen);
    // A change of choice toggles two segments, one off and one on; only the second needs an
    // update.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            keepOneTabStop();
    });
    keepOneTabStop();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Its segments are a group of radio buttons: Tab reaches the chosen one,
    // the arrows choose another.
    WidgetAccessible::setRole(this, QAccessible::Grouping);
}

int SegmentedPicker::value() const
{
    return m_group->checkedId();
}

void SegmentedPicker::setValue(int value)
{
    if (QAbstractButton* b = m_group->button(value)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the choice is cleared.
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons())
        b->setChecked(false);
    m_group->setExclusive(true);
    // Needed here because the idToggled handler ignores segments being switched off; the first
    // segment becomes the Tab stop again.
    keepOneTabStop();
}

void SegmentedPicker::keepOneTabStop()
{
    const QList<QAbstractButton*> buttons = m_group->buttons();
    QAbstractButton* stop = m_group->checkedButton();
    if (!stop && !buttons.isEmpty())
        stop = buttons.front();
    for (QAbstractButton* b : buttons)
        b->setFocusPolicy(b == stop ? Qt::TabFocus : Qt::NoFocus);
}

// Counts segments in the order given to the constructor, not by value: with values 7 and 30,
// segment(1) is the one for 30 and segment(2) is null.
QAbstractButton* SegmentedPicker::segment(int index) const
{
    const auto buttons = m_group->buttons();
    return index >= 0 && index < buttons.size() ? buttons[index] : nullptr;
}

} // namespace tessaly
