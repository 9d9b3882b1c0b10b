#pragma once
// The signal files: ".sig" holds one signal slot, ".seq" the five slots of a
// unit (and the sequence part of a first-generation configuration file).
// Both are bracket-section files (u_container.h) with Windows-1252 keys such
// as "Länge in ms"; a tone signal is synthesized before it is written, so
// that its samples travel with it.
#include <string>

#include "audio/u_audio_data.h"
#include "audio/u_container.h"

// Writes one slot. A tone signal is synthesized first (slot_count as for
// SynthesizeSignal); when that yields nothing no file is written. version:
// main firmware version of the connected device or the offline one (CR
// characters are dropped). False (error set when the write failed) on failure.
bool SaveSigFile(Tsignal& sig, const std::string& path, const std::string& version,
                 int slot_count = TIME_SLOTS, std::string* error = nullptr);

// Reads a ".sig" file into a slot: clears the matrix, sets present and takes
// every value the file has; the samples are not restored (a tone is
// synthesized again when needed). A "Seq-No" outside 0..4 is not taken.
// A missing file gives false with an empty error and changes nothing; a
// damaged one, or one without any signal key, gives false with error set and
// changes nothing either.
bool LoadSigFile(Tsignal& sig, const std::string& path, std::string* error = nullptr);

// The sections of a ".seq" file for the present slots, keys followed by the
// slot digit ("Länge in ms2"). Tone slots are synthesized first; false when
// one yields nothing (out is then incomplete and must not be written).
bool BuildSeqContainer(Taudio_data& audio, Tcontainer& out, int slot_count = TIME_SLOTS);
// BuildSeqContainer, then an atomic write; nothing is written on failure.
bool SaveSeqFile(Taudio_data& audio, const std::string& path, int slot_count = TIME_SLOTS,
                 std::string* error = nullptr);

// Applies the sections of a ".seq" file to the five slots: each slot's
// samples-loaded flag is set, it is present exactly when "Name<i>" exists,
// and every value (samples from "Wave<i>") that the file has is taken.
void ApplySeqContainer(const Tcontainer& in, Taudio_data& audio);
// Load + ApplySeqContainer. A missing file gives false with an empty error, a
// damaged one, or one that is not a signal set (no key of a slot; an empty
// set is the end mark alone), false with error set; in all these cases no
// slot changes.
bool LoadSeqFile(Taudio_data& audio, const std::string& path, std::string* error = nullptr);
