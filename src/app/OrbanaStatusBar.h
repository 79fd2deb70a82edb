#pragma once

#include <QWidget>

namespace tessaly {

class WebsiteLink;

// The bar at the bottom of the main window: a leading and a trailing slot,
// then the link to the maker's site. 24 pixels high whatever the slots
// hold, on the faint surface fill, with a hairline over its top edge.
// Everything inside is drawn in the muted colour at 11.5 pixels unless it
// chooses otherwise.
class OrbanaStatusBar : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of the slots; either may be null.
    OrbanaStatusBar(QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);

    QWidget* leading() const { return m_leading; }
    QWidget* trailing() const { return m_trailing; }
    WebsiteLink* link() const { return m_link; }

    static constexpr int barHeight = 24;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColours();

    QWidget* m_leading;
    QWidget* m_trailing;
    WebsiteLink* m_link;
};

} // namespace tessaly
