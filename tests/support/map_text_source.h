// A text source made of a few numbered texts: a language module as a test writes it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "lang/messages.h"

class TMapTextSource : public TTextSource {
public:
  explicit TMapTextSource(std::map<TMessageNumber, std::u16string> texts) : texts_(std::move(texts)) {}
  std::u16string Text(TMessageNumber n) const override {
    auto it = texts_.find(n);
    return it == texts_.end() ? std::u16string() : it->second;
  }

private:
  std::map<TMessageNumber, std::u16string> texts_;
};

// Puts `texts` in place of the catalogue for the object's lifetime (or none, where the
// test installs sources itself), then puts the built-in texts back so that other tests
// see the defaults.
class TScopedTexts {
public:
  explicit TScopedTexts(std::map<TMessageNumber, std::u16string> texts = {}) {
    if (!texts.empty())
      SetActiveTextSource(std::make_shared<TMapTextSource>(std::move(texts)));
  }
  ~TScopedTexts() {
    struct TBuiltIn : TTextSource {
      std::u16string Text(TMessageNumber n) const override { return BuiltInTexts().Text(n); }
    };
    SetActiveTextSource(std::make_shared<TBuiltIn>());
  }
  TScopedTexts(const TScopedTexts&) = delete;
  TScopedTexts& operator=(const TScopedTexts&) = delete;
};
