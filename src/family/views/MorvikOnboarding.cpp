/*
 * Leads through three pages: features, usage and consent. setPage() clamps the number, has
 * showPage() replace the page widget, and then reports the page to the callback. Page widgets are
 * deleted at every change, so the page number and the consent tick live in the outer widget and
 * are put back into each new page. pressForward() moves on until the last page, where it calls the
 * start callback only while the tick is set.
 */
#include "family/views/MorvikOnboarding.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SymbolMark.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "family/views/TintedCheckBox.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Pages are numbered 0 to 2 and the last one is the consent page. The indicator's width and the
// switches over the page number are written for three, so they have to change along with this.
constexpr int pageCount = 3;

// Three capsules, the current page's one wide and in the accent colour.
class PageIndicator : public QWidget {
public:
    PageIndicator()
    {
        // Room for one wide and two narrow capsules with their gaps: 18 + 2 * (6 + 6) = 42 pixels,
        // whichever page is current.
        setFixedSize(wide + 2 * (narrow + spacing), height);
        connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    }

    void setPage(int page)
    {
        m_page = page;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        // On page 1 the capsules span 0 to 6, 12 to 30 and 36 to 42; only the middle one is wide.
        for (int i = 0; i < pageCount; ++i) {
            const int w = i == m_page ? wide : narrow;
            painter.setBrush(i == m_page ? OrbanaToolsDesign::accent() : OrbanaToolsDesign::divider());
            painter.drawRoundedRect(QRectF(x, 0, w, height), height / 2.0, height / 2.0);
            x += w + spacing;
        }
    }

private:
    static constexpr int wide = 18;
    static constexpr int narrow = 6;
    static constexpr int height = 6;
    static constexpr int spacing = 6;
    int m_page = 0;
};

WrapLabel* label(const QString& text, qreal pixels, QFont::Weight weight, std::function<QColor()> colour)
{
    auto* l = new WrapLabel(text);
    l->setFont(OrbanaToolsDesign::font(pixels, weight));
    l->setColour(std::move(colour));
    return l;
}

// Plain functions, because label() takes a way to get the colour rather than a colour.
QColor primary() { return OrbanaToolsDesign::primary(); }
QColor muted() { return OrbanaToolsDesign::muted(); }

// A button that fades while disabled (the shared button looks keep their
// face when disabled; here the start button must show that it waits for
// the checkbox).
QPushButton* button(const QString& title, bool primaryLook)
{
    QPushButton* b = textButton(title, primaryLook ? ButtonLook::Primary : ButtonLook::Secondary);
    auto* fade = new QGraphicsOpacityEffect(b);
    fade->setOpacity(0.4);
    // A new button is enabled, so its fade starts switched off. The button owns the effect once it
    // is set.
    fade->setEnabled(false);
    b->setGraphicsEffect(fade);
    return b;
}

// Keeps the fade on exactly while the button is disabled. Calling setEnabled() alone would let the
// look and the state drift apart.
void setButtonEnabled(QPushButton* b, bool enabled)
{
    b->setEnabled(enabled);
    if (b->graphicsEffect())
        b->graphicsEffect()->setEnabled(!enabled);
}

} // namespace

MorvikOnboarding::MorvikOnboarding(QString appName, QString tagline, QList<MorvikFeature> features,
                                   std::optional<QString> consentNote, std::function<void(int)> onPageChange,
                                   std::function<QWidget*()> usage, std::function<void()> onStart, QWidget* parent)
    : QWidget(parent)
    , m_appName(std::move(appName))
    , m_tagline(std::move(tagline))
    , m_features(std::move(features))
    , m_consentNote(std::move(consentNote))
    , m_onPageChange(std::move(onPageChange))
    , m_usage(std::move(usage))
    , m_onStart(std::move(onStart))
{
    setFixedWidth(fixedWidth);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(outerMargin, outerMargin, outerMargin, outerMargin);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    auto* name = label(m_appName, 22, QFont::Bold, primary);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    header->addWidget(name, 1, Qt::AlignVCenter);
    auto* indicator = new PageIndicator;
    m_indicator = indicator;
    header->addWidget(indicator, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    stack->addSpacing(4);
    m_title = label(QString(), 12, QFont::Normal, muted);
    stack->addWidget(m_title);

    stack->addSpacing(22);
    auto* area = new QWidget;
    // Short pages still fill this height, so the buttons below don't jump between them; a taller
    // page pushes them down.
    area->setMinimumHeight(minimumContentHeight);
    m_contentLayout = new QVBoxLayout(area);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    // showPage() inserts the page at index 0, above this stretch, which keeps it at the top of the
    // area.
    m_contentLayout->addStretch(1);
    stack->addWidget(area);

    stack->addSpacing(20);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    m_back = button(u"戻る"_s, false);
    m_forward = button(u"次へ"_s, true);
    buttons->addWidget(m_back, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_forward, 0, Qt::AlignVCenter);
    stack->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_page > 0)
            setPage(m_page - 1);
    });
    connect(m_forward, &QPushButton::clicked, this, &MorvikOnboarding::pressForward);

    // The right-hand button is the default action of the window.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Return and the keypad's Enter work wherever the focus is in the window. They go through
        // click(), so they take the same path as the mouse and do nothing while the button waits
        // for the tick.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_forward->isEnabled())
                m_forward->click();
        });
    }

    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));

    // Calls showPage() and not setPage(), so the page callback stays silent for the first page.
    showPage();
}

QString MorvikOnboarding::pageTitle(int page)
{
    switch (page) {
    case 0:
        return u"このアプリでできること"_s;
    case 1:
        return u"基本の使い方"_s;
    default:
        return u"はじめる前に"_s;
    }
}

