#include "gui/displays/site_map.h"

#include "gui/frame/form_main.h"
#include "outside/picture_box.h"

namespace displays {

void display_site_map() {
    if (auto* form = frame::main_form()) {
        if (form->Picture_site_map) form->Picture_site_map->Cls();
    }
}

}  // namespace displays
