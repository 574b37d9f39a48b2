// Test support: is a line-trace file complete, and does an independent reader take it?
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vcd_check {

std::string ReadFile(const std::filesystem::path& path);

// The timestamps of a dump, in file order.
std::vector<std::uint64_t> Timestamps(const std::string& vcd);

// Empty when the dump is complete: its definitions, its initial values, whole lines only, and
// a last line that is a timestamp after every change. Otherwise what is wrong.
std::string Incomplete(const std::string& vcd);

// sigrok-cli is there to read traces with.
bool HaveSigrok();

// Empty when sigrok-cli reads the file without complaint up to its last timestamp; otherwise
// what it said.
std::string SigrokRefuses(const std::filesystem::path& path);

}  // namespace vcd_check
