// MT2DRESPONSE: the forward response of an Occam2D iteration, written as a
// header-less response file.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/replacing_file.h"
#include "entry_text.h"
#include "mt2d.h"
#include "mt2d_run.h"
#include "occam/formats/occam_text.h"
#include "occam/formats/response_file.h"
#include "qnd_numlib.h"
#include "thread_count.h"

namespace numlib::mt2d {
namespace {

namespace of = occam::formats;

// Worker threads: one per core (QND_THREADS overrides), no more than there
// are frequencies, and no more than keep the threads' workspaces (each
// factors its own frequencies) within a budget. A mesh of 600 x 100 nodes,
// TE and TM, takes 21 MB a thread: two threads, 77 MB for the whole call.
constexpr std::size_t workspace_budget = std::size_t{48} << 20;

int thread_count(std::size_t jobs, std::size_t workspace_bytes) {
    const std::size_t fit = workspace_budget / std::max<std::size_t>(workspace_bytes, 1);
    const std::size_t threads =
        std::min({static_cast<std::size_t>(library_threads()), std::max<std::size_t>(jobs, 1),
                  std::max<std::size_t>(fit, 1)});
    return static_cast<int>(threads);
}

// The modelled phase on the datum's branch: the multiple of 180 degrees
// that brings it nearest the observed phase (a 1-D earth gives 0..90 for
// Zxy and -180..-90 for Zyx; data files carry either).
double phase_on_branch(double phase, double observed) {
    if (!std::isfinite(observed)) return phase;
    const double turns = std::round((observed - phase) / 180.0);
    return phase + 180.0 * turns;
}

int compute(const std::string& iteration_path, const std::string& response_path, int* info) {
    if (iteration_path.empty() || response_path.empty()) return bad_arguments;
    ForwardRun run;
    if (const int status = read_run(iteration_path, run); status != ok) return status;
    const of::DataFile& data = run.data;
    const std::size_t nf = data.frequencies.size(), ns = data.offsets.size();
    const bool any_te = std::find(run.need_te.begin(), run.need_te.end(), 1) != run.need_te.end();
    const bool any_tm = std::find(run.need_tm.begin(), run.need_tm.end(), 1) != run.need_tm.end();
    const Forward forward(run.section, run.sites, any_te, any_tm);

    std::vector<std::vector<SiteImpedance>> z(nf);
    std::vector<char> good(nf, 1);
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        Workspace scratch;
        for (std::size_t f; (f = next++) < nf;) {
            if (!run.need_te[f] && !run.need_tm[f]) continue;
            good[f] = 0;
            if (!(data.frequencies[f] > 0)) continue;
            try {
                good[f] = forward.solve(data.frequencies[f], run.need_te[f], run.need_tm[f], z[f],
                                        scratch);
            } catch (...) {
                // Out of memory in this thread: the frequency stays unsolved.
            }
        }
    };
    const int threads = thread_count(nf, forward.workspace_bytes());
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    for (std::size_t f = 0; f < nf; ++f)
        if ((run.need_te[f] || run.need_tm[f]) && !good[f]) return solve_failed;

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

    const base::WriteResult written =
        base::replace_file(response_path, of::format_response_records(out));
    if (!written) {
        errno = written.error;  // the reason of write_failed for the caller
        return write_failed;
    }
    info[0] = static_cast<int>(out.size());
    info[1] = static_cast<int>(std::count(good.begin(), good.end(), 1));
    info[2] = static_cast<int>(ns);
    info[3] = (run.section.columns() + 1) * (run.section.rows() + 1) +
              run.section.columns() * run.section.rows();
    info[4] = run.unsupported;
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
