/*
 * Tests how converter settings XML is read, checked and logged. ParseSettings fills a
 * ConverterSettings, LoadSettings and SettingsPath locate the numbered file, BuildPlan and
 * ValidateSettings check the result, and TraceSettings writes it to the log. Helpers wrap bodies
 * in a Grapheltor root, compare area lists, build deeply nested documents, run parsing on a small
 * stack and collect trace log messages. The cases pin down how areas are sorted and completed, how
 * gray tables are filtered and scaled, how numbers and text are decoded, which documents are
 * refused and how deep nesting is bounded.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "grapheltor.h"
#include "plan.h"
#include "settings.h"
#include "test_util.h"
#include "trace.h"

using namespace grapheltor;

namespace {

// Wraps body in a Grapheltor root; when status is given the caller checks the result itself,
// otherwise anything but success fails the test.
ConverterSettings Parse(const std::string& body, int openFlags = 0, int* status = nullptr) {
  ConverterSettings s;
  const int st = ParseSettings("<Grapheltor>" + body + "</Grapheltor>", openFlags, s);
  if (status) *status = st;
  else EXPECT_EQ(st, GRAPHELTOR_STATUS_SUCCESS) << body;
  return s;
}

// Parses the document exactly as given, with no root added and flags 0.
int ParseStatus(const std::string& document) {
  ConverterSettings s;
  return ParseSettings(document, 0, s);
}

struct Area {
  std::int32_t begin, end, table;
};

void ExpectAreas(const ConverterSettings& s, const std::vector<Area>& want) {
  // ASSERT stops the test on a size mismatch, so the loop never indexes past either list.
  ASSERT_EQ(s.areaList.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(s.areaList[i].begin, want[i].begin) << i;
    EXPECT_EQ(s.areaList[i].end, want[i].end) << i;
    EXPECT_EQ(s.areaList[i].tableNo, want[i].table) << i;
  }
}

}  // namespace

TEST(SettingsAreaList, SortsDropsZeroAndCompletesToA4) {
  const auto s = Parse(R"(<AreaList><Area BlobSize="500" TableNo="1"/><Area BlobSize="0" TableNo="2"/>
                          <Area BlobSize="100" TableNo="3"/></AreaList>)");
  // Entries are sorted by BlobSize and the zero one dropped; each begin is the previous end plus
  // one, so 100 then 500 give 0 to 100 and 101 to 500, and a table 0 entry from 501 to 8699840
  // closes the list.
  ExpectAreas(s, {{0, 100, 3}, {101, 500, 1}, {501, 8699840, 0}});
}

TEST(SettingsAreaList, AppendsOnlyBelowTheA4PixelCount) {
  // An end of 8699839, one short of the count, already gets no closing entry, while an end of 100
  // does.
  ExpectAreas(Parse(R"(<AreaList><Area BlobSize="8699839" TableNo="1"/></AreaList>)"), {{0, 8699839, 1}});
  ExpectAreas(Parse(R"(<AreaList><Area BlobSize="9000000" TableNo="1"/></AreaList>)"), {{0, 9000000, 1}});
  ExpectAreas(Parse(R"(<AreaList><Area BlobSize="100" TableNo="4"/></AreaList>)"),
              {{0, 100, 4}, {101, 8699840, 0}});
  // Only a zero BlobSize: the list becomes the single catch-all entry.
  ExpectAreas(Parse(R"(<AreaList><Area BlobSize="0" TableNo="4"/></AreaList>)"), {{0, 8699840, 0}});
  // With no AreaList at all the list stays empty, without even the closing entry.
  EXPECT_TRUE(Parse("").areaList.empty());
}

TEST(SettingsAreaList, AnyElementAfterTheFirstAreaCountsAndAMissingAttributeEnds) {
  const auto s = Parse(R"(<AreaList><Skipped BlobSize="7" TableNo="7"/><Area BlobSize="10" TableNo="1"/>
      <Other BlobSize="20" TableNo="2"/><Area BlobSize="30"/><Area BlobSize="40" TableNo="4"/></AreaList>
      <AreaList><Area BlobSize="50" TableNo="5"/></AreaList>)");
  // Skipped comes before any Area and is ignored, and Other counts as 20. The Area without TableNo
  // ends the first list, so 40 is lost. The second AreaList adds 50, and the result is sorted and
  // closed.
  ExpectAreas(s, {{0, 10, 1}, {11, 20, 2}, {21, 50, 5}, {51, 8699840, 0}});
}

TEST(SettingsAreaList, TopOfThe32BitRangeDoesNotWrapTheNextBegin) {
  const auto s = Parse(R"(<AreaList><Area BlobSize="2147483647" TableNo="1"/>
                          <Area BlobSize="2147483647" TableNo="2"/></AreaList>)");
  ASSERT_EQ(s.areaList.size(), 2u);
  // The second begin would be 2147483647 plus one, which overflows int32; it stays at 2147483647,
  // and no closing entry follows because the end lies above the count.
  EXPECT_EQ(s.areaList[1].begin, 2147483647);
}

TEST(SettingsTables, SkipsBadRangesAndScalesPercentages) {
  const auto s = Parse(R"(<GrayScaleCorrectionTable No="1" Flags="0" DivisionNum="1">
        <GrayScale RangeBegin="10" RangeEnd="10" Value="50"/>
        <GrayScale RangeBegin="20" RangeEnd="10" Value="50"/>
        <GrayScale RangeBegin="0" RangeEnd="10" Value="256"/>
        <GrayScale RangeBegin="0" RangeEnd="10" Value="-1"/>
        <GrayScale RangeBegin="0" RangeEnd="10" Value="nan"/>
        <GrayScale RangeBegin="0" RangeEnd="10"/>
        <GrayScale RangeBegin="50" RangeEnd="100" Value="150"/>
        <GrayScale RangeBegin="0" RangeEnd="40" Value="20"/>
        <GrayScale RangeBegin="0" RangeEnd="40" Value="30"/>
      </GrayScaleCorrectionTable>
      <GrayScaleCorrectionTable No="2" Flags="0x2" DivisionNum="4">
        <GrayScale RangeBegin="0" RangeEnd="9" Value="200.5"/></GrayScaleCorrectionTable>)");
  // Only two ranges of table 1 survive: a begin not below its end, a Value above 255 or below 0,
  // nan and a missing Value are all skipped. With Flags 0 the Value is divided by 100, so 150
  // gives 1.5, while table 2 with Flags 0x2 keeps 200.5 as written. Ranges are ordered by their
  // pair, so (0, 40) comes first.
  ASSERT_EQ(s.tables.size(), 2u);
  const auto& t1 = s.tables.at(1);
  ASSERT_EQ(t1.ranges.size(), 2u);
  EXPECT_DOUBLE_EQ(t1.ranges.at({50, 100}), 1.5);
  EXPECT_DOUBLE_EQ(t1.ranges.at({0, 40}), 0.3);  // the later Value wins
  EXPECT_EQ(t1.ranges.begin()->first, (GrayRange{0, 40}));
  const auto& t2 = s.tables.at(2);
  EXPECT_EQ(t2.flags, 2);
  EXPECT_EQ(t2.divisionNum, 4);
  EXPECT_DOUBLE_EQ(t2.ranges.at({0, 9}), 200.5);
}

TEST(SettingsTables, RepeatedNumberIgnoredButADroppedTableDoesNotBlock) {
  const auto s = Parse(R"(
      <GrayScaleCorrectionTable No="3" Flags="0" DivisionNum="1"><GrayScale RangeBegin="5" RangeEnd="5" Value="1"/></GrayScaleCorrectionTable>
      <GrayScaleCorrectionTable No="3" Flags="0" DivisionNum="1"><GrayScale RangeBegin="0" RangeEnd="10" Value="100"/></GrayScaleCorrectionTable>
      <GrayScaleCorrectionTable No="3" Flags="2" DivisionNum="1"><GrayScale RangeBegin="20" RangeEnd="30" Value="9"/></GrayScaleCorrectionTable>
      <GrayScaleCorrectionTable Flags="0" DivisionNum="1"><GrayScale RangeBegin="0" RangeEnd="10" Value="1"/></GrayScaleCorrectionTable>
      <GrayScaleCorrectionTable No="4" DivisionNum="1"><GrayScale RangeBegin="0" RangeEnd="10" Value="1"/></GrayScaleCorrectionTable>
      <GrayScaleCorrectionTable No="5" Flags="0"><GrayScale RangeBegin="0" RangeEnd="10" Value="1"/></GrayScaleCorrectionTable>)");
  // The first table 3 loses its only range because begin equals end, and is dropped. That lets the
  // second become table 3, and the third repeats the number and is ignored, which is why flags
  // stay 0. Tables missing No, Flags or DivisionNum are dropped.
  ASSERT_EQ(s.tables.size(), 1u);
  const auto& t = s.tables.at(3);
  EXPECT_EQ(t.flags, 0);
  ASSERT_EQ(t.ranges.size(), 1u);
  EXPECT_DOUBLE_EQ(t.ranges.at({0, 10}), 1.0);
}

TEST(SettingsElements, RootChildrenIgnoreCaseAttributesDoNot) {
  const auto s = Parse(R"(<MINIMUMPIXEL>10</MINIMUMPIXEL><maximumpixel>200</maximumpixel>
      <AREALIST><Area BlobSize="10" TableNo="1"/></AREALIST>
      <arealist><Area blobsize="20" TableNo="1"/></arealist>
      <description>x</description><Unknown>1</Unknown>)");
  // Root child names match in any case, so both AreaList spellings are read. In the second,
  // lowercase blobsize counts as a missing attribute and ends that list at once.
  EXPECT_EQ(s.minimumPixel, 10);
  EXPECT_EQ(s.maximumPixel, 200);
  EXPECT_EQ(s.description, "x");
  ExpectAreas(s, {{0, 10, 1}, {11, 8699840, 0}});
  // Names inside AreaList are compared exactly.
  EXPECT_TRUE(Parse(R"(<AreaList><AREA BlobSize="10" TableNo="1"/></AreaList>)").areaList.empty());
}

TEST(SettingsElements, LaterScalarsReplaceEarlierOnes) {
  const auto s = Parse("<MinimumPixel>5</MinimumPixel><MinimumPixel>7</MinimumPixel>");
  EXPECT_EQ(s.minimumPixel, 7);
}

TEST(SettingsElements, TextKeepsWhiteSpaceAndDecodesEntities) {
  const auto s = Parse("<Description>  a &amp; b &#x65E5; </Description>");
  // Surrounding spaces survive and the numeric entity becomes UTF-8 bytes; HostNarrow puts the
  // expected text into the host's narrow encoding, which is how the description is stored.
  EXPECT_EQ(s.description, gtest_util::HostNarrow("  a & b \xE6\x97\xA5 "));
  // An empty element gives an empty description, while an empty MinimumPixel is an error below.
  EXPECT_EQ(Parse("<Description></Description>").description, "");
}

TEST(SettingsElements, ConvertionFlagsTakeBasePrefixesAndFallBackToZero) {
  // Numbers take C base prefixes, so 0x means hex and a leading 0 means octal. Leading space and a
  // sign are accepted and trailing junk is cut off. Empty, non-numeric and out-of-range text give
  // 0 rather than an error.
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"3", 3}, {"0x10", 16}, {"010", 8}, {" -2", -2}, {"", 0}, {"abc", 0},
               {"4294967296", 0}, {"0x7fffffff", 0x7fffffff}, {"5zz", 5}};
  for (const auto& c : cases)
    EXPECT_EQ(Parse(std::string("<ConvertionFlags>") + c.text + "</ConvertionFlags>").convertionFlags,
              c.value)
        << c.text;
  // Settings beside the executable invert the tone-table bit.
  EXPECT_EQ(Parse("<ConvertionFlags>1</ConvertionFlags>", GRAPHELTOR_OPEN_EXE_FOLDER).convertionFlags, 3);
  // The bit worth 2 is flipped: 1 becomes 3 and 3 becomes 1.
  EXPECT_EQ(Parse("<ConvertionFlags>3</ConvertionFlags>", GRAPHELTOR_OPEN_EXE_FOLDER).convertionFlags, 1);
}

TEST(SettingsElements, MaintenanceStopsAtTheFirstMissingChild) {
  // The results fit children looked up by name in the order OutputDir, LogOutput, ImageOutput:
  // LogOutput is missing here, so reading stops and ImageOutput stays 0 although it is given.
  auto s = Parse("<Maintenance><OutputDir>/x</OutputDir><ImageOutput>1</ImageOutput></Maintenance>");
  EXPECT_EQ(s.outputDir, "/x");
  EXPECT_EQ(s.imageOutput, 0u);
  EXPECT_EQ(s.logOutput, 0u);
  s = Parse("<Maintenance><LogOutput>1</LogOutput><OutputDir>/y</OutputDir><ImageOutput>7</ImageOutput></Maintenance>");
  EXPECT_EQ(s.logOutput, 1u);
  // Order inside Maintenance does not matter, and ImageOutput 7 is stored as 1.
  EXPECT_EQ(s.imageOutput, 1u);
  // A later Maintenance resets all three first.
  s = Parse("<Maintenance><OutputDir>/a</OutputDir><LogOutput>1</LogOutput></Maintenance>"
            "<Maintenance><ImageOutput>1</ImageOutput></Maintenance>");
  // The second Maintenance has no OutputDir, so nothing is read from it after the reset.
  EXPECT_EQ(s.outputDir, "");
  EXPECT_EQ(s.logOutput, 0u);
}

TEST(SettingsErrors, MalformedDocumentsAndFieldsAreReadXmlErrors) {
  // Unlike ConvertionFlags, unparsable or out-of-range pixel limits, BlobSize and Value text, as
  // well as invalid UTF-8 in text, fail the whole document.
  const char* bad[] = {
      "",
      "   ",
      "<a><b></a>",
      "<a>",
      "<root><MinimumPixel>abc</MinimumPixel></root>",
      "<root><MinimumPixel></MinimumPixel></root>",
      "<root><MaximumPixel>99999999999</MaximumPixel></root>",
      "<root><AreaList><Area BlobSize=\"x\" TableNo=\"1\"/></AreaList></root>",
      "<root><GrayScaleCorrectionTable No=\"1\" Flags=\"0\" DivisionNum=\"1\"><GrayScale RangeBegin=\"0\" RangeEnd=\"9\" Value=\"v\"/></GrayScaleCorrectionTable></root>",
      "<root><Description>\xFF\xFE</Description></root>",
      "<root><Maintenance><OutputDir>\xC3</OutputDir></Maintenance></root>",
  };
  for (const char* doc : bad) EXPECT_EQ(ParseStatus(doc), GRAPHELTOR_STATUS_READXML_ERROR) << doc;
  // A leading byte-order mark is accepted, and any root name works.
  EXPECT_EQ(ParseStatus("\xEF\xBB\xBF<x/>"), GRAPHELTOR_STATUS_SUCCESS);
  // Leading space, a plus sign and trailing junk pass in MinimumPixel as long as digits come
  // first.
  EXPECT_EQ(ParseStatus("<x><MinimumPixel> +12abc</MinimumPixel></x>"), GRAPHELTOR_STATUS_SUCCESS);
}

TEST(SettingsNumbers, ExponentsBeyondTheDoubleRangeAreStillNumbers) {
  // Too large: above 255, so the entry is skipped; too small: 0. Flags 2 keeps the value as it is.
  const struct {
    const char* value;
    bool stored;
    double expected;
  } cases[] = {
      {"1e999", false, 0},     {"-1e999", false, 0},  {"1E+99999999999999999999", false, 0},
      {"1e-400", true, 0},     {"-1e-400", true, 0},  {"0.000001e-99999", true, 0},
      {"2.5e1", true, 25},     {"1e308", false, 0},   {"255e0", true, 255},
      {"25500e-2", true, 255}, {"1.5e2xyz", true, 150},
  };
  for (const auto& c : cases) {
    // Starts at -5 so a call that never sets the status cannot pass as success.
    int status = -5;
    const auto s = Parse(std::string(R"(<GrayScaleCorrectionTable No="1" Flags="2" DivisionNum="1">)"
                                     R"(<GrayScale RangeBegin="0" RangeEnd="9" Value=")") +
                             c.value + "\"/></GrayScaleCorrectionTable>",
                         0, &status);
    ASSERT_EQ(status, GRAPHELTOR_STATUS_SUCCESS) << c.value;
    // A skipped entry leaves table 1 with no ranges, so the table itself is dropped.
    ASSERT_EQ(s.tables.count(1), c.stored ? 1u : 0u) << c.value;
    if (c.stored) {
      EXPECT_EQ(s.tables.at(1).ranges.at({0, 9}), c.expected) << c.value;
    }
  }
}

namespace {
// Builds depth copies of open, then inner, then depth copies of close; an empty close leaves every
// level unclosed.
std::string Nested(int depth, const std::string& open, const std::string& close, const std::string& inner = "") {
  std::string doc;
  for (int i = 0; i < depth; ++i) doc += open;
  doc += inner;
  for (int i = 0; i < depth; ++i) doc += close;
  return doc;
}
}  // namespace

TEST(SettingsNesting, DepthBoundCheckedBeforeTheParser) {
  const std::string area = R"(<Area BlobSize="9" TableNo="1"/>)";
  const struct {
    const char* name;
    std::string document;
    int status;
  } cases[] = {
      {"256 levels", Nested(256, "<a>", "</a>"), GRAPHELTOR_STATUS_SUCCESS},
      {"257 levels", Nested(257, "<a>", "</a>"), GRAPHELTOR_STATUS_READXML_ERROR},
      {"70000 levels", Nested(70000, "<a>", "</a>"), GRAPHELTOR_STATUS_READXML_ERROR},
      {"deep, never closed", Nested(70000, "<a>", ""), GRAPHELTOR_STATUS_READXML_ERROR},
      {"deep under a declaration, comment and doctype",
       "<?xml version=\"1.0\"?><!-- <x> --><!DOCTYPE a [<!ENTITY e \"x\">]>" + Nested(300, "<a>", "</a>"),
       GRAPHELTOR_STATUS_READXML_ERROR},
      {"self-closing look-alikes in attribute values", Nested(300, "<a v=\"/>\" w='/>'>", "</a>"),
       GRAPHELTOR_STATUS_READXML_ERROR},
      {"tags in comments, text and CDATA do not nest",
       "<a>" + Nested(5000, "<!--<b>-->", "") + Nested(5000, "<![CDATA[<b>]]>", "") + "</a>",
       GRAPHELTOR_STATUS_SUCCESS},
      {"wide: 100000 siblings", "<a><AreaList>" + Nested(100000, area, "") + "</AreaList></a>",
       GRAPHELTOR_STATUS_SUCCESS},
      {"255 levels inside the settings root", "<Grapheltor>" + Nested(255, "<x>", "</x>") + "</Grapheltor>",
       GRAPHELTOR_STATUS_SUCCESS},
  };
  // 256 levels, counting the root, is the most accepted. Declarations, comments, doctypes, CDATA
  // and slashes in quoted attribute values add no levels, and width is not limited.
  for (const auto& c : cases) EXPECT_EQ(ParseStatus(c.document), c.status) << c.name;
  ConverterSettings wide;
  ASSERT_EQ(ParseSettings("<a><AreaList>" + Nested(100000, area, "") + "</AreaList></a>", 0, wide), 0);
  // 100000 equal areas stay separate entries, plus the closing one.
  EXPECT_EQ(wide.areaList.size(), 100000u + 1);
}

namespace {
// Runs f on a thread with the given stack size (the Windows default is 1 MB).
void OnStack(std::size_t bytes, void (*f)()) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  // The lambda has no captures, so it converts to a plain thread entry; it casts the argument back
  // to f and calls it.
  ASSERT_EQ(pthread_create(&thread, &attr, [](void* p) -> void* { reinterpret_cast<void (*)()>(p)(); return nullptr; },
                           reinterpret_cast<void*>(f)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}
// f cannot capture, so the thread reports through these globals, which are read after join.
std::atomic<int> gDeepStatus{-5}, gBoundStatus{-5};
}  // namespace

TEST(SettingsNesting, NoDocumentOverflowsAOneMegabyteStack) {
  OnStack(1 << 20, [] {
    ConverterSettings s;
    // A stack overflow here would end the whole test program, not just fail one check.
    gDeepStatus = ParseSettings(Nested(1000000, "<a>", "</a>"), 0, s);
    gBoundStatus = ParseSettings(Nested(256, "<a>", "</a>"), 0, s);
  });
  EXPECT_EQ(gDeepStatus, GRAPHELTOR_STATUS_READXML_ERROR);
  EXPECT_EQ(gBoundStatus, GRAPHELTOR_STATUS_SUCCESS);
}

TEST(SettingsLocation, NumberRangeAndFolders) {
  const std::string sep(1, gtest_util::kSep);
  gtest_util::TempDir dir;
  // Points SystemRoot at the temp folder and writes Grapheltor3.xml under its System32, the place
  // SettingsPath derives from SystemRoot.
  gtest_util::InstallSettings(dir.path(), 3, "<x/>");
  EXPECT_EQ(SettingsPath(3, 0), dir.path() + sep + "System32" + sep + "Grapheltor3.xml");
  ConverterSettings s;
  EXPECT_EQ(LoadSettings(3, 0, s), GRAPHELTOR_STATUS_SUCCESS);
  // LoadSettings records the number it was asked for.
  EXPECT_EQ(s.number, 3u);
  // 0, -1 and 10000 are refused, while 9999 still gets a path below.
  for (int no : {0, -1, 10000})
    EXPECT_EQ(LoadSettings(no, 0, s), GRAPHELTOR_STATUS_READXML_ERROR) << no;
  EXPECT_EQ(LoadSettings(4, 0, s), GRAPHELTOR_STATUS_READXML_ERROR);  // missing file
  // Without SystemRoot, SettingsPath uses a fixed folder per platform; the variable stays unset
  // for the rest of the process.
  gtest_util::UnsetEnv("SystemRoot");
#ifdef _WIN32
  EXPECT_EQ(SettingsPath(12, 0), "C:\\Windows\\System32\\Grapheltor12.xml");
#else
  EXPECT_EQ(SettingsPath(12, 0), "/etc/grapheltor/Grapheltor12.xml");
#endif
  const std::string beside = SettingsPath(9999, GRAPHELTOR_OPEN_EXE_FOLDER);
  EXPECT_EQ(beside.substr(beside.rfind(gtest_util::kSep)), sep + "Grapheltor9999.xml");
  EXPECT_NE(beside.find(sep + "grapheltor"), std::string::npos);  // the test program's own folder
}

namespace {
// Validation messages as the open log records them.
std::vector<std::string> Validate(const ConverterSettings& s, int& status) {
  // A fresh folder ensures the one log file found is the one this call wrote, and it is read
  // before the folder is removed on return.
  gtest_util::TempDir dir;
  trace::Open(dir.path(), 1);
  CorrectionPlan plan;
  BuildPlan(s, plan);
  status = ValidateSettings(s, plan);
  trace::Close();
  const auto names = gtest_util::ListFolder(dir.path());
  // Anything but exactly one file yields no messages, so the caller's comparison fails.
  if (names.size() != 1) return {};
  return gtest_util::LogTexts(dir / names[0]);
}
}  // namespace

TEST(SettingsValidation, PixelLimits) {
  // A minimum from 0 to 120 and a maximum up to 255 pass, and each bad bound gets its own message,
  // minimum first. In the success line the minimum is padded to three characters.
  const struct {
    std::int32_t min, max;
    int status;
    std::vector<std::string> messages;
  } cases[] = {
      {120, 120, GRAPHELTOR_STATUS_SUCCESS, {"補正後上限画素値 最小=120 最大=120"}},
      {0, 255, GRAPHELTOR_STATUS_SUCCESS, {"補正後上限画素値 最小=0   最大=255"}},
      {-1, 200, GRAPHELTOR_STATUS_READXML_ERROR, {"最小画素値指定エラー 入力値=-1"}},
      {121, 200, GRAPHELTOR_STATUS_READXML_ERROR, {"最小画素値指定エラー 入力値=121"}},
      {10, 256, GRAPHELTOR_STATUS_READXML_ERROR, {"最大画素値指定エラー 入力値=256"}},
      {-1, 0, GRAPHELTOR_STATUS_READXML_ERROR,
       {"最小画素値指定エラー 入力値=-1", "最大画素値指定エラー 入力値=0"}},
  };
  for (const auto& c : cases) {
    ConverterSettings s;
    // One catch-all area keeps the empty-list message out of these logs.
    s.areaList.push_back({0, 8699840, 0});
    s.minimumPixel = c.min;
    s.maximumPixel = c.max;
    int status = 0;
    EXPECT_EQ(Validate(s, status), c.messages) << c.min << "/" << c.max;
    EXPECT_EQ(status, c.status);
  }
}

TEST(SettingsValidation, TooManyGrayRangesAreRefusedWithAMessage) {
  // One table whose single range DivisionNum splits into one-value pieces: (0, n) gives n
  // pieces (the last value is left over), so n is the number of gray ranges.
  const auto table = [](int no, int end, int division) {
    return "<GrayScaleCorrectionTable No=\"" + std::to_string(no) + "\" Flags=\"0\" DivisionNum=\"" +
           std::to_string(division) + "\"><GrayScale RangeBegin=\"0\" RangeEnd=\"" + std::to_string(end) +
           "\" Value=\"100\"/></GrayScaleCorrectionTable>";
  };
  // One Area per table, so every table is referenced from the area list.
  const auto areas = [](int tables) {
    std::string list = "<AreaList>";
    for (int t = 1; t <= tables; ++t) list += "<Area BlobSize=\"" + std::to_string(t) + "\" TableNo=\"" + std::to_string(t) + "\"/>";
    return list + "</AreaList>";
  };
  // A valid maximum keeps the pixel check from failing, so only the range count decides the
  // status.
  const std::string limits = "<MaximumPixel>200</MaximumPixel>";
  const std::string error = "諧調範囲数エラー 上限=4096件 テーブルとの組合せ上限=16384件";
  std::string manyPairs;
  for (int t = 1; t <= 5; ++t) manyPairs += table(t, 4000, 4000);  // 5 x 4000 pairs
  std::string spread;
  // Each of 300 tables divides the whole signed 32-bit span by 100000 and adds a second
  // overlapping range, far beyond both limits.
  for (int t = 1; t <= 300; ++t)
    spread += "<GrayScaleCorrectionTable No=\"" + std::to_string(t) + "\" Flags=\"0\" DivisionNum=\"100000\">"
              "<GrayScale RangeBegin=\"-2147483648\" RangeEnd=\"2147483647\" Value=\"100\"/>"
              "<GrayScale RangeBegin=\"" + std::to_string(t) + "\" RangeEnd=\"2000000000\" Value=\"50\"/></GrayScaleCorrectionTable>";
  const struct {
    const char* name;
    std::string body;
    bool refused;
  } cases[] = {
      {"4096 ranges", table(1, 4096, 4096) + areas(1), false},
      {"4097 ranges", table(1, 4097, 4097) + areas(1), true},
      {"20000 range and table pairs", manyPairs + areas(5), true},
      {"300 tables over the whole 32-bit span", spread + areas(300), true},
  };
  for (const auto& c : cases) {
    ConverterSettings s = Parse(c.body + limits);
    int status = -5;
    const auto messages = Validate(s, status);
    EXPECT_EQ(status, c.refused ? GRAPHELTOR_STATUS_READXML_ERROR : GRAPHELTOR_STATUS_SUCCESS) << c.name;
    // A refusal writes the message once, not once per extra range or table.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), error), c.refused ? 1 : 0) << c.name;
  }
}

TEST(SettingsValidation, EmptyAreaListIsOnlyAMessage) {
  // Default settings with only a valid maximum: the zero area count is logged before the pixel
  // limits and the status stays success.
  ConverterSettings s;
  s.maximumPixel = 200;
  int status = -5;
  EXPECT_EQ(Validate(s, status),
            (std::vector<std::string>{"AreaList 件数=0件", "補正後上限画素値 最小=0   最大=200"}));
  EXPECT_EQ(status, GRAPHELTOR_STATUS_SUCCESS);
}

TEST(SettingsTrace, LinesAsWritten) {
  const auto s = Parse(R"(<Description>試験</Description><ConvertionFlags>0x1</ConvertionFlags>
      <AreaList><Area BlobSize="100" TableNo="1"/></AreaList>
      <GrayScaleCorrectionTable No="1" Flags="2" DivisionNum="2"><GrayScale RangeBegin="0" RangeEnd="50" Value="99.9"/></GrayScaleCorrectionTable>)");
  gtest_util::TempDir dir;
  trace::Open(dir.path(), 1);
  TraceSettings(s);
  ConverterSettings empty;
  empty.number = 7;
  TraceSettings(empty);
  trace::Close();
  // Parse never sets number, so the first block shows 0. Flags print as two hex digits and table
  // flags as eight, BlobSize is padded to seven, and the closing area appears too. Value 99.9
  // prints as 99, and an empty description prints a placeholder.
  EXPECT_EQ(gtest_util::LogTexts(trace::LogFileName(dir.path())),
            (std::vector<std::string>{
                "xml番号=0 ConvertionFlags=0x01 説明=試験",
                "面積設定 BlobSize=100     TableNo=1",
                "面積設定 BlobSize=8699840 TableNo=0",
                "補正テーブル TableNo=1 Flags=0x00000002 DivisionNum=2",
                "　　RangeBegin=0   RangeEnd=50  Value=99",
                "xml番号=7 ConvertionFlags=0x00 説明=<設定なし>",
            }));
}
