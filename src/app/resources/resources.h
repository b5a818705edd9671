// Resource numbers of the program, shared by its .rc files and its code.
#pragma once

#define UPDATE_ICON 1
