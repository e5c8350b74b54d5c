#ifndef TAVRIN_TESTS_E2E_POSTING_SUPPORT_H_
#define TAVRIN_TESTS_E2E_POSTING_SUPPORT_H_

// The posting runs of the end-to-end and system suites: a fixture with an
// echo to post into, settings, and packets planted where the run's would go.

#include <map>
#include <string>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "tests/e2e/e2e_support.h"

namespace tavrin::testing {

// The echo TAVRIN.STATS, and enough areas and links that most reports need
// more than one message of 1000 bytes.
FastEchoFixture PostFixture();

// tavrin.ini posting all five reports into TAVRIN.STATS from 2:5020/1042,
// into the folder in; the extra lines come first, so that they count over
// the common ones.
void WritePostSettings(ScratchFolder& scratch, const std::vector<std::string>& extra = {});

// The whole file at path; empty when there is none.
std::string BytesOfFile(const std::string& path);

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder);

// Packets planted in the folder in for every name that the clock can give
// a run started now (this second to a minute on), every second one in
// upper case. Returns them by their path under the working folder.
std::map<std::string, std::string> PlantPackets(ScratchFolder& scratch);

// The folder in holds only the planted packets as they were, and one more
// packet; returns its name.
std::string ExpectPlantedAndOneMore(const ScratchFolder& scratch,
                                    const std::map<std::string, std::string>& planted);

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_E2E_POSTING_SUPPORT_H_
