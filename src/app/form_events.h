// What the updater window's native view asks of the form behind it: the window's and the
// button's events, and the title of the message boxes it shows. The views know the form
// only through this, so that they do not depend on the form nor on the application.
#pragma once

#include <string>

class TFormEvents {
public:
  // The window became the active one: shown, or given the focus back.
  virtual void FormActivate() = 0;
  // A request to close the window; CanClose comes in true and goes out as the answer.
  virtual void FormCloseQuery(bool& CanClose) = 0;
  virtual void ButtonDetailsClick() = 0;
  // The title of the view's message boxes, read each time one shows.
  virtual std::u16string MessageBoxTitle() const = 0;

protected:
  ~TFormEvents() = default;
};
