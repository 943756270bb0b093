/*
 * Clusters points with k-means, using a tree of bounding boxes so that whole groups of points can
 * be assigned at once. A run builds one tree, and each attempt then puts starting centres into a
 * working buffer, repeats RunStep until the cost settles and copies the result out if it is the
 * best so far. The ++ variant picks starting centres by weighted draws and measures with fourth
 * powers; the uniform variant picks distinct points and measures with squares, so their costs are
 * not comparable. Bad arguments and failed tree allocations are thrown as the int 1.
 */
#include "XqBase/Math/KMeans.h"

#include "XqBase/Math/ClusteringSupport.h"
#include "XqBase/Math/detail/ClusteringDetail.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <sstream>

namespace {

// Bounds that keep non-finite input from looping forever: a seeding draw that never reaches
// its cutoff (NaN distances) and steps whose cost never settles.
constexpr int kMaxSeedDraws = 64;
constexpr int kMaxIterations = 10000;

// A centre whose bytes are all 0xFF stands for a cluster without points. The bytes are compared
// because the pattern is a NaN, which never equals itself.
bool IsInvalidCentre(const double* centre, int d)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(centre);
    for (std::size_t i = 0; i < static_cast<std::size_t>(d) * sizeof(double); ++i) {
        if (bytes[i] != 0xFF)
            return false;
    }
    return true;
}

void MakeInvalidCentre(double* centre, int d)
{
    std::memset(centre, 0xFF, static_cast<std::size_t>(d) * sizeof(double));
}

// The cache lines of a node's header and values (three-dimensional points); nothing for none.
void Prefetch(const KMeansTree::Node* node)
{
    if (node) {
        const char* at = reinterpret_cast<const char*>(node);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        // Nine doubles are the node's three arrays at three dimensions; the -1 aims at the last
        // byte.
        __builtin_prefetch(at + sizeof(KMeansTree::Node) + 9 * sizeof(double) - 1);
    }
}

// Replaces the contents with n zeroed elements and turns both ways a vector can fail to grow into
// the int 1 that the argument checks also throw.
template <typename T> void Allocate(std::vector<T>& v, std::size_t n)
{
    try {
        v.assign(n, T{});
    } catch (const std::bad_alloc&) {
        throw 1;
    } catch (const std::length_error&) {
        throw 1;
    }
}

// Costs and times are not negative, so -1 marks a value that no attempt has set yet.
struct AttemptStats {
    double bestCost = -1.0;
    double highestCost = -1.0;
    double costTotal = 0.0;
    double shortestTime = -1.0;
    double longestTime = -1.0;
    double timeTotal = 0.0;
};

void RunLine(const std::ostringstream& line)
{
    Util::detail::WriteRunLine(line.str().c_str());
}

// Steps until converged, then keeps the result when it beats the best so far.
void RunAttempt(KMeansTree& tree, int k, std::vector<double>& working, double* centres, int* assignments,
                double start, AttemptStats& stats)
{
    double previous = 0.0;
    for (int iteration = 0;; ++iteration) {
        // The returned cost belongs to the centres as they were before this step moved them.
        const double cost = tree.RunStep(k, working.data(), nullptr);
        // Stops once a step saves no more than 0.001 percent: after a cost of 1000, 999.99 ends
        // the attempt and 999.98 continues it. The first iteration has nothing to compare with.
        const bool converged = iteration > 0 && cost >= 0.99999 * previous;
        previous = cost;
        if (Util::detail::HasIterationStreams()) {
            std::ostringstream line;
            line << "Completed iteration #" << (iteration + 1) << ", cost=" << cost << "...\n";
            Util::detail::WriteIterationLine(line.str().c_str());
        }
        // A NaN cost makes every comparison false, so converged would never become true; the
        // finite test ends that case.
        if (converged || !std::isfinite(cost) || iteration + 1 >= kMaxIterations)
            break;
    }
    const double seconds = Util::GetElapsedSeconds() - start;
    if (Util::detail::HasRunStreams()) {
        std::ostringstream line;
        line << "Completed run: cost=" << previous << " (" << seconds << " seconds)\n";
        RunLine(line);
    }
    // On equal costs the earlier attempt stays.
    if (stats.bestCost < 0 || previous < stats.bestCost) {
        stats.bestCost = previous;
        // This extra step fills the assignments and also moves the working centres to the means of
        // the groups just assigned. The copy below has to follow it, so that the returned centres
        // match the returned assignments.
        if (assignments)
            tree.RunStep(k, working.data(), assignments);
        if (centres)
            std::copy(working.begin(), working.end(), centres);
    }
    if (previous > stats.highestCost)
        stats.highestCost = previous;
    stats.costTotal += previous;
    if (stats.shortestTime < 0 || seconds < stats.shortestTime)
        stats.shortestTime = seconds;
    if (seconds > stats.longestTime)
        stats.longestTime = seconds;
    stats.timeTotal += seconds;
}

