#pragma once

#include <QFont>
#include <QLabel>
#include <QVarLengthArray>

#include <optional>

namespace tessaly {

// A label of plain text that wraps onto as many lines as it needs and whose
// text can be selected with the mouse and copied.
//
// Qt's label lays its selectable text out again for every size it is asked
// for, and paints itself again each time; the layouts around ask at every
// pass over them (a long body growing below, a batch at a time, asks many
// times a second). This one keeps its height at the last few widths for
// its text and font, so that asking again costs nothing and paints nothing.
class SelectableLabel : public QLabel {
    Q_OBJECT
public:
    explicit SelectableLabel(const QString& text = {}, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // What the kept sizes were measured for.
    bool measuredAsNow() const;

    struct Measured {
        int width;
        int height;
    };
    mutable QVarLengthArray<Measured, 3> m_heights;
    mutable std::optional<QSize> m_hint;
    mutable std::optional<QSize> m_minimum;
    mutable QString m_measuredText;
    mutable QFont m_measuredFont;
};

} // namespace tessaly
