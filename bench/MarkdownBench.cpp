// Prints the cost of reading an issue body for the Markdown view, beside
// its targets:
//   rich     a 200 KB body of headings, paragraphs with inline markup and
//            links, lists, task lists, code, quotes and tables
//   hostile  200 KB bodies built to make a careless reader slow: 10,000
//            nested ">", unterminated "<!--", "<summary>", "<img" and other
//            tags, unclosed links, code spans and emphasis
// For each: the block parse (MarkdownBlock::parse) and the whole document
// the view draws (MarkdownDocument::build: blocks, inline runs, quotes read
// again), as the median of repeated runs. Targets: the rich body parses
// within 10 ms and its document fits in the 50 ms of a first paint; every
// hostile body parses and builds within 50 ms. Beside them, for
// information, one cold build (the first of each body: fresh heap pages,
// and for the first body the regular expressions compiled); on a loaded
// virtual machine, where touching fresh memory is slow, it varies widely.
#include "MarkdownBodies.h"

#include "issues/markdown/MarkdownDocument.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaly;
using namespace Qt::StringLiterals;
using namespace tessaly::bench;

namespace {

using Clock = std::chrono::steady_clock;

double once(const std::function<void()>& work)
{
    const auto t0 = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Median time of one call, in milliseconds, over enough runs.
double measure(const std::function<void()>& work)
{
    std::vector<double> runs;
    const auto begin = Clock::now();
    while (runs.size() < 5 || (Clock::now() - begin < std::chrono::seconds(1) && runs.size() < 200)) {
        const auto t0 = Clock::now();
        work();
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

int report(const char* name, const QString& text, double parseTarget, double documentTarget)
{
    const QString repo = u"octo/tessaly"_s;
    QList<MarkdownDocument::Block> document;
    const double first = once([&] { document = MarkdownDocument::build(text, repo); });
    QList<MarkdownBlock> blocks;
    const double parse = measure([&] { blocks = MarkdownBlock::parse(text); });
    const double build = measure([&] { document = MarkdownDocument::build(text, repo); });
    const bool ok = parse <= parseTarget && build <= documentTarget;
    std::printf("%-24s %7lld %6lld %8.2f /%3.0f %9.2f /%3.0f  %-4s %9.2f\n", name,
                static_cast<long long>(text.size()), static_cast<long long>(blocks.size()), parse, parseTarget, build,
                documentTarget, ok ? "ok" : "OVER", first);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("Markdown reading, 200 KB bodies (median of repeated runs, milliseconds)\n\n");
    std::printf("%-24s %7s %6s %14s %15s %15s\n", "body", "chars", "blocks", "parse/target", "document/target",
                "cold document");
    int over = report("rich issue body", rich(), 10, 50);
    for (const Hostile& h : hostile())
        over += report(h.name, h.text, 50, 50);
    std::printf("\n%s\n", over == 0 ? "all within target" : "some over target");
    return over == 0 ? 0 : 1;
}
