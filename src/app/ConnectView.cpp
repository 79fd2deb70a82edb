/*
 * Lays out a fixed page with two slots, one for controls that depend on the sign-in phase and one
 * for a problem banner, and replaces a slot's content whenever the model or the sign-in page
 * changes. A rebuild first clears the pointers to the old controls, so the accessors and keyboard
 * shortcuts find null for whatever is not shown. Clicks go to the calendar model, the sign-in
 * receiver or the URL opener.
 */
#include "app/ConnectView.h"

#include "app/OrbanaToolsFooter.h"
#include "design/BusyIndicator.h"
#include "design/CopyableUrl.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/PrimaryButtonStyle.h"
#include "design/ProblemBanner.h"
#include "design/SecondaryButtonStyle.h"
#include "design/WrapLabel.h"
#include "google/GoogleAuth.h"
#include "google/LoopbackReceiver.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/UrlOpener.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Clips the banner to a rounded rectangle (radius 6).
class RoundedClip : public QObject {
public:
    using QObject::QObject;

protected:
    // A mask is a fixed region that does not follow the widget's size, so it is computed again at
    // each resize. The cast relies on the filter being installed on widgets only.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            auto* widget = static_cast<QWidget*>(watched);
            QPainterPath path;
            path.addRoundedRect(QRectF(widget->rect()), 6, 6);
            // The curve becomes a polygon with whole-number points, because a mask either shows a
            // pixel or cuts it off.
            widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
        // Lets the widget handle the resize itself as well.
        return false;
    }
};

} // namespace

QString ConnectView::explanation()
{
    return u"Google カレンダーに接続すると使えます。予定を読み、Zoom の URL を足すときなどに予定を書き込みます。"_s;
}

QString ConnectView::notConfiguredText()
{
    return u"Google の設定ファイル（google-oauth.local.json）が見つかりません。docs/google-setup.md の手順で作ってください。"_s;
}

QString ConnectView::clientFilePath()
{
    // Empty when the entry is absent; buildNotConfigured() then leaves out the label with the
    // path.
    return AppInfo::string(u"TessalyGoogleClientFile"_s).value_or(QString());
}

QString ConnectView::setupGuidePath()
{
    // Empty when the entry is absent, which leaves out the guide button.
    return AppInfo::string(u"TessalyGoogleSetupGuide"_s).value_or(QString());
}

QString ConnectView::waitingText()
{
    return u"ブラウザで Google にログインしてください"_s;
}

QString ConnectView::noBrowserText()
{
    return u"ブラウザを開けませんでした。下の URL をコピーしてブラウザで開き、Google にログインしてください。"
           u"TESSALY はこのまま待っています。"_s;
}

QString ConnectView::byHandText()
{
    return u"ブラウザが開かないときは、この URL をコピーしてブラウザで開いてください。"_s;
}

