// Drawn items as accessible children: found again by their keys while the
// items move, freed when they go and with their widget, listed before the
// widget's child widgets, pressed through their actions, spoken when the
// keyboard reaches them, and nothing at all while no assistive technology
// is active.

#include "design/AccessibleControl.h"
#include "design/AccessibleItems.h"
#include "design/WidgetAccessible.h"
#include "support/AccessibleTree.h"
#include "support/TestHome.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// A row of drawn words, 40 pixels each, the first of which may be chosen.
class Words : public QWidget, public AccessibleItems {
public:
    // The base receives the widget while m_words is still empty, because bases are built before
    // members. The fixed 400 by 40 size has room for ten words of 40 pixels.
    explicit Words(QStringList words)
        : AccessibleItems(this)
        , m_words(std::move(words))
    {
        resize(400, 40);
    }

    // The new list is in place before the change is announced, so whoever asks back for count,
    // keys or items reads the new words.
    void setWords(QStringList words)
    {
        m_words = std::move(words);
        accessibleItemsChanged();
    }
    void choose(int index)
    {
        // The new index must be stored before the calls below, since both accessibleFocusItem()
        // and the selected state read m_chosen. After choose(1), choose(2) reports a move from 1
        // to 2; the very first call reports a move from -1.
        const int before = m_chosen;
        m_chosen = index;
        accessibleSelectionMoved(before, index);
        accessibleItemFocused(index);
    }
    // Only the text at this index changes, and the key stays the same as long as the first word
    // does: "b" renamed to "b 2" still has the key "b".
    void rename(int index, const QString& word)
    {
        m_words[index] = word;
        accessibleItemChanged(index);
    }

    int accessibleItemCount() const override { return int(m_words.size()); }
    // The key is the text up to the first space, so "b 1" and "b 2" are the same item with
    // different text. Two words that begin alike would share a key, which is why the lists in
    // these tests keep their first words distinct.
    QString accessibleItemKey(int index) const override { return m_words[index].section(u' ', 0, 0); }
    // The item is built afresh from the current words on each call, so nothing here can go stale.
    // The rectangle is in the widget's own coordinates: index 1 covers x from 40 to 79. The index
    // is not checked and must be below the count.
    AccessibleItem accessibleItem(int index) const override
    {
        AccessibleItem item;
        item.role = QAccessible::ListItem;
        item.name = m_words[index];
        item.rect = QRect(index * 40, 0, 40, 40);
        item.state.selectable = true;
        item.state.selected = index == m_chosen;
        item.actions = {QAccessibleActionInterface::pressAction()};
        return item;
    }
    void doAccessibleItemAction(int index, const QString& action) override
    {
        // Leaves a trace of word, space and action name, which lets a test see both which item was
        // reached and with what action.
        pressed << m_words[index] + u' ' + action;
    }
    int accessibleFocusItem() const override { return m_chosen; }

    QStringList pressed;

private:
    QStringList m_words;
    // -1 equals no index, so no item is selected and accessibleFocusItem() names none until
    // choose() has run.
    int m_chosen = -1;
};

// A plain widget drawn as a toggle.
class Toggle : public QWidget, public AccessibleControl {
public:
    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    void addAccessibleState(QAccessible::State& state) const override
    {
        state.checkable = true;
        state.checked = on;
    }
    // The action's name is ignored: whatever arrives flips the state, and addAccessibleState()
    // reports the new value when next asked.
    void doAccessibleAction(const QString&) override { on = !on; }
    bool on = false;
};

QStringList names(QAccessibleInterface* iface)
{
    QStringList out;
    for (QAccessibleInterface* child : accessibleChildren(iface))
        out << accessibleName(child);
    return out;
}

} // namespace

// The interface count is static and so shared by all the tests here. Exact counts such as 0, 2 and
// 1 hold only because each test's widgets are gone when it ends. Where events are recorded, the
// recorder is declared before the widgets and therefore outlives them.
class AccessibleItemsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingIsMadeWithoutAnAssistiveTechnology();
    void itemsComeBeforeChildWidgets();
    void anItemKeepsItsInterfaceByKey();
    void goneItemsAreFreed();
    void pressingAnItemDoesItsAction();
    void childAtFindsTheDrawnItem();
    void keyboardAndSelectionAreTold();
    void aChangedItemIsToldOnlyOnceMet();
    void aControlTellsItsRoleStateAndAction();
    void aWindowRoleCanBeGiven();
};

