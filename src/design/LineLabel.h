#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace tessaly {

// One line of plain text (never rich text), cut with an ellipsis when its
// width is too small. Its colour is asked for at every paint, so a colour
// token follows the appearance.
class LineLabel : public QWidget {
    Q_OBJECT
public:
    explicit LineLabel(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColour(std::function<QColor()> colour);

    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    std::function<QColor()> m_colour;
};

} // namespace tessaly
