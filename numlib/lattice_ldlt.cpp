/*
 * Solves sparse symmetric linear systems with complex entries on a rectangular lattice whose
 * unknowns couple to at most their eight neighbours, by a multifrontal L D L^T factorisation
 * without pivot exchanges. LatticeOrdering does the symbolic work once: it cuts the lattice by
 * nested dissection, numbers the unknowns in elimination order and lays out the dense fronts, the
 * update stack and the factor storage. LatticeLdlt is bound to such an ordering by reset, which
 * must come before the values are filled in and factor_and_solve is run. That run goes up the
 * fronts, each adding its children's updates from the stack, then back down through the fronts
 * marked as kept. Values, right-hand side and solution are held by elimination position, not by
 * lattice node.
 */
#include "lattice_ldlt.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

// The dense kernels are built twice, for the baseline x86-64 and for CPUs
// with AVX2 and FMA; the loader picks the one the machine runs.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define LATTICE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define LATTICE_VECTOR_CLONES
#endif

namespace numlib {

namespace {

// Boxes of at most this many nodes are fronts of their own, not cut.
constexpr int leaf_nodes = 9;

// Eliminates the first s of the m unknowns of a dense front held by columns
// (leading dimension m, lower triangle used), real and imaginary parts
// apart, with its right-hand side b. Afterwards the diagonal holds D, the
// columns below it L, b the forward-eliminated values, and the trailing
// (m - s) square the update for the parent front. Pivots are taken in
// panels of four: within a panel one column at a time, then the rest of
// the front at once, which reads and writes each trailing entry once per
// panel instead of once per pivot.
LATTICE_VECTOR_CLONES bool eliminate(double* __restrict fr, double* __restrict fi,
                                     double* __restrict br, double* __restrict bi, int m, int s) {
    constexpr int panel = 4;
    const std::size_t ld = static_cast<std::size_t>(m);
    // A last panel may be narrower: s = 6 gives one panel of four pivots and one of two.
    for (int k0 = 0; k0 < s; k0 += panel) {
        const int k1 = std::min(s, k0 + panel);
        for (int k = k0; k < k1; ++k) {
            double* cr = fr + k * ld;
            double* ci = fi + k * ld;
            const double dr = cr[k], di = ci[k];
            const double den = dr * dr + di * di;
            // Pivots are taken in the given order with no exchange, so a zero, NaN or overflowing
            // squared magnitude ends the whole factorisation. The negated test also catches NaN,
            // which fails every comparison.
            if (!(den > 0) || !std::isfinite(den)) return false;
            const double ir = dr / den, ii = -di / den;  // 1 / d
            // This must run before column k is divided by d below: it needs the undivided A(i, k)
            // and A(j, k). The matrix is symmetric, not Hermitian, so no factor is conjugated.
            // Rows run down to m, so the panel's columns are complete before the rest of the front
            // uses them.
            for (int j = k + 1; j < k1; ++j) {
                // A(i, j) -= A(i, k) A(j, k) / d for the panel's later columns.
                const double wr = cr[j] * ir - ci[j] * ii, wi = cr[j] * ii + ci[j] * ir;
                double* xr = fr + j * ld;
                double* xi = fi + j * ld;
                for (int i = j; i < m; ++i) {
                    xr[i] -= cr[i] * wr - ci[i] * wi;
                    xi[i] -= cr[i] * wi + ci[i] * wr;
                }
            }
            const double yr = br[k], yi = bi[k];
            // Divides the column by the pivot to give L and carries the right-hand side forward in
            // the same pass. b(k) itself is not divided by D here; substitute does that.
            for (int i = k + 1; i < m; ++i) {
                const double lr = cr[i] * ir - ci[i] * ii, li = cr[i] * ii + ci[i] * ir;
                cr[i] = lr;
                ci[i] = li;
                br[i] -= lr * yr - li * yi;
                bi[i] -= lr * yi + li * yr;
            }
        }
        // The rest: A(i, j) -= sum over the panel of L(i, p) D(p) L(j, p).
        auto rest = [&](auto width_constant) {
            constexpr int width = decltype(width_constant)::value;
            const double* lr[width];
            const double* li[width];
            for (int p = 0; p < width; ++p) {
                lr[p] = fr + (k0 + p) * ld;
                li[p] = fi + (k0 + p) * ld;
            }
            for (int j = k1; j < m; ++j) {
                double wr[width], wi[width];
                for (int p = 0; p < width; ++p) {
                    // Row c of column c is the diagonal, so it still holds D(p), while the rows
                    // below it already hold L.
                    const int c = k0 + p;
                    const double dr = lr[p][c], di = li[p][c];
                    wr[p] = dr * lr[p][j] - di * li[p][j];
                    wi[p] = dr * li[p][j] + di * lr[p][j];
                }
                double* xr = fr + j * ld;
                double* xi = fi + j * ld;
                // Starting at the diagonal keeps the work to the lower triangle; the upper part of
                // the front is neither updated nor read.
                for (int i = j; i < m; ++i) {
                    double sr = 0.0, si = 0.0;
                    for (int p = 0; p < width; ++p) {
                        sr += lr[p][i] * wr[p] - li[p][i] * wi[p];
                        si += lr[p][i] * wi[p] + li[p][i] * wr[p];
                    }
                    xr[i] -= sr;
                    xi[i] -= si;
                }
            }
        };
        switch (k1 - k0) {
            case 1:
                rest(std::integral_constant<int, 1>{});
                break;
            case 2:
                rest(std::integral_constant<int, 2>{});
                break;
            case 3:
                rest(std::integral_constant<int, 3>{});
                break;
            default:
                rest(std::integral_constant<int, 4>{});
                break;
        }
    }
    return true;
}

// x(k) = b(k) / D(k) - sum over i > k of L(i, k) x(i), for k = s - 1 .. 0:
// the back substitution through one kept front.
LATTICE_VECTOR_CLONES void substitute(const double* __restrict fr, const double* __restrict fi,
                                      const double* __restrict br, const double* __restrict bi,
                                      double* __restrict xr, double* __restrict xi, int m, int s) {
    const std::size_t ld = static_cast<std::size_t>(m);
    // Runs from the last pivot up, since x(k) needs each later unknown. The caller must already
    // have put the ring's solution values in entries s to m - 1 of x.
    for (int k = s; k-- > 0;) {
        const double* cr = fr + k * ld;
        const double* ci = fi + k * ld;
        double sr = 0.0, si = 0.0;
        for (int i = k + 1; i < m; ++i) {
            sr += cr[i] * xr[i] - ci[i] * xi[i];
            si += cr[i] * xi[i] + ci[i] * xr[i];
        }
        const double dr = cr[k], di = ci[k];
        const double den = dr * dr + di * di;
        // b / D is formed as b times the conjugate of D over |D|^2. D was checked to be non-zero
        // in eliminate, so there is no test here.
        xr[k] = (br[k] * dr + bi[k] * di) / den - sr;
        xi[k] = (bi[k] * dr - br[k] * di) / den - si;
    }
}

}  // namespace

// Each step builds on the one before: dissect assigns positions and collects rings, the rings
// become sorted positions, the stack replay finds the parents, and only then can local_index map
// ring entries and matrix entries into fronts. Nodes with a zero in `free` are no unknowns and
// keep position -1. `wanted` lists the nodes whose solution is needed; an empty list means all of
// them.
LatticeOrdering::LatticeOrdering(int across, int down, const std::vector<char>& free,
                                 const std::vector<int>& wanted)
    : across_(std::max(across, 0)), down_(std::max(down, 0)) {
    // Nodes are numbered down the columns: with down = 5, node 7 is x = 1, y = 2.
    const std::size_t nodes = static_cast<std::size_t>(across_) * down_;
    if (free.size() != nodes) throw std::invalid_argument("lattice mask of the wrong size");
    // While the lattice is cut, -2 marks an unknown without a position yet.
    position_.assign(nodes, -1);
    for (std::size_t v = 0; v < nodes; ++v)
        if (free[v]) position_[v] = -2;
    node_of_.reserve(nodes);
    fronts_.reserve(nodes / 4 + 1);
    ring_.reserve(nodes * 3);
    std::vector<int> roots;
    dissect(0, across_, 0, down_, roots);

    // Rings as positions, ascending.
    for (Front& front : fronts_) {
        // During the cutting a ring holds node numbers, because its unknowns are numbered only
        // later. Ascending order serves the binary search in local_index and makes the map from
        // child to parent increasing, so a child's lower triangle lands in its parent's lower
        // triangle.
        const auto begin = ring_.begin() + static_cast<std::ptrdiff_t>(front.ring_at);
        for (auto it = begin; it != begin + front.boundary; ++it)
            *it = position_[static_cast<std::size_t>(*it)];
        std::sort(begin, begin + front.boundary);
    }
    // A front's children are the fronts before it whose updates are still
    // on the stack: replay the stack.
    const int count = static_cast<int>(fronts_.size());
    // A parent of -1 marks a root. There can be several when a cut near the top holds no unknowns
    // and separates the lattice into independent pieces.
    std::vector<int> parent(static_cast<std::size_t>(count), -1);
    {
        std::vector<int> stack;
        for (int f = 0; f < count; ++f) {
            const int children = fronts_[static_cast<std::size_t>(f)].children;
            for (int c = 0; c < children; ++c)
                parent[static_cast<std::size_t>(
                    stack[stack.size() - 1 - static_cast<std::size_t>(c)])] = f;
            stack.resize(stack.size() - static_cast<std::size_t>(children));
            stack.push_back(f);
        }
    }
    // For each ring entry, its row in the parent's front. It is worked out once here so that the
    // numeric phase adds updates by plain indexing. Roots have no parent to map into.
    to_parent_.assign(ring_.size(), 0);
    for (int f = 0; f < count; ++f) {
        const Front& front = fronts_[static_cast<std::size_t>(f)];
        const int p = parent[static_cast<std::size_t>(f)];
        if (p < 0) continue;
        for (int r = 0; r < front.boundary; ++r) {
            const std::size_t at = front.ring_at + static_cast<std::size_t>(r);
            to_parent_[at] = local_index(fronts_[static_cast<std::size_t>(p)], ring_[at]);
        }
    }

    // The lower triangle's pattern, column by column.
    const int n = unknowns();
    column_start_.assign(static_cast<std::size_t>(n) + 1, 0);
    // Each pair of neighbours is stored once, so there are at most four off-diagonal entries per
    // unknown on average, plus the diagonal.
    slot_row_.reserve(static_cast<std::size_t>(n) * 5);
    for (int c = 0; c < n; ++c) {
        const int v = node_of_[static_cast<std::size_t>(c)];
        const int x = v / down_, y = v % down_;
        const std::size_t start = slot_row_.size();
        slot_row_.push_back(c);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int xx = x + dx, yy = y + dy;
                if ((dx == 0 && dy == 0) || xx < 0 || xx >= across_ || yy < 0 || yy >= down_)
                    continue;
                const int r = position_[static_cast<std::size_t>(xx) * down_ + yy];
                // Keeps the lower triangle only; nodes that are no unknowns have position -1 and
                // drop out by the same test.
                if (r > c) slot_row_.push_back(r);
            }
        // The diagonal stays first in its column; only the entries after it are sorted.
        std::sort(slot_row_.begin() + static_cast<std::ptrdiff_t>(start) + 1, slot_row_.end());
        column_start_[static_cast<std::size_t>(c) + 1] = static_cast<int>(slot_row_.size());
    }

