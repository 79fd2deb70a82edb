/*
 * Keeps one optional list of lead times and shows it as a bell, a menu button and a checkable
 * menu, beside a warning label. What changes on screen is derived in refresh() from that list and
 * two stored settings; the constructor, setMinutes(), a change of either setting and a menu pick
 * all go through it. titleFor() and itemsFor() depend only on their arguments, so the title and
 * the marks follow from the same values. Only a menu pick emits minutesPicked().
 */
#include "week/ReminderPicker.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/SymbolMark.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "google/EventReminders.h"
#include "platform/UserDefaults.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

QString usualText(int usual)
{
    return u"いつもの（"_s + EventReminders::label(usual) + u"）"_s;
}

// The borderless menu button: its title in the primary colour and a small
// chevron after it, on the surface fill while the pointer is over it, in
// the focus ring while it has the keyboard focus.
class MenuTitleButton : public QToolButton {
public:
    MenuTitleButton() { FocusWatch::install(); }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // Must match what paintEvent() draws: a title 60 pixels wide gives 60 + 12 + 5 + 7 = 84.
        return {fm.horizontalAdvance(title()) + padding * 2 + gap + chevron, fm.height() + 8};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrbanaToolsDesign::surface());
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        const QFontMetrics fm(font());
        const QRect textBox(padding, 0, fm.horizontalAdvance(title()), height());
        painter.setPen(isEnabled() ? OrbanaToolsDesign::primary() : OrbanaToolsDesign::muted());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, title());
        // QRect::right() is the last pixel inside the box, so for a 60 pixel title x is 65 + 5 =
        // 70 and the chevron ends at 77 of 84.
        const qreal x = textBox.right() + gap;
        const qreal y = height() / 2.0;
        painter.setPen(QPen(OrbanaToolsDesign::muted(), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF{QPointF(x, y - 1.5), QPointF(x + chevron / 2.0, y + 1.5),
                                       QPointF(x + chevron, y - 1.5)});
        if (FocusRing::shown(this))
            FocusRing::paint(painter, QRectF(rect()), 4);
    }

private:
    static constexpr int padding = 6;
    static constexpr int gap = 5;
    static constexpr int chevron = 7;
    // The text as set, without the "&&" that keeps "&" from being a mnemonic.
    QString title() const { return QString(text()).replace(u"&&"_s, u"&"_s); }
};

} // namespace

QString ReminderPicker::warningText()
{
    return u"設定で予定の通知が切れています"_s;
}

QString ReminderPicker::helpText()
{
    return u"この予定を何分前に知らせるか。Google カレンダーの予定の通知に入るので、スマホにも出ます。"
           "「いつもの」は設定（Ctrl+,）で変えられます"_s;
}

QString ReminderPicker::titleFor(const std::optional<QList<int>>& minutes, int usual)
{
    // No value and an empty list are different choices: the first defers to the usual reminders,
    // the second turns reminders off. The test for a value has to come before the list is looked
    // into.
    if (!minutes)
        return usualText(usual);
    if (minutes->isEmpty())
        return u"通知しない"_s;
    QStringList parts;
    for (int m : *minutes)
        parts.append(EventReminders::label(m));
    return parts.join(u'・');
}

QList<ReminderPicker::Item> ReminderPicker::itemsFor(const std::optional<QList<int>>& minutes, int usual)
{
    QList<Item> items;
    items.append({usualText(usual), std::nullopt, !minutes});
    for (int m : EventReminders::choices) {
        // Only a list of exactly one lead time can mark an entry. With 10 and 30 set together
        // nothing in the menu is marked, though the title still names both.
        const bool marked = minutes && minutes->size() == 1 && minutes->first() == m;
        items.append({EventReminders::label(m), QList<int>{m}, marked});
    }
    items.append({u"通知しない"_s, QList<int>{}, minutes && minutes->isEmpty()});
    return items;
}

ReminderPicker::ReminderPicker(std::optional<QList<int>> minutes, QWidget* parent)
    : ReminderPicker(std::move(minutes), UserDefaults::standard(), parent)
{
}

