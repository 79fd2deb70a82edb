/*
 * Reads lines into blocks in one forward pass. step() tries the rules in a fixed order and the
 * first that fits wins; fences, quotes and tables take several lines and return the index after
 * them. Paragraph lines and list items gather in m_paragraph and m_items until another kind of
 * line ends them, so these must be flushed before a different block is appended, and once more at
 * the end.
 */
#include "issues/markdown/MarkdownBlockReader.h"

#include "issues/markdown/MarkdownChars.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

using MarkdownChars::trimmed;

QString joined(const QList<QStringView>& lines)
{
    qsizetype size = lines.size();
    for (const QStringView line : lines)
        size += line.size();
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.append(u'\n');
        out.append(lines[i]);
    }
    return out;
}

// The back reference demands the same mark throughout: "- - -" matches, "-*-" does not.
const QRegularExpression& ruleLine()
{
    static const QRegularExpression re = MarkdownChars::unicodeExpression(u"^([-*_])(\\s*\\1){2,}$"_s);
    return re;
}

const QRegularExpression& headingStart()
{
    static const QRegularExpression re = MarkdownChars::unicodeExpression(u"^#{1,6}\\s+"_s);
    return re;
}

// Each column needs two dashes or more: "|---|:--:|" matches, "|-|-|" does not.
const QRegularExpression& separatorRow()
{
    static const QRegularExpression re = MarkdownChars::unicodeExpression(u"^\\|?\\s*:?-{2,}:?\\s*(\\|\\s*:?-{2,}:?\\s*)*\\|?$"_s);
    return re;
}

// listItem() reads the groups by number: 1 indentation, 3 digits, 5 the box's character, 6 text.
// White space must follow the marker, so "1.5" is no item.
const QRegularExpression& itemLine()
{
    static const QRegularExpression re = MarkdownChars::unicodeExpression(u"^(\\s*)([-*+]|(\\d+)[.)])\\s+(\\[([ xX])\\]\\s+)?(.*)$"_s);
    return re;
}

// The value of a run of decimal digits (of any script); none past 64 bits.
std::optional<qint64> decimal(QStringView digits)
{
    qint64 value = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const char32_t c = MarkdownChars::codePointAt(digits, i);
        // A digit outside the basic plane takes two UTF-16 units; this skips the second.
        if (QChar::requiresSurrogates(c))
            ++i;
        const int digit = QChar::digitValue(c);
        if (digit < 0)
            return std::nullopt;
        // Tested before multiplying, since signed overflow is undefined. From 922337203685477580 a
        // further 7 still fits, an 8 does not.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Whether a line may hold a list marker: only then is the expression run.
bool mayBeItem(QStringView raw)
{
    for (const QChar c : raw) {
        if (c.isSpace() || c == QChar(0x180E))
            continue;
        // The first character that is not skipped decides. A high surrogate passes because it may
        // begin a digit; the expression settles it.
        return c == u'-' || c == u'*' || c == u'+' || c.isDigit() || c.isHighSurrogate();
    }
    return false;
}

std::optional<MarkdownBlock::Item> listItem(QStringView raw)
{
    if (!mayBeItem(raw))
        return std::nullopt;
    const QRegularExpressionMatch m = itemLine().match(raw);
    if (!m.hasMatch())
        return std::nullopt;
    MarkdownBlock::Item item;
    const QStringView indent = m.capturedView(1);
    // size() counts a tab once and the second term adds three, so a single tab gives 4 columns and
    // depth 2.
    const qsizetype columns = indent.size() + 3 * indent.count(u'\t');
    item.depth = static_cast<int>(std::min<qsizetype>(columns / 2, 4));
    if (m.hasCaptured(3))
        item.number = decimal(m.capturedView(3));
    // Without a box the group is not captured and `checked` stays empty, which differs from an
    // unticked box.
    if (m.hasCaptured(5))
        item.checked = m.capturedView(5) != u" "_s;
    item.text = m.captured(6);
    return item;
}

// The cells of one trimmed table line.
QStringList cells(QStringView line)
{
    // The outer bars go first, or "| a | b |" would gain an empty cell at either end.
    if (line.startsWith(u'|'))
        line = line.sliced(1);
    if (line.endsWith(u'|'))
        line.chop(1);
    QStringList out;
    qsizetype from = 0;
    while (out.size() < MarkdownBlock::maxTableColumns - 1) {
        const qsizetype bar = line.indexOf(u'|', from);
        if (bar < 0)
            break;
        out.append(trimmed(line.sliced(from, bar - from)).toString());
        from = bar + 1;
    }
    // Runs even when no bar was found, so a row has at least one cell.
    out.append(trimmed(line.sliced(from)).toString());
    return out;
}

} // namespace

MarkdownBlockReader::Lines MarkdownBlockReader::lines(QStringView text)
{
    Lines out;
    qsizetype from = 0;
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', from)) {
        out.append(text.sliced(from, lf - from));
        from = lf + 1;
    }
    out.append(text.sliced(from));
    return out;
}

MarkdownBlockReader::MarkdownBlockReader(const Lines& lines, int quoteDepth, QList<Lines>* quoteLines)
    : m_lines(lines), m_quotes(quoteDepth < MarkdownBlock::maxQuoteDepth), m_quoteLines(quoteLines)
{
}