    // Each front's entries, and which fronts keep their factors.
    std::vector<int> front_of(static_cast<std::size_t>(n));
    entry_slot_.reserve(slot_row_.size());
    entry_at_.reserve(slot_row_.size());
    for (int f = 0; f < count; ++f) {
        Front& front = fronts_[static_cast<std::size_t>(f)];
        const int m = front.size();
        largest_front_ = std::max(largest_front_, m);
        front.entries_at = entry_slot_.size();
        // An entry is assembled in the front that eliminates its column, and so exactly once. Its
        // place is local row + local column x m: with first = 20 and m = 8, row 22 of column 21
        // goes to 2 + 1 x 8 = 10.
        for (int c = front.first; c < front.first + front.pivots; ++c) {
            front_of[static_cast<std::size_t>(c)] = f;
            for (int e = column_start_[static_cast<std::size_t>(c)];
                 e < column_start_[static_cast<std::size_t>(c) + 1]; ++e) {
                entry_slot_.push_back(e);
                entry_at_.push_back(local_index(front, slot_row_[static_cast<std::size_t>(e)]) +
                                    (c - front.first) * m);
            }
        }
        front.entries_end = entry_slot_.size();
    }
    if (wanted.empty()) {
        for (Front& front : fronts_) front.kept = true;
    } else {
        // Back substitution through a front needs its ring's values, which are pivots of fronts
        // further up, so the whole path to the root is kept. The walk stops at a front already
        // kept because its ancestors are marked too. Nodes outside the lattice or without an
        // unknown are passed over; if that leaves none, no front is kept.
        for (int v : wanted) {
            if (v < 0 || static_cast<std::size_t>(v) >= nodes) continue;
            const int position = position_[static_cast<std::size_t>(v)];
            if (position < 0) continue;
            for (int f = front_of[static_cast<std::size_t>(position)];
                 f >= 0 && !fronts_[static_cast<std::size_t>(f)].kept;
                 f = parent[static_cast<std::size_t>(f)])
                fronts_[static_cast<std::size_t>(f)].kept = true;
        }
    }
    // Replays the pushes and pops of factor_and_solve to find the peak stack size, so both must
    // keep the same order and the same block sizes. A front with m = 12 and s = 3 pushes 9 x 9 + 9
    // = 90 values and, if kept, stores 12 x 3 + 3 = 39.
    std::size_t stack = 0;
    std::vector<std::size_t> held;
    for (Front& front : fronts_) {
        const std::size_t m = static_cast<std::size_t>(front.size());
        const std::size_t s = static_cast<std::size_t>(front.pivots), b = m - s;
        if (front.kept) {
            front.factor_at = factor_size_;
            factor_size_ += m * s + s;
        }
        for (int c = 0; c < front.children; ++c) {
            stack -= held.back();
            held.pop_back();
        }
        held.push_back(b * b + b);
        stack += held.back();
        stack_size_ = std::max(stack_size_, stack);
    }
}

