// Time from process start to the main window shown.
//
// Started without arguments it runs itself as a child process again and
// again: each child starts Pelorin's main window exactly as the program
// does (window, handlers, Load, show), waits until the window is exposed,
// prints "shown" and ends. The parent measures from just before starting
// the child to that line, so the time holds process start, library
// loading, the application object, the form, start-up and the first show.
// The first run is reported as cold, the median of the others as warm.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "gui/frame/form_main.h"
#include "gui/frame/startup.h"
#include "gui/main_window/file_commands.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/main_window/startup.h"

namespace {

int run_child(int argc, char** argv) {
    QApplication app(argc, argv);
    frame::Form_main form;
    main_window::connect_form_main_handlers(form);
    main_window::connect_file_commands(form);
    main_window::Form_main_Load(form);
    form.show();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("shown\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--child") return run_child(argc, argv);

    const int runs = argc > 1 ? std::max(2, atoi(argv[1])) : 11;
    QTemporaryDir home;
    QDir().mkpath(home.path() + "/user");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELORIN_USER_FOLDER", home.path() + "/user");
    env.insert("PELORIN_SETTINGS_FILE", home.path() + "/settings.ini");
    if (!env.contains("DISPLAY") && !env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");

    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        child.start(QString::fromLocal8Bit(argv[0]), {"--child"});
        if (!child.waitForStarted(10000)) {
            std::fprintf(stderr, "the child did not start\n");
            return 1;
        }
        QByteArray got;
        while (!got.contains("shown") && child.waitForReadyRead(30000))
            got += child.readAllStandardOutput();
        const double elapsed = t.nsecsElapsed() / 1e6;
        child.waitForFinished(10000);
        if (!got.contains("shown")) {
            std::fprintf(stderr, "the child ended without showing its window\n");
            return 1;
        }
        ms.push_back(elapsed);
    }
    std::vector<double> warm(ms.begin() + 1, ms.end());
    std::sort(warm.begin(), warm.end());
    std::printf("platform %s, %d runs\n", qPrintable(env.value("QT_QPA_PLATFORM", "xcb")), runs);
    std::printf("cold (first run):  %.1f ms\n", ms.front());
    std::printf("warm (median):     %.1f ms  (min %.1f, max %.1f)\n", warm[warm.size() / 2],
                warm.front(), warm.back());
    return 0;
}
