/*
 * TLanguageModule answers message texts from a resource file's string tables and layouts from its
 * RCDATA entries. LanguageModuleFileNames builds the candidate file names. LoadLanguageModuleFor
 * loads the first candidate that can be loaded and installs it with SetResourceModule. It re-reads
 * the open windows only when something was installed.
 */
#include "lang/language_module.h"

#include "lang/component_resource.h"
#include "platform/path.h"
#include "platform/resource_file.h"

namespace {

class TLanguageModule : public TResourceModule {
public:
  explicit TLanguageModule(std::unique_ptr<TResourceFile> file) : file_(std::move(file)) {}

  std::u16string Text(TMessageNumber number) const override {
    // Sixteen texts to a string-table block; block n + 1 holds the numbers 16n to 16n + 15.
    auto block = file_->Find(kRtString, static_cast<uint16_t>(number / 16 + 1));
    auto text = block ? StringTableEntry(*block, number % 16) : std::nullopt;
    return text ? *text : std::u16string();
  }

  std::optional<std::string_view> RawData(std::u16string_view name) const override {
    return file_->Find(kRtRcdata, std::u16string(name));
  }

private:
  std::unique_ptr<TResourceFile> file_;
};

}  // namespace

std::vector<std::u16string> LanguageModuleFileNames(std::u16string_view own_path, std::u16string_view abbreviation) {
  if (abbreviation.empty())
    return {};
  size_t name_start = own_path.size() - ExtractFileName(own_path).size();
  size_t dot = own_path.rfind(u'.');
  std::u16string stem(own_path.substr(0, dot != std::u16string_view::npos && dot >= name_start ? dot : own_path.size()));
  stem += u'.';
  std::vector<std::u16string> names{stem + std::u16string(abbreviation)};
  // Example: "ENU" gives stem.ENU, then stem.EN; a two-character name gives only one file.
  if (abbreviation.size() > 2)
    names.push_back(stem + std::u16string(abbreviation.substr(0, 2)));
  return names;
}

std::shared_ptr<const TResourceModule> LoadResourceModule(const std::u16string& path) {
  std::unique_ptr<TResourceFile> file = LoadResourceFile(path);
  if (!file)
    return nullptr;
  return std::make_shared<TLanguageModule>(std::move(file));
}

std::shared_ptr<const TResourceModule> LoadLanguageModuleFor(const std::u16string& own_path, TLocaleId locale) {
  std::shared_ptr<const TResourceModule> module;
  for (const std::u16string& name : LanguageModuleFileNames(own_path, AbbreviatedLanguageName(locale)))
    if ((module = LoadResourceModule(name)))
      break;
  if (!module)
    return nullptr;
  // ReloadForms runs only when SetResourceModule returned a module, and that return value is what
  // the caller gets.
  std::shared_ptr<const TResourceModule> installed = SetResourceModule(module);
  if (installed)
    ReloadForms();
  return installed;
}

std::shared_ptr<const TResourceModule> LoadLanguageModule(TLocaleId locale) {
  return LoadLanguageModuleFor(ProgramPath(), locale);
}

std::shared_ptr<const TResourceModule> LoadLanguageModule(TLanguageId language) {
  return LoadLanguageModule(static_cast<TLocaleId>(language));
}
