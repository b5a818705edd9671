#include "app/application.h"

#include "app/form_updater.h"
#include "base/exception.h"
#include "base/text.h"
#include "platform/clock.h"
#include "platform/process_hardening.h"

TApplication& Application() {
  static TApplication application;
  return application;
}

int RunUpdaterProgram() {
  // Before any DLL is loaded on demand: the updater's folder holds downloaded files.
  RestrictDllSearchToSystemFolder();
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
