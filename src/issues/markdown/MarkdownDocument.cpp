/*
 * Turns the raw text of an issue body or comment into nested blocks whose texts are already split
 * into inline runs. build() replaces unpaired surrogates, rewrites the HTML fragments, cuts the
 * result into lines and hands them to Builder, which calls itself for the content of each quote.
 * The lines are views, so the cleaned string has to outlive the whole recursion. buildAside()
 * takes the same path on a worker, while marker() and quoteDepth() work on finished blocks.
 */
#include "issues/markdown/MarkdownDocument.h"

#include "issues/markdown/MarkdownBlockReader.h"
#include "issues/markdown/MarkdownChars.h"
#include "issues/markdown/MarkdownClean.h"

#include "core/OffThread.h"


#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace tessaly::MarkdownDocument {

namespace {

using Kind = MarkdownBlock::Kind;

struct Builder {
    const std::optional<QString>& repo;
    const QUrl& site;

    MarkdownText runs(const QString& text) const { return MarkdownInline::parse(text, repo, site); }

    // The blocks of `lines`, inside `depth` quotes. A quote's lines stay
    // views into the cleaned text, however deep the quotes go.
    QList<Block> blocks(const MarkdownBlockReader::Lines& lines, int depth) const
    {
        // read() collects the lines of quotes here, apart from the blocks. They are matched by
        // position: the first Quote block takes entry 0, the next entry 1, so nextQuote may move
        // only in the Quote case.
        QList<MarkdownBlockReader::Lines> quotes;
        const QList<MarkdownBlock> source = MarkdownBlockReader::read(lines, depth, &quotes);
        qsizetype nextQuote = 0;
        QList<Block> out;
        out.reserve(source.size());
        for (const MarkdownBlock& b : source) {
            Block block;
            block.kind = b.kind;
            block.level = b.level;
            switch (b.kind) {
            case Kind::Paragraph:
            case Kind::Heading:
                block.text = runs(b.text);
                break;
            case Kind::Code:
                block.code = b.text;
                break;
            case Kind::List:
                for (const MarkdownBlock::Item& item : b.items)
                    block.items.append({item.depth, item.number, item.checked, runs(item.text)});
                break;
            case Kind::Table:
                for (const QStringList& row : b.rows) {
                    QList<MarkdownText> cells;
                    for (const QString& cell : row)
                        cells.append(runs(cell));
                    block.rows.append(cells);
                }
                break;
            case Kind::Quote:
                block.quote = blocks(quotes[nextQuote++], depth + 1);
                break;
            case Kind::Rule:
                break;
            }
            out.append(std::move(block));
        }
        return out;
    }
};

} // namespace

Marker marker(const Item& item)
{
    // The optional says whether there is a box at all, its value whether it is ticked; an unticked
    // box must not fall through to the number or bullet.
    if (item.checked)
        return {*item.checked ? MarkerKind::TickedBox : MarkerKind::EmptyBox, QString()};
    if (item.number)
        return {MarkerKind::Number, QString::number(*item.number) + u'.'};
    return {MarkerKind::Bullet, item.depth == 0 ? u"•"_s : u"◦"_s};
}

QList<Block> build(const QString& text, const std::optional<QString>& repo, const QUrl& site)
{
    const Builder builder{repo, site};
    // Kept in a local because the lines passed on below point into it.
    const QString cleaned = MarkdownClean::clean(MarkdownChars::wellFormed(text));
    return builder.blocks(MarkdownBlockReader::lines(cleaned), 0);
}

QCoro::Task<QList<Block>> buildAside(QString text, std::optional<QString> repo)
{
    // The lambda owns both strings, so the worker does not depend on the caller's copies.
    return offThread([text = std::move(text), repo = std::move(repo)] { return build(text, repo); });
}

int quoteDepth(const QList<Block>& blocks)
{
    // An empty quote still counts as 1; a quote holding a quote gives 1 + 1 = 2.
    int deepest = 0;
    for (const Block& b : blocks) {
        if (b.kind == Kind::Quote)
            deepest = std::max(deepest, 1 + quoteDepth(b.quote));
    }
    return deepest;
}

} // namespace tessaly::MarkdownDocument
