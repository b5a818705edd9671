// A text source made of a few numbered texts: a language module as a test writes it.
#pragma once

#include <map>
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
