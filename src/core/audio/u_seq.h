#pragma once
// The sequence store of the second-generation unit, kept by DSP 1: a table of
// 20 descriptors of 58 bytes, at most four of one type, each with a sequence
// ID from its type's range, and the samples of every ID. The store manages
// its own memory: the program adds a descriptor, has the memory of its ID
// erased (the erase finishes in the background; the status word tells how
// much work is left) and streams the samples.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/u_descriptor.h"

class Tproto_dsp;

// Samples per write and per read command (a 248-byte payload, a 181-byte answer).
constexpr uint16_t SEQ_WRITE_BLOCK = 120;
constexpr uint16_t SEQ_READ_BLOCK = 90;
constexpr int SEQ_MAX_PER_TYPE = 4;

// What a command with an ok byte came to.
enum class Tseq_answer { failed, refused, done };

// How a block loop over the samples of one ID ended. cancelled: the user
// stopped it with blocks still to go.
enum class Tseq_transfer { done, failed, cancelled };

// The progress window a sample transfer moves. The block loops report each
// block and ask after it whether the user pressed the cancel button.
class Tseq_progress {
public:
    virtual ~Tseq_progress() = default;
    // A block of n samples went over the line.
    virtual void Advance(uint32_t n) = 0;
    virtual bool Cancelled() = 0;
};

// The window of one upload or download: maximum = samples / block, the
// position is the number of blocks done. Shown from construction until
// Hide (or the end of the object).
class Tseq_block_progress : public Tseq_progress {
public:
    // cancellable: the cancel button stops the transfer (uploads); a
    // download runs to its end.
    Tseq_block_progress(const std::string& caption, uint64_t samples, uint16_t block, bool cancellable);
    ~Tseq_block_progress() override { Hide(); }
    Tseq_block_progress(const Tseq_block_progress&) = delete;
    Tseq_block_progress& operator=(const Tseq_block_progress&) = delete;
    void Advance(uint32_t n) override;
    bool Cancelled() override;
    void Hide();

private:
    int blocks = 0;
    bool cancellable;
    bool shown = true;
};

// One window over the samples of several sequences (a whole parameter set):
// maximum 100, the position is round(samples done * 100 / total).
class Tseq_total_progress : public Tseq_progress {
public:
    Tseq_total_progress(const std::string& caption, uint64_t total);
    ~Tseq_total_progress() override { Hide(); }
    Tseq_total_progress(const Tseq_total_progress&) = delete;
    Tseq_total_progress& operator=(const Tseq_total_progress&) = delete;
    void Advance(uint32_t n) override;
    bool Cancelled() override;
    void Hide();

private:
    uint64_t total;
    uint64_t done = 0;
    bool shown = true;
};

// One upload: a signal at the second-generation rate, ready for the store.
struct Twave_data {
    std::string name;
    int slot = 0;            // type - 1
    uint16_t length = 0;     // ms
    uint16_t pause = 0;      // ms
    int16_t gain = 0;        // tenths of a dB
    std::vector<int16_t> samples;  // at 23438 per second
};

class Tseq {
public:
    explicit Tseq(Tproto_dsp& dsp);

    // ---- commands
    bool ReadDescriptor(int index, Tdesc2& out);                       // 23
    Tseq_answer Rewrite(uint16_t id, const Tdesc2& desc);              // 24
    Tseq_answer Add(const Tdesc2& desc);                               // 25
    Tseq_answer Remove(uint16_t id);                                   // 26
    bool ReadStatus();                                                 // 27
    Tseq_answer WriteBlock(uint16_t id, uint32_t offset, const int16_t* p, uint16_t n);  // 28
    Tseq_answer ReadBlock(uint16_t id, uint32_t offset, uint16_t n, int16_t* out);       // 29
    bool PrepareSamples(uint16_t id);                                  // 30
    bool CleanUp();                                                    // 43
    bool ClearTable();                                                 // 45
    bool EraseAllSamples();                                            // 46
    // 56: all six output flags 1 (locked for a sample transfer) or 0.
    bool SetOutputLock(bool on);

    // ---- operations
    // Command 23 for the 20 places, then 27. The table changes only when all
    // of it was read; then it counts as valid and unchanged.
    bool ReadTable();
    bool AddDescriptor(const Tdesc2& desc) { return Add(desc) == Tseq_answer::done; }
    bool ChangeDescriptor(uint16_t id, const Tdesc2& desc) { return Rewrite(id, desc) == Tseq_answer::done; }
    bool DeleteSequence(uint16_t id) { return Remove(id) == Tseq_answer::done; }
    // Descriptors with a type other than 0; of type t (t != 0).
    int UsedCount() const;
    int TypeCount(int type) const;
    // The highest ID of the type's range that no descriptor of a non-zero
    // type carries; 0 when there is none (or the type has no range).
    uint16_t FreeId(int type) const;
    // Index of the last descriptor with this ID and a type other than 0, or -1.
    int FindId(uint16_t id) const;
    // Erase work still pending according to the last status (word at 10).
    uint16_t Pending() const { return static_cast<uint16_t>(status[10] | (status[11] << 8)); }
    // Polls the status every 100 ms until no erase work is left. False when a
    // poll fails or the store does not finish within ten minutes.
    bool WaitErased();
    // Erases the memory of the ID and streams the samples in blocks of 120,
    // with the progress window (its cancel button stops the transfer) and
    // the messages of a failure. A transfer that stops part-way deletes the
    // ID's descriptor again and re-reads the table, and says so.
    bool WriteSamples(uint16_t id, const std::vector<int16_t>& samples);
    // count samples of the ID in blocks of block (at most 90), with the
    // progress window; no message. out is replaced only on success.
    bool ReadSamples(uint16_t id, uint32_t count, std::vector<int16_t>& out, uint16_t block = SEQ_READ_BLOCK);

    // The block loops under both: the samples of the ID in blocks of at most
    // block samples (1..120 written, 1..90 read), each acknowledged with its
    // ok byte; the progress moves after every block and is asked for a
    // cancel. The memory of the ID must have been erased before a write.
    // A read puts the samples into out only when all of them came (more
    // than SIGNAL_CAPACITY samples are refused without a command).
    Tseq_transfer WriteBlocks(uint16_t id, const int16_t* samples, size_t count, uint16_t block,
                              Tseq_progress& progress);
    Tseq_transfer ReadBlocks(uint16_t id, uint32_t count, uint16_t block, std::vector<int16_t>& out,
                             Tseq_progress& progress);
    // A sequence that stopped part-way goes again (command 26, then the table
    // is read): true when the re-read table no longer holds the ID.
    bool DropPartial(uint16_t id);

    Tdesc2_table table{};
    std::array<uint8_t, 12> status{};
    bool table_valid = false;
    bool table_changed = true;

private:
    Tseq_answer SendOk(int timeoutMs);
    Tproto_dsp& dsp;
};

// Lowest and highest sequence ID of descriptor type 1..5; false otherwise.
bool SeqIdRange(int type, uint16_t& low, uint16_t& high);
