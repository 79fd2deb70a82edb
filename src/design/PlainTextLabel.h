#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace tessaly {

// What the plain-text labels (LineLabel, WrapLabel) share: their text, shown
// as plain text (never rich text) and named for accessibility, and a colour
// asked for at every paint, so a colour token follows the appearance. The
// name says the text without the marks that isolate outside text. A new
// text, font or margin asks the layout for a new size.
class PlainTextLabel : public QWidget {
    Q_OBJECT
public:
    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColour(std::function<QColor()> colour);

protected:
    explicit PlainTextLabel(const QString& text, QWidget* parent);

    // The colour to paint the text in now.
    QColor colour() const;

    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    std::function<QColor()> m_colour;
};

} // namespace tessaly
