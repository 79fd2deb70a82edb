#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tessaly {

// One block of an issue body or comment. The parser reads a small,
// line-oriented grammar into a flat list of these, laid out one under the
// other: fenced code, thematic breaks, ATX headings, block quotes, pipe
// tables, list items (bullets, numbers, task boxes) with indented
// continuation lines, and paragraphs. Text that fits no rule is paragraph
// text; nothing fails. Inline markup is left in each block's text as
// written.
//
// Not read: setext headings, indented code, lazy quote continuation, HTML
// blocks, reference links and their definitions, footnotes, tables without a
// leading "|", column alignment, escaped "|" in cells, loose lists.
struct MarkdownBlock {
    enum class Kind { Paragraph, Heading, List, Quote, Code, Table, Rule };

    // One list item.
    struct Item {
        int depth = 0;                // 0 to 4: two columns of indentation a level (a tab is four)
        std::optional<qint64> number; // written in "3." or "3)"; none for bullets or past 64 bits
        std::optional<bool> checked;  // the task box: "[x]"/"[X]" true, "[ ]" false, none without a box
        QString text;                 // after marker and box; continuation lines joined by LF

        friend bool operator==(const Item&, const Item&) = default;
    };

    Kind kind = Kind::Paragraph;
    int level = 0;           // Heading: 1 to 6
    QString text;            // Paragraph (trimmed lines), Heading, Quote (lines without
                             // their marker), Code (lines as written); lines joined by LF
    QList<Item> items;       // List: in source order; nesting only by depth
    QList<QStringList> rows; // Table: header first; all rows have the same number of cells

    friend bool operator==(const MarkdownBlock&, const MarkdownBlock&) = default;

    static MarkdownBlock paragraph(const QString& text);
    static MarkdownBlock heading(int level, const QString& text);
    static MarkdownBlock list(const QList<Item>& items);
    static MarkdownBlock quote(const QString& text);
    static MarkdownBlock code(const QString& text);
    static MarkdownBlock table(const QList<QStringList>& rows);
    static MarkdownBlock rule();

    // Bounds on what a body from outside can ask for. A quote inside
    // maxQuoteDepth quotes is not read as a quote: its ">" lines are text.
    // A table takes at most maxTableRows rows (header included); the lines
    // after them are read on like any others. A row has at most
    // maxTableColumns cells; the last one keeps the rest of the row, "|"
    // and all.
    static constexpr int maxQuoteDepth = 16;
    static constexpr int maxTableRows = 200;
    static constexpr int maxTableColumns = 32;

    // The blocks of `text` (an issue body or comment) in source order, after
    // the clean-up pass of MarkdownClean. The due-day marker never shows.
    static QList<MarkdownBlock> parse(const QString& text);

    // The blocks of text that has been cleaned already, read as the content
    // of `quoteDepth` enclosing quotes: parse(text) is
    // read(MarkdownClean::clean(text), 0). A quote's text is read again
    // this way, one level deeper, to show what it holds.
    static QList<MarkdownBlock> read(const QString& cleaned, int quoteDepth);
};

} // namespace tessaly
