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

namespace tessaly::test {

// How a test program's main() prepares the process for one test class.
enum class TestApp {
    Widgets,          // QApplication at 96 dpi, in-memory keychain
    WidgetsRealKeyring // QApplication, the session's real Secret Service
};

using TestClassRunner = int (*)(int argc, char** argv);

// Records a test class for main() (support/TestMain.cpp), which runs the
// one named by its first argument: one class per process, each in a home
// of its own, whether the program holds one class or a folder's classes.
bool registerTestClass(const char* name, TestApp app, TestClassRunner run);

} // namespace tessaly::test

#define TESSALY_TEST_REGISTER_(TestClass, App)                                          \
    static int tessalyRunTest_##TestClass(int argc, char** argv)                        \
    {                                                                                   \
        TestClass tc;                                                                   \
        return QTest::qExec(&tc, argc, argv);                                           \
    }                                                                                   \
    [[maybe_unused]] static const bool tessalyRegisteredTest_##TestClass =              \
        tessaly::test::registerTestClass(#TestClass, App, &tessalyRunTest_##TestClass);

// A QtTest class that needs no window: a QApplication under the offscreen
// platform all the same, since some data types use Gui.
#define TESSALY_TEST_MAIN(TestClass) TESSALY_TEST_REGISTER_(TestClass, tessaly::test::TestApp::Widgets)

#define TESSALY_TEST_MAIN_REAL_KEYRING(TestClass) \
    TESSALY_TEST_REGISTER_(TestClass, tessaly::test::TestApp::WidgetsRealKeyring)
