// MINC: minimum-curvature gridding of scattered points.
//
// The surface u on the nodes minimises the discrete thin-plate energy
//   sum u_xx^2 + 2 u_xy^2 + u_yy^2
// (second differences inside the grid, so the edges are free and every
// plane costs nothing) subject to the bilinear interpolation of u matching
// each data point. The constraints are enforced with an augmented
// Lagrangian: the sparse symmetric system A + w B'B is factored once and
// each multiplier update is one more solve with that factor.
#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geosoft_grid.h"
#include "occam/formats/occam_text.h"
#include "qnd_numlib.h"

namespace {

using SpMat = Eigen::SparseMatrix<double>;
using Triplet = Eigen::Triplet<double>;

struct Point {
    double x, y, v;  // x, y in node units (node i at x = i)
};

bool read_points(const std::string& path, int values_per_record, int column, float dummy,
                 int transform, std::vector<std::pair<double, double>>& xy,
                 std::vector<double>& v) {
    std::string bytes, error;
    if (!occam::formats::read_file_bytes(path, bytes, error)) return false;
    const std::size_t record = 4 * static_cast<std::size_t>(2 + values_per_record);
    if (bytes.size() % record != 0) return false;
    auto get = [&](std::size_t offset) {
        unsigned char b[4];
        std::memcpy(b, bytes.data() + offset, 4);
        if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + 4);
        float f;
        std::memcpy(&f, b, 4);
        return f;
    };
    for (std::size_t r = 0; r < bytes.size() / record; ++r) {
        const float x = get(r * record), y = get(r * record + 4);
        const float value = get(r * record + 4 * static_cast<std::size_t>(1 + column));
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(value) || value <= dummy)
            continue;
        if (transform == 2 && !(value > 0)) continue;
        xy.emplace_back(x, y);
        v.push_back(transform == 2 ? std::log10(static_cast<double>(value)) : value);
    }
    return true;
}

// Nested dissection of the node grid: a rectangle's two halves first, then
// the two node lines between them (the energy couples nodes up to two
// apart). Each call is one node of the elimination tree, pushed after its
// children, so the list is in elimination order.
struct TreeNode {
    std::vector<int> vars;
    std::vector<int> children;
};

int dissect(int nx, int i0, int i1, int j0, int j1, std::vector<TreeNode>& tree) {
    const int w = i1 - i0, h = j1 - j0;
    if (w <= 0 || h <= 0) return -1;
    TreeNode node;
    auto take = [&](int a0, int a1, int b0, int b1) {
        for (int j = b0; j < b1; ++j)
            for (int i = a0; i < a1; ++i) node.vars.push_back(i + nx * j);
    };
    if (w * h <= 64 || (w <= 4 && h <= 4)) {
        take(i0, i1, j0, j1);
    } else if (w >= h) {
        const int mid = i0 + w / 2 - 1;
        for (int c : {dissect(nx, i0, mid, j0, j1, tree), dissect(nx, mid + 2, i1, j0, j1, tree)})
            if (c >= 0) node.children.push_back(c);
        take(mid, mid + 2, j0, j1);
    } else {
        const int mid = j0 + h / 2 - 1;
        for (int c : {dissect(nx, i0, i1, j0, mid, tree), dissect(nx, i0, i1, mid + 2, j1, tree)})
            if (c >= 0) node.children.push_back(c);
        take(i0, i1, mid, mid + 2);
    }
    tree.push_back(std::move(node));
    return static_cast<int>(tree.size()) - 1;
}

