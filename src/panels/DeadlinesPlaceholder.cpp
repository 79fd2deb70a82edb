/*
 * Stacks a heading over a muted hint, both with fixed texts that the static functions also give to
 * callers.
 */
#include "panels/DeadlinesPlaceholder.h"

#include "design/OrbanaToolsDesign.h"
#include "design/SectionLabel.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

QString DeadlinesPlaceholder::headingText()
{
    return u"締め切り"_s;
}

QString DeadlinesPlaceholder::hintText()
{
    return u"GitHub につなぐと、期日を付けたイシューとマイルストーンがここに出ます（いつもの画面の右の欄からつなぎます）。"_s;
}

DeadlinesPlaceholder::DeadlinesPlaceholder(QWidget* parent)
    : QWidget(parent)
    , m_heading(new SectionLabel(headingText()))
    , m_hint(new WrapLabel(hintText()))
{
    m_hint->setFont(OrbanaToolsDesign::font(11.5));
    m_hint->setColour([] { return OrbanaToolsDesign::muted(); });
    m_hint->setContentsMargins(12, 0, 12, 8);

    // The labels have no parent until this layout adds them to the placeholder, which then deletes
    // them with itself.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_heading);
    column->addWidget(m_hint);
}

} // namespace tessaly
