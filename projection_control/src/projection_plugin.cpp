/*
 * Creates a Projection under the given parent and hands it out as a ProjectionControl.
 */
#include "projection_plugin.h"

#include "projection.h"

namespace qnd {

ProjectionControl* ProjectionPlugin::create_projection(QWidget* parent) {
    return new Projection(parent);
}

}  // namespace qnd
