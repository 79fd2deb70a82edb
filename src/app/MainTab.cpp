#include "app/MainTab.h"

#include "platform/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace tessaly {

QString MainTab::key()
{
    return u"mainTab"_s;
}

QString MainTab::calendar()
{
    return u"calendar"_s;
}

QString MainTab::github()
{
    return u"github"_s;
}

QString MainTab::value()
{
    return value(UserDefaults::standard());
}

QString MainTab::value(const UserDefaults& defaults)
{
    return defaults.string(key()).value_or(calendar());
}

void MainTab::setValue(const QString& tab)
{
    // Switching tabs must not wait for the disk within the key's frame.
    UserDefaults::standard().setValue(key(), tab, UserDefaults::Save::Soon);
}

bool MainTab::isCalendar()
{
    return value() == calendar();
}

} // namespace tessaly
