// The plug-in's settings: the module-wide record TRUNIKSETTING that the property pages edit,
// the two profile files behind it (the installer's read-only base file and the user's
// setting file) and the private devmode part OEMDEV that carries them into each job.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "oem_interfaces.h"
#include "zev/comm/diag.h"
#include "zev/platform/language.h"
#include "zev/platform/profile.h"
#include "zev/platform/system.h"

namespace zev::oemui {

inline constexpr int kMaxPapers = 7;
inline constexpr int kSpeedSteps = 7;
inline constexpr size_t kNameChars = 128;
inline constexpr uint32_t kOemSignature = 0x4D534654;
inline constexpr uint32_t kOemVersion = 1;
inline constexpr uint32_t kOemDevSize = 616;
// The text buffers of the profile reads and of ALLUSERSPROFILE.
inline constexpr uint32_t kProfileTextChars = 520;

// The OS services the settings use.
struct SettingsServices {
  comm::DiagLog& diag;
  platform::System& system;
  platform::ProfileFiles& profiles;
  platform::LanguageSource& language;
};

struct PaperRecord {
  uint16_t temperature[kSpeedSteps];
  uint16_t density[kSpeedSteps];
  uint16_t speed[kSpeedSteps];
  uint16_t platen[kSpeedSteps];
  uint16_t EdgeColorLight;
  uint16_t EdgeColorDark;
  uint16_t DiffSpeed;
  uint16_t DiffTemp;
};

// The private devmode part; its layout is a stored format (the driver keeps it inside every
// devmode), so every member sits at a fixed offset with explicit padding.
struct OEMDEV {
  uint32_t dmSize;
  uint32_t dmSignature;
  uint32_t dmVersion;
  char16_t dmText[256];
  uint16_t dmPaperNo;
  uint16_t dmVoiceGuidance;
  uint16_t dmImageConversion;
  uint16_t dmImageSettingsXML;
  uint8_t dmPad1[4];
  double dmImageAdjustmentOrgX;
  double dmImageAdjustmentOrgY;
  double dmImageAdjustmentXAxis;
  double dmImageAdjustmentYAxisLeft;
  double dmImageAdjustmentYAxisRight;
  uint16_t dmImageEdgeDetectionEnable;
  uint8_t dmPad2[6];
  double dmImageEdgeDetectionThresh1;
  double dmImageEdgeDetectionThresh2;
  uint16_t dmImageEdgeDetectionDilateCount;
  uint8_t dmImageEdgeDetectionColor;
  uint8_t dmPad3;
  uint16_t dmwFlipHorizontal;
  uint16_t dmwDiffSpeed;
  uint16_t dmwDiffTemp;
  uint8_t dmPad4[2];
  uint32_t dmReserved;
};
static_assert(sizeof(OEMDEV) == kOemDevSize);
static_assert(offsetof(OEMDEV, dmSignature) == 4 && offsetof(OEMDEV, dmVersion) == 8);
static_assert(offsetof(OEMDEV, dmText) == 12 && offsetof(OEMDEV, dmPaperNo) == 524);
static_assert(offsetof(OEMDEV, dmVoiceGuidance) == 526 && offsetof(OEMDEV, dmImageConversion) == 528);
static_assert(offsetof(OEMDEV, dmImageSettingsXML) == 530 && offsetof(OEMDEV, dmPad1) == 532);
static_assert(offsetof(OEMDEV, dmImageAdjustmentOrgX) == 536);
static_assert(offsetof(OEMDEV, dmImageAdjustmentOrgY) == 544);
static_assert(offsetof(OEMDEV, dmImageAdjustmentXAxis) == 552);
static_assert(offsetof(OEMDEV, dmImageAdjustmentYAxisLeft) == 560);
static_assert(offsetof(OEMDEV, dmImageAdjustmentYAxisRight) == 568);
static_assert(offsetof(OEMDEV, dmImageEdgeDetectionEnable) == 576 && offsetof(OEMDEV, dmPad2) == 578);
static_assert(offsetof(OEMDEV, dmImageEdgeDetectionThresh1) == 584);
static_assert(offsetof(OEMDEV, dmImageEdgeDetectionThresh2) == 592);
static_assert(offsetof(OEMDEV, dmImageEdgeDetectionDilateCount) == 600);
static_assert(offsetof(OEMDEV, dmImageEdgeDetectionColor) == 602 && offsetof(OEMDEV, dmPad3) == 603);
static_assert(offsetof(OEMDEV, dmwFlipHorizontal) == 604 && offsetof(OEMDEV, dmwDiffSpeed) == 606);
static_assert(offsetof(OEMDEV, dmwDiffTemp) == 608 && offsetof(OEMDEV, dmPad4) == 610);
static_assert(offsetof(OEMDEV, dmReserved) == 612);

// The value ranges of the decimal settings, by reader.
struct Range {
  double lo, hi;
  bool Contains(double v) const { return v >= lo && v <= hi; }
};
inline constexpr Range kOriginRange{-5.0, 5.0};
inline constexpr Range kSkewRange{-10.0, 10.0};
inline constexpr Range kSideRange{0.0, 10.0};
inline constexpr Range kSideRangeDefault{-10.0, 10.0};  // the default devmode's reading
inline constexpr Range kThreshRange{0.0, 1530.0};

class TRUNIKSETTING {
 public:
  explicit TRUNIKSETTING(const SettingsServices& services);
  virtual ~TRUNIKSETTING();

