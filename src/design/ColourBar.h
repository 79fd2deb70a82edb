#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace tessaly {

// The colour of an event beside its title: a bar 4 wide and 24 high with
// corners of radius 2, 4 below the widget's top, in the event's colour or
// the accent colour when it has none that reads.
class ColourBar : public QWidget {
    Q_OBJECT
public:
    explicit ColourBar(std::optional<QString> hex = std::nullopt, QWidget* parent = nullptr);

    void setHex(std::optional<QString> hex);
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_hex;
};

} // namespace tessaly
