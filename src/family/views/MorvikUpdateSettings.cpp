/*
 * Builds one column of update controls and keeps it in step with the updater. What the user does
 * goes straight to the updater, from the switch to setAutomatic() and from the button to check().
 * The way back is follow(), which three change signals call and which reads each value afresh from
 * the updater. No copy of the state is kept here, so follow() may run at any time and in any
 * order.
 */
#include "family/views/MorvikUpdateSettings.h"

#include "design/OrbanaToolsDesign.h"
#include "design/SwitchToggle.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "family/views/FeedbackLabels.h"
#include "update/MorvikUpdater.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

MorvikUpdateSettings::MorvikUpdateSettings(MorvikUpdater& updater, QWidget* parent)
    : QWidget(parent)
    , m_updater(updater)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* automatic = new QHBoxLayout;
    automatic->setSpacing(10);
    m_automaticLabel = feedbackLabel(u"新しい版を自動で確かめる（起動のあとと6時間ごと）"_s, 12);
    automatic->addWidget(m_automaticLabel, 1, Qt::AlignVCenter);
    m_automatic = new SwitchToggle;
    m_automatic->setAccessibleName(m_automaticLabel->text());
    automatic->addWidget(m_automatic, 0, Qt::AlignVCenter);
    column->addLayout(automatic);
    connect(m_automatic, &QAbstractButton::toggled, &m_updater, &MorvikUpdater::setAutomatic);

    auto* version = new QHBoxLayout;
    version->setSpacing(10);
    // An unknown build number shows as 0, in the same brackets.
    m_version = mutedLabel(u"いまの版："_s + MorvikUpdater::currentVersion() + u"（"_s
                               + QString::number(MorvikUpdater::currentBuild().value_or(0)) + u"）"_s,
                           12);
    // Fixed at its hint width, so the button stands right beside it and the stretch takes the rest
    // of the row.
    m_version->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    version->addWidget(m_version, 0, Qt::AlignVCenter);
    m_check = textButton(u"アップデートを確認…"_s, ButtonLook::Secondary);
    m_check->setFont(OrbanaToolsDesign::font(11));
    // The lambda passes its own true; connected directly, check() would get the signal's bool, the
    // button's checked state.
    connect(m_check, &QPushButton::clicked, this, [this] { m_updater.check(true); });
    version->addWidget(m_check, 0, Qt::AlignVCenter);
    version->addStretch(1);
    column->addLayout(version);

    // Why the last update stayed out, until it is in (or tried again).
    m_installFailure = feedbackLabel({}, 12, QFont::Normal, [] { return OrbanaToolsDesign::red(); });
    m_installFailure->setAccessibleName(u"入れられなかった新しい版"_s);
    m_installFailure->hide();
    column->addWidget(m_installFailure);

    // Its place is kept from the start: the first check's answer, which
    // may come while the pointer rests on a button below, moves nothing.
    m_lastChecked = mutedLabel(u"最後に確かめた："_s, 11);
    QSizePolicy keep = m_lastChecked->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_lastChecked->setSizePolicy(keep);
    column->addWidget(m_lastChecked);

    connect(&m_updater, &MorvikUpdater::automaticChanged, this, &MorvikUpdateSettings::follow);
    connect(&m_updater, &MorvikUpdater::installFailureChanged, this, &MorvikUpdateSettings::follow);
    connect(&m_updater, &MorvikUpdater::lastCheckedChanged, this, &MorvikUpdateSettings::follow);
    // The signals tell only of later changes, so the first values are read here.
    follow();
}

void MorvikUpdateSettings::follow()
{
    {
        // Unblocked, setChecked() would emit toggled and send the value just read back into
        // setAutomatic().
        const QSignalBlocker block(m_automatic);
        m_automatic->setChecked(m_updater.automatic());
    }
    const std::optional<QString> failure = m_updater.installFailure();
    m_installFailure->setText(failure.value_or(QString()));
    // True only when the label's visibility is wrong: with a failure and the label hidden, true ==
    // true shows it; on the next call false == true leaves it alone. isHidden() answers for the
    // label itself, even while the window is not on screen.
    if (m_installFailure->isHidden() == bool(failure)) {
        m_installFailure->setVisible(bool(failure));
        updateGeometry();
    }
    const std::optional<QDateTime> last = m_updater.lastChecked();
    if (last) {
        const QDateTime local = last->toLocalTime();
        // As the rest of the interface writes dates: ja_JP, whatever the
        // system's locale.
        const QLocale locale(QLocale::Japanese, QLocale::Japan);
        m_lastChecked->setText(u"最後に確かめた："_s + locale.toString(local.date(), QLocale::ShortFormat) + u' '
                               + locale.toString(local.time(), QLocale::ShortFormat));
    }
    // The constructor does not hide this label: without a last check, false == false holds on the
    // first call and hides it here.
    if (m_lastChecked->isHidden() == bool(last)) {
        m_lastChecked->setVisible(bool(last));
        updateGeometry();
    }
}

} // namespace tessaly
