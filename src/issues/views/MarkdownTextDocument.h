#pragma once

#include "issues/markdown/MarkdownInline.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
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

    // The characters of the longest source line.
    qsizetype longestLine() const { return m_longestLine; }

    // The text between two cursor positions as it was given: source lines
    // end in LF, and a long line laid out in pieces is whole again.
    QString textBetween(int from, int to) const;

    // The most runs of one source line laid out as one text block.
    static constexpr int maxRunsPerBlock = 256;
    // The most characters of one source line laid out as one text block;
    // a longer line goes on on a line of its own.
    static constexpr qsizetype maxCharsPerBlock = 4096;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void start(const Look& look);
    void insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format);
    void newBlock(QTextCursor& cursor, bool continuesLine);

    Look m_look;
    QTextBlockFormat m_blockFormat;
    int m_runsInBlock = 0;
    qsizetype m_blockChars = 0;
    qsizetype m_lineLength = 0;
    qsizetype m_longestLine = 0;
};

} // namespace tessaly
