#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonDocument>

#include <cstring>

// Header only: the swap program, which depends on nothing of the folder it
// swaps, reads its records with it too.

namespace tessaly {

// Bounds on what one JSON document may hold, checked by a quick pass over
// its text before any of it is built: a document of many small values costs
// far more memory built (QJsonDocument, some 250 bytes an object) than as
// text, so the bounds, not the text's length, decide what reading it costs.
// A document beyond them is no document for any reader: the strict reader
// (core/Json.h) refuses it as it refuses malformed text, with
// JsonBudgetExceeded (a JsonError), and json::document() gives none. The
// defaults hold several times the largest answer any service sends us (a
// page of 250 events with their guests, ten repositories' 100 issues with
// labels and projects) and the largest file of our own.
struct JsonBudget {
    qsizetype maxValues = 500000;   // every value: objects, arrays, strings, numbers, literals
    qsizetype maxContainers = 50000; // objects and arrays
};

namespace json {

// Whether `text` holds no more values and containers than `budget` allows;
// stops counting as soon as it does not. Only counts: whether the text is
// JSON is the parser's to say.
inline bool withinBudget(QByteArrayView text, const JsonBudget& budget = {})
{
    const char* p = text.data();
    const char* const end = p + text.size();
    qsizetype values = 0;
    qsizetype containers = 0;
    // A value starts at the start and after "{", "[", "," or ":". A key is
    // counted as a string too, and taken back at its colon.
    bool expectValue = true;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            // Past the string: to the next quote not escaped.
            ++p;
            for (;;) {
                const void* quote = std::memchr(p, '"', size_t(end - p));
                if (!quote) {
                    p = end;
                    break;
                }
                const char* q = static_cast<const char*>(quote);
                const char* back = q;
                while (back > p && back[-1] == '\\')
                    --back;
                p = q + 1;
                if ((q - back) % 2 == 0)
                    break;
            }
            if (expectValue)
                ++values;
            expectValue = false;
            continue;
        }
        switch (c) {
        case '{':
        case '[':
            ++values;
            ++containers;
            expectValue = true;
            break;
        case ',':
            expectValue = true;
            break;
        case ':':
            --values; // the key
            expectValue = true;
            break;
        case '}':
        case ']':
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            break;
        default:
            // A number or literal: counted at its first character.
            if (expectValue)
                ++values;
            expectValue = false;
            break;
        }
        if (values > budget.maxValues || containers > budget.maxContainers)
            return false;
        ++p;
    }
    return true;
}

// The document `text` holds, for the readers that take whatever does not
// read as none of theirs (a settings file, a list kept on disk): a null
// document, neither object nor array, when the text is not JSON or holds
// more than `budget` allows.
inline QJsonDocument document(const QByteArray& text, const JsonBudget& budget = {})
{
    if (!withinBudget(text, budget))
        return {};
    return QJsonDocument::fromJson(text);
}

} // namespace json

} // namespace tessaly
