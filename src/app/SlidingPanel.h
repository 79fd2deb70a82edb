#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace tessaly {

// The right-hand panel's frame: a hairline at its leading edge and the panel
// at its own width. It slides in from the trailing edge and fades in as it
// opens (ease out, 0.15 s), and out again before it hides itself; while it
// leaves it shows its content as it was when it began to close. A closed
// panel keeps its content for the next open().
class SlidingPanel : public QWidget {
    Q_OBJECT
public:
    explicit SlidingPanel(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // The width when fully open: the hairline and the content's own width.
    int openWidth() const;

    // Shows itself (again) and slides in; fully open at once when not
    // animated. Opening while it leaves turns it back from where it is.
    void open(bool animate);
    // Slides out and hides itself; at once when not animated.
    void close(bool animate);
    // Opened and not closed since (open or opening).
    bool isOpen() const { return m_open; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int durationMs = 150;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setShownWidth(int width);
    void finishClosing();

    QPointer<QWidget> m_content;
    QVariantAnimation* m_animation;
    QPixmap m_leaving;
    int m_shown = 0;
    bool m_open = false;
};

} // namespace tessaly
