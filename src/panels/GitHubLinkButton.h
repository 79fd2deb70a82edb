#pragma once

#include <QAbstractButton>
#include <QUrl>

#include <optional>

namespace tessaly {

// The small button that opens an item (an issue, a comment, a milestone) on
// GitHub in the default browser: a square with an arrow out of it, `size`
// pixels, medium weight, in the primary colour, centred in a frame
// 2 × `size` wide and `size` + 13 high that takes clicks over its whole
// rectangle. Its help is the tooltip. Without an address, or with one that
// is not a web (http or https) address, it is shown disabled. Tab reaches
// it; it wears the focus ring then.
class GitHubLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    GitHubLinkButton(std::optional<QUrl> url, const QString& help, qreal size, QWidget* parent = nullptr);

    const std::optional<QUrl>& url() const { return m_url; }
    void setUrl(std::optional<QUrl> url);
    qreal symbolSize() const { return m_size; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Draws the symbol (a square, open at the top right, with an arrow
    // leaving it there) centred in `box`.
    static void paintSymbol(QPainter& painter, const QRectF& box, qreal size, const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static bool isWebAddress(const std::optional<QUrl>& url);

    std::optional<QUrl> m_url;
    qreal m_size;
};

} // namespace tessaly
