#include "app/OrbanaStatusBar.h"

#include "app/WebsiteLink.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tessaly {

OrbanaStatusBar::OrbanaStatusBar(QWidget* leading, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_leading(leading)
    , m_trailing(trailing)
    , m_link(new WebsiteLink(11.5, 8, 3, this))
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(OrbanaToolsDesign::font(11.5));
    PlainToolTip::set(m_link, QStringLiteral("つくり手のサイトを開きます"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(14);
    if (m_leading)
        row->addWidget(m_leading, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (m_trailing)
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    row->addWidget(m_link, 0, Qt::AlignVCenter);

    applyColours();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, [this] {
        applyColours();
        update();
    });
}

QSize OrbanaStatusBar::sizeHint() const
{
    return {QWidget::sizeHint().width(), barHeight};
}

QSize OrbanaStatusBar::minimumSizeHint() const
{
    return {QWidget::minimumSizeHint().width(), barHeight};
}

void OrbanaStatusBar::applyColours()
{
    // The slots inherit the muted text colour through the palette.
    QPalette p = palette();
    const QColor muted = OrbanaToolsDesign::muted();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, muted);
    setPalette(p);
}

void OrbanaStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::surface());
    // The hairline lies over the top edge, inside the 24 pixels.
    painter.fillRect(QRect(0, 0, width(), 1), OrbanaToolsDesign::divider());
}

} // namespace tessaly
