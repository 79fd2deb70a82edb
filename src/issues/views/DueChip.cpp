/*
 * Draws a due item as a small tinted chip and turns clicks, keys, screen reader presses and menu
 * choices into actions on that item. Measuring and painting share one set of fonts, paddings and
 * line-breaking code, so the size a chip asks for matches what it draws. Mouse, keyboard and
 * accessibility input meet in press(), which hands the item to the selection handler or, without
 * one, opens its page. Colours and the overdue state are worked out from the clock at each use,
 * while the tool tip and the selection ring are refreshed when the item or selection changes.
 */
#include "issues/views/DueChip.h"

#include "design/BlockText.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/SelectionRingFrame.h"
#include "design/TextButton.h"
#include "design/WidgetAccessible.h"
#include "core/Clock.h"
#include "core/Detach.h"
#include "github/DueMarker.h"
#include "platform/UrlOpener.h"

#include <QAccessibleActionInterface>
#include <QAccessibleEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The layout distances are shared by titleLines, heightForWidth, sizeHint and paintEvent. A gap
// added in only one of them makes text overlap, or be cut although the chip has the size it asked
// for.
constexpr qreal padLeading = 8;
constexpr qreal padTrailing = 6;
constexpr qreal chipPadY = 4;
constexpr qreal stackSpacing = 1;
constexpr qreal rowSpacing = 6;
constexpr qreal dateSpacer = 4;
constexpr qreal cornerRadius = 4;
constexpr qreal stripeWidth = 3;
constexpr int titleLineLimit = 2;

struct Fonts {
    QFont stackedTitle = OrbanaToolsDesign::font(12.5, QFont::DemiBold);
    QFont stackedLabel = OrbanaToolsDesign::font(10.5);
    QFont rowTitle = OrbanaToolsDesign::font(12.5, QFont::Medium);
    QFont rowLabel = OrbanaToolsDesign::font(11.5);
};

// Built on the first call rather than at program start, because a QFont needs the application
// object to exist. Later calls return the same set.
const Fonts& fonts()
{
    static const Fonts f;
    return f;
}

// Titles and labels come from outside: one paragraph, shown as plain text.
QString chipOneLine(QString text)
{
    // Text is measured and drawn in this same form; measuring the raw text instead would give
    // widths that differ from the painted line.
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Opens the item's web page; an address that is not a web URL (http or
// https) opens nothing.
void openItem(const Deadline& deadline)
{
    // An issue's address comes first; a deadline without an issue is taken to hold a milestone,
    // which is read without a check.
    const QString address = deadline.issue() ? deadline.issue()->url : deadline.milestone()->url;
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid())
        return;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http"_s || scheme == u"https"_s)
        UrlOpener::open(url);
}

} // namespace