// Turns an elimination position into a row of the front: pivots come first, then the ring in
// ascending order. The ring must already hold sorted positions. The exception signals that the
// symbolic structure is inconsistent.
int LatticeOrdering::local_index(const Front& front, int position) const {
    if (position >= front.first && position < front.first + front.pivots)
        return position - front.first;
    const auto begin = ring_.begin() + static_cast<std::ptrdiff_t>(front.ring_at);
    const auto end = begin + front.boundary;
    const auto it = std::lower_bound(begin, end, position);
    if (it == end || *it != position) throw std::logic_error("lattice front misses an entry");
    return front.pivots + static_cast<int>(it - begin);
}

// Orders the half-open box [x0, x1) x [y0, y1) and appends to `made` the fronts whose updates are
// left for a front further up. Both halves are numbered before the line that separates them, so
// fronts come out children first, with a front's children on top of the stack when it is reached.
void LatticeOrdering::dissect(int x0, int x1, int y0, int y1, std::vector<int>& made) {
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    auto unknown = [&](int x, int y) {
        return x >= 0 && x < across_ && y >= 0 && y < down_ &&
               position_[static_cast<std::size_t>(x) * down_ + y] != -1;
    };
    auto take = [&](int x, int y) {
        if (!unknown(x, y)) return;
        const int v = x * down_ + y;
        position_[static_cast<std::size_t>(v)] = static_cast<int>(node_of_.size());
        node_of_.push_back(v);
    };
    std::vector<int> children;
    int first;
    if (w * h <= leaf_nodes) {
        first = unknowns();
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y) take(x, y);
    } else if (w >= h) {
        // Cutting across the longer side keeps the separator short. One line of nodes is enough,
        // since couplings reach only one node: a 10 x 4 box splits into 5 x 4 and 4 x 4 around a
        // separator of 4 nodes.
        const int cut = x0 + w / 2;
        dissect(x0, cut, y0, y1, children);
        dissect(cut + 1, x1, y0, y1, children);
        first = unknowns();
        for (int y = y0; y < y1; ++y) take(cut, y);
    } else {
        const int cut = y0 + h / 2;
        dissect(x0, x1, y0, cut, children);
        dissect(x0, x1, cut + 1, y1, children);
        first = unknowns();
        for (int x = x0; x < x1; ++x) take(x, cut);
    }
    if (unknowns() == first) {
        // Nothing to eliminate here: the children go to the next front up,
        // whose ring holds theirs.
        made.insert(made.end(), children.begin(), children.end());
        return;
    }
    Front front;
    front.first = first;
    front.pivots = unknowns() - first;
    front.children = static_cast<int>(children.size());
    front.ring_at = ring_.size();
    // The ring: the unknowns around the box, still without positions.
    for (int x = x0 - 1; x <= x1; ++x)
        for (int y : {y0 - 1, y1})
            if (unknown(x, y)) ring_.push_back(x * down_ + y);
    for (int y = y0; y < y1; ++y)
        for (int x : {x0 - 1, x1})
            if (unknown(x, y)) ring_.push_back(x * down_ + y);
    front.boundary = static_cast<int>(ring_.size() - front.ring_at);
    made.push_back(static_cast<int>(fronts_.size()));
    fronts_.push_back(front);
}

