/*
 * Draws one sent item as a card from its own copy of the item. The constructor lays a badge, kind,
 * date and perhaps an issue button in one line, with the clamped text below. Badge, text and card
 * paint themselves and look up their colours while painting, so a change of appearance needs no
 * more than update(). The text's height follows its width, and its lines() serves measuring,
 * painting and shownLines() alike, so the three agree on where lines break.
 */
#include "family/views/MorvikFeedbackRow.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/TextLinkStyle.h"
#include "family/MorvikFeedback.h"
#include "family/views/FeedbackLabels.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Pending leaves the switch and shares the warning colour with any value outside the enumeration,
// so a colour always comes back.
QColor standingColour(MorvikFeedbackSent::Standing standing)
{
    switch (standing) {
    case MorvikFeedbackSent::Standing::Approved:
        return OrbanaToolsDesign::accent();
    case MorvikFeedbackSent::Standing::Rejected:
        return OrbanaToolsDesign::muted();
    case MorvikFeedbackSent::Standing::Pending:
        break;
    }
    return OrbanaToolsDesign::warning();
}

// The status word in a capsule outline of its colour.
class StatusBadge : public QWidget {
public:
    StatusBadge(QString text, MorvikFeedbackSent::Standing standing)
        : m_text(std::move(text))
        , m_standing(standing)
    {
        setFont(OrbanaToolsDesign::font(11, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(m_text);
        // Only the standing is stored, never its colour, so a repaint is enough to pick up the new
        // one.
        connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // Leaves 7 pixels on the left and right and 2 above and below: a word 40 wide in a font 14
        // high gives 54 by 18.
        return {fm.horizontalAdvance(m_text) + 14, fm.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QColor colour = standingColour(m_standing);
        QColor outline = colour;
        outline.setAlphaF(0.6f);
        // A one pixel pen is centred on its path. Half a pixel inwards keeps the whole stroke
        // inside the widget and on full pixels; at 54 by 18 the box is 53 by 17 and its ends have
        // a radius of 8.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(outline, 1));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(colour);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    MorvikFeedbackSent::Standing m_standing;
};

// Plain text wrapped at the widget's width, at most a few lines, the last
// one cut with an ellipsis when more would follow.
class ClampedText : public QWidget {
public:
    ClampedText(QString text, int maxLines)
        : m_text(std::move(text))
        , m_maxLines(maxLines)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(m_text);
        connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    }
    // Lays the text out anew for the given width and the current font, so the font may be set
    // after construction. Needs m_maxLines of at least 1, since the cut takes back the last line
    // collected.
    QStringList lines(int width) const
    {
        // Line breaks of the text break lines in the layout too.
        QString text = m_text;
        // QTextLayout breaks at the line separator, not at a newline. One character replaces one,
        // so the positions read from the lines below still fit this string.
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList out;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width has to be set before the line's start and length are read, as it decides
            // where the line ends. A width of 0 or less is laid out as 1.
            line.setLineWidth(std::max(width, 1));
            // Reached only when a further line exists: with a limit of 4, the fifth valid line
            // triggers the cut and a text of exactly four lines stays whole.
            if (out.size() == m_maxLines) {
                // More follows: the last shown line ends in an ellipsis.
                const QFontMetrics fm(font());
                QString last = out.takeLast();
                out.append(fm.elidedText(last + u'…', Qt::ElideRight, width));
                // Adding the ellipsis before eliding marks the cut even when the line itself fits.
                // This covers a width so small that the elided text comes back without one.
                if (!out.constLast().endsWith(u'…'))
                    out.last().append(u'…');
                break;
            }
            // A line's length counts the separator that ended it, which must not reach the painted
            // text.
            out.append(text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator));
        }
        layout.endLayout();
        return out;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // At least one line high; three lines with a spacing of 16 give 48.
        return int(std::max<qsizetype>(1, lines(width).size())) * QFontMetrics(font()).lineSpacing();
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    QSize minimumSizeHint() const override { return {40, QFontMetrics(font()).lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(OrbanaToolsDesign::primary());
        const QFontMetrics fm(font());
        // drawText() takes the baseline, so the first line starts one ascent below the top.
        int y = fm.ascent();
        for (const QString& line : lines(width())) {
            painter.drawText(0, y, line);
            y += fm.lineSpacing();
        }
    }

private:
    QString m_text;
    int m_maxLines;
};

} // namespace

MorvikFeedbackRow::MorvikFeedbackRow(const MorvikFeedbackSent& item, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(4);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    m_badge = new StatusBadge(item.standingText(), item.standing());
    first->addWidget(m_badge, 0, Qt::AlignVCenter);
    for (const QString& words : {item.kind, dateText(item.date)}) {
        WrapLabel* label = mutedLabel(words, 11);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        first->addWidget(label, 0, Qt::AlignVCenter);
    }
    first->addStretch(1);
    if (item.issueLink()) {
        // Made only when the item has a link; otherwise m_issue stays null, as issueButton()
        // promises.
        m_issue = new QPushButton(u"イシューを開く"_s);
        m_issue->setAutoDefault(false);
        m_issue->setFocusPolicy(Qt::TabFocus);
        m_issue->setFont(OrbanaToolsDesign::font(11));
        TextLinkStyle::applyAccent(m_issue);
        // Uses the row's copy, because the constructor's item reference may be gone by the time of
        // a click.
        connect(m_issue, &QPushButton::clicked, this, [this] { MorvikFeedback::openIssue(m_item); });
        first->addWidget(m_issue, 0, Qt::AlignVCenter);
    }
    column->addLayout(first);

    m_text = new ClampedText(item.text, maxLines);
    m_text->setFont(OrbanaToolsDesign::font(12));
    column->addWidget(m_text);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

// Converts to local time first and then formats in Japanese, whatever the system's language:
// midnight UTC on 9 December 2026 reads "2026/12/09 9:00" in Japan. A null date leaves a single
// space.
QString MorvikFeedbackRow::dateText(const QDateTime& date)
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QDateTime local = date.toLocalTime();
    return japanese.toString(local.date(), QLocale::ShortFormat) + u' '
         + japanese.toString(local.time(), QLocale::ShortFormat);
}

QString MorvikFeedbackRow::badgeText() const
{
    // The header knows the badge only as a QWidget, since its class is local to this source; the
    // cast holds because the constructor always makes a StatusBadge.
    return static_cast<const StatusBadge*>(m_badge)->text();
}

QStringList MorvikFeedbackRow::shownLines() const
{
    // Uses the width of the moment, so the row has to be laid out before the answer matches the
    // screen.
    return static_cast<const ClampedText*>(m_text)->lines(m_text->width());
}

void MorvikFeedbackRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor fill = OrbanaToolsDesign::primary();
    // A faint tint of the text colour over whatever lies behind the card, so it contrasts with the
    // background in either direction.
    fill.setAlphaF(0.05f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, fill);
}

} // namespace tessaly
