/*
 * Small builders for layouts, labels and link addresses, free of shared state; the widgets and
 * rows they create have no parent, so the caller must place them in a layout or give them one.
 */
#include "panels/DetailLayout.h"

#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessaly::detailview {

QVBoxLayout* columnOf(QWidget* box, int spacing, const QMargins& margins)
{
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    return column;
}

QWidget* insetTop(QWidget* widget, int top)
{
    auto* box = new QWidget;
    columnOf(box, 0, QMargins(0, top, 0, 0))->addWidget(widget);
    return box;
}

WrapLabel* label(const QString& text, qreal pixels, QFont::Weight weight, std::function<QColor()> colour)
{
    auto* l = new WrapLabel(text);
    l->setFont(OrbanaToolsDesign::font(pixels, weight));
    l->setColour(std::move(colour));
    return l;
}

QHBoxLayout* inset(QWidget* widget, int side, Qt::Alignment alignment)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(side, 0, side, 0);
    row->setSpacing(0);
    row->addWidget(widget, 0, alignment);
    // The stretch takes the spare width, leaving the widget at the left.
    if (alignment & Qt::AlignLeft)
        row->addStretch(1);
    return row;
}

std::optional<QUrl> webAddress(const QString& text)
{
    // Strict parsing rejects malformed text, but "issues/12" is still a valid relative URL; the
    // host check turns that away.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace tessaly::detailview