ReminderPicker::ReminderPicker(std::optional<QList<int>> minutes, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_minutes(std::move(minutes))
    , m_bell(new SymbolMark(u"bell"_s, 11.5, [] { return OrbanaToolsDesign::muted(); }, 16))
    , m_button(new MenuTitleButton)
    , m_menu(new QMenu(this))
    , m_warning(new WrapLabel(warningText()))
{
    m_button->setAutoRaise(true);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_button->setFont(OrbanaToolsDesign::font(13));
    PlainToolTip::set(m_button, helpText());
    m_button->setMenu(m_menu);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_menu->setFont(OrbanaToolsDesign::font(13));
    m_warning->setFont(OrbanaToolsDesign::font(11.5));
    m_warning->setColour([] { return OrbanaToolsDesign::muted(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_bell);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    row->addWidget(m_warning, 1, Qt::AlignVCenter);
    // Takes up the spare width while the warning is hidden, so the bell and the button stay at the
    // left.
    row->addStretch(0);

    // Opened by the keys (the button shows its ring), the menu starts on
    // the marked entry, as a list opens on its value.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        // Opened with the mouse, the menu starts with no entry made active here.
        if (!FocusRing::shown(m_button))
            return;
        for (QAction* action : std::as_const(m_actions))
            if (action->isChecked())
                m_menu->setActiveAction(action);
    });
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(UsualKey) || key == QLatin1String(EventsOnKey))
            refresh();
    });
    // The first call also creates the menu's actions, which later calls only update.
    refresh();
}

void ReminderPicker::setMinutes(std::optional<QList<int>> minutes)
{
    m_minutes = std::move(minutes);
    refresh();
}

int ReminderPicker::usual() const
{
    // Read from the settings at each call rather than kept, so a title asked for at any time uses
    // the stored value.
    return int(m_defaults.integer(QLatin1String(UsualKey), usualDefault));
}

QString ReminderPicker::title() const
{
    return titleFor(m_minutes, usual());
}

QString ReminderPicker::bellSymbol() const
{
    return m_bell->symbol();
}

bool ReminderPicker::warningShown() const
{
    // Asks for the label's own hidden flag, which refresh() sets. isVisible() would also be false
    // while the picker's window is not shown yet.
    return !m_warning->isHidden();
}

void ReminderPicker::refresh()
{
    const int usualMinutes = usual();
    // The slashed bell stands for the empty list alone; without a value the usual reminders apply
    // and the plain bell stays.
    m_bell->setSymbol(m_minutes && m_minutes->isEmpty() ? u"bell.slash"_s : u"bell"_s);
    m_button->setText(verbatim(titleFor(m_minutes, usualMinutes)));
    m_warning->setVisible(!m_defaults.boolean(QLatin1String(EventsOnKey), true));

    // The entries are made once; only their texts and marks change.
    const QList<Item> items = itemsFor(m_minutes, usualMinutes);
    if (m_actions.isEmpty()) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            // With n lead times the entries run from 0 to n + 1, so the dividers go before entry 1
            // and before entry n + 1.
            if (i == 1 || i == items.size() - 1)
                m_menu->addSeparator();
            QAction* action = m_menu->addAction(QString());
            action->setCheckable(true);
            // Each action keeps its value from the first refresh. That holds because the values
            // depend only on the fixed choices; the current list and the usual minutes affect just
            // texts and marks. The order and number of entries must therefore stay the same
            // between calls.
            connect(action, &QAction::triggered, this, [this, value = items[i].minutes] { pick(value); });
            m_actions.append(action);
        }
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        m_actions[i]->setText(verbatim(items[i].text));
        // Qt toggles a checkable action when it is triggered, so picking the marked entry again
        // would uncheck it. Setting every mark anew puts it back, and clears the old mark after a
        // different pick.
        m_actions[i]->setChecked(items[i].marked);
    }
}

void ReminderPicker::pick(const std::optional<QList<int>>& minutes)
{
    m_minutes = minutes;
    refresh();
    // Comes last, so that the owner finds the new value in minutes() and the row already redrawn.
    // A slot may call setMinutes() without causing another signal.
    Q_EMIT minutesPicked();
}

} // namespace tessaly
