#pragma once

#include <utility>

namespace tessaly {

// What a view kept alive but hidden has not followed yet. The main window
// keeps both tabs' views; the hidden tab's models go on changing, and
// following each change while nobody sees it (a list of thousands of rows, a
// new week) would take the shown tab's frames. While dormant, a refresh only
// notes itself (miss() is true and the refresh returns); wake() hands back
// what was missed, to be refreshed once before the view is shown again.
class Dormancy {
public:
    bool dormant() const { return m_dormant; }
    void sleep() { m_dormant = true; }
    // While dormant: notes `what` and returns true.
    bool miss(unsigned what)
    {
        if (m_dormant)
            m_missed |= what;
        return m_dormant;
    }
    // Ends the dormancy; what was missed since it began.
    unsigned wake()
    {
        m_dormant = false;
        return std::exchange(m_missed, 0u);
    }

private:
    bool m_dormant = false;
    unsigned m_missed = 0;
};

} // namespace tessaly
