#pragma once

// The host description of the plug-in: GetEffectDescriptions (declared in AAX_IDescriptions.h),
// and the two steps of it that take their own input.

#include "AAX_Enums.h"
#include "AAX_IDescriptions.h"

namespace dorvant {

// The stem format of a bus of nChannels channels; AAX_eStemFormat_None for a count with none.
AAX_EStemFormat StemFormatForChannels(int nChannels);

// Declares every line of nameText (lines separated by "\n") as a name of the effect and a package
// name; an empty line ends the list. Returns the OR of the AddName results.
AAX_Result DescribeNames(AAX_ICollection& collection, AAX_IEffectDescriptor& descriptor,
                         const char* nameText);

} // namespace dorvant
