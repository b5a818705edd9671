// The marker as a named file mapping backed by the paging file.
#include "platform/named_marker.h"

#include <windows.h>

#include "platform/exception.h"
#include "platform/handle_win32.h"

TNamedMarker::TNamedMarker(const std::u16string& name) {
  THandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8,
                                     reinterpret_cast<const wchar_t*>(name.c_str())));
  DWORD error = GetLastError();
  if (!mapping.valid())
    ThrowOsError(static_cast<int>(error), u"");
  // The portable header holds the handle untyped; the destructor takes it back.
  handle_ = mapping.release();
  already_existed_ = error == ERROR_ALREADY_EXISTS;
}

TNamedMarker::~TNamedMarker() { THandle mapping(static_cast<HANDLE>(handle_)); }
