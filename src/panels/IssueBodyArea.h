#pragma once

#include "design/AccessibleControl.h"

#include <QPoint>
#include <QWidget>

namespace tessaly {

// The rendered body of an issue as one clickable rectangle: its content
// (the Markdown view, or the word that there is no body) inset 6 pixels,
// on a faint surface fill while the pointer is over it, with the tooltip
// "押すと直せます". A left click anywhere that is not on a link (the
// Markdown view keeps those presses for itself) reports clicked(); a drag
// does not.
//
// The fill reaches 6 pixels beyond the text on either side: place the area
// with a negative margin of 6 for its text to line up with the rows above.
//
// Tab reaches it (it wears the focus ring then), and Space or Return does
// what a click does, reported through pressedByKeys().
//
// A screen reader reads it as the section "本文" around the body's text,
// described by its tooltip, whose press action does what a click does.
class IssueBodyArea : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit IssueBodyArea(QWidget* parent = nullptr);

    ~IssueBodyArea() override;

    // Replaces the content; the old one is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    bool isHovered() const { return m_hover; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Section; }
    QString accessibleNameNow() const override { return QStringLiteral("本文"); }
    void doAccessibleAction(const QString& action) override;

Q_SIGNALS:
    void clicked();
    void pressedByKeys();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_content = nullptr;
    bool m_hover = false;
    bool m_pressed = false;
    QPoint m_pressAt;
};

} // namespace tessaly
