/*
 * Tells whether a file opened for writing is one of the two inputs. Both forms of IsSurelyAnInput
 * supply their comparisons as lambdas to CheckInputs, which goes through the handles, then the
 * names, and stops at the first match or error. The longer form takes numbers that QueryInputIds
 * must have filled from the same inputs beforehand, and asks for those of file itself just once. A
 * caller must look at the returned error before input, since false alone does not mean that every
 * comparison was made.
 */
#include "fastecho/input_files.h"

#include <utility>

#include "platform/files.h"

namespace tavrin {
namespace {

// The policy's order: the handles first, since a link to an open input is
// the common case and needs no look at a name, then the names. sameFile(i)
// and nameLeads(i) answer for input i, 0 fastecho.cfg and 1 fastecho.dat.
template <typename SameFile, typename NameLeads>
platform::ErrorNumber CheckInputs(const InputFiles& inputs, bool& input, const SameFile& sameFile,
                                  const NameLeads& nameLeads) {
  input = false;
  const struct {
    platform::FileHandle handle;
    std::string_view name;
  } opened[] = {{inputs.configFile, inputs.configName}, {inputs.statFile, inputs.statName}};
  for (int i = 0; i < 2; ++i) {
    // An input that is not open has no file to compare with; its name is still tried below.
    if (opened[i].handle.value == platform::FileHandle{}.value) continue;
    if (const platform::ErrorNumber error = sameFile(i, opened[i].handle, input);
        error != platform::kSuccess || input) {
      return error;
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (opened[i].name.empty()) continue;
    if (const platform::ErrorNumber error = nameLeads(opened[i].name, opened[i].handle, input);
        error != platform::kSuccess || input) {
      return error;
    }
  }
  return platform::kSuccess;
}

}  // namespace

platform::ErrorNumber IsSurelyAnInput(platform::FileHandle file, const InputFiles& inputs,
                                      bool& input) {
  return CheckInputs(
      inputs, input,
      [file](int, platform::FileHandle handle, bool& one) {
        return platform::AreSurelyOneFile(file, handle, one);
      },
      [file](std::string_view name, platform::FileHandle handle, bool& leads) {
        return platform::NameSurelyLeadsTo(file, name, handle, leads);
      });
}

platform::ErrorNumber QueryInputIds(const InputFiles& inputs, InputIds& ids) {
  // Starts from default ids: an input that is not open keeps its default, which is never compared
  // because CheckInputs skips that handle.
  ids = InputIds{};
  const std::pair<platform::FileHandle, platform::FileId*> opened[] = {
      {inputs.configFile, &ids.configFile}, {inputs.statFile, &ids.statFile}};
  for (const auto& [handle, id] : opened) {
    if (handle.value == platform::FileHandle{}.value) continue;
    if (const platform::ErrorNumber error = platform::QueryFileId(handle, *id);
        error != platform::kSuccess) {
      return error;
    }
  }
  return platform::kSuccess;
}

platform::ErrorNumber IsSurelyAnInput(platform::FileHandle file, const InputFiles& inputs,
                                      const InputIds& ids, bool& input) {
  input = false;
  platform::FileId fileId;
  // Asked before any comparison, so its failure is returned even when neither input is open.
  if (const platform::ErrorNumber error = platform::QueryFileId(file, fileId);
      error != platform::kSuccess) {
    return error;
  }
  // In the same order as the opened array in CheckInputs, since i indexes both.
  const platform::FileId inputIds[] = {ids.configFile, ids.statFile};
  return CheckInputs(
      inputs, input,
      [&](int i, platform::FileHandle handle, bool& one) {
        return platform::AreSurelyOneFile(file, fileId, handle, inputIds[i], one);
      },
      [&](std::string_view name, platform::FileHandle handle, bool& leads) {
        return platform::NameSurelyLeadsTo(file, fileId, name, handle, leads);
      });
}

}  // namespace tavrin
