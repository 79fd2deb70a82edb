#include "issues/views/MarkdownTextDocument.h"

#include "app/design/OrbanaToolsDesign.h"
#include "issues/markdown/MarkdownLinks.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace tessaly {

namespace {

// The desktop's fixed-pitch family (what "monospace" stands for in the
// font configuration), with the fallbacks of the interface font for
// Japanese.
QStringList monospaceFamilies()
{
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::Monospace);
    QStringList families{QFontInfo(fixed).family()};
    for (const QString& family : OrbanaToolsDesign::font(13).families())
        if (!families.contains(family))
            families << family;
    return families;
}

// A source line break stays a line break inside the block, so line spacing
// applies between the lines as between wrapped ones.
QString lineBroken(QString text)
{
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

} // namespace

MarkdownTextDocument::MarkdownTextDocument(QObject* parent)
    : QTextDocument(parent)
{
    setDocumentMargin(0);
    setUndoRedoEnabled(false);
}

void MarkdownTextDocument::start(const Look& look)
{
    m_look = look;
    clear();
    setDefaultFont(look.font);
    QTextOption option = defaultTextOption();
    option.setWrapMode(look.wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    setDefaultTextOption(option);
    QTextBlockFormat block;
    if (look.lineSpacing > 0)
        block.setLineHeight(look.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    QTextCursor(this).setBlockFormat(block);
}

void MarkdownTextDocument::setRuns(const MarkdownText& runs, const Look& look)
{
    start(look);
    QTextCursor cursor(this);
    for (const MarkdownRun& run : runs) {
        QTextCharFormat format;
        if (run.styles & MarkdownRun::Style::Bold)
            format.setFontWeight(qMax(int(QFont::Bold), int(look.font.weight())));
        if (run.styles & MarkdownRun::Style::Italic)
            format.setFontItalic(true);
        if (run.styles & MarkdownRun::Style::Strikethrough)
            format.setFontStrikeOut(true);
        if (run.styles & MarkdownRun::Style::Code) {
            format.setFontFamilies(monospaceFamilies());
            format.setFontStyleHint(QFont::Monospace);
        }
        if (!run.link.isEmpty() && MarkdownLinks::isOpenable(run.link)) {
            format.setAnchor(true);
            format.setAnchorHref(QString::fromUtf8(run.link.toEncoded()));
            format.setForeground(OrbanaToolsDesign::accent());
        }
        cursor.insertText(lineBroken(run.text), format);
    }
}

void MarkdownTextDocument::setVerbatim(const QString& text, const Look& look)
{
    start(look);
    QTextCursor(this).insertText(lineBroken(text));
}

QFont MarkdownTextDocument::monospace(qreal pixels)
{
    QFont font = OrbanaToolsDesign::font(pixels);
    font.setFamilies(monospaceFamilies());
    font.setStyleHint(QFont::Monospace);
    return font;
}

QUrl MarkdownTextDocument::linkAt(const QPointF& point) const
{
    const QString href = documentLayout()->anchorAt(point);
    if (href.isEmpty())
        return {};
    // The anchor was ours; it is checked again all the same, so that no
    // other scheme can ever be handed on.
    const QUrl url = QUrl::fromEncoded(href.toUtf8(), QUrl::StrictMode);
    return MarkdownLinks::isOpenable(url) ? url : QUrl();
}

qreal MarkdownTextDocument::naturalWidth() const
{
    if (!m_look.wraps)
        return idealWidth();
    auto* self = const_cast<MarkdownTextDocument*>(this);
    const qreal width = textWidth();
    self->setTextWidth(-1);
    const qreal natural = size().width();
    self->setTextWidth(width);
    return natural;
}

QVariant MarkdownTextDocument::loadResource(int, const QUrl&)
{
    return {};
}

} // namespace tessaly
