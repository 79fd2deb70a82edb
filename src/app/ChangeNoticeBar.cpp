/*
 * Lays out a one-line notice with its buttons and passes clicks to the two functions given at
 * construction. The child widgets hold what is shown: text() reads the label and canUndo() the
 * button's hidden flag, so no second copy can fall out of step. The owner sets the text and the
 * undo state, shows the bar and then calls announce().
 */
#include "app/ChangeNoticeBar.h"

#include "design/IconButton.h"
#include "design/LineLabel.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SecondaryButtonStyle.h"
#include "design/Symbol.h"
#include "design/WidgetAccessible.h"

#include <QAccessibleEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

class CheckMark : public QWidget {
public:
    CheckMark()
    {
        setFixedSize(15, 15);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Symbol::paint(painter, u"checkmark.circle.fill"_s, QRectF(rect()), 17, OrbanaToolsDesign::accent());
    }
};

} // namespace

QString ChangeNoticeBar::undoTitle()
{
    return u"元に戻す（Ctrl+Z）"_s;
}

ChangeNoticeBar::ChangeNoticeBar(const QString& text, bool canUndo, std::function<void()> undo,
                                 std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_undoAction(std::move(undo))
    , m_closeAction(std::move(close))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_label = new LineLabel(text);
    m_label->setFont(OrbanaToolsDesign::font(13));
    m_label->setColour([] { return OrbanaToolsDesign::primary(); });
    // Ignored keeps a long notice from widening the window; the label gets whatever width the
    // buttons leave.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_undo = new QPushButton(undoTitle());
    SecondaryButtonStyle::apply(m_undo);
    // Inside a dialog, an auto-default button could take Return as a click and undo the change.
    m_undo->setAutoDefault(false);
    m_undo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_undo, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without an action the click does nothing.
        if (m_undoAction)
            m_undoAction();
    });
    m_close = new IconButton(u"xmark"_s, u"閉じる"_s, [this] {
        if (m_closeAction)
            m_closeAction();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(10);
    row->addWidget(new CheckMark, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    row->addWidget(m_undo, 0, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    // Comes after the layout has made the button a child; unhiding it without a parent would open
    // a window.
    setCanUndo(canUndo);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

QString ChangeNoticeBar::text() const
{
    return m_label->text();
}

void ChangeNoticeBar::setText(const QString& text)
{
    m_label->setText(text);
}

void ChangeNoticeBar::tellRenamed()
{
    if (!accessibilityActive())
        return;
    QAccessibleEvent name(this, QAccessible::NameChanged);
    tellAccessibility(&name);
}

void ChangeNoticeBar::announce()
{
    if (!accessibilityActive())
        return;
    // The name first (a screen reader keeps the one it read), then the
    // alert showing, which it speaks.
    tellRenamed();
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    tellAccessibility(&shown);
}

bool ChangeNoticeBar::canUndo() const
{
    // Not isVisible(), which is also false while the bar itself is not shown; ChangeNoticeRow asks
    // before showing it.
    return !m_undo->isHidden();
}

void ChangeNoticeBar::setCanUndo(bool canUndo)
{
    // A hidden button takes no room in the layout, so the label gets its width.
    m_undo->setHidden(!canUndo);
}

void ChangeNoticeBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor tint = OrbanaToolsDesign::accent();
    // At 8 per cent the parent's background shows through, so the parent has to paint an opaque
    // one, as ChangeNoticeRow does.
    tint.setAlphaF(0.08f);
    painter.fillRect(rect(), tint);
}

} // namespace tessaly
