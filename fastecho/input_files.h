#ifndef TAVRIN_FASTECHO_INPUT_FILES_H_
#define TAVRIN_FASTECHO_INPUT_FILES_H_

#include <string_view>

#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/file_identity.h"

namespace tavrin {

// The FastEcho files while they are open, which no file the run writes may
// be: the open handles, and the full names they were opened by, since
// another program may rename a new file over a name while the run goes on.
// A handle that is not open, or an empty name, stands for no file. The
// names are the run's own, which outlive every output.
struct InputFiles {
  platform::FileHandle configFile;
  platform::FileHandle statFile;
  std::string_view configName;
  std::string_view statName;
};

// Whether file, open for writing under a name of its own, is surely one of
// the inputs (a link to one) or the file an input's name leads to now.
// What cannot be told counts as another file, or nothing could be written
// on a drive without file numbers; a name that leads to nothing, as none.
// Any other failure to tell is returned, input then false.
platform::ErrorNumber IsSurelyAnInput(platform::FileHandle file, const InputFiles& inputs,
                                      bool& input);

// The numbers of the inputs' own files, asked once (QueryInputIds): a
// handle's file keeps them while it is open, so each output the run
// checks compares with them rather than asking again.
struct InputIds {
  platform::FileId configFile;
  platform::FileId statFile;
};

platform::ErrorNumber QueryInputIds(const InputFiles& inputs, InputIds& ids);

// IsSurelyAnInput with the inputs' numbers asked before; file's own are
// asked once, and each name is still looked up.
platform::ErrorNumber IsSurelyAnInput(platform::FileHandle file, const InputFiles& inputs,
                                      const InputIds& ids, bool& input);

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_INPUT_FILES_H_
