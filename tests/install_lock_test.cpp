// The lock of an installation: its name, and the platform's real back-end.
#include <gtest/gtest.h>

#include <optional>

#include "platform/exception.h"
#include "platform/install_lock.h"
#include "platform/text.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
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
// A holder elevated, or of another user: an object whose security grants this process
// nothing. Only one of our own objects under the name may be the lock.
TEST(InstallLock, AnObjectThisProcessMayNotOpenCountsAsHeld) {
  TTempDir dir;
  const std::u16string folder = dir.Folder();
  const std::wstring name = L"Global\\" + std::wstring(InstallLockName(folder).begin(), InstallLockName(folder).end());
  SECURITY_DESCRIPTOR descriptor;
  ACL empty;  // no entry: no access for anyone
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(InitializeAcl(&empty, sizeof empty, ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  HANDLE denied = CreateEventW(&attributes, TRUE, FALSE, name.c_str());
  ASSERT_TRUE(denied);
  EXPECT_FALSE(TInstallLock(folder).Taken());
  CloseHandle(denied);
  EXPECT_TRUE(TInstallLock(folder).Taken());

  // A name taken by another kind of object is no answer: the system's own error.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_TRUE(mutex);
  EXPECT_THROW(TInstallLock{folder}, EOsError);
  CloseHandle(mutex);
}
#endif
