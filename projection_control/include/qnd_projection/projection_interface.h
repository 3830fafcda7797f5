// The interface of the control library QNDProjection, version 2.0.
//
// The library is a Qt plugin whose root object implements ProjectionFactory
// under the class identifier "QNDProjection.Projection". A host loads it with
// QPluginLoader, checks the root object with qobject_cast, creates the
// control `Projection` on its form and then speaks to it only through the
// property CoordinateSystem. Change this header only together with the
// interface identifier below.
#pragma once

#include <QVariant>
#include <QtPlugin>
#include <functional>

#include "qnd_projection/coord_system.h"

class QWidget;

namespace qnd {

// The class identifier hosts look for in the plugin's metadata ("ClassId").
inline constexpr const char* kProjectionClassId = "QNDProjection.Projection";

// One instance of the control `Projection`, as its host sees it. The widget
// belongs to the parent it was created with.
class ProjectionControl {
  public:
    virtual ~ProjectionControl() = default;

    virtual QWidget* widget() = 0;

    // Property CoordinateSystem, read. 0: the entered values passed the
    // checks, `trValue` now holds a CoordSystem (the edited definition with
    // its derived parameters). -1: the values were refused and the user has
    // been told why; `trValue` is untouched. -2: the call failed
    // (error_string() says why); `trValue` is untouched.
    virtual int CoordinateSystem(QVariant& trValue) = 0;

    // Property CoordinateSystem, write: shows the CoordSystem carried by
    // `trValue`; `ierr` 0 or less allows editing of the parameters. 0 when
    // shown; -1 when `trValue` holds no CoordSystem or one the control cannot
    // show (error_string() says why), and the control keeps what it held.
    virtual int setCoordinateSystem(const QVariant& trValue, int ierr) = 0;

    // Why the last property call failed.
    virtual QString error_string() const = 0;

    // The control tells the user about refused values through a message box
    // with an OK button. A host that shows its message boxes its own way
    // (and scripts them in tests) hands its function over here; without one
    // the control uses QMessageBox. Arguments: text, style flags (0 = OK
    // only), title; result: the button pressed.
    using MessageHandler = std::function<int(const QString&, int, const QString&)>;
    virtual void set_message_handler(MessageHandler handler) = 0;
};

class ProjectionFactory {
  public:
    virtual ~ProjectionFactory() = default;
    // A new control on `parent`.
    virtual ProjectionControl* create_projection(QWidget* parent) = 0;
};

}  // namespace qnd

#define QNDProjection_ProjectionFactory_iid "QNDProjection.Projection/2.0"
Q_DECLARE_INTERFACE(qnd::ProjectionFactory, QNDProjection_ProjectionFactory_iid)
