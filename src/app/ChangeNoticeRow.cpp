#include "app/ChangeNoticeRow.h"

#include "app/ChangeNoticeBar.h"
#include "design/OrbanaPanelDivider.h"
#include "core/Detach.h"
#include "model/CalendarModel.h"

#include <QEvent>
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
    connect(&m_model, &CalendarModel::changeNoticeChanged, this, [this] {
        // A new notice, also one that reads as the last did.
        m_announced.reset();
        follow();
    });
    connect(&m_model, &CalendarModel::undoStackChanged, this, &ChangeNoticeRow::follow);
    follow();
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
    setVisible(notice.has_value());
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

} // namespace tessaly