// Multifrontal Cholesky factor of a symmetric positive definite matrix
// along a nested-dissection tree: each tree node eliminates its own
// variables from a dense front and hands the Schur complement on its
// boundary to its parent, so the work runs in dense blocks.
class FrontalCholesky {
  public:
    bool factor(const SpMat& K, std::vector<TreeNode> tree) {
        const int n = static_cast<int>(K.rows());
        tree_ = std::move(tree);
        fronts_.assign(tree_.size(), Front{});
        std::vector<int> pos(n, -1);
        int next = 0;
        for (const TreeNode& t : tree_)
            for (int v : t.vars) pos[v] = next++;
        if (next != n) return false;
        std::vector<int> loc(n, -1), stamp(n, -1);
        std::vector<Eigen::MatrixXd> update(tree_.size());
        for (std::size_t t = 0; t < tree_.size(); ++t) {
            Front& f = fronts_[t];
            f.S = tree_[t].vars;
            int last = -1;
            for (int v : f.S) last = std::max(last, pos[v]);
            const int tag = static_cast<int>(t);
            for (int v : f.S)
                for (SpMat::InnerIterator it(K, v); it; ++it) {
                    const int u = static_cast<int>(it.row());
                    if (pos[u] > last && stamp[u] != tag) stamp[u] = tag, f.B.push_back(u);
                }
            for (int c : tree_[t].children)
                for (int u : fronts_[c].B)
                    if (pos[u] > last && stamp[u] != tag) stamp[u] = tag, f.B.push_back(u);
            const int ns = static_cast<int>(f.S.size()), nb = static_cast<int>(f.B.size());
            for (int i = 0; i < ns; ++i) loc[f.S[i]] = i;
            for (int i = 0; i < nb; ++i) loc[f.B[i]] = ns + i;

            Eigen::MatrixXd F = Eigen::MatrixXd::Zero(ns + nb, ns + nb);
            for (int i = 0; i < ns; ++i)
                for (SpMat::InnerIterator it(K, f.S[i]); it; ++it) {
                    const int r = loc[it.row()];
                    if (r >= 0) F(r, i) += it.value();
                }
            for (int c : tree_[t].children) {
                const std::vector<int>& cb = fronts_[c].B;
                const Eigen::MatrixXd& U = update[c];
                for (int b = 0; b < static_cast<int>(cb.size()); ++b) {
                    const int col = loc[cb[b]];
                    for (int a = 0; a < static_cast<int>(cb.size()); ++a)
                        F(loc[cb[a]], col) += U(a, b);
                }
                update[c] = Eigen::MatrixXd();
            }
            Eigen::LLT<Eigen::MatrixXd> llt(F.topLeftCorner(ns, ns));
            if (llt.info() != Eigen::Success) return false;
            f.L = llt.matrixL();
            if (nb > 0) {
                // W = F_BS L^-T; the parent gets F_BB - W W'.
                f.W = f.L.triangularView<Eigen::Lower>()
                          .solve(F.bottomLeftCorner(nb, ns).transpose())
                          .transpose();
                update[t] = F.bottomRightCorner(nb, nb);
                update[t].selfadjointView<Eigen::Lower>().rankUpdate(f.W, -1.0);
                update[t].triangularView<Eigen::StrictlyUpper>() = update[t].transpose();
            }
            for (int v : f.S) loc[v] = -1;
            for (int v : f.B) loc[v] = -1;
        }
        return true;
    }

    Eigen::VectorXd solve(Eigen::VectorXd x) const {
        Eigen::VectorXd s, b;
        for (const Front& f : fronts_) {
            gather(x, f.S, s);
            f.L.triangularView<Eigen::Lower>().solveInPlace(s);
            scatter(s, f.S, x);
            if (!f.B.empty()) {
                gather(x, f.B, b);
                b.noalias() -= f.W * s;
                scatter(b, f.B, x);
            }
        }
        for (auto it = fronts_.rbegin(); it != fronts_.rend(); ++it) {
            const Front& f = *it;
            gather(x, f.S, s);
            if (!f.B.empty()) {
                gather(x, f.B, b);
                s.noalias() -= f.W.transpose() * b;
            }
            f.L.transpose().triangularView<Eigen::Upper>().solveInPlace(s);
            scatter(s, f.S, x);
        }
        return x;
    }

  private:
    struct Front {
        std::vector<int> S, B;
        Eigen::MatrixXd L, W;
    };
    static void gather(const Eigen::VectorXd& x, const std::vector<int>& idx,
                       Eigen::VectorXd& out) {
        out.resize(static_cast<Eigen::Index>(idx.size()));
        for (std::size_t k = 0; k < idx.size(); ++k) out[static_cast<Eigen::Index>(k)] = x[idx[k]];
    }
    static void scatter(const Eigen::VectorXd& v, const std::vector<int>& idx, Eigen::VectorXd& x) {
        for (std::size_t k = 0; k < idx.size(); ++k) x[idx[k]] = v[static_cast<Eigen::Index>(k)];
    }
    std::vector<TreeNode> tree_;
    std::vector<Front> fronts_;
};

