/*
 * Builds the DSP service commands directly on px.proto and holds a TjobPause on px.job for each
 * exchange, so polling never interleaves with them. Send handles the commands that only need an
 * answer; the system-parameter read and write are spelt out because the read checks the answer
 * length and decodes words. ParseSystemParameterCells turns table text into the values that
 * WriteSystemParameters sends.
 */
#include "params/u_dsp_service.h"

#include "link/u_job.h"
#include "link/u_proto.h"
#include "params/u_px710.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "shell/u_translate.h"

namespace {
constexpr uint8_t CMD_CODEC = 15, CMD_SYS_WRITE = 18, CMD_SYS_READ = 19, CMD_SIMULATE = 34, CMD_REGULATION = 41;
constexpr Ttimeout SERVICE_TIMEOUT{300};

bool Send(Tpx710& px, uint8_t cmd, std::initializer_list<uint8_t> payload) {
    // The pause lasts until Send returns, covering Transceive; only Send logs a missing answer.
    TjobPause pause(px.job);
    Tproto& p = px.proto;
    p.ClearPayload();
    p.RxTimeout = SERVICE_TIMEOUT;
    p.cmd = cmd;
    for (uint8_t b : payload) p.AddByte(b);
    const bool ok = p.Transceive(MODE_BINARY, HEADER_PC_DSP);
    if (!ok) Log("Tdsp.service: no answer to CMD=" + std::to_string(cmd));
    return ok;
}
}  // namespace

const std::array<const char*, SYS_PARA_COUNT>& SysParaNames() {
    // N_ only marks the texts; they are returned untranslated.
    static const std::array<const char*, SYS_PARA_COUNT> names = {
        N_("Input  Gain"),    N_("Input  Kor"),     N_("Output Gain"),   N_("Output Kor FS"),
        N_("Output Kor FSB"), N_("Output Kor SS"),  N_("Output Kor OS"), N_("Output Kor QT")};
    return names;
}

bool ReadSystemParameters(Tpx710& px, TsysParas& values) {
    TjobPause pause(px.job);
    Tproto& p = px.proto;
    p.ClearPayload();
    p.RxTimeout = SERVICE_TIMEOUT;
    p.cmd = CMD_SYS_READ;
    if (!p.Transceive(MODE_BINARY, HEADER_PC_DSP)) return false;
    // Eight values of two bytes need 16 bytes; a shorter answer leaves values untouched.
    if (p.rec_count < 2 * SYS_PARA_COUNT) {
        Log("Tsys_para_form: answer of " + std::to_string(p.rec_count) + " bytes, 16 expected");
        return false;
    }
    // Words are taken as signed: 0xFFFF becomes -1.
    for (int i = 0; i < SYS_PARA_COUNT; ++i) values[static_cast<size_t>(i)] = static_cast<int16_t>(p.GetWord(2 * i));
    return true;
}

bool WriteSystemParameters(Tpx710& px, const TsysParas& values) {
    TjobPause pause(px.job);
    Tproto& p = px.proto;
    p.ClearPayload();
    p.RxTimeout = SERVICE_TIMEOUT;
    p.cmd = CMD_SYS_WRITE;
    // Values go out in array order, negatives as two's complement: -1 is sent as 0xFFFF.
    for (int16_t v : values) p.AddWord(static_cast<uint16_t>(v));
    return p.Transceive(MODE_BINARY, HEADER_PC_DSP);
}

std::optional<TsysParas> ParseSystemParameterCells(const std::vector<std::string>& cells, int& badRow) {
    TsysParas v{};
    for (int i = 0; i < SYS_PARA_COUNT; ++i) {
        int n = 0;
        // With fewer than eight cells, the missing rows are checked as empty text.
        const std::string cell = i < static_cast<int>(cells.size()) ? Trim(cells[static_cast<size_t>(i)]) : std::string();
        // "40000" passes the integer checks but fails the range, so badRow names its row.
        if (!IsInteger(cell) || !TryStrToInt(cell, n) || n < -32768 || n > 32767) {
            badRow = i;
            return std::nullopt;
        }
        v[static_cast<size_t>(i)] = static_cast<int16_t>(n);
    }
    badRow = -1;
    return v;
}

bool SimulateSignal(Tpx710& px, uint8_t t, uint8_t c, uint8_t s) { return Send(px, CMD_SIMULATE, {t, c, s}); }

bool SetRegulation(Tpx710& px, bool on) { return Send(px, CMD_REGULATION, {static_cast<uint8_t>(on ? 1 : 0)}); }

// Codec 0 selects 64; 1 or any other number selects 65.
uint8_t CodecSelector(int codec) { return codec == 0 ? 64 : 65; }

bool WriteCodecRegister(Tpx710& px, int codec, uint8_t reg, uint8_t value) {
    return Send(px, CMD_CODEC, {CodecSelector(codec), reg, value});
}
