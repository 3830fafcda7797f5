#include <QApplication>
#include <QMainWindow>

#include "outside/services.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelorin"));
    outside::install_crash_handlers();
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Pelorin"));
    w.show();
    return app.exec();
}
