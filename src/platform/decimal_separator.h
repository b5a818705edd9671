// The decimal separator of the user's regional settings.
#pragma once

// Asked anew at each call, so a change of the user's settings is followed.
char16_t DecimalSeparator();