DueChip::DueChip(DueChipActions actions, Deadline deadline, bool stacked, bool showsDate,
                 std::optional<QString> selectedID, OnSelect onSelect, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_deadline(std::move(deadline))
    , m_stacked(stacked)
    , m_showsDate(showsDate)
    , m_selectedID(std::move(selectedID))
    , m_onSelect(std::move(onSelect))
    , m_clock(clock)
{
    // As wide as offered, as tall as the content.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A stacked chip's height depends on how its title wraps, so the layout has to ask
    // heightForWidth instead of relying on the hint's height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Tab alone brings the keyboard here by itself; a click does so only through press(), when
    // setFocusOnPress is on.
    setFocusPolicy(Qt::TabFocus);
    FocusWatch::install();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    // Comes last because it reads the item and the selected ID, and may create the ring as a child
    // of this widget.
    refreshState();
}

void DueChip::setDeadline(Deadline deadline)
{
    if (deadline == m_deadline)
        return;
    m_deadline = std::move(deadline);
    // A new item can have another ID, so whether the chip is selected may change here although the
    // selected ID did not; refreshState brings the ring in line.
    refreshState();
    // A longer or shorter title can take another number of lines, so the layout must ask for the
    // size again.
    updateGeometry();
    update();
}

void DueChip::setSelectedID(std::optional<QString> selectedID)
{
    if (selectedID == m_selectedID)
        return;
    const bool was = isSelected();
    // Stored even when the chip looks the same afterwards. With item "a", a change from "b" to "c"
    // leaves it unselected, yet the next comparison must be made against "c".
    m_selectedID = std::move(selectedID);
    // Only the ring and the fill follow the selection, and only on the
    // chips it comes to or leaves: a list of many chips follows every
    // selection change.
    if (isSelected() == was)
        return;
    refreshRing();
    update();
    if (accessibilityActive()) {
        QAccessibleEvent event(this, isSelected() ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
        tellAccessibility(&event);
    }
}

void DueChip::setShownDay(std::optional<QDate> day)
{
    if (day == m_shownDay)
        return;
    // The day is only spoken, as part of accessibleNameNow, so a change needs an accessibility
    // event but no repaint.
    m_shownDay = day;
    if (accessibilityActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        tellAccessibility(&event);
    }
}

void DueChip::refreshState()
{
    PlainToolTip::set(this, toolTipText(m_deadline));
    refreshRing();
    if (accessibilityActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        tellAccessibility(&event);
    }
}

// The ring is made the first time the chip is selected and then switched on and off, so chips that
// are never selected carry no extra widget. The chip is its parent and destroys it.
void DueChip::refreshRing()
{
    if (isSelected() && !m_ring)
        m_ring = new SelectionRingFrame(this);
    if (m_ring)
        m_ring->setOn(isSelected());
}

QString DueChip::today() const
{
    return DueMarker::formatter().format(m_clock.now());
}

bool DueChip::isOverdue(const Deadline& deadline, const QString& today)
{
    // A due item always has a day; one without would otherwise sort before
    // every day and turn red.
    const QString due = deadline.due().value_or(QString());
    // Comparing text works because year, month and day stand in that order with leading zeros:
    // "2026-12-09" sorts before "2026-12-10". An item due today is not overdue, since equal texts
    // are not less.
    return !due.isEmpty() && due < today;
}

QColor DueChip::milestoneColour()
{
    return QColor::fromRgbF(0.84f, 0.6f, 0.08f);
}

// The overdue check comes first, so a milestone whose day has passed is red and not in the
// milestone colour.
QColor DueChip::tint(const Deadline& deadline, const QString& today)
{
    if (isOverdue(deadline, today))
        return OrbanaToolsDesign::red();
    if (deadline.kind() == Deadline::Kind::Milestone)
        return milestoneColour();
    return OrbanaToolsDesign::accent();
}

QColor DueChip::labelColour() const
{
    return isOverdue() ? OrbanaToolsDesign::red() : OrbanaToolsDesign::muted();
}

QString DueChip::title() const
{
    if (const GitHubIssue* issue = m_deadline.issue())
        return issue->title;
    return m_deadline.milestone()->title;
}

QString DueChip::toolTipText(const Deadline& deadline)
{
    const QString title = deadline.issue() ? deadline.issue()->title : deadline.milestone()->title;
    return deadline.label() + u' ' + title + u'\n' + u"期日："_s + deadline.due().value_or(QString())
        + u"（押すと詳細、2回押すと GitHub で開く）"_s;
}

QString DueChip::spokenLabel(const Deadline& deadline)
{
    // A milestone's flag is drawn; what it means is said.
    const GitHubMilestone* milestone = deadline.milestone();
    return milestone ? milestone->repoName() + u" マイルストーン"_s : deadline.label();
}

// Titles, size hints and painting all ask here, so a day that is hidden or cannot be parsed also
// reserves no room.
std::optional<QString> DueChip::dateText() const
{
    if (m_stacked || !m_showsDate)
        return std::nullopt;
    const auto day = DueMarker::formatter().parse(m_deadline.due().value_or(QString()));
    if (!day)
        return std::nullopt;
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(day->date(), u"M/d"_s);
}

// Gives the title as it fits a chip of this total width, paddings included: up to two wrapped
// lines when stacked, otherwise one elided line. At width 200 with a label 50 wide and a day 24
// wide, the title gets 200 - 8 - 6 - 50 - 6 = 130, less 4 + 24 + 6 for the day, which is 96. The
// lower bounds keep a very narrow chip from passing on a negative width.
QStringList DueChip::titleLines(qreal width) const
{
    const Fonts& f = fonts();
    const QString text = chipOneLine(title());
    if (m_stacked)
        return BlockText::wrapped(text, f.stackedTitle, std::max(width - padLeading - padTrailing, qreal(1)), titleLineLimit);
    // One line: the label and the day keep their width, the title gets the rest.
    qreal rest = width - padLeading - padTrailing - QFontMetricsF(f.rowLabel).horizontalAdvance(chipOneLine(m_deadline.label()))
        - rowSpacing;
    if (const auto date = dateText())
        rest -= dateSpacer + QFontMetricsF(f.rowLabel).horizontalAdvance(*date) + rowSpacing;
    return {QFontMetricsF(f.rowTitle).elidedText(text, Qt::ElideRight, std::max(rest, qreal(0)))};
}

QStringList DueChip::titleLines() const
{
    return titleLines(width());
}

int DueChip::oneLineHeight()
{
    const Fonts& f = fonts();
    // The taller of the two fonts decides, and no item is looked at, so callers can reserve the
    // height before any chip exists.
    return int(std::ceil(chipPadY + std::max(BlockText::lineStep(f.rowTitle), BlockText::lineStep(f.rowLabel)) + chipPadY));
}

int DueChip::narrowestWidth()
{
    // Both paddings plus 20 for text: 8 + 6 + 20 = 34.
    return int(padLeading + padTrailing) + 20;
}

int DueChip::heightForWidth(int width) const
{
    const Fonts& f = fonts();
    if (!m_stacked)
        return oneLineHeight();
    // Wraps the title just as painting does, so the line count agrees with what is drawn. With a
    // title step of 17 and a label step of 14, two lines need 4 + 34 + 1 + 14 + 4 = 57.
    const qreal lines = qreal(titleLines(qreal(width)).size());
    return int(std::ceil(chipPadY + lines * BlockText::lineStep(f.stackedTitle) + stackSpacing
                         + BlockText::lineStep(f.stackedLabel) + chipPadY));
}

QSize DueChip::sizeHint() const
{
    const Fonts& f = fonts();
    // Adds up the width at which nothing is cut. The one-line sum has to mirror the subtractions
    // in titleLines, otherwise a chip at its hinted width would still elide its title.
    qreal width = padLeading + padTrailing;
    if (m_stacked) {
        width += std::max(QFontMetricsF(f.stackedTitle).horizontalAdvance(chipOneLine(title())),
                          QFontMetricsF(f.stackedLabel).horizontalAdvance(chipOneLine(m_deadline.label())));
    } else {
        width += QFontMetricsF(f.rowLabel).horizontalAdvance(chipOneLine(m_deadline.label())) + rowSpacing
            + QFontMetricsF(f.rowTitle).horizontalAdvance(chipOneLine(title()));
        if (const auto date = dateText())
            width += rowSpacing + dateSpacer + QFontMetricsF(f.rowLabel).horizontalAdvance(*date);
    }
    // Rounded up, since losing a fraction of a pixel would be enough to elide the title.
    const int w = int(std::ceil(width));
    return {w, heightForWidth(w)};
}

QSize DueChip::minimumSizeHint() const
{
    // Narrow columns cut or wrap the title rather than widening.
    const int w = narrowestWidth();
    return {w, heightForWidth(w)};
}

void DueChip::paintEvent(QPaintEvent*)
{
    const Fonts& f = fonts();
    // The call needs "this->" because the local variable of the same name is already in scope in
    // its own initialiser.
    const QColor tint = this->tint();
    const QColor label = labelColour();
    const QRectF frame(rect());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    QPainterPath chip;
    chip.addRoundedRect(frame, cornerRadius, cornerRadius);
    QColor fill = tint;
    fill.setAlphaF(float(fillOpacity()));
    painter.fillPath(chip, fill);

    // The stripe: the chip's leading edge, rounded with it, square inside.
    QPainterPath stripe;
    stripe.addRect(QRectF(frame.left(), frame.top(), stripeWidth, frame.height()));
    painter.fillPath(stripe.intersected(chip), tint);
    if (FocusRing::shown(this))
        FocusRing::paint(painter, frame, cornerRadius);

    // Set after the fill, stripe and focus ring, which reach the chip's edges and must not be
    // clipped. The one-line label is not elided, so in a narrow chip this clip is what cuts it.
    painter.setClipRect(frame.adjusted(padLeading, 0, -padTrailing, 0));
    const qreal x = frame.left() + padLeading;
    const qreal width = frame.width() - padLeading - padTrailing;
    if (m_stacked) {
        qreal y = frame.top() + chipPadY;
        painter.setFont(f.stackedTitle);
        painter.setPen(OrbanaToolsDesign::primary());
        for (const QString& line : titleLines(frame.width())) {
            painter.drawText(QPointF(x, y + BlockText::baseline(f.stackedTitle)), line);
            y += BlockText::lineStep(f.stackedTitle);
        }
        y += stackSpacing;
        painter.setFont(f.stackedLabel);
        painter.setPen(label);
        painter.drawText(QPointF(x, y + BlockText::baseline(f.stackedLabel)),
                         QFontMetricsF(f.stackedLabel).elidedText(chipOneLine(m_deadline.label()), Qt::ElideRight, width));
        return;
    }

    // One line, on the title's baseline.
    const qreal base = frame.top() + chipPadY + BlockText::baseline(f.rowTitle);
    const QString labelText = chipOneLine(m_deadline.label());
    painter.setFont(f.rowLabel);
    painter.setPen(label);
    painter.drawText(QPointF(x, base), labelText);
    // Continues the example of width 200: the title starts at 8 + 50 + 6 = 64 and ends by 160, and
    // the day starts at 200 - 6 - 24 = 170. The 10 between them is rowSpacing plus dateSpacer.
    const qreal titleX = x + QFontMetricsF(f.rowLabel).horizontalAdvance(labelText) + rowSpacing;
    painter.setFont(f.rowTitle);
    painter.setPen(OrbanaToolsDesign::primary());
    painter.drawText(QPointF(titleX, base), titleLines(frame.width()).value(0));
    if (const auto date = dateText()) {
        painter.setFont(f.rowLabel);
        painter.setPen(label);
        const qreal dateWidth = QFontMetricsF(f.rowLabel).horizontalAdvance(*date);
        painter.drawText(QPointF(frame.right() - padTrailing - dateWidth, base), *date);
    }
}

void DueChip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    // Cleared on a fresh press, so that a double click whose release never arrived does not
    // swallow this click.
    m_afterDoubleClick = false;
    event->accept();
}

void DueChip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The press must have begun on this chip and the release must still lie inside it; dragging
    // off before letting go cancels the click.
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    const bool second = m_afterDoubleClick;
    // The flags are reset and the event accepted before press() runs, because the chip may be
    // destroyed during that call.
    m_pressed = false;
    m_afterDoubleClick = false;
    event->accept();
    // The release that ends a double click is not a click of its own.
    if (!click || second)
        return;
    press(Qt::MouseFocusReason);
}

