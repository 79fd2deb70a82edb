// Prints what it costs to show a 200 KB issue body in the Markdown view,
// beside the targets, for the rich body and the hostile ones of
// MarkdownBodies.h. The view goes into a scroll area 700 pixels wide and
// 900 high, the detail panel's body, shown on the display (xcb when DISPLAY
// is set, else offscreen), as the detail panel shows it:
//   (read)   for information: the text read into blocks and runs alone,
//            which "make" does too
//   make     the view made from the text (reading it, and a widget and a
//            laid-out text for each of its first blocks)
//   first    from making the view to the end of the event loop pass that
//            painted it in the scroll area: the first frame (target 50 ms)
//   (aside)  for information: the same first frame when the text was read
//            on a worker thread before, as the issue detail reads a long
//            body: the view made from its blocks, to its painted frame
//   longest  the longest event loop pass after it while the later blocks
//            are added a batch at a time: the longest frame the user waits
//            for (target 50 ms)
//   scroll   the longest frame of ten page steps of the scroll bar, once
//            the whole body is shown (target 50 ms)
//   (rest)   for information: from the first frame to the whole body shown
// Each figure is the median of three runs, in milliseconds; the peak memory
// of the process comes last.
#include "MarkdownBodies.h"

#include "BenchScreen.h"

#include "issues/markdown/MarkdownDocument.h"
#include "issues/views/MarkdownView.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <sys/resource.h>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

int report(const char* name, const QString& text, double target)
{
    std::vector<double> read, make, first, aside, longest, scroll, rest;
    int blocks = 0;
    int height = 0;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Steady::now();
        const auto document = MarkdownDocument::build(text, u"octo/tessaly"_s);
        read.push_back(msSince(t0));

        QScrollArea area;
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.resize(700 + area.verticalScrollBar()->sizeHint().width(), 900);
        area.show();
        if (!QTest::qWaitForWindowExposed(&area))
            return 1;
        settle(100);
        FrameTimer frames(&area);

        t0 = Steady::now();
        auto* view = new MarkdownView(text, u"octo/tessaly"_s);
        make.push_back(msSince(t0));
        first.push_back(make.back() + frames.time([&] { area.setWidget(view); }, [] { return true; }));
        const auto shown = Steady::now();
        longest.push_back(longestPass([&] { return view->complete(); }));
        settle(50);
        rest.push_back(msSince(shown));
        QScrollBar* bar = area.verticalScrollBar();
        double worst = 0;
        for (int step = 0; step < 10; ++step) {
            const int to = bar->value() + bar->pageStep();
            worst = std::max(worst, frames.time([&] { bar->setValue(to); }, [] { return true; }, 5000));
        }
        scroll.push_back(worst);
        blocks = view->blockCount();
        height = view->height();
        {
            // Read aside, as the issue detail reads a long body; measured after
            // the plain view, so that nothing of it is freed in that one's time.
            const QList<MarkdownDocument::Block> parsed = MarkdownDocument::build(text, u"octo/tessaly"_s);
            QScrollArea other;
            other.setWidgetResizable(true);
            other.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            other.resize(area.size());
            other.show();
            if (!QTest::qWaitForWindowExposed(&other))
                return 1;
            settle(100);
            FrameTimer otherFrames(&other);
            t0 = Steady::now();
            auto* made = new MarkdownView(parsed);
            const double making = msSince(t0);
            aside.push_back(making + otherFrames.time([&] { other.setWidget(made); }, [] { return true; }));
            MarkdownView::dispose(other.takeWidget());
            other.hide();
            settle(100);
        }

    }
    const bool ok = median(first) <= target && median(longest) <= target && median(scroll) <= target;
    std::printf("%-24s %6d %7d %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f /%4.0f  %-4s %8.1f\n", name, blocks, height,
                median(read), median(make), median(first), median(aside), median(longest), median(scroll), target,
                ok ? "ok" : "OVER", median(rest));
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    std::printf("Markdown view, 200 KB bodies in a 700 × 900 scroll area on %s (median of 3 runs, milliseconds)\n\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-24s %6s %7s %8s %8s %8s %8s %8s %8s %6s %13s\n", "body", "blocks", "height", "(read)", "make", "first",
                "(aside)", "longest", "scroll", "target", "(rest)");
    // A word as the first argument runs only the bodies whose names hold it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int over = 0;
    if (QStringLiteral("rich issue body").contains(only))
        over += report("rich issue body", rich(), 50);
    for (const Hostile& h : hostile())
        if (QString::fromUtf8(h.name).contains(only))
            over += report(h.name, h.text, 50);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\npeak memory %.1f MB\n%s\n", usage.ru_maxrss / 1024.0, over == 0 ? "all within target" : "some over target");
    return over == 0 ? 0 : 1;
}