ConnectView::ConnectView(CalendarModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* content = new QWidget;
    // The maximum includes the side margins: 380 + 2 * 26 = 432, which leaves 380 for the text.
    content->setMaximumWidth(380 + 2 * 26);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(26, 26, 26, 26);
    m_column->setSpacing(14);

    auto* title = new WrapLabel(u"TESSALY"_s);
    title->setFont(OrbanaToolsDesign::font(23, QFont::Bold));
    title->setColour([] { return OrbanaToolsDesign::primary(); });
    m_column->addWidget(title);

    auto* text = new WrapLabel(explanation());
    text->setFont(OrbanaToolsDesign::font(13));
    text->setColour([] { return OrbanaToolsDesign::muted(); });
    m_column->addWidget(text);
    m_column->addSpacing(6);
    // The phase row and the banner are replaced inside their slots.
    m_phaseSlot = new QVBoxLayout;
    m_phaseSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addLayout(m_phaseSlot);
    m_bannerSlot = new QVBoxLayout;
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addLayout(m_bannerSlot);

    auto* centre = new QHBoxLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    // The factor of 100 against 1 on each side gives the column nearly all the width until it
    // reaches its maximum. Beyond that the rest is shared equally: in a page 1032 wide the column
    // takes 432 and each side 300.
    centre->addWidget(content, 100);
    centre->addStretch(1);

    auto* footer = new OrbanaToolsFooter;
    footer->setContentsMargins(14, 6, 14, 6);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addStretch(1);
    page->addLayout(centre);
    page->addStretch(1);
    page->addWidget(new OrbanaPanelDivider(false));
    page->addWidget(footer);

    // The window's default and cancel keys; each acts only while its
    // button is on screen.
    m_returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    m_enterKey = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    m_escapeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Return and the keypad's Enter are separate keys in Qt, so each has a shortcut. The button is
    // looked up when the key is pressed, because rebuildPhaseRow() replaces it; a pointer captured
    // here would soon refer to a deleted widget.
    for (QShortcut* key : {m_returnKey, m_enterKey}) {
        connect(key, &QShortcut::activated, this, [this] {
            if (m_connect)
                m_connect->click();
        });
    }
    connect(m_escapeKey, &QShortcut::activated, this, [this] {
        if (m_cancel)
            m_cancel->click();
    });

    // The signals report only changes, so the first content is built by hand.
    rebuildPhaseRow();
    rebuildBanner();
    QObject::connect(&m_model, &CalendarModel::phaseChanged, this, &ConnectView::rebuildPhaseRow);
    QObject::connect(&m_model, &CalendarModel::problemChanged, this, &ConnectView::rebuildBanner);
    // The model may have no auth object; the row then follows the phase alone.
    if (GoogleAuth* auth = m_model.auth())
        QObject::connect(auth, &GoogleAuth::signInPageChanged, this, &ConnectView::rebuildPhaseRow);
    // Only this widget's background needs the repaint. The overload has to be named because
    // QWidget::update has several.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void ConnectView::rebuildPhaseRow()
{
    if (m_phaseRow) {
        // The old row is deleted later because this may run inside the click of one of its own
        // buttons, which must outlive its signal. It is hidden at once so that it does not show
        // beside the new row until then.
        m_phaseSlot->removeWidget(m_phaseRow);
        m_phaseRow->hide();
        m_phaseRow->deleteLater();
    }
    // These are all children of the old row and go with it. The build methods set only those of
    // the new phase, so the others must be null already.
    m_connect = nullptr;
    m_cancel = nullptr;
    m_notConfigured = nullptr;
    m_clientFile = nullptr;
    m_guide = nullptr;
    m_guideFailed = nullptr;
    m_waiting = nullptr;
    m_noBrowser = nullptr;
    m_url = nullptr;

    m_phaseRow = new QWidget;
    // The layout belongs to the row, so whatever is added to it becomes the row's child and is
    // deleted with it.
    auto* block = new QVBoxLayout(m_phaseRow);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(10);
    // A row for the phases that show one line; the waiting phase lays out
    // its own rows.
    const auto newRow = [] {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        return row;
    };
    switch (m_model.phase()) {
    case CalendarModel::Phase::SigningIn:
        buildWaitingRow(block);
        break;
    case CalendarModel::Phase::NotConfigured:
        buildNotConfigured(block);
        break;
    case CalendarModel::Phase::SignedOut:
    // Ready shares the signed-out row, so the slot has a connect button in that phase too.
    case CalendarModel::Phase::Ready: {
        auto* row = newRow();
        m_connect = new QPushButton(u"Google カレンダーに接続"_s);
        PrimaryButtonStyle::apply(m_connect);
        m_connect->setAutoDefault(false);
        // This is the model's own connect(), which takes no arguments, not Qt's function for
        // joining signals.
        connect(m_connect, &QPushButton::clicked, this, [this] { m_model.connect(); });
        row->addWidget(m_connect, 0, Qt::AlignVCenter);
        row->addStretch(1);
        block->addLayout(row);
        break;
    }
    }
    m_phaseSlot->addWidget(m_phaseRow);
}

void ConnectView::buildNotConfigured(QVBoxLayout* block)
{
    m_notConfigured = new WrapLabel(notConfiguredText());
    m_notConfigured->setFont(OrbanaToolsDesign::font(13));
    m_notConfigured->setColour([] { return OrbanaToolsDesign::muted(); });
    block->addWidget(m_notConfigured);

    // Where exactly the file goes, to copy; then a rebuild reads it.
    const QString file = clientFilePath();
    // Without a path the label is skipped, but the guide below is still tried.
    if (!file.isEmpty()) {
        m_clientFile = new QLabel(u"置く場所：\n"_s + file + u"\n置いたら scripts/run でビルドし直してください。"_s);
        // Keeps characters such as "<" or "&" in the path from being read as markup.
        m_clientFile->setTextFormat(Qt::PlainText);
        m_clientFile->setWordWrap(true);
        m_clientFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_clientFile->setFont(OrbanaToolsDesign::font(12));
        // A palette holds a fixed colour, so it is set now and again at each appearance change.
        // The label is the connection's context, which ends the connection when the label is
        // deleted and keeps the captured pointer valid.
        const auto colour = [label = m_clientFile] {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, OrbanaToolsDesign::primary());
            label->setPalette(palette);
        };
        colour();
        connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, m_clientFile, colour);
        block->addWidget(m_clientFile);
    }

    const QString guide = setupGuidePath();
    // A missing file or a directory gives no button, and m_guide and m_guideFailed stay null.
    if (guide.isEmpty() || !QFileInfo(guide).isFile())
        return;
    m_guide = new QPushButton(u"設定の手順を開く"_s);
    SecondaryButtonStyle::apply(m_guide);
    m_guide->setAutoDefault(false);
    m_guideFailed = new WrapLabel(u"手順を開けませんでした。"_s + guide + u" をテキストエディタで開いてください。"_s);
    m_guideFailed->setFont(OrbanaToolsDesign::font(12));
    m_guideFailed->setColour([] { return OrbanaToolsDesign::red(); });
    m_guideFailed->hide();
    connect(m_guide, &QPushButton::clicked, this, [this, guide] {
        // The failure may be reported after the row has been rebuilt, when m_guideFailed is null
        // or another label. The callback therefore keeps a guarded pointer to this label.
        const QPointer<WrapLabel> note(m_guideFailed);
        // Clears the note of an earlier attempt before trying again.
        note->hide();
        const auto failed = [note] {
            if (note)
                note->show();
        };
        // A false result and the callback both lead to the same note, and showing it twice changes
        // nothing.
        if (!UrlOpener::openLocalFile(guide, failed))
            failed();
    });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_guide, 0, Qt::AlignVCenter);
    row->addStretch(1);
    block->addLayout(row);
    block->addWidget(m_guideFailed);
}

