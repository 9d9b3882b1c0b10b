#pragma once
// Updating the main processor and the co-processor of a PX710's controller
// through its boot loader. TCFwUpdateHandler reads the "[main]" and "[co]"
// sections of a firmware file and drives the line exchange (see
// docs/controller-update.md): it hands out one command line at a time through
// its command event and takes the boot loader's answer line back, until it
// reports the end or an error. Tpx710_update runs that exchange over the
// unit's link with the progress window.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Tpx710;

// Where the images and their version texts sit (byte addresses of an image).
constexpr uint32_t FW_MAIN_BYTES = 0x40000;          // main processor: 256 KiB
constexpr uint32_t FW_CO_BYTES = 0x10000;            // co-processor: 64 KiB
constexpr uint32_t FW_VERSION_ADDRESS = 0x80;        // "NN.NN.NN" and a build letter
constexpr size_t FW_VERSION_BYTES = 9;
constexpr size_t FW_LINE_DATA = 32;                  // data bytes in one line at most

// Status and error codes of the handler (GetErrorText gives their texts).
enum : uint16_t {
    FW_OK = 1,
    FW_BAD_FILE = 2,        // not a readable, valid HEX file
    FW_NO_IMAGE = 3,        // neither a "[main]" nor a "[co]" section with data
    FW_NO_VERSION = 4,      // an image without its version text
    FW_OUTSIDE = 5,         // data outside the processor's memory, or overlapping
    FW_NOT_OPEN = 6,        // Start without a usable file
    FW_NO_ANSWER = 10,      // no valid answer to a line after every retry
    FW_REFUSED = 11,        // the boot loader refused a line
};

// One data line: the image's bytes from address on.
struct Tfw_chunk {
    uint32_t address = 0;
    std::vector<uint8_t> data;
};

struct Tfw_image {
    bool present = false;
    std::string version;              // the nine characters from the image
    std::vector<Tfw_chunk> chunks;    // in the order of the file
    uint32_t bytes = 0;
    uint32_t crc = 0;                 // FwCrc32 over the chunks' data in order
};

// Reads the controller images of a HEX text; FW_OK or an error code.
// error says more for the log (the bad line, the address).
uint16_t ReadControllerImages(const std::string& text, Tfw_image& main, Tfw_image& co, std::string& error);

// True for a version text whose first, second or third field is below 1, 25
// or 1 (each field on its own); such firmware must not go into a unit.
// An empty text is no version and never outdated.
bool FirmwareOutdated(const std::string& version);

class TCFwUpdateHandler {
public:
    // Events, called from inside Start and PutAnswer.
    std::function<void(const std::string& sCmd)> OnUpdateCommandEvent;
    std::function<void(uint16_t iErrorCode)> OnErrorEvent;
    std::function<void()> OnFinalEvent;

    uint16_t OpenFile(const std::string& file);
    // image 1: main processor, 2: co-processor. "NN.NN.NN", or empty when
    // the opened file has no such image.
    std::string GetImageVersion(uint16_t image) const;
    uint16_t SetRetries(uint16_t count);
    uint16_t SetTimeout(uint16_t milliseconds);
    // Sends the first command line; an error event when no usable file is open.
    void Start();
    // The answer lines an image needs when nothing is repeated.
    uint16_t GetImageSteps(uint16_t image) const;
    // One answer line of the boot loader; empty when none came in time.
    void PutAnswer(const std::string& answer);
    std::string GetErrorText(uint16_t code, uint16_t reserved) const;

    int Retries() const { return retries; }
    int Timeout() const { return timeout; }

private:
    void Send();
    void Fail(uint16_t code);
    void Retry(const std::string& why);

    Tfw_image main, co;
    bool usable = false;
    int retries = 3;
    int timeout = 1000;
    std::vector<std::string> plan;   // the command bodies of one run, numbered from 1
    size_t next = 0;                 // index into plan of the line awaiting its answer
    int tries = 0;                   // repeats of that line so far
    bool running = false;
};

class Tpx710_update {
public:
    explicit Tpx710_update(Tpx710& px);
    // Programs the file's controller images; the messages are shown here.
    bool Update(const std::string& file);

    TCFwUpdateHandler update;
    bool error_flag = false;
    bool final_flag = false;
    bool command_pending = false;
    uint16_t error_code = 0;

private:
    void updateUpdateCommandEvent(const std::string& sCmd);
    void updateErrorEvent(uint16_t iErrorCode);
    void updateFinalEvent();

    Tpx710& px;
};
