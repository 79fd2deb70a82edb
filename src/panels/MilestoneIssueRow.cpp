/*
 * Draws one issue of a milestone as a button made of child labels and marks. The texts are worked
 * out from the issue once, in the constructor, so a changed issue needs a new row, while several
 * colours come from callbacks that read the row's state. Hovering sets one flag, which both the
 * row's background and the chevron's strength depend on. The sizes come from the layout, so a long
 * title can make the row taller.
 */
#include "panels/MilestoneIssueRow.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/SymbolMark.h"
#include "design/WrapLabel.h"
#include "core/Clock.h"
#include "github/DueMarker.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int maxTitleLines = 3;

} // namespace

// symbol(), numberText() and dueText() are called while the members are still being initialised.
// They read only m_issue, which therefore has to be declared before the marks and labels. The
// title is taken from m_issue because the parameter has been moved from.
MilestoneIssueRow::MilestoneIssueRow(GitHubIssue issue, const Clock& clock, QWidget* parent)
    : QAbstractButton(parent)
    , m_issue(std::move(issue))
    , m_clock(clock)
    , m_mark(new SymbolMark(symbol(), 11.5,
                            [this] { return closed() ? OrbanaToolsDesign::muted() : OrbanaToolsDesign::accent(); }, 14))
    , m_number(new WrapLabel(numberText()))
    , m_title(new WrapLabel(m_issue.title))
    , m_due(new WrapLabel(dueText()))
    , m_chevron(new SymbolMark(u"chevron.right"_s, 9,
                               [this] {
                                   QColor c = OrbanaToolsDesign::muted();
                                   // Scales the colour's own alpha instead of replacing it: a
                                   // muted colour with alpha 0.5 would give 0.2 at rest and 0.5
                                   // under the pointer.
                                   c.setAlphaF(c.alphaF() * (m_hover ? 1.0 : 0.4));
                                   return c;
                               },
                               9))
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // What the row draws: "#12 タイトル、閉じています、期日 3/14（過ぎています）".
    QString spoken = numberText() + u' ' + m_issue.title;
    if (closed())
        spoken += u"、閉じています"_s;
    if (!dueText().isEmpty())
        spoken += u"、期日 "_s + dueText() + (dueOverdue() ? u"（過ぎています）"_s : QString());
    setAccessibleName(spoken);
    PlainToolTip::set(this, u"押すとイシューの詳細を出します"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_number->setFont(OrbanaToolsDesign::font(11.5));
    m_number->setColour([] { return OrbanaToolsDesign::muted(); });
    // Maximum keeps the number from growing past its size hint, so spare width goes to the title.
    m_number->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    QFont titleFont = OrbanaToolsDesign::font(13);
    titleFont.setStrikeOut(closed());
    m_title->setFont(titleFont);
    m_title->setColour([this] { return closed() ? OrbanaToolsDesign::muted() : OrbanaToolsDesign::primary(); });
    // Room for three lines and one pixel more: a line spacing of 16 gives 49 pixels.
    m_title->setMaximumHeight(QFontMetrics(titleFont).lineSpacing() * maxTitleLines + 1);
    m_due->setFont(OrbanaToolsDesign::font(11.5));
    m_due->setColour([this] { return dueOverdue() ? OrbanaToolsDesign::red() : OrbanaToolsDesign::muted(); });
    m_due->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // Both marks are as high as one line of the title, so with top alignment they stay beside its
    // first line when it wraps.
    m_mark->setFixedHeight(QFontMetrics(titleFont).height());
    m_chevron->setFixedHeight(QFontMetrics(titleFont).height());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(7);
    row->addWidget(m_mark, 0, Qt::AlignTop);
    row->addWidget(m_number, 0, Qt::AlignTop);
    // The title takes the room left; the day and the chevron sit right.
    row->addWidget(m_title, 1, Qt::AlignTop);
    row->addWidget(m_due, 0, Qt::AlignTop);
    row->addWidget(m_chevron, 0, Qt::AlignTop);
    // The labels take no clicks of their own: the row does.
    for (QWidget* child : {static_cast<QWidget*>(m_mark), static_cast<QWidget*>(m_number),
                           static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_due),
                           static_cast<QWidget*>(m_chevron)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only once it is the row's: a widget without a parent would show as a window.
    m_due->setVisible(!dueText().isEmpty());

    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

QString MilestoneIssueRow::symbol() const
{
    return closed() ? u"checkmark.circle.fill"_s : u"circle"_s;
}

QString MilestoneIssueRow::numberText() const
{
    return u"#"_s + QString::number(m_issue.number);
}

QString MilestoneIssueRow::titleText() const
{
    return m_title->text();
}

// The month and day without leading zeros, so March 4 gives "3/4". A missing due day, or one the
// formatter cannot parse, gives an empty text, which hides the label and leaves the day out of the
// spoken name.
QString MilestoneIssueRow::dueText() const
{
    if (!m_issue.due)
        return {};
    const std::optional<QDateTime> day = DueMarker::formatter().parse(*m_issue.due);
    if (!day)
        return {};
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(day->date(), u"M/d"_s);
}

bool MilestoneIssueRow::dueOverdue() const
{
    // Compares the stored text with today's in the formatter's form, which relies on that form
    // sorting in date order. The comparison is strict, so an issue due today is not overdue, and a
    // closed one never is. The dueText() check rules out a text that is not a date.
    return !closed() && m_issue.due && !dueText().isEmpty()
        && *m_issue.due < DueMarker::formatter().format(m_clock.now());
}

QSize MilestoneIssueRow::sizeHint() const
{
    // The layout's size already includes the margins of 6 pixels.
    return layout()->sizeHint();
}

QSize MilestoneIssueRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

int MilestoneIssueRow::heightForWidth(int width) const
{
    // Lets the row grow with the lines its title needs at the given width.
    return layout()->totalHeightForWidth(width);
}

void MilestoneIssueRow::paintEvent(QPaintEvent*)
{
    // Without the pointer over it the row paints nothing itself. The fill covers the margins too,
    // so it reaches 6 pixels beyond the contents.
    if (!m_hover)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrbanaToolsDesign::surface());
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

void MilestoneIssueRow::enterEvent(QEnterEvent* event)
{
    // Set before the repaints, because paintEvent() and the chevron's colour callback both read
    // it.
    m_hover = true;
    update();
    m_chevron->update();
    QAbstractButton::enterEvent(event);
}

void MilestoneIssueRow::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    m_chevron->update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tessaly
