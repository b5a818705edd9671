// Prints resources of a Windows program, read with the project's own PE resource reader,
// for the checks of the built programs:
//   pe_resource_read manifest FILE   the application manifest (RT_MANIFEST 1) as stored
//   pe_resource_read version FILE    the version resource: FILEVERSION=, PRODUCTVERSION=
//                                    and one Name=Value line per text
//   pe_resource_read icons FILE      the sizes of the application icon (RT_GROUP_ICON 1)
// Exits with 1 when the file has no such resource, 2 on a usage or file error.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "formats/pe_resources.h"

namespace {

constexpr uint16_t kRtGroupIcon = 14;
constexpr uint16_t kRtVersion = 16;
constexpr uint16_t kRtManifest = 24;

uint32_t Little(std::string_view bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// One node of the version resource: wLength, wValueLength, wType, a zero-ended UTF-16
// key, its value and its children, each aligned on 4 bytes.
struct TVersionNode {
  std::u16string Key;
  std::string_view Value;
  std::string_view Children;
};

size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

std::optional<TVersionNode> ReadNode(std::string_view bytes) {
  if (bytes.size() < 6)
    return std::nullopt;
  const size_t length = Little(bytes, 0, 2), value_length = Little(bytes, 2, 2), type = Little(bytes, 4, 2);
  if (length < 6 || length > bytes.size())
    return std::nullopt;
  bytes = bytes.substr(0, length);
  TVersionNode node;
  size_t at = 6;
  for (; at + 1 < bytes.size() && Little(bytes, at, 2) != 0; at += 2)
    node.Key += static_cast<char16_t>(Little(bytes, at, 2));
  at = Align4(at + 2);
  // A text value counts UTF-16 units, a binary one bytes.
  const size_t value_bytes = type == 1 ? 2 * value_length : value_length;
  if (at > bytes.size() || value_bytes > bytes.size() - at)
    return std::nullopt;
  node.Value = bytes.substr(at, value_bytes);
  at = Align4(at + value_bytes);
  node.Children = at < bytes.size() ? bytes.substr(at) : std::string_view();
  return node;
}

template <typename Visit>
bool EachChild(std::string_view children, Visit visit) {
  while (children.size() >= 6) {
    auto node = ReadNode(children);
    if (!node)
      return false;
    visit(*node);
    const size_t next = Align4(Little(children, 0, 2));
    children = next < children.size() ? children.substr(next) : std::string_view();
  }
  return true;
}

std::string Text(std::string_view utf16) {
  std::u16string text;
  for (size_t at = 0; at + 1 < utf16.size(); at += 2) {
    char16_t unit = static_cast<char16_t>(Little(utf16, at, 2));
    if (unit == 0)
      break;
    text += unit;
  }
  return ToUtf8(text);
}

std::string Quad(std::string_view fixed, size_t at) {
  const uint32_t high = Little(fixed, at, 4), low = Little(fixed, at + 4, 4);
  return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." + std::to_string(low >> 16) +
         "." + std::to_string(low & 0xFFFF);
}

bool PrintVersion(std::string_view resource) {
  auto root = ReadNode(resource);
  // VS_FIXEDFILEINFO starts with its signature 0xFEEF04BD.
  if (!root || root->Key != u"VS_VERSION_INFO" || root->Value.size() < 52 ||
      Little(root->Value, 0, 4) != 0xFEEF04BD)
    return false;
  std::cout << "FILEVERSION=" << Quad(root->Value, 8) << "\nPRODUCTVERSION=" << Quad(root->Value, 16) << "\n";
  return EachChild(root->Children, [](const TVersionNode& block) {
    if (block.Key != u"StringFileInfo")
      return;
    EachChild(block.Children, [](const TVersionNode& table) {
      EachChild(table.Children, [](const TVersionNode& text) {
        std::cout << ToUtf8(text.Key) << "=" << Text(text.Value) << "\n";
      });
    });
  });
}

bool PrintIcons(std::string_view group) {
  if (group.size() < 6)
    return false;
  const size_t count = Little(group, 4, 2);
  if (group.size() < 6 + 14 * count)
    return false;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 14 * i;
    // A width or height of 0 stands for 256.
    const uint32_t width = Little(group, entry, 1), height = Little(group, entry + 1, 1);
    std::cout << (i ? " " : "") << (width ? width : 256) << "x" << (height ? height : 256);
  }
  std::cout << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc == 3 ? argv[1] : "";
  if (what != "manifest" && what != "version" && what != "icons") {
    std::cerr << "usage: pe_resource_read manifest|version|icons FILE\n";
    return 2;
  }
  std::ifstream file(argv[2], std::ios::binary);
  if (!file.is_open()) {
    std::cerr << argv[2] << ": cannot be read\n";
    return 2;
  }
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto resources = TPeResources::Open(image);
  if (!resources) {
    std::cerr << argv[2] << ": not a PE file\n";
    return 2;
  }
  const uint16_t type = what == "manifest" ? kRtManifest : what == "version" ? kRtVersion : kRtGroupIcon;
  auto resource = resources->Find(type, uint16_t{1});
  if (!resource) {
    std::cerr << argv[2] << ": no " << what << " resource\n";
    return 1;
  }
  if (what == "manifest") {
    std::cout << *resource;
    return 0;
  }
  if (!(what == "version" ? PrintVersion(*resource) : PrintIcons(*resource))) {
    std::cerr << argv[2] << ": damaged " << what << " resource\n";
    return 1;
  }
  return 0;
}
