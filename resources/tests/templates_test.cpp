// Dialog and menu templates as windres writes them, read back; damaged ones refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zev/platform/text.h"
#include "zev/resources/res_image.h"
#include "zev/resources/templates.h"

namespace zev::resources::embedded {
// The fixture .res image every test below reads, as a byte array and its length.
extern const uint8_t res_fixture[];
extern const size_t res_fixture_size;
}  // namespace zev::resources::embedded

namespace zev::resources {
namespace {

// Builds the image over the fixture bytes; a failed parse records its message as a test failure,
// and the returned pointer is then empty.
std::shared_ptr<const ResImage> Fixture() {
  std::string error;
  auto image = ResImage::FromStatic({embedded::res_fixture, embedded::res_fixture_size}, &error);
  EXPECT_TRUE(image) << error;
  return image;
}

std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

TEST(DialogTemplate, ExtendedFormWithEveryField) {
  const auto image = Fixture();
  const auto t = image->Dialog(10);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->extended);
  EXPECT_EQ(U8(t->title), "KorvaDelin プリンターステータス");
  EXPECT_EQ(t->x, 1);
  EXPECT_EQ(t->y, 2);
  EXPECT_EQ(t->cx, 304);
  EXPECT_EQ(t->cy, 228);
  EXPECT_EQ(t->ex_style, 0x100u);
  EXPECT_EQ(t->style & 0x10000000u, 0x10000000u) << "WS_VISIBLE";
  EXPECT_TRUE(t->has_font);
  EXPECT_EQ(t->point_size, 14);
  EXPECT_EQ(t->weight, 400);
  EXPECT_EQ(t->charset, 0x80);
  EXPECT_EQ(U8(t->typeface), "MS UI Gothic");
  ASSERT_EQ(t->items.size(), 7u);
  // An all-ones id reads back as -1.
  EXPECT_EQ(t->items[0].id, -1);
  EXPECT_EQ(U8(ResIdText(t->items[0].title)), " エラー情報 ");
  // A window class is either a predefined atom, compared through ResIdNumber, or a name, as item
  // 1008 carries.
  EXPECT_EQ(ResIdNumber(t->items[1].window_class), static_cast<uint16_t>(ControlAtom::ListBox));
  // Item looks a control up by id and gives nullptr when none matches, as 9999 shows below.
  const DialogItem* button = t->Item(1004);
  ASSERT_TRUE(button);
  // WS_VISIBLE is clear here because the template keeps the button hidden.
  EXPECT_EQ(button->style & 0x10000000u, 0u) << "hidden in the template";
  EXPECT_EQ(button->x, 193);
  EXPECT_EQ(button->cx, 50);
  EXPECT_EQ(ResIdNumber(t->Item(1006)->title), 116) << "a picture control names its image";
  EXPECT_EQ(U8(ResIdText(t->Item(1008)->window_class)), "SYSIPADDRESS32");
  EXPECT_EQ(t->Item(9999), nullptr);
}

TEST(DialogTemplate, ClassicFormAndAnEmptyDialog) {
  const auto image = Fixture();
  const auto t = image->Dialog(11);
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->extended);
  EXPECT_EQ(U8(t->title), "Classic");
  EXPECT_EQ(U8(t->typeface), "MS Shell Dlg");
  ASSERT_EQ(t->items.size(), 2u);
  EXPECT_EQ(t->items[0].id, -1) << "the 16-bit 0xFFFF";
  EXPECT_EQ(t->items[1].id, 300);
  EXPECT_NE(t->items[1].style & 0x08000000u, 0u) << "WS_DISABLED";
  // Dialog 12 has no font block and no items and must still parse; 13 is not in the image, so
  // Dialog returns nothing.
  const auto empty = image->Dialog(12);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->has_font);
  EXPECT_TRUE(empty->items.empty());
  EXPECT_FALSE(image->Dialog(13));
}

