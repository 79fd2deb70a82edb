/*
 * Builds the scrolling settings page once, in the constructor, and then keeps its controls and the
 * stored settings in step both ways. A control's signal writes its value straight away;
 * UserDefaults::changed brings the key to load(), which sets the matching control with its signals
 * blocked, so that showing a value never writes it again. The week start makes the same round
 * through CalendarModel instead. followConsent() sets the consent card and the two optional
 * sections from the gate, and confirmRevoke() withdraws the consent before ending the application.
 * load() and followConsent() use the control pointers unchecked, so they may run only after the
 * controls are made.
 */
#include "app/SettingsView.h"

#include "app/OrbanaToolsFooter.h"
#include "design/CloseKeys.h"
#include "design/ComboAccessible.h"
#include "design/DestructiveButtonStyle.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SegmentedPicker.h"
#include "design/SwitchToggle.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "family/ConsentGate.h"
#include "family/MorvikConsent.h"
#include "family/views/MorvikFeedbackSettings.h"
#include "family/views/MorvikUpdateSettings.h"
#include "google/EventReminders.h"
#include "meetings/InviteTemplate.h"
#include "model/CalendarModel.h"
#include "platform/UserDefaults.h"
#include "week/TimeField.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The settings keys are plain char literals, while the store and load() work with QString; each
// use of such a key goes through here, so that writing and comparing use the same form.
QString key(const char* k)
{
    return QString::fromLatin1(k);
}

UserDefaults& defaults()
{
    return UserDefaults::standard();
}

// The label has no parent yet: the layout it is added to gives it one. The colour is handed over
// as a function, not a value, so it is not fixed to the appearance at the time of making.
WrapLabel* text(const QString& s, qreal pixels, QFont::Weight weight, bool isMuted)
{
    auto* l = new WrapLabel(s);
    l->setFont(OrbanaToolsDesign::font(pixels, weight));
    if (isMuted)
        l->setColour([] { return OrbanaToolsDesign::muted(); });
    else
        l->setColour([] { return OrbanaToolsDesign::primary(); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells the layout that the height depends on the width, so that a text which wraps onto more
    // lines is given the room for them.
    policy.setHeightForWidth(true);
    l->setSizePolicy(policy);
    return l;
}

WrapLabel* heading(const QString& s)
{
    WrapLabel* l = text(s, 12, QFont::Bold, false);
    l->setContentsMargins(0, 6, 0, 0);
    return l;
}

// A rounded box on the surface fill, its content inset 15.
class Card : public QWidget {
public:
    // Takes over a layout that is already filled: setLayout() makes the card its owner and the
    // parent of the widgets in it. The layout must not belong to another widget.
    explicit Card(QLayout* content)
    {
        content->setContentsMargins(15, 15, 15, 15);
        setLayout(content);
        // The fill is read from the design at each paint, so a repaint is all that a change of
        // appearance needs. qOverload<> picks the update() without arguments.
        connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, OrbanaToolsDesign::surface());
    }
};

// The template editor's box: the background colour in a rounded
// rectangle with a divider-coloured outline.
class EditorBox : public QWidget {
public:
    explicit EditorBox(QWidget* editor)
    {
        auto* inset = new QVBoxLayout(this);
        // One pixel on each side is kept free, so the editor does not cover the outline painted
        // below it.
        inset->setContentsMargins(1, 1, 1, 1);
        inset->addWidget(editor);
        connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(shape, OrbanaToolsDesign::background());
        painter.setPen(QPen(OrbanaToolsDesign::divider(), 1));
        painter.drawPath(shape);
    }
};

// One setting in a card: its title and what it does (and `note`, when
// given, under that), then its control, which a screen reader reads by the
// same title and detail.
Card* row(const QString& title, const QString& detail, QWidget* control, QWidget* note = nullptr)
{
    control->setAccessibleName(title);
    control->setAccessibleDescription(detail);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    words->addWidget(text(title, 12, QFont::Medium, false));
    words->addWidget(text(detail, 10, QFont::Normal, true));
    if (note)
        words->addWidget(note);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    // The words take all the spare width and the control keeps its own, so the controls line up at
    // the right edge of the cards.
    line->addLayout(words, 1);
    line->addWidget(control, 0, Qt::AlignVCenter);
    return new Card(line);
}

} // namespace

