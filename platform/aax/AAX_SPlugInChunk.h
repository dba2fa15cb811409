#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "AAX.h"

// A state chunk as host and plug-in exchange it: a fixed header followed by the data bytes. The
// host allocates a record of AAX_ChunkRecordBytes(capacity) bytes. Before GetChunk the host sets
// fSize to the room it allocated for the data (at least what GetChunkSize gave); the plug-in writes
// at most that much and sets fSize to the byte count written. Before SetChunk and
// CompareActiveChunk, fSize is the number of data bytes that follow, and nothing beyond them may
// be read.
struct AAX_SPlugInChunk {
    int32_t fSize;          // bytes of fData, see above
    int32_t fVersion;
    AAX_CTypeID fManID;
    AAX_CTypeID fProdID;
    AAX_CTypeID fPlugID;
    AAX_CTypeID fChunkID;
    char fName[32];
    char fData[1];          // the first of fSize data bytes
};

constexpr std::size_t kAAX_ChunkHeaderBytes = offsetof(AAX_SPlugInChunk, fData);

// Bytes to allocate for a record whose data holds capacity bytes.
constexpr std::size_t AAX_ChunkRecordBytes(std::size_t capacity)
{
    const std::size_t bytes = kAAX_ChunkHeaderBytes + capacity;
    return bytes < sizeof(AAX_SPlugInChunk) ? sizeof(AAX_SPlugInChunk) : bytes;
}

// The data of a record, as a pointer: fData is only the first of its bytes.
inline char* AAX_ChunkData(AAX_SPlugInChunk* chunk)
{
    return reinterpret_cast<char*>(chunk) + kAAX_ChunkHeaderBytes;
}
inline const char* AAX_ChunkData(const AAX_SPlugInChunk* chunk)
{
    return reinterpret_cast<const char*>(chunk) + kAAX_ChunkHeaderBytes;
}