void DueChip::press(Qt::FocusReason reason)
{
    // The keyboard first, so that nothing the selection hides or makes
    // anew has it meanwhile (Qt would hand it on as if Tab were pressed).
    if (m_focusOnPress && !hasFocus()) {
        // Moving the focus runs other code that may delete the chip; the guarded pointer tells,
        // and no member may be touched once it is null.
        const QPointer<DueChip> self(this);
        setFocus(reason);
        if (!self)
            return;
    }
    if (m_onSelect)
        m_onSelect(m_deadline);
    else
        openOnGitHub();
}

void DueChip::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The keypad's Enter arrives with KeypadModifier and counts as plain. Other combinations,
        // such as Ctrl+Return, go to the base class.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            press(Qt::OtherFocusReason);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void DueChip::addAccessibleState(QAccessible::State& state) const
{
    state.selectable = true;
    state.selected = isSelected();
}

QStringList DueChip::accessibleActions() const
{
    return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()};
}

void DueChip::doAccessibleAction(const QString& action)
{
    if (action == QAccessibleActionInterface::pressAction()) {
        press(Qt::OtherFocusReason);
    } else if (action == QAccessibleActionInterface::showMenuAction()) {
        QMenu* menu = createMenu(this);
        // Deleted later and not at once, because the menu is still closing when it emits this
        // signal and the chosen entry may yet have to run.
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        // There is no pointer position to go by here, so the menu opens at the chip's centre.
        menu->popup(mapToGlobal(rect().center()));
    }
}

