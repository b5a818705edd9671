// The Windows window as the program's manifest makes it (the window tests carry the same
// manifest and icon): the layout made at 96 DPI scaled by the system's DPI, the program's
// icon, and the common controls of version 6, which draw in the system's visual style.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/resources/resources.h"
#include "base/text.h"
#include "support/test_hive.h"
#include "window_fixture.h"

namespace {

HWND Window(TFormView& view, TControlId control) { return static_cast<HWND>(view.Handle(control)); }

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

RECT PlaceInClient(HWND control) {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

class WindowLook : public testing::Test {
protected:
  TTestHive hive_{"Windows Registry Editor Version 5.00\n"};
};

}  // namespace

TEST_F(WindowLook, TheLayoutIsScaledByTheSystemDpi) {
  const int dpi = SystemDpi();
  // scripts/check runs these tests at 96 DPI and again in a Wine prefix set to 144 DPI.
  if (const char* expected = std::getenv("UPDATE_EXPECTED_DPI")) {
    ASSERT_EQ(dpi, std::atoi(expected)) << "the DPI the process sees: is it DPI aware?";
  }
  auto at_dpi = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
  TScriptedForm form;
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  TFormView& view = form.View();

  RECT client;
  GetClientRect(Window(view, TControlId::FormUpdater), &client);
  EXPECT_EQ(client.right, at_dpi(352));
  EXPECT_EQ(client.bottom, at_dpi(60));
  struct TPlace {
    TControlId Control;
    int Left, Top, Width, Height;
  };
  for (const TPlace& expected : {TPlace{TControlId::ButtonDetails, 4, 32, 73, 25},
                                 TPlace{TControlId::MemoLog, 4, 60, 345, 149}}) {
    const RECT place = PlaceInClient(Window(view, expected.Control));
    SCOPED_TRACE(static_cast<int>(expected.Control));
    EXPECT_EQ(place.left, at_dpi(expected.Left));
    EXPECT_EQ(place.top, at_dpi(expected.Top));
    EXPECT_EQ(place.right - place.left, at_dpi(expected.Width));
    EXPECT_EQ(place.bottom - place.top, at_dpi(expected.Height));
  }
  // The callers see the 96-DPI figures they gave.
  EXPECT_EQ(view.Bound(TControlId::ButtonDetails, TBound::Width), 73);
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientWidth), 352);

  // The characters grow with the rest: each control's font is asked for at the scaled
  // height, and the font drawn has that size, in outlines (not a 96-DPI bitmap font).
  for (TControlId control : {TControlId::LabelBottom, TControlId::ButtonDetails, TControlId::MemoLog}) {
    HWND window = Window(view, control);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW asked{};
    ASSERT_TRUE(font && GetObjectW(font, sizeof(asked), &asked));
    EXPECT_EQ(asked.lfHeight, at_dpi(-11)) << static_cast<int>(control);
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW drawn;
    GetTextMetricsW(dc, &drawn);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    EXPECT_NEAR(drawn.tmHeight - drawn.tmInternalLeading, at_dpi(11), 1) << static_cast<int>(control);
    if (dpi != 96) {
      EXPECT_TRUE(drawn.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) << "an outline font: sharp at any size";
    }
  }

  ClickDetailsButton(view);
  RECT frame;
  GetWindowRect(Window(view, TControlId::FormUpdater), &frame);
  EXPECT_EQ(frame.bottom - frame.top, at_dpi(245)) << "unfolded";
}

TEST_F(WindowLook, ShowsTheProgramsIcon) {
  TScriptedForm form;
  HWND window = Window(form.View(), TControlId::FormUpdater);
  HICON icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM)), nullptr);

  // Drawn on white: the blue tile, and the white arrow down its middle.
  const int size = GetSystemMetrics(SM_CXICON);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ previous = SelectObject(dc, picture);
  RECT all{0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  const COLORREF tile = GetPixel(dc, size / 8, size / 2);
  const COLORREF arrow = GetPixel(dc, size / 2, size / 4);
  SelectObject(dc, previous);
  DeleteObject(picture);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  EXPECT_GT(GetBValue(tile), 150);
  EXPECT_LT(GetRValue(tile), 80);
  EXPECT_EQ(arrow, RGB(255, 255, 255));
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(UPDATE_ICON), MAKEINTRESOURCEW(14)), nullptr)
      << "RT_GROUP_ICON: the icon Explorer shows for the file";
}

TEST_F(WindowLook, TakesTheCommonControlsFromTheSideBySideStore) {
  TScriptedForm form;  // the window's controls are made
  HMODULE comctl32 = GetModuleHandleW(L"comctl32.dll");
  ASSERT_NE(comctl32, nullptr);
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(comctl32, path, MAX_PATH), 0u);
  CharLowerW(path);
  // Common Controls 6, as the manifest asks, are only there, never beside the program.
  EXPECT_NE(wcsstr(path, L"\\winsxs\\"), nullptr) << ToUtf8(reinterpret_cast<const char16_t*>(path));
  EXPECT_NE(wcsstr(path, L"common-controls_6595b64144ccf1df_6."), nullptr)
      << ToUtf8(reinterpret_cast<const char16_t*>(path));
}
