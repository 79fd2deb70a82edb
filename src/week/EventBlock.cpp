#include "week/EventBlock.h"

#include "design/BlockText.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SelectionRing.h"
#include "design/Symbol.h"
#include "google/EventTexts.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr qreal padLeft = 8;
constexpr qreal padRight = 5;
constexpr qreal padTop = 4;
// A block narrower than this (side by side with others in a narrow day
// column) keeps less margin, so that its title keeps a character or two.
constexpr qreal narrowWidth = 36;
constexpr qreal narrowPadLeft = EventBlock::barWidth + 2;
constexpr qreal narrowPadRight = 2;

qreal leadingPad(qreal frameWidth)
{
    return frameWidth < narrowWidth ? narrowPadLeft : padLeft;
}

qreal trailingPad(qreal frameWidth)
{
    return frameWidth < narrowWidth ? narrowPadRight : padRight;
}

// A title line for `width`: cut with an ellipsis while that leaves some of
// the title; else as many of its first characters as fit, at least the
// first (cut at the edge), rather than an ellipsis alone.
QString titleLine(const QString& line, const QString& elided, const QFont& font, qreal width)
{
    const QString ellipsis(QChar(0x2026));
    if (!line.isEmpty() && (elided.isEmpty() || elided == ellipsis)) {
        const QFontMetricsF metrics(font);
        qsizetype count = 1;
        while (count < line.size() && metrics.horizontalAdvance(line.left(count + 1)) <= width)
            ++count;
        if (count < line.size() && line[count - 1].isHighSurrogate())
            ++count;
        return line.left(count);
    }
    return elided;
}
constexpr qreal rowSpacing = 1;
constexpr qreal placeIconGap = 4;
constexpr qreal detailPixels = 11;

struct Fonts {
    QFont preview = OrbanaToolsDesign::font(11.5, QFont::Bold);
    QFont title = OrbanaToolsDesign::font(12.5, QFont::DemiBold);
    QFont detail = OrbanaToolsDesign::font(detailPixels);
};

const Fonts& fonts()
{
    static const Fonts f;
    return f;
}

// Rows are set as block text: their height is the line step, and the
// static text's top lies the font's ascent above the baseline.
qreal rowHeight(const QFont& font)
{
    return BlockText::lineStep(font);
}

qreal textTop(const QFont& font)
{
    return BlockText::baseline(font) - QFontMetricsF(font).ascent();
}

// Laying out a line costs more than drawing it, and the same lines come
// back week after week (a meeting's title, "10:00〜11:00"): lines laid out
// lately are kept, per font, and shared between blocks. `font` is one of
// the three of fonts(), so its address tells it.
QStaticText staticText(const QString& text, const QFont& font)
{
    constexpr qsizetype kept = 4096;
    static QHash<const QFont*, QHash<QString, QStaticText>> lines;
    QHash<QString, QStaticText>& byText = lines[&font];
    if (const auto found = byText.constFind(text); found != byText.constEnd())
        return *found;
    if (byText.size() >= kept)
        byText.clear();
    // Titles and places come from outside: never read them as markup.
    QStaticText s(text);
    s.setTextFormat(Qt::PlainText);
    s.prepare(QTransform(), font);
    byText.insert(text, s);
    return s;
}

// What the drawn card of a block depends on, text and height aside: its
// width and the height of its short copy (see drawStretched), where it lies
// within a device pixel, and its colour, state and appearance.
struct CardKey {
    qreal width = 0;
    qreal height = 0;
    qreal fractionX = 0;
    qreal fractionY = 0;
    qreal scale = 1;
    qreal shadow = 0;
    QRgb colour = 0;
    QRgb background = 0;
    bool selected = false;
    bool past = false;
    bool dark = false;
    bool stretched = false;
    bool operator==(const CardKey&) const = default;
};

size_t qHash(const CardKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.width, k.height, k.fractionX, k.fractionY, k.scale, k.shadow, k.colour, k.background,
                      k.selected, k.past, k.dark, k.stretched);
}

