/*
 * Rewrites HTML and Markdown in a text through a fixed chain of passes, each taking the whole
 * output of the one before. A shared helper walks the matches of one expression, copies the text
 * between them and puts in what a callback builds from the captures. Order matters: comments are
 * dropped before the tag and image passes, so that markup inside a comment never reaches those.
 */
#pragma once

// The clean-up of issue bodies done literally: each rewrite a regular
// expression replacement over the whole text, as the rewrites are defined.
// Quadratic on hostile text, so only for short inputs: the tests and the
// fuzz target compare MarkdownClean::clean with it.

#include <QRegularExpression>
#include <QString>

namespace tessaly::test {

inline QString replaceLiterally(const QString& text, const QRegularExpression& re,
                                QString (*replacement)(const QRegularExpressionMatch&))
{
    QString out;
    qsizetype copied = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // For "a<br>b" this copies "a", the callback gives the newline and copied becomes 5,
        // leaving "b" as the tail; without a match the whole text is the tail.
        out += text.sliced(copied, m.capturedStart() - copied);
        out += replacement(m);
        copied = m.capturedEnd();
    }
    return out + text.sliced(copied);
}

inline QString cleanByExpressions(QString text)
{
    using RE = QRegularExpression;
    const auto unicode = RE::UseUnicodePropertiesOption;
    static const RE comment(QStringLiteral("<!--[\\s\\S]*?-->"), unicode);
    static const RE lineBreak(QStringLiteral("(?i)<br\\s*/?>"), unicode);
    // The lazy group stops at the nearest closing tag, so two summaries stay two matches.
    static const RE summary(QStringLiteral("(?i)<summary>([\\s\\S]*?)</summary>"), unicode);
    static const RE element(QStringLiteral("(?i)</?(details|p|div|span|sup|sub)[^>]*>"), unicode);
    static const RE htmlImage(QStringLiteral("(?i)<img[^>]*?src=\"([^\"]+)\"[^>]*>"), unicode);
    // The second group ends at white space, which drops a title: ![logo](a.png "x") becomes [画像
    // logo](a.png).
    static const RE markdownImage(QStringLiteral("!\\[([^\\]]*)\\]\\(([^)\\s]+)[^)]*\\)"), unicode);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text = replaceLiterally(text, comment, [](const QRegularExpressionMatch&) { return QString(); });
    text = replaceLiterally(text, lineBreak, [](const QRegularExpressionMatch&) { return QStringLiteral("\n"); });
    text = replaceLiterally(text, summary,
                            [](const QRegularExpressionMatch& m) { return "**" + m.captured(1) + "**\n"; });
    text = replaceLiterally(text, element, [](const QRegularExpressionMatch&) { return QString(); });
    text = replaceLiterally(text, htmlImage, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("[画像](") + m.captured(1) + ")";
    });
    text = replaceLiterally(text, markdownImage, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("[画像 ") + m.captured(1) + "](" + m.captured(2) + ")";
    });
    return text;
}

} // namespace tessaly::test
