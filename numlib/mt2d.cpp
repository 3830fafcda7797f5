// Finite-element solution of the 2-D MT equations on an Occam2D mesh.
//
// Each rectangle is cut by its diagonals into four linear triangles around
// a centre node. TE solves  div grad E = i w mu sigma E  for the strike
// electric field on the mesh with air rows added above, its outer edges
// held at the fields of 1-D earths made of the edge columns. TM solves
// div (rho grad H) = i w mu H  for the strike magnetic field on the ground
// only, closed as Occam2D closes it: H fixed at the top, no flux through
// the sides, and through the bottom the flux of the 1-D earth of the edge
// column with the more resistive top (Occam2D's "host"). On a mesh whose
// padding is short against the skin depth the closure decides the response,
// so it is Occam2D's, whose responses ours are compared with.
//
// The surface impedance at a site takes the vertical derivative of the
// field as Occam2D takes it, in both modes and at every site: down the
// site's node line, from the field less the host's 1-D field, with the
// host's own derivative added back (see Forward::Mode::solve). A lateral
// mean of the derivative (the reaction of the solved system at the site
// node) parts from Occam2D's responses by up to a tenth in log10 rho beside
// a block of strong contrast on the coarse meshes inversions use.
#include "mt2d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace numlib::mt2d {

namespace {

constexpr double pi = 3.14159265358979323846;

// The corners of a rectangle and its centre as local nodes 0..4 (top left,
// top right, bottom left, bottom right, centre), and the local nodes of its
// four triangles (0 top, 1 left, 2 bottom, 3 right).
constexpr int local_tri[4][3] = {{0, 1, 4}, {0, 4, 2}, {2, 4, 3}, {1, 3, 4}};

// The lower triangle of a symmetric 5 x 5 matrix, packed by rows.
constexpr int packed(int p, int q) { return p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p; }
constexpr int packed_size = 15;

// A grid of C x R rectangles. Corners are numbered down the node lines,
// corner (j, k) = j * (R + 1) + k, the numbering of the lattice solver;
// rectangle (j, k) is j * R + k.
struct Grid {
    int C = 0, R = 0;
    std::vector<double> y;      // node positions across, C + 1
    std::vector<double> z;      // node depths, R + 1
    std::vector<double> sigma;  // per triangle, as Section
    std::vector<int> block;     // per triangle, as Section (may be empty)

    int corner(int j, int k) const { return j * (R + 1) + k; }
    int corners() const { return (C + 1) * (R + 1); }
    int rect(int j, int k) const { return j * R + k; }
    double sig(int j, int k, int t) const {
        return sigma[(static_cast<std::size_t>(k) * C + j) * 4 + t];
    }
    // The four corners of rectangle (j, k) in local order.
    std::array<int, 4> rect_corners(int j, int k) const {
        return {corner(j, k), corner(j + 1, k), corner(j, k + 1), corner(j + 1, k + 1)};
    }
    // Whether triangle t of rectangle (j, k) and that of the rectangle
    // below it lie in one block.
    bool one_block_down(int j, int k, int t) const {
        const std::size_t a = (static_cast<std::size_t>(k) * C + j) * 4 + t;
        const std::size_t b = a + static_cast<std::size_t>(C) * 4;
        return block.empty() ? sigma[a] == sigma[b] : block[a] == block[b];
    }
};

// The stiffness and mass of triangle t on a rectangle w wide and h high are
// (h/w) P + (w/h) Q and w h N, with P, Q and N fixed for each of the four
// triangles (the gradients scale with 1/w and 1/h, the area with w h); here
// over the rectangle's five nodes, packed.
struct TriangleParts {
    std::array<double, packed_size> p{}, q{}, n{};
};

// The parts of the four triangles, and as the fifth their sum (a
// rectangle of one medium).
const std::array<TriangleParts, 5>& triangle_parts() {
    static const std::array<TriangleParts, 5> parts = [] {
        std::array<TriangleParts, 5> out;
        // The unit square's nodes as (across, down).
        const double pos[5][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}, {0.5, 0.5}};
        for (int t = 0; t < 4; ++t) {
            const int* n = local_tri[t];
            const double* p0 = pos[n[0]];
            const double* p1 = pos[n[1]];
            const double* p2 = pos[n[2]];
            const double b[3] = {p1[1] - p2[1], p2[1] - p0[1], p0[1] - p1[1]};
            const double c[3] = {p2[0] - p1[0], p0[0] - p2[0], p1[0] - p0[0]};
            const double area = 0.25;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j <= i; ++j) {
                    const int at = packed(n[i], n[j]);
                    out[t].p[at] += b[i] * b[j] / (4.0 * area);
                    out[t].q[at] += c[i] * c[j] / (4.0 * area);
                    out[t].n[at] += area / 12.0 * (i == j ? 2.0 : 1.0);
                }
        }
        for (int t = 0; t < 4; ++t)
            for (int e = 0; e < packed_size; ++e) {
                out[4].p[e] += out[t].p[e];
                out[4].q[e] += out[t].q[e];
                out[4].n[e] += out[t].n[e];
            }
        return out;
    }();
    return parts;
}

