/*
 * Parses inline Markdown in one left-to-right scan into a list of nodes, then flattens them into
 * plain text and segments. Ordinary text waits as a source range until something else needs a
 * node; delimiters and open brackets are recorded by node index, and emphasis and links are stored
 * as ranges of nodes. Nodes are therefore appended in reading order and never removed: markup that
 * is used up is shrunk to length 0 instead. closeBracket() settles emphasis inside a link as soon
 * as the link is found, and the end of scan() settles the rest. result() comes last and moves the
 * addresses out, so a reader serves one text.
 */
#include "issues/markdown/MarkdownInlineReader.h"

#include "issues/markdown/MarkdownChars.h"
#include "issues/markdown/MarkdownLinkSyntax.h"
#include "issues/markdown/MarkdownLinks.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

using MarkdownChars::isAsciiPunctuation;
using Style = MarkdownRun::Style;

// Unicode white space and punctuation as emphasis sees them; the edges of
// the text count as white space.
bool isWhite(char32_t c)
{
    // 0 is what delimiterRun() passes for a missing neighbour at either edge of the text.
    return c == 0 || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'
        || QChar::category(c) == QChar::Separator_Space;
}

bool isPunctuation(char32_t c)
{
    // ASCII needs its own test because Unicode classes characters such as "$", "+" and "<" as
    // symbols, which isPunct() does not take in.
    return (c < 0x80 && isAsciiPunctuation(QChar(char16_t(c)))) || QChar::isPunct(c);
}

bool isSpecial(QChar c)
{
    // Has to agree with the branches of scan(): a character added here without a branch there
    // would end up in the autolink case.
    switch (c.unicode()) {
    case u'\\':
    case u'`':
    case u'*':
    case u'_':
    case u'~':
    case u'[':
    case u']':
    case u'<':
        return true;
    default:
        return false;
    }
}

} // namespace

MarkdownInlineReader::MarkdownInlineReader(QStringView text) : m_s(text), m_budget(4 * text.size() + 4096) { }

MarkdownInlineReader::Result MarkdownInlineReader::read(QStringView text)
{
    MarkdownInlineReader reader(text);
    reader.scan();
    return reader.result();
}

// The next run of exactly `length` backticks at or after `from`.
qsizetype MarkdownInlineReader::closingBackticks(qsizetype from, qsizetype length)
{
    // The runs are gathered once, at the first request, as (length, start) pairs. Sorting groups
    // equal lengths by position, so one binary search finds the answer: "`` a ` b ``" gives (1,5),
    // (2,0), (2,9), and length 2 from position 2 finds 9. Backslashes play no part, as they do not
    // escape inside code.
    if (!m_backtickRuns) {
        m_backtickRuns.emplace();
        for (qsizetype i = m_s.indexOf(u'`'); i >= 0; i = m_s.indexOf(u'`', i)) {
            const qsizetype run = runLength(i, u'`');
            m_backtickRuns->emplace_back(run, i);
            i += run;
        }
        std::sort(m_backtickRuns->begin(), m_backtickRuns->end());
    }
    const auto it = std::lower_bound(m_backtickRuns->begin(), m_backtickRuns->end(), std::pair{length, from});
    return it != m_backtickRuns->end() && it->first == length ? it->second : -1;
}

qsizetype MarkdownInlineReader::runLength(qsizetype at, QChar c) const
{
    qsizetype end = at;
    while (end < m_s.size() && m_s[end] == c)
        ++end;
    return end - at;
}

// Adds source text [from, to) to the text in waiting: a stretch of the
// source while what comes is contiguous with it.
void MarkdownInlineReader::take(qsizetype from, qsizetype to)
{
    // A gap arises when an escape drops its backslash: "a\*b" becomes one node for "a" and another
    // for "*b".
    if (m_pendingEnd > m_pendingStart && from != m_pendingEnd)
        flushText();
    if (m_pendingEnd == m_pendingStart)
        m_pendingStart = from;
    m_pendingEnd = to;
}

void MarkdownInlineReader::flushText()
{
    // Must run before any other node is added, or the waiting text would land behind it.
    if (m_pendingEnd > m_pendingStart)
        m_nodes.push_back({m_pendingStart, m_pendingEnd - m_pendingStart, -1, noLink, {}});
    m_pendingStart = m_pendingEnd = 0;
}

int MarkdownInlineReader::addLink(const QUrl& url)
{
    // A refused address still marks its text as a link, which keeps bareLinks() from turning that
    // text into one.
    if (!MarkdownLinks::isOpenable(url))
        return refusedLink;
    m_urls.append(url);
    return int(m_urls.size() - 1);
}