void AggregateLog(int attempts, const AttemptStats& stats)
{
    if (!Util::detail::HasRunStreams())
        return;
    std::ostringstream line;
    line << "Aggregate info over " << attempts << " runs:\n"
         << "  Cost: min=" << stats.bestCost << " average=" << (stats.costTotal / attempts)
         << " max=" << stats.highestCost << "\n"
         << "  Time: min=" << stats.shortestTime << " average=" << (stats.timeTotal / attempts)
         << " max=" << stats.longestTime << "\n\n";
    RunLine(line);
}

void WriteRunText(const char* text)
{
    if (Util::detail::HasRunStreams())
        Util::detail::WriteRunLine(text);
}

void CheckArguments(int n, int k, int d)
{
    if (k < 1 || n < 1 || d < 1)
        throw 1;
}

} // namespace

// With D above 0 the loops have a bound known at compile time; D = 0 reads the dimension from d. E
// is the power applied to each coordinate difference.
template <int D, int E> struct KMeansTree::Metric {
    int d;

    int Dims() const { return D > 0 ? D : d; }

    // Repeated squaring: for x = 2 the result is 4, 16 or 256 for E of 2, 4 or 8.
    static double Power(double x)
    {
        x *= x;
        if constexpr (E >= 4)
            x *= x;
        if constexpr (E == 8)
            x *= x;
        return x;
    }

    // No root is taken, as the sums are only compared and added.
    double Distance(const double* a, const double* b) const
    {
        double total = 0.0;
        for (int j = 0; j < Dims(); ++j)
            total += Power(a[j] - b[j]);
        return total;
    }

    // Combines the node's cost about its own mean with the cost of moving that mean to the centre,
    // without visiting points. With squares, points 1 and 3 have mean 2 and cost 2; for a centre
    // at 5 this gives 2 + 2 * 9 = 20, the same as 16 + 4.
    double NodeCost(const Node& node, const double* centre) const
    {
        double total = 0.0;
        for (int j = 0; j < Dims(); ++j)
            total += Power(node.Sum(Dims())[j] / node.count - centre[j]);
        return node.cost + node.count * total;
    }

    // Whether no point of the node's box is nearer to `test` than to `best`.
    bool ShouldPrune(const Node& node, const double* centres, int best, int test) const
    {
        // Without this, the zero difference would pass the final test and a centre would prune
        // itself, leaving no candidate.
        if (best == test)
            return false;
        const double* b = centres + static_cast<std::size_t>(best) * Dims();
        const double* t = centres + static_cast<std::size_t>(test) * Dims();
        const double* midpoint = node.Midpoint();
        const double* halfExtent = node.HalfExtent(Dims());
        double lhs = 0.0, rhs = 0.0;
        for (int j = 0; j < Dims(); ++j) {
            const double diff = t[j] - b[j];
            // Takes the box corner that lies furthest in the direction from best to test, the
            // place where test has its best chance.
            const double corner = diff > 0 ? midpoint[j] + halfExtent[j] : midpoint[j] - halfExtent[j];
            lhs += diff * diff;
            rhs += (corner - b[j]) * diff;
        }
        // True when that corner is not past the halfway plane. With best at 0, test at 10 and a
        // box from 0 to 4, the corner is 4 and 100 >= 80 prunes; a box reaching 6 gives 100 >= 120
        // and keeps test.
        return lhs >= 2 * rhs;
    }
};