QList<int> SettingsView::minuteChoices()
{
    // 1440 is a whole day (24 × 60). A stored lead time that is not in this list has no entry for
    // load() to select.
    return {0, 1, 5, 10, 15, 30, 60, 120, 1440};
}

QString SettingsView::notificationNote()
{
    return u"通知が出ないときは、デスクトップの設定で TESSALY の通知が許可されているか確かめてください"
           u"（GNOME は「設定」→「通知」、KDE Plasma は「システム設定」→「通知」）。"
           u"Google カレンダー自体の通知と二重になるときは、どちらかを切ってください。"_s;
}

SettingsView::SettingsView(CalendarModel& model, MorvikFeedback* feedback, MorvikUpdater* updater, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_terminate([] { QCoreApplication::quit(); })
{
    // The page scrolls inside a window that the screen keeps shorter.
    setFixedWidth(pageWidth);
    // The width is fixed but the height may lie between 320 and 720; the window opens at the full
    // height, and what does not fit is reached by scrolling.
    setMinimumHeight(minimumPageHeight);
    setMaximumHeight(pageHeight);
    resize(pageWidth, pageHeight);

    auto* page = new QWidget;
    auto* items = new QVBoxLayout(page);
    items->setContentsMargins(26, 26, 26, 26);
    items->setSpacing(14);

    items->addWidget(text(u"設定"_s, 23, QFont::Bold, false));

    // Calendar.
    items->addWidget(heading(u"カレンダー"_s));
    // The numbers are the values CalendarModel takes for the week start, passed on unchanged: 1
    // for Sunday, 2 for Monday.
    m_weekStart = new SegmentedPicker({{u"日曜"_s, 1}, {u"月曜"_s, 2}});
    connect(m_weekStart, &SegmentedPicker::chosen, this, [this](int value) { m_model.setWeekStart(value); });
    items->addWidget(row(u"週の始まり"_s, u"週の表と小さな月の、左端の曜日"_s, m_weekStart));

    // Notifications.
    items->addWidget(heading(u"通知"_s));
    m_notifyEvents = new SwitchToggle;
    connect(m_notifyEvents, &QAbstractButton::toggled, this,
            [](bool on) { defaults().setValue(key(NotifyEventsKey), on); });
    items->addWidget(row(u"予定の前に知らせる"_s, u"会議の URL がある予定は、通知の「参加」から会議に入れます"_s,
                         m_notifyEvents));
    m_minutes = new QComboBox;
    // Named before its first entry: Qt makes its interface as it tells of it.
    ComboAccessible::name(m_minutes, u"いつもの通知"_s);
    // The minutes travel as the entry's data, so neither the label nor the position is ever
    // stored: choosing index 4 writes 15.
    for (int minutes : minuteChoices())
        m_minutes->addItem(EventReminders::label(minutes), minutes);
    m_minutes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes only from a choice by the user, not from setCurrentIndex(), so filling the
    // list and loading a value write nothing.
    connect(m_minutes, &QComboBox::activated, this, [this](int index) {
        defaults().setValue(key(NotifyMinutesKey), m_minutes->itemData(index).toInt());
    });
    m_minutesCard = row(u"いつもの通知"_s,
                        u"予定ごとに決めていない予定に使います。予定ごとの通知は予定の詳細で決められ、"
                        u"スマホの Google カレンダーにも出ます"_s,
                        m_minutes);
    items->addWidget(m_minutesCard);
    m_notifyDues = new SwitchToggle;
    connect(m_notifyDues, &QAbstractButton::toggled, this,
            [](bool on) { defaults().setValue(key(NotifyDuesKey), on); });
    items->addWidget(row(u"締め切りを毎朝知らせる"_s,
                         u"期日を過ぎた・今日が期日のイシューとマイルストーン（GitHub につないでいるとき）"_s,
                         m_notifyDues));
    // A time typed as a whole and taken when the user is done with it.
    m_dueTime = new TimeField;
    // One time is kept under two keys: 10:30 is written as 10 and 30. load() reads both again
    // whichever of them is reported.
    connect(m_dueTime, &TimeField::timeChanged, this, [](const QTime& time) {
        defaults().setValue(key(NotifyDueHourKey), time.hour());
        defaults().setValue(key(NotifyDueMinuteKey), time.minute());
    });
    m_dueTimeRefusal = text(QString(), 10, QFont::Normal, false);
    m_dueTimeRefusal->setColour([] { return OrbanaToolsDesign::red(); });
    // Hidden explicitly, so that showing the page does not show it too; it appears with the first
    // refused time and goes again when one is accepted.
    m_dueTimeRefusal->hide();
    // (Told through the label itself: a field left as the window closes
    // says so while the page is being taken down.)
    connect(m_dueTime, &TimeField::refused, m_dueTimeRefusal, [label = m_dueTimeRefusal](const QString& typed) {
        label->setText(u"「"_s + typed.trimmed() + u"」は時刻として読めないため、"
                       u"前の時刻のままです。0:00 から 23:59 までの時刻を入れてください"_s);
        label->show();
    });
    connect(m_dueTime, &TimeField::accepted, m_dueTimeRefusal, &QWidget::hide);
    m_dueTimeCard = row(u"知らせる時刻"_s, u"毎朝この時刻に、まとめて1つ知らせます"_s, m_dueTime, m_dueTimeRefusal);
    items->addWidget(m_dueTimeCard);
    m_dayBefore = new SwitchToggle;
    connect(m_dayBefore, &QAbstractButton::toggled, this,
            [](bool on) { defaults().setValue(key(NotifyDueDayBeforeKey), on); });
    m_dayBeforeCard = row(u"前日にも知らせる"_s, u"明日が期日のものも、同じ時刻の通知に入れます"_s, m_dayBefore);
    items->addWidget(m_dayBeforeCard);
    items->addWidget(text(notificationNote(), 10, QFont::Normal, true));

    // The invitation template.
    items->addWidget(heading(u"参加者に送るメッセージ"_s));
    auto* invite = new QVBoxLayout;
    invite->setSpacing(6);
    invite->addWidget(text(u"会議の URL がある予定の詳細に出す文のひな形。差し込める言葉："_s
                               + InviteTemplate::placeholders().join(u' ')
                               + u"。中身がない差し込み（パスコードがない など）は、その行ごと消します。"_s,
                           10, QFont::Normal, true));
    m_template = new QPlainTextEdit;
    m_template->setAccessibleName(u"参加者に送るメッセージ"_s);
    m_template->setAccessibleDescription(u"会議の URL がある予定の詳細に出す文のひな形"_s);
    m_template->setFont(OrbanaToolsDesign::font(12));
    m_template->setFixedHeight(188);
    m_template->setFrameShape(QFrame::NoFrame);
    m_template->document()->setDocumentMargin(6);
    // Tab moves on to the next control instead of typing a tab, so the keyboard can leave the
    // editor.
    m_template->setTabChangesFocus(true);
    // Each edit is stored at once. The report of that change reaches load() with the text the
    // editor already holds, and there it is left alone.
    connect(m_template, &QPlainTextEdit::textChanged, this,
            [this] { defaults().setValue(InviteTemplate::key(), m_template->toPlainText()); });
    invite->addWidget(new EditorBox(m_template));
    m_resetTemplate = textButton(u"最初のひな形に戻す"_s, ButtonLook::Secondary);
    // Only the store is written here; the editor gets the default text through load().
    connect(m_resetTemplate, &QPushButton::clicked, this,
            [] { defaults().setValue(InviteTemplate::key(), InviteTemplate::defaultText()); });
    invite->addWidget(m_resetTemplate, 0, Qt::AlignLeft);
    items->addWidget(new Card(invite));

    // Updates.
    if (updater) {
        items->addWidget(heading(u"アップデート"_s));
        m_update = new MorvikUpdateSettings(*updater);
        auto* section = new QVBoxLayout;
        section->addWidget(m_update);
        items->addWidget(new Card(section));
    }

    // Feedback.
    if (feedback) {
        items->addWidget(heading(u"要望・不具合"_s));
        m_feedback = new MorvikFeedbackSettings(*feedback);
        auto* section = new QVBoxLayout;
        section->addWidget(m_feedback);
        items->addWidget(new Card(section));
    }

    // Consent.
    items->addWidget(heading(u"受け取りの同意"_s));
    auto* consent = new QVBoxLayout;
    consent->setSpacing(8);
    m_consentText = text(QString(), 10, QFont::Normal, true);
    consent->addWidget(m_consentText);
    m_revoke = textButton(u"受け取りの同意を取り消して利用を終える"_s, ButtonLook::Secondary);
    connect(m_revoke, &QPushButton::clicked, this, &SettingsView::confirmRevoke);
    consent->addWidget(m_revoke, 0, Qt::AlignLeft);
    items->addWidget(new Card(consent));
    // Must come after the consent card and the two optional sections are made, as it sets all of
    // them. With no gate given yet, the page starts as that of a user who has consented.
    followConsent();
    items->addStretch(1);

    auto* scroll = m_scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::ClickFocus); // it only scrolls: no Tab stop
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the width of the page constant, so the texts do not wrap
    // anew when cards are hidden or shown.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the filling of the page's background on. With both
    // fills off, the background from paintEvent() shows between the cards.
    page->setAutoFillBackground(false);

    auto* footer = new OrbanaToolsFooter;
    footer->setContentsMargins(14, 6, 14, 6);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(scroll, 1);
    column->addWidget(new OrbanaPanelDivider(false));
    column->addWidget(footer);

    const auto applyColours = [this] {
        QPalette p = m_template->palette();
        // The editor's own base is made transparent, so that the rounded fill of EditorBox shows
        // through instead of a square one.
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, OrbanaToolsDesign::primary());
        m_template->setPalette(p);
        update();
    };
    applyColours();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, applyColours);

    connect(&defaults(), &UserDefaults::changed, this, &SettingsView::load);
    connect(&m_model, &CalendarModel::weekStartChanged, this, [this] { m_weekStart->setValue(m_model.weekStart()); });
    m_weekStart->setValue(m_model.weekStart());
    // The first fill of the controls, by the same path as later changes. The hour key stands for
    // the minute as well, since load() reads the two together.
    for (const char* k : {NotifyEventsKey, NotifyMinutesKey, NotifyDuesKey, NotifyDueHourKey, NotifyDueDayBeforeKey})
        load(key(k));
    load(InviteTemplate::key());
}