// A drawn card. A tall one is kept short: `middle` is its last row above
// the straight part, and the `middleRows` rows below it repeat that row.
struct Card {
    QImage image;
    int margin = 0;     // device pixels around the frame
    int middle = -1;    // none when drawn whole
    int middleRows = 0;
    // Views into `image` of its top (to `middle`), its repeated rows and
    // its bottom: the raster engine copies whole images fastest (a part of
    // an image it fills span by span instead).
    QImage top, repeated, bottom;
};

// Rows of the straight part a short card holds; taller blocks copy them
// more than once.
constexpr int middleRows = 32;

// The cards drawn lately, by look, up to about 6 MB.
QCache<CardKey, Card>& cards()
{
    static QCache<CardKey, Card> cache(6 * 1024 * 1024);
    return cache;
}

// Tall cards are drawn short: `shapes` must run straight up and down from
// `cap` pixels below the frame's top to `cap` pixels above its bottom, so
// only a short copy of the frame is drawn, and a row from its straight part
// is repeated to the full height.
//
// Why: Qt's raster engine hands a fill of more than about a hundred spans
// to its thread pool and waits for it; on some machines that hand-over
// costs far more than the fill. A short frame stays below that; and the
// short card is the same for every height, so blocks share it.
constexpr qreal cap = 8;

// The device rows a frame of `height` leaves out of its short copy (none
// when it is drawn whole).
int repeatedRows(qreal height, qreal scale)
{
    return std::max(int(std::floor((height - 2 * cap) * scale)) - 2, 0);
}

// Draws the card of `key` with `shapes` (in image coordinates) and keeps it.
template <typename Shapes>
const Card* drawCard(const CardKey& key, const Shapes& shapes)
{
    auto card = std::make_unique<Card>();
    // Room for the selection ring, or for the shadow.
    const qreal reach = key.shadow > 0 ? 9 : 4;
    const qreal s = key.scale;
    card->margin = int(std::ceil(reach * s));
    const int m = card->margin;
    const QRectF frame((m + key.fractionX) / s, (m + key.fractionY) / s, key.width, key.height);
    QImage drawn(int(std::ceil(key.width * s)) + 2 * m + 1, int(std::ceil(key.height * s)) + 2 * m + 1,
                 QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(s);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        shapes(painter, frame);
    }
    if (!key.stretched) {
        card->image = std::move(drawn);
    } else {
        // The straight part's row, then `middleRows` copies of it.
        card->middle = std::clamp(int(std::floor((frame.top() + cap) * s)) + 1, 0, drawn.height() - 1);
        card->middleRows = middleRows;
        card->image = QImage(drawn.width(), drawn.height() + middleRows, drawn.format());
        card->image.setDevicePixelRatio(s);
        const auto bytes = size_t(drawn.bytesPerLine());
        for (int y = 0; y < card->image.height(); ++y) {
            const int from = y <= card->middle ? y : std::max(card->middle, y - middleRows);
            std::memcpy(card->image.scanLine(y), drawn.constScanLine(from), bytes);
        }
        const QImage& whole = card->image;
        const auto view = [&](int from, int rows) {
            QImage part(whole.constScanLine(from), whole.width(), rows, whole.bytesPerLine(), whole.format());
            part.setDevicePixelRatio(s);
            return part;
        };
        const int below = card->middle + 1;
        card->top = view(0, below);
        card->repeated = view(below, middleRows);
        if (whole.height() > below + middleRows)
            card->bottom = view(below + middleRows, whole.height() - below - middleRows);
    }
    const qsizetype cost = card->image.sizeInBytes();
    if (cost > cards().maxCost()) {
        // Too large to keep: drawn for this once.
        static Card once;
        once = std::move(*card);
        return &once;
    }
    const Card* kept = card.get();
    cards().insert(key, card.release(), cost);
    return kept;
}

} // namespace

EventBlock::EventBlock(CalendarEvent event, qreal height, bool past, bool selected,
                       std::optional<QDateTime> preview)
    : m_event(std::move(event))
    , m_height(height)
    , m_past(past)
    , m_selected(selected)
    , m_preview(std::move(preview))
    , m_colour(colorFromHex(m_event.colorHex))
    , m_place(tessaly::place(m_event))
{
}

