#pragma once

#include "issues/markdown/MarkdownBlock.h"
#include "issues/markdown/MarkdownInline.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// An issue body or comment made ready to draw: its blocks, each text read
// into inline runs, and each quote's content read again into blocks of its
// own (MarkdownBlock::maxQuoteDepth levels at most). A view lays the blocks
// out one under the other and draws the runs; it reads no Markdown itself.
namespace tessaly::MarkdownDocument {

struct Item {
    int depth = 0;                // 0 to 4
    std::optional<qint64> number; // as written
    std::optional<bool> checked;  // the task box, when there is one
    MarkdownText text;

    friend bool operator==(const Item&, const Item&) = default;
};

struct Block {
    MarkdownBlock::Kind kind = MarkdownBlock::Kind::Paragraph;
    int level = 0;                   // Heading: 1 to 6
    MarkdownText text;               // Paragraph, Heading
    QString code;                    // Code: shown as written, no inline Markdown
    QList<Item> items;               // List
    QList<QList<MarkdownText>> rows; // Table: header row first, rows equally wide
    QList<Block> quote;              // Quote: what it holds

    friend bool operator==(const Block&, const Block&) = default;
};

// What stands before a list item's text.
enum class MarkerKind {
    TickedBox, // a task box holding "x" (a numbered item with a box shows only the box)
    EmptyBox,  // a task box holding a space
    Number,    // the written number and "." (also for "3)")
    Bullet,    // "•" at depth 0, "◦" deeper
};

struct Marker {
    MarkerKind kind = MarkerKind::Bullet;
    QString text; // empty for boxes

    friend bool operator==(const Marker&, const Marker&) = default;
};

Marker marker(const Item& item);

// The document of `text`, an issue body or comment of the repository `repo`
// ("owner/name"; issue references stay text without it), whose issue links
// point into `site`.
QList<Block> build(const QString& text, const std::optional<QString>& repo,
                   const QUrl& site = MarkdownInline::defaultSite());

// build() on a worker thread, with the default site: for a text long enough
// that reading it would hold the window up. Ends with the blocks, or with
// the exception build() threw.
QCoro::Task<QList<Block>> buildAside(QString text, std::optional<QString> repo);

// How deeply quotes nest in `blocks`: 0 without quotes.
int quoteDepth(const QList<Block>& blocks);

} // namespace tessaly::MarkdownDocument
