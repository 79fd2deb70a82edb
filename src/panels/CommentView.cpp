/*
 * Builds the box for one comment: a header row with author, time and link button above the
 * Markdown text. The constructor copies the comment and sets the author and time labels once;
 * authorText() and the timeText() without arguments read them back from those labels. The outline
 * is not a widget but is drawn by paintEvent(), which is why a change of appearance has to repaint
 * the view.
 */
#include "panels/CommentView.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"
#include "issues/views/MarkdownView.h"
#include "panels/DetailLayout.h"
#include "panels/GitHubLinkButton.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

using detailview::webAddress;

QString CommentView::deletedAccount()
{
    return u"（消えたアカウント）"_s;
}

QString CommentView::timeText(const QDateTime& when)
{
    // The ja_JP form with the AM/PM marker: the hour counts 0 to 11 after
    // "午前" or "午後" ("午後0:05" is five past noon).
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // Date and hour both come from the converted time, since conversion can change the day: 20:00
    // UTC is 5:00 the next day in Japan.
    const QDateTime local = when.toLocalTime();
    const int hour = local.time().hour();
    // 17:27 becomes "午後5:27" as 17 % 12 is 5; half past midnight becomes "午前0:30". The minutes
    // keep two digits.
    return japanese.toString(local.date(), u"yyyy年M月d日"_s) + u' ' + (hour < 12 ? japanese.amText() : japanese.pmText())
        + QString::number(hour % 12) + u':' + japanese.toString(local.time(), u"mm"_s);
}

CommentView::CommentView(const IssueComment& comment, const QString& repo, QWidget* parent)
    : QWidget(parent)
    , m_comment(comment)
    , m_author(new WrapLabel(comment.author ? comment.author->login : deletedAccount()))
    , m_time(new WrapLabel(timeText(comment.createdAt)))
    , m_link(new GitHubLinkButton(webAddress(comment.url), u"GitHub でこのコメントを開く"_s, 12))
    , m_text(new MarkdownView(comment.body, repo))
{
    // A comment is read, not edited here: its text can be selected and copied.
    m_text->setTextSelectable(true);
    m_author->setFont(OrbanaToolsDesign::font(11.5, QFont::DemiBold));
    m_author->setColour([] { return OrbanaToolsDesign::primary(); });
    // Maximum stops the label from growing past its size hint, so the stretch in the header takes
    // the spare width and holds the link button at the right edge.
    m_author->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // The interface font's digits are all of one width.
    m_time->setFont(OrbanaToolsDesign::font(11.5));
    m_time->setColour([] { return OrbanaToolsDesign::muted(); });
    m_time->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    header->addWidget(m_author, 0, Qt::AlignVCenter);
    header->addWidget(m_time, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_link, 0, Qt::AlignVCenter);

    // The child widgets were made without a parent; this layout, installed on the view, makes the
    // view their parent and so their owner.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    column->addLayout(header);
    column->addWidget(m_text);

    // paintEvent() asks for the divider colour each time, so a repaint is enough. qOverload<>()
    // picks the update() that takes no arguments.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

QString CommentView::authorText() const
{
    return m_author->text();
}

QString CommentView::timeText() const
{
    return m_time->text();
}

void CommentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(OrbanaToolsDesign::divider(), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-pixel line on the outermost pixels; on the bare rectangle
    // half of it would fall outside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

} // namespace tessaly
