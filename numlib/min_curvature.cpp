// Minimum-curvature surface: the operator, the constraints, the
// augmented-Lagrangian loop and its two solvers (see min_curvature.h).
#include "min_curvature.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "thread_count.h"

namespace numlib {
namespace {

std::atomic<int> requested_threads{0};

// A few worker threads that run the tasks 0..count-1 of one job at a time.
// Which thread runs which task never changes a result: tasks write apart,
// and sums are split into tasks of a fixed size and added in task order.
class Workers {
  public:
    static Workers& shared() {
        static Workers w;
        return w;
    }

    int threads() const {
        const int want = requested_threads.load();
        return std::clamp(want > 0 ? want : library_threads(8), 1, 64);
    }

    template <class F>
    void run(int count, F&& task) {
        const int t = std::min(threads(), count);
        if (t <= 1) {
            for (int k = 0; k < count; ++k) task(k);
            return;
        }
        std::unique_lock<std::mutex> job_lock(job_mutex_);  // one job at a time
        grow(t - 1);
        std::function<void(int)> f = std::ref(task);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task_ = &f;
            count_ = count;
            next_.store(0);
            active_ = t - 1;
            busy_ = t - 1;
            ++generation_;
        }
        wake_.notify_all();
        work();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
        task_ = nullptr;
    }

    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : pool_) t.join();
    }

  private:
    void grow(int helpers) {
        while (static_cast<int>(pool_.size()) < helpers) {
            const int index = static_cast<int>(pool_.size());
            pool_.emplace_back([this, index] { loop(index); });
        }
    }

    void work() {
        for (int k; (k = next_.fetch_add(1)) < count_;) (*task_)(k);
    }

    void loop(int index) {
        unsigned long seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                if (index >= active_) continue;
            }
            work();
            std::lock_guard<std::mutex> lock(mutex_);
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::mutex job_mutex_, mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> pool_;
    std::function<void(int)>* task_ = nullptr;
    std::atomic<int> next_{0};
    int count_ = 0, active_ = 0, busy_ = 0;
    unsigned long generation_ = 0;
    bool stop_ = false;
};

// Rows per task of the vector loops, and the size below which a loop runs
// on the calling thread (waking the workers costs more).
constexpr int kChunk = 16384, kSerialBelow = 2 * kChunk;

// Runs the tasks 0..count-1 of a loop over `rows` rows: on the calling
// thread below kSerialBelow rows, else shared among the workers.
template <class F>
void run_tasks(int rows, int count, F&& task) {
    if (rows < kSerialBelow) {
        for (int t = 0; t < count; ++t) task(t);
    } else {
        Workers::shared().run(count, task);
    }
}

template <class F>
void for_chunks(int n, F&& f) {
    const int tasks = (n + kChunk - 1) / kChunk;
    run_tasks(n, tasks, [&](int t) { f(t * kChunk, std::min(n, (t + 1) * kChunk)); });
}

using SpMat = Eigen::SparseMatrix<double>;
using RowMat = Eigen::SparseMatrix<double, Eigen::RowMajor>;
using Triplet = Eigen::Triplet<double>;
using Vec = Eigen::VectorXd;

// The constraint weight and the tiny pull towards the mean, which fixes
// what neither the energy nor the points decide (fewer than three points,
// or points on one line).
constexpr double kWeight = 1.0e4, kPull = 1.0e-9;
// How loosely an iterative solve may end while the multipliers still move:
// this fraction of the change that the last misfit makes to the right-hand
// side.
constexpr double kLoose = 1.0e-2;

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

// Bilinear interpolation rows of the points, their values and mean.
struct Constraints {
    SpMat B;
    Vec data;
    double mean = 0;
};

Constraints point_constraints(int nx, int ny, const std::vector<CurvaturePoint>& pts) {
    const int m = static_cast<int>(pts.size());
    std::vector<Triplet> b;
    Constraints c;
    c.data.resize(m);
    for (int k = 0; k < m; ++k) {
        const CurvaturePoint& p = pts[k];
        const int i0 = nx > 1 ? std::clamp(static_cast<int>(std::floor(p.x)), 0, nx - 2) : 0;
        const int j0 = ny > 1 ? std::clamp(static_cast<int>(std::floor(p.y)), 0, ny - 2) : 0;
        const double tx = nx > 1 ? p.x - i0 : 0.0, ty = ny > 1 ? p.y - j0 : 0.0;
        const int i1 = nx > 1 ? i0 + 1 : i0, j1 = ny > 1 ? j0 + 1 : j0;
        b.emplace_back(k, i0 + nx * j0, (1 - tx) * (1 - ty));
        b.emplace_back(k, i1 + nx * j0, tx * (1 - ty));
        b.emplace_back(k, i0 + nx * j1, (1 - tx) * ty);
        b.emplace_back(k, i1 + nx * j1, tx * ty);
        c.data[k] = p.v;
        c.mean += p.v;
    }
    c.mean /= m;
    c.B.resize(m, nx * ny);
    c.B.setFromTriplets(b.begin(), b.end());  // duplicates (1-D grids) are summed
    return c;
}

