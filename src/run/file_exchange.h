// The exchange of one installed file in two phases: the new file is staged beside the
// installed one, then committed by renames. A release stages all its files before it
// commits any, and puts the committed ones back when one of them fails.
#pragma once

#include <functional>
#include <optional>
#include <string>

class TExec;

// The time one file's operations may spend on a file that another program holds for a
// moment (a scanner, an indexer): each such failure is tried again after a pause, the
// pauses growing, until about two seconds in all have passed.
class TRetryBudget {
public:
  // Runs the operation until it succeeds; throws its failure once it is not of that
  // kind or the budget is spent.
  void Run(const std::function<void()>& operation);

private:
  int left_ms_ = 2000;
  int next_pause_ms_ = 25;
};

// The name under which a copy or a moved file waits beside `path`: the updater's own
// pattern, which a later run recognises and removes.
std::u16string TemporaryNameBeside(const std::u16string& path);
// `name` is a file name that the updater gives files waiting beside the installed file
// or the backup of `installed_name` (whose letter case counts where the system's does).
bool IsTemporaryNameOf(const std::u16string& name, const std::u16string& installed_name);

class TFileExchange {
public:
  TFileExchange(TExec& exec, std::u16string source, std::u16string destination);
  // Removes a staged copy that was not committed.
  ~TFileExchange();
  TFileExchange(const TFileExchange&) = delete;
  TFileExchange& operator=(const TFileExchange&) = delete;

  const std::u16string& Source() const { return source_; }
  const std::u16string& Destination() const { return destination_; }
  // The staged copy, empty when nothing needed staging.
  const std::u16string& StagedPath() const { return staged_; }

  // Copies the new file under a temporary name beside the installed one. An installed
  // file that already holds the same bytes needs nothing. When the copy cannot be made,
  // logs the copy step as failed and returns false; no installed file is touched.
  bool Stage();
  // Keeps the installed file as the backup and gives the staged copy its name, logging
  // each step. Returns false on failure; Restore then puts the file back.
  bool Commit();
  // Logs every step as if it were done, and changes nothing: the dry run.
  void LogAsDone();
  // Puts back the version the file had before Commit, wherever Commit stopped. Returns
  // the failure's log line, nothing when the file is back.
  std::optional<std::u16string> Restore();
  // Once the whole release is in: removes the extra names the commit left behind.
  void Finish();

private:
  bool AlreadyUpToDate();
  bool PutInPlace();

  TExec& exec_;
  const std::u16string source_, destination_, backup_;
  TRetryBudget budget_;
  std::u16string staged_;          // the copy waiting beside the installed file
  std::u16string previous_aside_;  // the previous version, moved aside for the new file
  std::u16string older_aside_;     // the older backup, moved aside for the new one
  bool up_to_date_ = false;
  bool had_previous_ = false;
  bool placed_ = false;  // the new file holds the installed name
};
