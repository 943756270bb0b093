#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// K-means clustering of n points in d dimensions over a space-partitioning tree of bounding
// boxes, seeded by k-means++ (or uniformly). Runs on the caller's thread; allocates. Failures
// (k < 1, n < 1, d < 1, an allocation failure of the tree, a split that leaves one side
// empty) throw the integer 1; callers catch it and retry with fewer points.
namespace XqBase {

enum class KMeansStatus : int { Continue = 0, Stop = 1 };

} // namespace XqBase

// One tree per clustering call. The points are read, never modified, and must outlive it.
class KMeansTree {
public:
    // A node's midpoint, half extent and point sum (d values each) lie right after it in the
    // tree's one buffer, so that a visit reads one stretch of memory.
    struct Node {
        int count = 0;
        int first = 0; // position of its first point in the point order
        int cell = 0;  // seeding: the centre owning every point below, or -1
        double cost = 0.0;
        Node* lower = nullptr;
        Node* upper = nullptr;

        double* Midpoint() { return reinterpret_cast<double*>(this + 1); }
        const double* Midpoint() const { return reinterpret_cast<const double*>(this + 1); }
        double* HalfExtent(int d) { return Midpoint() + d; }
        const double* HalfExtent(int d) const { return Midpoint() + d; }
        double* Sum(int d) { return Midpoint() + 2 * d; }
        const double* Sum(int d) const { return Midpoint() + 2 * d; }
    };
    static_assert(sizeof(Node) % alignof(double) == 0);

    // exponent: 2, 4 or 8 (anything else acts as 2).
    KMeansTree(int n, int d, const double* points, int exponent);

    // One k-means step: assigns every point to its nearest valid centre, moves each centre to
    // the mean of its points (an empty cluster's centre becomes invalid: every byte 0xFF), and
    // returns the cost. Assignments are written when given.
    double RunStep(int k, double* centres, int* assignments);
    // k-means++ seeding of k centres; returns the cost of the seeding.
    double SeedPlusPlus(int k, double* centres);

    int PointCount() const { return m_n; }
    // The point at a position of the point order.
    const double* PointAt(int position) const
    {
        return m_points + static_cast<std::size_t>(m_order[position]) * m_d;
    }

private:
    // The distance helpers are instantiated per dimension count (D, 0 for any) and exponent (E),
    // so that the common three-dimensional case runs without loops over a run-time count.
    template <int D, int E> struct Metric;
    Node* Build(int first, int last, int depth);
    template <class M>
    double StepAt(const M& metric, const Node& node, const int* candidates, int count, int* scratch,
                  const double* centres, double* sums, int* counts, int* assignments) const;
    template <class M> double Update(const M& metric, Node& node, int c, const double* centres, double* distances);
    template <class F> decltype(auto) WithMetric(F&& f) const;
    void SetCell(Node& node, int c);

    int m_n;
    int m_d;
    int m_exponent;
    const double* m_points;
    Node& NodeAt(std::size_t index) { return *reinterpret_cast<Node*>(m_nodes.data() + index * m_nodeBytes); }

    std::size_t m_nodeBytes = 0; // one node and its 3 × d values
    std::vector<std::byte> m_nodes;
    std::vector<int> m_order;
    std::vector<double> m_mean;
    int m_used = 0;
    int m_depth = 0; // levels below the root
    Node* m_root = nullptr;
};

// k-means++ from `attempts` seedings, keeping the attempt of lowest cost; writes its centres
// (k × d) and assignments (n) when given. Returns that cost, -1 when attempts < 1, and 0 when
// the status function answers Stop (called after each attempt with attempt / attempts).
double RunKMeansPlusPlus(int n, int k, int d, const double* points, int attempts, double* centres,
                         int* assignments, int unused,
                         const std::function<XqBase::KMeansStatus(float)>& status);
// The same with a progress callback, called after each attempt with the context and the
// attempt's percentage; its answer is ignored.
double RunKMeansPlusPlus(int n, int k, int d, const double* points, int attempts, double* centres,
                         int* assignments, int unused, bool (*progress)(void*, float), void* context);
// Uniform seeding (k distinct points, k capped at n) and exponent 2.
double RunKMeansUniformSeeds(int n, int k, int d, const double* points, int attempts, double* centres,
                             int* assignments);