// Turns the run-time dimension and exponent into one of six Metric types, so that the choice is
// made once per operation and not per distance. The callable must return the same type for all
// six.
template <class F> decltype(auto) KMeansTree::WithMetric(F&& f) const
{
    if (m_d == 3) {
        if (m_exponent == 4)
            return f(Metric<3, 4>{m_d});
        if (m_exponent == 8)
            return f(Metric<3, 8>{m_d});
        return f(Metric<3, 2>{m_d});
    }
    if (m_exponent == 4)
        return f(Metric<0, 4>{m_d});
    if (m_exponent == 8)
        return f(Metric<0, 8>{m_d});
    return f(Metric<0, 2>{m_d});
}

KMeansTree::KMeansTree(int n, int d, const double* points, int exponent)
    : m_n(n), m_d(d), m_exponent(exponent == 4 || exponent == 8 ? exponent : 2), m_points(points)
{
    if (n < 1 || d < 1 || !points)
        throw 1;
    // A binary tree with n leaves has 2n - 1 nodes, 7 for 4 points. Equal points share a leaf, so
    // fewer may be used.
    const std::size_t nodes = 2 * static_cast<std::size_t>(n) - 1;
    // Each node is followed directly by its midpoint, half extent and sum, d doubles each.
    m_nodeBytes = sizeof(Node) + 3 * static_cast<std::size_t>(d) * sizeof(double);
    // Tested by division, since the product below could overflow.
    if (nodes > std::numeric_limits<std::size_t>::max() / m_nodeBytes)
        throw 1;
    Allocate(m_nodes, nodes * m_nodeBytes);
    Allocate(m_order, static_cast<std::size_t>(n));
    Allocate(m_mean, static_cast<std::size_t>(d));
    // Build permutes this index list and leaves the caller's points where they are.
    std::iota(m_order.begin(), m_order.end(), 0);
    m_root = Build(0, n - 1, 0);
}