// The augmented-Lagrangian loop: solve (A + w B'B + eps) u = B'(w d + l)
// + eps mean, move the multipliers l by w times the misfit, until every
// point is matched to 1e-9 of the data's spread. `solve` starts from the
// u it is given (the last solution), may stop at a residual of `loose`
// (2-norm; an iterative solver gains nothing from solving exactly for
// multipliers that are still moving) and returns false when it fails. Once
// the points are matched, a loose solution is solved once more in full and
// checked again. An `exact` solver is never asked for less.
using Solve = std::function<bool(const Vec& rhs, Vec& u, double loose)>;

std::vector<double> honour_points(const Constraints& c, int n, const Solve& solve, bool exact) {
    const int m = static_cast<int>(c.data.size());
    double scale = 0;
    for (int k = 0; k < m; ++k) scale = std::max(scale, std::abs(c.data[k] - c.mean));
    const double tolerance = 1e-9 * std::max(scale, 1e-30) + 1e-14 * std::abs(c.mean);
    const SpMat Bt = c.B.transpose();
    Vec lambda = Vec::Zero(m);
    Vec u = Vec::Constant(n, c.mean);
    double loose = exact ? 0.0 : kLoose * kWeight * (c.data.array() - c.mean).matrix().norm();
    for (int iter = 0; iter < 200; ++iter) {
        Vec rhs = Bt * (kWeight * c.data + lambda);
        rhs.array() += kPull * c.mean;
        if (!solve(rhs, u, loose)) return {};
        const Vec residual = c.data - c.B * u;
        if (residual.lpNorm<Eigen::Infinity>() <= tolerance) {
            if (loose == 0) break;
            loose = 0;
            continue;
        }
        lambda += kWeight * residual;
        loose = exact ? 0.0 : kLoose * kWeight * residual.norm();
    }
    return std::vector<double>(u.data(), u.data() + n);
}

// The energy's three second differences, each a row of the operator D for
// every place it fits on the grid: u_xx, u_yy (scaled to x units by the
// spacing ratio dx/dy) and sqrt(2) u_xy. A difference at (i, j) takes the
// nodes (i + di[q], j + dj[q]) with the coefficients c[q]; it spans
// `width` x `height` nodes.
struct Difference {
    int count, width, height;
    int di[4], dj[4];
    double c[4];
};

std::array<Difference, 3> differences(double ratio) {
    const double r2 = ratio * ratio, rxy = std::sqrt(2.0) * ratio;
    return {{{3, 3, 1, {0, 1, 2}, {0, 0, 0}, {1.0, -2.0, 1.0}},
             {3, 1, 3, {0, 0, 0}, {0, 1, 2}, {r2, -2.0 * r2, r2}},
             {4, 2, 2, {0, 1, 0, 1}, {0, 0, 1, 1}, {rxy, -rxy, -rxy, rxy}}}};
}

std::vector<double> direct_surface(int nx, int ny, double ratio, const Constraints& c) {
    const int n = nx * ny;

    // The rows of the energy operator, each difference in turn.
    std::vector<Triplet> d;
    int row = 0;
    for (const Difference& f : differences(ratio))
        for (int j = 0; j + f.height <= ny; ++j)
            for (int i = 0; i + f.width <= nx; ++i, ++row)
                for (int q = 0; q < f.count; ++q)
                    d.emplace_back(row, i + f.di[q] + nx * (j + f.dj[q]), f.c[q]);
    SpMat D(std::max(row, 1), n);
    D.setFromTriplets(d.begin(), d.end());

    SpMat K = SpMat(D.transpose()) * D + kWeight * (SpMat(c.B.transpose()) * c.B);
    for (int k = 0; k < n; ++k) K.coeffRef(k, k) += kPull;
    K.makeCompressed();

    std::vector<TreeNode> tree;
    dissect(nx, 0, nx, 0, ny, tree);
    FrontalCholesky solver;
    if (!solver.factor(K, std::move(tree))) return {};
    return honour_points(
        c, n,
        [&](const Vec& rhs, Vec& u, double) {
            u = solver.solve(rhs);
            return true;
        },
        true);
}