// The element matrix of rectangle (j, k) at one frequency: in TE stiffness
// plus i w mu sigma mass over all four triangles (air has sigma 0), in TM
// stiffness / sigma plus i w mu mass over its ground triangles. False when
// no triangle takes part.
bool rect_matrix(const Grid& g, int j, int k, bool te, cplx iwm, cplx a[5][5]) {
    const double w = g.y[j + 1] - g.y[j], h = g.z[k + 1] - g.z[k];
    const double hw = h / w, wh = w / h, area = w * h, wm = iwm.imag();
    const auto& parts = triangle_parts();
    auto put = [&](const double* ks, const double* ms) {
        for (int p = 0; p < 5; ++p)
            for (int q = 0; q <= p; ++q) {
                const int e = packed(p, q);
                a[p][q] = a[q][p] = cplx(ks[e], wm * ms[e]);
            }
    };
    const double s0 = g.sig(j, k, 0);
    if (s0 == g.sig(j, k, 1) && s0 == g.sig(j, k, 2) && s0 == g.sig(j, k, 3)) {
        // One medium: the whole rectangle's parts at once.
        if (!te && s0 <= 0) return false;
        const double kw = te ? 1.0 : 1.0 / s0, mw = te ? s0 * area : area;
        const TriangleParts& tp = parts[4];
        double ks[packed_size], ms[packed_size];
        for (int e = 0; e < packed_size; ++e) {
            ks[e] = kw * (hw * tp.p[static_cast<std::size_t>(e)] +
                          wh * tp.q[static_cast<std::size_t>(e)]);
            ms[e] = mw * tp.n[static_cast<std::size_t>(e)];
        }
        put(ks, ms);
        return true;
    }
    double ks[packed_size] = {}, ms[packed_size] = {};
    bool any = false;
    for (int t = 0; t < 4; ++t) {
        const double s = g.sig(j, k, t);
        if (!te && s <= 0) continue;
        any = true;
        const double kw = te ? 1.0 : 1.0 / s, mw = te ? s * area : area;
        const TriangleParts& tp = parts[static_cast<std::size_t>(t)];
        for (int e = 0; e < packed_size; ++e) {
            ks[e] += kw * (hw * tp.p[static_cast<std::size_t>(e)] +
                           wh * tp.q[static_cast<std::size_t>(e)]);
            ms[e] += mw * tp.n[static_cast<std::size_t>(e)];
        }
    }
    put(ks, ms);
    return any;
}

cplx inverse(cplx v) {
    const double den = std::norm(v);
    return {v.real() / den, -v.imag() / den};
}

// Conductivity of a rectangle seen by a 1-D column: the mean of its four
// triangles.
double cell_sigma(const Grid& g, int j, int k) {
    return 0.25 * (g.sig(j, k, 0) + g.sig(j, k, 1) + g.sig(j, k, 2) + g.sig(j, k, 3));
}

// The 1-D earth of column `column`: its rows (air, and masked ground below
// ground as a poor conductor) over a half-space of its last ground row.
struct EdgeColumn {
    std::vector<double> h, s;
    double below = 1e-8;
};

EdgeColumn edge_column(const Grid& g, int column) {
    EdgeColumn c;
    c.h.resize(g.R);
    c.s.resize(g.R);
    bool ground_seen = false;
    for (int k = 0; k < g.R; ++k) {
        c.h[k] = g.z[k + 1] - g.z[k];
        c.s[k] = cell_sigma(g, column, k);
        if (c.s[k] > 0) {
            ground_seen = true;
            c.below = c.s[k];
        } else if (ground_seen) {
            c.s[k] = 1e-8;
        }
    }
    return c;
}

