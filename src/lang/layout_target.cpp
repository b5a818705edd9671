/*
 * Each TLayoutForm adds itself to a function-local list when constructed and removes itself when
 * destroyed; OpenForms exposes that list.
 */
#include "lang/layout_target.h"

namespace {

std::vector<TLayoutForm*>& Forms() {
  static std::vector<TLayoutForm*> forms;
  return forms;
}

}  // namespace

TLayoutForm::TLayoutForm() { Forms().push_back(this); }

TLayoutForm::~TLayoutForm() { std::erase(Forms(), this); }

const std::vector<TLayoutForm*>& OpenForms() { return Forms(); }
