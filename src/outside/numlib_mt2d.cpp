#include "outside/numlib_mt2d.h"

namespace outside {

NumlibCall call_MT2DRESPONSE(const QString& iteration_path, const QString& response_path,
                             int (&outputs)[5], int& status) {
    // File names go as the local 8-bit encoding, as the file system takes them.
    const QByteArray iteration = iteration_path.toLocal8Bit();
    const QByteArray response = response_path.toLocal8Bit();
    return numlib_call<decltype(MT2DRESPONSE)>(
        "MT2DRESPONSE", iteration.constData(), static_cast<int>(iteration.size()),
        response.constData(), static_cast<int>(response.size()), &outputs[0], &outputs[1],
        &outputs[2], &outputs[3], &outputs[4], &status);
}

}  // namespace outside