// ---- Multigrid ----

// A row-major sparse matrix.
struct Csr {
    int rows = 0, cols = 0;
    std::vector<int> start{0}, col;
    std::vector<double> val;
    void add(int c, double v) {
        col.push_back(c);
        val.push_back(v);
    }
    void end_row() {
        start.push_back(static_cast<int>(col.size()));
        ++rows;
    }
    template <class F>
    void for_row(int r, F&& f) const {
        for (int k = start[static_cast<std::size_t>(r)]; k < start[static_cast<std::size_t>(r) + 1];
             ++k)
            f(col[static_cast<std::size_t>(k)], val[static_cast<std::size_t>(k)]);
    }
    double dot_row(int r, const double* x) const {
        const int* c = col.data();
        const double* v = val.data();
        int k = start[static_cast<std::size_t>(r)];
        const int end = start[static_cast<std::size_t>(r) + 1];
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (; k + 4 <= end; k += 4) {
            s0 += v[k] * x[c[k]];
            s1 += v[k + 1] * x[c[k + 1]];
            s2 += v[k + 2] * x[c[k + 2]];
            s3 += v[k + 3] * x[c[k + 3]];
        }
        for (; k < end; ++k) s0 += v[k] * x[c[k]];
        return (s0 + s1) + (s2 + s3);
    }
};

// The energy's coefficients in the row of node (i, j), on a 5 x 5 window
// centred on it (acc[dj + 2][di + 2]), with the pull on the diagonal.
void operator_row(int nx, int ny, double ratio, int i, int j, double (&acc)[5][5]) {
    for (auto& r : acc)
        for (double& v : r) v = 0;
    // Each energy row through node (i, j), a difference placed at (ci, cj):
    // its coefficient there times every coefficient of the row.
    for (const Difference& f : differences(ratio))
        for (int cj = std::max(0, j - f.height + 1); cj <= std::min(ny - f.height, j); ++cj)
            for (int ci = std::max(0, i - f.width + 1); ci <= std::min(nx - f.width, i); ++ci) {
                double own = 0;
                for (int q = 0; q < f.count; ++q)
                    if (ci + f.di[q] == i && cj + f.dj[q] == j) own += f.c[q];
                for (int q = 0; q < f.count; ++q)
                    acc[cj + f.dj[q] - j + 2][ci + f.di[q] - i + 2] += own * f.c[q];
            }
    acc[2][2] += kPull;
}

