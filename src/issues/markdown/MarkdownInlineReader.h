#pragma once

#include "issues/markdown/MarkdownInline.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace tessaly {

// Reads the inline markup of one text (see MarkdownInline) into its plain
// text and the stretches of it that share a look. Delimiters that pair up
// are matched as CommonMark does, remembering for each kind of closer how
// far down a search has failed, so the work stays linear; brackets form
// inline links only, and what failed link attempts look at is budgeted.
class MarkdownInlineReader {
public:
    static constexpr int noLink = -1;
    static constexpr int refusedLink = -2; // link syntax whose address may not be opened

    struct Segment {
        qsizetype start = 0;
        qsizetype length = 0;
        MarkdownRun::Styles styles;
        int link = noLink; // index into `urls`, or noLink or refusedLink
    };

    struct Result {
        QString plain;
        std::vector<Segment> segments; // in order, covering `plain`, neighbours differing
        QList<QUrl> urls;
    };

    static Result read(QStringView text);

private:
    explicit MarkdownInlineReader(QStringView text);

    // A stretch of the source, or of m_owned[own] where the text differs.
    struct Node {
        qsizetype start;
        qsizetype length;
        int own;
        int link;
        MarkdownRun::Styles styles;
    };
    struct Delimiter {
        int node;
        int count;
        int original;
        int prev;
        int next;
        char16_t ch;
        bool canOpen;
        bool canClose;
    };
    struct Bracket {
        int node;
        int delimiters; // delimiters pushed before it
    };
    struct Span {
        int from; // nodes [from, to)
        int to;
        MarkdownRun::Style style;
    };
    struct LinkRange {
        int from;
        int to;
        int link;
    };

    void scan();
    Result result();
    qsizetype runLength(qsizetype at, QChar c) const;
    void take(qsizetype from, qsizetype to);
    void flushText();
    void codeSpan(qsizetype& i);
    qsizetype closingBackticks(qsizetype from, qsizetype length);
    void delimiterRun(qsizetype& i);
    void closeBracket(qsizetype& i);
    bool autolink(qsizetype& i);
    void processEmphasis(int bottom);
    void unlink(int d);
    int addLink(const QUrl& url);

    QStringView m_s;
    qsizetype m_budget; // characters failed link attempts may still look at
    qsizetype m_pendingStart = 0; // source text waiting to become a node
    qsizetype m_pendingEnd = 0;
    std::vector<Node> m_nodes;
    QStringList m_owned;
    std::vector<Delimiter> m_delimiters;
    int m_tail = -1;
    std::vector<Bracket> m_brackets;
    size_t m_barrier = 0; // brackets below this index can no longer form links
    std::vector<Span> m_spans;
    std::vector<LinkRange> m_linkRanges;
    QList<QUrl> m_urls;
    // Every run of backticks as (length, position), sorted; built on first use.
    std::optional<std::vector<std::pair<qsizetype, qsizetype>>> m_backtickRuns;
};

} // namespace tessaly
