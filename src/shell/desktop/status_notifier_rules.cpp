/*
 * Holds the tray's bus-free rules. It reorders icon pixels for IconPixmap, maps dbusmenu ids to
 * entry indexes (id = index + 1, 0 is the root) and builds the GVariant layout tree and property
 * dictionaries. It also picks the tray kind and makes that choice once within a time limit. Both
 * node and menu_layout call menu_node_properties for every node, so GetLayout, GetGroupProperties
 * and GetProperty report the same properties. The GVariants returned are floating, for the caller
 * to consume or sink.
 */
#include "shell/desktop/status_notifier_rules.hpp"

#include <algorithm>

namespace vantoli::shell::desktop {

// Each 4-byte pixel is rotated from R,G,B,A to A,R,G,B; for example 10,20,30,255 becomes
// 255,10,20,30. The output has the input's size. A trailing partial pixel, when the size is not a
// multiple of 4, stays as zero bytes.
std::vector<std::uint8_t> argb32_network_order(const Icon& icon) {
  std::vector<std::uint8_t> argb(icon.rgba.size());
  for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
    argb[i] = icon.rgba[i + 3];
    argb[i + 1] = icon.rgba[i];
    argb[i + 2] = icon.rgba[i + 1];
    argb[i + 3] = icon.rgba[i + 2];
  }
  return argb;
}

std::optional<std::size_t> menu_index(std::int32_t id, std::size_t count) {
  // The `id <= 0` test runs first so that a negative id is never cast to a huge size_t. With count
  // 3, ids 1 to 3 give indexes 0 to 2, while 0, 4 and -1 give nullopt.
  if (id <= menu_root_id || static_cast<std::size_t>(id) > count) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(id - 1);
}

namespace {

// An empty `names` list asks for every property.
bool wanted(const std::vector<std::string>& names, const char* name) {
  return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

GVariant* node(const std::vector<MenuEntry>& items, std::int32_t id, std::int32_t depth,
               const std::vector<std::string>& names) {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  // Only the root has children, so the tree is at most two levels deep. Depth 0 gives the bare
  // root, and -1 or any positive depth gives every item. Each child is wrapped in a "v" as the
  // layout type requires.
  if (id == menu_root_id && depth != 0) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto child = static_cast<std::int32_t>(i + 1);
      g_variant_builder_add(&children, "v", node(items, child, depth - 1, names));
    }
  }
  return g_variant_new("(i@a{sv}av)", id, menu_node_properties(items, id, names), &children);
}

} // namespace

GVariant* menu_node_properties(const std::vector<MenuEntry>& items, std::int32_t id,
                               const std::vector<std::string>& names) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // The root carries only children-display. An item carries label, enabled and visible (always
  // true), plus icon-data only when it has PNG bytes.
  if (id == menu_root_id) {
    if (wanted(names, "children-display")) {
      g_variant_builder_add(&properties, "{sv}", "children-display",
                            g_variant_new_string("submenu"));
    }
  } else if (auto index = menu_index(id, items.size())) {
    const MenuEntry& item = items[*index];
    if (wanted(names, "label")) {
      g_variant_builder_add(&properties, "{sv}", "label", g_variant_new_string(item.label.c_str()));
    }
    if (wanted(names, "enabled")) {
      g_variant_builder_add(&properties, "{sv}", "enabled", g_variant_new_boolean(item.enabled));
    }
    if (wanted(names, "visible")) {
      g_variant_builder_add(&properties, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    if (!item.png.empty() && wanted(names, "icon-data")) {
      g_variant_builder_add(
          &properties, "{sv}", "icon-data",
          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, item.png.data(), item.png.size(), 1));
    }
  }
  return g_variant_builder_end(&properties);
}

GVariant* menu_layout(const std::vector<MenuEntry>& items, std::uint32_t revision,
                      std::int32_t parent, std::int32_t depth,
                      const std::vector<std::string>& names) {
  // Unknown parents give null; an item as parent gives that item alone, since items have no
  // children.
  if (parent != menu_root_id && !menu_index(parent, items.size())) {
    return nullptr;
  }
  return g_variant_new("(u@(ia{sv}av))", revision, node(items, parent, depth, names));
}

// The order is fixed: StatusNotifier when both hosts are present, XEmbed only without one.
TrayChoice choose_tray(TrayHosts hosts) {
  if (hosts.status_notifier) {
    return TrayChoice::StatusNotifier;
  }
  if (hosts.xembed) {
    return TrayChoice::XEmbed;
  }
  return TrayChoice::NoTray;
}

std::optional<TrayChoice> TrayHostWait::observe(TrayHosts hosts,
                                                std::chrono::milliseconds elapsed) {
  // After the first choice every call returns nullopt. Example with a 2000 ms limit and no host:
  // at 500 ms nullopt, at 2000 ms NoTray, and at 2500 ms nullopt even if a host has appeared.
  if (decided_) {
    return std::nullopt;
  }
  TrayChoice choice = choose_tray(hosts);
  if (choice == TrayChoice::NoTray && elapsed < limit_) {
    return std::nullopt;
  }
  decided_ = true;
  return choice;
}

} // namespace vantoli::shell::desktop