// The full operator A + w B'B + eps on a grid of at least 5 x 5 nodes,
// without storing its rows: the energy's row depends only on how near the
// node lies to each edge (25 kinds of row), and the points add their terms
// on the few nodes they touch.
class GridOperator {
  public:
    GridOperator(int nx, int ny, double ratio, const Constraints& c, double weight)
        : n_(nx * ny), kind_(static_cast<std::size_t>(nx) * ny) {
        auto kind = [](int i, int m) { return i < 2 ? i : i > m - 3 ? 4 - (m - 1 - i) : 2; };
        auto example = [](int k, int m) { return k < 2 ? k : k == 2 ? 2 : m - 5 + k; };
        for (int kj = 0; kj < 5; ++kj)
            for (int ki = 0; ki < 5; ++ki) {
                const int i = example(ki, nx), j = example(kj, ny);
                double acc[5][5];
                operator_row(nx, ny, ratio, i, j, acc);
                auto& st = stencil_[static_cast<std::size_t>(kj * 5 + ki)];
                for (int dj = -2; dj <= 2; ++dj)
                    for (int di = -2; di <= 2; ++di)
                        if (acc[dj + 2][di + 2] != 0 && i + di >= 0 && i + di < nx && j + dj >= 0 &&
                            j + dj < ny)
                            st.emplace_back(di + nx * dj, acc[dj + 2][di + 2]);
            }
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                kind_[static_cast<std::size_t>(i + nx * j)] =
                    static_cast<unsigned char>(kind(j, ny) * 5 + kind(i, nx));
        // The points: w times the outer product of each bilinear row.
        const SpMat Bt = c.B.transpose();
        std::vector<std::pair<int, std::pair<int, double>>> terms;
        for (int k = 0; k < Bt.outerSize(); ++k)
            for (SpMat::InnerIterator a(Bt, k); a; ++a)
                for (SpMat::InnerIterator b(Bt, k); b; ++b)
                    terms.push_back({static_cast<int>(a.row()),
                                     {static_cast<int>(b.row()), weight * a.value() * b.value()}});
        std::sort(terms.begin(), terms.end());
        extra_rows_.reserve(terms.size());
        for (std::size_t t = 0; t < terms.size(); ++t) {
            if (extra_rows_.empty() || extra_rows_.back().first != terms[t].first)
                extra_rows_.emplace_back(terms[t].first, static_cast<int>(extra_.size()));
            extra_.push_back(terms[t].second);
        }
        extra_rows_.emplace_back(n_, static_cast<int>(extra_.size()));
        extra_at_.assign(static_cast<std::size_t>(n_), -1);
        for (std::size_t e = 0; e + 1 < extra_rows_.size(); ++e) {
            const std::size_t node = static_cast<std::size_t>(extra_rows_[e].first);
            extra_at_[node] = static_cast<int>(e);
            kind_[node] = static_cast<unsigned char>(kind_[node] | kWithPoints);
        }
        // The inner row with every one of its 13 entries, zero or not.
        {
            double acc[5][5];
            operator_row(nx, ny, ratio, 2, 2, acc);
            int s = 0;
            for (int dj = -2; dj <= 2; ++dj)
                for (int di = -2; di <= 2; ++di)
                    if (std::abs(di) + std::abs(dj) <= 2) {
                        inner_offset_[s] = di + nx * dj;
                        inner_value_[s++] = acc[dj + 2][di + 2];
                    }
        }
    }
    int rows() const { return n_; }
    template <class F>
    void for_row(int r, F&& f) const {
        const unsigned k = kind_[static_cast<std::size_t>(r)];
        if (k == kInner) {  // most rows: the full 13-node stencil, no point
            for (int s = 0; s < 13; ++s) f(r + inner_offset_[s], inner_value_[s]);
            return;
        }
        for (const auto& [off, v] : stencil_[k & 31u]) f(r + off, v);
        if (!(k & kWithPoints)) return;
        const int e = extra_at_[static_cast<std::size_t>(r)];
        for (int q = extra_rows_[static_cast<std::size_t>(e)].second;
             q < extra_rows_[static_cast<std::size_t>(e) + 1].second; ++q)
            f(extra_[static_cast<std::size_t>(q)].first,
              extra_[static_cast<std::size_t>(q)].second);
    }

    // Row r times x. Summed in independent parts: a sweep waits on each
    // row's sum before the next row, so one long chain of additions would
    // set its pace.
    double dot_row(int r, const double* x) const {
        if (kind_[static_cast<std::size_t>(r)] == kInner) {
            const double* c = inner_value_;
            const int* o = inner_offset_;
            const double a = c[0] * x[r + o[0]] + c[1] * x[r + o[1]] + c[2] * x[r + o[2]];
            const double b = c[3] * x[r + o[3]] + c[4] * x[r + o[4]] + c[5] * x[r + o[5]];
            const double d = c[7] * x[r + o[7]] + c[8] * x[r + o[8]] + c[9] * x[r + o[9]];
            const double e = c[10] * x[r + o[10]] + c[11] * x[r + o[11]] + c[12] * x[r + o[12]];
            return ((a + b) + (d + e)) + c[6] * x[r];
        }
        double s = 0;
        for_row(r, [&](int col, double v) { s += v * x[col]; });
        return s;
    }

  private:
    static constexpr unsigned kInner = 12, kWithPoints = 32;
    int n_;
    int inner_offset_[13];
    double inner_value_[13];
    std::array<std::vector<std::pair<int, double>>, 25> stencil_;
    std::vector<unsigned char> kind_;
    std::vector<int> extra_at_;                    // by node: its entry in extra_rows_, or -1
    std::vector<std::pair<int, int>> extra_rows_;  // node, first term
    std::vector<std::pair<int, double>> extra_;    // column, value
};

// Linear interpolation from every other node along one axis of m nodes
// (coarse node I at fine node 2I; a last odd fine node extends the line
// through its two left coarse neighbours, so planes stay planes), or the
// identity when the axis is not coarsened.
struct AxisMap {
    int coarse = 0;
    bool halved = false;
};

AxisMap axis_map(int m) { return m >= 8 ? AxisMap{(m + 1) / 2, true} : AxisMap{m, false}; }