QList<MarkdownBlock> MarkdownBlockReader::read(const Lines& lines, int quoteDepth, QList<Lines>* quoteLines)
{
    MarkdownBlockReader reader(lines, quoteDepth, quoteLines);
    qsizetype i = 0;
    // Every path through step() returns an index above `i`, so the loop ends.
    while (i < lines.size())
        i = reader.step(i);
    reader.flush();
    return std::move(reader.m_blocks);
}

// Handles the line at `i` and returns the index of the next one to read.
qsizetype MarkdownBlockReader::step(qsizetype i)
{
    const QStringView raw = m_lines[i];
    const QStringView t = trimmed(raw);
    if (t.startsWith(u"```") || t.startsWith(u"~~~"))
        return fence(i, t.first(3));
    if (t.isEmpty()) {
        flush();
        return i + 1;
    }
    // Must come before the list rule, which would take "- - -" as a bullet with the text "- -".
    if ((t[0] == u'-' || t[0] == u'*' || t[0] == u'_') && ruleLine().match(t).hasMatch()) {
        flush();
        m_blocks.append(MarkdownBlock::rule());
        return i + 1;
    }
    if (t[0] == u'#') {
        if (const QRegularExpressionMatch m = headingStart().match(t); m.hasMatch()) {
            flush();
            // The match covers the marks and the white space after them. "## Due ##" gives level 2
            // and "Due"; "#12 fixed" has no white space after its mark and stays text.
            QStringView text = t.sliced(m.capturedEnd());
            while (text.endsWith(u'#'))
                text.chop(1);
            m_blocks.append(MarkdownBlock::heading(int(t.first(m.capturedEnd()).count(u'#')),
                                                   trimmed(text).toString()));
            return i + 1;
        }
    }
    if (m_quotes && t[0] == u'>')
        return quote(i);
    if (t[0] == u'|' && i + 1 < m_lines.size() && separatorRow().match(trimmed(m_lines[i + 1])).hasMatch())
        return table(i);
    // Takes the raw line because indentation sets the depth. Only the paragraph is flushed, so
    // neighbouring items join one list.
    if (auto item = listItem(raw)) {
        flushParagraph();
        m_items.append(std::move(*item));
        return i + 1;
    }
    if (!m_items.isEmpty()) {
        // One leading blank or tab is enough to continue the last item; an unindented line ends
        // the list and starts a paragraph.
        if (raw.startsWith(u' ') || raw.startsWith(u'\t')) {
            QString& text = m_items.last().text;
            text.append(u'\n');
            text.append(t);
            return i + 1;
        }
        flushList();
    }
    m_paragraph.append(t);
    return i + 1;
}

qsizetype MarkdownBlockReader::fence(qsizetype i, QStringView fence)
{
    flush();
    qsizetype j = i + 1;
    // Only the same three characters close the block, so "~~~" inside a backtick fence is code.
    // Without a closing line the code runs to the end of the lines.
    while (j < m_lines.size() && !trimmed(m_lines[j]).startsWith(fence))
        ++j;
    m_blocks.append(MarkdownBlock::code(joined(m_lines.sliced(i + 1, j - i - 1))));
    return j < m_lines.size() ? j + 1 : j;
}

qsizetype MarkdownBlockReader::quote(qsizetype i)
{
    flush();
    Lines lines;
    qsizetype j = i;
    for (; j < m_lines.size(); ++j) {
        QStringView t = trimmed(m_lines[j]);
        if (!t.startsWith(u'>'))
            break;
        t = t.sliced(1);
        // At most one blank is dropped, so indentation inside the quote survives for the deeper
        // read.
        if (t.startsWith(u' '))
            t = t.sliced(1);
        lines.append(t);
    }
    if (m_quoteLines) {
        // The empty block holds the quote's place, so the nth quote block pairs with the nth entry
        // of `quoteLines`.
        m_blocks.append(MarkdownBlock::quote(QString()));
        m_quoteLines->append(std::move(lines));
    } else {
        m_blocks.append(MarkdownBlock::quote(joined(lines)));
    }
    return j;
}

qsizetype MarkdownBlockReader::table(qsizetype i)
{
    flush();
    QList<QStringList> rows{cells(trimmed(m_lines[i]))};
    // Starts past the header and the separator row, which is not kept.
    qsizetype j = i + 2;
    for (; j < m_lines.size() && rows.size() < MarkdownBlock::maxTableRows; ++j) {
        const QStringView t = trimmed(m_lines[j]);
        if (!t.startsWith(u'|'))
            break;
        rows.append(cells(t));
    }
    // The widest row sets the width, so a header of 2 cells is padded to 3 when a later row has 3.
    qsizetype width = 0;
    for (const QStringList& row : rows)
        width = std::max(width, row.size());
    for (QStringList& row : rows) {
        while (row.size() < width)
            row.append(QString());
    }
    m_blocks.append(MarkdownBlock::table(rows));
    return j;
}

void MarkdownBlockReader::flushParagraph()
{
    if (m_paragraph.isEmpty())
        return;
    m_blocks.append(MarkdownBlock::paragraph(joined(m_paragraph)));
    m_paragraph.clear();
}

void MarkdownBlockReader::flushList()
{
    if (m_items.isEmpty())
        return;
    m_blocks.append(MarkdownBlock::list(m_items));
    m_items.clear();
}

// At most one of the two holds anything, since an item flushes the paragraph and a paragraph line
// flushes the list, so this order cannot swap blocks.
void MarkdownBlockReader::flush()
{
    flushParagraph();
    flushList();
}

} // namespace tessaly
