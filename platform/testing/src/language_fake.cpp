/*
 * Returns scripted user and system language ids, counting each read of the system one.
 */
#include "zev/platform/testing/language_fake.h"

namespace zev::platform::testing {

uint16_t FakeLanguageSource::UserDefaultUILanguage() { return user; }

uint16_t FakeLanguageSource::SystemDefaultLangID() {
  ++system_reads;
  return system;
}

}  // namespace zev::platform::testing