SettingsView::~SettingsView()
{
    // A field the page leaves as it goes writes what was typed; the page
    // no longer follows that.
    disconnect(&defaults(), nullptr, this, nullptr);
    disconnect(&m_model, nullptr, this, nullptr);
}

// Sets the control that belongs to one key; a key that belongs to none is ignored. The blockers
// keep setChecked(), setTime() and the like from running the lambdas that write to the store.
void SettingsView::load(const QString& changed)
{
    const UserDefaults& d = defaults();
    if (changed == key(NotifyEventsKey)) {
        const QSignalBlocker block(m_notifyEvents);
        m_notifyEvents->setChecked(d.boolean(changed, true));
        // The signals are blocked, so the dependent card is shown or hidden here and not by the
        // switch. This covers a click too, once its write is reported.
        m_minutesCard->setHidden(!m_notifyEvents->isChecked());
    } else if (changed == key(NotifyMinutesKey)) {
        const QSignalBlocker block(m_minutes);
        // For a number outside minuteChoices(), say 7, findData() gives -1 and the box shows no
        // choice; the stored 7 stays as it is.
        m_minutes->setCurrentIndex(m_minutes->findData(int(d.integer(changed, ReminderPicker::usualDefault))));
    } else if (changed == key(NotifyDuesKey)) {
        const QSignalBlocker block(m_notifyDues);
        m_notifyDues->setChecked(d.boolean(changed, true));
        m_dueTimeCard->setHidden(!m_notifyDues->isChecked());
        m_dayBeforeCard->setHidden(!m_notifyDues->isChecked());
    } else if (changed == key(NotifyDueHourKey) || changed == key(NotifyDueMinuteKey)) {
        const QTime time(int(d.integer(key(NotifyDueHourKey), 9)), int(d.integer(key(NotifyDueMinuteKey), 0)));
        const QSignalBlocker block(m_dueTime);
        // Numbers that make no time, such as hour 25, show the current time. It is only shown, not
        // stored, because the signals are blocked.
        m_dueTime->setTime(time.isValid() ? time : QTime::currentTime());
    } else if (changed == key(NotifyDueDayBeforeKey)) {
        const QSignalBlocker block(m_dayBefore);
        m_dayBefore->setChecked(d.boolean(changed, false));
    } else if (changed == InviteTemplate::key()) {
        // The stored text as it is, blank included; only a missing one is
        // the default.
        const QString stored = d.string(changed).value_or(InviteTemplate::defaultText());
        // While the user types, the stored text equals the editor's. Setting it again would move
        // the cursor to the start and clear the undo history at every key.
        if (m_template->toPlainText() != stored) {
            const QSignalBlocker block(m_template);
            m_template->setPlainText(stored);
        }
    }
}

