#ifndef TAVRIN_RUN_BUILD_STAMP_H_
#define TAVRIN_RUN_BUILD_STAMP_H_

#include "report/text_helpers.h"

namespace tavrin {

// When this program was compiled: "Mmm dd yyyy" (a blank before a one-digit
// day) and "hh:mm:ss", each at most 20 characters.
Text CompiledDate();
Text CompiledTime();

}  // namespace tavrin

#endif  // TAVRIN_RUN_BUILD_STAMP_H_
