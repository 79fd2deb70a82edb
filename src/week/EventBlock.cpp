#include "week/EventBlock.h"

#include "design/BlockText.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SelectionRing.h"
#include "design/Symbol.h"
#include "google/EventTexts.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QtMath>

#include <climits>
#include <cmath>
#include <optional>
#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr qreal padLeft = 8;
constexpr qreal padRight = 5;
constexpr qreal padTop = 4;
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

QStaticText staticText(const QString& text, const QFont& font)
{
    // Titles and places come from outside: never read them as markup.
    QStaticText s(text);
    s.setTextFormat(Qt::PlainText);
    s.prepare(QTransform(), font);
    return s;
}

// What the shapes of a block (card, tint and bar, without selection ring or
// shadow) depend on besides their layer's size and the frame in it.
struct ShapeLook {
    quint64 colour = 0; // QRgba64
    quint64 background = 0;
    bool past = false;
    bool operator==(const ShapeLook&) const = default;
};

// A drawn layer of shapes, for blocks that look alike.
struct ShapeKey {
    int width = 0;
    int height = 0;
    qreal scale = 1;
    qreal x = 0;
    qreal y = 0;
    qreal frameWidth = 0;
    qreal frameHeight = 0;
    ShapeLook look;
    bool operator==(const ShapeKey&) const = default;
};

size_t qHash(const ShapeKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.width, k.height, k.scale, k.x, k.y, k.frameWidth, k.frameHeight, k.look.colour,
                      k.look.background, k.look.past);
}

// The layers drawn last, by what they show: the blocks of a week are a few
// kinds (a calendar's colour, a length, a place within the pixel), so most
// blocks copy a layer instead of drawing their paths again. A few hundred
// kilobytes at most; the GUI thread's only.
QCache<ShapeKey, QImage>& shapeLayers()
{
    static QCache<ShapeKey, QImage> layers(384 * 1024);
    return layers;
}

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Draws `shapes` for `frame` into `image` (cleared first). The shapes must
// run straight up and down from 8 pixels below the frame's top to 8 pixels
// above its bottom: only a short copy of the frame is drawn, and a row from
// its straight part is repeated to the full height. With `look`, a layer
// drawn before for the same look, size and frame is copied instead.
//
// Why: Qt's raster engine hands a fill of more than about a hundred spans
// to its thread pool and waits for it; on some machines that hand-over
// costs far more than the fill. A short frame stays below that.
void drawStretched(QImage& image, const QRectF& frame,
                   const std::function<void(QPainter&, const QRectF&)>& shapes,
                   std::optional<ShapeLook> look = std::nullopt)
{
    constexpr qreal cap = 8;
    const qreal scale = image.devicePixelRatio();
    const int repeat = std::max(int(std::floor((frame.height() - 2 * cap) * scale)) - 2, 0);
    const QRectF layerFrame(frame.x(), frame.y(), frame.width(), frame.height() - repeat / scale);
    const ShapeKey key{image.width(), image.height() - repeat, scale,           layerFrame.x(),
                       layerFrame.y(), layerFrame.width(), layerFrame.height(), look.value_or(ShapeLook())};
    const bool shared = look && onGuiThread();
    QImage layer;
    if (const QImage* found = shared ? shapeLayers().object(key) : nullptr) {
        layer = *found;
    } else {
        layer = QImage(key.width, key.height, image.format());
        layer.setDevicePixelRatio(scale);
        layer.fill(Qt::transparent);
        {
            QPainter painter(&layer);
            shapes(painter, layerFrame);
        }
        if (shared)
            shapeLayers().insert(key, new QImage(layer), int(std::min<qsizetype>(layer.sizeInBytes(), INT_MAX)));
    }
    const int middle = int(std::floor((frame.top() + cap) * scale)) + 1;
    const auto bytes = size_t(image.bytesPerLine());
    for (int y = 0; y < image.height(); ++y) {
        const int from = repeat == 0 || y <= middle ? y : std::max(middle, y - repeat);
        std::memcpy(image.scanLine(y), layer.constScanLine(from), bytes);
    }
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
    m_timeLine = timeText(m_event);
    if (m_event.meetingURL)
        m_timeLine += joinTitle(m_event) == zoomJoinTitle ? u"・Zoom"_s : u"・会議"_s;
}

