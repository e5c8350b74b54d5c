#ifndef TAVRIN_RUN_BUILD_STAMP_H_
#define TAVRIN_RUN_BUILD_STAMP_H_

#include "base/text_helpers.h"

namespace tavrin {

// When this program was compiled: "Mmm dd yyyy" (a blank before a one-digit
// day) and "hh:mm:ss", each at most 20 characters.
Text CompiledDate();
Text CompiledTime();

// Both, as the run keeps them for the title screen.
struct BuildStamp {
  Text date;
  Text time;
};
BuildStamp StoreBuildStamp();

}  // namespace tavrin

#endif  // TAVRIN_RUN_BUILD_STAMP_H_
