// Every key of the plug-in's two profile files, in one place. The setting file's keys stand in
// one table with the record member and devmode member each fills, its default and its range in
// each reader (hrReadConfig, the default devmode, MakeOEMDevmodeValid) and the switch that gates
// it; the readers, the writer and the devmode fill all walk that table. Where the readers
// differ on purpose (the default of ImageConversion and DiffTemp, the side adjustments' range,
// the thresholds of the default devmode), the difference is in the row. The base file's keys
// follow below it. No other file names a key.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings.h"

namespace zev::oemui::keys {

// One member of a record, of one of the widths the settings use.
template <class R>
struct Member {
  uint16_t R::*u16 = nullptr;
  uint8_t R::*u8 = nullptr;
  double R::*dbl = nullptr;

  // Not explicit: a cell of the table below names the member itself.
  constexpr Member() = default;
  constexpr Member(uint16_t R::*m) : u16(m) {}
  constexpr Member(uint8_t R::*m) : u8(m) {}
  constexpr Member(double R::*m) : dbl(m) {}
  constexpr bool present() const { return u16 || u8 || dbl; }

  double Get(const R& r) const { return u16 ? r.*u16 : u8 ? r.*u8 : r.*dbl; }
  // A value read as a profile integer, cut to the member's width.
  void SetInt(R& r, uint32_t v) const {
    if (u16) r.*u16 = static_cast<uint16_t>(v);
    else if (u8) r.*u8 = static_cast<uint8_t>(v);
    else r.*dbl = static_cast<double>(v);
  }
  // A value that fits the member (a copy between records, a default, a decimal).
  void Set(R& r, double v) const {
    if (u16) r.*u16 = static_cast<uint16_t>(v);
    else if (u8) r.*u8 = static_cast<uint8_t>(v);
    else r.*dbl = v;
  }
};

// Where a setting lives in TRUNIKSETTING: a member of its own (keys of [Setting]), or a member
// of each paper's record (keys of the paper sections Paper-nnn).
struct RecordMember {
  Member<TRUNIKSETTING> setting;
  Member<PaperRecord> paper;

