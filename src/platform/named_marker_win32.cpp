// The marker as a named file mapping backed by the paging file.
#include "platform/named_marker.h"

#include <windows.h>

#include "platform/exception.h"

TNamedMarker::TNamedMarker(const std::u16string& name) {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8,
                                      reinterpret_cast<const wchar_t*>(name.c_str()));
  DWORD error = GetLastError();
  if (!mapping)
    ThrowOsError(static_cast<int>(error), u"");
  handle_ = mapping;
  already_existed_ = error == ERROR_ALREADY_EXISTS;
}

TNamedMarker::~TNamedMarker() { CloseHandle(static_cast<HANDLE>(handle_)); }