void MarkdownInlineReader::codeSpan(qsizetype& i)
{
    const qsizetype length = runLength(i, u'`');
    const qsizetype start = i + length;
    const qsizetype close = closingBackticks(start, length);
    if (close < 0) {
        // The whole run becomes text at once, so the tail of an unmatched "``" is not tried again
        // as a shorter opener.
        take(i, start);
        i = start;
        return;
    }
    // Line breaks read as spaces; one space is stripped from each side when
    // both have one and the code is not only spaces.
    const QStringView code = m_s.sliced(start, close - start);
    // The stripping lets code begin or end with a backtick: "`` `a` ``" yields "`a`".
    const bool strip = code.size() >= 2 && (code.front() == u' ' || code.front() == u'\n')
        && (code.back() == u' ' || code.back() == u'\n')
        && std::any_of(code.begin(), code.end(), [](QChar c) { return c != u' ' && c != u'\n'; });
    const qsizetype from = strip ? start + 1 : start;
    const qsizetype size = strip ? code.size() - 2 : code.size();
    flushText();
    int own = -1;
    if (m_s.sliced(from, size).contains(u'\n')) {
        // One character replaces one, so `size` also holds for the owned copy.
        m_owned.append(m_s.sliced(from, size).toString().replace(u'\n', u' '));
        own = int(m_owned.size() - 1);
    }
    m_nodes.push_back({from, size, own, noLink, Style::Code});
    i = close + length;
}

void MarkdownInlineReader::delimiterRun(qsizetype& i)
{
    const QChar c = m_s[i];
    const qsizetype length = runLength(i, c);
    const char32_t before = i > 0 ? MarkdownChars::codePointBefore(m_s, i) : 0;
    const char32_t after = i + length < m_s.size() ? MarkdownChars::codePointAt(m_s, i + length) : 0;
    // A run can open when it leans on the text after it and close when it leans on the text before
    // it. Next to punctuation that also takes white space or punctuation on the other side.
    const bool left = !isWhite(after) && (!isPunctuation(after) || isWhite(before) || isPunctuation(before));
    const bool right = !isWhite(before) && (!isPunctuation(before) || isWhite(after) || isPunctuation(after));
    bool canOpen = left;
    bool canClose = right;
    // Underscores within a word are not emphasis: in "snake_case" the run is both left and right
    // with letters around it, so it can neither open nor close. A "*" there could do both.
    if (c == u'_') {
        canOpen = left && (!right || isPunctuation(before));
        canClose = right && (!left || isPunctuation(after));
    }
    const qsizetype from = i;
    i += length;
    // Dropping longer "~" runs here also keeps the index computed by `kind` in processEmphasis()
    // within its table.
    if ((!canOpen && !canClose) || (c == u'~' && length > 2)) {
        take(from, i);
        return;
    }
    flushText();
    m_nodes.push_back({from, length, -1, noLink, {}});
    const int index = int(m_delimiters.size());
    // Delimiters form a list linked by index, with m_tail as its last entry.
    m_delimiters.push_back({int(m_nodes.size() - 1), int(length), int(length), m_tail, -1, c.unicode(), canOpen, canClose});
    if (m_tail >= 0)
        m_delimiters[m_tail].next = index;
    m_tail = index;
}

void MarkdownInlineReader::unlink(int d)
{
    // The entry leaves the list but stays in the vector, so other indexes remain valid. Its own
    // links are reset, so a caller walking the list must read `next` beforehand.
    Delimiter& del = m_delimiters[d];
    if (del.prev >= 0)
        m_delimiters[del.prev].next = del.next;
    if (del.next >= 0)
        m_delimiters[del.next].prev = del.prev;
    if (m_tail == d)
        m_tail = del.prev;
    del.prev = del.next = -1;
}

