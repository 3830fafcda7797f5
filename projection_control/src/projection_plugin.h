// The library's root object: the factory of the control Projection.
#pragma once

#include <QObject>

#include "qnd_projection/projection_interface.h"

namespace qnd {

class ProjectionPlugin : public QObject, public ProjectionFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QNDProjection_ProjectionFactory_iid FILE "projection.json")
    Q_INTERFACES(qnd::ProjectionFactory)

  public:
    ProjectionControl* create_projection(QWidget* parent) override;
};

}  // namespace qnd
