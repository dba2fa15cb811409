/*
 * Converts an instance's saved chunks to and from one checksummed block of bytes, and loads such a
 * block from disk. EncodeState appends the header, the chunks and lastly the CRC of all it has
 * written; DecodeState verifies that checksum before it uses any count or size. ReadStateFile
 * checks the file's type and size before it allocates, then hands the bytes to DecodeState.
 */
#include "StateFile.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "HostError.h"

namespace dorvant_host {

namespace {

constexpr char kMagic[8] = {'D', 'V', 'H', 'S', 'T', 'A', 'T', 'E'};
constexpr uint32_t kVersion = 1;
constexpr std::size_t kMaxFileBytes = 16u << 20;  // far above any plug-in state; refuses junk
constexpr uint32_t kMaxChunks = 1024;

void PutU32(std::vector<char>& out, uint32_t v)
{
    // Lowest byte first, whatever the machine's own order: 0x00010002 is written as 02 00 01 00.
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
    }
}

uint32_t GetU32(const char* p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Through unsigned char first: where char is signed, a byte 0xFF would otherwise widen to
        // 0xFFFFFFFF and set every higher bit.
        v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return v;
}

std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            // Bits are taken lowest first, so the polynomial is in its reflected form and c shifts
            // right.
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

} // namespace

// Starts from all ones and inverts at the end, as CRC-32 prescribes; the nine characters 123456789
// give 0xCBF43926. The table is built on the first call, and once even if threads call together.
uint32_t Crc32(const char* data, std::size_t size)
{
    static const std::array<uint32_t, 256> table = MakeCrcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFFu] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

std::vector<char> EncodeState(const std::vector<SavedChunk>& chunks)
{
    std::vector<char> out(kMagic, kMagic + sizeof(kMagic));
    PutU32(out, kVersion);
    PutU32(out, static_cast<uint32_t>(chunks.size()));
    for (const SavedChunk& chunk : chunks) {
        PutU32(out, chunk.id);
        PutU32(out, static_cast<uint32_t>(chunk.data.size()));
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    }
    // The CRC is computed before PutU32 appends it, so it covers everything except itself.
    PutU32(out, Crc32(out.data(), out.size()));
    return out;
}

std::vector<SavedChunk> DecodeState(const std::vector<char>& bytes, const std::string& name)
{
    const auto corrupt = [&name](const std::string& why) {
        return HostError("state file " + name + " is corrupt: " + why);
    };
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
        throw HostError(name + " is not a dorvant-host state file");
    }
    // The shortest whole file has no chunks: 8 bytes of magic, then version, count and checksum at
    // 4 each, 20 in all. Past this check body is at least 16.
    if (bytes.size() < sizeof(kMagic) + 12) {
        throw corrupt("it is cut short");
    }
    const std::size_t body = bytes.size() - 4;
    if (Crc32(bytes.data(), body) != GetU32(bytes.data() + body)) {
        throw corrupt("its checksum does not match");
    }
    const uint32_t version = GetU32(bytes.data() + 8);
    if (version != kVersion) {
        throw HostError("state file " + name + " has format version " + std::to_string(version) +
                        "; this host reads version " + std::to_string(kVersion));
    }
    const uint32_t count = GetU32(bytes.data() + 12);
    if (count > kMaxChunks) {
        throw corrupt("it claims " + std::to_string(count) + " chunks");
    }
    std::vector<SavedChunk> chunks;
    std::size_t pos = 16;
    // pos never passes body, so body - pos cannot wrap around. One chunk of 3 bytes makes a
    // 31-byte file: body is 27, and pos goes from 16 to 24 and then 27.
    for (uint32_t i = 0; i < count; ++i) {
        if (body - pos < 8) {
            throw corrupt("chunk " + std::to_string(i) + " is cut short");
        }
        SavedChunk chunk;
        chunk.id = GetU32(bytes.data() + pos);
        const uint32_t size = GetU32(bytes.data() + pos + 4);
        pos += 8;
        if (size > body - pos) {
            throw corrupt("chunk " + std::to_string(i) + " is cut short");
        }
        chunk.data.assign(bytes.data() + pos, bytes.data() + pos + size);
        pos += size;
        chunks.push_back(std::move(chunk));
    }
    if (pos != body) {
        throw corrupt("it has bytes after its last chunk");
    }
    return chunks;
}

std::vector<SavedChunk> ReadStateFile(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        throw HostError("cannot read " + path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        throw HostError("cannot read " + path + ": not a regular file");
    }
    if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) {
        throw HostError("state file " + path + " is corrupt: it is " + std::to_string(st.st_size) +
                        " bytes long");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw HostError("cannot read " + path + ": " + std::strerror(errno));
    }
    std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An empty file passes with zero bytes read, and DecodeState then refuses it for its missing
    // magic.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        throw HostError("cannot read " + path + ": it changed while it was read");
    }
    return DecodeState(bytes, path);
}

} // namespace dorvant_host