// Pairs the delimiters from index `bottom` on, as CommonMark does; each
// kind of closer remembers how far down a search for its opener has failed,
// so the work stays linear.
void MarkdownInlineReader::processEmphasis(int bottom)
{
    // One floor for each kind of closer: "*" uses 0 to 5, "_" 6 to 11 and "~" 12 to 15. A "**"
    // that cannot open gives 0 + 2 * 2 + 0 = 4, a "~~" that can gives 12 + 2 + 1 = 15.
    std::array<int, 16> floors;
    floors.fill(bottom - 1);
    const auto kind = [](const Delimiter& d) {
        if (d.ch == u'~')
            return 12 + (d.original - 1) * 2 + (d.canOpen ? 1 : 0);
        return (d.ch == u'*' ? 0 : 6) + (d.original % 3) * 2 + (d.canOpen ? 1 : 0);
    };
    // Walks back to the first listed delimiter at or above `bottom`. Each call empties that part
    // of the list before it returns, so later calls do not walk it again.
    int closer = -1;
    for (int d = m_tail; d >= bottom; d = m_delimiters[d].prev)
        closer = d;
    while (closer >= 0) {
        Delimiter& c = m_delimiters[closer];
        if (!c.canClose) {
            closer = c.next;
            continue;
        }
        const int k = kind(c);
        int opener = c.prev;
        for (; opener >= bottom && opener > floors[k]; opener = m_delimiters[opener].prev) {
            const Delimiter& o = m_delimiters[opener];
            if (o.ch != c.ch || !o.canOpen)
                continue;
            if (c.ch == u'~') {
                if (o.count == c.count)
                    break;
                continue;
            }
            const bool either = o.canClose || c.canOpen;
            // In "*a**b*" the "**" could open or close and 1 + 2 is a multiple of 3, so it pairs
            // with neither "*"; the outer two pair and "a**b" is italic. Original lengths are
            // used, so a partly consumed run is still judged by its full size.
            if (either && (o.original + c.original) % 3 == 0 && !(o.original % 3 == 0 && c.original % 3 == 0))
                continue;
            break;
        }
        if (opener < bottom || opener <= floors[k]) {
            // Nothing at or below c.prev suits this kind, so later closers of the kind stop there.
            // A run that can also open stays listed for closers further on.
            floors[k] = c.prev;
            const int next = c.next;
            if (!c.canOpen)
                unlink(closer);
            closer = next;
            continue;
        }
        Delimiter& o = m_delimiters[opener];
        int use = 0;
        Style style = Style::Strikethrough;
        if (c.ch == u'~') {
            use = c.count;
        } else {
            // Two characters are used where both sides have them. "***a***" first takes 2 for
            // bold; the same closer then comes round again with 1 left for italic.
            use = o.count >= 2 && c.count >= 2 ? 2 : 1;
            style = use == 2 ? Style::Bold : Style::Italic;
        }
        o.count -= use;
        c.count -= use;
        m_nodes[o.node].length -= use; // what is left stays outside, before
        m_nodes[c.node].start += use;   // and after
        m_nodes[c.node].length -= use;
        m_spans.push_back({o.node + 1, c.node, style});
        // Delimiters between the pair leave the list, so no later pair can cross this one.
        for (int d = o.next; d != closer;) {
            const int next = m_delimiters[d].next;
            unlink(d);
            d = next;
        }
        if (o.count == 0)
            unlink(opener);
        if (c.count == 0) {
            const int next = c.next;
            unlink(closer);
            closer = next;
        }
    }
    // What found no partner keeps its node and shows as text; it must not pair with anything added
    // later.
    while (m_tail >= bottom)
        unlink(m_tail);
}

void MarkdownInlineReader::closeBracket(qsizetype& i)
{
    if (m_brackets.empty()) {
        take(i, i + 1);
        ++i;
        return;
    }
    // The link text has to be complete in m_nodes before its range is taken below.
    flushText();
    const Bracket bracket = m_brackets.back();
    m_brackets.pop_back();
    // After the pop, the size equals the popped bracket's index; brackets below the barrier were
    // open when a link formed. In "[a [b](u) c](v)" the inner link sets the barrier to 1, so the
    // outer bracket, index 0, is inactive. The barrier then drops to 0, and a new "[" can form a
    // link again.
    const bool active = m_brackets.size() >= m_barrier;
    m_barrier = std::min(m_barrier, m_brackets.size());
    // What failed attempts look at comes off a budget; once it is spent,
    // brackets form no more links.
    std::optional<MarkdownLinkSyntax::InlineLink> link;
    if (active && m_budget > 0) {
        qsizetype looked = 0;
        link = MarkdownLinkSyntax::inlineLink(m_s, i + 1, looked);
        if (!link)
            m_budget -= looked;
    }
    if (!link) {
        take(i, i + 1);
        ++i;
        return;
    }
    // Only delimiters recorded since the "[" take part, so in "*[a*](u)" the inner "*" stays text
    // instead of pairing across the bracket.
    processEmphasis(bracket.delimiters);
    // Hides the "["; the "]" and the address get no node, since `i` jumps past them.
    m_nodes[bracket.node].length = 0;
    const QUrl url(link->address, QUrl::TolerantMode);
    m_linkRanges.push_back({bracket.node + 1, int(m_nodes.size()), link->address.isEmpty() ? refusedLink : addLink(url)});
    // No link inside a link: every bracket still open is now plain text.
    m_barrier = m_brackets.size();
    i = link->end;
}

