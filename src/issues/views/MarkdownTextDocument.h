#pragma once

#include "issues/markdown/MarkdownInline.h"

#include <QColor>
#include <QFont>
#include <QTextDocument>
#include <QUrl>

namespace tessaly {

// The text of one Markdown block (a paragraph, heading, list item, table
// cell or code block) laid out for drawing. Built from inline runs through
// the cursor only, never from HTML: markup written in a body stays literal
// text. It never loads a resource (an image or style sheet named by a
// body), whatever the scheme.
class MarkdownTextDocument : public QTextDocument {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        qreal lineSpacing = 0; // pixels added between lines
        bool wraps = true;     // false: each source line stays one line
    };

    explicit MarkdownTextDocument(QObject* parent = nullptr);

    // Lays out `runs` in `look`; links take the accent colour current now
    // (call again after the appearance changes).
    void setRuns(const MarkdownText& runs, const Look& look);
    // Lays out `text` as it is, without inline Markdown.
    void setVerbatim(const QString& text, const Look& look);

    // The link under `point` (document coordinates), when it may be
    // offered: http, https or mailto; else empty.
    QUrl linkAt(const QPointF& point) const;

    // The monospaced font for code at a size in pixels.
    static QFont monospace(qreal pixels);

    // The widest line when every source line is laid out in full.
    qreal naturalWidth() const;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void start(const Look& look);

    Look m_look;
};

} // namespace tessaly
