/*
 * Walks the argument list with one shared index: Next() classifies and splits a word, and Value()
 * may then consume the word after it.
 */
#include "Arguments.h"

#include "HostError.h"

namespace dorvant_host {

bool Arguments::Next()
{
    if (mNext >= mArgs.size()) {
        return false;
    }
    const std::string& arg = mArgs[mNext++];
    mIsOption = arg.rfind("--", 0) == 0;
    mInlineValue.reset();
    mWord = arg;
    if (mIsOption) {
        // Splits at the first '=' only: "--name=a=b" gives the word "--name" and the value "a=b".
        if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
            mWord = arg.substr(0, eq);
            mInlineValue = arg.substr(eq + 1);
        }
    }
    return true;
}

std::string Arguments::Value()
{
    if (mInlineValue) {
        std::string value = std::move(*mInlineValue);
        // A moved-from optional still counts as set, so without the reset a second call would
        // return the emptied string.
        mInlineValue.reset();
        return value;
    }
    if (mNext >= mArgs.size()) {
        throw HostError(mWord + " needs a value", HostError::kUsage);
    }
    return mArgs[mNext++];
}

} // namespace dorvant_host