// Gives the index of the stored value for the coupling of nodes a and b, or -1 when either is
// outside the lattice or no unknown, or when they are not neighbours. Both orders of the pair give
// the same slot, so a symmetric coupling has one value, not two.
int LatticeOrdering::slot(int a, int b) const {
    const std::size_t nodes = position_.size();
    if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= nodes ||
        static_cast<std::size_t>(b) >= nodes)
        return -1;
    int c = position_[static_cast<std::size_t>(a)], r = position_[static_cast<std::size_t>(b)];
    if (c < 0 || r < 0) return -1;
    if (r < c) std::swap(r, c);
    for (int e = column_start_[static_cast<std::size_t>(c)];
         e < column_start_[static_cast<std::size_t>(c) + 1]; ++e)
        if (slot_row_[static_cast<std::size_t>(e)] == r) return e;
    return -1;
}

// Counts the numeric arrays that reset sizes, with the factor 2 for real and imaginary parts; the
// ordering's own index arrays are not included.
std::size_t LatticeOrdering::workspace_bytes() const {
    const std::size_t m = static_cast<std::size_t>(largest_front_);
    const std::size_t doubles =
        2 * (slot_row_.size() + m * m + m + stack_size_ + factor_size_ + 2 * node_of_.size());
    return doubles * sizeof(double);
}

