#pragma once
// Where normalised audio goes and what its files are called: next to the source, into a
// "Normalized" folder beside it, or into a chosen folder; optionally with the measured result in
// the name; always under a name that neither exists on disk nor is used by another output of the
// same job.
//
// Functions of the analysis worker (they look at the file system); no shared state.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "meter/analysis/normalization/MeasuredLoudness.h"
#include "meter/engine/ChannelLayouts.h"

class IPlugBase;
class LoudnessEngine;
class AudioFileReader;

// Folder settings that are not a folder path.
inline constexpr const char* kNormalizeFolderCurrent = "***CURRENT***";
inline constexpr const char* kNormalizeFolderSubdir = "***SUBDIR***";

// The longest file name the file systems take (bytes), and the room kept in it for the " (N)"
// that makes a name unique.
inline constexpr size_t kMaxOutputNameBytes = 255;  // NAME_MAX
// The longest path the system opens (bytes, without the closing NUL).
inline constexpr size_t kMaxOutputPathBytes = 4095;  // PATH_MAX less its NUL
inline constexpr size_t kUniqueOutputSuffixBytes = 8;

// True when every output name of the sources (labels parallel) fits kMaxOutputNameBytes with
// room for " (N)" and no measurement in it: the check a normalisation makes before its first
// pass.
bool OutputNamesFit(const std::vector<std::string>& sources, const std::vector<std::string>& labels);

// True when every output path of the sources into folder (as MakeOutputPaths takes it) fits
// kMaxOutputPathBytes with room for " (N)" and no measurement in it: the other check before the
// first pass. MakeOutputPaths shortens the measurement in the names to fit both limits.
bool OutputPathsFit(const std::vector<std::string>& sources, const std::vector<std::string>& labels,
                    const std::string& folder);

// Returns the summary put into output names: "Integrated %.1f %s, True Peak %.1f dB, %s" (with
// dial: "Integrated DIAL %.1f %s, ...") of the values rounded to one decimal, the unit ("LKFS"
// when lkfs is set, else "LUFS") and "Multi-Mono" or "Channel " + the layout's display name.
std::string MakeResultSummary(const MeasuredLoudness& measured, const std::string& layoutDisplayName, bool multiMono,
                              bool dial, bool lkfs);

// The same with the meter's parameters 90 (DIAL readouts) and 15 (LKFS) and the engine's
// results; the layout's display name resolved through the meter.
std::string MakeResultSummary(IPlugBase& meter, const LoudnessEngine& engine, ChannelLayoutId layout, bool multiMono);

// True when something (a file, a folder, even a dangling link) exists at the path.
bool OutputPathTaken(const std::string& path);

// Where " (N)" goes into an output path to make it unique: before "." or "-" + label + ".wav"
// when the path ends so (a multi-mono channel: "Mix (1).L.wav" still carries its channel),
// else before the extension's dot (the end of a path without one).
size_t OutputNumberPosition(const std::string& path, const std::string& label);

// The path with " (n)" inserted at position; the path itself for n 0.
std::string NumberedOutputPath(const std::string& path, size_t position, int n);

// Makes path unique: the path itself, else the name with " (N)" inserted before its extension
// for N = 1 .. 65535, the first that neither exists on disk nor is in taken. Adds the result to
// taken. Returns false, path unchanged, when every candidate is taken.
bool MakeUniqueOutputPath(std::string& path, std::set<std::string>& taken);

// The same for a set of paths with one N for all of them, each numbered at its position
// (OutputNumberPosition): the first N for which no path of the set exists or is in taken.
bool MakeUniqueOutputSet(std::vector<std::string>& paths, const std::vector<size_t>& positions,
                         std::set<std::string>& taken);

// Returns the output paths for the sources: sources and labels parallel ("" labels for a single
// file). Each base name has the label's length cut from the end of its stem and its extension
// removed; folder "" or "***CURRENT***" keeps the source's folder, "***SUBDIR***" uses (and
// creates, one level) "Normalized" in the source's folder, anything else must be an existing
// folder (else the result is empty). The ending is " (summary)label.wav" with withMeasurements,
// else "label.wav" (a multi-mono channel keeps its channel label, so the outputs of a set never
// share a name); a base that ends in the set's separator ("Mix." of "Mix.L.wav") has it moved
// behind the summary: "Mix (summary).L.wav". Where a name with the whole summary would not fit kMaxOutputNameBytes (with
// room for " (N)"), the summary is shortened for the whole set: without its channel part, then
// the loudness alone, then left out. The set is made unique against the disk with one " (N)"
// for all of its files (MakeUniqueOutputSet).
std::vector<std::string> MakeOutputPaths(const std::vector<std::string>& sources, const std::vector<std::string>& labels,
                                         const std::string& folder, const std::string& summary, bool withMeasurements);

// The same for the reader's file or matched multi-mono set, with parameter NormalizedFileNameWithMeasurements of the meter.
std::vector<std::string> MakeOutputPaths(IPlugBase& meter, const AudioFileReader& reader, const std::string& folder,
                                         const std::string& summary);
