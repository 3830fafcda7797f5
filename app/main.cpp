// Pelorin: the main window is the program's start-up object. It takes no
// command-line arguments.
#include <QApplication>

#include "gui/frame/form_main.h"
#include "gui/frame/startup.h"
#include "gui/main_window/file_commands.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/main_window/startup.h"
#include "outside/services.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelorin"));
    outside::install_crash_handlers();

    frame::Form_main form;
    main_window::connect_form_main_handlers(form);
    main_window::connect_file_commands(form);
    main_window::Form_main_Load(form);
    form.show();
    return app.exec();
}