// The surface on nx x ny nodes (index i + nx*j) through the points.
std::vector<double> minimum_curvature(int nx, int ny, double ratio, const std::vector<Point>& pts) {
    const int n = nx * ny;
    auto id = [nx](int i, int j) { return i + nx * j; };

    // Rows of the energy operator: u_xx, u_yy (scaled to x units by the
    // spacing ratio dx/dy) and sqrt(2) u_xy.
    std::vector<Triplet> d;
    int row = 0;
    const double r2 = ratio * ratio, rxy = std::sqrt(2.0) * ratio;
    for (int j = 0; j < ny; ++j)
        for (int i = 1; i + 1 < nx; ++i, ++row) {
            d.emplace_back(row, id(i - 1, j), 1.0);
            d.emplace_back(row, id(i, j), -2.0);
            d.emplace_back(row, id(i + 1, j), 1.0);
        }
    for (int j = 1; j + 1 < ny; ++j)
        for (int i = 0; i < nx; ++i, ++row) {
            d.emplace_back(row, id(i, j - 1), r2);
            d.emplace_back(row, id(i, j), -2.0 * r2);
            d.emplace_back(row, id(i, j + 1), r2);
        }
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i, ++row) {
            d.emplace_back(row, id(i, j), rxy);
            d.emplace_back(row, id(i + 1, j), -rxy);
            d.emplace_back(row, id(i, j + 1), -rxy);
            d.emplace_back(row, id(i + 1, j + 1), rxy);
        }
    SpMat D(std::max(row, 1), n);
    D.setFromTriplets(d.begin(), d.end());

    // Bilinear interpolation rows of the points.
    const int m = static_cast<int>(pts.size());
    std::vector<Triplet> b;
    Eigen::VectorXd data(m);
    double mean = 0;
    for (int k = 0; k < m; ++k) {
        const Point& p = pts[k];
        const int i0 = nx > 1 ? std::clamp(static_cast<int>(std::floor(p.x)), 0, nx - 2) : 0;
        const int j0 = ny > 1 ? std::clamp(static_cast<int>(std::floor(p.y)), 0, ny - 2) : 0;
        const double tx = nx > 1 ? p.x - i0 : 0.0, ty = ny > 1 ? p.y - j0 : 0.0;
        const int i1 = nx > 1 ? i0 + 1 : i0, j1 = ny > 1 ? j0 + 1 : j0;
        b.emplace_back(k, id(i0, j0), (1 - tx) * (1 - ty));
        b.emplace_back(k, id(i1, j0), tx * (1 - ty));
        b.emplace_back(k, id(i0, j1), (1 - tx) * ty);
        b.emplace_back(k, id(i1, j1), tx * ty);
        data[k] = p.v;
        mean += p.v;
    }
    mean /= m;
    SpMat B(m, n);
    B.setFromTriplets(b.begin(), b.end());  // duplicates (1-D grids) are summed

    // A tiny pull towards the mean fixes what neither the energy nor the
    // points decide (fewer than three points, or points on one line).
    const double w = 1.0e4, eps = 1.0e-9;
    SpMat K = SpMat(D.transpose()) * D + w * (SpMat(B.transpose()) * B);
    for (int k = 0; k < n; ++k) K.coeffRef(k, k) += eps;
    K.makeCompressed();

    std::vector<TreeNode> tree;
    dissect(nx, 0, nx, 0, ny, tree);
    FrontalCholesky solver;
    if (!solver.factor(K, std::move(tree))) return {};

    double scale = 0;
    for (int k = 0; k < m; ++k) scale = std::max(scale, std::abs(data[k] - mean));
    const double tolerance = 1e-9 * std::max(scale, 1e-30) + 1e-14 * std::abs(mean);
    const SpMat Bt = B.transpose();
    Eigen::VectorXd lambda = Eigen::VectorXd::Zero(m);
    Eigen::VectorXd u;
    for (int iter = 0; iter < 200; ++iter) {
        Eigen::VectorXd rhs = Bt * (w * data + lambda);
        rhs.array() += eps * mean;
        u = solver.solve(rhs);
        const Eigen::VectorXd residual = data - B * u;
        if (residual.lpNorm<Eigen::Infinity>() <= tolerance) break;
        lambda += w * residual;
    }
    return std::vector<double>(u.data(), u.data() + n);
}

}  // namespace

