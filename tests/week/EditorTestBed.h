#pragma once

// Helpers of the event editor tests: the editor shown in a window of the
// right panel's width, text typed as an input method commits it, a meetings
// model without a network, and what the fake Google holds. Header-only.

#include "design/BusyIndicator.h"
#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SwitchToggle.h"
#include "design/WrapLabel.h"
#include "fakes/TestMeetings.h"
#include "model/WriteHelpers.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "week/EventEditor.h"
#include "week/MeetingRow.h"
#include "week/TimeChip.h"
#include "week/WhenPicker.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace tessaly::test {

using namespace Qt::StringLiterals;

// The editor in a shown window of the right panel's width.
class Shown {
public:
    explicit Shown(CalendarModel& model)
        : editor(new EventEditor(model, &window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(editor);
        window.resize(320, 900);
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("editor window not active");
    }

    QWidget window;
    QPointer<EventEditor> editor;
};

// Text as an input method commits it (QTest::keyClicks takes ASCII only).
inline void type(QWidget* w, const QString& text)
{
    w->setFocus();
    commitText(w, text);
}

// Whether the widget draws pixels of about this colour (text in it).
inline bool drawsIn(QWidget* w, const QColor& colour)
{
    const QImage image = w->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24
                && std::abs(c.blue() - colour.blue()) < 24)
                return true;
        }
    }
    return false;
}

inline int inserts(ModelTestBed& bed)
{
    int n = 0;
    for (const auto& w : bed.google.calendar().writes())
        n += w.method == "POST";
    return n;
}

inline std::optional<QJsonObject> storedTitled(ModelTestBed& bed, const QString& calendar, const QString& title)
{
    for (const QJsonObject& e : bed.google.calendar().events(calendar)) {
        if (e.value(u"summary"_s).toString() == title)
            return e;
    }
    return std::nullopt;
}

} // namespace tessaly::test
