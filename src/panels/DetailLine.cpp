/*
 * Lays a symbol beside a selectable value and keeps the value's colour in step with the
 * appearance. The colour is held as a function, which recolour() calls once at construction and
 * again on each appearance change.
 */
#include "panels/DetailLine.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SelectableLabel.h"
#include "design/SymbolMark.h"
#include "design/WrapLabel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tessaly {

// An empty `colour` is replaced by the primary colour here, so recolour() can call m_colour
// unchecked; calling an empty std::function throws.
DetailLine::DetailLine(const QString& symbol, const QString& value, std::function<QColor()> colour, QWidget* parent)
    : QWidget(parent)
    , m_symbol(new SymbolMark(symbol, 11.5, [] { return OrbanaToolsDesign::muted(); }, 16))
    , m_value(new SelectableLabel(value))
    , m_colour(colour ? std::move(colour) : [] { return OrbanaToolsDesign::primary(); })
{
    // The font has to be set before the symbol's height is taken from its metrics below.
    m_value->setFont(OrbanaToolsDesign::font(13));
    m_value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The symbol sits on the first line of the value.
    m_symbol->setFixedHeight(m_value->fontMetrics().height());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_value, 1, Qt::AlignTop);

    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, &DetailLine::recolour);
    recolour();
}

QString DetailLine::symbol() const
{
    return m_symbol->symbol();
}

void DetailLine::setSymbol(const QString& symbol)
{
    m_symbol->setSymbol(symbol);
}

QString DetailLine::value() const
{
    return m_value->text();
}

void DetailLine::setValue(const QString& value)
{
    m_value->setText(value);
}

// A palette stores plain colours, not the function, so they must be fetched and set again whenever
// the appearance changes.
void DetailLine::recolour()
{
    QPalette palette = m_value->palette();
    palette.setColor(QPalette::WindowText, m_colour());
    palette.setColor(QPalette::Text, m_colour());
    m_value->setPalette(palette);
}

// Independent of any DetailLine; without a `parent`, the layout it is added to provides one.
WrapLabel* DetailLine::section(const QString& title, QWidget* parent)
{
    auto* label = new WrapLabel(title, parent);
    label->setFont(OrbanaToolsDesign::font(12, QFont::DemiBold));
    label->setColour([] { return OrbanaToolsDesign::muted(); });
    return label;
}

} // namespace tessaly
