#pragma once
// A level-of-detail summary of one long series of samples: the smallest and largest sample of every
// block of kBaseBlock samples, of every pair of such blocks, of every pair of pairs and so on. The
// minimum and maximum of any span then costs a few steps per level plus at most two part blocks
// read from the series itself, so drawing a window of any length costs in proportion to the
// plot's columns, not to its samples. The summary holds no samples: the owner keeps the series
// and passes it to every call, unchanged below the covered count. No widgets, no locking.
//
// About 1/32 of the series' bytes (two doubles per 64 samples, and as much again for the levels),
// up to twice that while the series grows (room is kept for twice the blocks it has).
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

// Smallest and largest of count (>= 1) samples; NaN samples are passed over.
void SeriesMinMax(const double* samples, int count, double& outMin, double& outMax);

class CSeriesSummary {
public:
    static constexpr int kBaseBlock = 64;

    // Covers nothing again.
    void Reset();
    // Takes in the whole blocks of series[0 .. count) it does not cover yet; samples past the
    // last whole block are read from the series when asked for. count never shrinks between resets.
    void Extend(const double* series, int count);
    // Samples covered by whole blocks.
    int Covered() const { return m_levels.empty() ? 0 : int(m_levels[0].size) * kBaseBlock; }

    // Smallest and largest of series[first .. last]; 0 <= first <= last, last below the count of
    // the latest Extend (or any index, for samples past the covered ones, that the series holds).
    void SpanMinMax(const double* series, int first, int last, double& outMin, double& outMax) const;

    // Asks the memory for what SpanMinMax(series, first, last) will read, without waiting for it.
    // The spans of a picture's columns lie far apart, so each one's reads miss the caches; a walk
    // over them that calls this a few spans ahead overlaps those misses instead of queueing them.
    void Prefetch(const double* series, int first, int last) const;

    size_t Bytes() const;

private:
    struct Extremes {
        double min, max;
    };
    struct Level {
        size_t offset = 0;  // of its first entry in the store
        size_t size = 0;
        size_t capacity = 0;
    };
    struct FreeStore {
        void operator()(Extremes* store) const { std::free(store); }
    };
    // Room for the levels of blocks base blocks, the entries kept.
    void Plan(size_t blocks);
    const Extremes* LevelEntries(size_t k) const { return m_store.get() + m_levels[k].offset; }

    // Level k: one entry per block of kBaseBlock << k samples. All levels lie in one store, which
    // a long series' summary asks to have on large pages: each column of a picture reads a few
    // entries of every level, scattered over megabytes, and on small pages nearly every such read
    // would first miss the address cache.
    std::vector<Level> m_levels;
    std::unique_ptr<Extremes[], FreeStore> m_store;
    size_t m_storeBytes = 0;
};
