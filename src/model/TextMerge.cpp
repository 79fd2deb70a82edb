#include "model/TextMerge.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessaly {

namespace {

using Tokens = QList<uint>;

// The most cells the table of one comparison may have (4 bytes each).
constexpr qsizetype MaxCells = 4'000'000;

// base[baseStart, baseEnd) replaced by other[otherStart, otherEnd).
struct Hunk {
    qsizetype baseStart = 0;
    qsizetype baseEnd = 0;
    qsizetype otherStart = 0;
    qsizetype otherEnd = 0;
    bool isInsertion() const { return baseStart == baseEnd; }
};

// The changes that make `a` into `b`, in order; none when the stretch that
// differs is too long to compare.
std::optional<QList<Hunk>> diff(const Tokens& a, const Tokens& b)
{
    qsizetype pre = 0;
    while (pre < a.size() && pre < b.size() && a[pre] == b[pre])
        ++pre;
    qsizetype suf = 0;
    while (suf < a.size() - pre && suf < b.size() - pre && a[a.size() - 1 - suf] == b[b.size() - 1 - suf])
        ++suf;
    const qsizetype n = a.size() - pre - suf;
    const qsizetype m = b.size() - pre - suf;
    if (n == 0 && m == 0)
        return QList<Hunk>();
    if (n == 0 || m == 0)
        return QList<Hunk>{{pre, pre + n, pre, pre + m}};
    if ((n + 1) * (m + 1) > MaxCells)
        return std::nullopt;

    // The lengths of the longest common subsequences of the tails.
    const qsizetype width = m + 1;
    std::vector<std::uint32_t> lcs(size_t((n + 1) * width), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> std::uint32_t& { return lcs[size_t(i * width + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = a[pre + i] == b[pre + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }

    QList<Hunk> hunks;
    std::optional<Hunk> open;
    const auto close = [&](qsizetype i, qsizetype j) {
        if (!open)
            return;
        open->baseEnd = pre + i;
        open->otherEnd = pre + j;
        hunks.append(*open);
        open.reset();
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[pre + i] == b[pre + j]) {
            close(i, j);
            ++i;
            ++j;
            continue;
        }
        if (!open)
            open = Hunk{pre + i, 0, pre + j, 0};
        if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j)))
            ++j;
        else
            ++i;
    }
    close(i, j);
    return hunks;
}

// `base` over [from, to) with the hunks of one side that lie there.
Tokens apply(const Tokens& base, const Tokens& other, const QList<Hunk>& hunks, qsizetype from, qsizetype to)
{
    Tokens out;
    qsizetype pos = from;
    for (const Hunk& h : hunks) {
        out += base.mid(pos, h.baseStart - pos);
        out += other.mid(h.otherStart, h.otherEnd - h.otherStart);
        pos = h.baseEnd;
    }
    out += base.mid(pos, to - pos);
    return out;
}

// Whether `a` is `b` with more before or after it.
bool holds(const Tokens& a, const Tokens& b)
{
    return a.size() > b.size()
        && (std::equal(b.cbegin(), b.cend(), a.cbegin()) || std::equal(b.crbegin(), b.crend(), a.crbegin()));
}

// One stretch of the merge: what both agree on, or where they differ.
struct Piece {
    bool conflict = false;
    Tokens merged;             // when no conflict
    Tokens base, mine, theirs; // when a conflict
};

// Both changes made into `base`, stretch by stretch; none when either
// difference is too long to compare.
std::optional<QList<Piece>> merge3(const Tokens& base, const Tokens& mine, const Tokens& theirs)
{
    const std::optional<QList<Hunk>> ours = diff(base, mine);
    const std::optional<QList<Hunk>> others = diff(base, theirs);
    if (!ours || !others)
        return std::nullopt;

    // Both sides' hunks by their place in `base`; at one place an insertion
    // comes before a replacement, so that it goes in front of it.
    struct Side {
        const Hunk* hunk;
        bool mine;
    };
    QList<Side> all;
    for (const Hunk& h : *ours)
        all.append({&h, true});
    for (const Hunk& h : *others)
        all.append({&h, false});
    std::stable_sort(all.begin(), all.end(), [](const Side& x, const Side& y) {
        if (x.hunk->baseStart != y.hunk->baseStart)
            return x.hunk->baseStart < y.hunk->baseStart;
        return x.hunk->isInsertion() && !y.hunk->isInsertion();
    });

    QList<Piece> pieces;
    Tokens plain;
    qsizetype pos = 0;
    for (qsizetype k = 0; k < all.size();) {
        // The stretch: this hunk and every one that meets it.
        qsizetype start = all[k].hunk->baseStart;
        qsizetype end = all[k].hunk->baseEnd;
        QList<Hunk> mineHunks;
        QList<Hunk> theirHunks;
        qsizetype next = k;
        while (next < all.size()) {
            const Hunk& h = *all[next].hunk;
            const bool meets = next == k
                || (start == end ? h.baseStart == start && h.isInsertion() : h.baseStart < end);
            if (!meets)
                break;
            end = std::max(end, h.baseEnd);
            (all[next].mine ? mineHunks : theirHunks).append(h);
            ++next;
        }
        k = next;

        plain += base.mid(pos, start - pos);
        pos = end;
        const Tokens m = apply(base, mine, mineHunks, start, end);
        const Tokens t = apply(base, theirs, theirHunks, start, end);
        if (mineHunks.isEmpty() || theirHunks.isEmpty() || m == t) {
            plain += theirHunks.isEmpty() ? m : t;
            continue;
        }
        if (start == end) {
            // Both put something in at one place: both stay, the user's
            // first; one that already holds the other stands for both.
            if (holds(m, t))
                plain += m;
            else if (holds(t, m))
                plain += t;
            else
                plain += m + t;
            continue;
        }
        if (!plain.isEmpty()) {
            pieces.append({false, plain, {}, {}, {}});
            plain.clear();
        }
        pieces.append({true, {}, base.mid(start, end - start), m, t});
    }
    plain += base.mid(pos);
    if (!plain.isEmpty())
        pieces.append({false, plain, {}, {}, {}});
    return pieces;
}

// A text as its lines (split at every line break, which joins them again),
// as numbers: equal lines, equal numbers. So a line added at the end is a
// line inserted, not the last line changed.
class Lines {
public:
    Tokens of(const QString& text)
    {
        Tokens tokens;
        for (const QString& line : text.split(u'\n')) {
            auto found = m_ids.constFind(line);
            if (found == m_ids.cend()) {
                found = m_ids.insert(line, uint(m_lines.size()));
                m_lines.append(line);
            }
            tokens.append(*found);
        }
        return tokens;
    }
    QStringList lines(const Tokens& tokens) const
    {
        QStringList out;
        for (const uint id : tokens)
            out.append(m_lines.at(qsizetype(id)));
        return out;
    }

private:
    QHash<QString, uint> m_ids;
    QStringList m_lines;
};

Tokens characters(const QString& text)
{
    return text.toUcs4();
}

QString fromCharacters(const Tokens& tokens)
{
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(tokens.constData()), tokens.size());
}

