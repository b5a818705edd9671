/*
 * Creates the file with no sharing, asks for it to be sparse, and moves the end of the file to
 * size without writing. It throws with the path if creation or sizing fails.
 */
#include "support/sparse_file.h"

#include <windows.h>
#include <winioctl.h>

#include <stdexcept>

#include "platform/handle_win32.h"

void MakeSparseFile(const std::filesystem::path& path, int64_t size) {
  THandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid())
    throw std::runtime_error("cannot create " + path.string());
  // Marked sparse where the volume supports it; moving the end writes nothing.
  DWORD returned = 0;
  // The result is not checked, so a volume without sparse files still gets a file of the right
  // length.
  DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = size;
  // FILE_BEGIN makes size an absolute offset; SetEndOfFile then moves the end of the file to that
  // pointer.
  if (!SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get()))
    throw std::runtime_error("cannot size " + path.string());
}
