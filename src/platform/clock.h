// The local clock and its regional text form.
#pragma once

#include <string>

struct TDateTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

TDateTime LocalNow();

// The user's regional short date, a blank, and the regional long time.
std::u16string DateTimeText(const TDateTime& when);

// Takes the user's regional formats once; later changes of the system's settings are
// not followed (the program calls this at start).
void FreezeRegionalFormats();