// The merge of one stretch where both changed the same lines, character
// by character.
std::optional<QString> mergeCharacters(const QString& base, const QString& mine, const QString& theirs,
                                       TextMerge::Conflicts conflicts)
{
    const std::optional<QList<Piece>> pieces = merge3(characters(base), characters(mine), characters(theirs));
    if (!pieces)
        return conflicts == TextMerge::Conflicts::Mine ? std::optional(mine) : std::nullopt;
    QString out;
    for (const Piece& piece : *pieces) {
        if (!piece.conflict)
            out += fromCharacters(piece.merged);
        else if (conflicts == TextMerge::Conflicts::Mine)
            out += fromCharacters(piece.mine);
        else
            return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<QString> TextMerge::merge(const QString& base, const QString& mine, const QString& theirs,
                                        Conflicts conflicts)
{
    if (mine == base || mine == theirs)
        return theirs;
    if (theirs == base)
        return mine;
    Lines lines;
    const std::optional<QList<Piece>> pieces = merge3(lines.of(base), lines.of(mine), lines.of(theirs));
    if (!pieces) {
        // Too long to compare line by line: the one change holds whole, or none does.
        if (conflicts == Conflicts::Mine)
            return mine;
        return std::nullopt;
    }
    QStringList out;
    for (const Piece& piece : *pieces) {
        if (!piece.conflict) {
            out += lines.lines(piece.merged);
            continue;
        }
        // One side's change holds the other's (what the user typed went
        // out already, with more after it).
        if (!piece.mine.isEmpty() && holds(piece.theirs, piece.mine)) {
            out += lines.lines(piece.theirs);
            continue;
        }
        if (!piece.theirs.isEmpty() && holds(piece.mine, piece.theirs)) {
            out += lines.lines(piece.mine);
            continue;
        }
        // Both changed the same lines, line for line: their characters are
        // compared (a link replaced in a place the user typed after).
        // Across lines, characters would match anywhere.
        if (piece.base.size() == piece.mine.size() && piece.base.size() == piece.theirs.size()) {
            const QStringList b = lines.lines(piece.base);
            const QStringList m = lines.lines(piece.mine);
            const QStringList t = lines.lines(piece.theirs);
            for (qsizetype i = 0; i < b.size(); ++i) {
                if (m.at(i) == b.at(i) || m.at(i) == t.at(i)) {
                    out.append(t.at(i));
                } else if (t.at(i) == b.at(i)) {
                    out.append(m.at(i));
                } else {
                    const auto joined = mergeCharacters(b.at(i), m.at(i), t.at(i), conflicts);
                    if (!joined)
                        return std::nullopt;
                    out.append(*joined);
                }
            }
            continue;
        }
        if (conflicts == Conflicts::Fail)
            return std::nullopt;
        // Both kept: the user's lines, then those the other put in that
        // the user's do not hold.
        out += lines.lines(piece.mine);
        for (const uint line : piece.theirs) {
            if (!piece.base.contains(line) && !piece.mine.contains(line))
                out += lines.lines({line});
        }
    }
    return out.join(u'\n');
}

} // namespace tessaly
