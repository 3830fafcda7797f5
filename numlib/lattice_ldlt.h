// Direct solution of complex symmetric (not Hermitian) systems whose
// unknowns sit on the nodes of a lattice, each coupled only to its eight
// neighbours: the finite-element systems of the 2-D MT solver once each
// rectangle's centre node is eliminated.
//
// The unknowns are ordered by nested dissection on the lattice: a box of
// nodes is cut across its longer side by one node line, both halves are
// ordered first (recursively) and the cut line last. The factorisation
// A = L D L^T (no pivoting; sound when the real part of A is positive
// definite) runs multifrontally: each cut line is a dense front holding the
// line and the ring of nodes around its box. On a mesh of 600 x 100 nodes
// this needs about a third of the memory and a quarter of the arithmetic of
// a band one node line wide; on long thin meshes the two are alike.
//
// LatticeOrdering holds everything that depends only on which nodes are
// unknowns (the ordering, the fronts, where each matrix entry goes): it is
// built once and serves every frequency and thread. LatticeLdlt holds one
// thread's numbers. The right-hand side is eliminated with the matrix, and
// the back substitution runs only through the fronts on the way to the
// nodes whose values are wanted; the factors of all other fronts are
// dropped as soon as they are made.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace numlib {

class LatticeOrdering {
  public:
    // A lattice of `across` x `down` nodes, node (x, y) numbered
    // x * down + y. `free[node]` marks the unknowns; `wanted` lists the
    // nodes whose solution is read back (all unknowns when empty).
    LatticeOrdering(int across, int down, const std::vector<char>& free,
                    const std::vector<int>& wanted);

    int unknowns() const { return static_cast<int>(node_of_.size()); }

    // Where the entry coupling nodes a and b (both unknowns, equal or
    // lattice neighbours) is stored; -1 for any other pair.
    int slot(int a, int b) const;

    // Memory one LatticeLdlt needs for this ordering, in bytes.
    std::size_t workspace_bytes() const;

  private:
    friend class LatticeLdlt;
    struct Front {
        int first = 0;      // position of its first pivot
        int pivots = 0;     // pivots take positions first .. first + pivots - 1
        int boundary = 0;   // unknowns of the ring around its box
        int children = 0;   // its children's updates lie on top of the stack
        bool kept = false;  // on the way to a wanted node: its factor is kept
        // Its ring's positions (ascending) and their places in the parent
        // front at ring_ and to_parent_ [ring_at ..]; its matrix entries,
        // slot and place in the front, at entry_slot_ and entry_at_
        // [entries_at .. entries_end].
        std::size_t ring_at = 0, entries_at = 0, entries_end = 0;
        std::size_t factor_at = 0;  // offset of its kept factor
        int size() const { return pivots + boundary; }
    };
    void dissect(int x0, int x1, int y0, int y1, std::vector<int>& made);
    int local_index(const Front& front, int position) const;

    int across_ = 0, down_ = 0;
    std::vector<int> position_;  // by node; -1 when not an unknown
    std::vector<int> node_of_;   // by position
    std::vector<Front> fronts_;  // children before parents
    std::vector<int> ring_, to_parent_, entry_slot_, entry_at_;
    // The lower triangle of A by position: column c holds rows
    // slot_row_[column_start_[c] ..]; the first is the diagonal.
    std::vector<int> column_start_, slot_row_;
    int largest_front_ = 0;
    std::size_t stack_size_ = 0, factor_size_ = 0;
};

class LatticeLdlt {
  public:
    using cplx = std::complex<double>;

    // Sizes the buffers for `ordering` and clears the matrix and the
    // right-hand side. The ordering must outlive the solve.
    void reset(const LatticeOrdering& ordering);

    // Adds to the entry at `slot` (from LatticeOrdering::slot), and to the
    // right-hand side at an unknown node.
    void add(int slot, cplx v) {
        value_re_[static_cast<std::size_t>(slot)] += v.real();
        value_im_[static_cast<std::size_t>(slot)] += v.imag();
    }
    void add_rhs(int node, cplx v) {
        rhs_[static_cast<std::size_t>(ordering_->position_[static_cast<std::size_t>(node)])] += v;
    }

    // Factors and solves. False when a pivot is zero or not finite; the
    // workspace then holds no solution.
    bool factor_and_solve();

    // The solution at a wanted unknown node.
    cplx solution(int node) const {
        return x_[static_cast<std::size_t>(ordering_->position_[static_cast<std::size_t>(node)])];
    }

  private:
    const LatticeOrdering* ordering_ = nullptr;
    std::vector<double> value_re_, value_im_;
    std::vector<cplx> rhs_, x_;
    std::vector<double> front_re_, front_im_, front_rhs_re_, front_rhs_im_;
    std::vector<double> stack_re_, stack_im_;
    std::vector<double> factor_re_, factor_im_;
};

}  // namespace numlib
