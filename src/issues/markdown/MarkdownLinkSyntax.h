#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// The link syntax of inline Markdown, read at one position of a text.
namespace tessaly::MarkdownLinkSyntax {

struct InlineLink {
    qsizetype end = 0; // one past the closing ")"
    QString address;   // backslash escapes removed; may be empty
};

// The inline link destination and title "(address "title")" starting at
// `at`, which must be the "(": the address in angle brackets or bare
// (balanced parentheses, 32 deep at most), an optional title in quotes or
// parentheses, spaces and one line break allowed between. None when there
// is none; `looked` then tells how many characters were looked at.
std::optional<InlineLink> inlineLink(QStringView text, qsizetype at, qsizetype& looked);

struct Autolink {
    qsizetype textStart = 0; // the address as shown, without "<" and ">"
    qsizetype textLength = 0;
    qsizetype end = 0; // one past the ">"
    QUrl url;          // e-mail addresses as mailto
};

// The autolink "<scheme:address>" or "<name@domain>" starting at `at`,
// which must be the "<". None when there is none; what is looked at ends at
// the next "<", ">" or white space, so scanning every "<" of a text is
// linear.
std::optional<Autolink> autolink(QStringView text, qsizetype at);

} // namespace tessaly::MarkdownLinkSyntax
