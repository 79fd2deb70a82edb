#pragma once

#include "issues/markdown/MarkdownBlock.h"

#include <QList>
#include <QStringView>

namespace tessaly {

// Reads lines of cleaned text into blocks, by the line rules of
// MarkdownBlock. The lines are views into text that outlives the reader.
class MarkdownBlockReader {
public:
    using Lines = QList<QStringView>;

    // `text` split at every LF: an empty text is one empty line, and a
    // final LF ends with an empty line.
    static Lines lines(QStringView text);

    // The blocks of `lines`, read inside `quoteDepth` quotes. With
    // `quoteLines`, a quote's text is not put together: its lines (views into
    // the same text) are appended there instead, one entry per quote block
    // in order, for the caller to read one level deeper.
    static QList<MarkdownBlock> read(const Lines& lines, int quoteDepth, QList<Lines>* quoteLines = nullptr);

private:
    MarkdownBlockReader(const Lines& lines, int quoteDepth, QList<Lines>* quoteLines);

    qsizetype step(qsizetype i);
    qsizetype fence(qsizetype i, QStringView fence);
    qsizetype quote(qsizetype i);
    qsizetype table(qsizetype i);
    void flushParagraph();
    void flushList();
    void flush();

    const Lines& m_lines;
    bool m_quotes;
    QList<Lines>* m_quoteLines;
    Lines m_paragraph;
    QList<MarkdownBlock::Item> m_items;
    QList<MarkdownBlock> m_blocks;
};

} // namespace tessaly
