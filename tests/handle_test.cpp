// The owners of descriptors and handles, and the POSIX read and write loops, on real
// files, pipes and registry keys.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/temp_dir.h"

#ifdef _WIN32
#include "platform/handle_win32.h"
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/fd_posix.h"
#endif

namespace {

#ifndef _WIN32

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int OpenFile(const TTempDir& temp, const char* name) {
  int fd = open((temp.path() / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  return fd;
}

TEST(Fd, AMovedDescriptorHasOneOwnerAndIsClosedOnce) {
  TTempDir temp;
  int fd = OpenFile(temp, "a");
  {
    TFd target;
    {
      TFd source(fd);
      TFd middle(std::move(source));
      EXPECT_EQ(source.get(), -1);
      target = std::move(middle);
      EXPECT_EQ(middle.get(), -1);
    }
    // The emptied objects are gone and closed nothing.
    EXPECT_EQ(target.get(), fd);
    EXPECT_TRUE(IsOpen(fd));
  }
  EXPECT_FALSE(IsOpen(fd));
  EXPECT_EQ(errno, EBADF);
}

TEST(Fd, MovingOntoAnOwnerClosesWhatItHeld) {
  TTempDir temp;
  int kept = OpenFile(temp, "kept"), replaced = OpenFile(temp, "replaced");
  TFd owner(replaced);
  TFd incoming(kept);
  owner = std::move(incoming);
  EXPECT_FALSE(IsOpen(replaced));
  EXPECT_TRUE(IsOpen(kept));
  // Onto itself: still the one owner of an open descriptor.
  TFd& same = owner;
  owner = std::move(same);
  EXPECT_EQ(owner.get(), kept);
  EXPECT_TRUE(IsOpen(kept));
}

TEST(Fd, AReleasedDescriptorIsTheCallersToClose) {
  TTempDir temp;
  int fd = OpenFile(temp, "a");
  {
    TFd owner(fd);
    EXPECT_EQ(owner.release(), fd);
    EXPECT_EQ(owner.get(), -1);
  }
  EXPECT_TRUE(IsOpen(fd));
  close(fd);
}

TEST(Fd, CloseReportsAndEmpties) {
  TTempDir temp;
  int fd = OpenFile(temp, "a");
  TFd owner(fd);
  EXPECT_EQ(owner.Close(), 0);
  EXPECT_FALSE(IsOpen(fd));
  EXPECT_EQ(owner.get(), -1);
  EXPECT_EQ(owner.Close(), 0);  // nothing left to close
}

// A pipe of one page, with signals that cut blocked reads and writes short (no
// SA_RESTART): every transfer is short or interrupted, many times over.
class InterruptedPipe : public testing::Test {
protected:
  void SetUp() override {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous_), 0);
    // A reader that gives up must fail the writer, not end the test program.
    previous_pipe_ = signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(pipe2(fds_, O_CLOEXEC), 0);
    read_end_ = TFd(fds_[0]);
    write_end_ = TFd(fds_[1]);
    ASSERT_GT(fcntl(write_end_.get(), F_SETPIPE_SZ, 4096), 0);
  }
  void TearDown() override {
    sigaction(SIGUSR1, &previous_, nullptr);
    signal(SIGPIPE, previous_pipe_);
  }

  // Runs `reader` and `writer` on threads of their own, signalling each until it has
  // returned; only then are they joined, so no signal reaches a thread that is gone.
  // Each closes its end when done, so that a side that fails early ends the other.
  template <class R, class W>
  void Run(R reader, W writer) {
    std::atomic<bool> reading{true}, writing{true};
    std::thread read_thread([&] {
      reader();
      read_end_.Close();
      reading = false;
    });
    std::thread write_thread([&] {
      writer();
      write_end_.Close();
      writing = false;
    });
    while (reading || writing) {
      if (reading)
        pthread_kill(read_thread.native_handle(), SIGUSR1);
      if (writing)
        pthread_kill(write_thread.native_handle(), SIGUSR1);
      signals_ += 1;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    read_thread.join();
    write_thread.join();
  }

  static std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<char>((i * 131 + i / 7919) & 0xFF);
    return bytes;
  }

  struct sigaction previous_ {};
  void (*previous_pipe_)(int) = SIG_DFL;
  int fds_[2] = {-1, -1};
  TFd read_end_, write_end_;
  std::atomic<int> signals_{0};
};

TEST_F(InterruptedPipe, WriteAllAndReadAllCarryEveryByteInOrder) {
  const std::string sent = Pattern(3 << 20);
  std::string received;
  int read_result = -1, write_result = -1;
  Run(
      [&] {
        read_result = ReadAll(read_end_.get(), received, sent.size());
      },
      [&] {
        write_result = WriteAll(write_end_.get(), sent);
      });
  EXPECT_EQ(write_result, 0);
  EXPECT_EQ(read_result, 0);
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent) << "the bytes came out changed or out of order";
  EXPECT_GT(signals_, 0);
}

