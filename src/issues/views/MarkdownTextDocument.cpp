#include "issues/views/MarkdownTextDocument.h"

#include "design/OrbanaToolsDesign.h"
#include "issues/markdown/MarkdownLinks.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace tessaly {

namespace {

// The user state of a text block that goes on with the source line of the
// block before it.
constexpr int continuation = 1;

// The desktop's fixed-pitch family (what "monospace" stands for in the
// font configuration), with the fallbacks of the interface font for
// Japanese.
const QStringList& monospaceFamilies()
{
    static const QStringList families = [] {
        QFont fixed(QStringLiteral("monospace"));
        fixed.setStyleHint(QFont::Monospace);
        QStringList list{QFontInfo(fixed).family()};
        for (const QString& family : OrbanaToolsDesign::font(13).families())
            if (!list.contains(family))
                list << family;
        return list;
    }();
    return families;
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
    m_longestLine = 0;
    clear();
    setDefaultFont(look.font);
    QTextOption option = defaultTextOption();
    option.setWrapMode(look.wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    setDefaultTextOption(option);
    if (look.lineSpacing > 0)
        m_blockFormat.setLineHeight(look.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    else
        m_blockFormat = QTextBlockFormat();
    QTextCursor(this).setBlockFormat(m_blockFormat);
}

void MarkdownTextDocument::insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    // Every source line is a text block of its own, and so is every
    // stretch of maxRunsPerBlock runs or maxCharsPerBlock characters of one
    // line: the layout's cost grows with the square of the runs in a block,
    // and of its length when nothing in it allows a line break, which a
    // hostile body would otherwise push into minutes.
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype end = text.indexOf(u'\n', from);
        if (end < 0)
            end = text.size();
        while (end > from) {
            if (m_runsInBlock == maxRunsPerBlock || m_blockChars == maxCharsPerBlock)
                newBlock(cursor, true);
            qsizetype length = qMin(end - from, maxCharsPerBlock - m_blockChars);
            if (length < end - from && length > 1 && text.at(from + length - 1).isHighSurrogate())
                --length; // a character stays whole
            cursor.insertText(text.mid(from, length), format);
            ++m_runsInBlock;
            m_blockChars += length;
            m_lineLength += length;
            m_longestLine = qMax(m_longestLine, m_lineLength);
            from += length;
        }
        if (end == text.size())
            break;
        newBlock(cursor, false);
        m_lineLength = 0;
        from = end + 1;
    }
}

void MarkdownTextDocument::newBlock(QTextCursor& cursor, bool continuesLine)
{
    cursor.insertBlock(m_blockFormat);
    if (continuesLine)
        cursor.block().setUserState(continuation);
    m_runsInBlock = 0;
    m_blockChars = 0;
}

void MarkdownTextDocument::setRuns(const MarkdownText& runs, const Look& look)
{
    start(look);
    QTextCursor cursor(this);
    // One edit: the layout hears of the text once, not once a run.
    cursor.beginEditBlock();
    m_runsInBlock = 0;
    m_blockChars = 0;
    m_lineLength = 0;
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
        insert(cursor, run.text, format);
    }
    cursor.endEditBlock();
}

void MarkdownTextDocument::setVerbatim(const QString& text, const Look& look)
{
    start(look);
    QTextCursor cursor(this);
    cursor.beginEditBlock();
    m_runsInBlock = 0;
    m_blockChars = 0;
    m_lineLength = 0;
    insert(cursor, text, QTextCharFormat());
    cursor.endEditBlock();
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

QString MarkdownTextDocument::textBetween(int from, int to) const
{
    if (from > to)
        std::swap(from, to);
    QString out;
    for (QTextBlock block = findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        const int start = block.position();
        if (start > from && block.userState() != continuation)
            out += u'\n';
        const int begin = qMax(from, start) - start;
        const int end = qMin(to, start + block.length() - 1) - start;
        if (end > begin)
            out += block.text().mid(begin, end - begin);
    }
    return out;
}

QVariant MarkdownTextDocument::loadResource(int, const QUrl&)
{
    return {};
}

} // namespace tessaly
