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
#include "issues/markdown/MarkdownDocument.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;
constexpr qsizetype bodySize = 200 * 1024;

QString filled(const std::function<QString(int)>& piece)
{
    QString text;
    for (int i = 0; text.size() < bodySize; ++i)
        text += piece(i);
    text.truncate(bodySize);
    return text;
}

QString rich()
{
    return filled([](int i) {
        return u"## 手順 %1 ##\n\n"
               u"ログイン画面が**表示されない**ことがある。`make -j%1` のあと *再起動* で直る (#%1)。\n"
               u"詳細は https://example.com/issues/%1 と [手順書](https://example.com/docs/%1 \"手順\") を参照、"
               u"連絡は dev%1@example.com へ。~~古い手順~~は使わない。\n\n"
               u"- [x] 調査 <https://example.com/a>\n- [ ] 修正 **急ぎ**\n  - 確認 _丁寧に_\n    続きの行\n"
               u"1. 一つ目\n2) 二つ目\n\n"
               u"> 引用された **報告**\n> - 項目 #%1\n> > 入れ子の引用\n\n"
               u"| 項目 | 値 | メモ |\n| :-- | --: | --- |\n| 件数 | %1 | `code` |\n| 状態 | 未 | [link](https://example.com) |\n\n"
               u"```swift\nlet value = %1\nprint(\"**not bold**\")\n```\n\n---\n"
               u"<details><summary>ログ</summary>\n\n<img src=\"https://example.com/%1.png\"> ![図](https://example.com/%1.png)<br>\n</details>\n\n"_s
            .arg(i);
    });
}

struct Hostile {
    const char* name;
    QString text;
};

std::vector<Hostile> hostile()
{
    const QString nested = u">"_s.repeated(10000) + u" deep\n"_s;
    return {
        {"10,000 nested >", filled([&](int) { return nested; })},
        {"unterminated <!--", filled([](int) { return u"<!-- "_s; })},
        {"unterminated <summary>", filled([](int) { return u"<summary>x "_s; })},
        {"unterminated <img", filled([](int) { return u"<img src=\"a "_s; })},
        {"unterminated <details", filled([](int) { return u"<details "_s; })},
        {"unterminated ![a](", filled([](int) { return u"![a]( "_s; })},
        {"unclosed links [a](", filled([](int) { return u"[a]("_s; })},
        {"backtick runs", filled([](int i) { return u"`"_s.repeated(i % 700 + 1) + u"x"_s; })},
        {"emphasis delimiters", filled([](int) { return u"*_~**__~~a"_s; })},
        {"quote lines with tags", filled([](int i) {
             return u">"_s.repeated(i % 40 + 1) + u" <!-- <summary> <img [a]( `` **\n"_s;
         })},
        {"all of it, mixed", nested.repeated(2) + filled([](int i) {
             static const QString pieces[] = {u"<!-- "_s, u"<summary>"_s, u"<img src=\"x "_s, u"<p "_s,
                                              u"![a]("_s, u"[b]("_s, u"`` "_s, u"**_"_s, u"| a |\n"_s};
             return pieces[i % 9];
         })},
    };
}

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
