#pragma once

#include "core/AnswerOrigin.h"

#include <QtGlobal>

#include <algorithm>
#include <stdexcept>

namespace tessaly {

// The bounds of one paged read. A server that keeps handing out a fresh
// cursor or page token would otherwise be asked for pages without end, and
// every page it sends kept in memory.
//
//     PageLimit limit(100, 25000);
//     for (;;) {
//         ... read a page into `result` ...
//         limit.items(result.size());
//         if (!next) break;
//         limit.nextPage();
//     }
class PageLimit {
public:
    // Thrown past a bound; what has been read so far is dropped. It names
    // the service and server that sent too much, where known.
    class Exceeded : public std::runtime_error {
    public:
        explicit Exceeded(AnswerOrigin origin = {})
            : std::runtime_error("a paged read went past its bounds")
            , m_origin(std::move(origin))
        {
        }
        const AnswerOrigin& origin() const { return m_origin; }
        void setOrigin(AnswerOrigin origin) { m_origin = std::move(origin); }

    private:
        AnswerOrigin m_origin;
    };

    // At most `maxPages` pages (the first one included) and `maxItems`
    // items in all, of the listing `origin` sends.
    PageLimit(int maxPages, qsizetype maxItems, AnswerOrigin origin = {})
        : m_maxPages(maxPages)
        , m_maxItems(maxItems)
        , m_origin(std::move(origin))
    {
    }

    // Before asking for another page; throws Exceeded when it would be one
    // page too many.
    void nextPage()
    {
        if (m_pages >= m_maxPages)
            throw Exceeded(m_origin);
        ++m_pages;
    }

    // After a page: `total` is the number of items read so far. Throws
    // Exceeded when they are too many. Also before a page's items are
    // decoded, with those read so far and the page's count, so that a page
    // too large is refused before it is built.
    void items(qsizetype total) const
    {
        if (total > m_maxItems)
            throw Exceeded(m_origin);
    }

    // How many more items may come.
    qsizetype remaining(qsizetype total) const { return std::max<qsizetype>(0, m_maxItems - total); }

private:
    int m_maxPages;
    qsizetype m_maxItems;
    AnswerOrigin m_origin;
    int m_pages = 1;
};

} // namespace tessaly