void EventBlock::setPreview(std::optional<QDateTime> preview)
{
    if (preview == m_preview)
        return;
    m_preview = std::move(preview);
    m_preparedFor = QSizeF(-1, -1);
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
    const qreal width = std::max(frame.width() - padLeft - padRight, qreal(1));
    const auto add = [&](const QString& line, const QFont& font, bool place = false) {
        m_rows.append(Row{staticText(line, font), line, rowHeight(font), textTop(font), place});
    };
    if (m_preview)
        add(QFontMetricsF(f.preview).elidedText(previewText(*m_preview), Qt::ElideRight, width), f.preview);
    for (const QString& line : BlockText::wrapped(m_event.title, f.title, width, titleLineLimit()))
        add(line, f.title);
    if (showsTimeLine())
        add(QFontMetricsF(f.detail).elidedText(m_timeLine, Qt::ElideRight, width), f.detail);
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
    const Look look{frame.size(), at - whole, scale, shadowOpacity, m_selected, m_past, m_preview,
                    OrbanaAppearance::instance()->isDark()};
    const Cached& c = cached(look);
    // Whole device pixels: the image is copied, not resampled.
    const QPointF target = device.inverted().map(whole - QPointF(c.margin, c.margin));
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(target, c.image);
    painter.restore();
}

const EventBlock::Cached& EventBlock::cached(const Look& look) const
{
    if (m_images[0].look == look && !m_images[0].image.isNull())
        return m_images[0];
    std::swap(m_images[0], m_images[1]);
    if (m_images[0].look == look && !m_images[0].image.isNull())
        return m_images[0];

    // Room for the selection ring, or for the shadow.
    const qreal reach = look.shadow > 0 ? 9 : 4;
    Cached& c = m_images[0];
    c.look = look;
    c.margin = int(std::ceil(reach * look.scale));
    const QSize size(int(std::ceil(look.size.width() * look.scale)) + 2 * c.margin + 1,
                     int(std::ceil(look.size.height() * look.scale)) + 2 * c.margin + 1);
    if (c.image.size() != size || c.image.devicePixelRatio() != look.scale) {
        c.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        c.image.setDevicePixelRatio(look.scale);
    }
    const QRectF frame((c.margin + look.fraction.x()) / look.scale, (c.margin + look.fraction.y()) / look.scale,
                       look.size.width(), look.size.height());
    // The selection ring and the shadow are drawn for the one block that
    // has them; the others' shapes may be a layer drawn for a block alike.
    std::optional<ShapeLook> shapeLook;
    if (!m_selected && look.shadow <= 0)
        shapeLook = ShapeLook{quint64(colour().rgba64()), quint64(OrbanaToolsDesign::background().rgba64()), m_past};
    drawStretched(
        c.image, frame,
        [&](QPainter& painter, const QRectF& f) {
            paintShadow(painter, f, look.shadow);
            drawShapes(painter, f);
        },
        shapeLook);
    QPainter painter(&c.image);
    drawText(painter, frame);
    return c;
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

void EventBlock::drawText(QPainter& painter, const QRectF& frame) const
{
    prepare(frame.size());
    // Text rows, clipped to the card.
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    const Fonts& f = fonts();
    QColor detail = m_selected ? OrbanaToolsDesign::primary() : OrbanaToolsDesign::muted();
    if (m_selected)
        detail.setAlphaF(detail.alphaF() * 0.75f);
    qreal y = frame.top() + padTop;
    int index = 0;
    const int titleRows = int(m_rows.size()) - (m_preview ? 1 : 0) - (showsTimeLine() ? 1 : 0)
        - (showsPlace() ? 1 : 0);
    for (const Row& row : m_rows) {
        if (y >= frame.bottom())
            break;
        const bool isPreview = m_preview && index == 0;
        const bool isTitle = !isPreview && index < (m_preview ? 1 : 0) + titleRows;
        qreal x = frame.left() + padLeft;
        if (isPreview) {
            painter.setFont(f.preview);
            painter.setPen(OrbanaToolsDesign::accent());
        } else if (isTitle) {
            painter.setFont(f.title);
            painter.setPen(OrbanaToolsDesign::primary());
        } else {
            painter.setFont(f.detail);
            painter.setPen(detail);
        }
        if (row.place) {
            const QSizeF icon = Symbol::size(u"mappin.and.ellipse"_s, detailPixels);
            Symbol::paint(painter, u"mappin.and.ellipse"_s,
                          QRectF(x, y + (row.height - icon.height()) / 2, icon.width(), icon.height()),
                          detailPixels, detail);
            x += icon.width() + placeIconGap;
        }
        painter.drawStaticText(QPointF(x, y + row.offset), row.text);
        // Title lines follow each other without the row spacing.
        const bool nextIsTitle = isTitle && index + 1 < (m_preview ? 1 : 0) + titleRows;
        y += row.height + (nextIsTitle ? 0 : rowSpacing);
        ++index;
    }
    painter.restore();
}

} // namespace tessaly
