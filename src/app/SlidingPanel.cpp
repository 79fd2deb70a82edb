#include "app/SlidingPanel.h"

#include "design/OrbanaToolsDesign.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

namespace tessaly {

SlidingPanel::SlidingPanel(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_animation(new QVariantAnimation(this))
{
    content->setParent(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setShownWidth(value.toInt());
        // The fade goes with the slide; the effect is only there while it runs.
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect()))
            fade->setOpacity(openWidth() > 0 ? qreal(m_shown) / openWidth() : 1.0);
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
}

int SlidingPanel::openWidth() const
{
    if (!m_content)
        return 1;
    const int own = m_content->minimumWidth() > 0 && m_content->minimumWidth() == m_content->maximumWidth()
                        ? m_content->minimumWidth()
                        : m_content->sizeHint().width();
    return 1 + own;
}

void SlidingPanel::open(bool animate)
{
    m_open = true;
    disconnect(m_animation, &QVariantAnimation::finished, this, &SlidingPanel::finishClosing);
    m_animation->stop();
    // Turned back while leaving: the content again, not its picture.
    m_leaving = QPixmap();
    if (m_content && m_content->isHidden())
        m_content->show();
    if (!animate) {
        setGraphicsEffect(nullptr);
        setShownWidth(openWidth());
        show();
        return;
    }
    setGraphicsEffect(new QGraphicsOpacityEffect);
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(openWidth());
    show();
    m_animation->start();
}

void SlidingPanel::close(bool animate)
{
    m_open = false;
    m_animation->stop();
    if (!animate || isHidden()) {
        setGraphicsEffect(nullptr);
        finishClosing();
        return;
    }
    // The panel leaves as it was last seen: what its content turns to once
    // it is no longer wanted (an emptied detail, the overview) never shows.
    if (m_content && m_content->isVisible()) {
        m_leaving = m_content->grab();
        m_content->hide();
    }
    setGraphicsEffect(new QGraphicsOpacityEffect);
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(0);
    connect(m_animation, &QVariantAnimation::finished, this, &SlidingPanel::finishClosing, Qt::UniqueConnection);
    m_animation->start();
}

void SlidingPanel::finishClosing()
{
    disconnect(m_animation, &QVariantAnimation::finished, this, &SlidingPanel::finishClosing);
    hide();
    setShownWidth(0);
    m_leaving = QPixmap();
    // Shown with the frame when it opens again.
    if (m_content)
        m_content->show();
}

void SlidingPanel::setShownWidth(int width)
{
    m_shown = width;
    setFixedWidth(width);
    updateGeometry();
}

QSize SlidingPanel::sizeHint() const
{
    return {m_shown, m_content ? m_content->sizeHint().height() : 0};
}

QSize SlidingPanel::minimumSizeHint() const
{
    return {m_shown, 0};
}

void SlidingPanel::resizeEvent(QResizeEvent*)
{
    // The content keeps its full width; while sliding, its leading part shows.
    if (m_content)
        m_content->setGeometry(1, 0, openWidth() - 1, height());
}

void SlidingPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_leaving.isNull())
        painter.drawPixmap(1, 0, m_leaving);
    painter.fillRect(QRect(0, 0, 1, height()), OrbanaToolsDesign::divider());
}

} // namespace tessaly
