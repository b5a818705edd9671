// The pair of parallel lists the manifest reader fills: sources and destinations.
#pragma once

#include <string>
#include <vector>

struct TfilesLists {
  std::vector<std::u16string> FileListOrg;   // source paths
  std::vector<std::u16string> FileListDest;  // destination paths, same length

  void Clear() {
    FileListOrg.clear();
    FileListDest.clear();
  }
};
