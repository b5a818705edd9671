/*
 * Gives the process a locale with the wanted decimal separator through the LC_ALL environment
 * variable, and through LOCPATH as well for ','. TState captures the earlier values of both
 * variables before the constructor changes anything. The destructor puts each one back, or unsets
 * it when it was absent. For ',' a fr_FR.UTF-8 locale is compiled into a temporary folder that
 * lives as long as the scope does.
 */
#include "support/decimal_separator_scope.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

}  // namespace

struct TScopedDecimalSeparator::TState {
  // These defaults run inside make_unique, before the constructor body calls setenv, so they hold
  // the values to restore.
  std::optional<std::string> LcAll = Environment("LC_ALL");
  std::optional<std::string> LocPath = Environment("LOCPATH");
  std::unique_ptr<TTempDir> Locales;
};

TScopedDecimalSeparator::TScopedDecimalSeparator(char16_t separator) : state_(std::make_unique<TState>()) {
  if (separator == u'.') {
    setenv("LC_ALL", "C.UTF-8", 1);
    return;
  }
  if (separator != u',')
    throw std::invalid_argument("only '.' and ',' are provided");
  // The folder must outlive the scope's use of LOCPATH, so TState owns it.
  state_->Locales = std::make_unique<TTempDir>();
  std::string locale = (state_->Locales->path() / "fr_FR.UTF-8").string();
  // The locale path is single-quoted for the shell, and all output is discarded.
  std::string command = "localedef -i fr_FR -f UTF-8 '" + locale + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("localedef could not make fr_FR.UTF-8 (Debian package: locales)");
  // LOCPATH lets later locale lookups find the locale compiled into the temporary folder.
  setenv("LOCPATH", state_->Locales->path().c_str(), 1);
  setenv("LC_ALL", "fr_FR.UTF-8", 1);
}

// The variables are restored in the body, before state_ is destroyed and its temporary locale
// folder goes with it.
TScopedDecimalSeparator::~TScopedDecimalSeparator() {
  Restore("LC_ALL", state_->LcAll);
  Restore("LOCPATH", state_->LocPath);
}

// glibc's newlocale keeps its parsed copy of LOCPATH unfreed; only tests set LOCPATH.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