// Fields down an edge column at the node depths, 1 at the grid's top.
std::vector<cplx> profile(const Column1D& col, bool te) {
    std::vector<cplx> f(col.te.size() + 1);
    f[0] = 1.0;
    for (std::size_t k = 0; k + 1 < f.size(); ++k) f[k + 1] = f[k] * (te ? col.te[k] : col.tm[k]);
    return f;
}

// First node row (from the top) of node line j that touches ground.
int surface_row(const Grid& g, int j) {
    for (int k = 0; k <= g.R; ++k)
        for (int kk = std::max(0, k - 1); kk <= std::min(g.R - 1, k); ++kk)
            for (int jj = std::max(0, j - 1); jj <= std::min(g.C - 1, j); ++jj)
                for (int t = 0; t < 4; ++t) {
                    if (g.sig(jj, kk, t) <= 0) continue;
                    const int corner = (j - jj) + 2 * (k - kk);  // local corner of (j, k)
                    const int* n = local_tri[t];
                    if (n[0] == corner || n[1] == corner || n[2] == corner) return k;
                }
    return g.R;
}

Grid ground_grid(const Section& s) {
    Grid g;
    g.C = s.columns();
    g.R = s.rows();
    g.y.assign(g.C + 1, 0.0);
    for (int j = 0; j < g.C; ++j) g.y[j + 1] = g.y[j] + s.column_widths[j];
    g.z.assign(g.R + 1, 0.0);
    for (int k = 0; k < g.R; ++k) g.z[k + 1] = g.z[k] + s.row_heights[k];
    g.sigma = s.sigma;
    if (s.block.size() == s.sigma.size()) g.block = s.block;
    return g;
}

// The ground grid with air rows on top: the first as thick as the top
// mesh row, each next one three times the one below, until the air is as
// high as the mesh is wide or deep.
Grid air_grid(const Grid& ground) {
    const double target = std::max(ground.y[ground.C] - ground.y[0], ground.z[ground.R]);
    std::vector<double> air;
    double h = std::max(ground.z[1] - ground.z[0], 1e-3), total = 0.0;
    while (total < target) {
        air.push_back(h);
        total += h;
        h *= 3.0;
    }
    Grid g;
    g.C = ground.C;
    g.R = ground.R + static_cast<int>(air.size());
    g.y = ground.y;
    g.z.clear();
    double z = -total;
    g.z.push_back(z);
    for (auto it = air.rbegin(); it != air.rend(); ++it) g.z.push_back(z += *it);
    g.z.back() = 0.0;
    for (int k = 1; k <= ground.R; ++k) g.z.push_back(ground.z[k]);
    g.sigma.assign(static_cast<std::size_t>(air.size()) * g.C * 4, 0.0);
    g.sigma.insert(g.sigma.end(), ground.sigma.begin(), ground.sigma.end());
    if (!ground.block.empty()) {
        g.block.assign(static_cast<std::size_t>(air.size()) * g.C * 4, 0);
        g.block.insert(g.block.end(), ground.block.begin(), ground.block.end());
    }
    return g;
}

}  // namespace

// One mode's frequency-independent set-up.
struct Forward::Mode {
    Grid g;
    bool te = false;
    std::vector<char> corner_fixed;          // by corner
    std::vector<char> centre_fixed;          // by rectangle (TM: touches air)
    std::vector<std::array<int, 10>> slots;  // by rectangle: lower pairs of its corners
    std::unique_ptr<LatticeOrdering> ordering;
    std::vector<int> site_row;  // the node row of each site
    // The host: the edge column whose 1-D field the site estimate takes as
    // the primary field, and whose 1-D earth closes the TM bottom.
    int host = 0;

    Mode(Grid grid, bool te_mode, const std::vector<int>& sites);
    bool solve(double omega, const std::vector<int>& sites, std::vector<SiteImpedance>& out,
               LatticeLdlt& solver) const;
};

namespace {

// Index of the pair (p, q), p >= q, of a rectangle's four corners.
constexpr int corner_pair(int p, int q) { return p * (p + 1) / 2 + q; }

}  // namespace

