/*
 * Lays out the usage page: a row for each entry of steps(), with its key in a badge on the left
 * and the title above the detail on the right, then the notification note beside a bell. The
 * wording of the first step follows the configured account domain through CalendarOnboarding.
 * Badges are measured and drawn with the same badgeFont(), which is what makes the shared width
 * fit the keys.
 */
#include "family/views/CalendarUsage.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SymbolMark.h"
#include "design/WrapLabel.h"
#include "family/views/CalendarOnboarding.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The system's fixed-width font at 12 pixels, counted at 96 to the inch: 12 * 72 / 96 = 9 points.
// The Japanese family goes last, so it is only a fallback for glyphs the system's font lacks.
QFont badgeFont()
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QStringList families = mono.families();
    // Without this, an empty list would leave the Japanese fallback as the only family and the
    // system's font would be lost.
    if (families.isEmpty())
        families << mono.family();
    families << u"Noto Sans Mono CJK JP"_s;
    mono.setFamilies(families);
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(12 * 72.0 / 96.0);
    mono.setWeight(QFont::DemiBold);
    return mono;
}

// The key of a step in a small rounded box, like a key cap.
class KeyBadge : public QWidget {
public:
    KeyBadge(const QString& key, int width)
        : m_key(key)
    {
        setFont(badgeFont());
        setAccessibleName(key);
        // The height follows the font: a text height of 14.2 gives 15 + 10 = 25 pixels. The size
        // is fixed, so the row cannot stretch the badge when the step's text wraps.
        setFixedSize(width, int(std::ceil(QFontMetricsF(font()).height())) + 10);
        connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Moved in by half a pixel, so that the outline of one pixel falls on whole pixels and is
        // not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(OrbanaToolsDesign::divider(), 1));
        painter.setBrush(OrbanaToolsDesign::surface());
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(OrbanaToolsDesign::primary());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_key);
    }

private:
    QString m_key;
};

WrapLabel* label(const QString& text, qreal pixels, QFont::Weight weight, bool isMuted)
{
    auto* l = new WrapLabel(text);
    l->setFont(OrbanaToolsDesign::font(pixels, weight));
    // The colour is given as a function, not a value, so it can be asked for again after the
    // appearance changes. A label that is not muted keeps WrapLabel's own colour.
    if (isMuted)
        l->setColour([] { return OrbanaToolsDesign::muted(); });
    return l;
}

} // namespace

QList<CalendarUsage::Step> CalendarUsage::steps()
{
    return {
        {u"1"_s, u"Google アカウントでつなぐ"_s,
         u"このあとの画面で、"_s + CalendarOnboarding::googleAccount() + u"でログインします。"_s},
        {u"2"_s, u"GitHub につなぐ（締め切りを出すとき）"_s,
         u"右側の「締め切り」から GitHub につなぎ、イシューに期日を付けると、その日に並びます。"_s},
        {u"Ctrl+,"_s, u"設定"_s, u"通知のタイミング・週の始まり・会議の案内の文は、設定で変えられます。"_s},
    };
}

QString CalendarUsage::notificationNote()
{
    return u"通知はデスクトップの通知エリアに出ます。Tessaly を閉じているあいだも届きます。いらないときは設定（Ctrl+,）で切れます。"_s;
}

CalendarUsage::CalendarUsage(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // All badges take the width of the widest, at least 46, so the step
    // texts line up; a key keeps 4 pixels on either side.
    const QFontMetricsF badgeMetrics(badgeFont());
    int badgeWidth = 46;
    // A key 52.3 wide asks for 53 + 8 = 61 and widens every badge to that; a key 8 wide asks for
    // 16 and leaves the 46 alone.
    for (const Step& step : steps())
        badgeWidth = std::max(badgeWidth, int(std::ceil(badgeMetrics.horizontalAdvance(step.key))) + 8);

    for (const Step& step : steps()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new KeyBadge(step.key, badgeWidth), 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        text->addWidget(label(step.title, 13, QFont::DemiBold, false));
        text->addWidget(label(step.detail, 12, QFont::Normal, true));
        // The stretch gives the text all the width the badge leaves, which decides where the
        // labels wrap.
        row->addLayout(text, 1);
        column->addLayout(row);
    }

    auto* note = new QHBoxLayout;
    note->setContentsMargins(0, 4, 0, 0);
    note->setSpacing(8);
    auto* noteText = label(notificationNote(), 11, QFont::Normal, true);
    // The bell's box is as tall as one line of the note, so with the box aligned to the top the
    // bell stays beside the first line when the note wraps.
    const int line = int(std::ceil(QFontMetricsF(noteText->font()).height()));
    note->addWidget(new SymbolMark(u"bell"_s, 12, [] { return OrbanaToolsDesign::muted(); }, QSize(14, line)), 0,
                    Qt::AlignTop);
    note->addWidget(noteText, 1);
    column->addLayout(note);
}

} // namespace tessaly
