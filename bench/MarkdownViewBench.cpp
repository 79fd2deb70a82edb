// Prints what it costs to show a 200 KB issue body in the Markdown view,
// beside the targets, for the rich body and the hostile ones of
// MarkdownBodies.h:
//   (read)   for information: the text read into blocks and runs alone,
//            which "make" does too
//   make     the view made from the text (reading it, and a widget and a
//            laid-out text for each of its first blocks)
//   lay out  the view laid out at 700 pixels wide, the width of the detail
//            panel's body
//   paint    the first paint: the top 700 × 900 of it, what a scroll area
//            shows first
//   (rest)   for information: the later blocks, added a batch at a time
//            while the event loop runs, and the view laid out again
// Each figure is the median of a few runs, in milliseconds. Target: the
// first paint (make, lay out, paint) within 50 ms. Runs offscreen unless
// a display is set.
#include "MarkdownBodies.h"

#include "issues/views/MarkdownView.h"

#include <QApplication>
#include <QLayout>
#include <QPixmap>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

int report(const char* name, const QString& text, double target)
{
    std::vector<double> rest, read, make, layout, paint, total;
    int blocks = 0;
    int height = 0;
    for (int run = 0; run < 5; ++run) {
        auto t0 = Clock::now();
        const auto document = MarkdownDocument::build(text, u"octo/tessaly"_s);
        read.push_back(since(t0));
        t0 = Clock::now();
        auto view = std::make_unique<MarkdownView>(text, u"octo/tessaly"_s);
        make.push_back(since(t0));
        t0 = Clock::now();
        height = view->heightForWidth(700);
        view->resize(700, height);
        view->ensurePolished();
        if (QLayout* l = view->layout())
            l->activate();
        // What the event loop would do next: the layout requests and
        // polish events the new widgets posted.
        QCoreApplication::sendPostedEvents();
        layout.push_back(since(t0));
        t0 = Clock::now();
        QPixmap first = view->grab(QRect(0, 0, 700, 900));
        paint.push_back(since(t0));
        total.push_back(make.back() + layout.back() + paint.back());
        // The rest of a long body, shown while the event loop runs.
        t0 = Clock::now();
        while (!view->complete())
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        height = view->heightForWidth(700);
        view->resize(700, height);
        rest.push_back(since(t0));
        blocks = view->blockCount();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double sum = median(total);
    const bool ok = sum <= target;
    std::printf("%-24s %6d %7d %8.1f %8.1f %8.1f %8.1f %8.1f /%4.0f  %-4s %8.1f\n", name, blocks, height,
                median(read), median(make), median(layout), median(paint), sum, target, ok ? "ok" : "OVER",
                median(rest));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    std::printf("Markdown view, 200 KB bodies at 700 px wide (median of 5 runs, milliseconds)\n\n");
    std::printf("%-24s %6s %7s %8s %8s %8s %8s %14s %9s\n", "body", "blocks", "height", "(read)", "make", "lay out", "paint",
                "first/target", "(rest)");
    // A word as the first argument runs only the bodies whose names hold it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int over = 0;
    if (QStringLiteral("rich issue body").contains(only))
        over += report("rich issue body", rich(), 50);
    for (const Hostile& h : hostile())
        if (QString::fromUtf8(h.name).contains(only))
            over += report(h.name, h.text, 50);
    std::printf("\n%s\n", over == 0 ? "all within target" : "some over target");
    return over == 0 ? 0 : 1;
}
