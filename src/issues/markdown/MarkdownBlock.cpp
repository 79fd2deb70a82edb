/*
 * Builds the block values and starts the parse. Each factory sets only the fields its kind uses
 * and leaves the rest at their defaults, so equality depends on content alone. parse() cleans the
 * text once and passes it to read(), which splits it into lines for MarkdownBlockReader; nested
 * quote text enters at read() and is not cleaned again.
 */
#include "issues/markdown/MarkdownBlock.h"

#include "issues/markdown/MarkdownBlockReader.h"
#include "issues/markdown/MarkdownChars.h"
#include "issues/markdown/MarkdownClean.h"

namespace tessaly {

MarkdownBlock MarkdownBlock::paragraph(const QString& text)
{
    MarkdownBlock b;
    b.kind = Kind::Paragraph;
    b.text = text;
    return b;
}

MarkdownBlock MarkdownBlock::heading(int level, const QString& text)
{
    MarkdownBlock b;
    b.kind = Kind::Heading;
    b.level = level;
    b.text = text;
    return b;
}

MarkdownBlock MarkdownBlock::list(const QList<Item>& items)
{
    MarkdownBlock b;
    b.kind = Kind::List;
    b.items = items;
    return b;
}

MarkdownBlock MarkdownBlock::quote(const QString& text)
{
    MarkdownBlock b;
    b.kind = Kind::Quote;
    b.text = text;
    return b;
}

MarkdownBlock MarkdownBlock::code(const QString& text)
{
    MarkdownBlock b;
    b.kind = Kind::Code;
    b.text = text;
    return b;
}

MarkdownBlock MarkdownBlock::table(const QList<QStringList>& rows)
{
    MarkdownBlock b;
    b.kind = Kind::Table;
    b.rows = rows;
    return b;
}

MarkdownBlock MarkdownBlock::rule()
{
    MarkdownBlock b;
    b.kind = Kind::Rule;
    return b;
}

QList<MarkdownBlock> MarkdownBlock::parse(const QString& text)
{
    return read(MarkdownClean::clean(MarkdownChars::wellFormed(text)), 0);
}

QList<MarkdownBlock> MarkdownBlock::read(const QString& cleaned, int quoteDepth)
{
    // The lines are views into this local string, so it has to live until the reader returns; the
    // blocks hold their own copies.
    const QString text = MarkdownChars::wellFormed(cleaned);
    return MarkdownBlockReader::read(MarkdownBlockReader::lines(text), quoteDepth);
}

} // namespace tessaly