TEST_F(InterruptedPipe, ReadFullFillsTheBufferFromShortReads) {
  const std::string sent = Pattern(1 << 20);
  std::string first(sent.size() / 2 + 12345, '\0'), rest(sent.size(), '\0');
  ssize_t got_first = -1, got_rest = -1;
  Run(
      [&] {
        got_first = ReadFull(read_end_.get(), first.data(), first.size());
        // Asks for more than is left: the end of the pipe ends the read.
        got_rest = ReadFull(read_end_.get(), rest.data(), rest.size());
      },
      [&] {
        EXPECT_EQ(WriteAll(write_end_.get(), sent), 0);
      });
  ASSERT_EQ(got_first, static_cast<ssize_t>(first.size()));
  ASSERT_EQ(got_rest, static_cast<ssize_t>(sent.size() - first.size()));
  EXPECT_TRUE(first + rest.substr(0, static_cast<size_t>(got_rest)) == sent);
}

TEST_F(InterruptedPipe, ReadSomeRetriesAnInterruptedWait) {
  // The reader waits on an empty pipe through several signals before a byte comes.
  ssize_t got = -1;
  char byte = 0;
  Run([&] { got = ReadSome(read_end_.get(), &byte, 1); },
      [&] {
        while (signals_ < 20)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(WriteAll(write_end_.get(), "k"), 0);
      });
  EXPECT_EQ(got, 1);
  EXPECT_EQ(byte, 'k');
}

