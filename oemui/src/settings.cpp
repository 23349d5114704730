/*
 * Reads and writes the plug-in's settings in two profile files under ALLUSERSPROFILE: a base file
 * listing papers and their step tables, and a setting file holding the user's values, global and
 * per paper. TRUNIKSETTING::hrReadConfig fills the record from both files; hrWriteConfig writes it
 * back and, given a private devmode, copies the values into it. The kSettingKeys table drives both
 * directions, each row naming its key, record member, devmode member, gate and defaults.
 * HandleDevMode answers the driver's devmode modes: size, default from the files, convert by copy,
 * and merge by copy then re-reading the setting file.
 */
#include "settings.h"

#include <algorithm>
#include <cstring>

#include "numbers.h"
#include "settings_keys.h"
#include "zev/comm/format.h"
#include "zev/platform/text.h"

namespace zev::oemui {
namespace {

using comm::DIAG_CONFIG;
using comm::DIAG_DEVMODE;
using comm::DIAG_UI_ENTRY;
using comm::DIAG_UI_LEAVE;
using keys::Gate;
using keys::kSettingKeys;
using keys::kSettingSection;
using keys::SettingKey;

#ifdef _WIN32
constexpr char16_t kBaseRelative[] = u"TOVRA\\ZEV\\zev80default.ini";
constexpr char16_t kSettingRelative[] = u"TOVRA\\ZEV\\zev80Setting.Cnf";
constexpr char16_t kJoin[] = u"%s\\%s";
#else
constexpr char16_t kBaseRelative[] = u"TOVRA/ZEV/zev80default.ini";
constexpr char16_t kSettingRelative[] = u"TOVRA/ZEV/zev80Setting.Cnf";
constexpr char16_t kJoin[] = u"%s/%s";
#endif

// Every paper starts with these tables; papers beyond the listed count keep them after
// hrReadConfig.
constexpr PaperRecord kPaperAtLoad = {
    {260, 260, 260, 260, 260, 260, 260}, {90, 90, 90, 90, 90, 90, 90},
    {10, 10, 10, 10, 10, 10, 10},        {2, 2, 2, 2, 2, 2, 2}, 0, 0, 0, 0};

std::optional<std::u16string> AllUsersProfile(platform::System& system) {
  auto v = system.GetEnv(u"ALLUSERSPROFILE");
  // A value too long for a profile text buffer counts as unset, so both file paths built from it
  // are nullopt.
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
    const auto t = Text(kSettingSection, key);
    if (!t) return;
    // LeadingDecimal parses the start of the text; a value outside `r`, say 150 against 0..100, is
    // stored as 0, not clamped.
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
  // Cutting first means a stored 65537 is tested as 1; with no base path all kMaxPapers numbers
  // pass.
  const auto paper_no = static_cast<uint16_t>(stored);
  int count = kMaxPapers;
  if (const auto base = BaseFilePath(s.system)) count = BasePaperCount(s.profiles, *base);
  return paper_no < count ? paper_no : 0;
}

bool GateOpen(Gate gate, const TRUNIKSETTING& s) {
  switch (gate) {
    case Gate::ImageSettings: return s.ImageSettingsEnabled == 1;
    case Gate::Flip: return s.FlipHorizontalSupported == 1;
    case Gate::None: break;
  }
  // Gate::None, and any value not listed, leaves the key open.
  return true;
}

// A value as the setting file holds it.
std::u16string ValueText(const SettingKey& k, double v) {
  // Whole-number keys are written as unsigned decimals, so 3.7 is written "3".
  if (k.decimals == 0) return comm::FormatW(u"%d", {static_cast<unsigned>(v)});
  return FixedText(v, k.decimals);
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

std::u16string PaperSection(int index) {
  // Paper sections are the stem plus a three-digit index: index 7 gives the stem followed by
  // "-007".
  return comm::FormatW(u"%s-%03d", {keys::kPaperSectionStem, index});
}

int BasePaperCount(platform::ProfileFiles& profiles, std::u16string_view base_file) {
  const uint32_t n = profiles.GetInt(keys::kPaperListSection, keys::kPaperCount, 0, base_file);
  // A missing or zero count means one paper, the default; larger counts are cut to kMaxPapers.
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
  // Out-of-range indices give an empty view instead of reading past Paper.
  return platform::FieldText(PaperName[i], kNameChars);
}

int TRUNIKSETTING::hrReadConfig() {
  s_.diag.WriteDiagEvent(DIAG_UI_ENTRY, u"hrReadConfig entry.");
  ImageSettingsEnabled = 1;
  UiLanguage = platform::UiLanguage(s_.language);
  const auto base_path = BaseFilePath(s_.system);
  // Without ALLUSERSPROFILE the read stops here and returns 0, with only the language and image
  // gate changed.
  if (!base_path) return 0;
  s_.diag.WriteDiagEventF(DIAG_CONFIG, u"BaseFile:%s", {*base_path});
  const auto setting_path = SettingFilePath(s_.system);
  if (!setting_path) return 0;
  s_.diag.WriteDiagEventF(DIAG_CONFIG, u"SettingFile:%s", {*setting_path});
  const FileReader base(s_.profiles, *base_path);
  const FileReader setting(s_.profiles, *setting_path);

  // The base file's flag offers the left-right flip (its value is not used).
  const auto flip_flag =
      static_cast<uint16_t>(base.Int(keys::kPaperListSection, keys::kFlipFlag, keys::kFlipFlagAbsent));
  // A stored value equal to kFlipFlagAbsent reads as absent; any other stored value, even 0, turns
  // the flip on.
  FlipHorizontalSupported = flip_flag == keys::kFlipFlagAbsent ? 0 : 1;
  // Global keys come after both gates are set; a closed gate stores 0 whatever the file holds.
  for (const SettingKey& k : kSettingKeys) {
    if (k.record.per_paper()) continue;
    const auto& m = k.record.setting;
    if (!GateOpen(k.gate, *this)) m.Set(*this, 0);
    else if (k.decimals == 0) m.SetInt(*this, setting.Int(kSettingSection, k.key, k.read_config));
    else setting.Decimal(k.key, k.range, this->*m.dbl);
  }

  const uint32_t listed = base.Int(keys::kPaperListSection, keys::kPaperCount, 0);
  int n;
  // With no paper list, the built-in default name becomes the only paper.
  if (listed == 0) {
    std::memcpy(PaperName[0], DefaultPaperName, sizeof DefaultPaperName);
    n = 1;
  } else {
    n = static_cast<int>(std::min<uint32_t>(listed, kMaxPapers));
    // The name key depends on the UI language, so every paper's name is read in the user's
    // language.
    const std::u16string_view key = keys::PaperNameKey(UiLanguage);
    for (int i = 0; i < n; ++i)
      s_.profiles.GetString(PaperSection(i), key, u"", PaperName[i], kNameChars, base.file());
  }
  PaperCount = static_cast<uint16_t>(n);
  // A stored number beyond the paper list would select no paper and index past the tables:
  // the first paper stands in for it.
  if (PaperNo >= PaperCount) PaperNo = 0;

  // Each paper's step tables and colours come from the base file's section for it, its per-paper
  // user values from the setting file's section of the same name.
  for (int i = 0; i < n; ++i) {
    const std::u16string section = PaperSection(i);
    PaperRecord& r = Paper[i];
    for (const keys::PaperTable& t : keys::kPaperTables)
      for (int j = 0; j < kSpeedSteps; ++j)
        (r.*t.steps)[j] =
            static_cast<uint16_t>(base.Int(section, comm::FormatW(u"%s_%d", {t.stem, j}), 0));
    for (const keys::PaperColour& c : keys::kPaperColours)
      r.*c.member = static_cast<uint16_t>(base.Int(section, c.key, c.missing));
    for (const SettingKey& k : kSettingKeys)
      if (k.record.per_paper()) k.record.paper.SetInt(r, setting.Int(section, k.key, k.read_config));
  }
  s_.diag.WriteDiagEvent(DIAG_UI_LEAVE, u"hrReadConfig leave.");
  return 1;
}

bool TRUNIKSETTING::hrWriteConfig(OEMCUIPPARAM* param) {
  s_.diag.WriteDiagEvent(DIAG_UI_ENTRY, u"hrWriteConfig enter.");
  const auto path = SettingFilePath(s_.system);
  if (!path) return false;
  s_.diag.WriteDiagEventF(DIAG_CONFIG, u"SettingFile:%s", {*path});
  bool first = true;
  // Only the first write's failure is logged; any failure ends the write there.
  auto write = [&](std::u16string_view section, std::u16string_view key, const std::u16string& value) {
    if (s_.profiles.WriteString(section, key, value, *path)) {
      first = false;
      return true;
    }
    if (first)
      s_.diag.WriteDiagEventF(comm::DiagUiMessage(201), u"hrWriteConfig error.%d",
                              {s_.profiles.LastError()});
    return false;
  };
  for (const SettingKey& k : kSettingKeys) {
    if (k.record.per_paper()) continue;
    // A closed gate writes "0" whatever the member holds, as the read stores 0 for it.
    const std::u16string value =
        GateOpen(k.gate, *this) ? ValueText(k, k.record.setting.Get(*this)) : u"0";
    // The first failed write ends it all: later keys, the per-paper sections and the devmode stay
    // unwritten and false is returned.
    if (!write(kSettingSection, k.key, value)) return false;
  }
  // Only listed papers are written, each to its own section.
  for (int i = 0; i < std::min<int>(PaperCount, kMaxPapers); ++i) {
    const std::u16string section = PaperSection(i);
    for (const SettingKey& k : kSettingKeys)
      if (k.record.per_paper() && !write(section, k.key, ValueText(k, k.record.paper.Get(Paper[i]))))
        return false;
  }

  if (param && param->pOEMDM) {
    s_.diag.WriteDiagEvent(comm::DiagUiMessage(205), u"Set Private DevMode Members");
    auto* dm = static_cast<OEMDEV*>(param->pOEMDM);
    // SelectedPaper decides whose per-paper values the devmode gets; global keys behind a closed
    // gate go in as 0.
    const int paper = SelectedPaper();
    for (const SettingKey& k : kSettingKeys) {
      double v = 0;
      if (k.record.per_paper()) v = k.record.paper.Get(Paper[paper]);
      else if (GateOpen(k.gate, *this)) v = k.record.setting.Get(*this);
      k.devmode.Set(*dm, v);
    }
    dm->dmPaperNo = static_cast<uint16_t>(paper);  // the paper whose steps the devmode carries
    s_.diag.WriteDiagEventF(DIAG_DEVMODE, u"hrWriteConfig dmPaperNo:%d", {unsigned{dm->dmPaperNo}});
  }
  s_.diag.WriteDiagEvent(DIAG_UI_LEAVE, u"hrWriteConfig leave.");
  return true;
}

// Integer form for callers with no parameter block: no devmode is touched.
int TRUNIKSETTING::hrWriteConfig() { return hrWriteConfig(nullptr) ? 1 : 0; }

// ---- The private devmode ----

namespace {

void Header(OEMDEV* d) {
  d->dmSize = kOemDevSize;
  d->dmSignature = kOemSignature;
  d->dmVersion = kOemVersion;
}

void ClearText(OEMDEV* d) { std::memset(d->dmText, 0, sizeof d->dmText); }

// Default reads decimals by each row's default_read rule; MakeValid reads every decimal through
// DecimalOrZero.
enum class DevmodeReader { Default, MakeValid };

// Every member of a devmode from the setting file, as the default devmode (mode 2) or
// MakeOEMDevmodeValid reads it.
void ReadDevmode(const SettingsServices& s, const FileReader& f, DevmodeReader reader, OEMDEV& d) {
  const SettingKey& paper_no = kSettingKeys[keys::kPaperNoRow];
  // The paper number is read first because per-paper keys come from that paper's section.
  const uint16_t paper = CorrectedPaper(s, f.Int(kSettingSection, paper_no.key, paper_no.devmode_readers));
  const std::u16string paper_section = PaperSection(paper);
  for (const SettingKey& k : kSettingKeys) {
    // The paper-number row stores the corrected number, not the raw value.
    if (&k == &paper_no) {
      d.dmPaperNo = paper;
    } else if (k.decimals == 0) {
      const auto section = k.record.per_paper() ? std::u16string_view(paper_section) : kSettingSection;
      k.devmode.SetInt(d, f.Int(section, k.key, k.devmode_readers));
    } else if (reader == DevmodeReader::MakeValid) {
      d.*k.devmode.dbl = f.DecimalOrZero(k.key, k.range);
    } else if (k.default_read.whole_number) {
      // An empty value leaves the member as it was; otherwise LeadingShort takes the text's
      // leading whole number.
      if (const auto t = f.Text(kSettingSection, k.key)) d.*k.devmode.dbl = LeadingShort(*t);
    } else {
      f.Decimal(k.key, k.default_read.range, d.*k.devmode.dbl);
    }
  }
}

// Every member of a devmode as the readers set it when ALLUSERSPROFILE cannot be read.
void DevmodeWithoutFiles(OEMDEV& d) {
  // Each row's devmode_readers default is stored, for whole and decimal members alike.
  for (const SettingKey& k : kSettingKeys) k.devmode.Set(d, k.devmode_readers);
}

}  // namespace

int CopyOEMDevmode(const OEMDEV* in, OEMDEV* out) {
  if (!in || !out) return 0;
  // Matching signatures copy the input over a cleared output; otherwise the output is zeroed and
  // given a fresh header.
  if (in->dmSignature == out->dmSignature) {
    ClearText(out);
    // Zeroed first so members past a shorter input's dmSize read 0 rather than the output's old
    // values.
    out->dmPaperNo = out->dmVoiceGuidance = out->dmImageConversion = 0;
    out->dmwFlipHorizontal = out->dmwDiffSpeed = out->dmwDiffTemp = 0;
    out->dmReserved = 0;
    // Neither size field may carry the copy past the 616 bytes the block has.
    const size_t n = std::min({size_t{out->dmSize}, size_t{in->dmSize}, size_t{kOemDevSize}});
    if (in != out) std::memmove(out, in, n);
    // Rewritten after the copy so the output carries this block's size and version whatever the
    // input claimed.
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
  // The header is set before reading, so a block with any header comes out as one of this size and
  // version.
  Header(d);
  s.diag.WriteDiagEvent(DIAG_CONFIG, u"MakeOEMDevmodeValid");
  if (const auto path = SettingFilePath(s.system)) {
    s.diag.WriteDiagEventF(DIAG_CONFIG, u"DevMode SettingFile:%s", {*path});
    ReadDevmode(s, FileReader(s.profiles, *path), DevmodeReader::MakeValid, *d);
  } else {
    // With no setting path an empty environment string is logged and the rows' defaults are used.
    s.diag.WriteDiagEventF(DIAG_CONFIG, u"cEnvStr:%s", {u""});
    DevmodeWithoutFiles(*d);
  }
  ClearText(d);
  // Text and the reserved member are cleared whether the file was read or not.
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
    ReadDevmode(s, FileReader(s.profiles, *path), DevmodeReader::Default, *out);
  } else {
    s.diag.WriteDiagEventF(DIAG_CONFIG, u"cEnvStr:%s", {u""});
    DevmodeWithoutFiles(*out);
  }
  ClearText(out);
  out->dmReserved = 0;
  s.diag.WriteDiagEventF(DIAG_DEVMODE, u"pOEMDevOut dmPaperNo:%d", {unsigned{out->dmPaperNo}});
}

}  // namespace

HRESULT HandleDevMode(const SettingsServices& s, DWORD mode, OEMDMPARAM* p) {
  // A missing parameter block, or a mode outside OEMDM_SIZE..OEMDM_MERGE, fails with
  // ERROR_INVALID_PARAMETER.
  if (!p || mode < OEMDM_SIZE || mode > OEMDM_MERGE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  auto* in = static_cast<const OEMDEV*>(p->pOEMDMIn);
  auto* out = static_cast<OEMDEV*>(p->pOEMDMOut);
  switch (mode) {
    case OEMDM_SIZE:
      // Only the block size is reported; no block is read or written.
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
      // Convert copies only, and answers S_OK even when CopyOEMDevmode returns 0 for a null block.
      CopyOEMDevmode(in, out);
      return S_OK;
    default:
      // Merge, the remaining mode: copy the input, then re-read every member from the setting
      // file, so the file's values replace the copied ones.
      CopyOEMDevmode(in, out);
      MakeOEMDevmodeValid(s, out);
      return S_OK;
  }
}

}  // namespace zev::oemui
