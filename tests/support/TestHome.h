#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace tessaly::test {

// A private home for one test executable: HOME, the XDG folders and the
// runtime folder point into a temporary folder that is removed at the end,
// TZ is pinned, and the keychain is an in-memory store unless the test talks
// to a real Secret Service.
class TestHome {
public:
    enum class Keyring { Memory, Real };
    explicit TestHome(Keyring keyring = Keyring::Memory, const QByteArray& tz = "Asia/Tokyo");
    ~TestHome();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace tessaly::test

// main() for a QtTest class that needs no window: a QApplication under the
// offscreen platform all the same, since some data types use Gui.
#define TESSALY_TEST_MAIN(TestClass)                                    \
    int main(int argc, char** argv)                                     \
    {                                                                   \
        tessaly::test::TestHome home;                                   \
        QApplication app(argc, argv);                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                        \
        TestClass tc;                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                      \
        return QTest::qExec(&tc, argc, argv);                           \
    }

#define TESSALY_TEST_MAIN_REAL_KEYRING(TestClass)                       \
    int main(int argc, char** argv)                                     \
    {                                                                   \
        tessaly::test::TestHome home(tessaly::test::TestHome::Keyring::Real); \
        QApplication app(argc, argv);                                   \
        TestClass tc;                                                   \
        return QTest::qExec(&tc, argc, argv);                           \
    }
