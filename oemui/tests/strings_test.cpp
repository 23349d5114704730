// The plug-in's texts: strings in the OEM heap, the language choice and its fallbacks, and
// every id the plug-in loads present in all three languages.
#include "plugin_strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "plugin_fixture.h"
#include "zev/ui/headless.h"

namespace zev::oemui {
namespace {

using testing::Plugin;

// A string source that lacks some ids.
class Holes final : public StringSource {
 public:
  Holes(const StringSource& inner, std::initializer_list<uint32_t> missing) : inner_(inner), missing_(missing) {}
  int Load(uint32_t id, char16_t* b, int c) const override {
    for (uint32_t m : missing_)
      if (m == id) return 0;
    return inner_.Load(id, b, c);
  }

 private:
  const StringSource& inner_;
  std::vector<uint32_t> missing_;
};

TEST(Strings, LoadedIntoTheHeapAndShrunk) {
  Plugin p;
  char16_t* s = GetStringResource(p.m().heap, &p.arena, p.strings, p.m().diag(), 64);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::u16string(s), u"印刷速度");
  EXPECT_EQ(p.arena.BlockSize(s), 10u);  // four characters and the terminator
  EXPECT_EQ(GetStringResource(p.m().heap, &p.arena, p.strings, p.m().diag(), 4242), nullptr);
  EXPECT_TRUE(p.Logged(comm::DIAG_ERROR, u"LoadString() failed."));
  EXPECT_TRUE(p.Logged(comm::DIAG_ERROR, u"GetStringResource() failed to load string resource !"));
}

// The module's strings through the window system, as the DLL loads its own, and the
// compiled table the shared object reads: the same cut and terminator at every capacity.
TEST(Strings, ModuleAndTableSourcesAnswerAlike) {
  Plugin p;
  ui::HeadlessBackend hb(p.image);
  const ModuleStringSource module(hb, hb.ProgramModule());
  for (const StringSource* source : {static_cast<const StringSource*>(&module),
                                     static_cast<const StringSource*>(&p.strings)}) {
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(source->Load(64, buffer, 8), 4);
    EXPECT_EQ(std::u16string(buffer), u"印刷速度");
    EXPECT_EQ(source->Load(64, buffer, 3), 2);  // cut to the buffer, terminated
    EXPECT_EQ(std::u16string(buffer), u"印刷");
    EXPECT_EQ(source->Load(64, buffer, 1), 0);  // room for the terminator only
    EXPECT_EQ(buffer[0], 0);
    buffer[0] = u'#';
    EXPECT_EQ(source->Load(4242, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0);
    buffer[0] = u'#';
    EXPECT_EQ(source->Load(64, buffer, 0), 0);
    EXPECT_EQ(buffer[0], u'#');  // no room: nothing written
    EXPECT_EQ(source->Load(64, nullptr, 8), 0);
  }
}

TEST(Strings, HeapRefusals) {
  Plugin p;
  p.arena.fail_after = 0;
  EXPECT_EQ(GetStringResource(p.m().heap, &p.arena, p.strings, p.m().diag(), 64), nullptr);
  EXPECT_TRUE(p.Logged(comm::DIAG_ERROR, u"GetStringResource() failed to allocate string buffer!"));
  p.arena.fail_after = 1;  // the buffer, but not the shrink: the full buffer is kept
  char16_t* s = GetStringResource(p.m().heap, &p.arena, p.strings, p.m().diag(), 64);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(p.arena.BlockSize(s), 520u);
  EXPECT_EQ(std::u16string(s), u"印刷速度");
  EXPECT_TRUE(p.Logged(comm::DIAG_ERROR, u"GetStringResource() HeapReAlloc() of string retrieved failed!"));
}

TEST(Strings, IndexedLookupFallsBackToEnglish) {
  Plugin p;
  Holes holes(p.strings, {501});
  auto load = [&](const StringSource& src, int lang, std::initializer_list<uint32_t> ids) {
    char16_t* s = GetStringResourceIndexed(p.m().heap, &p.arena, src, p.m().diag(), lang, ids);
    return s ? std::u16string(s) : u"<none>";
  };
  EXPECT_EQ(load(p.strings, 1, {502, 500, 501}), u"立体最適化");
  EXPECT_EQ(load(p.strings, 2, {502, 500, 501}), u"最优化立体打印");
  EXPECT_EQ(load(p.strings, 0, {502, 500, 501}), u"Swelling optimization");
  EXPECT_EQ(load(holes, 2, {502, 500, 501}), u"Swelling optimization");
  EXPECT_EQ(load(p.strings, 2, {502, 500}), u"Swelling optimization");  // a short list
}

TEST(Strings, LanguageByPrimaryId) {
  const struct {
    uint16_t user, system;
    int lang;
  } cases[] = {{0x0411, 0, 1}, {0x0804, 0, 2}, {0x0404, 0, 2}, {0x0C04, 0, 2}, {0x1004, 0, 2},
               {0x0412, 0, 0}, {0x0407, 0, 0}, {0x0409, 0, 0}, {0, 0x0411, 1}, {0, 0x0804, 2}};
  for (const auto& c : cases) {
    Plugin p;
    p.language.user = c.user;
    p.language.system = c.system;
    p.m().RefreshUiLanguage();
    EXPECT_EQ(p.m().ui_language(), c.lang) << std::hex << c.user << " " << c.system;
    EXPECT_EQ(ByLanguage(p.m().ui_language(), 30, 36, 37), c.lang == 1 ? 30u : c.lang == 2 ? 36u : 37u);
  }
}

TEST(Strings, EveryIdThePlugInLoadsIsThere) {
  Plugin p;
  const std::vector<uint32_t> ids = {
      22, 25, 26, 46, 140, 141, 41, 78, 95, 51, 52, 53, 54, 98, 100, 102, 104, 99, 101, 103, 105,
      94, 106, 107, 49, 50, 108, 96, 109, 97, 30, 36, 37, 64, 110, 111, 75, 87, 88, 89, 90, 91,
      76, 112, 116, 118, 120, 122, 124, 114, 113, 117, 119, 121, 123, 125, 115, 35, 305, 6001,
      300, 301, 302, 304, 306, 307, 308, 310, 312, 314, 316, 318, 309, 311, 313, 315, 317, 319};
  for (uint32_t id : ids) EXPECT_TRUE(p.strings.Text(id).has_value()) << id;
  for (uint32_t id = 500; id <= 520; ++id) EXPECT_TRUE(p.strings.Text(id).has_value()) << id;
  EXPECT_EQ(*p.strings.Text(6001), u"その他");
  EXPECT_EQ(*p.strings.Text(519), u"打印内容Y轴右边偏差位置调整范围: %.1f～%.1fmm");
}

}  // namespace
}  // namespace zev::oemui
