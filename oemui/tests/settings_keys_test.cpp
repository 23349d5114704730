// Every key of the setting file, cell by cell, against the files' documented tables: its
// default in each reader, its range in each reader, the form it is written in, and the record
// and devmode members it lands in. The rows below are the documented tables, written out
// again here; the plug-in reads its own copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "settings.h"

namespace zev::oemui {
namespace {

using testing::Plugin;

enum class Reader { ReadConfig, DefaultDevmode, MakeValid };
constexpr Reader kReaders[] = {Reader::ReadConfig, Reader::DefaultDevmode, Reader::MakeValid};
const char* Name(Reader r) {
  return r == Reader::ReadConfig       ? "hrReadConfig"
         : r == Reader::DefaultDevmode ? "default devmode"
                                       : "MakeOEMDevmodeValid";
}

struct Span {
  double lo, hi;
};
constexpr Span kNone{0, 0};

struct Documented {
  const char* key;
  bool per_paper;      // in the selected paper's section, not [Setting]
  int decimals;        // 0: an integer key written "%d"; else "%.1f" or "%.2f"
  double read_config;  // default in hrReadConfig
  double devmode;      // default in the devmode readers
  Span range;          // hrReadConfig and MakeOEMDevmodeValid
  Span default_range;  // the default devmode
  bool default_whole;  // the default devmode reads it as a whole number
  // Where each reader puts it.
  std::function<double(const TRUNIKSETTING&)> record;
  std::function<void(TRUNIKSETTING&, double)> set_record;
  std::function<double(const OEMDEV&)> devmode_member;
};

// The reading and setting of a member of the record, of the selected paper's record, and the
// reading of a devmode member.
#define REC(m)                                           \
  [](const TRUNIKSETTING& s) { return double(s.m); },    \
      [](TRUNIKSETTING& s, double v) { s.m = decltype(s.m)(v); }
#define PAPER(m)                                                                 \
  [](const TRUNIKSETTING& s) { return double(s.Paper[s.SelectedPaper()].m); }, \
      [](TRUNIKSETTING& s, double v) { s.Paper[s.SelectedPaper()].m = decltype(s.Paper[0].m)(v); }
#define DM(m) [](const OEMDEV& d) { return double(d.m); }

const std::vector<Documented>& Table() {
  static const std::vector<Documented> t = {
      {"PaperNo", false, 0, 0, 0, kNone, kNone, false, REC(PaperNo), DM(dmPaperNo)},
      {"VoiceGuidance", false, 0, 1, 1, kNone, kNone, false, REC(VoiceGuidance), DM(dmVoiceGuidance)},
      {"ImageConversion", false, 0, 1, 0, kNone, kNone, false, REC(ImageConversion), DM(dmImageConversion)},
      {"ImageSettingsXML", false, 0, 0, 0, kNone, kNone, false, REC(ImageSettingsXML), DM(dmImageSettingsXML)},
      {"ImageAdjustmentOrgX", false, 1, 0, 0, {-5, 5}, {-5, 5}, false, REC(ImageAdjustmentOrgX),
       DM(dmImageAdjustmentOrgX)},
      {"ImageAdjustmentOrgY", false, 1, 0, 0, {-5, 5}, {-5, 5}, false, REC(ImageAdjustmentOrgY),
       DM(dmImageAdjustmentOrgY)},
      {"ImageAdjustmentXAxis", false, 1, 0, 0, {-10, 10}, {-10, 10}, false, REC(ImageAdjustmentXAxis),
       DM(dmImageAdjustmentXAxis)},
      {"ImageAdjustmentYAxisLeft", false, 1, 0, 0, {0, 10}, {-10, 10}, false, REC(ImageAdjustmentYAxisLeft),
       DM(dmImageAdjustmentYAxisLeft)},
      {"ImageAdjustmentYAxisRight", false, 1, 0, 0, {0, 10}, {-10, 10}, false, REC(ImageAdjustmentYAxisRight),
       DM(dmImageAdjustmentYAxisRight)},
      {"ImageEdgeDetectionEnable", false, 0, 0, 0, kNone, kNone, false, REC(ImageEdgeDetectionEnable),
       DM(dmImageEdgeDetectionEnable)},
      {"ImageEdgeDetectionThresh1", false, 2, 0, 0, {0, 1530}, kNone, true, REC(ImageEdgeDetectionThresh1),
       DM(dmImageEdgeDetectionThresh1)},
      {"ImageEdgeDetectionThresh2", false, 2, 0, 0, {0, 1530}, kNone, true, REC(ImageEdgeDetectionThresh2),
       DM(dmImageEdgeDetectionThresh2)},
      {"ImageEdgeDetectionDilateCount", false, 0, 0, 0, kNone, kNone, false,
       REC(ImageEdgeDetectionDilateCount), DM(dmImageEdgeDetectionDilateCount)},
      {"ImageEdgeDetectionColor", false, 0, 0, 0, kNone, kNone, false, REC(ImageEdgeDetectionColor),
       DM(dmImageEdgeDetectionColor)},
      {"wFlipHorizontal", false, 0, 0, 0, kNone, kNone, false, REC(wFlipHorizontal), DM(dmwFlipHorizontal)},
      {"DiffSpeed", true, 0, 3, 3, kNone, kNone, false, PAPER(DiffSpeed), DM(dmwDiffSpeed)},
      {"DiffTemp", true, 0, 1, 3, kNone, kNone, false, PAPER(DiffTemp), DM(dmwDiffTemp)},
  };
  return t;
}

// Two papers, the flip offered: every key of the setting file is read by every reader.
const std::string kBase =
    "[PaperList]\nPaperCount=2\nFlipHorizontalFLAG=1\n[Paper-000]\nPaperName=A\n[Paper-001]\nPaperName=B\n";

// What `reader` makes of `setting`, for every documented key in table order. The members the
// reader may leave as they were start at `start`.
std::vector<double> ReadAll(Reader reader, const std::string& setting, double start) {
  Plugin p;
  p.Base(kBase);
  if (!setting.empty()) p.Setting(setting);
  std::vector<double> out;
  if (reader == Reader::ReadConfig) {
    for (const Documented& d : Table())
      if (!d.per_paper && d.decimals) d.set_record(p.s(), start);
    EXPECT_EQ(p.s().hrReadConfig(), 1);
    for (const Documented& d : Table()) out.push_back(d.record(p.s()));
    return out;
  }
  OEMDEV dev;
  std::memset(&dev, 0, sizeof dev);
  for (double* m : {&dev.dmImageAdjustmentOrgX, &dev.dmImageAdjustmentOrgY, &dev.dmImageAdjustmentXAxis,
                    &dev.dmImageAdjustmentYAxisLeft, &dev.dmImageAdjustmentYAxisRight,
                    &dev.dmImageEdgeDetectionThresh1, &dev.dmImageEdgeDetectionThresh2})
    *m = start;
  OEMDMPARAM param{};
  param.pOEMDMOut = &dev;
  if (reader == Reader::DefaultDevmode) {
    EXPECT_EQ(HandleDevMode(p.m().settings_services, OEMDM_DEFAULT, &param), S_OK);
  } else {
    OEMDEV in = dev;
    in.dmSize = kOemDevSize;
    in.dmSignature = kOemSignature;
    param.pOEMDMIn = &in;
    EXPECT_EQ(HandleDevMode(p.m().settings_services, OEMDM_MERGE, &param), S_OK);
  }
  for (const Documented& d : Table()) out.push_back(d.devmode_member(dev));
  return out;
}

TEST(SettingKeys, MissingKeysGiveEachReadersDocumentedDefault) {
  for (Reader r : kReaders) {
    // An empty setting file (PaperNo 1 selects the paper whose section the paper keys use).
    const std::vector<double> got = ReadAll(r, "[Setting]\nPaperNo=1\n", 2.5);
    for (size_t i = 0; i < Table().size(); ++i) {
      const Documented& d = Table()[i];
      if (std::string(d.key) == "PaperNo") continue;
      const double want = r == Reader::ReadConfig ? d.read_config : d.devmode;
      EXPECT_DOUBLE_EQ(got[i], want) << d.key << " missing, " << Name(r);
    }
  }
}

TEST(SettingKeys, IntegerKeysReachTheirMembersInEveryReader) {
  std::string setting = "[Setting]\nPaperNo=1\n";
  std::string paper = "[Paper-001]\n";
  int value = 2;
  std::vector<double> want;
  for (const Documented& d : Table()) {
    if (std::string(d.key) == "PaperNo") {
      want.push_back(1);
      continue;
    }
    if (d.decimals) {
      want.push_back(NAN);
      continue;
    }
    const int v = ++value;  // a value of its own per key, no key's default
    (d.per_paper ? paper : setting) += std::string(d.key) + "=" + std::to_string(v) + "\n";
    want.push_back(v);
  }
  for (Reader r : kReaders) {
    const std::vector<double> got = ReadAll(r, setting + paper, 0);
    for (size_t i = 0; i < Table().size(); ++i) {
      if (!std::isnan(want[i])) {
        EXPECT_EQ(got[i], want[i]) << Table()[i].key << ", " << Name(r);
      }
    }
  }
}

TEST(SettingKeys, DecimalKeysKeepToEachReadersRange) {
  // Per decimal key: each bound of each reader's range, just inside and just outside it
  // (outside reads as 0). Every key takes its k-th value in the k-th setting file.
  std::vector<std::vector<double>> values(Table().size());
  size_t files = 0;
  for (size_t i = 0; i < Table().size(); ++i) {
    const Documented& d = Table()[i];
    if (!d.decimals) continue;
    for (Span s : {d.range, d.default_range}) {
      if (s.lo == s.hi) continue;
      for (double v : {s.lo, s.hi, s.lo - 0.5, s.hi + 0.5, s.lo + 0.25}) values[i].push_back(v);
    }
    files = std::max(files, values[i].size());
  }
  for (size_t k = 0; k < files; ++k) {
    std::string setting = "[Setting]\n";
    std::vector<std::string> texts(Table().size());
    for (size_t i = 0; i < Table().size(); ++i) {
      if (values[i].empty()) continue;
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", values[i][std::min(k, values[i].size() - 1)]);
      texts[i] = text;
      setting += std::string(Table()[i].key) + "=" + text + "\n";
    }
    for (Reader r : kReaders) {
      const std::vector<double> got = ReadAll(r, setting, 0);
      for (size_t i = 0; i < Table().size(); ++i) {
        if (values[i].empty()) continue;
        const Documented& d = Table()[i];
        const double v = values[i][std::min(k, values[i].size() - 1)];
        double want;
        if (r == Reader::DefaultDevmode && d.default_whole) {
          want = std::trunc(v);  // the leading digits, unchecked
        } else {
          const Span s = r == Reader::DefaultDevmode ? d.default_range : d.range;
          want = v >= s.lo && v <= s.hi ? v : 0;
        }
        EXPECT_DOUBLE_EQ(got[i], want) << d.key << "=" << texts[i] << ", " << Name(r);
      }
    }
  }
}

TEST(SettingKeys, AnEmptyDecimalLeavesTheMemberExceptInMakeOEMDevmodeValid) {
  std::string setting = "[Setting]\n";
  for (const Documented& d : Table())
    if (d.decimals) setting += std::string(d.key) + "=\n";
  for (Reader r : kReaders) {
    const std::vector<double> got = ReadAll(r, setting, 1.5);
    for (size_t i = 0; i < Table().size(); ++i) {
      if (!Table()[i].decimals) continue;
      EXPECT_DOUBLE_EQ(got[i], r == Reader::MakeValid ? 0 : 1.5) << Table()[i].key << " empty, " << Name(r);
    }
  }
}

TEST(SettingKeys, EveryKeyIsWrittenInItsFormAndCarriedIntoTheDevmode) {
  Plugin p;
  p.Base(kBase);
  p.Setting("[Setting]\nPaperNo=1\n");
  ASSERT_EQ(p.s().hrReadConfig(), 1);
  // A value of its own for every key, within its range (no decimal a tie when rounded).
  const double decimals[] = {-2.4, 3.3, -7.7, 4.4, 9.6, 12.34, 1001.25};
  size_t next_decimal = 0;
  int next_integer = 2;
  std::vector<double> set;
  for (const Documented& d : Table()) {
    const double v = std::string(d.key) == "PaperNo" ? 1
                     : d.decimals                   ? decimals[next_decimal++]
                                                    : next_integer++;
    d.set_record(p.s(), v);
    set.push_back(d.record(p.s()));
  }
  OEMDEV dev{};
  OEMCUIPPARAM param{};
  param.pOEMDM = &dev;
  ASSERT_TRUE(p.s().hrWriteConfig(&param));
  for (size_t i = 0; i < Table().size(); ++i) {
    const Documented& d = Table()[i];
    char want[32];
    if (d.decimals == 0) std::snprintf(want, sizeof want, "%d", static_cast<int>(set[i]));
    else std::snprintf(want, sizeof want, d.decimals == 1 ? "%.1f" : "%.2f", set[i]);
    const std::u16string section = d.per_paper ? u"Paper-001" : u"Setting";
    EXPECT_EQ(platform::Utf16ToUtf8(p.Read(section, platform::Utf8ToUtf16(d.key))), want) << d.key;
    EXPECT_DOUBLE_EQ(d.devmode_member(dev), set[i]) << d.key << " in the devmode";
  }
}

TEST(SettingKeys, WithoutTheEnvironmentTheDevmodeReadersGiveTheirDefaults) {
  for (Reader r : {Reader::DefaultDevmode, Reader::MakeValid}) {
    Plugin p;
    p.system.env.erase(u"ALLUSERSPROFILE");
    OEMDEV dev;
    std::memset(&dev, 0x7F, sizeof dev);
    if (r == Reader::DefaultDevmode) {
      OEMDMPARAM param{};
      param.pOEMDMOut = &dev;
      ASSERT_EQ(HandleDevMode(p.m().settings_services, OEMDM_DEFAULT, &param), S_OK);
    } else {
      ASSERT_EQ(MakeOEMDevmodeValid(p.m().settings_services, &dev), 1);
    }
    for (const Documented& d : Table())
      EXPECT_DOUBLE_EQ(d.devmode_member(dev), d.devmode) << d.key << ", " << Name(r);
  }
}

}  // namespace
}  // namespace zev::oemui
