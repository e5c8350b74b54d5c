/*
 * Puts a finished packet on disk through two loops over candidate names. The first claims a .tmp
 * file by exclusive creation; the bytes are then written, flushed and closed, and the second loop
 * renames the file to .pkt. Both loops advance the same number and share one count of tries, so
 * the final name can differ from the temporary one.
 */
#include "report/packet_file.h"

#include <cstddef>
#include <cstdint>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "base/text_helpers.h"
#include "platform/exclusive_names.h"
#include "platform/files.h"

namespace tavrin {
namespace {

// Names tried before giving up: far more than any inbound holds at once.
constexpr std::uint32_t kMaxNamesTried = 4096;

// Takes the lowest hexadecimal digit first and fills from the right, so 0x1A2B gives "00001a2b".
// Eight digits hold all 32 bits, so different numbers give different names.
Text PacketBaseName(std::string_view inbound, std::uint32_t number) {
  constexpr char kHex[] = "0123456789abcdef";
  Text name(8, '0');
  for (int i = 7; i >= 0; --i, number >>= 4) name[static_cast<std::size_t>(i)] = kHex[number & 0xF];
  return Concat(inbound, name);
}

bool NameTaken(const Text& path) {
  bool taken = false;
  FailOnError(platform::QueryNameTakenInAnyCase(path, taken), sites::kPostNameCheck);
  return taken;
}

// Whether number gives a name that nothing in the folder has yet.
bool NumberFree(std::string_view inbound, std::uint32_t number) {
  const Text base = PacketBaseName(inbound, number);
  return !NameTaken(base + ".tmp") && !NameTaken(base + ".pkt");
}

}  // namespace

void WritePacketFile(std::string_view inbound, std::string_view packet, std::uint32_t number) {
  platform::FileHandle file;
  Text temporary;
  std::uint32_t tried = 0;
  for (;; ++number) {
    if (++tried > kMaxNamesTried) FailWithRunTimeError(platform::kFileExists, sites::kPostCreate);
    if (!NumberFree(inbound, number)) continue;
    temporary = PacketBaseName(inbound, number) + ".tmp";
    const platform::ErrorNumber error = platform::CreateExclusiveFile(temporary, file);
    // Another process can take the name between the check above and this call, so an existing file
    // just means the next number.
    if (error == platform::kFileExists) continue;
    FailOnError(error, sites::kPostCreate);
    break;
  }
  std::size_t done = 0;
  FailOnError(platform::WriteFileBytes(file, reinterpret_cast<const std::uint8_t*>(packet.data()),
                                       packet.size(), done),
              sites::kPostWrite);
  if (done != packet.size()) FailWithRunTimeError(kShortWrite, sites::kPostWrite);
  FailOnError(platform::FlushFile(file), sites::kPostFlush);
  FailOnError(platform::CloseFileHandle(file), sites::kPostClose);
  // A packet that took the name meanwhile keeps it; the next free one is
  // taken.
  for (bool first = true;; first = false, ++number) {
    if (++tried > kMaxNamesTried) FailWithRunTimeError(platform::kFileExists, sites::kPostRename);
    // On the first pass our own .tmp still stands under this number, so NumberFree would call it
    // taken; the rename alone decides there.
    if (!first && !NumberFree(inbound, number)) continue;
    const platform::ErrorNumber error =
        platform::RenameWithoutReplacing(temporary, PacketBaseName(inbound, number) + ".pkt");
    if (error == platform::kFileExists) continue;
    FailOnError(error, sites::kPostRename);
    return;
  }
}

}  // namespace tavrin
