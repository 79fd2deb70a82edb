/*
 * Puts a content widget in a layout whose left margin leaves room for the painted bar.
 */
#include "issues/views/MarkdownQuote.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tessaly {

MarkdownQuote::MarkdownQuote(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    // It grows as its content's batches come: its bar is painted further
    // down only.
    setAttribute(Qt::WA_StaticContents);
    auto* layout = new QVBoxLayout(this);
    // The content starts 10 pixels in and the bar takes the first 3, which leaves a gap of 7.
    layout->setContentsMargins(indent, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

QSize MarkdownQuote::sizeHint() const
{
    return layout()->sizeHint();
}

void MarkdownQuote::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Uses the current height, so the bar follows the content as it grows.
    painter.fillRect(QRect(0, 0, barWidth, height()), OrbanaToolsDesign::divider());
}

} // namespace tessaly
