// MT2DRESPONSE: the forward response of an Occam2D iteration, written as a
// header-less response file.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "entry_text.h"
#include "mt2d.h"
#include "occam/formats/data_file.h"
#include "occam/formats/iteration_file.h"
#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"
#include "occam/formats/occam_text.h"
#include "occam/formats/response_file.h"
#include "occam/formats/run_files.h"
#include "qnd_numlib.h"

namespace numlib::mt2d {
namespace {

namespace of = occam::formats;

// Statuses; see qnd_numlib.h.
enum Status {
    ok = 0,
    bad_arguments = -1,
    iteration_unreadable = -2,
    model_unreadable = -3,
    mesh_unreadable = -4,
    data_unreadable = -5,
    geometry_refused = -6,
    solve_failed = -7,
    write_failed = -8,
};

bool read_text(const std::string& path, std::string& bytes) {
    std::string error;
    return of::read_file_bytes(path, bytes, error);
}

// The run folder's file `name`, resolved and read.
bool read_run_file(const std::string& folder, const std::string& name, std::string& bytes) {
    std::string path;
    of::Report report;
    if (!of::resolve_run_file(folder, name, path, report)) return false;
    return read_text(path, bytes);
}

int thread_count(std::size_t jobs) {
    unsigned n = std::thread::hardware_concurrency();
    if (const char* env = std::getenv("QND_THREADS")) {
        const int v = std::atoi(env);
        if (v > 0) n = static_cast<unsigned>(v);
    }
    n = std::max(1u, n);
    return static_cast<int>(std::min<std::size_t>(n, std::max<std::size_t>(jobs, 1)));
}

// The modelled phase on the datum's branch: the multiple of 180 degrees
// that brings it nearest the observed phase (a 1-D earth gives 0..90 for
// Zxy and -180..-90 for Zyx; data files carry either).
double phase_on_branch(double phase, double observed) {
    if (!std::isfinite(observed)) return phase;
    const double turns = std::round((observed - phase) / 180.0);
    return phase + 180.0 * turns;
}

// The node line (0-based) each site is solved at. The nearest node line,
// the right one when halfway; a site nearest the right edge of a block of
// the model's first layer goes to the line right of that edge (to the left
// only when that line is an edge too or the mesh ends there). That is where
// Occam2D's own response files put such sites, on either side of the edge,
// so our responses compare with its: the real run's sites left of an edge
// agree to 0.01 in log10 rho there and to 0.3 to 1 on the line left of it.
std::vector<int> solver_site_nodes(const of::MeshFile& mesh, const std::vector<double>& offsets) {
    const int lines = static_cast<int>(mesh.node_positions.size());
    auto flagged = [&](int j) { return mesh.edge_flags[static_cast<std::size_t>(j)] == 1; };
    std::vector<int> nodes;
    for (double x : offsets) {
        int j = 0;
        for (int k = 1; k < lines; ++k)
            if (std::abs(mesh.node_positions[k] - x) <= std::abs(mesh.node_positions[j] - x)) j = k;
        if (flagged(j)) j = j + 1 < lines && !flagged(j + 1) ? j + 1 : std::max(j - 1, 0);
        nodes.push_back(j);
    }
    return nodes;
}

int compute(const std::string& iteration_path, const std::string& response_path, int* info) {
    std::string bytes;
    of::Report report;
    if (iteration_path.empty() || response_path.empty()) return bad_arguments;
    if (!read_text(iteration_path, bytes)) return iteration_unreadable;
    of::IterationFile iteration;
    if (!of::parse_iteration_file(bytes, iteration_path, true, iteration, report))
        return iteration_unreadable;
    const std::string folder = of::folder_of(iteration_path);

    of::ModelFile model;
    if (!read_run_file(folder, iteration.model_file, bytes) ||
        !of::parse_model_file(bytes, iteration.model_file, model, report))
        return model_unreadable;
    of::MeshFile mesh;
    if (!read_run_file(folder, model.mesh_file, bytes) ||
        !of::parse_mesh_file(bytes, model.mesh_file, mesh, report))
        return mesh_unreadable;
    of::DataFile data;
    if (!read_run_file(folder, iteration.data_file, bytes) ||
        !of::parse_data_file(bytes, iteration.data_file, of::DataReadLevel::Full, data, report))
        return data_unreadable;
    of::ModelGeometry geometry;
    if (!of::build_model_geometry(model, mesh, data.offsets, model.mesh_file, geometry, report))
        return geometry_refused;

    // Conductivity of every triangle: code 0 air, codes 1..F the mesh's
    // fixed resistivities, above that the parameters of the iteration.
    const int C = mesh.columns(), R = mesh.rows();
    const int fixed = static_cast<int>(mesh.fixed_resistivities.size());
    Section section;
    section.column_widths = mesh.column_widths;
    section.row_heights = mesh.row_heights;
    section.sigma.assign(static_cast<std::size_t>(C) * R * 4, 0.0);
    for (int k = 0; k < R; ++k)
        for (int t = 0; t < 4; ++t)
            for (int j = 0; j < C; ++j) {
                const int code = mesh.codes[k][t][j];
                double rho;
                if (code == 0) continue;
                if (code > 0 && code <= fixed) {
                    rho = mesh.fixed_resistivities[code - 1];
                } else if (code > fixed &&
                           code - fixed < static_cast<int>(iteration.values.size())) {
                    rho = std::pow(10.0, iteration.values[code - fixed]);
                } else {
                    return geometry_refused;  // a code with no value behind it
                }
                if (!(rho > 0) || !std::isfinite(rho)) return geometry_refused;
                section.sigma[(static_cast<std::size_t>(k) * C + j) * 4 + t] = 1.0 / rho;
            }
    for (double w : section.column_widths)
        if (!(w > 0)) return geometry_refused;
    for (double h : section.row_heights)
        if (!(h > 0)) return geometry_refused;

    // Which modes each frequency needs.
    const std::size_t nf = data.frequencies.size(), ns = data.offsets.size();
    std::vector<char> need_te(nf, 0), need_tm(nf, 0);
    int unsupported = 0;
    for (const auto& r : data.records) {
        const std::size_t f = static_cast<std::size_t>(r.frequency - 1);
        if (r.type == 1 || r.type == 2 || r.type == 9)
            need_te[f] = 1;
        else if (r.type == 5 || r.type == 6 || r.type == 10)
            need_tm[f] = 1;
        else
            ++unsupported;
    }
    const std::vector<int> sites = solver_site_nodes(mesh, data.offsets);

    std::vector<std::vector<SiteImpedance>> z(nf);
    std::vector<char> good(nf, 1);
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        Workspace scratch;
        for (std::size_t f; (f = next++) < nf;) {
            if (!need_te[f] && !need_tm[f]) continue;
            if (!(data.frequencies[f] > 0)) {
                good[f] = 0;
                continue;
            }
            good[f] = solve_frequency(section, data.frequencies[f], sites, need_te[f], need_tm[f],
                                      z[f], scratch);
        }
    };
    const int threads = thread_count(nf);
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    for (std::size_t f = 0; f < nf; ++f)
        if ((need_te[f] || need_tm[f]) && !good[f]) return solve_failed;

