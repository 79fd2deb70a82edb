/*
 * A button that shows an application's icon and passes its issue to ScrivelLink::open() when
 * clicked. The icon is looked up once, by the first button constructed, and shared by all later
 * ones. Painting only draws that icon, centred, with the focus ring on top when it is due.
 */
#include "issues/views/ScrivelButton.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/PlainToolTip.h"
#include "github/ScrivelLink.h"
#include "platform/SchemeHandler.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int iconSide = 22;

// Goes from the most specific icon to the most general: the application's own file, its theme
// name, a generic theme icon, and last the style's file icon, which needs no theme.
QIcon lookUpIcon()
{
    if (const std::optional<SchemeHandler::App> app = SchemeHandler::find(QString::fromLatin1(ScrivelLink::Scheme))) {
        if (!app->iconPath.isEmpty() && QFileInfo(app->iconPath).isFile()) {
            const QIcon file(app->iconPath);
            if (!file.isNull())
                return file;
        }
        if (!app->iconName.isEmpty() && QIcon::hasThemeIcon(app->iconName))
            return QIcon::fromTheme(app->iconName);
    }
    if (QIcon::hasThemeIcon(u"application-x-executable"_s))
        return QIcon::fromTheme(u"application-x-executable"_s);
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

} // namespace

ScrivelButton::ScrivelButton(GitHubIssue issue, QWidget* parent)
    : QAbstractButton(parent)
    , m_issue(std::move(issue))
{
    // Tab reaches it, and it shows the focus ring then (Return and Space
    // press it).
    setFocusPolicy(Qt::TabFocus);
    FocusWatch::install();
    setCursor(Qt::PointingHandCursor);
    PlainToolTip::set(this, helpText());
    setAccessibleName(u"SCRIVEL で開く"_s);
    icon(); // looked up here, never first while painting
    connect(this, &QAbstractButton::clicked, this, [this] { ScrivelLink::open(m_issue); });
}

QString ScrivelButton::helpText()
{
    return u"SCRIVEL で開く（このイシューを真ん中に出し、頼む文をコピーします）"_s;
}

QIcon ScrivelButton::icon()
{
    // Initialised on the first call only, so an application installed later does not change the
    // icon until the next run.
    static const QIcon found = lookUpIcon();
    return found;
}

void ScrivelButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Centred at a fixed size: a button 30 wide leaves 4 on each side.
    const QRect square((width() - iconSide) / 2, (height() - iconSide) / 2, iconSide, iconSide);
    icon().paint(&painter, square, Qt::AlignCenter, isDown() ? QIcon::Active : QIcon::Normal);
    if (FocusRing::shown(this))
        FocusRing::paint(painter, QRectF(rect()), 6);
}

} // namespace tessaly
