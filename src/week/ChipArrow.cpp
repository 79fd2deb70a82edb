/*
 * Draws one fixed-size arrow symbol and repaints it whenever the appearance changes.
 */
#include "week/ChipArrow.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/Symbol.h"

#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr qreal pixels = 10;

} // namespace

ChipArrow::ChipArrow(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass through to the widget beneath, so the arrow never takes a click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(u"から"_s);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

QSize ChipArrow::sizeHint() const
{
    const QSizeF s = Symbol::size(u"arrow.right"_s, pixels);
    // Rounded up so nothing is cut, plus two spare pixels: a 9.2 pixel width gives 10 + 2 = 12.
    return QSize(int(std::ceil(s.width())) + 2, int(std::ceil(s.height())) + 2);
}

void ChipArrow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Symbol::paint(painter, u"arrow.right"_s, QRectF(rect()), pixels, OrbanaToolsDesign::muted(), true);
}

} // namespace tessaly