    std::vector<of::ResponseRecord> out;
    out.reserve(data.records.size());
    for (const auto& r : data.records) {
        of::ResponseRecord rec;
        rec.site = r.site;
        rec.frequency = r.frequency;
        rec.type = r.type;
        rec.observed = r.datum;
        const std::size_t f = static_cast<std::size_t>(r.frequency - 1);
        const double omega = 2.0 * 3.14159265358979323846 * data.frequencies[f];
        const bool te = r.type == 1 || r.type == 2 || r.type == 9;
        const bool supported = te || r.type == 5 || r.type == 6 || r.type == 10;
        if (supported) {
            const SiteImpedance& s = z[f][static_cast<std::size_t>(r.site - 1)];
            const cplx zz = te ? s.te : s.tm;
            if (r.type == 1 || r.type == 5)
                rec.modelled = std::log10(apparent_resistivity(zz, omega));
            else if (r.type == 9 || r.type == 10)
                rec.modelled = apparent_resistivity(zz, omega);
            else
                rec.modelled = phase_on_branch(phase_degrees(zz), r.datum);
            rec.misfit = r.error > 0 ? (r.datum - rec.modelled) / r.error : 0.0;
        } else {
            // Tipper and other types are not modelled: the line keeps the
            // count of the data file, the modelled value is missing.
            rec.modelled = -1e32;
            rec.misfit = 0.0;
        }
        out.push_back(rec);
    }

    std::string error;
    if (!of::write_file_bytes(response_path, of::format_response_records(out), error))
        return write_failed;
    info[0] = static_cast<int>(out.size());
    info[1] = static_cast<int>(std::count(good.begin(), good.end(), 1));
    info[2] = static_cast<int>(ns);
    info[3] = (C + 1) * (R + 1) + C * R;
    info[4] = unsupported;
    return ok;
}

}  // namespace
}  // namespace numlib::mt2d

QND_EXPORT void MT2DRESPONSE(const char* iteration_path, int iteration_length,
                             const char* response_path, int response_length, int* data_written,
                             int* frequencies_solved, int* sites, int* mesh_nodes,
                             int* data_not_modelled, int* status) {
    int info[5] = {0, 0, 0, 0, 0};
    int result = numlib::mt2d::bad_arguments;
    try {
        if (iteration_path && response_path && iteration_length > 0 && response_length > 0) {
            const std::string ip = qnd::entry_text(iteration_path, iteration_length);
            const std::string rp = qnd::entry_text(response_path, response_length);
            result = numlib::mt2d::compute(ip, rp, info);
        }
    } catch (...) {
        result = numlib::mt2d::solve_failed;  // out of memory on a huge mesh
    }
    if (data_written) *data_written = info[0];
    if (frequencies_solved) *frequencies_solved = info[1];
    if (sites) *sites = info[2];
    if (mesh_nodes) *mesh_nodes = info[3];
    if (data_not_modelled) *data_not_modelled = info[4];
    if (status) *status = result;
}
