#pragma once

#include <cstdint>

// Results of the host-facing AAX operations: 0 or a negative error code.
using AAX_Result = int32_t;

enum : AAX_Result {
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,  // the record's data room cannot hold the chunk
    AAX_ERROR_INVALID_ARGUMENT = -20009,      // an index or value outside what the call accepts
    AAX_ERROR_NOT_REGISTERED = -20010,        // asked before a successful registration
    AAX_ERROR_PLUGIN_BUSY = -20011,           // objects of the bundle are still alive
    AAX_ERROR_UNKNOWN_EXCEPTION = -20012,     // a failure that carried no AAX result
};
