#include "targets/GenericReferenceCollection.h"
#include "targets/ReferenceData.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// The target pane re-reads the custom-target folder every two seconds while it is shown. One item
// is one refresh of a folder of N stored targets (each file read and checked); the peer is a plain
// listing of the same folder's entries, the least any refresh must do.
namespace {

namespace fs = std::filesystem;

struct Folder {
    std::string path;
    std::shared_ptr<Referencing::ReferenceCollection> collection;

    explicit Folder(int count)
    {
        char pattern[] = "/tmp/xq-bench-refresh-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
        collection = Referencing::MakeUserReferenceCollection(FolderPath(XqCore::Private::String(path + "/")));
        Referencing::ReferenceData record;
        Plumbline::TargetCurve curve;
        for (int i = 0; i < 512; ++i) {
            curve.frequencies.push_back(20.0f + 40.0f * static_cast<float>(i));
            curve.magnitudesSmoothed.push_back(-0.01f * static_cast<float>(i));
        }
        record.targetCurve = curve;
        // One stored through the collection, the others copies of its file under their own names.
        const std::optional<std::string> first =
            collection->Add("Target 0", Referencing::MakeSharedReferenceData(record));
        for (int i = 1; first && i < count; ++i)
            fs::copy_file(path + "/Target 0.xqoref", path + "/Target " + std::to_string(i) + ".xqoref");
        collection->Refresh();
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

void BM_CollectionRefresh(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        folder.collection->Refresh();
        benchmark::DoNotOptimize(folder.collection->GetValue().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PeerDirectoryListing(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(folder.path))
            entries += entry.path().extension() == ".xqoref";
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_CollectionRefresh)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerDirectoryListing)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
