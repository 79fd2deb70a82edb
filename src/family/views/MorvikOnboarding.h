#pragma once

#include "family/MorvikFeature.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tessaly {

class TintedCheckBox;
class WrapLabel;

// The tool family's first-run pages, knowing nothing of the application
// that shows them: 0 what it can do (tagline and feature rows), 1 how to
// use it (a view the application builds), 2 the consent to receive news of
// new Morvik tools and Orbana's service information, with a checkbox
// (ticked at first) and the start button.
//
// "戻る" steps back, "次へ" forward; on the last page "使い始める" (enabled
// only while the box is ticked) calls onStart and does nothing else: the
// caller records the consent and replaces the pages. Return and Enter press
// the right-hand button anywhere in the window. The page and the box live
// as long as this widget.
//
// 520 pixels wide, margins included; its height follows the page shown.
class MorvikOnboarding : public QWidget {
    Q_OBJECT
public:
    MorvikOnboarding(QString appName, QString tagline, QList<MorvikFeature> features,
                     std::optional<QString> consentNote, std::function<void(int)> onPageChange,
                     std::function<QWidget*()> usage, std::function<void()> onStart, QWidget* parent = nullptr);

    int page() const { return m_page; }
    bool receives() const { return m_receives; }

    static QString pageTitle(int page);
    static QString consentStatement(const QString& appName);

    // The controls, for tests and for the caller's focus handling.
    QPushButton* backButton() const { return m_back; }
    QPushButton* forwardButton() const { return m_forward; }
    // The checkbox while the consent page is shown, else null.
    TintedCheckBox* receiveBox() const { return m_receiveBox; }
    // The content of the page on show.
    QWidget* pageContent() const { return m_content; }
    WrapLabel* titleLabel() const { return m_title; }
    QWidget* pageIndicator() const { return m_indicator; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int fixedWidth = 520;
    static constexpr int outerMargin = 28;
    static constexpr int minimumContentHeight = 230;

private:
    void setPage(int page);
    void showPage();
    void pressForward();
    QWidget* buildFeatures() const;
    QWidget* buildConsent();

    QString m_appName;
    QString m_tagline;
    QList<MorvikFeature> m_features;
    std::optional<QString> m_consentNote;
    std::function<void(int)> m_onPageChange;
    std::function<QWidget*()> m_usage;
    std::function<void()> m_onStart;

    int m_page = 0;
    bool m_receives = true;

    QWidget* m_indicator = nullptr;
    WrapLabel* m_title = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_content = nullptr;
    TintedCheckBox* m_receiveBox = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
};

} // namespace tessaly