void ConnectView::buildWaitingRow(QVBoxLayout* block)
{
    m_cancel = new QPushButton(u"やめる"_s);
    SecondaryButtonStyle::apply(m_cancel);
    m_cancel->setAutoDefault(false);
    PlainToolTip::set(m_cancel, u"やめる（Esc）"_s);
    connect(m_cancel, &QPushButton::clicked, this, &ConnectView::cancelSignIn);

    const GoogleAuth* auth = m_model.auth();
    // There is no page without an auth object or before the sign-in has one. `failed` is then
    // false, and the ordinary waiting text is used.
    const std::optional<SignInPage> page = auth ? auth->signInPage() : std::nullopt;
    const bool failed = page && page->browserFailed;

    // When no browser took the page the note says so in place of the
    // waiting text; the receiver keeps waiting for a browser started by hand.
    auto* text = new WrapLabel(failed ? noBrowserText() : waitingText());
    text->setFont(OrbanaToolsDesign::font(13));
    text->setColour([] { return OrbanaToolsDesign::primary(); });
    (failed ? m_noBrowser : m_waiting) = text;

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new BusyIndicator, 0, Qt::AlignVCenter);
    row->addWidget(text, 1, Qt::AlignVCenter);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    block->addLayout(row);
    // With no URL to offer yet, the row with the cancel button is all there is. signInPageChanged
    // rebuilds it when the page comes.
    if (!page)
        return;

    // xdg-open can report success with no browser appearing: the page is
    // always there to open by hand.
    if (!failed) {
        // Left out after a failure, because noBrowserText() already asks the user to copy the URL.
        auto* byHand = new WrapLabel(byHandText());
        byHand->setFont(OrbanaToolsDesign::font(11.5));
        byHand->setColour([] { return OrbanaToolsDesign::muted(); });
        block->addWidget(byHand);
    }
    m_url = new CopyableUrl(page->url, u"ログインの URL"_s);
    block->addWidget(m_url);
}

QLineEdit* ConnectView::urlField() const
{
    // The URL box exists only while a sign-in waits and has a page, so both accessors test for it
    // first.
    return m_url ? m_url->field() : nullptr;
}

QPushButton* ConnectView::copyUrlButton() const
{
    return m_url ? m_url->copyButton() : nullptr;
}

void ConnectView::rebuildBanner()
{
    // The old banner goes in any case, so a cleared problem leaves the slot empty and a new one
    // never stacks below the last.
    if (m_banner) {
        m_bannerSlot->removeWidget(m_banner);
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    if (!m_model.problem())
        return;
    m_banner = new ProblemBanner(*m_model.problem());
    // The filter is the banner's child and is deleted with it. It is installed before the banner
    // enters the layout, so that it sees the resize made there.
    m_banner->installEventFilter(new RoundedClip(m_banner));
    m_bannerSlot->addWidget(m_banner);
}

void ConnectView::cancelSignIn()
{
    // Cancelling goes through the receiver that waits for the browser. Nothing on the page is
    // changed here: the row is replaced when the model reports a new phase. Without an auth object
    // or a receiver there is nothing to cancel.
    GoogleAuth* auth = m_model.auth();
    if (!auth)
        return;
    if (LoopbackReceiver* receiver = auth->receiver())
        receiver->cancel();
}

void ConnectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is read at each paint, so a repaint is enough to follow an appearance change.
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

} // namespace tessaly