// Only the address of the ordering is kept, so the ordering must outlive its use here. Matrix
// values and right-hand side start at zero; the other arrays are not cleared, because the solve
// writes each part of them before reading it.
void LatticeLdlt::reset(const LatticeOrdering& ordering) {
    ordering_ = &ordering;
    const std::size_t m = static_cast<std::size_t>(ordering.largest_front_);
    value_re_.assign(ordering.slot_row_.size(), 0.0);
    value_im_.assign(ordering.slot_row_.size(), 0.0);
    rhs_.assign(ordering.node_of_.size(), cplx(0.0));
    x_.resize(ordering.node_of_.size());
    front_re_.resize(m * m);
    front_im_.resize(m * m);
    front_rhs_re_.resize(m);
    front_rhs_im_.resize(m);
    stack_re_.resize(ordering.stack_size_);
    stack_im_.resize(ordering.stack_size_);
    factor_re_.resize(ordering.factor_size_);
    factor_im_.resize(ordering.factor_size_);
}

// Returns false on an unusable pivot or when a kept part of the solution is not finite. Matrix
// values and right-hand side are only read. Solution entries belonging to fronts that are not kept
// are not computed and must not be used.
bool LatticeLdlt::factor_and_solve() {
    const LatticeOrdering& o = *ordering_;
    double* fr = front_re_.data();
    double* fi = front_im_.data();
    double* br = front_rhs_re_.data();
    double* bi = front_rhs_im_.data();
    struct Held {
        int front;
        std::size_t at;
    };
    std::vector<Held> held;
    held.reserve(64);
    std::size_t top = 0;
    for (std::size_t f = 0; f < o.fronts_.size(); ++f) {
        const auto& front = o.fronts_[f];
        const int m = front.size(), s = front.pivots, b = m - s;
        const std::size_t ld = static_cast<std::size_t>(m);
        // One buffer serves every front with that front's own leading dimension, so old numbers
        // must be cleared. Only the lower triangle is, as nothing reads the upper one.
        for (std::size_t c = 0; c < ld; ++c) {
            std::fill(fr + c * ld + c, fr + (c + 1) * ld, 0.0);
            std::fill(fi + c * ld + c, fi + (c + 1) * ld, 0.0);
        }
        for (std::size_t e = front.entries_at; e < front.entries_end; ++e) {
            const std::size_t slot = static_cast<std::size_t>(o.entry_slot_[e]);
            const std::size_t at = static_cast<std::size_t>(o.entry_at_[e]);
            fr[at] += value_re_[slot];
            fi[at] += value_im_[slot];
        }
        // Only the pivots bring in their right-hand side. Ring rows start at zero and collect just
        // the updates; their own values enter in the front that eliminates them, otherwise they
        // would count twice.
        for (int i = 0; i < s; ++i) {
            br[i] = rhs_[static_cast<std::size_t>(front.first + i)].real();
            bi[i] = rhs_[static_cast<std::size_t>(front.first + i)].imag();
        }
        std::fill(br + s, br + m, 0.0);
        std::fill(bi + s, bi + m, 0.0);
        // Add the children's updates, which lie on top of the stack.
        for (int c = 0; c < front.children; ++c) {
            // Updates are added, not subtracted, because eliminate has already put the minus sign
            // into them.
            const Held h = held.back();
            held.pop_back();
            const auto& child = o.fronts_[static_cast<std::size_t>(h.front)];
            const std::size_t cb = static_cast<std::size_t>(child.boundary);
            const double* ur = stack_re_.data() + h.at;
            const double* ui = stack_im_.data() + h.at;
            const int* map = o.to_parent_.data() + child.ring_at;
            for (std::size_t col = 0; col < cb; ++col) {
                const std::size_t to = static_cast<std::size_t>(map[col]) * ld;
                for (std::size_t row = col; row < cb; ++row) {
                    fr[to + static_cast<std::size_t>(map[row])] += ur[col * cb + row];
                    fi[to + static_cast<std::size_t>(map[row])] += ui[col * cb + row];
                }
            }
            for (std::size_t row = 0; row < cb; ++row) {
                br[map[row]] += ur[cb * cb + row];
                bi[map[row]] += ui[cb * cb + row];
            }
            // The last child popped lies lowest, so the front's own update later overwrites its
            // children's blocks. That is possible because they have been summed into the separate
            // front buffer by then.
            top = h.at;
        }
        if (!eliminate(fr, fi, br, bi, m, s)) return false;
        // Must happen before the next front reuses the buffer. The forward-eliminated pivot values
        // are stored right behind the m x s factor columns, where the back substitution looks for
        // them.
        if (front.kept) {
            double* lr = factor_re_.data() + front.factor_at;
            double* li = factor_im_.data() + front.factor_at;
            std::copy(fr, fr + ld * s, lr);
            std::copy(fi, fi + ld * s, li);
            std::copy(br, br + s, lr + ld * s);
            std::copy(bi, bi + s, li + ld * s);
        }
        const std::size_t ub = static_cast<std::size_t>(b);
        double* ur = stack_re_.data() + top;
        double* ui = stack_im_.data() + top;
        // Only the lower triangle of the square update is written, matching what the parent reads.
        // A root has an empty ring and pushes an empty block.
        for (std::size_t col = 0; col < ub; ++col)
            for (std::size_t row = col; row < ub; ++row) {
                ur[col * ub + row] = fr[(s + col) * ld + s + row];
                ui[col * ub + row] = fi[(s + col) * ld + s + row];
            }
        for (std::size_t row = 0; row < ub; ++row) {
            ur[ub * ub + row] = br[s + row];
            ui[ub * ub + row] = bi[s + row];
        }
        held.push_back({static_cast<int>(f), top});
        top += ub * ub + ub;
    }

    // Back substitution, parents first, through the kept fronts.
    for (std::size_t f = o.fronts_.size(); f-- > 0;) {
        const auto& front = o.fronts_[f];
        if (!front.kept) continue;
        const int m = front.size(), s = front.pivots;
        const std::size_t ld = static_cast<std::size_t>(m);
        for (std::size_t r = 0; r < static_cast<std::size_t>(front.boundary); ++r) {
            const cplx v = x_[static_cast<std::size_t>(o.ring_[front.ring_at + r])];
            br[s + r] = v.real();
            bi[s + r] = v.imag();
        }
        const double* lr = factor_re_.data() + front.factor_at;
        const double* li = factor_im_.data() + front.factor_at;
        // The front's right-hand side buffer now serves as the solution vector: ring values go in
        // behind the first s entries, and the pivots' solution comes out in those.
        substitute(lr, li, lr + ld * s, li + ld * s, br, bi, m, s);
        for (int k = 0; k < s; ++k)
            x_[static_cast<std::size_t>(front.first + k)] = cplx(br[k], bi[k]);
    }
    // Looks at kept fronts only, since the other entries may hold leftovers that would give a
    // false failure.
    for (std::size_t f = 0; f < o.fronts_.size(); ++f) {
        const auto& front = o.fronts_[f];
        if (!front.kept) continue;
        for (int k = 0; k < front.pivots; ++k) {
            const cplx& v = x_[static_cast<std::size_t>(front.first + k)];
            if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return false;
        }
    }
    return true;
}

}  // namespace numlib