void axis_weights(const AxisMap& a, int i, int& c0, int& c1, double& w0, double& w1) {
    if (!a.halved) {
        c0 = c1 = i, w0 = 1, w1 = 0;
    } else if (i % 2 == 0) {
        c0 = c1 = i / 2, w0 = 1, w1 = 0;
    } else if ((i + 1) / 2 < a.coarse) {
        c0 = i / 2, c1 = i / 2 + 1, w0 = w1 = 0.5;
    } else {
        c0 = i / 2 - 1, c1 = i / 2, w0 = -0.5, w1 = 1.5;
    }
}

// The interpolation P from the coarse grid; `B` (may be empty): the points,
// whose ties the coarse corrections keep. A point ties its nodes together
// stiffly, which no smooth coarse function honours: corrections through it
// would be undone by the smoothing at once and the cycle would stall. So
// the interpolation at each point's main node (its largest weight) is the
// value that keeps the point's interpolated value unchanged, taken from its
// other nodes; a point on a node holds that node (its row is empty).
Csr prolongation(int nx, int ny, const AxisMap& ax, const AxisMap& ay, const SpMat* B) {
    const std::size_t n = static_cast<std::size_t>(nx) * ny;
    auto plain = [&](int node, auto&& f) {
        int I[2], J[2];
        double wx[2], wy[2];
        axis_weights(ax, node % nx, I[0], I[1], wx[0], wx[1]);
        axis_weights(ay, node / nx, J[0], J[1], wy[0], wy[1]);
        for (int b = 0; b < 2; ++b)
            for (int a = 0; a < 2; ++a)
                if (wx[a] * wy[b] != 0) f(I[a] + ax.coarse * J[b], wx[a] * wy[b]);
    };
    // By node: -1 an ordinary row, else its replacement among `tied`.
    std::vector<int> replaced;
    std::vector<std::vector<std::pair<int, double>>> tied;
    if (B) {
        replaced.assign(n, -1);
        const SpMat Bt = B->transpose();  // column k: point k's nodes
        std::vector<std::pair<int, double>> nodes;
        for (int k = 0; k < Bt.outerSize(); ++k) {
            nodes.clear();
            for (SpMat::InnerIterator it(Bt, k); it; ++it)
                if (it.value() != 0) nodes.emplace_back(static_cast<int>(it.row()), it.value());
            if (nodes.empty()) continue;
            const auto top =
                *std::max_element(nodes.begin(), nodes.end(),
                                  [](const auto& x, const auto& y) { return x.second < y.second; });
            int& slot = replaced[static_cast<std::size_t>(top.first)];
            if (slot != -1) continue;  // the node already serves another point
            std::vector<std::pair<int, double>> row;
            for (const auto& entry : nodes) {
                if (entry.first == top.first) continue;
                const double share = -entry.second / top.second;
                plain(entry.first, [&](int col, double v) { row.emplace_back(col, share * v); });
            }
            std::sort(row.begin(), row.end());
            slot = static_cast<int>(tied.size());
            tied.push_back(std::move(row));
        }
    }
    Csr P;
    P.cols = ax.coarse * ay.coarse;
    P.start.reserve(n + 1);
    P.col.reserve(4 * n);
    P.val.reserve(4 * n);
    for (std::size_t r = 0; r < n; ++r) {
        const int t = replaced.empty() ? -1 : replaced[r];
        if (t < 0) {
            plain(static_cast<int>(r), [&](int col, double v) { P.add(col, v); });
        } else {
            const auto& row = tied[static_cast<std::size_t>(t)];
            for (std::size_t e = 0; e < row.size();) {
                const int col = row[e].first;
                double v = 0;
                for (; e < row.size() && row[e].first == col; ++e) v += row[e].second;
                P.add(col, v);
            }
        }
        P.end_row();
    }
    return P;
}

Csr transposed(const Csr& A) {
    Csr T;
    T.rows = A.cols;
    T.cols = A.rows;
    T.start.assign(static_cast<std::size_t>(A.cols) + 1, 0);
    for (int c : A.col) ++T.start[static_cast<std::size_t>(c) + 1];
    for (std::size_t k = 1; k < T.start.size(); ++k) T.start[k] += T.start[k - 1];
    T.col.resize(A.col.size());
    T.val.resize(A.val.size());
    std::vector<int> next(T.start.begin(), T.start.end() - 1);
    for (int r = 0; r < A.rows; ++r)
        A.for_row(r, [&](int c, double v) {
            const int at = next[static_cast<std::size_t>(c)]++;
            T.col[static_cast<std::size_t>(at)] = r;
            T.val[static_cast<std::size_t>(at)] = v;
        });
    return T;
}

