/*
 * Shows the steps of connecting to GitHub with a device code: first a busy row, then the code with
 * buttons to open the page, copy again or cancel. The buttons only call GitHubModel, and what is
 * shown changes when the model's signals run follow(). That method shows exactly one of the two
 * parts, depending on whether the model has a code. The accessors at the end use the same hidden
 * flags and return null for what is not on offer.
 */
#include "github_ui/WaitingForCode.h"

#include "design/BusyIndicator.h"
#include "design/CopyableUrl.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/TextButton.h"
#include "design/WidgetAccessible.h"
#include "design/WrapLabel.h"
#include "github/GitHubModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// A small muted note. The colour is handed over as a function instead of a fixed value, unlike
// that of the code label, which showCodeColour() has to renew.
WrapLabel* waitingNote(const QString& text)
{
    auto* label = new WrapLabel(text);
    label->setFont(OrbanaToolsDesign::font(11.5));
    label->setColour([] { return OrbanaToolsDesign::muted(); });
    return label;
}

} // namespace

// Builds both parts once; later only their visibility and contents change. The child widgets have
// no parent at first and get one through the layouts.
WaitingForCode::WaitingForCode(GitHubModel& github, QWidget* parent)
    : QWidget(parent)
    , m_github(github)
{
    m_waitingRow = new QWidget;
    auto* waiting = new QHBoxLayout(m_waitingRow);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(8);
    waiting->addWidget(new BusyIndicator, 0, Qt::AlignVCenter);
    waiting->addWidget(waitingNote(u"GitHub に問い合わせています"_s), 1);

    WrapLabel* howTo = waitingNote(u"このコードをコピーしました。「GitHub の画面を開く」を押して、出てきた画面に貼り付けてください。"_s);
    // The code comes from GitHub: shown as plain text, selectable to copy.
    m_code = new QLabel;
    m_code->setTextFormat(Qt::PlainText);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = OrbanaToolsDesign::font(24, QFont::Bold);
    mono.setFamilies({u"monospace"_s});
    // The style hint lets Qt choose another fixed-width font where no family called monospace
    // exists.
    mono.setStyleHint(QFont::Monospace);
    m_code->setFont(mono);
    showCodeColour();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, &WaitingForCode::showCodeColour);

    m_open = textButton(u"GitHub の画面を開く"_s, ButtonLook::Primary);
    m_copy = textButton(u"もう一度コピー"_s, ButtonLook::Secondary);
    m_cancel = textButton(u"やめる"_s, ButtonLook::Secondary);
    // None of the three buttons touches the widgets. A cancelled connection, for example, shows
    // here only once the model reports its code changed.
    connect(m_open, &QPushButton::clicked, this, [this] { m_github.openVerificationPage(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { m_github.copyCode(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_github.cancelConnect(); });
    // Starts without a URL; follow() fills it in along with the code.
    m_url = new CopyableUrl(QUrl(), u"GitHub の画面の URL"_s);
    m_noBrowser = new WrapLabel(noBrowserText());
    m_noBrowser->setFont(OrbanaToolsDesign::font(11.5));
    m_noBrowser->setColour([] { return OrbanaToolsDesign::primary(); });

    m_codePart = new QWidget;
    auto* code = new QVBoxLayout(m_codePart);
    code->setContentsMargins(0, 0, 0, 0);
    code->setSpacing(8);
    code->addWidget(howTo);
    code->addWidget(m_code, 0, Qt::AlignLeft);
    code->addWidget(m_open, 0, Qt::AlignLeft);
    code->addWidget(m_noBrowser);
    code->addWidget(m_url);
    auto* more = new QHBoxLayout;
    more->setSpacing(6);
    more->addWidget(m_copy);
    more->addWidget(m_cancel);
    more->addStretch(1);
    code->addLayout(more);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_waitingRow);
    column->addWidget(m_codePart);

    // Holding the focus until the code comes, it is read as what it does.
    WidgetAccessible::setRole(this, QAccessible::Grouping, u"GitHub に接続"_s);

    connect(&m_github, &GitHubModel::deviceCodeChanged, this, &WaitingForCode::follow);
    connect(&m_github, &GitHubModel::verificationPageFailedChanged, this, &WaitingForCode::follow);
    // The model may already have a code when this widget is made, and no signal would announce it.
    // Called last, as it uses the widgets built above.
    follow();
}

// A palette holds a copy of the colour, so this runs once at the start and again whenever the
// appearance changes.
void WaitingForCode::showCodeColour()
{
    QPalette palette = m_code->palette();
    palette.setColor(QPalette::WindowText, OrbanaToolsDesign::primary());
    m_code->setPalette(palette);
}

// Brings every widget in line with the model, whichever signal came. It can run repeatedly: with
// the code part already showing, the focus stays where it is.
void WaitingForCode::follow()
{
    const std::optional<GitHubDeviceCode> code = m_github.deviceCode();
    // Handed the focus while there was nothing to press: the code's first
    // button takes it when the code comes.
    const bool waitedWithFocus = hasFocus() && code && m_codePart->isHidden();
    m_waitingRow->setHidden(code.has_value());
    m_codePart->setHidden(!code.has_value());
    // When the code is gone, its text and URL are cleared too, so an old code does not linger in
    // the hidden widgets.
    m_code->setText(code ? code->user_code : QString());
    m_url->setUrl(code ? QUrl(code->verification_uri) : QUrl());
    // The note needs both a code and a failed attempt to open the page, as it points to the URL
    // below it.
    m_noBrowser->setHidden(!code || !m_github.verificationPageFailed());
    // Comes last, when the code part is no longer hidden and its button can take the focus.
    if (waitedWithFocus)
        FocusWatch::focusInto(m_codePart);
}

QString WaitingForCode::noBrowserText()
{
    return u"ブラウザを開けませんでした。下の URL をコピーしてブラウザで開き、コードを貼り付けてください。"_s;
}

// Null until there is a code. isHidden() reads the flag follow() sets, so the answer does not
// depend on whether the window is on screen, as isVisible() would.
QLineEdit* WaitingForCode::urlField() const
{
    return m_codePart->isHidden() ? nullptr : m_url->field();
}

QPushButton* WaitingForCode::copyUrlButton() const
{
    return m_codePart->isHidden() ? nullptr : m_url->copyButton();
}

// Both flags are asked, because isHidden() on the note tells nothing about the part that contains
// it.
QWidget* WaitingForCode::noBrowserNote() const
{
    return m_codePart->isHidden() || m_noBrowser->isHidden() ? nullptr : m_noBrowser;
}

// The counterpart of the accessors around it: null as soon as a code has come.
QWidget* WaitingForCode::waitingRow() const
{
    return m_waitingRow->isHidden() ? nullptr : m_waitingRow;
}

QLabel* WaitingForCode::codeLabel() const
{
    return m_codePart->isHidden() ? nullptr : m_code;
}

QPushButton* WaitingForCode::openButton() const
{
    return m_codePart->isHidden() ? nullptr : m_open;
}

QPushButton* WaitingForCode::copyButton() const
{
    return m_codePart->isHidden() ? nullptr : m_copy;
}

// Null during the busy row as well, because the cancel button sits in the code part.
QPushButton* WaitingForCode::cancelButton() const
{
    return m_codePart->isHidden() ? nullptr : m_cancel;
}

} // namespace tessaly
