#include "fastecho/input_files.h"

#include "platform/file_identity.h"

namespace tavrin {

platform::ErrorNumber IsSurelyAnInput(platform::FileHandle file, const InputFiles& inputs,
                                      bool& input) {
  input = false;
  const struct {
    platform::FileHandle handle;
    std::string_view name;
  } opened[] = {{inputs.configFile, inputs.configName}, {inputs.statFile, inputs.statName}};
  // The handles first: a link to an open input is the common case, and
  // needs no look at a name.
  for (const auto& each : opened) {
    if (each.handle.value == platform::FileHandle{}.value) continue;
    if (const platform::ErrorNumber error = platform::AreSurelyOneFile(file, each.handle, input);
        error != platform::kSuccess || input) {
      return error;
    }
  }
  for (const auto& each : opened) {
    if (each.name.empty()) continue;
    if (const platform::ErrorNumber error =
            platform::NameSurelyLeadsTo(file, each.name, each.handle, input);
        error != platform::kSuccess || input) {
      return error;
    }
  }
  return platform::kSuccess;
}

}  // namespace tavrin
