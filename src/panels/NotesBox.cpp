/*
 * Sets up a frameless plain text editor and paints the rounded surface behind it, repainting when
 * the appearance changes.
 */
#include "panels/NotesBox.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tessaly {

NotesBox::NotesBox(QWidget* parent)
    : QWidget(parent)
    , m_editor(new QPlainTextEdit)
{
    m_editor->setFont(OrbanaToolsDesign::font(13));
    m_editor->setFrameShape(QFrame::NoFrame);
    // Lets the surface painted by the box show through the editor.
    m_editor->viewport()->setAutoFillBackground(false);
    // Tab moves the focus on instead of typing a tab, so keyboard users can leave the editor.
    m_editor->setTabChangesFocus(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_editor);
    setMinimumHeight(120);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void NotesBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrbanaToolsDesign::surface());
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

} // namespace tessaly
