/*
 * Builds a tinted row of warning sign, message and buttons from a problem. The constructor does
 * all the assembly: it makes only the buttons the problem, the fix and the close callback call
 * for, then works out the offsets that bring their labels onto the message's first line. Clicks
 * run what the banner stored: the fix, the action's address, the copied detail or the close
 * callback. Colours are asked for while painting.
 */
#include "design/ProblemBanner.h"

#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SecondaryButtonStyle.h"
#include "design/Symbol.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "platform/UrlOpener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr qreal messagePixels = 13;
constexpr qreal signPixels = 11;

// The warning sign, drawn centred on the first line of the message.
class WarningSign : public QWidget {
public:
    WarningSign(int lineHeight, int top)
        : m_line(lineHeight)
        , m_top(top)
    {
        const QSizeF s = Symbol::size(u"exclamationmark.triangle.fill"_s, signPixels);
        // The widget is taller than the symbol by `top`, matching the message's top margin. The
        // width is rounded up so that a fractional symbol is not cut off.
        setFixedSize(int(std::ceil(s.width())), top + lineHeight);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Symbol::paint(painter, u"exclamationmark.triangle.fill"_s, QRectF(0, m_top, width(), m_line), signPixels,
                      OrbanaToolsDesign::warning());
    }

private:
    int m_line;
    int m_top;
};

// Puts a widget `top` pixels down from the top of its row slot.
QWidget* lowered(QWidget* widget, int top)
{
    // Without an offset the widget goes into the row directly and needs no wrapper.
    if (top <= 0)
        return widget;
    // Made without a parent; adding it to the row's layout gives it one, and the box in turn takes
    // over the widget.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, top, 0, 0);
    column->setSpacing(0);
    column->addWidget(widget);
    // Takes up spare height below, so the widget stays at its offset instead of being centred.
    column->addStretch(1);
    return box;
}

} // namespace

QString ProblemBanner::copyTitle()
{
    return u"詳細をコピー"_s;
}

ProblemBanner::ProblemBanner(Problem problem, std::function<void()> onClose, std::optional<Fix> fix,
                             QWidget* parent)
    : QWidget(parent)
    , m_problem(std::move(problem))
    , m_onClose(std::move(onClose))
    , m_fix(std::move(fix))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_message = new WrapLabel(m_problem.message);
    m_message->setFont(OrbanaToolsDesign::font(messagePixels));
    m_message->setColour([] { return OrbanaToolsDesign::primary(); });
    QSizePolicy grow(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells the row that the message's height depends on its width, so a message that wraps onto
    // more lines in a narrow window gets the height it needs.
    grow.setHeightForWidth(true);
    m_message->setSizePolicy(grow);

    const auto button = [](const QString& title) {
        auto* b = new QPushButton(verbatim(title));
        SecondaryButtonStyle::apply(b);
        // Keeps the Enter key in a dialog from pressing a banner button by default.
        b->setAutoDefault(false);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return b;
    };
    if (m_fix) {
        m_fixButton = button(m_fix->title);
        connect(m_fixButton, &QPushButton::clicked, this, [this] {
            if (m_fix && m_fix->run)
                m_fix->run();
        });
    }
    if (m_problem.action) {
        m_actionButton = button(m_problem.action->title);
        connect(m_actionButton, &QPushButton::clicked, this, [this] {
            if (m_problem.action)
                UrlOpener::open(m_problem.action->url);
        });
    }
    // An empty detail counts as none, so there is no button that would copy nothing.
    if (m_problem.detail && !m_problem.detail->isEmpty()) {
        m_copyButton = button(copyTitle());
        connect(m_copyButton, &QPushButton::clicked, this, [this] {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(m_problem.detail.value_or(QString()));
        });
    }
    // The banner does not hide itself: closing is left to the callback, and without one there is
    // no close button.
    if (m_onClose) {
        m_closeButton = new IconButton(u"xmark"_s, u"閉じる"_s, [this] {
            if (m_onClose)
                m_onClose();
        });
    }

    // The sign and the message sit on the same first line as the button
    // labels: the text buttons pad their label 5 pixels from the top, and
    // the close button centres its symbol in 28 pixels.
    const int line = int(std::ceil(QFontMetricsF(m_message->font()).height()));
    const bool textButtons = m_fixButton || m_actionButton || m_copyButton;
    int textTop = textButtons ? 5 : 0;
    // Top of the 28-pixel close button that puts its centre on the middle of the first line. With
    // a line of 18 and no text buttons this is 0 + 9 - 14 = -5; with them it is 5 + 9 - 14 = 0.
    int closeTop = textTop + line / 2 - 14;
    // A button cannot start above the row, so the text moves down instead: for -5, textTop grows
    // from 0 to 5 and closeTop becomes 0.
    if (m_closeButton && closeTop < 0) {
        textTop -= closeTop;
        closeTop = 0;
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    row->addWidget(new WarningSign(line, textTop), 0, Qt::AlignTop);
    // The same offset as the sign's, so both start on one line.
    m_message->setContentsMargins(0, textTop, 0, 0);
    row->addWidget(m_message, 1);
    // Buttons that were not made are null and skipped. For the others textTop is at least 5, so
    // the offset is never negative: it is just what the close button added.
    for (QPushButton* b : {m_fixButton, m_actionButton, m_copyButton})
        if (b)
            row->addWidget(lowered(b, textTop - 5), 0, Qt::AlignTop);
    if (m_closeButton)
        row->addWidget(lowered(m_closeButton, closeTop), 0, Qt::AlignTop);

    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void ProblemBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor tint = OrbanaToolsDesign::warning();
    // Faint enough that the background behind the banner shows through.
    tint.setAlphaF(0.08f);
    painter.fillRect(rect(), tint);
}

} // namespace tessaly
