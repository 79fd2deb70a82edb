/*
 * Shows an editable invitation text for an event, to be copied, handed to the mail program or
 * rendered anew. The text goes from the event and the stored template through rendered() into the
 * editor; m_rendered and m_renderedFor keep what was put there and for which meeting link.
 * setEvent() compares against these two to choose between reset(), which drops typed text, and
 * refresh(), which leaves it alone. copy() and compose() read the editor, so the user's changes go
 * along.
 */
#include "meetings/views/InviteMessageBox.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/SecondaryButtonStyle.h"
#include "design/TextLinkStyle.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "meetings/InviteMail.h"
#include "meetings/InviteTemplate.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "design/OutlinedTextEdit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The message editor: the outlined box on the surface colour, its text 6
// pixels in from the outline.
class MessageEdit : public OutlinedTextEdit {
public:
    MessageEdit()
    {
        setViewportMargins(6, 6, 6, 6);
        setFont(OrbanaToolsDesign::font(13));
        setMinimumHeight(120);
    }
};

QPushButton* secondary(const QString& text)
{
    auto* button = new QPushButton(verbatim(text));
    SecondaryButtonStyle::apply(button);
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

const QString copyTitle = u"コピー"_s;
const QString copiedTitle = u"コピーしました"_s;

} // namespace

InviteMessageBox::InviteMessageBox(const CalendarEvent& event, QWidget* parent)
    : QWidget(parent)
    , m_event(event)
    , m_heading(new WrapLabel(u"参加者に送るメッセージ"_s))
    , m_editor(new MessageEdit)
    , m_copy(secondary(copyTitle))
    , m_mail(secondary(u"メールを作る"_s))
    , m_reset(new QPushButton(u"テンプレートに戻す"_s))
{
    m_heading->setFont(OrbanaToolsDesign::font(12, QFont::DemiBold));
    m_heading->setColour([] { return OrbanaToolsDesign::muted(); });
    // The text box is read by the heading above it.
    m_editor->setAccessibleName(u"参加者に送るメッセージ"_s);

    m_reset->setAutoDefault(false);
    m_reset->setFont(OrbanaToolsDesign::font(11.5));
    // A plain borderless button: its text alone, muted.
    TextLinkStyle::applyMuted(m_reset);
    m_reset->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    connect(m_copy, &QPushButton::clicked, this, &InviteMessageBox::copy);
    connect(m_mail, &QPushButton::clicked, this, &InviteMessageBox::compose);
    connect(m_reset, &QPushButton::clicked, this, &InviteMessageBox::reset);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    row->addWidget(m_mail, 0, Qt::AlignVCenter);
    row->addWidget(m_reset, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_heading);
    column->addWidget(m_editor);
    column->addLayout(row);

    // Tied to refresh() and not reset(), so a change of appearance recolours the box without
    // replacing typed text.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, &InviteMessageBox::refresh);
    reset();
}

void InviteMessageBox::setEvent(const CalendarEvent& event)
{
    // m_event must be assigned before the test below, since rendered() reads it. A new title on an
    // untouched text renders differently and resets; the same change under a text the user has
    // edited only refreshes.
    const bool untouched = m_editor->toPlainText() == m_rendered;
    m_event = event;
    if (m_event.meetingURL != m_renderedFor || (untouched && rendered() != m_rendered))
        reset();
    else
        refresh();
}

QString InviteMessageBox::rendered() const
{
    // The template is read at each call, so a changed one reaches an untouched text at the next
    // setEvent().
    return InviteTemplate::render(m_event, InviteTemplate::current(UserDefaults::standard()));
}

QString InviteMessageBox::text() const
{
    return m_editor->toPlainText();
}

void InviteMessageBox::reset()
{
    m_renderedFor = m_event.meetingURL;
    m_rendered = rendered();
    m_editor->setPlainText(m_rendered);
    refresh();
}

// A further copy does not cancel the earlier timer: with copies at 0 and 1500 ms the title goes
// back at 2000 ms. The box is the timer's context, so nothing fires once it is deleted.
void InviteMessageBox::copy()
{
    Pasteboard::setText(text());
    m_copied = true;
    refresh();
    // Each copy ends its own notice; the first to end clears it.
    QTimer::singleShot(copiedMs, this, [this] {
        m_copied = false;
        refresh();
    });
}

void InviteMessageBox::compose()
{
    // Handed to the mail program; nothing is sent from here.
    InviteMail::compose(m_event, text());
}

void InviteMessageBox::refresh()
{
    m_copy->setText(m_copied ? copiedTitle : copyTitle);
    const bool others = !InviteMail::others(m_event).isEmpty();
    m_mail->setVisible(others);
    if (others)
        PlainToolTip::set(m_mail, InviteMail::help(m_event));

    // Starting from the editor's own palette keeps the roles not set here. The palette holds plain
    // colour values, so they must be set again when the appearance changes.
    QPalette editor = m_editor->palette();
    editor.setColor(QPalette::Base, OrbanaToolsDesign::surface());
    editor.setColor(QPalette::Text, OrbanaToolsDesign::primary());
    m_editor->setPalette(editor);
}

} // namespace tessaly