QString MorvikOnboarding::consentStatement(const QString& appName)
{
    return appName + u"のご利用には、Morvikの新しいツールとオルバナのサービス情報を受け取ることへの同意が必要です。"_s;
}

QSize MorvikOnboarding::sizeHint() const
{
    // The width never varies; the height is what the layout needs for the page now shown.
    return {fixedWidth, heightForWidth(fixedWidth)};
}

void MorvikOnboarding::pressForward()
{
    if (m_page < pageCount - 1) {
        setPage(m_page + 1);
        return;
    }
    // The tick is checked here as well as through the button's enabled state. An empty callback is
    // allowed.
    if (m_receives && m_onStart)
        m_onStart();
}

void MorvikOnboarding::setPage(int page)
{
    // Out of range numbers land on the nearest page: -1 becomes 0 and 5 becomes 2. The callback
    // gets the clamped number, after the page is in place, even when the page did not change.
    m_page = std::clamp(page, 0, pageCount - 1);
    showPage();
    if (m_onPageChange)
        m_onPageChange(m_page);
}

void MorvikOnboarding::showPage()
{
    static_cast<PageIndicator*>(m_indicator)->setPage(m_page);
    m_title->setText(pageTitle(m_page));

    // Each page is built afresh when it is shown; the state the pages share
    // (the page number and the checkbox) lives here.
    const bool hadFocus = m_content && m_content->isAncestorOf(QApplication::focusWidget());
    // Deleted at once, which also takes it out of the layout. The focus had to be looked up before
    // this, since it would be lost with the page.
    delete m_content;
    // The checkbox was a child of the deleted page, so the pointer must not survive it. It is set
    // again only by buildConsent().
    m_receiveBox = nullptr;
    switch (m_page) {
    case 0:
        m_content = buildFeatures();
        break;
    case 1:
        // Asked for a new widget at each showing, because the page is deleted afterwards; the
        // function must not hand out the same one twice. Without a function or a widget, an empty
        // page stands in, so the code below always has one.
        m_content = m_usage ? m_usage() : nullptr;
        if (!m_content)
            m_content = new QWidget;
        break;
    default:
        m_content = buildConsent();
        break;
    }
    m_contentLayout->insertWidget(0, m_content);
    // Shown and laid out now rather than on the next event-loop turn, so
    // the page never appears half built.
    m_content->show();
    // Tab goes down the page, then along the buttons.
    if (m_receiveBox)
        setTabOrder(m_receiveBox, m_back);
    setTabOrder(m_back, m_forward);
    // Focus that was inside the old page moves to the forward button, so the keyboard keeps a
    // place in the window.
    if (hadFocus)
        m_forward->setFocus(Qt::OtherFocusReason);

    m_back->setVisible(m_page > 0);
    m_forward->setText(m_page < pageCount - 1 ? u"次へ"_s : u"使い始める"_s);
    // Pages 0 and 1 can always be left forwards; page 2 needs the tick. Going back from an
    // unticked page 2 therefore enables the button again.
    setButtonEnabled(m_forward, m_page < pageCount - 1 || m_receives);
    // Applies the new page's layout now, then tells the surroundings that the size hint may have
    // changed.
    layout()->activate();
    updateGeometry();
}

QWidget* MorvikOnboarding::buildFeatures() const
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(label(m_tagline, 15, QFont::DemiBold, primary));

    const QFont titleFont = OrbanaToolsDesign::font(13, QFont::DemiBold);
    // The height of one title line, rounded up to whole pixels, for example 17.3 to 18. With top
    // alignment the symbol's box stays beside the title when the detail text wraps over several
    // lines.
    const int firstLine = int(std::ceil(QFontMetricsF(titleFont).height()));
    for (const MorvikFeature& feature : m_features) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new SymbolMark(feature.symbol, 16, [] { return OrbanaToolsDesign::accent(); },
                                       QSize(22, firstLine)),
                       0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        text->addWidget(label(feature.title, 13, QFont::DemiBold, primary));
        text->addWidget(label(feature.detail, 12, QFont::Normal, muted));
        row->addLayout(text, 1);
        column->addLayout(row);
    }
    return page;
}

QWidget* MorvikOnboarding::buildConsent()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(label(consentStatement(m_appName), 12, QFont::Normal, primary));

    m_receiveBox = new TintedCheckBox(u"新しいツールとサービス情報を受け取る"_s);
    m_receiveBox->setFont(OrbanaToolsDesign::font(12, QFont::Medium));
    // Restores the tick from an earlier visit. Done before the connection below, so it does not
    // count as a change by the user.
    m_receiveBox->setChecked(m_receives);
    // Stores the tick at once, so it outlives this page, and lets the start button follow it.
    connect(m_receiveBox, &QCheckBox::toggled, this, [this](bool on) {
        m_receives = on;
        if (m_page == pageCount - 1)
            setButtonEnabled(m_forward, on);
    });
    column->addWidget(m_receiveBox, 0, Qt::AlignLeft);

    // The note is optional; without one no label is added and no gap is left.
    if (m_consentNote)
        column->addWidget(label(*m_consentNote, 11, QFont::Normal, muted));
    column->addWidget(label(u"同意は、あとから設定で取り消せます（取り消すと利用を終えます）。"_s, 11, QFont::Normal, muted));

    auto* rule = new QWidget;
    auto* ruleBox = new QVBoxLayout(rule);
    ruleBox->setContentsMargins(0, 4, 0, 4);
    ruleBox->addWidget(new OrbanaPanelDivider(false));
    column->addWidget(rule);
    return page;
}

} // namespace tessaly