// The limit counts the whole content; past it, what was read stays a prefix of the file.
TEST(ReadAll, RefusesContentPastItsLimit) {
  struct TCase {
    size_t size, limit;
    int expected;
  };
  const TCase cases[] = {
      {0, 0, 0},
      {100, 100, 0},
      {100, 99, EFBIG},
      {200000, 200000, 0},
      {200000, 199999, EFBIG},
      {200000, 65536, EFBIG},
  };
  TTempDir temp;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    std::string content(c.size, 'x');
    for (size_t i = 0; i < content.size(); i += 97)
      content[i] = '\n';
    WriteBytes(temp.path() / "file", content);
    TFd fd(open((temp.path() / "file").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(fd.get(), 0);
    std::string out = "kept:";
    EXPECT_EQ(ReadAll(fd.get(), out, c.limit + 5), c.expected);
    ASSERT_EQ(out.rfind("kept:", 0), 0u) << "what the string held before is gone";
    out.erase(0, 5);
    if (c.expected == 0)
      EXPECT_TRUE(out == content);
    else
      EXPECT_TRUE(out.size() <= c.limit && content.compare(0, out.size(), out) == 0);
  }
}

TEST(ReadAndWriteLoops, ReportTheSystemsError) {
  TTempDir temp;
  WriteBytes(temp.path() / "file", "content");
  TFd read_only(open((temp.path() / "file").c_str(), O_RDONLY | O_CLOEXEC));
  TFd write_only(open((temp.path() / "file").c_str(), O_WRONLY | O_CLOEXEC));
  TFd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_GE(read_only.get(), 0);
  ASSERT_GE(write_only.get(), 0);
  ASSERT_GE(full.get(), 0);

  EXPECT_EQ(WriteAll(read_only.get(), "bytes"), EBADF);
  EXPECT_EQ(WriteAll(full.get(), "bytes"), ENOSPC);
  EXPECT_EQ(WriteAll(full.get(), ""), 0) << "nothing to write is no failure";
  std::string out;
  EXPECT_EQ(ReadAll(write_only.get(), out, 100), EBADF);
  char buffer[8];
  errno = 0;
  EXPECT_EQ(ReadFull(write_only.get(), buffer, sizeof buffer), -1);
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_EQ(ReadSome(write_only.get(), buffer, sizeof buffer), -1);
  EXPECT_EQ(errno, EBADF);
}

#else  // _WIN32

bool IsOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

HANDLE OpenFile(const TTempDir& temp, const wchar_t* name) {
  HANDLE h = CreateFileW((temp.path() / name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  return h;
}

TEST(Handle, AMovedHandleHasOneOwnerAndIsClosedOnce) {
  TTempDir temp;
  HANDLE h = OpenFile(temp, L"a");
  {
    THandle target;
    {
      THandle source(h);
      THandle middle(std::move(source));
      EXPECT_FALSE(source.valid());
      target = std::move(middle);
      EXPECT_FALSE(middle.valid());
    }
    EXPECT_EQ(target.get(), h);
    EXPECT_TRUE(IsOpen(h)) << "an emptied object closed the handle";
  }
  EXPECT_FALSE(IsOpen(h));
  // Closed, the file can be opened again without sharing.
  THandle again(CreateFileW((temp.path() / L"a").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_TRUE(again.valid());
}

TEST(Handle, MovingOntoAnOwnerClosesWhatItHeld) {
  TTempDir temp;
  HANDLE kept = OpenFile(temp, L"kept"), replaced = OpenFile(temp, L"replaced");
  THandle owner(replaced);
  THandle incoming(kept);
  owner = std::move(incoming);
  EXPECT_FALSE(IsOpen(replaced));
  EXPECT_TRUE(IsOpen(kept));
  THandle& same = owner;
  owner = std::move(same);
  EXPECT_EQ(owner.get(), kept);
  EXPECT_TRUE(IsOpen(kept));
}

TEST(Handle, FailedOpensAreEmptyWhicheverWayTheCallSaysSo) {
  // CreateFileW fails with INVALID_HANDLE_VALUE, CreateEventW with null: neither is closed.
  THandle file(CreateFileW(L"Z:\\no\\such\\folder\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  THandle event(static_cast<HANDLE>(nullptr));
  EXPECT_FALSE(file.valid());
  EXPECT_FALSE(event.valid());
  THandle moved(std::move(file));
  EXPECT_FALSE(moved.valid());
}

TEST(Handle, ReleaseAndCloseEmptyTheOwner) {
  TTempDir temp;
  HANDLE released = OpenFile(temp, L"released"), closed = OpenFile(temp, L"closed");
  {
    THandle owner(released);
    EXPECT_EQ(owner.release(), released);
    EXPECT_FALSE(owner.valid());
  }
  EXPECT_TRUE(IsOpen(released));
  CloseHandle(released);

  THandle owner(closed);
  EXPECT_TRUE(owner.Close());
  EXPECT_FALSE(owner.valid());
  EXPECT_FALSE(IsOpen(closed));
}

// Registry keys go through the same owner with their own closing call.
TEST(Handle, AMovedRegistryKeyIsClosedOnce) {
  using TKey = TOwned<HKEY, RegCloseKey>;
  auto is_open = [](HKEY key) {
    DWORD subkeys = 0;
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  };
  HKEY raw = nullptr;
  {
    TKey target;
    {
      TKey source;
      ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, source.Out()), ERROR_SUCCESS);
      raw = source.get();
      target = std::move(source);
      EXPECT_FALSE(source);
    }
    EXPECT_TRUE(is_open(raw));
    // Moving another key onto the owner closes the key it held.
    TKey other;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, other.Out()), ERROR_SUCCESS);
    ASSERT_NE(other.get(), raw);
    target = std::move(other);
    EXPECT_FALSE(is_open(raw));
    raw = target.get();
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
}

#endif

}  // namespace
