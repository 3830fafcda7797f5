// RHOPLUS: the library entry around the rho+ inversion. Reads the rows (or
// the station data file), inverts, writes the listing "<folder><base>.out"
// and hands back the model's response in the rows.
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/replacing_file.h"
#include "entry_text.h"
#include "occam/formats/occam_text.h"
#include "qnd_rhoplus.h"
#include "rhoplus_core.h"

namespace numlib {
namespace {

// Numbers right-aligned in a field of at least `width`, independent of the
// process's locale.
std::string number(double v, std::chars_format format, int decimals, int width) {
    // The buffer holds 64 characters; a value too long for it, such as 1e100 in fixed notation,
    // makes to_chars fail and is shown as "*".
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, format, decimals);
    std::string s = res.ec == std::errc() ? std::string(buf.data(), res.ptr) : std::string("*");
    // Padding only widens: 3.14159 with 2 decimals and width 12 becomes eight blanks and "3.14".
    // Longer text stays whole and pushes the rest of its line to the right.
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}
std::string fixed(double v, int decimals, int width) {
    return number(v, std::chars_format::fixed, decimals, width);
}
std::string sci(double v, int decimals, int width) {
    return number(v, std::chars_format::scientific, decimals, width);
}

// "<folder><base><ext>", the folder's separators either "/" or "\".
std::string join_path(std::string folder, const std::string& base, const char* ext) {
#ifndef _WIN32
    // Outside Windows a backslash is an ordinary file name character, so it has to become "/" to
    // separate folders.
    for (char& ch : folder)
        if (ch == '\\') ch = '/';
#endif
    // An empty folder gets no separator, since a leading "/" would turn a relative name into one
    // at the root.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + base + ext;
}

// The base name goes into both the ".dat" and the ".out" path, so it must be a single path
// component; either kind of separator is refused on every platform.
bool plain_file_name(const std::string& base) {
    if (base.empty() || base == "." || base == "..") return false;
    return base.find_first_of("/\\") == std::string::npos;
}

// A number in a fixed field of a station data file; blanks around it.
bool field_number(const std::string& line, size_t from, size_t width, double& v) {
    // A line that ends before the field fails, and so does a blank field, instead of reading as
    // zero. A line that ends inside the field is still read, because substr returns what is there.
    if (line.size() < from) return false;
    std::string f = line.substr(from, width);
    const auto b = f.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    const auto e = f.find_last_not_of(' ');
    f = f.substr(b, e - b + 1);
    const char* first = f.data();
    // from_chars does not accept a leading plus sign.
    if (*first == '+') ++first;
    auto res = std::from_chars(first, f.data() + f.size(), v);
    // The whole trimmed text must be consumed, so "1.5x" and "12 3" both fail. The test for the
    // closing line in read_station_file depends on this.
    return res.ec == std::errc() && res.ptr == f.data() + f.size();
}

// The data rows of a station data file: the lines after "execute" and one
// empty line, up to the line "    0".
bool read_station_file(const std::string& path, std::vector<RhoplusDataRow>& rows) {
    std::string bytes, error;
    if (!occam::formats::read_file_bytes(path, bytes, error)) return false;
    occam::formats::LineReader reader(bytes);
    std::string l;
    do {
        if (!reader.next(l)) return false;
    } while (l.rfind("execute", 0) != 0);
    bool more = reader.next(l);
    // The empty line may be absent, but only one is skipped: a second would be taken for a data
    // row and fail the read.
    if (more && l.find_first_not_of(' ') == std::string::npos) more = reader.next(l);
    rows.clear();
    for (; more; more = reader.next(l)) {
        double v = 0;
        // The field is the entire line, so a data row with several numbers separated by blanks
        // cannot match, even if its frequency is 0.
        if (field_number(l, 0, l.size(), v) && v == 0) return true;  // the closing "    0"
        RhoplusDataRow r{};
        double f, rho, re, ph, pe, ur, up;
        // The fields are found by column, not by blanks: frequency in columns 0 to 9, resistivity
        // in 10 to 21, and so on up to the phase flag in 54 and 55. One unreadable field rejects
        // the whole file, not just its row.
        if (!field_number(l, 0, 10, f) || !field_number(l, 10, 12, rho) ||
            !field_number(l, 22, 10, re) || !field_number(l, 32, 10, ph) ||
            !field_number(l, 42, 10, pe) || !field_number(l, 52, 2, ur) ||
            !field_number(l, 54, 2, up))
            return false;
        r.frequency = static_cast<float>(f);
        r.resistivity = static_cast<float>(rho);
        r.resistivity_error = static_cast<float>(re);
        r.phase = static_cast<float>(ph);
        r.phase_error = static_cast<float>(pe);
        r.resistivity_used = static_cast<float>(ur);
        r.phase_used = static_cast<float>(up);
        // Placeholders: run overwrites both model columns before a row reaches the caller.
        r.model_resistivity = -1e32f;
        r.model_phase = -1e32f;
        rows.push_back(r);
    }
    return false;  // no closing line
}

bool write_listing(const std::string& path, const std::string& base, bool insulating,
                   const std::vector<RhoplusDatum>& data, const RhoplusFit& fit) {
    // The listing is built completely in memory and handed to replace_file in one call, so nothing
    // is written while it is still being formatted.
    std::ostringstream o;
    const char* eol = "\r\n";
    o << "RHOPLUS one-dimensional inversion (rho+, Parker & Booker 1996)" << eol;
    o << "Station: " << base << eol;
    o << "Surface: " << (insulating ? "insulating" : "conducting") << eol;
    o << "Data used: " << fit.rho_used << " resistivities, " << fit.phase_used << " phases ("
      << fit.rho_used + fit.phase_used << " data)" << eol;
    o << "Target chi-squared (95 %): " << fixed(fit.target_chi2, 3, 12) << eol;
    o << "Achieved chi-squared:      " << fixed(fit.achieved_chi2, 3, 12) << eol;
    if (fit.achieved_chi2 <= fit.target_chi2)
        o << "The best fit reaches the target misfit." << eol;
    else
        o << "The target misfit was not reached: no 1-D model fits these data within their errors."
          << eol;
    o << eol;
    o << "   Frequency     Rho obs     Rho err     Rho fit Use   Phase obs   Phase err   Phase fit "
         "Use"
      << eol;
    // Rows left out of the fit are listed too, with 0 under "Use", so model_rho and model_phase
    // must have an entry for every datum.
    for (size_t i = 0; i < data.size(); ++i) {
        const RhoplusDatum& d = data[i];
        o << sci(d.frequency, 4, 12) << sci(d.rho, 4, 12) << sci(d.rho_error, 4, 12)
          << sci(fit.model_rho[i], 4, 12) << (d.use_rho ? "   1" : "   0") << fixed(d.phase, 2, 12)
          << fixed(d.phase_error, 2, 12) << fixed(fit.model_phase[i], 2, 12)
          << (d.use_phase ? "   1" : "   0") << eol;
    }
    o << eol;
    o << "D+ model: " << fit.model.depth.size() << " conductors" << eol;
    o << "   Depth (m)  Conductance (S)" << eol;
    for (size_t k = 0; k < fit.model.depth.size(); ++k)
        o << sci(fit.model.depth[k], 4, 12) << sci(fit.model.conductance[k], 4, 17) << eol;
    // Width 0 leaves the depth unpadded, as it stands inside a sentence and not in a column.
    if (fit.model.perfect_conductor)
        o << "Below: a perfect conductor at depth " << sci(fit.model.conductor_depth, 4, 0) << " m"
          << eol;
    else
        o << "Below: an insulating half-space" << eol;
    const base::WriteResult written = base::replace_file(path, o.str());
    errno = written.error;  // the reason of RHOPLUS_LISTING_FAILED for the caller
    return static_cast<bool>(written);
}

// Checks the arguments, gathers the rows from the caller or the station file, inverts them, writes
// the listing and only then fills the caller's arrays. Each failure returns its own step's code at
// once. source, rows, model and model_count may be null, although rows is required when the data
// come from the caller.
int run(const char* folder, int folder_length, const char* base_name, int base_length,
        const int* source, const int* row_count, RhoplusDataRow* rows, const int* surface,
        int* model_count, float* model, float* target_chi, float* achieved_chi) {
    if (!row_count || !surface || !target_chi || !achieved_chi) return RHOPLUS_BAD_ARGUMENT;
    const std::string dir = qnd::entry_text(folder, folder_length);
    const std::string base = qnd::entry_text(base_name, base_length);
    if (!plain_file_name(base)) return RHOPLUS_BAD_ARGUMENT;
    const bool from_file = source && *source == 1;

    std::vector<RhoplusDataRow> table;
    if (from_file) {
        if (!read_station_file(join_path(dir, base, ".dat"), table)) return RHOPLUS_STATION_FILE;
    } else {
        // The count is tested before the pointer, so a count below 1 reports no data even when
        // rows is null.
        if (*row_count < 1) return RHOPLUS_NO_DATA;
        if (!rows) return RHOPLUS_BAD_ARGUMENT;
        table.assign(rows, rows + *row_count);
    }
    if (table.empty()) return RHOPLUS_NO_DATA;

    std::vector<RhoplusDatum> data(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const RhoplusDataRow& r = table[i];
        data[i].frequency = r.frequency;
        data[i].rho = r.resistivity;
        data[i].rho_error = r.resistivity_error;
        data[i].phase = r.phase;
        data[i].phase_error = r.phase_error;
        // The flags arrive as floats; the threshold halfway between 0 and 1 avoids an exact
        // comparison, and a NaN counts as not used.
        data[i].use_rho = r.resistivity_used > 0.5f;
        data[i].use_phase = r.phase_used > 0.5f;
    }
    const bool insulating = *surface != 0;
    RhoplusFit fit;
    // A refused inversion returns before write_listing is called, so a listing from an earlier run
    // stays as it was.
    switch (rhoplus_invert(data, insulating, fit)) {
        case RhoplusStatus::ok:
            break;
        case RhoplusStatus::no_data:
            return RHOPLUS_NO_DATA;
        case RhoplusStatus::bad_frequency:
            return RHOPLUS_BAD_FREQUENCY;
        case RhoplusStatus::bad_datum:
            return RHOPLUS_BAD_DATUM;
    }
    if (!write_listing(join_path(dir, base, ".out"), base, insulating, data, fit))
        return RHOPLUS_LISTING_FAILED;

    // Success: only now is anything of the caller's changed.
    RhoplusDataRow* out = rows;
    // Rows read from the file are handed back only if the caller's count equals the number read.
    // With 20 rows in the file and a count of 25, rows stays untouched and the call still
    // succeeds.
    if (from_file && !(rows && *row_count == static_cast<int>(table.size()))) out = nullptr;
    if (out) {
        for (size_t i = 0; i < table.size(); ++i) {
            // Rows that came from the caller keep their input columns; only the two model columns
            // change.
            if (from_file) out[i] = table[i];
            out[i].model_resistivity = static_cast<float>(fit.model_rho[i]);
            out[i].model_phase = static_cast<float>(fit.model_phase[i]);
        }
    }
    if (model) {
        // The caller must provide room for 128 floats, that is 64 pairs of depth and conductance.
        // Clearing them first leaves zeros behind the last pair.
        std::fill(model, model + 128, 0.0f);
        size_t pairs = 0;
        for (size_t k = 0; k < fit.model.depth.size() && pairs < 64; ++k, ++pairs) {
            model[2 * pairs] = static_cast<float>(fit.model.depth[k]);
            model[2 * pairs + 1] = static_cast<float>(fit.model.conductance[k]);
        }
        // The perfect conductor takes the next pair, marked by a conductance of -1. After three
        // thin conductors its depth is in model[6], the mark in model[7], and the count is 4. If
        // 64 conductors already fill the array, it is left out.
        if (fit.model.perfect_conductor && pairs < 64) {
            model[2 * pairs] = static_cast<float>(fit.model.conductor_depth);
            model[2 * pairs + 1] = -1.0f;
            ++pairs;
        }
        // This counts the pairs stored, at most 64. Without a model array the branch below reports
        // the full number instead, which can be larger.
        if (model_count) *model_count = static_cast<int>(pairs);
    } else if (model_count) {
        *model_count =
            static_cast<int>(fit.model.depth.size() + (fit.model.perfect_conductor ? 1 : 0));
    }
    *target_chi = static_cast<float>(fit.target_chi2);
    *achieved_chi = static_cast<float>(fit.achieved_chi2);
    return RHOPLUS_OK;
}

}  // namespace
}  // namespace numlib

// Exported entry with C-style arguments: run does the work, and its result is delivered through
// error_flag, since the function returns nothing.
QND_EXPORT void RHOPLUS(const char* folder, int folder_length, const char* base_name,
                        int base_length, const int* source, const int* row_count,
                        RhoplusDataRow* rows, const int* surface, int* model_count, float* model,
                        float* target_chi, float* achieved_chi, int* error_flag) {
    int flag = RHOPLUS_BAD_ARGUMENT;
    // No exception may leave through this interface, so one thrown anywhere in run, a failed
    // allocation included, becomes an error code.
    try {
        flag = numlib::run(folder, folder_length, base_name, base_length, source, row_count, rows,
                           surface, model_count, model, target_chi, achieved_chi);
    } catch (...) {
        flag = RHOPLUS_BAD_ARGUMENT;
    }
    if (error_flag) *error_flag = flag;
}