Forward::Mode::Mode(Grid grid, bool te_mode, const std::vector<int>& sites)
    : g(std::move(grid)), te(te_mode) {
    const int rects_count = g.C * g.R;
    centre_fixed.assign(static_cast<std::size_t>(rects_count), 0);
    corner_fixed.assign(static_cast<std::size_t>(g.corners()), 0);
    std::vector<char> touched(static_cast<std::size_t>(g.corners()), 0);
    if (!te)
        for (int j = 0; j < g.C; ++j)
            for (int k = 0; k < g.R; ++k) {
                // TM: every node of an air triangle is held at H = 1, and so
                // is a node no ground triangle touches.
                const int r = g.rect(j, k);
                const auto corners = g.rect_corners(j, k);
                bool any = false;
                for (int t = 0; t < 4; ++t) {
                    const bool air = g.sig(j, k, t) <= 0;
                    any = any || !air;
                    for (int q : local_tri[t]) {
                        if (q == 4) {
                            if (air) centre_fixed[static_cast<std::size_t>(r)] = 1;
                            continue;
                        }
                        const std::size_t v = static_cast<std::size_t>(corners[q]);
                        if (air)
                            corner_fixed[v] = 1;
                        else
                            touched[v] = 1;
                    }
                }
                if (!any) centre_fixed[static_cast<std::size_t>(r)] = 1;
            }
    if (te) {
        // The edges of the grid with air take the 1-D fields.
        for (int k = 0; k <= g.R; ++k)
            corner_fixed[static_cast<std::size_t>(g.corner(0, k))] =
                corner_fixed[static_cast<std::size_t>(g.corner(g.C, k))] = 1;
        for (int j = 0; j <= g.C; ++j)
            corner_fixed[static_cast<std::size_t>(g.corner(j, 0))] =
                corner_fixed[static_cast<std::size_t>(g.corner(j, g.R))] = 1;
    } else {
        for (int j = 0; j <= g.C; ++j) corner_fixed[static_cast<std::size_t>(g.corner(j, 0))] = 1;
        for (std::size_t v = 0; v < touched.size(); ++v)
            if (!touched[v]) corner_fixed[v] = 1;
    }
    // The host: the edge column whose top ground is the more resistive, the
    // left one on a tie.
    auto top_sigma = [&](int column) {
        for (int k = 0; k < g.R; ++k)
            if (const double s = cell_sigma(g, column, k); s > 0) return s;
        return 0.0;
    };
    host = top_sigma(g.C - 1) < top_sigma(0) ? g.C - 1 : 0;

    // The nodes whose values the sites read: three down each site's line.
    std::vector<int> wanted;
    for (int j : sites) {
        const int k = surface_row(g, j);
        site_row.push_back(k);
        for (int kk = k; kk <= std::min(g.R, k + 2); ++kk) wanted.push_back(g.corner(j, kk));
    }
    std::vector<char> free(corner_fixed.size());
    for (std::size_t v = 0; v < free.size(); ++v) free[v] = !corner_fixed[v];
    ordering = std::make_unique<LatticeOrdering>(g.C + 1, g.R + 1, free, wanted);

    slots.resize(static_cast<std::size_t>(rects_count));
    for (int j = 0; j < g.C; ++j)
        for (int k = 0; k < g.R; ++k) {
            const auto corners = g.rect_corners(j, k);
            auto& s = slots[static_cast<std::size_t>(g.rect(j, k))];
            for (int p = 0; p < 4; ++p)
                for (int q = 0; q <= p; ++q)
                    s[corner_pair(p, q)] = ordering->slot(corners[p], corners[q]);
        }
}