  constexpr RecordMember(uint16_t TRUNIKSETTING::*m) : setting(m) {}
  constexpr RecordMember(uint8_t TRUNIKSETTING::*m) : setting(m) {}
  constexpr RecordMember(double TRUNIKSETTING::*m) : setting(m) {}
  constexpr RecordMember(uint16_t PaperRecord::*m) : paper(m) {}
  constexpr bool per_paper() const { return paper.present(); }
};

// What a key's value depends on: written as "0" and carried into the devmode as 0 while its
// switch is off; hrReadConfig gives 0 for it without reading.
enum class Gate {
  None,
  ImageSettings,  // TRUNIKSETTING::ImageSettingsEnabled
  Flip,           // TRUNIKSETTING::FlipHorizontalSupported (the base file's flag)
};

// How the default devmode (mode 2) reads a decimal key: within a range like the other readers,
// or as a whole number (the text's leading digits as a 16-bit signed value), unchecked.
struct DefaultDevmodeRead {
  Range range{};
  bool whole_number = false;
};
constexpr DefaultDevmodeRead In(Range r) { return {r, false}; }
inline constexpr DefaultDevmodeRead kWholeNumber{{}, true};

struct SettingKey {
  std::u16string_view key;
  RecordMember record;
  Member<OEMDEV> devmode;
  int decimals;                // written "%d" (0, an integer key), "%.1f" (1) or "%.2f" (2)
  uint16_t read_config;        // default in hrReadConfig
  uint16_t devmode_readers;    // default in the default devmode and MakeOEMDevmodeValid, and
                               // their value when ALLUSERSPROFILE cannot be read
  Gate gate = Gate::None;
  Range range{};               // decimals: hrReadConfig and MakeOEMDevmodeValid
  DefaultDevmodeRead default_read{};  // decimals: the default devmode
};

using S = TRUNIKSETTING;
using P = PaperRecord;
using D = OEMDEV;
constexpr int kInt = 0;
constexpr Gate kImage = Gate::ImageSettings;

// The setting file, in the order the writer writes it.
// key, record member, devmode member, decimals, default: hrReadConfig / devmode readers, gate,
// range: hrReadConfig and MakeOEMDevmodeValid / the default devmode.
inline constexpr SettingKey kSettingKeys[] = {
    {u"PaperNo", &S::PaperNo, &D::dmPaperNo, kInt, 0, 0},
    {u"VoiceGuidance", &S::VoiceGuidance, &D::dmVoiceGuidance, kInt, 1, 1},
    // Two defaults on purpose: the pages offer conversion on, a devmode made without them has it off.
    {u"ImageConversion", &S::ImageConversion, &D::dmImageConversion, kInt, 1, 0, kImage},
    {u"ImageSettingsXML", &S::ImageSettingsXML, &D::dmImageSettingsXML, kInt, 0, 0, kImage},
    {u"ImageAdjustmentOrgX", &S::ImageAdjustmentOrgX, &D::dmImageAdjustmentOrgX, 1, 0, 0, kImage,
     kOriginRange, In(kOriginRange)},
    {u"ImageAdjustmentOrgY", &S::ImageAdjustmentOrgY, &D::dmImageAdjustmentOrgY, 1, 0, 0, kImage,
     kOriginRange, In(kOriginRange)},
    {u"ImageAdjustmentXAxis", &S::ImageAdjustmentXAxis, &D::dmImageAdjustmentXAxis, 1, 0, 0, kImage,
     kSkewRange, In(kSkewRange)},
    // The default devmode has always taken a negative stretch, the other readers not.
    {u"ImageAdjustmentYAxisLeft", &S::ImageAdjustmentYAxisLeft, &D::dmImageAdjustmentYAxisLeft, 1,
     0, 0, kImage, kSideRange, In(kSideRangeDefault)},
    {u"ImageAdjustmentYAxisRight", &S::ImageAdjustmentYAxisRight, &D::dmImageAdjustmentYAxisRight, 1,
     0, 0, kImage, kSideRange, In(kSideRangeDefault)},
    {u"ImageEdgeDetectionEnable", &S::ImageEdgeDetectionEnable, &D::dmImageEdgeDetectionEnable, kInt,
     0, 0, kImage},
    // The default devmode has always read the thresholds as whole numbers.
    {u"ImageEdgeDetectionThresh1", &S::ImageEdgeDetectionThresh1, &D::dmImageEdgeDetectionThresh1, 2,
     0, 0, kImage, kThreshRange, kWholeNumber},
    {u"ImageEdgeDetectionThresh2", &S::ImageEdgeDetectionThresh2, &D::dmImageEdgeDetectionThresh2, 2,
     0, 0, kImage, kThreshRange, kWholeNumber},
    {u"ImageEdgeDetectionDilateCount", &S::ImageEdgeDetectionDilateCount,
     &D::dmImageEdgeDetectionDilateCount, kInt, 0, 0, kImage},
    {u"ImageEdgeDetectionColor", &S::ImageEdgeDetectionColor, &D::dmImageEdgeDetectionColor, kInt, 0,
     0, kImage},
    {u"wFlipHorizontal", &S::wFlipHorizontal, &D::dmwFlipHorizontal, kInt, 0, 0, Gate::Flip},
    // Each paper's own section; a devmode carries the selected paper's.
    {u"DiffSpeed", &P::DiffSpeed, &D::dmwDiffSpeed, kInt, 3, 3},
    // Two defaults on purpose: step 1 in the pages, step 3 in a devmode made without them.
    {u"DiffTemp", &P::DiffTemp, &D::dmwDiffTemp, kInt, 1, 3},
};

// The row of the paper number: read first, since the paper keys come from its section.
inline constexpr size_t kPaperNoRow = 0;
static_assert(kSettingKeys[kPaperNoRow].devmode.u16 == &D::dmPaperNo);

// Sections.
inline constexpr std::u16string_view kSettingSection = u"Setting";
inline constexpr std::u16string_view kPaperListSection = u"PaperList";
inline constexpr std::u16string_view kPaperSectionStem = u"Paper";  // "%s-%03d": Paper-000 ..

// The base file (only read).
inline constexpr std::u16string_view kPaperCount = u"PaperCount";  // default 0: one paper
// Its presence offers the left-right flip; its value is not used.
inline constexpr std::u16string_view kFlipFlag = u"FlipHorizontalFLAG";
inline constexpr uint16_t kFlipFlagAbsent = 9999;  // the default that tells it is missing

// The paper name in the UI language.
constexpr std::u16string_view PaperNameKey(int ui_language) {
  return ui_language == platform::kUiJapanese  ? u"PaperName"
         : ui_language == platform::kUiChinese ? u"PaperName_CN"
                                               : u"PaperName_EN";
}

// A paper's print tables, one value per speed step, keys "%s_%d" from the stem and the step;
// 0 when missing.
struct PaperTable {
  std::u16string_view stem;
  uint16_t (PaperRecord::*steps)[kSpeedSteps];
};
inline constexpr PaperTable kPaperTables[] = {
    {u"StdSpeedTemperature", &P::temperature},
    {u"StdSpeedDensity", &P::density},
    {u"StdSpeedSpeed", &P::speed},
    {u"StdSpeedPlaten", &P::platen},
};

// A paper's edge colours.
struct PaperColour {
  std::u16string_view key;
  uint16_t PaperRecord::*member;
  uint16_t missing;
};
inline constexpr PaperColour kPaperColours[] = {
    {u"EdgeDetection_Color_Light", &P::EdgeColorLight, 127},
    {u"EdgeDetection_Color_Dark", &P::EdgeColorDark, 0},
};

}  // namespace zev::oemui::keys
