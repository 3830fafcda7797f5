// The main window's site map of the open survey.
#pragma once

namespace displays {

// Redraws the site map of the open survey. So far it clears the site-map
// picture of the main window (when there is one); drawing the stations, and
// filling the selection lists and the station cache, come with the displays.
void display_site_map();

}  // namespace displays
