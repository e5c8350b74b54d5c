#include "base/failure_sites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// The names of the sites in text, in sorted order: after "inline constexpr
// std::uint32_t" for the declared ones, or inside the braces of kAllSites.
std::vector<std::string> SiteNames(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> names;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), pattern);
       match != std::sregex_iterator(); ++match) {
    names.push_back((*match)[1]);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The build refuses two sites of one code among those kAllSites lists; a
// site declared and not listed would pass unseen, so the header's own text
// must list every site it declares, once.
TEST(FailureSites, EverySiteDeclaredIsListedForTheCheckOfItsCode) {
  std::ifstream in(TAVRIN_SOURCE_DIR "/base/failure_sites.h", std::ios::binary);
  ASSERT_TRUE(in) << "cannot read base/failure_sites.h";
  std::stringstream header;
  header << in.rdbuf();
  const std::string text = header.str();
  const std::string opening = "kAllSites[] = {";
  const std::size_t from = text.find(opening);
  ASSERT_NE(std::string::npos, from);
  const std::size_t to = text.find("};", from);
  ASSERT_NE(std::string::npos, to);

  const std::vector<std::string> declared =
      SiteNames(text.substr(0, from), std::regex(R"(inline constexpr std::uint32_t (k\w+) =)"));
  const std::vector<std::string> listed = SiteNames(
      text.substr(from + opening.size(), to - from - opening.size()), std::regex(R"(\b(k\w+)\b)"));
  std::vector<std::string> unlisted;
  std::set_difference(declared.begin(), declared.end(), listed.begin(), listed.end(),
                      std::back_inserter(unlisted));
  EXPECT_EQ(std::vector<std::string>{}, unlisted) << "declared, not in kAllSites";
  EXPECT_EQ(declared, listed);
  EXPECT_EQ(declared.size(), std::size(sites::kAllSites));
}

}  // namespace
}  // namespace tavrin
