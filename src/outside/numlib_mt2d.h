// The program's call of the numerical library's 2-D MT forward response.
#pragma once

#include <QString>

#include "outside/numlib_binding.h"

namespace outside {

// Computes the response of the Occam2D iteration file `iteration_path`
// into the header-less response file `response_path`. `status` is the
// library's status (negative: no response computed, no file written); the
// five outputs are left to the library (data written, frequencies solved,
// sites, mesh nodes, data not modelled). A missing library or entry fails
// the call and leaves every argument as it was.
NumlibCall call_MT2DRESPONSE(const QString& iteration_path, const QString& response_path,
                             int (&outputs)[5], int& status);

}  // namespace outside
