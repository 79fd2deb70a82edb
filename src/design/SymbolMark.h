#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;

namespace tessaly {

// One symbol in a fixed-width frame, as the detail views place it before a
// line of text. Besides the shared symbols (Symbol), it draws those of the
// detail views: "bell.slash", "door.left.hand.open", "ellipsis.circle" and
// the guests' answers "checkmark.circle.fill", "xmark.circle",
// "questionmark.circle" and "circle", and the issue facts "number", "tag"
// and "circle.dashed". The colour is asked for at every
// paint, so a colour token follows the appearance.
class SymbolMark : public QWidget {
    Q_OBJECT
public:
    SymbolMark(const QString& symbol, qreal pixels, std::function<QColor()> colour, int width,
               QWidget* parent = nullptr);
    // A mark of a fixed `box` that leaves the mouse to what is under it.
    SymbolMark(const QString& symbol, qreal pixels, std::function<QColor()> colour, QSize box,
               QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setColour(std::function<QColor()> colour);
    QColor colour() const { return m_colour(); }

    QSize sizeHint() const override;

    // Draws `name` centred in `box` at the size that goes with text of
    // `pixels`; names neither this class nor Symbol knows draw nothing.
    static void paint(QPainter& painter, const QString& name, const QRectF& box, qreal pixels, const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_pixels;
    std::function<QColor()> m_colour;
    int m_width;
};

} // namespace tessaly
