/*
 * Ties the text of a search box to the calendar model and paints the box around it. Typing,
 * setText(), the clear button and Escape all end in the line edit's textChanged signal, which
 * starts the search, refreshes the trailing controls and passes the text on. The model answers
 * through searchingChanged, which only swaps the spinner and the clear button. The line edit
 * itself is frameless and transparent, so a change of focus or appearance has to repaint the outer
 * widget.
 */
#include "app/CalendarSearchField.h"

#include "design/BusyIndicator.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/Symbol.h"
#include "model/CalendarModel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// A symbol that only shows itself.
class SymbolView : public QWidget {
public:
    SymbolView(QString name, qreal pixels)
        : m_name(std::move(name))
        , m_pixels(pixels)
    {
        // toSize() rounds to the nearest integer, so a symbol 10.4 wide would get 10 and lose its
        // edge; the added pixel gives it 11.
        setFixedSize(Symbol::size(m_name, m_pixels).toSize() + QSize(1, 1));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Asked for at each paint instead of stored, so a repaint is enough to follow a change of
        // appearance.
        Symbol::paint(painter, m_name, QRectF(rect()), m_pixels, OrbanaToolsDesign::muted());
    }

private:
    QString m_name;
    qreal m_pixels;
};

// The clear button: a muted filled circle with a cross.
class ClearButton : public QAbstractButton {
public:
    ClearButton()
    {
        setFixedSize(16, 16);
        // A click must not take the focus from the line edit, so the user can type on after
        // clearing.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        PlainToolTip::set(this, u"検索をやめる（esc）"_s);
        setAccessibleName(toolTip());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Symbol::paint(painter, u"xmark.circle.fill"_s, QRectF(rect()), 14, OrbanaToolsDesign::muted());
    }
};

} // namespace

QString CalendarSearchField::placeholder()
{
    return u"予定を探す（Ctrl+F）"_s;
}

CalendarSearchField::CalendarSearchField(CalendarModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // 220 wide where there is room; narrower windows take width from it.
    setFixedHeight(fieldHeight);
    setMinimumWidth(minimumFieldWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_edit = new QLineEdit;
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder());
    m_edit->setAccessibleName(u"予定を探す"_s);
    m_edit->setAccessibleDescription(placeholder());
    m_edit->setFont(OrbanaToolsDesign::font(13));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Lets eventFilter() see the edit's key and focus events before QLineEdit handles them.
    m_edit->installEventFilter(this);
    m_clear = new ClearButton;
    m_progress = new BusyIndicator(BusyIndicator::Size::Mini);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 0, 9, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolView(u"magnifyingglass"_s, 11), 0, Qt::AlignVCenter);
    row->addWidget(m_edit, 1, Qt::AlignVCenter);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    row->addWidget(m_progress, 0, Qt::AlignVCenter);

    // A palette holds plain colour values, so it has to be filled again after each appearance
    // change.
    const auto applyColours = [this] {
        QPalette p = m_edit->palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, OrbanaToolsDesign::primary());
        p.setColor(QPalette::PlaceholderText, OrbanaToolsDesign::muted());
        m_edit->setPalette(p);
        update();
    };
    applyColours();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, applyColours);

    // The model comes first, so that updateTrailing() reads searching() as it stands after the
    // call.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model.search(text);
        updateTrailing();
        Q_EMIT textChanged(text);
    });
    // textChanged stays silent while the text is the same; Return is the way to repeat a search.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { m_model.search(m_edit->text()); });
    connect(m_clear, &QAbstractButton::clicked, m_edit, &QLineEdit::clear);
    connect(&m_model, &CalendarModel::searchingChanged, this, &CalendarSearchField::updateTrailing);

    // Lives on the field, so it acts only while the field is shown.
    m_focusKey = new QShortcut(QKeySequence(u"Ctrl+F"_s), this);
    m_focusKey->setContext(Qt::WindowShortcut);
    // With the shortcut reason QLineEdit selects its text, so typing after Ctrl+F replaces the
    // previous search.
    connect(m_focusKey, &QShortcut::activated, this, [this] { m_edit->setFocus(Qt::ShortcutFocusReason); });

    // Must follow the layout, which gives both controls their parent: setVisible(true) on a
    // parentless widget would open a window.
    updateTrailing();
}

QString CalendarSearchField::text() const
{
    return m_edit->text();
}

void CalendarSearchField::setText(const QString& text)
{
    // Setting the text the field already holds emits nothing, so the model is not asked again.
    m_edit->setText(text);
}

// The spinner wins over the clear button: with "abc" typed, a running search shows the spinner
// alone, and its end brings the button back. An empty, idle field shows neither.
void CalendarSearchField::updateTrailing()
{
    const bool searching = m_model.searching();
    m_progress->setVisible(searching);
    m_clear->setVisible(!searching && !m_edit->text().isEmpty());
}

bool CalendarSearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        const auto isEscape = [event] {
            // This cast is valid only for key events, so both callers test the event type first.
            const auto* key = static_cast<QKeyEvent*>(event);
            return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
        };
        // Escape belongs to the field while it has the focus: claimed before
        // the window's shortcuts (closing the detail panel, leaving the
        // editor) see it.
        if (event->type() == QEvent::ShortcutOverride && isEscape()) {
            // Accepting the override makes Qt send Escape on as an ordinary KeyPress, which the
            // next branch handles; nothing is cleared yet.
            event->accept();
            return true;
        }
        // Consumed even when the field is already empty, so the key goes no further.
        if (event->type() == QEvent::KeyPress && isEscape()) {
            m_edit->clear();
            return true;
        }
        // The outline depends on the edit's focus, yet a focus change does not by itself repaint
        // this widget.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
    }
    return QWidget::eventFilter(watched, event);
}

void CalendarSearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A pen 1 wide is centred on its path. At 220 × 28 the box runs from 0.5 to 219.5 and from 0.5
    // to 27.5, so the outline fills whole pixels and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 4, 4);
    painter.fillPath(shape, OrbanaToolsDesign::surface());
    painter.setPen(QPen(m_edit->hasFocus() ? OrbanaToolsDesign::accent() : OrbanaToolsDesign::divider(), 1));
    painter.drawPath(shape);
}

} // namespace tessaly
