#pragma once

#include <QWidget>

namespace tessaly {

// A hairline in the divider colour: 1 pixel wide and as tall as its
// container allows when vertical, 1 pixel high when horizontal.
class OrbanaPanelDivider : public QWidget {
    Q_OBJECT
public:
    explicit OrbanaPanelDivider(bool vertical = false, QWidget* parent = nullptr);

    bool vertical() const { return m_vertical; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_vertical;
};

} // namespace tessaly
