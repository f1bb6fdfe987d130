#pragma once
// The noise scan: per frame of a capture or a loaded file, the motion and motionless energy of
// each range gate in dB and the range of the strongest moving target, kept in 33 arrays of one
// slice's length.
//
// Threads: one writer (the capture page's worker) and readers on the interface thread. The
// writer stores frame i before it publishes FrameCount = i + 1 (release), and readers take only
// frames below the count they loaded (acquire), so a frame is never read while it is written.
// Frames at or above the count hold nothing yet: every reader takes them as zeros without
// reading them. The only step that makes published frames writable again is BeginFile, which
// resets the count under ReadLock(); readers hold that lock while they copy.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "RadarReport.h"

// Thresholds the strongest target is judged against, fixed for a run.
struct NoiseScanThresholds {
    double trigger[kRadarGateCount] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
    double rangeResolution = 0.7;  // metres per gate
};

// Thresholds of a run from the parameter set's dB values. A decoded energy equal to a raw threshold may
// differ from that threshold's dB in the last bits (raw 1000 is 30 dB, and its decoded dB can read
// 30.000000000000004), so each threshold is raised by a tolerance far below the 0.01 dB the tool shows:
// an energy equal to its threshold is no target.
constexpr double kThresholdToleranceDb = 1e-9;
NoiseScanThresholds MakeNoiseScanThresholds(const double triggerDb[kRadarGateCount], double rangeResolution);

// Range of the gate whose motion dB is the largest above its threshold (strictly above both the
// threshold and every nearer gate's dB, so an equal dB leaves the nearer gate), gate k lying at
// k x rangeResolution; 0.0 when no gate is above its threshold.
double StrongestTargetRange(const double motionDb[kRadarGateCount], const NoiseScanThresholds& thresholds);

class CNoiseScan : public IRadarReportListener {
public:
    static constexpr int kSeriesCount = 2 * kRadarGateCount + 1;

private:
    static constexpr int kStageFrames = 8;  // one cache line of doubles
    // A writer's frames: those of the cache line frame `accepted` falls in gather here by series
    // (in a load also the line's earlier frames), until the line is complete.
    struct StagedFrames {
        alignas(64) double values[kSeriesCount][kStageFrames] = {};
        int accepted = 0;  // frames taken (the index of the next)
        int stored = 0;    // frames of those in the arrays
    };

public:

    CNoiseScan() = default;
    ~CNoiseScan();
    CNoiseScan(const CNoiseScan&) = delete;
    CNoiseScan& operator=(const CNoiseScan&) = delete;

    // No run may be going on. A changed length frees the arrays and allocates new ones holding no
    // frames; false when the memory cannot be had (the length is then 0). 0 frees everything.
    bool Resize(int sliceLength);
    // Any thread: the committing of new arrays' memory (see Resize) stops soon. A run that is about
    // to write the arrays calls it first: what it maps meanwhile (a thread's stack, a buffer) would
    // otherwise wait for the committing, and its own stores commit the rest as they go.
    void EndPrefault() { m_endPrefault.store(true, std::memory_order_relaxed); }
    int SliceLength() const { return m_length; }
    // Used by the frames that follow; set before a run.
    void SetThresholds(const NoiseScanThresholds& thresholds) { m_thresholds = thresholds; }
    const NoiseScanThresholds& Thresholds() const { return m_thresholds; }

    // Writer: a file begins; the count goes back to 0, so every frame reads as zero again.
    void BeginFile();
    // Writer: one frame into the arrays; false (nothing stored) once the slice is full. Frames
    // are published one by one when publishEachFrame is set (a capture, watched as it grows),
    // else every few hundred frames and by Flush (a load): the frames then gather, eight at a
    // time, in a staging block and go to the arrays a whole cache line per series at once.
    bool AddReport(const RadarReport& report);
    // Writer: publishes what is pending first.
    void SetPublishEachFrame(bool on);
    // Writer: publishes the frames still pending; returns once all are stored.
    void Flush();
    // IRadarReportListener: AddReport; asks for more while the slice has room.
    bool OnRadarReport(const RadarReport& report) override;

