/*
 * Counts this process's kernel handles. It asks ntdll's NtQuerySystemInformation for the
 * system-wide handle table and counts the entries whose process id matches ours. It returns -1
 * when the function cannot be found or the query fails.
 */
#include "support/open_handles.h"

#include <windows.h>

#include <vector>

namespace {

// The system's handle table (SystemHandleInformation): GetProcessHandleCount is not
// answered under Wine, this list is.
struct THandleEntry {
  USHORT ProcessId;
  USHORT CreatorBackTraceIndex;
  UCHAR ObjectTypeIndex;
  UCHAR HandleAttributes;
  USHORT HandleValue;
  PVOID Object;
  ULONG GrantedAccess;
};
struct THandleTable {
  ULONG Count;
  // Only one entry is declared; the rest follow it in the buffer, and Count says how many there
  // are.
  THandleEntry Entries[1];
};

}  // namespace

int OpenHandleCount() {
  using TQuery = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<TQuery>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query)
    return -1;
  // The buffer starts at 1 MiB and doubles after each length-mismatch answer until the whole table
  // fits.
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ULONG needed = 0;
    LONG status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == static_cast<LONG>(0xC0000004UL)) {  // STATUS_INFO_LENGTH_MISMATCH
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0)
      return -1;
    break;
  }
  const auto* table = reinterpret_cast<const THandleTable*>(buffer.data());
  USHORT self = static_cast<USHORT>(GetCurrentProcessId());
  int count = 0;
  for (ULONG i = 0; i < table->Count; ++i)
    if (table->Entries[i].ProcessId == self)
      ++count;
  return count;
}
