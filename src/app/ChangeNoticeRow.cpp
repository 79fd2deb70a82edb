#include "app/ChangeNoticeRow.h"

#include "app/ChangeNoticeBar.h"
#include "design/IconButton.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "core/Clock.h"
#include "core/Detach.h"
#include "model/CalendarModel.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

ChangeNoticeRow::ChangeNoticeRow(CalendarModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_bar = new ChangeNoticeBar(
        QString(), false, [this] { detach(m_model.undo()); }, [this] { m_model.setChangeNotice(std::nullopt); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(new OrbanaPanelDivider(false));
    for (QWidget* button : {static_cast<QWidget*>(m_bar->undoButton()), static_cast<QWidget*>(m_bar->closeButton())})
        button->installEventFilter(this);
    connect(&m_model, &CalendarModel::changeNoticeChanged, this, [this] {
        // A new notice, also one that reads as the last did.
        m_announced.reset();
        if (m_model.changeNotice())
            appeared();
        follow();
    });
    connect(&m_model, &CalendarModel::undoStackChanged, this, [this] {
        if (!m_bar->canUndo() && !m_model.undoStack().isEmpty())
            appeared();
        follow();
    });
    // A notice already there appears with the row.
    if (m_model.changeNotice())
        appeared();
    follow();
}

void ChangeNoticeRow::setCalendarShown(bool shown)
{
    if (shown == m_calendarShown)
        return;
    m_calendarShown = shown;
    if (shown && m_model.changeNotice())
        appeared();
    follow();
}

void ChangeNoticeRow::appeared()
{
    m_appearedAt = m_model.clock().monotonic();
}

void ChangeNoticeRow::follow()
{
    const auto& notice = m_model.changeNotice();
    const bool renamed = notice && m_bar->text() != *notice;
    m_bar->setText(notice.value_or(QString()));
    // A bar shown before, with another text: renamed before it shows again
    // (a screen reader keeps the name it read, and would say the old one).
    if (renamed)
        m_bar->tellRenamed();
    m_bar->setCanUndo(!m_model.undoStack().isEmpty());
    // Without a parent, showing would make the row a window of its own: it
    // shows with the parent it is put into.
    if (!parentWidget()) {
        if (!notice)
            hide();
        return;
    }
    const bool shown = notice.has_value() && m_calendarShown;
    setVisible(shown);
    // Over whatever its owner laid beneath it.
    if (shown)
        raise();
    // Each new notice reaches a screen reader as it appears.
    if (!notice) {
        m_announced.reset();
    } else if (isVisible() && m_announced != notice) {
        m_announced = notice;
        m_bar->announce();
    }
}

bool ChangeNoticeRow::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        follow();
    return QWidget::event(event);
}

bool ChangeNoticeRow::eventFilter(QObject* watched, QEvent* event)
{
    // A press that came before the user could see what it lands on.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_model.clock().monotonic() - m_appearedAt < settleSeconds)
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ChangeNoticeRow::paintEvent(QPaintEvent*)
{
    // Opaque: it stands over the calendar.
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

} // namespace tessaly
