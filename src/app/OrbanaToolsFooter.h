#pragma once

#include <QWidget>

namespace tessaly {

class WebsiteLink;
class WrapLabel;

// The tool family's footer (connect screen, settings window): the maker's
// tagline and a link to the maker's site, at the trailing edge.
class OrbanaToolsFooter : public QWidget {
    Q_OBJECT
public:
    explicit OrbanaToolsFooter(QWidget* parent = nullptr);

    WrapLabel* tagline() const { return m_tagline; }
    WebsiteLink* link() const { return m_link; }

    static QString taglineText();

private:
    WrapLabel* m_tagline;
    WebsiteLink* m_link;
};

} // namespace tessaly
