#include "panels/IssueBodyArea.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "issues/views/MarkdownView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace tessaly {

IssueBodyArea::IssueBodyArea(QWidget* parent)
    : QWidget(parent)
{
    // A long body grows at its bottom while its blocks come: what was
    // painted stays (the hover fill is painted again whole, resizeEvent()).
    setAttribute(Qt::WA_StaticContents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    PlainToolTip::set(this, u"押すと直せます"_s);
    // A button to the keyboard: Tab reaches it.
    setFocusPolicy(Qt::TabFocus);
    FocusWatch::install();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

IssueBodyArea::~IssueBodyArea()
{
    // A long body is freed a piece at a time, after the area.
    MarkdownView::dispose(std::exchange(m_content, nullptr));
}

void IssueBodyArea::setContent(QWidget* content)
{
    MarkdownView::dispose(m_content);
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void IssueBodyArea::paintEvent(QPaintEvent*)
{
    const bool ringed = FocusRing::shown(this);
    if (!m_hover && !ringed)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_hover) {
        QColor fill = OrbanaToolsDesign::surface();
        fill.setAlphaF(fill.alphaF() * 0.7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    if (ringed)
        FocusRing::paint(painter, QRectF(rect()), 4);
}

void IssueBodyArea::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        Q_EMIT pressedByKeys();
        return;
    }
    QWidget::keyPressEvent(event);
}

void IssueBodyArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The fill's rounded corners follow the edge.
    if (m_hover)
        update();
}

void IssueBodyArea::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void IssueBodyArea::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void IssueBodyArea::mousePressEvent(QMouseEvent* event)
{
    // Presses on links never come here: the Markdown view takes them.
    m_pressed = event->button() == Qt::LeftButton;
    m_pressAt = event->position().toPoint();
    event->setAccepted(m_pressed);
}

void IssueBodyArea::mouseReleaseEvent(QMouseEvent* event)
{
    const bool pressed = std::exchange(m_pressed, false);
    if (!pressed || event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const bool moved = (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance();
    if (rect().contains(at) && !moved)
        Q_EMIT clicked();
}

void IssueBodyArea::doAccessibleAction(const QString& action)
{
    Q_UNUSED(action); // pressing is all the area does
    Q_EMIT clicked();
}

} // namespace tessaly
