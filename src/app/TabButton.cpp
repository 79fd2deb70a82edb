/*
 * Paints a tab's label and, when selected, its underline, and tells screen readers about the
 * selection. The selected flag is separate from the button's checked state, and a click does not
 * change it: whoever handles clicked() has to call setSelected() on the tabs concerned.
 */
#include "app/TabButton.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WidgetAccessible.h"

#include <QAccessibleEvent>
#include <QPainter>

#include <cmath>

namespace tessaly {

TabButton::TabButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void TabButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // The bold label usually has another width, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
    // Sent after the flag is set, so a reader querying the state in response gets the new one.
    if (accessibilityActive()) {
        QAccessibleEvent event(this, selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
        tellAccessibility(&event);
    }
}

void TabButton::addAccessibleState(QAccessible::State& state) const
{
    state.selectable = true;
    state.selected = m_selected;
}

void TabButton::doAccessibleAction(const QString& action)
{
    Q_UNUSED(action); // pressing is all a tab does
    click();
}

QFont TabButton::labelFont() const
{
    return OrbanaToolsDesign::font(14, m_selected ? QFont::Bold : QFont::Normal);
}

QSize TabButton::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    // The 28 is the 14 on each side that paintEvent() leaves free: a label 40.3 wide gives 41 + 28
    // = 69.
    return {int(std::ceil(fm.horizontalAdvance(text()))) + 28, tabHeight};
}

void TabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(labelFont());
    painter.setPen(m_selected ? OrbanaToolsDesign::primary() : OrbanaToolsDesign::muted());
    painter.drawText(rect().adjusted(14, 0, -14, 0), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (m_selected)
        painter.fillRect(QRect(0, height() - underline, width(), underline), OrbanaToolsDesign::accent());
}

} // namespace tessaly