QND_EXPORT void MINC(const char* grid_path, int grid_path_length, const float* x0, const float* y0,
                     const float* dx, const float* dy, const int* nx, const int* ny,
                     const int* blank_radius, const char* point_path, int point_path_length,
                     const int* value_column, const float* dummy, const int* values_per_record,
                     const int* transform, int* reserved_1, int* reserved_2, int* reserved_3,
                     int* reserved_4, int* status) {
    auto done = [&](int st) {
        if (status) *status = st;
    };
    if (!grid_path || grid_path_length <= 0 || !x0 || !y0 || !dx || !dy || !nx || !ny ||
        !blank_radius || !point_path || point_path_length <= 0 || !value_column || !dummy ||
        !values_per_record || !transform)
        return done(-1);
    const std::string grid_file(grid_path, static_cast<std::size_t>(grid_path_length));
    const std::string point_file(point_path, static_cast<std::size_t>(point_path_length));
    if (grid_file.find('\0') != std::string::npos || point_file.find('\0') != std::string::npos)
        return done(-1);
    if ((*transform != 1 && *transform != 2) || *values_per_record < 1 || *values_per_record > 64 ||
        *value_column < 1 || *value_column > *values_per_record || *blank_radius < 0)
        return done(-3);
    const qnd::GridGeometry g{*nx, *ny, *x0, *y0, *dx, *dy};
    if (!qnd::grid_geometry_ok(g, 4.0e6)) return done(-1);

    std::vector<std::pair<double, double>> xy;
    std::vector<double> values;
    if (!read_points(point_file, *values_per_record, *value_column, *dummy, *transform, xy, values))
        return done(-2);

    // Points in node units; those more than half a cell outside the grid
    // are left out; those sharing a nearest node are joined at their mean.
    std::map<std::pair<int, int>, std::pair<Point, int>> joined;
    for (std::size_t k = 0; k < xy.size(); ++k) {
        const double px = (xy[k].first - g.x0) / g.dx, py = (xy[k].second - g.y0) / g.dy;
        if (px < -0.5 || py < -0.5 || px > g.nx - 0.5 || py > g.ny - 0.5) continue;
        const std::pair<int, int> node{static_cast<int>(std::lround(px)),
                                       static_cast<int>(std::lround(py))};
        auto& slot = joined[node];
        slot.first.x += px;
        slot.first.y += py;
        slot.first.v += values[k];
        ++slot.second;
    }
    std::vector<Point> pts;
    pts.reserve(joined.size());
    for (const auto& [node, sum] : joined) {
        const double c = sum.second;
        pts.push_back({sum.first.x / c, sum.first.y / c, sum.first.v / c});
    }

    const std::size_t count = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny);
    std::vector<float> grid(count, qnd::kGeosoftDummy);
    int st = 0;
    if (pts.empty()) {
        st = -4;
    } else {
        const std::vector<double> u = minimum_curvature(g.nx, g.ny, g.dx / g.dy, pts);
        if (u.size() != count) return done(-2);
        for (std::size_t k = 0; k < count; ++k)
            grid[k] = static_cast<float>(*transform == 2 ? std::pow(10.0, u[k]) : u[k]);
        if (*blank_radius > 0) {
            const double r2 = static_cast<double>(*blank_radius) * *blank_radius;
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i) {
                    bool near = false;
                    for (const Point& p : pts)
                        if ((p.x - i) * (p.x - i) + (p.y - j) * (p.y - j) <= r2) {
                            near = true;
                            break;
                        }
                    if (!near) grid[i + static_cast<std::size_t>(g.nx) * j] = qnd::kGeosoftDummy;
                }
        }
    }
    if (!qnd::write_geosoft_grid(grid_file, g, grid)) return done(-2);
    done(st);
}
