#pragma once

#include "design/CloseKeys.h"

#include <QWidget>

class QProgressBar;
class QPushButton;
class QTextEdit;

namespace tessaly {

class BusyIndicator;
class MorvikUpdater;
class WrapLabel;

// The update window's content, 420 wide, its height following what it
// shows. It follows the updater's state and offers the buttons that fit it:
//
//   idle, checking  "新しい版を確かめています…" and a spinner
//   up to date      "<app> は最新です", the running version; "閉じる"
//   available       "<name> <version> があります", the running version, the
//                   release notes; "あとで", "更新する"
//   downloading     "<name> <version> を取ってきています" and the progress;
//                   once the archive is here, "<name> <version> を確かめて、
//                   広げています" and a spinner
//   ready           "<name> <version> の準備ができました"; "次に終了したときに",
//                   "開き直して更新"
//   failed          "更新できませんでした" and the reason; "閉じる", "もう一度"
//
// In a build tree, which is never swapped, the two install buttons are
// disabled. Return presses the last button of the row (the default one).
// The window's close keys press its closing button: "あとで" where it is
// shown, else "閉じる"; without either they close the window as its close
// button does. The view keeps nothing of its own: the updater holds the
// state, so closing the window changes nothing.
class MorvikUpdateView : public QWidget, public ClosingButton {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 420;
    static constexpr int margin = 22;
    // The notes scroll past this height.
    static constexpr int notesMaxHeight = 180;

    explicit MorvikUpdateView(MorvikUpdater& updater, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The parts, for tests.
    WrapLabel* titleLabel() const { return m_title; }
    WrapLabel* detailLabel() const { return m_detail; }
    // Why the install buttons are off, when they are.
    WrapLabel* refusalLabel() const { return m_refusal; }
    BusyIndicator* spinner() const { return m_spinner; }
    QWidget* notesBox() const { return m_notesBox; }
    QTextEdit* notesText() const { return m_notes; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* laterButton() const { return m_later; }
    QPushButton* atQuitButton() const { return m_atQuit; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* restartButton() const { return m_restart; }
    // The button Return presses; null while there is none.
    QPushButton* defaultButton() const { return m_default; }
    // The buttons shown, in their order.
    QList<QPushButton*> shownButtons() const;

    QAbstractButton* closingButton() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow();
    void setNotes(const QString& notes);

    MorvikUpdater& m_updater;
    WrapLabel* m_title;
    WrapLabel* m_detail;
    WrapLabel* m_refusal;
    BusyIndicator* m_spinner;
    QWidget* m_notesBox;
    QTextEdit* m_notes;
    QProgressBar* m_progress;
    QWidget* m_buttons;
    QPushButton* m_close;
    QPushButton* m_later;
    QPushButton* m_atQuit;
    QPushButton* m_retry;
    QPushButton* m_update;
    QPushButton* m_restart;
    QPushButton* m_default = nullptr;
    bool m_closeIsMain = false;
    // The notes as the feed gave them, shown cleaned and isolated.
    QString m_notesFor;
};

} // namespace tessaly