QString DueChip::accessibleNameNow() const
{
    QString name = spokenLabel(m_deadline) + u' ' + title();
    if (m_shownDay) {
        static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        // For a chip in the column of 9 December 2026 this appends "、12月9日(水)", which tells apart
        // two chips of one item on different days.
        name += u"、"_s + japanese.toString(*m_shownDay, u"M月d日(ddd)"_s);
    }
    return name;
}

QString DueChip::accessibleDescriptionNow() const
{
    QString text = u"期日："_s + m_deadline.due().value_or(QString());
    if (isOverdue())
        text += u"（過ぎています）"_s;
    // The hint follows the same test of m_onSelect as press() and mouseDoubleClickEvent, and has
    // to change together with them.
    return text + (m_onSelect ? u"、押すと詳細、2回押すと GitHub で開く"_s : u"、押すと GitHub で開く"_s);
}

void DueChip::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt sends a double click in place of the second press, so this stands in for mousePressEvent.
    // The whole order is press, release (selects), double click (opens), release (ignored through
    // m_afterDoubleClick).
    m_pressed = true;
    m_afterDoubleClick = true;
    event->accept();
    // Without a selection handler the first click has opened the page
    // already; opening it twice would give two browser tabs.
    if (m_onSelect)
        openOnGitHub();
}