void SettingsView::setTerminate(std::function<void()> terminate)
{
    m_terminate = std::move(terminate);
}

void SettingsView::setConsent(ConsentGate* gate)
{
    // The old gate is let go first, so that it no longer drives the page and setting the same gate
    // twice does not connect it twice. Null is allowed and brings back the page of a consented
    // user.
    if (m_consent)
        disconnect(m_consent, nullptr, this, nullptr);
    m_consent = gate;
    if (gate)
        connect(gate, &ConsentGate::acceptedChanged, this, &SettingsView::followConsent);
    followConsent();
}

QString SettingsView::consentText() const
{
    return m_consentText->text();
}

void SettingsView::followConsent()
{
    const bool accepted = !m_consent || m_consent->accepted();
    m_consentText->setText(accepted
                               ? u"TESSALY は、Morvik の新しいツールとオルバナのサービス情報を受け取ることに同意して"
                                 u"使っていただいています。取り消すと TESSALY を終了し、次に開いたときに、"
                                 u"はじめの説明からやり直します。カレンダーや GitHub のつながりは消えません。"_s
                               : u"まだ同意していません。Morvik の新しいツールとオルバナのサービス情報を受け取ることへの"
                                 u"同意は、はじめの説明の最後で、TESSALY を使い始めるときにします。"_s);
    m_revoke->setHidden(!accepted);
    // The sections exist only when their updater or feedback client was given to the constructor.
    if (m_update)
        m_update->setEnabled(accepted);
    if (m_feedback)
        m_feedback->setEnabled(accepted);
}

