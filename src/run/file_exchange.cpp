// The exchange of one installed file for a new one, keeping a backup, and the deletion
// of a retired file; both absorb their own failures.
#include <atomic>
#include <chrono>

#include "lang/messages.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/text.h"
#include "run/exec.h"
#include "run/probes.h"

namespace {

// A copy of a file under a temporary name in the folder of the name it is meant for, so
// that this name only ever receives a complete file, by a rename. An uncommitted copy is
// removed.
class TStagedFile {
public:
  enum TArrival {
    Replacing,   // the copy takes the name over what is there
    NewNameOnly  // the copy takes the name only where it is free (MoveFileW)
  };

  TStagedFile(const std::u16string& destination, TArrival arrival)
      : destination_(destination), path_(TemporaryNameBeside(destination)), arrival_(arrival) {}
  ~TStagedFile() {
    if (attempted_ && !committed_) {
      try {
        if (FileSystem().FileExists(path_))
          FileSystem().EraseEvenReadOnly(path_);
      } catch (...) {
      }
    }
  }
  TStagedFile(const TStagedFile&) = delete;
  TStagedFile& operator=(const TStagedFile&) = delete;

  bool Attempted() const { return attempted_; }

  // Copies the source; false when the copy failed (a partial copy is removed later).
  bool Stage(const std::u16string& source) {
    attempted_ = true;
    try {
      FileSystem().Copy(source, path_);
      staged_ = true;
    } catch (...) {
      staged_ = false;
    }
    return staged_;
  }

  // Gives the staged copy its name; false when nothing was staged or the rename failed.
  bool Commit() {
    if (!staged_)
      return false;
    try {
      if (arrival_ == Replacing)
        FileSystem().MoveReplacing(path_, destination_);
      else
        FileSystem().RenameFile(path_, destination_);
      committed_ = true;
    } catch (...) {
    }
    return committed_;
  }

private:
  static std::u16string TemporaryNameBeside(const std::u16string& destination) {
    static std::atomic<unsigned> counter{0};
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return destination + u".~" + IntToText(ticks) + u"-" + IntToText(counter++) + u".tmp";
  }

  std::u16string destination_;
  std::u16string path_;
  TArrival arrival_;
  bool attempted_ = false;
  bool staged_ = false;
  bool committed_ = false;
};

// Gives the installed file D the backup name B as well: a hard link, which costs no
// copy, or where the file system has none, a complete copy renamed to B. Throws when B
// could not be made.
void KeepAsBackup(const std::u16string& D, const std::u16string& B) {
  try {
    FileSystem().LinkFile(D, B);
    return;
  } catch (...) {
    if (FileSystem().FileExists(B))
      throw;
  }
  TStagedFile backup(B, TStagedFile::NewNameOnly);
  if (!backup.Stage(D) || !backup.Commit())
    throw Exception(u"no backup made: " + B);
}

// The message of the failure being handled; called inside a catch block.
std::u16string FailureMessage() {
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return FromUtf8(e.what());
  } catch (...) {
    return u"";
  }
}

}  // namespace

void TExec::ExchangeFile(const std::u16string& FileNameOrg, const std::u16string& FileNameDest) {
  const std::u16string& S = FileNameOrg;
  const std::u16string& D = FileNameDest;
  try {
    const std::u16string B = D + u".old";
    TFileSystem& files = FileSystem();

    // The new file is copied beside the installed one before that is touched: a copy
    // that fails (a full disk) then leaves the installation as it was.
    TStagedFile staged(D, TStagedFile::Replacing);
    if (!IsDebugged() && files.FileExists(S))
      staged.Stage(S);

    // 1. Erase the older backup.
    if (files.FileExists(B)) {
      try {
        Log(MessageText(65155) + B);
        if (!IsDebugged())
          files.EraseFile(B);
        Log(MessageText(65144));
      } catch (...) {
        Log(MessageText(65141) + B + MessageText(65142));
      }
    }

    // 2. Keep the installed file as the backup. It gets the backup name as a second
    // name rather than losing its own, so the installed name holds a whole file at every
    // moment: a run killed between the steps leaves a working installation. As with a
    // rename, an existing backup (one that could not be erased) is not replaced.
    if (files.FileExists(D)) {
      try {
        Log(MessageText(65161) + D + MessageText(65162) + B);
        if (!IsDebugged())
          KeepAsBackup(D, B);
        Log(MessageText(65145));
      } catch (...) {
        Log(MessageText(65140) + D);
      }
    } else {
      Log(MessageText(65156) + D);
    }

    // 3. Put the new file in place.
    if (files.FileExists(S)) {
      try {
        Log(MessageText(65123) + S + u" en " + D);
        if (IsDebugged()) {
          Log(MessageText(65124));
          ++FileCopied;
        } else {
          if (!staged.Attempted())
            staged.Stage(S);
          if (staged.Commit()) {
            Log(MessageText(65124));
            ++FileCopied;
          } else {
            Log(MessageText(65133) + S + u" en " + D);
          }
        }
        Log(u"OK \r\n");
      } catch (...) {
        Log(MessageText(65125) + D);
      }
    } else {
      Log(MessageText(65156) + S);
    }
  } catch (...) {
    Log(S + MessageText(65122) + FailureMessage());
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
    Log(F + MessageText(65122) + FailureMessage());
  }
}
