// The lock of an installation: its name, and the platform's real back-end.
#include <gtest/gtest.h>

#include <optional>

#include "base/text.h"
#include "platform/exception.h"
#include "platform/install_lock.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#include <sddl.h>
#endif

TEST(InstallLockName, OneFolderInAnyLetterCaseNamesOneLock) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool same;
  } cases[] = {
      {u"C:\\Program Files\\Kelvo\\", u"c:\\PROGRAM FILES\\kelvo\\", true},
      {u"D:\\Logiciels\\Kelvo été\\", u"D:\\LOGICIELS\\KELVO ÉTÉ\\", true},
      {u"C:\\Kelvo\\", u"C:\\Kelvo2\\", false},
      {u"C:\\Kelvo\\", u"D:\\Kelvo\\", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InstallLockName(c.a) == InstallLockName(c.b), c.same)
        << ToUtf8(c.a) << " and " << ToUtf8(c.b);
  // Updaters of different versions over one installation must agree on the name.
  EXPECT_EQ(InstallLockName(u"C:\\Program Files\\Kelvo\\"), u"KelvoUpdate-BE14F0934226FB18");
}

TEST(InstallLock, HasOneHolderAtATimeAndARefusedTakeKeepsNothing) {
  TTempDir dir;  // a folder of the test's own: no run elsewhere asks for its lock
  const std::u16string folder = dir.Folder();
  std::optional<TInstallLock> holder;
  ASSERT_TRUE(holder.emplace(folder).Taken());
  EXPECT_TRUE(TInstallLock(dir.File(u"other")).Taken()) << "another installation's lock";

  TInstallLock refused(folder);
  EXPECT_FALSE(refused.Taken());
  holder.reset();
  // Free although the refused object still lives: it kept nothing open.
  std::optional<TInstallLock> next;
  EXPECT_TRUE(next.emplace(folder).Taken());
  next.reset();
  EXPECT_TRUE(TInstallLock(folder).Taken()) << "released when its holder goes";
}

#ifdef _WIN32
// A holder elevated, or of another user: an object of another owner that grants this
// process nothing. (Windows lets only a privileged creator name another owner; Wine lets
// the test do it.)
TEST(InstallLock, AnObjectThisProcessMayNotOpenCountsAsHeld) {
  TTempDir dir;
  const std::u16string folder = dir.Folder();
  const std::u16string global_name = u"Global\\" + InstallLockName(folder);
  const wchar_t* name = reinterpret_cast<const wchar_t*>(global_name.c_str());
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:SYD:", SDDL_REVISION_1, &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  HANDLE denied = CreateEventW(&attributes, TRUE, FALSE, name);
  LocalFree(descriptor);
  ASSERT_TRUE(denied);
  ASSERT_EQ(OpenEventW(SYNCHRONIZE, FALSE, name), nullptr);
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the system refuses this process the object";
  EXPECT_FALSE(TInstallLock(folder).Taken());
  CloseHandle(denied);
  EXPECT_TRUE(TInstallLock(folder).Taken());

  // A name taken by another kind of object is no answer: the system's own error.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  ASSERT_TRUE(mutex);
  EXPECT_THROW(TInstallLock{folder}, EOsError);
  CloseHandle(mutex);
}
#endif
