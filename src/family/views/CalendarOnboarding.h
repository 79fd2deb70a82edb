#pragma once

#include "family/MorvikFeature.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessaly {

class MorvikOnboarding;

// Tessaly's first-run pages: the family's onboarding with the calendar's
// name, tagline, feature rows and usage page, centred on the window
// background, which it paints over its whole area. The main window shows it
// filling the window until consent is recorded; `onStart` is called when
// the user presses the start button and is expected to record the consent
// and replace this widget.
class CalendarOnboarding : public QWidget {
    Q_OBJECT
public:
    explicit CalendarOnboarding(std::function<void()> onStart, QWidget* parent = nullptr);

    MorvikOnboarding* onboarding() const { return m_onboarding; }

    static QString appName();
    static QString tagline();
    // The rows of the features page, made once.
    static const QList<MorvikFeature>& features();
    // The domain of the organisation's Google accounts named in the texts:
    // Info.json's "TessalyGoogleAccountDomain" (the build setting
    // TESSALY_GOOGLE_ACCOUNT_DOMAIN) when it holds a plain host name; none
    // otherwise, and the texts then name no domain.
    static std::optional<QString> accountDomain();
    // "corp.example.co.jp の Google アカウント", or "Google アカウント"
    // without a domain.
    static QString googleAccount();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MorvikOnboarding* m_onboarding;
};

} // namespace tessaly