// The Galerkin product P'KP (Pt: P'), row by row with a dense accumulator, in
// blocks of rows shared among threads and joined in order.
template <class Op>
Csr galerkin(const Op& K, const Csr& P, const Csr& Pt) {
    const int nc = P.cols;
    constexpr int kBlock = 2048;
    struct Part {
        std::vector<int> length, col;
        std::vector<double> val;
    };
    std::vector<Part> parts(static_cast<std::size_t>((nc + kBlock - 1) / kBlock));
    auto block = [&](int t) {
        // The accumulator of this thread; `seen` is back to -1 after each row.
        thread_local std::vector<double> acc_store;
        thread_local std::vector<int> seen_store, cols_store;
        std::vector<double>& acc = acc_store;
        std::vector<int>& seen = seen_store;
        std::vector<int>& cols = cols_store;
        if (seen.size() < static_cast<std::size_t>(nc)) {
            acc.resize(static_cast<std::size_t>(nc));
            seen.resize(static_cast<std::size_t>(nc), -1);
        }
        Part& part = parts[static_cast<std::size_t>(t)];
        for (int r = t * kBlock; r < std::min(nc, (t + 1) * kBlock); ++r) {
            cols.clear();
            Pt.for_row(r, [&](int f, double pf) {
                K.for_row(f, [&](int g, double kfg) {
                    const double fg = pf * kfg;
                    P.for_row(g, [&](int d, double pd) {
                        const std::size_t at = static_cast<std::size_t>(d);
                        if (seen[at] != r) {
                            seen[at] = r;
                            acc[at] = 0;
                            cols.push_back(d);
                        }
                        acc[at] += fg * pd;
                    });
                });
            });
            std::sort(cols.begin(), cols.end());
            for (int d : cols) {
                part.col.push_back(d);
                part.val.push_back(acc[static_cast<std::size_t>(d)]);
                seen[static_cast<std::size_t>(d)] = -1;
            }
            part.length.push_back(static_cast<int>(cols.size()));
        }
    };
    run_tasks(nc, static_cast<int>(parts.size()), block);
    Csr C;
    C.cols = nc;
    std::size_t total = 0;
    for (const Part& part : parts) total += part.col.size();
    C.start.reserve(static_cast<std::size_t>(nc) + 1);
    C.col.reserve(total);
    C.val.reserve(total);
    for (const Part& part : parts) {
        C.col.insert(C.col.end(), part.col.begin(), part.col.end());
        C.val.insert(C.val.end(), part.val.begin(), part.val.end());
        for (int len : part.length) {
            C.start.push_back(C.start.back() + len);
            ++C.rows;
        }
    }
    return C;
}

// y = A x, or y += A x.
template <class Op>
void multiply(const Op& A, const Vec& x, Vec& y, bool add) {
    const double* px = x.data();
    double* py = y.data();
    for_chunks(A.rows(), [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            const double s = A.dot_row(i, px);
            py[i] = add ? py[i] + s : s;
        }
    });
}

// r = b - A x.
template <class Op>
void residual(const Op& A, const Vec& b, const Vec& x, Vec& r) {
    const double* px = x.data();
    for_chunks(A.rows(), [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) r[i] = b[i] - A.dot_row(i, px);
    });
}

// x'y, summed by chunks of fixed size and the chunks in order, so the
// result does not depend on how many threads share the work.
double dot(const Vec& x, const Vec& y) {
    const int n = static_cast<int>(x.size());
    std::vector<double> part(static_cast<std::size_t>((n + kChunk - 1) / kChunk), 0.0);
    for_chunks(n, [&](int i0, int i1) {
        part[static_cast<std::size_t>(i0 / kChunk)] =
            x.segment(i0, i1 - i0).dot(y.segment(i0, i1 - i0));
    });
    double s = 0;
    for (double v : part) s += v;
    return s;
}

// y = a x + b y, element by element.
void combine(double a, const Vec& x, double b, Vec& y) {
    for_chunks(static_cast<int>(x.size()), [&](int i0, int i1) {
        y.segment(i0, i1 - i0) = a * x.segment(i0, i1 - i0) + b * y.segment(i0, i1 - i0);
    });
}

// One Gauss-Seidel sweep, forward or backward, over bands of whole node
// lines taken in two rounds: the even bands, then the odd ones (backward:
// the reverse). A band is at least as deep as the operator reaches across
// lines, so the bands of one round touch no node another of them changes
// and may run at once; the order of the rows, and so the result, is the
// same however many threads run them, and the backward sweep is the
// forward one's mirror, which keeps the preconditioner symmetric.
struct Bands {
    int rows_per_band = 0, count = 0;
};

