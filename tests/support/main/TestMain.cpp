// main() of the test programs that register their classes with
// TESSALY_TEST_MAIN: "<program> <TestClass> [QtTest options]" runs that one
// class, in a temporary home of its own (support/TestHome.h).

#include "support/TestHome.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <vector>

namespace tessaly::test {
namespace {

struct Registration {
    const char* name;
    TestApp app;
    TestClassRunner run;
};

std::vector<Registration>& registry()
{
    static std::vector<Registration> classes;
    return classes;
}

} // namespace

bool registerTestClass(const char* name, TestApp app, TestClassRunner run)
{
    registry().push_back({name, app, run});
    return true;
}

} // namespace tessaly::test

int main(int argc, char** argv)
{
    using namespace tessaly::test;
    const Registration* chosen = nullptr;
    if (argc >= 2) {
        for (const Registration& r : registry())
            if (std::strcmp(r.name, argv[1]) == 0)
                chosen = &r;
    }
    if (!chosen) {
        std::fprintf(stderr, "usage: %s <test class> [QtTest options]\ntest classes:", argv[0]);
        for (const Registration& r : registry())
            std::fprintf(stderr, " %s", r.name);
        std::fprintf(stderr, "\n");
        return 2;
    }

    // QtTest sees the program and the options after the class name.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    int count = argc - 1;

    TestHome home(chosen->app == TestApp::WidgetsRealKeyring ? TestHome::Keyring::Real
                                                             : TestHome::Keyring::Memory);
    QApplication app(count, args.data());
    // As when each class was a program of its own, named after the class.
    QCoreApplication::setApplicationName(QString::fromLatin1(chosen->name));
    if (chosen->app == TestApp::Widgets)
        app.setAttribute(Qt::AA_Use96Dpi, true);
    return chosen->run(count, args.data());
}
