/*
 * Shows the state of a Zoom sign-in and keeps none of its own. Two signals drive it: phaseChanged
 * leads to follow(), which sets the visibility, and signInPageChanged leads to followPage(), which
 * sets the message and the URL. The constructor calls both once, so a sign-in already under way is
 * picked up. The model is held by a guarded pointer and counts as not signing in once it is gone.
 */
#include "app/ZoomSignInRow.h"

#include "design/BusyIndicator.h"
#include "design/CopyableUrl.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SecondaryButtonStyle.h"
#include "design/WrapLabel.h"
#include "meetings/ZoomAuth.h"
#include "meetings/ZoomModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

ZoomSignInRow::ZoomSignInRow(ZoomModel& zoom, QWidget* parent)
    : QWidget(parent)
    , m_zoom(&zoom)
    , m_message(new WrapLabel(waitingText()))
    , m_cancel(new QPushButton(u"やめる"_s))
    , m_url(new CopyableUrl(QUrl(), u"Zoom のログインの URL"_s))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_message->setFont(OrbanaToolsDesign::font(13));
    m_message->setColour([] { return OrbanaToolsDesign::primary(); });
    SecondaryButtonStyle::apply(m_cancel);
    m_cancel->setAutoDefault(false);
    m_cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only asks the model to stop; the row itself goes when follow() sees another phase.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_zoom)
            m_zoom->cancelSignIn();
    });

    auto* row = new QHBoxLayout;
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(10);
    row->addWidget(new BusyIndicator(BusyIndicator::Size::Small), 0, Qt::AlignVCenter);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row);
    auto* page = new QHBoxLayout;
    page->setContentsMargins(14, 0, 14, 7);
    page->addWidget(m_url);
    column->addLayout(page);
    column->addWidget(new OrbanaPanelDivider(false));

    connect(&zoom, &ZoomModel::phaseChanged, this, &ZoomSignInRow::follow);
    // Without an auth object there is no page to follow: followPage() then leaves the waiting text
    // and hides the URL.
    if (ZoomAuth* auth = zoom.auth())
        connect(auth, &ZoomAuth::signInPageChanged, this, &ZoomSignInRow::followPage);
    // Must come after the layouts, which have made m_url a child of this row. Shown without a
    // parent, it would open as a window of its own.
    followPage();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    follow();
}

QString ZoomSignInRow::waitingText()
{
    return u"ブラウザで Zoom にログインして、許可してください"_s;
}

QString ZoomSignInRow::noBrowserText()
{
    return u"ブラウザを開けませんでした。下の URL をコピーしてブラウザで開き、Zoom にログインして許可してください。"_s;
}

void ZoomSignInRow::followPage()
{
    const ZoomAuth* auth = m_zoom ? m_zoom->auth() : nullptr;
    const std::optional<SignInPage> page = auth ? auth->signInPage() : std::nullopt;
    // Without a page: waiting text, no URL. With a page: the URL shows, and the text changes only
    // if the browser failed.
    m_message->setText(page && page->browserFailed ? noBrowserText() : waitingText());
    // With no page the last URL stays in the hidden field, which is why the accessors below return
    // null while it is hidden.
    if (page)
        m_url->setUrl(page->url);
    m_url->setVisible(page.has_value());
}

QLineEdit* ZoomSignInRow::urlField() const
{
    // isHidden() looks at the field's own state, so this also answers while the window is not on
    // screen.
    return m_url->isHidden() ? nullptr : m_url->field();
}

QPushButton* ZoomSignInRow::copyUrlButton() const
{
    return m_url->isHidden() ? nullptr : m_url->copyButton();
}

void ZoomSignInRow::follow()
{
    const bool waiting = m_zoom && m_zoom->phase() == ZoomModel::Phase::SigningIn;
    // Without a parent, showing would make the row a window of its own.
    if (!parentWidget()) {
        if (!waiting)
            hide();
        return;
    }
    setVisible(waiting);
}

bool ZoomSignInRow::event(QEvent* event)
{
    // A row made without a parent during a sign-in stays hidden; gaining a parent is the moment it
    // may appear.
    if (event->type() == QEvent::ParentChange)
        follow();
    return QWidget::event(event);
}

void ZoomSignInRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor wash = OrbanaToolsDesign::accent();
    // Mostly transparent, so the parent's background shows through.
    wash.setAlphaF(0.08f);
    painter.fillRect(rect(), wash);
}

} // namespace tessaly
