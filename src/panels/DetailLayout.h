#pragma once

#include <QFont>
#include <QMargins>
#include <QUrl>

#include <functional>
#include <optional>

class QHBoxLayout;
class QString;
class QVBoxLayout;
class QWidget;

namespace tessaly {

class WrapLabel;

// The small pieces the detail views (event, issue, milestone, comment) are
// laid out with.
namespace detailview {

// A column layout on `box` with the given spacing and margins.
QVBoxLayout* columnOf(QWidget* box, int spacing, const QMargins& margins = {});

// `widget` in a box of its own, `top` pixels below the box's top.
QWidget* insetTop(QWidget* widget, int top);

// A wrapping label in the interface font at `pixels`, drawn in `colour`.
WrapLabel* label(const QString& text, qreal pixels, QFont::Weight weight, std::function<QColor()> colour);

// A row holding `widget` with `side` pixels on either side; with
// Qt::AlignLeft the widget keeps its own width at the left.
QHBoxLayout* inset(QWidget* widget, int side, Qt::Alignment alignment = {});

// GitHub's address of an item as a URL, or none when the text is no
// absolute address with a host.
std::optional<QUrl> webAddress(const QString& text);

} // namespace detailview

} // namespace tessaly
