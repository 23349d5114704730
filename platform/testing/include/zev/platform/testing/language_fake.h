// A scripted UI language for tests.
#pragma once
#include "zev/platform/language.h"

namespace zev::platform::testing {

class FakeLanguageSource final : public LanguageSource {
 public:
  FakeLanguageSource(uint16_t user = 0x0411, uint16_t system = 0x0411) : user(user), system(system) {}
  uint16_t UserDefaultUILanguage() override;
  uint16_t SystemDefaultLangID() override;

  uint16_t user;
  uint16_t system;
  int system_reads = 0;  // how often the system default was consulted
};

}  // namespace zev::platform::testing