// No AccessibleEvents object is made here, unlike in the other tests. Showing, choosing, replacing
// and renaming are all tried, and none of them may create an interface.
void AccessibleItemsTest::nothingIsMadeWithoutAnAssistiveTechnology()
{
    Words words({u"a"_s, u"b"_s});
    words.show();
    words.choose(1);
    words.setWords({u"c"_s});
    words.rename(0, u"d"_s);
    QCOMPARE(AccessibleItems::itemInterfaces(), 0);
}

void AccessibleItemsTest::itemsComeBeforeChildWidgets()
{
    AccessibleEvents on;
    Words words({u"a"_s, u"b"_s});
    auto* button = new QPushButton(u"ボタン"_s, &words);
    button->move(300, 0);
    words.show();
    QAccessibleInterface* iface = accessibleOf(&words);
    // Two drawn words and one real button make three children, with the button at index 2 after
    // the words.
    QCOMPARE(iface->childCount(), 3);
    QCOMPARE(names(iface), (QStringList{u"a"_s, u"b"_s, u"ボタン"_s}));
    QCOMPARE(iface->indexOfChild(iface->child(1)), 1);
    QCOMPARE(iface->indexOfChild(accessibleOf(button)), 2);
    QCOMPARE(iface->child(0)->parent(), iface);
    QCOMPARE(iface->child(0)->role(), QAccessible::ListItem);
}

void AccessibleItemsTest::anItemKeepsItsInterfaceByKey()
{
    AccessibleEvents on;
    Words words({u"a"_s, u"b 1"_s, u"c"_s});
    words.show();
    QAccessibleInterface* iface = accessibleOf(&words);
    QAccessibleInterface* b = iface->child(1);
    // The id is kept besides the pointer because a new interface could happen to be made at a
    // freed one's address. Finding the same object under the old id shows that it was never
    // replaced.
    const QAccessible::Id id = QAccessible::uniqueId(b);
    // "b" moves to the front and changes its text: the same interface,
    // telling what is drawn now.
    words.setWords({u"b 2"_s, u"a"_s, u"c"_s});
    QCOMPARE(iface->child(0), b);
    QCOMPARE(QAccessible::accessibleInterface(id), b);
    QCOMPARE(accessibleName(b), u"b 2"_s);
    QCOMPARE(iface->indexOfChild(b), 0);
    // The rectangle follows the item to index 0, and the interface gives it in screen coordinates
    // where accessibleItem() gives it in the widget's.
    QCOMPARE(b->rect().topLeft(), words.mapToGlobal(QPoint(0, 0)));
}

void AccessibleItemsTest::goneItemsAreFreed()
{
    AccessibleEvents on;
    // Held by pointer so that the widget can be destroyed in the middle of the test and the count
    // checked afterwards.
    auto words = std::make_unique<Words>(QStringList{u"a"_s, u"b"_s, u"c"_s});
    words->show();
    QAccessibleInterface* iface = accessibleOf(words.get());
    const QAccessible::Id b = QAccessible::uniqueId(iface->child(1));
    const QAccessible::Id c = QAccessible::uniqueId(iface->child(2));
    // Interfaces are made on request: only children 1 and 2 were asked for, so "a" has none and
    // the count is 2, not 3.
    QCOMPARE(AccessibleItems::itemInterfaces(), 2);
    words->setWords({u"a"_s, u"c"_s});
    // Looked up by id, because a pointer to the freed interface could not be used any more.
    QVERIFY(!QAccessible::accessibleInterface(b));
    QVERIFY(QAccessible::accessibleInterface(c));
    QCOMPARE(AccessibleItems::itemInterfaces(), 1);
    words.reset();
    QVERIFY(!QAccessible::accessibleInterface(c));
    QCOMPARE(AccessibleItems::itemInterfaces(), 0);
}

void AccessibleItemsTest::pressingAnItemDoesItsAction()
{
    AccessibleEvents on;
    Words words({u"a"_s, u"b"_s});
    words.show();
    QAccessibleInterface* b = accessibleOf(&words)->child(1);
    QCOMPARE(accessibleActions(b), QStringList{pressAction()});
    QVERIFY(doAccessibleAction(b, pressAction()));
    QCOMPARE(words.pressed, QStringList{u"b "_s + pressAction()});
    // An item that went does nothing any more.
    words.setWords({u"a"_s});
    // One word is left, so index 1 is past the end and gives null. The pointer b must not be used
    // after setWords(), which frees the interfaces of items that went.
    QVERIFY(!accessibleOf(&words)->child(1));
}

