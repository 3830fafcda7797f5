// One row of data handed to the rho+ inversion (RHOPLUS) and the model's
// response it gets back. Shared by the numerical library and the program:
// nine single-precision floats, stored row after row with no padding.
#pragma once

struct RhoplusDataRow {
    float frequency;          // Hz
    float resistivity;        // apparent resistivity, ohm-m (scaled)
    float resistivity_error;  // ohm-m (scaled, floored)
    float phase;              // degrees: the phase of the mode's impedance (-Zyx, Zxy)
    float phase_error;        // degrees (floored)
    float resistivity_used;   // 1.0 used, 0.0 not used
    float phase_used;         // 1.0 used, 0.0 not used
    float model_resistivity;  // out: the model's apparent resistivity at the frequency
    float model_phase;        // out: the model's phase at the frequency (first quadrant)
};

static_assert(sizeof(RhoplusDataRow) == 9 * sizeof(float),
              "RhoplusDataRow must be nine packed floats");
