#pragma once

#include <QAbstractButton>

#include <functional>

namespace tessaly {

// A borderless button showing one symbol (15 pixels, medium weight, in the
// primary colour) centred in a 30 × 28 frame that responds to clicks over
// its whole rectangle, faded while disabled, ringed (FocusRing) while it has
// the keyboard focus. Its help text is the tooltip.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(const QString& symbol, const QString& help, std::function<void()> action,
               QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString help() const { return toolTip(); }

    QSize sizeHint() const override { return {30, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    std::function<void()> m_action;
};

} // namespace tessaly
