#include "XqBase/Math/KMeans.h"

#include "XqBase/Math/ClusteringSupport.h"
#include "XqBase/Math/detail/ClusteringDetail.h"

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
        const double cost = tree.RunStep(k, working.data(), nullptr);
        const bool converged = iteration > 0 && cost >= 0.99999 * previous;
        previous = cost;
        if (Util::detail::HasIterationStreams()) {
            std::ostringstream line;
            line << "Completed iteration #" << (iteration + 1) << ", cost=" << cost << "...\n";
            Util::detail::WriteIterationLine(line.str().c_str());
        }
        if (converged || !std::isfinite(cost) || iteration + 1 >= kMaxIterations)
            break;
    }
    const double seconds = Util::GetElapsedSeconds() - start;
    if (Util::detail::HasRunStreams()) {
        std::ostringstream line;
        line << "Completed run: cost=" << previous << " (" << seconds << " seconds)\n";
        RunLine(line);
    }
    if (stats.bestCost < 0 || previous < stats.bestCost) {
        stats.bestCost = previous;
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

KMeansTree::KMeansTree(int n, int d, const double* points, int exponent)
    : m_n(n), m_d(d), m_exponent(exponent == 4 || exponent == 8 ? exponent : 2), m_points(points)
{
    if (n < 1 || d < 1 || !points)
        throw 1;
    const std::size_t nodes = 2 * static_cast<std::size_t>(n) - 1;
    Allocate(m_nodes, nodes);
    Allocate(m_nodeData, nodes * 3 * static_cast<std::size_t>(d));
    Allocate(m_order, static_cast<std::size_t>(n));
    Allocate(m_mean, static_cast<std::size_t>(d));
    std::iota(m_order.begin(), m_order.end(), 0);
    m_root = Build(0, n - 1);
}

KMeansTree::Node* KMeansTree::Build(int first, int last)
{
    if (m_used >= static_cast<int>(m_nodes.size()))
        throw 1;
    Node& node = m_nodes[static_cast<std::size_t>(m_used)];
    double* data = m_nodeData.data() + static_cast<std::size_t>(m_used) * 3 * m_d;
    ++m_used;
    node.count = last - first + 1;
    node.first = first;
    node.midpoint = data;
    node.halfExtent = data + m_d;
    node.sum = data + 2 * m_d;

    int split = 0;
    for (int j = 0; j < m_d; ++j) {
        double lo = PointAt(first)[j], hi = lo;
        for (int i = first + 1; i <= last; ++i) {
            const double v = PointAt(i)[j];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        node.midpoint[j] = (hi + lo) * 0.5;
        node.halfExtent[j] = (hi - lo) * 0.5;
        if (node.halfExtent[j] > node.halfExtent[split])
            split = j;
    }
    // All points equal: a leaf. A NaN extent counts as none, so that NaN points end here too.
    if (!(node.halfExtent[split] > 0.0)) {
        const double* p = PointAt(first);
        for (int j = 0; j < m_d; ++j)
            node.sum[j] = p[j] * node.count;
        node.cost = 0.0;
        return &node;
    }

    const double s = node.midpoint[split];
    int i1 = first, i2 = last, lowerCount = 0;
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
    if (lowerCount < 1 || lowerCount > last - first)
        throw 1;
    node.lower = Build(first, first + lowerCount - 1);
    node.upper = Build(first + lowerCount, last);

    double* mean = m_mean.data(); // free again: both children are built
    for (int j = 0; j < m_d; ++j) {
        node.sum[j] = node.lower->sum[j] + node.upper->sum[j];
        mean[j] = node.sum[j] * (1.0 / node.count);
    }
    node.cost = NodeCost(*node.upper, mean) + NodeCost(*node.lower, mean);
    return &node;
}

double KMeansTree::Distance(const double* a, const double* b) const
{
    double total = 0.0;
    for (int j = 0; j < m_d; ++j) {
        double x = a[j] - b[j];
        x *= x;
        if (m_exponent >= 4)
            x *= x;
        if (m_exponent == 8)
            x *= x;
        total += x;
    }
    return total;
}

double KMeansTree::NodeCost(const Node& node, const double* centre) const
{
    double total = 0.0;
    for (int j = 0; j < m_d; ++j) {
        double x = node.sum[j] / node.count - centre[j];
        x *= x;
        if (m_exponent >= 4)
            x *= x;
        if (m_exponent == 8)
            x *= x;
        total += x;
    }
    return node.cost + node.count * total;
}

bool KMeansTree::ShouldPrune(const Node& node, const double* centres, int best, int test) const
{
    if (best == test)
        return false;
    const double* b = centres + static_cast<std::size_t>(best) * m_d;
    const double* t = centres + static_cast<std::size_t>(test) * m_d;
    double lhs = 0.0, rhs = 0.0;
    for (int j = 0; j < m_d; ++j) {
        const double diff = t[j] - b[j];
        const double corner =
            diff > 0 ? node.midpoint[j] + node.halfExtent[j] : node.midpoint[j] - node.halfExtent[j];
        lhs += diff * diff;
        rhs += (corner - b[j]) * diff;
    }
    return lhs >= 2 * rhs;
}

double KMeansTree::StepAt(const Node& node, const std::vector<int>& candidates, const double* centres,
                          double* sums, int* counts, int* assignments) const
{
    int closest = candidates.front();
    double best = Distance(node.midpoint, centres + static_cast<std::size_t>(closest) * m_d);
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const double dist = Distance(node.midpoint, centres + static_cast<std::size_t>(candidates[i]) * m_d);
        if (dist < best) {
            best = dist;
            closest = candidates[i];
        }
    }
    if (node.lower) {
        std::vector<int> kept;
        kept.reserve(candidates.size());
        for (int c : candidates) {
            if (!ShouldPrune(node, centres, closest, c))
                kept.push_back(c);
        }
        if (kept.size() > 1)
            return StepAt(*node.upper, kept, centres, sums, counts, assignments) +
                   StepAt(*node.lower, kept, centres, sums, counts, assignments);
    }
    double* sum = sums + static_cast<std::size_t>(closest) * m_d;
    for (int j = 0; j < m_d; ++j)
        sum[j] += node.sum[j];
    counts[closest] += node.count;
    if (assignments) {
        for (int j = node.first; j < node.first + node.count; ++j)
            assignments[m_order[static_cast<std::size_t>(j)]] = closest;
    }
    return NodeCost(node, centres + static_cast<std::size_t>(closest) * m_d);
}

double KMeansTree::RunStep(int k, double* centres, int* assignments)
{
    std::vector<int> candidates;
    std::vector<double> sums;
    std::vector<int> counts;
    Allocate(sums, static_cast<std::size_t>(k) * m_d);
    Allocate(counts, static_cast<std::size_t>(k));
    try {
        candidates.reserve(static_cast<std::size_t>(k));
    } catch (const std::bad_alloc&) {
        throw 1;
    }
    for (int i = 0; i < k; ++i) {
        if (!IsInvalidCentre(centres + static_cast<std::size_t>(i) * m_d, m_d))
            candidates.push_back(i);
    }
    // No valid centre left (only possible with points that are themselves the invalid pattern).
    if (candidates.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const double cost = StepAt(*m_root, candidates, centres, sums.data(), counts.data(), assignments);
    for (int i = 0; i < k; ++i) {
        double* centre = centres + static_cast<std::size_t>(i) * m_d;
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

void KMeansTree::SetCell(Node& node, int c)
{
    node.cell = c;
    if (node.lower) {
        SetCell(*node.lower, c);
        SetCell(*node.upper, c);
    }
}

double KMeansTree::Update(Node& node, int c, const double* centres, std::vector<double>& distances)
{
    if (node.cell >= 0) {
        const double* owner = centres + static_cast<std::size_t>(node.cell) * m_d;
        if (ShouldPrune(node, centres, node.cell, c))
            return NodeCost(node, owner);
        if (ShouldPrune(node, centres, c, node.cell)) {
            const double* centre = centres + static_cast<std::size_t>(c) * m_d;
            SetCell(node, c);
            for (int j = node.first; j < node.first + node.count; ++j)
                distances[static_cast<std::size_t>(j)] = Distance(PointAt(j), centre);
            return NodeCost(node, centre);
        }
        if (!node.lower)
            return NodeCost(node, owner);
    }
    const double total =
        Update(*node.lower, c, centres, distances) + Update(*node.upper, c, centres, distances);
    node.cell = (node.lower->cell == node.upper->cell && node.lower->cell != -1) ? node.lower->cell : -1;
    return total;
}

double KMeansTree::SeedPlusPlus(int k, double* centres)
{
    for (int i = 0; i < m_used; ++i)
        m_nodes[static_cast<std::size_t>(i)].cell = 0;
    std::vector<double> distances;
    Allocate(distances, static_cast<std::size_t>(m_n));

    const int first = Util::RandomIndex(m_n);
    std::copy_n(PointAt(first), m_d, centres);
    double total = 0.0;
    for (int j = 0; j < m_n; ++j) {
        distances[static_cast<std::size_t>(j)] = Distance(PointAt(j), centres);
        total += distances[static_cast<std::size_t>(j)];
    }
    for (int c = 1; c < k; ++c) {
        int chosen = -1;
        for (int draw = 0; draw < kMaxSeedDraws && chosen < 0; ++draw) {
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
        total = Update(*m_root, c, centres, distances);
    }
    return total;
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
        tree.SeedPlusPlus(k, working.data());
        RunAttempt(tree, k, working, centres, assignments, start, stats);
        if (status &&
            status(static_cast<float>(a) / static_cast<float>(attempts)) == XqBase::KMeansStatus::Stop)
            return 0.0;
    }
    AggregateLog(attempts, stats);
    return stats.bestCost;
}

double RunKMeansPlusPlus(int n, int k, int d, const double* points, int attempts, double* centres,
                         int* assignments, int unused, bool (*progress)(void*, float), void* context)
{
    std::function<XqBase::KMeansStatus(float)> status;
    if (progress) {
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
    if (k > n)
        k = n;
    std::vector<double> working;
    std::vector<int> indices;
    Allocate(working, static_cast<std::size_t>(k) * d);
    Allocate(indices, static_cast<std::size_t>(n));
    AttemptStats stats;
    for (int a = 0; a < attempts; ++a) {
        const double start = Util::GetElapsedSeconds();
        std::iota(indices.begin(), indices.end(), 0);
        for (int i = 0; i < k; ++i) {
            const auto j = Util::detail::UniformInt(Util::detail::ThreadGenerator(), 0,
                                                    static_cast<std::uint32_t>(n - 1 - i));
            std::copy_n(points + static_cast<std::size_t>(indices[j]) * d, d,
                        working.data() + static_cast<std::size_t>(i) * d);
            indices[j] = indices[static_cast<std::size_t>(n - 1 - i)];
        }
        RunAttempt(tree, k, working, centres, assignments, start, stats);
    }
    AggregateLog(attempts, stats);
    return stats.bestCost;
}
