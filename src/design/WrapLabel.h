#pragma once

#include "design/PlainTextLabel.h"

#include <QVarLengthArray>

class QTextLayout;

namespace tessaly {

// A label of plain text (never rich text) that wraps onto as many lines as
// its width needs, breaking inside long words or URLs rather than growing
// wider. Its colour is asked for at every paint, so a colour token follows
// the appearance.
class WrapLabel : public PlainTextLabel {
    Q_OBJECT
public:
    explicit WrapLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setAlignment(Qt::Alignment horizontal);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The lines the text breaks into at a widget width (for tests).
    QStringList lines(int width) const;

    // Lays `layout` out in lines of `width` the way this label wraps (inside
    // long words when needed); returns the height used.
    static qreal layOut(QTextLayout& layout, qreal width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Qt::Alignment m_alignment = Qt::AlignLeft;
    // The heights at the last few widths asked for, for this text: the
    // layouts around ask again at each pass over them, mostly at the same
    // widths, and each answer shapes the whole text.
    struct Measured {
        int width;
        int height;
    };
    mutable QVarLengthArray<Measured, 3> m_heights;
    int measure(int width) const;
    mutable QString m_measuredText;
};

} // namespace tessaly
