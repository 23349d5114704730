// The numbered XML settings file of a batch converter: location, reading, normalisation,
// validation and trace.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace grapheltor {

struct CorrectionPlan;

// Pixel count of an A4 page at 300 dpi (2480 x 3508): the upper end of the area classes.
inline constexpr std::int32_t kA4PixelCount = 8699840;

struct AreaEntry {
  std::int32_t begin = 0;
  std::int32_t end = 0;  // BlobSize
  std::int32_t tableNo = 0;
};

// Table flag bits.
inline constexpr std::int32_t kTableUnlimited = 0x1;  // result not limited to the range
inline constexpr std::int32_t kTableAbsolute = 0x2;   // Value is a gray value, not a factor

using GrayRange = std::pair<std::int32_t, std::int32_t>;  // (begin, end), both inclusive

struct CorrectionTable {
  std::int32_t flags = 0;
  std::int32_t divisionNum = 0;
  std::map<GrayRange, double> ranges;
};

// ConvertionFlags bits.
inline constexpr std::int32_t kStartWhite = 0x1;
inline constexpr std::int32_t kRawToneTable = 0x2;

struct ConverterSettings {
  std::uint32_t number = 0;
  std::string description;
  std::int32_t convertionFlags = 0;
  std::vector<AreaEntry> areaList;
  std::map<std::int32_t, CorrectionTable> tables;
  std::int32_t minimumPixel = 0;
  std::int32_t maximumPixel = 0;
  std::string outputDir;
  std::uint32_t imageOutput = 0;
  std::uint32_t logOutput = 0;
};

// Full path of settings file `settingsNo`; openFlags bit 0 selects the executable's folder.
std::string SettingsPath(int settingsNo, int openFlags);

// Reads the file for settingsNo (range check, location, parse, AreaList normalisation).
int LoadSettings(int settingsNo, int openFlags, ConverterSettings& out);
// Parses a document held in memory into `out` (which keeps its number) and normalises the
// AreaList. Any malformed input answers GRAPHELTOR_STATUS_READXML_ERROR.
int ParseSettings(const std::string& document, int openFlags, ConverterSettings& out);
void NormaliseAreaList(std::vector<AreaEntry>& list);

// Writes the settings trace (callers check LogOutput).
void TraceSettings(const ConverterSettings& s);
// Checks the values and the size of the plan built from them, writing each message to the
// trace; returns a status.
int ValidateSettings(const ConverterSettings& s, const CorrectionPlan& plan);

}  // namespace grapheltor
