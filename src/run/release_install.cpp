// The installation of a release's accepted files, whole or not at all: every new file is
// staged, its programs checked against the installation's publisher, and flushed before
// any installed file changes, then each is committed in list order, and when one fails
// the committed ones are put back.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "base/ascii_case.h"
#include "base/exception.h"
#include "lang/messages.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "run/exec.h"
#include "run/file_exchange.h"
#include "run/file_progress.h"
#include "run/publisher_check.h"

namespace {

using TRelease = std::vector<std::unique_ptr<TFileExchange>>;

// The updater cannot replace its own running program.
bool IsUpdaterItself(const std::u16string& path) {
  return SameTextIgnoringAsciiCase(ExtractFileName(path), u"UPDATE.EXE");
}

// The pairs to install, in list order. A destination listed more than once is installed
// from its last entry, and so backed up once.
TRelease FilesOf(TExec& exec, const TfilesLists& lists) {
  std::map<std::u16string, size_t> last_entry;
  for (size_t i = 0; i < lists.FileListDest.size(); ++i)
    last_entry[PathIdentity(lists.FileListDest[i])] = i;
  TRelease release;
  for (size_t i = 0; i < lists.FileListOrg.size(); ++i)
    if (!IsUpdaterItself(lists.FileListOrg[i]) && last_entry[PathIdentity(lists.FileListDest[i])] == i)
      release.push_back(std::make_unique<TFileExchange>(exec, lists.FileListOrg[i], lists.FileListDest[i]));
  return release;
}

// Removes what an earlier run that was killed left beside these destinations: staged
// copies and files moved aside, all under the updater's own temporary names. A file that
// another program still holds stays until a later run.
void RemoveLeftovers(TExec& exec, const TRelease& release) {
  TFileSystem& files = FileSystem();
  std::map<std::u16string, std::vector<std::u16string>> folders;
  for (const auto& file : release) {
    std::u16string folder = ExtractFilePath(file->Destination());
    auto [names, listed] = folders.try_emplace(PathIdentity(folder));
    if (listed) {
      try {
        names->second = files.FileNamesIn(folder);
      } catch (...) {
        continue;  // a new folder, or one the commit reports on
      }
    }
    const std::u16string installed_name = ExtractFileName(file->Destination());
    for (const std::u16string& name : names->second) {
      if (!IsTemporaryNameOf(name, installed_name))
        continue;
      try {
        files.EraseEvenReadOnly(folder + name);
        exec.Log(MessageText(65155) + folder + name);
      } catch (...) {
      }
    }
  }
}

// Runs one step of a file under the outer guard: a failure without a step of its own is
// logged with its message and counts as the step failing.
template <typename TStep>
bool Guarded(TExec& exec, const TFileExchange& file, TStep step) {
  try {
    return step();
  } catch (...) {
    exec.Log(file.Source() + MessageText(65122) + CurrentFailureMessage());
    return false;
  }
}

// The staged copies that the installation's publisher did not sign, each logged; the
// failure report's text when there is one. The copies are checked, not the downloads:
// another program can change a download between a check and its copy, but not a copy
// that lies beside the installed file.
std::optional<std::u16string> RefusedBySignature(TExec& exec, const TRelease& release) {
  const std::u16string main_program = exec.Exe_Path + u"kelvo.exe";
  std::optional<TPublisherCheck> check;
  try {
    check.emplace(main_program);
  } catch (...) {
    return MessageText(65186) + main_program + u"\r\n" + CurrentFailureMessage();
  }
  std::u16string report;
  for (const auto& file : release) {
    if (file->StagedPath().empty())
      continue;  // already installed as it is: nothing new to run
    if (Guarded(exec, *file, [&] { return check->Accepts(file->StagedPath()); }))
      continue;
    exec.Log(MessageText(65191) + file->Source());
    report += (report.empty() ? u"" : u"\r\n") + MessageText(65191) + file->Source();
  }
  if (report.empty())
    return std::nullopt;
  return report;
}

// The bytes each file brings, as staging counts them; a file that cannot be measured
// counts for nothing, and its copy reports the failure.
std::vector<int64_t> SizesOf(const TRelease& release, int64_t& total) {
  std::vector<int64_t> sizes;
  total = 0;
  for (const auto& file : release) {
    std::optional<int64_t> size;
    try {
      size = FileSystem().FileSize(file->Source());
    } catch (...) {
    }
    sizes.push_back(size.value_or(0));
    total += sizes.back();
  }
  return sizes;
}

}  // namespace

std::optional<std::u16string> TExec::InstallFiles(const TfilesLists& Lists, bool DryRun) {
  TRelease release = FilesOf(*this, Lists);
  if (release.empty())
    return std::nullopt;
  if (DryRun) {
    for (const auto& file : release)
      Guarded(*this, *file, [&] { return file->LogAsDone(), true; });
    return std::nullopt;
  }
  RemoveLeftovers(*this, release);

  // The bar is hidden again when this returns, however it ends: before the end of the
  // exchange is logged.
  TFileProgressReporter progress(*this);
  int64_t total_bytes = 0;
  const std::vector<int64_t> sizes = SizesOf(release, total_bytes);
  progress.Begin(TFilePhase::Staging, 0, total_bytes);
  const TFileExchange* at_fault = nullptr;
  std::vector<std::u16string> staged;
  int64_t staged_bytes = 0;
  for (size_t i = 0; i < release.size(); ++i) {
    TFileExchange& file = *release[i];
    if (!Guarded(*this, file, [&] { return file.Stage(); })) {
      at_fault = &file;
      break;
    }
    if (!file.StagedPath().empty())
      staged.push_back(file.StagedPath());
    staged_bytes += sizes[i];
    progress.Advance(staged_bytes);
  }
  if (!at_fault) {
    // Refused before any installed file changes; the staged copies go with `release`.
    if (std::optional<std::u16string> refused = RefusedBySignature(*this, release))
      return refused;
  }
  if (!at_fault && !staged.empty()) {
    try {
      FileSystem().Flush(staged);
    } catch (...) {
      Log(release.front()->Source() + MessageText(65122) + CurrentFailureMessage());
      at_fault = release.front().get();
    }
  }

  size_t committed = 0;
  const bool committing = !at_fault;
  if (committing)
    progress.Begin(TFilePhase::Commit, 0, static_cast<int64_t>(release.size()));
  while (!at_fault && committed < release.size()) {
    TFileExchange& file = *release[committed];
    if (Guarded(*this, file, [&] { return file.Commit(); })) {
      ++committed;
      progress.Advance(static_cast<int64_t>(committed));
    } else {
      at_fault = &file;
    }
  }
  if (!at_fault) {
    for (const auto& file : release)
      file->Finish();
    return std::nullopt;
  }

  // Every file touched so far, the one at fault included, goes back to the version it
  // had before the run.
  std::u16string report = MessageText(65186) + at_fault->Destination();
  // A release that failed before its commit has nothing to run back.
  const size_t touched = std::min(committed + 1, release.size());
  if (committing)
    progress.Begin(TFilePhase::Rollback, static_cast<int64_t>(touched), static_cast<int64_t>(touched));
  for (size_t i = touched; i-- > 0;) {
    if (std::optional<std::u16string> failure = release[i]->Restore())
      report += u"\r\n" + *failure;
    if (committing)
      progress.Advance(static_cast<int64_t>(i));
  }
  return report;
}
