// The settings files through every reader: hrReadConfig, the default devmode (mode 2) and
// MakeOEMDevmodeValid, each reading the same files by its own rules.
#include "settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "plugin_fixture.h"

namespace zev::oemui {
namespace {

using testing::Plugin;

// What a reader made of the files, in the devmode's terms.
struct Reading {
  int paper, voice, conversion, xml;
  double org_x, org_y, x_axis, y_left, y_right, thresh1, thresh2;
  int flip, diff_speed, diff_temp;
};

enum class Reader { ReadConfig, DefaultDevmode, MakeValid };
const char* Name(Reader r) {
  return r == Reader::ReadConfig ? "hrReadConfig" : r == Reader::DefaultDevmode ? "mode 2" : "merge";
}

// Sets the five adjustments and both thresholds of a reader's target to `v`.
template <class T>
void Preset(T& x, double v, double T::*const (&members)[7]) {
  for (double T::*m : members) x.*m = v;
}
// These are the record's decimal members, listed in the same order as kDevmodeDecimals, so one
// start value lands on matching fields in either target.
constexpr double TRUNIKSETTING::*kSettingDecimals[7] = {
    &TRUNIKSETTING::ImageAdjustmentOrgX,       &TRUNIKSETTING::ImageAdjustmentOrgY,
    &TRUNIKSETTING::ImageAdjustmentXAxis,      &TRUNIKSETTING::ImageAdjustmentYAxisLeft,
    &TRUNIKSETTING::ImageAdjustmentYAxisRight, &TRUNIKSETTING::ImageEdgeDetectionThresh1,
    &TRUNIKSETTING::ImageEdgeDetectionThresh2};
constexpr double OEMDEV::*kDevmodeDecimals[7] = {
    &OEMDEV::dmImageAdjustmentOrgX,       &OEMDEV::dmImageAdjustmentOrgY,
    &OEMDEV::dmImageAdjustmentXAxis,      &OEMDEV::dmImageAdjustmentYAxisLeft,
    &OEMDEV::dmImageAdjustmentYAxisRight, &OEMDEV::dmImageEdgeDetectionThresh1,
    &OEMDEV::dmImageEdgeDetectionThresh2};

// `start`: the value the decimal members hold before the read (the record's, the output
// devmode's, and for the merge the incoming devmode's, which then carries our signature).
Reading Read(Plugin& p, Reader r, double start = 0) {
  // For hrReadConfig the record itself is the target. Presetting its decimals to `start` lets a
  // case tell a member the read left alone apart from one it wrote.
  if (r == Reader::ReadConfig) {
    Preset(p.s(), start, kSettingDecimals);
    EXPECT_EQ(p.s().hrReadConfig(), 1);
    const auto& s = p.s();
    // This reference is taken after the read, because SelectedPaper() depends on the PaperNo that
    // hrReadConfig has just stored. The paper keys come from that paper's record.
    const auto& rec = s.Paper[s.SelectedPaper()];
    return {s.PaperNo, s.VoiceGuidance, s.ImageConversion, s.ImageSettingsXML,
            s.ImageAdjustmentOrgX, s.ImageAdjustmentOrgY, s.ImageAdjustmentXAxis,
            s.ImageAdjustmentYAxisLeft, s.ImageAdjustmentYAxisRight,
            s.ImageEdgeDetectionThresh1, s.ImageEdgeDetectionThresh2, s.wFlipHorizontal,
            rec.DiffSpeed, rec.DiffTemp};
  }
  // The output devmode is zeroed and then preset. Every field except the seven decimals starts at
  // 0, so the header checks below show only what the reader itself wrote.
  OEMDEV d;
  std::memset(&d, 0, sizeof d);
  Preset(d, start, kDevmodeDecimals);
  if (r == Reader::DefaultDevmode) {
    OEMDMPARAM param{};
    param.pOEMDMOut = &d;
    EXPECT_EQ(HandleDevMode(p.m().settings_services, OEMDM_DEFAULT, &param), S_OK);
  } else {
    // By default the incoming block has a foreign signature but a nonzero paper number and origin
    // X. If either value appears in the output, the merge kept a block it should have dropped.
    OEMDEV in{};
    in.dmSignature = 0x12345678;  // another plug-in's block: nothing of it may survive
    in.dmPaperNo = 5;
    in.dmImageAdjustmentOrgX = 4.0;
    // A nonzero start switches to an incoming block with our size and signature, whose decimals
    // hold `start`. The empty-value case uses it to see what the merge keeps when the file gives
    // no number.
    if (start != 0) {
      in.dmSize = 616;
      in.dmSignature = 0x4D534654;  // ours: the merge copies it in before the file overrides it
      Preset(in, start, kDevmodeDecimals);
    }
    OEMDMPARAM param{};
    param.pOEMDMIn = &in;
    param.pOEMDMOut = &d;
    EXPECT_EQ(HandleDevMode(p.m().settings_services, OEMDM_MERGE, &param), S_OK);
  }
  // Whichever reader ran, the output must carry the full header: size 616, the plug-in's
  // signature, version 1, a zero reserved field and an empty text.
  EXPECT_EQ(d.dmSize, 616u);
  EXPECT_EQ(d.dmSignature, 0x4D534654u);
  EXPECT_EQ(d.dmVersion, 1u);
  EXPECT_EQ(d.dmReserved, 0u);
  EXPECT_EQ(d.dmText[0], 0);
  return {d.dmPaperNo, d.dmVoiceGuidance, d.dmImageConversion, d.dmImageSettingsXML,
          d.dmImageAdjustmentOrgX, d.dmImageAdjustmentOrgY, d.dmImageAdjustmentXAxis,
          d.dmImageAdjustmentYAxisLeft, d.dmImageAdjustmentYAxisRight,
          d.dmImageEdgeDetectionThresh1, d.dmImageEdgeDetectionThresh2, d.dmwFlipHorizontal,
          d.dmwDiffSpeed, d.dmwDiffTemp};
}

// One field a case checks, with the value each reader must give.
struct Expect {
  // Exactly one of `dbl` and `num` is set; it picks the Reading field to compare. The three values
  // after it are the wanted results, in the same order as the Reader enum.
  double Reading::*dbl = nullptr;
  int Reading::*num = nullptr;
  double read_config, default_devmode, make_valid;
};
// Builds an expectation for a double or an int field. For example, N(&Reading::voice, 3, 3, 3)
// wants voice 3 from all three readers.
Expect D(double Reading::*f, double a, double b, double c) { return {f, nullptr, a, b, c}; }
Expect N(int Reading::*f, double a, double b, double c) { return {nullptr, f, a, b, c}; }

struct Case {
  const char* name;
  std::string base, setting;
  std::vector<Expect> expect;
  // The value is passed on to Read. When it is 0, the record and output start zeroed and the merge
  // gets the foreign incoming block.
  double start = 0;  // the decimal members' values before the read
};

// Two papers and no FlipHorizontalFLAG, so hrReadConfig refuses the flip key for cases that use
// this base.
const std::string kTwoPapers =
    "[PaperList]\nPaperCount=2\n[Paper-000]\nPaperName=標準用紙\n[Paper-001]\nPaperName=厚紙\n";

std::vector<Case> Cases() {
  // Some cases trace numbers. For PaperNo=65537, cutting to 16 bits gives 65537 − 65536 = 1, so
  // Paper-001's DiffSpeed 5 is read, not Paper-000's 1. PaperNo=9 is beyond the two papers and
  // falls back to paper 0, giving DiffSpeed 4. Thresh2=1530.5 is above the range 0..1530, so the
  // config readers give 0, while the default devmode keeps only the whole part, 1530.
  return {
      {"missing files give every default", "", "",
       {N(&Reading::paper, 0, 0, 0), N(&Reading::voice, 1, 1, 1), N(&Reading::conversion, 1, 0, 0),
        N(&Reading::xml, 0, 0, 0), N(&Reading::diff_speed, 3, 3, 3), N(&Reading::diff_temp, 1, 3, 3),
        N(&Reading::flip, 0, 0, 0), D(&Reading::org_x, 0, 0, 0)}},
      {"origin X 7.5 is out of range and reads as 0, not 5", kTwoPapers,
       "[Setting]\nImageAdjustmentOrgX=7.5\nImageAdjustmentOrgY=-4.5\n",
       {D(&Reading::org_x, 0, 0, 0), D(&Reading::org_y, -4.5, -4.5, -4.5)}},
      {"Y axis left -3.0: 0 in the config readers, -3.0 in a default devmode", kTwoPapers,
       "[Setting]\nImageAdjustmentYAxisLeft=-3.0\nImageAdjustmentYAxisRight=10\n",
       {D(&Reading::y_left, 0, -3.0, 0), D(&Reading::y_right, 10, 10, 10)}},
      {"threshold 12.75: a decimal in the config readers, 12 in a default devmode", kTwoPapers,
       "[Setting]\nImageEdgeDetectionThresh1=12.75\nImageEdgeDetectionThresh2=1530.5\n",
       {D(&Reading::thresh1, 12.75, 12, 12.75), D(&Reading::thresh2, 0, 1530, 0)}},
      {"no ImageConversion: 1 in hrReadConfig, 0 in the devmode readers", kTwoPapers,
       "[Setting]\nVoiceGuidance=3\n",
       {N(&Reading::conversion, 1, 0, 0), N(&Reading::voice, 3, 3, 3)}},
      {"empty decimal value leaves the member, 0 in MakeOEMDevmodeValid", kTwoPapers,
       "[Setting]\nImageAdjustmentXAxis=\nImageAdjustmentYAxisLeft=\nImageEdgeDetectionThresh1=\n"
       "ImageAdjustmentOrgY=1.5\n",
       {D(&Reading::x_axis, 2.5, 2.5, 0), D(&Reading::y_left, 2.5, 2.5, 0),
        D(&Reading::thresh1, 2.5, 2.5, 0), D(&Reading::org_y, 1.5, 1.5, 1.5),
        D(&Reading::org_x, 0, 0, 0)},
       2.5},
      {"text without a number reads as 0; leading number wins", kTwoPapers,
       "[Setting]\nImageAdjustmentXAxis=abc\nImageAdjustmentOrgX=2.5mm\n",
       {D(&Reading::x_axis, 0, 0, 0), D(&Reading::org_x, 2.5, 2.5, 2.5)}},
      {"the selected paper's speed and temperature steps", kTwoPapers,
       "[Setting]\nPaperNo=1\n[Paper-001]\nDiffSpeed=5\nDiffTemp=2\n[Paper-000]\nDiffSpeed=1\n",
       {N(&Reading::paper, 1, 1, 1), N(&Reading::diff_speed, 5, 5, 5), N(&Reading::diff_temp, 2, 2, 2)}},
      {"a paper number beyond the list selects the first paper", kTwoPapers,
       "[Setting]\nPaperNo=9\n[Paper-000]\nDiffSpeed=4\n[Paper-009]\nDiffSpeed=6\n",
       {N(&Reading::paper, 0, 0, 0), N(&Reading::diff_speed, 4, 4, 4)}},
      {"a paper number of 65536 and more is cut to 16 bits first in every reader", kTwoPapers,
       "[Setting]\nPaperNo=65537\n[Paper-001]\nDiffSpeed=5\nDiffTemp=2\n[Paper-000]\nDiffSpeed=1\n",
       {N(&Reading::paper, 1, 1, 1), N(&Reading::diff_speed, 5, 5, 5), N(&Reading::diff_temp, 2, 2, 2)}},
      {"flip only with the base file's flag in hrReadConfig", kTwoPapers,
       "[Setting]\nwFlipHorizontal=1\n", {N(&Reading::flip, 0, 1, 1)}},
      {"flip with the flag present (its value unused)",
       "[PaperList]\nPaperCount=1\nFlipHorizontalFLAG=0\n", "[Setting]\nwFlipHorizontal=1\n",
       {N(&Reading::flip, 1, 1, 1)}},
      {"names and keys ignore case", kTwoPapers, "[setting]\nvoiceguidance=2\n",
       {N(&Reading::voice, 2, 2, 2)}},
  };
}

// The parameter is the reader. Each instance runs every case against that one reader.
class Readers : public ::testing::TestWithParam<Reader> {};

TEST_P(Readers, ReadTheSameFilesByTheirOwnRules) {
  for (const Case& c : Cases()) {
    // Each case gets a fresh Plugin and therefore a fresh temporary folder. A case with an empty
    // base or setting string really has no such file, and nothing written by an earlier case is
    // seen.
    Plugin p;
    if (!c.base.empty()) p.Base(c.base);
    if (!c.setting.empty()) p.Setting(c.setting);
    const Reading r = Read(p, GetParam(), c.start);
    for (const Expect& e : c.expect) {
      const double want = GetParam() == Reader::ReadConfig       ? e.read_config
                          : GetParam() == Reader::DefaultDevmode ? e.default_devmode
                                                                 : e.make_valid;
      // An int field is widened to double here, so one EXPECT_DOUBLE_EQ serves both kinds of
      // field.
      const double got = e.dbl ? r.*e.dbl : r.*e.num;
      EXPECT_DOUBLE_EQ(got, want) << c.name << " (" << Name(GetParam()) << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, Readers,
                         ::testing::Values(Reader::ReadConfig, Reader::DefaultDevmode,
                                           Reader::MakeValid),
                         [](const auto& info) {
                           // Turns each parameter into a readable test-name suffix instead of an
                           // index.
                           return std::string(info.param == Reader::ReadConfig ? "ReadConfig"
                                              : info.param == Reader::DefaultDevmode ? "DefaultDevmode"
                                                                                     : "MakeValid");
                         });

// The base file lists nine papers, but the test expects the count cut to seven. The last paper
// kept, index 6, must still carry its _EN name "P6" and its step-6 temperature, 300 + 6 = 306.
TEST(ReadConfig, PaperCountNineReadsSevenPapers) {
  Plugin p;
  std::string base = "[PaperList]\nPaperCount=9\n";
  for (int i = 0; i < 9; ++i)
    base += "[Paper-00" + std::to_string(i) + "]\nPaperName_EN=P" + std::to_string(i) +
            "\nStdSpeedTemperature_6=" + std::to_string(300 + i) + "\n";
  p.Base(base);
  // Changes the fixture's user language before the read. The test expects UiLanguage 0 and the
  // English name.
  p.language.user = 0x0409;
  ASSERT_EQ(p.s().hrReadConfig(), 1);
  EXPECT_EQ(p.s().PaperCount, 7);
  EXPECT_EQ(p.s().PaperNameText(6), u"P6");
  EXPECT_EQ(p.s().Paper[6].temperature[6], 306);
  EXPECT_EQ(p.s().UiLanguage, 0);
}

TEST(ReadConfig, NoPaperCountGivesOneStandardPaperWithTablesFromPaper000) {
  Plugin p;
  // Without a PaperCount there is one paper. Its name is the built-in default, not the file's
  // PaperName, but its tables still come from Paper-000. A step the file lacks reads 0, a missing
  // light edge colour stays 127, and DiffTemp stays 1 because the setting file gives none.
  p.Base("[Paper-000]\nPaperName=ignored\nStdSpeedSpeed_0=42\nEdgeDetection_Color_Dark=9\n");
  p.Setting("[Paper-000]\nDiffSpeed=2\n");
  ASSERT_EQ(p.s().hrReadConfig(), 1);
  EXPECT_EQ(p.s().PaperCount, 1);
  EXPECT_EQ(p.s().PaperNameText(0), u"標準用紙");
  const PaperRecord& r = p.s().Paper[0];
  EXPECT_EQ(r.speed[0], 42);
  EXPECT_EQ(r.speed[1], 0);  // a missing step reads 0
  EXPECT_EQ(r.EdgeColorLight, 127);
  EXPECT_EQ(r.EdgeColorDark, 9);
  EXPECT_EQ(r.DiffSpeed, 2);
  EXPECT_EQ(r.DiffTemp, 1);
}

TEST(ReadConfig, PaperNamesFollowTheUiLanguage) {
  // Each language ID is paired with the paper name hrReadConfig must pick for it from PaperName,
  // PaperName_CN and PaperName_EN. Two IDs map to the _CN name and two to the _EN name.
  const struct {
    uint16_t lang;
    std::u16string name;
  } cases[] = {{0x0411, u"厚紙"}, {0x0804, u"厚纸"}, {0x0404, u"厚纸"}, {0x0409, u"Thick"},
               {0x0407, u"Thick"}};
  for (const auto& c : cases) {
    Plugin p;
    p.Base("[PaperList]\nPaperCount=2\n[Paper-001]\nPaperName=厚紙\nPaperName_CN=厚纸\nPaperName_EN=Thick\n");
    p.language.user = c.lang;
    ASSERT_EQ(p.s().hrReadConfig(), 1);
    EXPECT_EQ(p.s().PaperNameText(1), c.name) << std::hex << c.lang;
  }
}

// Before any read, the records already hold built-in tables and the default paper name. With
// ALLUSERSPROFILE removed, both hrReadConfig and hrWriteConfig return 0, the record is left
// unchanged, and the entry message is still logged.
TEST(ReadConfig, AtLoadRecordsAndMissingEnvironment) {
  Plugin p;
  const PaperRecord& r = p.s().Paper[3];
  EXPECT_EQ(r.temperature[0], 260);
  EXPECT_EQ(r.density[6], 90);
  EXPECT_EQ(r.speed[2], 10);
  EXPECT_EQ(r.platen[4], 2);
  EXPECT_EQ(std::u16string(p.s().DefaultPaperName), u"標準用紙");
  p.system.env.erase(u"ALLUSERSPROFILE");
  p.s().VoiceGuidance = 2;
  EXPECT_EQ(p.s().hrReadConfig(), 0);
  EXPECT_EQ(p.s().VoiceGuidance, 2);  // nothing changed
  EXPECT_EQ(p.s().hrWriteConfig(), 0);
  EXPECT_TRUE(p.Logged(comm::DIAG_UI_ENTRY, u"hrReadConfig entry."));
}

// Origin and axis values are written with one decimal, thresholds with two, and integer keys
// plainly. ImageConversion comes out as 1 from hrReadConfig's default. Paper-002 is never written
// because only the listed papers are.
TEST(WriteConfig, FormatsDecimalsAndWritesEveryKey) {
  Plugin p;
  p.Base(kTwoPapers);
  ASSERT_EQ(p.s().hrReadConfig(), 1);
  p.s().ImageAdjustmentOrgX = -2.5;
  p.s().ImageAdjustmentXAxis = -10.0;
  p.s().ImageEdgeDetectionThresh1 = 100;
  p.s().ImageEdgeDetectionColor = 200;
  p.s().Paper[1].DiffSpeed = 6;
  ASSERT_EQ(p.s().hrWriteConfig(), 1);
  EXPECT_EQ(p.Read(u"Setting", u"ImageAdjustmentOrgX"), u"-2.5");
  EXPECT_EQ(p.Read(u"Setting", u"ImageAdjustmentXAxis"), u"-10.0");
  EXPECT_EQ(p.Read(u"Setting", u"ImageEdgeDetectionThresh1"), u"100.00");
  EXPECT_EQ(p.Read(u"Setting", u"ImageEdgeDetectionColor"), u"200");
  EXPECT_EQ(p.Read(u"Setting", u"ImageConversion"), u"1");
  EXPECT_EQ(p.Read(u"Paper-001", u"DiffSpeed"), u"6");
  EXPECT_EQ(p.Read(u"Paper-002", u"DiffSpeed"), u"<missing>");  // beyond the list
  EXPECT_TRUE(p.LoggedAnywhere(u"SettingFile:" + p.SettingPath()));
  EXPECT_TRUE(p.Logged(comm::DIAG_UI_LEAVE, u"hrWriteConfig leave."));
}

// With ImageSettingsEnabled at 0, all twelve image keys are written as 0 and the devmode's image
// members are zeroed. This holds even though ImageConversion and two values were set nonzero just
// before.
TEST(WriteConfig, ImageSettingsDisabledWritesTwelveZeros) {
  Plugin p;
  p.Base(kTwoPapers);
  ASSERT_EQ(p.s().hrReadConfig(), 1);
  p.s().ImageAdjustmentOrgX = 3.5;
  p.s().ImageEdgeDetectionThresh2 = 50;
  p.s().ImageConversion = 1;
  p.s().ImageSettingsEnabled = 0;
  OEMDEV dm{};
  OEMCUIPPARAM param{};
  param.pOEMDM = &dm;
  ASSERT_TRUE(p.s().hrWriteConfig(&param));
  for (const char16_t* key :
       {u"ImageConversion", u"ImageSettingsXML", u"ImageAdjustmentOrgX", u"ImageAdjustmentOrgY",
        u"ImageAdjustmentXAxis", u"ImageAdjustmentYAxisLeft", u"ImageAdjustmentYAxisRight",
        u"ImageEdgeDetectionEnable", u"ImageEdgeDetectionThresh1", u"ImageEdgeDetectionThresh2",
        u"ImageEdgeDetectionDilateCount", u"ImageEdgeDetectionColor"})
    EXPECT_EQ(p.Read(u"Setting", key), u"0") << platform::Utf16ToUtf8(key);
  EXPECT_EQ(dm.dmImageAdjustmentOrgX, 0.0);
  EXPECT_EQ(dm.dmImageConversion, 0);
  EXPECT_TRUE(p.Logged(comm::DiagUiMessage(205), u"Set Private DevMode Members"));
  EXPECT_TRUE(p.Logged(comm::DIAG_DEVMODE, u"hrWriteConfig dmPaperNo:0"));
}

TEST(WriteConfig, DevmodeTakesTheSelectedPapersSteps) {
  Plugin p;
  // FlipHorizontalFLAG in the base file lets wFlipHorizontal=1 through. The devmode then takes
  // paper 1's DiffSpeed 5 and DiffTemp 4.
  p.Base("[PaperList]\nPaperCount=2\nFlipHorizontalFLAG=1\n");
  p.Setting("[Setting]\nPaperNo=1\nwFlipHorizontal=1\n[Paper-001]\nDiffSpeed=5\nDiffTemp=4\n");
  ASSERT_EQ(p.s().hrReadConfig(), 1);
  OEMDEV dm{};
  OEMCUIPPARAM param{};
  param.pOEMDM = &dm;
  ASSERT_TRUE(p.s().hrWriteConfig(&param));
  EXPECT_EQ(dm.dmPaperNo, 1);
  EXPECT_EQ(dm.dmwDiffSpeed, 5);
  EXPECT_EQ(dm.dmwDiffTemp, 4);
  EXPECT_EQ(dm.dmwFlipHorizontal, 1);
  EXPECT_EQ(dm.dmImageConversion, 1);
}

TEST(WriteConfig, AFailedFirstWriteIsLoggedLaterOnesStopSilently) {
  Plugin p;
  p.Base(kTwoPapers);
  ASSERT_EQ(p.s().hrReadConfig(), 1);
  // Makes the very first WriteString fail. FailingProfiles then reports LastError 5, and that 5
  // must appear in the logged error text.
  p.profiles.fail_write = 1;
  EXPECT_EQ(p.s().hrWriteConfig(), 0);
  EXPECT_TRUE(p.Logged(comm::DiagUiMessage(201), u"hrWriteConfig error.5"));

  Plugin q;
  q.Base(kTwoPapers);
  ASSERT_EQ(q.s().hrReadConfig(), 1);
  q.s().VoiceGuidance = 3;
  // The third write fails here. The writes before it stay in the file, the keys after it are never
  // written, and neither the error message nor the leave message is logged.
  q.profiles.fail_write = 3;  // ImageConversion, after PaperNo and VoiceGuidance
  EXPECT_EQ(q.s().hrWriteConfig(), 0);
  EXPECT_EQ(q.Read(u"Setting", u"VoiceGuidance"), u"3");  // written before stays written
  EXPECT_EQ(q.Read(u"Setting", u"ImageAdjustmentOrgX"), u"<missing>");
  EXPECT_TRUE(q.log.Texts(comm::DiagUiMessage(201)).empty());
  EXPECT_FALSE(q.Logged(comm::DIAG_UI_LEAVE, u"hrWriteConfig leave."));
}

TEST(DevMode, SizeConvertAndRefusals) {
  Plugin p;
  const SettingsServices& s = p.m().settings_services;
  OEMDMPARAM param{};
  // OEMDM_SIZE reports the 616-byte block. Modes 0 and 5 are refused with E_FAIL and
  // ERROR_INVALID_PARAMETER, and a null parameter block also fails.
  EXPECT_EQ(HandleDevMode(s, OEMDM_SIZE, &param), S_OK);
  EXPECT_EQ(param.cbBufSize, 616u);
  for (DWORD mode : {0u, 5u}) {
    // Clearing the error first proves that HandleDevMode set ERROR_INVALID_PARAMETER itself.
    SetLastError(0);
    EXPECT_EQ(HandleDevMode(s, mode, &param), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(HandleDevMode(s, OEMDM_SIZE, nullptr), E_FAIL);

  // Convert: same signature copies the block, another signature resets it.
  OEMDEV in{}, out{};
  in.dmSize = 616;
  in.dmSignature = out.dmSignature = kOemSignature;
  out.dmSize = 616;
  in.dmVoiceGuidance = 3;
  in.dmImageAdjustmentOrgY = -1.5;
  param.pOEMDMIn = &in;
  param.pOEMDMOut = &out;
  EXPECT_EQ(HandleDevMode(s, OEMDM_CONVERT, &param), S_OK);
  EXPECT_EQ(out.dmVoiceGuidance, 3);
  EXPECT_EQ(out.dmImageAdjustmentOrgY, -1.5);
  // Signature 7 makes the incoming block foreign. Convert must reset the output, so voice becomes
  // 0 and the output keeps our signature.
  in.dmSignature = 7;
  EXPECT_EQ(HandleDevMode(s, OEMDM_CONVERT, &param), S_OK);
  EXPECT_EQ(out.dmVoiceGuidance, 0);
  EXPECT_EQ(out.dmSignature, kOemSignature);
  EXPECT_EQ(CopyOEMDevmode(nullptr, &out), 0);
  EXPECT_EQ(MakeOEMDevmodeValid(s, nullptr), 0);
}

TEST(DevMode, AnOversizedSizeFieldNeverCopiesPastTheBlock) {
  // Both blocks claim more than 616 bytes: only the block itself may be copied.
  struct Padded {
    OEMDEV dev;
    unsigned char guard[64];
  } in{}, out{};
  in.dev.dmSize = out.dev.dmSize = 4096;
  in.dev.dmSignature = out.dev.dmSignature = kOemSignature;
  std::memset(in.guard, 0xAB, sizeof in.guard);
  EXPECT_EQ(CopyOEMDevmode(&in.dev, &out.dev), 1);
  EXPECT_EQ(out.guard[0], 0);
  EXPECT_EQ(out.dev.dmSize, 616u);
}

TEST(DevMode, WithoutTheEnvironmentTheBuiltInValuesApply) {
  Plugin p;
  // With the folder variable gone, both devmode readers must still succeed. They fall back to
  // voice 1 and to speed and temperature steps of 3, and log what they did.
  p.system.env.erase(u"ALLUSERSPROFILE");
  OEMDEV d{};
  OEMDMPARAM param{};
  param.pOEMDMOut = &d;
  ASSERT_EQ(HandleDevMode(p.m().settings_services, OEMDM_DEFAULT, &param), S_OK);
  EXPECT_EQ(d.dmVoiceGuidance, 1);
  EXPECT_EQ(d.dmwDiffSpeed, 3);
  EXPECT_EQ(d.dmwDiffTemp, 3);
  EXPECT_TRUE(p.Logged(comm::DIAG_CONFIG, u"cEnvStr:"));
  EXPECT_TRUE(p.Logged(comm::DIAG_DEVMODE, u"pOEMDevOut dmPaperNo:0"));
  OEMDEV e{};
  ASSERT_EQ(MakeOEMDevmodeValid(p.m().settings_services, &e), 1);
  EXPECT_EQ(e.dmVoiceGuidance, 1);
  EXPECT_EQ(e.dmwDiffTemp, 3);
  EXPECT_TRUE(p.Logged(comm::DIAG_CONFIG, u"MakeOEMDevmodeValid"));
  EXPECT_TRUE(p.Logged(comm::DIAG_DEVMODE, u"pOEMDevmode->dmwDiffSpeed:3"));
}

}  // namespace
}  // namespace zev::oemui