Bands bands(int n, int nx, int reach) {
    Bands b;
    b.rows_per_band = std::max(8, reach) * nx;
    b.count = (n + b.rows_per_band - 1) / b.rows_per_band;
    return b;
}

template <class Op>
void sweep(const Op& A, const Bands& bd, const Vec& inv_diag, const Vec& b, Vec& x, bool forward) {
    const int n = A.rows();
    double* px = x.data();
    auto relax = [&](int i) { px[i] += (b[i] - A.dot_row(i, px)) * inv_diag[i]; };
    for (int round = 0; round < 2; ++round) {
        const int parity = forward ? round : 1 - round;
        const int tasks = (bd.count - parity + 1) / 2;
        auto band = [&](int t) {
            const int k = 2 * t + parity;
            const int i0 = k * bd.rows_per_band, i1 = std::min(n, i0 + bd.rows_per_band);
            if (forward)
                for (int i = i0; i < i1; ++i) relax(i);
            else
                for (int i = i1 - 1; i >= i0; --i) relax(i);
        };
        run_tasks(n, tasks, band);
    }
}

// How many node lines apart the operator couples two nodes.
template <class Op>
int line_reach(const Op& A, int nx) {
    int reach = 0;
    for (int i = 0; i < A.rows(); ++i)
        A.for_row(i, [&](int c, double) { reach = std::max(reach, std::abs(c / nx - i / nx)); });
    return reach;
}

template <class Op>
Vec inverse_diagonal(const Op& A) {
    Vec d(A.rows());
    for (int i = 0; i < A.rows(); ++i) {
        double v = 0;
        A.for_row(i, [&](int c, double a) {
            if (c == i) v += a;
        });
        d[i] = 1.0 / v;
    }
    return d;
}

// Conjugate gradients preconditioned by one symmetric V-cycle: a Gauss-Seidel
// sweep forward before and one backward after each coarse-grid correction
// (more sweeps cost more than the iterations they save),
// Galerkin coarse operators P'KP, a sparse Cholesky factor on the coarsest
// grid.
class MultigridSolver {
  public:
    explicit MultigridSolver(const GridOperator& K) : fine_(K) {}

    bool setup(int nx, int ny, const SpMat& B) {
        levels_.clear();
        levels_.reserve(32);  // a level is never moved once made
        levels_.emplace_back();
        for (;;) {
            Level& fine = levels_.back();
            const AxisMap ax = axis_map(nx), ay = axis_map(ny);
            if (static_cast<long>(nx) * ny <= kCoarsest || (!ax.halved && !ay.halved)) break;
            fine.nx = nx;
            fine.P = prolongation(nx, ny, ax, ay, levels_.size() == 1 ? &B : nullptr);
            fine.R = transposed(fine.P);
            Csr coarse = on_level(levels_.size() - 1,
                                  [&](const auto& K) { return galerkin(K, fine.P, fine.R); });
            nx = ax.coarse, ny = ay.coarse;
            levels_.emplace_back();
            levels_.back().K = std::move(coarse);
        }
        levels_.back().nx = nx;
        for (std::size_t l = 0; l < levels_.size(); ++l) {
            Level& L = levels_[l];
            const int n = on_level(l, [](const auto& K) { return K.rows(); });
            L.inv_diag = on_level(l, [](const auto& K) { return inverse_diagonal(K); });
            if (!L.inv_diag.allFinite()) return false;
            L.bands =
                on_level(l, [&](const auto& K) { return bands(n, L.nx, line_reach(K, L.nx)); });
            L.x.resize(n);
            L.b.resize(n);
            L.r.resize(n);
        }
        const Csr& last = levels_.back().K;
        if (levels_.size() == 1) return false;
        std::vector<Triplet> t;
        for (int r = 0; r < last.rows; ++r)
            last.for_row(r, [&](int c, double v) { t.emplace_back(r, c, v); });
        SpMat C(last.rows, last.rows);
        C.setFromTriplets(t.begin(), t.end());
        coarsest_.compute(C);
        return coarsest_.info() == Eigen::Success;
    }

