#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// A stretch of inline text with one look: what a view draws as one run.
struct MarkdownRun {
    enum class Style : quint8 {
        Bold = 0x1,          // **text** or __text__
        Italic = 0x2,        // *text* or _text_
        Strikethrough = 0x4, // ~text~ or ~~text~~
        Code = 0x8,          // `text`
    };
    Q_DECLARE_FLAGS(Styles, Style)

    QString text;
    Styles styles;
    // Where a click on the run goes: empty, or an http or https address with
    // a host, or a mailto address; links to anything else are shown as
    // plain text.
    QUrl link;

    friend bool operator==(const MarkdownRun&, const MarkdownRun&) = default;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(MarkdownRun::Styles)

// The inline text of one block: runs in reading order, neighbours always
// differing in style or link.
using MarkdownText = QList<MarkdownRun>;

// Inline Markdown of a paragraph, heading, list item or table cell, read
// into runs. Understood: backslash escapes, code spans, emphasis (*, _),
// strikethrough (~), inline links [text](address "title") and autolinks
// <address>. Line breaks stay line breaks; HTML, entities, images and
// reference links stay as written. Then, on the resulting text, bare web
// and e-mail addresses and issue references ("#12") become links where no
// link is yet.
//
// Every step is linear in the text: hostile input (unclosed brackets,
// backticks, delimiters, parentheses) costs no more than plain text.
namespace MarkdownInline {

// GitHub's web site, in front of the repository in issue links.
QUrl defaultSite();

// The runs of `text`. With `repo` ("owner/name"), a "#" followed by digits,
// not right after a letter, digit, "_", "/", "&" or "#" and not running
// into a letter, links to that issue on `site`; without it such references
// stay text.
MarkdownText parse(const QString& text, const std::optional<QString>& repo, const QUrl& site = defaultSite());

// The text of `runs` without their looks.
QString plainText(const MarkdownText& runs);

} // namespace MarkdownInline

} // namespace tessaly
