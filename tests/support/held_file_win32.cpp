/*
 * Holds files on Windows through file_holder.exe beside the tests. The helper is given how to hold
 * ("open" or "load"), the path, a ready file and a stop file. Construction waits until the helper
 * creates the ready file. Destruction writes the stop file and waits for the helper to exit.
 * Release drops the holder early, which stops the helper.
 */
#include "support/held_file.h"

#include <filesystem>
#include <stdexcept>

#include "platform/path.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The helper program beside the tests that holds `path` ("open" or "load") until a stop
// file appears.
class THoldingProgram {
public:
  THoldingProgram(const std::u16string& how, const std::u16string& path)
      : stop_(path + u".stop"),
        process_(ExtractFilePath(ProgramPath()) + u"file_holder.exe", {how, path, path + u".ready", stop_}) {
    if (!Eventually([&] { return fs::exists(ToFsPath(path + u".ready")); }))
      throw std::runtime_error("the holding program did not start");
    // The ready file is removed so that a later hold of the same path waits for a new one.
    fs::remove(ToFsPath(path + u".ready"));
  }
  ~THoldingProgram() {
    WriteBytes(ToFsPath(stop_), "");
    // A helper still running after 60 s is killed by TChildProcess's destructor.
    process_.Wait(60000);
    fs::remove(ToFsPath(stop_));
  }

private:
  std::u16string stop_;
  TChildProcess process_;
};

}  // namespace

struct THeldFile::THolder {
  THoldingProgram program;
};

THeldFile::THeldFile(const std::u16string& path) : holder_(new THolder{{u"open", path}}) {}

THeldFile::~THeldFile() = default;

void THeldFile::Release() { holder_.reset(); }

// Any folder can be held here, so there is never a reason to give.
std::string THeldFile::Unavailable(const std::u16string&) { return ""; }

struct TLoadedLibrary::THolder {
  THoldingProgram program;
};

TLoadedLibrary::TLoadedLibrary(const std::u16string& path) : holder_(new THolder{{u"load", path}}) {}

TLoadedLibrary::~TLoadedLibrary() = default;
