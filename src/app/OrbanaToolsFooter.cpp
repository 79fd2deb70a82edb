#include "app/OrbanaToolsFooter.h"

#include "app/WebsiteLink.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessaly {

QString OrbanaToolsFooter::taglineText()
{
    return QStringLiteral("ひとりの仕事を静かに支える、小さな道具。");
}

OrbanaToolsFooter::OrbanaToolsFooter(QWidget* parent)
    : QWidget(parent)
    , m_tagline(new WrapLabel(taglineText()))
    , m_link(new WebsiteLink(11, 9, 6))
{
    m_tagline->setFont(OrbanaToolsDesign::font(10));
    m_tagline->setColour([] { return OrbanaToolsDesign::muted(); });
    m_tagline->setAlignment(Qt::AlignRight);

    auto* column = new QWidget;
    column->setMaximumWidth(300);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addWidget(m_tagline);
    stack->addWidget(m_link, 0, Qt::AlignRight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(20);
    row->addStretch(1);
    row->addWidget(column, 0, Qt::AlignVCenter);
}

} // namespace tessaly
