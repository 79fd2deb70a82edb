#pragma once

#include <QString>

// The clean-up pass run over an issue body or comment before its blocks are
// read. It rewrites the HTML fragments GitHub bodies commonly carry, in this
// order, each rewrite over the result of the one before and every occurrence
// of its pattern:
//
//   1. CR LF                                   -> LF
//   2. <!--[\s\S]*?-->                         -> (nothing; the due-day marker
//                                                 is such a comment)
//   3. (?i)<br\s*/?>                           -> LF
//   4. (?i)<summary>([\s\S]*?)</summary>       -> **$1** LF
//   5. (?i)</?(details|p|div|span|sup|sub)[^>]*>  -> (nothing; content stays)
//   6. (?i)<img[^>]*?src="([^"]+)"[^>]*>       -> [画像]($1)
//   7. !\[([^\]]*)\]\(([^)\s]+)[^)]*\)         -> [画像 $1]($2)
//
// (\s is Unicode white space; letter case is folded as Unicode does.)
// Every other tag stays in the text, shown as written.
//
// The rewrites give what those regular expressions give, but each is one
// pass over the text: an unterminated "<!--", "<summary>" or "<img" costs no
// more than any other text, however often it repeats.
namespace tessaly::MarkdownClean {

QString clean(const QString& text);

} // namespace tessaly::MarkdownClean