void AccessibleItemsTest::childAtFindsTheDrawnItem()
{
    AccessibleEvents on;
    Words words({u"a"_s, u"b"_s, u"c"_s});
    words.show();
    // With 40 pixels a word, x = 50 falls into index 1. childAt() takes screen coordinates, hence
    // the mapping.
    const QPoint onB = words.mapToGlobal(QPoint(50, 10));
    QCOMPARE(accessibleName(accessibleOf(&words)->childAt(onB.x(), onB.y())), u"b"_s);
}

void AccessibleItemsTest::keyboardAndSelectionAreTold()
{
    AccessibleEvents on;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    column->addWidget(field);
    auto* list = new Words({u"a"_s, u"b"_s, u"c"_s});
    Words& words = *list;
    words.setFocusPolicy(Qt::StrongFocus);
    column->addWidget(list);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The focus is parked in the field so that the list is without the keyboard for the first
    // choose().
    field->setFocus(Qt::TabFocusReason);
    // Without the keyboard the selection is told, and nothing as focused.
    words.choose(1);
    QCOMPARE(on.named(QAccessible::Focus), QStringList());
    QCOMPARE(on.named(QAccessible::SelectionAdd), QStringList{u"b"_s});
    // With it, the item the keyboard is on is spoken.
    words.setFocus(Qt::TabFocusReason);
    // Drops what choose(1) and the arrival of the focus have recorded, so the lists below hold the
    // events of choose(2) alone.
    on.clear();
    words.choose(2);
    QCOMPARE(on.named(QAccessible::Focus), QStringList{u"c"_s});
    QCOMPARE(on.named(QAccessible::SelectionAdd), QStringList{u"c"_s});
    QCOMPARE(on.named(QAccessible::SelectionRemove), QStringList{u"b"_s});
    QAccessibleInterface* c = accessibleOf(&words)->child(2);
    QCOMPARE(accessibleStates(c), u"selectable selected"_s);
    QCOMPARE(accessibleOf(&words)->focusChild(), c);
}

void AccessibleItemsTest::aChangedItemIsToldOnlyOnceMet()
{
    AccessibleEvents on;
    Words words({u"a"_s, u"b"_s});
    words.show();
    words.rename(1, u"b 2"_s); // never asked for: nothing to tell
    QVERIFY(on.named(QAccessible::NameChanged).isEmpty());
    QCOMPARE(AccessibleItems::itemInterfaces(), 0);
    (void)accessibleOf(&words)->child(1);
    // Asking for child 1 above made its interface, so this rename has something to tell about. The
    // key "b" is unchanged, and the event carries the new name.
    words.rename(1, u"b 3"_s);
    QCOMPARE(on.named(QAccessible::NameChanged), QStringList{u"b 3"_s});
}

void AccessibleItemsTest::aControlTellsItsRoleStateAndAction()
{
    AccessibleEvents on;
    Toggle toggle;
    toggle.setAccessibleName(u"通知"_s);
    toggle.show();
    QAccessibleInterface* iface = accessibleOf(&toggle);
    QCOMPARE(iface->role(), QAccessible::CheckBox);
    QCOMPARE(accessibleName(iface), u"通知"_s);
    QCOMPARE(accessibleStates(iface), u"checkable"_s);
    QVERIFY(doAccessibleAction(iface, pressAction()));
    QVERIFY(toggle.on);
    QCOMPARE(accessibleStates(iface), u"checkable checked"_s);
}

void AccessibleItemsTest::aWindowRoleCanBeGiven()
{
    AccessibleEvents on;
    QWidget window;
    window.setWindowTitle(u"設定"_s);
    // The widget is a plain QWidget with neither of the accessible base classes, so its role is
    // set from outside, here before its interface is first asked for. The name still comes from
    // the window title.
    WidgetAccessible::setRole(&window, QAccessible::Window);
    window.show();
    QAccessibleInterface* iface = accessibleOf(&window);
    QCOMPARE(iface->role(), QAccessible::Window);
    QCOMPARE(accessibleName(iface), u"設定"_s);
}

TESSALY_TEST_MAIN(AccessibleItemsTest)
#include "AccessibleItemsTest.moc"