void SettingsView::confirmRevoke()
{
    QMessageBox alert(this);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.setText(u"受け取りの同意を取り消しますか？"_s);
    alert.setInformativeText(u"取り消すと TESSALY を終了します。もう一度使うときは、同意してから使い始めます。"_s);
    QPushButton* cancel = alert.addButton(u"キャンセル"_s, QMessageBox::RejectRole);
    QPushButton* revoke = alert.addButton(u"取り消して終了"_s, QMessageBox::AcceptRole);
    // It ends the application and undoes the consent: an answer that destroys.
    DestructiveButtonStyle::apply(revoke);
    // Both Enter and Escape lead to the answer that changes nothing.
    alert.setDefaultButton(cancel);
    alert.setEscapeButton(cancel);
    CloseKeys::install(&alert);
    alert.exec();
    // Anything other than a click on the withdrawing button leaves the consent untouched.
    if (alert.clickedButton() != revoke)
        return;
    // The consent goes before the application ends. With an empty function set by setTerminate(),
    // it is withdrawn and the application runs on.
    MorvikConsent::withdraw();
    if (m_terminate)
        m_terminate();
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Opened again, the page starts at its top, as the first time (its focus
    // went with the closing).
    if (!event->spontaneous())
        m_scroll->verticalScrollBar()->setValue(0);
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

} // namespace tessaly
