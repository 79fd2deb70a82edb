// Feeds arbitrary text to the Markdown reader: the block parser, the inline
// reader and the document built from both. Nothing may crash, quotes nest
// no deeper than the bound, tables stay within theirs, every link can be
// opened safely, the inline runs keep the text, and one input never takes
// long. Short inputs also check the one-pass clean-up against the regular
// expressions it stands for.
#include "../tests/support/MarkdownCleanReference.h"
#include "FuzzText.h"
#include "issues/markdown/MarkdownClean.h"
#include "issues/markdown/MarkdownDocument.h"
#include "issues/markdown/MarkdownLinks.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

using namespace tessaly;
using Kind = MarkdownBlock::Kind;
using tessaly::fuzz::check;
using tessaly::fuzz::textOf;

namespace {
void checkRuns(const MarkdownText& runs)
{
    for (qsizetype i = 0; i < runs.size(); ++i) {
        check(!runs[i].text.isEmpty());
        check(runs[i].link.isEmpty() || MarkdownLinks::isOpenable(runs[i].link));
        if (i > 0)
            check(runs[i - 1].styles != runs[i].styles || runs[i - 1].link != runs[i].link);
    }
}

void checkBlocks(const QList<MarkdownBlock>& blocks)
{
    for (const MarkdownBlock& b : blocks) {
        if (b.kind == Kind::Heading)
            check(b.level >= 1 && b.level <= 6);
        for (const MarkdownBlock::Item& item : b.items)
            check(item.depth >= 0 && item.depth <= 4);
        if (b.kind == Kind::Table) {
            check(!b.rows.isEmpty() && b.rows.size() <= MarkdownBlock::maxTableRows);
            for (const QStringList& row : b.rows)
                check(row.size() == b.rows[0].size() && row.size() <= MarkdownBlock::maxTableColumns);
        }
    }
}

void checkDocument(const QList<MarkdownDocument::Block>& blocks, int depth)
{
    check(depth <= MarkdownBlock::maxQuoteDepth);
    for (const MarkdownDocument::Block& b : blocks) {
        checkRuns(b.text);
        for (const MarkdownDocument::Item& item : b.items)
            checkRuns(item.text);
        for (const auto& row : b.rows) {
            for (const MarkdownText& cell : row)
                checkRuns(cell);
        }
        if (b.kind == Kind::Quote)
            checkDocument(b.quote, depth + 1);
        else
            check(b.quote.isEmpty());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = textOf(data, size);
    const auto started = std::chrono::steady_clock::now();

    checkBlocks(MarkdownBlock::parse(text));
    const QList<MarkdownDocument::Block> document = MarkdownDocument::build(text, QStringLiteral("octo/tessaly"));
    checkDocument(document, 0);
    check(MarkdownDocument::quoteDepth(document) <= MarkdownBlock::maxQuoteDepth);

    const MarkdownText runs = MarkdownInline::parse(text, QStringLiteral("octo/tessaly"));
    checkRuns(runs);
    // The inline reader only drops markup: its text is never longer.
    check(MarkdownInline::plainText(runs).size() <= text.size());

    // Every step is linear: even the largest input under the sanitizers
    // takes a small fraction of this.
    check(std::chrono::steady_clock::now() - started < std::chrono::seconds(5));

    if (text.size() <= 4096) {
        // Without unpaired surrogates, which regular expressions refuse.
        const QString wellFormed = QString::fromUtf8(text.toUtf8());
        check(MarkdownClean::clean(wellFormed) == test::cleanByExpressions(wellFormed));
    }
    return 0;
}
