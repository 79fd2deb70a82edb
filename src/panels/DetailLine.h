#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace tessaly {

class SymbolMark;
class WrapLabel;

// A fact of a detail view: a symbol (11.5 pixels, muted, in a 16-pixel
// frame) before a value (13 pixels, in the given colour or the primary
// one) that wraps onto as many lines as it needs and can be selected.
// Shared by the event, issue and milestone detail views.
class DetailLine : public QWidget {
    Q_OBJECT
public:
    DetailLine(const QString& symbol, const QString& value, std::function<QColor()> colour = {},
               QWidget* parent = nullptr);

    QString symbol() const;
    void setSymbol(const QString& symbol);
    QString value() const;
    void setValue(const QString& value);
    QLabel* label() const { return m_value; }

    // The small heading above a group of facts: the text as given, 12-pixel
    // semibold in the muted colour.
    static WrapLabel* section(const QString& title, QWidget* parent = nullptr);

private:
    void recolour();

    SymbolMark* m_symbol;
    QLabel* m_value;
    std::function<QColor()> m_colour;
};

} // namespace tessaly