    // Frames published.
    int FrameCount() const { return m_frameCount.load(std::memory_order_acquire); }
    // Writer: no room for another frame.
    bool Full() const { return m_main.accepted >= m_length; }

    // Frames a part writer stored: from index first on.
    struct StoredPart {
        int first = 0;
        int frames = 0;
        bool filled = false;  // up to the end of the slice
    };
    // A load's further writer, on a thread of its own: stores frames from index first on while the
    // writer and other part writers store others (it publishes nothing). Its frames must lie above
    // every frame the others store meanwhile; the writer takes them over with TakePart once it has
    // finished.
    class CPartWriter : public IRadarReportListener {
    public:
        CPartWriter(CNoiseScan& scan, int first);
        // Stores the frame; false once the slice is full (the frame is then not stored).
        bool OnRadarReport(const RadarReport& report) override;
        // Everything taken is in the arrays.
        StoredPart Finish();
        bool Full() const;

    private:
        CNoiseScan& m_scan;
        int m_first;
        StagedFrames m_staged;
        friend class CNoiseScan;
    };
    // Writer, once the part's writer has finished: its frames become the ones following the
    // writer's, moved down to them when they were stored higher, and all are published.
    void TakePart(const StoredPart& part);

    // Series of SliceLength() values; only the first FrameCount() are frames of the current file.
    const double* Motion(int gate) const { return Series(gate); }
    const double* Motionless(int gate) const { return Series(kRadarGateCount + gate); }
    const double* Range() const { return Series(2 * kRadarGateCount); }
    // Series by index: the 16 motion series, the 16 motionless series, then the range series.
    static constexpr int kRangeSeries = 2 * kRadarGateCount;
    const double* SeriesData(int index) const { return Series(index); }
    // Changes whenever published frames may be written again (a new file, new arrays); read it
    // under ReadLock() to know that frames seen before are still those frames.
    uint64_t FileGeneration() const { return m_fileGeneration.load(std::memory_order_relaxed); }
    // Bytes held by the arrays.
    uint64_t ArrayBytes() const { return uint64_t(m_length) * kSeriesCount * sizeof(double); }

    // Held by a reader while it copies published frames; BeginFile waits for it.
    std::unique_lock<std::mutex> ReadLock() const { return std::unique_lock<std::mutex>(m_mutex); }

private:
    struct FreeDeleter {
        void operator()(double* p) const { std::free(p); }
    };
    double* Series(int index) const { return m_data.get() + size_t(index) * size_t(m_length); }
    static constexpr int kPublishFrames = 512;  // a load publishes this often
    // Stages the frame at frames.accepted; a completed line goes to the arrays.
    void Stage(StagedFrames& frames, const RadarReport& report);
    // The staged frames frames.stored .. frames.accepted into the arrays (not yet published).
    void StoreStaged(StagedFrames& frames);
    // The frames of the main writer's current line stored already, back into its stage.
    void RestageLine();
    // Writer: what is stored becomes visible to readers.
    void Publish();

    std::unique_ptr<double, FreeDeleter> m_data;
    int m_length = 0;
    StagedFrames m_main;  // the writer's
    // Commits the pages of large arrays as soon as they are allocated, while the page sets up and
    // the user chooses a file, so that a first load does not spend its time in page faults.
    static constexpr size_t kPrefaultThreads = 12;
    std::thread m_prefault[kPrefaultThreads];
    std::atomic<bool> m_endPrefault{false};
    std::atomic<bool> m_prefaultCreated{false};  // every prefault thread has been created
    void JoinPrefault();
    bool m_publishEachFrame = true;
    bool m_alignedSeries = false;  // every array starts on a cache line
    std::atomic<int> m_frameCount{0};
    std::atomic<uint64_t> m_fileGeneration{0};  // changed under m_mutex
    NoiseScanThresholds m_thresholds;
    mutable std::mutex m_mutex;
};
