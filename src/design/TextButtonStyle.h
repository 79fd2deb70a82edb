#pragma once

#include <QColor>
#include <QMargins>
#include <QProxyStyle>

#include <optional>

class QAbstractButton;

namespace tessaly {

// The common drawing of the two text-button looks: a rounded box (corner
// radius 5) behind the padded label, an optional outline, and the label in
// one colour, and the focus ring (FocusRing) while it has the keyboard
// focus. A disabled button is drawn whole at `disabledOpacity`, so it is
// seen not to respond. Subclasses give the colours, padding and font;
// colours are read at every paint, so the buttons follow the appearance.
class TextButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;

    static constexpr qreal cornerRadius = 5;
    // How opaque a disabled button is drawn (this and the other buttons of
    // the design use the same fading).
    static constexpr qreal disabledOpacity = 0.4;

protected:
    TextButtonStyle() = default;

    // Puts the style and its font on a button; the button keeps working
    // as a normal push button (keyboard, default, shortcuts).
    void applyTo(QAbstractButton* button) const;

    virtual QColor fill(bool pressed) const = 0;
    virtual QColor text() const = 0;
    virtual std::optional<QColor> outline() const = 0;
    virtual QMargins padding() const = 0;
    virtual QFont font() const = 0;
};

} // namespace tessaly