void EventBlock::setPreview(std::optional<QDateTime> preview)
{
    if (preview == m_preview)
        return;
    m_preview = std::move(preview);
    m_preparedFor = QSizeF(-1, -1);
}

QString EventBlock::timeLine() const
{
    // Made when first shown: most blocks of a week are never scrolled to.
    if (!m_timeLine) {
        QString line = timeText(m_event);
        if (m_event.meetingURL)
            line += joinTitle(m_event) == zoomJoinTitle ? u"・Zoom"_s : u"・会議"_s;
        m_timeLine = line;
    }
    return *m_timeLine;
}

QColor EventBlock::colour() const
{
    return m_colour.value_or(OrbanaToolsDesign::accent());
}

QString EventBlock::toolTip() const
{
    QStringList lines{m_event.title, timeText(m_event)};
    if (m_place)
        lines << *m_place;
    lines << m_event.calendarName;
    return lines.join(u'\n');
}

QString EventBlock::previewText(const QDateTime& at)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QDateTime local = at.toLocalTime();
    return japanese.toString(local.date(), u"M/d(ddd)"_s) + u' ' + shortTime(local);
}

void EventBlock::prepare(const QSizeF& frame) const
{
    if (frame == m_preparedFor)
        return;
    m_preparedFor = frame;
    m_rows.clear();
    const Fonts& f = fonts();
    const qreal width = std::max(frame.width() - leadingPad(frame.width()) - trailingPad(frame.width()), qreal(1));
    const auto add = [&](const QString& line, const QFont& font, bool place = false) {
        m_rows.append(Row{staticText(line, font), line, rowHeight(font), textTop(font), place});
    };
    if (m_preview)
        add(QFontMetricsF(f.preview).elidedText(previewText(*m_preview), Qt::ElideRight, width), f.preview);
    const QStringList title = BlockText::wrapped(m_event.title, f.title, width, titleLineLimit());
    for (qsizetype i = 0; i < title.size(); ++i)
        add(i == 0 ? titleLine(m_event.title, title[i], f.title, width) : title[i], f.title);
    if (showsTimeLine())
        add(QFontMetricsF(f.detail).elidedText(timeLine(), Qt::ElideRight, width), f.detail);
    if (showsPlace()) {
        const qreal icon = Symbol::size(u"mappin.and.ellipse"_s, detailPixels).width() + placeIconGap;
        add(QFontMetricsF(f.detail).elidedText(*m_place, Qt::ElideRight, std::max(width - icon, qreal(1))),
            f.detail, true);
    }
}

QStringList EventBlock::rows(const QSizeF& frame) const
{
    prepare(frame);
    QStringList out;
    for (const Row& r : m_rows)
        out << r.plain;
    return out;
}

void EventBlock::paintShadow(QPainter& painter, const QRectF& frame, qreal opacity)
{
    if (opacity <= 0)
        return;
    // A blur of radius 6 approximated by rings of falling density: cheap
    // enough to draw on every frame of a drag.
    constexpr int rings = 6;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const QRectF base = frame.translated(0, 2);
    for (int i = rings; i >= 1; --i) {
        const qreal spread = 6.0 * i / rings - 3;
        const QRectF r = base.adjusted(-spread, -spread, spread, spread);
        const qreal radius = std::max(cornerRadius + spread, qreal(1));
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(opacity / rings)));
        painter.drawRoundedRect(r, radius, radius);
    }
    painter.restore();
}

