/*
 * Builds each test body by repeating a small Markdown piece through filled() until bodySize is
 * reached. rich() gives a single text, while hostile() pairs each text with the name the bench
 * prints and matches its argument against. Bodies are the same on every run, so figures can be
 * compared.
 */
#pragma once

// The 200 KB issue bodies the Markdown benchmarks read and draw: a rich one
// of everything bodies hold, and hostile ones built to make a careless
// reader slow.

#include <QString>

#include <functional>
#include <vector>

namespace tessaly::bench {

using namespace Qt::StringLiterals;

// Counted in UTF-16 units, as QString sizes are, so Japanese text takes more bytes in UTF-8.
constexpr qsizetype bodySize = 200 * 1024;

// `piece` gets 0, 1, 2 and so on; it must not keep returning empty text, or the loop never ends.
inline QString filled(const std::function<QString(int)>& piece)
{
    QString text;
    for (int i = 0; text.size() < bodySize; ++i)
        text += piece(i);
    // The cut can fall inside a construct: the 10,006-unit nested line fits 20 times, then 4,680
    // bare markers remain.
    text.truncate(bodySize);
    return text;
}

inline QString rich()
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

inline std::vector<Hostile> hostile()
{
    const QString nested = u">"_s.repeated(10000) + u" deep\n"_s;
    // The backtick runs differ in length (1, 2, up to 638), so none closes another until the cut
    // leaves a last run of 321.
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
             // The two nested lines come on top of a filled body, making this one 20,012 units
             // longer than bodySize.
             static const QString pieces[] = {u"<!-- "_s, u"<summary>"_s, u"<img src=\"x "_s, u"<p "_s,
                                              u"![a]("_s, u"[b]("_s, u"`` "_s, u"**_"_s, u"| a |\n"_s};
             // The 9 must equal the number of pieces.
             return pieces[i % 9];
         })},
    };
}

} // namespace tessaly::bench