// The autolink at `i`, as one node of text with its link.
bool MarkdownInlineReader::autolink(qsizetype& i)
{
    const auto link = MarkdownLinkSyntax::autolink(m_s, i);
    if (!link)
        return false;
    // `i` is untouched until the match is certain, as scan() takes the "<" as text from the same
    // position on failure.
    flushText();
    m_nodes.push_back({link->textStart, link->textLength, -1, addLink(link->url), {}});
    i = link->end;
    return true;
}

void MarkdownInlineReader::scan()
{
    const qsizetype n = m_s.size();
    // At most a node for each special character and one for the text after it.
    const qsizetype specials = std::count_if(m_s.begin(), m_s.end(), isSpecial);
    m_nodes.reserve(size_t(2 * specials + 1));
    m_delimiters.reserve(size_t(specials));
    qsizetype i = 0;
    while (i < n) {
        const QChar c = m_s[i];
        if (!isSpecial(c)) {
            qsizetype end = i + 1;
            while (end < n && !isSpecial(m_s[end]))
                ++end;
            take(i, end);
            i = end;
        } else if (c == u'\\') {
            const bool escape = i + 1 < n && isAsciiPunctuation(m_s[i + 1]);
            // Before ASCII punctuation the backslash is dropped and the next character taken as
            // text, so it cannot start markup; before anything else the backslash itself is kept.
            take(escape ? i + 1 : i, i + (escape ? 2 : 1));
            i += escape ? 2 : 1;
        } else if (c == u'`') {
            codeSpan(i);
        } else if (c == u'*' || c == u'_' || c == u'~') {
            delimiterRun(i);
        } else if (c == u'[') {
            flushText();
            // The "[" gets a node of its own so that closeBracket() can empty it, and the
            // delimiter count marks where emphasis inside the brackets begins.
            m_nodes.push_back({i, 1, -1, noLink, {}});
            m_brackets.push_back({int(m_nodes.size() - 1), int(m_delimiters.size())});
            ++i;
        } else if (c == u']') {
            closeBracket(i);
        } else if (!autolink(i)) {
            take(i, i + 1);
            ++i;
        }
    }
    flushText();
    // Pairs what is left outside links, so emphasis can still enclose a whole link.
    processEmphasis(0);
}

MarkdownInlineReader::Result MarkdownInlineReader::result()
{
    for (const LinkRange& r : m_linkRanges) {
        for (int k = r.from; k < r.to; ++k) {
            // An autolink inside a link's text keeps its own address.
            if (m_nodes[size_t(k)].link == noLink)
                m_nodes[size_t(k)].link = r.link;
        }
    }
    // Emphasis pairs nest, so a look holds where more of its spans have
    // opened than closed.
    std::array<std::vector<int>, 3> depth;
    for (auto& d : depth)
        d.assign(m_nodes.size() + 1, 0);
    const auto slot = [](Style s) { return s == Style::Bold ? 0 : s == Style::Italic ? 1 : 2; };
    for (const Span& span : m_spans) {
        // Each span adds 1 at its first node and takes it off at the node after its last. For
        // "**a**", with nodes 0 to 2, that is +1 at 1 and -1 at 2, so the running sum is 1 only on
        // "a".
        ++depth[slot(span.style)][size_t(span.from)];
        --depth[slot(span.style)][size_t(span.to)];
    }
    Result out;
    qsizetype size = 0;
    for (const Node& node : m_nodes)
        size += node.length;
    out.plain.reserve(size);
    std::array<int, 3> open{0, 0, 0};
    for (size_t k = 0; k < m_nodes.size(); ++k) {
        Node& node = m_nodes[k];
        for (size_t s = 0; s < 3; ++s)
            open[s] += depth[s][k];
        // Emptied nodes are skipped only after the sums are updated, because a used-up closer
        // often carries the end of a span.
        if (node.length == 0)
            continue;
        // Setting the flags one by one leaves the Code flag from codeSpan() in place.
        node.styles.setFlag(Style::Bold, open[0] > 0);
        node.styles.setFlag(Style::Italic, open[1] > 0);
        node.styles.setFlag(Style::Strikethrough, open[2] > 0);
        // The segment is recorded before its text is appended, so the size of `plain` is still the
        // start offset.
        if (!out.segments.empty() && out.segments.back().styles == node.styles && out.segments.back().link == node.link)
            out.segments.back().length += node.length;
        else
            out.segments.push_back({out.plain.size(), node.length, node.styles, node.link});
        out.plain.append(node.own < 0 ? m_s.sliced(node.start, node.length) : QStringView(m_owned[node.own]));
    }
    out.urls = std::move(m_urls);
    return out;
}

} // namespace tessaly