  // Loads every member from the two files. 1, or 0 when ALLUSERSPROFILE cannot be read.
  int hrReadConfig();
  // Writes the setting file and, when the parameter carries one, the private devmode.
  bool hrWriteConfig(OEMCUIPPARAM* param);
  int hrWriteConfig();

  // The selected paper's index, never beyond the paper list.
  int SelectedPaper() const { return PaperNo < PaperCount ? PaperNo : 0; }
  std::u16string_view PaperNameText(int i) const;

  uint16_t PaperCount = 0;
  uint16_t PaperNo = 0;
  uint16_t VoiceGuidance = 0;
  uint16_t ImageConversion = 0;
  uint16_t ImageSettingsXML = 0;
  double ImageAdjustmentOrgX = 0, ImageAdjustmentOrgY = 0, ImageAdjustmentXAxis = 0;
  double ImageAdjustmentYAxisLeft = 0, ImageAdjustmentYAxisRight = 0;
  uint16_t ImageEdgeDetectionEnable = 0;
  double ImageEdgeDetectionThresh1 = 0, ImageEdgeDetectionThresh2 = 0;
  uint16_t ImageEdgeDetectionDilateCount = 0;
  uint8_t ImageEdgeDetectionColor = 0;
  uint16_t wFlipHorizontal = 0;
  PaperRecord Paper[kMaxPapers];
  char16_t PaperName[kMaxPapers][kNameChars] = {};
  char16_t DefaultPaperName[kNameChars] = {};
  int32_t FlipHorizontalSupported = 0;
  int32_t ImageSettingsEnabled = 1;
  int32_t UiLanguage = 0;

 private:
  bool WriteImageKeysAndRest(const std::u16string& file);
  const SettingsServices& s_;
};

// The two files' paths: ALLUSERSPROFILE joined with the file's relative path; nullopt when
// the variable cannot be read into its 520-character buffer.
std::optional<std::u16string> BaseFilePath(platform::System& system);
std::optional<std::u16string> SettingFilePath(platform::System& system);
// "Paper-000" .. "Paper-006".
std::u16string PaperSection(int index);
// The paper count the base file gives: 1..7 (0 or a missing key reads as one paper).
int BasePaperCount(platform::ProfileFiles& profiles, std::u16string_view base_file);

// The DevMode method's handling (sizes, defaults, conversion, merge).
HRESULT HandleDevMode(const SettingsServices& s, DWORD mode, OEMDMPARAM* p);
int CopyOEMDevmode(const OEMDEV* in, OEMDEV* out);
int MakeOEMDevmodeValid(const SettingsServices& s, OEMDEV* d);

}  // namespace zev::oemui
