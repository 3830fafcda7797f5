#include "outside/numlib_mt2d.h"

#include <QFile>

namespace outside {

NumlibCall call_MT2DRESPONSE(const QString& iteration_path, const QString& response_path,
                             int (&outputs)[5], int& status) {
    // File names go in the file system's encoding, as for the other entries.
    const QByteArray iteration = QFile::encodeName(iteration_path);
    const QByteArray response = QFile::encodeName(response_path);
    return numlib_call<decltype(MT2DRESPONSE)>(
        "MT2DRESPONSE", iteration.constData(), static_cast<int>(iteration.size()),
        response.constData(), static_cast<int>(response.size()), &outputs[0], &outputs[1],
        &outputs[2], &outputs[3], &outputs[4], &status);
}

}  // namespace outside
