#pragma once

#include <QAbstractButton>

namespace tessaly {

// The link to the maker's web site: its host name and an arrow pointing up
// and right, in the accent colour. A click opens the site in the browser.
// Without a configured site (OrbanaToolsDesign::website()) it stays hidden.
// Around them lies room for the focus ring (FocusRing), `ringRoom` pixels.
class WebsiteLink : public QAbstractButton {
    Q_OBJECT
public:
    // Text of `textPixels`, arrow of `arrowPixels`, `spacing` between them.
    WebsiteLink(qreal textPixels, qreal arrowPixels, int spacing, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    static constexpr int ringRoom = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_arrowPixels;
    int m_spacing;
};

} // namespace tessaly