void EventBlock::paint(QPainter& painter, const QRectF& frame, qreal shadowOpacity) const
{
    const qreal opacity = m_past && !m_selected ? 0.6 : 1.0;
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    if (device.type() > QTransform::TxScale || scale != device.m22() || scale <= 0 || frame.isEmpty()
        || frame.width() > 4096 || frame.height() > 4096) {
        // Rotated, mirrored or huge: draw directly.
        paintShadow(painter, frame, shadowOpacity);
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        draw(painter, frame);
        painter.restore();
        return;
    }
    const QPointF at = device.map(frame.topLeft());
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    const int repeat = repeatedRows(frame.height(), scale);
    const CardKey key{frame.width(),
                      frame.height() - repeat / scale,
                      at.x() - whole.x(),
                      at.y() - whole.y(),
                      scale,
                      shadowOpacity,
                      colour().rgba(),
                      OrbanaToolsDesign::background().rgba(),
                      m_selected,
                      m_past,
                      OrbanaAppearance::instance()->isDark(),
                      repeat > 0};
    const Card* card = cards().object(key);
    if (!card) {
        card = drawCard(key, [&](QPainter& p, const QRectF& f) {
            paintShadow(p, f, key.shadow);
            drawShapes(p, f);
        });
    }

    // Whole device pixels: the image is copied, not resampled.
    const QTransform logical = device.inverted();
    const QPointF origin = whole - QPointF(card->margin, card->margin);
    const auto copy = [&](int to, const QImage& image) {
        painter.drawImage(logical.map(origin + QPointF(0, to)), image);
    };
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (card->middle < 0) {
        copy(0, card->image);
    } else {
        const int below = card->middle + 1;
        copy(0, card->top);
        int done = 0;
        for (; done + card->middleRows <= repeat; done += card->middleRows)
            copy(below + done, card->repeated);
        if (done < repeat) {
            // The last rows: a view of the first of the repeated ones.
            const QImage& r = card->repeated;
            QImage rest(r.constBits(), r.width(), repeat - done, r.bytesPerLine(), r.format());
            rest.setDevicePixelRatio(scale);
            copy(below + done, rest);
        }
        if (!card->bottom.isNull())
            copy(below + repeat, card->bottom);
    }
    // The text with its colours faded rather than under the painter's
    // opacity: the raster engine draws glyphs under an opacity far slower.
    const qreal textOpacity = painter.opacity();
    painter.setOpacity(1);
    drawText(painter, frame, textOpacity);
    painter.restore();
}

void EventBlock::draw(QPainter& painter, const QRectF& frame) const
{
    drawShapes(painter, frame);
    drawText(painter, frame);
}

