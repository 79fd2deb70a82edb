/*
 * Keeps a plain-text edit exactly as tall as its wrapped text. Text changes and resizes both run
 * fitHeight(), which measures through heightForWidth() and fixes the widget's height to the
 * result. Changes made by setText() go the same way, but m_settingText is raised around them so
 * that `edited` is not emitted.
 */
#include "panels/TitleField.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace tessaly {

TitleField::TitleField(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QTextEdit::textChanged, this, [this] {
        fitHeight();
        if (!m_settingText)
            Q_EMIT edited(toPlainText());
    });
    fitHeight();
}

void TitleField::setText(const QString& text)
{
    // setPlainText() resets the cursor and the undo history, so text that is already there is left
    // untouched.
    if (text == toPlainText())
        return;
    const int position = textCursor().position();
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
    QTextCursor cursor = textCursor();
    // Clamped to the new length: a cursor at 10 lands at 4 when the new text has 4 characters.
    cursor.setPosition(std::min(position, int(text.size())));
    setTextCursor(cursor);
}

int TitleField::heightForWidth(int width) const
{
    // Measured on a copy, because setting the text width on the live document would lay out the
    // shown text anew.
    QTextDocument* doc = document()->clone();
    doc->setTextWidth(std::max(1, width - 2 * frameWidth()));
    if (doc->isEmpty())
        doc->setPlainText(QStringLiteral(" "));
    const int height = int(std::ceil(doc->size().height())) + 2 * frameWidth();
    delete doc;
    return height;
}

QSize TitleField::sizeHint() const
{
    return {200, heightForWidth(std::max(width(), 200))};
}

QSize TitleField::minimumSizeHint() const
{
    return {40, fontMetrics().height()};
}

void TitleField::fitHeight()
{
    const int height = heightForWidth(width());
    // setFixedHeight() can lead back here through resizeEvent(); the equal height ends that round.
    if (height != this->height()) {
        setFixedHeight(height);
        updateGeometry();
    }
}

void TitleField::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void TitleField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT submitted();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

} // namespace tessaly
