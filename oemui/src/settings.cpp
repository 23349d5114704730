#include "settings.h"

#include <algorithm>
#include <cstring>

#include "numbers.h"
#include "zev/comm/format.h"
#include "zev/platform/text.h"

namespace zev::oemui {
namespace {

using comm::DIAG_CONFIG;
using comm::DIAG_DEVMODE;
using comm::DIAG_UI_ENTRY;
using comm::DIAG_UI_LEAVE;

#ifdef _WIN32
constexpr char16_t kBaseRelative[] = u"TOVRA\\ZEV\\zev80default.ini";
constexpr char16_t kSettingRelative[] = u"TOVRA\\ZEV\\zev80Setting.Cnf";
constexpr char16_t kJoin[] = u"%s\\%s";
#else
constexpr char16_t kBaseRelative[] = u"TOVRA/ZEV/zev80default.ini";
constexpr char16_t kSettingRelative[] = u"TOVRA/ZEV/zev80Setting.Cnf";
constexpr char16_t kJoin[] = u"%s/%s";
#endif
constexpr char16_t kSetting[] = u"Setting";
constexpr char16_t kPaperList[] = u"PaperList";
constexpr uint16_t kFlagAbsent = 9999;

constexpr PaperRecord kPaperAtLoad = {
    {260, 260, 260, 260, 260, 260, 260}, {90, 90, 90, 90, 90, 90, 90},
    {10, 10, 10, 10, 10, 10, 10},        {2, 2, 2, 2, 2, 2, 2}, 0, 0, 0, 0};

std::optional<std::u16string> AllUsersProfile(platform::System& system) {
  auto v = system.GetEnv(u"ALLUSERSPROFILE");
  if (!v || v->size() >= kProfileTextChars) return std::nullopt;
  return v;
}

std::u16string Join(const std::u16string& folder, std::u16string_view relative) {
  return comm::FormatW(kJoin, {folder, relative}, SIZE_MAX);
}

// Reads of one profile file by the rules the readers share.
class FileReader {
 public:
  FileReader(platform::ProfileFiles& p, std::u16string file) : p_(p), file_(std::move(file)) {}

  uint32_t Int(std::u16string_view section, std::u16string_view key, int32_t def) const {
    return p_.GetInt(section, key, def, file_);
  }
  // The text of a decimal key (default "0"); nullopt when the key is present but empty.
  std::optional<std::u16string> Text(std::u16string_view section, std::u16string_view key) const {
    char16_t buf[kProfileTextChars] = {};
    const uint32_t n = p_.GetString(section, key, u"0", buf, kProfileTextChars, file_);
    if (n == 0) return std::nullopt;
    return std::u16string(buf, n);
  }
  // A decimal by the reader rules: outside its range reads as 0; empty leaves `member`.
  void Decimal(std::u16string_view key, Range r, double& member) const {
    const auto t = Text(kSetting, key);
    if (!t) return;
    const double v = LeadingDecimal(*t);
    member = r.Contains(v) ? v : 0.0;
  }
  // The same, but an empty value reads as 0 (MakeOEMDevmodeValid).
  double DecimalOrZero(std::u16string_view key, Range r) const {
    double v = 0.0;
    Decimal(key, r, v);
    return v;
  }
  const std::u16string& file() const { return file_; }