bool Forward::Mode::solve(double omega, const std::vector<int>& sites,
                          std::vector<SiteImpedance>& out, LatticeLdlt& solver) const {
    const cplx iwm(0.0, omega * mu0);

    // Fixed values: in TE the 1-D fields of the edge columns down the sides,
    // and between them along the top and bottom; in TM H = 1. Both need the
    // host's 1-D field (1 at the grid's top, as the fixed values).
    const EdgeColumn host_edge = edge_column(g, host);
    const Column1D host_col = layered_ratios(host_edge.h, host_edge.s, host_edge.below, omega);
    const std::vector<cplx> host_f = profile(host_col, te);
    std::vector<cplx> left, right;
    if (te) {
        const EdgeColumn le = edge_column(g, 0), re = edge_column(g, g.C - 1);
        left = profile(layered_ratios(le.h, le.s, le.below, omega), true);
        right = profile(layered_ratios(re.h, re.s, re.below, omega), true);
    }
    const double width = g.y[g.C] - g.y[0];
    auto fixed_value = [&](int j, int k) -> cplx {
        if (!te) return 1.0;
        if (j == 0) return left[static_cast<std::size_t>(k)];
        if (j == g.C) return right[static_cast<std::size_t>(k)];
        const double t = (g.y[j] - g.y[0]) / width;
        const std::size_t row = static_cast<std::size_t>(k);
        return (1.0 - t) * left[row] + t * right[row];
    };

    solver.reset(*ordering);
    for (int j = 0; j < g.C; ++j)
        for (int k = 0; k < g.R; ++k) {
            const int r = g.rect(j, k);
            cplx a[5][5];
            if (!rect_matrix(g, j, k, te, iwm, a)) continue;
            const auto corners = g.rect_corners(j, k);
            cplx centre_load[4] = {};
            if (!centre_fixed[static_cast<std::size_t>(r)]) {
                // Eliminate the centre: a_pq -= a_p4 a_4q / a_44.
                const cplx inv = inverse(a[4][4]);
                for (int p = 0; p < 4; ++p) {
                    const cplx f = a[p][4] * inv;
                    for (int q = 0; q <= p; ++q) a[p][q] -= f * a[4][q];
                }
            } else {
                for (int p = 0; p < 4; ++p) centre_load[p] = -a[p][4];  // times H = 1
            }
            const auto& s = slots[static_cast<std::size_t>(r)];
            for (int p = 0; p < 4; ++p) {
                const int vp = corners[p];
                if (corner_fixed[static_cast<std::size_t>(vp)]) continue;
                cplx load = centre_load[p];
                for (int q = 0; q < 4; ++q) {
                    const int vq = corners[q];
                    const cplx apq = q <= p ? a[p][q] : a[q][p];
                    if (corner_fixed[static_cast<std::size_t>(vq)])
                        load -= apq * fixed_value(j + (q & 1), k + (q >> 1));
                    else if (q <= p)
                        solver.add(s[corner_pair(p, q)], apq);
                }
                if (load != cplx(0.0)) solver.add_rhs(vp, load);
            }
        }
    if (!te) {
        // The bottom's flux, rho dH/dz = -eta H of the host's half-space.
        const cplx eta = iwm / std::sqrt(iwm * host_edge.below);
        const cplx flux = -eta * host_f[static_cast<std::size_t>(g.R)];
        for (int j = 0; j <= g.C; ++j) {
            const int v = g.corner(j, g.R);
            if (corner_fixed[static_cast<std::size_t>(v)]) continue;
            const double half =
                0.5 * ((j > 0 ? g.y[j] - g.y[j - 1] : 0.0) + (j < g.C ? g.y[j + 1] - g.y[j] : 0.0));
            solver.add_rhs(v, flux * half);
        }
    }
    if (!solver.factor_and_solve()) return false;

    auto value = [&](int j, int k) {
        const int v = g.corner(j, k);
        return corner_fixed[static_cast<std::size_t>(v)] ? fixed_value(j, k) : solver.solution(v);
    };

    // Each site's impedance from the vertical derivative on its node line,
    // as Occam2D takes it: the parabola through the secondary field (the
    // field less the host's 1-D field) at the site node and the two nodes
    // below it, differentiated at the site, and the host's own derivative
    // added back. A straight line through two nodes instead when the two
    // rows below the site belong to different blocks on either side of the
    // line (different blocks, not merely different values), or the mesh
    // ends. TE: H = (dE/dz) / (-i w mu). TM: Ey = -rho dH/dz with the
    // conductivity right of the line (left of it at the mesh's right end):
    // across a vertical resistivity edge Ey jumps, and the site takes that
    // of the block to its right.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const int jn = sites[i], kn = site_row[i];
        cplx& z = te ? out[i].te : out[i].tm;
        if (kn + 1 > g.R) {
            z = nan;  // no ground under the site
            continue;
        }
        auto secondary = [&](int row) {
            return value(jn, row) - host_f[static_cast<std::size_t>(row)];
        };
        const double h1 = g.z[kn + 1] - g.z[kn];
        bool parabola = kn + 2 <= g.R;
        if (parabola && jn < g.C) parabola = g.one_block_down(jn, kn, 1);
        if (parabola && jn > 0) parabola = g.one_block_down(jn - 1, kn, 3);
        cplx slope;
        if (parabola) {
            const double h2 = g.z[kn + 2] - g.z[kn + 1];
            const cplx r1 = secondary(kn), r2 = secondary(kn + 1), r3 = secondary(kn + 2);
            const double den = h1 * h2 * h2 + h1 * h1 * h2;
            const cplx b = ((r3 - r2) * h1 * h1 - (r1 - r2) * h2 * h2) / den;
            const cplx c = ((r3 - r2) * h1 + (r1 - r2) * h2) / den;
            slope = b - 2.0 * c * h1;
        } else {
            slope = (secondary(kn + 1) - secondary(kn)) / h1;
        }
        // The host's derivative at the top of its row kn, from its impedance
        // there: dE/dz = -i w mu E / Z, dH/dz = -sigma Z H (0 in air).
        const std::size_t row = static_cast<std::size_t>(kn);
        const cplx field = value(jn, kn);
        if (te) {
            slope -= iwm * host_f[row] / host_col.z[row];
            z = -iwm * field / slope;
            continue;
        }
        if (host_edge.s[row] > 0) slope -= host_edge.s[row] * host_col.z[row] * host_f[row];
        double s_site = jn < g.C ? g.sig(jn, kn, 1) : 0.0;
        if (!(s_site > 0) && jn > 0) s_site = g.sig(jn - 1, kn, 3);
        z = s_site > 0 ? -slope / (s_site * field) : cplx(nan);
    }
    return true;
}

