#include "app/application.h"

#include "app/form_updater.h"
#include "platform/clock.h"
#include "platform/exception.h"
#include "platform/text.h"

TApplication& Application() {
  static TApplication application;
  return application;
}

int RunUpdaterProgram() {
  // The run log's time stamps keep the regional formats in force at start, whatever
  // the user changes while the updater runs.
  FreezeRegionalFormats();
  try {
    Application().Initialize();
    Application().Title = u"KELVO Updater application";
    TFormUpdater FormUpdater;
    Application().Run(FormUpdater);
  } catch (const Exception& failure) {
    Application().ShowException(failure.Message());
    return 1;
  } catch (const std::exception& failure) {
    Application().ShowException(FromUtf8(failure.what()));
    return 1;
  }
  return 0;
}
