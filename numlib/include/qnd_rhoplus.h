// The rho+ 1-D inversion entry of QND_Intel_Win32.
#pragma once

#include "qnd_numlib.h"
#include "rhoplus_data_row.h"

// Error flags RHOPLUS returns (0 is success).
enum RhoplusError {
    RHOPLUS_OK = 0,
    RHOPLUS_NO_DATA = 1,         // no rows, or no used resistivity among them
    RHOPLUS_BAD_FREQUENCY = 2,   // a row's frequency is not a positive number
    RHOPLUS_BAD_DATUM = 3,       // a used value or its error is not a positive finite number
    RHOPLUS_BAD_ARGUMENT = 4,    // a missing argument, or a base name that is not a plain file name
    RHOPLUS_LISTING_FAILED = 5,  // the listing file could not be written
    RHOPLUS_STATION_FILE = 6,    // the station data file could not be read (source 1)
};

// Inverts one station's apparent resistivities and phases for the best-fitting
// 1-D conductivity model (a set of thin conductors, D+).
//   folder, folder_length: folder of the listing file (a trailing separator is optional)
//   base_name, base_length: base name of the listing ("<base>.out") and station file ("<base>.dat")
//   source: 0 take the data from rows; 1 read them from the station data file
//           "<folder><base>.dat" (rows then receives the model for up to row_count rows)
//   row_count, rows: the data; fields 8 and 9 of every row receive the model's
//           apparent resistivity and phase at the row's frequency (rows not used included)
//   surface: 0 conducting top, otherwise insulating top
//   model_count (out): number of pairs written to model
//   model (out, 2 x 64 floats): depth in m and conductance in S of each conductor, in
//           pairs from the top; a last pair with conductance -1 is a perfect conductor
//   target_chi (out): chi-squared at 95 % confidence for the number of data used
//   achieved_chi (out): chi-squared of the best fit
//   error_flag (out): 0 success; otherwise a RhoplusError and nothing else is set
QND_EXPORT void RHOPLUS(const char* folder, int folder_length, const char* base_name,
                        int base_length, const int* source, const int* row_count,
                        RhoplusDataRow* rows, const int* surface, int* model_count, float* model,
                        float* target_chi, float* achieved_chi, int* error_flag);