void EventBlock::drawShapes(QPainter& painter, const QRectF& frame) const
{
    const QColor background = OrbanaToolsDesign::background();
    const QColor colour = this->colour();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    QPainterPath card;
    card.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(card, background);
    QColor tint = colour;
    tint.setAlphaF(m_selected ? 0.4f : m_past ? 0.09f : 0.18f);
    painter.fillPath(card, tint);

    // The bar: the card's leading 3 pixels, so rounded on the leading
    // corners only, where it follows the card's corner circles.
    QPainterPath bar;
    const qreal r = std::min(cornerRadius, frame.height() / 2);
    const qreal w = std::min(barWidth, r);
    const qreal rise = r - std::sqrt(std::max(r * r - (r - w) * (r - w), qreal(0)));
    const qreal sweep = qRadiansToDegrees(std::acos((r - w) / r)); // of each corner arc
    bar.moveTo(frame.left() + w, frame.top() + rise);
    bar.arcTo(QRectF(frame.left(), frame.top(), 2 * r, 2 * r), 180 - sweep, sweep);
    bar.lineTo(frame.left(), frame.bottom() - r);
    bar.arcTo(QRectF(frame.left(), frame.bottom() - 2 * r, 2 * r, 2 * r), 180, sweep);
    bar.closeSubpath();
    QColor barColour = colour;
    barColour.setAlphaF(m_past ? 0.5f : 1.0f);
    painter.fillPath(bar, barColour);

    painter.setPen(QPen(background, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(card);
    painter.restore();

    if (m_selected)
        SelectionRing::paint(painter, frame);
}

EventBlock::Placement EventBlock::place(const QRectF& frame) const
{
    prepare(frame.size());
    Placement placed;
    const int leading = m_preview ? 1 : 0; // the preview row
    placed.titleRows = int(m_rows.size()) - leading - (showsTimeLine() ? 1 : 0) - (showsPlace() ? 1 : 0);
    // The top of each row that starts within the card. Title lines follow
    // each other without the row spacing.
    qreal y = frame.top() + padTop;
    for (int index = 0; index < int(m_rows.size()) && placed.shown < int(placed.tops.size()); ++index) {
        if (y >= frame.bottom())
            break;
        const Row& row = m_rows[index];
        placed.tops[size_t(placed.shown++)] = y;
        placed.crosses = placed.crosses || y + row.offset + row.text.size().height() > frame.bottom();
        const bool isTitle = index >= leading && index < leading + placed.titleRows;
        const bool nextIsTitle = isTitle && index + 1 < leading + placed.titleRows;
        y += row.height + (nextIsTitle ? 0 : rowSpacing);
    }
    // A block too short for its one line and the margins above and below
    // it (a quarter of an hour): the line in its middle, whole.
    if (placed.shown == 1 && placed.crosses) {
        const Row& row = m_rows.first();
        const qreal text = row.text.size().height();
        const qreal top = frame.top() + (frame.height() - text) / 2 - row.offset;
        placed.tops[0] = top;
        placed.crosses = top + row.offset + text > frame.bottom() || top + row.offset < frame.top();
    }
    return placed;
}

QList<QRectF> EventBlock::rowBoxes(const QRectF& frame) const
{
    const Placement placed = place(frame);
    QList<QRectF> boxes;
    const qreal x = frame.left() + leadingPad(frame.width());
    for (int index = 0; index < placed.shown; ++index) {
        const Row& row = m_rows[index];
        qreal left = x;
        if (row.place)
            left += Symbol::size(u"mappin.and.ellipse"_s, detailPixels).width() + placeIconGap;
        const QSizeF size = row.text.size();
        boxes.append(QRectF(left, placed.tops[size_t(index)] + row.offset, size.width(), size.height()));
    }
    return boxes;
}

void EventBlock::drawText(QPainter& painter, const QRectF& frame, qreal opacity) const
{
    const Placement placed = place(frame);
    const int leading = m_preview ? 1 : 0; // the preview row
    const int titleRows = placed.titleRows;
    const auto& tops = placed.tops;
    const int shown = placed.shown;
    const bool crosses = placed.crosses;
    if (shown == 0)
        return;

    // Clipped to the card only when needed: most blocks show their rows whole.
    painter.save();
    if (crosses)
        painter.setClipRect(frame, Qt::IntersectClip);
    const Fonts& f = fonts();
    const auto faded = [opacity](QColor c) {
        c.setAlphaF(float(c.alphaF() * opacity));
        return c;
    };
    QColor detail = m_selected ? OrbanaToolsDesign::primary() : OrbanaToolsDesign::muted();
    if (m_selected)
        detail.setAlphaF(detail.alphaF() * 0.75f);
    detail = faded(detail);
    const QColor preview = faded(OrbanaToolsDesign::accent());
    const QColor title = faded(OrbanaToolsDesign::primary());
    for (int index = 0; index < shown; ++index) {
        const Row& row = m_rows[index];
        const qreal top = tops[size_t(index)];
        const bool isPreview = m_preview && index == 0;
        const bool isTitle = !isPreview && index < leading + titleRows;
        qreal x = frame.left() + leadingPad(frame.width());
        if (isPreview) {
            painter.setFont(f.preview);
            painter.setPen(preview);
        } else if (isTitle) {
            painter.setFont(f.title);
            painter.setPen(title);
        } else {
            painter.setFont(f.detail);
            painter.setPen(detail);
        }
        if (row.place) {
            const QSizeF icon = Symbol::size(u"mappin.and.ellipse"_s, detailPixels);
            Symbol::paint(painter, u"mappin.and.ellipse"_s,
                          QRectF(x, top + (row.height - icon.height()) / 2, icon.width(), icon.height()),
                          detailPixels, detail);
            x += icon.width() + placeIconGap;
        }
        painter.drawStaticText(QPointF(x, top + row.offset), row.text);
    }
    painter.restore();
}

} // namespace tessaly
