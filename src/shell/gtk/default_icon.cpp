/*
 * Decodes each PNG through its own pixbuf loader, adds an alpha channel to every image that
 * decodes, and hands the whole list to GTK as the default icons of every window. Only the image
 * decoded from the first loader that could be created is also copied out, as packed RGBA rows. If
 * that image fails to decode, no icon is returned even when later images succeed.
 */
#include "shell/gtk/default_icon.hpp"

#include <gtk/gtk.h>

namespace vantoli::shell::gtk {

std::optional<Icon> set_default_icons(const std::vector<std::span<const std::uint8_t>>& pngs) {
  std::optional<Icon> first_icon;
  GList* list = nullptr;
  bool first = true;
  for (auto png : pngs) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) {
      continue;
    }
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      // The loader owns this pixbuf; gdk_pixbuf_add_alpha makes a new one that the list owns, so
      // the loader can be released at the end of the iteration.
      pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    if (pixbuf != nullptr) {
      GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
      if (first) {
        Icon icon;
        icon.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
        icon.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
        int stride = gdk_pixbuf_get_rowstride(rgba);
        const guchar* pixels = gdk_pixbuf_get_pixels(rgba);
        for (std::uint32_t y = 0; y < icon.height; ++y) {
          const guchar* row = pixels + static_cast<std::size_t>(y) * stride;
          // A row's stride may exceed its pixel bytes, so only width * 4 bytes are copied per row:
          // a 48-pixel row gives 192 bytes whatever the stride.
          icon.rgba.insert(icon.rgba.end(), row, row + icon.width * 4);
        }
        first_icon = std::move(icon);
      }
      list = g_list_append(list, rgba);
    }
    first = false;
    g_object_unref(loader);
  }
  if (list != nullptr) {
    gtk_window_set_default_icon_list(list);
    // The list held the only reference to each converted pixbuf; it is released once GTK has taken
    // the list.
    g_list_free_full(list, g_object_unref);
  }
  return first_icon;
}

} // namespace vantoli::shell::gtk
