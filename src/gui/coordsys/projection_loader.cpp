/*
 * Finds the control library, loads it as a Qt plugin and has its factory make a control on the
 * given parent. The library must load, carry the expected class id in its metadata and offer the
 * factory interface, in that order. Each of these checks fills `error` and returns nullptr when it
 * fails.
 */
#include "gui/coordsys/projection_loader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <map>

#include "outside/dialogs.h"
#include "outside/file_utility.h"
#include "outside/services.h"

namespace coordsys {

QString projection_library_path() {
    const QByteArray env = qgetenv("PELORIN_PROJECTION_LIBRARY");
    // A path from the environment is used as it stands, without looking for the file, so a wrong
    // one surfaces as a load error.
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    const QString name = QStringLiteral(PELORIN_PROJECTION_LIBRARY_NAME);
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    if (outside::file_exists(beside)) return beside;
    return outside::program_folder() + QLatin1Char('/') + name;
}

qnd::ProjectionControl* create_projection_control(QWidget* parent, QString& error) {
    const QString path = projection_library_path();
    // One loader per library path for the process; the library stays loaded.
    static std::map<QString, QPluginLoader*> loaders;
    // A path not seen before gets a null entry, and the reference then stores the new loader in
    // the map for later dialogs.
    QPluginLoader*& loader = loaders[path];
    if (loader == nullptr) loader = new QPluginLoader(path, qApp);
    const QJsonObject meta = loader->metaData().value(QStringLiteral("MetaData")).toObject();
    if (!loader->load()) {
        error = QStringLiteral("The control library %1 cannot be loaded: %2")
                    .arg(path, loader->errorString());
        return nullptr;
    }
    if (meta.value(QStringLiteral("ClassId")).toString() !=
        QLatin1String(qnd::kProjectionClassId)) {
        error =
            QStringLiteral("%1 does not hold the control %2").arg(path, qnd::kProjectionClassId);
        return nullptr;
    }
    // The cast also gives null for a null instance, so one test covers both cases.
    auto* factory = qobject_cast<qnd::ProjectionFactory*>(loader->instance());
    if (factory == nullptr) {
        error = QStringLiteral("%1 does not hold the control %2 of interface %3: %4")
                    .arg(path, qnd::kProjectionClassId, QNDProjection_ProjectionFactory_iid,
                         loader->errorString());
        return nullptr;
    }
    qnd::ProjectionControl* control = factory->create_projection(parent);
    control->set_message_handler([](const QString& text, int style, const QString& title) {
        return outside::message_box(text, style, title);
    });
    return control;
}

}  // namespace coordsys
