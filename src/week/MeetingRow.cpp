/*
 * Builds a row that holds both of its states at once and shows one of them. setRequested() stores
 * the flag and swaps the visibility of the add button and the notice, without a signal. The click
 * handlers go through it first and then emit requestChanged().
 */
#include "week/MeetingRow.h"

#include "design/OrbanaToolsDesign.h"
#include "design/SecondaryButtonStyle.h"
#include "design/SymbolMark.h"
#include "design/WrapLabel.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int meetingRowSpacing = 8;
constexpr qreal symbolPixels = 11.5;

} // namespace

QString MeetingRow::noticeText()
{
    return u"保存するときに Zoom のミーティングを作ります"_s;
}

MeetingRow::MeetingRow(QWidget* parent)
    : QWidget(parent)
    , m_add(new QPushButton(u"Zoom を足す"_s))
    , m_notice(new QWidget)
    , m_noticeText(new WrapLabel(noticeText()))
    , m_drop(new QPushButton(u"やめる"_s))
{
    SecondaryButtonStyle::apply(m_add);
    SecondaryButtonStyle::apply(m_drop);
    for (QPushButton* button : {m_add, m_drop}) {
        // Inside a QDialog a push button is auto-default, so Return could trigger it; this keeps
        // Return from adding or dropping the meeting.
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    m_noticeText->setFont(OrbanaToolsDesign::font(13));
    m_noticeText->setColour([] { return OrbanaToolsDesign::primary(); });

    auto* noticeLayout = new QHBoxLayout(m_notice);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->setSpacing(meetingRowSpacing);
    noticeLayout->addWidget(new SymbolMark(u"video.fill"_s, symbolPixels, [] { return OrbanaToolsDesign::accent(); },
                                            QSize(16, 14)),
                            0, Qt::AlignVCenter);
    noticeLayout->addWidget(m_noticeText, 1, Qt::AlignVCenter);
    noticeLayout->addWidget(m_drop, 0, Qt::AlignVCenter);

    // The widgets were created without a parent; the layouts installed on this row and on m_notice
    // reparent them, which also settles who deletes them.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_add, 0, Qt::AlignLeft);
    row->addWidget(m_notice, 1);

    // The state changes before the signal goes out, so a slot that reads requested() already sees
    // the new value.
    connect(m_add, &QPushButton::clicked, this, [this] {
        setRequested(true);
        Q_EMIT requestChanged(true);
    });
    connect(m_drop, &QPushButton::clicked, this, [this] {
        setRequested(false);
        Q_EMIT requestChanged(false);
    });
    // Both halves are in the layout by now; this call hides the notice so that the row starts with
    // the button alone.
    setRequested(false);
}

void MeetingRow::setRequested(bool requested)
{
    m_requested = requested;
    m_add->setVisible(!requested);
    m_notice->setVisible(requested);
}

} // namespace tessaly
