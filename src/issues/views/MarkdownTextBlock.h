#pragma once

#include "issues/views/MarkdownTextDocument.h"
#include "issues/views/MarkdownLinkClicks.h"

#include <QMargins>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>

namespace tessaly {

// One Markdown text on screen: a paragraph, heading, list item text or code
// block. Wrapping text takes the width it is given and grows as tall as it
// needs; verbatim code keeps its lines whole and asks for its full size.
//
// A click on a link reports the link through linkClicked(); a press
// anywhere else is left to the widgets behind (it is ignored), so the
// caller can tell a click on the text from a click on a link. Selectable
// text (code) keeps such a press instead: dragging selects, a double click
// selects a word, and the selection is copied with the copy key or the
// context menu.
class MarkdownTextBlock : public QWidget {
    Q_OBJECT
public:
    using Ink = std::function<QColor()>;

    MarkdownTextBlock(const MarkdownText& runs, const MarkdownTextDocument::Look& look, Ink ink,
                      QWidget* parent = nullptr);
    // Code: `text` as written, unwrapped, with `padding` around it.
    MarkdownTextBlock(const QString& text, const MarkdownTextDocument::Look& look, Ink ink,
                      const QMargins& padding, QWidget* parent = nullptr);

    // The link under `point` (widget coordinates), if any may be offered.
    QUrl linkAt(const QPoint& point) const;

    // Whether the text can be selected with the mouse and copied.
    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }
    // The selected text as written (LF between lines), or empty.
    QString selectedText() const;
    void selectAll();
    // Puts the selected text on the clipboard, if there is any.
    void copy() const;

    const MarkdownTextDocument* document() const { return m_document; }
    QColor ink() const { return m_ink(); }
    QMargins padding() const { return m_padding; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_look.wraps; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void linkClicked(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void init();
    void restyle();
    void layOut(int width) const;
    // The cursor position nearest to `point` (widget coordinates).
    int positionAt(const QPoint& point) const;
    void select(int anchor, int position);

    MarkdownTextDocument* m_document;
    MarkdownTextDocument::Look m_look;
    Ink m_ink;
    QMargins m_padding;
    MarkdownText m_runs;
    QString m_verbatim;
    bool m_isVerbatim = false;
    MarkdownLinkClicks m_clicks;
    bool m_selectable = false;
    bool m_selecting = false; // the left button is down, dragging a selection
    int m_anchor = 0;         // the selection, as cursor positions
    int m_position = 0;
    mutable int m_laidWidth = -1;
    // Heights asked for lately, by width: layouts ask for a few widths in
    // turn, and each new one costs a layout of the text.
    mutable std::array<QPair<int, int>, 4> m_heights;
    mutable size_t m_nextHeight = 0;
};

} // namespace tessaly