void DueChip::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createMenu(this);
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(event->globalPos());
    event->accept();
}

void DueChip::openOnGitHub() const
{
    openItem(m_deadline);
}

QMenu* DueChip::createMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    // The menu works on the item as it was when opened.
    const Deadline deadline = m_deadline;
    // The entries capture copies and use the menu as their context, so they do not depend on the
    // chip still existing, and their connections end with the menu.
    const DueChipActions actions = m_actions;
    const auto open = [deadline] { openItem(deadline); };
    const GitHubIssue* issue = deadline.issue();
    if (!issue) {
        menu->addAction(verbatim(u"GitHub で開く"_s), menu, open);
        return menu;
    }
    const GitHubIssue item = *issue;

    QAction* change = menu->addAction(verbatim(u"期日を変える…"_s), menu, [item, actions] {
        if (!actions.editDue)
            return;
        // Stays empty when the issue has no day or its text does not parse; the editor is opened
        // in either case.
        std::optional<QDateTime> day;
        if (item.due)
            day = DueMarker::formatter().parse(*item.due);
        actions.editDue(item, day);
    });
    change->setEnabled(bool(actions.editDue));

    QAction* remove = menu->addAction(verbatim(u"期日を外す"_s), menu, [item, actions] {
        // A failed removal leaves the day in the store, and so the chip.
        if (actions.setDue)
            detach(actions.setDue(item, std::nullopt));
    });
    remove->setEnabled(bool(actions.setDue));

    menu->addSeparator();
    menu->addAction(verbatim(u"GitHub で開く"_s), menu, open);

    QAction* scrivel = menu->addAction(verbatim(u"SCRIVEL で開く"_s), menu, [item, actions] {
        if (actions.openInScrivel)
            actions.openInScrivel(item);
    });
    scrivel->setEnabled(bool(actions.openInScrivel));
    return menu;
}

} // namespace tessaly