// Builds the subtree over positions first to last, both included. A node is claimed before its
// children, while its sum and cost are filled in after them.
KMeansTree::Node* KMeansTree::Build(int first, int last, int depth)
{
    if (static_cast<std::size_t>(m_used) >= m_nodes.size() / m_nodeBytes)
        throw 1;
    // The reference stays valid through the recursion because the node storage was allocated in
    // full beforehand.
    Node& node = *new (&NodeAt(static_cast<std::size_t>(m_used))) Node;
    ++m_used;
    m_depth = std::max(m_depth, depth);
    node.count = last - first + 1;
    node.first = first;
    double* midpoint = node.Midpoint();
    double* halfExtent = node.HalfExtent(m_d);
    double* sum = node.Sum(m_d);

    int split = 0;
    for (int j = 0; j < m_d; ++j) {
        double lo = PointAt(first)[j], hi = lo;
        for (int i = first + 1; i <= last; ++i) {
            const double v = PointAt(i)[j];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        midpoint[j] = (hi + lo) * 0.5;
        halfExtent[j] = (hi - lo) * 0.5;
        // Splits along the widest dimension; on a tie the lower index stays.
        if (halfExtent[j] > halfExtent[split])
            split = j;
    }
    // All points equal: a leaf. A NaN extent counts as none, so that NaN points end here too.
    if (!(halfExtent[split] > 0.0)) {
        const double* p = PointAt(first);
        for (int j = 0; j < m_d; ++j)
            sum[j] = p[j] * node.count;
        node.cost = 0.0;
        return &node;
    }

    const double s = midpoint[split];
    int i1 = first, i2 = last, lowerCount = 0;
    // Partitions in place from both ends. Values 1, 9, 2, 8 with s = 5 keep 1 and 8, then swap 9
    // and 2, giving 1, 2, 9, 8 and a lowerCount of 2.
    while (i1 <= i2) {
        bool lowOk = PointAt(i1)[split] < s;
        bool highOk = PointAt(i2)[split] >= s;
        if (!lowOk && !highOk) {
            std::swap(m_order[static_cast<std::size_t>(i1)], m_order[static_cast<std::size_t>(i2)]);
            lowOk = highOk = true;
        }
        if (lowOk) {
            ++i1;
            ++lowerCount;
        }
        if (highOk)
            --i2;
    }
    // Rounding can put the midpoint on the lowest value, so that nothing lies below it. An empty
    // side would make the recursion repeat the same range without end.
    if (lowerCount < 1 || lowerCount > last - first)
        throw 1;
    node.lower = Build(first, first + lowerCount - 1, depth + 1);
    node.upper = Build(first + lowerCount, last, depth + 1);

    double* mean = m_mean.data(); // free again: both children are built
    for (int j = 0; j < m_d; ++j) {
        sum[j] = node.lower->Sum(m_d)[j] + node.upper->Sum(m_d)[j];
        mean[j] = sum[j] * (1.0 / node.count);
    }
    node.cost = WithMetric(
        [&](const auto& metric) { return metric.NodeCost(*node.upper, mean) + metric.NodeCost(*node.lower, mean); });
    return &node;
}

// Each level below writes the candidates it keeps to the front of `scratch` and hands the rest
// of it on, so that one buffer of k per level serves the whole descent.
template <class M>
double KMeansTree::StepAt(const M& metric, const Node& node, const int* candidates, int count, int* scratch,
                          const double* centres, double* sums, int* counts, int* assignments) const
{
    // A visit is mostly waiting for the node's memory: start on the children's while this one is worked.
    Prefetch(node.lower);
    Prefetch(node.upper);
    const int d = metric.Dims();
    // Needs at least one candidate, which RunStep ensures before the descent.
    int closest = candidates[0];
    const double* midpoint = node.Midpoint();
    double best = metric.Distance(midpoint, centres + static_cast<std::size_t>(closest) * d);
    for (int i = 1; i < count; ++i) {
        const double dist = metric.Distance(midpoint, centres + static_cast<std::size_t>(candidates[i]) * d);
        // On equal distances the earlier candidate wins.
        if (dist < best) {
            best = dist;
            closest = candidates[i];
        }
    }
    if (node.lower) {
        int kept = 0;
        // The closest candidate never prunes itself, so kept is at least 1.
        for (int i = 0; i < count; ++i) {
            if (!metric.ShouldPrune(node, centres, closest, candidates[i]))
                scratch[kept++] = candidates[i];
        }
        // With one candidate left the whole node goes to it without a further descent. Otherwise
        // both children read the kept list and write only behind it, so the second call may
        // overwrite what the first left there.
        if (kept > 1)
            return StepAt(metric, *node.upper, scratch, kept, scratch + kept, centres, sums, counts, assignments) +
                   StepAt(metric, *node.lower, scratch, kept, scratch + kept, centres, sums, counts, assignments);
    }
    double* sum = sums + static_cast<std::size_t>(closest) * d;
    const double* nodeSum = node.Sum(d);
    for (int j = 0; j < d; ++j)
        sum[j] += nodeSum[j];
    counts[closest] += node.count;
    if (assignments) {
        // Node ranges are positions in the tree's order; m_order turns them back into the caller's
        // point indices.
        for (int j = node.first; j < node.first + node.count; ++j)
            assignments[m_order[static_cast<std::size_t>(j)]] = closest;
    }
    return metric.NodeCost(node, centres + static_cast<std::size_t>(closest) * d);
}

// Performs one k-means step: assigns every point through the tree, then replaces each centre by
// the mean of its points. The centres are not written until the descent has finished, because it
// measures against them throughout.
double KMeansTree::RunStep(int k, double* centres, int* assignments)
{
    std::vector<int> candidates;
    std::vector<double> sums;
    std::vector<int> counts;
    Allocate(sums, static_cast<std::size_t>(k) * m_d);
    Allocate(counts, static_cast<std::size_t>(k));
    // The root's candidates, then room for every level below it.
    Allocate(candidates, static_cast<std::size_t>(k) * (static_cast<std::size_t>(m_depth) + 1));
    int count = 0;
    for (int i = 0; i < k; ++i) {
        if (!IsInvalidCentre(centres + static_cast<std::size_t>(i) * m_d, m_d))
            candidates[static_cast<std::size_t>(count++)] = i;
    }
    // No valid centre left (only possible with points that are themselves the invalid pattern).
    if (count == 0)
        return std::numeric_limits<double>::quiet_NaN();
    const double cost = WithMetric([&](const auto& metric) {
        return StepAt(metric, *m_root, candidates.data(), count, candidates.data() + k, centres, sums.data(),
                      counts.data(), assignments);
    });
    for (int i = 0; i < k; ++i) {
        double* centre = centres + static_cast<std::size_t>(i) * m_d;
        // A centre without points is marked invalid, which also avoids dividing by zero. Later
        // steps leave it out of the candidates, so it stays empty for the rest of the attempt.
        if (counts[static_cast<std::size_t>(i)] > 0) {
            const double scale = 1.0 / counts[static_cast<std::size_t>(i)];
            for (int j = 0; j < m_d; ++j)
                centre[j] = sums[static_cast<std::size_t>(i) * m_d + j] * scale;
        } else {
            MakeInvalidCentre(centre, m_d);
        }
    }
    return cost;
}

// The label has to reach the whole subtree, because a later Update may descend and read the
// children's cells.
void KMeansTree::SetCell(Node& node, int c)
{
    node.cell = c;
    if (node.lower) {
        SetCell(*node.lower, c);
        SetCell(*node.upper, c);
    }
}

// Adds centre c to the current ownership and returns the new total cost. A cell of 0 or more names
// the one centre that owns the whole node; -1 means mixed owners, so the children have to be
// asked.
template <class M>
double KMeansTree::Update(const M& metric, Node& node, int c, const double* centres, double* distances)
{
    Prefetch(node.lower);
    Prefetch(node.upper);
    if (node.cell >= 0) {
        const double* owner = centres + static_cast<std::size_t>(node.cell) * metric.Dims();
        if (metric.ShouldPrune(node, centres, node.cell, c))
            return metric.NodeCost(node, owner);
        // The opposite case: the old owner can win nowhere in the box, so c takes the node.
        // Distances are indexed by tree position, not by the caller's index.
        if (metric.ShouldPrune(node, centres, c, node.cell)) {
            const double* centre = centres + static_cast<std::size_t>(c) * metric.Dims();
            SetCell(node, c);
            for (int j = node.first; j < node.first + node.count; ++j)
                distances[j] = metric.Distance(PointAt(j), centre);
            return metric.NodeCost(node, centre);
        }
        // A leaf that neither test decides, as with NaN values, keeps its owner. A leaf's cell is
        // never -1, so no leaf gets past this block to the child accesses below.
        if (!node.lower)
            return metric.NodeCost(node, owner);
    }
    const double total =
        Update(metric, *node.lower, c, centres, distances) + Update(metric, *node.upper, c, centres, distances);
    // Joins the node again when both halves have one owner, which lets the next centre be tested
    // against the whole box.
    node.cell = (node.lower->cell == node.upper->cell && node.lower->cell != -1) ? node.lower->cell : -1;
    return total;
}

double KMeansTree::SeedPlusPlus(int k, double* centres)
{
    // Everything starts as owned by centre 0, the one picked first below. This also clears the
    // labels of the previous attempt.
    for (int i = 0; i < m_used; ++i)
        NodeAt(static_cast<std::size_t>(i)).cell = 0;
    std::vector<double> distances;
    Allocate(distances, static_cast<std::size_t>(m_n));
    return WithMetric([&](const auto& metric) {
        // The first centre comes from the Mersenne Twister and the others from RuntimeRandom, so a
        // repeatable result needs both seeded on the calling thread.
        const int first = Util::RandomIndex(m_n);
        std::copy_n(PointAt(first), m_d, centres);
        double total = 0.0;
        for (int j = 0; j < m_n; ++j) {
            distances[static_cast<std::size_t>(j)] = metric.Distance(PointAt(j), centres);
            total += distances[static_cast<std::size_t>(j)];
        }
        for (int c = 1; c < k; ++c) {
            int chosen = -1;
            for (int draw = 0; draw < kMaxSeedDraws && chosen < 0; ++draw) {
                // Picks a point with a chance proportional to its distance from the nearest centre
                // so far. With distances 1, 0, 3 and a draw of 16384 the cutoff is just over 2 and
                // position 2 is chosen.
                const double cutoff = Util::RuntimeRandom() / 32767.0 * total;
                double running = 0.0;
                for (int j = 0; j < m_n; ++j) {
                    running += distances[static_cast<std::size_t>(j)];
                    if (running >= cutoff) {
                        chosen = j;
                        break;
                    }
                }
            }
            if (chosen < 0) {
                // The cutoff is never reached (NaN distances): take the last position that adds
                // anything, else the last position.
                chosen = m_n - 1;
                for (int j = m_n - 1; j >= 0; --j) {
                    if (distances[static_cast<std::size_t>(j)] > 0) {
                        chosen = j;
                        break;
                    }
                }
            }
            std::copy_n(PointAt(chosen), m_d, centres + static_cast<std::size_t>(c) * m_d);
            // Refreshes the distances in place and returns the total that scales the next cutoff.
            total = Update(metric, *m_root, c, centres, distances.data());
        }
        return total;
    });
}

double RunKMeansPlusPlus(int n, int k, int d, const double* points, int attempts, double* centres,
                         int* assignments, int, const std::function<XqBase::KMeansStatus(float)>& status)
{
    CheckArguments(n, k, d);
    WriteRunText("Running k-means++...\n");
    KMeansTree tree(n, d, points, 4);
    WriteRunText("Done preprocessing...\n");
    std::vector<double> working(static_cast<std::size_t>(k) * d, 0.0);
    AttemptStats stats;
    for (int a = 0; a < attempts; ++a) {
        const double start = Util::GetElapsedSeconds();
        // The generators are not restarted between attempts, so each one continues the sequence
        // with new starting centres.
        tree.SeedPlusPlus(k, working.data());
        RunAttempt(tree, k, working, centres, assignments, start, stats);
        // Reports the fraction before the finished attempt is counted: four attempts give 0, 0.25,
        // 0.5 and 0.75. Stop returns 0.0 and skips the aggregate log, but the outputs already hold
        // the best attempt so far.
        if (status &&
            status(static_cast<float>(a) / static_cast<float>(attempts)) == XqBase::KMeansStatus::Stop)
            return 0.0;
    }
    AggregateLog(attempts, stats);
    // Still -1, with the outputs unwritten, when attempts is below 1.
    return stats.bestCost;
}

double RunKMeansPlusPlus(int n, int k, int d, const double* points, int attempts, double* centres,
                         int* assignments, int unused, bool (*progress)(void*, float), void* context)
{
    std::function<XqBase::KMeansStatus(float)> status;
    if (progress) {
        // Adapts the plain callback: it receives percent, 25 where the fraction is 0.25, and its
        // result is ignored, so this overload does not stop early. A null progress leaves status
        // empty, which the other overload checks for.
        status = [progress, context](float fraction) {
            progress(context, fraction * 100.0f);
            return XqBase::KMeansStatus::Continue;
        };
    }
    return RunKMeansPlusPlus(n, k, d, points, attempts, centres, assignments, unused, status);
}

double RunKMeansUniformSeeds(int n, int k, int d, const double* points, int attempts, double* centres,
                             int* assignments)
{
    CheckArguments(n, k, d);
    WriteRunText("Running k-means...\n");
    KMeansTree tree(n, d, points, 2);
    WriteRunText("Done preprocessing...\n");
    // Each starting centre needs its own point, so k is limited to n. Only that many centres are
    // then written to the output.
    if (k > n)
        k = n;
    std::vector<double> working;
    std::vector<int> indices;
    Allocate(working, static_cast<std::size_t>(k) * d);
    Allocate(indices, static_cast<std::size_t>(n));
    AttemptStats stats;
    for (int a = 0; a < attempts; ++a) {
        const double start = Util::GetElapsedSeconds();
        // The draws below overwrite entries, so the list is restored for each attempt.
        std::iota(indices.begin(), indices.end(), 0);
        for (int i = 0; i < k; ++i) {
            const auto j = Util::detail::UniformInt(Util::detail::ThreadGenerator(), 0,
                                                    static_cast<std::uint32_t>(n - 1 - i));
            std::copy_n(points + static_cast<std::size_t>(indices[j]) * d, d,
                        working.data() + static_cast<std::size_t>(i) * d);
            // Fills the hole with the last unused entry, so no index is drawn twice. With n = 4
            // and a first draw of 1 the list becomes 0, 3, 2, 3, and the next draw covers only 0,
            // 3, 2.
            indices[j] = indices[static_cast<std::size_t>(n - 1 - i)];
        }
        RunAttempt(tree, k, working, centres, assignments, start, stats);
    }
    AggregateLog(attempts, stats);
    return stats.bestCost;
}
