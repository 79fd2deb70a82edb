#pragma once

#include <QtGlobal>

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
    // Thrown past a bound; what has been read so far is dropped.
    class Exceeded : public std::runtime_error {
    public:
        Exceeded() : std::runtime_error("a paged read went past its bounds") {}
    };

    // At most `maxPages` pages (the first one included) and `maxItems`
    // items in all.
    PageLimit(int maxPages, qsizetype maxItems)
        : m_maxPages(maxPages)
        , m_maxItems(maxItems)
    {
    }

    // Before asking for another page; throws Exceeded when it would be one
    // page too many.
    void nextPage()
    {
        if (m_pages >= m_maxPages)
            throw Exceeded();
        ++m_pages;
    }

    // After a page: `total` is the number of items read so far. Throws
    // Exceeded when they are too many.
    void items(qsizetype total) const
    {
        if (total > m_maxItems)
            throw Exceeded();
    }

private:
    int m_maxPages;
    qsizetype m_maxItems;
    int m_pages = 1;
};

} // namespace tessaly