TEST(MenuTemplate, ClassicPopupsSeparatorsAndStates) {
  const auto image = Fixture();
  const auto m = image->Menu(20);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->extended);
  ASSERT_EQ(m->items.size(), 2u);
  const MenuItem& tray = m->items[0];
  EXPECT_TRUE(tray.popup);
  EXPECT_EQ(U8(tray.text), "トレイ右クリック");
  ASSERT_EQ(tray.children.size(), 4u);
  EXPECT_EQ(tray.children[0].id, 32775u);
  EXPECT_EQ(U8(tray.children[0].text), "ステータス表示(&S)");
  EXPECT_TRUE(tray.children[1].checked);
  EXPECT_TRUE(tray.children[2].separator);
  EXPECT_TRUE(tray.children[3].grayed);
  EXPECT_EQ(tray.children[3].id, 57665u);
  // Popups nest: the second top-level popup holds a popup whose first item has id 7.
  EXPECT_EQ(m->items[1].children[0].children[0].id, 7u);
}

TEST(MenuTemplate, ExtendedForm) {
  const auto image = Fixture();
  const auto m = image->Menu(21);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->extended);
  ASSERT_EQ(m->items.size(), 1u);
  const auto& items = m->items[0].children;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, 1001u);
  EXPECT_TRUE(items[1].separator);
  EXPECT_TRUE(items[2].grayed);
}

TEST(Templates, EveryTruncationIsRefusedOrStaysInsideItsBytes) {
  const auto image = Fixture();
  for (uint16_t type : {kTypeDialog, kTypeMenu}) {
    for (uint16_t id : {10, 11, 20, 21}) {
      const ResEntry* e = image->Find(type, id);
      // Not every type and id pair exists in the fixture, dialogs 20 and 21 for one; those are
      // skipped.
      if (!e) continue;
      const std::vector<uint8_t> all(e->data.begin(), e->data.end());
      // Every strict prefix, from 0 bytes up to one short of the whole, is parsed: a dialog may be
      // refused with a message or accepted with no more items than the full template, while a menu
      // must always be refused.
      for (size_t n = 0; n < all.size(); ++n) {
        const std::vector<uint8_t> cut(all.begin(), all.begin() + static_cast<ptrdiff_t>(n));
        std::string error;
        if (type == kTypeDialog) {
          const auto t = ParseDialogTemplate(cut, &error);
          if (!t) {
            EXPECT_FALSE(error.empty());
          } else {
            // Parts that remain are whole: a cut never yields more items than the full form.
            EXPECT_LE(t->items.size(), ParseDialogTemplate(all)->items.size());
          }
        } else {
          EXPECT_FALSE(ParseMenuTemplate(cut, &error)) << "menu " << id << " cut at " << n;
        }
      }
    }
  }
}

TEST(Templates, HugeItemCountIsRefusedBeforeAnythingIsReserved) {
  // A classic header claiming 65535 items in 40 bytes.
  std::vector<uint8_t> d(40, 0);
  // Bytes 8 and 9 hold the classic header's little-endian item count, here 65535, which 40 bytes
  // cannot fit; the refusal must name more items.
  d[8] = 0xFF;
  d[9] = 0xFF;
  std::string error;
  EXPECT_FALSE(ParseDialogTemplate(d, &error));
  EXPECT_NE(error.find("more items"), std::string::npos);
}

TEST(Templates, UnknownMenuVersionIsRefused) {
  // Menu headers carry version 0 for the classic form and 1 for the extended one; 2 is neither.
  const std::vector<uint8_t> d = {2, 0, 0, 0};
  EXPECT_FALSE(ParseMenuTemplate(d));
}

TEST(ResImage, LooksUpByTypeAndNumber) {
  const auto image = Fixture();
  EXPECT_TRUE(image->Find(kTypeDialog, 10));
  EXPECT_FALSE(image->Find(kTypeMenu, 10));
  EXPECT_EQ(U8(*image->LoadString(5)), "five");
  // Neither icon 128 nor bitmap 116 is in the fixture, though dialog 10's picture control names
  // 116.
  EXPECT_FALSE(image->HasIcon(128));
  EXPECT_FALSE(image->Bitmap(116));
  std::string error;
  // Three bytes cannot be a .res image; FromBytes refuses them and fills the error.
  EXPECT_FALSE(ResImage::FromBytes({1, 2, 3}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace zev::resources
