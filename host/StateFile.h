#pragma once

#include <string>
#include <vector>

#include "HostInstance.h"

namespace dorvant_host {

// The host's state file: the chunks of one instance with a header and a checksum, little-endian.
//   0  8 bytes  "DVHSTATE"
//   8  uint32   format version, 1
//  12  uint32   number of chunks n
//  16  n times: uint32 chunk ID, uint32 data size s, s data bytes
//   …  uint32   CRC-32 (IEEE 802.3) of every byte before it
// The file holds exactly that, nothing after it.

std::vector<char> EncodeState(const std::vector<SavedChunk>& chunks);
// Throws HostError naming what is wrong ("FILE is not a state file", "FILE is corrupt: …").
std::vector<SavedChunk> DecodeState(const std::vector<char>& bytes, const std::string& fileName);

std::vector<SavedChunk> ReadStateFile(const std::string& path);

uint32_t Crc32(const char* data, std::size_t size);

} // namespace dorvant_host
