// The exchange of one installed file for a new one, keeping a backup, and the deletion
// of a retired file.
#include "run/file_exchange.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "base/text.h"
#include "lang/messages.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "run/exec.h"
#include "run/probes.h"

namespace {

const std::u16string kTemporaryMark = u".~";
const std::u16string kTemporaryEnd = u".tmp";
const std::u16string kBackupEnd = u".old";

bool AllDigits(std::u16string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Gives the installed file D the backup name B as well: a hard link, which costs no
// copy, or where the file system has none, a complete copy renamed to B. Throws when B
// could not be made; an existing B is never replaced.
void KeepAsBackup(const std::u16string& D, const std::u16string& B) {
  TFileSystem& files = FileSystem();
  try {
    files.LinkFile(D, B);
    return;
  } catch (...) {
    if (files.FileExists(B))
      throw;
  }
  std::u16string copy = TemporaryNameBeside(B);
  try {
    files.Copy(D, copy);
    files.RenameFile(copy, B);
  } catch (...) {
    try {
      if (files.FileExists(copy))
        files.EraseEvenReadOnly(copy);
    } catch (...) {
    }
    throw;
  }
}

}  // namespace

void TRetryBudget::Run(const std::function<void()>& operation) {
  for (;;) {
    try {
      operation();
      return;
    } catch (const EOsError& failure) {
      if (!IsFileInUseError(failure.Code) || left_ms_ <= 0)
        throw;
    }
    int pause = std::min(next_pause_ms_, left_ms_);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    left_ms_ -= pause;
    next_pause_ms_ *= 2;
  }
}

std::u16string TemporaryNameBeside(const std::u16string& path) {
  static std::atomic<unsigned> counter{0};
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return path + kTemporaryMark + IntToText(ticks) + u"-" + IntToText(counter++) + kTemporaryEnd;
}

bool IsTemporaryNameOf(const std::u16string& name, const std::u16string& installed_name) {
  if (name.size() <= installed_name.size() ||
      PathIdentity(name.substr(0, installed_name.size())) != PathIdentity(installed_name))
    return false;
  std::u16string_view rest(name);
  rest.remove_prefix(installed_name.size());
  if (rest.starts_with(kBackupEnd))
    rest.remove_prefix(kBackupEnd.size());
  if (!rest.starts_with(kTemporaryMark) || !rest.ends_with(kTemporaryEnd))
    return false;
  rest = rest.substr(kTemporaryMark.size(), rest.size() - kTemporaryMark.size() - kTemporaryEnd.size());
  size_t dash = rest.find(u'-');
  return dash != std::u16string_view::npos && AllDigits(rest.substr(0, dash)) && AllDigits(rest.substr(dash + 1));
}

TFileExchange::TFileExchange(TExec& exec, std::u16string source, std::u16string destination)
    : exec_(exec), source_(std::move(source)), destination_(std::move(destination)),
      backup_(destination_ + kBackupEnd) {}

TFileExchange::~TFileExchange() {
  if (staged_.empty() || placed_)
    return;
  try {
    if (FileSystem().FileExists(staged_))
      FileSystem().EraseEvenReadOnly(staged_);
  } catch (...) {
  }
}

bool TFileExchange::AlreadyUpToDate() {
  TFileSystem& files = FileSystem();
  try {
    std::optional<int64_t> size = files.FileSize(source_);
    return size && files.FileExists(destination_) && files.FileSize(destination_) == size &&
           files.SameContent(source_, destination_);
  } catch (...) {
    return false;  // the copy that follows meets the same failure and reports it
  }
}

bool TFileExchange::Stage() {
  up_to_date_ = AlreadyUpToDate();
  if (up_to_date_)
    return true;
  staged_ = TemporaryNameBeside(destination_);
  try {
    budget_.Run([&] { FileSystem().Copy(source_, staged_); });
    return true;
  } catch (...) {
    exec_.Log(MessageText(65123) + source_ + MessageText(65162) + destination_);
    exec_.Log(MessageText(65133) + source_ + MessageText(65162) + destination_);
    exec_.Log(u"OK \r\n");
    return false;
  }
}

bool TFileExchange::Commit() {
  const std::u16string& S = source_;
  const std::u16string& D = destination_;
  const std::u16string& B = backup_;
  TFileSystem& files = FileSystem();
  if (up_to_date_) {
    // Exchanging it again would make its backup the new version too.
    exec_.Log(MessageText(65190) + D);
    ++exec_.FileCopied;
    return true;
  }

  // 1. Erase the older backup.
  if (files.FileExists(B)) {
    exec_.Log(MessageText(65155) + B);
    try {
      budget_.Run([&] { files.EraseFile(B); });
      exec_.Log(MessageText(65144));
    } catch (...) {
      exec_.Log(MessageText(65141) + B + MessageText(65142));
      // The backup name is needed for the version installed now: an older backup that
      // stays (a driver still loaded since the last update) moves aside, where a later
      // run removes it.
      try {
        std::u16string aside = TemporaryNameBeside(B);
        budget_.Run([&] { files.RenameFile(B, aside); });
        older_aside_ = aside;
      } catch (...) {
      }
    }
  }

  // 2. Keep the installed file as the backup. It gets the backup name as a second name,
  // so that the installed name holds a whole file while the new one is put in place.
  had_previous_ = files.FileExists(D);
  bool backed_up = true;
  if (had_previous_) {
    exec_.Log(MessageText(65161) + D + MessageText(65162) + B);
    try {
      budget_.Run([&] { KeepAsBackup(D, B); });
      exec_.Log(MessageText(65145));
    } catch (...) {
      exec_.Log(MessageText(65140) + D);
      backed_up = false;  // without a backup the previous version would be lost
    }
  } else {
    exec_.Log(MessageText(65156) + D);
  }

  // 3. Put the new file in place.
  exec_.Log(MessageText(65123) + S + MessageText(65162) + D);
  placed_ = backed_up && PutInPlace();
  if (placed_) {
    exec_.Log(MessageText(65124));
    ++exec_.FileCopied;
  } else {
    exec_.Log(MessageText(65133) + S + MessageText(65162) + D);
  }
  exec_.Log(u"OK \r\n");
  return placed_;
}

bool TFileExchange::PutInPlace() {
  const std::u16string& D = destination_;
  TFileSystem& files = FileSystem();
  try {
    if (!had_previous_) {
      budget_.Run([&] { files.RenameFile(staged_, D); });
      return true;
    }
    try {
      files.MoveReplacing(staged_, D);
      return true;
    } catch (const EOsError& failure) {
      if (!IsFileInUseError(failure.Code))
        throw;
    }
    // A loaded program or library cannot be replaced, but it can be renamed: it moves
    // aside (its backup name already holds it) and the new file takes the free name.
    std::u16string aside = TemporaryNameBeside(D);
    budget_.Run([&] { files.RenameFile(D, aside); });
    previous_aside_ = aside;
    budget_.Run([&] { files.RenameFile(staged_, D); });
    return true;
  } catch (...) {
    return false;
  }
}

std::optional<std::u16string> TFileExchange::Restore() {
  const std::u16string& D = destination_;
  TFileSystem& files = FileSystem();
  TRetryBudget budget;
  std::optional<std::u16string> failure;
  if (placed_ && !had_previous_) {
    try {
      budget.Run([&] { files.EraseEvenReadOnly(D); });
      placed_ = false;
      --exec_.FileCopied;
      exec_.Log(MessageText(65155) + D);
    } catch (...) {
      failure = MessageText(65141) + D + MessageText(65142);
    }
  } else if (placed_ || !previous_aside_.empty()) {
    // The previous version is under the name it was moved aside to, else under the
    // backup name alone.
    const std::u16string from = previous_aside_.empty() ? backup_ : previous_aside_;
    try {
      budget.Run([&] {
        if (placed_)
          files.MoveReplacing(from, D);
        else
          files.RenameFile(from, D);
      });
      if (placed_)
        --exec_.FileCopied;
      placed_ = false;
      previous_aside_.clear();
      exec_.Log(MessageText(65185) + D);
    } catch (...) {
      failure = MessageText(65140) + from;
    }
  }
  if (failure)
    exec_.Log(*failure);
  if (!older_aside_.empty() && !files.FileExists(backup_)) {
    try {
      files.RenameFile(older_aside_, backup_);
      older_aside_.clear();
    } catch (...) {
    }
  }
  return failure;
}

void TFileExchange::Finish() {
  for (const std::u16string* extra : {&previous_aside_, &older_aside_}) {
    try {
      if (!extra->empty())
        FileSystem().EraseEvenReadOnly(*extra);
    } catch (...) {
      // Still loaded by another program: a later run removes it.
    }
  }
}

void TFileExchange::LogAsDone() {
  const std::u16string& S = source_;
  const std::u16string& D = destination_;
  const std::u16string& B = backup_;
  TFileSystem& files = FileSystem();
  if (AlreadyUpToDate()) {
    exec_.Log(MessageText(65190) + D);
    ++exec_.FileCopied;
    return;
  }
  if (files.FileExists(B)) {
    exec_.Log(MessageText(65155) + B);
    exec_.Log(MessageText(65144));
  }
  if (files.FileExists(D)) {
    exec_.Log(MessageText(65161) + D + MessageText(65162) + B);
    exec_.Log(MessageText(65145));
  } else {
    exec_.Log(MessageText(65156) + D);
  }
  if (files.FileExists(S)) {
    exec_.Log(MessageText(65123) + S + MessageText(65162) + D);
    exec_.Log(MessageText(65124));
    ++exec_.FileCopied;
    exec_.Log(u"OK \r\n");
  } else {
    exec_.Log(MessageText(65156) + S);
  }
}

void TExec::ExchangeFile(const std::u16string& FileNameOrg, const std::u16string& FileNameDest) {
  try {
    TFileExchange file(*this, FileNameOrg, FileNameDest);
    if (IsDebugged()) {
      file.LogAsDone();
      return;
    }
    if (!file.Stage())
      return;
    if (!file.StagedPath().empty())
      FileSystem().Flush({file.StagedPath()});
    if (file.Commit())
      file.Finish();
    else
      file.Restore();
  } catch (...) {
    Log(FileNameOrg + MessageText(65122) + CurrentFailureMessage());
  }
}

void TExec::DeleteFile(const std::u16string& FileName) {
  const std::u16string& F = FileName;
  try {
    if (!FileSystem().FileExists(F))
      return;
    // Erased in a dry run too: a retired file is not one the dry run keeps.
    try {
      Log(MessageText(65155) + F);
      FileSystem().EraseFile(F);
    } catch (...) {
      Log(MessageText(65141) + F + MessageText(65142));
    }
  } catch (...) {
    Log(F + MessageText(65122) + CurrentFailureMessage());
  }
}
