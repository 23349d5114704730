// What a test asks about what the person sees: z-order, dialogs, controls, and a text picture
// of a dialog for failure messages.
#include "node.h"

namespace zev::ui {

using headless::FormatAddress;
using headless::U8;

// Walks zorder_ from the front, where RaiseTop puts the topmost window at index 0. Handles without
// a node are dropped. With visible_only, a window is kept only if its own Visible bit is set; its
// parents are not checked.
std::vector<Hwnd> HeadlessBackend::ZOrder(bool visible_only) const {
  std::vector<Hwnd> out;
  for (Hwnd h : zorder_) {
    const Node* n = Find(h);
    if (n && (!visible_only || (n->style & ws::Visible))) out.push_back(h);
  }
  return out;
}

// Scans every node, so the order follows nodes_'s iteration. Dialogs that DestroyWindow has marked
// as destroying are skipped, so a dialog being torn down never appears.
std::vector<Hwnd> HeadlessBackend::FindDialogs(uint16_t template_id) const {
  std::vector<Hwnd> out;
  for (const auto& [h, n] : nodes_)
    if (n->kind == Node::Kind::Dialog && n->template_id == template_id && !n->destroying) out.push_back(h);
  return out;
}

std::optional<uint16_t> HeadlessBackend::TemplateOf(Hwnd dialog) const {
  const Node* n = Find(dialog);
  if (!n || n->kind != Node::Kind::Dialog) return std::nullopt;
  return n->template_id;
}

// icons_ maps each handle to a (module, resource id) pair, and the id is returned. A test can
// therefore name an icon by its resource rather than by its handle value.
std::optional<uint16_t> HeadlessBackend::IconId(Hicon icon) const {
  const auto it = icons_.find(icon);
  if (it == icons_.end()) return std::nullopt;
  return it->second.second;
}

std::vector<Hwnd> HeadlessBackend::Children(Hwnd dialog) const {
  const Node* n = Find(dialog);
  return n ? n->children : std::vector<Hwnd>{};
}

std::u16string HeadlessBackend::ClassOf(Hwnd hwnd) const {
  const Node* n = Find(hwnd);
  return n ? n->cls : std::u16string();
}

uint32_t HeadlessBackend::StyleOf(Hwnd hwnd) const {
  const Node* n = Find(hwnd);
  return n ? n->style : 0;
}

// Only the dialog's direct children are searched, and the first with a matching id wins. An
// unknown dialog or id gives an empty list.
std::vector<std::u16string> HeadlessBackend::Items(Hwnd dialog, int id) const {
  const Node* d = Find(dialog);
  if (!d) return {};
  for (Hwnd h : d->children)
    if (const Node* c = Find(h); c && c->id == id) return c->items;
  return {};
}

// Builds the text picture used in failure messages: a header line, then one line per child. For
// example `dialog 101 "Settings" hidden`, then `  1 Button "OK" default`. List items follow on the
// child's line, marked " *" for the selected index and " |" for the others.
std::string HeadlessBackend::Describe(Hwnd dialog) const {
  const Node* d = Find(dialog);
  if (!d) return "(no window)\n";
  std::string s = "dialog " + std::to_string(d->template_id) + " \"" + U8(d->text) + "\"" +
                  ((d->style & ws::Visible) ? "" : " hidden") + "\n";
  for (Hwnd h : d->children) {
    const Node* c = Find(h);
    s += "  " + std::to_string(c->id) + " " + U8(c->cls) + " \"" + U8(c->text) + "\"";
    if (!(c->style & ws::Visible)) s += " hidden";
    if (c->style & ws::Disabled) s += " disabled";
    if (focus_ == h) s += " focused";
    // The id 0 is excluded so that, when default_id is 0 (no default button), controls with id 0
    // are not marked default.
    if (d->default_id == c->id && c->id != 0) s += " default";
    if (c->Is(kClassButton) && c->check) s += " checked";
    if (c->Is(kClassIpAddress)) s += " [" + U8(FormatAddress(c->ip)) + "]";
    for (size_t i = 0; i < c->items.size(); ++i)
      s += std::string(static_cast<int>(i) == c->selection ? " *" : " |") + U8(c->items[i]);
    s += "\n";
  }
  return s;
}

}  // namespace zev::ui
