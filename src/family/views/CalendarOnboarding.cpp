/*
 * Supplies the calendar's texts for the first-run pages and hands them to the shared onboarding
 * widget, which it centres on a background it paints itself. The account domain comes from the
 * app's configuration, is checked, and reaches the first feature row through googleAccount(). The
 * usage page is passed as a factory and the start callback is moved on to the inner widget, so
 * this class calls neither itself.
 */
#include "family/views/CalendarOnboarding.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "family/views/CalendarUsage.h"
#include "family/views/MorvikOnboarding.h"
#include "platform/AppInfo.h"

#include <QGridLayout>
#include <QPainter>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tessaly {

QString CalendarOnboarding::appName()
{
    return u"TESSALY"_s;
}

QString CalendarOnboarding::tagline()
{
    return u"Google カレンダーの予定と、GitHub のイシューの締め切りを、1つのカレンダーで見ます。"_s;
}

std::optional<QString> CalendarOnboarding::accountDomain()
{
    // The configuration file is ours, but it is still only trusted to hold
    // a host name of sensible length.
    static const QRegularExpression host(u"^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                                         u"(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$"_s);
    // The pattern asks for at least two labels of 1 to 63 letters, digits or inner hyphens:
    // "example.co.jp" passes, "localhost" and "-a.com" do not. A name that fails counts as none at
    // all.
    const std::optional<QString> configured = AppInfo::string(u"TessalyGoogleAccountDomain"_s);
    if (configured && host.match(*configured).hasMatch())
        return *configured;
    return std::nullopt;
}

QString CalendarOnboarding::googleAccount()
{
    const std::optional<QString> domain = accountDomain();
    return domain ? *domain + u" の Google アカウント"_s : u"Google アカウント"_s;
}

const QList<MorvikFeature>& CalendarOnboarding::features()
{
    // Built on the first call and kept until the program ends, so the domain in the first row is
    // the one configured at that moment.
    static const QList<MorvikFeature> rows{
        MorvikFeature{.symbol = u"calendar"_s,
                      .title = u"Google カレンダーの予定を、週の表で"_s,
                      .detail = googleAccount()
                          + u"でつなぐと、予定を週の表と小さな月で見られます。予定の作成・変更もここでできます。"_s},
        MorvikFeature{.symbol = u"flag"_s,
                      .title = u"GitHub のイシューの締め切りを、同じカレンダーに"_s,
                      .detail = u"GitHub につなぐと、期日を付けたイシューとマイルストーンを、期日の日に並べます。イシューから SCRIVEL を開けます。"_s},
        MorvikFeature{.symbol = u"bell"_s,
                      .title = u"予定の前と、締め切りの朝に知らせる"_s,
                      .detail = u"会議の URL がある予定は、通知の「参加」からそのまま入れます。Zoom の会議の URL も予定に足せます。"_s},
    };
    return rows;
}

CalendarOnboarding::CalendarOnboarding(std::function<void()> onStart, QWidget* parent)
    : QWidget(parent)
    , m_onboarding(new MorvikOnboarding(appName(), tagline(), features(), std::nullopt, {},
                                        [] { return new CalendarUsage; }, std::move(onStart)))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // With an alignment given, the grid keeps the pages at their own size in the middle instead of
    // stretching them over the cell.
    grid->addWidget(m_onboarding, 0, 0, Qt::AlignCenter);
    // The background colour is asked for in paintEvent(), so a repaint is all that a change of
    // appearance needs.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void CalendarOnboarding::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

} // namespace tessaly
