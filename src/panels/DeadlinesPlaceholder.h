#pragma once

#include <QWidget>

namespace tessaly {

class SectionLabel;
class WrapLabel;

// Stands where the due items would be while GitHub is not connected: the
// heading "締め切り" and a hint on how to connect.
class DeadlinesPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit DeadlinesPlaceholder(QWidget* parent = nullptr);

    static QString headingText();
    static QString hintText();

    SectionLabel* heading() const { return m_heading; }
    WrapLabel* hint() const { return m_hint; }

private:
    SectionLabel* m_heading;
    WrapLabel* m_hint;
};

} // namespace tessaly
