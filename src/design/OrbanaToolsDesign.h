#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// The colour tokens and type of the tool family. Every view takes its
// colours from here, at painting time, so that switching between the light
// and the dark appearance recolours everything without rebuilding a view
// (repaint on OrbanaAppearance::changed()).
class OrbanaToolsDesign {
public:
    OrbanaToolsDesign() = delete;

    static QColor accent();     // primary buttons, links, selection
    static QColor background(); // window background; text on accent fills
    static QColor surface();    // faint fill of bars and secondary buttons
    static QColor primary();    // main text
    static QColor muted();      // secondary text
    static QColor divider();    // hairlines and outlines

    // The colour for the current appearance.
    static QColor dynamic(const QColor& dark, const QColor& light);

    // The same tokens for a given appearance, whatever is current.
    struct Palette {
        QColor accent, background, surface, primary, muted, divider;
    };
    static Palette palette(bool dark);

    // The palette of the stock controls (menus and the menu bar, scroll
    // bars, text, spin and time fields, combo boxes and their lists,
    // tooltips) in one appearance, from the tokens above: the window and
    // text fields on the background, text in primary, placeholders in
    // muted, selections in accent with background-coloured text, frames in
    // the divider's colour. Every colour is opaque (the faint tokens are
    // laid over the background), and disabled text is faded.
    static QPalette controlPalette(bool dark);

    // The orange of warnings (the problem banner's sign and tint).
    static QColor warning();
    // The desktop's standard red: overdue items and failure texts.
    static QColor red();

    // The maker's web site, the target of the footer and status-bar links:
    // Info.json's "TessalyWebsite" (the build setting TESSALY_WEBSITE) when
    // it is an https address with a host; none otherwise, and then no link
    // is shown. Its host name ("" without a site).
    static std::optional<QUrl> website();
    static QString websiteHost();

    // The interface font at a size in device-independent pixels (sizes are
    // given in pixels throughout; the conversion assumes the standard 96
    // logical dots per inch). Japanese falls back to Noto Sans CJK JP so
    // that kanji take their Japanese forms.
    static QFont font(qreal pixels, QFont::Weight weight = QFont::Normal);

    // Makes the interface's families the application's font, so that what
    // the views do not draw themselves (menus, context menus, tooltips, spin
    // boxes, the desktop theme's class fonts) is set in the same font as
    // the rest. Called once, after the application object is made.
    static void useInterfaceFont();

    // Gives the whole application controlPalette() of the current
    // appearance, now and at every change of it, so that stock controls
    // follow the appearance as the views do. Called once, after the
    // application object is made.
    static void useInterfacePalette();
};

} // namespace tessaly
