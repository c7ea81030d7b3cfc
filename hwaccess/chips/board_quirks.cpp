/*
 * Lists per-board driver differences keyed by model number. Each board has one constexpr row built
 * with designated initializers, so unnamed fields keep the BoardQuirks defaults. Write lists are
 * static arrays referenced through spans, which lets several rows share one. The lookup is a
 * linear search; model 0 and unknown models get a shared row with no quirks.
 */
#include "board_quirks.h"

#include <algorithm>
#include <array>

// A row names only the fields that differ; the others keep their defaults,
// which is what this warning would flag.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace osm::hw {

namespace {

using namespace board_model;
using enum ProcessorPath;

// Used only when IT8712 register 0x59 reads 0x78 at the end of initialisation.
constexpr RegisterWrite kBrd01It8712Writes[] = {{0x5C, 0x80}, {0x59, 0x78}};
constexpr RegisterWrite kBrd02W83782dWrites[] = {{0x56, 0x14}};
constexpr RegisterWrite kBrd12W83627hfWrites[] = {{0x55, 0x18}, {0x56, 0x18}};
// Shared by BRD16, BRD17, BRD18 and BRD22.
constexpr RegisterWrite kBrd16W83782dWrites[] = {{0x55, 0x10}, {0x56, 0x10}};
constexpr RegisterWrite kBrd26W83782dWrites[] = {{0x54, 0x42}};

// The access port of BRD15 to BRD18.
constexpr uint32_t kPort50F = 0x50F;
// The access port of BRD19.
constexpr uint32_t kPort48F = 0x48F;

// One row per board; a row names only what differs from the default.
constexpr std::array kBoards = std::to_array<BoardQuirks>({
    {.model = kBrd01, .it8712InitFixup = {.reg = 0x59, .whenRead = 0x78, .writes = kBrd01It8712Writes}},
    {.model = kBrd02, .w83782dBank4Writes = kBrd02W83782dWrites},
    {.model = kBrd08, .w83627hfLpcVbatMonitor = {.replacement = 0x09}},
    {.model = kBrd11, .processorPath = kGpioBit},
    {.model = kBrd12,
     .processorPath = kGpioBit,
     .discoversW83627hfAddress = true,
     .w83627hfBank4Writes = kBrd12W83627hfWrites},
    {.model = kBrd15, .accessPort = kPort50F},
    {.model = kBrd16,
     .accessPort = kPort50F,
     .discoversW83627hfAddress = true,
     .w83782dBank4Writes = kBrd16W83782dWrites},
    {.model = kBrd17,
     .accessPort = kPort50F,
     .discoversW83627hfAddress = true,
     .w83782dBank4Writes = kBrd16W83782dWrites},
    {.model = kBrd18,
     .accessPort = kPort50F,
     .discoversW83627hfAddress = true,
     .w83782dBank4Writes = kBrd16W83782dWrites},
    {.model = kBrd19, .accessPort = kPort48F, .discoversW83627hfAddress = true},
    {.model = kBrd20, .w83782dInputSelect = true},
    {.model = kBrd22, .w83782dBank4Writes = kBrd16W83782dWrites},
    {.model = kBrd23, .processorPath = kSmbusSegment},
    {.model = kBrd24, .processorPath = kSmbusSegment},
    {.model = kBrd25, .w83782dBankTemperatureOffset = 10},
    {.model = kBrd26, .w83782dBank4Writes = kBrd26W83782dWrites},
    {.model = kBrd27, .w83627hfLpcVbatMonitor = {.keep = 0xF1}},
    {.model = kBrd28, .w83627hfLpcVbatMonitor = {.keep = 0xF1}},
    {.model = kBrd29, .w83627hfLpcVbatMonitor = {.keep = 0xF1}},
    {.model = kBrd30, .w83627hfLpcVbatMonitor = {.keep = 0xF5}},
});

// Model 0, no access port, processor path through the access port, empty spans; it has static
// storage, so the returned reference stays valid.
constexpr BoardQuirks kNoQuirks{};

}  // namespace

const BoardQuirks& boardQuirks(uint32_t model) {
  // Zero returns the default row without a search.
  if (model == 0) return kNoQuirks;
  // Searches by the model field; the first matching row wins.
  const auto* row = std::ranges::find(kBoards, model, &BoardQuirks::model);
  return row != kBoards.end() ? *row : kNoQuirks;
}

}  // namespace osm::hw