Forward::Forward(const Section& section, const std::vector<int>& site_nodes, bool te, bool tm)
    : sites_(site_nodes) {
    const Grid ground = ground_grid(section);
    if (te) te_ = std::make_unique<Mode>(air_grid(ground), true, sites_);
    if (tm) tm_ = std::make_unique<Mode>(ground, false, sites_);
}

Forward::~Forward() = default;

std::size_t Forward::workspace_bytes() const {
    std::size_t bytes = 0;
    for (const Mode* m : {te_.get(), tm_.get()})
        if (m) bytes = std::max(bytes, m->ordering->workspace_bytes());
    return bytes;
}

bool Forward::solve(double frequency, bool want_te, bool want_tm, std::vector<SiteImpedance>& out,
                    Workspace& scratch) const {
    const double omega = 2.0 * pi * frequency;
    out.assign(sites_.size(), SiteImpedance{});
    if (want_te && te_ && !te_->solve(omega, sites_, out, scratch.solver)) return false;
    if (want_tm && tm_ && !tm_->solve(omega, sites_, out, scratch.solver)) return false;
    for (const auto& z : out)
        for (const cplx& c : {z.te, z.tm})
            if (!std::isfinite(c.real()) || !std::isfinite(c.imag())) return false;
    return true;
}

Column1D layered_ratios(const std::vector<double>& h, const std::vector<double>& sigma,
                        double sigma_below, double omega) {
    const cplx iwm(0.0, omega * mu0);
    const std::size_t n = h.size();
    Column1D out;
    out.te.assign(n, 1.0);
    out.tm.assign(n, 1.0);
    out.z.assign(n, 0.0);
    cplx zb = iwm / std::sqrt(iwm * sigma_below);
    for (std::size_t i = n; i-- > 0;) {
        if (sigma[i] <= 0) {
            out.te[i] = zb / (zb + iwm * h[i]);
            out.tm[i] = 1.0;
            zb += iwm * h[i];
        } else {
            const cplx k = std::sqrt(iwm * sigma[i]);
            const cplx eta = iwm / k;
            const cplx r = (zb - eta) / (zb + eta);
            const cplx e = std::exp(-k * h[i]);
            const cplx e2 = e * e;
            out.te[i] = e * (1.0 + r) / (1.0 + r * e2);
            out.tm[i] = e * (1.0 - r) / (1.0 - r * e2);
            zb = eta * (1.0 + r * e2) / (1.0 - r * e2);
        }
        out.z[i] = zb;
    }
    out.z_top = zb;
    return out;
}

double apparent_resistivity(cplx z, double omega) { return std::norm(z) / (omega * mu0); }

double phase_degrees(cplx z) { return std::atan2(z.imag(), z.real()) * 180.0 / pi; }

}  // namespace numlib::mt2d
