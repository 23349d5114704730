/*
 * Returns preset user and system language ids, counting each system-language read.
 */
#include "zev/platform/language_fake.h"

namespace zev::platform {

uint16_t FakeLanguageSource::UserDefaultUILanguage() { return user; }

uint16_t FakeLanguageSource::SystemDefaultLangID() {
  ++system_reads;
  return system;
}

}  // namespace zev::platform