    // Solves K u = rhs from the u given, to a residual of `tolerance`
    // (2-norm); false when it does not get there.
    bool solve(const Vec& rhs, Vec& u, double tolerance) {
        Vec r(rhs.size()), z(rhs.size()), q(rhs.size());
        residual(fine_, rhs, u, r);
        const double tolerance2 = tolerance * tolerance;
        if (dot(r, r) <= tolerance2) return true;
        precondition(r, z);
        Vec p = z;
        double rz = dot(r, z);
        for (int iter = 0; iter < kMaxIterations; ++iter) {
            multiply(fine_, p, q, false);
            const double alpha = rz / dot(p, q);
            combine(alpha, p, 1.0, u);
            combine(-alpha, q, 1.0, r);
            if (dot(r, r) <= tolerance2) return true;
            precondition(r, z);
            const double rz_next = dot(r, z);
            combine(1.0, z, rz_next / rz, p);
            rz = rz_next;
        }
        return false;
    }

  private:
    static constexpr long kCoarsest = 3000;
    static constexpr int kSweeps = 1, kMaxIterations = 300;

    // A Csr seen through the operator interface.
    struct CsrRows {
        const Csr& m;
        int rows() const { return m.rows; }
        template <class F>
        void for_row(int r, F&& f) const {
            m.for_row(r, f);
        }
        double dot_row(int r, const double* x) const { return m.dot_row(r, x); }
    };

    struct Level {
        Csr K;  // unused on the finest level, which is fine_ (see on_level)
        Csr P;  // from the next coarser level
        Csr R;  // P', the restriction of residuals
        int nx = 0;
        Bands bands;
        Vec inv_diag, x, b, r;
    };

    // f(K) with the operator of level l: fine_ on the finest level, the
    // level's own Galerkin matrix below it.
    template <class F>
    std::invoke_result_t<F&, const GridOperator&> on_level(std::size_t l, F&& f) const {
        if (l == 0) return f(fine_);
        return f(CsrRows{levels_[l].K});
    }

    void precondition(const Vec& r, Vec& z) {
        levels_.front().b = r;
        cycle(0);
        z = levels_.front().x;
    }

    template <class Op>
    void smooth_and_correct(std::size_t l, const Op& K) {
        Level& L = levels_[l];
        L.x.setZero();
        for (int s = 0; s < kSweeps; ++s) sweep(K, L.bands, L.inv_diag, L.b, L.x, true);
        residual(K, L.b, L.x, L.r);
        Level& C = levels_[l + 1];
        multiply(CsrRows{L.R}, L.r, C.b, false);
        cycle(l + 1);
        multiply(CsrRows{L.P}, C.x, L.x, true);
        for (int s = 0; s < kSweeps; ++s) sweep(K, L.bands, L.inv_diag, L.b, L.x, false);
    }

    void cycle(std::size_t l) {
        Level& L = levels_[l];
        if (l + 1 == levels_.size()) {
            L.x = coarsest_.solve(L.b);
        } else {
            on_level(l, [&](const auto& K) { smooth_and_correct(l, K); });
        }
    }

    const GridOperator& fine_;
    std::vector<Level> levels_;
    Eigen::SimplicialLDLT<SpMat> coarsest_;
};

std::vector<double> multigrid_surface(int nx, int ny, double ratio, const Constraints& c) {
    if (nx < 8 || ny < 8) return {};  // nothing to coarsen
    const GridOperator K(nx, ny, ratio, c, kWeight);
    MultigridSolver solver(K);
    if (!solver.setup(nx, ny, c.B)) return {};
    return honour_points(
        c, nx * ny,
        [&](const Vec& rhs, Vec& u, double loose) {
            return solver.solve(rhs, u, std::max(loose, 1e-13 * rhs.norm()));
        },
        false);
}

}  // namespace

void set_minimum_curvature_threads(int threads) { requested_threads.store(std::max(0, threads)); }

std::vector<double> minimum_curvature(int nx, int ny, double ratio,
                                      const std::vector<CurvaturePoint>& points,
                                      CurvatureSolver solver) {
    if (nx < 1 || ny < 1 || points.empty()) return {};
    const Constraints c = point_constraints(nx, ny, points);
    if (solver == CurvatureSolver::automatic)
        solver = (nx >= 32 && ny >= 32 && static_cast<long>(nx) * ny > 40000)
                     ? CurvatureSolver::multigrid
                     : CurvatureSolver::direct;
    if (solver == CurvatureSolver::multigrid) {
        std::vector<double> u = multigrid_surface(nx, ny, ratio, c);
        if (!u.empty()) return u;
    }
    return direct_surface(nx, ny, ratio, c);
}

}  // namespace numlib