 private:
  platform::ProfileFiles& p_;
  std::u16string file_;
};

// The paper a devmode reader takes the speed and temperature steps from: the stored
// number, cut to the 16 bits the record and the devmode keep (as hrReadConfig cuts it, so the
// page and the job agree), when the base file lists that paper, else the first paper.
uint16_t CorrectedPaper(const SettingsServices& s, uint32_t stored) {
  const auto paper_no = static_cast<uint16_t>(stored);
  int count = kMaxPapers;
  if (const auto base = BaseFilePath(s.system)) count = BasePaperCount(s.profiles, *base);
  return paper_no < count ? paper_no : 0;
}

}  // namespace

std::optional<std::u16string> BaseFilePath(platform::System& system) {
  const auto folder = AllUsersProfile(system);
  if (!folder) return std::nullopt;
  return Join(*folder, kBaseRelative);
}

std::optional<std::u16string> SettingFilePath(platform::System& system) {
  const auto folder = AllUsersProfile(system);
  if (!folder) return std::nullopt;
  return Join(*folder, kSettingRelative);
}

std::u16string PaperSection(int index) { return comm::FormatW(u"%s-%03d", {u"Paper", index}); }

int BasePaperCount(platform::ProfileFiles& profiles, std::u16string_view base_file) {
  const uint32_t n = profiles.GetInt(kPaperList, u"PaperCount", 0, base_file);
  if (n == 0) return 1;
  return static_cast<int>(std::min<uint32_t>(n, kMaxPapers));
}

TRUNIKSETTING::TRUNIKSETTING(const SettingsServices& services) : s_(services) {
  for (PaperRecord& p : Paper) p = kPaperAtLoad;
  std::u16string_view dflt = u"標準用紙";
  dflt.copy(DefaultPaperName, dflt.size());
}

TRUNIKSETTING::~TRUNIKSETTING() = default;

std::u16string_view TRUNIKSETTING::PaperNameText(int i) const {
  if (i < 0 || i >= kMaxPapers) return {};
  return platform::FieldText(PaperName[i], kNameChars);
}

int TRUNIKSETTING::hrReadConfig() {
  s_.diag.WriteDiagEvent(DIAG_UI_ENTRY, u"hrReadConfig entry.");
  ImageSettingsEnabled = 1;
  UiLanguage = platform::UiLanguage(s_.language);
  const auto base_path = BaseFilePath(s_.system);
  if (!base_path) return 0;
  s_.diag.WriteDiagEventF(DIAG_CONFIG, u"BaseFile:%s", {*base_path});
  const auto setting_path = SettingFilePath(s_.system);
  if (!setting_path) return 0;
  s_.diag.WriteDiagEventF(DIAG_CONFIG, u"SettingFile:%s", {*setting_path});
  const FileReader base(s_.profiles, *base_path);
  const FileReader setting(s_.profiles, *setting_path);

  PaperNo = static_cast<uint16_t>(setting.Int(kSetting, u"PaperNo", 0));

  const uint32_t listed = base.Int(kPaperList, u"PaperCount", 0);
  int n;
  if (listed == 0) {
    std::memcpy(PaperName[0], DefaultPaperName, sizeof DefaultPaperName);
    n = 1;
  } else {
    n = static_cast<int>(std::min<uint32_t>(listed, kMaxPapers));
    const char16_t* key = UiLanguage == platform::kUiJapanese  ? u"PaperName"
                          : UiLanguage == platform::kUiChinese ? u"PaperName_CN"
                                                               : u"PaperName_EN";
    for (int i = 0; i < n; ++i)
      s_.profiles.GetString(PaperSection(i), key, u"", PaperName[i], kNameChars, base.file());
  }
  PaperCount = static_cast<uint16_t>(n);
  // A stored number beyond the paper list would select no paper and index past the tables:
  // the first paper stands in for it.
  if (PaperNo >= PaperCount) PaperNo = 0;

  for (int i = 0; i < n; ++i) {
    const std::u16string section = PaperSection(i);
    PaperRecord& r = Paper[i];
    for (int j = 0; j < kSpeedSteps; ++j) {
      auto key = [j](std::u16string_view stem) { return comm::FormatW(u"%s_%d", {stem, j}); };
      r.temperature[j] = static_cast<uint16_t>(base.Int(section, key(u"StdSpeedTemperature"), 0));
      r.density[j] = static_cast<uint16_t>(base.Int(section, key(u"StdSpeedDensity"), 0));
      r.speed[j] = static_cast<uint16_t>(base.Int(section, key(u"StdSpeedSpeed"), 0));
      r.platen[j] = static_cast<uint16_t>(base.Int(section, key(u"StdSpeedPlaten"), 0));
    }
    r.EdgeColorLight = static_cast<uint16_t>(base.Int(section, u"EdgeDetection_Color_Light", 127));
    r.EdgeColorDark = static_cast<uint16_t>(base.Int(section, u"EdgeDetection_Color_Dark", 0));
    r.DiffSpeed = static_cast<uint16_t>(setting.Int(section, u"DiffSpeed", 3));
    r.DiffTemp = static_cast<uint16_t>(setting.Int(section, u"DiffTemp", 1));
  }

  VoiceGuidance = static_cast<uint16_t>(setting.Int(kSetting, u"VoiceGuidance", 1));
  ImageConversion = static_cast<uint16_t>(setting.Int(kSetting, u"ImageConversion", 1));
  ImageSettingsXML = static_cast<uint16_t>(setting.Int(kSetting, u"ImageSettingsXML", 0));
  setting.Decimal(u"ImageAdjustmentOrgX", kOriginRange, ImageAdjustmentOrgX);
  setting.Decimal(u"ImageAdjustmentOrgY", kOriginRange, ImageAdjustmentOrgY);
  setting.Decimal(u"ImageAdjustmentXAxis", kSkewRange, ImageAdjustmentXAxis);
  setting.Decimal(u"ImageAdjustmentYAxisLeft", kSideRange, ImageAdjustmentYAxisLeft);
  setting.Decimal(u"ImageAdjustmentYAxisRight", kSideRange, ImageAdjustmentYAxisRight);
  ImageEdgeDetectionEnable =
      static_cast<uint16_t>(setting.Int(kSetting, u"ImageEdgeDetectionEnable", 0));
  setting.Decimal(u"ImageEdgeDetectionThresh1", kThreshRange, ImageEdgeDetectionThresh1);
  setting.Decimal(u"ImageEdgeDetectionThresh2", kThreshRange, ImageEdgeDetectionThresh2);
  ImageEdgeDetectionDilateCount =
      static_cast<uint16_t>(setting.Int(kSetting, u"ImageEdgeDetectionDilateCount", 0));
  ImageEdgeDetectionColor =
      static_cast<uint8_t>(setting.Int(kSetting, u"ImageEdgeDetectionColor", 0));

  if (static_cast<uint16_t>(base.Int(kPaperList, u"FlipHorizontalFLAG", kFlagAbsent)) ==
      kFlagAbsent) {
    FlipHorizontalSupported = 0;
    wFlipHorizontal = 0;
  } else {
    FlipHorizontalSupported = 1;
    wFlipHorizontal = static_cast<uint16_t>(setting.Int(kSetting, u"wFlipHorizontal", 0));
  }
  s_.diag.WriteDiagEvent(DIAG_UI_LEAVE, u"hrReadConfig leave.");
  return 1;
}

bool TRUNIKSETTING::WriteImageKeysAndRest(const std::u16string& file) {
  auto& p = s_.profiles;
  auto d = [](unsigned v) { return comm::FormatW(u"%d", {v}); };
  const bool on = ImageSettingsEnabled == 1;
  const std::u16string zero = u"0";
  const std::pair<const char16_t*, std::u16string> image[] = {
      {u"ImageConversion", on ? d(ImageConversion) : zero},
      {u"ImageSettingsXML", on ? d(ImageSettingsXML) : zero},
      {u"ImageAdjustmentOrgX", on ? FixedText(ImageAdjustmentOrgX, 1) : zero},
      {u"ImageAdjustmentOrgY", on ? FixedText(ImageAdjustmentOrgY, 1) : zero},
      {u"ImageAdjustmentXAxis", on ? FixedText(ImageAdjustmentXAxis, 1) : zero},
      {u"ImageAdjustmentYAxisLeft", on ? FixedText(ImageAdjustmentYAxisLeft, 1) : zero},
      {u"ImageAdjustmentYAxisRight", on ? FixedText(ImageAdjustmentYAxisRight, 1) : zero},
      {u"ImageEdgeDetectionEnable", on ? d(ImageEdgeDetectionEnable) : zero},
      {u"ImageEdgeDetectionThresh1", on ? FixedText(ImageEdgeDetectionThresh1, 2) : zero},
      {u"ImageEdgeDetectionThresh2", on ? FixedText(ImageEdgeDetectionThresh2, 2) : zero},
      {u"ImageEdgeDetectionDilateCount", on ? d(ImageEdgeDetectionDilateCount) : zero},
      {u"ImageEdgeDetectionColor", on ? d(ImageEdgeDetectionColor) : zero},
  };
  if (!p.WriteString(kSetting, u"VoiceGuidance", d(VoiceGuidance), file)) return false;
  for (const auto& [key, value] : image)
    if (!p.WriteString(kSetting, key, value, file)) return false;
  if (!p.WriteString(kSetting, u"wFlipHorizontal",
                     d(FlipHorizontalSupported == 1 ? wFlipHorizontal : 0), file))
    return false;
  for (int i = 0; i < std::min<int>(PaperCount, kMaxPapers); ++i) {
    const std::u16string section = PaperSection(i);
    if (!p.WriteString(section, u"DiffSpeed", d(Paper[i].DiffSpeed), file)) return false;
    if (!p.WriteString(section, u"DiffTemp", d(Paper[i].DiffTemp), file)) return false;
  }
  return true;
}

bool TRUNIKSETTING::hrWriteConfig(OEMCUIPPARAM* param) {
  s_.diag.WriteDiagEvent(DIAG_UI_ENTRY, u"hrWriteConfig enter.");
  const auto path = SettingFilePath(s_.system);
  if (!path) return false;
  s_.diag.WriteDiagEventF(DIAG_CONFIG, u"SettingFile:%s", {*path});
  if (!s_.profiles.WriteString(kSetting, u"PaperNo", comm::FormatW(u"%d", {unsigned{PaperNo}}), *path)) {
    s_.diag.WriteDiagEventF(comm::DiagUiMessage(201), u"hrWriteConfig error.%d",
                            {s_.profiles.LastError()});
    return false;
  }
  if (!WriteImageKeysAndRest(*path)) return false;

  if (param && param->pOEMDM) {
    s_.diag.WriteDiagEvent(comm::DiagUiMessage(205), u"Set Private DevMode Members");
    auto* dm = static_cast<OEMDEV*>(param->pOEMDM);
    const bool on = ImageSettingsEnabled == 1;
    const int paper = SelectedPaper();
    dm->dmPaperNo = static_cast<uint16_t>(paper);
    dm->dmVoiceGuidance = VoiceGuidance;
    dm->dmImageConversion = on ? ImageConversion : 0;
    dm->dmImageSettingsXML = on ? ImageSettingsXML : 0;
    dm->dmImageAdjustmentOrgX = on ? ImageAdjustmentOrgX : 0;
    dm->dmImageAdjustmentOrgY = on ? ImageAdjustmentOrgY : 0;
    dm->dmImageAdjustmentXAxis = on ? ImageAdjustmentXAxis : 0;
    dm->dmImageAdjustmentYAxisLeft = on ? ImageAdjustmentYAxisLeft : 0;
    dm->dmImageAdjustmentYAxisRight = on ? ImageAdjustmentYAxisRight : 0;
    dm->dmImageEdgeDetectionEnable = on ? ImageEdgeDetectionEnable : 0;
    dm->dmImageEdgeDetectionThresh1 = on ? ImageEdgeDetectionThresh1 : 0;
    dm->dmImageEdgeDetectionThresh2 = on ? ImageEdgeDetectionThresh2 : 0;
    dm->dmImageEdgeDetectionDilateCount = on ? ImageEdgeDetectionDilateCount : 0;
    dm->dmImageEdgeDetectionColor = on ? ImageEdgeDetectionColor : 0;
    dm->dmwFlipHorizontal = FlipHorizontalSupported == 1 ? wFlipHorizontal : 0;
    dm->dmwDiffSpeed = Paper[paper].DiffSpeed;
    dm->dmwDiffTemp = Paper[paper].DiffTemp;
    s_.diag.WriteDiagEventF(DIAG_DEVMODE, u"hrWriteConfig dmPaperNo:%d", {unsigned{dm->dmPaperNo}});
  }
  s_.diag.WriteDiagEvent(DIAG_UI_LEAVE, u"hrWriteConfig leave.");
  return true;
}

int TRUNIKSETTING::hrWriteConfig() { return hrWriteConfig(nullptr) ? 1 : 0; }

// ---- The private devmode ----

namespace {

void Header(OEMDEV* d) {
  d->dmSize = kOemDevSize;
  d->dmSignature = kOemSignature;
  d->dmVersion = kOemVersion;
}

void ClearText(OEMDEV* d) { std::memset(d->dmText, 0, sizeof d->dmText); }

}  // namespace

int CopyOEMDevmode(const OEMDEV* in, OEMDEV* out) {
  if (!in || !out) return 0;
  if (in->dmSignature == out->dmSignature) {
    ClearText(out);
    out->dmPaperNo = out->dmVoiceGuidance = out->dmImageConversion = 0;
    out->dmwFlipHorizontal = out->dmwDiffSpeed = out->dmwDiffTemp = 0;
    out->dmReserved = 0;
    // Neither size field may carry the copy past the 616 bytes the block has.
    const size_t n = std::min({size_t{out->dmSize}, size_t{in->dmSize}, size_t{kOemDevSize}});
    if (in != out) std::memmove(out, in, n);
    out->dmSize = kOemDevSize;
    out->dmVersion = kOemVersion;
  } else {
    std::memset(out, 0, sizeof *out);
    Header(out);
  }
  return 1;
}

int MakeOEMDevmodeValid(const SettingsServices& s, OEMDEV* d) {
  if (!d) return 0;
  Header(d);
  s.diag.WriteDiagEvent(DIAG_CONFIG, u"MakeOEMDevmodeValid");
  OEMDEV v{};
  v.dmVoiceGuidance = 1;
  v.dmwDiffSpeed = 3;
  v.dmwDiffTemp = 3;
  if (const auto path = SettingFilePath(s.system)) {
    s.diag.WriteDiagEventF(DIAG_CONFIG, u"DevMode SettingFile:%s", {*path});
    const FileReader f(s.profiles, *path);
    v.dmPaperNo = CorrectedPaper(s, f.Int(kSetting, u"PaperNo", 0));
    v.dmVoiceGuidance = static_cast<uint16_t>(f.Int(kSetting, u"VoiceGuidance", 1));
    v.dmImageConversion = static_cast<uint16_t>(f.Int(kSetting, u"ImageConversion", 0));
    v.dmImageSettingsXML = static_cast<uint16_t>(f.Int(kSetting, u"ImageSettingsXML", 0));
    v.dmImageAdjustmentOrgX = f.DecimalOrZero(u"ImageAdjustmentOrgX", kOriginRange);
    v.dmImageAdjustmentOrgY = f.DecimalOrZero(u"ImageAdjustmentOrgY", kOriginRange);
    v.dmImageAdjustmentXAxis = f.DecimalOrZero(u"ImageAdjustmentXAxis", kSkewRange);
    v.dmImageAdjustmentYAxisLeft = f.DecimalOrZero(u"ImageAdjustmentYAxisLeft", kSideRange);
    v.dmImageAdjustmentYAxisRight = f.DecimalOrZero(u"ImageAdjustmentYAxisRight", kSideRange);
    v.dmImageEdgeDetectionThresh1 = f.DecimalOrZero(u"ImageEdgeDetectionThresh1", kThreshRange);
    v.dmImageEdgeDetectionThresh2 = f.DecimalOrZero(u"ImageEdgeDetectionThresh2", kThreshRange);
    v.dmImageEdgeDetectionEnable =
        static_cast<uint16_t>(f.Int(kSetting, u"ImageEdgeDetectionEnable", 0));
    v.dmImageEdgeDetectionDilateCount =
        static_cast<uint16_t>(f.Int(kSetting, u"ImageEdgeDetectionDilateCount", 0));
    v.dmImageEdgeDetectionColor =
        static_cast<uint8_t>(f.Int(kSetting, u"ImageEdgeDetectionColor", 0));
    v.dmwFlipHorizontal = static_cast<uint16_t>(f.Int(kSetting, u"wFlipHorizontal", 0));
    const std::u16string section = PaperSection(v.dmPaperNo);
    v.dmwDiffSpeed = static_cast<uint16_t>(f.Int(section, u"DiffSpeed", 3));
    v.dmwDiffTemp = static_cast<uint16_t>(f.Int(section, u"DiffTemp", 3));
  } else {
    s.diag.WriteDiagEventF(DIAG_CONFIG, u"cEnvStr:%s", {u""});
  }
  ClearText(d);
  d->dmPaperNo = v.dmPaperNo;
  d->dmVoiceGuidance = v.dmVoiceGuidance;
  d->dmImageConversion = v.dmImageConversion;
  d->dmImageSettingsXML = v.dmImageSettingsXML;
  d->dmImageAdjustmentOrgX = v.dmImageAdjustmentOrgX;
  d->dmImageAdjustmentOrgY = v.dmImageAdjustmentOrgY;
  d->dmImageAdjustmentXAxis = v.dmImageAdjustmentXAxis;
  d->dmImageAdjustmentYAxisLeft = v.dmImageAdjustmentYAxisLeft;
  d->dmImageAdjustmentYAxisRight = v.dmImageAdjustmentYAxisRight;
  d->dmImageEdgeDetectionEnable = v.dmImageEdgeDetectionEnable;
  d->dmImageEdgeDetectionThresh1 = v.dmImageEdgeDetectionThresh1;
  d->dmImageEdgeDetectionThresh2 = v.dmImageEdgeDetectionThresh2;
  d->dmImageEdgeDetectionDilateCount = v.dmImageEdgeDetectionDilateCount;
  d->dmImageEdgeDetectionColor = v.dmImageEdgeDetectionColor;
  d->dmwFlipHorizontal = v.dmwFlipHorizontal;
  d->dmwDiffSpeed = v.dmwDiffSpeed;
  d->dmwDiffTemp = v.dmwDiffTemp;
  d->dmReserved = 0;
  s.diag.WriteDiagEventF(DIAG_DEVMODE, u"pOEMDevmode->dmPaperNo:%d", {unsigned{d->dmPaperNo}});
  s.diag.WriteDiagEventF(DIAG_DEVMODE, u"pOEMDevmode->dmwDiffSpeed:%d", {unsigned{d->dmwDiffSpeed}});
  return 1;
}

namespace {

void DefaultDevmode(const SettingsServices& s, OEMDEV* out) {
  Header(out);
  if (const auto path = SettingFilePath(s.system)) {
    s.diag.WriteDiagEventF(DIAG_CONFIG, u"DevMode SettingFile:%s", {*path});
    const FileReader f(s.profiles, *path);
    const uint16_t paper = CorrectedPaper(s, f.Int(kSetting, u"PaperNo", 0));
    const auto voice = static_cast<uint16_t>(f.Int(kSetting, u"VoiceGuidance", 1));
    const auto conversion = static_cast<uint16_t>(f.Int(kSetting, u"ImageConversion", 0));
    const auto flip = static_cast<uint16_t>(f.Int(kSetting, u"wFlipHorizontal", 0));
    const std::u16string section = PaperSection(paper);
    const auto diff_speed = static_cast<uint16_t>(f.Int(section, u"DiffSpeed", 3));
    const auto diff_temp = static_cast<uint16_t>(f.Int(section, u"DiffTemp", 3));
    ClearText(out);
    out->dmPaperNo = paper;
    out->dmVoiceGuidance = voice;
    out->dmImageConversion = conversion;
    out->dmImageSettingsXML = static_cast<uint16_t>(f.Int(kSetting, u"ImageSettingsXML", 0));
    f.Decimal(u"ImageAdjustmentOrgX", kOriginRange, out->dmImageAdjustmentOrgX);
    f.Decimal(u"ImageAdjustmentOrgY", kOriginRange, out->dmImageAdjustmentOrgY);
    f.Decimal(u"ImageAdjustmentXAxis", kSkewRange, out->dmImageAdjustmentXAxis);
    f.Decimal(u"ImageAdjustmentYAxisLeft", kSideRangeDefault, out->dmImageAdjustmentYAxisLeft);
    f.Decimal(u"ImageAdjustmentYAxisRight", kSideRangeDefault, out->dmImageAdjustmentYAxisRight);
    out->dmImageEdgeDetectionEnable =
        static_cast<uint16_t>(f.Int(kSetting, u"ImageEdgeDetectionEnable", 0));
    // The default devmode has always read the thresholds as whole numbers.
    if (const auto t = f.Text(kSetting, u"ImageEdgeDetectionThresh1"))
      out->dmImageEdgeDetectionThresh1 = LeadingShort(*t);
    if (const auto t = f.Text(kSetting, u"ImageEdgeDetectionThresh2"))
      out->dmImageEdgeDetectionThresh2 = LeadingShort(*t);
    out->dmImageEdgeDetectionDilateCount =
        static_cast<uint16_t>(f.Int(kSetting, u"ImageEdgeDetectionDilateCount", 0));
    out->dmImageEdgeDetectionColor =
        static_cast<uint8_t>(f.Int(kSetting, u"ImageEdgeDetectionColor", 0));
    out->dmwFlipHorizontal = flip;
    out->dmwDiffSpeed = diff_speed;
    out->dmwDiffTemp = diff_temp;
  } else {
    s.diag.WriteDiagEventF(DIAG_CONFIG, u"cEnvStr:%s", {u""});
    ClearText(out);
    out->dmPaperNo = 0;
    out->dmVoiceGuidance = 1;
    out->dmImageConversion = out->dmImageSettingsXML = 0;
    out->dmImageAdjustmentOrgX = out->dmImageAdjustmentOrgY = out->dmImageAdjustmentXAxis = 0;
    out->dmImageAdjustmentYAxisLeft = out->dmImageAdjustmentYAxisRight = 0;
    out->dmImageEdgeDetectionEnable = 0;
    out->dmImageEdgeDetectionThresh1 = out->dmImageEdgeDetectionThresh2 = 0;
    out->dmImageEdgeDetectionDilateCount = 0;
    out->dmImageEdgeDetectionColor = 0;
    out->dmwFlipHorizontal = 0;
    out->dmwDiffSpeed = 3;
    out->dmwDiffTemp = 3;
  }
  out->dmReserved = 0;
  s.diag.WriteDiagEventF(DIAG_DEVMODE, u"pOEMDevOut dmPaperNo:%d", {unsigned{out->dmPaperNo}});
}

}  // namespace

HRESULT HandleDevMode(const SettingsServices& s, DWORD mode, OEMDMPARAM* p) {
  if (!p || mode < OEMDM_SIZE || mode > OEMDM_MERGE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  auto* in = static_cast<const OEMDEV*>(p->pOEMDMIn);
  auto* out = static_cast<OEMDEV*>(p->pOEMDMOut);
  switch (mode) {
    case OEMDM_SIZE:
      p->cbBufSize = kOemDevSize;
      return S_OK;
    case OEMDM_DEFAULT:
      // A default needs somewhere to go; without an output block there is nothing to fill.
      if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
      }
      DefaultDevmode(s, out);
      return S_OK;
    case OEMDM_CONVERT:
      CopyOEMDevmode(in, out);
      return S_OK;
    default:
      CopyOEMDevmode(in, out);
      MakeOEMDevmodeValid(s, out);
      return S_OK;
  }
}

}  // namespace zev::oemui
