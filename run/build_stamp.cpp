#include "run/build_stamp.h"

namespace tavrin {
namespace {

constexpr std::size_t kMaxStampLength = 20;

}  // namespace

// __DATE__ has just the form the title screen shows.
Text CompiledDate() { return TextFromNul(__DATE__).substr(0, kMaxStampLength); }
Text CompiledTime() { return TextFromNul(__TIME__).substr(0, kMaxStampLength); }

BuildStamp StoreBuildStamp() { return BuildStamp{CompiledDate(), CompiledTime()}; }

}  // namespace tavrin
