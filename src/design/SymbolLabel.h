#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace tessaly {

// One symbol (see Symbol) drawn centred in a box of fixed size, in a colour
// asked for at every paint so that it follows the appearance.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(QString symbol, qreal pixels, std::function<QColor()> colour, QSize box, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_pixels;
    std::function<QColor()> m_colour;
};

} // namespace tessaly
