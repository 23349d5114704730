// The compiled tables, read through the lookup the programs use, against the texts the
// programs must show.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zev/comm/status.h"
#include "zev/platform/text.h"
#include "zev/resources/strings.h"

namespace zev::resources {
namespace {

using comm::MessageColumn;
using comm::StatusBlock;

std::string U8(const std::optional<std::u16string>& s) { return s ? platform::Utf16ToUtf8(*s) : "<none>"; }

// Adapts a built-in module's table to the loader the status code takes; the module is captured by
// value and BuiltinStrings is called again on each lookup.
comm::StringLoader LoaderOf(Module m) {
  return [m](uint32_t id) { return BuiltinStrings(m).Load(id); };
}

// A status block with all five error bytes, 161 through 165, set to 0xFF, which makes 40 error
// bits; byte 0 is set to 'K' as in every block these tests build.
StatusBlock AllErrors() {
  StatusBlock b{};
  b[0] = 'K';
  for (size_t i = 161; i <= 165; ++i) b[i] = 0xFF;
  return b;
}

std::vector<std::string> U8(const std::vector<std::u16string>& v) {
  std::vector<std::string> out;
  for (const auto& s : v) out.push_back(platform::Utf16ToUtf8(s));
  return out;
}

// Each built-in module's raw .res must build a table through FromRes, with the reason printed if
// not, and the table BuiltinStrings hands out must not be empty.
TEST(BuiltinTables, AllParse) {
  for (Module m : {Module::Zev80ui, Module::Notify, Module::NotifyCn, Module::NotifyEn}) {
    std::string why;
    EXPECT_TRUE(StringTable::FromRes(BuiltinRes(m), std::nullopt, &why)) << ModuleName(m) << ": " << why;
    EXPECT_FALSE(BuiltinStrings(m).all().empty()) << ModuleName(m);
  }
}

// Every id the plug-in loads, by language, and the ids it loads without a language choice.
TEST(BuiltinTables, EveryPluginIdResolvesInEveryLanguage) {
  // Rows are indexed by lang below, so they must stay in the same order as columns: Japanese,
  // Chinese, English.
  const std::vector<std::vector<uint16_t>> by_language = {
      // Japanese
      {22, 46, 41, 51, 52, 53, 54, 94, 49, 50, 30, 64, 75, 87, 88, 89, 90, 91, 76, 500, 503, 506,
       509, 512, 515, 518, 300, 301, 302, 304, 306, 307},
      // Chinese
      {25, 140, 78, 98, 100, 102, 104, 106, 108, 96, 36, 110, 112, 116, 118, 120, 122, 124, 114,
       501, 504, 507, 510, 513, 516, 519, 308, 310, 312, 314, 316, 318},
      // English
      {26, 141, 95, 99, 101, 103, 105, 107, 109, 97, 37, 111, 113, 117, 119, 121, 123, 125, 115,
       502, 505, 508, 511, 514, 517, 520, 309, 311, 313, 315, 317, 319},
  };
  const StringTable& t = BuiltinStrings(Module::Zev80ui);
  const MessageColumn columns[] = {MessageColumn::Japanese, MessageColumn::Chinese, MessageColumn::English};
  for (int lang = 0; lang < 3; ++lang) {
    for (uint16_t id : by_language[lang]) EXPECT_TRUE(t.Load(id)) << "id " << id;
    // MessageId gives no id for some error and column pairs; only the errors that have one in this
    // column must resolve.
    for (int e = 0; e < comm::kErrorCount; ++e)
      if (auto id = comm::MessageId(e, columns[lang])) {
        EXPECT_TRUE(t.Load(*id)) << "error id " << *id;
      }
  }
  for (uint16_t id : {35, 305, 6001, 303}) EXPECT_TRUE(t.Load(id)) << id;
  // Ids 284 and 285 must be absent, since bit 6 of byte 163 has no Chinese or English id, and
  // EdgeBitsShowNothingAnywhere relies on that bit showing nothing.
  EXPECT_FALSE(t.Load(284)) << "bit 6 of byte 163 has no Chinese id";
  EXPECT_FALSE(t.Load(285)) << "nor an English one";
}

// Exact texts for ids whose strings carry printf-style %.1f formats or differ only slightly
// between languages, such as 89 and 120; full-width characters like ～ and the en dash must come
// through the UTF-16 to UTF-8 conversion unchanged.
TEST(BuiltinTables, PluginTextsThatCarryFormatsOrLookAlike) {
  const StringTable& t = BuiltinStrings(Module::Zev80ui);
  struct Case {
    uint16_t id;
    const char* text;
  } cases[] = {
      {22, "簡易設定"}, {140, "操作模式"}, {105, "High"}, {104, "大"}, {98, "静音"},
      {35, "標準用紙"}, {6001, "その他"}, {305, "ドライバ Rev"}, {303, "ハードウエア Rev"},
      {89, "3(初期値)"}, {120, "3(默认)"}, {115, "6(Fast)"},
      {506, "原点(X座標) 範囲：%.1f～%.1fmm"},
      {508, "X-axis print origin adjustment: %.1f–%.1fmm"},
      {519, "打印内容Y轴右边偏差位置调整范围: %.1f～%.1fmm"},
      {520, "Y-axis right side print position adjustment: %.1f–%.1fmm"},
      {300, "型番"}, {308, "类型名称"}, {309, "Model number"}, {314, "Firmware Rev"},
      {307, "有線LAN MAC Address"}, {318, "有线LAN MAC地址"}, {319, "Wired LAN MAC Address"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(t.Load(c.id)), c.text) << c.id;
}

// With all 40 bits set, ShownMessages must return exactly 17 texts per language, in bit order; the
// paper-jam text appears twice because two bits carry it, so duplicates must be kept.
TEST(BuiltinTables, AllFortyBitsShowTheSeventeenPluginMessagesInBitOrder) {
  const std::vector<std::string> ja = {
      "サーマルプリントヘッド(TPH)が故障しています。", "PMモーターが故障しています。",
      "モーター２(PM)が故障しています。", "モーター３(PM)が故障しています。",
      "ファン(FAN)故障しています。", "サーマルプリントヘッド(TPH)の温度が異常です。",
      "操作パネルの温度が異常です。", "ファン異常(ロック)を検知しました。",
      "用紙がセットされていません。", "重送を検知しました。", "許容外の傾きを検知しました。",
      "紙詰りを検知しました。", "紙詰りを検知しました。", "表面識別不能", "排紙トレイクローズ",
      "ローラーが寿命です。", "サーマルプリントヘッド(TPH)が寿命です。"};
  const std::vector<std::string> zh = {
      "Thermal print head(TPH)故障", "PM马达故障", "马达2（PM）故障", "马达3（PM）故障",
      "风扇（FAN）故障", "Thermal print head(TPH)温度异常", "操作面板温度异常",
      "风扇异常（不转动）", "无纸", "检测出多张纸张", "检测出在角度允许范围外", "检测出卡纸",
      "检测出卡纸", "识别不到纸的正面", "关闭出纸托盘", "rollor已到使用寿命",
      "Thermal print head(TPH)已到使用寿命"};
  const std::vector<std::string> en = {
      "Thermal printhead (TPH) has failed.", "PM Motor has failed", "Motor 2 (Main) is faulty.",
      "Motor 3 (PM) is faulty.", "FAN has failed.",
      "Temperature of thermal print head (TPH) is abnormal.",
      "The temperature of the operation panel is abnormal.", "Fan error (lock) was detected.",
      "Paper is not loaded.", "Duplicate feed was detected.", "Unacceptable skew was detected.",
      "Paper jam was detected.", "Paper jam was detected.", "Surface undetectable",
      "Close output tray", "Roller has a reached end of life.",
      "The thermal printhead (TPH) has a lifetime."};
  const auto load = LoaderOf(Module::Zev80ui);
  EXPECT_EQ(U8(comm::ShownMessages(AllErrors(), MessageColumn::Japanese, load)), ja);
  EXPECT_EQ(U8(comm::ShownMessages(AllErrors(), MessageColumn::Chinese, load)), zh);
  EXPECT_EQ(U8(comm::ShownMessages(AllErrors(), MessageColumn::English, load)), en);
}

// The notifier column shows 12 of the 40 bits in each library; the Japanese notifier spells the
// jam text 紙詰まり, unlike the plug-in's 紙詰り, so each program's texts are pinned separately.
TEST(BuiltinTables, AllFortyBitsShowTheTwelveNotifierMessagesInEachLibrary) {
  const std::vector<std::string> ja = {
      "サーマルプリントヘッド(TPH)が故障しています。", "PMモーターが故障しています。",
      "サーマルプリントヘッド(TPH)の温度が異常です。", "操作パネルの温度が異常です。",
      "ファン異常(ロック)を検知しました。", "用紙がセットされていません。", "重送を検知しました。",
      "許容外の傾きを検知しました。", "紙詰まりを検知しました。", "紙詰まりを検知しました。",
      "ローラーが寿命です。", "サーマルプリントヘッド(TPH)が寿命です。"};
  const std::vector<std::string> zh = {
      "Thermal print head(TPH)故障", "PM马达故障", "Thermal print head(TPH)温度异常",
      "操作面板温度异常", "风扇异常（不转动）", "无纸", "检测出多张纸张", "检测出在角度允许范围外",
      "检测出卡纸", "检测出卡纸", "rollor已到使用寿命", "Thermal print head(TPH)已到使用寿命"};
  EXPECT_EQ(U8(comm::ShownMessages(AllErrors(), MessageColumn::Notifier, LoaderOf(Module::Notify))), ja);
  EXPECT_EQ(U8(comm::ShownMessages(AllErrors(), MessageColumn::Notifier, LoaderOf(Module::NotifyCn))), zh);
  // The English library's texts are not pinned here, only their count of 12.
  EXPECT_EQ(comm::ShownMessages(AllErrors(), MessageColumn::Notifier, LoaderOf(Module::NotifyEn)).size(), 12u);
}

// One per Japanese text, "-" where the Japanese text is "-", in every library.
TEST(BuiltinTables, NotifierLibrariesCarryEveryIdOfTheProgram) {
  // The Japanese notifier library is the reference the other two are matched against, id by id.
  const StringTable& ja = BuiltinStrings(Module::Notify);
  const std::set<uint16_t> commands = {32775, 32778, 57664, 57665};
  for (Module m : {Module::NotifyCn, Module::NotifyEn}) {
    const StringTable& t = BuiltinStrings(m);
    for (const auto& [id, text] : ja.all()) {
      const auto other = t.Load(id);
      ASSERT_TRUE(other) << ModuleName(m) << " lacks " << id;
      // A "-" placeholder must line up: "-" in the other library exactly when the Japanese text is
      // "-".
      EXPECT_EQ(*other == u"-", text == u"-") << ModuleName(m) << " id " << id;
    }
    // The reverse direction: any id outside the Japanese set is an error unless it is one of the
    // four command ids.
    for (const auto& [id, text] : t.all())
      EXPECT_TRUE(ja.Load(id) || commands.count(id)) << ModuleName(m) << " has an extra id " << id;
  }
  for (uint16_t id : {101, 300, 301, 302, 303, 304, 305, 306, 307, 500, 501, 600, 700})
    EXPECT_TRUE(ja.Load(id)) << id;
  // Each error from 0 to kErrorCount - 1 is expected to have a Notifier id whose text the Japanese
  // library carries.
  for (int e = 0; e < comm::kErrorCount; ++e)
    EXPECT_TRUE(ja.Load(*comm::MessageId(e, MessageColumn::Notifier))) << e;
}

// Exact texts per library, including the command ids 32778 and 57665 that only the Chinese and
// English libraries may add, and a menu text with its &A mnemonic.
TEST(BuiltinTables, NotifierTextsOfTheJapaneseAndChineseResources) {
  struct Case {
    Module m;
    uint16_t id;
    const char* text;
  } cases[] = {
      {Module::Notify, 101, "バージョン情報(&A)..."},
      {Module::Notify, 500, "KorvaDelin Notify"},
      {Module::Notify, 501, "プリンターでエラーを検出しました。"},
      {Module::Notify, 600, "20170616"},
      {Module::Notify, 700, "プリンター通信に必要なDLLがロードできません"},
      {Module::Notify, 302, "製造年月"},
      {Module::NotifyCn, 101, "关于(&A)..."},
      {Module::NotifyCn, 500, "KorvaDelin Notify"},
      {Module::NotifyCn, 501, "打印中检测出错误"},
      {Module::NotifyCn, 700, "无法载入打印机通信所需的DLL"},
      {Module::NotifyCn, 303, "硬件 Rev"},
      {Module::NotifyCn, 305, "驱动 Rev"},
      {Module::NotifyCn, 307, "有线LAN MAC地址"},
      {Module::NotifyCn, 32778, "再次取得打印机的错误状态"},
      {Module::NotifyCn, 57665, "关闭监视打印机的应用"},
      {Module::NotifyEn, 500, "KorvaDelin Notify"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(BuiltinStrings(c.m).Load(c.id)), c.text) << c.id;
}

// Bits that map to no message in a reader must add nothing to the shown list, in every column and
// library.
TEST(BuiltinTables, EdgeBitsShowNothingAnywhere) {
  StatusBlock b{};
  b[0] = 'K';
  b[163] = 0x40;  // bit 6 of byte 163 alone
  for (auto col : {MessageColumn::Japanese, MessageColumn::Chinese, MessageColumn::English})
    EXPECT_TRUE(comm::ShownMessages(b, col, LoaderOf(Module::Zev80ui)).empty());
  for (Module m : {Module::Notify, Module::NotifyCn, Module::NotifyEn})
    EXPECT_TRUE(comm::ShownMessages(b, MessageColumn::Notifier, LoaderOf(m)).empty()) << ModuleName(m);

  // Errors that have no message in either reader: 4-6, 9-11, 13, 14, 22, all of byte 164,
  // 33-35, 37-39.
  StatusBlock quiet{};
  quiet[0] = 'K';
  // In the numbering these comments use, error n is bit n % 8 of byte 161 + n / 8: 0x70 in byte
  // 161 sets bits 4-6, 0x6E in byte 162 sets bits 1-3, 5 and 6 (errors 9-11, 13, 14), and 0xEE in
  // byte 165 sets bits 1-3 and 5-7 (errors 33-35, 37-39).
  quiet[161] = 0x70;
  quiet[162] = 0x6E;
  quiet[163] = 0x40;
  quiet[164] = 0xFF;
  quiet[165] = 0xEE;
  for (auto col : {MessageColumn::Japanese, MessageColumn::Chinese, MessageColumn::English})
    EXPECT_TRUE(comm::ShownMessages(quiet, col, LoaderOf(Module::Zev80ui)).empty());
  for (Module m : {Module::Notify, Module::NotifyCn, Module::NotifyEn})
    EXPECT_TRUE(comm::ShownMessages(quiet, MessageColumn::Notifier, LoaderOf(m)).empty());

  // Errors 2, 3, 7, 21 and 23: the plug-in shows them, the notifier never does.
  StatusBlock plugin_only{};
  plugin_only[0] = 'K';
  // 0x8C in byte 161 is bits 2, 3 and 7, and 0xA0 in byte 163 is bits 5 and 7, that is errors 21
  // and 23; five bits, so five English plug-in messages.
  plugin_only[161] = 0x8C;
  plugin_only[163] = 0xA0;
  EXPECT_EQ(comm::ShownMessages(plugin_only, MessageColumn::English, LoaderOf(Module::Zev80ui)).size(), 5u);
  for (Module m : {Module::Notify, Module::NotifyCn, Module::NotifyEn})
    EXPECT_TRUE(comm::ShownMessages(plugin_only, MessageColumn::Notifier, LoaderOf(m)).empty());
}

}  // namespace
}  // namespace zev::resources
