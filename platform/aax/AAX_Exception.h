#pragma once

#include <exception>

#include "AAX.h"

// A failed AAX operation raised as an exception, carrying the operation's result code. Thrown
// inside a description and caught by AAXRegisterPlugin, which reports the code to the host.
class AAX_CResultException : public std::exception {
public:
    explicit AAX_CResultException(AAX_Result result) noexcept : mResult(result) {}
    AAX_Result Result() const noexcept { return mResult; }
    const char* what() const noexcept override { return "AAX operation failed"; }

private:
    AAX_Result mResult;
};
